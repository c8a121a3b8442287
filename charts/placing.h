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

// Curves of this many points or more are placed in parts when no count of
// parts is given: one per worker thread (core::workerThreads).
constexpr int kPartsFrom = 1 << 20;

// Places n points in `parts` parts (0: by the curve's length and the worker
// threads). False (and out empty) when a point lies so far outside the view
// that its pixel would not be drawn exactly, or when going, asked now and then
// by every part, says to stop (a placing nobody wants any more lets its memory
// go at once).
bool place(const QCPCurveData* data, int n, const PixelMap& map, bool skip, int parts, QVector<QPointF>& out,
           const std::function<bool()>& going = {});

}  // namespace portrait
