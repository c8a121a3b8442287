// Text data files, and the generic line reader and writer behind them.
#include "io/loaders.h"
#include "io/textlines.h"

#include <algorithm>
#include <vector>

namespace io {

QStringList readLines(const QString& fileName)
{
    const TextLines lines = TextLines::readFile(fileName);
    QStringList result;
    result.reserve(static_cast<qsizetype>(lines.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        result.append(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
    }
    return result;
}

void writeLines(const QStringList& lines, const QString& fileName)
{
    const bool ascii = std::all_of(lines.begin(), lines.end(), [](const QString& line) {
        return std::all_of(line.begin(), line.end(), [](QChar c) { return c.unicode() < 0x80; });
    });
    LineWriter writer(fileName, !ascii);
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        writer.add(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    writer.commit();
}

void LoadTextFile(DataTable& grid, const QString& fileName)
{
    const TextLines lines = TextLines::readFile(fileName);
    if (lines.size() > static_cast<std::size_t>(DataTable::kMaxIndex))
        throw IoError(displayName(fileName) + ": too many lines for a table");
    grid.setRowCount(std::max<int>(1, static_cast<int>(lines.size())));
    grid.reserve(0, lines.size(), lines.textBytes());
    for (std::size_t i = 0; i < lines.size(); ++i)
        grid.setCell(0, static_cast<int>(i), lines[i]);
}

}  // namespace io
