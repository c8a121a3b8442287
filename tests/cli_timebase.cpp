// The command line on a time base: quorvex smooth writing the time in seconds
// and derivatives per second, quorvex info saying the time base and the units
// it found, quorvex render --units with its tick labels as text, and the
// options' usage errors.
#include "core/smoothers.h"
#include "core/spline.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using testing_support::ProcessResult;
using testing_support::readFile;
using testing_support::splitLines;
using testing_support::splitTabs;
using testing_support::writeFile;

ProcessResult quorvex(const std::vector<std::string>& args) { return testing_support::run(QUORVEX_CLI, args); }

class CliTimeBase : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }

    // sin(2 pi 2 t) at 4 ms steps with +-15 % jitter: "t [ms];U [V]", the
    // times written with 6 decimals of a millisecond.
    std::string jittered(std::size_t n, TArray& t, TArray& u)
    {
        std::mt19937 gen(28);
        std::uniform_real_distribution<double> jitter(-0.15, 0.15);
        std::string text = "t [ms];U [V]\n";
        t.clear();
        u.clear();
        for (std::size_t i = 0; i < n; ++i) {
            char line[80];
            const double ms = 4.0 * (static_cast<double>(i) + jitter(gen));
            std::snprintf(line, sizeof line, "%.6f;%.12f\n", ms, std::sin(2 * M_PI * 2 * ms / 1000));
            text += line;
            double back = 0, value = 0;
            std::sscanf(line, "%lf;%lf", &back, &value);
            t.push_back(back);
            u.push_back(value);
        }
        const std::string file = path("jitter.csv");
        writeFile(file, text);
        return file;
    }
};

struct Row {
    double time, value, derivative;
};

std::vector<Row> rows(const std::string& out, const char* header)
{
    const std::vector<std::string> lines = splitLines(out);
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], header);
    std::vector<Row> r;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = splitTabs(lines[i]);
        EXPECT_EQ(f.size(), 3u) << lines[i];
        if (f.size() == 3)
            r.push_back({std::stod(f[0]), std::stod(f[1]), f[2].empty() ? 0.0 : std::stod(f[2])});
    }
    return r;
}

TEST_F(CliTimeBase, SmoothOnATimeColumnWritesSecondsAndDerivativesPerSecond)
{
    TArray tMs, u;
    const std::string file = jittered(2000, tMs, u);
    TArray t(tMs.size());
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = (tMs[i] - tMs[0]) / 1000;  // the table's times after its first, in seconds

    // The spline: every sample at its abscissa, the derivative of the curve
    // through the real times; within 0.1 % (RMS) of 4 pi cos(4 pi t).
    const ProcessResult r = quorvex({"smooth", file, "--column", "U [V]", "--method", "spline", "--time-column", "auto"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Row> s = rows(r.out, "time_s\tvalue\tderivative");
    core::SplineResult want;
    core::SplineCoefficients c;
    core::spline(u, t, want, c);
    ASSERT_EQ(s.size(), want.count());
    double squares = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
        ASSERT_NEAR(s[k].time, core::splineSampleAbscissa(t, k), 1e-13) << k;
        ASSERT_NEAR(s[k].derivative, want.derivs[k], 1e-9) << k;
        const double e = s[k].derivative - 4 * M_PI * std::cos(4 * M_PI * (s[k].time + tMs[0] / 1000));
        squares += e * e;
    }
    EXPECT_LE(std::sqrt(squares / static_cast<double>(s.size())) / (4 * M_PI), 1e-3);

    // The smoothing spline by GCV, the same, at the samples' own times.
    const ProcessResult g =
        quorvex({"smooth", file, "--column", "1", "--method", "smoothing-spline", "--time-column", "t [ms]"});
    ASSERT_EQ(g.exitCode, 0) << g.err;
    EXPECT_EQ(g.err.rfind("lambda=", 0), 0u) << g.err;
    const std::vector<Row> sg = rows(g.out, "time_s\tvalue\tderivative");
    ASSERT_EQ(sg.size(), u.size());
    squares = 0;
    for (std::size_t k = 0; k < sg.size(); ++k) {
        ASSERT_NEAR(sg[k].time, t[k], 1e-13) << k;
        const double e = sg[k].derivative - 4 * M_PI * std::cos(4 * M_PI * tMs[k] / 1000);
        squares += e * e;
    }
    EXPECT_LE(std::sqrt(squares / static_cast<double>(sg.size())) / (4 * M_PI), 1e-3);

    // Without a time base: numbered points, derivatives per sample, as before.
    const ProcessResult plain = quorvex({"smooth", file, "--column", "1", "--method", "spline"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out.substr(0, 25), "index\tvalue\tderivative\n0\t");
}

TEST_F(CliTimeBase, SmoothAtARateTimesEverySampleAndItsDerivative)
{
    writeFile(path("ramp.txt"), "x\r\n0\r\n2\r\n4\r\n6\r\n");
    const ProcessResult r = quorvex({"smooth", path("ramp.txt"), "--method", "lsm", "--degree", "1", "--rate", "500"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<Row> s = rows(r.out, "time_s\tvalue\tderivative");
    ASSERT_EQ(s.size(), 4u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(s[k].time, k / 500.0);
        EXPECT_NEAR(s[k].value, 2.0 * k, 1e-12);
        EXPECT_NEAR(s[k].derivative, 1000.0, 1e-9);  // 2 per sample at 500 per second
    }
    // The spline's samples at (k + 1) / 50 of a step.
    const ProcessResult sp = quorvex({"smooth", path("ramp.txt"), "--method", "spline", "--rate", "2"});
    const std::vector<Row> ss = rows(sp.out, "time_s\tvalue\tderivative");
    ASSERT_EQ(ss.size(), 150u);
    EXPECT_DOUBLE_EQ(ss[0].time, 0.01);
    EXPECT_DOUBLE_EQ(ss[149].time, 1.5);
    EXPECT_NEAR(ss[149].derivative, 4.0, 1e-9);
}

TEST_F(CliTimeBase, InfoSaysTheTimeBaseItFoundAndEachColumnsUnit)
{
    TArray t, u;
    const std::string file = jittered(50, t, u);
    const ProcessResult r = quorvex({"info", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\ntime base: column 0 (t [ms]), unit ms\n  times: 50\n  median step: "), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\n  gaps: 0\nunits:\n0\tms\n1\tV\n"), std::string::npos) << r.out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("median step: ([0-9.e-]+) s")));
    EXPECT_NEAR(std::stod(m[1]), 0.004, 0.0008);

    // Across Berlin's skipped hour, in UTC one second everywhere, in the zone
    // the hour noted and nothing refused.
    std::string stamps = "Zeit;U [V]\n";
    for (int s = 7195; s <= 10805; ++s) {
        char line[64];
        std::snprintf(line, sizeof line, "2024-03-31T%02d:%02d:%02d;%d\n", s / 3600, s / 60 % 60, s % 60, s % 5);
        stamps += line;
    }
    writeFile(path("berlin.csv"), stamps);
    const ProcessResult utc = quorvex({"info", path("berlin.csv"), "--time-column", "0"});
    ASSERT_EQ(utc.exitCode, 0) << utc.err;
    EXPECT_NE(utc.out.find("dates in UTC\n  times: 3611\n  median step: 1 s\n  jitter: 0 s (0 %)\n  gaps: 0\nunits:"),
              std::string::npos)
        << utc.out;
    const ProcessResult zone = quorvex({"info", path("berlin.csv"), "--time-column", "0", "--time-zone", "Europe/Berlin"});
    ASSERT_EQ(zone.exitCode, 0) << zone.err;
    EXPECT_NE(zone.out.find("dates in Europe/Berlin\n  times: 11\n  median step: 1 s\n  jitter: 0 s (0 %)\n  gaps: 0\n"
                            "  rows without a time: 3600\n  note: 3600 time(s) in the hour the clock of Europe/Berlin "
                            "skips (rows 6 to 3605) do not exist there and are gaps\n"),
              std::string::npos)
        << zone.out;
    // A table whose headers name no time but a unit: no time base said, the unit.
    writeFile(path("plain.txt"), "U, V\r\n1\r\n2\r\n");
    const ProcessResult none = quorvex({"info", path("plain.txt")});
    EXPECT_EQ(none.out, "kind: txt\ncolumns: 1\nrows: 3\nheaders:\n0\tU, V\nunits:\n0\tV\n");
    // A rate given is said as such.
    const ProcessResult rate = quorvex({"info", path("plain.txt"), "--rate", "0,5"});
    EXPECT_NE(rate.out.find("\ntime base: rate 0.5 samples per second\nunits:"), std::string::npos) << rate.out;
}

TEST_F(CliTimeBase, WrongTimeBaseOptionsSayWhy)
{
    writeFile(path("x.txt"), "t\r\n0\r\n1\r\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"smooth", path("x.txt"), "--rate", "0"}, 2, "--rate is a number of samples per second above 0, not '0'"},
        {{"smooth", path("x.txt"), "--rate", "2", "--time-column", "0"}, 2, "--rate and --time-column are two time bases"},
        {{"info", path("x.txt"), "--time-zone", "UTC"}, 2, "--time-zone goes with --time-column"},
        {{"smooth", path("x.txt"), "--time-column", "0", "--time-zone", "Mars/Olympus"}, 2, "--time-zone is UTC or a zone"},
        {{"smooth", path("x.txt"), "--time-column", "7"}, 1, "there is no time column 7"},
        {{"smooth", path("x.txt"), "--time-column", "when"}, 1, "no column has the header 'when' for the time"},
        {{"render", path("x.txt"), "--out", path("x.png"), "--rate", "-1"}, 2, "--rate is a number"},
        {{"render", path("x.txt"), "--out", path("x.png"), "--units=yes"}, 2, "--units takes no value"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = quorvex(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << c.message;
    }
}

TEST_F(CliTimeBase, RenderInUnitsKeepsTheTickLabelsAsText)
{
    const std::string config = "XDG_CONFIG_HOME=" + dir.filePath("config").toStdString();
    // The bundled sample: 600 values at the default 2 per second.
    const std::string sample = QVX_SOURCE_DIR "/examples/sample.qsdb";
    const std::string svg = path("units.svg");
    const ProcessResult r = testing_support::run("/usr/bin/env", {config, QUORVEX_CLI, "render", sample, "--out", svg, "--units"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = readFile(svg);
    std::vector<std::string> texts;
    const std::regex text(">([^<>]+)</text>");
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), text); it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1]);
    for (const char* tick : {"0", "50", "100", "150", "200", "250", "300", "t, s", "-1", "1", "2"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), tick), texts.end()) << tick;

    // Normalised (no --units): no time numbers.
    const std::string plain = path("plain.svg");
    ASSERT_EQ(testing_support::run("/usr/bin/env", {config, QUORVEX_CLI, "render", sample, "--out", plain}).exitCode, 0);
    EXPECT_EQ(readFile(plain).find(">t, s</text>"), std::string::npos);

    // A jittered time column in ms and a PDF: the ticks in ms as text.
    TArray t, u;
    const std::string file = jittered(200, t, u);
    const std::string pdf = path("units.pdf");
    const ProcessResult p = testing_support::run(
        "/usr/bin/env", {config, QUORVEX_CLI, "render", file, "--out", pdf, "--column", "1", "--units", "--time-column",
                         "auto", "--method", "spline", "--derivative"});
    ASSERT_EQ(p.exitCode, 0) << p.err;
    const ProcessResult words = testing_support::run("/usr/bin/pdftotext", {pdf, "-"});
    ASSERT_EQ(words.exitCode, 0);
    for (const char* w : {"t, ms", "d(U)/dt, V/s", "200", "400", "600"})
        EXPECT_NE(words.out.find(w), std::string::npos) << w << " in " << words.out;
}

}  // namespace
