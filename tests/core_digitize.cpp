// Tracing pictures of graphs: colour tolerance, the heights of the sketching
// tool's file, the calibration map (linear, logarithmic, askew) and its faults,
// and tracing whole plots back to their functions.
#include "core/digitize.h"
#include "digitize_pictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace digitize_test;
using core::AxisCalibration;
using core::AxisPoint;
using core::AxisScale;
using core::Calibration;
using core::CalibrationError;
using core::ColourMatch;

namespace {

// A white picture with one-pixel horizontal lines (colour, row, first and last column).
struct Line {
    std::uint32_t colour;
    int row, from, to;
};

Picture lines(int width, int height, const std::vector<Line>& ls)
{
    Picture p{width, height, std::vector<std::uint32_t>(width * height, kWhite)};
    for (const Line& l : ls)
        for (int x = l.from; x <= l.to; ++x)
            p.pixels[static_cast<std::size_t>(l.row) * width + x] = l.colour;
    return p;
}

TEST(ColourTolerance, MatchesUpToToleranceTimes441)
{
    struct Case {
        std::uint32_t pixel;
        double tolerance;
        bool matches;
    };
    const Case cases[] = {
        {0x000000, 0, true},   {0x000001, 0, false},
        {0x2c0000, 10, true},  // 44 <= 44.1
        {0x2d0000, 10, false}, // 45
        {0x191919, 10, true},  // 43.3
        {0x1a1a19, 10, false}, // 44.46
        {0xffffff, 100, false}, // 441.67 > 441: the far corner stays out
        {0xfefefe, 100, true},  // 439.9
        {0xff000000u, 0, true}, // the top byte is not colour
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColourMatch(0x000000, c.tolerance)(c.pixel), c.matches)
            << std::hex << c.pixel << " at " << c.tolerance;
    EXPECT_NEAR(core::colourDistance(0x000000, 0xffffff), 441.67, 0.01);
}

TEST(Heights, ExactColourEdgeCasesOfTheSketchFile)
{
    // A one-pixel black line on row 150 of a 200-pixel picture: 50 per column.
    const Picture line = lines(120, 200, {{kBlack, 150, 20, 99}});
    EXPECT_EQ(core::traceHeights(line.view(), ColourMatch(kBlack)), std::vector<int>(80, 50));
    // A title of the curve's colour above it: those columns give the title's height.
    const Picture titled = lines(120, 200, {{kCurve, 150, 10, 109}, {kCurve, 10, 30, 49}, {0xff0000, 2, 0, 119}});
    std::vector<int> expected(20, 50);
    expected.insert(expected.end(), 20, 190);
    expected.insert(expected.end(), 60, 50);
    EXPECT_EQ(core::traceHeights(titled.view(), ColourMatch(kCurve)), expected);
    // Bottom row 1, top row the height; no pixel of the colour: nothing.
    EXPECT_EQ(core::traceHeights(lines(3, 7, {{kBlack, 6, 0, 0}, {kBlack, 0, 2, 2}}).view(), ColourMatch(kBlack)),
              (std::vector<int>{1, 7}));
    EXPECT_TRUE(core::traceHeights(titled.view(), ColourMatch(kBlack)).empty());
    EXPECT_EQ(core::heightsLines({50, 7}), (std::vector<std::string>{"default", "50", "7"}));
    EXPECT_EQ(core::heightsLines({}), (std::vector<std::string>{"default"}));
}

TEST(Heights, ToleranceTakesNearColoursAndTheStrideIsHonoured)
{
    Picture p = lines(4, 10, {{0x101010, 3, 0, 1}, {kBlack, 8, 0, 3}});
    EXPECT_EQ(core::traceHeights(p.view(), ColourMatch(kBlack)), (std::vector<int>{2, 2, 2, 2}));
    EXPECT_EQ(core::traceHeights(p.view(), ColourMatch(kBlack, 7)), (std::vector<int>{7, 7, 2, 2}));
    // A view of the left half of each row.
    core::PixelView half{p.pixels.data(), 2, 10, 4};
    EXPECT_EQ(core::traceHeights(half, ColourMatch(kBlack, 7)), (std::vector<int>{7, 7}));
}

AxisCalibration axis(AxisPoint a, AxisPoint b, AxisScale s = AxisScale::Linear) { return {a, b, s}; }

TEST(Calibration, LinearAndLogarithmicAxesMapTheirPointsAndBetween)
{
    const Calibration linear(axis({52, 400, 0}, {652, 400, 10}), axis({52, 400, -1}, {52, 20, 1}));
    EXPECT_DOUBLE_EQ(linear.toGraph(52, 400).x, 0);
    EXPECT_DOUBLE_EQ(linear.toGraph(652, 10).x, 10);
    EXPECT_DOUBLE_EQ(linear.toGraph(352, 210).x, 5);
    EXPECT_DOUBLE_EQ(linear.toGraph(352, 210).y, 0);
    EXPECT_DOUBLE_EQ(linear.toGraph(0, 20).y, 1);

    // Log y over four decades: each 95 rows a decade; points need not be the ends.
    const Calibration log(axis({52, 400, 0}, {652, 400, 10}),
                          axis({60, 400, 0.01}, {60, 20, 100}, AxisScale::Logarithmic));
    EXPECT_NEAR(log.toGraph(100, 305).y, 0.1, 1e-15);
    EXPECT_NEAR(log.toGraph(100, 210).y, 1, 1e-15);
    EXPECT_NEAR(log.toGraph(100, 257.5).y, std::sqrt(0.1), 1e-15);
    double c, r;
    log.toPixel({5, 10}, c, r);
    EXPECT_NEAR(c, 352, 1e-9);
    EXPECT_NEAR(r, 115, 1e-9);

    // Both axes logarithmic, x increasing leftwards (a mirrored axis).
    const Calibration both(axis({600, 300, 1}, {100, 300, 1000}, AxisScale::Logarithmic),
                           axis({100, 300, 1}, {100, 0, 1000}, AxisScale::Logarithmic));
    EXPECT_NEAR(both.toGraph(350, 150).x, std::sqrt(1000.0), 1e-12);
    EXPECT_NEAR(both.toGraph(350, 150).y, std::sqrt(1000.0), 1e-12);
}

TEST(Calibration, AskewAxesAreMappedByTheirOwnDirections)
{
    // Axes turned by 2 degrees and not quite square (the y axis leans 1 degree
    // more): a point built from the axes' directions maps back to its values.
    const double a = 2 * M_PI / 180, b = 3 * M_PI / 180;
    const double ox = 80, oy = 410;                      // the origin in pixels
    const double ex[] = {std::cos(a), -std::sin(a)};     // x axis: 600 px for 10 units
    const double ey[] = {-std::sin(b), -std::cos(b)};    // y axis: 350 px for 5 units
    auto at = [&](double x, double y, double& c, double& r) {
        c = ox + x / 10 * 600 * ex[0] + y / 5 * 350 * ey[0];
        r = oy + x / 10 * 600 * ex[1] + y / 5 * 350 * ey[1];
    };
    double c1, r1, c2, r2, c3, r3, c4, r4;
    at(1, 0, c1, r1);
    at(9, 0, c2, r2);
    at(0, 0.5, c3, r3);
    at(0, 4.5, c4, r4);
    const Calibration cal(axis({c1, r1, 1}, {c2, r2, 9}), axis({c3, r3, 0.5}, {c4, r4, 4.5}));
    for (double x : {0.0, 2.5, 7.25, 10.0})
        for (double y : {0.0, 1.0, 3.3, 5.0}) {
            double c, r;
            at(x, y, c, r);
            EXPECT_NEAR(cal.toGraph(c, r).x, x, 1e-12) << x << "," << y;
            EXPECT_NEAR(cal.toGraph(c, r).y, y, 1e-12) << x << "," << y;
            double back_c, back_r;
            cal.toPixel({x, y}, back_c, back_r);
            EXPECT_NEAR(back_c, c, 1e-9);
            EXPECT_NEAR(back_r, r, 1e-9);
        }
    // The plot area is the askew rectangle of the points' values.
    double c, r;
    at(5, 2, c, r);
    EXPECT_TRUE(cal.inPlotArea(c, r));
    at(0.5, 2, c, r);
    EXPECT_FALSE(cal.inPlotArea(c, r));
    at(5, 4.6, c, r);
    EXPECT_FALSE(cal.inPlotArea(c, r));
    // Its corners are inside (the x points' own heights need not be).
    for (auto [x, y] : {std::pair{1.0, 0.5}, {9.0, 4.5}, {1.0, 4.5}, {9.0, 0.5}}) {
        at(x, y, c, r);
        EXPECT_TRUE(cal.inPlotArea(c, r)) << x << "," << y;
    }
    EXPECT_FALSE(cal.inPlotArea(c1, r1));
}

TEST(Calibration, FaultsNameTheAxisAndWhatIsWrong)
{
    using Fault = CalibrationError::Fault;
    const AxisCalibration goodX = axis({52, 400, 0}, {652, 400, 10});
    const AxisCalibration goodY = axis({52, 400, 1}, {52, 20, 100}, AxisScale::Logarithmic);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        AxisCalibration x, y;
        Fault fault;
        char axis;
        const char* words;
    };
    const Case cases[] = {
        {axis({52, 400, 0}, {52, 400, 10}), goodY, Fault::SamePixel, 'x', "same pixel"},
        {goodX, axis({52, 20, 1}, {52, 20, 100}, AxisScale::Logarithmic), Fault::SamePixel, 'y', "same pixel"},
        {axis({52, 400, 3}, {652, 400, 3}), goodY, Fault::SameValue, 'x', "same value 3"},
        {goodX, axis({52, 400, 0.5}, {52, 20, 0.5}), Fault::SameValue, 'y', "same value 0.5"},
        {goodX, axis({52, 400, 0}, {52, 20, 100}, AxisScale::Logarithmic), Fault::NotPositive, 'y', "above 0, not 0"},
        {axis({52, 400, -2}, {652, 400, 10}, AxisScale::Logarithmic), goodY, Fault::NotPositive, 'x', "not -2"},
        {axis({52, 400, nan}, {652, 400, 10}), goodY, Fault::NotFinite, 'x', "finite"},
        // The x points one above the other, as the y axis runs.
        {axis({52, 400, 0}, {52, 300, 10}), goodY, Fault::Parallel, 'x', "direction of the y axis"},
    };
    for (const Case& c : cases) {
        try {
            Calibration cal(c.x, c.y);
            ADD_FAILURE() << "accepted: " << c.words;
        } catch (const CalibrationError& e) {
            EXPECT_EQ(e.fault, c.fault) << c.words;
            EXPECT_EQ(e.axis, c.axis) << c.words;
            EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(std::string(1, c.axis) + " axis"), std::string::npos) << e.what();
        }
    }
    // The axes every case above spoils are themselves a good calibration.
    EXPECT_NO_THROW(Calibration(goodX, goodY));
}

TEST(Trace, TheCentreOfTheTopmostRunInsideThePlotArea)
{
    // Columns 10..29: a three-pixel line on rows 100..102 and another below;
    // a title of the same colour above the plot area (rows 5..6).
    Picture p = lines(40, 200, {{kCurve, 100, 10, 29}, {kCurve, 101, 10, 29}, {kCurve, 102, 10, 29},
                                {kCurve, 150, 10, 29}, {kCurve, 5, 15, 25}, {kCurve, 6, 15, 25}});
    // Row 190 is y = 0 and row 10 is y = 180; x = column.
    const Calibration cal(axis({0, 190, 0}, {39, 190, 39}), axis({0, 190, 0}, {0, 10, 180}));
    const std::vector<core::GraphPoint> points = core::traceCurve(p.view(), ColourMatch(kCurve), cal);
    ASSERT_EQ(points.size(), 20u);
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_DOUBLE_EQ(points[i].x, 10.0 + i);
        EXPECT_DOUBLE_EQ(points[i].y, 89.0);  // row 101
    }
    // Uncalibrated, the title wins as the sketch file has it.
    EXPECT_EQ(core::traceHeights(p.view(), ColourMatch(kCurve))[7], 195);
    // A run reaching the plot area's edge, or within two pixels of it (an axis
    // or a frame drawn there and clicked a little off, or a line the edge
    // cuts): passed over for the next run below. Three pixels in, it counts.
    for (const double topRow : {97.0, 98.0, 99.0, 100.0, 101.0, 102.0}) {
        const Calibration low(axis({0, 190, 0}, {39, 190, 39}), axis({0, 190, 0}, {0, topRow, 190 - topRow}));
        const auto cut = core::traceCurve(p.view(), ColourMatch(kCurve), low);
        ASSERT_EQ(cut.size(), 20u) << topRow;
        EXPECT_DOUBLE_EQ(cut[0].y, topRow == 97 ? 89.0 : 40.0) << topRow;  // row 101, or row 150
    }
    // And so is one reaching its bottom edge, or running down the whole column.
    const Calibration high(axis({0, 101, 0}, {39, 101, 39}), axis({0, 101, 0}, {0, 5, 96}));
    EXPECT_TRUE(core::traceCurve(p.view(), ColourMatch(kCurve), high).empty());
    Picture column = lines(40, 200, {{kCurve, 120, 10, 29}});
    for (int r = 0; r < 200; ++r)
        column.pixels[static_cast<std::size_t>(r) * 40 + 20] = kCurve;
    const auto beside = core::traceCurve(column.view(), ColourMatch(kCurve), cal);
    ASSERT_EQ(beside.size(), 19u);
    for (const core::GraphPoint& pt : beside)
        EXPECT_DOUBLE_EQ(pt.y, 70.0) << pt.x;
    // Nothing of the colour inside the area: no point.
    EXPECT_TRUE(core::traceCurve(p.view(), ColourMatch(0xff0000), cal).empty());
}

struct PlotCase {
    const char* name;
    Plot plot;
    double tolerance;
    double worst;  // pixels' worth
    std::size_t atLeast = 590;  // points: (nearly) every column of the plot area
};

TEST(Trace, PlotsTraceBackToTheirFunctions)
{
    const PlotCase cases[] = {
        // (The curve's blue is 219 from the black axes and 228 from the grid's
        // grey: tolerances up to 49 keep both out, and 30 the half-covered
        // grey fringe of the axes, 152 away.)
        {"linear", linearPlot(), 30, 1.0},
        {"log y", logPlot(), 30, 1.0},
        {"linear, a line one pixel wide", [] { Plot p = linearPlot(); p.lineWidth = 1; return p; }(), 30, 1.0},
        {"linear turned 2 degrees", linearPlot(2), 30, 2.0},
        {"log y turned -2 degrees", logPlot(-2), 30, 2.0},
        // A black curve in a black box calibrated at its corners: the frame
        // on the plot area's edges is not the curve.
        {"black in a black box", [] { Plot p = linearPlot(); p.curve = kBlack; p.frame = true; return p; }(), 30, 1.0},
        // (Turned, the box's sides cross the columns next to them over many
        // rows, and those columns are passed over.)
        {"black in a black box turned 2 degrees",
         [] { Plot p = logPlot(2); p.curve = kBlack; p.frame = true; return p; }(), 30, 2.0, 580},
    };
    for (const PlotCase& c : cases) {
        const Picture picture = draw(c.plot);
        const Calibration cal(c.plot.xAxis(), c.plot.yAxis());
        const std::vector<core::GraphPoint> points =
            core::traceCurve(picture.view(), ColourMatch(c.plot.curve, c.tolerance), cal);
        EXPECT_GE(points.size(), c.atLeast) << c.name;
        const Deviation d = deviation(c.plot, points);
        EXPECT_LE(d.y, c.worst) << c.name;
        EXPECT_LE(d.outside, c.worst) << c.name;
        // The columns follow each other from left to right.
        for (std::size_t i = 1; i < points.size(); ++i)
            ASSERT_GT(points[i].x, points[i - 1].x) << c.name;
    }
}

TEST(Trace, ExactColourOnAnAntialiasedPlotMissesTheFringe)
{
    // The tolerance is what makes the line's middle: at 0 only the fully
    // covered pixels count, and the topmost run is still within a pixel.
    const Plot plot = linearPlot();
    const Picture picture = draw(plot);
    const Calibration cal(plot.xAxis(), plot.yAxis());
    const auto exact = core::traceCurve(picture.view(), ColourMatch(plot.curve, 0), cal);
    EXPECT_GE(exact.size(), 590u);
    EXPECT_LE(deviation(plot, exact).y, 1.0);
    // Without calibration the title above the plot area is what its columns give.
    const std::vector<int> heights = core::traceHeights(picture.view(), ColourMatch(plot.curve, 30));
    EXPECT_EQ(heights[260], plot.height - 18);
}

TEST(Output, ShortestNumbersReadBackToTheSameDouble)
{
    EXPECT_EQ(core::shortestNumber(0.1), "0.1");
    EXPECT_EQ(core::shortestNumber(5), "5");
    EXPECT_EQ(core::shortestNumber(-2.5e-7), "-2.5e-07");
    for (double v : {1.0 / 3, std::pow(10.0, -1.234567), 6.02214076e23, 1e-300, -0.0})
        EXPECT_EQ(std::stod(core::shortestNumber(v)), v) << core::shortestNumber(v);
    EXPECT_EQ(core::curveLines({{0.5, 10}, {1, 0.001}}),
              (std::vector<std::string>{"x\ty", "0.5\t10", "1\t0.001"}));
    EXPECT_EQ(core::curveLines({}), (std::vector<std::string>{"x\ty"}));
}

}  // namespace
