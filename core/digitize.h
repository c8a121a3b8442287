// Digitizing a picture of a graph: which pixels hold the curve's colour, the map
// from pixels to the graph's own units that four calibration points define, the
// plot area to trace (found from the axes' frame, or given), and the tracing
// of the curve column by column. Plain C++ over a buffer of RGB
// pixels; Skorvel and `quorvex digitize` both trace with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace core {

// The pixels of a picture, row by row from the top, each 0x??RRGGBB (the top
// byte, alpha in a 32-bit image, is ignored). The buffer is not owned.
struct PixelView {
    const std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // pixels from the start of one row to the next

    std::uint32_t rgb(int x, int y) const { return pixels[static_cast<std::ptrdiff_t>(y) * stride + x] & 0xffffffu; }
};

// Euclidean distance of two colours in RGB, 0 to 441.67 (black to white).
double colourDistance(std::uint32_t a, std::uint32_t b);

// The colours a trace takes for the curve's: those within tolerance × 4.41 of
// the picked colour (tolerance 0 to 100), so 0 is the exact colour alone and
// 100 every colour within 441 (all but the far corner of the colour cube:
// black and white are 441.67 apart).
class ColourMatch {
public:
    static constexpr double kDistancePerStep = 4.41;

    explicit ColourMatch(std::uint32_t colour, double tolerance = 0.0);

    bool operator()(std::uint32_t rgb) const;
    std::uint32_t colour() const { return colour_; }
    double tolerance() const { return tolerance_; }

private:
    std::uint32_t colour_;
    double tolerance_;
    double limitSquared_;
};

// For each column x from the left, scanning from the top, height − y of the
// first matching pixel (the bottom row counts 1); columns without one give
// nothing. The heights file of the sketching tool.
std::vector<int> traceHeights(const PixelView& picture, const ColourMatch& match);

enum class AxisScale { Linear, Logarithmic };

// A pixel clicked on an axis (column and row from the top-left corner, 0-based;
// the pixel's centre) and the axis value there.
struct AxisPoint {
    double column = 0;
    double row = 0;
    double value = 0;
};

struct AxisCalibration {
    AxisPoint first;
    AxisPoint second;
    AxisScale scale = AxisScale::Linear;
};

// A calibration that defines no map. `axis` is 'x' or 'y'.
class CalibrationError : public std::runtime_error {
public:
    enum class Fault {
        SamePixel,    // the axis's two points are one pixel
        SameValue,    // the axis's two points have one value
        NotPositive,  // a logarithmic axis with a value of 0 or below
        NotFinite,    // a value or position that is not a finite number
        Parallel,     // the x points lie along the y axis's direction
    };
    CalibrationError(Fault fault, char axis, const std::string& message)
        : std::runtime_error(message), fault(fault), axis(axis)
    {
    }
    Fault fault;
    char axis;
};

// A point in the graph's units.
struct GraphPoint {
    double x = 0;
    double y = 0;
};

// The affine map from pixels to graph units defined by two points on the x axis
// and two on the y axis. A logarithmic axis is mapped in log10 of its values.
// The x value is constant along the y axis's direction (the line through the
// two y points) and the y value along the x axis's, so a picture scanned a few
// degrees askew, or with axes that are not quite square, is mapped right.
class Calibration {
public:
    // Throws CalibrationError.
    Calibration(const AxisCalibration& x, const AxisCalibration& y);

    GraphPoint toGraph(double column, double row) const;
    // The pixel position of a graph point (the inverse map).
    void toPixel(const GraphPoint& point, double& column, double& row) const;

    const AxisCalibration& x() const { return x_; }
    const AxisCalibration& y() const { return y_; }

    // The directions of the axes in pixels, as unit vectors (column, row): the
    // x axis's (along which y is constant) pointing rightwards, the y axis's
    // (along which x is constant) pointing down the picture.
    void axisDirections(double& xc, double& xr, double& yc, double& yr) const;

private:
    AxisCalibration x_, y_;
    // u = ux·(column, row) + u0 and v likewise, u and v the x and y values, or
    // their log10 on a logarithmic axis.
    double uc_ = 0, ur_ = 0, u0_ = 0, vc_ = 0, vr_ = 0, v0_ = 0;
};

// The part of a picture that is traced: a parallelogram of pixel positions
// (column and row of pixel centres) with a corner and the two edges from it.
// The calibration points only map pixels to values; the plot area is the
// axes' frame found in the picture, a rectangle the user marks, or the whole
// picture.
struct PlotArea {
    double column = 0, row = 0;           // the top-left corner
    double acrossColumn = 0, acrossRow = 0; // the top edge, to the top-right corner
    double downColumn = 0, downRow = 0;   // the left edge, to the bottom-left corner

    // The pixels from (left, top) to (right, bottom), both included.
    static PlotArea rectangle(double left, double top, double right, double bottom);
    static PlotArea whole(const PixelView& picture);
    bool contains(double column, double row) const;
    // The four corners, clockwise from the top-left: column, row pairs.
    void corners(double (&c)[4][2]) const;
    // The smallest and largest column and row it covers.
    void bounds(double& left, double& top, double& right, double& bottom) const;

    bool operator==(const PlotArea&) const = default;
};

// The frame of the plot's axes: the parallelogram, along the calibration's
// axis directions, that bounds the long straight lines of the picture (the
// axes, a box round the plot, grid lines in a strong colour): lines of one
// run of pixels that stand out from the background (colour distance 160 or
// more, so light grey grid lines do not count) over at least a fifth of the
// picture's extent, a scan's slight slant followed. Nothing when the picture
// has no such line, or the lines bound no area.
std::optional<PlotArea> findPlotFrame(const PixelView& picture, const Calibration& calibration);

// What a trace takes when no area is given: the frame found, else the whole
// picture. `found` tells which.
PlotArea defaultPlotArea(const PixelView& picture, const Calibration& calibration, bool* found = nullptr);

// Columns of the picture a trace gives no point for, and why.
enum class LeftOutReason {
    OutsideArea,  // no pixel of the column lies inside the plot area
    NoColour,     // no pixel of the curve's colour inside the plot area
    AtEdge,       // the colour only in runs at the plot area's edges (its frame, a curve cut there)
};
struct LeftOutColumns {
    int first = 0, last = 0;  // pixel columns, both included
    LeftOutReason reason = LeftOutReason::OutsideArea;
    bool operator==(const LeftOutColumns&) const = default;
};

struct CurveTrace {
    std::vector<GraphPoint> points;
    // Ranges of columns from the left, next ranges of one reason merged.
    std::vector<LeftOutColumns> leftOut;
    // The columns traced.
    int traced() const { return static_cast<int>(points.size()); }
};

// Checks one axis on its own (values finite, on a logarithmic axis above 0;
// points apart; values apart), as the calibration does. Throws CalibrationError.
void checkAxis(const AxisCalibration& axis, char name);

// For each column from the left that holds a matching pixel inside the plot
// area, the centre of the topmost run of matching pixels there (so a line two
// or three pixels thick gives its middle), in graph units. Runs that reach the
// plot area's edge or come within two pixels of it (the axes or a frame drawn
// there, in the curve's colour, or a curve the edge cuts) are passed over.
// The columns left out are listed with their reason.
CurveTrace traceCurve(const PixelView& picture, const ColourMatch& match, const Calibration& calibration,
                      const PlotArea& area);
// In the default plot area.
CurveTrace traceCurve(const PixelView& picture, const ColourMatch& match, const Calibration& calibration);

// The columns left out in words: "0-59, 661-719 outside the plot area;
// 300 no pixel of the colour" (ranges of one reason together, in the order
// of their first columns; at most `most` ranges, then "and N more").
std::string leftOutText(const std::vector<LeftOutColumns>& leftOut, std::size_t most = 8);

// The shortest decimal text that reads back as the same double.
std::string shortestNumber(double value);

// The lines of the digitized output, without line ends: the header "default"
// and one height per line; or the header "x<TAB>y" and one point per line.
std::vector<std::string> heightsLines(const std::vector<int>& heights);
std::vector<std::string> curveLines(const std::vector<GraphPoint>& points);

}  // namespace core
