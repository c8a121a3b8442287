#include "charts/portrait.h"

#include "charts/coverage.h"
#include "charts/drawn_curves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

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

void LineSeries::Portrait::setCoverageFrom(int points)
{
    coverageFrom_ = points;
    touch();
}

// ------------------------------------------------------------ arrays

void LineSeries::Portrait::lend(const double* xs, double xScale, const double* ys, double yScale, int n)
{
    forget();
    lentX_ = xs;
    lentY_ = ys;
    xDivisor_ = std::fabs(xScale);
    yDivisor_ = std::fabs(yScale);
    count_ = n;
    loan_ = std::make_shared<Loan>();
    touch();
}

void LineSeries::Portrait::ownCopy()
{
    if (!lentX_)
        return;
    touch();  // no stroke aside is wanted any more: one reading the arrays stops soon
    {
        const std::unique_lock<std::shared_mutex> waiting(loan_->reading);
        loan_->revoked = true;
    }
    QVector<double> x(count_), y(count_);
    std::memcpy(x.data(), lentX_, sizeof(double) * static_cast<std::size_t>(count_));
    std::memcpy(y.data(), lentY_, sizeof(double) * static_cast<std::size_t>(count_));
    ownX_ = std::move(x);
    ownY_ = std::move(y);
    lentX_ = lentY_ = nullptr;
    loan_.reset();
    touch();  // the same points in other storage
}

void LineSeries::Portrait::plain()
{
    if (!arrays())
        return;
    QVector<QCPCurveData> data(count_);
    for (int i = 0; i < count_; ++i)
        data[i] = QCPCurveData(i, key(i), value(i));
    forget();
    container().set(data, true);
}

void LineSeries::Portrait::forget()
{
    if (loan_) {
        touch();
        const std::unique_lock<std::shared_mutex> waiting(loan_->reading);
        loan_->revoked = true;
    }
    loan_.reset();
    lentX_ = lentY_ = nullptr;
    QVector<double>().swap(ownX_);
    QVector<double>().swap(ownY_);
    count_ = 0;
    xDivisor_ = yDivisor_ = 1;
}

portrait::Points LineSeries::Portrait::points() const
{
    if (!arrays())
        return portrait::Points::of(container().isEmpty() ? nullptr : &*container().constBegin(), QCPCurve::dataCount());
    portrait::Points p;
    p.n = count_;
    p.xs = xs();
    p.ys = ys();
    p.xDivisor = xDivisor_;
    p.yDivisor = yDivisor_;
    return p;
}

double LineSeries::Portrait::dataMainValue(int index) const
{
    if (!arrays())
        return QCPCurve::dataMainValue(index);
    return index >= 0 && index < count_ ? value(index) : 0;
}

QCPRange LineSeries::Portrait::dataValueRange(int index) const
{
    if (!arrays())
        return QCPCurve::dataValueRange(index);
    const double v = dataMainValue(index);
    return QCPRange(v, v);
}

QPointF LineSeries::Portrait::dataPixelPosition(int index) const
{
    if (!arrays())
        return QCPCurve::dataPixelPosition(index);
    if (index < 0 || index >= count_)
        return {};
    return coordsToPixels(key(index), value(index));
}

int LineSeries::Portrait::findBegin(double sortKey, bool expandedRange) const
{
    if (!arrays())
        return QCPCurve::findBegin(sortKey, expandedRange);
    // The running index is i: the first point not below sortKey, one
    // before it when expanded.
    int i = sortKey <= 0 ? 0 : sortKey >= count_ ? count_ : static_cast<int>(std::ceil(sortKey));
    if (expandedRange && i != 0)
        --i;
    return i;
}

int LineSeries::Portrait::findEnd(double sortKey, bool expandedRange) const
{
    if (!arrays())
        return QCPCurve::findEnd(sortKey, expandedRange);
    // The first point above sortKey, one after it when expanded.
    int i = sortKey < 0 ? 0 : sortKey >= count_ - 1 ? count_ : static_cast<int>(std::floor(sortKey)) + 1;
    if (expandedRange && i != count_)
        ++i;
    return i;
}

QCPRange LineSeries::Portrait::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const
{
    if (!arrays())
        return QCPCurve::getKeyRange(foundRange, inSignDomain);
    foundRange = false;
    double lo = 0, hi = 0;
    for (int i = 0; i < count_; ++i) {
        const double k = key(i);
        if (std::isnan(k) || (inSignDomain == QCP::sdNegative && !(k < 0)) || (inSignDomain == QCP::sdPositive && !(k > 0)))
            continue;
        if (!foundRange) {
            lo = hi = k;
            foundRange = true;
        } else {
            lo = std::min(lo, k);
            hi = std::max(hi, k);
        }
    }
    return QCPRange(lo, hi);
}

QCPRange LineSeries::Portrait::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain,
                                             const QCPRange& inKeyRange) const
{
    if (!arrays())
        return QCPCurve::getValueRange(foundRange, inSignDomain, inKeyRange);
    const bool restricted = inKeyRange != QCPRange();
    foundRange = false;
    double lo = 0, hi = 0;
    for (int i = 0; i < count_; ++i) {
        const double v = value(i);
        if (restricted && !inKeyRange.contains(key(i)))
            continue;
        if (std::isnan(v) || (inSignDomain == QCP::sdNegative && !(v < 0)) || (inSignDomain == QCP::sdPositive && !(v > 0)))
            continue;
        if (!foundRange) {
            lo = hi = v;
            foundRange = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return QCPRange(lo, hi);
}

// ------------------------------------------------------------ drawing

void LineSeries::Portrait::drawByLibrary(QCPPainter* painter)
{
    if (!arrays())
        return drawAsLibrary(painter);
    QVector<QCPCurveData> data(count_);
    for (int i = 0; i < count_; ++i)
        data[i] = QCPCurveData(i, key(i), value(i));
    container().set(data, true);
    drawAsLibrary(painter);
    container().set(QVector<QCPCurveData>(), true);
    container().squeeze(false, true);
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
    const int n = dataCount();
    if (n == 0) {
        QVector<QPointF>().swap(points_);  // nothing kept for an empty curve
        cache_.drop();
        valid_ = false;
        return;
    }
    if (lineStyle() != lsLine || scatterStyle().shape() != QCPScatterStyle::ssNone) {
        plain();  // a look the drawing below does not cover
        return drawAsLibrary(painter);
    }
    QCPAxis* keyAxis = this->keyAxis();
    QCPAxis* valueAxis = this->valueAxis();
    if (!keyAxis || !valueAxis || keyAxis->orientation() != Qt::Horizontal ||
        keyAxis->scaleType() != QCPAxis::stLinear || valueAxis->scaleType() != QCPAxis::stLinear) {
        plain();
        return drawAsLibrary(painter);
    }
    const void* data = arrays() ? static_cast<const void*>(xs()) : static_cast<const void*>(&container());
    const bool inked = pen().style() != Qt::NoPen && pen().color().alpha() != 0;
    if (inked) {
        painter->setPen(pen());
        painter->setBrush(Qt::NoBrush);
        useDefaultAntialiasing(painter);
    }
    if (everyPoint_ && painter->modes().testFlag(QCPPainter::pmVectorized)) {
        QVector<QPointF>().swap(points_);
        valid_ = false;
        drawn_ = inked ? strokeEveryPoint(painter, keyAxis, valueAxis) : 0;
        return;
    }
    const bool coverage = inked && n >= coverageFrom_ && portrait::coverable(*painter, pen());
    if (screen && n >= asideFrom_ && n >= charts::StrokeCache::kFromPoints &&
        !parentPlot()->plottingHints().testFlag(QCP::phFastPolylines) && !(viewOf(keyAxis, valueAxis) == atOnceView_)) {
        if (!inked)
            return;
        if (cache_.reuse(painter, charts::strokeInputs(*this, painter, n, data, version_))) {
            reused_ = true;
            drawn_ = asideKept_;
            return;
        }
        if (cache_.missing()) {
            asked = true;
            askAside(painter, keyAxis, valueAxis, coverage);
            return;
        }
    }
    if (coverage) {
        // Nothing placed is kept: the coverage is drawn from the points.
        QVector<QPointF>().swap(points_);
        valid_ = false;
        const bool cached = n >= charts::StrokeCache::kFromPoints;
        if (cached && cache_.reuse(painter, charts::strokeInputs(*this, painter, n, data, version_))) {
            reused_ = true;
            drawn_ = asideKept_;
            return;
        }
        if (!cached)
            cache_.drop();
        drawn_ = asideKept_ = std::max(0, portrait::strokeAsCoverage(*painter, points(), mapOf(keyAxis, valueAxis), parts_));
        if (cached)
            cache_.made(painter);
        return;
    }
    if (!snapped(keyAxis, valueAxis))
        return drawByLibrary(painter);  // far outside the view: the library's clipping
    drawn_ = static_cast<int>(points_.size());
    if (!inked)
        return;
    if (n < charts::StrokeCache::kFromPoints) {
        cache_.drop();
        strokePoints(painter, points_);
        return;
    }
    if (cache_.reuse(painter, charts::strokeInputs(*this, painter, n, data, version_))) {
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

void LineSeries::Portrait::askAside(const QCPPainter* painter, QCPAxis* keyAxis, QCPAxis* valueAxis, bool coverage)
{
    QVector<QPointF>().swap(points_);
    valid_ = false;
    askedView_ = viewOf(keyAxis, valueAxis);
    // What the worker reads: a shared copy of the container's storage or of
    // the series' own arrays, or the lent arrays under their loan.
    using Storage = charts::StorageOf<QCPCurveDataContainer>;
    struct Held {
        QVector<QCPCurveData> data;
        QVector<double> x, y;
        std::shared_ptr<Loan> loan;
        portrait::Points points;
    } held;
    held.points = points();
    if (!arrays()) {
        held.data = Storage::shared(container());
        held.points = portrait::Points::of(held.data.constData() + Storage::offset(container()), dataCount());
    } else if (!lentX_) {
        held.x = ownX_;
        held.y = ownY_;
        held.points.xs = held.x.constData();
        held.points.ys = held.y.constData();
    } else {
        held.loan = loan_;
    }
    aside_.ask(painter, [held = std::move(held), map = mapOf(keyAxis, valueAxis), skip = decimated_, parts = parts_,
                         coverage](QCPPainter& p, const charts::AsideStroke::Wanted& wanted) {
        std::shared_lock<std::shared_mutex> reading;
        if (held.loan) {
            reading = std::shared_lock<std::shared_mutex>(held.loan->reading);
            if (held.loan->revoked)
                return -1;
        }
        if (!wanted())
            return -1;
        if (coverage)
            return portrait::strokeAsCoverage(p, held.points, map, parts, wanted);
        QVector<QPointF> points;
        if (!portrait::place(held.points, map, skip, parts, points, wanted) || !wanted())
            return -1;
        if (reading.owns_lock())
            reading.unlock();  // the placed points are the stroke's own
        charts::strokePolyline(p, points);
        return static_cast<int>(points.size());
    });
}

int LineSeries::Portrait::strokeEveryPoint(QCPPainter* painter, QCPAxis* keyAxis, QCPAxis* valueAxis)
{
    const portrait::PixelMap map = mapOf(keyAxis, valueAxis);
    // The plot and a margin for the pen: a segment whose box lies beside it
    // draws nothing there.
    const double margin = std::max(2.0, pen().widthF() + 2);
    const QRectF plot = QRectF(keyAxis->axisRect()->rect()).adjusted(-margin, -margin, margin, margin);
    const portrait::Points all = points();
    const int n = all.n;
    int drawn = 0;
    constexpr qsizetype kRun = 1 << 20;
    QVector<QPointF> run;
    auto flush = [&] {
        if (run.size() >= 2) {
            if (!pictures::drawLongPolyline(painter, run.constData(), static_cast<int>(run.size())))
                strokePoints(painter, run);
            drawn += static_cast<int>(run.size());
        }
        run.clear();
    };
    all.visit([&](auto keyOf, auto valueOf) {
        auto pixelOf = [&](int i) { return QPointF(map.x0 + map.ax * keyOf(i), map.y0 + map.ay * valueOf(i)); };
        QPointF last = n > 0 ? pixelOf(0) : QPointF();
        bool placed = std::isfinite(last.x()) && std::isfinite(last.y());
        if (n == 1 && placed && plot.contains(last)) {
            run = {last, last};
            flush();
            drawn = 1;
        }
        for (int i = 1; i < n; ++i) {
            const QPointF p = pixelOf(i);
            const bool here = std::isfinite(p.x()) && std::isfinite(p.y());
            const bool seen = here && placed && std::max(p.x(), last.x()) >= plot.left() &&
                              std::min(p.x(), last.x()) <= plot.right() && std::max(p.y(), last.y()) >= plot.top() &&
                              std::min(p.y(), last.y()) <= plot.bottom();
            if (seen) {
                if (run.isEmpty())
                    run.push_back(last);
                run.push_back(p);
                if (run.size() >= kRun) {  // stroked in parts of bounded size, each from the last one's end
                    flush();
                    run.push_back(p);
                    --drawn;
                }
            } else {
                flush();
            }
            last = p;
            placed = here;
        }
        flush();
    });
    return drawn;
}

bool LineSeries::Portrait::snapped(QCPAxis* keyAxis, QCPAxis* valueAxis)
{
    const View view = viewOf(keyAxis, valueAxis);
    if (view == view_ && valid_)
        return true;
    view_ = view;
    valid_ = false;
    const portrait::PixelMap map = mapOf(keyAxis, valueAxis);
    if (!portrait::place(points(), map, decimated_, parts_, points_))
        return false;
    valid_ = true;
    return true;
}
