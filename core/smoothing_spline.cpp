#include "core/abscissa.h"
#include "core/arrays.h"
#include "core/parallel.h"
#include "core/scaling.h"
#include "core/smoothers.h"

#include <boost/math/tools/minima.hpp>
#include <boost/math/tools/roots.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <vector>

// The smoothing spline as a banded least-squares problem in the values and
// slopes at the knots, x_j = (f_j, s_j), j = 0 .. n-1, knots at x = j.
//
// A cubic piece on [j-1, j] with end values and slopes x_{j-1}, x_j has
//   integral f''^2 = e^T P e,  e = x_j - F x_{j-1},  F = [[1, 1], [0, 1]],
//   P = [[12, -6], [-6, 4]] = C^T C,  C = [[2 sqrt 3, -sqrt 3], [0, 1]],
// so the objective sum (y_j - f_j)^2 + lambda integral f''^2 is the squared
// length of the residual of the rows
//   f_j = y_j                                    (one per knot)
//   sqrt(lambda) C (x_j - F x_{j-1}) = 0         (two per interval).
// Its minimiser over C^1 piecewise cubics is the natural cubic smoothing
// spline (which is one of them). The rows are triangularised knot by knot
// with Givens rotations (a square-root information filter): the 2 x 2
// triangle carried from knot to knot holds all the data seen so far about
// x_j, and each knot leaves its final rows [U_j V_j | c_j] of the triangular
// factor, which back substitution solves from the last knot down.
//
// This is the banded (Reinsch) problem written in an orthogonal form. The
// usual form solves (R + lambda Q^T Q) gamma = Q^T y for the second
// derivatives and subtracts lambda Q gamma from y; its matrix has entries of
// size lambda beside eigenvalues of size 1 that carry the smooth part of the
// curve, and the result loses about lambda * 1e-16 of the column's scale
// (3e-5 at lambda = 1e12 on 20,000 samples), while GCV on long columns picks
// lambda of 1e12 and more. Rotations keep every step at the scale of its own
// rows, and the values and slopes come out directly, not as differences.
//
// The fit's sensitivity to its own sample, A_jj = d f_j / d y_j, is the (f, f)
// entry of the covariance (R^T R)^-1 of the triangular factor R. Its diagonal
// blocks follow from the same band by the backward recursion
//   S_{n-1} = U^-1 U^-T,  S_j = U_j^-1 U_j^-T + G_j S_{j+1} G_j^T,  G_j = U_j^-1 V_j,
// (the band-of-the-inverse recursion of banded Cholesky factors), a sum of
// positive terms with no cancellation. tr A = sum_j A_jj.
//
// The penalty weight is the one of scipy.interpolate.make_smoothing_spline's
// lam on x = 0, 1, ..., n-1: the same lambda gives the same curve.

namespace core {

namespace {

// Beyond these the curve equals the ends' to every digit of a double for any
// column of up to about 1e9 values (the interpolating spline at the low end,
// the least-squares line at the high end, where lambda^(1/4) far exceeds the
// length), and the rows stay far from overflow for every working column.
constexpr double kLowestLambda = 1e-30;
constexpr double kHighestLambda = 1e50;

// A column whose spread (largest |y - mean| in working units) lies within
// 2^-250 .. 2^250 has its residuals squared as they are: n of their squares
// stay far from overflow and underflow.
constexpr int kSquaresSafe = 250;

// Knots at an abscissa with one lambda are solved in segments of at least
// kSegmentKnots knots, at most kMostSegments of them (so the small problem
// joining them stays small); fewer than two segments' knots take the factor
// from both ends.
constexpr std::size_t kSegmentKnots = 16384;
constexpr std::size_t kMostSegments = 64;
constexpr double kNegligibleCoupling = 1e-250;

// The final rows of knot j's two unknowns: [U_j V_j | c_j].
struct Block {
    double u11, u12, u22;       // U_j (upper triangle)
    double v11, v12, v21, v22;  // V_j, the coupling to knot j + 1
};

// Rotates rows top and bottom so that bottom[Col] becomes 0 (columns before
// Col are already 0 in both); returns the rotation (1, 0 when there is none).
struct Rotation {
    double c = 1.0, s = 0.0;
};

template <int Col>
inline Rotation rotate(double (&top)[5], double (&bottom)[5])
{
    const double a = top[Col], b = bottom[Col];
    if (b == 0.0)
        return {};
    const double r = std::sqrt(a * a + b * b);
    const Rotation g{a / r, b / r};
    top[Col] = r;
    bottom[Col] = 0.0;
    for (int k = Col + 1; k < 5; ++k) {
        const double t = top[k], u = bottom[k];
        top[k] = g.c * t + g.s * u;
        bottom[k] = g.c * u - g.s * t;
    }
    return g;
}

// rotate() on rows of any width.
template <int Col, int W>
inline void rotateWide(double (&top)[W], double (&bottom)[W])
{
    const double a = top[Col], b = bottom[Col];
    if (b == 0.0)
        return;
    const double r = std::sqrt(a * a + b * b);
    const double c = a / r, s = b / r;
    top[Col] = r;
    bottom[Col] = 0.0;
    for (int k = Col + 1; k < W; ++k) {
        const double t = top[k], u = bottom[k];
        top[k] = c * t + s * u;
        bottom[k] = c * u - s * t;
    }
}

// Two numbers within a few units in the last place of each other.
inline bool settled(double now, double before)
{
    return std::fabs(now - before) <= 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(now);
}

std::string numberText(double v)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

void checkColumn(std::size_t n)
{
    if (n < 3)
        throw BadSmoothingParameter("the smoothing spline needs at least 3 values; the column has " +
                                    std::to_string(n));
}

void checkLambda(double lambda)
{
    if (!(lambda > 0.0) || !std::isfinite(lambda))
        throw BadSmoothingParameter("the smoothing spline's lambda must be a positive number, not " +
                                    numberText(lambda));
}

// ---- Quantised columns ------------------------------------------------------
//
// ADC counts, digitized heights and values printed with few digits lie on a
// grid of steps q. Where the column changes slowly against q, it is a
// staircase of runs of equal values, and GCV takes the steps for the signal:
// on round(20 sin(2 pi k / n)) it picks lambda 0.24 for every n from 1,000 on
// and the derivative follows the stairs, its error 1.7 (n = 1,000) to 4.4
// (n = 5,000) times the size of the true derivative. The rounding leaves a
// residual of variance q^2 / 12 whatever the curve, so a fit whose residual
// is far below it (under half: GCV's fits that follow a staircase leave 0.2
// of it and less, those that do not 0.55 and more) follows the steps. The
// automatic lambda is then the one that leaves exactly q^2 / 12 per value
// (the discrepancy principle with the known rounding noise): on those
// columns the derivative's error falls to 1 to 3 % of its size (0.9 % for
// the best lambda there is, which no rule without the true curve can know).

// A column spans at least this many steps for its grid to count: a signal of
// two or three levels is more likely a digital one than a rounded curve.
constexpr double kQuantisedLevels = 8.0;
// A fit whose mean squared residual is below this part of q^2 / 12 follows
// the steps.
constexpr double kFollowsSteps = 0.5;

// The greatest common step of a and b (Euclid's algorithm on their
// remainders), to within the absolute tolerance plus a billionth of the
// larger: each remainder carries the rounding of the ones before it.
double commonStep(double a, double b, double tolerance)
{
    if (a < b)
        std::swap(a, b);
    const double slack = tolerance + 1e-9 * a;
    for (int i = 0; i < 200 && b > slack; ++i) {
        double r = std::fmod(a, b);
        if (b - r <= slack)
            r = 0.0;
        a = b;
        b = r;
    }
    return a;
}

// The step q of the grid the values y_k * unit lie on: every value is a whole
// number of steps from the smallest, to within the rounding of the values
// themselves, and the column spans at least kQuantisedLevels steps. 0 when
// there is no such step. Cost O(n), a few operations per value on a
// quantised column; a column that is not stops within its first values.
double gridStep(const TArray& y, double unit)
{
    const std::size_t n = y.size();
    if (n < 3)
        return 0.0;
    double low = y[0] * unit, high = low, largest = std::fabs(low);
    for (std::size_t k = 1; k < n; ++k) {
        const double v = y[k] * unit;
        low = std::min(low, v);
        high = std::max(high, v);
        largest = std::max(largest, std::fabs(v));
    }
    const double range = high - low;
    if (!(range > 0.0) || !std::isfinite(range))
        return 0.0;
    // Differences of values carry the rounding of the largest value; a step
    // must stand far above it to be told from that rounding.
    const double tolerance = 32.0 * std::numeric_limits<double>::epsilon() * largest;
    const double smallest = std::max(1e3 * tolerance, 1e-9 * range);
    double q = 0.0;
    for (std::size_t k = 1; k < n; ++k) {
        const double d = std::fabs(y[k] * unit - y[k - 1] * unit);
        if (d <= tolerance)
            continue;
        if (q == 0.0) {
            q = d;
            continue;
        }
        const double m = std::nearbyint(d / q);
        if (m >= 1.0 && std::fabs(d - m * q) <= (m + 1.0) * (4.0 * tolerance + 1e-9 * q))
            continue;
        q = commonStep(q, d, 4.0 * tolerance);
        if (q < smallest)
            return 0.0;
    }
    if (q == 0.0 || range < kQuantisedLevels * q * (1.0 - 1e-9))
        return 0.0;
    // The step from the whole range, then every value checked against it.
    const double levels = std::nearbyint(range / q);
    q = range / levels;
    const double bound = 4.0 * tolerance + 1e-6 * q;
    for (std::size_t k = 0; k < n; ++k) {
        const double t = y[k] * unit - low;
        if (std::fabs(t - std::nearbyint(t / q) * q) > bound)
            return 0.0;
    }
    return q;
}

// The triangular factor of the rows for one lambda: each knot's final rows
// and the right-hand side.
struct Factor {
    TArray rhs;                 // c_j, two per knot
    std::vector<Block> blocks;  // knots 0 .. varying-1
    std::size_t varying = 0;
    Block steady{};             // knots varying .. n-2
    Block last{};               // knot n-1
    // Knots at an abscissa are factored from both ends (see factorUneven):
    // the knot the two meet at, whose triangle is last; 0 when not.
    std::size_t meet = 0;
};

// ---- Chains side by side --------------------------------------------------------
//
// With knots at an abscissa every knot has rotations of its own: six square
// roots and twelve divisions in a chain from knot to knot, which leaves the
// processor waiting for each. Chains that do not depend on each other go
// side by side instead, two to a vector register, each lane with the
// operations rotate() does: a factor is made from both ends at once (the
// rows of an interval seen from its right end, with the slopes' sign turned,
// are those seen from its left, so the backward chain is the same
// recursion), and cross-validation's grid scores two lambdas at once (four
// chains). The two chains of one factor meet in the middle; the solve walks
// out from there both ways, side by side too.

constexpr int kLambdaLanes = 2;

using Pair = double __attribute__((vector_size(16)));

inline Pair loadPair(const double* p)
{
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storePair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// rotate<Col> on L pairs of rows, lane l of each row the l-th pair's.
template <int Col, int L>
inline void rotateLanes(double (&top)[5][L], double (&bottom)[5][L])
{
    auto alone = [&](int m) {
        double t[5], u[5];
        for (int k = 0; k < 5; ++k) {
            t[k] = top[k][m];
            u[k] = bottom[k][m];
        }
        rotate<Col>(t, u);
        for (int k = 0; k < 5; ++k) {
            top[k][m] = t[k];
            bottom[k][m] = u[k];
        }
    };
    int l = 0;
    for (; l + 1 < L; l += 2) {
        const Pair a = loadPair(&top[Col][l]), b = loadPair(&bottom[Col][l]);
        if (b[0] == 0.0 || b[1] == 0.0) {
            // A row already without that entry: rotate() leaves it, lane by lane.
            alone(l);
            alone(l + 1);
            continue;
        }
        const Pair q = a * a + b * b;
        const Pair r = {std::sqrt(q[0]), std::sqrt(q[1])};
        const Pair c = a / r, s = b / r;
        storePair(&top[Col][l], r);
        storePair(&bottom[Col][l], Pair{0.0, 0.0});
        for (int k = Col + 1; k < 5; ++k) {
            const Pair t = loadPair(&top[k][l]), u = loadPair(&bottom[k][l]);
            storePair(&top[k][l], c * t + s * u);
            storePair(&bottom[k][l], c * u - s * t);
        }
    }
    if (l < L)
        alone(l);
}

// rotateWide<Col> on L pairs of rows of width W, lane l of each row the
// l-th pair's, lane by lane the operations of rotateWide.
template <int Col, int W, int L>
inline void rotateWideLanes(double (&top)[W][L], double (&bottom)[W][L])
{
    auto alone = [&](int m) {
        double t[W], u[W];
        for (int k = 0; k < W; ++k) {
            t[k] = top[k][m];
            u[k] = bottom[k][m];
        }
        rotateWide<Col>(t, u);
        for (int k = 0; k < W; ++k) {
            top[k][m] = t[k];
            bottom[k][m] = u[k];
        }
    };
    int l = 0;
    for (; l + 1 < L; l += 2) {
        const Pair a = loadPair(&top[Col][l]), b = loadPair(&bottom[Col][l]);
        if (b[0] == 0.0 || b[1] == 0.0) {
            alone(l);
            alone(l + 1);
            continue;
        }
        const Pair q = a * a + b * b;
        const Pair r = {std::sqrt(q[0]), std::sqrt(q[1])};
        const Pair c = a / r, s = b / r;
        storePair(&top[Col][l], r);
        storePair(&bottom[Col][l], Pair{0.0, 0.0});
        for (int k = Col + 1; k < W; ++k) {
            const Pair t = loadPair(&top[k][l]), u = loadPair(&bottom[k][l]);
            storePair(&top[k][l], c * t + s * u);
            storePair(&bottom[k][l], c * u - s * t);
        }
    }
    if (l < L)
        alone(l);
}

// What the factor carries from knot to knot: the triangle and its right-hand side.
struct Carried {
    double a = 1.0, b = 0.0, c = 0.0, z1 = 0.0, z2 = 0.0;
};

// A chain of knots of an abscissa: forward from knot 0, or backward from
// knot n-1 (in the slopes' mirror image, where the rows of an interval are
// those of the forward chain: the two chains are one recursion).
struct Chain {
    double w = 0.0;  // sqrt(lambda)
    Carried carried;
    bool backward = false;
    std::size_t step = 0;  // steps taken
    Factor* out = nullptr;
};

// One column in working units and the factor of its rows for one lambda.
//
// The triangle carried from knot to knot does not depend on the values, only
// on lambda, and it settles (to within a few units in the last place) after
// some twenty lambda^(1/4) knots: from there on every knot has the same block
// and the same six rotations, so only the right-hand side moves, by a fixed
// linear map, and one block stands for all the rest. Likewise the covariance
// recursion settles going back from the last knot. Long columns with a
// moderate lambda cost a few multiplications per knot.
class Fit {
public:
    // x: the samples' abscissa (abscissa.h), empty for 0 .. n-1.
    explicit Fit(const TArray& y, std::span<const double> x = {}) : unit_(columnScale(y)), n_(y.size())
    {
        if (!x.empty()) {
            // Interval lengths in units of the mean step.
            const double perStep = 1.0 / meanStep(x);
            resizeForOverwrite(steps_, n_);
            steps_[0] = 0.0;
            for (std::size_t i = 1; i < n_; ++i)
                steps_[i] = (x[i] - x[i - 1]) * perStep;
        }
        // Around the column's mean (a constant is fitted as itself, so this
        // changes nothing but the rounding): a column far from zero keeps the
        // digits of its variation, as least squares does.
        double lane[4] = {0.0, 0.0, 0.0, 0.0};
        std::size_t j = 0;
        for (; j + 4 <= n_; j += 4)
            for (int l = 0; l < 4; ++l)
                lane[l] += y[j + l] * unit_.inverse;
        for (; j < n_; ++j)
            lane[0] += y[j] * unit_.inverse;
        center_ = ((lane[0] + lane[1]) + (lane[2] + lane[3])) / static_cast<double>(n_);
        resizeForOverwrite(scaled_, n_);
        for (j = 0; j < n_; ++j)
            scaled_[j] = y[j] * unit_.inverse - center_;
        ys_ = scaled_.data();
        resizeForOverwrite(main_.rhs, 2 * n_);
        // The residuals are squared in units of a power of two near the
        // column's spread when that spread is far from 1: around 1e160 the
        // squares overflow, around 1e-160 they underflow, every GCV score is
        // then infinite or 0 and the search keeps its first lambda (a curve
        // through the noise). A power of two scales every score alike and
        // exactly, so the lambda chosen is the one at an ordinary scale.
        const int spread = std::ilogb(largestMagnitude(scaled_));
        if (spread != FP_ILOGB0 && std::abs(spread) > kSquaresSafe)
            residualUnit_ = std::ldexp(1.0, -spread);
        step_ = gridStep(y, unit_.inverse);
    }

    // The step of the grid the column's values lie on, in working units; 0
    // when they lie on none.
    double step() const { return step_; }

    // The column's mean in working units, to add to the fitted values.
    double center() const { return center_; }
    const ColumnScale& unit() const { return unit_; }
    std::size_t size() const { return n_; }

    void factor(double lambda)
    {
        if (!steps_.empty()) {
            factorUneven(lambda);
            return;
        }
        const double w = std::sqrt(std::clamp(lambda, kLowestLambda, kHighestLambda));
        const double k = w * std::sqrt(3.0);
        const double* y = ys_;
        double* rhs = main_.rhs.data();
        main_.blocks.clear();
        // Knot 0: its value alone.
        double a = 1.0, b = 0.0, c = 0.0, z1 = y[0], z2 = 0.0;
        std::size_t j = 1;
        Rotation g[6];
        for (; j < n_; ++j) {
            double r1[5] = {a, b, 0.0, 0.0, z1};
            double r2[5] = {0.0, c, 0.0, 0.0, z2};
            double p1[5] = {-2.0 * k, -k, 2.0 * k, -k, 0.0};
            double p2[5] = {0.0, -w, 0.0, w, 0.0};
            double d[5] = {0.0, 0.0, 1.0, 0.0, y[j]};
            g[0] = rotate<0>(r1, p1);
            g[1] = rotate<1>(r2, p1);
            g[2] = rotate<1>(r2, p2);
            main_.blocks.push_back({r1[0], r1[1], r2[1], r1[2], r1[3], r2[2], r2[3]});
            rhs[2 * (j - 1)] = r1[4];
            rhs[2 * (j - 1) + 1] = r2[4];
            g[3] = rotate<2>(p1, p2);
            g[4] = rotate<2>(p1, d);
            g[5] = rotate<3>(p2, d);
            z1 = p1[4];
            z2 = p2[4];
            if (settled(p1[2], a) && settled(p1[3], b) && settled(p2[3], c)) {
                ++j;
                break;  // knot j - 1's triangle is the one knot j - 2 had
            }
            a = p1[2];
            b = p1[3];
            c = p2[3];
        }
        main_.varying = main_.blocks.size();
        if (j < n_) {
            // Every later knot repeats the last block and rotations: the
            // right-hand side, as columns (z1, z2, y), goes through them.
            main_.steady = main_.blocks.back();
            double m[3][5];  // for each of z1, z2, y: (c1, c2, z1', z2', unused)
            for (int col = 0; col < 3; ++col) {
                double t1 = col == 0, t2 = col == 1, q1 = 0.0, q2 = 0.0, dy = col == 2;
                auto apply = [](const Rotation& r, double& top, double& bottom) {
                    const double t = top, u = bottom;
                    top = r.c * t + r.s * u;
                    bottom = r.c * u - r.s * t;
                };
                apply(g[0], t1, q1);
                apply(g[1], t2, q1);
                apply(g[2], t2, q2);
                m[col][0] = t1;
                m[col][1] = t2;
                apply(g[3], q1, q2);
                apply(g[4], q1, dy);
                apply(g[5], q2, dy);
                m[col][2] = q1;
                m[col][3] = q2;
            }
            for (; j < n_; ++j) {
                const double yj = y[j];
                rhs[2 * (j - 1)] = m[0][0] * z1 + m[1][0] * z2 + m[2][0] * yj;
                rhs[2 * (j - 1) + 1] = m[0][1] * z1 + m[1][1] * z2 + m[2][1] * yj;
                const double n1 = m[0][2] * z1 + m[1][2] * z2 + m[2][2] * yj;
                const double n2 = m[0][3] * z1 + m[1][3] * z2 + m[2][3] * yj;
                z1 = n1;
                z2 = n2;
            }
        }
        main_.last = {a, b, c, 0.0, 0.0, 0.0, 0.0};
        rhs[2 * (n_ - 1)] = z1;
        rhs[2 * (n_ - 1) + 1] = z2;
    }

    // Knots at the abscissa: interval j of length h (mean steps) has
    //   C_h = h^(-3/2) [[2 sqrt 3, -sqrt 3 h], [0, h]],  F_h = [[1, h], [0, 1]]
    // (the integral of f''^2 over it is e^T C_h^T C_h e, e = x_j - F_h x_{j-1}),
    // which are C and F above for h = 1. No two intervals need be alike, so
    // every knot has its own block and rotations.
    void factorUneven(double lambda) { factorUneven(lambda, main_); }

    // Knots at the abscissa (not evenly spaced).
    bool uneven() const { return !steps_.empty(); }
    // The factor factor() makes and solve() solves by default.
    Factor& mainFactor() { return main_; }

    // Knots at the abscissa are factored from both ends at once, the two
    // chains of rotations side by side in vector registers (each chain's
    // rotations wait for their square roots and divisions; two chains keep
    // the processor busy): forward over knots 1 .. m, backward over knots
    // n-2 .. m+1 (m = (n-2) / 2), then the interval between knots m and m+1
    // joins the two triangles, which leaves knot m+1's as the last.
    void factorUneven(double lambda, Factor& out)
    {
        Chain chains[2];
        startChains(lambda, out, chains);
        const std::size_t m = (n_ - 2) / 2;
        runChains<2>(chains, m);
        if (n_ - 2 - m > m) {
            Chain backward[1] = {chains[1]};
            runChains<1>(backward, 1);
            chains[1] = backward[0];
        }
        join(chains[0], chains[1]);
    }

    // factorUneven for two lambdas at once, both chains of each side by side.
    void factorUnevenPair(const double* lambdas, Factor* const* out)
    {
        Chain chains[4];
        startChains(lambdas[0], *out[0], chains);
        startChains(lambdas[1], *out[1], chains + 2);
        const std::size_t m = (n_ - 2) / 2;
        runChains<4>(chains, m);
        if (n_ - 2 - m > m) {
            Chain backward[2] = {chains[1], chains[3]};
            runChains<2>(backward, 1);
            chains[1] = backward[0];
            chains[3] = backward[1];
        }
        join(chains[0], chains[1]);
        join(chains[2], chains[3]);
    }

    void startChains(double lambda, Factor& out, Chain* chains)
    {
        const double w = std::sqrt(std::clamp(lambda, kLowestLambda, kHighestLambda));
        if (out.rhs.size() != 2 * n_)
            resizeForOverwrite(out.rhs, 2 * n_);
        resizeLarge(out.blocks, n_);
        chains[0] = {w, {1.0, 0.0, 0.0, ys_[0], 0.0}, false, 0, &out};
        chains[1] = {w, {1.0, 0.0, 0.0, ys_[n_ - 1], 0.0}, true, 0, &out};
    }

    // Takes `steps` knots of each chain, side by side. A forward chain's step
    // t takes knot j = t + 1 (the interval from knot j - 1 and value j) and
    // leaves knot j - 1's rows; a backward chain's takes knot i = n - 2 - t
    // (the interval to knot i + 1 and value i) and leaves knot i + 1's.
    template <int L>
    void runChains(Chain (&chains)[L], std::size_t steps)
    {
        const double* y = ys_;
        for (std::size_t t = 0; t < steps; ++t) {
            double r1[5][L], r2[5][L], p1[5][L], p2[5][L], d[5][L];
            std::size_t knot[L], left[L];
            for (int l = 0; l < L; ++l) {
                Chain& ch = chains[l];
                const std::size_t step = ch.step + t;
                knot[l] = ch.backward ? n_ - 2 - step : step + 1;
                left[l] = ch.backward ? knot[l] + 1 : knot[l] - 1;
                const double h = steps_[ch.backward ? knot[l] + 1 : knot[l]];
                const double g = ch.w / (h * std::sqrt(h));
                const double k = g * std::sqrt(3.0);
                const Carried& in = ch.carried;
                const double rows[5][5] = {{in.a, in.b, 0.0, 0.0, in.z1},
                                           {0.0, in.c, 0.0, 0.0, in.z2},
                                           {-2.0 * k, -k * h, 2.0 * k, -k * h, 0.0},
                                           {0.0, -g * h, 0.0, g * h, 0.0},
                                           {0.0, 0.0, 1.0, 0.0, y[knot[l]]}};
                for (int e = 0; e < 5; ++e) {
                    r1[e][l] = rows[0][e];
                    r2[e][l] = rows[1][e];
                    p1[e][l] = rows[2][e];
                    p2[e][l] = rows[3][e];
                    d[e][l] = rows[4][e];
                }
            }
            rotateLanes<0, L>(r1, p1);
            rotateLanes<1, L>(r2, p1);
            rotateLanes<1, L>(r2, p2);
            for (int l = 0; l < L; ++l) {
                Factor& out = *chains[l].out;
                out.blocks[left[l]] = {r1[0][l], r1[1][l], r2[1][l], r1[2][l], r1[3][l], r2[2][l], r2[3][l]};
                out.rhs[2 * left[l]] = r1[4][l];
                out.rhs[2 * left[l] + 1] = r2[4][l];
            }
            rotateLanes<2, L>(p1, p2);
            rotateLanes<2, L>(p1, d);
            rotateLanes<3, L>(p2, d);
            for (int l = 0; l < L; ++l)
                chains[l].carried = {p1[2][l], p1[3][l], p2[3][l], p1[4][l], p2[4][l]};
        }
        for (int l = 0; l < L; ++l)
            chains[l].step += steps;
    }

    // The interval between the forward chain's last knot m and the backward
    // chain's m+1 (its triangle turned back from the mirror image): knot m's
    // rows, and knot m+1's triangle as the last.
    void join(const Chain& forward, const Chain& backward)
    {
        Factor& out = *forward.out;
        const std::size_t m = forward.step;  // the forward chain's last knot
        const double h = steps_[m + 1];
        const double g = forward.w / (h * std::sqrt(h));
        const double k = g * std::sqrt(3.0);
        const Carried& f = forward.carried;
        const Carried& b = backward.carried;
        double r1[5] = {f.a, f.b, 0.0, 0.0, f.z1};
        double r2[5] = {0.0, f.c, 0.0, 0.0, f.z2};
        double p1[5] = {-2.0 * k, -k * h, 2.0 * k, -k * h, 0.0};
        double p2[5] = {0.0, -g * h, 0.0, g * h, 0.0};
        // The slope's sign turned back: the second column and row negated.
        double q1[5] = {0.0, 0.0, b.a, -b.b, b.z1};
        double q2[5] = {0.0, 0.0, 0.0, b.c, -b.z2};
        rotate<0>(r1, p1);
        rotate<1>(r2, p1);
        rotate<1>(r2, p2);
        out.blocks[m] = {r1[0], r1[1], r2[1], r1[2], r1[3], r2[2], r2[3]};
        out.rhs[2 * m] = r1[4];
        out.rhs[2 * m + 1] = r2[4];
        rotate<2>(p1, p2);
        rotate<2>(p1, q1);
        rotate<3>(p2, q1);
        rotate<3>(p2, q2);
        out.meet = m + 1;
        out.varying = 0;
        out.last = {p1[2], p1[3], p2[3], 0.0, 0.0, 0.0, 0.0};
        out.rhs[2 * (m + 1)] = p1[4];
        out.rhs[2 * (m + 1) + 1] = p2[4];
    }

    // Values and slopes (working units) by back substitution; with leverage,
    // also returns sum_j (1 - A_jj) = n - tr A.
    double solve(double* f, double* s, bool leverage) const { return solve(main_, f, s, leverage); }
    double solve(const Factor& factor, double* f, double* s, bool leverage) const
    {
        if (factor.meet > 0)
            return solveFromMeeting(factor, f, s, leverage);
        const double* rhs = factor.rhs.data();
        double fn = 0.0, sn = 0.0;
        double s11 = 0.0, s12 = 0.0, s22 = 0.0;
        bool covarianceSettled = false;
        double freedom = 0.0;
        auto step = [&](const Block& q, std::size_t j) {
            const double t1 = rhs[2 * j] - (q.v11 * fn + q.v12 * sn);
            const double t2 = rhs[2 * j + 1] - (q.v21 * fn + q.v22 * sn);
            const double sj = t2 / q.u22;
            const double fj = (t1 - q.u12 * sj) / q.u11;
            f[j] = fj;
            s[j] = sj;
            fn = fj;
            sn = sj;
            if (!leverage)
                return;
            if (!covarianceSettled) {
                // U^-1 = [[al, be], [0, de]].
                const double al = 1.0 / q.u11, de = 1.0 / q.u22, be = -q.u12 * al * de;
                const double g11 = al * q.v11 + be * q.v21, g12 = al * q.v12 + be * q.v22;
                const double g21 = de * q.v21, g22 = de * q.v22;
                // M = G S, then G S G^T.
                const double m11 = g11 * s11 + g12 * s12, m12 = g11 * s12 + g12 * s22;
                const double m21 = g21 * s11 + g22 * s12, m22 = g21 * s12 + g22 * s22;
                const double n11 = (al * al + be * be) + (m11 * g11 + m12 * g12);
                const double n12 = be * de + (m11 * g21 + m12 * g22);
                const double n22 = de * de + (m21 * g21 + m22 * g22);
                covarianceSettled = &q == &factor.steady && settled(n11, s11) && settled(n12, s12) && settled(n22, s22);
                s11 = n11;
                s12 = n12;
                s22 = n22;
            }
            freedom += 1.0 - s11;
        };
        step(factor.last, n_ - 1);
        std::size_t j = n_ - 1;
        if (factor.varying < n_ - 1) {
            // The settled blocks: U^-1 once.
            const Block& q = factor.steady;
            const double al = 1.0 / q.u11, de = 1.0 / q.u22, be = -q.u12 * al * de;
            while (j-- > factor.varying) {
                if (leverage && !covarianceSettled) {
                    step(q, j);
                    continue;
                }
                const double t1 = rhs[2 * j] - (q.v11 * fn + q.v12 * sn);
                const double t2 = rhs[2 * j + 1] - (q.v21 * fn + q.v22 * sn);
                sn = de * t2;
                fn = al * t1 + be * t2;
                f[j] = fn;
                s[j] = sn;
                if (leverage)
                    freedom += 1.0 - s11;
            }
            j = factor.varying;
        }
        covarianceSettled = false;
        while (j-- > 0)
            step(factor.blocks[j], j);
        return freedom;
    }

    // solve() for a factor from both ends: knot meet from its triangle, then
    // the knots below it from their rows as the one chain's, and those above
    // from theirs in the slopes' mirror image. The covariance's recursion
    // runs out from knot meet the same way, both ways.
    double solveFromMeeting(const Factor& factor, double* f, double* s, bool leverage) const
    {
        const double* rhs = factor.rhs.data();
        double freedom = 0.0;
        // Knot j from its rows and the knot it couples to, (fn, sn) with
        // covariance (s11, s12, s22); mirror: the slopes' sign is turned.
        struct Walk {
            double fn = 0.0, sn = 0.0, s11 = 0.0, s12 = 0.0, s22 = 0.0;
        };
        auto step = [&](const Block& q, std::size_t j, Walk& w, double sign) {
            const double t1 = rhs[2 * j] - (q.v11 * w.fn + q.v12 * w.sn);
            const double t2 = rhs[2 * j + 1] - (q.v21 * w.fn + q.v22 * w.sn);
            const double sj = t2 / q.u22;
            const double fj = (t1 - q.u12 * sj) / q.u11;
            f[j] = fj;
            s[j] = sign * sj;
            w.fn = fj;
            w.sn = sj;
            if (!leverage)
                return;
            const double al = 1.0 / q.u11, de = 1.0 / q.u22, be = -q.u12 * al * de;
            const double g11 = al * q.v11 + be * q.v21, g12 = al * q.v12 + be * q.v22;
            const double g21 = de * q.v21, g22 = de * q.v22;
            const double m11 = g11 * w.s11 + g12 * w.s12, m12 = g11 * w.s12 + g12 * w.s22;
            const double m21 = g21 * w.s11 + g22 * w.s12, m22 = g21 * w.s12 + g22 * w.s22;
            const double n11 = (al * al + be * be) + (m11 * g11 + m12 * g12);
            const double n12 = be * de + (m11 * g21 + m12 * g22);
            const double n22 = de * de + (m21 * g21 + m22 * g22);
            w.s11 = n11;
            w.s12 = n12;
            w.s22 = n22;
            freedom += 1.0 - n11;
        };
        const std::size_t meet = factor.meet;
        Walk down;
        step(factor.last, meet, down, 1.0);
        Walk up{down.fn, -down.sn, down.s11, -down.s12, down.s22};
        // The two walks in one loop, so that neither waits for the other's
        // divisions.
        const std::size_t below = meet, above = n_ - 1 - meet;
        for (std::size_t k = 0; k < std::max(below, above); ++k) {
            if (k < below)
                step(factor.blocks[meet - 1 - k], meet - 1 - k, down, 1.0);
            if (k < above)
                step(factor.blocks[meet + 1 + k], meet + 1 + k, up, -1.0);
        }
        return freedom;
    }

    // ---- In segments on the worker threads ----------------------------------
    //
    // Knots at the abscissa, one lambda, values and slopes only (no
    // leverage): the knots are cut into segments a_p .. b_p (b_p + 1 =
    // a_{p+1}), and each segment's rows (its values and the intervals
    // inside it) are triangularised on their own, on the worker threads,
    // by the chain of rotations above with the segment's first knot a_p
    // kept aside: knot j's final rows are [U_j V_j W_j | c_j] in x_j,
    // x_{j+1} and x_{a_p}, and what is left at the end is four rows in
    // x_{b_p} and x_{a_p}. Those rows of every segment and the intervals
    // between segments make a small least-squares problem in the segments'
    // end knots, triangularised by rotations too and solved; each segment
    // is then solved back from its ends, on the threads again. Every step
    // is an orthogonal transformation of the same rows as the chain from
    // both ends makes, so the curve is the same to within the rounding
    // (tests: against the factor from both ends, and an even abscissa
    // against the evenly spaced curve); it does not depend on the number of
    // threads, only on the number of segments, which depends on n alone.
    struct SegmentRows {
        double u11, u12, u22, v11, v12, v21, v22, w11, w12, w21, w22, c1, c2;
    };
    // What a segment leaves: four rows over (f_b, s_b, f_a, s_a | rhs).
    struct SegmentEnd {
        double rows[4][5];
    };

    static std::size_t segmentsFor(std::size_t n)
    {
        return std::min<std::size_t>(kMostSegments, n / kSegmentKnots);
    }

    void solveInSegments(double lambda, double* f, double* s)
    {
        const double w = std::sqrt(std::clamp(lambda, kLowestLambda, kHighestLambda));
        const std::size_t segments = segmentsFor(n_);
        if (segmentCapacity_ < n_) {
            // Left unwritten here: each segment's thread writes its own knots
            // first, so the pages are had in parallel too.
            constexpr std::size_t kHuge = std::size_t(2) << 20;
            const std::size_t bytes = (n_ * sizeof(SegmentRows) + kHuge - 1) / kHuge * kHuge;
            segmentRows_.reset(static_cast<SegmentRows*>(std::aligned_alloc(kHuge, bytes)));
            if (!segmentRows_)
                throw std::bad_alloc();
            adviseHugePages(segmentRows_.get(), bytes);
            segmentCapacity_ = n_;
        }
        std::vector<std::size_t> first(segments + 1);
        for (std::size_t p = 0; p <= segments; ++p)
            first[p] = n_ * p / segments;
        std::vector<SegmentEnd> left(segments);
        forEachPiece(
            (segments + 1) / 2,
            [&](std::size_t q) {
                const std::size_t p = 2 * q;
                if (p + 1 < segments)
                    factorSegmentPair(w, first[p], first[p + 1] - 1, first[p + 1], first[p + 2] - 1, left[p],
                                      left[p + 1]);
                else
                    left[p] = factorSegment(w, first[p], first[p + 1] - 1);
            },
            kDefaultThreadCap);
        // The reduced problem in x_{a_0}, x_{b_0}, x_{a_1}, ...: 4 unknowns a
        // segment, rows inserted one by one into the triangle by rotations.
        const std::size_t unknowns = 4 * segments;
        std::vector<double> tri(unknowns * (unknowns + 1), 0.0);  // rows of unknowns + 1 (rhs last)
        std::vector<double> row(unknowns + 1);
        const std::size_t width = unknowns + 1;
        auto insert = [&](std::size_t from) {
            for (std::size_t k = from; k < unknowns; ++k) {
                const double b = row[k];
                if (b == 0.0)
                    continue;
                double* t = tri.data() + k * width;
                const double a = t[k];
                const double r = std::hypot(a, b);
                const double c = a / r, sn = b / r;
                t[k] = r;
                row[k] = 0.0;
                for (std::size_t m = k + 1; m < width; ++m) {
                    const double tv = t[m], uv = row[m];
                    t[m] = c * tv + sn * uv;
                    row[m] = c * uv - sn * tv;
                }
            }
        };
        for (std::size_t p = 0; p < segments; ++p) {
            const std::size_t a = 4 * p, b = 4 * p + 2;
            for (const auto& rw : left[p].rows) {
                std::fill(row.begin(), row.end(), 0.0);
                row[b] = rw[0];
                row[b + 1] = rw[1];
                row[a] = rw[2];
                row[a + 1] = rw[3];
                row[unknowns] = rw[4];
                insert(a);
            }
            if (p + 1 < segments) {
                const double h = steps_[first[p + 1]];
                const double g = w / (h * std::sqrt(h));
                const double k = g * std::sqrt(3.0);
                const std::size_t next = 4 * (p + 1);
                std::fill(row.begin(), row.end(), 0.0);
                row[b] = -2.0 * k;
                row[b + 1] = -k * h;
                row[next] = 2.0 * k;
                row[next + 1] = -k * h;
                insert(b);
                std::fill(row.begin(), row.end(), 0.0);
                row[b + 1] = -g * h;
                row[next + 1] = g * h;
                insert(b + 1);
            }
        }
        std::vector<double> ends(unknowns);
        for (std::size_t k = unknowns; k-- > 0;) {
            const double* t = tri.data() + k * width;
            double v = t[unknowns];
            for (std::size_t m = k + 1; m < unknowns; ++m)
                v -= t[m] * ends[m];
            ends[k] = t[k] != 0.0 ? v / t[k] : 0.0;
        }
        forEachPiece(
            segments,
            [&](std::size_t p) {
                const std::size_t a = first[p], b = first[p + 1] - 1;
                const double fa = ends[4 * p], sa = ends[4 * p + 1];
                f[a] = fa;
                s[a] = sa;
                double fn = ends[4 * p + 2], sn = ends[4 * p + 3];
                f[b] = fn;
                s[b] = sn;
                for (std::size_t j = b; j-- > a + 1;) {
                    const SegmentRows& q = segmentRows_[j];
                    const double t1 = q.c1 - (q.v11 * fn + q.v12 * sn) - (q.w11 * fa + q.w12 * sa);
                    const double t2 = q.c2 - (q.v21 * fn + q.v22 * sn) - (q.w21 * fa + q.w22 * sa);
                    sn = t2 / q.u22;
                    fn = (t1 - q.u12 * sn) / q.u11;
                    f[j] = fn;
                    s[j] = sn;
                }
            },
            kDefaultThreadCap);
    }

    // factorSegment for two segments side by side, lane by lane its
    // operations (the same rows to the bit): the chains wait for their square
    // roots and divisions, two in a vector register keep the processor busy.
    struct SegmentLanes {
        double c1[5][2] = {}, c2[5][2] = {}, a1[3][2] = {}, a2[3][2] = {};
    };

    // Lane l from knot j[l] to j[l] + 1 of the segment that starts at a[l].
    void stepSegmentLanes(SegmentLanes& st, double w, const std::size_t (&j)[2], const std::size_t (&a)[2])
    {
        const double* y = ys_;
        double r1[7][2], r2[7][2], p1[7][2], p2[7][2], d[7][2], t1[7][2], t2[7][2];
        for (int l = 0; l < 2; ++l) {
            const double h = steps_[j[l] + 1];
            const double g = w / (h * std::sqrt(h));
            const double k = g * std::sqrt(3.0);
            const bool first = j[l] == a[l];
            const double zero[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
            const double c1[7] = {st.c1[0][l], st.c1[1][l], 0.0, 0.0, st.c1[2][l], st.c1[3][l], st.c1[4][l]};
            const double c2[7] = {0.0, st.c2[1][l], 0.0, 0.0, st.c2[2][l], st.c2[3][l], st.c2[4][l]};
            // On the first step x_j is x_a: the interval's terms in it go to its columns.
            const double q1[7] = {-2.0 * k, -k * h, 2.0 * k, -k * h, 0.0, 0.0, 0.0};
            const double q2[7] = {0.0, -g * h, 0.0, g * h, 0.0, 0.0, 0.0};
            const double f1[7] = {0.0, 0.0, 2.0 * k, -k * h, -2.0 * k, -k * h, 0.0};
            const double f2[7] = {0.0, 0.0, 0.0, g * h, 0.0, -g * h, 0.0};
            const double e[7] = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, y[j[l] + 1]};
            const double s1[7] = {0.0, 0.0, 0.0, 0.0, st.a1[0][l], st.a1[1][l], st.a1[2][l]};
            const double s2[7] = {0.0, 0.0, 0.0, 0.0, 0.0, st.a2[1][l], st.a2[2][l]};
            for (int m = 0; m < 7; ++m) {
                r1[m][l] = first ? zero[m] : c1[m];
                r2[m][l] = first ? zero[m] : c2[m];
                p1[m][l] = first ? f1[m] : q1[m];
                p2[m][l] = first ? f2[m] : q2[m];
                d[m][l] = e[m];
                t1[m][l] = s1[m];
                t2[m][l] = s2[m];
            }
        }
        rotateWideLanes<0, 7, 2>(r1, p1);
        rotateWideLanes<1, 7, 2>(r2, p1);
        rotateWideLanes<1, 7, 2>(r2, p2);
        for (int l = 0; l < 2; ++l)
            if (j[l] != a[l])
                segmentRows_[j[l]] = {r1[0][l], r1[1][l], r2[1][l], r1[2][l], r1[3][l], r2[2][l], r2[3][l],
                                      r1[4][l], r1[5][l], r2[4][l], r2[5][l], r1[6][l], r2[6][l]};
        rotateWideLanes<2, 7, 2>(p1, p2);
        rotateWideLanes<2, 7, 2>(p1, d);
        rotateWideLanes<3, 7, 2>(p2, d);
        rotateWideLanes<4, 7, 2>(t1, d);
        rotateWideLanes<5, 7, 2>(t2, d);
        for (int l = 0; l < 2; ++l) {
            for (int m = 0; m < 5; ++m)
                st.c1[m][l] = p1[m + 2][l];
            st.c2[0][l] = 0.0;
            for (int m = 1; m < 5; ++m)
                st.c2[m][l] = p2[m + 2][l];
            for (int m = 2; m < 4; ++m) {
                // As in factorSegment: a faded coupling is 0.
                if (std::fabs(st.c1[m][l]) < kNegligibleCoupling)
                    st.c1[m][l] = 0.0;
                if (std::fabs(st.c2[m][l]) < kNegligibleCoupling)
                    st.c2[m][l] = 0.0;
            }
            for (int m = 0; m < 3; ++m)
                st.a1[m][l] = t1[m + 4][l];
            st.a2[1][l] = t2[5][l];
            st.a2[2][l] = t2[6][l];
        }
    }

    // Segments a0 .. b0 and a1 .. b1 side by side; a step the one has beyond
    // the other is taken in both lanes at once (the same step twice).
    void factorSegmentPair(double w, std::size_t a0, std::size_t b0, std::size_t a1, std::size_t b1, SegmentEnd& e0,
                           SegmentEnd& e1)
    {
        SegmentLanes st;
        const std::size_t a[2] = {a0, a1}, b[2] = {b0, b1};
        for (int l = 0; l < 2; ++l) {
            st.a1[0][l] = 1.0;
            st.a1[2][l] = ys_[a[l]];
        }
        const std::size_t common = std::min(b0 - a0, b1 - a1);
        for (std::size_t t = 0; t < common; ++t) {
            const std::size_t j[2] = {a0 + t, a1 + t};
            stepSegmentLanes(st, w, j, a);
        }
        for (int l = 0; l < 2; ++l) {
            if (b[l] - a[l] == common)
                continue;
            SegmentLanes one;
            auto copyLane = [](SegmentLanes& to, int lt, const SegmentLanes& from, int lf) {
                for (int m = 0; m < 5; ++m) {
                    to.c1[m][lt] = from.c1[m][lf];
                    to.c2[m][lt] = from.c2[m][lf];
                }
                for (int m = 0; m < 3; ++m) {
                    to.a1[m][lt] = from.a1[m][lf];
                    to.a2[m][lt] = from.a2[m][lf];
                }
            };
            copyLane(one, 0, st, l);
            copyLane(one, 1, st, l);
            const std::size_t both[2] = {a[l], a[l]};
            for (std::size_t t = common; t < b[l] - a[l]; ++t) {
                const std::size_t j[2] = {a[l] + t, a[l] + t};
                stepSegmentLanes(one, w, j, both);
            }
            copyLane(st, l, one, 0);
        }
        SegmentEnd* ends[2] = {&e0, &e1};
        for (int l = 0; l < 2; ++l) {
            SegmentEnd& out = *ends[l];
            out = SegmentEnd{};
            for (int m = 0; m < 5; ++m) {
                out.rows[0][m] = st.c1[m][l];
                out.rows[1][m] = st.c2[m][l];
            }
            out.rows[2][2] = st.a1[0][l];
            out.rows[2][3] = st.a1[1][l];
            out.rows[2][4] = st.a1[2][l];
            out.rows[3][3] = st.a2[1][l];
            out.rows[3][4] = st.a2[2][l];
        }
    }

    // The rows of knots a .. b (b > a) triangularised with x_a kept aside:
    // knot j's final rows (a < j < b) into segmentRows_, and the four rows
    // left over x_b and x_a returned. Columns of a step's rows: f_j, s_j,
    // f_{j+1}, s_{j+1}, f_a, s_a, rhs.
    SegmentEnd factorSegment(double w, std::size_t a, std::size_t b)
    {
        const double* y = ys_;
        // Carried: the rows of the current knot (pivots in f_j, s_j) and the
        // triangle of x_a alone; at first x_a's value row is all there is.
        double c1[5] = {0.0, 0.0, 0.0, 0.0, 0.0}, c2[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        double a1[3] = {1.0, 0.0, y[a]}, a2[3] = {0.0, 0.0, 0.0};
        for (std::size_t j = a; j < b; ++j) {
            const double h = steps_[j + 1];
            const double g = w / (h * std::sqrt(h));
            const double k = g * std::sqrt(3.0);
            double p1[7], p2[7];
            const double d0[7] = {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, y[j + 1]};
            double d[7];
            std::copy(d0, d0 + 7, d);
            double t1[7] = {0.0, 0.0, 0.0, 0.0, a1[0], a1[1], a1[2]};
            double t2[7] = {0.0, 0.0, 0.0, 0.0, 0.0, a2[1], a2[2]};
            if (j == a) {
                // x_j is x_a: the interval's terms in it go to its columns.
                const double q1[7] = {0.0, 0.0, 2.0 * k, -k * h, -2.0 * k, -k * h, 0.0};
                const double q2[7] = {0.0, 0.0, 0.0, g * h, 0.0, -g * h, 0.0};
                std::copy(q1, q1 + 7, p1);
                std::copy(q2, q2 + 7, p2);
            } else {
                const double q1[7] = {-2.0 * k, -k * h, 2.0 * k, -k * h, 0.0, 0.0, 0.0};
                const double q2[7] = {0.0, -g * h, 0.0, g * h, 0.0, 0.0, 0.0};
                std::copy(q1, q1 + 7, p1);
                std::copy(q2, q2 + 7, p2);
                double r1[7] = {c1[0], c1[1], 0.0, 0.0, c1[2], c1[3], c1[4]};
                double r2[7] = {0.0, c2[1], 0.0, 0.0, c2[2], c2[3], c2[4]};
                rotateWide<0>(r1, p1);
                rotateWide<1>(r2, p1);
                rotateWide<1>(r2, p2);
                segmentRows_[j] = {r1[0], r1[1], r2[1], r1[2], r1[3], r2[2], r2[3],
                                   r1[4], r1[5], r2[4], r2[5], r1[6], r2[6]};
            }
            rotateWide<2>(p1, p2);
            rotateWide<2>(p1, d);
            rotateWide<3>(p2, d);
            rotateWide<4>(t1, d);
            rotateWide<5>(t2, d);
            c1[0] = p1[2];
            c1[1] = p1[3];
            c1[2] = p1[4];
            c1[3] = p1[5];
            c1[4] = p1[6];
            c2[0] = 0.0;
            c2[1] = p2[3];
            c2[2] = p2[4];
            c2[3] = p2[5];
            c2[4] = p2[6];
            // The coupling to x_a fades along the segment; once it is far
            // below anything it could be added to (the pivots are 1 and
            // more: every knot has its value row), it is 0, rather than
            // numbers so small that the processor slows down on them.
            for (double* e : {&c1[2], &c1[3], &c2[2], &c2[3]})
                if (std::fabs(*e) < kNegligibleCoupling)
                    *e = 0.0;
            a1[0] = t1[4];
            a1[1] = t1[5];
            a1[2] = t1[6];
            a2[1] = t2[5];
            a2[2] = t2[6];
        }
        SegmentEnd out{};
        for (int e = 0; e < 5; ++e) {
            out.rows[0][e] = c1[e];
            out.rows[1][e] = c2[e];
        }
        out.rows[2][0] = out.rows[2][1] = out.rows[3][0] = out.rows[3][1] = 0.0;
        out.rows[2][2] = a1[0];
        out.rows[2][3] = a1[1];
        out.rows[2][4] = a1[2];
        out.rows[3][2] = 0.0;
        out.rows[3][3] = a2[1];
        out.rows[3][4] = a2[2];
        return out;
    }

    // The sum of squared residuals, in units of residualUnit()^-2.
    double residualSquares(const double* f) const
    {
        const double u = residualUnit_;
        double sum[4] = {0.0, 0.0, 0.0, 0.0};
        std::size_t j = 0;
        for (; j + 4 <= n_; j += 4)
            for (int l = 0; l < 4; ++l) {
                const double e = (ys_[j + l] - f[j + l]) * u;
                sum[l] += e * e;
            }
        for (; j < n_; ++j) {
            const double e = (ys_[j] - f[j]) * u;
            sum[0] += e * e;
        }
        return (sum[0] + sum[1]) + (sum[2] + sum[3]);
    }

    // The factor residuals are multiplied by before squaring: 1, or a power
    // of two that brings a spread beyond 2^250 or below 2^-250 near 1.
    double residualUnit() const { return residualUnit_; }

private:
    ColumnScale unit_;
    std::size_t n_;
    std::vector<double> steps_;  // interval j's length in mean steps; empty: all 1
    double center_ = 0.0;
    double residualUnit_ = 1.0;
    double step_ = 0.0;
    TArray scaled_;  // y * inverse - center_
    const double* ys_ = nullptr;
    Factor main_;  // factor()'s
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::unique_ptr<SegmentRows[], Free> segmentRows_;  // solveInSegments()'s, segmentCapacity_ knots
    std::size_t segmentCapacity_ = 0;
};

// The GCV score in working units, with scratch arrays for the fit.
double gcv(Fit& fit, double lambda, TArray& f, TArray& s)
{
    fit.factor(lambda);
    const double freedom = fit.solve(f.data(), s.data(), true);
    const double rss = fit.residualSquares(f.data());
    const double n = static_cast<double>(fit.size());
    return n * rss / (freedom * freedom);
}

// The GCV scores of several lambdas, as gcv() gives them one by one; on
// uneven knots kLambdaLanes lambdas at a time side by side (which holds one
// more factor in memory for each lambda beyond the first, 72 bytes a knot).
void gcvScores(Fit& fit, const double* lambdas, std::size_t count, double* scores, TArray& f, TArray& s)
{
    std::size_t i = 0;
    if (fit.uneven() && count >= kLambdaLanes) {
        // The fit's own factor and kLambdaLanes - 1 more.
        std::vector<Factor> factors(kLambdaLanes - 1);
        Factor* lanes[kLambdaLanes];
        lanes[0] = &fit.mainFactor();
        for (int l = 1; l < kLambdaLanes; ++l)
            lanes[l] = &factors[static_cast<std::size_t>(l - 1)];
        const double n = static_cast<double>(fit.size());
        for (; i + kLambdaLanes <= count; i += kLambdaLanes) {
            fit.factorUnevenPair(lambdas + i, lanes);
            for (int l = 0; l < kLambdaLanes; ++l) {
                const double freedom = fit.solve(*lanes[l], f.data(), s.data(), true);
                const double rss = fit.residualSquares(f.data());
                scores[i + static_cast<std::size_t>(l)] = n * rss / (freedom * freedom);
            }
        }
    }
    for (; i < count; ++i)
        scores[i] = gcv(fit, lambdas[i], f, s);
}

double chooseLambda(Fit& fit, TArray& f, TArray& s)
{
    const std::size_t n = fit.size();
    const double low = -3.0;
    const double high = 4.0 * std::log10(static_cast<double>(n)) + 1.0;
    constexpr double kStep = 1.0;
    auto score = [&](double u) { return gcv(fit, std::pow(10.0, u), f, s); };
    double best = low, bestScore = std::numeric_limits<double>::infinity();
    const int steps = static_cast<int>(std::ceil((high - low) / kStep));
    std::vector<double> grid, lambdas, scores(static_cast<std::size_t>(steps) + 1);
    for (int i = 0; i <= steps; ++i) {
        grid.push_back(std::min(high, low + kStep * i));
        lambdas.push_back(std::pow(10.0, grid.back()));
    }
    gcvScores(fit, lambdas.data(), lambdas.size(), scores.data(), f, s);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const double u = grid[i];
        const double g = scores[i];
        if (g < bestScore) {  // the first of equal scores: the least smoothing
            bestScore = g;
            best = u;
        }
    }
    // Brent's method on the decades either side of the best grid point.
    const double from = std::max(low, best - kStep), to = std::min(high, best + kStep);
    std::uintmax_t iterations = 100;
    const auto found = boost::math::tools::brent_find_minima(score, from, to, 30, iterations);
    const double u = found.second <= bestScore ? found.first : best;
    return std::pow(10.0, u);
}

// The mean squared residual at lambda, in units of residualUnit()^-2.
double meanResidual(Fit& fit, double lambda, TArray& f, TArray& s)
{
    fit.factor(lambda);
    fit.solve(f.data(), s.data(), false);
    return fit.residualSquares(f.data()) / static_cast<double>(fit.size());
}

// The automatic lambda: GCV's, raised on a quantised column whose GCV fit
// follows the steps to the lambda that leaves the rounding's q^2 / 12.
SmoothingSplineChoice automaticLambda(Fit& fit, TArray& f, TArray& s)
{
    SmoothingSplineChoice c;
    c.gcvLambda = chooseLambda(fit, f, s);
    c.lambda = c.gcvLambda;
    const double q = fit.step();
    if (q > 0.0)
        c.step = scaledBack(q, fit.unit().scale);
    if (!(q > 0.0))
        return c;
    const double unitQ = q * fit.residualUnit();
    const double noise = unitQ * unitQ / 12.0;
    if (meanResidual(fit, c.gcvLambda, f, s) >= kFollowsSteps * noise)
        return c;
    // The residual grows with lambda: the decade where it reaches the noise.
    const double from = std::log10(c.gcvLambda);
    const double to = 4.0 * std::log10(static_cast<double>(fit.size())) + 1.0;
    auto excess = [&](double u) { return meanResidual(fit, std::pow(10.0, u), f, s) / noise - 1.0; };
    c.followsSteps = true;
    if (!(to > from) || excess(to) <= 0.0) {
        c.lambda = std::pow(10.0, std::max(from, to));
        return c;
    }
    std::uintmax_t iterations = 60;
    const auto bracket = boost::math::tools::toms748_solve(
        excess, from, to, -1.0, excess(to), boost::math::tools::eps_tolerance<double>(30), iterations);
    c.lambda = std::pow(10.0, (bracket.first + bracket.second) / 2.0);
    return c;
}

// The lambda to use: the one given (checked) or the automatic one.
double lambdaFor(Fit& fit, std::optional<double> lambda, TArray& f, TArray& s, SmoothingSplineChoice* report)
{
    if (lambda) {
        checkLambda(*lambda);
        if (report)
            *report = {*lambda, 0.0, 0.0, false};
        return *lambda;
    }
    const SmoothingSplineChoice c = automaticLambda(fit, f, s);
    if (report)
        *report = c;
    return c.lambda;
}

}  // namespace

double smoothingSplineGcvScore(const TArray& y, double lambda)
{
    checkColumn(y.size());
    checkLambda(lambda);
    Fit fit(y);
    TArray f(y.size()), s(y.size());
    return gcv(fit, lambda, f, s);
}

double smoothingSplineGcvLambda(const TArray& y)
{
    checkColumn(y.size());
    Fit fit(y);
    TArray f, s;
    resizeForOverwrite(f, y.size());
    resizeForOverwrite(s, y.size());
    return chooseLambda(fit, f, s);
}

SmoothingSplineChoice smoothingSplineAutomaticLambda(const TArray& y)
{
    checkColumn(y.size());
    Fit fit(y);
    TArray f, s;
    resizeForOverwrite(f, y.size());
    resizeForOverwrite(s, y.size());
    return automaticLambda(fit, f, s);
}

double smoothingSpline(const TArray& y, std::optional<double> lambda, LsmResult& r, SmoothingSplineChoice* report)
{
    const std::size_t n = y.size();
    checkColumn(n);
    if (lambda)
        checkLambda(*lambda);
    Fit fit(y);
    resizeForOverwrite(r.values, n);
    resizeForOverwrite(r.derivs, n);
    const double used = lambdaFor(fit, lambda, r.values, r.derivs, report);
    fit.factor(used);
    fit.solve(r.values.data(), r.derivs.data(), false);
    const double center = fit.center();
    if (fit.unit().scaled()) {
        for (std::size_t j = 0; j < n; ++j) {
            r.values[j] = scaledBack(r.values[j] + center, fit.unit().scale);
            r.derivs[j] = scaledBack(r.derivs[j], fit.unit().scale);
        }
    } else {
        for (std::size_t j = 0; j < n; ++j)
            r.values[j] += center;
    }
    r.valuesMax = Maxa(r.values, n);
    r.derivsMax = Maxa(r.derivs, n);
    return used;
}

namespace {

double smoothingSplineOn(const TArray& y, std::span<const double> x, std::optional<double> lambda, LsmResult& r,
                         SmoothingSplineChoice* report, bool inSegments)
{
    const std::size_t n = y.size();
    checkColumn(n);
    checkAbscissa(x, n);
    if (lambda)
        checkLambda(*lambda);
    Fit fit(y, x);
    resizeForOverwrite(r.values, n);
    resizeForOverwrite(r.derivs, n);
    const double used = lambdaFor(fit, lambda, r.values, r.derivs, report);
    if (inSegments && Fit::segmentsFor(n) >= 2) {
        fit.solveInSegments(used, r.values.data(), r.derivs.data());
    } else {
        fit.factor(used);
        fit.solve(r.values.data(), r.derivs.data(), false);
    }
    const double center = fit.center();
    const double perStep = 1.0 / meanStep(x);
    for (std::size_t j = 0; j < n; ++j) {
        r.values[j] = scaledBack(r.values[j] + center, fit.unit().scale);
        r.derivs[j] = scaledBack(r.derivs[j] * perStep, fit.unit().scale);
    }
    r.valuesMax = Maxa(r.values, n);
    r.derivsMax = Maxa(r.derivs, n);
    return used;
}

}  // namespace

double smoothingSpline(const TArray& y, std::span<const double> x, std::optional<double> lambda, LsmResult& r,
                       SmoothingSplineChoice* report)
{
    return smoothingSplineOn(y, x, lambda, r, report, true);
}

double smoothingSplineFromBothEnds(const TArray& y, std::span<const double> x, std::optional<double> lambda,
                                   LsmResult& r)
{
    return smoothingSplineOn(y, x, lambda, r, nullptr, false);
}

double smoothingSplineGcvScore(const TArray& y, std::span<const double> x, double lambda)
{
    checkColumn(y.size());
    checkAbscissa(x, y.size());
    checkLambda(lambda);
    Fit fit(y, x);
    TArray f(y.size()), s(y.size());
    return gcv(fit, lambda, f, s);
}

std::vector<double> smoothingSplineGcvScores(const TArray& y, std::span<const double> x,
                                             std::span<const double> lambdas)
{
    checkColumn(y.size());
    checkAbscissa(x, y.size());
    for (double lambda : lambdas)
        checkLambda(lambda);
    Fit fit(y, x);
    TArray f(y.size()), s(y.size());
    std::vector<double> scores(lambdas.size());
    gcvScores(fit, lambdas.data(), lambdas.size(), scores.data(), f, s);
    return scores;
}

double smoothingSplineGcvLambda(const TArray& y, std::span<const double> x)
{
    checkColumn(y.size());
    checkAbscissa(x, y.size());
    Fit fit(y, x);
    TArray f(y.size()), s(y.size());
    return chooseLambda(fit, f, s);
}

LsmResult smoothingSpline(const TArray& y, double lambda)
{
    LsmResult r;
    smoothingSpline(y, lambda, r);
    return r;
}

double smoothingSplineCoefficients(const TArray& y, std::optional<double> lambda, SplineCoefficients& sc,
                                   SmoothingSplineChoice* report)
{
    const std::size_t n = y.size();
    checkColumn(n);
    if (lambda)
        checkLambda(*lambda);
    Fit fit(y);
    TArray f, s;
    resizeForOverwrite(f, n);
    resizeForOverwrite(s, n);
    const double used = lambdaFor(fit, lambda, f, s, report);
    fit.factor(used);
    fit.solve(f.data(), s.data(), false);
    for (TArray* v : {&sc.a, &sc.b, &sc.c, &sc.d})
        resizeForOverwrite(*v, n);
    sc.scale = fit.unit().scale;
    sc.a[0] = sc.b[0] = sc.c[0] = sc.d[0] = 0.0;
    // Piece i: S(u) = a + b t + c t^2 + d t^3, t = u - i in [-1, 0], with
    // S(0) = f_i, S'(0) = s_i, S(-1) = f_{i-1}, S'(-1) = s_{i-1}.
    for (std::size_t i = 1; i < n; ++i) {
        const double p = (f[i - 1] - f[i]) + s[i];
        const double q = s[i - 1] - s[i];
        const double value = f[i] + fit.center();
        sc.a[i] = fit.unit().scaled() ? scaledBack(value, sc.scale) : value;
        sc.b[i] = s[i];
        sc.c[i] = 3.0 * p + q;
        sc.d[i] = q + 2.0 * p;
    }
    return used;
}

double smoothingSplineSamples(const TArray& y, std::optional<double> lambda, SplineResult& r,
                              SmoothingSplineChoice* report)
{
    SplineCoefficients s;
    const double used = smoothingSplineCoefficients(y, lambda, s, report);
    const std::size_t n = y.size();
    constexpr int S = kSamplesPerInterval;
    const std::size_t count = static_cast<std::size_t>(S) * (n - 1);
    resizeForOverwrite(r.values, count);
    resizeForOverwrite(r.derivs, count);
    // The offsets t = u - i are those of spline(): the same for every interval
    // whose left knot lies in the same binade, formed from sampleAbscissa.
    double t[S], t2[S], t3[S];
    const bool scaled = s.scale != 1.0;
    for (std::size_t i = 1; i < n; ++i) {
        const std::size_t left = i - 1;
        if ((left & (left - 1)) == 0) {
            for (int k = 0; k < S; ++k) {
                t[k] = sampleAbscissa(i, k + 1) - static_cast<double>(i);
                t2[k] = t[k] * t[k];
                t3[k] = t2[k] * t[k];
            }
        }
        const double a = scaled ? s.a[i] / s.scale : s.a[i], b = s.b[i], c = s.c[i], d = s.d[i];
        double* __restrict v = r.values.data() + left * S;
        double* __restrict dv = r.derivs.data() + left * S;
        for (int k = 0; k < S; ++k) {
            v[k] = t3[k] * d + t2[k] * c + t[k] * b + a;
            dv[k] = t2[k] * (3.0 * d) + (2.0 * c) * t[k] + b;
        }
        if (scaled) {
            for (int k = 0; k < S; ++k) {
                v[k] = scaledBack(v[k], s.scale);
                dv[k] = scaledBack(dv[k], s.scale);
            }
            v[S - 1] = s.a[i];
        }
    }
    r.valuesMax = Maxa(r.values, count);
    r.derivsMax = Maxa(r.derivs, count);
    return used;
}

}  // namespace core
