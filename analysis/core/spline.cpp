/*
 * Computes the spline in two stages: SetSystem3D solves for the coefficients of every piece, then
 * spline samples the pieces through F3 and F3p. The unknowns are the quadratic coefficients c,
 * from which b and d follow directly. Pieces are numbered by their right knot, so index 0 of the
 * coefficient arrays stands for no piece.
 */
#include "spline.h"

namespace core {

// Overwrites b and d, so the caller must not need either afterwards. Every pivot must be nonzero;
// the 4/3 diagonal from SetSystem3D outweighs its neighbours' 2/3 and ensures that.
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
    // The decrement happens in the test, so the body sees L - 3 down to 1 and the unsigned index
    // does not wrap.
    for (std::size_t i = L - 2; i-- > 1;)
        d[i] = (d[i] - d[i + 1] * c[i]) / b[i];
}

SplineCoefficients SetSystem3D(const TArray& y)
{
    const std::size_t N = y.size();
    SplineCoefficients s;
    s.a.assign(N, 0.0);
    s.b.assign(N, 0.0);
    s.c.assign(N, 0.0);
    s.d.assign(N, 0.0);
    TArray alpha(N, 0.0), beta(N, 0.0), gamma(N, 0.0), rho(N, 0.0);
    for (std::size_t i = 1; i + 1 < N; ++i) {
        alpha[i] = 1.0 / 3.0;
        beta[i] = 4.0 / 3.0;
        gamma[i] = 1.0 / 3.0;
        // The second difference of y. For y = 0, 1, 0 it is -2, and c_1 = -2 / (4/3) = -1.5.
        rho[i] = (y[i + 1] - y[i]) - (y[i] - y[i - 1]);
    }
    if (N >= 3)
        System_3D(alpha, beta, gamma, rho);
    // c stays 0 at both end knots, which is the natural condition of no curvature there. With two
    // values no c is solved and the piece is a straight line.
    for (std::size_t i = 1; i + 1 < N; ++i)
        s.c[i] = rho[i];
    for (std::size_t i = 1; i < N; ++i) {
        s.a[i] = y[i];
        s.d[i] = (s.c[i] - s.c[i - 1]) / 3.0;
        s.b[i] = ((y[i] - y[i - 1]) + s.c[i - 1] / 3.0) + (2.0 * s.c[i]) / 3.0;
    }
    return s;
}

double F3(const SplineCoefficients& s, std::size_t i, double u)
{
    // t runs from -1 at the left knot to 0 at the right one, where the result is a_i = y[i].
    const double t = u - static_cast<double>(i);
    return t * t * t * s.d[i] + t * t * s.c[i] + t * s.b[i] + s.a[i];
}

double F3p(const SplineCoefficients& s, std::size_t i, double u)
{
    const double t = u - static_cast<double>(i);
    return t * t * (3.0 * s.d[i]) + (2.0 * s.c[i]) * t + s.b[i];
}

SplineResult spline(const TArray& y)
{
    SplineResult r;
    const std::size_t N = y.size();
    if (N < 2)
        return r;
    const SplineCoefficients s = SetSystem3D(y);
    const std::size_t count = kSamplesPerInterval * (N - 1);
    r.values.resize(count);
    r.derivs.resize(count);
    std::size_t k = 0;
    for (std::size_t i = 1; i < N; ++i) {
        // Steps start at 1, so knot 0 is not sampled, while each piece's right knot is: three
        // values give 100 samples, from u = 0.02 to u = 2.
        for (int step = 1; step <= kSamplesPerInterval; ++step, ++k) {
            // u = step * 0.02 + (i - 1), formed in wider precision and rounded once.
            const long double wide = static_cast<long double>(step) * static_cast<long double>(0.02) +
                                     static_cast<long double>(i - 1);
            const double u = static_cast<double>(wide);
            r.values[k] = F3(s, i, u);
            r.derivs[k] = F3p(s, i, u);
        }
    }
    r.valuesMax = Maxa(r.values, count);
    r.derivsMax = Maxa(r.derivs, count);
    return r;
}

}  // namespace core
