// The delimited text reader: a table of small files (tests/fixtures/delimited),
// each read with no option against its expected cells and what was detected;
// the overrides; the bad inputs.
#include "core/column.h"
#include "io/delimited.h"
#include "io/ioerror.h"
#include "test_support.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The bad-input tests put this same path in front of their expected messages, so the reader has to
// name the file exactly as the path built here spells it.
QString delimitedFixture(const std::string& name)
{
    return QString::fromStdString(testing_support::source("tests/fixtures/delimited/" + name));
}

// Walks the declared size, not the stored cells, so text held outside the size is not compared and
// a cell that was never set comes out as "". That is why a short line of ragged.csv shows up
// padded with empty strings. The order of indexes flips here: cell() takes the column first, while
// Rows is indexed by row and then column.
Rows cellsOf(const io::DataTable& t)
{
    Rows rows;
    for (int r = 0; r < t.rowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < t.colCount(); ++c)
            row.emplace_back(t.cell(c, r));
        rows.push_back(row);
    }
    return rows;
}

// The first row of cells is always the header row. With headerLine 0, meaning that no line of the
// file is the header, that row holds made-up names such as "Column 1". Line numbers count from 1
// and include the lines that became notes. The field notes is a count; the texts themselves are
// checked in a test of their own.
struct FileCase {
    const char* file;
    io::TextEncoding encoding;
    io::Delimiter delimiter;
    char decimalMark;
    int headerLine;
    int firstDataLine;
    std::size_t notes;
    Rows cells;
};

class DelimitedFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(DelimitedFiles, ReadWithNoOptionGivesTheExpectedCellsAndDetection)
{
    const FileCase& c = GetParam();
    const io::DelimitedResult r = io::readDelimited(delimitedFixture(c.file));
    // Names are compared instead of enum values so that a failure prints words. The std::string on
    // one side makes the comparison one of characters, whatever string type the name functions
    // return.
    EXPECT_EQ(io::encodingName(r.encoding), std::string(io::encodingName(c.encoding)));
    EXPECT_EQ(io::delimiterName(r.delimiter), std::string(io::delimiterName(c.delimiter)));
    EXPECT_EQ(r.decimalMark, c.decimalMark);
    EXPECT_EQ(r.headerLine, c.headerLine);
    EXPECT_EQ(r.firstDataLine, c.firstDataLine);
    EXPECT_EQ(r.notes.size(), c.notes);
    EXPECT_EQ(cellsOf(r.table), c.cells);
}

using io::Delimiter;
using io::TextEncoding;

INSTANTIATE_TEST_SUITE_P(
    Kinds, DelimitedFiles,
    ::testing::Values(
        FileCase{"scope_metadata.csv", TextEncoding::Utf8, Delimiter::Comma, '.', 5, 6, 3,
                 {{"Time", "CH1", "CH2"},
                  {"0.000", "1.5", "2.5"},
                  {"0.001", "1.6", "2.4"},
                  {"0.002", "1.7", "2.3"},
                  {"0.003", "1.8", "2.2"}}},
        FileCase{"logger_semicolon.csv", TextEncoding::Utf8, Delimiter::Semicolon, ',', 1, 2, 0,
                 {{"time", "volt"}, {"0,5", "1,25"}, {"1,0", "1,50"}, {"1,5", "1,75"}}},
        FileCase{"quoted_headers.tsv", TextEncoding::Utf8, Delimiter::Tab, '.', 1, 2, 0,
                 {{"Time, s", "Volt, V", "Note"}, {"0.1", "1.5", "ok"}, {"0.2", "1.6", "a\tb"}}},
        // No numeric run of three fields: the first line is the header.
        FileCase{"quoted_fields.csv", TextEncoding::Utf8, Delimiter::Comma, '.', 1, 2, 0,
                 {{"name", "value", "comment"},
                  {"Smith, J", "1.5", "He said \"hi\""},
                  {"multi\nline", "2.5", "plain"}}},
        FileCase{"blanks_comments.dat", TextEncoding::Utf8, Delimiter::Blanks, '.', 3, 4, 3,
                 {{"x", "y"}, {"1.0", "2.0"}, {"2.0", "4.5"}, {"3.0", "9.0"}}},
        FileCase{"utf16le_bom.csv", TextEncoding::Utf16LE, Delimiter::Semicolon, '.', 1, 2, 0,
                 {{"Время", "Ток"}, {"1", "2"}, {"3", "4"}}},
        FileCase{"cp1251_headers.csv", TextEncoding::Cp1251, Delimiter::Semicolon, ',', 1, 2, 0,
                 {{"Время", "Напряжение"}, {"0,1", "5"}, {"0,2", "6"}}},
        FileCase{"cr_only.csv", TextEncoding::Utf8, Delimiter::Comma, '.', 1, 2, 0,
                 {{"a", "b"}, {"1.5", "2"}, {"2.5", "3"}}},
        FileCase{"ragged.csv", TextEncoding::Utf8, Delimiter::Comma, '.', 1, 2, 0,
                 {{"a", "b", "c", "Column 4"},
                  {"1", "2", "3", ""},
                  {"4", "5", "", ""},
                  {"6", "7", "8", "9"},
                  {"10", "11", "12", ""}}},
        FileCase{"empty_header.csv", TextEncoding::Utf8, Delimiter::Comma, '.', 1, 2, 0,
                 {{"t", "Column 2", "v"}, {"1", "2", "3"}, {"4", "5", "6"}}},
        FileCase{"pipe.csv", TextEncoding::Utf8, Delimiter::Pipe, '.', 1, 2, 0,
                 {{"x", "y"}, {"1", "2"}, {"3", "4"}}},
        // One number a line with decimal commas: the comma would split them.
        FileCase{"single_column_comma.txt", TextEncoding::Utf8, Delimiter::None, ',', 0, 1, 0,
                 {{"Column 1"}, {"0,5"}, {"1,5"}, {"2,5"}}}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name and needs
        // the names to be unique, so "cr_only.csv" becomes "cr_only_csv". Two files that differ
        // just in punctuation would clash.
        std::string name = info.param.file;
        // The cast in the loop matters: std::isalnum is undefined for negative values, which a
        // plain char can hold.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// Notes stay unsplit and keep their comment marks: "Sample rate,1e6" is one note even though the
// comma is that file's delimiter. They come in file order.
TEST(Delimited, NotesKeepTheMetadataAndCommentLinesAsWritten)
{
    const io::DelimitedResult scope = io::readDelimited(delimitedFixture("scope_metadata.csv"));
    EXPECT_EQ(scope.notes, (std::vector<std::string>{"Model,XYZ-100", "Sample rate,1e6", "Record length,4"}));
    const io::DelimitedResult dat = io::readDelimited(delimitedFixture("blanks_comments.dat"));
    EXPECT_EQ(dat.notes, (std::vector<std::string>{"# run 17", "# operator: N", "# pause"}));
}

TEST(Delimited, AMetadataLineAboveDataWithoutNamesIsANote)
{
    const io::DelimitedResult r = io::parseDelimited("Date: 2020-01-01\n0 1.5\n1 1.6\n");
    EXPECT_EQ(r.headerLine, 0);
    EXPECT_EQ(r.notes, (std::vector<std::string>{"Date: 2020-01-01"}));
}

TEST(Delimited, RaggedRowsAreWarnedAboutByLine)
{
    const io::DelimitedResult r = io::readDelimited(delimitedFixture("ragged.csv"));
    // An assertion, because the lines below index the vector and must not run when it is shorter.
    ASSERT_EQ(r.warnings.size(), 2u);
    EXPECT_EQ(r.warnings[0], "line 3 has 2 field(s), the header 3");
    EXPECT_EQ(r.warnings[1], "line 4 has 4 field(s), the header 3");
}

TEST(Delimited, LineEndsAndALastLineWithoutOneGiveTheSameCells)
{
    const Rows expected{{"a", "b"}, {"1", "2"}, {"3", "4"}};
    // The last text mixes all three line ends. A line end after the final line must not add an
    // empty row, and leaving it out must not lose the row.
    for (const std::string bytes : {"a;b\r\n1;2\r\n3;4\r\n", "a;b\n1;2\n3;4", "a;b\r1;2\r3;4", "a;b\r\n1;2\n3;4\r"}) {
        const io::DelimitedResult r = io::parseDelimited(bytes);
        EXPECT_EQ(cellsOf(r.table), expected) << bytes;
        // Shows that "\r\n" counts as one line end: counted as two, the first data line would be
        // 3.
        EXPECT_EQ(r.firstDataLine, 2) << bytes;
    }
}

// Line numbers stay those of the file when a quoted field spans lines.
TEST(Delimited, LinesAreCountedThroughQuotedLineBreaks)
{
    io::DelimitedOptions headerFirst;
    headerFirst.headerLine = 1;
    const io::DelimitedResult r = io::parseDelimited("x,y\n1,\"a\r\nb\"\n2,3\n4,5,6\n", headerFirst);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0], "line 5 has 3 field(s), the header 2");
    // A quoted line break is kept byte for byte; it is not turned into a plain "\n".
    EXPECT_EQ(r.table.cell(1, 1), "a\r\nb");
}

// The name is used directly as the GoogleTest parameter name, so it has to be unique and made of
// letters, digits and underscores. The bytes are a std::string because one case contains NUL
// bytes.
struct OverrideCase {
    const char* name;
    std::string bytes;
    io::DelimitedOptions options;
    Rows cells;
};

class DelimitedOverrides : public ::testing::TestWithParam<OverrideCase> {};

TEST_P(DelimitedOverrides, EachOverrideChangesTheSplit)
{
    const OverrideCase& c = GetParam();
    // The result is a temporary, but it lives until the end of this full expression, and cellsOf
    // copies the texts out of it before then.
    EXPECT_EQ(cellsOf(io::parseDelimited(c.bytes, c.options).table), c.cells);
}

// This helper and the ones below set one option and leave the others at their defaults, so a case
// shows the effect of that option alone.
io::DelimitedOptions withDelimiter(io::Delimiter d)
{
    io::DelimitedOptions o;
    o.delimiter = d;
    return o;
}
// Lines count from 1; 0 says that the file has no header, and the first line then becomes data.
io::DelimitedOptions withHeader(int line)
{
    io::DelimitedOptions o;
    o.headerLine = line;
    return o;
}
// Setting just this leaves the lines above it out of the table. With 3, both "a,b" and "1,2" are
// dropped and the columns get made-up names.
io::DelimitedOptions withFirstData(int line)
{
    io::DelimitedOptions o;
    o.firstDataLine = line;
    return o;
}
io::DelimitedOptions withEncoding(io::TextEncoding e)
{
    io::DelimitedOptions o;
    o.encoding = e;
    return o;
}
io::DelimitedOptions withDecimalComma()
{
    io::DelimitedOptions o;
    o.decimalMark = ',';
    return o;
}
// The limit counts data rows and not the header: 2 gives a table of three rows.
io::DelimitedOptions withMaxRows(std::size_t n)
{
    io::DelimitedOptions o;
    o.maxRows = n;
    return o;
}

// The UTF-16 text needs its explicit length of 16, since a string built from the bare literal
// would stop at the first NUL. In "\0001" the octal escape takes at most three digits, so it reads
// as a NUL followed by the character '1'.
INSTANTIATE_TEST_SUITE_P(
    Options, DelimitedOverrides,
    ::testing::Values(
        OverrideCase{"delimiter", "a;b,c\n1;2,5\n3;4,5\n", withDelimiter(io::Delimiter::Comma),
                     {{"a;b", "c"}, {"1;2", "5"}, {"3;4", "5"}}},
        OverrideCase{"no_header", "a,b\n1,2\n3,4\n", withHeader(0),
                     {{"Column 1", "Column 2"}, {"a", "b"}, {"1", "2"}, {"3", "4"}}},
        OverrideCase{"header_line", "junk\nu,v\n1,2\n", withHeader(2), {{"u", "v"}, {"1", "2"}}},
        OverrideCase{"first_data_line", "a,b\n1,2\n3,4\n5,6\n", withFirstData(3),
                     {{"Column 1", "Column 2"}, {"3", "4"}, {"5", "6"}}},
        // Windows-1251 bytes of "Да" read as what is asked.
        OverrideCase{"encoding", "\xC4\xE0;b\n1;2\n", withEncoding(io::TextEncoding::Cp1251),
                     {{"Да", "b"}, {"1", "2"}}},
        OverrideCase{"utf16_without_mark", std::string("a\0;\0b\0\n\0001\0;\0002\0\n\0", 16),
                     withEncoding(io::TextEncoding::Utf16LE), {{"a", "b"}, {"1", "2"}}},
        // Integers split by commas read as one column of decimal commas.
        OverrideCase{"decimal_comma", "x,y\n1,2\n3,4\n", withDecimalComma(), {{"x,y"}, {"1,2"}, {"3,4"}}},
        OverrideCase{"max_rows", "a,b\n1,2\n3,4\n5,6\n", withMaxRows(2), {{"a", "b"}, {"1", "2"}, {"3", "4"}}}),
    [](const ::testing::TestParamInfo<OverrideCase>& info) { return std::string(info.param.name); });

// Without the decimal comma override, the same file splits at the comma.
TEST(Delimited, CommaIsTakenWhenItSplitsTheHeaderAsTheRows)
{
    // Here "1,2" could also be a decimal number, but the header splits into two fields just as the
    // rows do, which decides for the delimiter. The fixture single_column_comma.txt has no header
    // to support a split, and it reads as one column.
    const io::DelimitedResult r = io::parseDelimited("x,y\n1,2\n3,4\n");
    EXPECT_EQ(r.delimiter, io::Delimiter::Comma);
    EXPECT_EQ(cellsOf(r.table), (Rows{{"x", "y"}, {"1", "2"}, {"3", "4"}}));
}

// The message is compared whole, so it carries its own leading space or colon.
struct BadCase {
    const char* file;
    const char* message;  // what follows the file's name
};

class DelimitedBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(DelimitedBadInput, GivesAMessageNamingTheFileAndTheFault)
{
    const BadCase& c = GetParam();
    const QString path = delimitedFixture(c.file);
    try {
        io::readDelimited(path);
        // Reached when nothing was thrown. EXPECT_THROW would not do here, because the text of the
        // exception has to be compared too.
        FAIL() << c.file << " was read";
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), path.toStdString() + c.message);
    }
}

// An unclosed quote is reported by the line where it opens, not by the end of the file where the
// reader notices it.
INSTANTIATE_TEST_SUITE_P(
    Files, DelimitedBadInput,
    ::testing::Values(BadCase{"empty.csv", " is empty"},
                      BadCase{"one_line.csv", " holds a single line: a table needs at least two"},
                      BadCase{"binary.csv", " is not a text file: it holds binary data"},
                      BadCase{"only_comments.csv", " holds no data: only blank or comment lines"},
                      BadCase{"no_split.csv", " has no common split: its lines do not have the same number of "
                                              "fields by tab, semicolon, comma, pipe or blanks"},
                      BadCase{"unclosed_quote.csv", ": the quote opened on line 2 is never closed"}),
    [](const ::testing::TestParamInfo<BadCase>& info) {
        std::string name = info.param.file;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST(Delimited, ALineLongerThanACellIsRefused)
{
    std::string bytes = "a,b\n1,2\n";
    bytes.append(std::size_t{17} << 20, '7');
    bytes += "\n3,4\n";
    try {
        // The third argument is the name used in messages, as there is no file to take it from.
        io::parseDelimited(bytes, {}, QStringLiteral("long.csv"));
        FAIL() << "read";
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "long.csv: line 3 is longer than 16 MiB");
    }
}

// A long line early in the file is said as what it is, not as a file of one
// line; a header line the file does not have is refused instead of read as
// a table without rows.
// A line of count fields "1" split by delimiter.
std::string manyFields(int count, char delimiter)
{
    std::string line = "1";
    for (int i = 1; i < count; ++i) {
        line += delimiter;
        line += '1';
    }
    return line + "\n";
}

// Lines of more fields than a table has columns are said so, not as lines
// without a common split; a long first line is said as such, not as a file
// of no data.
TEST(Delimited, LongEarlyLinesAndAMissingHeaderLineAreSaidAsTheyAre)
{
    struct Case {
        std::string bytes;
        std::optional<int> headerLine;
        const char* message;
    };
    const Case cases[] = {
        {"a,b\n1," + std::string(std::size_t{17} << 20, '7') + "\n3,4\n", {},
         "t.csv: line 2 is longer than 16 MiB"},
        {"a" + std::string(std::size_t{5} << 20, 'x') + ",b\n1,2\n3,4\n", {},
         "t.csv: its second line starts more than 4 MiB into the file, too far to tell how the table is laid out"},
        // The first line: no "only blank or comment lines".
        {std::string(std::size_t{17} << 20, 'x') + "\n1;2\n3;4\n", {}, "t.csv: line 1 is longer than 16 MiB"},
        {std::string(std::size_t{17} << 20, 'x'), {}, "t.csv: line 1 is longer than 16 MiB"},
        // Every line of the same count, past the column limit: no "no common split".
        {manyFields(65537, ';') + manyFields(65537, ';') + manyFields(65537, ';'), {},
         "t.csv: line 1 has more than 65536 fields split by semicolon, more columns than a table may have"},
        {"a,b\n" + manyFields(70000, '\t') + manyFields(70000, '\t'), {},
         "t.csv: line 2 has more than 65536 fields split by tab, more columns than a table may have"},
        {"a;b\n1;2\n3;4\n", 9, "t.csv: line 9 cannot be the header: the file has 3 line(s)"},
        {"a;b\n\n1;2\n3;4\n", 2, "t.csv: line 2 cannot be the header: it is blank"},
        {"#\na;b\n1;2\n3;4\n", 1, "t.csv: line 1 cannot be the header: it is a comment with no names"},
    };
    for (const Case& c : cases) {
        io::DelimitedOptions o;
        o.headerLine = c.headerLine;
        try {
            io::parseDelimited(c.bytes, o, QStringLiteral("t.csv"));
            ADD_FAILURE() << c.message << ": read";
        } catch (const io::IoError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    io::DelimitedOptions atTwo;
    atTwo.headerLine = 2;
    EXPECT_EQ(io::parseDelimited("# note\na;b\n1;2\n", atTwo, QStringLiteral("t.csv")).headerLine, 2);
    // A comment line the caller picks as the header gives its names, '#' removed.
    io::DelimitedOptions atOne;
    atOne.headerLine = 1;
    const io::DelimitedResult comment = io::parseDelimited("# t;U\na;b\n1;2\n", atOne, QStringLiteral("t.csv"));
    EXPECT_TRUE(comment.headerIsComment);
    EXPECT_EQ(cellsOf(comment.table), (Rows{{"t", "U"}, {"a", "b"}, {"1", "2"}}));
}

TEST(Delimited, MissingFileIsRefusedByName)
{
    EXPECT_THROW(io::readDelimited(QStringLiteral("/nonexistent/dir/x.csv")), io::IoError);
}

TEST(Delimited, NamesReadBackFromTheirWords)
{
    for (io::Delimiter d : {io::Delimiter::Tab, io::Delimiter::Semicolon, io::Delimiter::Comma, io::Delimiter::Pipe,
                            io::Delimiter::Blanks, io::Delimiter::None})
        EXPECT_EQ(io::delimiterFromText(io::delimiterName(d)), d);
    EXPECT_EQ(io::delimiterFromText(";"), io::Delimiter::Semicolon);
    EXPECT_EQ(io::delimiterFromText("\\t"), io::Delimiter::Tab);
    EXPECT_EQ(io::delimiterFromText(":"), std::nullopt);
    EXPECT_EQ(io::encodingFromText("UTF-16"), io::TextEncoding::Utf16LE);
    EXPECT_EQ(io::encodingFromText("cp1251"), io::TextEncoding::Cp1251);
    EXPECT_EQ(io::encodingFromText("latin1"), io::TextEncoding::Latin1);
    EXPECT_EQ(io::encodingFromText("windows-1252"), io::TextEncoding::Cp1252);
    EXPECT_EQ(io::encodingFromText("KOI8-R"), io::TextEncoding::Koi8R);
    EXPECT_EQ(io::encodingFromText("ebcdic"), std::nullopt);
    for (io::TextEncoding e : io::allTextEncodings())
        EXPECT_EQ(io::encodingFromText(io::encodingName(e)), e) << io::encodingName(e);
}

}  // namespace

namespace {

// Files that were read wrong without a word: each read with no option gives
// the delimiter, header and cells a person reads in it.
struct LayoutCase {
    const char* name;
    std::string bytes;
    io::Delimiter delimiter;
    int headerLine;
    char decimalMark;
    Rows cells;
};

class DelimitedLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DelimitedLayouts, ReadAsAPersonReadsThem)
{
    const LayoutCase& c = GetParam();
    const io::DelimitedResult r = io::parseDelimited(c.bytes);
    EXPECT_EQ(io::delimiterName(r.delimiter), std::string(io::delimiterName(c.delimiter)));
    EXPECT_EQ(r.headerLine, c.headerLine);
    EXPECT_EQ(r.decimalMark, c.decimalMark);
    EXPECT_EQ(cellsOf(r.table), c.cells);
    // What was decided is said, one line for each choice.
    EXPECT_GE(r.decisions.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DelimitedLayouts,
    ::testing::Values(
        // An odd cell in a data row stays data: an overload mark, a dash, NaN.
        LayoutCase{"overload_mark", "t,U\n0,1.5\n1,OVL\n2,1.7\n3,1.8\n", io::Delimiter::Comma, 1, '.',
                   {{"t", "U"}, {"0", "1.5"}, {"1", "OVL"}, {"2", "1.7"}, {"3", "1.8"}}},
        LayoutCase{"dash_in_row_1", "t,U\n0,-\n1,1.6\n2,1.7\n", io::Delimiter::Comma, 1, '.',
                   {{"t", "U"}, {"0", "-"}, {"1", "1.6"}, {"2", "1.7"}}},
        LayoutCase{"nan_and_decimal_commas", "time;value\n0;NaN\n1;2,5\n2;3,5\n", io::Delimiter::Semicolon, 1, ',',
                   {{"time", "value"}, {"0", "NaN"}, {"1", "2,5"}, {"2", "3,5"}}},
        // The public CSV test suite's newlines.csv and escaped_quotes.csv.
        LayoutCase{"quoted_line_break", "a,b,c\n1,2,3\n\"Once upon \na time\",5,6\n7,8,9\n", io::Delimiter::Comma, 1, '.',
                   {{"a", "b", "c"}, {"1", "2", "3"}, {"Once upon \na time", "5", "6"}, {"7", "8", "9"}}},
        LayoutCase{"escaped_quotes", "a,b\n1,\"ha \"\"ha\"\" ha\"\n3,4\n", io::Delimiter::Comma, 1, '.',
                   {{"a", "b"}, {"1", "ha \"ha\" ha"}, {"3", "4"}}},
        LayoutCase{"group_label_on_first_row", "group,t,U\nA,0,1.5\n,1,1.6\nB,2,1.7\n,3,1.8\n", io::Delimiter::Comma, 1,
                   '.', {{"group", "t", "U"}, {"A", "0", "1.5"}, {"", "1", "1.6"}, {"B", "2", "1.7"}, {"", "3", "1.8"}}},
        // Names with blanks in a tab-separated potentiostat export.
        LayoutCase{"tabs_with_blank_names",
                   "EC-Lab ASCII FILE\nNb header lines : 4\n\nmode\tox/red\tcontrol changes\tEwe/V\tI/mA\n"
                   "2\t1\t0\t3.25\t0.10\n2\t1\t0\t3.26\t0.11\n2\t1\t0\t3.27\t0.12\n",
                   io::Delimiter::Tab, 4, '.',
                   {{"mode", "ox/red", "control changes", "Ewe/V", "I/mA"},
                    {"2", "1", "0", "3.25", "0.10"},
                    {"2", "1", "0", "3.26", "0.11"},
                    {"2", "1", "0", "3.27", "0.12"}}},
        // A label before the names: one name for each column.
        LayoutCase{"labelled_header", "Data:   y   x\n1.0  10\n2.0  20\n3.0  30\n", io::Delimiter::Blanks, 1, '.',
                   {{"y", "x"}, {"1.0", "10"}, {"2.0", "20"}, {"3.0", "30"}}},
        // Thousands separators with the other decimal mark.
        LayoutCase{"thousands_commas", "item,amount\nA,\"1,000\"\nB,\"44,761\"\nC,2.5\n", io::Delimiter::Comma, 1, '.',
                   {{"item", "amount"}, {"A", "1000"}, {"B", "44761"}, {"C", "2.5"}}},
        LayoutCase{"thousands_points", "n;v\n1;1.234,5\n2;0,5\n3;2.000\n", io::Delimiter::Semicolon, 1, ',',
                   {{"n", "v"}, {"1", "1234,5"}, {"2", "0,5"}, {"3", "2000"}}},
        // No header, and text columns: row 1 has the types of the rows below.
        LayoutCase{"no_header_text_columns",
                   "STN01,2020-01-01,12.5,3.4\nSTN01,2020-01-02,13.1,2.9\nSTN02,2020-01-03,11.0,3.1\n",
                   io::Delimiter::Comma, 0, '.',
                   {{"Column 1", "Column 2", "Column 3", "Column 4"},
                    {"STN01", "2020-01-01", "12.5", "3.4"},
                    {"STN01", "2020-01-02", "13.1", "2.9"},
                    {"STN02", "2020-01-03", "11.0", "3.1"}}},
        // A title above the real header of rows that hold text.
        LayoutCase{"title_above_header", "Weather report\ndate,station,temp\n2020-01-01,S1,12.5\n2020-01-02,S1,13.5\n",
                   io::Delimiter::Comma, 2, '.',
                   {{"date", "station", "temp"}, {"2020-01-01", "S1", "12.5"}, {"2020-01-02", "S1", "13.5"}}},
        // Headers written as comment lines.
        LayoutCase{"comment_header_commas", "# t_s,signal_V\n0,1.5\n1,1.6\n2,1.7\n", io::Delimiter::Comma, 1, '.',
                   {{"t_s", "signal_V"}, {"0", "1.5"}, {"1", "1.6"}, {"2", "1.7"}}},
        LayoutCase{"comment_header_blanks", "# run 3\n#  t   y\n 1  2\n 2  4\n 3  6\n", io::Delimiter::Blanks, 2, '.',
                   {{"t", "y"}, {"1", "2"}, {"2", "4"}, {"3", "6"}}},
        LayoutCase{"comment_header_double_mark", "##Temp./\xC2\xB0" "C,Time/min,Heat flow/mW\n25.0,0.0,1.2\n25.5,0.1,1.3\n",
                   io::Delimiter::Comma, 1, '.',
                   {{"Temp./\xC2\xB0" "C", "Time/min", "Heat flow/mW"}, {"25.0", "0.0", "1.2"}, {"25.5", "0.1", "1.3"}}},
        // Parameter lines split at blanks would leave no numeric column.
        LayoutCase{"parameter_lines",
                   "Cyclic Voltammetry\nFile: test.bin\nInit E (V) = 0\nHigh E (V) = 1\nLow E (V) = -1\n"
                   "Scan Rate (V/s) = 0.1\nSample Interval (V) = 0.001\n\nPotential/V, Current/A\n\n"
                   "-0.200, 1.234e-6\n-0.199, 1.240e-6\n-0.198, 1.250e-6\n",
                   io::Delimiter::Comma, 9, '.',
                   {{"Potential/V", "Current/A"},
                    {"-0.200", " 1.234e-6"},
                    {"-0.199", " 1.240e-6"},
                    {"-0.198", " 1.250e-6"}}},
        // Ragged comma rows: a comma split, not one column of decimal commas.
        LayoutCase{"ragged_commas", "1,2\n3,4,5\n6,7\n8,9\n", io::Delimiter::Comma, 0, '.',
                   {{"Column 1", "Column 2", "Column 3"}, {"1", "2", ""}, {"3", "4", "5"}, {"6", "7", ""}, {"8", "9", ""}}},
        // The decimal mark from every data row, those with a text cell too.
        LayoutCase{"decimal_mark_beside_text", "t;U;state\n0,5;1,5;ok\n1,5;2,5;ok\n", io::Delimiter::Semicolon, 1, ',',
                   {{"t", "U", "state"}, {"0,5", "1,5", "ok"}, {"1,5", "2,5", "ok"}}},
        // Numbers as names above numeric columns, and an odd first data row without a header.
        LayoutCase{"numbers_as_names", "Wavelength,400,500,600\n1.5,0.25,0.5,0.75\n2.5,0.5,0.75,1.25\n",
                   io::Delimiter::Comma, 1, '.',
                   {{"Wavelength", "400", "500", "600"}, {"1.5", "0.25", "0.5", "0.75"}, {"2.5", "0.5", "0.75", "1.25"}}},
        LayoutCase{"odd_first_row_no_header", "0,OVL\n1,1.6\n2,1.7\n", io::Delimiter::Comma, 0, '.',
                   {{"Column 1", "Column 2"}, {"0", "OVL"}, {"1", "1.6"}, {"2", "1.7"}}},
        // Names above a line of units: the names are the header.
        LayoutCase{"units_below_names", "Time;Voltage\n[s];[V]\n0;1,5\n1;1,6\n2;1,7\n", io::Delimiter::Semicolon, 1, ',',
                   {{"Time", "Voltage"}, {"0", "1,5"}, {"1", "1,6"}, {"2", "1,7"}}},
        LayoutCase{"units_some_empty", "Date,Time,Temp\n,,\xC2\xB0" "C\n2020-01-01,10:00,12.5\n2020-01-01,11:00,13.5\n",
                   io::Delimiter::Comma, 1, '.',
                   {{"Date", "Time", "Temp"}, {"2020-01-01", "10:00", "12.5"}, {"2020-01-01", "11:00", "13.5"}}},
        // Key and value lines of the data's field count above the header.
        LayoutCase{"key_values_above", "Sample rate,1e6\nRecord length,4\nTime,Volt\n0,1\n1,2\n2,3\n3,4\n",
                   io::Delimiter::Comma, 3, '.', {{"Time", "Volt"}, {"0", "1"}, {"1", "2"}, {"2", "3"}, {"3", "4"}}},
        // A two-line file whose quote is closed.
        LayoutCase{"two_lines_quoted", "x,y\n\"a, b\",1\n", io::Delimiter::Comma, 1, '.', {{"x", "y"}, {"a, b", "1"}}},
        // A logger's metadata line of the data's field count above data
        // without names: a "key: value" line or a time stamp names no column.
        LayoutCase{"key_value_comment_above_data", "# Date: 2020-01-01\n0 1.5\n1 1.6\n2 1.7\n", io::Delimiter::Blanks,
                   0, '.', {{"Column 1", "Column 2"}, {"0", "1.5"}, {"1", "1.6"}, {"2", "1.7"}}},
        LayoutCase{"key_value_line_above_data", "Operator: Smith\n0 1.5\n1 1.6\n2 1.7\n", io::Delimiter::Blanks, 0, '.',
                   {{"Column 1", "Column 2"}, {"0", "1.5"}, {"1", "1.6"}, {"2", "1.7"}}},
        LayoutCase{"time_stamp_comment_above_data", "# Start 12:00:00\n0 1.5\n1 1.6\n2 1.7\n", io::Delimiter::Blanks, 0,
                   '.', {{"Column 1", "Column 2"}, {"0", "1.5"}, {"1", "1.6"}, {"2", "1.7"}}},
        LayoutCase{"date_stamps_no_header", "2020-01-01,ST01,alpha\n2020-01-02,ST02,beta\n2020-01-03,ST03,gamma\n",
                   io::Delimiter::Comma, 0, '.',
                   {{"Column 1", "Column 2", "Column 3"},
                    {"2020-01-01", "ST01", "alpha"},
                    {"2020-01-02", "ST02", "beta"},
                    {"2020-01-03", "ST03", "gamma"}}},
        // Names beside such a line are still the header, the line a note.
        LayoutCase{"key_value_then_names", "# Date: 2020-01-01\n# t U\n0 1.5\n1 1.6\n", io::Delimiter::Blanks, 2, '.',
                   {{"t", "U"}, {"0", "1.5"}, {"1", "1.6"}}},
        LayoutCase{"digits_in_names", "# 2theta intensity\n10.0 1.5\n10.1 1.6\n10.2 1.7\n", io::Delimiter::Blanks, 1,
                   '.', {{"2theta", "intensity"}, {"10.0", "1.5"}, {"10.1", "1.6"}, {"10.2", "1.7"}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

std::string utf16le(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Files refused as a whole, or read in the wrong encoding: read right, with
// a note where something was left out.
TEST(DelimitedBytes, NulPaddingIsIgnoredWithANoteAndNulsInsideALineAreBinary)
{
    const std::string table = "t,U\n0,1.5\n1,1.6\n";
    const Rows cells{{"t", "U"}, {"0", "1.5"}, {"1", "1.6"}};
    const std::pair<std::string, std::string> padded[] = {
        {table + std::string(512, '\0'), "512 NUL byte(s) of padding from line 4 on ignored"},
        {"t,U\n0,1.5\n" + std::string(100, '\0') + "1,1.6\n" + std::string(7, '\0'),
         "107 NUL byte(s) of padding from line 3 on ignored"},
    };
    for (const auto& [bytes, note] : padded) {
        const io::DelimitedResult r = io::parseDelimited(bytes);
        EXPECT_EQ(cellsOf(r.table), cells);
        ASSERT_FALSE(r.notes.empty());
        EXPECT_EQ(r.notes.front(), note);
    }
    try {
        io::parseDelimited(std::string("t,U\n0,1") + '\0' + "5\n1,1.6\n", {}, QStringLiteral("n.csv"));
        ADD_FAILURE() << "a NUL inside a line was read";
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "n.csv is not a text file: it holds binary data");
    }
    // A binary file of no NUL byte is binary too, not "no common split".
    std::string binary;
    unsigned state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        binary.push_back(static_cast<char>(1 + (state >> 16) % 255));
    }
    try {
        io::parseDelimited(binary, {}, QStringLiteral("b.dat"));
        ADD_FAILURE() << "binary bytes were read";
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "b.dat is not a text file: it holds binary data");
    }
}

TEST(DelimitedBytes, EncodingsAreToldByWhatTheyDecodeTo)
{
    struct Case {
        const char* name;
        std::string bytes;
        io::TextEncoding encoding;
        std::string firstCell;  // row 1, column 0
    };
    const Case cases[] = {
        {"latin1", "Ort;Wert\nStra\xDF" "e;1,5\nM\xFC" "nchen;2,5\n", io::TextEncoding::Latin1, "Straße"},
        {"cp1252_euro", "Preis;Wert\n\x80 5;1,5\nM\xFC" "nchen;2,5\n", io::TextEncoding::Cp1252, "€ 5"},
        {"cp1251", "\xC2\xF0\xE5\xEC\xFF;\xCD\xE0\xEF\xF0\xFF\xE6\xE5\xED\xE8\xE5\n\xEF\xF3\xF1\xEA;5\n\xF1\xF2\xEE\xEF;6\n",
         io::TextEncoding::Cp1251, "пуск"},
        {"utf16le_no_mark", utf16le("a;b\nx;2\ny;4\n"), io::TextEncoding::Utf16LE, "x"},
    };
    for (const Case& c : cases) {
        const io::DelimitedResult r = io::parseDelimited(c.bytes);
        EXPECT_EQ(io::encodingName(r.encoding), std::string(io::encodingName(c.encoding))) << c.name;
        EXPECT_EQ(r.table.cell(0, 1), c.firstCell) << c.name;
        ASSERT_FALSE(r.decisions.empty());
        EXPECT_EQ(r.decisions.front().rfind("encoding: ", 0), 0u) << c.name;
    }
    // The encoding is overridable: the Latin-1 bytes read as Windows-1251 when asked.
    io::DelimitedOptions asked;
    asked.encoding = io::TextEncoding::Cp1251;
    EXPECT_EQ(io::parseDelimited(cases[0].bytes, asked).table.cell(0, 1), "StraЯe");
}

// A quote never closed under another delimiter than the file's does not
// refuse the file; under the file's own it does, naming its line.
TEST(DelimitedBytes, OnlyTheChosenSplitsQuotesCanRefuseTheFile)
{
    const io::DelimitedResult tabs = io::parseDelimited("t\tnote\n1\tsay, \"hi\n2\tok\n", {}, QStringLiteral("q.tsv"));
    EXPECT_EQ(tabs.delimiter, io::Delimiter::Tab);
    EXPECT_EQ(cellsOf(tabs.table), (Rows{{"t", "note"}, {"1", "say, \"hi"}, {"2", "ok"}}));
    try {
        io::parseDelimited("a,b\n1,\"open\n2,3\n", {}, QStringLiteral("q.csv"));
        ADD_FAILURE() << "read";
    } catch (const io::IoError& e) {
        EXPECT_EQ(std::string(e.what()), "q.csv: the quote opened on line 2 is never closed");
    }
}

}  // namespace

namespace {

struct BlockBytes {
    explicit BlockBytes(std::size_t bytes) { io::setDelimitedBlockBytes(bytes); }
    ~BlockBytes() { io::setDelimitedBlockBytes(0); }
};

// A long text is read on several threads, block by block; the table, notes,
// warnings and line numbers are those of reading it in one go.
TEST(DelimitedBlocks, ReadingInBlocksGivesWhatReadingInOneGoGives)
{
    std::string text = "# logger 7\r\nData: time;volt;state\r\n";
    for (int i = 0; i < 400; ++i) {
        text += std::to_string(i) + ";" + std::to_string(i % 7) + "," + std::to_string(i % 10) + ";ok";
        if (i % 97 == 5)
            text += ";extra;more";  // more fields than the header
        if (i % 89 == 3)
            text += "\r\n# pause " + std::to_string(i);
        if (i % 61 == 1)
            text += "\n";  // a blank line, and an LF alone
        if (i % 53 == 2)
            text += ";1.234,5";  // a thousands point in a decimal-comma file
        text += i % 5 == 0 ? "\r" : "\r\n";
    }
    text += "400;1,5";  // a last line without its end
    const io::DelimitedResult whole = io::parseDelimited(text);
    io::DelimitedResult blocks;
    {
        BlockBytes small(64);
        blocks = io::parseDelimited(text);
    }
    EXPECT_EQ(cellsOf(blocks.table), cellsOf(whole.table));
    EXPECT_EQ(blocks.notes, whole.notes);
    EXPECT_EQ(blocks.warnings, whole.warnings);
    EXPECT_EQ(blocks.dataRows, whole.dataRows);
    EXPECT_EQ(blocks.firstDataLine, whole.firstDataLine);
    EXPECT_EQ(whole.dataRows, 401);
    EXPECT_EQ(whole.thousandsMark, '.');
    EXPECT_EQ(whole.table.cell(0, 0), "Data: time");
    EXPECT_EQ(whole.table.cell(3, 3), "1234,5");
    EXPECT_FALSE(whole.warnings.empty());

    // A line with too many fields is named by its line either way.
    std::string wide = "a;b\n1;2\n3;4\n" + std::string(300, '5') + "\n";
    wide += std::string(70000, ';') + "\n6;7\n";
    std::string messages[2];
    for (int k = 0; k < 2; ++k) {
        BlockBytes size(k ? 32 : 0);
        try {
            io::parseDelimited(wide, {}, QStringLiteral("w.csv"));
        } catch (const io::IoError& e) {
            messages[k] = e.what();
        }
    }
    EXPECT_EQ(messages[0], "w.csv: line 5 has more than 65536 fields");
    EXPECT_EQ(messages[1], messages[0]);
}

}  // namespace

namespace {

// The numbers a long text's numeric columns get while they are split read as
// the column reading reads the texts: the same values, the same end at an
// empty cell, the same cell refused; they go when the column changes.
TEST(DelimitedBlocks, ColumnsReadFromTheirNumbersAsFromTheirTexts)
{
    std::string text = "t;U;I;state\n";
    for (int i = 0; i < 300; ++i) {
        text += std::to_string(i) + ";";
        const char* odd[] = {" 1,5", "+2", "1e3", ".5", "5.", "1e-400", "-0", "0.30000000000000004", "-1.5E+2"};
        text += i >= 7 && i < 16 ? std::string(odd[i - 7]) : std::to_string(i % 9) + "," + std::to_string(i % 4);
        text += ";";
        text += i == 250 ? "OVL" : i == 260 ? "" : std::to_string(i) + ".25";
        text += ";ok\n";
    }
    io::DelimitedResult r;
    {
        BlockBytes small(256);
        r = io::parseDelimited(text);
    }
    const io::DataTable& t = r.table;
    ASSERT_FALSE(t.numbers(1).empty());
    EXPECT_TRUE(t.numbers(3).empty());  // a text column keeps no numbers
    for (int col = 0; col < t.colCount(); ++col) {
        const std::string header(t.cell(col, 0));
        auto byText = [&] {
            return core::readColumn([&](std::size_t row) { return t.cell(col, static_cast<int>(row)); },
                                    static_cast<std::size_t>(t.rowCount()), header);
        };
        std::string textError, numberError;
        std::vector<double> fromText, fromNumbers;
        try {
            fromText = byText();
        } catch (const core::CellNotANumber& e) {
            textError = e.what();
        }
        try {
            fromNumbers = io::readColumnNumbers(t, col, header);
        } catch (const core::CellNotANumber& e) {
            numberError = e.what();
        }
        EXPECT_EQ(fromNumbers, fromText) << header;
        EXPECT_EQ(numberError, textError) << header;
    }
    EXPECT_EQ(io::readColumnNumbers(t, 1, "U")[7], 1.5);
    EXPECT_EQ(io::readColumnNumbers(t, 1, "U")[8], 2.0);
    io::DataTable edited = t;
    edited.setCell(1, 3, "9");
    EXPECT_TRUE(edited.numbers(1).empty());
    EXPECT_EQ(io::readColumnNumbers(edited, 1, "U")[2], 9.0);
    EXPECT_FALSE(t.numbers(1).empty());
}

}  // namespace

namespace {

// The column reading of a table: its values, or what it refuses.
std::string readingOf(const io::DataTable& t, int col)
{
    try {
        const std::vector<double> v = io::readColumnNumbers(t, col, std::string(t.cell(col, 0)));
        std::string out;
        char b[40];
        for (double x : v)
            out.append(b, std::to_chars(b, b + 40, x).ptr).push_back(' ');
        return out;
    } catch (const core::CellNotANumber& e) {
        return e.what();
    }
}

// A long text's numeric columns are held as their numbers: the table shows
// the file's texts, odd cells and all, as reading it in one go does, and its
// column reading is the same; a column whose cells share one form costs its
// numbers alone.
TEST(DelimitedBlocks, NumericColumnsAreHeldAsNumbersAndShowTheFilesTexts)
{
    std::string text = "t;U;I;state\n";
    char b[40];
    for (int i = 0; i < 3000; ++i) {
        std::string u(b, std::to_chars(b, b + 40, std::sin(0.01 * i) * 3, std::chars_format::general, 17).ptr);
        std::replace(u.begin(), u.end(), '.', ',');
        std::string v(b, std::to_chars(b, b + 40, i * 0.125 - 100, std::chars_format::fixed, 3).ptr);
        std::replace(v.begin(), v.end(), '.', ',');
        const char* odd = i % 97 == 5 ? "+1" : i % 89 == 3 ? " 2,5" : i % 83 == 1 ? "OVL" : i % 79 == 2 ? ""
                        : i % 71 == 4 ? "1,0000000000000001" : i % 67 == 6 ? "1.5" : nullptr;
        text += std::to_string(i) + ";" + u + ";" + (odd ? std::string(odd) : v) + ";ok" + (i % 61 == 9 ? "" : "\n");
        if (i % 61 == 9)
            text += i % 2 ? "\r\n" : "\r";
    }
    text += "3000;1,5\n";  // a short row: empty cells
    const io::DelimitedResult whole = io::parseDelimited(text);
    io::DelimitedResult blocks;
    {
        BlockBytes small(4096);
        blocks = io::parseDelimited(text);
    }
    for (int col = 0; col < 3; ++col) {
        EXPECT_TRUE(blocks.table.holdsNumbers(col)) << col;
        EXPECT_FALSE(whole.table.holdsNumbers(col)) << col;
    }
    EXPECT_FALSE(blocks.table.holdsNumbers(3));
    for (int col = 0; col < 4; ++col)
        EXPECT_EQ(readingOf(blocks.table, col), readingOf(whole.table, col)) << col;
    EXPECT_EQ(blocks.table.cell(2, 6), "+1");
    EXPECT_EQ(blocks.table.cell(2, 4), " 2,5");
    io::DataTable::CellBuffer buffer;
    EXPECT_EQ(blocks.table.cellText(2, 1, buffer), "-100,000");
    // Its numbers and forms, not the texts; cell() then writes the texts out.
    // At most 9 bytes a row for each held column (a number, a form), the
    // texts "ok" with their references, and the few texts kept.
    const std::size_t tableRows = 3002;
    EXPECT_LE(blocks.table.bytesUsed(), 3 * 9 * tableRows + 10 * tableRows + 8192);
    EXPECT_EQ(cellsOf(blocks.table), cellsOf(whole.table));

    // Integers and %.17g: one form each, 8 bytes a row.
    std::string plain = "t;U\n";
    const int rows = 20000;
    for (int i = 0; i < rows; ++i)
        plain += std::to_string(i) + ";" +
                 std::string(b, std::to_chars(b, b + 40, std::cos(0.001 * i), std::chars_format::general, 17).ptr) +
                 "\n";
    io::DelimitedResult two;
    {
        BlockBytes small(8192);
        two = io::parseDelimited(plain);
    }
    EXPECT_TRUE(two.table.holdsNumbers(0) && two.table.holdsNumbers(1));
    EXPECT_LE(two.table.bytesUsed(), std::size_t{2} * 8 * (rows + 1) + 4096);
    EXPECT_EQ(cellsOf(two.table), cellsOf(io::parseDelimited(plain).table));
}

// Numeric columns alone: the blocks' lines are only counted before their
// cells are split, and what the splitting finds there (comments, blank
// lines, short lines, a line of more fields, a line too long) is what the
// reading in one go finds.
TEST(DelimitedBlocks, CountedBlocksFindWhatSplitBlocksFind)
{
    std::string text = "x;y;z\n";
    for (int i = 0; i < 2000; ++i) {
        text += std::to_string(i) + ";" + std::to_string(i % 13) + "," + std::to_string(i % 7) + ";-" + std::to_string(i);
        if (i % 311 == 17)
            text += "\n# pause " + std::to_string(i);
        if (i % 257 == 3)
            text += "\n   \t";
        if (i % 199 == 5)
            text += "\n" + std::to_string(i) + ";1";  // a short line
        text += "\n";
    }
    // More fields at the end; or in a block with a CR early (split twice),
    // and then in a block that is counted.
    const std::string tails[] = {"", "1;2;3;4;5\n7;8;9\n"};
    for (int k = 0; k < 3; ++k) {
        const bool wider = k > 0;
        const std::string t = k == 2 ? "x;y;z\n1;2;3;4;5\r\n" + text.substr(6) + "6;7;8;9\n" : text + tails[k];
        const io::DelimitedResult whole = io::parseDelimited(t);
        io::DelimitedResult blocks;
        {
            BlockBytes small(1024);
            blocks = io::parseDelimited(t);
        }
        EXPECT_EQ(cellsOf(blocks.table), cellsOf(whole.table)) << wider;
        EXPECT_EQ(blocks.notes, whole.notes) << wider;
        EXPECT_EQ(blocks.warnings, whole.warnings) << wider;
        EXPECT_EQ(blocks.dataRows, whole.dataRows) << wider;
        EXPECT_EQ(blocks.table.colCount(), wider ? 5 : 3);
        EXPECT_TRUE(blocks.table.holdsNumbers(0));
        EXPECT_FALSE(blocks.table.holdsNumbers(4));  // the columns past the header's hold texts
        EXPECT_FALSE(whole.notes.empty());
        EXPECT_FALSE(whole.warnings.empty());
    }
    // A line of too many fields far down is named by its line.
    const std::string wide = text + std::string(70000, ';') + "\n1;2;3\n";
    std::string messages[2];
    for (int k = 0; k < 2; ++k) {
        BlockBytes size(k ? 1024 : 0);
        try {
            io::parseDelimited(wide, {}, QStringLiteral("w.csv"));
        } catch (const io::IoError& e) {
            messages[k] = e.what();
        }
    }
    EXPECT_NE(messages[0], "");
    EXPECT_EQ(messages[1], messages[0]);
}

// A large file read from its mapping is checked as its blocks are read: a
// byte that is no UTF-8 far into it reads the file in its own encoding, NUL
// padding at its end is dropped, and a quoted field far into it reads the
// file in one go; each as reading its bytes does.
TEST(DelimitedMapped, AFileIsReadAsItsBytesAreWhateverLiesFarIntoIt)
{
    QTemporaryDir dir;
    std::string body = "a,b\n";
    for (int i = 0; i < 700000; ++i)
        body += std::to_string(i % 1000) + ".5," + std::to_string(i % 7) + "\n";  // about 7 MB
    struct Case {
        const char* what;
        std::string tail;
        std::string cell;  // the text of the last row's second cell
    } cases[] = {
        {"latin-1", "1,Stra\xDF" "e\n", ""},
        {"padding", "1,2\n" + std::string(512, '\0'), "2"},
        {"quote", "1,\"x,y\"\n", "x,y"},
        {"plain", "1,2\n", "2"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.filePath(QString::fromLatin1(c.what)).toStdString();
        testing_support::writeFile(path, body + c.tail);
        const io::DelimitedResult mapped = io::readDelimited(QString::fromStdString(path));
        const io::DelimitedResult bytes = io::parseDelimited(body + c.tail);
        if (!c.cell.empty())
            EXPECT_EQ(mapped.table.cell(1, mapped.table.rowCount() - 1), c.cell) << c.what;
        else
            EXPECT_NE(mapped.encoding, io::TextEncoding::Utf8);
        EXPECT_EQ(mapped.table.rowCount(), 700002) << c.what;
        EXPECT_EQ(mapped.encoding, bytes.encoding) << c.what;
        EXPECT_EQ(mapped.notes, bytes.notes) << c.what;
        EXPECT_EQ(mapped.warnings, bytes.warnings) << c.what;
        EXPECT_EQ(cellsOf(mapped.table), cellsOf(bytes.table)) << c.what;
        EXPECT_EQ(mapped.table.holdsNumbers(0), std::string(c.what) != "quote") << c.what;
    }
}

}  // namespace

namespace {

// A long label left out of the header is noted cut at a character's start.
TEST(DelimitedNotes, ALongLabelIsNotedAsUtf8)
{
    // 39 bytes, then a character of two: the 40-byte cut would split it.
    const std::string label = "Gr\xC3\xB6\xC3\x9F" "en" + std::string(31, 'x') + "\xC3\xA4\xC3\xA4\xC3\xA4:";
    const io::DelimitedResult r = io::parseDelimited(label + "  y  x\n1.0  10\n2.0  20\n3.0  30\n");
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0], "header label \"" + label.substr(0, 39) + "...\" left out");
    EXPECT_EQ(r.table.cell(0, 0), "y");
}

}  // namespace

namespace {

// A choice the runner-up came close to is warned about; a runner-up that
// splits the lines the same way (blanks in a tab file without blanks) is not.
TEST(DelimitedDecisions, ACloseChoiceIsWarnedAbout)
{
    const io::DelimitedResult close = io::parseDelimited("a b;c\n1 2;3\n4 5;6\n7 8;9\n");
    ASSERT_EQ(close.warnings.size(), 1u);
    EXPECT_EQ(close.warnings[0], "a close choice: the blanks split explains the lines as well as the semicolon split "
                                 "(9 against 9); choose the delimiter if the columns look wrong");
    EXPECT_TRUE(io::parseDelimited("a\tb\n1\t2\n3\t4\n").warnings.empty());
    // Cells that only say 1,000 cannot tell the decimal mark: said so.
    const io::DelimitedResult marks = io::parseDelimited("n;v\n1;1,000\n2;2,500\n");
    EXPECT_EQ(marks.decimalMark, ',');
    ASSERT_EQ(marks.warnings.size(), 1u);
    EXPECT_EQ(marks.warnings[0].rfind("cells such as \"1,000\" may hold a thousands separator", 0), 0u);
}

}  // namespace
