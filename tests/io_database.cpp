// The data base file (.qsdb): writing, reading, the value/header rule, and the
// size lines.
#include "io/database.h"
#include "io/textlines.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::readFile;
using testing_support::writeFile;

class DataBase : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QString qpath(const char* name) const { return dir.filePath(name); }

    io::DataTable load(const std::string& bytes)
    {
        writeFile(path("data.qsdb"), bytes);
        io::DataTable t;
        io::LoadDataBaseFile(t, qpath("data.qsdb"));
        return t;
    }
};

// Column c of t from row 0 down to its last stored cell.
std::vector<std::string> column(const io::DataTable& t, int c)
{
    std::vector<std::string> out;
    for (int r = 0; r < t.storedRows(c); ++r)
        out.emplace_back(t.cell(c, r));
    return out;
}

using Col = std::vector<std::string>;

io::DataTable exampleGrid()
{
    io::DataTable g;
    g.setColCount(2);
    g.setRowCount(4);
    const char* c0[] = {"t", "0", "0.5", "1"};
    const char* c1[] = {"U", "1,5", "", "2"};
    for (int r = 0; r < 4; ++r) {
        g.setCell(0, r, c0[r]);
        g.setCell(1, r, c1[r]);
    }
    return g;
}

TEST_F(DataBase, TheExampleGridIsWrittenAsNineLines)
{
    io::SaveDataBaseFile(exampleGrid(), qpath("example.qsdb"));
    EXPECT_EQ(readFile(path("example.qsdb")), "2\r\n4\r\nt\r\n0\r\n0,5\r\n1\r\nU\r\n1,5\r\n2\r\n");
}

TEST_F(DataBase, TheExampleReadsBackAsTwoColumnsWhicheverSeparatorItUses)
{
    // Both "," and "." are decimal separators for every reader, so the file
    // reads as it did on a machine whose decimal separator is a comma: the
    // two columns come back with the gap in column 1 closed. (On a machine
    // with a point, "0,5" and "1,5" would have become headers of two extra
    // columns; that no longer happens.) A file with points reads the same.
    for (const std::string bytes : {std::string("2\r\n4\r\nt\r\n0\r\n0,5\r\n1\r\nU\r\n1,5\r\n2\r\n"),
                                    std::string("2\r\n4\r\nt\r\n0\r\n0.5\r\n1\r\nU\r\n1.5\r\n2\r\n")}) {
        const io::DataTable t = load(bytes);
        const bool comma = bytes.find(',') != std::string::npos;
        EXPECT_EQ(t.colCount(), 2);
        EXPECT_EQ(t.rowCount(), 4);
        EXPECT_EQ(column(t, 0), (Col{"t", "0", comma ? "0,5" : "0.5", "1"}));
        EXPECT_EQ(column(t, 1), (Col{"U", comma ? "1,5" : "1.5", "2"}));
        EXPECT_EQ(t.cell(1, 3), "");
        EXPECT_EQ(t.storedColumns(), 2);
    }
}

TEST_F(DataBase, ValuesAndHeadersByTheNumberTest)
{
    struct Case {
        const char* what;
        std::string cells; // lines after the two size lines
        std::vector<Col> columns;
    };
    const Case cases[] = {
        {"a header that is a number continues the column before",
         "t\r\n1\r\n2010\r\n5\r\n", {{"t", "1", "2010", "5"}}},
        {"an empty line is a header: a new column with an empty header",
         "a\r\n1\r\n\r\n2\r\n", {{"a", "1"}, {"", "2"}}},
        {"a first column without a header starts in row 0",
         "5\r\n6\r\nh\r\n7\r\n", {{"5", "6"}, {"h", "7"}}},
        {"signs, exponents and a lone separator",
         "h\r\n-1\r\n+2,5e3\r\n,5\r\n5.\r\n1E-2\r\n", {{"h", "-1", "+2,5e3", ",5", "5.", "1E-2"}}},
        {"not numbers: spaces, two separators, inf, hex",
         "h\r\n 1\r\n1,2,3\r\ninf\r\n0x10\r\n1 000\r\n",
         {{"h"}, {" 1"}, {"1,2,3"}, {"inf"}, {"0x10"}, {"1 000"}}},
        {"headers one after another",
         "a\r\nb\r\nc\r\n1\r\n", {{"a"}, {"b"}, {"c", "1"}}},
    };
    for (const Case& c : cases) {
        const std::string columns = std::to_string(c.columns.size());
        const io::DataTable t = load(columns + "\r\n1\r\n" + c.cells);
        ASSERT_EQ(t.storedColumns(), static_cast<int>(c.columns.size())) << c.what;
        for (std::size_t k = 0; k < c.columns.size(); ++k)
            EXPECT_EQ(column(t, static_cast<int>(k)), c.columns[k]) << c.what;
        // The row count is not compared with the cells.
        EXPECT_EQ(t.colCount(), static_cast<int>(c.columns.size())) << c.what;
        EXPECT_EQ(t.rowCount(), 1) << c.what;
    }
}

TEST_F(DataBase, WritingClosesGapsAndTurnsSpacesAndPoints)
{
    io::DataTable g;
    g.setColCount(3);
    g.setRowCount(5);
    const char* c0[] = {"Temp. A", "1 234.5", "", "3", ""};
    const char* c1[] = {"   ", "2", "", "", "4"};      // a blank header
    const char* c2[] = {"two\r\nlines", "1\n2", "", "", ""}; // line breaks in cells
    for (int r = 0; r < 5; ++r) {
        g.setCell(0, r, c0[r]);
        g.setCell(1, r, c1[r]);
        g.setCell(2, r, c2[r]);
    }
    g.setCell(3, 0, "outside the size"); // not written
    g.setCell(0, 7, "below the size");   // not written
    io::SaveDataBaseFile(g, qpath("g.qsdb"));
    EXPECT_EQ(readFile(path("g.qsdb")),
              "3\r\n5\r\nTemp,A\r\n1234,5\r\n3\r\n\r\n2\r\n4\r\ntwolines\r\n12\r\n");

    const io::DataTable back = [&] {
        io::DataTable t;
        io::LoadDataBaseFile(t, qpath("g.qsdb"));
        return t;
    }();
    EXPECT_EQ(column(back, 0), (Col{"Temp,A", "1234,5", "3"}));
    EXPECT_EQ(column(back, 1), (Col{"", "2", "4"}));
    EXPECT_EQ(column(back, 2), (Col{"twolines", "12"}));
}

TEST_F(DataBase, NonAsciiFilesAreUtf8WithByteOrderMarkAndReadBack)
{
    io::DataTable g;
    g.setRowCount(2);
    g.setCell(0, 0, "Напряжение");
    g.setCell(0, 1, "1.5");
    io::SaveDataBaseFile(g, qpath("ru.qsdb"));
    EXPECT_EQ(readFile(path("ru.qsdb")), "\xEF\xBB\xBF" "1\r\n2\r\nНапряжение\r\n1,5\r\n");
    io::DataTable t;
    io::LoadDataBaseFile(t, qpath("ru.qsdb"));
    EXPECT_EQ(column(t, 0), (Col{"Напряжение", "1,5"}));
    // A file from the original platform: Windows-1251 bytes.
    const io::DataTable old = load("1\r\n2\r\n\xD2\xEE\xEA\r\n0,5\r\n");
    EXPECT_EQ(column(old, 0), (Col{"Ток", "0,5"}));
}

TEST_F(DataBase, TheByteOrderMarkFollowsTheLinesWrittenNotTheCells)
{
    // Spaces, no-break spaces included, leave the cells before the choice is
    // made; a text shared by several cells counts as often as it is used.
    struct Case {
        const char* name;
        std::vector<std::string> cells;
        std::string lines;  // after the size lines
        bool mark;
    };
    const std::vector<Case> cases = {
        {"ASCII", {"t", "1.5"}, "t\r\n1,5\r\n", false},
        {"no-break spaces go", {"t", "1\xC2\xA0" "000", "2\xE2\x80\xAF" "5"}, "t\r\n1000\r\n25\r\n", false},
        {"a no-break space beside another character", {"t", "\xC2\xA0\xC2\xA9"}, "t\r\n\xC2\xA9\r\n", true},
        {"Cyrillic in the last cell", {"t", "1", "2", "Ток"}, "t\r\n1\r\n2\r\nТок\r\n", true},
        {"an incomplete no-break space stays", {"t", "1\xC2"}, "t\r\n1\xC2\r\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io::DataTable g;
        g.setRowCount(static_cast<int>(c.cells.size()));
        for (std::size_t r = 0; r < c.cells.size(); ++r)
            g.setCell(0, static_cast<int>(r), c.cells[r]);
        io::SaveDataBaseFile(g, qpath("enc.qsdb"));
        const std::string expected =
            (c.mark ? "\xEF\xBB\xBF" : "") + std::string("1\r\n") + std::to_string(c.cells.size()) + "\r\n" + c.lines;
        EXPECT_EQ(readFile(path("enc.qsdb")), expected);
    }
}

TEST_F(DataBase, SharedAndLongTextsAreWrittenWholeAcrossTheWritersChunks)
{
    // Lines longer than the writer's buffer, lines that straddle its end, a
    // shared text used by cells in a row and again after another text, and a
    // shared text that is not ASCII: every line as if written one by one.
    const std::size_t chunk = io::LineWriter::kChunkBytes;
    io::DataTable g;
    g.setColCount(3);
    g.setRowCount(12);
    const std::string big(chunk + 123, '7');
    const std::string spaced = "1 2." + std::string(chunk / 2, '3');
    const io::DataTable::SharedText bigText = g.shareText(big);
    const io::DataTable::SharedText spacedText = g.shareText(spaced);
    const io::DataTable::SharedText ruText = g.shareText("Ток " + std::string(chunk / 3, 'x'));
    std::vector<std::string> expectedLines = {"3", "12"};
    auto put = [&](int c, int r, std::optional<io::DataTable::SharedText> shared, const std::string& own,
                   const std::string& line) {
        if (shared)
            g.setSharedCell(c, r, *shared);
        else
            g.setCell(c, r, own);
        expectedLines.push_back(line);
    };
    const std::string spacedLine = "12," + std::string(chunk / 2, '3');
    const std::string ruLine = "Ток" + std::string(chunk / 3, 'x');
    put(0, 0, std::nullopt, "head", "head");
    for (int r = 1; r < 4; ++r)
        put(0, r, bigText, "", big);
    put(0, 4, spacedText, "", spacedLine);
    put(0, 5, spacedText, "", spacedLine);
    put(0, 6, std::nullopt, std::string(chunk - 5, '9'), std::string(chunk - 5, '9'));
    put(0, 7, spacedText, "", spacedLine);
    put(0, 8, bigText, "", big);
    put(1, 0, std::nullopt, "x", "x");
    for (int r = 1; r < 5; ++r)
        put(1, r, ruText, "", ruLine);
    put(2, 0, std::nullopt, "y", "y");
    put(2, 11, std::nullopt, "4.5", "4,5");
    io::SaveDataBaseFile(g, qpath("long.qsdb"));
    std::string expected = "\xEF\xBB\xBF";
    for (const std::string& line : expectedLines)
        expected += line + "\r\n";
    const std::string written = readFile(path("long.qsdb"));
    EXPECT_EQ(written.size(), expected.size());
    // Compared whole, not printed: megabytes.
    EXPECT_TRUE(written == expected);
}

TEST_F(DataBase, ATwoLineFileSizesTheGridAndPlacesNothing)
{
    const io::DataTable t = load("3\r\n7\r\n");
    EXPECT_EQ(t.colCount(), 3);
    EXPECT_EQ(t.rowCount(), 7);
    EXPECT_EQ(t.storedColumns(), 0);
}

TEST_F(DataBase, SizeLinesClampToOneAndAllowSurroundingBlanks)
{
    const io::DataTable t = load("0\r\n-4\r\nh\r\n");
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.cell(0, 0), "h");
    const io::DataTable u = load(" 2 \r\n+3\r\n");
    EXPECT_EQ(u.colCount(), 2);
    EXPECT_EQ(u.rowCount(), 3);
}

TEST_F(DataBase, BadSizeLinesRaiseAndKeepWhatWasSetBefore)
{
    struct Case {
        std::string bytes;
        const char* message;
        int colCount; // after the error
    };
    const Case cases[] = {
        {"", "data.qsdb: line 1 is missing", 1},
        {"x\r\n4\r\nt\r\n", "data.qsdb: line 1 is not a whole number", 1},
        {"2.5\r\n4\r\n", "data.qsdb: line 1 is not a whole number", 1},
        {"99999999999\r\n4\r\n", "data.qsdb: line 1 is not a whole number", 1},
        {"2\r\n", "data.qsdb: line 2 is missing", 2},
        {"2\r\nfour\r\nt\r\n1\r\n", "data.qsdb: line 2 is not a whole number", 2},
        {"2\r\n\r\nt\r\n", "data.qsdb: line 2 is not a whole number", 2},
        // A few bytes announcing a table that would freeze the window or exhaust memory.
        {"3000000\r\n4\r\n", "data.qsdb: line 1 announces 3000000 columns, more than the 65536 a table may have", 1},
        {"2\r\n2000000000\r\n", "data.qsdb: line 2 announces 2000000000 rows, more than the 16777216 a table may have", 2},
    };
    for (const Case& c : cases) {
        writeFile(path("data.qsdb"), c.bytes);
        io::DataTable t;
        t.setRowCount(9);
        try {
            io::LoadDataBaseFile(t, qpath("data.qsdb"));
            ADD_FAILURE() << "no error for " << testing::PrintToString(c.bytes);
        } catch (const io::IoError& e) {
            EXPECT_EQ(std::string(e.what()), dir.path().toStdString() + "/" + c.message);
        }
        EXPECT_EQ(t.colCount(), c.colCount) << c.message;
        EXPECT_EQ(t.rowCount(), 9) << c.message; // not reached
        EXPECT_EQ(t.storedColumns(), 0) << c.message; // no cell placed
    }
}

TEST_F(DataBase, AMissingFileOrABadTargetRaises)
{
    io::DataTable t;
    try {
        io::LoadDataBaseFile(t, qpath("none.qsdb"));
        FAIL();
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + path("none.qsdb") + ": No such file or directory");
    }
    EXPECT_THROW(io::SaveDataBaseFile(t, qpath("missing/folder/x.qsdb")), io::IoError);
}

TEST_F(DataBase, SavingReplacesTheOldFile)
{
    writeFile(path("x.qsdb"), std::string(1000, 'z'));
    io::SaveDataBaseFile(exampleGrid(), qpath("x.qsdb"));
    EXPECT_EQ(readFile(path("x.qsdb")), "2\r\n4\r\nt\r\n0\r\n0,5\r\n1\r\nU\r\n1,5\r\n2\r\n");
}

// The largest table a file may announce, holding two cells, is saved as its
// two size lines and its two cells, and reads back so.
TEST_F(DataBase, TheLargestAnnouncedTableWithTwoCellsSavesFourLines)
{
    io::DataTable g;
    g.setColCount(io::kMaxAnnouncedColumns);
    g.setRowCount(io::kMaxAnnouncedRows);
    g.setCell(0, 0, "x");
    g.setCell(0, 1, "1");
    io::SaveDataBaseFile(g, qpath("announced.qsdb"));
    EXPECT_EQ(readFile(path("announced.qsdb")), "65536\r\n16777216\r\nx\r\n1\r\n");
    io::DataTable back;
    io::LoadDataBaseFile(back, qpath("announced.qsdb"));
    EXPECT_EQ(back.colCount(), 65536);
    EXPECT_EQ(back.rowCount(), 16777216);
    EXPECT_EQ(back.cell(0, 1), "1");
}

TEST_F(DataBase, MoreThan256ColumnsAndMoreThan65536LinesRoundTrip)
{
    const int cols = 300;
    const int rows = 250; // 300 x 250 = 75,000 cell lines
    io::DataTable g;
    g.setColCount(cols);
    g.setRowCount(rows);
    for (int c = 0; c < cols; ++c) {
        g.setCell(c, 0, "col" + std::to_string(c));
        for (int r = 1; r < rows; ++r)
            g.setCell(c, r, std::to_string(c) + "," + std::to_string(r));
    }
    io::SaveDataBaseFile(g, qpath("wide.qsdb"));
    io::DataTable t;
    io::LoadDataBaseFile(t, qpath("wide.qsdb"));
    EXPECT_EQ(t.colCount(), cols);
    EXPECT_EQ(t.rowCount(), rows);
    EXPECT_EQ(t.storedColumns(), cols);
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r)
            ASSERT_EQ(t.cell(c, r), g.cell(c, r)) << c << "," << r;
}

}  // namespace
