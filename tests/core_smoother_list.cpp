// The one list of smoothers: its order, its words and parameters, and every
// entry's function against the direct call of its method on a noisy column.
// The tables run over the list, so a new entry is checked by adding it.
#include "core/lsm.h"
#include "core/smoother_list.h"
#include "core/smoothers.h"
#include "core/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <map>
#include <set>
#include <string>
#include <tuple>

namespace {

using Kind = core::SmootherParameter::Kind;

// 40 values of a sine with a fixed noise on it (a small linear congruential
// generator: the same column on every machine).
TArray noisyColumn()
{
    TArray y(40);
    unsigned state = 11;
    for (std::size_t i = 0; i < y.size(); ++i) {
        state = state * 1103515245u + 12345u;
        const double noise = ((state >> 8) & 0xFFFF) / 65536.0 - 0.5;
        y[i] = 3.0 + std::sin(static_cast<double>(i) / 5.0) + 0.4 * noise;
    }
    return y;
}

std::string wordOf(const core::Smoother& s)
{
    return std::string(s.word);
}

// What the method's own core function gives, called directly.
struct Direct {
    core::LsmResult samples;
    core::SplineResult intervals;
    core::SplineCoefficients coefficients;
    std::optional<double> lambda;
};

// The settings each case smooths with: none of them the defaults, so an
// entry that does not pass its settings on is seen.
struct Case {
    std::string what;
    core::SmootherSettings settings;
};

std::vector<Case> casesFor(core::Method m)
{
    core::SmootherSettings s;
    switch (m) {
    case core::Method::None:
    case core::Method::Spline: return {{"no parameters", s}};
    case core::Method::Lsm: {
        std::vector<Case> cases;
        for (int degree : {1, 3, 10}) {
            s.degree = degree;
            cases.push_back({"degree " + std::to_string(degree), s});
        }
        return cases;
    }
    case core::Method::SmoothingSpline: {
        core::SmootherSettings given = s, chosen = s;
        given.lambda = 2.5;
        chosen.lambda.reset();
        return {{"lambda 2.5", given}, {"lambda by cross-validation", chosen}};
    }
    case core::Method::Savgol: {
        core::SmootherSettings a = s, b = s;
        a.window = 7;
        a.order = 2;
        b.window = 11;
        b.order = 5;
        return {{"W 7, P 2", a}, {"W 11, P 5", b}};
    }
    }
    return {};
}

// The direct call of m's core function; false for a method this test does
// not know yet (a new entry must be given its direct call here).
bool callDirectly(core::Method m, const TArray& y, const core::SmootherSettings& s, Direct& d)
{
    switch (m) {
    case core::Method::None: return true;
    case core::Method::Lsm: d.samples = core::mnk(y, s.degree); return true;
    case core::Method::Spline: core::spline(y, d.intervals, d.coefficients); return true;
    case core::Method::SmoothingSpline: d.lambda = core::smoothingSpline(y, s.lambda, d.samples); return true;
    case core::Method::Savgol: d.samples = core::savgol(y, s.window, s.order); return true;
    }
    return false;
}

TEST(SmootherList, IsInTheMethodsOrderWithUniqueWordsFoundByWord)
{
    const auto list = core::smootherList();
    ASSERT_EQ(static_cast<int>(list.size()), core::kMethodCount);
    std::set<std::string> words;
    std::map<std::string, Kind> options;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const core::Smoother& s = list[i];
        SCOPED_TRACE(wordOf(s));
        EXPECT_EQ(static_cast<std::size_t>(s.method), i);
        EXPECT_EQ(&core::smoother(s.method), &s);
        EXPECT_EQ(core::smootherByWord(s.word), &s);
        EXPECT_FALSE(s.word.empty());
        EXPECT_FALSE(s.caption.empty());
        EXPECT_TRUE(words.insert(wordOf(s)).second) << "the word is taken twice";
        // A word is one command-line token: lower case, digits and hyphens.
        for (char c : s.word)
            EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') << s.word;
        // An option names one parameter of a method; methods that share an
        // option ("--window") read it as the same kind, each into a field of
        // its own (the whole numbers).
        std::set<std::string> own;
        for (const core::SmootherParameter& p : s.parameters) {
            EXPECT_TRUE(own.insert(std::string(p.option)).second) << p.option << " is taken twice";
            EXPECT_NE(p.option, "method");
            const auto [known, added] = options.emplace(std::string(p.option), p.kind);
            EXPECT_EQ(known->second, p.kind) << p.option << " is read as two kinds";
            EXPECT_EQ(p.field == nullptr, p.kind == Kind::Lambda) << p.option;
        }
        // A portrait draws a derivative, which every method that smooths
        // gives: the portraits offer exactly those.
        EXPECT_EQ(s.inPortraits, s.smooths);
        EXPECT_TRUE(s.smooth != nullptr);
    }
    EXPECT_EQ(core::smootherByWord("LSM"), nullptr);
    EXPECT_EQ(core::smootherByWord(""), nullptr);
    EXPECT_EQ(core::smootherByWord("savgo"), nullptr);
    // The words of the messages, from the list.
    for (const core::Smoother& s : list) {
        EXPECT_NE(core::smootherWords().find(wordOf(s)), std::string::npos) << s.word;
        EXPECT_EQ(core::smootherWords(true).find(wordOf(s)) != std::string::npos, s.inPortraits) << s.word;
    }
}

// A parameter's default lies in its range and is SmootherSettings' own
// default, so a smoothing group, a project and the command line all start
// from the same settings; checkSettings takes the range and refuses just
// beyond it.
TEST(SmootherList, ParametersDefaultToTheSettingsDefaultsAndAreCheckedAgainstTheirRanges)
{
    const core::SmootherSettings defaults;
    for (const core::Smoother& s : core::smootherList()) {
        SCOPED_TRACE(wordOf(s));
        EXPECT_NO_THROW(core::checkSettings(s.method, defaults));
        for (const core::SmootherParameter& p : s.parameters) {
            SCOPED_TRACE(std::string(p.option));
            if (p.kind == Kind::Lambda) {
                EXPECT_FALSE(defaults.lambda.has_value()) << "the lambda starts as auto";
                for (double bad : {0.0, -1.0, std::nan(""), double(INFINITY)}) {
                    core::SmootherSettings b = defaults;
                    b.lambda = bad;
                    EXPECT_THROW(core::checkSettings(s.method, b), core::BadSmoothingParameter) << bad;
                }
                core::SmootherSettings good = defaults;
                good.lambda = 1e-6;
                EXPECT_NO_THROW(core::checkSettings(s.method, good));
                continue;
            }
            int core::SmootherSettings::*field = p.field;
            EXPECT_LE(p.min, p.byDefault);
            EXPECT_LE(p.byDefault, p.max);
            EXPECT_EQ(defaults.*field, p.byDefault);
            // The ends of the range (a window is odd), and one beyond each.
            const int step = p.kind == Kind::Window ? 2 : 1;
            for (int v : {p.min, p.max, p.min - step, p.max + step}) {
                core::SmootherSettings t = defaults;
                if (p.kind == Kind::Window)
                    t.order = 0;  // below the smallest window
                t.*field = v;
                if (v >= p.min && v <= p.max)
                    EXPECT_NO_THROW(core::checkSettings(s.method, t)) << v;
                else
                    EXPECT_THROW(core::checkSettings(s.method, t), core::BadSmoothingParameter) << v;
            }
            if (p.kind == Kind::Window) {
                core::SmootherSettings even = defaults;
                even.*field = p.min + 1;
                EXPECT_THROW(core::checkSettings(s.method, even), core::BadSmoothingParameter);
            }
        }
    }
    // A method checks only its own parameters: least squares does not look
    // at a window.
    core::SmootherSettings evenWindow;
    evenWindow.window = 4;
    EXPECT_NO_THROW(core::checkSettings(core::Method::Lsm, evenWindow));
    EXPECT_THROW(core::checkSettings(core::Method::Savgol, evenWindow), core::BadSmoothingParameter);
    // Savitzky-Golay's order is below its window, each within its range.
    for (const auto& [window, order, ok] : {std::tuple{5, 4, true}, {5, 5, false}, {3, 6, false}, {7, 6, true}}) {
        core::SmootherSettings t;
        t.window = window;
        t.order = order;
        if (ok) {
            EXPECT_NO_THROW(core::checkSettings(core::Method::Savgol, t)) << window << " " << order;
        } else {
            try {
                core::checkSettings(core::Method::Savgol, t);
                ADD_FAILURE() << window << " " << order << " accepted";
            } catch (const core::BadSmoothingParameter& e) {
                EXPECT_NE(std::string(e.what()).find("order (" + std::to_string(order) +
                                                     ") must be less than the window (" + std::to_string(window) + ")"),
                          std::string::npos)
                    << e.what();
            }
        }
        EXPECT_NO_THROW(core::checkSettings(core::Method::Lsm, t));
    }
}

TEST(SmootherList, EveryEntrySmoothsAsItsMethodsCoreFunction)
{
    const TArray y = noisyColumn();
    for (const core::Smoother& s : core::smootherList()) {
        SCOPED_TRACE(wordOf(s));
        const std::vector<Case> cases = casesFor(s.method);
        ASSERT_FALSE(cases.empty()) << "the test has no settings for this method";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Direct want;
            ASSERT_TRUE(callDirectly(s.method, y, c.settings, want)) << "the test has no direct call for this method";

            // What the window's views give the entry: arrays left by an
            // earlier construction, which the entry must replace.
            core::LsmResult samples{TArray(3, 99.0), TArray(3, 99.0), 99.0, 99.0};
            core::SplineResult intervals{TArray(2, 99.0), TArray(2, 99.0), 99.0, 99.0};
            core::SplineCoefficients coefficients;
            core::SmoothingOutput out{&samples, &intervals, &coefficients};
            const std::optional<double> lambda = s.smooth(y, c.settings, out);

            EXPECT_EQ(lambda, want.lambda);
            if (!s.smooths) {
                // The column as it is: nothing is computed, nothing changes.
                EXPECT_EQ(samples.values, TArray(3, 99.0));
                EXPECT_EQ(intervals.values, TArray(2, 99.0));
                continue;
            }
            if (s.perInterval) {
                ASSERT_EQ(intervals.count(), (y.size() - 1) * core::kSamplesPerInterval);
                EXPECT_EQ(intervals.values, want.intervals.values);
                EXPECT_EQ(intervals.derivs, want.intervals.derivs);
                EXPECT_EQ(intervals.valuesMax, want.intervals.valuesMax);
                EXPECT_EQ(intervals.derivsMax, want.intervals.derivsMax);
                EXPECT_EQ(coefficients.a, want.coefficients.a);
                EXPECT_EQ(coefficients.d, want.coefficients.d);
                EXPECT_EQ(samples.values, TArray(3, 99.0)) << "a per-interval method writes no samples";
                // Without intervals the entry makes the coefficients alone, and
                // sampling them gives the same curve.
                core::SplineCoefficients only;
                core::SmoothingOutput coefficientsOnly{&samples, nullptr, &only};
                EXPECT_EQ(s.smooth(y, c.settings, coefficientsOnly), want.lambda);
                EXPECT_EQ(only.a, want.coefficients.a);
                EXPECT_EQ(only.b, want.coefficients.b);
                EXPECT_EQ(only.c, want.coefficients.c);
                EXPECT_EQ(only.d, want.coefficients.d);
                TArray v(intervals.count()), d(intervals.count());
                core::sampleIntervals(only, 1, y.size(), v.data(), d.data());
                EXPECT_EQ(v, want.intervals.values);
                EXPECT_EQ(d, want.intervals.derivs);
            } else {
                ASSERT_EQ(samples.values.size(), y.size());
                EXPECT_EQ(samples.values, want.samples.values);
                EXPECT_EQ(samples.derivs, want.samples.derivs);
                EXPECT_EQ(samples.valuesMax, want.samples.valuesMax);
                EXPECT_EQ(samples.derivsMax, want.samples.derivsMax);
                EXPECT_EQ(intervals.values, TArray(2, 99.0)) << "a per-sample method writes no intervals";
            }
            // The curve smooths: it differs from the noisy column, and its
            // derivative is not zero.
            const TArray& values = s.perInterval ? intervals.values : samples.values;
            const TArray& derivs = s.perInterval ? intervals.derivs : samples.derivs;
            double moved = 0.0, slope = 0.0;
            for (std::size_t i = 0; i < values.size(); ++i)
                slope = std::max(slope, std::fabs(derivs[i]));
            for (std::size_t i = 0; !s.perInterval && i < y.size(); ++i)
                moved = std::max(moved, std::fabs(values[i] - y[i]));
            EXPECT_GT(slope, 1e-3);
            if (!s.perInterval)
                EXPECT_GT(moved, 1e-3) << "the values are the column's own";
        }
    }
    // The lambda chosen is the one cross-validation finds.
    core::SmootherSettings automatic;
    core::LsmResult r;
    core::SmoothingOutput out{&r, nullptr, nullptr};
    const std::optional<double> used = core::smoother(core::Method::SmoothingSpline).smooth(y, automatic, out);
    ASSERT_TRUE(used.has_value());
    EXPECT_NEAR(*used, core::smoothingSplineGcvLambda(y), 1e-9 * *used);
}

// The column's own limits are the method's to say, through the entry.
TEST(SmootherList, AnEntryRefusesWhatItsMethodRefuses)
{
    const TArray two{1.0, 2.0}, ten(10, 1.0);
    core::LsmResult samples;
    core::SplineResult intervals;
    core::SplineCoefficients coefficients;
    core::SmoothingOutput out{&samples, &intervals, &coefficients};
    core::SmootherSettings longWindow;
    longWindow.window = 11;
    longWindow.order = 2;
    EXPECT_THROW(core::smoother(core::Method::Savgol).smooth(ten, longWindow, out), core::BadSmoothingParameter);
    EXPECT_THROW(core::smoother(core::Method::SmoothingSpline).smooth(two, core::SmootherSettings{}, out),
                 core::BadSmoothingParameter);
}

}  // namespace
