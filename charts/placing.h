// A portrait's points placed on pixels, the step that lets a portrait draw in
// time proportional to its pixels rather than its points: each point (key,
// value) goes to the centre of the pixel that pixel = origin + scale *
// coordinate gives, and with skip a point on the pixel of the last one kept is
// left out (but for the second point and the last, whose zero-length segments
// change how the stroke's ends are drawn). A long curve is placed in parts on
// the worker threads of core/parallel.h and the parts joined, which gives
// exactly what one part gives.
#pragma once

#include <qcustomplot.h>

#include <QPointF>
#include <QVector>

#include <functional>

namespace portrait {

struct PixelMap {
    double x0 = 0, ax = 1, y0 = 0, ay = 1;
};

// The points of a portrait as it draws them: the library's curve data, or
// two arrays whose i-th values divided by the magnitudes of their divisors
// are the i-th point (a divisor of 0 gives 0), as the views scale a
// smoothing's values and derivatives for drawing.
struct Points {
    int n = 0;
    const QCPCurveData* data = nullptr;
    const double* xs = nullptr;
    const double* ys = nullptr;
    double xDivisor = 1, yDivisor = 1;  // magnitudes (0: every coordinate 0)

    static Points of(const QCPCurveData* data, int n)
    {
        Points p;
        p.n = n;
        p.data = data;
        return p;
    }
    double x(int i) const { return data ? data[i].key : xDivisor == 0.0 ? 0.0 : xs[i] / xDivisor; }
    double y(int i) const { return data ? data[i].value : yDivisor == 0.0 ? 0.0 : ys[i] / yDivisor; }
    // Calls f(x, y) with two callables giving the coordinates of point i, made
    // for the kind of storage (the loops over millions of points are compiled
    // once for each).
    template <class F>
    decltype(auto) visit(F&& f) const
    {
        if (data)
            return f([d = data](int i) { return d[i].key; }, [d = data](int i) { return d[i].value; });
        auto scaled = [](const double* a, double divisor) {
            return [a, divisor](int i) { return divisor == 0.0 ? 0.0 : a[i] / divisor; };
        };
        return f(scaled(xs, xDivisor), scaled(ys, yDivisor));
    }
};

// Curves of this many points or more are placed in parts when no count of
// parts is given: one per worker thread (core::workerThreads).
constexpr int kPartsFrom = 1 << 20;

// Places n points in `parts` parts (0: by the curve's length and the worker
// threads). False (and out empty) when a point lies so far outside the view
// that its pixel would not be drawn exactly, or when going, asked now and then
// by every part, says to stop (a placing nobody wants any more lets its memory
// go at once).
bool place(const Points& points, const PixelMap& map, bool skip, int parts, QVector<QPointF>& out,
           const std::function<bool()>& going = {});
inline bool place(const QCPCurveData* data, int n, const PixelMap& map, bool skip, int parts, QVector<QPointF>& out,
                  const std::function<bool()>& going = {})
{
    return place(Points::of(data, n), map, skip, parts, out, going);
}

}  // namespace portrait
