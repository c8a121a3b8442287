// Headers read as a quantity and its unit, time columns found by their header,
// the steps of a record (median, jitter, gaps) and durations as "T=" says them.
#include "core/timebase.h"
#include "core/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(HeaderUnits, ReadTheQuantityAndItsUnitInEveryCommonForm)
{
    struct Case {
        const char* header;
        const char* name;
        const char* unit;
        const char* axis;
        const char* derivative;
    };
    const Case cases[] = {
        {"U, V", "U", "V", "U, V", "d(U)/dt, V/s"},
        {"U [V]", "U", "V", "U, V", "d(U)/dt, V/s"},
        {"U (mV)", "U", "mV", "U, mV", "d(U)/dt, mV/s"},
        {"U/V", "U", "V", "U, V", "d(U)/dt, V/s"},
        {"angle [deg]", "angle", "deg", "angle, deg", "d(angle)/dt, deg/s"},
        {"  Time, s ", "Time", "s", "Time, s", "d(Time)/dt, s/s"},
        {"v/(m/s)", "v", "m/s", "v, m/s", "d(v)/dt, (m/s)/s"},
        {"speed [km/h]", "speed", "km/h", "speed, km/h", "d(speed)/dt, (km/h)/s"},
        {"Ток, мА", "Ток", "мА", "Ток, мА", "d(Ток)/dt, мА/s"},
        {"U1", "U1", "", "U1", "d(U1)/dt, 1/s"},
        {"f(x)", "f(x)", "", "f(x)", "d(f(x))/dt, 1/s"},
        {"(mV)", "(mV)", "", "(mV)", "d((mV))/dt, 1/s"},
        {"x,", "x,", "", "x,", "d(x,)/dt, 1/s"},
        {"p [bar] (gauge)", "p [bar]", "gauge", "p [bar], gauge", "d(p [bar])/dt, gauge/s"},
    };
    for (const Case& c : cases) {
        const core::HeaderUnit u = core::headerUnit(c.header);
        EXPECT_EQ(u.name, c.name) << c.header;
        EXPECT_EQ(u.unit, c.unit) << c.header;
        EXPECT_EQ(core::axisTitle(u), c.axis) << c.header;
        EXPECT_EQ(core::derivativeTitle(u), c.derivative) << c.header;
    }
}

TEST(TimeHeaders, AreFoundByNameWithTheirUnitAndNeverByAccident)
{
    struct Case {
        const char* header;
        bool isTime;
        std::optional<core::TimeUnit> unit;
    };
    using U = core::TimeUnit;
    const Case cases[] = {
        {"t", true, std::nullopt},        {"Time", true, std::nullopt},      {"Time, s", true, U::Second},
        {"t [ms]", true, U::Millisecond}, {"T (us)", true, U::Microsecond},  {"time/min", true, U::Minute},
        {"Время, с", true, U::Second},    {"ВРЕМЯ, мс", true, U::Millisecond}, {"timestamp", true, std::nullopt},
        {"Date", true, std::nullopt},     {"time_s", true, U::Second},       {"t_ms", true, U::Millisecond},
        {"elapsed [h]", true, U::Hour},   {"t, V", false, std::nullopt},     {"U1", false, std::nullopt},
        {"temperature", false, std::nullopt}, {"times", false, std::nullopt}, {"", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const core::TimeHeader h = core::timeHeader(c.header);
        EXPECT_EQ(h.isTime, c.isTime) << c.header;
        EXPECT_EQ(h.unit, c.unit) << c.header;
    }
    // Blanks around a time header do not count; a header of megabytes is none.
    EXPECT_TRUE(core::timeHeader(std::string(300, ' ') + "Time, s" + std::string(300, ' ')).isTime);
    EXPECT_FALSE(core::timeHeader("time, " + std::string(1 << 20, 's')).isTime);
    EXPECT_EQ(core::secondsPer(U::Millisecond), 1e-3);
    EXPECT_EQ(core::secondsPer(U::Hour), 3600.0);
    EXPECT_EQ(core::timeUnitFromText("мкс"), U::Microsecond);
    EXPECT_EQ(core::timeUnitFromText("µs"), U::Microsecond);
    EXPECT_EQ(core::timeUnitFromText("days"), std::nullopt);
}

TEST(TimeSteps, SayTheMedianStepTheJitterAndTheGaps)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Steps 1, 1.1, 0.9, 1, 5 (a gap of 4 beyond the median), then 1; one row
    // without a time (not counted as a step).
    const TArray t = {0, 1, 2.1, 3.0, 4.0, nan, 9.0, 10.0};
    const core::TimeSteps s = core::timeSteps(t);
    EXPECT_EQ(s.samples, 7u);
    EXPECT_EQ(s.missing, 1u);
    EXPECT_DOUBLE_EQ(s.duration, 10.0);
    EXPECT_DOUBLE_EQ(s.medianStep, 1.0);
    EXPECT_DOUBLE_EQ(s.largestDeviation, 4.0);
    EXPECT_DOUBLE_EQ(s.jitter, 4.0);
    EXPECT_EQ(s.gaps, 1u);
    EXPECT_DOUBLE_EQ(s.gapTime, 4.0);
    EXPECT_EQ(s.firstGapAt, 6u);
    EXPECT_FALSE(s.even);

    // Even to rounding: 0.1 s steps added up.
    TArray even(1000);
    for (std::size_t i = 0; i < even.size(); ++i)
        even[i] = 0.1 * static_cast<double>(i);
    const core::TimeSteps e = core::timeSteps(even);
    EXPECT_TRUE(e.even);
    EXPECT_NEAR(e.medianStep, 0.1, 1e-13);
    EXPECT_EQ(e.gaps, 0u);

    // An even number of steps: the median is the mean of the middle two.
    EXPECT_DOUBLE_EQ(core::timeSteps(TArray{0, 1, 3, 6, 10}).medianStep, 2.5);
    EXPECT_EQ(core::timeSteps(TArray{5}).medianStep, 0.0);
    EXPECT_EQ(core::timeSteps(TArray{}).samples, 0u);
}

TEST(TimeSteps, GiveEachColumnTheTimesOfItsValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TArray rows = {0, 1, nan, 3, 4};
    // A column of 5 values: the row without a time is left out.
    const core::SampleTimes five = core::sampleTimes(rows, 5);
    EXPECT_EQ(five.times, (TArray{0, 1, 3, 4}));
    EXPECT_EQ(five.kept, (std::vector<std::size_t>{0, 1, 3, 4}));
    // A column of 2 values: all have one, nothing to leave out.
    const core::SampleTimes two = core::sampleTimes(rows, 2);
    EXPECT_EQ(two.times, (TArray{0, 1}));
    EXPECT_TRUE(two.kept.empty());
    // A column longer than the time column: its last values have no time.
    const core::SampleTimes seven = core::sampleTimes(TArray{0, 1}, 4);
    EXPECT_EQ(seven.kept, (std::vector<std::size_t>{0, 1}));

    EXPECT_EQ(core::firstDisorder(TArray{0, 1, 2}), std::nullopt);
    EXPECT_EQ(core::firstDisorder(TArray{0, 1, 1}), 2u);
    EXPECT_EQ(core::firstDisorder(TArray{0, nan}), 1u);
}

TEST(Durations, AreSaidInTheUnitThatKeepsThemAboveOne)
{
    const std::pair<double, const char*> cases[] = {
        {1.998, "1.998 s"},  {0.25, "250 ms"},   {1e-3 * 0.999, "999 us"}, {150.0, "150 s"},
        {900.0, "15 min"},   {9000.0, "2.5 h"},  {0.0, "0 s"},             {2.0, "2 s"},
        {1e-6, "1 us"},      {299.5, "299.5 s"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(core::durationText(seconds), text) << seconds;
}

}  // namespace
