// The runs block of a project: the runs' tables (empty cells inside a
// column, line breaks in cells, wide and long), names, offsets and time
// bases, the curves with their runs and the difference read back as
// written; a project saved again gives the same bytes; broken blocks
// refused naming the line.
#include "io/project.h"
#include "io/runs.h"

#include "test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testing_support::readFile;
using testing_support::writeFile;

io::DataTable table(const std::vector<std::vector<std::string>>& columns)
{
    io::DataTable t;
    int rows = 1;
    for (const auto& c : columns)
        rows = std::max(rows, static_cast<int>(c.size()));
    t.setColCount(static_cast<int>(columns.size()));
    t.setRowCount(rows);
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < columns[c].size(); ++r)
            if (!columns[c][r].empty())
                t.setCell(static_cast<int>(c), static_cast<int>(r), columns[c][r]);
    return t;
}

io::RunsState sample()
{
    io::RunsState s;
    s.firstName = QStringLiteral("first.csv");
    s.firstOffset = -0.125;
    io::RunTable a;
    a.name = QStringLiteral("second run.csv");
    a.offset = 0.37;
    a.table = table({{"t [s]", "0", "0.01", "0.02"}, {"U [V]", "1", "", "3,5"}, {"note", "line one\nline two"}});
    a.timeBase.kind = io::TimeBaseChoice::Kind::Column;
    a.timeBase.column = 0;
    a.timeBase.unit = core::TimeUnit::Millisecond;
    io::RunTable b;
    b.name = QStringLiteral("третий.txt");
    b.offset = 1e-9;
    b.table = table({{"x", "5"}});
    b.timeBase.kind = io::TimeBaseChoice::Kind::Rate;
    b.timeBase.rate = 250;
    io::RunTable c;
    c.name = QStringLiteral("zoned.csv");
    c.table = table({{"when", "2024-03-31 01:00"}, {"v", "1"}});
    c.timeBase.kind = io::TimeBaseChoice::Kind::DateTime;
    c.timeBase.column = 0;
    c.timeBase.zone = QStringLiteral("Europe/Berlin");
    s.runs.push_back(std::move(a));
    s.runs.push_back(std::move(b));
    s.runs.push_back(std::move(c));
    s.curves << io::RunCurve{QStringLiteral("graph"), 1, {0}, 1, false, QStringLiteral("7"), {}}
             << io::RunCurve{QStringLiteral("graph"), 2, {1}, 4, true, QStringLiteral("7"), {QStringLiteral("auto"), {}}}
             << io::RunCurve{QStringLiteral("pseudo"), 3, {0, 0}, 5, false, QStringLiteral("3"),
                             {QStringLiteral("11"), QStringLiteral("2")}};
    s.difference = std::pair{1, 0};
    return s;
}

TEST(RunsBlock, ReadsBackWhatItWroteAndSavesAgainToTheSameBytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("p.qsp");
    io::ProjectState project;
    project.blocks << io::runsBlock(sample());
    io::WriteProjectFile(table({{"U1", "1", "2"}}), project, file);

    const io::ProjectLines lines = io::ProjectLines::read(file);
    const std::optional<io::RunsState> read = io::readRunsBlock(lines);
    ASSERT_TRUE(read);
    const io::RunsState want = sample();
    EXPECT_EQ(read->firstName, want.firstName);
    EXPECT_EQ(read->firstOffset, want.firstOffset);
    ASSERT_EQ(read->runs.size(), want.runs.size());
    for (std::size_t k = 0; k < want.runs.size(); ++k) {
        const io::RunTable &got = read->runs[k], &w = want.runs[k];
        EXPECT_EQ(got.name, w.name);
        EXPECT_EQ(got.offset, w.offset);
        EXPECT_EQ(got.timeBase, w.timeBase) << k;
        ASSERT_EQ(got.table.colCount(), w.table.colCount());
        ASSERT_EQ(got.table.rowCount(), w.table.rowCount());
        for (int c = 0; c < w.table.colCount(); ++c)
            for (int r = 0; r < w.table.rowCount(); ++r) {
                std::string expected(w.table.cell(c, r));
                std::replace(expected.begin(), expected.end(), '\n', ' ');
                EXPECT_EQ(std::string(got.table.cell(c, r)), expected) << k << " " << c << " " << r;
            }
    }
    EXPECT_EQ(read->curves, want.curves);
    EXPECT_EQ(read->difference, want.difference);

    // Written again from what was read: the same bytes.
    io::RunsState again = *read;
    io::ProjectState project2;
    project2.blocks << io::runsBlock(again);
    const QString file2 = dir.filePath("q.qsp");
    io::WriteProjectFile(table({{"U1", "1", "2"}}), project2, file2);
    EXPECT_EQ(readFile(file.toStdString()), readFile(file2.toStdString()));

    // A project without the block has no runs.
    const QString plain = dir.filePath("plain.qsp");
    io::WriteProjectFile(table({{"U1", "1", "2"}}), io::ProjectState{}, plain);
    EXPECT_FALSE(io::readRunsBlock(io::ProjectLines::read(plain)));
}

TEST(RunsBlock, RefusesABrokenBlockNamingItsLine)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("p.qsp");
    const QStringList good = io::runsBlock(sample()).lines;
    struct Case {
        int line;             // of the block, from 0
        const char* replaced;  // by this; null: the block ends before it
        const char* says;
        int alsoLine = -1;         // and this line
        const char* also = "";     // replaced by this
    };
    const int end = static_cast<int>(good.size());
    const Case cases[] = {
        {0, "2", "no whole number from 1 to 1"},
        {2, "zero", "'zero' is no number"},
        {3, "-1", "no whole number from 0 to 1000"},
        {6, "weekly", "no time base"},
        {9, "fortnight", "no time unit"},
        {5, nullptr, "the block ends early"},
        // The last curve (Savitzky-Golay, window 11, order 2), its lines from
        // the ninth from the end: a smoothing its smoother cannot take.
        {end - 3, "12", "'12' is no window for Savitzky-Golay"},
        {end - 2, "5", "'5' is no order for Savitzky-Golay with the window 5", end - 3, "5"},
        {end - 2, "", "Savitzky-Golay without its order"},
        {end - 4, "0", "'0' is no degree for LSM (1 to 10)", end - 6, "2"},
        {end - 4, "seven", "'seven' is no degree", end - 6, "2"},
    };
    for (const Case& c : cases) {
        io::ProjectBlock b{QStringLiteral("runs"), good};
        if (c.alsoLine >= 0)
            b.lines[c.alsoLine] = QString::fromUtf8(c.also);
        if (c.replaced)
            b.lines[c.line] = QString::fromUtf8(c.replaced);
        else
            b.lines = b.lines.mid(0, c.line);
        io::ProjectState project;
        project.blocks << b;
        io::WriteProjectFile(table({{"U1", "1"}}), project, file);
        const io::ProjectLines lines = io::ProjectLines::read(file);
        const int first = lines.blockFirstLine(u"runs");
        try {
            io::readRunsBlock(lines);
            ADD_FAILURE() << c.says << ": not refused";
        } catch (const io::IoError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            EXPECT_NE(what.find("runs: line " + std::to_string(first + c.line + 1)), std::string::npos) << what;
        }
    }
}

}  // namespace
