#include "core/lsm.h"

#include "core/abscissa.h"
#include "core/arrays.h"
#include "core/scaling.h"

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

// The fit works in the basis of the discrete orthogonal (Gram) polynomials of the
// abscissa 0 .. n-1 scaled onto [-1, 1]: t_k = (2k - (n-1)) / (n-1). They are the
// discrete counterpart of Legendre's polynomials and obey the three-term recurrence
//   (j+1) Q_{j+1}(t) = (2j+1) t Q_j(t) - j (n^2 - j^2) / (n-1)^2 Q_{j-1}(t),
// with Q_0 = 1, Q_1 = t, and are exactly orthogonal over the n points, with
//   sum_k Q_j(t_k)^2 = n / (2j+1) * prod_{i=1..j} (n^2 - i^2) / (n-1)^2.
// So the normal equations of the fit are diagonal with known entries and perfectly
// conditioned; only the projections sum_k y_k Q_j(t_k) are accumulated. The same
// polynomial is then evaluated, with its derivative, by the recurrence again.
//
// Both passes run over blocks of points with the degree loop outside and the point
// loop inside, so the inner loops are plain element-wise arithmetic the compiler
// vectorises; the projections are summed in one partial sum per lane of the block,
// which also keeps the rounding of a million-term sum small.
//
// The fit is made to the column around its mean, r_k = y_k - mean, and the mean is
// added back to the values: a column far from zero with a small variation keeps
// that variation (and its slope) instead of losing it in the rounding of sums of
// the large values. A column near the largest double (or of subnormals) is first
// taken in units of a power of two near its largest magnitude (see scaling.h).

namespace core {

namespace {
constexpr int kMaxDegree = 10;
constexpr std::size_t kBlock = 128;

// A basis of polynomials by its three-term recurrence, Q_0 = 1, Q_1 = t,
// Q_{j+1} = alpha_j t Q_j - beta_j Q_{j-1}; the numbers are the Gram
// polynomials' (makeRecurrence) or Legendre's (legendreRecurrence).
struct Recurrence {
    int degree = 0;
    std::array<double, kMaxDegree + 1> alpha{};  // (2j+1)/(j+1)
    std::array<double, kMaxDegree + 1> beta{};   // j (n^2 - j^2) / ((j+1) (n-1)^2); Legendre's j/(j+1)
    std::array<double, kMaxDegree + 1> norm{};   // sum_k Q_j(t_k)^2 (Gram's only)
};

Recurrence makeRecurrence(std::size_t n, int degree)
{
    Recurrence r;
    r.degree = degree;
    const double nn = static_cast<double>(n);
    const double span2 = (nn - 1.0) * (nn - 1.0);
    double product = 1.0;
    for (int j = 0; j <= degree; ++j) {
        const double jj = j;
        r.alpha[j] = (2.0 * jj + 1.0) / (jj + 1.0);
        r.beta[j] = jj * ((nn * nn - jj * jj) / span2) / (jj + 1.0);
        if (j > 0)
            product *= (nn * nn - jj * jj) / span2;
        r.norm[j] = nn / (2.0 * jj + 1.0) * product;
    }
    return r;
}

// The abscissa of the points start .. start+len-1 on [-1, 1]. The numerator is an
// exact integer in double, so t_{n-1-k} = -t_k holds exactly.
inline void abscissa(std::size_t start, std::size_t len, std::size_t n, double inv, double* t)
{
    const double base = 2.0 * static_cast<double>(start) - static_cast<double>(n - 1);
    for (std::size_t k = 0; k < len; ++k)
        t[k] = (base + 2.0 * static_cast<double>(k)) * inv;
}

struct Projections {
    std::array<double, kMaxDegree + 1> sum{};       // sum_k r_k Q_j(t_k)
    std::array<double, kMaxDegree + 1> magnitude{}; // sum_k |r_k Q_j(t_k)|
};

// The mean of y_k * unit, summed in lanes.
double scaledMean(const TArray& y, double unit)
{
    constexpr std::size_t kLanes = 8;
    double lane[kLanes] = {};
    const std::size_t n = y.size();
    std::size_t k = 0;
    for (; k + kLanes <= n; k += kLanes)
        for (std::size_t j = 0; j < kLanes; ++j)
            lane[j] += y[k + j] * unit;
    for (; k < n; ++k)
        lane[0] += y[k] * unit;
    const double sum = ((lane[0] + lane[4]) + (lane[2] + lane[6])) + ((lane[1] + lane[5]) + (lane[3] + lane[7]));
    return sum / static_cast<double>(n);
}

// Sums r_k Q_j(t_k) over all points, j = 0 .. degree, with the sums of the terms'
// magnitudes, which bound the rounding error of each sum; r_k = y_k * unit - center.
Projections projections(const TArray& y, const Recurrence& rec, double unit, double center)
{
    const std::size_t n = y.size();
    const int d = rec.degree;
    const double inv = 1.0 / static_cast<double>(n - 1);
    alignas(64) double lanes[kMaxDegree + 1][kBlock] = {};
    alignas(64) double sizes[kMaxDegree + 1][kBlock] = {};
    alignas(64) double t[kBlock], qa[kBlock], qb[kBlock], qc[kBlock], yk[kBlock];
    for (std::size_t start = 0; start < n; start += kBlock) {
        const std::size_t len = std::min(kBlock, n - start);
        const double* __restrict raw = y.data() + start;
        for (std::size_t k = 0; k < len; ++k)
            yk[k] = raw[k] * unit - center;
        abscissa(start, len, n, inv, t);
        for (std::size_t k = 0; k < len; ++k) {
            lanes[0][k] += yk[k];
            lanes[1][k] += yk[k] * t[k];
            sizes[0][k] += std::fabs(yk[k]);
            sizes[1][k] += std::fabs(yk[k] * t[k]);
        }
        double* __restrict prev = qa;
        double* __restrict cur = qb;
        double* __restrict next = qc;
        for (std::size_t k = 0; k < len; ++k) {
            prev[k] = 1.0;
            cur[k] = t[k];
        }
        for (int j = 1; j < d; ++j) {
            const double a = rec.alpha[j], b = rec.beta[j];
            double* __restrict lane = lanes[j + 1];
            double* __restrict size = sizes[j + 1];
            for (std::size_t k = 0; k < len; ++k) {
                const double q = a * t[k] * cur[k] - b * prev[k];
                next[k] = q;
                lane[k] += yk[k] * q;
                size[k] += std::fabs(yk[k] * q);
            }
            double* const spare = prev;
            prev = cur;
            cur = next;
            next = spare;
        }
    }
    Projections p;
    for (int j = 0; j <= d; ++j) {
        // Pairwise over the lanes.
        double* lane = lanes[j];
        double* size = sizes[j];
        for (std::size_t width = kBlock / 2; width >= 1; width /= 2)
            for (std::size_t k = 0; k < width; ++k) {
                lane[k] += lane[k + width];
                size[k] += size[k + width];
            }
        p.sum[j] = lane[0];
        p.magnitude[j] = size[0];
    }
    return p;
}

// A projection no larger than the rounding error of its own sum (and of the basis
// values in it) is zero as far as the data can tell: a constant column has no
// slope, not a slope of rounding noise that the views would scale up to +-1.
constexpr double kNoiseFactor = 64.0 * std::numeric_limits<double>::epsilon();

double beyondNoise(double sum, double magnitude)
{
    return std::fabs(sum) <= kNoiseFactor * magnitude ? 0.0 : sum;
}

// The series sum_j coef_j Q_j(t) of a basis that the three-term recurrence
// rec gives (Q_0 = 1, Q_1 = t, Q_{j+1} = alpha_j t Q_j - beta_j Q_{j-1}) and
// its derivative in t, over blocks of Block points: abscissaOf(start, len, t)
// gives the block's t, and put(start, len, v, dv) takes its series and
// derivatives. Both fits evaluate their polynomial so.
template <std::size_t Block, class Abscissa, class Put>
void evaluateSeries(const Eigen::VectorXd& coef, const Recurrence& rec, std::size_t n, Abscissa abscissaOf,
                    Put put)
{
    const int d = rec.degree;
    alignas(64) double t[Block], qa[Block], qb[Block], qc[Block], pa[Block], pb[Block], pc[Block], v[Block],
        dv[Block];
    for (std::size_t start = 0; start < n; start += Block) {
        const std::size_t len = std::min(Block, n - start);
        abscissaOf(start, len, t);
        double* __restrict prev = qa;
        double* __restrict cur = qb;
        double* __restrict next = qc;
        double* __restrict dprev = pa;
        double* __restrict dcur = pb;
        double* __restrict dnext = pc;
        const double c0 = coef[0], c1 = coef[1];
        for (std::size_t k = 0; k < len; ++k) {
            prev[k] = 1.0;
            cur[k] = t[k];
            dprev[k] = 0.0;
            dcur[k] = 1.0;
            v[k] = c0 + c1 * t[k];
            dv[k] = c1;
        }
        for (int j = 1; j < d; ++j) {
            const double a = rec.alpha[j], b = rec.beta[j], c = coef[j + 1];
            for (std::size_t k = 0; k < len; ++k) {
                const double q = a * t[k] * cur[k] - b * prev[k];
                const double dq = a * (cur[k] + t[k] * dcur[k]) - b * dprev[k];
                next[k] = q;
                dnext[k] = dq;
                v[k] += c * q;
                dv[k] += c * dq;
            }
            double* const spare = prev;
            prev = cur;
            cur = next;
            next = spare;
            double* const dspare = dprev;
            dprev = dcur;
            dcur = dnext;
            dnext = dspare;
        }
        put(start, len, static_cast<const double*>(v), static_cast<const double*>(dv));
    }
}

// values[k] = (center + sum_j coef_j Q_j(t_k)) * scale;
// derivs[k] = sum_j coef_j Q_j'(t_k) * dt/dk * scale.
void evaluate(const Eigen::VectorXd& coef, const Recurrence& rec, std::size_t n, double center,
              const ColumnScale& unit, double* values, double* derivs)
{
    const double inv = 1.0 / static_cast<double>(n - 1);
    const double slope = 2.0 * inv;  // dt/dk
    evaluateSeries<kBlock>(
        coef, rec, n, [&](std::size_t start, std::size_t len, double* t) { abscissa(start, len, n, inv, t); },
        [&](std::size_t start, std::size_t len, const double* v, const double* dv) {
            double* __restrict outV = values + start;
            double* __restrict outD = derivs + start;
            if (!unit.scaled()) {
                for (std::size_t k = 0; k < len; ++k) {
                    outV[k] = v[k] + center;
                    outD[k] = dv[k] * slope;
                }
            } else {
                for (std::size_t k = 0; k < len; ++k) {
                    outV[k] = scaledBack(v[k] + center, unit.scale);
                    outD[k] = scaledBack(dv[k] * slope, unit.scale);
                }
            }
        });
}

// A column of one value (or none) is its own curve, with no slope: true when
// r holds it so.
bool ownCurve(const TArray& y, LsmResult& r)
{
    const std::size_t n = y.size();
    r.valuesMax = 0.0;
    r.derivsMax = 0.0;
    if (n > 1)
        return false;
    r.values.assign(y.begin(), y.end());
    r.derivs.assign(n, 0.0);
    r.valuesMax = Maxa(r.values, n);
    return true;
}

// The degree of a fit to n > 1 values: m held to 1 .. kMaxDegree and below n.
int fitDegree(int m, std::size_t n)
{
    m = std::clamp(m, 1, kMaxDegree);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(m), n - 1));
}
}  // namespace

void mnk(const TArray& y, int m, LsmResult& r)
{
    if (ownCurve(y, r))
        return;
    const std::size_t n = y.size();
    const int d = fitDegree(m, n);
    const Recurrence rec = makeRecurrence(n, d);

    const ColumnScale unit = columnScale(y);
    const double center = scaledMean(y, unit.inverse);

    // Normal equations G c = b of the orthogonal basis: G is diagonal.
    const Projections p = projections(y, rec, unit.inverse, center);
    Eigen::VectorXd rhs(d + 1), gram(d + 1);
    for (int j = 0; j <= d; ++j) {
        rhs[j] = beyondNoise(p.sum[j], p.magnitude[j]);
        gram[j] = rec.norm[j];
    }
    const Eigen::VectorXd coef = gram.asDiagonal().inverse() * rhs;

    resizeForOverwrite(r.values, n);
    resizeForOverwrite(r.derivs, n);
    evaluate(coef, rec, n, center, unit, r.values.data(), r.derivs.data());
    r.valuesMax = Maxa(r.values, n);
    r.derivsMax = Maxa(r.derivs, n);
}

// ---- uneven abscissa ---------------------------------------------------------
//
// On samples at arbitrary x the Gram polynomials are not known in closed form,
// so the fit uses Legendre's polynomials P_j of t = (2x - (x_0 + x_{n-1})) /
// (x_{n-1} - x_0), with (j+1) P_{j+1} = (2j+1) t P_j - j P_{j-1}. For samples
// spread over the span their sums of products are close to the diagonal
// n / (2j+1), so the normal equations G c = b are well conditioned; they are
// accumulated in lanes over blocks as above and solved by Eigen's LDLT. When
// the samples crowd so that G is not well conditioned, one step of iterative
// refinement (the residual projected and solved again) brings the solution back
// to the accuracy of a QR solve.
namespace {

constexpr std::size_t kUnevenBlock = 32;
constexpr int kPairs = (kMaxDegree + 1) * (kMaxDegree + 2) / 2;

// t_k for samples start .. start+len-1.
inline void scaledAbscissa(const double* x, std::size_t start, std::size_t len, double first, double last,
                           double inv, double* t)
{
    for (std::size_t k = 0; k < len; ++k) {
        const double xk = x[start + k];
        t[k] = ((xk - first) - (last - xk)) * inv;
    }
}

// Legendre's recurrence: (j+1) P_{j+1} = (2j+1) t P_j - j P_{j-1}.
Recurrence legendreRecurrence(int degree)
{
    Recurrence r;
    r.degree = degree;
    for (int j = 0; j <= degree; ++j) {
        r.alpha[j] = (2.0 * j + 1.0) / (j + 1.0);
        r.beta[j] = static_cast<double>(j) / (j + 1.0);
    }
    return r;
}

// The Legendre values P_0 .. P_d at the block's t.
inline void legendre(const double* t, std::size_t len, const Recurrence& rec, double (*q)[kUnevenBlock])
{
    for (std::size_t k = 0; k < len; ++k) {
        q[0][k] = 1.0;
        q[1][k] = t[k];
    }
    for (int j = 1; j < rec.degree; ++j) {
        const double a = rec.alpha[j], b = rec.beta[j];
        const double* __restrict cur = q[j];
        const double* __restrict prev = q[j - 1];
        double* __restrict next = q[j + 1];
        for (std::size_t k = 0; k < len; ++k)
            next[k] = a * t[k] * cur[k] - b * prev[k];
    }
}

struct UnevenSums {
    Eigen::MatrixXd gram;
    Eigen::VectorXd rhs, magnitude;
};

// G = sum P_j P_l and b = sum r_k P_j with r_k = values[k] (already centred),
// and sum |r_k P_j|, over all samples. With gramToo false only b.
UnevenSums unevenSums(const double* r, const double* x, std::size_t n, const Recurrence& rec, bool gramToo)
{
    const int d = rec.degree;
    const double first = x[0], last = x[n - 1], inv = 1.0 / (last - first);
    alignas(64) double pairLanes[kPairs][kUnevenBlock] = {};
    alignas(64) double rhsLanes[kMaxDegree + 1][kUnevenBlock] = {};
    alignas(64) double sizeLanes[kMaxDegree + 1][kUnevenBlock] = {};
    alignas(64) double q[kMaxDegree + 1][kUnevenBlock];
    alignas(64) double t[kUnevenBlock];
    for (std::size_t start = 0; start < n; start += kUnevenBlock) {
        const std::size_t len = std::min(kUnevenBlock, n - start);
        scaledAbscissa(x, start, len, first, last, inv, t);
        legendre(t, len, rec, q);
        const double* __restrict rk = r + start;
        for (int j = 0; j <= d; ++j) {
            double* __restrict lane = rhsLanes[j];
            double* __restrict size = sizeLanes[j];
            const double* __restrict qj = q[j];
            for (std::size_t k = 0; k < len; ++k) {
                const double p = rk[k] * qj[k];
                lane[k] += p;
                size[k] += std::fabs(p);
            }
        }
        if (!gramToo)
            continue;
        int pair = 0;
        for (int j = 0; j <= d; ++j)
            for (int l = j; l <= d; ++l, ++pair) {
                double* __restrict lane = pairLanes[pair];
                const double* __restrict qj = q[j];
                const double* __restrict ql = q[l];
                for (std::size_t k = 0; k < len; ++k)
                    lane[k] += qj[k] * ql[k];
            }
    }
    auto reduce = [](double* lane) {
        for (std::size_t width = kUnevenBlock / 2; width >= 1; width /= 2)
            for (std::size_t k = 0; k < width; ++k)
                lane[k] += lane[k + width];
        return lane[0];
    };
    UnevenSums s;
    s.rhs.resize(d + 1);
    s.magnitude.resize(d + 1);
    for (int j = 0; j <= d; ++j) {
        s.rhs[j] = reduce(rhsLanes[j]);
        s.magnitude[j] = reduce(sizeLanes[j]);
    }
    if (gramToo) {
        s.gram.resize(d + 1, d + 1);
        int pair = 0;
        for (int j = 0; j <= d; ++j)
            for (int l = j; l <= d; ++l, ++pair)
                s.gram(j, l) = s.gram(l, j) = reduce(pairLanes[pair]);
    }
    return s;
}

// values[k] = center + sum_j c_j P_j(t_k) (unscaled), derivs[k] = sum_j c_j
// P_j'(t_k) dt/dx, both in working units.
void evaluateUneven(const Eigen::VectorXd& coef, const Recurrence& rec, const double* x, std::size_t n,
                    double center, double* values, double* derivs)
{
    const double first = x[0], last = x[n - 1], inv = 1.0 / (last - first);
    const double slope = 2.0 * inv;
    evaluateSeries<kUnevenBlock>(
        coef, rec, n,
        [&](std::size_t start, std::size_t len, double* t) { scaledAbscissa(x, start, len, first, last, inv, t); },
        [&](std::size_t start, std::size_t len, const double* v, const double* dv) {
            for (std::size_t k = 0; k < len; ++k) {
                values[start + k] = v[k] + center;
                derivs[start + k] = dv[k] * slope;
            }
        });
}

// The normal equations are refined once beyond this ratio of the largest to
// the smallest pivot of their LDLT (samples spread over the span give about
// 2d + 1).
constexpr double kRefineAbove = 1e4;

}  // namespace

void mnk(const TArray& y, std::span<const double> x, int m, LsmResult& r)
{
    const std::size_t n = y.size();
    checkAbscissa(x, n);
    if (ownCurve(y, r))
        return;
    const int d = fitDegree(m, n);
    const Recurrence rec = legendreRecurrence(d);
    const ColumnScale unit = columnScale(y);
    const double center = scaledMean(y, unit.inverse);

    // The centred values in working units, in the result's values (which the
    // evaluation overwrites), and the residual after the first solve in the
    // derivatives' storage.
    resizeForOverwrite(r.values, n);
    resizeForOverwrite(r.derivs, n);
    double* centred = r.values.data();
    for (std::size_t k = 0; k < n; ++k)
        centred[k] = y[k] * unit.inverse - center;

    UnevenSums sums = unevenSums(centred, x.data(), n, rec, true);
    for (int j = 0; j <= d; ++j)
        sums.rhs[j] = beyondNoise(sums.rhs[j], sums.magnitude[j]);
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(sums.gram);
    Eigen::VectorXd coef = ldlt.solve(sums.rhs);
    const Eigen::VectorXd pivots = ldlt.vectorD().cwiseAbs();
    if (pivots.minCoeff() * kRefineAbove < pivots.maxCoeff() && !sums.rhs.isZero()) {
        // r_k - fit_k, then its projections; the correction is solved alike.
        TArray residual(n);
        {
            TArray fit(n), slope(n);
            evaluateUneven(coef, rec, x.data(), n, 0.0, fit.data(), slope.data());
            for (std::size_t k = 0; k < n; ++k)
                residual[k] = centred[k] - fit[k];
        }
        const UnevenSums correction = unevenSums(residual.data(), x.data(), n, rec, false);
        coef += ldlt.solve(correction.rhs);
    }
    evaluateUneven(coef, rec, x.data(), n, center, r.values.data(), r.derivs.data());
    if (unit.scaled())
        for (std::size_t k = 0; k < n; ++k) {
            r.values[k] = scaledBack(r.values[k], unit.scale);
            r.derivs[k] = scaledBack(r.derivs[k], unit.scale);
        }
    r.valuesMax = Maxa(r.values, n);
    r.derivsMax = Maxa(r.derivs, n);
}

LsmResult mnk(const TArray& y, int m)
{
    LsmResult r;
    mnk(y, m, r);
    return r;
}

}  // namespace core
