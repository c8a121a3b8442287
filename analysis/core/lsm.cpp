/*
 * Fits one polynomial to the whole column by least squares and evaluates it and its derivative at
 * every index. The normal equations are built in a Legendre basis on [-1, 1], whose terms are
 * nearly orthogonal over many even steps; raw powers of the index would make the system badly
 * conditioned. A second pass over the data evaluates the solution.
 */
#include "lsm.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>

namespace core {

namespace {
constexpr int kMaxDegree = 10;

// Legendre polynomials P_0 .. P_d at t, by the three-term recurrence.
inline void legendre(double t, int d, double* p)
{
    p[0] = 1.0;
    if (d >= 1)
        p[1] = t;
    // For example P_2 at t = 0.5 is (3 * 0.5 * 0.5 - 1) / 2 = -0.125.
    for (int j = 1; j < d; ++j)
        p[j + 1] = ((2 * j + 1) * t * p[j] - j * p[j - 1]) / (j + 1);
}

// Derivatives dP_j/dt from the values: P'_{j+1} = P'_{j-1} + (2j + 1) P_j.
inline void legendreDerivs(const double* p, int d, double* dp)
{
    dp[0] = 0.0;
    if (d >= 1)
        dp[1] = 1.0;
    for (int j = 1; j < d; ++j)
        dp[j + 1] = dp[j - 1] + (2 * j + 1) * p[j];
}
}  // namespace

LsmResult mnk(const TArray& y, int m)
{
    LsmResult r;
    const std::size_t n = y.size();
    if (n == 0)
        return r;
    // A single value is returned as it is, with slope 0; the scaling below would divide by n - 1 =
    // 0.
    if (n == 1) {
        r.values = y;
        r.derivs.assign(1, 0.0);
        r.valuesMax = Maxa(r.values, 1);
        r.derivsMax = 0.0;
        return r;
    }
    m = std::clamp(m, 1, kMaxDegree);
    // n points determine at most degree n - 1, so 3 values with m = 7 are fitted with degree 2.
    const int d = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(m), n - 1));
    const int size = d + 1;

    // The abscissa 0 .. n-1 scaled onto [-1, 1]: t = k * h - 1.
    const double h = 2.0 / static_cast<double>(n - 1);
    Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(size, size);
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(size);
    std::array<double, kMaxDegree + 1> p{};
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) * h - 1.0;
        legendre(t, d, p.data());
        for (int i = 0; i < size; ++i) {
            rhs[i] += y[k] * p[i];
            // Only the upper triangle is summed; the matrix is symmetric and the lower half is
            // mirrored afterwards.
            for (int j = i; j < size; ++j)
                gram(i, j) += p[i] * p[j];
        }
    }
    for (int i = 0; i < size; ++i)
        for (int j = 0; j < i; ++j)
            gram(i, j) = gram(j, i);
    const Eigen::VectorXd coef = gram.colPivHouseholderQr().solve(rhs);

    r.values.resize(n);
    r.derivs.resize(n);
    std::array<double, kMaxDegree + 1> dp{};
    for (std::size_t k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) * h - 1.0;
        legendre(t, d, p.data());
        legendreDerivs(p.data(), d, dp.data());
        double v = 0.0, dv = 0.0;
        for (int j = 0; j < size; ++j) {
            v += coef[j] * p[j];
            dv += coef[j] * dp[j];
        }
        r.values[k] = v;
        // The chain rule turns d/dt into d/dk, as dt/dk = h; with 5 values h is 0.5.
        r.derivs[k] = dv * h;  // per unit of the raw index
    }
    r.valuesMax = Maxa(r.values, n);
    r.derivsMax = Maxa(r.derivs, n);
    return r;
}

}  // namespace core
