// Data base files read in blocks straight from the file give the table, or the
// error, that reading the whole file into lines gives: every kind of line end
// at every block edge, headers where blocks begin, empty cells and columns,
// byte-order marks, long cells, and the files left to the whole-file reader.
#include "test_support.h"

#include "core/parallel.h"
#include "io/datatable.h"
#include "io/database.h"
#include "io/textlines.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <random>
#include <thread>
#include <string>
#include <vector>

namespace {

using io::DataTable;

// The table as text: counts, stored columns and rows, every stored cell, and
// the bytes the storage holds.
std::string describe(const DataTable& t)
{
    std::string s = std::to_string(t.colCount()) + "x" + std::to_string(t.rowCount()) + " stored " +
                    std::to_string(t.storedColumns()) + " bytes " + std::to_string(t.bytesUsed()) + "\n";
    for (int c = 0; c < t.storedColumns(); ++c) {
        s += "column " + std::to_string(c) + " rows " + std::to_string(t.storedRows(c)) + "\n";
        for (int r = 0; r < t.storedRows(c); ++r) {
            const std::string_view text = t.cell(c, r);
            if (text.size() > 256)
                s += std::to_string(r) + "\t" + std::to_string(text.size()) + " bytes, hash " +
                     std::to_string(std::hash<std::string_view>()(text)) + "\n";
            else if (!text.empty())
                s += std::to_string(r) + "\t" + std::string(text) + "\n";
        }
    }
    return s;
}

// What a load gives: the table, or the error's message.
std::string loaded(DataTable& table, const QString& file)
{
    try {
        io::LoadDataBaseFile(table, file);
    } catch (const io::IoError& e) {
        return std::string("error: ") + e.what();
    }
    return describe(table);
}

// The file read whole into lines, the size lines and cells placed from them.
std::string wholeFile(DataTable& table, const QString& file)
{
    try {
        const io::TextLines lines = io::TextLines::readFile(file);
        table.setColCount(io::columnCountLine(lines, 0, file));
        table.setRowCount(io::rowCountLine(lines, 1, file));
        io::placeCells(table, lines, 2, file);
    } catch (const io::IoError& e) {
        return std::string("error: ") + e.what();
    }
    return describe(table);
}

class Settings {
public:
    Settings(int threads, std::size_t blockBytes)
    {
        core::setWorkerThreads(threads);
        io::setDataBaseBlockBytes(blockBytes);
    }
    ~Settings()
    {
        core::setWorkerThreads(0);
        io::setDataBaseBlockBytes(0);
    }
};

struct Case {
    const char* what;
    std::string bytes;
    bool inBlocks;  // false: left to the whole-file reader
};

std::string numbers(int count, const char* end)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += std::to_string(i * 7 - 300) + (i % 3 ? ",25" : "") + end;
    return s;
}

std::vector<Case> cases()
{
    const std::string longest(DataTable::kMaxCellBytes, 'x');
    const std::string overlong(DataTable::kMaxCellBytes + 1, 'x');
    return {
        {"columns with headers", "3\r\n4\r\nx\r\n1\r\n2,5\r\ny\r\n-3\r\n4e2\r\nz\r\n7\r\n", true},
        {"an empty line starts a column", "3\r\n4\r\nx\r\n1\r\n\r\n2\r\n\r\n\r\n3\r\n", true},
        {"lone LF, lone CR, no final line break", "2\n3\rh\r1\n2\r\n\r\r\n3", true},
        {"CR CR LF", "2\r\n2\r\nh\r\r\n1\r\r\r\n2\n\n", true},
        {"a number as the first cell line", "2\r\n5\r\n1\r\n2\r\nh\r\n3\r\n", true},
        {"empty lines at the end", "2\r\n5\r\nh\r\n1\r\n\r\n\r\n\r\n", true},
        {"a column of empty cells between two", "3\r\n5\r\na\r\n1\r\nb\r\n\r\nc\r\n2\r\n", true},
        {"empty cells inside a column's numbers", "1\r\n5\r\na\r\n1\r\n2\r\n", true},
        {"an empty first cell line", "1\r\n1\r\n\r\n1\r\n", true},
        {"an empty line and a CR at the end", "1\r\n1\r\n\r", true},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF" "2\r\n3\r\nзначение\r\n1\r\nμ\r\n2\r\n", true},
        {"UTF-8 without a byte-order mark", "2\r\n3\r\nзначение\r\n1\r\n", true},
        {"size lines with spaces", " 3 \r\n\t4\r\nh\r\n1\r\n", true},
        {"negative counts", "-5\r\n-2\r\nh\r\n1\r\n", true},
        {"a NUL byte in a header", std::string("1\r\n2\r\na\0b\r\n1\r\n", 15), true},
        {"cells of every length", [] {
             std::string s = "4\r\n9\r\n";
             for (int i = 0; i < 40; ++i)
                 s += std::string(static_cast<std::size_t>(i), i % 2 ? '1' : 'h') + (i % 3 ? "\r\n" : "\n");
             return s;
         }(), true},
        {"a long cell and a long number", "2\r\n3\r\n" + std::string(300000, 'h') + "\r\n" +
                                              std::string(200000, '9') + "\r\n1\r\n", true},
        {"Windows-1251", "2\r\n3\r\n\xE7\xED\xE0\xF7\r\n1\r\n", false},
        {"bytes beyond UTF-8 in a later cell", "2\r\n3\r\nh\r\n1\r\n\xC0\r\n", false},
        {"UTF-16 LE", std::string("\xFF\xFE" "1\0\r\0\n\0" "1\0\r\0\n\0" "h\0", 14), false},
        {"UTF-16 BE", std::string("\xFE\xFF\0" "1\0\r\0\n\0" "1\0\r\0\n\0h", 14), false},
        {"a column count that is no number", "x\r\n3\r\nh\r\n", false},
        {"an empty row count", "3\r\n\r\nh\r\n", false},
        {"too many columns", "99999999\r\n3\r\nh\r\n", false},
        {"too many rows", "3\r\n99999999\r\nh\r\n", false},
        {"a byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" "1\r\n1\r\nh\r\n", false},
        {"one line", "3", false},
        {"the size lines alone", "3\r\n4\r\n", false},
        {"the row count without a line break", "3\r\n4", false},
        {"empty", "", false},
        {"a line of the longest a cell may be", "2\r\n3\r\nh\r\n1\r\n" + longest + "\r\n2\r\n", true},
        {"a line too long for a cell", "2\r\n3\r\nh\r\n1\r\n" + overlong + "\r\n2\r\n", false},
        {"a line too long and a bad count", "x\r\n3\r\nh\r\n" + overlong, false},
    };
}

TEST(DataBaseBlocks, EveryFileReadsAsTheWholeFileReaderReadsIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.qsdb");
    for (const Case& c : cases()) {
        testing_support::writeFile(file.toStdString(), c.bytes);
        DataTable reference;
        const std::string expected = wholeFile(reference, file);
        // Blocks of a byte and more put each edge after every byte once.
        const std::vector<std::size_t> sizes =
            c.bytes.size() < 100000 ? std::vector<std::size_t>{1, 2, 3, 5, 8, 13, 0} : std::vector<std::size_t>{1000, 0};
        for (const std::size_t blockBytes : sizes)
            for (const int threads : {1, 4}) {
                Settings settings(threads, blockBytes);
                const std::size_t before = io::dataBasesReadInBlocks();
                DataTable table;
                EXPECT_EQ(loaded(table, file), expected)
                    << c.what << ", blocks of " << blockBytes << ", " << threads << " threads";
                EXPECT_EQ(io::dataBasesReadInBlocks() - before, c.inBlocks ? 1u : 0u) << c.what;
            }
    }
}

// Every file the tests and the examples ship, of whatever kind, opened as a
// data base: hostile and third-party files too give the whole-file reader's
// table or error.
TEST(DataBaseBlocks, EveryShippedFileReadsAsTheWholeFileReaderReadsIt)
{
    std::size_t files = 0;
    for (const QString root : {QStringLiteral(QVX_FIXTURES_DIR), QStringLiteral(QVX_SOURCE_DIR "/examples")})
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            DataTable reference;
            const std::string expected = wholeFile(reference, file);
            for (const std::size_t blockBytes : {std::size_t{7}, std::size_t{0}})
                for (const int threads : {1, 4}) {
                    Settings settings(threads, blockBytes);
                    DataTable table;
                    EXPECT_EQ(loaded(table, file), expected)
                        << file.toStdString() << ", blocks of " << blockBytes << ", " << threads << " threads";
                }
            ++files;
        }
    EXPECT_GE(files, 100u);
}

// Cells where the whole-file reader puts them, checked by hand, so that the
// two readers cannot agree on a wrong table.
TEST(DataBaseBlocks, PlacesCellsColumnAfterColumn)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.qsdb");
    testing_support::writeFile(file.toStdString(), "5\r\n4\n1,5\rx\r\n\r\n2\r\n\r\ny\r\n");
    Settings settings(4, 3);
    DataTable t;
    io::LoadDataBaseFile(t, file);
    EXPECT_EQ(t.colCount(), 5);
    EXPECT_EQ(t.rowCount(), 4);
    ASSERT_EQ(t.storedColumns(), 5);
    EXPECT_EQ(t.cell(0, 0), "1,5");
    EXPECT_EQ(t.storedRows(0), 1);
    // The empty line starts a column; "2" is its row 1, its empty line row 2.
    EXPECT_EQ(t.cell(1, 0), "x");
    EXPECT_EQ(t.storedRows(1), 1);
    EXPECT_EQ(t.cell(2, 0), "");
    EXPECT_EQ(t.cell(2, 1), "2");
    EXPECT_EQ(t.storedRows(2), 2);
    // The next empty line starts a column of no text, "y" one more.
    EXPECT_EQ(t.storedRows(3), 0);
    EXPECT_EQ(t.cell(4, 0), "y");
    EXPECT_EQ(t.storedRows(4), 1);
}

// A file of many default-sized blocks with headers, empty lines and line ends
// of all kinds; the same table on one thread and on several.
TEST(DataBaseBlocks, ALargeFileReadsAsTheWholeFileReaderReadsIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("big.qsdb");
    std::string bytes = "7\r\n400000\r\n";
    const char* ends[] = {"\r\n", "\n", "\r"};
    int headers = 0;
    for (int col = 0; bytes.size() < (std::size_t{14} << 20); ++col) {
        bytes += "column " + std::to_string(col) + ends[col % 3];
        bytes += numbers(150000 + col * 9999, ends[col % 3]);
        headers += col % 4 == 1 ? 2 : 1;
        if (col % 4 == 1)
            bytes += ends[col % 3];
    }
    testing_support::writeFile(file.toStdString(), bytes);
    DataTable reference;
    const std::string expected = wholeFile(reference, file);
    // Columns past the count of seven: not stored.
    ASSERT_GE(headers, 8);
    ASSERT_EQ(reference.storedColumns(), 7);
    for (const int threads : {1, 4}) {
        Settings settings(threads, 0);
        DataTable table;
        EXPECT_EQ(loaded(table, file), expected) << threads << " threads";
    }
}

// Columns past the announced count are not stored, by either reader, however
// many headers follow: blocks of many headers, header-only columns, a count of
// zero (one column). What lies past the count still decides the file's
// encoding and may still refuse it (a line longer than a cell).
TEST(DataBaseBlocks, ColumnsPastTheCountAreNotStoredByEitherReader)
{
    auto repeated = [](const std::string& piece, int times) {
        std::string s;
        for (int i = 0; i < times; ++i)
            s += piece;
        return s;
    };
    struct Past {
        const char* what;
        std::string bytes;
        int stored;  // columns stored, or -1 for a refusal
    };
    const Past cases[] = {
        {"headers with values", "3\r\n2\r\n" + repeated("h\r\n1\r\n2,5\r\n", 30000), 3},
        {"header-only columns", "2\r\n1\r\n" + repeated("h\r\n", 100000), 2},
        {"a count of zero", "0\r\n1\r\na\r\n1\r\n" + repeated("b\r\n", 50000), 1},
        {"values then the past", "2\r\n9\r\n" + numbers(20000, "\r\n") + "b\r\n1\r\n" + repeated("c\r\n", 50000), 2},
        {"bytes not UTF-8 past the count", "1\r\n1\r\n\xC3\xA9\r\n" + repeated("x\r\n", 50000) + "\xC0\r\n", 1},
        {"a line too long past the count", "1\r\n1\r\nh\r\n" + repeated("x\r\n", 50000)
                                               + std::string(DataTable::kMaxCellBytes + 1, 'y') + "\r\n", -1},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("past.qsdb");
    for (const Past& c : cases) {
        testing_support::writeFile(file.toStdString(), c.bytes);
        DataTable reference;
        const std::string expected = wholeFile(reference, file);
        if (c.stored < 0)
            EXPECT_EQ(expected.rfind("error: ", 0), 0u) << c.what;
        else
            EXPECT_EQ(reference.storedColumns(), c.stored) << c.what;
        for (const int threads : {1, 4})
            for (const std::size_t block : {std::size_t{0}, std::size_t{4096}, std::size_t{7}}) {
                Settings settings(threads, block);
                DataTable table;
                const std::size_t before = io::dataBasesReadInBlocks();
                EXPECT_EQ(loaded(table, file), expected) << c.what << ", " << threads << " threads, blocks of " << block;
                // Read in blocks, unless its bytes or a line leave it to the whole-file reader.
                const bool whole = c.stored < 0 || c.bytes.find('\xC0') != std::string::npos;
                EXPECT_EQ(io::dataBasesReadInBlocks() - before, whole ? 0u : 1u) << c.what;
            }
    }
}

// A table that already holds cells keeps those the file does not reach, as
// cells past a grid's size always stay.
TEST(DataBaseBlocks, ATableWithCellsKeepsThoseTheFileDoesNotReach)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.qsdb");
    testing_support::writeFile(file.toStdString(), "2\r\n3\r\nh\r\n1\r\n2\r\n");
    DataTable reference, table;
    for (DataTable* t : {&reference, &table}) {
        t->setCell(0, 7, "kept");
        t->setCell(5, 0, "kept too");
        t->setCell(0, 1, "replaced");
    }
    const std::string expected = wholeFile(reference, file);
    EXPECT_EQ(loaded(table, file), expected);
    EXPECT_EQ(table.cell(0, 7), "kept");
    EXPECT_EQ(table.cell(5, 0), "kept too");
    EXPECT_EQ(table.cell(0, 1), "1");
}

// A file changed between the two readings of its blocks (a cell rewritten in
// place, text added at its end, the file cut short) is read again whole, so
// the table is the changed file's, never the old file's lines with new bytes.
TEST(DataBaseBlocks, AFileChangedWhileReadIsReadAgainWhole)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("t.qsdb");
    const std::string before = "3\r\n4\r\nx\r\n1\r\n2\r\n3\r\n";
    struct Change {
        const char* what;
        std::string after;
    };
    const std::vector<Change> changes{
        {"a number rewritten as a header of the same length", "3\r\n4\r\nx\r\n1\r\ny\r\n3\r\n"},
        {"a number rewritten as another", "3\r\n4\r\nx\r\n1\r\n7\r\n3\r\n"},
        {"a column added at the end", before + "z\r\n9\r\n"},
        {"cut short", "3\r\n4\r\nx\r\n1\r\n"},
    };
    for (const Change& change : changes)
        for (const std::size_t blockBytes : {std::size_t{2}, std::size_t{0}}) {
            testing_support::writeFile(file.toStdString(), change.after);
            DataTable reference;
            const std::string expected = wholeFile(reference, file);
            testing_support::writeFile(file.toStdString(), before);
            Settings settings(1, blockBytes);
            // Rewritten in place, as another program saving over it would.
            io::setDataBaseBetweenReadings([&] {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.write(change.after.data(), static_cast<qint64>(change.after.size()));
                f.resize(static_cast<qint64>(change.after.size()));
            });
            DataTable table;
            const std::string got = loaded(table, file);
            io::setDataBaseBetweenReadings({});
            EXPECT_EQ(got, expected) << change.what << ", blocks of " << blockBytes;
        }
}

// A pipe that never sends a line break (as /dev/zero would not) is read until
// the line is surely too long for a cell: the load ends in that error, having
// taken a few dozen megabytes, not all the writer would give.
TEST(DataBaseBlocks, APipeWithoutLineBreaksEndsInTheOverlongLineError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("pipe.qsdb");
    ASSERT_EQ(::mkfifo(file.toStdString().c_str(), 0600), 0);
    std::signal(SIGPIPE, SIG_IGN);
    constexpr std::size_t kOffered = std::size_t{256} << 20;
    std::size_t written = 0;
    std::thread writer([&] {
        const int fd = ::open(file.toStdString().c_str(), O_WRONLY);
        if (fd < 0)
            return;
        const std::string head = "2\r\n3\r\n";
        written += static_cast<std::size_t>(std::max<ssize_t>(0, ::write(fd, head.data(), head.size())));
        const std::string chunk(1 << 16, 'x');
        while (written < kOffered) {
            const ssize_t n = ::write(fd, chunk.data(), chunk.size());
            if (n <= 0)
                break;  // the reader has gone
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    DataTable table;
    const std::string error = loaded(table, file);
    // The reader has closed its end: a writer blocked on a full pipe wakes.
    writer.join();
    EXPECT_NE(error.find("line 3 is longer than 16 MiB"), std::string::npos) << error;
    EXPECT_LT(written, std::size_t{64} << 20);
}

TEST(DataBaseBlocks, AMissingFileIsTheWholeFileReadersError)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("none.qsdb");
    DataTable a, b;
    const std::string error = loaded(a, file);
    EXPECT_EQ(error.rfind("error: cannot open", 0), 0u) << error;
    EXPECT_EQ(wholeFile(b, file), error);
}

// Tables of cells made of pieces that the writer treats each its own way:
// points, spaces, tabs, line breaks, no-break spaces whole and cut short,
// Cyrillic, shared texts. With one cell of 64 KiB at its very end the table
// is written cell by cell through the conversion of every cell; without it,
// in blocks whose plain cells skip the conversion. Both must give the same
// lines, so the file with the long cell is the other one and the long line.
TEST(DataBaseBlocks, SavesInBlocksTheBytesCellByCellSavingGives)
{
    QTemporaryDir dir;
    const QString blocksFile = dir.filePath("blocks.qsdb"), cellsFile = dir.filePath("cells.qsdb");
    const char* pieces[] = {"1", "25", ".", "-", "e5", ",", "a", " ", "\t", "\r", "\n", "\r\n",
                            "\xC2\xA0", "\xE2\x80\xAF", "\xC2", "\xE2\x80", "\xA0", "Ж"};
    std::mt19937 random(20);
    const std::string longCell(70000, '7');
    struct Kind {
        int rows;
        std::size_t pieces;  // from the first: ASCII only, or all
    };
    for (const Kind kind : {Kind{3000, 12}, Kind{3000, 18}, Kind{400000, 12}})
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(std::to_string(kind.rows) + " rows, " + std::to_string(kind.pieces) + " pieces, " +
                         std::to_string(threads) + " threads");
            core::setWorkerThreads(threads);
            DataTable table;
            const int columns = 5;
            table.setColCount(columns);
            table.setRowCount(kind.rows);
            const DataTable::SharedText shared = table.shareText(" sh.ared\r\n");
            for (int c = 0; c < columns + 1; ++c)  // the last beyond the count
                for (int r = 0; r < kind.rows + 5; ++r) {
                    const unsigned k = random() % 10;
                    if (k == 0)
                        continue;
                    if (k == 1) {
                        table.setSharedCell(c, r, shared);
                        continue;
                    }
                    std::string text;
                    for (unsigned n = random() % 6; n > 0; --n)
                        text += pieces[random() % kind.pieces];
                    table.setCell(c, r, text);
                }
            // Nothing after the long cell in the file's order.
            for (int r = kind.rows - 10; r < kind.rows + 5; ++r)
                table.setCell(columns - 1, r, {});
            io::SaveDataBaseFile(table, blocksFile);
            table.setCell(columns - 1, kind.rows - 1, longCell);
            io::SaveDataBaseFile(table, cellsFile);
            const std::string blocks = testing_support::readFile(blocksFile.toStdString());
            const std::string cells = testing_support::readFile(cellsFile.toStdString());
            ASSERT_GT(blocks.size(), kind.rows * std::size_t{8});
            EXPECT_EQ(cells, blocks + longCell + "\r\n");
            EXPECT_EQ(blocks.rfind("\xEF\xBB\xBF", 0) == 0, kind.pieces == 18);
        }
    core::setWorkerThreads(0);
}

}  // namespace
