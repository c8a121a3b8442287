#include "charts/time_cues.h"

#include "charts/chart.h"
#include "charts/coverage.h"
#include "charts/placing.h"

#include <algorithm>
#include <cmath>

namespace charts {

QColor viridis(double t)
{
    // A degree-6 polynomial fit of the map, within about 0.01 of it.
    t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
    static constexpr double c[7][3] = {
        {0.2777273272234177, 0.005407344544966578, 0.3340998053353061},
        {0.1050930431085774, 1.404613529898575, 1.384590162594685},
        {-0.3308618287255563, 0.214847559468213, 0.09509516302823659},
        {-4.634230498983486, -5.799100973351585, -19.33244095627987},
        {6.228269936347081, 14.17993336680509, 56.69055260068105},
        {4.776384997670288, -13.74514537774601, -65.35303263337234},
        {-5.435455855934631, 4.645852612178535, 26.3124352495832},
    };
    double rgb[3];
    for (int k = 0; k < 3; ++k) {
        double v = c[6][k];
        for (int d = 5; d >= 0; --d)
            v = v * t + c[d][k];
        rgb[k] = std::clamp(v, 0.0, 1.0);
    }
    return QColor::fromRgbF(static_cast<float>(rgb[0]), static_cast<float>(rgb[1]), static_cast<float>(rgb[2]));
}

TimeCues::TimeCues(QCustomPlot* plot)
    : LayerItem(plot, QStringLiteral("main"), true, QCP::aePlottables),
      aside_(this, cache_, [this](int) { parentPlot()->replot(QCustomPlot::rpQueuedReplot); })
{
    // Only the plot's own replot draws onto its screen buffers.
    connect(plot, &QCustomPlot::beforeReplot, this, [this] { replotting_ = true; });
    connect(plot, &QCustomPlot::afterReplot, this, [this] { replotting_ = false; });
    if (auto* chart = qobject_cast<Chart*>(plot))
        chart->addAsideDrawing(this, [this] { return aside_.waiting(); });
}

void TimeCues::setPoints(QVector<double> xs, QVector<double> ys)
{
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    if (ys_.size() != xs_.size())
        ys_.resize(xs_.size());
    end_ = -1;
    ++version_;
}

void TimeCues::clear()
{
    QVector<double>().swap(xs_);
    QVector<double>().swap(ys_);
    end_ = -1;
    drawingCurve_ = false;
    ++version_;
    aside_.forget();
    cache_.drop();
}

int TimeCues::shownTo() const
{
    return end_ < 0 ? count() : std::min(end_, count());
}

int TimeCues::shownFrom() const
{
    const int to = shownTo();
    if (settings_.trailSeconds > 0 && timeOf_ && to > 0) {
        // The first point within T seconds of the last one shown.
        const double since = timeOf_(to - 1) - settings_.trailSeconds;
        int lo = 0, hi = to - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (timeOf_(mid) < since)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    return settings_.trail > 0 ? static_cast<int>(std::max<long long>(0, to - static_cast<long long>(settings_.trail) * perSample_)) : 0;
}

QColor TimeCues::colourAt(int i) const
{
    if (!settings_.colourByTime)
        return colour_;
    const int n = count();
    return viridis(n > 1 ? static_cast<double>(i) / (n - 1) : 0.0);
}

QRect TimeCues::clipRect() const
{
    if (QCPAxisRect* rect = parentPlot()->axisRect())
        return rect->rect();
    return LayerItem::clipRect();
}

QPointF TimeCues::pixel(int i) const
{
    QCPAxisRect* rect = parentPlot()->axisRect();
    return {rect->axis(QCPAxis::atBottom)->coordToPixel(xs_[i]), rect->axis(QCPAxis::atLeft)->coordToPixel(ys_[i])};
}

void TimeCues::paint(QCPPainter* painter)
{
    if (!parentPlot()->axisRect())
        return;
    const bool curve = settings_.any() && count() > 0 && shownTo() > shownFrom();
    const int from = curve ? shownFrom() : 0, to = curve ? shownTo() : 0;
    if (curve && (settings_.drawsCurve() || drawingCurve_))
        drawCurve(painter, from, to);
    else if (replotting_)
        aside_.forget();
    if (!section_.isEmpty()) {
        // The section's dots, dark red with a white rim.
        QCPAxisRect* rect = parentPlot()->axisRect();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(Qt::white, 1));
        painter->setBrush(QColor(160, 0, 0));
        for (const QPointF& p : section_)
            painter->drawEllipse(QPointF(rect->axis(QCPAxis::atBottom)->coordToPixel(p.x()),
                                         rect->axis(QCPAxis::atLeft)->coordToPixel(p.y())),
                                 3.0, 3.0);
        painter->setBrush(Qt::NoBrush);
    }
    if (linked_)
        drawLinkedMarker(painter);
    if (!curve)
        return;
    if (settings_.markers)
        drawMarkers(painter, from, to);
    if (settings_.colourByTime)
        drawColourBar(painter);
}

namespace {

// What a curve of bands is drawn from: the points (shared copies), the
// range drawn, the cues, the pen and the map to pixels.
struct Bands {
    QVector<double> xs, ys;
    int from = 0, to = 0, count = 0;
    TimeCueSettings settings;
    QColor colour;
    int width = 1;
    portrait::PixelMap map;

    QColor colourAt(int i) const
    {
        return settings.colourByTime ? viridis(count > 1 ? static_cast<double>(i) / (count - 1) : 0.0) : colour;
    }
    QPointF pixel(int i) const { return {map.x0 + map.ax * xs[i], map.y0 + map.ay * ys[i]}; }
};

// Strokes the bands with painter (on the window's thread or a worker).
void strokeBands(QCPPainter* painter, const Bands& b)
{
    const int from = b.from, to = b.to;
    const int n = to - from;
    const portrait::PixelMap& map = b.map;
    if (n < 2) {
        painter->setPen(QPen(b.colourAt(from), b.width));
        painter->drawPoint(b.pixel(from));
        return;
    }
    // Bands of consecutive points, each of one colour (and, fading, one
    // opacity): as many as the colours tell apart, at most one a segment.
    const bool many = n >= 20000;
    const int bands = std::min(n - 1, b.settings.fade && !many ? 256 : 64);
    QVector<QPointF> line;
    for (int k = 0; k < bands; ++k) {
        // Segments first .. last (point indexes; the band's last point is the
        // next band's first, so the curve is not broken between colours).
        const int first = from + static_cast<int>(static_cast<long long>(n - 1) * k / bands);
        const int last = from + static_cast<int>(static_cast<long long>(n - 1) * (k + 1) / bands);
        QColor colour = b.colourAt((first + last) / 2);
        if (b.settings.fade && b.settings.trailing()) {
            // The newest segment wholly opaque, the oldest nearly clear.
            const double age = static_cast<double>(to - 1 - last) / std::max(1, n - 1);
            colour.setAlphaF(static_cast<float>(std::clamp(1.0 - age, 0.0, 1.0) * colour.alphaF()));
        }
        const QPen pen(colour, b.width);
        painter->setPen(pen);
        if (many && portrait::coverable(*painter, pen)) {
            portrait::Points points;
            points.n = last - first + 1;
            points.xs = b.xs.constData() + first;
            points.ys = b.ys.constData() + first;
            // The band's coverage only over the pixels it can touch.
            double x0 = b.xs[first], x1 = x0, y0 = b.ys[first], y1 = y0;
            for (int i = first + 1; i <= last; ++i) {
                x0 = std::min(x0, b.xs[i]);
                x1 = std::max(x1, b.xs[i]);
                y0 = std::min(y0, b.ys[i]);
                y1 = std::max(y1, b.ys[i]);
            }
            // On whole device pixels (the painter may be moved by half a
            // pixel), so the painter still strokes coverage within it.
            const QPointF shift(painter->worldTransform().dx(), painter->worldTransform().dy());
            const QRect device = QRectF(QPointF(map.x0 + map.ax * x0, map.y0 + map.ay * y0),
                                        QPointF(map.x0 + map.ax * x1, map.y0 + map.ay * y1))
                                     .normalized()
                                     .translated(shift)
                                     .adjusted(-3, -3, 3, 3)
                                     .toAlignedRect();
            painter->save();
            painter->setClipRect(QRectF(device).translated(-shift), Qt::IntersectClip);
            // (A band wholly outside the plot draws nothing.)
            const bool drawn = painter->clipRegion().isEmpty() ||
                               (portrait::coverable(*painter, pen) && portrait::strokeAsCoverage(*painter, points, map, 0) >= 0);
            painter->restore();
            if (drawn)
                continue;
            // Otherwise stroked as a polyline below.
        }
        line.resize(last - first + 1);
        for (int i = first; i <= last; ++i)
            line[i - first] = b.pixel(i);
        painter->drawPolyline(line.constData(), static_cast<int>(line.size()));
    }
}

}  // namespace

void TimeCues::drawCurve(QCPPainter* painter, int from, int to)
{
    QCPAxisRect* rect = parentPlot()->axisRect();
    QCPAxis* keyAxis = rect->axis(QCPAxis::atBottom);
    QCPAxis* valueAxis = rect->axis(QCPAxis::atLeft);
    Bands b;
    b.xs = xs_;  // shared, not copied
    b.ys = ys_;
    b.from = from;
    b.to = to;
    b.count = count();
    b.settings = settings_;
    b.colour = colour_;
    b.width = width_;
    b.map.x0 = keyAxis->coordToPixel(0);
    b.map.ax = keyAxis->coordToPixel(1) - b.map.x0;
    b.map.y0 = valueAxis->coordToPixel(0);
    b.map.ay = valueAxis->coordToPixel(1) - b.map.y0;
    // A long curve's pixels are kept; on the screen, outside an animation
    // (whose every step is a new curve), a missing one is stroked aside.
    const bool cached = to - from >= StrokeCache::kFromPoints && end_ < 0;
    const bool aside = cached && to - from >= asideFrom_ && replotting_ && AsideStroke::possible(painter);
    if (!cached) {
        cache_.drop();
    } else {
        StrokeInputs in;
        in.x = keyAxis->range();
        in.y = valueAxis->range();
        in.axisRect = rect->rect();
        in.count = to - from;
        in.data = xs_.constData() + from;
        in.version = version_;
        in.pen = QPen(colour_, width_);
        in.hints = static_cast<int>(painter->renderHints());
        in.antialiased = static_cast<int>(parentPlot()->antialiasedElements());
        in.notAntialiased = static_cast<int>(parentPlot()->notAntialiasedElements());
        in.dx = painter->worldTransform().dx();
        in.dy = painter->worldTransform().dy();
        in.opacity = painter->opacity();
        in.composition = static_cast<int>(painter->compositionMode());
        if (cache_.reuse(painter, in)) {
            if (aside)
                aside_.forget();
            return;
        }
        if (aside && cache_.missing()) {
            aside_.ask(painter, [b = std::move(b), n = to - from](QCPPainter& p, const AsideStroke::Wanted& wanted) {
                if (!wanted())
                    return -1;
                strokeBands(&p, b);
                return n;
            });
            return;
        }
    }
    if (replotting_ && AsideStroke::possible(painter))
        aside_.forget();
    strokeBands(painter, b);
    if (cached)
        cache_.made(painter);
}

void TimeCues::drawMarkers(QCPPainter* painter, int from, int to)
{
    // The start an open circle, the end a filled square, in the colours of
    // their times, outlined so they show on any curve.
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPointF start = pixel(from), end = pixel(to - 1);
    painter->setPen(QPen(Qt::black, 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(start, 5.0, 5.0);
    painter->setPen(QPen(colourAt(from), 2));
    painter->drawEllipse(start, 3.5, 3.5);
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(colourAt(to - 1));
    painter->drawRect(QRectF(end.x() - 4, end.y() - 4, 8, 8));
    painter->setBrush(Qt::NoBrush);
}

void TimeCues::drawLinkedMarker(QCPPainter* painter)
{
    // Cross hairs in a ring, red on a white halo.
    QCPAxisRect* rect = parentPlot()->axisRect();
    const QPointF p(rect->axis(QCPAxis::atBottom)->coordToPixel(linked_->x()),
                    rect->axis(QCPAxis::atLeft)->coordToPixel(linked_->y()));
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setBrush(Qt::NoBrush);
    for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3.5}, std::pair{QColor(220, 0, 0), 1.5}}) {
        painter->setPen(QPen(colour, width));
        painter->drawEllipse(p, 6.0, 6.0);
        painter->drawLine(QPointF(p.x() - 10, p.y()), QPointF(p.x() - 3, p.y()));
        painter->drawLine(QPointF(p.x() + 3, p.y()), QPointF(p.x() + 10, p.y()));
        painter->drawLine(QPointF(p.x(), p.y() - 10), QPointF(p.x(), p.y() - 3));
        painter->drawLine(QPointF(p.x(), p.y() + 3), QPointF(p.x(), p.y() + 10));
    }
}

void TimeCues::drawColourBar(QCPPainter* painter)
{
    // A strip along the plot's right edge, the first time at its foot.
    const QRect plot = parentPlot()->axisRect()->rect();
    const QFontMetrics metrics(painter->font());
    const int textHeight = metrics.height();
    const int height = std::min(160, plot.height() - 2 * textHeight - 16);
    if (height < 20)
        return;
    const int width = 10;
    const QRect bar(plot.right() - width - 8, plot.top() + textHeight + 8, width, height);
    const int steps = 64;
    painter->setPen(Qt::NoPen);
    for (int k = 0; k < steps; ++k) {
        const int top = bar.bottom() + 1 - (k + 1) * bar.height() / steps;
        const int bottom = bar.bottom() + 1 - k * bar.height() / steps;
        painter->setBrush(viridis((k + 0.5) / steps));
        painter->drawRect(QRect(bar.left(), top, bar.width(), bottom - top));
    }
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(Qt::black, 1));
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    auto text = [&](const QString& s, int y) {
        const int w = metrics.horizontalAdvance(s);
        painter->drawText(QRect(bar.right() - w, y, w + 1, textHeight), Qt::AlignRight | Qt::AlignVCenter, s);
    };
    text(lastText_, bar.top() - textHeight - 2);
    text(firstText_, bar.bottom() + 2);
}

}  // namespace charts
