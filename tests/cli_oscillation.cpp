// quorvex spectrum and quorvex damping: the core's numbers on the table's
// time base, the bundled sample's decay, uneven time bases, usage errors.
#include "core/damping.h"
#include "core/oscillation.h"
#include "core/spectrum.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::ProcessResult;
using testing_support::splitLines;
using testing_support::splitTabs;
using testing_support::writeFile;

constexpr double kPi = std::numbers::pi;

ProcessResult quorvex(const std::vector<std::string>& args) { return testing_support::run(QUORVEX_CLI, args); }

std::string sample() { return std::string(QVX_SOURCE_DIR) + "/examples/sample.qsdb"; }

std::vector<std::vector<double>> numbers(const std::string& out, const std::string& header)
{
    const std::vector<std::string> lines = splitLines(out);
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], header);
    std::vector<std::vector<double>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<double> r;
        for (const std::string& f : splitTabs(lines[i]))
            r.push_back(std::stod(f));
        rows.push_back(r);
    }
    return rows;
}

class CliOscillation : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::vector<double> x;
    // "U [V]": the two sines in noise, one value a line, 100 Hz.
    std::string twoSines()
    {
        std::mt19937_64 g(5);
        std::normal_distribution<double> noise(0, 0.1);
        std::string text = "U [V]\n";
        x.clear();
        for (int i = 0; i < 1000; ++i) {
            const double t = i / 100.0;
            char line[64];
            std::snprintf(line, sizeof line, "%.17g\n",
                          std::sin(2 * kPi * 3.37 * t) + 0.2 * std::sin(2 * kPi * 11 * t + 0.4) + noise(g));
            text += line;
            x.push_back(std::stod(line));
        }
        const std::string file = dir.filePath("sines.txt").toStdString();
        writeFile(file, text);
        return file;
    }
};

TEST_F(CliOscillation, SpectrumPrintsTheCoresNumbers)
{
    const std::string file = twoSines();
    const ProcessResult peaks = quorvex({"spectrum", file, "--rate", "100", "--window", "hann", "--peaks", "2"});
    ASSERT_EQ(peaks.exitCode, 0) << peaks.err;
    const auto p = numbers(peaks.out, "frequency_hz\tamplitude");
    core::SpectrumSettings s;
    const std::vector<core::SpectrumPeak> expected = core::spectrumPeaks(core::spectrum(x, 100.0, s), 2);
    ASSERT_EQ(p.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_NEAR(p[k][0], expected[k].frequency, 1e-12 * expected[k].frequency);
        EXPECT_NEAR(p[k][1], expected[k].value, 1e-12 * expected[k].value);
    }
    EXPECT_NEAR(p[0][0], 3.37, 0.01);
    EXPECT_NEAR(p[1][0], 11.0, 0.01);

    // Welch's density: 0.5 s segments are 50 samples, 26 bins from 0 to 50 Hz.
    const ProcessResult psd = quorvex({"spectrum", file, "--rate", "100", "--scaling", "psd", "--segment", "0.5",
                                       "--overlap", "0.5", "--detrend", "linear", "--window", "blackman"});
    ASSERT_EQ(psd.exitCode, 0) << psd.err;
    const auto d = numbers(psd.out, "frequency_hz\tpsd");
    s.scaling = core::SpectrumScaling::Psd;
    s.segment = 50;
    s.detrend = core::Detrend::Linear;
    s.window = core::SpectrumWindow::Blackman;
    const core::Spectrum e = core::spectrum(x, 100.0, s);
    ASSERT_EQ(d.size(), 26u);
    for (std::size_t j = 0; j < d.size(); ++j) {
        EXPECT_DOUBLE_EQ(d[j][0], e.frequency[j]);
        EXPECT_NEAR(d[j][1], e.value[j], 1e-12 * e.value[j]);
    }

    // A smoothing comes first; --window is the taper as a word, Savitzky-Golay's as a number.
    const ProcessResult smoothed = quorvex({"spectrum", file, "--rate", "100", "--method", "savgol", "--window", "11",
                                            "--order", "3", "--window", "flattop", "--peaks", "1"});
    ASSERT_EQ(smoothed.exitCode, 0) << smoothed.err;
    core::SmootherSettings savgol;
    savgol.window = 11;
    savgol.order = 3;
    const core::OscillationSamples os = core::oscillationSamples(x, {}, 100.0, core::Method::Savgol, savgol);
    core::SpectrumSettings flat;
    flat.window = core::SpectrumWindow::FlatTop;
    const core::SpectrumPeak top = core::spectrumPeaks(core::spectrum(os.values, 100.0, flat), 1).at(0);
    const auto sm = numbers(smoothed.out, "frequency_hz\tamplitude");
    ASSERT_EQ(sm.size(), 1u);
    EXPECT_NEAR(sm[0][1], top.value, 1e-12 * top.value);
    EXPECT_NE(sm[0][1], p[0][1]);
    // Without a time base the frequencies are per sample.
    const ProcessResult perSample = quorvex({"spectrum", file, "--peaks", "1"});
    ASSERT_EQ(perSample.exitCode, 0) << perSample.err;
    const auto q = numbers(perSample.out, "frequency_per_sample\tamplitude");
    ASSERT_EQ(q.size(), 1u);
    EXPECT_NEAR(q[0][0], 0.0337, 1e-4);
}

TEST_F(CliOscillation, DampingOfTheBundledSample)
{
    const ProcessResult r =
        quorvex({"damping", sample(), "--column", "displacement", "--rate", "2", "--baseline", "sine"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::map<std::string, std::pair<double, std::string>> v;
    for (const std::string& line : splitLines(r.out)) {
        const std::vector<std::string> f = splitTabs(line);
        ASSERT_EQ(f.size(), 3u) << line;
        v[f[0]] = {std::stod(f[1]), f[2]};
    }
    for (const char* name : {"f_d", "f_n", "zeta", "delta", "Q", "tau", "delta_peaks"})
        EXPECT_EQ(v.count(name), 1u) << name;
    EXPECT_NEAR(v["delta"].first, 0.565, 0.565 * 0.03);
    EXPECT_NEAR(1 / v["f_d"].first, 96.0, 0.96);
    EXPECT_GT(std::stod(v["delta"].second), 0);
    EXPECT_TRUE(v["delta_peaks"].second.empty());

    // The same numbers as the core's on the same samples.
    std::vector<double> x;
    {
        const ProcessResult dump = quorvex({"dump", sample()});
        ASSERT_EQ(dump.exitCode, 0);
        const std::vector<std::string> lines = splitLines(dump.out);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            std::string cell = splitTabs(lines[i])[0];
            for (char& c : cell)
                if (c == ',')
                    c = '.';
            x.push_back(std::stod(cell));
        }
    }
    const core::DampingFit f = core::fitDamping(x, 2.0, core::DampingBaseline::Sine);
    EXPECT_NEAR(v["delta"].first, f.delta.value, 1e-12 * f.delta.value);
    EXPECT_NEAR(v["tau"].first, f.tau.value, 1e-12 * f.tau.value);

    // A range: the second half alone, its time still the record's.
    const ProcessResult late = quorvex({"damping", sample(), "--column", "0", "--rate", "2", "--baseline", "sine",
                                        "--from", "100", "--to", "299.5"});
    ASSERT_EQ(late.exitCode, 0) << late.err;
    const std::vector<double> part(x.begin() + 200, x.end());
    std::vector<double> t;
    for (std::size_t i = 0; i < part.size(); ++i)
        t.push_back(100 + static_cast<double>(i) / 2);
    const core::DampingFit g = core::fitDamping(t, part, core::DampingBaseline::Sine);
    EXPECT_NE(late.out.find("f_d\t"), std::string::npos);
    const std::string first = splitTabs(splitLines(late.out)[0])[1];
    EXPECT_NEAR(std::stod(first), g.fd.value, 1e-12 * g.fd.value);
}

TEST_F(CliOscillation, UnevenTimesAreRefusedOrResampled)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::string text = "t [s];x\n";
    for (int i = 0; i < 800; ++i) {
        const double t = (i + jitter(gen)) / 50.0;
        char line[80];
        std::snprintf(line, sizeof line, "%.9f;%.9f\n", t, std::exp(-t / 5) * std::cos(2 * kPi * 1.5 * t) + 0.3);
        text += line;
    }
    const std::string file = dir.filePath("uneven.csv").toStdString();
    writeFile(file, text);
    const ProcessResult refused = quorvex({"spectrum", file, "--column", "x", "--time-column", "auto"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("jitter"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--resample"), std::string::npos) << refused.err;
    const ProcessResult resampled =
        quorvex({"spectrum", file, "--column", "x", "--time-column", "auto", "--resample", "--peaks", "1"});
    ASSERT_EQ(resampled.exitCode, 0) << resampled.err;
    const auto p = numbers(resampled.out, "frequency_hz\tamplitude");
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0][0], 1.5, 0.02);
    // The fit takes the samples at their own times.
    const ProcessResult fit =
        quorvex({"damping", file, "--column", "x", "--time-column", "auto", "--baseline", "constant"});
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    const std::vector<std::string> lines = splitLines(fit.out);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_NEAR(std::stod(splitTabs(lines[5])[1]), 5.0, 0.01);  // tau
}

TEST_F(CliOscillation, UsageErrors)
{
    const std::string file = twoSines();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"spectrum", file, "--window", "kaiser"}, "--window is rectangular, hann, hamming, blackman or flattop"},
        {{"spectrum", file, "--scaling", "db"}, "--scaling is amplitude, psd or asd"},
        {{"spectrum", file, "--overlap", "1"}, "--overlap"},
        {{"spectrum", file, "--peaks", "0"}, "--peaks"},
        {{"spectrum", file, "--resample=yes"}, "takes no value"},
        {{"spectrum", file, "--from", "5", "--to", "2"}, "--to must be after --from"},
        {{"spectrum", file, "--baseline", "sine"}, "unknown option --baseline"},
        {{"damping", file, "--baseline", "cubic"}, "--baseline is none, constant, linear or sine"},
        {{"damping", file, "--window", "hann"}, "--window"},
        {{"spectrum", file, "--window", "9"}, "go with --method savgol"},
        {{"spectrum", file, "--segment", "0.001", "--rate", "100"}, "--segment holds fewer than two samples"},
    };
    for (const auto& c : cases) {
        const ProcessResult r = quorvex(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.says << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // A segment longer than the record is the data's fault, not the command's.
    const ProcessResult longer = quorvex({"spectrum", file, "--rate", "100", "--segment", "20"});
    EXPECT_EQ(longer.exitCode, 1);
    EXPECT_NE(longer.err.find("longer than the record"), std::string::npos) << longer.err;
}

}  // namespace
