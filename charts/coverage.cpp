#include "charts/coverage.h"

#include "charts/stroke_cache.h"
#include "core/parallel.h"

#include <qcustomplot.h>

#include <QPixmap>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

namespace portrait {

namespace {

// floor(x), without the library call that x86-64's baseline instructions
// need for it; NaN and values beyond 2^52 as std::floor gives them.
inline double floorOf(double x)
{
    if (!(std::abs(x) < 4503599627370496.0))
        return std::floor(x);
    const double t = static_cast<double>(static_cast<std::int64_t>(x));
    return t > x ? t - 1.0 : t;
}

}  // namespace

Coverage::Coverage(const QRect& rect) : rect_(rect)
{
    if (rect.isEmpty())
        return;
    stride_ = rect.width() + 2 * kMargin;
    rows_ = rect.height() + 2 * kMargin;
    ox_ = rect.left() - kMargin;
    oy_ = rect.top() - kMargin;
    bytes_.assign(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(rows_), 0);
    tilesX_ = (stride_ + (1 << kTileBits) - 1) >> kTileBits;
    tilesY_ = (rows_ + (1 << kTileBits) - 1) >> kTileBits;
    covered_ = std::make_shared<std::vector<std::atomic<unsigned char>>>(static_cast<std::size_t>(tilesX_) *
                                                                          static_cast<std::size_t>(tilesY_));
}

void Coverage::shareCoveredTiles(const Coverage& other)
{
    if (other.rect_ == rect_ && other.covered_)
        covered_ = other.covered_;
}

void Coverage::findCovered()
{
    constexpr int T = 1 << kTileBits;
    for (int ty = 0; ty < tilesY_; ++ty)
        for (int tx = 0; tx < tilesX_; ++tx) {
            std::atomic<unsigned char>& flag = (*covered_)[static_cast<std::size_t>(ty) * tilesX_ + tx];
            if (flag.load(std::memory_order_relaxed))
                continue;
            const int x0 = tx * T, x1 = std::min(stride_, x0 + T), y0 = ty * T, y1 = std::min(rows_, y0 + T);
            unsigned char all = 255;
            for (int y = y0; y < y1; ++y) {
                const unsigned char* row = bytes_.data() + static_cast<std::size_t>(y) * stride_;
                for (int x = x0; x < x1; ++x)
                    all &= row[x];
            }
            if (all == 255)
                flag.store(1, std::memory_order_relaxed);
        }
}

int Coverage::at(int x, int y) const
{
    if (!rect_.contains(x, y))
        return 0;
    return bytes_[static_cast<std::size_t>(y - oy_) * stride_ + (x - ox_)];
}

void Coverage::dot(double x, double y)
{
    if (bytes_.empty() || !(x >= ox_ && x < ox_ + stride_ && y >= oy_ && y < oy_ + rows_))
        return;
    *byte(static_cast<int>(x) - ox_, static_cast<int>(y) - oy_) = 255;
}

void Coverage::line(double x0, double y0, double x1, double y1)
{
    if (bytes_.empty())
        return;
    // Both ends on the rectangle or the pixel beside it: every pixel the line
    // covers lies in the bytes (their margin takes the second pixel across).
    const double left = rect_.left() - 1, right = rect_.right() + 1;
    const double top = rect_.top() - 1, bottom = rect_.bottom() + 1;
    if (x0 >= left && x0 <= right && x1 >= left && x1 <= right && y0 >= top && y0 <= bottom && y1 >= top &&
        y1 <= bottom) {
        dot(x0, y0);
        if (x0 != x1 || y0 != y1)
            fastLine(static_cast<int>(x0) - ox_, static_cast<int>(y0) - oy_, static_cast<int>(x1) - ox_,
                     static_cast<int>(y1) - oy_);
        return;
    }
    clippedLine(x0, y0, x1, y1);
}

inline void Coverage::fastLine(int x0, int y0, int x1, int y1)
{
    // On wholly covered tiles alone (its pixels and their neighbours across
    // from it), the segment changes nothing.
    const int tx0 = std::min(x0, x1) >> kTileBits, tx1 = (std::max(x0, x1) + 1) >> kTileBits;
    const int ty0 = std::min(y0, y1) >> kTileBits, ty1 = (std::max(y0, y1) + 1) >> kTileBits;
    const std::atomic<unsigned char>* tiles = covered_->data() + static_cast<std::size_t>(ty0) * tilesX_;
    const std::ptrdiff_t below = static_cast<std::ptrdiff_t>(ty1 - ty0) * tilesX_;
    constexpr auto relaxed = std::memory_order_relaxed;
    if ((tiles[tx0].load(relaxed) & tiles[tx1].load(relaxed) & tiles[tx0 + below].load(relaxed) &
         tiles[tx1 + below].load(relaxed)) &&
        tx1 - tx0 <= 1 && ty1 - ty0 <= 1)
        return;
    const int dx = x1 - x0, dy = y1 - y0;
    // A step a pixel along the longer direction, from (x0, y0), which the
    // segment before this one (or a dot) has covered already. The place
    // across is kept in whole pixels and 32 bits of their fraction: its
    // pixel, and the top 8 bits of the fraction are the far neighbour's share.
    const int adx = std::abs(dx), ady = std::abs(dy);
    const bool alongX = adx >= ady;
    const int steps = alongX ? adx : ady;
    // 2^32 / steps, from a table for the short segments most are.
    static const std::vector<double> inverse = [] {
        std::vector<double> v(1025);
        for (std::size_t k = 1; k < v.size(); ++k)
            v[k] = 4294967296.0 / static_cast<double>(k);
        return v;
    }();
    const double exact = static_cast<double>(alongX ? dy : dx) *
                         (steps < 1025 ? inverse[static_cast<std::size_t>(steps)] : 4294967296.0 / steps);
    const auto slope = static_cast<std::int64_t>(exact < 0 ? exact - 0.5 : exact + 0.5);
    std::int64_t across = static_cast<std::int64_t>(alongX ? y0 : x0) << 32;
    // Along X each step moves a byte and the neighbour across is a row
    // further; along Y each step moves a row and the neighbour is the next byte.
    unsigned char* const base = alongX ? byte(x0, 0) : byte(0, y0);
    const std::ptrdiff_t along = alongX ? (dx > 0 ? 1 : -1) : (dy > 0 ? stride_ : -stride_);
    const std::ptrdiff_t cross = alongX ? stride_ : 1;
    for (int k = 1; k <= steps; ++k) {
        across += slope;
        unsigned char* p = base + k * along + static_cast<std::ptrdiff_t>(across >> 32) * cross;
        const auto far = static_cast<unsigned char>((across >> 24) & 0xFF);
        const auto nearer = static_cast<unsigned char>(255 - far);
        p[0] = std::max(p[0], nearer);
        p[cross] = std::max(p[cross], far);
    }
}

template <class KeyOf, class ValueOf>
int Coverage::drawPoints(KeyOf keyOf, ValueOf valueOf, const double x0, const double ax, const double y0,
                         const double ay, const int from, const int to, const std::function<bool()>& going,
                         std::atomic<bool>& stopped)
{
    constexpr int kAskEvery = 1 << 15;  // points between two questions to going
    // Places as whole pixels of the bytes while they are small enough for
    // the fast way (within the rectangle and the pixel beside it), else as
    // device pixels for the clipped way.
    constexpr double kSmall = 1 << 30;
    const int lowX = kMargin - 1, highX = kMargin + rect_.width();
    const int lowY = kMargin - 1, highY = kMargin + rect_.height();
    auto small = [](double v) { return v > -kSmall && v < kSmall; };
    auto whole = [](double v) {
        const int t = static_cast<int>(v);
        return t > v ? t - 1 : t;
    };
    const double bx0 = x0 - ox_, by0 = y0 - oy_;  // device pixel to byte
    double lastX = 0, lastY = 0;  // bytes' pixel, as a double
    bool last = false, lastInside = false;
    if (from > 0) {
        lastX = floorOf(bx0 + ax * keyOf(from - 1));
        lastY = floorOf(by0 + ay * valueOf(from - 1));
        last = std::isfinite(lastX) && std::isfinite(lastY);
        lastInside = last && lastX >= lowX && lastX <= highX && lastY >= lowY && lastY <= highY;
    }
    int count = 0;
    for (int i = from; i < to; ++i) {
        if (((i - from) & (kAskEvery - 1)) == kAskEvery - 1) {
            if (going && (stopped.load() || !going())) {
                stopped = true;
                return -1;
            }
            findCovered();
        }
        const double vx = bx0 + ax * keyOf(i), vy = by0 + ay * valueOf(i);
        double px, py;
        int ix = 0, iy = 0;
        const bool fits = small(vx) && small(vy);
        if (fits) {
            ix = whole(vx);
            iy = whole(vy);
            px = ix;
            py = iy;
        } else {
            px = floorOf(vx);
            py = floorOf(vy);
            if (!(std::isfinite(px) && std::isfinite(py))) {
                last = false;  // no line to or from a point without a place
                continue;
            }
        }
        const bool inside = fits && ix >= lowX && ix <= highX && iy >= lowY && iy <= highY;
        if (last) {
            if (px == lastX && py == lastY)
                continue;
            if (inside && lastInside)
                fastLine(static_cast<int>(lastX), static_cast<int>(lastY), ix, iy);
            else
                clippedLine(lastX + ox_, lastY + oy_, px + ox_, py + oy_);
        } else {
            dot(px + ox_, py + oy_);
        }
        ++count;
        lastX = px;
        lastY = py;
        lastInside = inside;
        last = true;
    }
    return count;
}

void Coverage::clippedLine(double x0, double y0, double x1, double y1)
{
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    // The part of the segment over the rectangle and the pixel beside it
    // (Liang and Barsky's clipping), as a range of the segment's parameter.
    const double dx = x1 - x0, dy = y1 - y0;
    const double left = rect_.left() - 1, right = rect_.right() + 1;
    const double top = rect_.top() - 1, bottom = rect_.bottom() + 1;
    double t0 = 0, t1 = 1;
    auto clip = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!clip(-dx, x0 - left) || !clip(dx, right - x0) || !clip(-dy, y0 - top) || !clip(dy, bottom - y0))
        return;
    // The whole steps along the longer direction within that range, each
    // with its place across, as the unclipped line would have them.
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const double major0 = alongX ? x0 : y0, majorD = alongX ? dx : dy;
    const double minor0 = alongX ? y0 : x0, minorD = alongX ? dy : dx;
    const double from = major0 + std::min(t0, t1) * majorD, to = major0 + std::max(t0, t1) * majorD;
    const double first = std::ceil(std::min(from, to)), last = std::floor(std::max(from, to));
    const double slope = minorD / majorD;
    const int majorOrigin = alongX ? ox_ : oy_, minorOrigin = alongX ? oy_ : ox_;
    const int majorSize = alongX ? stride_ : rows_, minorSize = alongX ? rows_ : stride_;
    for (double m = first; m <= last; ++m) {
        const double across = minor0 + (m - major0) * slope;
        const double whole = std::floor(across);
        const int a = static_cast<int>(m) - majorOrigin;
        const long long b = static_cast<long long>(whole) - minorOrigin;
        if (a < 0 || a >= majorSize || b < 0 || b + 1 >= minorSize)
            continue;
        const int far = static_cast<int>((across - whole) * 255.0 + 0.5);
        unsigned char* p = alongX ? byte(a, static_cast<int>(b)) : byte(static_cast<int>(b), a);
        unsigned char* q = alongX ? p + stride_ : p + 1;
        *p = std::max<unsigned char>(*p, static_cast<unsigned char>(255 - far));
        *q = std::max<unsigned char>(*q, static_cast<unsigned char>(far));
    }
}

void Coverage::add(const Coverage& other)
{
    if (other.bytes_.size() != bytes_.size())
        return;
    unsigned char* to = bytes_.data();
    const unsigned char* from = other.bytes_.data();
    for (std::size_t i = 0, n = bytes_.size(); i < n; ++i)
        to[i] = std::max(to[i], from[i]);
}

QImage Coverage::image(const QColor& colour) const
{
    QImage picture(rect_.size(), QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return picture;
    QRgb shade[256];
    const QRgb rgb = colour.rgba();
    for (int c = 0; c < 256; ++c)
        shade[c] = qPremultiply(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), (qAlpha(rgb) * c + 127) / 255));
    for (int y = 0; y < rect_.height(); ++y) {
        const unsigned char* from = bytes_.data() + static_cast<std::size_t>(y + kMargin) * stride_ + kMargin;
        auto* to = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < rect_.width(); ++x)
            to[x] = shade[from[x]];
    }
    return picture;
}

bool coverable(const QCPPainter& painter, const QPen& pen)
{
    if (painter.modes().testFlag(QCPPainter::pmVectorized))
        return false;
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || !(pen.widthF() <= 1.0))
        return false;
    QRect rect;
    return charts::StrokeCache::rasterRect(&painter, rect);
}

int strokeAsCoverage(QCPPainter& painter, const Points& points, const PixelMap& logical, int parts,
                     const std::function<bool()>& going)
{
    QRect rect;
    if (!charts::StrokeCache::rasterRect(&painter, rect))
        return -1;
    const int n = points.n;
    if (n <= 0)
        return 0;
    // The map to device pixels: the painter only moves.
    PixelMap map = logical;
    map.x0 += painter.worldTransform().dx();
    map.y0 += painter.worldTransform().dy();
    const std::size_t bytes = static_cast<std::size_t>(rect.width() + 4) * static_cast<std::size_t>(rect.height() + 4);
    if (parts <= 0)
        parts = n < kPartsFrom ? 1 : core::workerThreads(static_cast<std::size_t>(n));
    // A part draws into its own bytes: a few dozen MB at most in all.
    const int affordable = static_cast<int>(std::clamp<std::size_t>((std::size_t{64} << 20) / std::max<std::size_t>(bytes, 1), 1, 64));
    parts = std::clamp(std::min(parts, affordable), 1, n);
    std::vector<Coverage> covered;
    covered.reserve(static_cast<std::size_t>(parts));
    for (int t = 0; t < parts; ++t) {
        covered.emplace_back(rect);
        covered.back().shareCoveredTiles(covered.front());
    }
    std::vector<int> drawn(static_cast<std::size_t>(parts), 0);
    std::atomic<bool> stopped{false};
    auto start = [&](int t) { return static_cast<int>(qint64(n) * t / parts); };
    // The coordinates as the drawing maps them: the arrays' values times
    // the scale over their divisors (one multiplication a coordinate).
    auto drawAll = [&](auto keyOf, auto valueOf, double ax, double ay) {
        core::forEachPiece(covered.size(), [&](std::size_t t) {
            const int from = start(static_cast<int>(t)), to = start(static_cast<int>(t) + 1);
            drawn[t] = covered[t].drawPoints(keyOf, valueOf, map.x0, ax, map.y0, ay, from, to, going, stopped);
        });
    };
    if (points.data) {
        const QCPCurveData* d = points.data;
        drawAll([d](int i) { return d[i].key; }, [d](int i) { return d[i].value; }, map.ax, map.ay);
    } else {
        const double* xs = points.xs;
        const double* ys = points.ys;
        drawAll([xs](int i) { return xs[i]; }, [ys](int i) { return ys[i]; },
                points.xDivisor == 0.0 ? 0.0 : map.ax / points.xDivisor,
                points.yDivisor == 0.0 ? 0.0 : map.ay / points.yDivisor);
    }
    if (stopped || (going && !going()))
        return -1;
    int total = 0;
    for (std::size_t t = 0; t < covered.size(); ++t) {
        total += drawn[t];
        if (t > 0)
            covered[0].add(covered[t]);
    }
    const QImage colour = covered[0].image(painter.pen().color());
    covered.clear();
    painter.save();
    painter.resetTransform();
    painter.drawImage(rect.topLeft(), colour);
    painter.restore();
    return total;
}

}  // namespace portrait
