// Smoothers for noisy columns, with the derivative taken from the same fit:
// the cubic smoothing spline (its weight given or chosen by generalised
// cross-validation) and the Savitzky-Golay filter. Both work on the abscissa
// 0, 1, ..., n-1 and give the result shape of least squares (values and
// derivatives per unit of index at every sample, with their Maxa scales); the
// smoothing spline also gives the 50 samples per interval of the spline.
#pragma once

#include "core/lsm.h"
#include "core/spline.h"
#include "qvx/qvx.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace core {

// A smoothing parameter or a column the smoother cannot work with; what()
// says which and why, in words a user can act on.
class BadSmoothingParameter : public std::invalid_argument {
public:
    explicit BadSmoothingParameter(const std::string& message) : std::invalid_argument(message) {}
};

// ---- Smoothing spline ------------------------------------------------------
//
// The natural cubic spline f with knots at every sample that minimises
//   sum_i (y_i - f(i))^2 + lambda * integral f''(x)^2 dx.
// lambda > 0 weighs smoothness against closeness: near 0 the curve goes
// through every value, very large it becomes the least-squares line. A
// straight line is reproduced for every lambda. Columns of fewer than 3
// values, and lambda not a positive finite number, are refused with
// BadSmoothingParameter. Cost O(n) in time and memory.

// The lambda that minimises the generalised cross-validation score
//   GCV(lambda) = n * RSS(lambda) / (n - tr A(lambda))^2
// (A the matrix that maps the values onto the fitted ones), searched over
// log10 lambda from -3 to 4 log10(n) + 1 (beyond that the curve is the line):
// a grid of whole decades, then Brent's method on the decades either side of
// the best point, to well below 1e-4 of a decade.
double smoothingSplineGcvLambda(const TArray& y);

// GCV(lambda) itself (for inspection and tests). The residuals are squared
// in working units: for a column beyond 2^900 or below 2^-900 those of
// scaling.h, and for a column whose spread about its mean lies beyond 2^250
// or below 2^-250 in units of a power of two near that spread (so 1e160 or
// 1e-200 times a column scores as the column itself, up to a power of four).
double smoothingSplineGcvScore(const TArray& y, double lambda);

// Values and slopes at x = 0 .. n-1. With no lambda it is chosen by GCV; the
// lambda used is returned.
double smoothingSpline(const TArray& y, std::optional<double> lambda, LsmResult& r);
LsmResult smoothingSpline(const TArray& y, double lambda);

// The pieces of the curve in the layout of the interpolating spline (piece i
// from knot i-1 to knot i, scale as there), so F3 and F3p evaluate it.
double smoothingSplineCoefficients(const TArray& y, std::optional<double> lambda, SplineCoefficients& s);

// The curve and its slope at the spline's 50 samples per interval,
// u = (k + 1) / 50 (sampleAbscissa), as spline() gives them for the
// interpolating spline. Returns the lambda used.
double smoothingSplineSamples(const TArray& y, std::optional<double> lambda, SplineResult& r);

// ---- Savitzky-Golay --------------------------------------------------------
//
// Each value and its slope from the least-squares polynomial of degree
// `order` over the `window` samples centred on it; the first and last
// window / 2 samples from the polynomial fitted to the first and last window.
// window is odd, 3 <= window <= n; 0 <= order < window and order <= 6;
// anything else is refused with BadSmoothingParameter. A polynomial of degree
// <= order is reproduced with its derivative. Cost O(n * window).
inline constexpr int kSavgolMaxOrder = 6;

void savgol(const TArray& y, int window, int order, LsmResult& r);
LsmResult savgol(const TArray& y, int window, int order);

}  // namespace core
