#include "core/digitize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>
#include <utility>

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

void Calibration::axisDirections(double& xc, double& xr, double& yc, double& yr) const
{
    xc = x_.second.column - x_.first.column;
    xr = x_.second.row - x_.first.row;
    yc = y_.second.column - y_.first.column;
    yr = y_.second.row - y_.first.row;
    const double lx = std::hypot(xc, xr), ly = std::hypot(yc, yr);
    xc /= lx;
    xr /= lx;
    yc /= ly;
    yr /= ly;
    if (xc < 0 || (xc == 0 && xr < 0)) {
        xc = -xc;
        xr = -xr;
    }
    if (yr < 0 || (yr == 0 && yc < 0)) {
        yc = -yc;
        yr = -yr;
    }
}

// ---- Plot area ---------------------------------------------------------------

PlotArea PlotArea::rectangle(double left, double top, double right, double bottom)
{
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    return {left, top, right - left, 0, 0, bottom - top};
}

PlotArea PlotArea::whole(const PixelView& picture)
{
    return rectangle(0, 0, picture.width - 1, picture.height - 1);
}

bool PlotArea::contains(double c, double r) const
{
    // (c, r) - corner = s across + t down.
    const double det = acrossColumn * downRow - acrossRow * downColumn;
    const double dc = c - column, dr = r - row;
    double s, t;
    if (det != 0) {
        s = (dc * downRow - dr * downColumn) / det;
        t = (acrossColumn * dr - acrossRow * dc) / det;
    } else {
        // A line or a point: a rectangle of no width or height.
        const double lc = std::max(std::fabs(acrossColumn), std::fabs(downColumn));
        const double lr = std::max(std::fabs(acrossRow), std::fabs(downRow));
        s = lc > 0 ? dc / (acrossColumn + downColumn) : (dc == 0 ? 0 : -1);
        t = lr > 0 ? dr / (acrossRow + downRow) : (dr == 0 ? 0 : -1);
    }
    constexpr double kSlack = 1e-9;
    return s >= -kSlack && s <= 1 + kSlack && t >= -kSlack && t <= 1 + kSlack;
}

void PlotArea::corners(double (&c)[4][2]) const
{
    c[0][0] = column;
    c[0][1] = row;
    c[1][0] = column + acrossColumn;
    c[1][1] = row + acrossRow;
    c[2][0] = column + acrossColumn + downColumn;
    c[2][1] = row + acrossRow + downRow;
    c[3][0] = column + downColumn;
    c[3][1] = row + downRow;
}

void PlotArea::bounds(double& left, double& top, double& right, double& bottom) const
{
    double c[4][2];
    corners(c);
    left = right = c[0][0];
    top = bottom = c[0][1];
    for (const auto& p : c) {
        left = std::min(left, p[0]);
        right = std::max(right, p[0]);
        top = std::min(top, p[1]);
        bottom = std::max(bottom, p[1]);
    }
}

namespace {

// The colour most pixels have (every third pixel of every third row looked at).
std::uint32_t backgroundColour(const PixelView& picture)
{
    std::unordered_map<std::uint32_t, int> counts;
    for (int y = 0; y < picture.height; y += 3)
        for (int x = 0; x < picture.width; x += 3)
            ++counts[picture.rgb(x, y)];
    std::uint32_t best = 0xffffff;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most || (count == most && colour > best)) {
            most = count;
            best = colour;
        }
    return best;
}

// A line found along one of the two directions: its offset across it and
// the run along it, in the oblique coordinates (see findPlotFrame).
struct Line {
    int offset;
    int from, to;
};

}  // namespace

std::optional<PlotArea> findPlotFrame(const PixelView& picture, const Calibration& calibration)
{
    if (picture.width < 3 || picture.height < 3)
        return std::nullopt;
    constexpr double kContrast = 160;  // colour distance from the background
    constexpr double kLongest = 0.2;   // part of the picture's extent a line covers
    constexpr int kGap = 2;            // pixels a line may miss in a row
    const std::uint32_t background = backgroundColour(picture);
    std::vector<std::uint8_t> strong(static_cast<std::size_t>(picture.width) * picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            strong[static_cast<std::size_t>(y) * picture.width + x] =
                colourDistance(picture.rgb(x, y), background) >= kContrast;
    const auto isStrong = [&](double c, double r) {
        const long x = std::lround(c), y = std::lround(r);
        return x >= 0 && y >= 0 && x < picture.width && y < picture.height &&
               strong[static_cast<std::size_t>(y) * picture.width + static_cast<std::size_t>(x)];
    };
    // Oblique coordinates: (c, r) = p ex + q ey, ex along the x axis, ey along
    // the y axis (down). Lines of the x axis's direction have one q, those of
    // the y axis's one p.
    double exc, exr, eyc, eyr;
    calibration.axisDirections(exc, exr, eyc, eyr);
    const double det = exc * eyr - exr * eyc;
    if (!(std::fabs(det) > 1e-6))
        return std::nullopt;
    const auto toP = [&](double c, double r) { return (c * eyr - r * eyc) / det; };
    const auto toQ = [&](double c, double r) { return (exc * r - exr * c) / det; };
    double pLow = 1e300, pHigh = -1e300, qLow = 1e300, qHigh = -1e300;
    for (const auto [c, r] : {std::pair{0.0, 0.0}, {picture.width - 1.0, 0.0}, {0.0, picture.height - 1.0},
                              {picture.width - 1.0, picture.height - 1.0}}) {
        pLow = std::min(pLow, toP(c, r));
        pHigh = std::max(pHigh, toP(c, r));
        qLow = std::min(qLow, toQ(c, r));
        qHigh = std::max(qHigh, toQ(c, r));
    }
    const int p0 = static_cast<int>(std::floor(pLow)), p1 = static_cast<int>(std::ceil(pHigh));
    const int q0 = static_cast<int>(std::floor(qLow)), q1 = static_cast<int>(std::ceil(qHigh));
    // The longest run along (ac, ar) at offset o across (bc, br), over t from
    // t0 to t1; a pixel a step either side across counts (a slant, or the
    // axis directions clicked a pixel off).
    auto longest = [&](int o, int t0, int t1, double ac, double ar, double bc, double br, int minimum,
                       std::vector<Line>& lines) {
        int bestFrom = 0, bestTo = -1, from = 0, last = -1 - kGap - 1;
        bool inRun = false;
        for (int t = t0; t <= t1; ++t) {
            const double c = t * ac + o * bc, r = t * ar + o * br;
            if (!(isStrong(c, r) || isStrong(c - bc, r - br) || isStrong(c + bc, r + br)))
                continue;
            if (!inRun || t - last > kGap + 1) {
                from = t;
                inRun = true;
            }
            last = t;
            if (last - from > bestTo - bestFrom) {
                bestFrom = from;
                bestTo = last;
            }
        }
        if (bestTo - bestFrom + 1 >= minimum)
            lines.push_back({o, bestFrom, bestTo});
    };
    std::vector<Line> along, down;  // lines of the x axis's and of the y axis's direction
    const int alongMinimum = std::max(40, static_cast<int>(kLongest * (p1 - p0)));
    const int downMinimum = std::max(40, static_cast<int>(kLongest * (q1 - q0)));
    for (int q = q0; q <= q1; ++q)
        longest(q, p0, p1, exc, exr, eyc, eyr, alongMinimum, along);
    for (int p = p0; p <= p1; ++p)
        longest(p, q0, q1, eyc, eyr, exc, exr, downMinimum, down);
    if (along.empty() && down.empty())
        return std::nullopt;
    // Lines at next offsets are one line (a thick one, or one seen from the
    // offsets either side): bands, with the union of their runs.
    struct Band {
        int low, high, from, to;
    };
    auto bands = [](const std::vector<Line>& lines) {
        std::vector<Band> out;
        for (const Line& l : lines) {
            if (!out.empty() && l.offset == out.back().high + 1) {
                Band& b = out.back();
                b.high = l.offset;
                b.from = std::min(b.from, l.from);
                b.to = std::max(b.to, l.to);
            } else {
                out.push_back({l.offset, l.offset, l.from, l.to});
            }
        }
        return out;
    };
    const std::vector<Band> rows = bands(along), columns = bands(down);
    // The sides: a line's band on that side gives the side just inside the
    // line, so that the frame itself lies outside; with no line there, the
    // ends of the other direction's lines (the x axis's right end where the
    // plot has no box), or the picture's edge.
    auto sides = [](const std::vector<Band>& here, const std::vector<Band>& other, int edgeLow, int edgeHigh,
                    double& low, double& high) {
        int runFrom = edgeLow, runTo = edgeHigh;
        if (!other.empty()) {
            runFrom = other.front().from;
            runTo = other.front().to;
            for (const Band& b : other) {
                runFrom = std::min(runFrom, b.from);
                runTo = std::max(runTo, b.to);
            }
        }
        const double middle = (runFrom + runTo) / 2.0;
        low = runFrom;
        high = runTo;
        if (!here.empty() && (here.front().low + here.front().high) / 2.0 < middle)
            low = here.front().high + 1;
        if (!here.empty() && (here.back().low + here.back().high) / 2.0 > middle)
            high = here.back().low - 1;
    };
    double left, right, top, bottom;
    sides(columns, rows, p0, p1, left, right);
    sides(rows, columns, q0, q1, top, bottom);
    if (!(right - left >= 2) || !(bottom - top >= 2))
        return std::nullopt;
    PlotArea a;
    a.column = left * exc + top * eyc;
    a.row = left * exr + top * eyr;
    a.acrossColumn = (right - left) * exc;
    a.acrossRow = (right - left) * exr;
    a.downColumn = (bottom - top) * eyc;
    a.downRow = (bottom - top) * eyr;
    return a;
}

PlotArea defaultPlotArea(const PixelView& picture, const Calibration& calibration, bool* found)
{
    const std::optional<PlotArea> frame = findPlotFrame(picture, calibration);
    if (found)
        *found = frame.has_value();
    return frame ? *frame : PlotArea::whole(picture);
}

CurveTrace traceCurve(const PixelView& picture, const ColourMatch& match, const Calibration& calibration,
                      const PlotArea& area)
{
    // A run of matching pixels that reaches the plot area's edge in its column,
    // or comes within kEdge pixels of it, is not taken for the curve: it is an
    // axis or the frame drawn along the edge (black, like so many curves), or a
    // curve cut by the edge, whose middle is not the run's. The next run below
    // it is looked at instead.
    constexpr int kEdge = 2;
    const auto inside = [&](int x, int y) { return y >= 0 && y < picture.height && area.contains(x, y); };
    const auto matches = [&](int x, int y) { return inside(x, y) && match(picture.rgb(x, y)); };
    CurveTrace trace;
    auto leaveOut = [&](int x, LeftOutReason why) {
        if (!trace.leftOut.empty() && trace.leftOut.back().reason == why && trace.leftOut.back().last == x - 1)
            trace.leftOut.back().last = x;
        else
            trace.leftOut.push_back({x, x, why});
    };
    for (int x = 0; x < picture.width; ++x) {
        bool any = false, coloured = false, found = false;
        for (int y = 0; y < picture.height; ++y) {
            if (!inside(x, y))
                continue;
            any = true;
            if (!match(picture.rgb(x, y)))
                continue;
            coloured = true;
            const int top = y;
            while (matches(x, y + 1))
                ++y;
            if (!inside(x, top - 1 - kEdge) || !inside(x, y + 1 + kEdge))
                continue;
            trace.points.push_back(calibration.toGraph(x, (top + y) / 2.0));
            found = true;
            break;
        }
        if (!found)
            leaveOut(x, !any ? LeftOutReason::OutsideArea : !coloured ? LeftOutReason::NoColour : LeftOutReason::AtEdge);
    }
    return trace;
}

CurveTrace traceCurve(const PixelView& picture, const ColourMatch& match, const Calibration& calibration)
{
    return traceCurve(picture, match, calibration, defaultPlotArea(picture, calibration));
}

std::string leftOutText(const std::vector<LeftOutColumns>& leftOut, std::size_t most)
{
    static const char* const kWhy[] = {"outside the plot area", "no pixel of the colour",
                                       "the colour only at the plot area's edge"};
    std::string text;
    std::size_t shown = 0;
    for (int reason = 0; reason < 3; ++reason) {
        std::string ranges;
        for (const LeftOutColumns& l : leftOut) {
            if (static_cast<int>(l.reason) != reason || shown >= most)
                continue;
            ranges += (ranges.empty() ? "" : ", ") + std::to_string(l.first);
            if (l.last != l.first)
                ranges += "-" + std::to_string(l.last);
            ++shown;
        }
        if (!ranges.empty())
            text += (text.empty() ? "" : "; ") + ranges + " " + kWhy[reason];
    }
    if (shown < leftOut.size())
        text += "; and " + std::to_string(leftOut.size() - shown) + " more";
    return text;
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
