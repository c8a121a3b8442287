#include "charts/placing.h"

#include "core/parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace portrait {

namespace {

template <class KeyOf, class ValueOf>
bool placeEach(KeyOf keyOf, ValueOf valueOf, int n, const PixelMap& map, bool skip, int parts, QVector<QPointF>& out,
               const std::function<bool()>& going)
{
    out = QVector<QPointF>();
    if (n <= 0)
        return true;
    if (parts <= 0)
        parts = n < kPartsFrom ? 1 : core::workerThreads(static_cast<std::size_t>(n));
    parts = std::clamp(parts, 1, n);
    constexpr double kFar = 1e6;  // pixels; beyond, the library's clipping is needed
    constexpr int kAskEvery = 1 << 16;  // points between two questions to going
    struct Part {
        QVector<QPointF> points;
        bool ok = true;
    };
    // Each part starts as if nothing were kept before it; only its first
    // point can be one the whole curve would skip, and the join decides it.
    auto work = [&](int from, int to, Part& part) {
        part.points.reserve(skip ? std::min(to - from, 1 << 16) : to - from);
        double lastX = NAN, lastY = NAN;
        for (int i = from; i < to; ++i) {
            if (going && (i - from) % kAskEvery == kAskEvery - 1 && !going()) {
                part.ok = false;
                QVector<QPointF>().swap(part.points);
                return;
            }
            const double px = map.x0 + map.ax * keyOf(i);
            const double py = map.y0 + map.ay * valueOf(i);
            if (!(std::abs(px) < kFar && std::abs(py) < kFar)) {
                part.ok = false;
                return;
            }
            const double sx = std::floor(px) + 0.5, sy = std::floor(py) + 0.5;
            // The stroke's ends are drawn differently after a segment of no
            // length: the second point and the last stay even on one pixel.
            if (skip && sx == lastX && sy == lastY && i != 1 && i != n - 1)
                continue;
            part.points.push_back(QPointF(sx, sy));
            lastX = sx;
            lastY = sy;
        }
    };
    auto start = [&](int t) { return static_cast<int>(qint64(n) * t / parts); };
    std::vector<Part> placed(static_cast<std::size_t>(parts));
    core::forEachPiece(placed.size(), [&](std::size_t t) {
        const int k = static_cast<int>(t);
        work(start(k), start(k + 1), placed[t]);
    });
    // The join: a part's first point goes when the whole curve would have
    // skipped it, on the pixel of the last point kept before the part.
    std::vector<qsizetype> first(placed.size(), 0);
    qsizetype total = 0;
    QPointF last;
    bool any = false;
    for (std::size_t t = 0; t < placed.size(); ++t) {
        const Part& part = placed[t];
        if (!part.ok)
            return false;
        if (part.points.isEmpty())
            continue;
        const int from = start(static_cast<int>(t));
        const QPointF head = part.points.front();
        if (skip && any && head.x() == last.x() && head.y() == last.y() && from != 1 && from != n - 1)
            first[t] = 1;
        total += part.points.size() - first[t];
        if (part.points.size() > first[t]) {
            last = part.points.back();
            any = true;
        }
    }
    out.resize(total);
    QPointF* to = out.data();
    for (std::size_t t = 0; t < placed.size(); ++t)
        to = std::copy(placed[t].points.cbegin() + first[t], placed[t].points.cend(), to);
    return true;
}

}  // namespace

bool place(const Points& points, const PixelMap& map, bool skip, int parts, QVector<QPointF>& out,
           const std::function<bool()>& going)
{
    return points.visit(
        [&](auto keyOf, auto valueOf) { return placeEach(keyOf, valueOf, points.n, map, skip, parts, out, going); });
}

}  // namespace portrait
