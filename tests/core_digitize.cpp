// Tracing pictures of graphs: colour tolerance, the heights of the sketching
// tool's file, the calibration map (linear, logarithmic, askew) and its faults,
// and tracing whole plots back to their functions.
#include "core/digitize.h"
#include "digitize_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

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
    // The axes' directions, as unit vectors: x rightwards, y down the picture.
    double xc, xr, yc, yr;
    cal.axisDirections(xc, xr, yc, yr);
    EXPECT_NEAR(xc, ex[0], 1e-12);
    EXPECT_NEAR(xr, ex[1], 1e-12);
    EXPECT_NEAR(yc, -ey[0], 1e-12);
    EXPECT_NEAR(yr, -ey[1], 1e-12);
}

TEST(PlotArea, RectanglesAndParallelogramsHoldTheirPixels)
{
    const core::PlotArea box = core::PlotArea::rectangle(10, 20, 30, 25);
    EXPECT_EQ(box, core::PlotArea::rectangle(30, 25, 10, 20));  // dragged either way
    for (auto [c, r, in] : {std::tuple{10, 20, true}, {30, 25, true}, {20, 22, true}, {9, 22, false},
                            {31, 22, false}, {20, 19, false}, {20, 26, false}})
        EXPECT_EQ(box.contains(c, r), in) << c << "," << r;
    double left, top, right, bottom;
    box.bounds(left, top, right, bottom);
    EXPECT_EQ((std::vector<double>{left, top, right, bottom}), (std::vector<double>{10, 20, 30, 25}));
    // One column wide, and the whole picture.
    const core::PlotArea line = core::PlotArea::rectangle(5, 0, 5, 9);
    EXPECT_TRUE(line.contains(5, 4));
    EXPECT_FALSE(line.contains(6, 4));
    const Picture p{40, 30, std::vector<std::uint32_t>(1200, kWhite)};
    EXPECT_EQ(core::PlotArea::whole(p.view()), core::PlotArea::rectangle(0, 0, 39, 29));
    // Turned by 30 degrees about its corner.
    const double a = M_PI / 6;
    const core::PlotArea turned{100, 100, 50 * std::cos(a), -50 * std::sin(a), 20 * std::sin(a), 20 * std::cos(a)};
    auto at = [&](double s, double t) {
        return std::pair{100 + s * 50 * std::cos(a) + t * 20 * std::sin(a),
                         100 - s * 50 * std::sin(a) + t * 20 * std::cos(a)};
    };
    for (auto [s, t, in] : {std::tuple{0.5, 0.5, true}, {0.0, 0.0, true}, {1.0, 1.0, true}, {1.05, 0.5, false},
                            {0.5, -0.05, false}, {-0.02, 0.99, false}}) {
        const auto [c, r] = at(s, t);
        EXPECT_EQ(turned.contains(c, r), in) << s << "," << t;
    }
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
    // Row 190 is y = 0 and row 10 is y = 180; x = column. The area: rows 10
    // to 190 of every column.
    const Calibration cal(axis({0, 190, 0}, {39, 190, 39}), axis({0, 190, 0}, {0, 10, 180}));
    const core::PlotArea area = core::PlotArea::rectangle(0, 10, 39, 190);
    const core::CurveTrace trace = core::traceCurve(p.view(), ColourMatch(kCurve), cal, area);
    ASSERT_EQ(trace.points.size(), 20u);
    for (std::size_t i = 0; i < trace.points.size(); ++i) {
        EXPECT_DOUBLE_EQ(trace.points[i].x, 10.0 + i);
        EXPECT_DOUBLE_EQ(trace.points[i].y, 89.0);  // row 101
    }
    // The columns without the colour, by reason.
    using core::LeftOutReason;
    EXPECT_EQ(trace.leftOut, (std::vector<core::LeftOutColumns>{{0, 9, LeftOutReason::NoColour},
                                                                {30, 39, LeftOutReason::NoColour}}));
    // Uncalibrated, the title wins as the sketch file has it.
    EXPECT_EQ(core::traceHeights(p.view(), ColourMatch(kCurve))[7], 195);
    // A run reaching the plot area's edge, or within two pixels of it (an axis
    // or a frame drawn there, or a line the edge cuts): passed over for the
    // next run below. Three pixels in, it counts.
    for (const double topRow : {97.0, 98.0, 99.0, 100.0, 101.0, 102.0}) {
        const auto cut = core::traceCurve(p.view(), ColourMatch(kCurve), cal, core::PlotArea::rectangle(0, topRow, 39, 190));
        ASSERT_EQ(cut.points.size(), 20u) << topRow;
        EXPECT_DOUBLE_EQ(cut.points[0].y, topRow == 97 ? 89.0 : 40.0) << topRow;  // row 101, or row 150
    }
    // And so is one reaching its bottom edge, or running down the whole column.
    const auto high = core::traceCurve(p.view(), ColourMatch(kCurve), cal, core::PlotArea::rectangle(0, 5, 39, 101));
    EXPECT_TRUE(high.points.empty());
    EXPECT_EQ(high.leftOut, (std::vector<core::LeftOutColumns>{{0, 9, LeftOutReason::NoColour},
                                                               {10, 29, LeftOutReason::AtEdge},
                                                               {30, 39, LeftOutReason::NoColour}}));
    Picture column = lines(40, 200, {{kCurve, 120, 10, 29}});
    for (int r = 0; r < 200; ++r)
        column.pixels[static_cast<std::size_t>(r) * 40 + 20] = kCurve;
    const auto beside = core::traceCurve(column.view(), ColourMatch(kCurve), cal, area);
    ASSERT_EQ(beside.points.size(), 19u);
    for (const core::GraphPoint& pt : beside.points)
        EXPECT_DOUBLE_EQ(pt.y, 70.0) << pt.x;
    // Nothing of the colour inside the area: no point. Columns outside it are
    // said to be so.
    EXPECT_TRUE(core::traceCurve(p.view(), ColourMatch(0xff0000), cal, area).points.empty());
    const auto narrow = core::traceCurve(p.view(), ColourMatch(kCurve), cal, core::PlotArea::rectangle(12, 10, 20, 190));
    EXPECT_EQ(narrow.points.size(), 9u);
    EXPECT_EQ(narrow.leftOut, (std::vector<core::LeftOutColumns>{{0, 11, LeftOutReason::OutsideArea},
                                                                 {21, 39, LeftOutReason::OutsideArea}}));
    EXPECT_EQ(core::leftOutText(high.leftOut), "0-9, 30-39 no pixel of the colour; 10-29 the colour only at the plot area's edge");
    EXPECT_EQ(core::leftOutText(high.leftOut, 2), "0-9, 30-39 no pixel of the colour; and 1 more");
    EXPECT_EQ(core::leftOutText({}), "");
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
        bool found = false;
        const core::PlotArea area = core::defaultPlotArea(picture.view(), cal, &found);
        EXPECT_TRUE(found) << c.name;
        const std::vector<core::GraphPoint> points =
            core::traceCurve(picture.view(), ColourMatch(c.plot.curve, c.tolerance), cal, area).points;
        EXPECT_GE(points.size(), c.atLeast) << c.name;
        const Deviation d = deviation(c.plot, points);
        EXPECT_LE(d.y, c.worst) << c.name;
        EXPECT_LE(d.outside, c.worst) << c.name;
        // The columns follow each other from left to right.
        for (std::size_t i = 1; i < points.size(); ++i)
            ASSERT_GT(points[i].x, points[i - 1].x) << c.name;
    }
}

// Calibrated on two labelled ticks well inside the axes, as a user naturally
// does: the points map pixels to values and do not clip the trace. (Traced
// within the ticks' span, 3 sin x + 5 on 0..10 came back only from x = 2 to
// 7.58 with a gap from 4.47 to 4.94, the trough and the second peak lost.)
// The plot area is the axes' frame found in the picture, turned or not, with
// or without a box; without axes, the whole picture.
TEST(Trace, TheCalibrationPointsDoNotClipTheTrace)
{
    for (const double degrees : {0.0, 2.0, -1.5}) {
        for (const bool frame : {false, true}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees" << (frame ? ", boxed" : ""));
            Plot plot;
            plot.yHigh = 10;
            plot.f = [](double x) { return 3 * std::sin(x) + 5; };
            plot.degrees = degrees;
            plot.frame = frame;
            const Picture picture = draw(plot);
            const Calibration cal({plot.point(plot.column(2), plot.bottom, 2), plot.point(plot.column(8), plot.bottom, 8)},
                                  {plot.point(plot.left, plot.row(2), 2), plot.point(plot.left, plot.row(8), 8)});
            const core::CurveTrace trace = core::traceCurve(picture.view(), ColourMatch(plot.curve, 30), cal);
            ASSERT_GE(trace.points.size(), 580u);
            // (Turned, the ticks' rounding to whole pixels, 360 pixels apart,
            // turns the map by up to a sixth of a degree: two pixels and more
            // at the far end.)
            const Deviation d = deviation(plot, trace.points);
            EXPECT_LE(d.y, degrees == 0 ? 1.0 : 3.0);
            EXPECT_LE(d.outside, 2.0);
            EXPECT_LT(trace.points.front().x, 0.2);
            EXPECT_GT(trace.points.back().x, 9.8);
            double gap = 0;
            for (std::size_t i = 1; i < trace.points.size(); ++i)
                gap = std::max(gap, trace.points[i].x - trace.points[i - 1].x);
            EXPECT_LT(gap, 3 * plot.xPixel());
            // The trough (y = 2 at x = 4.71) and both peaks (8 at 1.57 and 7.85).
            for (const double x : {1.5708, 4.7124, 7.854}) {
                const auto near = std::min_element(trace.points.begin(), trace.points.end(), [&](auto& a, auto& b) {
                    return std::fabs(a.x - x) < std::fabs(b.x - x);
                });
                EXPECT_NEAR(near->x, x, plot.xPixel());
                EXPECT_NEAR(near->y, plot.f(x), 2 * plot.yPixel()) << x;
            }
            // What is left out lies beside the frame.
            for (const core::LeftOutColumns& l : trace.leftOut)
                EXPECT_TRUE(l.last < plot.left + 12 || l.first > plot.right - 12)
                    << l.first << "-" << l.last << " " << int(l.reason);
        }
    }
    // No axes at all: the whole picture is the plot area. (A curve as flat
    // as an axis over a fifth of the picture would be taken for one: such a
    // plot wants its area marked.)
    Picture bare{200, 100, std::vector<std::uint32_t>(20000, kWhite)};
    for (int c = 0; c < 200; ++c)
        bare.pixels[static_cast<std::size_t>(std::lround(50 + 40 * std::sin(c / 15.0))) * 200 + c] = kCurve;
    const Calibration cal(axis({0, 99, 0}, {199, 99, 199}), axis({0, 99, 0}, {0, 0, 99}));
    bool found = true;
    EXPECT_EQ(core::defaultPlotArea(bare.view(), cal, &found), core::PlotArea::whole(bare.view()));
    EXPECT_FALSE(found);
    EXPECT_EQ(core::traceCurve(bare.view(), ColourMatch(kCurve), cal).points.size(), 200u);
}

TEST(Trace, TheFrameIsTheBoxTheAxesLinesBound)
{
    // An L of axes, a box, and grid lines in black too: the frame lies just
    // inside the outermost lines; light grey grid lines and a short legend
    // box do not count.
    const Plot l = linearPlot();
    const Calibration cal(l.xAxis(), l.yAxis());
    double left, top, right, bottom;
    const std::optional<core::PlotArea> axes = core::findPlotFrame(draw(l).view(), cal);
    ASSERT_TRUE(axes);
    axes->bounds(left, top, right, bottom);
    EXPECT_NEAR(left, l.left + 2, 1.5);
    EXPECT_NEAR(right, l.right, 1.5);
    EXPECT_NEAR(top, l.top, 1.5);
    EXPECT_NEAR(bottom, l.bottom - 2, 1.5);
    Picture boxed = draw([] { Plot p = linearPlot(); p.frame = true; return p; }());
    for (int c = 500; c <= 600; ++c)  // a legend's box, 100 pixels wide
        for (int r : {80, 110})
            boxed.pixels[static_cast<std::size_t>(r) * boxed.width + c] = kBlack;
    const std::optional<core::PlotArea> box = core::findPlotFrame(boxed.view(), cal);
    ASSERT_TRUE(box);
    box->bounds(left, top, right, bottom);
    EXPECT_NEAR(left, l.left + 2, 1.5);
    EXPECT_NEAR(right, l.right - 2, 1.5);
    EXPECT_NEAR(top, l.top + 2, 1.5);
    EXPECT_NEAR(bottom, l.bottom - 2, 1.5);
    // A picture of nothing but the curve: no frame.
    Plot bare = linearPlot();
    Picture curveOnly = draw(bare);
    for (std::uint32_t& px : curveOnly.pixels)
        if (px != bare.curve && core::colourDistance(px, bare.curve) > 150)
            px = kWhite;
    EXPECT_FALSE(core::findPlotFrame(curveOnly.view(), cal).has_value());
}

TEST(Trace, ExactColourOnAnAntialiasedPlotMissesTheFringe)
{
    // The tolerance is what makes the line's middle: at 0 only the fully
    // covered pixels count, and the topmost run is still within a pixel.
    const Plot plot = linearPlot();
    const Picture picture = draw(plot);
    const Calibration cal(plot.xAxis(), plot.yAxis());
    const auto exact = core::traceCurve(picture.view(), ColourMatch(plot.curve, 0), cal).points;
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
