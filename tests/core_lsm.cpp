// Least-squares smoothing: exact cases, the degree rules and stability.
#include "core/lsm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

// An empty array gives 0. relError relies on that zero to recognise a reference without a scale.
double maxAbs(const TArray& a)
{
    double m = 0;
    for (double v : a)
        m = std::max(m, std::fabs(v));
    return m;
}

// Largest |a - b| relative to the largest |b|.
double relError(const TArray& a, const TArray& b)
{
    // The function returns a double, so only the non-fatal EXPECT can be used. A size mismatch is
    // recorded as a failure and the loop still stays within the shorter array.
    EXPECT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        worst = std::max(worst, std::fabs(a[k] - b[k]));
    const double scale = maxAbs(b);
    // An all-zero reference has no scale to divide by, so the absolute error is returned. The
    // slope of the constant case below is judged this way.
    return scale == 0 ? worst : worst / scale;
}

// The fixed seed makes a column repeatable: the same n and seed give the same values in [-5, 5).
TArray noise(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-5.0, 5.0);
    TArray y(n);
    for (auto& v : y)
        v = u(gen);
    return y;
}

// n must be at least degree + 1, or the fit would drop the degree and could miss the polynomial.
// dp is the slope per index step, the unit of LsmResult::derivs.
struct PolyCase {
    const char* what;
    std::size_t n;
    int degree;
    std::function<double(double)> p, dp;  // the polynomial in the raw index and its slope
};

TEST(Mnk, DataOnAPolynomialOfAtMostTheDegreeComeBackUnchanged)
{
    // In the last row x runs from 0 to 49, so x / 49 - 0.5 stays within +-0.5. The chain rule puts
    // the factor 1 / 49 into its slope.
    const PolyCase cases[] = {
        {"1, 3, 5, 7 on a line", 4, 1, [](double x) { return 1 + 2 * x; }, [](double) { return 2.0; }},
        {"a line fitted by a cubic", 4, 3, [](double x) { return 1 + 2 * x; }, [](double) { return 2.0; }},
        {"a constant", 30, 5, [](double) { return -4.5; }, [](double) { return 0.0; }},
        {"a parabola, slope -3 at 0", 40, 2, [](double x) { return 5 - 3 * x + 0.5 * x * x; },
         [](double x) { return -3 + x; }},
        {"a cubic by degree 7", 200, 7, [](double x) { return x * x * x - 2 * x + 5; },
         [](double x) { return 3 * x * x - 2; }},
        {"degree 10 exactly", 50, 10, [](double x) { return std::pow(x / 49 - 0.5, 10) - x / 7; },
         [](double x) { return 10 * std::pow(x / 49 - 0.5, 9) / 49 - 1.0 / 7; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TArray y(c.n), slope(c.n);
        for (std::size_t k = 0; k < c.n; ++k) {
            y[k] = c.p(static_cast<double>(k));
            slope[k] = c.dp(static_cast<double>(k));
        }
        const core::LsmResult r = core::mnk(y, c.degree);
        EXPECT_LE(relError(r.values, y), 1e-13);
        EXPECT_LE(relError(r.derivs, slope), 1e-12);
        // The derivative at index 0 is the polynomial's linear coefficient C1.
        EXPECT_NEAR(r.derivs[0], c.dp(0), 1e-12 * std::max(1.0, maxAbs(slope)));
    }
}

TEST(Mnk, MPlusOneValuesAreInterpolated)
{
    for (int m = 1; m <= 10; ++m) {
        SCOPED_TRACE(m);
        // m + 1 values fix one polynomial of degree m, so the fit has no residual left even on
        // noise.
        const TArray y = noise(static_cast<std::size_t>(m) + 1, 100 + m);
        EXPECT_LE(relError(core::mnk(y, m).values, y), 1e-13);
    }
}

TEST(Mnk, FewerValuesThanTheDegreeDropItToPassThroughEveryValue)
{
    // The degree used is n - 1 once m reaches n: {2, 7} is fitted by a line, {10, 10} by degree 9
    // and {4, 4} by a cubic.
    struct Case {
        std::size_t n;
        int m;
    } const cases[] = {{2, 7}, {3, 7}, {5, 10}, {10, 10}, {4, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " m=" << c.m);
        const TArray y = noise(c.n, 7);
        const core::LsmResult r = core::mnk(y, c.m);
        const core::LsmResult dropped = core::mnk(y, static_cast<int>(c.n) - 1);
        EXPECT_LE(relError(r.values, y), 1e-13);
        // Exact equality holds because both calls must end up fitting the same degree to the same
        // column.
        EXPECT_EQ(r.values, dropped.values);
        EXPECT_EQ(r.derivs, dropped.derivs);
    }
    // Two values: the line through them.
    const core::LsmResult two = core::mnk({1.0, 4.0}, 7);
    EXPECT_NEAR(two.derivs[0], 3.0, 1e-15);
    EXPECT_NEAR(two.derivs[1], 3.0, 1e-15);
}

TEST(Mnk, OneValueIsItselfWithNoSlopeAndNoneIsNothing)
{
    for (int m : {1, 7, 10}) {
        const core::LsmResult r = core::mnk({-2.5}, m);
        EXPECT_EQ(r.values, TArray{-2.5});
        EXPECT_EQ(r.derivs, TArray{0.0});
        EXPECT_EQ(r.valuesMax, 2.5);
        EXPECT_EQ(r.derivsMax, 0.0);
    }
    const core::LsmResult none = core::mnk({}, 7);
    EXPECT_TRUE(none.values.empty());
    EXPECT_TRUE(none.derivs.empty());
    EXPECT_EQ(none.valuesMax, 0.0);
}

TEST(Mnk, DegreesOutsideOneToTenAreHeldToThatRange)
{
    // Sixty values are well above degree + 1, so only the limits 1 and 10 can change the degree
    // here.
    const TArray y = noise(60, 3);
    EXPECT_EQ(core::mnk(y, 0).values, core::mnk(y, 1).values);
    EXPECT_EQ(core::mnk(y, -5).values, core::mnk(y, 1).values);
    EXPECT_EQ(core::mnk(y, 11).values, core::mnk(y, 10).values);
    // If the upper limit were 9, the line above would still pass, since 11 and 10 would both
    // become 9. This one would fail.
    EXPECT_NE(core::mnk(y, 9).values, core::mnk(y, 10).values);
}

TEST(Mnk, ScalesAreTheLargestAbsoluteValues)
{
    const TArray y = noise(500, 11);
    const core::LsmResult r = core::mnk(y, 6);
    // The maxima must be those of the stored arrays to the last bit, so no tolerance is given.
    EXPECT_EQ(r.valuesMax, maxAbs(r.values));
    EXPECT_EQ(r.derivsMax, maxAbs(r.derivs));
    EXPECT_GT(r.derivsMax, 0.0);
}

TEST(Mnk, AMillionValuesAtDegreeTenStayExact)
{
    // A degree-10 polynomial of the scaled index with sizeable terms of every
    // power: the raw normal equations would be hopeless here.
    const std::size_t n = 1000000;
    const double span = static_cast<double>(n - 1);
    // The factor (j % 3) - 1.2 is -1.2, -0.2 or 0.8, never zero, so every power up to 10 takes
    // part.
    auto p = [](double x) {
        double v = 0, xp = 1;
        for (int j = 0; j <= 10; ++j, xp *= x)
            v += ((j % 3) - 1.2) * (j + 1) * xp;
        return v;
    };
    // The sum starts at j = 1 with xp = 1, so xp holds x to the power j - 1, as the derivative
    // needs.
    auto dp = [](double x) {
        double v = 0, xp = 1;
        for (int j = 1; j <= 10; ++j, xp *= x)
            v += ((j % 3) - 1.2) * (j + 1) * j * xp;
        return v;
    };
    TArray y(n), slope(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Maps index 0 to -1 and index n - 1 to 1. One index step is 2 / span in x, hence that
        // factor in the slope.
        const double x = static_cast<double>(k) / span * 2.0 - 1.0;
        y[k] = p(x);
        slope[k] = dp(x) * 2.0 / span;
    }
    const core::LsmResult r = core::mnk(y, 10);
    EXPECT_LE(relError(r.values, y), 1e-13);
    EXPECT_LE(relError(r.derivs, slope), 1e-12);
}

TEST(Mnk, SmoothingIntoAnEarlierResultGivesTheSameResult)
{
    // The long column goes first, so the shorter results must also shrink the arrays. Comparing
    // whole arrays catches values left over from the 5000.
    const TArray big = noise(5000, 1), small = noise(40, 2);
    core::LsmResult r;
    core::mnk(big, 10, r);
    EXPECT_EQ(r.values, core::mnk(big, 10).values);
    core::mnk(small, 3, r);
    const core::LsmResult fresh = core::mnk(small, 3);
    EXPECT_EQ(r.values, fresh.values);
    EXPECT_EQ(r.derivs, fresh.derivs);
    EXPECT_EQ(r.valuesMax, fresh.valuesMax);
    EXPECT_EQ(r.derivsMax, fresh.derivsMax);
    // A single value must also reset the slope and its maximum left by the previous fit.
    core::mnk({9.0}, 3, r);
    EXPECT_EQ(r.values, TArray{9.0});
    EXPECT_EQ(r.derivs, TArray{0.0});
    EXPECT_EQ(r.derivsMax, 0.0);
}

}  // namespace

namespace {

// A constant column has no slope at all: its derivative must be exactly zero, not
// rounding noise, because the views scale the derivative by its own maximum.
TEST(Mnk, ConstantColumnsHaveAnExactlyZeroDerivative)
{
    // 0.1, 1e-7 and 123456.789 have no exact binary form, so sums over them round, while -4.5 and
    // 3.0 are exact.
    const double levels[] = {-4.5, 0.1, 1e-7, 123456.789, 3.0};
    // Lengths 2, 3 and 7 also take the path where the degree drops to n - 1.
    const std::size_t lengths[] = {2, 3, 7, 50, 1001, 65535, 200000};
    for (double level : levels)
        for (std::size_t n : lengths)
            for (int m : {1, 2, 5, 7, 10}) {
                SCOPED_TRACE(testing::Message() << level << " x " << n << ", degree " << m);
                const core::LsmResult r = core::mnk(TArray(n, level), m);
                EXPECT_EQ(r.derivsMax, 0.0);
                // The level itself may be off by rounding, about 1.2e-8 for 123456.789. Only the
                // slope has to be exact.
                EXPECT_NEAR(r.valuesMax, std::fabs(level), 1e-13 * std::fabs(level));
            }
}

}  // namespace
