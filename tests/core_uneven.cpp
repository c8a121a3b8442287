// The smoothers on unevenly spaced samples: against exact and SciPy
// references, against their evenly spaced selves, on the jittered sine whose
// derivative the time base exists for, and with abscissae they must refuse.
#include "core/lsm.h"
#include "core/parallel.h"
#include "core/smoother_list.h"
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

struct Reference {
    std::string parameters;
    TArray x, y, value, deriv;
    // The spline's listed samples: index, abscissa, value, derivative.
    std::vector<std::size_t> sampleIndex;
    TArray sampleX, sampleValue, sampleDeriv;
};

Reference readReference(const std::string& name)
{
    Reference r;
    const std::vector<std::string> lines = splitLines(readFile(fixture("numeric/uneven/" + name)));
    EXPECT_GT(lines.size(), 2u) << name;
    if (lines.empty())
        return r;
    r.parameters = lines[0];
    bool samples = false;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == "samples") {
            samples = true;
            continue;
        }
        const std::vector<std::string> f = splitTabs(lines[i]);
        EXPECT_EQ(f.size(), 4u) << name << " line " << i;
        if (f.size() != 4)
            continue;
        if (samples) {
            r.sampleIndex.push_back(static_cast<std::size_t>(std::stoull(f[0])));
            r.sampleX.push_back(std::stod(f[1]));
            r.sampleValue.push_back(std::stod(f[2]));
            r.sampleDeriv.push_back(std::stod(f[3]));
        } else {
            r.x.push_back(std::stod(f[0]));
            r.y.push_back(std::stod(f[1]));
            r.value.push_back(std::stod(f[2]));
            r.deriv.push_back(std::stod(f[3]));
        }
    }
    return r;
}

double largest(const TArray& a)
{
    double m = 0.0;
    for (double v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

void expectClose(const TArray& got, const TArray& want, double tolerance, const std::string& what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    const double bound = tolerance * std::max(largest(want), 1e-300);
    for (std::size_t i = 0; i < want.size(); ++i)
        ASSERT_NEAR(got[i], want[i], bound) << what << " at " << i;
}

// 4 ms steps with +-15 % jitter, as a logger's clock gives them.
TArray jitteredTimes(std::size_t n, double step, double jitter, unsigned seed, double origin = 0.0)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-jitter, jitter);
    TArray t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = origin + step * (static_cast<double>(i) + u(gen));
    return t;
}

// ---- against the references ------------------------------------------------------

TEST(UnevenSmoothers, LeastSquaresEqualsTheExactFit)
{
    for (const char* name : {"lsm-jitter-7.tsv", "lsm-jitter-10.tsv", "lsm-far-3.tsv", "lsm-gap-5.tsv",
                             "lsm-crowd-9.tsv", "lsm-short-7.tsv"}) {
        const Reference ref = readReference(name);
        int degree = 0;
        ASSERT_EQ(std::sscanf(ref.parameters.c_str(), "degree=%d", &degree), 1) << name;
        core::LsmResult r;
        core::mnk(ref.y, ref.x, degree, r);
        expectClose(r.values, ref.value, 1e-12, std::string(name) + " values");
        expectClose(r.derivs, ref.deriv, 1e-10, std::string(name) + " derivatives");
        EXPECT_EQ(r.valuesMax, Maxa(r.values, r.values.size())) << name;
        EXPECT_EQ(r.derivsMax, Maxa(r.derivs, r.derivs.size())) << name;
    }
}

TEST(UnevenSmoothers, SplineEqualsTheNaturalSplineAtItsSamples)
{
    for (const char* name : {"spline-jitter.tsv", "spline-far.tsv", "spline-gap.tsv", "spline-crowd.tsv"}) {
        const Reference ref = readReference(name);
        ASSERT_FALSE(ref.sampleIndex.empty()) << name;
        core::SplineResult r;
        core::SplineCoefficients s;
        core::spline(ref.y, ref.x, r, s);
        ASSERT_EQ(r.count(), core::kSamplesPerInterval * (ref.y.size() - 1)) << name;
        const double valueScale = largest(ref.sampleValue), slopeScale = largest(ref.sampleDeriv);
        for (std::size_t j = 0; j < ref.sampleIndex.size(); ++j) {
            const std::size_t k = ref.sampleIndex[j];
            ASSERT_EQ(core::splineSampleAbscissa(ref.x, k), ref.sampleX[j]) << name << " sample " << k;
            ASSERT_NEAR(r.values[k], ref.sampleValue[j], 1e-12 * valueScale) << name << " sample " << k;
            ASSERT_NEAR(r.derivs[k], ref.sampleDeriv[j], 1e-10 * slopeScale) << name << " sample " << k;
        }
        // Every interval's last sample is its knot, the measured value itself.
        for (std::size_t i = 1; i < ref.y.size(); ++i)
            ASSERT_EQ(r.values[i * core::kSamplesPerInterval - 1], ref.y[i]) << name << " knot " << i;
    }
}

TEST(UnevenSmoothers, SmoothingSplineEqualsScipyAtAGivenLambda)
{
    for (const char* name : {"sspline-jitter-1e-1.tsv", "sspline-jitter-1e2.tsv", "sspline-far-1e0.tsv",
                             "sspline-gap-1e1.tsv", "sspline-crowd-1e-2.tsv"}) {
        const Reference ref = readReference(name);
        double lambda = 0;
        ASSERT_EQ(std::sscanf(ref.parameters.c_str(), "lambda=%lf", &lambda), 1) << name;
        core::LsmResult r;
        EXPECT_EQ(core::smoothingSpline(ref.y, ref.x, lambda, r), lambda);
        expectClose(r.values, ref.value, 1e-9, std::string(name) + " values");
        expectClose(r.derivs, ref.deriv, 1e-8, std::string(name) + " derivatives");
    }
}

// GCV(lambda) = n RSS / (n - tr A)^2 from the dense hat matrix of the
// penalised least-squares problem in the knots' values and slopes.
double denseGcv(const TArray& y, const TArray& x, double lambda)
{
    const int n = static_cast<int>(y.size());
    const double h = (x.back() - x.front()) / (n - 1);
    // Unknowns f_0, s_0, f_1, s_1, ...; penalty sum_j e^T P_h e.
    Eigen::MatrixXd penalty = Eigen::MatrixXd::Zero(2 * n, 2 * n);
    for (int j = 1; j < n; ++j) {
        const double d = (x[j] - x[j - 1]) / h;
        Eigen::Matrix2d P;
        P << 12 / (d * d * d), -6 / (d * d), -6 / (d * d), 4 / d;
        Eigen::Matrix<double, 2, 4> E;  // e = x_j - F x_{j-1}
        E << -1, -d, 1, 0, 0, -1, 0, 1;
        const Eigen::Matrix4d block = E.transpose() * P * E;
        penalty.block(2 * (j - 1), 2 * (j - 1), 4, 4) += block;
    }
    Eigen::MatrixXd pick = Eigen::MatrixXd::Zero(n, 2 * n);
    for (int j = 0; j < n; ++j)
        pick(j, 2 * j) = 1.0;
    const Eigen::MatrixXd normal = pick.transpose() * pick + lambda * penalty;
    const Eigen::MatrixXd hat = pick * normal.ldlt().solve(pick.transpose());
    Eigen::VectorXd yy(n);
    for (int j = 0; j < n; ++j)
        yy[j] = y[j];
    const Eigen::VectorXd residual = yy - hat * yy;
    const double freedom = n - hat.trace();
    return n * residual.squaredNorm() / (freedom * freedom);
}

TEST(UnevenSmoothers, CrossValidationScoresAsTheDenseSolveAndFindsScipysMinimum)
{
    for (const char* name : {"sspline-jitter-gcv.tsv", "sspline-gap-gcv.tsv"}) {
        const Reference ref = readReference(name);
        double scipyLambda = 0;
        ASSERT_EQ(std::sscanf(ref.parameters.c_str(), "lambda=gcv scipy=%lf", &scipyLambda), 1) << name;
        for (double lambda : {1e-2, 1.0, scipyLambda, 1e3}) {
            const double dense = denseGcv(ref.y, ref.x, lambda);
            EXPECT_NEAR(core::smoothingSplineGcvScore(ref.y, ref.x, lambda), dense, 1e-9 * dense)
                << name << " lambda " << lambda;
        }
        // Our search ends no worse than SciPy's (whose bounded search stops
        // early on the flat jittered case: 120 where the minimum lies near 300)
        // and no worse than the best of a grid of 1/50 decades.
        const double ours = core::smoothingSplineGcvLambda(ref.y, ref.x);
        const double score = core::smoothingSplineGcvScore(ref.y, ref.x, ours);
        EXPECT_LE(score, core::smoothingSplineGcvScore(ref.y, ref.x, scipyLambda) * (1 + 1e-9)) << name;
        for (double u = -3; u <= 4 * std::log10(static_cast<double>(ref.y.size())) + 1; u += 0.02)
            ASSERT_LE(score, core::smoothingSplineGcvScore(ref.y, ref.x, std::pow(10.0, u)) * (1 + 1e-9))
                << name << " at 10^" << u;
        core::LsmResult r;
        EXPECT_EQ(core::smoothingSpline(ref.y, ref.x, std::nullopt, r), ours);
        // At SciPy's own lambda, SciPy's curve.
        core::LsmResult atScipy;
        core::smoothingSpline(ref.y, ref.x, scipyLambda, atScipy);
        expectClose(atScipy.values, ref.value, 1e-9, std::string(name) + " values");
        expectClose(atScipy.derivs, ref.deriv, 1e-8, std::string(name) + " derivatives");
    }
}

// The values and slopes (per unit of x) of the same penalised problem, solved densely.
void denseSmoothingSpline(const TArray& y, const TArray& x, double lambda, TArray& values, TArray& slopes)
{
    const int n = static_cast<int>(y.size());
    const double h = (x.back() - x.front()) / (n - 1);
    Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(2 * n, 2 * n);
    for (int j = 1; j < n; ++j) {
        const double d = (x[j] - x[j - 1]) / h;
        Eigen::Matrix2d P;
        P << 12 / (d * d * d), -6 / (d * d), -6 / (d * d), 4 / d;
        Eigen::Matrix<double, 2, 4> E;
        E << -1, -d, 1, 0, 0, -1, 0, 1;
        normal.block(2 * (j - 1), 2 * (j - 1), 4, 4) += lambda * (E.transpose() * P * E);
    }
    Eigen::VectorXd rhs = Eigen::VectorXd::Zero(2 * n);
    for (int j = 0; j < n; ++j) {
        normal(2 * j, 2 * j) += 1.0;
        rhs[2 * j] = y[j];
    }
    const Eigen::VectorXd u = normal.ldlt().solve(rhs);
    values.resize(y.size());
    slopes.resize(y.size());
    for (int j = 0; j < n; ++j) {
        values[j] = u[2 * j];
        slopes[j] = u[2 * j + 1] / h;
    }
}

TEST(UnevenSmoothers, SmoothingSplineFromBothEndsMeetsAtEveryLength)
{
    // The factor runs from both ends and joins in the middle: every length,
    // odd and even, short and longer, gives the dense solution and score.
    for (std::size_t n : {3u, 4u, 5u, 6u, 7u, 40u, 41u}) {
        const TArray t = jitteredTimes(n, 0.5, 0.4, static_cast<unsigned>(n), 7.0);
        TArray y(n);
        std::mt19937 gen(static_cast<unsigned>(n) + 100);
        std::normal_distribution<double> noise(0.0, 0.3);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = std::cos(t[i]) + noise(gen);
        for (double lambda : {1e-2, 1.0, 1e3}) {
            const std::string what = "n " + std::to_string(n) + ", lambda " + std::to_string(lambda);
            TArray values, slopes;
            denseSmoothingSpline(y, t, lambda, values, slopes);
            core::LsmResult r;
            core::smoothingSpline(y, t, lambda, r);
            // The dense normal equations lose digits as lambda grows (1e-12 at 1e3).
            expectClose(r.values, values, 1e-10, what + " values");
            expectClose(r.derivs, slopes, 1e-10, what + " slopes");
            const double dense = denseGcv(y, t, lambda);
            EXPECT_NEAR(core::smoothingSplineGcvScore(y, t, lambda), dense, 1e-10 * dense) << what;
        }
    }
}

TEST(UnevenSmoothers, CrossValidationScoresSideBySideAreTheScoresOneByOne)
{
    // The grid of GCV's search is scored several lambdas at a time; each
    // score must be the one of that lambda alone, to the bit (an odd count
    // leaves one to be scored alone).
    const TArray t = jitteredTimes(5000, 0.004, 0.15, 21, 100.0);
    TArray y(t.size());
    std::mt19937 gen(22);
    std::normal_distribution<double> noise(0.0, 0.2);
    for (std::size_t i = 0; i < t.size(); ++i)
        y[i] = std::sin(3.0 * t[i]) + noise(gen);
    const std::vector<double> lambdas{1e-3, 0.5, 1e2, 1e5, 3e8, 1e12, 1e20};
    const std::vector<double> scores = core::smoothingSplineGcvScores(y, t, lambdas);
    ASSERT_EQ(scores.size(), lambdas.size());
    for (std::size_t k = 0; k < lambdas.size(); ++k)
        EXPECT_EQ(scores[k], core::smoothingSplineGcvScore(y, t, lambdas[k])) << lambdas[k];
}

TEST(UnevenSmoothers, SavitzkyGolayEqualsTheExactWindowFits)
{
    for (const char* name : {"savgol-jitter-11-3.tsv", "savgol-jitter-5-2.tsv", "savgol-far-7-6.tsv",
                             "savgol-gap-9-4.tsv", "savgol-crowd-21-5.tsv", "savgol-jitter-3-0.tsv"}) {
        const Reference ref = readReference(name);
        int window = 0, order = 0;
        ASSERT_EQ(std::sscanf(ref.parameters.c_str(), "window=%d order=%d", &window, &order), 2) << name;
        core::LsmResult r;
        core::savgol(ref.y, ref.x, window, order, r);
        expectClose(r.values, ref.value, 1e-11, std::string(name) + " values");
        if (order == 0) {
            for (double d : r.derivs)
                ASSERT_EQ(d, 0.0) << name;
        } else {
            expectClose(r.derivs, ref.deriv, 1e-9, std::string(name) + " derivatives");
        }
    }
}

// The least-squares polynomial of degree order over x[first] ..
// x[first + window - 1], in long double by Householder QR with column pivoting
// on the window's own [-1, 1]: the fit the double-precision ones approximate.
struct ExactFit {
    double value, slope;
};
ExactFit longDoubleFit(const TArray& y, const TArray& x, std::size_t first, int window, int order, std::size_t at)
{
    using L = long double;
    using Matrix = Eigen::Matrix<L, Eigen::Dynamic, Eigen::Dynamic>;
    using Vector = Eigen::Matrix<L, Eigen::Dynamic, 1>;
    const L low = x[first], high = x[first + static_cast<std::size_t>(window) - 1];
    const L mid = (low + high) / 2, half = (high - low) / 2;
    Matrix v(window, order + 1);
    Vector b(window);
    for (int k = 0; k < window; ++k) {
        const L u = (static_cast<L>(x[first + static_cast<std::size_t>(k)]) - mid) / half;
        L p = 1;
        for (int j = 0; j <= order; ++j, p *= u)
            v(k, j) = p;
        b[k] = y[first + static_cast<std::size_t>(k)];
    }
    const Vector c = v.colPivHouseholderQr().solve(b);
    const L u = (static_cast<L>(x[at]) - mid) / half;
    L value = 0, slope = 0, p = 1;
    for (int j = 0; j <= order; ++j, p *= u) {
        value += c[j] * p;
        if (j < order)
            slope += c[j + 1] * (j + 1) * p;
    }
    return {static_cast<double>(value), static_cast<double>(slope / half)};
}

// Savitzky-Golay slides each window's sums along the samples; fitting every
// window in its own coordinate is the reference it is checked against. On
// times jittered, far from zero and growing by a factor per sample the two
// agree to 1e-12 of the largest value and slope. Where the samples crowd
// (runs with gaps between them, random arrivals) a window's normal equations
// lose digits in either way; there both are measured against the same fit in
// long double, and the sliding one must be about as close as the reference.
TEST(UnevenSmoothers, SavitzkyGolaySlidingAgreesWithWindowByWindow)
{
    const std::size_t n = 2000;
    struct Times {
        const char* name;
        TArray t;
        bool crowded;
    };
    std::vector<Times> times;
    times.push_back({"jitter 15 %", jitteredTimes(n, 0.004, 0.15, 3), false});
    times.push_back({"jitter 49 % a year on", jitteredTimes(n, 0.25, 0.49, 4, 3.15e7), false});
    {
        // Runs of 50 to 300 steps of 1 ms with gaps of 1 to 100 steps between
        // them; steps drawn from an exponential distribution (random
        // arrivals); steps growing by 0.3 % a sample (a factor of 4e2).
        std::mt19937 gen(5);
        std::uniform_int_distribution<int> run(50, 300), gap(1, 100);
        std::exponential_distribution<double> arrival(1.0);
        TArray runs(n), arrivals(n), growing(n);
        double now = 0.0, next = 0.0, h = 1e-3;
        int left = run(gen);
        for (std::size_t i = 0; i < n; ++i, --left) {
            if (left == 0) {
                now += 0.001 * gap(gen);
                left = run(gen);
            }
            runs[i] = now;
            now += 0.001;
            next += arrival(gen) + 1e-9;
            arrivals[i] = next;
            growing[i] = i == 0 ? 0.0 : growing[i - 1] + h;
            h *= 1.003;
        }
        times.push_back({"runs and gaps", runs, true});
        times.push_back({"random arrivals", arrivals, true});
        times.push_back({"growing steps", growing, false});
    }
    std::mt19937 gen(8);
    std::normal_distribution<double> noise(0.0, 0.05);
    for (const Times& c : times) {
        TArray y(n);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = 5.0 + std::sin(6.0 * static_cast<double>(i) / n) + std::cos(40.0 * static_cast<double>(i) / n) +
                   noise(gen);
        for (int window : {3, 5, 9, 21, 51, 201}) {
            for (int order = 0; order <= core::kSavgolMaxOrder && order < window; ++order) {
                core::LsmResult fast, reference;
                core::savgol(y, c.t, window, order, fast);
                core::savgolWindowByWindow(y, c.t, window, order, reference);
                const std::string what =
                    std::string(c.name) + ", window " + std::to_string(window) + ", order " + std::to_string(order);
                EXPECT_EQ(fast.valuesMax, Maxa(fast.values, n)) << what;
                EXPECT_EQ(fast.derivsMax, Maxa(fast.derivs, n)) << what;
                if (!c.crowded) {
                    expectClose(fast.values, reference.values, 1e-12, what + " values");
                    expectClose(fast.derivs, reference.derivs, 1e-12, what + " derivatives");
                    continue;
                }
                const std::size_t half = static_cast<std::size_t>(window / 2);
                double fastValue = 0, fastSlope = 0, refValue = 0, refSlope = 0;
                for (std::size_t i = 0; i < n; i += 3) {
                    const std::size_t first = i < half ? 0 : std::min(i - half, n - static_cast<std::size_t>(window));
                    const ExactFit e = longDoubleFit(y, c.t, first, window, order, i);
                    fastValue = std::max(fastValue, std::fabs(fast.values[i] - e.value));
                    fastSlope = std::max(fastSlope, std::fabs(fast.derivs[i] - e.slope));
                    refValue = std::max(refValue, std::fabs(reference.values[i] - e.value));
                    refSlope = std::max(refSlope, std::fabs(reference.derivs[i] - e.slope));
                }
                const double values = largest(reference.values), slopes = std::max(largest(reference.derivs), 1e-300);
                EXPECT_LE(fastValue, 1e-12 * values + 4 * refValue) << what;
                EXPECT_LE(fastSlope, 1e-12 * slopes + 4 * refSlope) << what;
            }
        }
    }
}

// The same fit in long double by an orthogonal factorisation that does not
// go through the powers of u: Q R of the window's Vandermonde matrix by
// modified Gram-Schmidt on the Krylov vectors (u q_k, each orthogonalised
// twice against those before), the coefficients Q^T y, and the polynomials
// at a point by the same recurrence. Where bunched samples make the powers'
// matrix too ill-conditioned even for long double, this stays exact.
ExactFit krylovFit(const TArray& y, const TArray& x, std::size_t first, int window, int order, std::size_t at)
{
    using L = long double;
    const std::size_t m = static_cast<std::size_t>(window);
    const int terms = order + 1;
    const L low = x[first], high = x[first + m - 1];
    const L mid = (low + high) / 2, half = (high - low) / 2;
    std::vector<std::vector<L>> q(static_cast<std::size_t>(terms), std::vector<L>(m));
    std::vector<L> u(m), rest(m);
    std::vector<std::vector<L>> h(static_cast<std::size_t>(terms), std::vector<L>(static_cast<std::size_t>(terms)));
    for (std::size_t t = 0; t < m; ++t) {
        u[t] = (static_cast<L>(x[first + t]) - mid) / half;
        q[0][t] = 1 / std::sqrt(static_cast<L>(m));
        rest[t] = y[first + t];
    }
    for (int k = 1; k < terms; ++k) {
        std::vector<L>& v = q[static_cast<std::size_t>(k)];
        for (std::size_t t = 0; t < m; ++t)
            v[t] = u[t] * q[static_cast<std::size_t>(k - 1)][t];
        for (int pass = 0; pass < 2; ++pass)
            for (int j = 0; j < k; ++j) {
                L dot = 0;
                for (std::size_t t = 0; t < m; ++t)
                    dot += q[static_cast<std::size_t>(j)][t] * v[t];
                for (std::size_t t = 0; t < m; ++t)
                    v[t] -= dot * q[static_cast<std::size_t>(j)][t];
                h[static_cast<std::size_t>(j)][static_cast<std::size_t>(k - 1)] += dot;
            }
        L norm = 0;
        for (L e : v)
            norm += e * e;
        norm = std::sqrt(norm);
        h[static_cast<std::size_t>(k)][static_cast<std::size_t>(k - 1)] = norm;
        for (L& e : v)
            e /= norm;
    }
    std::vector<L> c(static_cast<std::size_t>(terms));
    for (int j = 0; j < terms; ++j) {
        L dot = 0;
        for (std::size_t t = 0; t < m; ++t)
            dot += q[static_cast<std::size_t>(j)][t] * rest[t];
        for (std::size_t t = 0; t < m; ++t)
            rest[t] -= dot * q[static_cast<std::size_t>(j)][t];
        c[static_cast<std::size_t>(j)] = dot;
    }
    const L ua = (static_cast<L>(x[at]) - mid) / half;
    std::vector<L> p(static_cast<std::size_t>(terms)), d(static_cast<std::size_t>(terms));
    p[0] = 1 / std::sqrt(static_cast<L>(m));
    L value = c[0] * p[0], slope = 0;
    for (std::size_t k = 1; k < static_cast<std::size_t>(terms); ++k) {
        L pk = ua * p[k - 1], dk = p[k - 1] + ua * d[k - 1];
        for (std::size_t j = 0; j < k; ++j) {
            pk -= h[j][k - 1] * p[j];
            dk -= h[j][k - 1] * d[j];
        }
        p[k] = pk / h[k][k - 1];
        d[k] = dk / h[k][k - 1];
        value += c[k] * p[k];
        slope += c[k] * d[k];
    }
    return {static_cast<double>(value), static_cast<double>(slope / half)};
}

// Runs of 1 to 300 samples 1 ms apart with gaps of up to 10,000 steps
// between them: a window holding a bunch at each end and little between is
// nearly as many points as terms, and its normal equations square a
// conditioning that is already large (they were out by up to half the
// value, ten times the largest slope). Such windows are fitted by an
// orthogonal factorisation in a basis orthonormal on their samples, so both
// the sliding filter and the window-by-window one follow the long double
// fit to 1e-11 of the largest value and slope (a fixed basis of Legendre's
// polynomials, even by QR, was out by 1e-3 of the largest slope at order 6).
TEST(UnevenSmoothers, SavitzkyGolayIsExactOnBunchedTimesAcrossHugeGaps)
{
    const std::size_t n = 3000;
    std::mt19937 gen(28);
    std::uniform_int_distribution<int> run(1, 300), gap(1, 10000);
    std::normal_distribution<double> noise(0.0, 0.05);
    TArray t(n), y(n);
    double now = 0.0;
    int left = run(gen);
    for (std::size_t i = 0; i < n; ++i, --left) {
        if (left == 0) {
            now += 0.001 * gap(gen);
            left = run(gen);
        }
        t[i] = now;
        now += 0.001;
    }
    for (std::size_t i = 0; i < n; ++i)
        y[i] = 5.0 + std::sin(t[i] / 3.0) + std::cos(40.0 * static_cast<double>(i) / n) + noise(gen);
    for (int window : {5, 9, 21, 51}) {
        for (int order = 1; order <= core::kSavgolMaxOrder && order < window; ++order) {
            const std::size_t half = static_cast<std::size_t>(window / 2);
            TArray value(n), slope(n), powersValue(n), powersSlope(n);
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t first = i < half ? 0 : std::min(i - half, n - static_cast<std::size_t>(window));
                const ExactFit e = krylovFit(y, t, first, window, order, i);
                value[i] = e.value;
                slope[i] = e.slope;
                if (order <= 3) {
                    // Here the powers' matrix is still well enough conditioned
                    // for long double: the two references agree.
                    const ExactFit powers = longDoubleFit(y, t, first, window, order, i);
                    powersValue[i] = powers.value;
                    powersSlope[i] = powers.slope;
                }
            }
            const std::string what = "window " + std::to_string(window) + ", order " + std::to_string(order);
            core::LsmResult fast, reference;
            core::savgol(y, t, window, order, fast);
            core::savgolWindowByWindow(y, t, window, order, reference);
            if (order <= 3) {
                expectClose(powersValue, value, 1e-11, what + ", the references' values");
                expectClose(powersSlope, slope, 1e-11, what + ", the references' derivatives");
            }
            expectClose(reference.values, value, 1e-11, what + ", window by window, values");
            expectClose(reference.derivs, slope, 1e-11, what + ", window by window, derivatives");
            expectClose(fast.values, value, 1e-11, what + ", sliding, values");
            expectClose(fast.derivs, slope, 1e-11, what + ", sliding, derivatives");
        }
    }
}

// The uneven filter runs in pieces of whole batches on the worker threads:
// on 40,000 samples (three pieces) one thread and several give the same
// values to the bit, and both the fit of every window in its own coordinate.
TEST(UnevenSmoothers, SavitzkyGolayInPiecesIsTheSameOnAnyNumberOfThreads)
{
    const std::size_t n = 40000;
    const TArray t = jitteredTimes(n, 0.004, 0.15, 11);
    std::mt19937 gen(12);
    std::normal_distribution<double> noise(0.0, 0.1);
    TArray y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = std::sin(2.0 * M_PI * 3.0 * static_cast<double>(i) / n) + noise(gen);
    for (const auto& [window, order] : {std::pair{21, 3}, std::pair{51, 3}, std::pair{9, 5}, std::pair{101, 6}}) {
        const std::string what = "window " + std::to_string(window) + ", order " + std::to_string(order);
        core::LsmResult one, several, reference;
        core::setWorkerThreads(1);
        core::savgol(y, t, window, order, one);
        core::setWorkerThreads(4);
        core::savgol(y, t, window, order, several);
        core::setWorkerThreads(0);
        core::savgolWindowByWindow(y, t, window, order, reference);
        ASSERT_EQ(one.values.size(), n) << what;
        ASSERT_EQ(several.values.size(), n) << what;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(one.values[i], several.values[i]) << what << " at " << i;
            ASSERT_EQ(one.derivs[i], several.derivs[i]) << what << " at " << i;
        }
        expectClose(several.values, reference.values, 1e-12, what + " values");
        expectClose(several.derivs, reference.derivs, 1e-12, what + " derivatives");
    }
}

// From 32,768 knots the smoothing spline of one lambda is solved in segments
// on the worker threads: the same curve as the factor from both ends, on
// jittered times and on runs with gaps of up to 10,000 steps, at a segment
// boundary as anywhere, and the same to the bit on one thread and several.
TEST(UnevenSmoothers, SmoothingSplineInSegmentsIsTheFactorFromBothEnds)
{
    // The slopes to within their rounding in either way: where the steps
    // vary by a factor of 10,000 and lambda is large the slopes are small
    // beside the values, and the two agree to 1e-11 of the largest (9e-12
    // measured at lambda 1e8; 5e-14 on 15 % jitter).
    struct Times {
        const char* name;
        TArray t;
        double slopes;
    };
    std::vector<Times> times;
    times.push_back({"jitter 15 %, two segments", jitteredTimes(32769, 0.004, 0.15, 21), 1e-12});
    times.push_back({"jitter 49 %", jitteredTimes(150001, 0.25, 0.49, 22, 3.15e7), 1e-11});
    {
        std::mt19937 gen(23);
        std::uniform_int_distribution<int> run(1, 300), gap(1, 10000);
        TArray t(70000);
        double now = 0.0;
        int left = run(gen);
        for (double& v : t) {
            if (left-- == 0) {
                now += 0.001 * gap(gen);
                left = run(gen);
            }
            v = now;
            now += 0.001;
        }
        times.push_back({"runs and gaps", t, 3e-11});
    }
    for (const Times& c : times) {
        const std::size_t n = c.t.size();
        std::mt19937 gen(24);
        std::normal_distribution<double> noise(0.0, 0.1);
        TArray y(n);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = 3.0 + std::sin(2.0 * M_PI * 5.0 * static_cast<double>(i) / n) + noise(gen);
        for (double lambda : {1e-3, 1.0, 1e4, 1e8}) {
            const std::string what = std::string(c.name) + ", lambda " + std::to_string(lambda);
            core::LsmResult one, several, reference;
            core::setWorkerThreads(1);
            core::smoothingSpline(y, c.t, lambda, one);
            core::setWorkerThreads(4);
            core::smoothingSpline(y, c.t, lambda, several);
            core::setWorkerThreads(0);
            core::smoothingSplineFromBothEnds(y, c.t, lambda, reference);
            ASSERT_EQ(one.values.size(), n) << what;
            ASSERT_EQ(several.values.size(), n) << what;
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_EQ(one.values[i], several.values[i]) << what << " at " << i;
                ASSERT_EQ(one.derivs[i], several.derivs[i]) << what << " at " << i;
            }
            expectClose(several.values, reference.values, 1e-12, what + " values");
            expectClose(several.derivs, reference.derivs, c.slopes, what + " derivatives");
        }
    }
}

// ---- against themselves evenly spaced ----------------------------------------------

TEST(UnevenSmoothers, EvenTimesGiveTheIndexCurveWithSlopesPerSecond)
{
    // Samples 2 ms apart starting at 10 s: every method gives the curve of the
    // index and its slope times 500 per second.
    const std::size_t n = 400;
    const double step = 0.002;
    TArray t(n), y(n);
    std::mt19937 gen(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = 10.0 + step * static_cast<double>(i);
        y[i] = std::sin(static_cast<double>(i) / 30.0) + noise(gen);
    }
    core::SmootherSettings settings;
    settings.lambda = 5.0;
    settings.window = 15;
    settings.order = 4;
    for (const core::Smoother& s : core::smootherList()) {
        if (!s.smooths)
            continue;
        core::LsmResult evenSamples, timedSamples;
        core::SplineResult evenIntervals, timedIntervals;
        core::SplineCoefficients c1, c2;
        core::SmoothingOutput even{&evenSamples, &evenIntervals, &c1}, timed{&timedSamples, &timedIntervals, &c2};
        s.smoothOn(y, {}, settings, even);
        s.smoothOn(y, t, settings, timed);
        const TArray& ev = s.perInterval ? evenIntervals.values : evenSamples.values;
        const TArray& ed = s.perInterval ? evenIntervals.derivs : evenSamples.derivs;
        const TArray& tv = s.perInterval ? timedIntervals.values : timedSamples.values;
        const TArray& td = s.perInterval ? timedIntervals.derivs : timedSamples.derivs;
        ASSERT_EQ(tv.size(), ev.size()) << s.word;
        const double vs = largest(ev), ds = largest(ed) / step;
        for (std::size_t k = 0; k < ev.size(); ++k) {
            ASSERT_NEAR(tv[k], ev[k], 1e-9 * vs) << s.word << " at " << k;
            ASSERT_NEAR(td[k], ed[k] / step, 1e-7 * ds) << s.word << " at " << k;
        }
    }
}

TEST(UnevenSmoothers, ReproduceWhatTheyFitExactly)
{
    // A polynomial of the fitted degree on jittered times, far from zero: least
    // squares and Savitzky-Golay give it back with its derivative; the splines
    // give a straight line back for every lambda.
    const TArray t = jitteredTimes(300, 0.01, 0.3, 11, 1000.0);
    auto poly = [](double x, int degree, double* slope) {
        const double u = (x - 1001.5) / 1.5;
        double v = 0, d = 0;
        for (int k = 0; k <= degree; ++k) {
            v += (k + 1) * std::pow(u, k);
            if (k > 0)
                d += (k + 1) * k * std::pow(u, k - 1) / 1.5;
        }
        *slope = d;
        return v;
    };
    for (int degree : {1, 3, 6}) {
        TArray y(t.size()), dy(t.size());
        for (std::size_t i = 0; i < t.size(); ++i)
            y[i] = poly(t[i], degree, &dy[i]);
        core::LsmResult lsm, sg;
        core::mnk(y, t, degree, lsm);
        core::savgol(y, t, 2 * degree + 3, degree, sg);
        expectClose(lsm.values, y, 1e-12, "lsm values, degree " + std::to_string(degree));
        expectClose(lsm.derivs, dy, 1e-9, "lsm derivatives, degree " + std::to_string(degree));
        expectClose(sg.values, y, 1e-11, "savgol values, degree " + std::to_string(degree));
        expectClose(sg.derivs, dy, 1e-7, "savgol derivatives, degree " + std::to_string(degree));
    }
    TArray line(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        line[i] = 3.0 - 2.5 * (t[i] - 1000.0);
    for (double lambda : {1e-6, 1.0, 1e6, 1e12}) {
        core::LsmResult r;
        core::smoothingSpline(line, t, lambda, r);
        expectClose(r.values, line, 1e-10, "smoothing spline line, lambda " + std::to_string(lambda));
        for (double d : r.derivs)
            ASSERT_NEAR(d, -2.5, 1e-7) << lambda;
    }
    core::SplineResult s;
    core::SplineCoefficients c;
    core::spline(line, t, s, c);
    for (std::size_t k = 0; k < s.count(); ++k) {
        ASSERT_NEAR(s.values[k], 3.0 - 2.5 * (core::splineSampleAbscissa(t, k) - 1000.0), 1e-11) << k;
        ASSERT_NEAR(s.derivs[k], -2.5, 1e-9) << k;
    }
}

TEST(UnevenSmoothers, ALargeOffsetKeepsTheVariationAndItsSlope)
{
    // As evenly spaced: the stored values are offset + s exactly, so each
    // fit of the column is the offset plus its fit of s.
    const std::size_t n = 1500;
    const TArray t = jitteredTimes(n, 0.002, 0.15, 33);
    for (const double offset : {1e6, 1e12, 1e15, -2e15}) {
        TArray y(n), s(n);
        for (std::size_t k = 0; k < n; ++k) {
            y[k] = offset + std::sin(2.0 * M_PI * t[k] / 0.8);
            s[k] = y[k] - offset;
        }
        const double ulp = std::nextafter(std::fabs(offset), 2.0 * std::fabs(offset)) - std::fabs(offset);
        struct Fit {
            const char* name;
            std::function<void(const TArray&, core::LsmResult&)> run;
        };
        const Fit fits[] = {
            {"savgol 51 6", [&](const TArray& c, core::LsmResult& r) { core::savgol(c, t, 51, 6, r); }},
            {"savgol 5 2", [&](const TArray& c, core::LsmResult& r) { core::savgol(c, t, 5, 2, r); }},
            {"smoothing spline 100", [&](const TArray& c, core::LsmResult& r) { core::smoothingSpline(c, t, 100.0, r); }},
            {"lsm 7", [&](const TArray& c, core::LsmResult& r) { core::mnk(c, t, 7, r); }},
        };
        for (const Fit& fit : fits) {
            SCOPED_TRACE(testing::Message() << "offset " << offset << ", " << fit.name);
            core::LsmResult got, ref;
            fit.run(y, got);
            fit.run(s, ref);
            ASSERT_GT(ref.derivsMax, 1e-3);
            double slope = 0.0, value = 0.0;
            for (std::size_t k = 0; k < n; ++k) {
                slope = std::max(slope, std::fabs(got.derivs[k] - ref.derivs[k]));
                value = std::max(value, std::fabs(got.values[k] - (offset + ref.values[k])));
            }
            EXPECT_LE(slope, 1e-9 * ref.derivsMax);
            EXPECT_LE(value, 2 * ulp);
        }
    }
}

// ---- the derivative of a jittered record ---------------------------------------------

TEST(UnevenSmoothers, DerivativeOfAJitteredSineIsRightOnItsOwnTimes)
{
    // sin(2 pi 2 t): 2,000 rows at 4 ms steps with +-15 % jitter. On the real
    // times the spline's and the smoothing spline's derivatives are within
    // 0.1 % (RMS) of 4 pi cos(4 pi t); taken per sample at the nominal rate
    // of 250 per second they are several per cent off.
    const TArray t = jitteredTimes(2000, 0.004, 0.15, 2028);
    TArray y(t.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        y[i] = std::sin(2 * M_PI * 2 * t[i]);
    const double amplitude = 4 * M_PI;
    auto rms = [&](const TArray& d, auto abscissa) {
        double sum = 0;
        for (std::size_t k = 0; k < d.size(); ++k) {
            const double e = d[k] - amplitude * std::cos(4 * M_PI * abscissa(k));
            sum += e * e;
        }
        return std::sqrt(sum / static_cast<double>(d.size())) / amplitude;
    };
    core::SplineResult spline;
    core::SplineCoefficients c;
    core::spline(y, t, spline, c);
    const double splineError = rms(spline.derivs, [&](std::size_t k) { return core::splineSampleAbscissa(t, k); });
    EXPECT_LE(splineError, 1e-3);

    core::LsmResult smooth;
    const double lambda = core::smoothingSpline(y, t, std::nullopt, smooth);
    const double smoothError = rms(smooth.derivs, [&](std::size_t k) { return t[k]; });
    EXPECT_LE(smoothError, 1e-3) << "lambda " << lambda;

    // The same samples taken as evenly spaced at 250 per second.
    core::SplineResult even;
    core::spline(y, even);
    for (double& d : even.derivs)
        d *= 250.0;
    const double evenError = rms(even.derivs, [&](std::size_t k) { return core::splineSampleAbscissa(t, k); });
    EXPECT_GT(evenError, 0.02);
    std::printf("derivative RMS error: spline %.3g %%, smoothing spline %.3g %% (lambda %.3g); "
                "as evenly spaced %.3g %%\n",
                100 * splineError, 100 * smoothError, lambda, 100 * evenError);
}

// ---- abscissae refused -------------------------------------------------------------------

TEST(UnevenSmoothers, RefuseTimesThatAreMissingOutOfOrderOrOfAnotherLength)
{
    const TArray y = {1, 2, 3, 4, 5, 6, 7};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TArray bad[] = {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 2, 4, 5, 6}, {0, 1, 2, 1.5, 4, 5, 6},
                          {0, 1, nan, 3, 4, 5, 6}, {0, 1, 2, 3, 4, 5, INFINITY}};
    core::SmootherSettings settings;
    settings.window = 3;
    settings.order = 1;
    for (const TArray& x : bad)
        for (const core::Smoother& s : core::smootherList()) {
            if (!s.smooths)
                continue;
            core::LsmResult samples;
            core::SplineResult intervals;
            core::SplineCoefficients c;
            core::SmoothingOutput out{&samples, &intervals, &c};
            EXPECT_THROW(s.smoothOn(y, x, settings, out), core::BadSmoothingParameter) << s.word;
        }
}

}  // namespace
