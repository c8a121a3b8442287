// Text data files and data base files (.qsdb), and the generic line reader and
// writer behind them.
#include "io/loaders.h"
#include "io/textlines.h"

#include "core/parallel.h"
#include "qvx/qvx.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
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

void LoadDataBaseFile(DataTable& grid, const QString& fileName)
{
    if (readDataBaseInBlocks(grid, fileName))
        return;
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

namespace {

// A piece of a data base's cells for one thread: rows [begin, end) of col,
// whose lines take at most `bytes` bytes (line breaks included).
struct CellBlock {
    int col;
    int begin, end;
    std::size_t bytes;
};

// Cuts the cells into blocks of about a megabyte of text (at most 65,536
// rows) in the order the file holds them, each column on its own thread, and
// finds on the way whether the file needs a byte-order mark (as
// dataBaseNeedsByteOrderMark). False when a cell is 64 KiB or longer: blocks
// of such cells would hold much more than a megabyte, and the file is then
// written cell by cell.
bool cutIntoBlocks(const DataTable& grid, std::vector<CellBlock>& blocks, bool& byteOrderMark)
{
    constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    constexpr int kBlockRows = 1 << 16;
    constexpr std::size_t kLongCell = std::size_t{1} << 16;
    const auto columns = static_cast<std::size_t>(grid.colCount());
    std::vector<std::vector<CellBlock>> perColumn(columns);
    std::atomic<bool> longCell{false}, beyondAscii{false};
    core::forEachPiece(columns, [&](std::size_t c) {
        const int col = static_cast<int>(c);
        const int rows = std::min(grid.rowCount(), grid.storedRows(col));
        std::size_t bytes = 0;
        int begin = 0;
        DataBaseLines lines;
        std::string_view checked;
        for (int row = 0; row < rows; ++row) {
            const std::string_view text = grid.cell(col, row);
            const std::size_t length = text.size();
            if (length >= kLongCell) {
                longCell = true;
                return;
            }
            // A text shared by the cells that follow is looked at once.
            if (length > 0 && !(text.data() == checked.data() && length == checked.size())) {
                checked = text;
                if (!isAscii(text) && !isAscii(lines.line(text)))
                    beyondAscii = true;
            }
            bytes += length + 2;
            if (bytes >= kBlockBytes || row + 1 - begin == kBlockRows) {
                perColumn[c].push_back({col, begin, row + 1, bytes});
                begin = row + 1;
                bytes = 0;
            }
        }
        if (begin < rows)
            perColumn[c].push_back({col, begin, rows, bytes});
    });
    if (longCell)
        return false;
    byteOrderMark = beyondAscii;
    for (const std::vector<CellBlock>& column : perColumn)
        blocks.insert(blocks.end(), column.begin(), column.end());
    return true;
}

// Bytes that a cell's line may hold as they are, but for a point, which
// becomes a comma: anything else (spaces, line breaks, the first byte of a
// no-break space) takes the cell through DataBaseLines.
struct PlainBytes {
    unsigned char kind[256] = {};  // 0 as it is, 1 a point, 2 not plain
    PlainBytes()
    {
        kind[static_cast<unsigned char>('.')] = 1;
        for (const unsigned char c : {' ', '\t', '\r', '\n', '\xC2', '\xE2'})
            kind[c] = 2;
    }
};

// Appends the lines of a block's cells at out (room for block.bytes bytes);
// returns the bytes appended. A line is never longer than its cell, as
// DataBaseLines only removes bytes or replaces one by one.
std::size_t blockLines(const DataTable& grid, const CellBlock& block, char* out)
{
    static const PlainBytes plain;
    DataBaseLines lines;
    char* at = out;
    for (int row = block.begin; row < block.end; ++row) {
        const std::string_view cell = grid.cell(block.col, row);
        if (cell.empty())
            continue;
        std::size_t i = 0;
        for (; i < cell.size(); ++i) {
            const auto c = static_cast<unsigned char>(cell[i]);
            const unsigned char kind = plain.kind[c];
            if (kind == 2)
                break;
            at[i] = kind ? ',' : static_cast<char>(c);
        }
        if (i < cell.size()) {
            const std::string_view line = lines.line(cell);
            std::memcpy(at, line.data(), line.size());
            i = line.size();
        }
        at += i;
        *at++ = '\r';
        *at++ = '\n';
    }
    return static_cast<std::size_t>(at - out);
}

}  // namespace

void SaveDataBaseFile(const DataTable& grid, const QString& fileName)
{
    std::vector<CellBlock> blocks;
    bool byteOrderMark = false;
    if (!cutIntoBlocks(grid, blocks, byteOrderMark)) {
        LineWriter writer(fileName, dataBaseNeedsByteOrderMark(grid));
        writer.addNumber(grid.colCount());
        writer.addNumber(grid.rowCount());
        DataBaseLines lines;
        forEachText(grid, [&](std::string_view text) {
            writer.add(lines.line(text));
            return true;
        });
        writer.commit();
        return;
    }
    LineWriter writer(fileName, byteOrderMark);
    writer.addNumber(grid.colCount());
    writer.addNumber(grid.rowCount());
    // The blocks' lines made on several threads, a round of one block per
    // thread at a time, and written in order: memory stays a megabyte or so
    // per thread whatever the table's size. While one round is written, the
    // next is made on the other set of buffers.
    const std::size_t perRound = static_cast<std::size_t>(core::workerThreads(blocks.size()));
    struct Round {
        std::vector<std::unique_ptr<char[]>> texts;
        std::vector<std::size_t> room, used;
        std::size_t first = 0, count = 0;
    };
    Round rounds[2];
    for (Round& r : rounds) {
        r.texts.resize(perRound);
        r.room.assign(perRound, 0);
        r.used.assign(perRound, 0);
    }
    auto make = [&](Round& r, std::size_t first) {
        r.first = first;
        r.count = std::min(perRound, blocks.size() - first);
        core::forEachPiece(r.count, [&](std::size_t k) {
            const CellBlock& block = blocks[first + k];
            if (r.room[k] < block.bytes) {
                r.texts[k].reset(new char[block.bytes]);
                r.room[k] = block.bytes;
            }
            r.used[k] = blockLines(grid, block, r.texts[k].get());
        });
    };
    make(rounds[0], 0);
    for (std::size_t current = 0;; current ^= 1) {
        const Round& ready = rounds[current];
        const std::size_t next = ready.first + ready.count;
        std::exception_ptr failed;
        std::thread maker;
        if (next < blocks.size()) {
            maker = std::thread([&] {
                try {
                    make(rounds[current ^ 1], next);
                } catch (...) {
                    failed = std::current_exception();
                }
            });
        }
        struct Join {
            std::thread& t;
            ~Join()
            {
                if (t.joinable())
                    t.join();
            }
        } join{maker};
        for (std::size_t k = 0; k < ready.count; ++k)
            writer.addLines(std::string_view(ready.texts[k].get(), ready.used[k]));
        if (maker.joinable())
            maker.join();
        if (failed)
            std::rethrow_exception(failed);
        if (next >= blocks.size())
            break;
    }
    writer.commit();
}

}  // namespace io
