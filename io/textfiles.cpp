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

void LoadDataBaseFile(DataTable& grid, const QString& fileName)
{
    const TextLines lines = TextLines::readFile(fileName);
    grid.setColCount(columnCountLine(lines, 0, fileName));
    grid.setRowCount(rowCountLine(lines, 1, fileName));
    placeCells(grid, lines, 2, fileName);
}

namespace {

// A cell's line in a data base: line breaks as spaces, spaces removed
// (ProbelDel), points as commas (TchkVZpt). The readers share one text among
// many cells, which then come one after another: the last cell's line is kept
// and given again for the same text, so such a table costs one conversion.
class DataBaseLines {
public:
    std::string_view line(std::string_view text)
    {
        if (text.data() == last_.data() && text.size() == last_.size() && !converted_.empty())
            return converted_;
        // Emptiness is tested by the caller before the spaces go, so a blank
        // cell writes an empty line. A line break inside a cell would split
        // it into two lines of the file: it goes like a space.
        std::string_view source = text;
        if (text.find_first_of("\r\n") != std::string_view::npos) {
            oneLine_.assign(text);
            std::replace(oneLine_.begin(), oneLine_.end(), '\r', ' ');
            std::replace(oneLine_.begin(), oneLine_.end(), '\n', ' ');
            source = oneLine_;
        }
        ProbelDel(source, compact_);
        TchkVZpt(compact_, converted_);
        last_ = converted_.empty() ? std::string_view() : text;
        return converted_;
    }

private:
    std::string_view last_;
    std::string oneLine_, compact_, converted_;  // reused from cell to cell
};

// The non-empty cells of the grid in the order a data base holds them: column
// after column; rows past the stored ones are empty and write nothing.
template <typename Visit>
void forEachText(const DataTable& grid, Visit visit)
{
    for (int col = 0; col < grid.colCount(); ++col) {
        const int rows = std::min(grid.rowCount(), grid.storedRows(col));
        for (int row = 0; row < rows; ++row) {
            const std::string_view text = grid.cell(col, row);
            if (!text.empty() && !visit(text))
                return;
        }
    }
}

// True when some line of the data base holds a byte beyond ASCII. Cells that
// are ASCII stay so; only a cell with other bytes is converted to see whether
// they survive (a no-break space goes with the spaces). The first such line
// settles it; a text shared by the cells that follow is looked at once.
bool dataBaseNeedsByteOrderMark(const DataTable& grid)
{
    bool found = false;
    std::string_view checked;
    DataBaseLines lines;
    forEachText(grid, [&](std::string_view text) {
        if (text.data() == checked.data() && text.size() == checked.size())
            return true;
        checked = text;
        if (!isAscii(text) && !isAscii(lines.line(text)))
            found = true;
        return !found;
    });
    return found;
}

}  // namespace

void SaveDataBaseFile(const DataTable& grid, const QString& fileName)
{
    LineWriter writer(fileName, dataBaseNeedsByteOrderMark(grid));
    writer.addNumber(grid.colCount());
    writer.addNumber(grid.rowCount());
    DataBaseLines lines;
    forEachText(grid, [&](std::string_view text) {
        writer.add(lines.line(text));
        return true;
    });
    writer.commit();
}

}  // namespace io
