// Natural cubic spline through values at unit-spaced knots 0 .. N-1.
#pragma once

#include "qvx.h"

#include <cstddef>

namespace core {

// Piece i (1 .. N-1) runs from knot i-1 to knot i:
// S_i(u) = a_i + b_i t + c_i t^2 + d_i t^3 with t = u - i.
struct SplineCoefficients {
    TArray a, b, c, d;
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
// S_i(u) and S_i'(u).
double F3(const SplineCoefficients& s, std::size_t i, double u);
double F3p(const SplineCoefficients& s, std::size_t i, double u);
// Samples 50 per interval; one value (or none) gives no samples.
SplineResult spline(const TArray& y);

}  // namespace core
