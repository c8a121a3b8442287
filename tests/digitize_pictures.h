// Pictures of plots with known axes for the digitizing tests, drawn in plain
// C++ (no Qt) so that the core, the command-line and the window tests trace
// the same pictures: white paper, a light grey grid, black axes (or a black
// box), a curve of a known function drawn antialiased two pixels wide, and
// above the plot area a title in the curve's own colour. The picture may be turned by a small angle
// about its centre, as a scan fed in askew.
#pragma once

#include "core/digitize.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace digitize_test {

constexpr std::uint32_t kWhite = 0xffffff;
constexpr std::uint32_t kGrid = 0xc8c8c8;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kCurve = 0x005ac8;

struct Plot {
    // The picture and its plot area in pixels, before any turn.
    int width = 720, height = 480;
    double left = 60, right = 660, top = 60, bottom = 420;
    // Axis ranges; a logarithmic y axis spans yLow to yHigh in decades.
    double xLow = 0, xHigh = 10, yLow = 0, yHigh = 5;
    bool logY = false;
    std::function<double(double)> f;  // the curve, in graph units
    double degrees = 0;               // the turn, counter-clockwise on screen
    double lineWidth = 2.0;
    std::uint32_t curve = kCurve;
    bool frame = false;  // axes on all four sides, a box round the plot area

    double mappedY(double y) const { return logY ? std::log10(y) : y; }
    // Graph units to the unturned picture's pixels, and the turn.
    double column(double x) const { return left + (x - xLow) / (xHigh - xLow) * (right - left); }
    double row(double y) const
    {
        return bottom - (mappedY(y) - mappedY(yLow)) / (mappedY(yHigh) - mappedY(yLow)) * (bottom - top);
    }
    void turn(double c, double r, double& tc, double& tr, double sign = 1) const
    {
        const double a = sign * degrees * M_PI / 180, cx = width / 2.0, cy = height / 2.0;
        // Counter-clockwise on screen, where rows grow downwards.
        tc = cx + (c - cx) * std::cos(a) + (r - cy) * std::sin(a);
        tr = cy - (c - cx) * std::sin(a) + (r - cy) * std::cos(a);
    }
    // One pixel's worth on each axis (log10 units on a logarithmic axis).
    double xPixel() const { return (xHigh - xLow) / (right - left); }
    double yPixel() const { return (mappedY(yHigh) - mappedY(yLow)) / (bottom - top); }

    // The four calibration points a user would click: the axes' ends, on the
    // turned picture, rounded to whole pixels.
    core::AxisCalibration xAxis() const { return {point(left, bottom, xLow), point(right, bottom, xHigh)}; }
    core::AxisCalibration yAxis() const
    {
        return {point(left, bottom, yLow), point(left, top, yHigh),
                logY ? core::AxisScale::Logarithmic : core::AxisScale::Linear};
    }
    core::AxisPoint point(double c, double r, double value) const
    {
        double tc, tr;
        turn(c, r, tc, tr);
        return {std::round(tc), std::round(tr), value};
    }
};

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    core::PixelView view() const { return {pixels.data(), width, height, width}; }
};

inline std::uint32_t blend(std::uint32_t under, std::uint32_t over, double a)
{
    a = std::clamp(a, 0.0, 1.0);
    std::uint32_t out = 0;
    for (int shift : {16, 8, 0}) {
        const double u = (under >> shift) & 0xff, o = (over >> shift) & 0xff;
        out |= static_cast<std::uint32_t>(std::lround(u + (o - u) * a)) << shift;
    }
    return out;
}

// Coverage of a pixel by a line of width w at distance d from its centre.
inline double coverage(double d, double w) { return std::clamp(w / 2 + 0.5 - std::fabs(d), 0.0, 1.0); }

inline Picture draw(const Plot& plot)
{
    Picture picture{plot.width, plot.height, std::vector<std::uint32_t>(plot.width * plot.height, kWhite)};
    for (int r = 0; r < plot.height; ++r)
        for (int c = 0; c < plot.width; ++c) {
            double pc, pr;  // where this pixel was before the turn
            plot.turn(c, r, pc, pr, -1);
            std::uint32_t colour = kWhite;
            const bool inX = pc >= plot.left - 0.5 && pc <= plot.right + 0.5;
            const bool inY = pr >= plot.top - 0.5 && pr <= plot.bottom + 0.5;
            // The grid: ten columns, and a line for every unit (decade) of y.
            if (inX && inY) {
                double a = 0;
                for (int i = 0; i <= 10; ++i)
                    a = std::max(a, coverage(pc - (plot.left + i * (plot.right - plot.left) / 10), 1));
                const double lo = plot.mappedY(plot.yLow), hi = plot.mappedY(plot.yHigh);
                for (double v = std::ceil(lo); v <= hi; v += 1)
                    a = std::max(a, coverage(pr - (plot.bottom - (v - lo) / (hi - lo) * (plot.bottom - plot.top)), 1));
                colour = blend(colour, kGrid, a);
            }
            // The axes along the left and bottom edges.
            if (inY)
                colour = blend(colour, kBlack, coverage(pc - plot.left, 1.5) * (pr <= plot.bottom + 1));
            if (inX)
                colour = blend(colour, kBlack, coverage(pr - plot.bottom, 1.5) * (pc >= plot.left - 1));
            if (plot.frame && inY)
                colour = blend(colour, kBlack, coverage(pc - plot.right, 1.5));
            if (plot.frame && inX)
                colour = blend(colour, kBlack, coverage(pr - plot.top, 1.5));
            // The curve: its distance from the pixel across its direction.
            if (plot.f && pc >= plot.left && pc <= plot.right) {
                const double x = plot.xLow + (pc - plot.left) * plot.xPixel();
                const double h = 1e-4;
                const double r0 = plot.row(plot.f(x));
                const double slope = (plot.row(plot.f(x + h)) - plot.row(plot.f(x - h))) / (2 * h) * plot.xPixel();
                colour = blend(colour, plot.curve, coverage((pr - r0) / std::sqrt(1 + slope * slope), plot.lineWidth));
            }
            // The title: letter-like strokes in the curve's colour above the plot.
            if (pr >= 18 && pr <= 38 && pc >= 260 && pc <= 460) {
                const double inLetter = std::fmod(pc - 260, 14);
                if (inLetter < 3 || (inLetter < 10 && (pr < 21 || std::fabs(pr - 28) < 1.5)))
                    colour = plot.curve;
            }
            picture.pixels[static_cast<std::size_t>(r) * plot.width + c] = colour;
        }
    return picture;
}

// The picture as a 24-bit BMP file.
inline bool writeBmp(const Picture& picture, const std::string& path)
{
    const int rowBytes = (picture.width * 3 + 3) / 4 * 4;
    const std::uint32_t dataSize = static_cast<std::uint32_t>(rowBytes) * picture.height;
    std::string bytes;
    auto u16 = [&](std::uint32_t v) { bytes += char(v & 0xff); bytes += char((v >> 8) & 0xff); };
    auto u32 = [&](std::uint32_t v) { u16(v & 0xffff); u16(v >> 16); };
    bytes += "BM";
    u32(54 + dataSize); u32(0); u32(54);
    u32(40); u32(picture.width); u32(picture.height); u16(1); u16(24); u32(0); u32(dataSize);
    u32(2835); u32(2835); u32(0); u32(0);
    for (int r = picture.height - 1; r >= 0; --r) {
        std::string row;
        for (int c = 0; c < picture.width; ++c) {
            const std::uint32_t p = picture.pixels[static_cast<std::size_t>(r) * picture.width + c];
            row += char(p & 0xff); row += char((p >> 8) & 0xff); row += char((p >> 16) & 0xff);
        }
        row.resize(rowBytes, '\0');
        bytes += row;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// The two functions the tests trace: a wave on a linear plot (0 to 10 by 0 to
// 5), and a bending rise over four decades on a logarithmic y axis.
inline Plot linearPlot(double degrees = 0)
{
    Plot p;
    p.f = [](double x) { return 2.5 + 2 * std::sin(0.8 * x); };
    p.degrees = degrees;
    return p;
}

inline Plot logPlot(double degrees = 0)
{
    Plot p;
    p.yLow = 0.01;
    p.yHigh = 100;
    p.logY = true;
    p.f = [](double x) { return std::pow(10.0, -1.5 + 0.35 * x + 0.3 * std::sin(x)); };
    p.degrees = degrees;
    return p;
}

// The largest distance, in pixels' worth of each axis, of traced points from
// the plot's function: |x − x*| and |y − f(x*)| minimised over x* within a
// pixel of x would hide a wrong x, so x is taken as traced and y compared with
// f(x); separately every x must lie on the axis's range.
struct Deviation {
    double y = 0;       // worst |y − f(x)| in pixels' worth of y
    double outside = 0; // worst distance of x beyond the axis's range, in pixels
};

inline Deviation deviation(const Plot& plot, const std::vector<core::GraphPoint>& points)
{
    Deviation d;
    for (const core::GraphPoint& p : points) {
        d.y = std::max(d.y, std::fabs(plot.mappedY(p.y) - plot.mappedY(plot.f(p.x))) / plot.yPixel());
        d.outside = std::max(d.outside, std::max(plot.xLow - p.x, p.x - plot.xHigh) / plot.xPixel());
    }
    return d;
}

}  // namespace digitize_test
