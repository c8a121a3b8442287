// Where a table's samples lie in time: the units a time column is written in,
// what its steps look like (the median step, how far the steps stray from it,
// where the record has gaps), and the times of one column's samples. The
// reading of time columns (numbers in a unit, or dates in a time zone) is the
// file layer's; this is the arithmetic every layer shares.
#pragma once

#include <cmath>

#include "qvx/qvx.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// The unit of a numeric time column.
enum class TimeUnit { Second, Millisecond, Microsecond, Nanosecond, Minute, Hour };

double secondsPer(TimeUnit unit);
// "s", "ms", "us", "ns", "min", "h".
std::string_view timeUnitSymbol(TimeUnit unit);
// The unit a text names: s, sec, second(s), ms, us, µs, ns, min, h, hr, hour(s)
// and the Russian с, сек, мс, мкс, нс, мин, ч (any case); nothing otherwise.
std::optional<TimeUnit> timeUnitFromText(std::string_view text);

// Whether a column header names a time column ("t", "time", "Time, s",
// "t [ms]", "timestamp", "date", "Время, с", "time_s", ...), and the unit it
// gives (none when it names none).
struct TimeHeader {
    bool isTime = false;
    std::optional<TimeUnit> unit;
};
TimeHeader timeHeader(std::string_view header);

// The steps of a record: times in seconds in the order of the rows, NaN for a
// row without a time. Steps are taken between consecutive rows that have one.
struct TimeSteps {
    std::size_t samples = 0;      // rows with a time
    std::size_t missing = 0;      // rows without
    double duration = 0;          // last time - first time
    double medianStep = 0;        // 0 with fewer than two samples
    double largestDeviation = 0;  // max |step - median step|
    double jitter = 0;            // largestDeviation / medianStep
    // Steps longer than kGapSteps median steps, and the time they leave out
    // beyond one median step each.
    std::size_t gaps = 0;
    double gapTime = 0;
    // The first gap: the step's end (index of the row among the times given).
    std::optional<std::size_t> firstGapAt;
    // The steps are equal to within kEvenTolerance of the median: the record
    // can be taken as evenly spaced at 1 / medianStep samples per second.
    bool even = false;
};
inline constexpr double kGapSteps = 1.5;
inline constexpr double kEvenTolerance = 1e-9;
TimeSteps timeSteps(std::span<const double> seconds);

// The times of a column of n values (rows 1 .. n of the table, rowSeconds[r - 1]
// the time of row r) and which of its values have one: times of the kept
// values, kept empty when every value has a time.
struct SampleTimes {
    TArray times;
    std::vector<std::size_t> kept;  // value indexes, ascending; empty: all
};
SampleTimes sampleTimes(std::span<const double> rowSeconds, std::size_t n);

// Of count samples whose times timeOf(k) do not decrease, the one nearest to
// seconds (the earlier of two as near); 0 when there are none.
template <class TimeOf>
int nearestSample(int count, const TimeOf& timeOf, double seconds)
{
    int lo = 0, hi = count > 0 ? count - 1 : 0;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (timeOf(mid) < seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0 && std::abs(timeOf(lo - 1) - seconds) <= std::abs(timeOf(lo) - seconds))
        --lo;
    return lo;
}

// Times strictly increasing and finite, as the smoothers need them; the
// first index where they are not, or none.
std::optional<std::size_t> firstDisorder(std::span<const double> times);

// A duration in seconds as "T=" says it: the shortest of ms, s, min or h that
// keeps it above 1 (below a millisecond in us), with the digits it needs (up
// to 6 significant), "1.998 s", "250 ms", "2.5 min", "0 s".
std::string durationText(double seconds);

}  // namespace core
