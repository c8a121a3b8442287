#include "core/spline.h"

#include "core/abscissa.h"
#include "core/arrays.h"
#include "core/scaling.h"

namespace core {

void System_3D(const TArray& a, TArray& b, const TArray& c, TArray& d)
{
    const std::size_t L = a.size();
    if (L < 3)
        return;
    for (std::size_t i = 2; i + 2 <= L; ++i) {
        b[i] = b[i] - c[i - 1] * a[i] / b[i - 1];
        d[i] = d[i] - d[i - 1] * a[i] / b[i - 1];
    }
    d[L - 2] = d[L - 2] / b[L - 2];
    for (std::size_t i = L - 2; i-- > 1;)
        d[i] = (d[i] - d[i + 1] * c[i]) / b[i];
}

void SetSystem3D(const TArray& y, SplineCoefficients& s)
{
    const std::size_t N = y.size();
    // The system's four arrays live in the coefficient arrays, each in the one
    // that step 5 overwrites after the solve: sub-diagonal in a, diagonal in b,
    // super-diagonal in d, right-hand side in c (the solution is c itself).
    // The differences are taken in the column's working units (y_k * inverse,
    // exact: a power of two, and 1 for every ordinary column); a keeps the
    // values themselves.
    const ColumnScale unit = columnScale(y);
    const double inv = unit.inverse;
    s.scale = unit.scale;
    TArray& alpha = s.a;
    TArray& beta = s.b;
    TArray& rho = s.c;
    TArray& gamma = s.d;
    for (TArray* v : {&alpha, &beta, &rho, &gamma}) {
        resizeForOverwrite(*v, N);
        if (N > 0) {
            (*v)[0] = 0.0;
            (*v)[N - 1] = 0.0;
        }
    }
    for (std::size_t i = 1; i + 1 < N; ++i) {
        alpha[i] = 1.0 / 3.0;
        beta[i] = 4.0 / 3.0;
        gamma[i] = 1.0 / 3.0;
        rho[i] = (y[i + 1] * inv - y[i] * inv) - (y[i] * inv - y[i - 1] * inv);
    }
    if (N >= 3)
        System_3D(alpha, beta, gamma, rho);
    // Natural ends: c_0 = c_{N-1} = 0, which rho already holds.
    TArray& c = s.c;
    for (std::size_t i = 1; i < N; ++i) {
        s.a[i] = y[i];
        s.d[i] = (c[i] - c[i - 1]) / 3.0;
        s.b[i] = ((y[i] * inv - y[i - 1] * inv) + c[i - 1] / 3.0) + (2.0 * c[i]) / 3.0;
    }
}

SplineCoefficients SetSystem3D(const TArray& y)
{
    SplineCoefficients s;
    SetSystem3D(y, s);
    return s;
}

namespace {
// The piece of interval i at t = u - i, in the order F3 and F3p define.
inline double pieceValue(double a, double b, double c, double d, double t, double t2, double t3)
{
    return t3 * d + t2 * c + t * b + a;
}
inline double pieceSlope(double b, double c, double d, double t, double t2)
{
    return t2 * (3.0 * d) + (2.0 * c) * t + b;
}
}  // namespace

double F3(const SplineCoefficients& s, std::size_t i, double u)
{
    const double t = u - static_cast<double>(i);
    if (s.scale == 1.0)
        return pieceValue(s.a[i], s.b[i], s.c[i], s.d[i], t, t * t, t * t * t);
    // In working units, but the knot is its value itself (which the working
    // units may not hold when it is tiny beside the column's largest).
    if (t == 0.0)
        return s.a[i];
    return scaledBack(pieceValue(s.a[i] / s.scale, s.b[i], s.c[i], s.d[i], t, t * t, t * t * t), s.scale);
}

double F3p(const SplineCoefficients& s, std::size_t i, double u)
{
    const double t = u - static_cast<double>(i);
    if (s.scale == 1.0)
        return pieceSlope(s.b[i], s.c[i], s.d[i], t, t * t);
    return scaledBack(pieceSlope(s.b[i], s.c[i], s.d[i], t, t * t), s.scale);
}

void sampleIntervals(const SplineCoefficients& s, std::size_t first, std::size_t end, double* values, double* derivs)
{
    // The offsets t = u - i of the 50 samples are the same for every interval
    // whose left knot i - 1 lies in the same binade [2^e, 2^(e+1)): the integer
    // i - 1 is a multiple of both rounding grids there, so rounding u depends only
    // on s * 0.02 and e. They (and their squares and cubes) are therefore formed
    // once per binade (and at the block's first interval), from sampleAbscissa
    // itself, and every sample equals F3(i, sampleAbscissa(i, step)) and
    // F3p(...) to the last bit.
    constexpr int S = kSamplesPerInterval;
    double t[S], t2[S], t3[S];
    const double scale = s.scale;
    const bool scaled = scale != 1.0;
    for (std::size_t i = first; i < end; ++i) {
        const std::size_t left = i - 1;
        if (i == first || (left & (left - 1)) == 0) {  // 0 or a power of two: a new binade
            for (int k = 0; k < S; ++k) {
                t[k] = sampleAbscissa(i, k + 1) - static_cast<double>(i);
                t2[k] = t[k] * t[k];
                t3[k] = t2[k] * t[k];
            }
        }
        const double a = s.a[i], b = s.b[i], c = s.c[i], d = s.d[i];
        double* __restrict v = values + (i - first) * S;
        double* __restrict dv = derivs + (i - first) * S;
        if (!scaled) {
            for (int k = 0; k < S; ++k) {
                v[k] = pieceValue(a, b, c, d, t[k], t2[k], t3[k]);
                dv[k] = pieceSlope(b, c, d, t[k], t2[k]);
            }
        } else {  // as F3 and F3p compute it
            const double aw = a / scale;
            for (int k = 0; k < S; ++k) {
                v[k] = scaledBack(pieceValue(aw, b, c, d, t[k], t2[k], t3[k]), scale);
                dv[k] = scaledBack(pieceSlope(b, c, d, t[k], t2[k]), scale);
            }
            v[S - 1] = a;  // step 50 is the knot (t = 0)
        }
    }
}

void spline(const TArray& y, SplineResult& r, SplineCoefficients& s)
{
    const std::size_t N = y.size();
    if (N < 2) {
        r.values.clear();
        r.derivs.clear();
        r.valuesMax = 0.0;
        r.derivsMax = 0.0;
        return;
    }
    SetSystem3D(y, s);
    const std::size_t count = static_cast<std::size_t>(kSamplesPerInterval) * (N - 1);
    resizeForOverwrite(r.values, count);
    resizeForOverwrite(r.derivs, count);
    sampleIntervals(s, 1, N, r.values.data(), r.derivs.data());
    r.valuesMax = Maxa(r.values, count);
    r.derivsMax = Maxa(r.derivs, count);
}

// ---- knots at any abscissa -----------------------------------------------------
//
// In units of the mean step, s_k = (x_k - x_0) / h and h_i = s_i - s_{i-1}, the
// second-derivative halves c_i of the natural spline solve
//   h_{i-1}/3 c_{i-1} + 2 (h_{i-1} + h_i)/3 c_i + h_i/3 c_{i+1} = D_i - D_{i-1},
// D_i = (y_{i+1} - y_i) / h_i, which is the system above when every h_i is 1;
// then on piece i (t = s - s_i in [-h_i, 0]) d_i = (c_i - c_{i-1}) / (3 h_i) and
// b_i = D_{i-1} + (2 c_i + c_{i-1}) h_i / 3.

double splineSampleAbscissa(std::span<const double> x, std::size_t k)
{
    const std::size_t i = k / kSamplesPerInterval + 1;
    const int step = static_cast<int>(k % kSamplesPerInterval) + 1;
    if (step == kSamplesPerInterval)
        return x[i];
    return x[i - 1] + (x[i] - x[i - 1]) * (static_cast<double>(step) / kSamplesPerInterval);
}

void spline(const TArray& y, std::span<const double> x, SplineResult& r, SplineCoefficients& s)
{
    const std::size_t N = y.size();
    checkAbscissa(x, N);
    if (N < 2) {
        r.values.clear();
        r.derivs.clear();
        r.valuesMax = 0.0;
        r.derivsMax = 0.0;
        return;
    }
    const double mean = meanStep(x);
    const double perStep = 1.0 / mean;
    const ColumnScale unit = columnScale(y);
    const double inv = unit.inverse;
    s.scale = unit.scale;
    TArray& alpha = s.a;
    TArray& beta = s.b;
    TArray& rho = s.c;
    TArray& gamma = s.d;
    for (TArray* v : {&alpha, &beta, &rho, &gamma}) {
        resizeForOverwrite(*v, N);
        (*v)[0] = 0.0;
        (*v)[N - 1] = 0.0;
    }
    // h_i and D_i of interval i (from knot i-1 to i), i = 1 .. N-1.
    auto stepOf = [&](std::size_t i) { return (x[i] - x[i - 1]) * perStep; };
    auto slopeOf = [&](std::size_t i, double h) { return (y[i] * inv - y[i - 1] * inv) / h; };
    for (std::size_t i = 1; i + 1 < N; ++i) {
        const double hl = stepOf(i), hr = stepOf(i + 1);
        alpha[i] = hl / 3.0;
        beta[i] = 2.0 * (hl + hr) / 3.0;
        gamma[i] = hr / 3.0;
        rho[i] = slopeOf(i + 1, hr) - slopeOf(i, hl);
    }
    if (N >= 3)
        System_3D(alpha, beta, gamma, rho);
    TArray& c = s.c;
    for (std::size_t i = 1; i < N; ++i) {
        const double h = stepOf(i);
        s.a[i] = y[i];
        s.d[i] = (c[i] - c[i - 1]) / (3.0 * h);
        s.b[i] = slopeOf(i, h) + (2.0 * c[i] + c[i - 1]) * h / 3.0;
    }

    constexpr int S = kSamplesPerInterval;
    // Each sample is taken at its abscissa as splineSampleAbscissa gives it
    // (x_{i-1} + (x_i - x_{i-1}) step / 50, rounded), so that the point drawn
    // lies on the curve: t = (u - x_i) / h, exact as a difference of
    // neighbours.
    double fraction[S];
    for (int k = 0; k < S; ++k)
        fraction[k] = static_cast<double>(k + 1) / S;
    const std::size_t count = static_cast<std::size_t>(S) * (N - 1);
    resizeForOverwrite(r.values, count);
    resizeForOverwrite(r.derivs, count);
    double* __restrict values = r.values.data();
    double* __restrict derivs = r.derivs.data();
    const bool scaled = unit.scaled();
    for (std::size_t i = 1; i < N; ++i) {
        const double x0 = x[i - 1], x1 = x[i], span = x1 - x0;
        const double a = scaled ? s.a[i] * inv : s.a[i], b = s.b[i], cc = s.c[i], d = s.d[i];
        // The slope per unit of x: per step, divided by the mean step.
        const double b1 = b * perStep, c2 = 2.0 * cc * perStep, d3 = 3.0 * d * perStep;
        double* __restrict v = values + (i - 1) * S;
        double* __restrict dv = derivs + (i - 1) * S;
        for (int k = 0; k < S; ++k) {
            const double u = x0 + span * fraction[k];
            const double t = (u - x1) * perStep;
            const double t2 = t * t;
            v[k] = t2 * t * d + t2 * cc + t * b + a;
            dv[k] = t2 * d3 + c2 * t + b1;
        }
        if (scaled) {
            for (int k = 0; k < S; ++k) {
                v[k] = scaledBack(v[k], s.scale);
                dv[k] = scaledBack(dv[k], s.scale);
            }
        }
        // Step 50 is the knot itself.
        v[S - 1] = s.a[i];
        dv[S - 1] = scaled ? scaledBack(b1, s.scale) : b1;
    }
    r.valuesMax = Maxa(r.values, count);
    r.derivsMax = Maxa(r.derivs, count);
}

void spline(const TArray& y, SplineResult& r)
{
    SplineCoefficients s;
    spline(y, r, s);
}

SplineResult spline(const TArray& y)
{
    SplineResult r;
    spline(y, r);
    return r;
}

}  // namespace core
