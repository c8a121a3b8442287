#include "charts/portrait.h"

LineSeries::Portrait::Portrait(QCPAxis* keyAxis, QCPAxis* valueAxis)
    : CurveBase(keyAxis, valueAxis), aside_(this, cache_, [this](int kept) {
          if (kept >= 0)
              asideKept_ = kept;
          else
              atOnceView_ = askedView_;  // too far outside the view to place
          if (parentPlot())
              parentPlot()->replot(QCustomPlot::rpQueuedReplot);
      })
{
    // Only the plot's own replot draws onto its screen buffers.
    connect(parentPlot(), &QCustomPlot::beforeReplot, this, [this] { replotting_ = true; });
    connect(parentPlot(), &QCustomPlot::afterReplot, this, [this] { replotting_ = false; });
}

void LineSeries::Portrait::drawWhole(QCPPainter* painter)
{
    whole_ = true;
    drawAsReplot(painter);
    whole_ = false;
}

void LineSeries::Portrait::touch()
{
    ++version_;
    aside_.forget();
}

void LineSeries::Portrait::setDecimated(bool on)
{
    decimated_ = on;
    touch();
}

void LineSeries::Portrait::setPlacingParts(int parts)
{
    parts_ = parts;
    touch();
}

void LineSeries::Portrait::setAsideFrom(int points)
{
    asideFrom_ = points;
    touch();
}

void LineSeries::Portrait::paint(QCPPainter* painter)
{
    drawn_ = 0;
    reused_ = false;
    // A replot onto the screen that draws this curve otherwise than aside
    // wants nothing asked for before it.
    bool asked = false;
    const bool screen = replotting_ && !whole_ && charts::AsideStroke::possible(painter);
    struct Forget {
        charts::AsideStroke& aside;
        const bool& asked;
        bool screen;
        ~Forget()
        {
            if (screen && !asked)
                aside.forget();
        }
    } forget{aside_, asked, screen};
    if (container().isEmpty()) {
        QVector<QPointF>().swap(points_);  // nothing kept for an empty curve
        cache_.drop();
        valid_ = false;
        return;
    }
    if (lineStyle() != lsLine || scatterStyle().shape() != QCPScatterStyle::ssNone)
        return drawAsLibrary(painter);
    QCPAxis* keyAxis = this->keyAxis();
    QCPAxis* valueAxis = this->valueAxis();
    if (!keyAxis || !valueAxis || keyAxis->orientation() != Qt::Horizontal ||
        keyAxis->scaleType() != QCPAxis::stLinear || valueAxis->scaleType() != QCPAxis::stLinear)
        return drawAsLibrary(painter);
    const int n = dataCount();
    if (screen && n >= asideFrom_ && n >= charts::StrokeCache::kFromPoints &&
        !parentPlot()->plottingHints().testFlag(QCP::phFastPolylines) && !(viewOf(keyAxis, valueAxis) == atOnceView_)) {
        if (pen().style() == Qt::NoPen || pen().color().alpha() == 0)
            return;
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        useDefaultAntialiasing(painter);
        if (cache_.reuse(painter, charts::strokeInputs(*this, painter, n, &container(), version_))) {
            reused_ = true;
            drawn_ = asideKept_;
            return;
        }
        if (cache_.missing()) {
            asked = true;
            askAside(painter, keyAxis, valueAxis);
            return;
        }
    }
    if (!snapped(keyAxis, valueAxis))
        return drawAsLibrary(painter);  // far outside the view: the library's clipping
    drawn_ = static_cast<int>(points_.size());
    if (pen().style() == Qt::NoPen || pen().color().alpha() == 0)
        return;
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    useDefaultAntialiasing(painter);
    if (dataCount() < charts::StrokeCache::kFromPoints) {
        cache_.drop();
        strokePoints(painter, points_);
        return;
    }
    if (cache_.reuse(painter, charts::strokeInputs(*this, painter, dataCount(), &container(), version_))) {
        reused_ = true;
        return;
    }
    strokePoints(painter, points_);
    cache_.made(painter);
}

LineSeries::Portrait::View LineSeries::Portrait::viewOf(QCPAxis* keyAxis, QCPAxis* valueAxis) const
{
    return View{keyAxis->range(), valueAxis->range(), keyAxis->axisRect()->rect(), dataCount(), version_};
}

portrait::PixelMap LineSeries::Portrait::mapOf(QCPAxis* keyAxis, QCPAxis* valueAxis)
{
    portrait::PixelMap map;
    map.x0 = keyAxis->coordToPixel(0);
    map.ax = keyAxis->coordToPixel(1) - map.x0;
    map.y0 = valueAxis->coordToPixel(0);
    map.ay = valueAxis->coordToPixel(1) - map.y0;
    return map;
}

void LineSeries::Portrait::askAside(const QCPPainter* painter, QCPAxis* keyAxis, QCPAxis* valueAxis)
{
    QVector<QPointF>().swap(points_);
    valid_ = false;
    askedView_ = viewOf(keyAxis, valueAxis);
    using Storage = charts::StorageOf<QCPCurveDataContainer>;
    aside_.ask(painter, [data = Storage::shared(container()), first = Storage::offset(container()),
                         n = dataCount(), map = mapOf(keyAxis, valueAxis), skip = decimated_,
                         parts = parts_](QCPPainter& p, const charts::AsideStroke::Wanted& wanted) {
        QVector<QPointF> points;
        if (!wanted() || !portrait::place(data.constData() + first, n, map, skip, parts, points, wanted) ||
            !wanted())
            return -1;
        charts::strokePolyline(p, points);
        return static_cast<int>(points.size());
    });
}

bool LineSeries::Portrait::snapped(QCPAxis* keyAxis, QCPAxis* valueAxis)
{
    const View view = viewOf(keyAxis, valueAxis);
    if (view == view_ && valid_)
        return true;
    view_ = view;
    valid_ = false;
    const portrait::PixelMap map = mapOf(keyAxis, valueAxis);
    const int n = dataCount();
    if (!portrait::place(&*container().constBegin(), n, map, decimated_, parts_, points_))
        return false;
    valid_ = true;
    return true;
}
