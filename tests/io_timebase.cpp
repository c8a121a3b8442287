// Time bases of tables: numeric time columns in their units, date-time columns
// in UTC and in named zones (the hour a clock skips or repeats becomes a gap
// with a note), the forms of stamps, the suggestion of a time column, the
// report, and the project's appended block of time base and units.
#include "io/project.h"
#include "io/timebase.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_support::readFile;
using Kind = io::TimeBaseChoice::Kind;

// A table of columns given as texts, row 0 the headers.
io::DataTable tableOf(const std::vector<std::vector<std::string>>& columns)
{
    io::DataTable t;
    t.setColCount(static_cast<int>(columns.size()));
    std::size_t rows = 0;
    for (const auto& c : columns)
        rows = std::max(rows, c.size());
    t.setRowCount(static_cast<int>(rows));
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < columns[c].size(); ++r)
            t.setCell(static_cast<int>(c), static_cast<int>(r), columns[c][r]);
    return t;
}

io::TimeBaseChoice columnChoice(int column, Kind kind = Kind::Column, QString zone = {})
{
    io::TimeBaseChoice c;
    c.kind = kind;
    c.column = column;
    c.zone = std::move(zone);
    return c;
}

TEST(TimeBase, RatesAndTheDefaultAreEvenlySpaced)
{
    const io::DataTable t = tableOf({{"U", "1", "2"}});
    const io::TimeBase byDefault = io::resolveTimeBase(t, {}, 2.0);
    EXPECT_EQ(byDefault.rate, 2.0);
    EXPECT_TRUE(byDefault.even());
    EXPECT_FALSE(byDefault.fromColumn());
    io::TimeBaseChoice rate;
    rate.kind = Kind::Rate;
    rate.rate = 500;
    EXPECT_EQ(io::resolveTimeBase(t, rate, 2.0).rate, 500.0);
    rate.rate = 0;
    EXPECT_THROW(io::resolveTimeBase(t, rate, 2.0), io::IoError);
    EXPECT_THROW(io::resolveTimeBase(t, columnChoice(3), 2.0), io::IoError);
}

TEST(TimeBase, NumericColumnsAreReadInTheirHeadersUnit)
{
    // Milliseconds by the header; a step of 4.5 ms among 4 ms ones; a text
    // that is no number and a time that goes back become gaps with notes.
    const io::DataTable t =
        tableOf({{"t [ms]", "1000", "1004", "1008", "x", "1016", "1012", "1020", "1024", "1028.5", ""},
                 {"U", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}});
    const io::TimeBase b = io::resolveTimeBase(t, columnChoice(0), 2.0);
    EXPECT_EQ(b.unit, core::TimeUnit::Millisecond);
    ASSERT_EQ(b.rowSeconds.size(), 9u);  // rows 1 .. 9, the empty row 10 not counted
    EXPECT_DOUBLE_EQ(b.rowSeconds[0], 0.0);
    EXPECT_DOUBLE_EQ(b.rowSeconds[2], 0.008);
    EXPECT_TRUE(std::isnan(b.rowSeconds[3]));  // "x"
    EXPECT_TRUE(std::isnan(b.rowSeconds[5]));  // 1012 after 1016
    EXPECT_DOUBLE_EQ(b.rowSeconds[8], 0.0285);
    EXPECT_EQ(b.rate, 0.0);
    EXPECT_DOUBLE_EQ(b.steps.medianStep, 0.004);
    EXPECT_EQ(b.steps.gaps, 1u);  // 1008 -> 1016
    ASSERT_EQ(b.notes.size(), 2);
    EXPECT_EQ(b.notes[0].toStdString(), "1 time(s) that are no number (row 4, the first \"x\") are gaps");
    EXPECT_EQ(b.notes[1].toStdString(), "1 time(s) not after the one before (row 6) are gaps");

    // The unit chosen overrides the header's; an epoch in milliseconds keeps
    // its steps; even steps give a rate.
    io::TimeBaseChoice seconds = columnChoice(0);
    seconds.unit = core::TimeUnit::Second;
    EXPECT_DOUBLE_EQ(io::resolveTimeBase(t, seconds, 2.0).rowSeconds[1], 4.0);
    const io::DataTable epoch =
        tableOf({{"timestamp_ms", "1711846798000", "1711846798004", "1711846798008", "1711846798012"}});
    const io::TimeBase e = io::resolveTimeBase(epoch, columnChoice(0), 2.0);
    EXPECT_NEAR(e.rowSeconds[3], 0.012, 1e-15);
    EXPECT_TRUE(e.even());
    EXPECT_NEAR(e.rate, 250.0, 1e-9);

    EXPECT_THROW(io::resolveTimeBase(tableOf({{"t", "a", "b"}}), columnChoice(0), 2.0), io::IoError);

    // Times whose distance from the first is beyond a double (or its seconds,
    // hours here) are gaps with a note, never infinite times.
    for (const char* header : {"t", "t, h"}) {
        SCOPED_TRACE(header);
        const io::TimeBase far = io::resolveTimeBase(
            tableOf({{header, "1.7e308", "-1.7e308", "1.7e308", "1e308"}}), columnChoice(0), 2.0);
        for (double t : far.rowSeconds)
            EXPECT_TRUE(std::isnan(t) || std::isfinite(t)) << t;
        EXPECT_TRUE(far.notes.join(' ').contains(QStringLiteral("too far from the first"))) << far.notes.join(' ').toStdString();
    }
}

TEST(TimeBase, StampsReadInEveryCommonForm)
{
    struct Case {
        const char* text;
        io::DateOrder order;
        long long wall;
        double fraction;
        std::optional<int> offset;
    };
    const long long d = 19813 * 86400LL;  // 2024-03-31
    using O = io::DateOrder;
    const Case cases[] = {
        {"2024-03-31T01:59:59", O::YearMonthDay, d + 7199, 0, std::nullopt},
        {"2024-03-31 01:59:59.250", O::YearMonthDay, d + 7199, 0.25, std::nullopt},
        {"2024-03-31T01:59:59Z", O::YearMonthDay, d + 7199, 0, 0},
        {"2024-03-31T03:00:00+02:00", O::YearMonthDay, d + 10800, 0, 7200},
        {"2024-03-31T03:00:00-0130", O::YearMonthDay, d + 10800, 0, -5400},
        {"2024/3/31 1:59", O::YearMonthDay, d + 7140, 0, std::nullopt},
        {"2024-03-31", O::YearMonthDay, d, 0, std::nullopt},
        {"31.03.2024 01:59:59", O::DayMonthYear, d + 7199, 0, std::nullopt},
        {"03/31/2024 2:30:00 PM", O::MonthDayYear, d + 52200, 0, std::nullopt},
        {"03/31/2024 12:00:00 AM", O::MonthDayYear, d, 0, std::nullopt},
        {"14:05:30,5", O::TimeOnly, 50730, 0.5, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<io::Stamp> s = io::parseStamp(c.text, c.order);
        ASSERT_TRUE(s) << c.text;
        EXPECT_EQ(s->wall, c.wall) << c.text;
        EXPECT_DOUBLE_EQ(s->fraction, c.fraction) << c.text;
        EXPECT_EQ(s->offset, c.offset) << c.text;
    }
    for (const char* bad : {"2024-02-30", "2024-13-01", "31.03.24", "25:00:00", "2024-03-31T01:60", "12:00 ZZ",
                            "", "1.5", "03/31/2024 13:00 PM"})
        for (O order : {O::YearMonthDay, O::DayMonthYear, O::MonthDayYear, O::TimeOnly})
            EXPECT_FALSE(io::parseStamp(bad, order)) << bad;

    // The form of a column: day-first by a day above 12 or by dots;
    // month-first by a month-day above 12, and without one.
    EXPECT_EQ(io::detectDateOrder(tableOf({{"t", "01/02/2024 10:00", "13/02/2024 10:00"}}), 0), O::DayMonthYear);
    EXPECT_EQ(io::detectDateOrder(tableOf({{"t", "01/02/2024 10:00", "02/13/2024 10:00"}}), 0), O::MonthDayYear);
    EXPECT_EQ(io::detectDateOrder(tableOf({{"t", "01/02/2024 10:00"}}), 0), O::MonthDayYear);
    EXPECT_EQ(io::detectDateOrder(tableOf({{"t", "01.02.2024 10:00"}}), 0), O::DayMonthYear);
    EXPECT_EQ(io::detectDateOrder(tableOf({{"t", "10:00:01", "10:00:02"}}), 0), O::TimeOnly);
    EXPECT_EQ(io::detectDateOrder(tableOf({{"t", "0.5", "1.0"}}), 0), std::nullopt);
}

// One stamp a second from 01:59:55 to 03:00:05 local, written without a zone,
// as a logger whose clock runs in local time writes them... but one second
// apart as texts: the hour from 02:00 to 03:00 does not exist in Berlin.
io::DataTable springForward()
{
    std::vector<std::string> stamps{"time"}, values{"U"};
    for (int s = 7195; s <= 10805; ++s) {
        char text[32];
        std::snprintf(text, sizeof text, "2024-03-31T%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
        stamps.push_back(text);
        values.push_back(std::to_string(s));
    }
    return tableOf({stamps, values});
}

TEST(TimeBase, ADaylightSavingChangeIsOneSecondInUtcAndAGapInTheZone)
{
    const io::DataTable t = springForward();
    const io::TimeBase utc = io::resolveTimeBase(t, columnChoice(0, Kind::DateTime, "UTC"), 2.0);
    EXPECT_TRUE(utc.notes.isEmpty());
    EXPECT_TRUE(utc.even());
    EXPECT_DOUBLE_EQ(utc.steps.medianStep, 1.0);
    EXPECT_EQ(utc.steps.largestDeviation, 0.0);
    EXPECT_EQ(utc.origin, 19813 * 86400.0 + 7195);

    const io::TimeBase berlin = io::resolveTimeBase(t, columnChoice(0, Kind::DateTime, "Europe/Berlin"), 2.0);
    ASSERT_EQ(berlin.notes.size(), 1);
    EXPECT_EQ(berlin.notes[0].toStdString(),
              "3600 time(s) in the hour the clock of Europe/Berlin skips (rows 6 to 3605) do not exist there and are gaps");
    EXPECT_EQ(berlin.steps.samples, 3611u - 3600u);
    EXPECT_EQ(berlin.steps.missing, 3600u);
    // 01:59:59 CET and 03:00:00 CEST are one second apart.
    EXPECT_DOUBLE_EQ(berlin.rowSeconds[4], 4.0);
    EXPECT_DOUBLE_EQ(berlin.rowSeconds[3605], 5.0);
    EXPECT_EQ(berlin.steps.gaps, 0u);
    EXPECT_EQ(berlin.origin, 19813 * 86400.0 + 7195 - 3600);  // 01:59:55 CET is 00:59:55 UTC
    const QString report = io::stepsReport(berlin);
    EXPECT_TRUE(report.contains(QStringLiteral("3600 row(s) without a time"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("skips"))) << report.toStdString();

    // Autumn: 02:00 .. 02:59 comes twice; those times are ambiguous gaps.
    std::vector<std::string> stamps{"time"};
    for (int s = 7190; s <= 10810; s += 10) {
        char text[32];
        std::snprintf(text, sizeof text, "27.10.2024 %02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
        stamps.push_back(text);
    }
    const io::TimeBase autumn =
        io::resolveTimeBase(tableOf({stamps}), columnChoice(0, Kind::DateTime, "Europe/Berlin"), 2.0);
    ASSERT_EQ(autumn.notes.size(), 1);
    EXPECT_TRUE(autumn.notes[0].startsWith(QStringLiteral("360 time(s) in the hour the clock of Europe/Berlin shows twice")))
        << autumn.notes[0].toStdString();
    // 01:59:50 CEST to 03:00:00 CET is two hours and ten seconds.
    EXPECT_DOUBLE_EQ(autumn.rowSeconds[361], 2 * 3600.0 + 10.0);

    // Stamps with their own offset keep it in any zone.
    const io::DataTable offsets = tableOf({{"t", "2024-03-31T01:59:59+01:00", "2024-03-31T03:00:00+02:00"}});
    const io::TimeBase o = io::resolveTimeBase(offsets, columnChoice(0, Kind::DateTime, "America/New_York"), 2.0);
    EXPECT_DOUBLE_EQ(o.rowSeconds[1], 1.0);
    EXPECT_THROW(io::resolveTimeBase(t, columnChoice(0, Kind::DateTime, "Mars/Olympus"), 2.0), io::IoError);

    // The preview says how the first stamps read in the zone.
    const QStringList preview = io::stampPreview(t, columnChoice(0, Kind::DateTime, "Europe/Berlin"), 2);
    ASSERT_EQ(preview.size(), 2);
    EXPECT_EQ(preview[0].toStdString(), "2024-03-31T01:59:55 -> 2024-03-31 00:59:55 UTC");
    EXPECT_EQ(io::stampPreview(tableOf({{"t", "2024-03-31 02:30:00"}}), columnChoice(0, Kind::DateTime, "Europe/Berlin"))
                  .value(0)
                  .toStdString(),
              "2024-03-31 02:30:00 -> (does not exist)");
}

TEST(TimeBase, ClockTimesRunPastMidnight)
{
    const io::DataTable t = tableOf({{"Time", "23:59:58.5", "23:59:59.5", "00:00:00.5", "00:00:01.5"}});
    const io::TimeBase b = io::resolveTimeBase(t, columnChoice(0, Kind::DateTime, "Europe/Berlin"), 2.0);
    EXPECT_TRUE(b.notes.isEmpty());
    EXPECT_DOUBLE_EQ(b.rowSeconds[3], 3.0);
    EXPECT_TRUE(b.even());
}

TEST(TimeBase, TimeColumnsAreSuggestedByTheirHeaderAndFirstValue)
{
    const auto numeric = io::suggestTimeColumn(tableOf({{"U", "1"}, {"Time, ms", "0"}, {"t", "5"}}));
    ASSERT_TRUE(numeric);
    EXPECT_EQ(numeric->kind, Kind::Column);
    EXPECT_EQ(numeric->column, 1);
    EXPECT_EQ(numeric->unit, core::TimeUnit::Millisecond);
    const auto dated = io::suggestTimeColumn(tableOf({{"Date", "2024-01-01 10:00:00"}, {"U", "1"}}));
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->kind, Kind::DateTime);
    EXPECT_EQ(dated->zone, QStringLiteral("UTC"));
    // A time header over texts, and no time header at all: nothing.
    EXPECT_FALSE(io::suggestTimeColumn(tableOf({{"time", "soon"}, {"U", "1"}})));
    EXPECT_FALSE(io::suggestTimeColumn(tableOf({{"U", "1"}, {"I", "2"}})));
}

// ---- projects ---------------------------------------------------------------------------

class ProjectTimeBase : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char* name) const { return dir.filePath(name); }
};

io::ProjectState someCurves()
{
    io::ProjectState s;
    s.graphHistory << "1" << "4" << "1" << "7";
    s.graphParameters << io::SmoothingParameters{QStringLiteral("auto"), {}};
    return s;
}

TEST_F(ProjectTimeBase, IsAppendedOnlyWhenChosenAndReadBack)
{
    const io::DataTable t = tableOf({{"t [ms]", "0", "4", "8"}, {"U, V", "1", "2", "3"}});
    io::ProjectState plain = someCurves();
    io::WriteProjectFile(t, plain, path("plain.qsp"));
    EXPECT_TRUE(io::projectTimeBaseLines(plain).isEmpty());
    const io::ProjectLines plainLines = io::ProjectLines::read(path("plain.qsp"));
    EXPECT_FALSE(plainLines.timeBase().chosen());
    EXPECT_TRUE(plainLines.axesInUnits().isEmpty());

    struct Case {
        io::TimeBaseChoice choice;
        QStringList views;
        std::vector<std::string> lines;
    };
    io::TimeBaseChoice rate;
    rate.kind = Kind::Rate;
    rate.rate = 0.5;
    io::TimeBaseChoice ms = columnChoice(0);
    ms.unit = core::TimeUnit::Millisecond;
    const Case cases[] = {
        {rate, {}, {"rate", "0.5", "-1", "-1", "-1", "-1"}},
        {ms, {"graph", "phase"}, {"column", "-1", "0", "ms", "-1", "graph phase"}},
        {columnChoice(0), {}, {"column", "-1", "0", "-1", "-1", "-1"}},
        {columnChoice(0, Kind::DateTime, "Europe/Berlin"), {"five"}, {"datetime", "-1", "0", "-1", "Europe/Berlin", "five"}},
        {io::TimeBaseChoice{}, {"graph"}, {"default", "-1", "-1", "-1", "-1", "graph"}},
    };
    for (const Case& c : cases) {
        io::ProjectState s = someCurves();
        s.timeBase = c.choice;
        s.axesInUnits = c.views;
        io::WriteProjectFile(t, s, path("timed.qsp"));
        // The same bytes as without, then the block.
        const std::string before = readFile(path("plain.qsp").toStdString());
        const std::string after = readFile(path("timed.qsp").toStdString());
        ASSERT_EQ(after.substr(0, before.size()), before);
        std::string block = std::string(io::kTimeBaseMark) + "\r\n";
        for (const std::string& l : c.lines)
            block += l + "\r\n";
        EXPECT_EQ(after.substr(before.size()), block);
        const io::ProjectLines lines = io::ProjectLines::read(path("timed.qsp"));
        EXPECT_EQ(lines.timeBase(), c.choice);
        EXPECT_EQ(lines.axesInUnits(), c.views);
        // The smoothing parameters before it are read as before.
        EXPECT_EQ(lines.parameters(0).first, QStringLiteral("auto"));
        io::DataTable back;
        lines.loadTable(back);
        EXPECT_EQ(back.cell(1, 3), "3");
        EXPECT_EQ(back.rowCount(), 4);
    }
}

TEST_F(ProjectTimeBase, ABlockThatCannotBeUsedIsRefusedNamingItsLine)
{
    const io::DataTable t = tableOf({{"t", "0", "1"}});
    io::ProjectState s;
    s.timeBase = columnChoice(0);
    io::WriteProjectFile(t, s, path("p.qsp"));
    const std::string good = readFile(path("p.qsp").toStdString());
    const std::size_t at = good.find(std::string(io::kTimeBaseMark));
    ASSERT_NE(at, std::string::npos);
    const int markLine = static_cast<int>(std::count(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at), '\n')) + 1;
    struct Case {
        std::vector<std::string> lines;
        int field;  // 1 .. 6 after the mark
        const char* what;
    };
    const Case cases[] = {
        {{"weekly", "-1", "-1", "-1", "-1", "-1"}, 1, "'weekly' is no kind of time base"},
        {{"rate", "0", "-1", "-1", "-1", "-1"}, 2, "'0' is no rate of samples per second"},
        {{"column", "-1", "x", "-1", "-1", "-1"}, 3, "'x' is no time column"},
        {{"column", "-1", "0", "days", "-1", "-1"}, 4, "'days' is no unit of time"},
        {{"datetime", "-1", "0", "-1", "Mars/Olympus", "-1"}, 5, "'Mars/Olympus' is no time zone"},
    };
    for (const Case& c : cases) {
        std::string bytes = good.substr(0, at) + std::string(io::kTimeBaseMark) + "\r\n";
        for (const std::string& l : c.lines)
            bytes += l + "\r\n";
        testing_support::writeFile(path("bad.qsp").toStdString(), bytes);
        const io::ProjectLines lines = io::ProjectLines::read(path("bad.qsp"));
        try {
            lines.timeBase();
            ADD_FAILURE() << c.what;
        } catch (const io::IoError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("line " + std::to_string(markLine + c.field) + ": "), std::string::npos) << m;
            EXPECT_NE(m.find(c.what), std::string::npos) << m;
        }
    }
}

}  // namespace
