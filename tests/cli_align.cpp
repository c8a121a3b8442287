// quorvex align: the offset between a column of one file and a column of
// another by cross-correlation, on the files' time bases, with the RMS of
// their difference after alignment; render's runs and offsets; usage errors.
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::ProcessResult;
using testing_support::splitLines;
using testing_support::splitTabs;
using testing_support::writeFile;

ProcessResult quorvex(const std::vector<std::string>& args) { return testing_support::run(QUORVEX_CLI, args); }

class CliAlign : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // A sine of 1 Hz for 10 s at 100 Hz, delayed and with noise of that RMS;
    // a time column "t [s]" when timed, else the values alone. The noise's
    // own RMS is returned.
    double write(const char* name, double delay, double noise, bool timed, unsigned seed)
    {
        std::mt19937 random(seed);
        std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
        std::string text = timed ? "t [s];U [V]\n" : "U [V]\n";
        double squares = 0;
        for (int i = 0; i < 1000; ++i) {
            const double t = i / 100.0;
            const double e = noise > 0 ? gauss(random) : 0;
            squares += e * e;
            char line[80];
            if (timed)
                std::snprintf(line, sizeof line, "%.2f;%.9f\n", t, std::sin(2 * std::numbers::pi * (t - delay)) + e);
            else
                std::snprintf(line, sizeof line, "%.9f\n", std::sin(2 * std::numbers::pi * (t - delay)) + e);
            text += line;
        }
        writeFile(path(name), text);
        return std::sqrt(squares / 1000);
    }
};

TEST_F(CliAlign, PrintsTheDelayItsConfidenceAndTheDifferenceAfterAlignment)
{
    write("a.csv", 0, 0, true, 1);
    const double noise = write("b.csv", 0.37, 0.05, true, 2);
    // The time columns are found by their headers; the value column named.
    const ProcessResult r = quorvex({"align", path("a.csv"), "--column", "U [V]", path("b.csv"), "--column", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = splitLines(r.out);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], "offset_s\tconfidence\tstep_s\toverlap\tdifference_rms\tuncertainty_s");
    const std::vector<std::string> cells = splitTabs(lines[1]);
    ASSERT_EQ(cells.size(), 6u);
    EXPECT_GT(std::stod(cells[5]), 0);
    EXPECT_LT(std::stod(cells[5]), 0.005);
    EXPECT_NEAR(std::stod(cells[0]), 0.37, 0.01);
    EXPECT_GT(std::stod(cells[1]), 0.95);
    EXPECT_NEAR(std::stod(cells[2]), 0.01, 1e-12);
    EXPECT_NEAR(std::stod(cells[4]) / noise, 1.0, 0.10);

    // B against A: the other sign.
    const ProcessResult back = quorvex({"align", path("b.csv"), "--column=1", path("a.csv"), "--column=1"});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    EXPECT_NEAR(std::stod(splitTabs(splitLines(back.out)[1])[0]), -0.37, 0.01);
}

TEST_F(CliAlign, ValuesAloneTakeTheRateGiven)
{
    write("a.txt", 0, 0, false, 1);
    write("b.txt", 0.37, 0.05, false, 2);
    const ProcessResult seconds = quorvex({"align", path("a.txt"), path("b.txt"), "--rate", "100"});
    ASSERT_EQ(seconds.exitCode, 0) << seconds.err;
    EXPECT_NEAR(std::stod(splitTabs(splitLines(seconds.out)[1])[0]), 0.37, 0.01);
    EXPECT_EQ(seconds.err, "");
    // Without a rate: one sample a second, so the offset is in samples, and said.
    const ProcessResult samples = quorvex({"align", path("a.txt"), path("b.txt")});
    ASSERT_EQ(samples.exitCode, 0) << samples.err;
    EXPECT_NE(samples.err.find("has no time column: one sample a second"), std::string::npos) << samples.err;
    EXPECT_NEAR(std::stod(splitTabs(splitLines(samples.out)[1])[0]), 37, 1);
    // Within 0.2 s the delay is not looked at.
    const ProcessResult limited = quorvex({"align", path("a.txt"), path("b.txt"), "--rate", "100", "--max-offset", "0.2"});
    ASSERT_EQ(limited.exitCode, 0) << limited.err;
    EXPECT_LE(std::abs(std::stod(splitTabs(splitLines(limited.out)[1])[0])), 0.2 + 1e-9);
}

TEST_F(CliAlign, RenderDrawsRunsWithTheirOffsets)
{
    write("a.csv", 0, 0, true, 1);
    write("b.csv", 0.37, 0, true, 2);
    const std::string png = path("runs.png");
    const ProcessResult r = quorvex({"render", path("a.csv"), "--run", path("b.csv"), "--offset", "0.37", "--column",
                                     "1", "--column", "b.csv: U [V]", "--out", png});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GT(testing_support::readFile(png).size(), 1000u);
    // A negative offset is a value, not an option; the first table's offset after FILE.
    const ProcessResult back = quorvex({"render", path("a.csv"), "--offset", "-0.1", "--run", path("b.csv"), "--offset",
                                        "-0.37", "--out", path("back.png")});
    ASSERT_EQ(back.exitCode, 0) << back.err;
    // A column beyond every run's is refused, counting them all.
    const ProcessResult beyond = quorvex({"render", path("a.csv"), "--run", path("b.csv"), "--column", "4", "--out", png});
    EXPECT_EQ(beyond.exitCode, 1);
    EXPECT_NE(beyond.err.find("the table has 4 column(s)"), std::string::npos) << beyond.err;
}

TEST_F(CliAlign, UsageErrorsAndFailures)
{
    write("a.txt", 0, 0, false, 1);
    writeFile(path("short.txt"), "U\n1\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{"align", path("a.txt")}, 2, "expected A and B after align"},
        {{"align", "--column", "0", path("a.txt"), path("a.txt")}, 2, "--column goes after the file"},
        {{"align", path("a.txt"), "--column", "0", "--column", "0", path("a.txt")}, 2, "one --column for each file"},
        {{"align", path("a.txt"), path("a.txt"), "--max-offset", "-1"}, 2, "--max-offset is a number"},
        {{"align", path("a.txt"), path("a.txt"), "--bogus", "1"}, 2, "unknown option --bogus"},
        {{"align", path("a.txt"), path("short.txt")}, 1, "fewer than two numbers"},
        {{"align", path("a.txt"), "--column", "7", path("a.txt")}, 1, "there is no column 7"},
        // The runs of render: an offset belongs to the file or run before it.
        {{"render", "--offset", "1", path("a.txt"), "--out", path("x.png")}, 2, "--offset goes after FILE"},
        {{"render", path("a.txt"), "--offset", "1", "--offset", "2", "--out", path("x.png")}, 2, "one --offset for FILE"},
        {{"render", path("a.txt"), "--run", path("a.txt"), "--offset", "soon", "--out", path("x.png")}, 2,
         "--offset is a number of seconds, not 'soon'"},
        {{"render", "--run", path("a.txt"), path("a.txt"), "--out", path("x.png")}, 2, "--run goes after FILE"},
        {{"render", path("a.txt"), "--run", path("a.noext"), "--out", path("x.png")}, 2, "cannot tell the kind of"},
        {{"render", path("a.txt"), "--run", path("gone.txt"), "--out", path("x.png")}, 1, "gone.txt"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = quorvex(c.args);
        EXPECT_EQ(r.exitCode, c.status) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

}  // namespace
