// The working scale of a column for the smoothing routines.
#pragma once

#include "qvx/qvx.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

// A column whose largest magnitude lies outside [2^-900, 2^900] is smoothed
// in units of a power of two near that magnitude: near the largest double the
// differences, sums and slopes of the fit would overflow, and on subnormals
// every step would round to a handful of digits. Dividing and multiplying by a
// power of two is exact, so the result is the one of the same shape at an
// ordinary scale, scaled back; columns inside the range are not touched at
// all (scale 1) and keep their results to the last bit.
struct ColumnScale {
    double scale = 1.0;    // units of the working values
    double inverse = 1.0;  // 1 / scale, exact
    bool scaled() const { return scale != 1.0; }
};

inline ColumnScale columnScale(double largestMagnitude)
{
    constexpr int kSafe = 900;
    ColumnScale s;
    if (!(largestMagnitude > 0.0) || !std::isfinite(largestMagnitude))
        return s;
    const int e = std::ilogb(largestMagnitude);
    if (e >= -kSafe && e <= kSafe)
        return s;
    // Both 2^e and 2^-e are normal doubles for e in [-1022, 1022].
    const int k = std::clamp(e, -1022, 1022);
    s.scale = std::ldexp(1.0, k);
    s.inverse = std::ldexp(1.0, -k);
    return s;
}

// The largest |y_k|, in four independent lanes so the loop is not one long
// chain of dependent comparisons.
inline double largestMagnitude(const TArray& y)
{
    double m[4] = {0.0, 0.0, 0.0, 0.0};
    const std::size_t n = y.size();
    std::size_t k = 0;
    for (; k + 4 <= n; k += 4)
        for (int j = 0; j < 4; ++j)
            m[j] = std::max(m[j], std::fabs(y[k + j]));
    for (; k < n; ++k)
        m[0] = std::max(m[0], std::fabs(y[k]));
    return std::max(std::max(m[0], m[1]), std::max(m[2], m[3]));
}

inline ColumnScale columnScale(const TArray& y) { return columnScale(largestMagnitude(y)); }

// A result scaled back: beyond the largest double (the curve of a column near
// it can overshoot, its slope can be far larger) it is held at the largest.
inline double scaledBack(double v, double scale)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    return std::clamp(v * scale, -kMax, kMax);
}

}  // namespace core
