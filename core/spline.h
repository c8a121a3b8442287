// Natural cubic spline through values at unit-spaced knots 0 .. N-1.
#pragma once

#include "qvx/qvx.h"

#include <cstddef>
#include <span>

namespace core {

// Piece i (1 .. N-1) runs from knot i-1 to knot i:
// S_i(u) = a_i + scale (b_i t + c_i t^2 + d_i t^3) with t = u - i.
// a holds the values at the knots; scale is 1 except for a column whose largest
// magnitude is beyond 2^900 or below 2^-900, which is solved in units of a power
// of two near it (so that nothing overflows and subnormals keep their digits).
struct SplineCoefficients {
    TArray a, b, c, d;
    double scale = 1.0;
};

struct SplineResult {
    TArray values;        // S at u = (k + 1) / 50, 50 samples per interval
    TArray derivs;        // S' per unit of u at the same samples
    double valuesMax = 0; // Maxa(values, count)
    double derivsMax = 0;
    std::size_t count() const { return values.size(); }
};

inline constexpr int kSamplesPerInterval = 50;

// Three-diagonal solver (Thomas, no pivoting) on rows 1 .. L-2; d receives the
// solution; b is working storage.
void System_3D(const TArray& a, TArray& b, const TArray& c, TArray& d);
// Coefficients of the natural spline through y.
SplineCoefficients SetSystem3D(const TArray& y);
// The same into s, reusing its arrays' storage.
void SetSystem3D(const TArray& y, SplineCoefficients& s);
// S_i(u) and S_i'(u). Beyond the largest double (the curve through values near
// it may overshoot, its slope may be far larger) they are held at it.
double F3(const SplineCoefficients& s, std::size_t i, double u);
double F3p(const SplineCoefficients& s, std::size_t i, double u);
// Abscissa u of sample `step` (1 .. 50) of interval i (1 .. N-1):
// u = step * 0.02 + (i - 1), with 0.02 the double closest to it, formed in
// extended precision and rounded to double once. Sample k of the whole curve is
// step k % 50 + 1 of interval k / 50 + 1; step 50 lands on knot i.
inline double sampleAbscissa(std::size_t i, int step)
{
    return static_cast<double>(static_cast<long double>(step) * static_cast<long double>(0.02) +
                               static_cast<long double>(i - 1));
}
// The 50 samples of each interval first .. end-1 (1 <= first <= end <= N) into
// values and derivs, 50 * (end - first) of each: bit for bit those that
// spline() gives at offset 50 * (first - 1). A long curve is sampled a block of
// intervals at a time from its coefficients, never held whole.
void sampleIntervals(const SplineCoefficients& s, std::size_t first, std::size_t end, double* values, double* derivs);
// Samples 50 per interval; one value (or none) gives no samples. Every finite
// column gives finite samples.
SplineResult spline(const TArray& y);
// The same into r (and the coefficients into s), reusing their arrays' storage:
// a caller that smooths again and again allocates only when a column grows.
void spline(const TArray& y, SplineResult& r);
void spline(const TArray& y, SplineResult& r, SplineCoefficients& s);

// The natural spline through y at the knots x (one strictly increasing finite
// value per value, see abscissa.h; BadSmoothingParameter otherwise), sampled
// 50 times per interval: sample `step` (1 .. 50) of interval i at
// x_{i-1} + (x_i - x_{i-1}) step / 50 (step 50 on knot i), its value and its
// slope per unit of x. The coefficients are kept in units of the mean step h:
// piece i is S_i(s) = a_i + scale (b_i t + c_i t^2 + d_i t^3) with
// t = (x - x_i) / h, so F3 and F3p do not apply to them.
void spline(const TArray& y, std::span<const double> x, SplineResult& r, SplineCoefficients& s);
// The abscissa of sample k of such a curve (interval k / 50 + 1, step
// k % 50 + 1), x_i itself for the last sample of an interval.
double splineSampleAbscissa(std::span<const double> x, std::size_t k);

}  // namespace core
