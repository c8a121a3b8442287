// Smoothers for noisy columns, with the derivative taken from the same fit:
// the cubic smoothing spline (its weight given or chosen by generalised
// cross-validation) and the Savitzky-Golay filter. Both work on the abscissa
// 0, 1, ..., n-1 and give the result shape of least squares (values and
// derivatives per unit of index at every sample, with their Maxa scales); the
// smoothing spline also gives the 50 samples per interval of the spline.
#pragma once

#include "core/abscissa.h"
#include "core/lsm.h"
#include "core/spline.h"
#include "qvx/qvx.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace core {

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

// The automatic lambda and what it found about the column.
//
// It is GCV's minimum, except on a quantised column: values on a grid of
// steps q (ADC counts, digitized heights, values printed with few digits)
// spanning at least 8 steps. There GCV tends to take a slowly changing
// column's staircase for the signal (on round(20 sin(2 pi k / 1000)) it picks
// 0.24, and the derivative's error is 1.7 times the derivative's size);
// when its fit leaves less than half the residual q^2 / 12 that rounding to
// the grid leaves whatever the curve, lambda is raised to the one whose fit
// leaves exactly q^2 / 12 per value, and the curve no longer follows the
// steps. A given lambda is used as given.
struct SmoothingSplineChoice {
    double lambda = 0.0;       // the lambda used
    double gcvLambda = 0.0;    // GCV's minimum (0 when lambda was given)
    double step = 0.0;         // the grid step q the values lie on; 0: none found
    bool followsSteps = false; // GCV's fit followed the steps: lambda was raised
};
SmoothingSplineChoice smoothingSplineAutomaticLambda(const TArray& y);

// Values and slopes at x = 0 .. n-1. With no lambda it is chosen as
// smoothingSplineAutomaticLambda says; the lambda used is returned, and what
// was found put in report when one is given.
double smoothingSpline(const TArray& y, std::optional<double> lambda, LsmResult& r,
                       SmoothingSplineChoice* report = nullptr);
LsmResult smoothingSpline(const TArray& y, double lambda);

// The same with knots at the abscissa x (abscissa.h): the spline minimises
//   sum_i (y_i - f(s_i))^2 + lambda * integral f''(s)^2 ds
// over s = (x - x_0) / h in units of the mean step h (so an evenly spaced
// record gives the curve above, and lambda means the same at any rate); the
// values at x_k, slopes per unit of x. Every knot has its own factor block,
// so the cost per knot is that of the first knots above, O(n) still (the
// factor is made from both ends at once, which halves the time its chain of
// rotations waits). GCV and its score likewise. With 32,768 knots and more,
// the curve of the lambda chosen is solved in segments of the knots on the
// worker threads (see smoothing_spline.cpp), the same on any number of them.
double smoothingSpline(const TArray& y, std::span<const double> x, std::optional<double> lambda, LsmResult& r,
                       SmoothingSplineChoice* report = nullptr);
// The same always with the factor from both ends on one thread: the
// reference the curve in segments is checked against.
double smoothingSplineFromBothEnds(const TArray& y, std::span<const double> x, std::optional<double> lambda,
                                   LsmResult& r);
double smoothingSplineGcvLambda(const TArray& y, std::span<const double> x);
double smoothingSplineGcvScore(const TArray& y, std::span<const double> x, double lambda);
// The scores of several lambdas, each the one smoothingSplineGcvScore gives
// (to the bit); the search of GCV's minimum scores its grid so, several
// lambdas side by side.
std::vector<double> smoothingSplineGcvScores(const TArray& y, std::span<const double> x,
                                             std::span<const double> lambdas);

// The pieces of the curve in the layout of the interpolating spline (piece i
// from knot i-1 to knot i, scale as there), so F3 and F3p evaluate it.
double smoothingSplineCoefficients(const TArray& y, std::optional<double> lambda, SplineCoefficients& s,
                                   SmoothingSplineChoice* report = nullptr);

// The curve and its slope at the spline's 50 samples per interval,
// u = (k + 1) / 50 (sampleAbscissa), as spline() gives them for the
// interpolating spline. Returns the lambda used.
double smoothingSplineSamples(const TArray& y, std::optional<double> lambda, SplineResult& r,
                              SmoothingSplineChoice* report = nullptr);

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
// The same on the abscissa x (abscissa.h): each window's polynomial fitted on
// its samples' own x, values at x_k and slopes per unit of x. Every window
// has weights of its own, and the sums of a window are those of the one
// before less a sample and plus another, restarted from the window itself
// every few centres so that rounding does not carry: cost O(n * order^2)
// whatever the window (on one thread about 5 times the evenly spaced
// filter's for a window of 21 and order 3, 3 times for 51, on a million
// samples; see savgol.cpp), in pieces on the worker threads (parallel.h), the
// same to the bit on any number of them. Windows where a gap or a crowd of
// times would cost the sliding sums digits are fitted one by one, and those
// whose equations are poorly conditioned by an orthogonal factorisation.
void savgol(const TArray& y, std::span<const double> x, int window, int order, LsmResult& r);
// The same fitting every window in its own coordinate, O(n * window *
// order^2): the reference savgol() on an abscissa is checked against.
void savgolWindowByWindow(const TArray& y, std::span<const double> x, int window, int order, LsmResult& r);

// A window to start from for a column of n values and that order: a fixed
// part of the length, so that a record sampled ten times as densely gets a
// window ten times as long (a fixed window of 21 on 100,000 samples leaves
// the derivative's noise at 34 times the derivative's size on a noisy sine of
// three periods; the proposal, 5,883, at 0.6 %). The part grows with the order,
// which keeps more of a feature over a longer window: n/28 for orders 0 and 1,
// n/25 for 2, n/17 for 3, n/14 for 4, n/11 for 5 and 6 (those that gave the
// smallest derivative errors over sines of 1 to 10 periods per column with
// noise of 1 to 20 %). The window is odd, above the order, at most n and at
// most 20,001 (its cost is n times the window: 20,001 on a million values
// takes about two seconds); 0 when no window fits (n below order + 2, or an
// order outside 0 to 6).
int savgolProposedWindow(std::size_t n, int order);

}  // namespace core
