// Comparing two runs of a measurement: the time offset between two columns
// found by cross-correlation, the difference of two curves on the first one's
// times, and the statistics of a curve between two times.
//
// A column here is a series of values at their times in seconds: either
// evenly spaced (times empty, `rate` samples per second from `start`) or at
// the times given (increasing, one per value).
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace core {

struct TimedValues {
    std::span<const double> values;
    // The time of each value; empty: evenly spaced at rate from start.
    std::span<const double> times;
    double rate = 1;
    double start = 0;

    std::size_t size() const { return values.size(); }
    double timeAt(std::size_t i) const
    {
        return times.empty() ? start + static_cast<double>(i) / rate : times[i];
    }
    double first() const { return timeAt(0); }
    double last() const { return timeAt(values.size() - 1); }
};

// Why two columns cannot be compared, in English (a column of fewer than two
// values, a rate not above 0, times not increasing, no overlap in time).
struct CompareError {
    const char* message;
};

struct Alignment {
    // Seconds by which b's features come later than a's: b(t) is a(t - offset)
    // at its best. Drawing b at its times minus offset lays it over a.
    double offset = 0;
    // The correlation coefficient (Pearson's) of the overlapping values of
    // a and b at the whole step nearest the offset: 1 for the same shape, near
    // 0 for none in common (the offset is where the correlation is highest,
    // so a match of b with a inverted is not looked for).
    double confidence = 0;
    // The step of the common grid both were brought onto, seconds; the offset
    // is refined below it by a parabola through the correlation coefficients
    // at the peak and its neighbours.
    double step = 0;
    // The offset's standard error as the correlation's peak says it, seconds
    // (0: none found). A refinement below twice it between columns on the
    // same samples is not taken: the offset is then a whole number of steps.
    double uncertainty = 0;
    // Values of the grid that overlap at the offset.
    std::size_t overlap = 0;
};

// The offset between a and b by cross-correlation of their values less
// their means, over offsets whose overlap is at least half the shorter
// column (and within maxOffset seconds when it is above 0): the peak of the
// sums nearest no offset (a periodic signal matches itself a period on; the
// nearest is taken), moved to the correlation coefficient's peak beside it. Evenly spaced
// columns of one rate are correlated as they are; otherwise both are brought
// by linear interpolation onto a grid of the finer of their mean steps.
// Long columns are correlated through FFTW, short ones directly (the same
// sums). CompareError when they cannot be compared.
Alignment findOffset(const TimedValues& a, const TimedValues& b, double maxOffset = 0);

// The correlation of a and b on one grid (values less their means), at lags
// from -(size of a - 1) to size of b - 1: element k + size(a) - 1 is the sum
// over i of b[i + k] * a[i]. By FFT or directly, as asked (for tests; both
// give the same sums to rounding).
std::vector<double> crossCorrelation(std::span<const double> a, std::span<const double> b, bool byFft);

// a - b at each of a's times, b drawn offsetB seconds earlier (an offset as
// findOffset gives it: b's value at t + offsetB, linear between its values);
// a's values outside b's span so drawn are left out. times and values of the result are of one length.
struct Difference {
    std::vector<double> times;
    std::vector<double> values;
};
Difference difference(const TimedValues& a, const TimedValues& b, double offsetB = 0);

// b's value at time t (linear between its values), t within its span.
double valueAt(const TimedValues& b, double t);

// The statistics of the values whose time lies between t0 and t1 (both
// included, in either order). Sums are compensated.
struct SpanStatistics {
    std::size_t count = 0;
    double min = 0, max = 0, mean = 0, rms = 0, deviation = 0;  // deviation: standard, about the mean
};
SpanStatistics statisticsBetween(const TimedValues& v, double t0, double t1);

}  // namespace core
