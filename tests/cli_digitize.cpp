// quorvex digitize, end to end through the binary: drawn plots traced back to
// their functions from BMP, PNG and JPEG files, the heights file without
// calibration, the output read back as a two-column table, and bad input.
#include "digitize_pictures.h"
#include "test_support.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace digitize_test;
using testing_support::ProcessResult;
using testing_support::splitLines;
using testing_support::splitTabs;

#ifdef QUORVEX_CLI
// Each test builds an argument list, runs the real binary through this wrapper and judges only the
// exit code and the two output streams. Pictures are drawn in memory, saved into a temporary
// folder and passed by path.
ProcessResult quorvex(const std::vector<std::string>& args) { return testing_support::run(QUORVEX_CLI, args); }
#define REQUIRE_CLI()
#else
// Without the binary this stub keeps the tests compiling; they skip before they would use its
// empty result.
ProcessResult quorvex(const std::vector<std::string>&) { return {}; }
// GTEST_SKIP() returns from the function it stands in, so the macro has to be used directly in the
// test body, before the first call of quorvex().
#define REQUIRE_CLI() GTEST_SKIP() << "the quorvex target is not built"
#endif

// Gives the form COL,ROW=VALUE that --x and --y take, for example "60,420=0" for the value 0 at
// column 60, row 420.
std::string pointArg(const core::AxisPoint& p, double value)
{
    return core::shortestNumber(p.column) + "," + core::shortestNumber(p.row) + "=" + core::shortestNumber(value);
}

// The command line that calibrates a plot by its axes' ends.
std::vector<std::string> calibration(const Plot& plot)
{
    // Each axis needs two points, so --x and --y both appear twice. Only the y axis can be
    // logarithmic here.
    const core::AxisCalibration x = plot.xAxis(), y = plot.yAxis();
    std::vector<std::string> args = {"--x", pointArg(x.first, x.first.value),  "--x", pointArg(x.second, x.second.value),
                                     "--y", pointArg(y.first, y.first.value),  "--y", pointArg(y.second, y.second.value)};
    if (plot.logY)
        args.push_back("--log-y");
    return args;
}

// Uses EXPECT and not ASSERT because a function that returns a value cannot hold a fatal
// assertion. A line without exactly two fields is reported and left out, so the caller still gets
// the remaining points.
std::vector<core::GraphPoint> parseCurve(const std::string& text)
{
    const std::vector<std::string> lines = splitLines(text);
    EXPECT_FALSE(lines.empty());
    if (lines.empty())
        return {};
    EXPECT_EQ(lines[0], "x\ty");
    std::vector<core::GraphPoint> points;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> f = splitTabs(lines[i]);
        EXPECT_EQ(f.size(), 2u) << lines[i];
        if (f.size() == 2)
            points.push_back({std::stod(f[0]), std::stod(f[1])});
    }
    return points;
}

// A PNG file of one header chunk for a picture 60000 x 60000 and a token of data.
std::string hugePng()
{
    // The CRC-32 that closes each PNG chunk, worked out bit by bit. 0u - (c & 1u) is all ones when
    // the low bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
    auto crc = [](const std::string& bytes) {
        std::uint32_t c = 0xffffffffu;
        for (unsigned char b : bytes) {
            c ^= b;
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // PNG stores its numbers with the highest byte first: 60000 is 0xEA60 and becomes the bytes 00
    // 00 EA 60.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char((v >> 16) & 0xff), char((v >> 8) & 0xff), char(v & 0xff)};
    };
    // The length counts the data alone, while the checksum covers type and data. Both have to be
    // right, or the reader would reject the file for damage before it came to the size.
    auto chunk = [&](const std::string& type, const std::string& data) {
        return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc(type + data));
    };
    // Width and height, then 8 bits a sample, colour type 2 (RGB) and zero for compression, filter
    // and interlace. At four bytes a pixel this picture would need 14.4 GB.
    const std::string header = be32(60000) + be32(60000) + std::string{8, 2, 0, 0, 0};
    // An empty stored deflate block: zlib header, final block, no bytes, adler 1.
    const std::string idat{0x78, 0x01, 0x01, 0x00, 0x00, char(0xff), char(0xff), 0x00, 0x00, 0x00, 0x01};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", "");
}

// Holds the temporary folder that the pictures and tables of one test are written to; it is
// removed with the fixture.
class Digitize : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // The picture saved in a format by its extension.
    std::string save(const Picture& picture, const std::string& name)
    {
        const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
        // The length is checked first because size() - 4 would wrap round for a shorter name.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".bmp") {
            EXPECT_TRUE(writeBmp(picture, path));
        } else {
            // QImage uses the pixels in place, so the picture has to live until save() is done.
            // The stride is four bytes a pixel, with no padding between rows.
            const QImage image(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                               picture.width * 4, QImage::Format_RGB32);
            // With no format named, Qt picks it by the extension. The quality of 92 makes the JPEG
            // lossy, which is what its case is for.
            EXPECT_TRUE(image.save(QString::fromStdString(path), nullptr, 92));
        }
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(Digitize, CalibratedPlotsTraceBackWithinAPixel)
{
    REQUIRE_CLI();
    struct Case {
        const char* name;
        Plot plot;
        const char* file;
        double worst;  // pixels' worth
    };
    const Case cases[] = {
        {"linear", linearPlot(), "linear.bmp", 1.0},
        {"log y", logPlot(), "log.png", 1.0},
        {"log y, lossy", logPlot(), "log.jpg", 1.0},
        {"linear turned 2 degrees", linearPlot(2), "turned.png", 2.0},
        {"log y turned 2 degrees", logPlot(2), "turnedlog.bmp", 2.0},
        {"black in a black box", [] { Plot p = linearPlot(); p.curve = kBlack; p.frame = true; return p; }(),
         "box.png", 1.0},
    };
    for (const Case& c : cases) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(c.plot.curve));
        std::vector<std::string> args = {"digitize", save(draw(c.plot), c.file), "--color", colour, "--tolerance", "30"};
        for (const std::string& a : calibration(c.plot))
            args.push_back(a);
        const ProcessResult r = quorvex(args);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        ASSERT_EQ(splitLines(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.rfind("note: traced ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("the axes' frame found in the picture"), std::string::npos) << r.err;
        const std::vector<core::GraphPoint> points = parseCurve(r.out);
        // (Turned, the frame's sides slant across some ten columns each, where
        // the curve's ends lie outside the frame.)
        EXPECT_GE(points.size(), c.worst > 1 ? 585u : 590u) << c.name;
        const Deviation d = deviation(c.plot, points);
        EXPECT_LE(d.y, c.worst) << c.name;
        EXPECT_LE(d.outside, c.worst) << c.name;
    }
}

TEST_F(Digitize, TicksInsideTheAxesMapValuesAndTheFrameIsTraced)
{
    // Calibrated on the "2" and "8" ticks of a 0..10 plot of 3 sin x + 5: the
    // whole curve comes back, from x = 0 to 10 with the trough and both
    // peaks (traced within the ticks' span it ran from 2 to 7.58 with a gap
    // from 4.47 to 4.94), and the note names the columns left out.
    REQUIRE_CLI();
    Plot plot;
    plot.yHigh = 10;
    plot.f = [](double x) { return 3 * std::sin(x) + 5; };
    const std::string file = save(draw(plot), "ticks.png");
    const std::vector<std::string> ticks = {
        "--x", pointArg(plot.point(plot.column(2), plot.bottom, 2), 2), "--x", pointArg(plot.point(plot.column(8), plot.bottom, 8), 8),
        "--y", pointArg(plot.point(plot.left, plot.row(2), 2), 2),      "--y", pointArg(plot.point(plot.left, plot.row(8), 8), 8)};
    std::vector<std::string> args = {"digitize", file, "--color", "005AC8", "--tolerance", "30"};
    args.insert(args.end(), ticks.begin(), ticks.end());
    const ProcessResult r = quorvex(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<core::GraphPoint> points = parseCurve(r.out);
    ASSERT_GE(points.size(), 590u);
    EXPECT_LT(points.front().x, 0.1);
    EXPECT_GT(points.back().x, 9.9);
    const Deviation d = deviation(plot, points);
    EXPECT_LE(d.y, 1.0);
    double low = 1e9, high = -1e9;
    for (const core::GraphPoint& p : points) {
        low = std::min(low, p.y);
        high = std::max(high, p.y);
    }
    EXPECT_NEAR(low, 2, 0.1);
    EXPECT_NEAR(high, 8, 0.1);
    EXPECT_EQ(r.err.rfind("note: traced 599 of 720 columns in the plot area, the axes' frame found in the picture "
                          "(columns 62 to 660, rows 60 to 418); left out columns 0-61, 661-719 outside the plot area",
                          0),
              0u)
        << r.err;
    // A rectangle given instead: only its columns, and it says so.
    args.insert(args.end(), {"--area", "100,50,399,430"});
    const ProcessResult part = quorvex(args);
    ASSERT_EQ(part.exitCode, 0) << part.err;
    EXPECT_EQ(parseCurve(part.out).size(), 300u);
    EXPECT_EQ(part.err, "note: traced 300 of 720 columns in the plot area, the area given (columns 100 to 399, rows 50 "
                        "to 430); left out columns 0-99, 400-719 outside the plot area\n");
}

TEST_F(Digitize, WithoutCalibrationPrintsTheHeightsFileOfTheSketchTool)
{
    REQUIRE_CLI();
    // A one-pixel black line on row 150 of a picture 200 high: 50 per column.
    Picture p{30, 200, std::vector<std::uint32_t>(30 * 200, kWhite)};
    // Columns 5 to 24 are black, 20 in all. Row 150 counted from the bottom of 200 rows is height
    // 50, so the expected file is its header and 20 lines of 50.
    for (int x = 5; x < 25; ++x)
        p.pixels[150 * 30 + x] = kBlack;
    // Column 25 stays white between the line and this pixel. A column without a match prints
    // nothing, so the tolerant run gives 21 lines and no gap.
    p.pixels[150 * 30 + 26] = 0x0a0a0a;  // near black: only with a tolerance
    const std::string file = save(p, "line.png");
    std::string expected = "default\n";
    for (int i = 0; i < 20; ++i)
        expected += "50\n";
    const ProcessResult exact = quorvex({"digitize", file, "--color", "#000000"});
    ASSERT_EQ(exact.exitCode, 0) << exact.err;
    EXPECT_EQ(exact.out, expected);
    // The same options in their other spelling: joined by an equals sign, and the colour without
    // its #.
    const ProcessResult near = quorvex({"digitize", file, "--color=000000", "--tolerance=4"});
    EXPECT_EQ(near.out, expected + "50\n");
    // Uncalibrated, the title in the curve's colour is what its columns give.
    const Plot plot = linearPlot();
    const ProcessResult titled = quorvex({"digitize", save(draw(plot), "plot.bmp"), "--color", "005ac8"});
    ASSERT_EQ(titled.exitCode, 0) << titled.err;
    EXPECT_EQ(splitLines(titled.out)[0], "default");
    // The line breaks on both sides make this match a whole line, so the height cannot be found
    // inside a longer number.
    EXPECT_NE(titled.out.find("\n" + std::to_string(plot.height - 18) + "\n"), std::string::npos);
}

TEST_F(Digitize, TheOutputReadsAsATwoColumnTable)
{
    REQUIRE_CLI();
    std::vector<std::string> args = {"digitize", save(draw(logPlot()), "log.png"), "--color", "005ac8", "--tolerance", "30"};
    for (const std::string& a : calibration(logPlot()))
        args.push_back(a);
    const ProcessResult r = quorvex(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // This counts the header too, and so does "rows:" in the output of info, so the two can be
    // compared directly.
    const std::size_t lines = splitLines(r.out).size();
    // The same bytes under both names: the tab has to be detected from the content, even in a file
    // called .csv.
    for (const char* name : {"curve.tsv", "curve.csv"}) {
        const std::string table = dir.filePath(name).toStdString();
        testing_support::writeFile(table, r.out);
        const ProcessResult info = quorvex({"info", table});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("delimiter: tab"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("columns: 2\nrows: " + std::to_string(lines) + "\n"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("headers:\n0\tx\n1\ty\n"), std::string::npos) << info.out;
        // Every cell as printed, and the column reads as numbers.
        EXPECT_EQ(quorvex({"dump", table}).out, r.out);
        // smooth prints a header and one line for each value, so an equal line count means that no
        // cell of y was lost.
        const ProcessResult y = quorvex({"smooth", table, "--column", "y"});
        ASSERT_EQ(y.exitCode, 0) << y.err;
        EXPECT_EQ(splitLines(y.out).size(), lines);
    }
}

TEST_F(Digitize, BadInputGivesOneLineAndAStatus)
{
    REQUIRE_CLI();
    const std::string plot = save(draw(linearPlot()), "plot.png");
    const std::string text = dir.filePath("notes.png").toStdString();
    testing_support::writeFile(text, "this is not a picture");
    // A PNG cut short (libpng itself complains on standard error), and one whose
    // header claims 60000 x 60000 pixels (past Qt's allocation limit).
    const std::string cut = dir.filePath("cut.png").toStdString();
    testing_support::writeFile(cut, testing_support::readFile(plot).substr(0, 100));
    const std::string huge = dir.filePath("huge.png").toStdString();
    testing_support::writeFile(huge, hugePng());
    const std::vector<std::string> x = {"--x", "60,420=0", "--x", "660,420=10"};
    const std::vector<std::string> y = {"--y", "60,420=0", "--y", "60,60=5"};
    auto with = [&](std::vector<std::string> args, const std::vector<std::vector<std::string>>& more) {
        for (const auto& m : more)
            args.insert(args.end(), m.begin(), m.end());
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* words;
    };
    const Case cases[] = {
        {{"digitize"}, 2, "expected one IMAGE"},
        {{"digitize", plot}, 2, "needs --color"},
        {{"digitize", plot, "--color", "12345"}, 2, "six hex digits"},
        {{"digitize", plot, "--color", "00GG00"}, 2, "six hex digits"},
        {{"digitize", plot, "--color", "000000", "--tolerance", "101"}, 2, "0 to 100"},
        {{"digitize", plot, "--color", "000000", "--tolerance"}, 2, "needs a value"},
        {{"digitize", plot, "--color", "000000", "--dpi", "3"}, 2, "unknown option --dpi"},
        {{"digitize", plot, plot, "--color", "000000"}, 2, "one IMAGE"},
        {with({"digitize", plot, "--color", "005ac8"}, {x}), 2, "two --x and two --y"},
        {{"digitize", plot, "--color", "005ac8", "--log-y"}, 2, "go with a calibration"},
        {with({"digitize", plot, "--color", "005ac8", "--x", "60;420=0", "--x", "660,420=10"}, {y}), 2, "COL,ROW=VALUE"},
        {with({"digitize", plot, "--color", "005ac8", "--x", "60,420=0", "--x", "60,420=10"}, {y}), 2,
         "x axis are the same pixel"},
        {with({"digitize", plot, "--color", "005ac8", "--y", "60,420=5", "--y", "60,60=5"}, {x}), 2,
         "y axis have the same value 5"},
        {with({"digitize", plot, "--color", "005ac8", "--log-y"}, {x, y}), 2, "y axis is logarithmic"},
        {with({"digitize", plot, "--color", "005ac8", "--y", "60,420=1", "--y", "60,900=5"}, {x}), 2,
         "outside the picture"},
        {{"digitize", text, "--color", "000000"}, 1, "cannot read the picture"},
        {{"digitize", cut, "--color", "000000"}, 1, "cannot read the picture"},
        {{"digitize", huge, "--color", "000000"}, 1, "cannot read the picture"},
        {{"digitize", dir.filePath("missing.png").toStdString(), "--color", "000000"}, 1, "cannot read the picture"},
        {{"digitize", plot, "--color", "ff00ff"}, 1, "no pixel of"},
        {{"digitize", plot, "--color", "ff00ff", "--tolerance", "10"}, 1, "no pixel of"},
        {with({"digitize", plot, "--color", "ff00ff"}, {x, y}), 1, "no pixel inside the plot area"},
        {with({"digitize", plot, "--color", "005ac8", "--area", "1,2,3"}, {x, y}), 2, "LEFT,TOP,RIGHT,BOTTOM"},
        {with({"digitize", plot, "--color", "005ac8", "--area", "1,2,3,-4"}, {x, y}), 2, "LEFT,TOP,RIGHT,BOTTOM"},
        {with({"digitize", plot, "--color", "005ac8", "--area", "0,0,720,479"}, {x, y}), 2, "beyond the picture"},
        {{"digitize", plot, "--color", "005ac8", "--area", "0,0,10,10"}, 2, "--area goes with a calibration"},
    };
    for (const Case& c : cases) {
        const ProcessResult r = quorvex(c.args);
        std::string shown;
        for (const std::string& a : c.args)
            shown += a + " ";
        EXPECT_EQ(r.exitCode, c.status) << shown << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(r.err.rfind("quorvex: ", 0), 0u) << shown << r.err;
        EXPECT_EQ(splitLines(r.err).size(), 1u) << shown << r.err;
        EXPECT_NE(r.err.find(c.words), std::string::npos) << shown << r.err;
    }
}

}  // namespace

namespace {

TEST(DigitizeHelp, TheUsageNamesTheCommandAndItsStatus)
{
    REQUIRE_CLI();
    const ProcessResult r = quorvex({"--help"});
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("digitize IMAGE --color RRGGBB [--tolerance T]"), std::string::npos);
    EXPECT_NE(r.out.find("digitize: 1 also when nothing of the colour is found"), std::string::npos);
    // Help asked for after a command is the same general text, not a page of its own.
    EXPECT_EQ(quorvex({"digitize", "--help"}).out, r.out);
}

}  // namespace
