// Text data files and data base files (.qsdb), and the generic line reader and
// writer behind them.
#include "io/loaders.h"
#include "io/textlines.h"

#include "qvx/qvx.h"

#include <algorithm>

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
    LineWriter writer;
    for (const QString& line : lines)
        writer.add(line.toUtf8().toStdString());
    writer.save(fileName);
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

void LoadDataBaseFile(DataTable& grid, const QString& fileName)
{
    const TextLines lines = TextLines::readFile(fileName);
    grid.setColCount(columnCountLine(lines, 0, fileName));
    grid.setRowCount(rowCountLine(lines, 1, fileName));
    placeCells(grid, lines, 2, fileName);
}

void SaveDataBaseFile(const DataTable& grid, const QString& fileName)
{
    LineWriter writer;
    writer.addNumber(grid.colCount());
    writer.addNumber(grid.rowCount());
    std::size_t bytes = 0;
    for (int col = 0; col < grid.colCount(); ++col)
        for (int row = 0; row < std::min(grid.rowCount(), grid.storedRows(col)); ++row)
            bytes += grid.cell(col, row).size() + 2;
    writer.reserve(bytes + 32);
    std::string oneLine, compact, converted; // reused from cell to cell
    for (int col = 0; col < grid.colCount(); ++col) {
        // Rows past the stored ones are empty and write nothing.
        const int rows = std::min(grid.rowCount(), grid.storedRows(col));
        for (int row = 0; row < rows; ++row) {
            const std::string_view text = grid.cell(col, row);
            if (text.empty())
                continue;
            // Emptiness is tested before the spaces go, so a blank cell
            // writes an empty line. A line break inside a cell would split
            // it into two lines of the file: it goes like a space.
            std::string_view source = text;
            if (text.find_first_of("\r\n") != std::string_view::npos) {
                oneLine.assign(text);
                std::replace(oneLine.begin(), oneLine.end(), '\r', ' ');
                std::replace(oneLine.begin(), oneLine.end(), '\n', ' ');
                source = oneLine;
            }
            ProbelDel(source, compact);
            TchkVZpt(compact, converted);
            writer.add(converted);
        }
    }
    writer.save(fileName);
}

}  // namespace io
