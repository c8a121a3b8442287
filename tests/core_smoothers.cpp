// The smoothing spline and the Savitzky-Golay filter: against SciPy's results,
// a dense brute-force GCV, exact polynomials, noisy signals and bad parameters.
#include "core/lsm.h"
#include "core/smoothers.h"
#include "core/spline.h"
#include "test_support.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>

namespace {

using testing_support::fixture;
using testing_support::readFile;
using testing_support::splitLines;
using testing_support::splitTabs;

// One reference fixture in memory. The three arrays grow together, one element per accepted row,
// so an index means the same sample in each.
struct Reference {
    std::string parameters;  // the first line
    TArray y, value, deriv;
};

// Returns a value, so it can use only the EXPECT forms of gtest: an ASSERT needs a void function.
// A bad fixture is therefore reported here, and the caller still gets whatever could be read.
Reference readReference(const std::string& name)
{
    Reference r;
    const std::vector<std::string> lines = splitLines(readFile(fixture("numeric/smoothers/" + name)));
    EXPECT_GT(lines.size(), 1u) << name;
    // EXPECT_GT above does not stop the function, so this return keeps lines[0] from being read in
    // an empty list.
    if (lines.empty())
        return r;
    r.parameters = lines[0];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = splitTabs(lines[i]);
        EXPECT_EQ(f.size(), 3u) << name << " line " << i;
        // A row with a wrong number of fields is reported and then left out whole. That keeps f[1]
        // and f[2] within bounds and the three arrays of equal length.
        if (f.size() != 3)
            continue;
        r.y.push_back(std::stod(f[0]));
        r.value.push_back(std::stod(f[1]));
        r.deriv.push_back(std::stod(f[2]));
    }
    return r;
}

// The scale for the relative tolerances below. An empty or all-zero array gives 0, and a tolerance
// built from that alone demands exact equality.
double largest(const TArray& a)
{
    double m = 0.0;
    for (double v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

// Every element within tolerance * the reference's largest magnitude.
void expectClose(const TArray& got, const TArray& want, double tolerance, const std::string& what)
{
    // The sizes must agree before the loop indexes both arrays. A failed ASSERT leaves only this
    // helper, so the calling test goes on with its next check.
    ASSERT_EQ(got.size(), want.size()) << what;
    // One absolute bound serves the whole column: with a largest magnitude of 20 and a tolerance
    // of 1e-12, each element may be off by 2e-11. Elements near zero are thus not held to a
    // relative error of their own.
    const double bound = tolerance * largest(want);
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], bound) << what << " at " << i;
}

// The period counts samples, and sample 0 has phase 0, so the tests can compare with sin(omega *
// i) directly. The seed makes a run repeatable, but the standard leaves the algorithm of
// normal_distribution open, so another standard library may draw other noise from the same seed.
TArray noisySine(std::size_t n, double period, double sigma, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    TArray y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = std::sin(2.0 * M_PI * static_cast<double>(i) / period) + noise(gen);
    return y;
}

// ---- Savitzky-Golay ----------------------------------------------------------

TEST(SavitzkyGolay, EqualsScipyOnATableOfWindowsAndOrders)
{
    for (const char* name : {"savgol-walk-5-2.tsv", "savgol-walk-3-1.tsv", "savgol-walk-7-0.tsv",
                             "savgol-walk-11-5.tsv", "savgol-sine-51-3.tsv", "savgol-sine-9-6.tsv",
                             "savgol-short-7-6.tsv"}) {
        // The window and the order come from the fixture's first line, not from the digits in its
        // name.
        const Reference ref = readReference(name);
        int window = 0, order = 0;
        // sscanf returns the number of fields it converted. Anything but 2 ends the test before a
        // window or order still at 0 reaches the filter.
        ASSERT_EQ(std::sscanf(ref.parameters.c_str(), "window=%d order=%d", &window, &order), 2) << name;
        const core::LsmResult r = core::savgol(ref.y, window, order);
        expectClose(r.values, ref.value, 1e-12, std::string(name) + " values");
        // An order 0 fit is a constant in its window, so its slope has to be exactly 0; the
        // fixture's derivative column is not consulted here.
        if (order == 0) {
            for (double d : r.derivs)
                ASSERT_EQ(d, 0.0) << name;
        } else {
            expectClose(r.derivs, ref.deriv, 1e-12, std::string(name) + " derivatives");
        }
        EXPECT_EQ(r.valuesMax, Maxa(r.values, r.values.size()));
        EXPECT_EQ(r.derivsMax, Maxa(r.derivs, r.derivs.size()));
    }
}

TEST(SavitzkyGolay, ReproducesPolynomialsUpToItsOrderWithTheirDerivative)
{
    // The degree never exceeds the order, since a filter reproduces only polynomials its local fit
    // can represent. The table includes windows as long as the column (3 of 3, 7 of 7), where all
    // samples but the middle one are edge samples, and one order above the degree (6 over 5).
    struct Case {
        int window, order, degree;
        std::size_t n;
    };
    const Case cases[] = {{3, 1, 1, 3}, {5, 2, 2, 40}, {7, 3, 3, 7}, {21, 4, 4, 100}, {51, 6, 6, 300},
                          {9, 6, 5, 50}, {13, 0, 0, 30}, {101, 5, 5, 1000}};
    for (const Case& c : cases) {
        // p(x) = sum_k (k + 1) / 2 * ((x - n/2) / n)^k, value and slope per unit of x.
        const double n = static_cast<double>(c.n);
        TArray y(c.n), dy(c.n);
        for (std::size_t i = 0; i < c.n; ++i) {
            // Centring and scaling keep u within [-0.5, 0.5], so the high powers stay small: for n
            // = 40 it runs from -0.5 to 0.475.
            const double u = (static_cast<double>(i) - n / 2) / n;
            double v = 0.0, d = 0.0;
            for (int k = 0; k <= c.degree; ++k) {
                v += (k + 1) / 2.0 * std::pow(u, k);
                // The constant term has no slope and must be skipped, not multiplied by 0: for n =
                // 40, u is 0 at i = 20, where pow(0, -1) is infinite and 0 times it is NaN. The
                // division by n in the sum is the chain rule, du/dx = 1/n.
                if (k > 0)
                    d += (k + 1) / 2.0 * k * std::pow(u, k - 1) / n;
            }
            y[i] = v;
            dy[i] = d;
        }
        const core::LsmResult r = core::savgol(y, c.window, c.order);
        const std::string what = "W=" + std::to_string(c.window) + " P=" + std::to_string(c.order);
        for (std::size_t i = 0; i < c.n; ++i) {
            ASSERT_NEAR(r.values[i], y[i], 1e-13 * largest(y)) << what << " at " << i;
            // For the order 0 case dy is all zeros, so the relative part all but vanishes and the
            // added 1e-15 is the allowance that counts.
            ASSERT_NEAR(r.derivs[i], dy[i], 1e-12 * std::max(largest(dy), 1e-300) + 1e-15) << what << " at " << i;
        }
    }
}

TEST(SavitzkyGolay, RemovesNoiseOfAFastSampledSine)
{
    // Window 51, order 3 on a sine of period 400 samples with noise 0.05. At
    // an inner sample the noise left in the value has a deviation of
    // 0.05 * sqrt(sum w^2) = 0.0105 and in the slope 0.0012 (SciPy's weights;
    // a thirteenth of the cosine's amplitude omega); the bias of order 3 is
    // far below both. Inner samples stay within five deviations, and over all
    // samples (edges included) the mean square errors are of that size.
    const double omega = 2.0 * M_PI / 400.0;
    const TArray y = noisySine(4000, 400.0, 0.05, 3);
    const core::LsmResult r = core::savgol(y, 51, 3);
    double valueError = 0.0, slopeError = 0.0, valueSquares = 0.0, slopeSquares = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        const double ev = std::fabs(r.values[i] - std::sin(omega * i));
        const double es = std::fabs(r.derivs[i] - omega * std::cos(omega * i));
        valueSquares += ev * ev;
        slopeSquares += es * es;
        // 25 is half of window 51, so these are the samples with a full window around them: 25 to
        // 3974 of 4000. The edge samples enter only the sums of squares.
        if (i >= 25 && i + 25 < y.size()) {
            valueError = std::max(valueError, ev);
            slopeError = std::max(slopeError, es);
        }
    }
    // The limits come to 0.0525 for the value and 0.006 for the slope, against amplitudes of 1 and
    // about 0.0157.
    EXPECT_LT(valueError, 5 * 0.0105);
    EXPECT_LT(slopeError, 5 * 0.0012);
    EXPECT_LT(std::sqrt(valueSquares / y.size()), 0.02);
    EXPECT_LT(std::sqrt(slopeSquares / y.size()), 0.2 * omega);
}

// The window proposed for a column grows with its length: a fixed 21 on a
// noisy sine of three periods leaves a derivative error of 0.34 times the
// derivative's size at 1,000 values and 34 times at 100,000; the proposal
// stays within a few percent at every length, and within three times the
// best window of a fine search (searched up to 10,000 values).
TEST(SavitzkyGolay, TheProposedWindowGrowsWithTheColumn)
{
    for (const int order : {2, 3, 4}) {
        for (const std::size_t n : {1000u, 10000u, 100000u}) {
            SCOPED_TRACE(testing::Message() << "order " << order << ", " << n << " values");
            const double omega = 2.0 * M_PI * 3.0 / static_cast<double>(n);
            std::mt19937 gen(2);
            std::normal_distribution<double> noise(0.0, 0.05);
            TArray y(n);
            for (std::size_t k = 0; k < n; ++k)
                y[k] = std::sin(omega * k) + noise(gen);
            auto error = [&](int window) {
                const core::LsmResult r = core::savgol(y, window, order);
                double e = 0.0, size = 0.0;
                for (std::size_t k = 0; k < n; ++k) {
                    const double truth = omega * std::cos(omega * k);
                    e += std::pow(r.derivs[k] - truth, 2);
                    size += truth * truth;
                }
                return std::sqrt(e / size);
            };
            const double got = error(core::savgolProposedWindow(n, order));
            EXPECT_LT(got, 0.08);
            if (n == 100000u) {
                EXPECT_GT(error(21), 100.0 * got);
                continue;
            }
            double best = std::numeric_limits<double>::infinity();
            for (double part = 0.002; part < 0.4; part *= 1.2)
                if (const int w = static_cast<int>(part * static_cast<double>(n)) | 1; w > order)
                    best = std::min(best, error(w));
            EXPECT_LT(got, 3.0 * best);
        }
    }
    // Its shape: odd, above the order, within the column and the cost limit;
    // 0 where no window fits.
    struct Case {
        std::size_t n;
        int order;
        int window;
    };
    const Case cases[] = {
        {1000, 3, 59},  {100000, 3, 5883}, {2000000, 3, 20001}, {10, 3, 5},  {5, 3, 5},   {4, 3, 0},
        {3, 0, 3},      {2, 0, 0},         {7, 6, 7},           {6, 6, 0},   {1000, 7, 0}, {1000, -1, 0},
        {1000, 6, 91},  {1000, 0, 37},     {1000, 1, 37},       {1000, 2, 41}, {1000, 4, 71}, {0, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(core::savgolProposedWindow(c.n, c.order), c.window) << c.n << " values, order " << c.order;
    for (std::size_t n = 3; n < 3000; n += 7)
        for (int order = 0; order <= core::kSavgolMaxOrder; ++order) {
            const int w = core::savgolProposedWindow(n, order);
            if (w == 0)
                continue;
            ASSERT_EQ(w % 2, 1) << n << " " << order;
            ASSERT_GT(w, order) << n << " " << order;
            ASSERT_LE(static_cast<std::size_t>(w), n) << n << " " << order;
            ASSERT_NO_THROW(core::savgol(TArray(n, 1.0), w, order)) << n << " " << order;
        }
}

// ---- Smoothing spline ----------------------------------------------------------

TEST(SmoothingSpline, EqualsScipyAtAFixedLambdaOverSixDecades)
{
    for (const char* name : {"sspline-n5-1e-2.tsv", "sspline-n17-1e0.tsv", "sspline-n64-1e1.tsv",
                             "sspline-n200-1e2.tsv", "sspline-n200-1e-1.tsv", "sspline-n1000-1e3.tsv",
                             "sspline-n1000-1e4.tsv"}) {
        const Reference ref = readReference(name);
        double lambda = 0.0;
        ASSERT_EQ(std::sscanf(ref.parameters.c_str(), "lambda=%lf", &lambda), 1) << name;
        core::LsmResult r;
        // The call hands back the lambda it used; a given one must come back unchanged, to the
        // last bit.
        EXPECT_EQ(core::smoothingSpline(ref.y, lambda, r), lambda);
        expectClose(r.values, ref.value, 1e-9, std::string(name) + " values");
        expectClose(r.derivs, ref.deriv, 1e-9, std::string(name) + " derivatives");
        EXPECT_EQ(r.valuesMax, Maxa(r.values, r.values.size()));
        EXPECT_EQ(r.derivsMax, Maxa(r.derivs, r.derivs.size()));
    }
}

TEST(SmoothingSpline, ReproducesAStraightLineForEveryLambda)
{
    // A straight line has no curvature to penalise and no residual, so it is the optimum for any
    // lambda. At an offset of 1e9 doubles lie about 1.2e-7 apart, yet multiples of 0.25 are still
    // exact there, so any deviation comes from the fit and not from the input.
    for (const double offset : {0.0, 1e9}) {
        for (const std::size_t n : {3u, 4u, 50u, 5000u}) {
            TArray y(n);
            for (std::size_t i = 0; i < n; ++i)
                y[i] = offset + 0.75 * static_cast<double>(i) - 2.0;
            for (double lambda = 1e-6; lambda <= 1e48; lambda *= 1e6) {
                const core::LsmResult r = core::smoothingSpline(y, lambda);
                for (std::size_t i = 0; i < n; ++i) {
                    ASSERT_NEAR(r.values[i], y[i], 1e-12 * largest(y)) << n << " " << lambda << " at " << i;
                    // The allowance grows with the offset, because a slope is a difference of
                    // values that large: 1e-9 without an offset, about 1e-6 at 1e9.
                    ASSERT_NEAR(r.derivs[i], 0.75, 1e-9 + 1e-15 * offset) << n << " " << lambda << " at " << i;
                }
            }
        }
    }
}

// The line of least squares is the limit of a very large lambda; the banded
// form keeps it there (a form that subtracts lambda-sized terms loses all digits).
TEST(SmoothingSpline, AVeryLargeLambdaGivesTheLeastSquaresLine)
{
    const TArray y = noisySine(20000, 5000.0, 0.1, 11);
    const core::LsmResult line = core::mnk(y, 1);
    for (const double lambda : {1e30, 1e40}) {
        const core::LsmResult r = core::smoothingSpline(y, lambda);
        expectClose(r.values, line.values, 1e-9, "values");
        // Both bounds scale with the reference itself, so here the slopes are measured against the
        // line's own small slope and not against that of the sine.
        expectClose(r.derivs, line.derivs, 1e-7, "slopes");
    }
}

// The fit satisfies the smoothing spline's own equations on a long column:
// each residual is lambda times the jump of the third derivative at its knot,
// and the ends are natural (f'' = 0). (The jump is a difference of the
// pieces' cubic coefficients, so the check loses lambda * 1e-16 and stops at
// a moderate lambda.)
TEST(SmoothingSpline, ResidualsAreLambdaTimesTheJumpsOfTheThirdDerivative)
{
    const TArray y = noisySine(100000, 20000.0, 0.1, 5);
    for (const double lambda : {1e2, 1e5, 1e8}) {
        core::SplineCoefficients s;
        ASSERT_EQ(core::smoothingSplineCoefficients(y, lambda, s), lambda);
        const std::size_t n = y.size();
        // On piece i (t = u - i in [-1, 0]) f''' = 6 d_i.
        double worst = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            // Outside the knots the natural spline is straight, so its third derivative there is
            // 0. That supplies the missing side of the jump at the last knot here and at knot 0 in
            // the next line.
            const double right = j + 1 < n ? 6.0 * s.d[j + 1] : 0.0;
            const double left = j > 0 ? 6.0 * s.d[j] : 0.0;
            // Piece j ends at knot j with t = 0, where the cubic is just a[j]. No piece ends at
            // knot 0, so its value is piece 1 taken at t = -1: a - b + c - d.
            const double fj = j == 0 ? s.a[1] - s.b[1] + s.c[1] - s.d[1] : s.a[j];
            worst = std::max(worst, std::fabs((y[j] - fj) - lambda * (right - left)));
        }
        EXPECT_LT(worst, 1e-6) << lambda;
        // The second derivative on piece i is 2 c_i + 6 d_i t. The last knot is t = 0 of piece n -
        // 1, which leaves 2c; knot 0, in the next line, is t = -1 of piece 1, which gives 2c - 6d.
        EXPECT_NEAR(2.0 * s.c[n - 1], 0.0, 1e-12) << lambda;
        EXPECT_NEAR(2.0 * s.c[1] - 6.0 * s.d[1], 0.0, 1e-12) << lambda;
    }
}

// Dense GCV on small n: A = (I + lambda K)^-1, K = Q R^-1 Q^T.
struct DenseGcv {
    // The penalty matrix, n by n. It does not depend on lambda, so the constructor builds it once
    // and each score reuses it.
    Eigen::MatrixXd k;
    Eigen::VectorXd y;
    explicit DenseGcv(const TArray& values)
    {
        const int n = static_cast<int>(values.size());
        // Q takes second differences at the n - 2 inner knots and R is the matching tridiagonal
        // matrix for knots one apart. At least 3 values are needed for a column to exist.
        Eigen::MatrixXd q = Eigen::MatrixXd::Zero(n, n - 2), r = Eigen::MatrixXd::Zero(n - 2, n - 2);
        for (int j = 0; j < n - 2; ++j) {
            q(j, j) = 1.0;
            q(j + 1, j) = -2.0;
            q(j + 2, j) = 1.0;
            r(j, j) = 2.0 / 3.0;
            // The last row has no right neighbour; without this test the write would fall outside
            // the matrix.
            if (j + 1 < n - 2)
                r(j, j + 1) = r(j + 1, j) = 1.0 / 6.0;
        }
        // Solves R X = Q^T and multiplies by Q, which gives K without forming an inverse.
        k = q * r.ldlt().solve(q.transpose());
        // The map only views the caller's array, but the assignment copies it into y, so the
        // object does not depend on the argument's lifetime.
        y = Eigen::Map<const Eigen::VectorXd>(values.data(), n);
    }
    // GCV(lambda) = n * rss / (n - tr A)^2. Each call factorises a full n by n matrix, which is
    // affordable only for the small columns used here.
    double score(double lambda) const
    {
        const int n = static_cast<int>(y.size());
        const Eigen::MatrixXd a =
            (Eigen::MatrixXd::Identity(n, n) + lambda * k).ldlt().solve(Eigen::MatrixXd::Identity(n, n));
        const double rss = (y - a * y).squaredNorm();
        // The degrees of freedom left to the residuals. A keeps straight lines whole, so its trace
        // falls towards 2 as lambda grows: for n = 40 this value rises towards 38. For any
        // positive lambda it stays above 0 in exact arithmetic.
        const double free = n - a.trace();
        return n * rss / (free * free);
    }
    // Brute force: every 0.05 of a decade over [-3, 4 log10 n + 1], then
    // golden section around the best.
    double argmin() const
    {
        // The search runs in u = log10(lambda), and the result is that logarithm, not lambda. For
        // n = 40 the scan goes from -3 to about 7.4.
        const double n = static_cast<double>(y.size());
        double best = -3.0, bestScore = score(1e-3);
        for (double u = -3.0; u <= 4.0 * std::log10(n) + 1.0; u += 0.05) {
            const double g = score(std::pow(10.0, u));
            if (g < bestScore) {
                bestScore = g;
                best = u;
            }
        }
        // The bracket reaches one scan step to either side of the best point, so it holds the
        // minimum if the score has a single dip there.
        double lo = best - 0.05, hi = best + 0.05;
        // Each step keeps about 0.618 of the bracket. Sixty steps shrink its width from 0.1 to
        // about 3e-14, far below the 0.01 the test allows.
        const double phi = (std::sqrt(5.0) - 1.0) / 2.0;
        for (int i = 0; i < 60; ++i) {
            const double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
            // As a < b, a lower score at a means the minimum cannot lie beyond b, so the upper end
            // moves in; otherwise the lower end moves to a.
            if (score(std::pow(10.0, a)) < score(std::pow(10.0, b)))
                hi = b;
            else
                lo = a;
        }
        return (lo + hi) / 2.0;
    }
};

TEST(SmoothingSpline, GcvScoreAndItsMinimumAgreeWithADenseBruteForce)
{
    struct Case {
        std::size_t n;
        double period, sigma;
        unsigned seed;
    };
    const Case cases[] = {{40, 20.0, 0.3, 1}, {120, 50.0, 0.1, 2}, {200, 80.0, 0.5, 3}, {200, 30.0, 0.05, 4}};
    for (const Case& c : cases) {
        const TArray y = noisySine(c.n, c.period, c.sigma, c.seed);
        const DenseGcv dense(y);
        for (const double lambda : {1e-2, 1.0, 1e2, 1e4, 1e6})
            EXPECT_NEAR(core::smoothingSplineGcvScore(y, lambda), dense.score(lambda), 1e-9 * dense.score(lambda))
                << c.n << " " << lambda;
        const double chosen = core::smoothingSplineGcvLambda(y);
        // Compared as logarithms: 0.01 allows the two lambdas to differ by about 2.3 percent. The
        // score is flat around its minimum, so a tighter match of the position would say little.
        EXPECT_NEAR(std::log10(chosen), dense.argmin(), 0.01) << c.n << " sigma " << c.sigma;
        // The fit with no lambda given uses that one.
        core::LsmResult r;
        EXPECT_EQ(core::smoothingSpline(y, std::nullopt, r), chosen);
    }
}

// GCV's lambda does not depend on the power of ten the column's unit carries:
// the squared residuals of a column around 1e160 overflowed and those around
// 1e-200 underflowed, every score was infinite or 0, and the search kept its
// first lambda, 1e-3, a curve through the noise. Times a power of two the
// column is the same numbers, and the lambda is the same to the bit; times a
// power of ten the values round differently and the lambda moves by as
// little as it does at 1e100, where nothing overflows.
TEST(SmoothingSpline, GcvChoosesTheSameLambdaAtEveryScale)
{
    const TArray y = noisySine(500, 100.0, 0.1, 7);
    const double plain = core::smoothingSplineGcvLambda(y);
    ASSERT_GT(plain, 10.0);
    auto times = [&](double factor) {
        TArray z(y.size());
        for (std::size_t i = 0; i < y.size(); ++i)
            z[i] = y[i] * factor;
        return z;
    };
    for (const int power : {300, 600, 800, -600, -800}) {
        const double factor = std::ldexp(1.0, power);
        EXPECT_EQ(core::smoothingSplineGcvLambda(times(factor)), plain) << "2^" << power;
    }
    for (const double factor : {1e100, 1e160, 1e200, 1e250, 1e-100, 1e-160, 1e-200, 1e-250}) {
        const TArray z = times(factor);
        core::LsmResult r;
        const double lambda = core::smoothingSpline(z, std::nullopt, r);
        EXPECT_NEAR(lambda, plain, 1e-5 * plain) << factor;
        const core::LsmResult ref = core::smoothingSpline(y, lambda);
        for (std::size_t i = 0; i < y.size(); ++i) {
            ASSERT_NEAR(r.values[i] / factor, ref.values[i], 1e-9) << factor << " at " << i;
            ASSERT_NEAR(r.derivs[i] / factor, ref.derivs[i], 1e-9) << factor << " at " << i;
        }
    }
}

TEST(SmoothingSpline, GcvRecoversANoisySineAndItsCosine)
{
    // Period 500 samples, noise 0.1: the interpolating spline's slope is the
    // noise's (about 0.1 * sqrt(6) per sample, twenty times the signal's
    // 0.0126); the GCV fit's must be within a tenth of the signal's.
    const double period = 500.0, omega = 2.0 * M_PI / period;
    const TArray y = noisySine(5000, period, 0.1, 7);
    core::LsmResult r;
    core::smoothingSpline(y, std::nullopt, r);
    double valueSquares = 0.0, slopeSquares = 0.0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        valueSquares += std::pow(r.values[i] - std::sin(omega * i), 2);
        slopeSquares += std::pow(r.derivs[i] - omega * std::cos(omega * i), 2);
    }
    const double n = static_cast<double>(y.size());
    EXPECT_LT(std::sqrt(valueSquares / n), 0.02);     // noise 0.1 cut five times and more
    // The limit is about 0.00126 per sample. Unlike the inner-sample check of the Savitzky-Golay
    // test, this covers the whole column, ends included.
    EXPECT_LT(std::sqrt(slopeSquares / n), 0.1 * omega);
}

// A slowly changing column rounded to a grid (ADC counts, digitized
// heights): GCV took the staircase for the signal (lambda 0.24 on
// round(20 sin(2 pi k / n)) for every n here) and the derivative followed
// the stairs, its RMS error 1.7 (n = 1,000) to 4.4 (n = 5,000) times the
// true derivative's RMS. The automatic lambda now leaves the rounding's
// residual q^2 / 12: the error is about 2 % (the best lambda's is 0.9 %).
// Columns where GCV's fit does not follow the steps (noise larger than the
// step, many features per column) keep GCV's lambda, and so do columns on no
// grid or on one of a few levels (a digital signal's steps are its signal).
TEST(SmoothingSpline, TheAutomaticLambdaDoesNotFollowTheStepsOfAQuantisedColumn)
{
    struct Case {
        const char* name;
        std::size_t n;
        double amplitude, periods, step, offset, noise;
        bool raised;
        double worst;  // RMS derivative error over the derivative's RMS
    };
    const Case cases[] = {
        {"counts, 1,000", 1000, 20, 1, 1, 0, 0, true, 0.03},
        {"counts, 2,000", 2000, 20, 1, 1, 0, 0, true, 0.03},
        {"counts, 5,000", 5000, 20, 1, 1, 0, 0, true, 0.03},
        {"counts, 5,000, five periods", 5000, 20, 5, 1, 0, 0, true, 0.03},
        {"half-pixel heights on an offset", 3000, 10, 1, 0.5, 300, 0, true, 0.03},
        {"millivolts printed with three decimals", 4000, 0.05, 1, 0.001, 1.25, 0, true, 0.03},
        {"counts with noise of two counts", 2000, 20, 1, 1, 0, 2, false, 0.1},
        {"counts, many periods", 1000, 200, 5, 1, 0, 0, false, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double omega = 2.0 * M_PI * c.periods / static_cast<double>(c.n);
        std::mt19937 gen(5);
        std::normal_distribution<double> noise(0.0, 1.0);
        TArray y(c.n);
        for (std::size_t k = 0; k < c.n; ++k) {
            const double measured = c.amplitude * std::sin(omega * k) + c.noise * noise(gen);
            y[k] = c.offset + std::round(measured / c.step) * c.step;
        }
        core::LsmResult r;
        core::smoothingSpline(y, std::nullopt, r);
        double error = 0.0, size = 0.0;
        for (std::size_t k = 0; k < c.n; ++k) {
            const double truth = c.amplitude * omega * std::cos(omega * k);
            error += std::pow(r.derivs[k] - truth, 2);
            size += truth * truth;
        }
        EXPECT_LT(std::sqrt(error / size), c.worst);
        // What the choice found, and the same lambda through every entry.
        const core::SmoothingSplineChoice choice = core::smoothingSplineAutomaticLambda(y);
        EXPECT_NEAR(choice.step, c.step, 1e-9 * c.step);
        EXPECT_EQ(choice.followsSteps, c.raised);
        EXPECT_EQ(choice.gcvLambda, core::smoothingSplineGcvLambda(y));
        if (c.raised)
            EXPECT_GT(choice.lambda, 1e3 * choice.gcvLambda);
        else
            EXPECT_EQ(choice.lambda, choice.gcvLambda);
        core::SmoothingSplineChoice reported;
        EXPECT_EQ(core::smoothingSpline(y, std::nullopt, r, &reported), choice.lambda);
        EXPECT_EQ(reported.lambda, choice.lambda);
        EXPECT_EQ(reported.followsSteps, choice.followsSteps);
        core::SplineResult samples;
        EXPECT_EQ(core::smoothingSplineSamples(y, std::nullopt, samples), choice.lambda);
        if (c.raised) {
            // The raised lambda's fit leaves the rounding's residual.
            const core::LsmResult fit = core::smoothingSpline(y, choice.lambda);
            double rss = 0.0;
            for (std::size_t k = 0; k < c.n; ++k)
                rss += std::pow(y[k] - fit.values[k], 2);
            EXPECT_NEAR(rss / c.n, c.step * c.step / 12.0, 1e-3 * c.step * c.step);
        }
    }
    // On no grid, or on a grid of two levels: GCV's lambda, no step.
    const TArray noisy = noisySine(1000, 200.0, 0.1, 4);
    TArray square(1000);
    for (std::size_t k = 0; k < square.size(); ++k)
        square[k] = static_cast<double>((k / 100) % 2);
    for (const TArray* column : std::initializer_list<const TArray*>{&noisy, &square}) {
        const core::SmoothingSplineChoice choice = core::smoothingSplineAutomaticLambda(*column);
        EXPECT_EQ(choice.step, 0.0);
        EXPECT_FALSE(choice.followsSteps);
        EXPECT_EQ(choice.lambda, core::smoothingSplineGcvLambda(*column));
    }
    // A given lambda is used as given.
    core::SmoothingSplineChoice given;
    core::LsmResult r;
    EXPECT_EQ(core::smoothingSpline(square, 5.0, r, &given), 5.0);
    EXPECT_EQ(given.lambda, 5.0);
    EXPECT_FALSE(given.followsSteps);
}

TEST(SmoothingSpline, SamplesFiftyPerIntervalLikeTheSpline)
{
    const TArray y = noisySine(300, 60.0, 0.2, 9);
    const double lambda = 50.0;
    core::SplineResult samples;
    EXPECT_EQ(core::smoothingSplineSamples(y, lambda, samples), lambda);
    const core::LsmResult atKnots = core::smoothingSpline(y, lambda);
    core::SplineCoefficients s;
    core::smoothingSplineCoefficients(y, lambda, s);
    // 300 values make 299 intervals and 14950 samples. Knot 0 is not among them, since the first
    // sample lies one step to its right.
    ASSERT_EQ(samples.count(), 50u * (y.size() - 1));
    for (std::size_t i = 1; i < y.size(); ++i) {
        // Step 50 of interval i is knot i.
        EXPECT_NEAR(samples.values[50 * i - 1], atKnots.values[i], 1e-13) << i;
        EXPECT_NEAR(samples.derivs[50 * i - 1], atKnots.derivs[i], 1e-13) << i;
        // Steps of 7 from 1 land on 50 exactly, so both the first and the last sample of the
        // interval are checked.
        for (int step = 1; step <= 50; step += 7) {
            const double u = core::sampleAbscissa(i, step);
            // Interval i owns the indices 50(i - 1) to 50i - 1: interval 2, step 8 is index 57.
            // The samples must equal F3 and F3p bit for bit, although s comes from a separate call
            // with the same y and lambda.
            const std::size_t k = 50 * (i - 1) + static_cast<std::size_t>(step - 1);
            EXPECT_EQ(samples.values[k], core::F3(s, i, u)) << i << " " << step;
            EXPECT_EQ(samples.derivs[k], core::F3p(s, i, u)) << i << " " << step;
        }
    }
    // The curve is C^1 and reaches knot 0 with its value and slope.
    EXPECT_NEAR(core::F3(s, 1, 0.0), atKnots.values[0], 1e-13);
    EXPECT_NEAR(core::F3p(s, 1, 0.0), atKnots.derivs[0], 1e-13);
    EXPECT_EQ(samples.valuesMax, Maxa(samples.values, samples.count()));
    EXPECT_EQ(samples.derivsMax, Maxa(samples.derivs, samples.count()));
}

// A column far from zero with a small variation: the stored values are
// offset + s exactly (each s_k is the stored value's difference from the
// offset), so each smoother's fit of the column is the offset plus its fit of
// s: slopes to 1e-9 of their largest, values to one unit in the last place of
// the offset. Without centring, Savitzky-Golay's edge slopes were 4 % off at
// 1e12 and at 1e15 (W 51, P 6) the slope at index 0 read 0.4475 for 0.0198.
TEST(Smoothers, ALargeOffsetKeepsTheVariationAndItsSlope)
{
    const std::size_t n = 2000;
    for (const double offset : {1e6, 1e12, 1e15, -2e15}) {
        TArray y(n), s(n);
        for (std::size_t k = 0; k < n; ++k) {
            y[k] = offset + std::sin(2.0 * M_PI * static_cast<double>(k) / 500.0);
            s[k] = y[k] - offset;  // exact: both lie within a factor of two
        }
        const double ulp = std::nextafter(std::fabs(offset), 2.0 * std::fabs(offset)) - std::fabs(offset);
        struct Fit {
            std::string name;
            std::function<core::LsmResult(const TArray&)> run;
        };
        const Fit fits[] = {
            {"savgol 51 6", [](const TArray& c) { return core::savgol(c, 51, 6); }},
            {"savgol 201 3", [](const TArray& c) { return core::savgol(c, 201, 3); }},
            {"savgol 5 2", [](const TArray& c) { return core::savgol(c, 5, 2); }},
            {"smoothing spline 100", [](const TArray& c) { return core::smoothingSpline(c, 100.0); }},
        };
        for (const Fit& fit : fits) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", " << fit.name);
            const core::LsmResult got = fit.run(y), ref = fit.run(s);
            ASSERT_GT(ref.derivsMax, 1e-3);
            double slope = 0.0, value = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                slope = std::max(slope, std::fabs(got.derivs[k] - ref.derivs[k]));
                value = std::max(value, std::fabs(got.values[k] - (offset + ref.values[k])));
            }
            EXPECT_LE(slope, 1e-9 * ref.derivsMax);
            EXPECT_LE(value, ulp);
        }
        if (offset == 1e15) {
            const core::LsmResult edge = core::savgol(y, 51, 6);
            EXPECT_NEAR(edge.derivs[0], 0.0197892, 1e-6);
        }
    }
}

TEST(Smoothers, ColumnsNearTheLargestDoubleAndOfSubnormalsStayFinite)
{
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min() * 3.0;
    // At the top of the range a plain difference already overflows, as big - (-0.5 big) is 1.5
    // big, and so does any square. At the bottom only three units of the smallest subnormal are
    // left, and half of that rounds to two.
    for (const double scale : {big, -big * 0.999, tiny}) {
        TArray y(64);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = (i % 2 ? 1.0 : -0.5) * scale;
        TArray flat(64, scale);
        for (const TArray* column : {&y, &flat}) {
            std::vector<core::LsmResult> results;
            results.push_back(core::savgol(*column, 7, 2));
            results.push_back(core::smoothingSpline(*column, 3.0));
            // The nullopt call also sends these columns through the automatic choice of lambda,
            // which the fixed lambda of 3 skips.
            core::LsmResult automatic;
            core::smoothingSpline(*column, std::nullopt, automatic);
            results.push_back(automatic);
            for (const core::LsmResult& r : results)
                for (std::size_t i = 0; i < column->size(); ++i) {
                    ASSERT_TRUE(std::isfinite(r.values[i])) << scale << " at " << i;
                    ASSERT_TRUE(std::isfinite(r.derivs[i])) << scale << " at " << i;
                }
            core::SplineResult samples;
            core::smoothingSplineSamples(*column, 3.0, samples);
            for (std::size_t k = 0; k < samples.count(); ++k)
                ASSERT_TRUE(std::isfinite(samples.values[k]) && std::isfinite(samples.derivs[k])) << k;
        }
        // A constant column is fitted as itself with no slope.
        const core::LsmResult c = core::smoothingSpline(flat, 1e3);
        for (std::size_t i = 0; i < flat.size(); ++i) {
            // For the subnormal scale the product with 1e-12 underflows to 0, so the fitted value
            // and slope must be exact there. For the largest double the same expression allows
            // about 1.8e296.
            EXPECT_NEAR(c.values[i], scale, std::fabs(scale) * 1e-12) << i;
            EXPECT_NEAR(c.derivs[i], 0.0, std::fabs(scale) * 1e-12) << i;
        }
    }
}

TEST(Smoothers, RefuseBadParametersInWords)
{
    // Parentheses give ten values of 1.0, braces the two listed values.
    const TArray ten(10, 1.0), two{1.0, 2.0};
    struct Case {
        const char* what;
        std::function<void()> call;
        // A part of the message, so the rest of its wording may change without breaking the test.
        const char* words;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Apart from the rule it tests, a row keeps its other parameters valid, so the words show
    // which check refused it: window 1 is odd, order 5 is within 0 to 6 but equals its window, and
    // order 7 is below its window of 9.
    const Case cases[] = {
        {"even window", [&] { core::savgol(ten, 4, 2); }, "odd number of samples"},
        {"window 1", [&] { core::savgol(ten, 1, 0); }, "at least 3"},
        {"window beyond the column", [&] { core::savgol(ten, 11, 2); }, "longer than the column (10 values)"},
        {"order equal to the window", [&] { core::savgol(ten, 5, 5); }, "must be less than the window"},
        {"order 7", [&] { core::savgol(ten, 9, 7); }, "order must be from 0 to 6"},
        {"negative order", [&] { core::savgol(ten, 5, -1); }, "order must be from 0 to 6"},
        {"two values", [&] { core::smoothingSpline(two, 1.0); }, "at least 3 values; the column has 2"},
        {"two values, automatic", [&] { core::smoothingSplineGcvLambda(two); }, "at least 3 values"},
        {"zero lambda", [&] { core::smoothingSpline(ten, 0.0); }, "lambda must be a positive number, not 0"},
        {"negative lambda", [&] { core::smoothingSpline(ten, -2.0); }, "positive number, not -2"},
        {"lambda not a number", [&] { core::smoothingSpline(ten, nan); }, "positive number, not nan"},
        {"infinite lambda", [&] { core::smoothingSpline(ten, inf); }, "positive number, not inf"},
        {"samples, zero lambda",
         [&] {
             core::SplineResult r;
             core::smoothingSplineSamples(ten, 0.0, r);
         },
         "positive number"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            // Reached only when the call returns normally. The failure is not fatal, so the
            // remaining rows still run; an exception of an unrelated type is not caught below and
            // ends the test as failed.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const core::BadSmoothingParameter& e) {
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

}  // namespace
