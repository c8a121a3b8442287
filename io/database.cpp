// The data base file (.qsdb): its reader, whole or in blocks straight from the
// file, and its writer.
#include "io/database.h"

#include "io/textlines.h"

#include "core/numbers.h"
#include "core/parallel.h"
#include "qvx/qvx.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace io {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

bool startsWith(const std::string& s, std::string_view prefix)
{
    return s.size() >= prefix.size() && std::memcmp(s.data(), prefix.data(), prefix.size()) == 0;
}

std::atomic<std::size_t> blockBytesSet{0};
// Blocks of a megabyte: enough to keep every thread busy to the end with a
// few dozen blocks of a large file, and little memory per thread.
constexpr std::size_t kDataBaseBlockBytes = std::size_t{1} << 20;
std::atomic<std::size_t> readInBlocks{0};
std::function<void()> betweenReadings;

// Reads up to n bytes at offset; the count read (short only at the end of the
// file), or -1 on an error.
long long readAt(int fd, char* to, std::size_t n, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, to + got, n - got, static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(got);
}

// Index of the first CR or LF in data[i, n), or n: eight bytes at a time,
// as lines of a data base are mostly a few bytes long.
std::size_t findLineEnd(const char* data, std::size_t i, std::size_t n)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        const std::uint64_t lf = word ^ (kOnes * '\n');
        const std::uint64_t cr = word ^ (kOnes * '\r');
        // A byte that is zero sets its high bit here; bits above the first
        // such byte may be set falsely, the first one never is.
        const std::uint64_t found = ((lf - kOnes) & ~lf & kHighBits) | ((cr - kOnes) & ~cr & kHighBits);
        if (found) {
            if constexpr (std::endian::native == std::endian::little)
                return i + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            break;
        }
        i += 8;
    }
    while (i < n && data[i] != '\n' && data[i] != '\r')
        ++i;
    return i;
}

// Calls line(offset, length) for each line of data[0, n) by the rules of
// TextLines: CR LF, a lone CR or a lone LF ends a line, and a final line
// break makes no empty last line.
template <typename Line>
void forEachLine(const char* data, std::size_t n, Line&& line)
{
    std::size_t i = 0;
    while (i < n) {
        const std::size_t end = findLineEnd(data, i, n);
        line(i, end - i);
        if (end >= n)
            break;
        i = (data[end] == '\r' && end + 1 < n && data[end + 1] == '\n') ? end + 2 : end + 1;
    }
}

// Buffers for blocks, kept from block to block so that their memory is
// touched once per load, not once per block.
class BlockBuffers {
public:
    struct Buffer {
        std::unique_ptr<char[]> data;
        std::size_t capacity = 0;
        char* room(std::size_t n)
        {
            if (n > capacity) {
                data.reset(new char[n]);
                capacity = n;
            }
            return data.get();
        }
    };
    Buffer take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty())
            return {};
        Buffer b = std::move(free_.back());
        free_.pop_back();
        return b;
    }
    void give(Buffer b)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(std::move(b));
    }

private:
    std::mutex mutex_;
    std::vector<Buffer> free_;
};

// Cells of one block that go to one column: the lines before the block's
// first header continue the column of the block before (the leading run,
// possibly of no lines); each header starts a run of its own.
struct CellRun {
    std::uint64_t lines = 0;
    std::uint64_t bytes = 0;
    std::int64_t lastFilled = -1;  // last line with text, from the run's first
    // Where the run goes, once every block is known; kBeyondTheCount for a
    // column past the announced count, which is not stored.
    std::size_t col = 0;
    std::uint64_t row = 0;
    std::uint64_t at = 0;  // byte of the column's text
};
constexpr std::size_t kBeyondTheCount = SIZE_MAX;

// A block keeps at most the announced count of columns plus one runs: a
// header that would start one more begins a column past the count whatever
// came before, and so does every line after it, in this block and the next
// ones (`capped`). So a file of millions of headers costs no more than the
// columns the table has.
struct CellBlock {
    std::uint64_t begin = 0, end = 0;  // bytes of the file
    std::vector<CellRun> runs{1};
    bool refused = false;  // a line too long, bytes not UTF-8, a failed read
    bool capped = false;   // its lines after the runs lie past the count
    bool beyond = false;   // all its lines lie past the count
};

// The start of the first line that begins at or after p (p > 0), or size:
// the byte after an LF, or after a CR that no LF follows.
bool findCut(int fd, std::uint64_t p, std::uint64_t size, std::uint64_t& cut)
{
    char window[1 << 12];
    std::uint64_t pos = p - 1;
    while (pos < size) {
        const long long n = readAt(fd, window, std::min<std::uint64_t>(sizeof window, size - pos), pos);
        if (n <= 0)
            return false;
        const auto got = static_cast<std::size_t>(n);
        for (std::size_t j = 0; j < got; ++j) {
            if (window[j] == '\n') {
                cut = pos + j + 1;
                return true;
            }
            if (window[j] == '\r') {
                if (pos + j + 1 >= size) {
                    cut = size;
                    return true;
                }
                if (j + 1 == got)
                    break;  // the next window tells
                if (window[j + 1] != '\n') {
                    cut = pos + j + 1;
                    return true;
                }
            }
        }
        // A CR at the window's end is read again with the byte after it.
        pos += window[got - 1] == '\r' && got > 1 ? got - 1 : got;
    }
    cut = size;
    return true;
}

}  // namespace

void setDataBaseBlockBytes(std::size_t bytes) { blockBytesSet = bytes; }
std::size_t dataBasesReadInBlocks() { return readInBlocks; }
void setDataBaseBetweenReadings(std::function<void()> call) { betweenReadings = std::move(call); }

bool readDataBaseInBlocks(DataTable& grid, const QString& fileName)
{
    auto whole = [] { return false; };
    if (!grid.holdsNothing())
        return whole();
    // Anything but a plain file (a pipe, say) is opened only once, by the
    // whole-file reader.
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return whole();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return whole();
    const int fd = file.handle();
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return whole();
    const auto size = static_cast<std::uint64_t>(st.st_size);

    // The two size lines, from the file's first bytes; the cells begin at
    // `first`, the start of the third line.
    constexpr std::size_t kHead = std::size_t{1} << 20;
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(kHead, size)), '\0');
    if (readAt(fd, head.data(), head.size(), 0) != static_cast<long long>(head.size()))
        return whole();
    if (startsWith(head, "\xFF\xFE") || startsWith(head, "\xFE\xFF"))
        return whole();
    const bool byteOrderMark = startsWith(head, "\xEF\xBB\xBF");
    const std::size_t base = byteOrderMark ? 3 : 0;
    std::size_t first = base;
    for (int line = 0; line < 2; ++line) {
        const std::size_t end = head.find_first_of("\r\n", first);
        if (end == std::string::npos)
            return whole();
        if (head[end] == '\r' && end + 1 == head.size() && head.size() < size)
            return whole();  // a CR LF or a lone CR: the head does not tell
        first = (head[end] == '\r' && end + 1 < head.size() && head[end + 1] == '\n') ? end + 2 : end + 1;
    }
    if (first >= size)
        return whole();
    if (!isAscii(std::string_view(head).substr(base, first - base)))
        return whole();  // no whole number: the whole-file reader's error
    int columns = 0, rows = 0;
    try {
        const TextLines counts = TextLines::fromBytes(head.substr(base, first - base));
        columns = columnCountLine(counts, 0, fileName);
        rows = rowCountLine(counts, 1, fileName);
    } catch (const IoError&) {
        return whole();
    }
    head = std::string();

    // The blocks: at least blockBytes each, cut at the start of a line.
    const std::size_t set = blockBytesSet;
    const std::size_t blockBytes = set ? set : kDataBaseBlockBytes;
    std::vector<CellBlock> blocks;
    for (std::uint64_t at = first; at < size;) {
        std::uint64_t cut = size;
        if (size - at > blockBytes && !findCut(fd, at + blockBytes, size, cut))
            return whole();
        CellBlock block;
        block.begin = at;
        block.end = cut;
        blocks.push_back(std::move(block));
        at = cut;
    }

    // First reading: each block's lines, cut into runs at its headers. Lines
    // past the count are only checked (their length, and the bytes of the
    // block), as the whole-file reader refuses or decodes a file by all of them.
    BlockBuffers buffers;
    // The table keeps one column at least, as the whole-file reader's does.
    const std::size_t countOfColumns = static_cast<std::size_t>(std::max(columns, 1));
    const std::size_t maxRuns = countOfColumns + 1;
    std::atomic<std::size_t> firstCapped{SIZE_MAX};
    core::forEachPiece(blocks.size(), [&](std::size_t b) {
        CellBlock& block = blocks[b];
        block.beyond = b > firstCapped.load();
        BlockBuffers::Buffer buffer = buffers.take();
        const auto n = static_cast<std::size_t>(block.end - block.begin);
        char* data = buffer.room(n);
        if (readAt(fd, data, n, block.begin) != static_cast<long long>(n) ||
            (!byteOrderMark && !isValidUtf8(std::string_view(data, n)))) {
            block.refused = true;
        } else {
            bool firstLine = b == 0;  // the cells' first line starts column 0
            forEachLine(data, n, [&](std::size_t at, std::size_t length) {
                const std::string_view line(data + at, length);
                if (length > DataTable::kMaxCellBytes)
                    block.refused = true;
                if (block.capped || block.beyond)
                    return;
                if (firstLine || !core::isNumber(line)) {
                    if (block.runs.size() == maxRuns) {
                        block.capped = true;
                        std::size_t earliest = firstCapped.load();
                        while (b < earliest && !firstCapped.compare_exchange_weak(earliest, b)) {
                        }
                        return;
                    }
                    block.runs.emplace_back();
                }
                firstLine = false;
                CellRun& run = block.runs.back();
                if (length > 0)
                    run.lastFilled = static_cast<std::int64_t>(run.lines);
                ++run.lines;
                run.bytes += length;
            });
        }
        buffers.give(std::move(buffer));
    });

    // The runs in file order give every column its rows and bytes, up to the
    // announced count of columns.
    std::vector<std::uint64_t> stored, bytes, lines;
    bool pastTheCount = false;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        CellBlock& block = blocks[b];
        if (block.refused)
            return whole();
        if (b > firstCapped.load() || pastTheCount) {
            block.beyond = true;
            std::vector<CellRun>().swap(block.runs);
            continue;
        }
        for (std::size_t r = 0; r < block.runs.size(); ++r) {
            CellRun& run = block.runs[r];
            if (r > 0) {
                if (stored.size() == countOfColumns) {
                    // This header and all after it start columns past the count.
                    for (std::size_t k = r; k < block.runs.size(); ++k)
                        block.runs[k].col = kBeyondTheCount;
                    pastTheCount = true;
                    break;
                }
                stored.push_back(0);
                bytes.push_back(0);
                lines.push_back(0);
            }
            if (run.lines == 0)
                continue;
            run.col = stored.size() - 1;
            run.row = lines.back();
            run.at = bytes.back();
            lines.back() += run.lines;
            bytes.back() += run.bytes;
            if (run.lastFilled >= 0)
                stored.back() = run.row + static_cast<std::uint64_t>(run.lastFilled) + 1;
        }
        if (!lines.empty() && lines.back() > static_cast<std::uint64_t>(DataTable::kMaxIndex))
            return whole();  // a row beyond the largest table: its error
        if (block.capped)
            pastTheCount = true;
    }
    if (stored.size() > static_cast<std::size_t>(DataTable::kMaxIndex))
        return whole();
    std::size_t filledColumns = stored.size();
    while (filledColumns > 0 && stored[filledColumns - 1] == 0)
        --filledColumns;
    DataTable table;
    table.setColCount(columns);
    table.setRowCount(rows);
    for (std::size_t c = 0; c < filledColumns; ++c)
        table.sizeColumn(static_cast<int>(c), stored[c], bytes[c]);

    if (betweenReadings)
        betweenReadings();

    // Second reading: the cells in place, each block's runs where the first
    // reading put them. A block that reads differently now changed in
    // between, and the file is read again whole.
    std::atomic<bool> changed{false};
    core::forEachPiece(blocks.size(), [&](std::size_t b) {
        const CellBlock& block = blocks[b];
        if (block.beyond)
            return;  // nothing of it is stored
        BlockBuffers::Buffer buffer = buffers.take();
        const auto n = static_cast<std::size_t>(block.end - block.begin);
        char* data = buffer.room(n);
        if (readAt(fd, data, n, block.begin) != static_cast<long long>(n)) {
            changed = true;
        } else {
            const std::vector<CellRun>& runs = block.runs;
            std::size_t r = 0;
            std::uint64_t inRun = 0;
            std::uint64_t at = runs[0].at;
            bool fits = true;
            // Moves past the runs that have all their lines, each of which
            // must have filled its bytes exactly.
            auto finishRuns = [&] {
                while (r < runs.size() && inRun == runs[r].lines) {
                    if (at != runs[r].at + runs[r].bytes)
                        fits = false;
                    ++r;
                    inRun = 0;
                    if (r < runs.size())
                        at = runs[r].at;
                }
            };
            bool past = false;  // the lines left lie past the count of columns
            forEachLine(data, n, [&](std::size_t offset, std::size_t length) {
                if (!fits || past)
                    return;
                finishRuns();
                if ((r < runs.size() && runs[r].col == kBeyondTheCount) || (r == runs.size() && block.capped)) {
                    past = true;
                    return;
                }
                if (r == runs.size() || length > DataTable::kMaxCellBytes) {
                    fits = false;
                    return;
                }
                const CellRun& run = runs[r];
                const std::uint64_t row = run.row + inRun++;
                if (run.col >= filledColumns || row >= stored[run.col]) {
                    // Past the column's last text: nothing is stored there.
                    fits = fits && length == 0;
                    return;
                }
                if (at + length > run.at + run.bytes) {
                    fits = false;
                    return;
                }
                table.fillCell(static_cast<int>(run.col), static_cast<int>(row), static_cast<std::size_t>(at),
                               std::string_view(data + offset, length));
                at += length;
            });
            if (!past)
                finishRuns();
            if (!fits || (!past && r != runs.size()))
                changed = true;
        }
        buffers.give(std::move(buffer));
    });
    // A cell rewritten in place with bytes of the same length, or lines added
    // at the end, read the same twice: the file's size and times tell.
    struct stat now {};
    if (!changed && (::fstat(fd, &now) != 0 || now.st_size != st.st_size ||
                     now.st_mtim.tv_sec != st.st_mtim.tv_sec || now.st_mtim.tv_nsec != st.st_mtim.tv_nsec ||
                     now.st_ctim.tv_sec != st.st_ctim.tv_sec || now.st_ctim.tv_nsec != st.st_ctim.tv_nsec))
        changed = true;
    if (changed)
        return whole();
    grid = std::move(table);
    ++readInBlocks;
    return true;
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
    // A column held as numbers writes each text into a buffer: two in turn,
    // so that one cell's text never has the view of the cell before it
    // (DataBaseLines gives the last line again for the same view).
    DataTable::CellBuffer buffers[2];
    int turn = 0;
    for (int col = 0; col < grid.colCount(); ++col) {
        const int rows = std::min(grid.rowCount(), grid.storedRows(col));
        for (int row = 0; row < rows; ++row) {
            const std::string_view text = grid.cellText(col, row, buffers[turn ^= 1]);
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


// A piece of a data base's cells for one thread: rows [begin, end) of col,
// whose lines take at most `bytes` bytes (line breaks included).
struct SaveBlock {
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
bool cutIntoBlocks(const DataTable& grid, std::vector<SaveBlock>& blocks, bool& byteOrderMark)
{
    constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    constexpr int kBlockRows = 1 << 16;
    constexpr std::size_t kLongCell = std::size_t{1} << 16;
    const auto columns = static_cast<std::size_t>(grid.colCount());
    std::vector<std::vector<SaveBlock>> perColumn(columns);
    std::atomic<bool> longCell{false}, beyondAscii{false};
    core::forEachPiece(columns, [&](std::size_t c) {
        const int col = static_cast<int>(c);
        const int rows = std::min(grid.rowCount(), grid.storedRows(col));
        std::size_t bytes = 0;
        int begin = 0;
        DataBaseLines lines;
        std::string_view checked;
        // Texts of a held column in two buffers in turn (see forEachText).
        DataTable::CellBuffer buffers[2];
        int turn = 0;
        for (int row = 0; row < rows; ++row) {
            const std::string_view text = grid.cellText(col, row, buffers[turn ^= 1]);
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
    for (const std::vector<SaveBlock>& column : perColumn)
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
std::size_t blockLines(const DataTable& grid, const SaveBlock& block, char* out)
{
    static const PlainBytes plain;
    DataBaseLines lines;
    char* at = out;
    DataTable::CellBuffer buffers[2];  // in turn (see forEachText)
    int turn = 0;
    for (int row = block.begin; row < block.end; ++row) {
        const std::string_view cell = grid.cellText(block.col, row, buffers[turn ^= 1]);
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
    std::vector<SaveBlock> blocks;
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
            const SaveBlock& block = blocks[first + k];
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
