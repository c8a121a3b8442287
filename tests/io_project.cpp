// Project files (.qsp): the line layout written, lazy reading by index with
// its errors, and the table part read back.
#include "io/project.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using testing_support::readFile;
using testing_support::splitLines;
using testing_support::writeFile;
namespace pl = io::projectline;

// Tests work in a temporary folder of their own: a table and an io::ProjectState go to disk
// through io::WriteProjectFile, and the result is compared as bytes or read again through
// io::ProjectLines. Tests of the reader start from hand-written bytes instead, so that short or
// malformed files can be tried. Field positions count lines from 0, while the error messages count
// from 1. The table is stored as a plain run of its non-empty cells, so it can come back with its
// columns split differently, and the expectations on the reading side follow from that.
class Project : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so no file of one test is seen by
    // another; the folder is removed with the object.
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    QString qpath(const char* name) const { return dir.filePath(name); }

    // The bytes go to disk as given, so the caller decides on line ends and on where the file
    // stops. Each call overwrites the same project.qsp; the tests finish with one result before
    // they ask for the next.
    io::ProjectLines linesOf(const std::string& bytes)
    {
        writeFile(path("project.qsp"), bytes);
        return io::ProjectLines::read(qpath("project.qsp"));
    }
    // Runs f and returns the text of its IoError, or "no error" when it returns normally. An
    // exception of another type passes through and fails the test.
    std::string errorOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const io::IoError& e) {
            // The folder's name differs from run to run, so it is cut off, but only at the very
            // start of the message. "cannot open <folder>/none.qsp" keeps it, and such
            // expectations are built with path().
            const std::string prefix = dir.path().toStdString() + "/";
            std::string m = e.what();
            return m.rfind(prefix, 0) == 0 ? m.substr(prefix.size()) : m;
        }
        return "no error";
    }
};

// A 2-column, 4-row table: t 0 0.5 1 / U "1 234,5" (empty) 2.
io::DataTable twoByFour()
{
    io::DataTable t;
    t.setColCount(2);
    t.setRowCount(4);
    const char* c0[] = {"t", "0", "0.5", "1"};
    const char* c1[] = {"U", "1 234,5", "", "2"};
    for (int r = 0; r < 4; ++r) {
        t.setCell(0, r, c0[r]);
        t.setCell(1, r, c1[r]);
    }
    // Seven of the eight cells hold text. With the 33 header lines this table therefore makes a
    // project of 40 lines, a number the tests below rely on.
    return t;
}

TEST_F(Project, ThreeGraphsAndNoPortraitGiveTheDocumentedLayout)
{
    io::ProjectState s;
    s.graphHistory = {"0", "1", "0", "7",   // raw column 0
                      "1", "2", "1", "3",   // column 1, least squares degree 3, derivative
                      "0", "3", "0", "7"};  // column 0, spline
    io::WriteProjectFile(twoByFour(), s, qpath("p.qsp"));
    const std::string bytes = readFile(path("p.qsp"));
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
    const std::vector<std::string> lines = splitLines(bytes);

    std::vector<std::string> expected = {"2", "4"};
    for (const QString& h : s.graphHistory)
        expected.push_back(h.toStdString());
    // Two counts and twelve history lines make 14 entries, so 19 times "-1" follow: three unused
    // graph records of four lines, then the seven portrait lines.
    while (expected.size() < 33)
        expected.push_back("-1"); // lines 14 to 32
    // From line 33 the non-empty cells, unchanged: points and spaces stay.
    for (const char* cell : {"t", "0", "0.5", "1", "U", "1 234,5", "2"})
        expected.push_back(cell);
    EXPECT_EQ(lines, expected);
    // The first line feed at offset 2 comes after "2" and a carriage return, so no byte-order mark
    // precedes the column count.
    EXPECT_EQ(bytes.find('\n') , 2u);
    EXPECT_EQ(bytes.substr(0, 6), "2\r\n4\r\n");
}

TEST_F(Project, HeaderLinesOfHistoryAndPortraits)
{
    struct Case {
        const char* what;
        io::ProjectState state;
        std::vector<std::pair<int, std::string>> lines; // index, text
    };
    io::ProjectState gap;
    gap.graphHistory = {"1", "1", "0", "7", "", "2", "0", "5", "0", "1", "0", "7"};
    io::ProjectState many;
    for (int k = 0; k < 8; ++k)
        many.graphHistory << QString::number(k) << "2" << "1" << "4";
    io::ProjectState portraits;
    portraits.phaseBuilt = true;
    portraits.phaseColumn = 300; // more than a byte holds
    portraits.phaseSmoothing = 1;
    portraits.phaseDegree = 10;
    portraits.pseudoPhaseBuilt = true;
    // Cut to one byte, 257 would come out as 1, a column index that looks valid, so the loss would
    // show only in the value.
    portraits.pseudoXColumn = 257;
    portraits.pseudoYColumn = 0;
    portraits.pseudoSmoothing = 2;
    portraits.pseudoDegree = 7;
    // Only the two flags change. The columns, codes and degrees stay set, which shows that the
    // flags alone decide whether the lines are written.
    io::ProjectState settingsOnly = portraits;
    settingsOnly.phaseBuilt = false;
    settingsOnly.pseudoPhaseBuilt = false;

    const Case cases[] = {
        {"history stops at its first empty line", gap,
         {{2, "1"}, {3, "1"}, {4, "0"}, {5, "7"}, {6, "-1"}, {7, "-1"}, {10, "-1"}}},
        {"at most six records", many,
         {{2, "0"}, {22, "5"}, {23, "2"}, {25, "4"}, {26, "-1"}}},
        {"portraits keep full column indexes", portraits,
         {{26, "300"}, {27, "1"}, {28, "10"}, {29, "257"}, {30, "0"}, {31, "2"}, {32, "7"}, {2, "-1"}}},
        {"settings of portraits never built are not written", settingsOnly,
         {{26, "-1"}, {28, "-1"}, {29, "-1"}, {32, "-1"}}},
    };
    for (const Case& c : cases) {
        const QStringList lines = io::projectHeaderLines(twoByFour(), c.state);
        ASSERT_EQ(lines.size(), 33) << c.what;
        for (const auto& [index, text] : c.lines)
            EXPECT_EQ(lines[index].toStdString(), text) << c.what << ", line " << index;
    }
}

TEST_F(Project, LinesAreReadByIndexLazily)
{
    // A file that ends after the first graph record's column line.
    const io::ProjectLines p = linesOf("2\r\n4\r\n0\r\n");
    // The line end after "0" closes the third line and does not start an empty fourth one.
    EXPECT_EQ(p.count(), 3);
    EXPECT_EQ(p.lineInt(pl::ColCount), 2);
    EXPECT_EQ(p.lineInt(pl::graphRecord(0, 0)), 0);
    EXPECT_EQ(errorOf([&] { p.lineInt(pl::graphRecord(0, 1)); }), "project.qsp: line 4 is missing");
    EXPECT_EQ(errorOf([&] { p.line(-1); }), "project.qsp: line 0 is missing");

    const io::ProjectLines q = linesOf("2\r\n4\r\n1\r\n2\r\n1\r\nseven\r\n");
    EXPECT_EQ(q.lineInt(pl::graphRecord(0, 1)), 2);
    // The same line is available as text although it is no number: only the conversion in lineInt
    // raises.
    EXPECT_EQ(q.lineText(pl::graphRecord(0, 3)), QStringLiteral("seven"));
    EXPECT_EQ(errorOf([&] { q.lineInt(pl::graphRecord(0, 3)); }), "project.qsp: line 6 is not a whole number");
}

TEST_F(Project, FieldLinesAreWhereTheLayoutSays)
{
    EXPECT_EQ(pl::graphRecord(0, 0), 2);
    EXPECT_EQ(pl::graphRecord(1, 0), 6);
    EXPECT_EQ(pl::graphRecord(5, 3), 25);
    EXPECT_EQ(pl::graphRecord(5, 3) + 1, pl::PhaseColumn);
    EXPECT_EQ(pl::PseudoDegree + 1, pl::FirstCell);
}

TEST_F(Project, TheTableRoundTrips)
{
    io::DataTable t = twoByFour();
    // The added column has only rows 0 and 1 filled; its two empty cells leave no line in the
    // file.
    t.setColCount(3);
    t.setCell(2, 0, "2010"); // a header that is a number
    t.setCell(2, 1, "5");
    t.setCell(1, 0, "Напряжение");
    io::ProjectState s;
    s.phaseBuilt = true;
    s.phaseColumn = 1;
    s.phaseSmoothing = 2;
    s.phaseDegree = 7;
    io::WriteProjectFile(t, s, qpath("p.qsp"));

    const io::ProjectLines p = io::ProjectLines::read(qpath("p.qsp"));
    EXPECT_EQ(p.lineInt(pl::PhaseColumn), 1);
    EXPECT_EQ(p.lineInt(pl::PhaseSmoothing), 2);
    EXPECT_EQ(p.lineInt(pl::graphRecord(0, 0)), -1);
    io::DataTable back;
    p.loadTable(back);
    EXPECT_EQ(back.colCount(), 3);
    EXPECT_EQ(back.rowCount(), 4);
    // Column 0 unchanged; in column 1 the value below the empty cell moved up
    // a row and the number header 2010 continued the column. "1 234,5" keeps
    // its space in a project and so is no number by the one number test: it
    // starts a column of its own when read back.
    const std::vector<std::vector<std::string>> expected = {
        {"t", "0", "0.5", "1"}, {"Напряжение"}, {"1 234,5", "2", "2010", "5"}};
    // The loop indexes the stored columns, and then their rows, by the expected sizes, so both are
    // asserted before a cell is read.
    ASSERT_EQ(back.storedColumns(), 3);
    for (int c = 0; c < 3; ++c) {
        ASSERT_EQ(back.storedRows(c), static_cast<int>(expected[c].size())) << c;
        for (int r = 0; r < static_cast<int>(expected[c].size()); ++r)
            EXPECT_EQ(back.cell(c, r), expected[c][r]) << c << "," << r;
    }
}

TEST_F(Project, LongCellsWithLineBreaksAreWrittenWholeAcrossTheWritersChunks)
{
    // Cells longer than the writer's buffer with CR and LF in them (spaces in
    // the file), one ending right at the buffer's end, a shared text used by
    // several cells; a byte-order mark only when some line is not ASCII.
    const std::size_t chunk = io::LineWriter::kChunkBytes;
    for (const bool cyrillic : {false, true}) {
        SCOPED_TRACE(cyrillic);
        io::DataTable t;
        t.setColCount(2);
        t.setRowCount(5);
        std::string broken = "a\r\nb";
        // Each round adds 4094 bytes. The size starts at 4, so its remainder by 3 runs 1, 0, 2 and
        // the breaks repeat as LF, CR, LF, until the text is longer than two chunks.
        while (broken.size() < 2 * chunk + 7)
            broken += std::string(4093, 'z') + (broken.size() % 3 ? "\n" : "\r");
        std::string flat = broken;
        // Each break character becomes one space, so "a\r\nb" turns into "a", two spaces and "b":
        // the pair is not merged and the length stays the same.
        for (char& ch : flat)
            if (ch == '\r' || ch == '\n')
                ch = ' ';
        // Exactly kChunkBytes long, with the character to be replaced as its last byte.
        const std::string edge = std::string(chunk - 1, 'e') + "\n";
        const io::DataTable::SharedText shared = t.shareText(broken);
        t.setCell(0, 0, "t");
        t.setSharedCell(0, 1, shared);
        t.setSharedCell(0, 2, shared);
        t.setCell(0, 3, edge);
        t.setSharedCell(1, 0, shared);
        // The one cell that can be non-ASCII is the last one in the file, yet the byte-order mark
        // it calls for stands before the first line.
        t.setCell(1, 4, cyrillic ? "Ток" : "I");
        io::WriteProjectFile(t, io::ProjectState{}, qpath("long.qsp"));

        const std::string written = readFile(path("long.qsp"));
        std::string expected = cyrillic ? "\xEF\xBB\xBF" : "";
        std::string header;
        // The header is taken from the function itself, since its layout is checked above; this
        // test is about the mark and the cells.
        for (const QString& line : io::projectHeaderLines(t, io::ProjectState{}))
            header += line.toStdString() + "\r\n";
        expected += header;
        for (const std::string& line :
             {std::string("t"), flat, flat, std::string(chunk - 1, 'e') + " ", flat, std::string(cyrillic ? "Ток" : "I")})
            expected += line + "\r\n";
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);  // megabytes: compared, not printed
    }
}

TEST_F(Project, TheTablePartSetsCountsAsItReadsThem)
{
    struct Case {
        std::string bytes;
        const char* message;
        int colCount;
    };
    const Case cases[] = {
        {"", "project.qsp: line 1 is missing", 1},
        {"x\r\n", "project.qsp: line 1 is not a whole number", 1},
        {"5\r\n", "project.qsp: line 2 is missing", 5},
        {"5\r\n1e3\r\n", "project.qsp: line 2 is not a whole number", 5},
        {"3000000\r\n4\r\n", "project.qsp: line 1 announces 3000000 columns, more than the 65536 a table may have", 1},
        {"5\r\n2000000000\r\n", "project.qsp: line 2 announces 2000000000 rows, more than the 16777216 a table may have", 5},
    };
    for (const Case& c : cases) {
        const io::ProjectLines p = linesOf(c.bytes);
        io::DataTable t;
        EXPECT_EQ(errorOf([&] { p.loadTable(t); }), c.message);
        EXPECT_EQ(t.colCount(), c.colCount) << c.message;
        EXPECT_EQ(t.storedColumns(), 0) << c.message;
    }
    // A file that ends before line 33 sizes the table and places no cell.
    const io::ProjectLines shortFile = linesOf("3\r\n6\r\n-1\r\n");
    io::DataTable t;
    shortFile.loadTable(t);
    EXPECT_EQ(t.colCount(), 3);
    EXPECT_EQ(t.rowCount(), 6);
    EXPECT_EQ(t.storedColumns(), 0);
}

TEST_F(Project, AWriteFailureOrAMissingFileRaises)
{
    // rfind with position 0 tests for a prefix: the system's reason after the colon is left open.
    EXPECT_EQ(errorOf([&] { io::WriteProjectFile(twoByFour(), {}, qpath("gone/p.qsp")); })
                  .rfind("cannot write " + path("gone/p.qsp") + ": ", 0),
              0u);
    EXPECT_EQ(errorOf([&] { io::ProjectLines::read(qpath("none.qsp")); }),
              "cannot open " + path("none.qsp") + ": No such file or directory");
}

}  // namespace

TEST_F(Project, SmoothingCodesRoundTripAndKeepTheirNumbers)
{
    struct Case {
        io::Smoothing s;
        int graphCode;
        int portraitCode; // 0: no portrait code
    };
    const Case cases[] = {{io::Smoothing::None, 1, 0},
                          {io::Smoothing::Lsm, 2, 1},
                          {io::Smoothing::Spline, 3, 2},
                          {io::Smoothing::SmoothingSpline, 4, 3},
                          {io::Smoothing::Savgol, 5, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(io::graphRecordCode(c.s), c.graphCode);
        EXPECT_EQ(io::graphRecordSmoothing(c.graphCode), c.s);
        if (c.portraitCode != 0) {
            EXPECT_EQ(io::portraitRecordCode(c.s), c.portraitCode);
            EXPECT_EQ(io::portraitRecordSmoothing(c.portraitCode), c.s);
        }
    }
    // The first codes past the list (6 and 5 with its five methods).
    EXPECT_EQ(io::graphRecordSmoothing(core::kMethodCount + 1), std::nullopt);
    EXPECT_EQ(io::portraitRecordSmoothing(core::kMethodCount), std::nullopt);
}

TEST_F(Project, SmoothingParametersFollowTheCellsAndComeBack)
{
    io::ProjectState s;
    s.graphHistory = {"1", "5", "1", "7",   // Savitzky-Golay with derivative
                      "1", "2", "0", "3",   // least squares
                      "0", "4", "0", "7"};  // smoothing spline
    s.graphParameters = {{"21", "3"}, {}, {"auto", ""}};
    s.phaseBuilt = true;
    s.phaseColumn = 1;
    s.phaseSmoothing = 3;
    s.phaseDegree = 7;
    s.phaseParameters = {"12.5", ""};
    s.pseudoPhaseBuilt = true;
    s.pseudoXColumn = 0;
    s.pseudoYColumn = 1;
    s.pseudoSmoothing = 4;
    s.pseudoDegree = 7;
    s.pseudoParameters = {"7", "2"};
    io::WriteProjectFile(twoByFour(), s, qpath("p.qsp"));

    const std::vector<std::string> lines = splitLines(readFile(path("p.qsp")));
    // Header and cells as without parameters, then the 17 parameter lines.
    const std::vector<std::string> cells = {"t", "0", "0.5", "1", "U", "1 234,5", "2"};
    ASSERT_EQ(lines.size(), 33u + cells.size() + 17u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 33, lines.begin() + 40), cells);
    const std::vector<std::string> tail = {std::string(io::kSmoothingParametersMark),
                                           "21", "3", "-1", "-1", "auto", "-1", "-1", "-1", "-1", "-1", "-1", "-1",
                                           "12.5", "-1", "7", "2"};
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 40, lines.end()), tail);

    const io::ProjectLines p = io::ProjectLines::read(qpath("p.qsp"));
    EXPECT_EQ(p.lineInt(pl::graphRecord(0, 1)), 5);
    EXPECT_EQ(p.lineInt(pl::PseudoSmoothing), 4);
    struct Expect {
        int record;
        const char* first;
        const char* second;
    };
    const Expect expected[] = {{0, "21", "3"}, {1, "", ""},  {2, "auto", ""}, {5, "", ""},
                               {6, "12.5", ""}, {7, "7", "2"}, {8, "", ""}};
    for (const Expect& e : expected) {
        const io::SmoothingParameters got = p.parameters(e.record);
        EXPECT_EQ(got.first.toStdString(), e.first) << e.record;
        EXPECT_EQ(got.second.toStdString(), e.second) << e.record;
    }
    // The parameter lines are no cells of the table: the lines end with the
    // cells. "1 234,5" starts a column past the count of two, as without
    // parameters, which is not stored.
    EXPECT_EQ(p.count(), 33 + static_cast<int>(cells.size()));
    io::DataTable back;
    p.loadTable(back);
    EXPECT_EQ(back.colCount(), 2);
    ASSERT_EQ(back.storedColumns(), 2);
    EXPECT_EQ(back.storedRows(1), 1);
    EXPECT_EQ(back.cell(1, 0), "U");
}

// A record's parameters are given to the window only when its smoother can
// take them, whatever the column; a refusal names the line.
TEST_F(Project, ParametersForARecordAreCheckedAgainstTheListOfSmoothers)
{
    using S = io::Smoothing;
    // A project of one cell: lines 0..33, then the mark (line 35), and
    // record k's parameters at lines 36 + 2k and 37 + 2k.
    auto project = [](const std::string& first, const std::string& second) {
        std::string text = "1\r\n1\r\n";
        for (int i = 2; i < pl::FirstCell; ++i)
            text += "-1\r\n";
        text += "t\r\n" + std::string(io::kSmoothingParametersMark) + "\r\n" + first + "\r\n" + second + "\r\n";
        for (int i = 0; i < 14; ++i)
            text += "-1\r\n";
        return text;
    };
    struct Case {
        S method;
        const char* first;
        const char* second;
        const char* error;  // null: taken as it is
    };
    const Case cases[] = {
        {S::SmoothingSpline, "auto", "-1", nullptr},
        {S::SmoothingSpline, "-1", "-1", nullptr},  // none: auto
        {S::SmoothingSpline, "12.5", "-1", nullptr},
        {S::SmoothingSpline, "1,5e-3", "-1", nullptr},  // a comma, as every number of the toolset
        {S::SmoothingSpline, "Auto", "-1", "line 36: 'Auto' is no lambda for Smoothing spline"},
        {S::SmoothingSpline, "0", "-1", "line 36: '0' is no lambda for Smoothing spline"},
        {S::SmoothingSpline, "1e999", "-1", "line 36: '1e999' is no lambda for Smoothing spline"},
        {S::Savgol, "3", "0", nullptr},
        {S::Savgol, "7", "6", nullptr},
        {S::Savgol, "100001", "2", nullptr},
        {S::Savgol, "1", "0", "line 36: '1' is no window for Savitzky-Golay"},
        {S::Savgol, "100003", "2", "line 36: '100003' is no window for Savitzky-Golay"},
        {S::Savgol, "8", "2", "line 36: '8' is no window for Savitzky-Golay"},
        {S::Savgol, " +7", "2", nullptr},  // a whole number as the project's other lines
        {S::Savgol, "7.0", "2", "line 36: '7.0' is no window for Savitzky-Golay"},
        {S::Savgol, "7", "-1", "line 37: Savitzky-Golay without its order"},
        {S::Savgol, "-1", "2", "line 36: Savitzky-Golay without its window"},
        {S::Savgol, "7", "7", "line 37: '7' is no order for Savitzky-Golay"},
        {S::Savgol, "5", "5", "line 37: '5' is no order for Savitzky-Golay with the window 5"},
        {S::Savgol, "5", "x", "line 37: 'x' is no order for Savitzky-Golay"},
        // The others have no parameters there: whatever the lines hold.
        {S::Lsm, "garbage", "8", nullptr},
        {S::Spline, "-1", "-1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        const io::ProjectLines p = linesOf(project(c.first, c.second));
        const std::string error = errorOf([&] { p.parametersFor(0, c.method, pl::graphRecord(0, 1)); });
        EXPECT_EQ(error, c.error ? "project.qsp: " + std::string(c.error) : std::string("no error"));
        if (!c.error) {
            EXPECT_EQ(p.parametersFor(0, c.method, pl::graphRecord(0, 1)).first, p.parameters(0).first);
            EXPECT_EQ(p.parametersFor(0, c.method, pl::graphRecord(0, 1)).second, p.parameters(0).second);
        }
    }
    // Without parameter lines, a method that needs them is refused at the
    // record's smoothing line.
    std::string bare = "1\r\n1\r\n";
    for (int i = 2; i < pl::FirstCell; ++i)
        bare += "-1\r\n";
    bare += "t\r\n";
    const io::ProjectLines p = linesOf(bare);
    EXPECT_EQ(errorOf([&] { p.parametersFor(2, S::Savgol, pl::graphRecord(2, 1)); }),
              "project.qsp: line 12: Savitzky-Golay without its window");
    EXPECT_EQ(errorOf([&] { p.parametersFor(6, S::SmoothingSpline, pl::PhaseSmoothing); }), "no error");
}

// A table whose cells end with the parameters' mark and sixteen more cells:
// saved without parameters they would reopen as parameter lines, and the
// table would lose them. Empty parameter lines after the cells keep them.
TEST_F(Project, CellsThatEndLikeTheParameterLinesStayCells)
{
    io::DataTable t;
    t.setColCount(2);
    t.setRowCount(20);
    t.setCell(0, 0, "a");
    t.setCell(0, 1, "1");
    t.setCell(1, 0, std::string(io::kSmoothingParametersMark));
    for (int r = 1; r <= 16; ++r)
        t.setCell(1, r, std::to_string(r));
    for (const bool lineBreak : {false, true}) {
        SCOPED_TRACE(lineBreak ? "a line break in the mark" : "the mark");
        if (lineBreak)
            t.setCell(1, 0, "QUORVEX smoothing\nparameters");
        io::WriteProjectFile(t, io::ProjectState{}, qpath("p.qsp"));
        const io::ProjectLines p = io::ProjectLines::read(qpath("p.qsp"));
        io::DataTable back;
        p.loadTable(back);
        ASSERT_EQ(back.storedColumns(), 2);
        EXPECT_EQ(back.storedRows(1), 17);
        EXPECT_EQ(back.cell(1, 16), "16");
        for (int record = 0; record < io::projectline::ParameterRecords; ++record)
            EXPECT_TRUE(p.parameters(record).empty()) << record;
    }
    // One cell fewer after the mark: nothing to mistake, nothing added.
    t.setCell(1, 16, "");
    io::WriteProjectFile(t, io::ProjectState{}, qpath("q.qsp"));
    EXPECT_EQ(splitLines(readFile(path("q.qsp"))).size(), 33u + 2u + 16u);
}

TEST_F(Project, WithoutSmoothersWithParametersAProjectIsWhatItWasByteForByte)
{
    io::ProjectState old;
    old.graphHistory = {"0", "1", "0", "7", "1", "2", "1", "3", "0", "3", "0", "7"};
    old.phaseBuilt = true;
    old.phaseColumn = 1;
    old.phaseSmoothing = 2;
    old.phaseDegree = 7;
    io::WriteProjectFile(twoByFour(), old, qpath("old.qsp"));

    // The same records with empty parameter slots, as the window keeps them,
    // and a portrait not built that had parameters once.
    io::ProjectState same = old;
    same.graphParameters = {{}, {}, {}};
    same.pseudoParameters = {"auto", ""};
    io::WriteProjectFile(twoByFour(), same, qpath("same.qsp"));
    // No lines at all, not even the mark: parameters of a portrait that is not built do not count.
    EXPECT_TRUE(io::projectParameterLines(same).isEmpty());
    const std::string bytes = readFile(path("old.qsp"));
    EXPECT_EQ(readFile(path("same.qsp")), bytes);
    ASSERT_EQ(splitLines(bytes).size(), 40u);

    // Read back, an old project has no parameters and all its cells.
    const io::ProjectLines p = io::ProjectLines::read(qpath("old.qsp"));
    EXPECT_EQ(p.count(), 40);
    EXPECT_TRUE(p.parameters(0).empty());
    EXPECT_TRUE(p.parameters(6).empty());
}

// Named blocks follow everything else, each headed by its name and count and
// all of them ended by one line; they come back as written, their lines are
// no cells, and the other parts read as without them.
TEST_F(Project, NamedBlocksComeBackAfterTheParametersAndTheTimeBase)
{
    io::ProjectState s;
    s.graphHistory = {"0", "4", "0", "7"};
    s.graphParameters = {{"auto", ""}};
    s.timeBase.kind = io::TimeBaseChoice::Kind::Rate;
    s.timeBase.rate = 500;
    s.blocks = {{"spectrum", {"hann", "1024", "QUORVEX blocks 2", "ends\nhere"}}, {"runs", {}}, {"limits-2", {"-1"}}};
    io::WriteProjectFile(twoByFour(), s, qpath("p.qsp"));
    const std::vector<std::string> lines = splitLines(readFile(path("p.qsp")));
    const std::vector<std::string> tail = {"QUORVEX block spectrum 4", "hann", "1024", "QUORVEX blocks 2", "ends here",
                                           "QUORVEX block runs 0", "QUORVEX block limits-2 1", "-1",
                                           "QUORVEX blocks 8"};
    ASSERT_GT(lines.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(tail.size()), lines.end()), tail);

    const io::ProjectLines p = io::ProjectLines::read(qpath("p.qsp"));
    EXPECT_EQ(p.count(), 33 + 7);
    EXPECT_EQ(p.parameters(0).first, "auto");
    EXPECT_EQ(p.timeBase().kind, io::TimeBaseChoice::Kind::Rate);
    EXPECT_EQ(p.timeBase().rate, 500);
    ASSERT_EQ(p.blocks().size(), 3);
    ASSERT_NE(p.block(u"spectrum"), nullptr);
    EXPECT_EQ(p.block(u"spectrum")->lines, (QStringList{"hann", "1024", "QUORVEX blocks 2", "ends here"}));
    EXPECT_TRUE(p.block(u"runs")->lines.isEmpty());
    EXPECT_EQ(p.block(u"nothing"), nullptr);
    EXPECT_EQ(p.blockFirstLine(u"nothing"), -1);
    const int first = p.blockFirstLine(u"limits-2");
    EXPECT_EQ(lines[static_cast<std::size_t>(first)], "-1");
    EXPECT_EQ(lines[static_cast<std::size_t>(first - 1)], "QUORVEX block limits-2 1");

    // Without blocks the file is what it was; a bad or doubled name is refused.
    io::ProjectState none = s;
    none.blocks.clear();
    io::WriteProjectFile(twoByFour(), none, qpath("none.qsp"));
    EXPECT_EQ(splitLines(readFile(path("none.qsp"))).size(), lines.size() - tail.size());
    for (const QList<io::ProjectBlock>& bad :
         {QList<io::ProjectBlock>{{"Spectrum", {}}}, QList<io::ProjectBlock>{{"", {}}},
          QList<io::ProjectBlock>{{"a b", {}}}, QList<io::ProjectBlock>{{"x", {}}, {"x", {}}}})
        EXPECT_THROW(io::projectBlockLines(bad), std::invalid_argument);
}

// Cells that end like blocks stay cells: the end line is looked for only as
// the file's last, its count must be filled by headed blocks exactly, and a
// last cell that reads as the end line gets an end line of no blocks after it.
TEST_F(Project, CellsThatEndLikeBlocksStayCells)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> columns;  // after a column "a", 1
    };
    const Case cases[] = {
        {"an end line", {{"QUORVEX blocks 0"}}},
        {"an end line with a line break", {{"QUORVEX blocks\n0"}}},
        {"a block and its end", {{"QUORVEX block x 1", "7"}, {"QUORVEX blocks 2"}}},
        {"a count the blocks do not fill", {{"QUORVEX block x 5", "7"}, {"QUORVEX blocks 2"}}},
        {"a count past the cells", {{"QUORVEX blocks 99"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        io::DataTable t;
        t.setColCount(static_cast<int>(c.columns.size()) + 1);
        t.setRowCount(2);
        t.setCell(0, 0, "a");
        t.setCell(0, 1, "1");
        for (std::size_t col = 0; col < c.columns.size(); ++col)
            for (std::size_t r = 0; r < c.columns[col].size(); ++r)
                t.setCell(static_cast<int>(col) + 1, static_cast<int>(r), c.columns[col][r]);
        io::WriteProjectFile(t, io::ProjectState{}, qpath("p.qsp"));
        const io::ProjectLines p = io::ProjectLines::read(qpath("p.qsp"));
        EXPECT_TRUE(p.blocks().isEmpty());
        io::DataTable back;
        p.loadTable(back);
        ASSERT_EQ(back.storedColumns(), t.colCount());
        for (std::size_t col = 0; col < c.columns.size(); ++col) {
            std::string header = c.columns[col][0];
            std::replace(header.begin(), header.end(), '\n', ' ');
            EXPECT_EQ(back.cell(static_cast<int>(col) + 1, 0), header);
            EXPECT_EQ(back.storedRows(static_cast<int>(col) + 1), static_cast<int>(c.columns[col].size()));
        }
    }
}
