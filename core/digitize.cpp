#include "core/digitize.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace core {

namespace {

int red(std::uint32_t c) { return static_cast<int>((c >> 16) & 0xffu); }
int green(std::uint32_t c) { return static_cast<int>((c >> 8) & 0xffu); }
int blue(std::uint32_t c) { return static_cast<int>(c & 0xffu); }

int distanceSquared(std::uint32_t a, std::uint32_t b)
{
    const int dr = red(a) - red(b), dg = green(a) - green(b), db = blue(a) - blue(b);
    return dr * dr + dg * dg + db * db;
}

std::string axisName(char axis) { return std::string(1, axis) + " axis"; }

// The value an axis is mapped in: itself, or its log10.
double mapped(double value, AxisScale scale) { return scale == AxisScale::Logarithmic ? std::log10(value) : value; }
double unmapped(double u, AxisScale scale) { return scale == AxisScale::Logarithmic ? std::pow(10.0, u) : u; }

}  // namespace

double colourDistance(std::uint32_t a, std::uint32_t b)
{
    return std::sqrt(static_cast<double>(distanceSquared(a, b)));
}

ColourMatch::ColourMatch(std::uint32_t colour, double tolerance)
    : colour_(colour & 0xffffffu), tolerance_(std::clamp(tolerance, 0.0, 100.0))
{
    const double limit = tolerance_ * kDistancePerStep;
    limitSquared_ = limit * limit;
}

bool ColourMatch::operator()(std::uint32_t rgb) const
{
    return static_cast<double>(distanceSquared(rgb, colour_)) <= limitSquared_;
}

std::vector<int> traceHeights(const PixelView& picture, const ColourMatch& match)
{
    std::vector<int> heights;
    for (int x = 0; x < picture.width; ++x)
        for (int y = 0; y < picture.height; ++y)
            if (match(picture.rgb(x, y))) {
                heights.push_back(picture.height - y);
                break;
            }
    return heights;
}

void checkAxis(const AxisCalibration& axis, char name)
{
    using Fault = CalibrationError::Fault;
    for (const AxisPoint* p : {&axis.first, &axis.second})
        if (!std::isfinite(p->value) || !std::isfinite(p->column) || !std::isfinite(p->row))
            throw CalibrationError(Fault::NotFinite, name,
                                   "a calibration point of the " + axisName(name) + " is not a finite number");
    if (axis.scale == AxisScale::Logarithmic)
        for (const AxisPoint* p : {&axis.first, &axis.second})
            if (!(p->value > 0))
                throw CalibrationError(Fault::NotPositive, name,
                                       "the " + axisName(name) + " is logarithmic: its values must be above 0, not " +
                                           shortestNumber(p->value));
    if (axis.first.column == axis.second.column && axis.first.row == axis.second.row)
        throw CalibrationError(Fault::SamePixel, name,
                               "the two points of the " + axisName(name) + " are the same pixel");
    if (mapped(axis.first.value, axis.scale) == mapped(axis.second.value, axis.scale))
        throw CalibrationError(Fault::SameValue, name,
                               "the two points of the " + axisName(name) + " have the same value " +
                                   shortestNumber(axis.first.value));
}

Calibration::Calibration(const AxisCalibration& x, const AxisCalibration& y) : x_(x), y_(y)
{
    checkAxis(x, 'x');
    checkAxis(y, 'y');
    // The direction of each axis, from its first point to its second.
    const double xc = x.second.column - x.first.column, xr = x.second.row - x.first.row;
    const double yc = y.second.column - y.first.column, yr = y.second.row - y.first.row;
    // u changes across the y axis's direction only: its gradient is k·(−yr, yc);
    // the two x points fix k. Likewise v with (−xr, xc).
    const double across = xc * yr - xr * yc;  // (−yr, yc)·(xc, xr), up to sign
    const double length = std::hypot(xc, xr) * std::hypot(yc, yr);
    if (!(std::fabs(across) > 1e-9 * length))
        throw CalibrationError(CalibrationError::Fault::Parallel, 'x',
                               "the points of the x axis lie along the direction of the y axis");
    const double u1 = mapped(x.first.value, x.scale), u2 = mapped(x.second.value, x.scale);
    const double v1 = mapped(y.first.value, y.scale), v2 = mapped(y.second.value, y.scale);
    // (−yr, yc)·(xc, xr) = yc·xr − yr·xc = −across.
    const double ku = (u2 - u1) / -across;
    uc_ = -yr * ku;
    ur_ = yc * ku;
    u0_ = u1 - uc_ * x.first.column - ur_ * x.first.row;
    // (−xr, xc)·(yc, yr) = xc·yr − xr·yc = across.
    const double kv = (v2 - v1) / across;
    vc_ = -xr * kv;
    vr_ = xc * kv;
    v0_ = v1 - vc_ * y.first.column - vr_ * y.first.row;
    uLow_ = std::min(u1, u2);
    uHigh_ = std::max(u1, u2);
    vLow_ = std::min(v1, v2);
    vHigh_ = std::max(v1, v2);
}

GraphPoint Calibration::toGraph(double column, double row) const
{
    const double u = uc_ * column + ur_ * row + u0_;
    const double v = vc_ * column + vr_ * row + v0_;
    return {unmapped(u, x_.scale), unmapped(v, y_.scale)};
}

void Calibration::toPixel(const GraphPoint& point, double& column, double& row) const
{
    const double u = mapped(point.x, x_.scale) - u0_;
    const double v = mapped(point.y, y_.scale) - v0_;
    const double det = uc_ * vr_ - ur_ * vc_;
    column = (u * vr_ - ur_ * v) / det;
    row = (uc_ * v - u * vc_) / det;
}

bool Calibration::inPlotArea(double column, double row) const
{
    // A little slack, so that the pixels the points were clicked on are inside
    // whatever the rounding of the map.
    const double u = uc_ * column + ur_ * row + u0_;
    const double v = vc_ * column + vr_ * row + v0_;
    const double su = 1e-9 * (uHigh_ - uLow_), sv = 1e-9 * (vHigh_ - vLow_);
    return u >= uLow_ - su && u <= uHigh_ + su && v >= vLow_ - sv && v <= vHigh_ + sv;
}

std::vector<GraphPoint> traceCurve(const PixelView& picture, const ColourMatch& match, const Calibration& calibration)
{
    // A run of matching pixels that reaches the plot area's edge in its column,
    // or comes within kEdge pixels of it, is not taken for the curve: it is an
    // axis or the frame drawn along the edge where the points were clicked
    // (black, like so many curves; the clicks may be a pixel or two off the
    // line), or a curve cut by the edge, whose middle is not the run's. The
    // next run below it is looked at instead.
    constexpr int kEdge = 2;
    const auto inside = [&](int x, int y) { return y >= 0 && y < picture.height && calibration.inPlotArea(x, y); };
    const auto matches = [&](int x, int y) { return inside(x, y) && match(picture.rgb(x, y)); };
    std::vector<GraphPoint> points;
    for (int x = 0; x < picture.width; ++x) {
        for (int y = 0; y < picture.height; ++y) {
            if (!matches(x, y))
                continue;
            const int top = y;
            while (matches(x, y + 1))
                ++y;
            if (!inside(x, top - 1 - kEdge) || !inside(x, y + 1 + kEdge))
                continue;
            points.push_back(calibration.toGraph(x, (top + y) / 2.0));
            break;
        }
    }
    return points;
}

std::string shortestNumber(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end.ptr);
}

std::vector<std::string> heightsLines(const std::vector<int>& heights)
{
    std::vector<std::string> lines;
    lines.reserve(heights.size() + 1);
    lines.emplace_back("default");
    for (int h : heights)
        lines.push_back(std::to_string(h));
    return lines;
}

std::vector<std::string> curveLines(const std::vector<GraphPoint>& points)
{
    std::vector<std::string> lines;
    lines.reserve(points.size() + 1);
    lines.emplace_back("x\ty");
    for (const GraphPoint& p : points)
        lines.push_back(shortestNumber(p.x) + '\t' + shortestNumber(p.y));
    return lines;
}

}  // namespace core
