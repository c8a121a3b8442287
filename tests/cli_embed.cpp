// quorvex embed (the delay criteria of a column, its delay vectors) and
// quorvex crossings (the times a column crosses a level), on signals written
// by the test, and their usage errors.
#include "test_support.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::ProcessResult;
using testing_support::splitLines;
using testing_support::writeFile;

ProcessResult quorvex(const std::vector<std::string>& args) { return testing_support::run(QUORVEX_CLI, args); }

class CliEmbed : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // "t;x" with the values given, t = i / rate (17 digits).
    std::string table(const char* name, const std::vector<double>& x, double rate)
    {
        std::string text = "t;x\n";
        char line[96];
        for (std::size_t i = 0; i < x.size(); ++i) {
            std::snprintf(line, sizeof line, "%.17g;%.17g\n", static_cast<double>(i) / rate, x[i]);
            text += line;
        }
        const std::string file = path(name);
        writeFile(file, text);
        return file;
    }
};

// The numbers of "word N" lines, by word (fnn lines: "fnn M F").
struct Suggestion {
    std::string mi, acf;
    std::vector<double> fnn;
};
Suggestion suggestion(const std::string& out)
{
    Suggestion s;
    for (const std::string& line : splitLines(out)) {
        char word[16] = {};
        char value[64] = {};
        int m = 0;
        double f = 0;
        if (std::sscanf(line.c_str(), "fnn %d %lf", &m, &f) == 2) {
            EXPECT_EQ(m, static_cast<int>(s.fnn.size()) + 1) << line;
            s.fnn.push_back(f);
        } else if (std::sscanf(line.c_str(), "%15s %63s", word, value) == 2) {
            if (std::string(word) == "mi_tau")
                s.mi = value;
            else if (std::string(word) == "acf_tau")
                s.acf = value;
            else
                ADD_FAILURE() << "unexpected line " << line;
        } else {
            ADD_FAILURE() << "unexpected line " << line;
        }
    }
    return s;
}

TEST_F(CliEmbed, CrossingsOfASineOnEachTimeBase)
{
    // sin(2 pi 1.25 t + 0.1) at 100 Hz for 10 s: up through 0 at
    // (k - 0.1 / 2 pi) / 1.25, k = 1..12.
    const double pi = std::numbers::pi;
    std::vector<double> x(1000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2 * pi * 1.25 * static_cast<double>(i) / 100.0 + 0.1);
    const std::string file = table("sine.csv", x, 100.0);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        double unitsPerSecond;  // the times printed, per second
    };
    const Case cases[] = {
        {"rate", {"--rate", "100"}, 1.0},
        {"time column", {"--time-column", "t"}, 1.0},
        {"samples", {}, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"crossings", file, "--column", "x", "--level", "0"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProcessResult r = quorvex(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::vector<std::string> lines = splitLines(r.out);
        ASSERT_EQ(lines.size(), 12u) << r.out;
        for (std::size_t k = 0; k < lines.size(); ++k)
            EXPECT_NEAR(std::stod(lines[k]) / c.unitsPerSecond,
                        (static_cast<double>(k + 1) - 0.1 / (2 * pi)) / 1.25, 1e-5)
                << k;
    }
    const ProcessResult both =
        quorvex({"crossings", file, "--column=x", "--level=0.5", "--direction", "both", "--rate", "100"});
    ASSERT_EQ(both.exitCode, 0) << both.err;
    const std::vector<std::string> lines = splitLines(both.out);
    ASSERT_EQ(lines.size(), 26u);  // 13 up (the first at 0.054 s), 13 down
    EXPECT_NEAR(std::stod(lines[0]), (pi / 6 - 0.1) / (2 * pi * 1.25), 1e-5);
    EXPECT_NEAR(std::stod(lines[1]), (5 * pi / 6 - 0.1) / (2 * pi * 1.25), 1e-5);
}

TEST_F(CliEmbed, SuggestTauOnANoisySineAndOnTheLorenzX)
{
    // A sine of period 40 samples with 5 % noise: a quarter period by both.
    std::mt19937_64 random(30);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> sine(8000);
    for (std::size_t i = 0; i < sine.size(); ++i)
        sine[i] = std::sin(2 * std::numbers::pi * static_cast<double>(i) / 40.0) + noise(random);
    const ProcessResult r = quorvex({"embed", table("sine.csv", sine, 1.0), "--column", "x", "--suggest-tau"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Suggestion s = suggestion(r.out);
    EXPECT_NEAR(std::stoi(s.mi), 10, 1);
    EXPECT_NEAR(std::stoi(s.acf), 10, 1);
    ASSERT_EQ(s.fnn.size(), 10u);
    for (double f : s.fnn) {
        EXPECT_GE(f, 0.0);
        EXPECT_LE(f, 1.0);
    }
    EXPECT_NE(r.err.find("16 x 16 bins"), std::string::npos) << r.err;
    const ProcessResult eight =
        quorvex({"embed", table("sine.csv", sine, 1.0), "--column", "1", "--suggest-tau", "--bins", "8"});
    ASSERT_EQ(eight.exitCode, 0) << eight.err;
    EXPECT_NE(eight.err.find("8 x 8 bins"), std::string::npos) << eight.err;

    // The Lorenz x (dt 0.01, RK4, the first 50 time units dropped).
    using State = std::array<double, 3>;
    auto f = [](const State& v) {
        return State{10 * (v[1] - v[0]), v[0] * (28 - v[2]) - v[1], v[0] * v[1] - 8.0 / 3.0 * v[2]};
    };
    auto add = [](const State& a, const State& b, double k) {
        return State{a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]};
    };
    State v{1, 1, 1};
    std::vector<double> x;
    for (int step = 0; step < 15000; ++step) {
        if (step >= 5000)
            x.push_back(v[0]);
        const double dt = 0.01;
        const State k1 = f(v), k2 = f(add(v, k1, dt / 2)), k3 = f(add(v, k2, dt / 2)), k4 = f(add(v, k3, dt));
        for (int i = 0; i < 3; ++i)
            v[i] += dt / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]);
    }
    const ProcessResult lorenz =
        quorvex({"embed", table("lorenz.csv", x, 100.0), "--column", "x", "--suggest-tau", "--rate", "100"});
    ASSERT_EQ(lorenz.exitCode, 0) << lorenz.err;
    const Suggestion l = suggestion(lorenz.out);
    EXPECT_GE(std::stoi(l.mi), 15);
    EXPECT_LE(std::stoi(l.mi), 19);
    EXPECT_GT(std::stoi(l.acf), 3 * std::stoi(l.mi));
    ASSERT_EQ(l.fnn.size(), 10u);
    EXPECT_LT(l.fnn[2], 0.01);
    // Too short a range for the autocorrelation's zero: said as none.
    const ProcessResult shortRange =
        quorvex({"embed", table("lorenz.csv", x, 100.0), "--column", "x", "--suggest-tau", "--max-tau", "40"});
    ASSERT_EQ(shortRange.exitCode, 0) << shortRange.err;
    EXPECT_EQ(suggestion(shortRange.out).acf, "none");
    EXPECT_NE(shortRange.err.find("raise --max-tau"), std::string::npos) << shortRange.err;
}

TEST_F(CliEmbed, DelayVectors)
{
    const std::string file = table("ramp.csv", {1, 2, 3, 4, 5, 6, 7}, 1.0);
    const ProcessResult r = quorvex({"embed", file, "--column", "x", "--tau", "2", "--dimension", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "x(t)\tx(t+2)\tx(t+4)\n1\t3\t5\n2\t4\t6\n3\t5\t7\n");
}

TEST_F(CliEmbed, UsageErrors)
{
    const std::string file = table("ramp.csv", {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1.0);
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"embed", file}, "embed needs --suggest-tau, or --tau N"},
        {{"embed", file, "--suggest-tau", "--bins", "1"}, "--bins is a bin count from 2, not '1'"},
        {{"embed", file, "--suggest-tau", "--max-tau", "x"}, "--max-tau is a delay in samples from 1"},
        {{"embed", file, "--tau", "2", "--dimension", "11"}, "--dimension is a dimension from 2 to 10"},
        {{"embed", file, "--tau", "2", "--bins", "8"}, "--max-tau and --bins go with --suggest-tau"},
        {{"embed", file, "--suggest-tau=yes"}, "option --suggest-tau takes no value"},
        {{"embed", file, "--suggest-tau", "--frequency", "3"}, "unknown option --frequency"},
        {{"crossings", file}, "crossings needs --level L"},
        {{"crossings", file, "--level", "a"}, "--level is a number, not 'a'"},
        {{"crossings", file, "--level", "0", "--direction", "sideways"}, "--direction is up, down or both"},
        {{"crossings", file, file, "--level", "0"}, "expected one FILE after crossings"},
        {{"crossings", file, "--level", "0", "--rate", "10", "--time-column", "t"}, "--rate"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = quorvex(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// quorvex render with the portraits' time cues: the picture holds the
// colour map's first and last colours, and the cues go with portraits alone.
TEST_F(CliEmbed, RenderDrawsTheTimeCuesOfAPortrait)
{
    std::vector<double> x(600);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2 * std::numbers::pi * 4 * static_cast<double>(i) / 600.0);
    const std::string file = table("wave.csv", x, 1.0);
    auto nearest = [](const QImage& image, QColor want) {
        int best = 1 << 20;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                best = std::min(best, std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) +
                                          std::abs(c.blue() - want.blue()));
            }
        return best;
    };
    const std::string plainPng = path("plain.png"), colouredPng = path("coloured.png");
    for (const auto& [out, cues] : {std::pair{plainPng, std::vector<std::string>{}},
                                    std::pair{colouredPng, std::vector<std::string>{"--colour-by-time", "--markers"}}}) {
        std::vector<std::string> args{"render", file, "--view", "phase", "--column", "x", "--size", "400x300",
                                      "--out", out};
        args.insert(args.end(), cues.begin(), cues.end());
        const ProcessResult r = quorvex(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const QImage plain(QString::fromStdString(plainPng)), coloured(QString::fromStdString(colouredPng));
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(coloured.isNull());
    // viridis(0) and viridis(1): dark violet and yellow.
    const QColor first(68, 1, 84), last(253, 231, 37);
    EXPECT_LT(nearest(coloured, first), 40);
    EXPECT_LT(nearest(coloured, last), 40);
    EXPECT_GT(nearest(plain, last), 100);

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // An animation draws the trail behind its head, and ends on the picture.
    const std::string gif = path("trail.gif");
    const ProcessResult animated = quorvex({"render", file, "--view", "phase", "--column", "x", "--trail", "40",
                                            "--fade", "--animate", "--fps", "10", "--seconds", "1", "--out", gif});
    ASSERT_EQ(animated.exitCode, 0) << animated.err;
    EXPECT_GT(QFileInfo(QString::fromStdString(gif)).size(), 0);

    const Case cases[] = {
        {{"--view", "graph", "--trail", "5"}, "go with the phase, pseudo and delay views, not graph"},
        {{"--view", "phase", "--fade"}, "--fade goes with --trail N"},
        {{"--view", "phase", "--trail", "0"}, "--trail is a number of samples from 1"},
        {{"--view", "phase", "--colour-by-time=1"}, "--colour-by-time takes no value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"render", file, "--out", path("a.png")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = quorvex(args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
