// Reading and writing text lines (encodings, line ends, atomic writes) and the
// text data file loader.
#include "io/loaders.h"
#include "io/textlines.h"
#include "test_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testing_support::readFile;
using testing_support::writeFile;

// Each line is copied into its own string, so the result stays valid after the temporary TextLines
// that the tests pass in is gone, and a whole file compares with one EXPECT_EQ.
std::vector<std::string> linesOf(const io::TextLines& t)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < t.size(); ++i)
        out.emplace_back(t[i]);
    return out;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own and file names may repeat between tests. QTemporaryDir removes the folder when the fixture
// is destroyed.
class TextFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The same file under two string types: path() serves the std::string helpers and the expected
    // error texts, qpath() the io functions, which take a QString.
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QString qpath(const char* name) const { return dir.filePath(name); }
};

struct SplitCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(TextLines, LinesEndAtCrLfLoneCrOrLoneLfAndAFinalBreakAddsNoLine)
{
    // The case with a NUL gives its lengths, 5 bytes in and 3 out, because a string built from a
    // plain literal would end at the NUL.
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"\r", {""}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"a\r\r\nb", {"a", "", "b"}},   // CR, then CR LF
        {"a\n\rb", {"a", "", "b"}},     // LF then CR: two breaks
        {"x\ty \r\n", {"x\ty "}},       // nothing else is trimmed
        {std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
    };
    // PrintToString escapes control characters, so a failure shows which CR and LF bytes were
    // split.
    for (const SplitCase& c : cases)
        EXPECT_EQ(linesOf(io::TextLines::fromBytes(c.bytes)), c.lines) << testing::PrintToString(c.bytes);
}

struct EncodingCase {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines; // UTF-8
};

TEST(TextLines, DecodesByteOrderMarksUtf8AndWindows1251)
{
    // Literals holding zero bytes need an explicit length. Some are split in two so that an escape
    // does not swallow the next character: "\0" "1" would otherwise be the octal escape \01, and
    // "\xD8" "a" one overlong hex escape. The surrogate pair D83D DE00 is U+1F600, in UTF-8 F0 9F
    // 98 80. A lone surrogate and a left over odd byte each become U+FFFD, hence two EF BF BD. In
    // the mixed case D0 9F is read as two 1251 characters, not as one UTF-8 letter.
    const EncodingCase cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF\xD0\x9F\xD1\x80\xD0\xB8\r\n2,5\r\n", {"При", "2,5"}},
        {"UTF-8 without BOM", "\xD0\x9F\xD1\x80\xD0\xB8\n1\n", {"При", "1"}},
        {"UTF-16 LE", std::string("\xFF\xFE\x1F\x04\x40\x04\r\0\n\0" "1\0\r\0", 14), {"Пр", "1"}},
        {"UTF-16 BE", std::string("\xFE\xFF\x04\x1F\x04\x40\0\n\0" "1", 10), {"Пр", "1"}},
        {"UTF-16 LE surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), {"\xF0\x9F\x98\x80"}},
        {"UTF-16 LE lone surrogate, odd byte", std::string("\xFF\xFE\x00\xD8" "a", 5),
         {"\xEF\xBF\xBD\xEF\xBF\xBD"}},
        {"Windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n\xB9 1\r\n", {"Привет", "№ 1"}},
        {"1251 byte without a character", "\x98", {"\xC2\x98"}},
        // One invalid sequence makes the whole file 1251, the valid UTF-8 too.
        {"mixed", "\xD0\x9F\r\n\xCF\r\n", {"\xD0\xA0\xD1\x9F", "П"}},
        {"overlong UTF-8 is not UTF-8", "\xC0\xAF", {"\xD0\x90\xD0\x87"}},
        {"UTF-8 surrogate is not UTF-8", "\xED\xA0\x80", {"\xD0\xBD\xC2\xA0\xD0\x82"}},
        {"BOM only", "\xEF\xBB\xBF", {}},
    };
    for (const EncodingCase& c : cases)
        EXPECT_EQ(linesOf(io::TextLines::fromBytes(c.bytes)), c.lines) << c.what;
}

TEST_F(TextFiles, ReadLinesGivesQtStrings)
{
    writeFile(path("a.txt"), "\xEF\xBB\xBFКод 503\r\n0.5\r\n");
    const QStringList lines = io::readLines(qpath("a.txt"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Код 503"));
    EXPECT_EQ(lines[1], QStringLiteral("0.5"));
}

TEST_F(TextFiles, WriteLinesWritesPlainAsciiOrUtf8WithBomAndCrLfAfterEveryLine)
{
    // The last, empty string still gets its CR LF, so three lines give three breaks. One line
    // outside ASCII is enough to put the byte order mark before the whole file.
    io::writeLines({"t", "0.5", ""}, qpath("ascii.txt"));
    EXPECT_EQ(readFile(path("ascii.txt")), "t\r\n0.5\r\n\r\n");
    io::writeLines({QStringLiteral("Напряжение"), "1"}, qpath("utf8.txt"));
    EXPECT_EQ(readFile(path("utf8.txt")), "\xEF\xBB\xBFНапряжение\r\n1\r\n");
    io::writeLines({}, qpath("empty.txt"));
    EXPECT_EQ(readFile(path("empty.txt")), "");
    // What was written reads back the same.
    EXPECT_EQ(io::readLines(qpath("utf8.txt")), QStringList({QStringLiteral("Напряжение"), "1"}));
}

TEST_F(TextFiles, WriteLinesReplacesAnExistingFile)
{
    // The old text is longer than the new one, so writing over it without cutting the file would
    // leave a tail that the comparison catches.
    writeFile(path("old.txt"), "old content that is longer\r\n");
    io::writeLines({"new"}, qpath("old.txt"));
    EXPECT_EQ(readFile(path("old.txt")), "new\r\n");
}

TEST_F(TextFiles, ErrorsNameTheFileAndTheReason)
{
    // FAIL returns from the test, so a call that does not throw ends it here and the later checks
    // do not run.
    try {
        io::readLines(qpath("missing.txt"));
        FAIL() << "no error";
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + path("missing.txt") + ": No such file or directory");
    }
    try {
        io::writeLines({"x"}, qpath("no/such/folder/out.txt"));
        FAIL() << "no error";
    } catch (const io::IoError& e) {
        // rfind with position 0 matches only at the start of the message: the file name is fixed
        // here, the reason after the colon is left open.
        EXPECT_EQ(std::string(e.what()).rfind("cannot write " + path("no/such/folder/out.txt") + ": ", 0), 0u)
            << e.what();
    }
    // A folder in the way of the target: nothing is written, the folder stays.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_THROW(io::writeLines({"x"}, qpath("taken")), io::IoError);
    EXPECT_TRUE(QDir(qpath("taken")).exists());
    EXPECT_THROW(io::readLines(dir.path()), io::IoError); // a folder is not a file
}

TEST_F(TextFiles, LoadTextFilePutsLineIIntoRowIOfColumn0)
{
    writeFile(path("t.txt"), "curve.txt\r\n1.5\r\n 2 \r\n\r\n3\r\n");
    io::DataTable t;
    io::LoadTextFile(t, qpath("t.txt"));
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 5);
    // The blanks around 2 stay, and the blank line keeps a row of its own; dropping it would move
    // "3" up to row 3.
    const char* expected[] = {"curve.txt", "1.5", " 2 ", "", "3"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(t.cell(0, r), expected[r]) << r;
}

TEST_F(TextFiles, AnEmptyTextFileGivesOneEmptyRow)
{
    writeFile(path("empty.txt"), "");
    io::DataTable t;
    // Starting from 7 rows shows that loading also shrinks the table. Empty bytes give no lines at
    // all, yet one empty row remains.
    t.setRowCount(7);
    io::LoadTextFile(t, qpath("empty.txt"));
    EXPECT_EQ(t.rowCount(), 1);
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.cell(0, 0), "");
}

TEST_F(TextFiles, TextFileAfterAThreeColumnTable)
{
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += (i == 0 ? std::string("h") : std::to_string(i)) + "\r\n";
    writeFile(path("100.txt"), text);

    io::DataTable t;
    t.setColCount(3);
    t.setRowCount(12);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 12; ++r)
            t.setCell(c, r, "old");

    // The loader alone sets only the row count: the old columns stay.
    io::DataTable kept = t;
    io::LoadTextFile(kept, qpath("100.txt"));
    EXPECT_EQ(kept.colCount(), 3);
    EXPECT_EQ(kept.rowCount(), 100);
    EXPECT_EQ(kept.cell(0, 0), "h");
    // Row 11 was the last of the old 12 rows, so this cell held "old" before the load.
    EXPECT_EQ(kept.cell(0, 11), "11");
    EXPECT_EQ(kept.cell(1, 0), "old");

    // As the Open command does it (empty every cell, 1 x 1, then load):
    // 1 column of 100 rows, and the old columns do not come back.
    t.clearCells();
    t.setColCount(1);
    t.setRowCount(1);
    io::LoadTextFile(t, qpath("100.txt"));
    EXPECT_EQ(t.colCount(), 1);
    EXPECT_EQ(t.rowCount(), 100);
    EXPECT_EQ(t.cell(0, 99), "99");
    // Widening the table again brings columns 1 and 2 back into view; they held "old" before the
    // cells were cleared and must now read empty.
    t.setColCount(3);
    EXPECT_EQ(t.cell(1, 0), "");
    EXPECT_EQ(t.cell(2, 5), "");
}

TEST_F(TextFiles, LoadTextFileReadsEveryEncodingAndLineEnd)
{
    // 1251 header, CR, LF and CR LF mixed.
    writeFile(path("mixed.txt"), "\xD2\xEE\xEA\r1\n2\r\n3");
    io::DataTable t;
    io::LoadTextFile(t, qpath("mixed.txt"));
    // D2 followed by EE is not valid UTF-8, so the file is taken as 1251. The CR, the LF and the
    // CR LF end three lines, and "3" without a break is the fourth.
    EXPECT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.cell(0, 0), "Ток");
    EXPECT_EQ(t.cell(0, 3), "3");
}

TEST_F(TextFiles, LoadTextFileHasNo16BitLimit)
{
    std::string text = "big\r\n";
    for (int i = 1; i < 70001; ++i)
        text += std::to_string(i) + "\r\n";
    writeFile(path("big.txt"), text);
    io::DataTable t;
    io::LoadTextFile(t, qpath("big.txt"));
    EXPECT_EQ(t.rowCount(), 70001);
    // A 16-bit row number would wrap 65536 to 0, the row of the header "big".
    EXPECT_EQ(t.cell(0, 65536), "65536");
    EXPECT_EQ(t.cell(0, 70000), "70000");
}

TEST_F(TextFiles, AWorkbookReadAsTextGivesItsBytesAsLines)
{
    // Any bytes are a text file: nothing to refuse, no error.
    std::string bytes = "PK\x03\x04";
    // 7919 is odd, so any 256 steps in a row give each byte value once. The 4096 bytes thus hold
    // 16 CRs and 16 LFs, along with NULs and bytes that are not valid UTF-8.
    for (int i = 0; i < 4096; ++i)
        bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
    writeFile(path("book.xlsx"), bytes);
    io::DataTable t;
    io::LoadTextFile(t, qpath("book.xlsx"));
    // The first byte after the PK signature is 0, not a line break, so row 0 still begins with
    // "PK"; the exact number of rows is not pinned down.
    EXPECT_GT(t.rowCount(), 1);
    EXPECT_EQ(t.cell(0, 0).substr(0, 2), "PK");
}

}  // namespace
