// The chart's navigation: the wheel zooming at the pointer, Home and the
// double click back to the fixed ranges, the readout of the point nearest to
// the pointer with its marker, and cursors A and B with the statistics of the
// samples between them (their table: charts/statistics_table.cpp). The marker and the cursors are drawn on a layer of
// their own, so moving them redraws that layer only, never the curves.
#include "charts/chart.h"

#include "charts/qcustomplot_access.h"

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

const QString kLayer = QStringLiteral("navigation");
// Points the readout looks at on a move of the pointer, at most, on a portrait
// (every so many) and on a time curve (around the pointer's time).
constexpr int kPortraitScan = 1 << 18;
constexpr int kTimeScan = 1 << 16;
// A press this near to a cursor's line takes the cursor.
constexpr double kCursorGrip = 4;
const QColor kCursorColour[2] = {QColor(0, 0, 170), QColor(170, 0, 120)};

// The point of a series sorted by X whose X is nearest to x.
int nearestByX(const LineSeries* s, double x)
{
    const int n = s->count();
    int lo = 0, hi = n;  // first index with X >= x
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (s->drawnX(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo >= n)
        return n - 1;
    if (lo > 0 && x - s->drawnX(lo - 1) <= s->drawnX(lo) - x)
        return lo - 1;
    return lo;
}

}  // namespace

// The marker on the point read out, and the cursors' lines with their letters.
class Chart::Marks : public charts::LayerItem {
public:
    explicit Marks(Chart* chart) : LayerItem(chart, kLayer, true, QCP::aeOther), chart_(chart) {}

protected:
    void paint(QCPPainter* painter) override
    {
        const QRect plot = chart_->axisRect()->rect();
        painter->setClipRect(plot.adjusted(-6, -1, 6, 1));
        const std::optional<double> cursors[2] = {chart_->cursorA_, chart_->cursorB_};
        QFont font = painter->font();
        font.setBold(true);
        font.setPixelSize(12);
        painter->setFont(font);
        for (int c = 0; c < 2; ++c) {
            if (!cursors[c])
                continue;
            const double px = chart_->xAxis->coordToPixel(*cursors[c]);
            if (px < plot.left() - 1 || px > plot.right() + 1)
                continue;
            painter->setPen(QPen(kCursorColour[c], 1, Qt::DashLine));
            painter->drawLine(QLineF(px, plot.top(), px, plot.bottom()));
            const QRectF box(px + 3, plot.top() + 2, 14, 16);
            painter->setPen(QPen(kCursorColour[c]));
            painter->setBrush(QColor(255, 255, 255, 220));
            painter->drawRect(box);
            painter->drawText(box, Qt::AlignCenter, c == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        }
        // The marker follows the pointer and belongs to the screen alone: a
        // picture, a copy or a print (drawn without caching) leaves it out.
        // The cursors are placed on purpose and stay in them, as shown.
        if (painter->modes().testFlag(QCPPainter::pmNoCaching))
            return;
        // The curve marked may have been cleared or undone since.
        if (const std::optional<Nearest> m = chart_->marked_; m && m->index < m->series->count()) {
            const QPointF p(chart_->xAxis->coordToPixel(m->series->drawnX(m->index)),
                            chart_->yAxis->coordToPixel(m->series->drawnY(m->index)));
            painter->setPen(QPen(m->series->color(), 2));
            painter->setBrush(QColor(255, 255, 255, 160));
            painter->drawEllipse(p, 4.5, 4.5);
        }
    }

private:
    Chart* chart_;
};

void Chart::buildNavigation()
{
    addLayer(kLayer, layer(QStringLiteral("overlay")), QCustomPlot::limAbove);
    layer(kLayer)->setMode(QCPLayer::lmBuffered);
    marks_ = new Marks(this);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    statisticsAction_ = new QAction(words_.statistics, this);
    statisticsAction_->setObjectName(objectName() + QStringLiteral("Statistics"));
    connect(statisticsAction_, &QAction::triggered, this, &Chart::showStatistics);
}

// ---------------------------------------------------------------- zoom, pan

void Chart::zoomAt(const QPointF& pixel, double factorX, double factorY)
{
    auto zoomAxis = [](QCPAxis* axis, double at, double factor, const QCPRange& home) {
        if (factor == 1 || !(factor > 0))
            return;
        const QCPRange shown = axis->range();
        const double size = std::clamp(shown.size() * factor, home.size() * kSmallestZoom, home.size() * kLargestZoom);
        const double k = size / shown.size();
        const double p = axis->pixelToCoord(at);
        const QCPRange next(p - (p - shown.lower) * k, p + (shown.upper - p) * k);
        if (QCPRange::validRange(next))
            axis->setRange(next);
    };
    // The plot stays where it is, so the coordinates under the pixel stay there.
    keepMargins();
    zoomAxis(xAxis, pixel.x(), factorX, homeX_);
    zoomAxis(yAxis, pixel.y(), factorY, homeY_);
    fitKeptMargins();
    zoomed_ = true;
    refresh();
    emit zoomed();
}

void Chart::wheelEvent(QWheelEvent* event)
{
    // Some systems turn a wheel with Shift into a horizontal one.
    const QPoint angle = event->angleDelta();
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    if (delta == 0) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);  // Home and Escape act on this chart now
    const double factor = std::pow(kWheelFactor, delta / 120.0);
    const Qt::KeyboardModifiers m = event->modifiers();
    const bool timeOnly = m.testFlag(Qt::ShiftModifier) && !m.testFlag(Qt::ControlModifier);
    const bool valueOnly = m.testFlag(Qt::ControlModifier) && !m.testFlag(Qt::ShiftModifier);
    zoomAt(event->position(), valueOnly ? 1 : factor, timeOnly ? 1 : factor);
    readoutAt(event->position());
    event->accept();
}

void Chart::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier) {
        undoZoom();
        event->accept();
        return;
    }
    QCustomPlot::mouseDoubleClickEvent(event);
}

void Chart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        undoZoom();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && (cursorA_ || cursorB_)) {
        removeCursors();
        event->accept();
        return;
    }
    QCustomPlot::keyPressEvent(event);
}

// ---------------------------------------------------------------- readout

std::optional<Chart::Nearest> Chart::nearestPoint(const QPointF& pixel) const
{
    const QRectF plot = axisRect()->rect();
    // Axes are linear: a coordinate's pixel is a0 + a1 * coordinate.
    const double x0 = xAxis->coordToPixel(0), x1 = xAxis->coordToPixel(1) - x0;
    const double y0 = yAxis->coordToPixel(0), y1 = yAxis->coordToPixel(1) - y0;
    std::optional<Nearest> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    // Considers point i (drawn at key, value); returns its distance in X.
    auto consider = [&](LineSeries* s, int i, double key, double value) {
        const double px = x0 + x1 * key, py = y0 + y1 * value;
        const double dx = std::abs(px - pixel.x());
        if (!(px >= plot.left() - 0.5 && px <= plot.right() + 0.5 && py >= plot.top() - 0.5
              && py <= plot.bottom() + 0.5))
            return dx;
        const double d = std::hypot(px - pixel.x(), py - pixel.y());
        if (d < bestDistance) {
            bestDistance = d;
            best = Nearest{s, i};
        }
        return dx;
    };
    for (LineSeries* s : series_) {
        const int n = s->count();
        if (n < 2)
            continue;  // a single point has no place in time to read
        if (!s->sortedByX()) {
            // Every stride-th point of a long portrait, then every point
            // around the nearest of those (neighbours on a curve lie close).
            const int stride = std::max(1, n / kPortraitScan);
            bool found = false;
            for (int i = 0; i < n; i += stride) {
                const std::optional<Nearest> before = best;
                consider(s, i, s->drawnX(i), s->drawnY(i));
                found = found || best != before;
            }
            if (stride > 1 && found) {
                const int around = best->index;
                for (int i = std::max(0, around - stride); i < std::min(n, around + stride); ++i)
                    consider(s, i, s->drawnX(i), s->drawnY(i));
            }
            continue;
        }
        // Outward from the point nearest in X while X alone is no farther than
        // the nearest point found, and over a bounded number of points (where
        // thousands share a pixel column, the nearest of those near the
        // pointer's time).
        const int start = nearestByX(s, xAxis->pixelToCoord(pixel.x()));
        const int last = std::min(n - 1, start + kTimeScan / 2), first = std::max(0, start - kTimeScan / 2);
        for (int i = start; i <= last; ++i)
            if (consider(s, i, s->drawnX(i), s->drawnY(i)) > bestDistance)
                break;
        for (int i = start - 1; i >= first; --i)
            if (consider(s, i, s->drawnX(i), s->drawnY(i)) > bestDistance)
                break;
    }
    return best;
}

readout::Reading Chart::reading(const Nearest& point) const
{
    const LineSeries* s = point.series;
    const readout::SeriesUnits& u = s->units();
    readout::Reading r;
    r.title = !u.description.isEmpty() ? u.description : s->title().trimmed().isEmpty() ? u.name : s->title();
    r.hasTime = u.pointsPerSample > 0 || u.time.has_value();
    r.time = readout::timeOf(point.index, u, samplesPerSecond_, s->drawnX(point.index));
    r.x = u.x.toUnits(s->drawnX(point.index));
    r.y = u.y.toUnits(s->drawnY(point.index));
    r.unit = u.unit;
    r.xUnit = u.xUnit;
    if (!r.hasTime && u.pointTime)
        r.pointTime = u.pointTime(point.index);
    return r;
}

void Chart::readoutAt(const QPointF& pixel)
{
    // Points on the plot's border (the five charts' first and last) count.
    if (!QRectF(axisRect()->rect()).adjusted(-2, -2, 2, 2).contains(pixel)) {
        clearReadout();
        return;
    }
    marked_ = nearestPoint(pixel);
    if (marked_)
        readSeries_ = marked_->series;
    navigationChanged();
}

void Chart::clearReadout()
{
    if (!marked_ && readoutText_.isEmpty())
        return;
    marked_.reset();
    navigationChanged();
}

void Chart::leaveEvent(QEvent* event)
{
    clearReadout();
    QCustomPlot::leaveEvent(event);
}

void Chart::navigationChanged()
{
    // A point marked earlier may be gone (a curve cleared since).
    if (marked_ && marked_->index >= marked_->series->count())
        marked_.reset();
    QString text;
    if (marked_) {
        text = readout::readingText(reading(*marked_), words_);
        if (const std::optional<readout::Span> span = cursorSpan())
            text += QStringLiteral("   |   ") + readout::spanText(*span, words_);
    }
    if (text != readoutText_) {
        readoutText_ = text;
        emit readoutChanged(text);
    }
    layer(kLayer)->replot();
}

// ---------------------------------------------------------------- cursors

void Chart::setCursorsEnabled(bool on)
{
    cursorsEnabled_ = on;
    if (!on)
        removeCursors();
}

void Chart::placeCursor(CursorName name, double x)
{
    if (!cursorsEnabled_ || !std::isfinite(x))
        return;
    (name == CursorName::A ? cursorA_ : cursorB_) = x;
    navigationChanged();
    if (statisticsDialog_ && statisticsDialog_->isVisible())
        showStatistics();
    emit cursorsMoved();
}

std::optional<double> Chart::cursorX(CursorName name) const
{
    return name == CursorName::A ? cursorA_ : cursorB_;
}

void Chart::removeCursors()
{
    const bool had = cursorA_ || cursorB_;
    cursorA_.reset();
    cursorB_.reset();
    dragging_.reset();
    if (had) {
        navigationChanged();
        emit cursorsMoved();
    }
}

LineSeries* Chart::spanSeries() const
{
    if (readSeries_ && readSeries_->count() >= 2)
        return readSeries_;
    for (LineSeries* s : series_)
        if (s->count() >= 2)
            return s;
    return nullptr;
}

std::optional<readout::Span> Chart::cursorSpan() const
{
    if (!cursorA_ || !cursorB_)
        return std::nullopt;
    const LineSeries* s = spanSeries();
    if (!s || !s->sortedByX())
        return std::nullopt;
    const readout::SeriesUnits& u = s->units();
    const int a = nearestByX(s, *cursorA_);
    const int b = nearestByX(s, *cursorB_);
    // The statistics are those of the column's samples between them (on the
    // spline's curve the points that lie on a sample, not the points drawn
    // between samples), kept until the span or its curve changes, so a move
    // of the pointer does not read a long span again.
    const SpanKey key{s, s->version(), a, b, s->count(), u.y.scale, u.y.base, u.y.shift, u.pointsPerSample};
    if (!(spanKey_ == key)) {
        readout::Accumulator sum;
        const readout::SamplePoints on = readout::samplePointsFrom(std::min(a, b), u);
        for (qint64 i = on.first; i <= std::max(a, b); i += on.step)
            sum.add(u.y.toUnits(s->drawnY(static_cast<int>(i))));
        spanKey_ = key;
        spanStats_ = sum.result().value_or(readout::Statistics{});
    }
    readout::Span span;
    span.title = !u.description.isEmpty() ? u.description : s->title().trimmed().isEmpty() ? u.name : s->title();
    span.hasTime = u.pointsPerSample > 0 || u.time.has_value();
    span.timeA = readout::timeOf(a, u, samplesPerSecond_, s->drawnX(a));
    span.timeB = readout::timeOf(b, u, samplesPerSecond_, s->drawnX(b));
    span.unit = u.unit;
    span.valueA = u.y.toUnits(s->drawnY(a));
    span.valueB = u.y.toUnits(s->drawnY(b));
    span.stats = spanStats_;
    return span;
}

bool Chart::navigationPress(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !cursorsEnabled_)
        return false;
    const Qt::KeyboardModifiers m = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const double px = event->position().x();
    std::optional<CursorName> which;
    if (m == Qt::ShiftModifier)
        which = CursorName::A;
    else if (m == Qt::ControlModifier)
        which = CursorName::B;
    else if (m == Qt::NoModifier) {
        // A press on a cursor's line drags it (B first: it is drawn last).
        for (CursorName c : {CursorName::B, CursorName::A})
            if (const std::optional<double> x = cursorX(c); x && std::abs(xAxis->coordToPixel(*x) - px) <= kCursorGrip)
                which = which ? which : c;
    }
    if (!which)
        return false;
    setFocus(Qt::MouseFocusReason);
    readoutAt(event->position());
    placeCursor(*which, xAxis->pixelToCoord(px));
    dragging_ = which;
    event->accept();
    return true;
}

bool Chart::navigationMove(QMouseEvent* event)
{
    if (dragging_) {
        readoutAt(event->position());
        placeCursor(*dragging_, xAxis->pixelToCoord(event->position().x()));
        event->accept();
        return true;
    }
    readoutAt(event->position());
    return false;
}

bool Chart::navigationRelease(QMouseEvent* event)
{
    if (!dragging_ || event->button() != Qt::LeftButton)
        return false;
    dragging_.reset();
    event->accept();
    return true;
}

// ---------------------------------------------------------------- settings

void Chart::setSamplesPerSecond(double rate)
{
    if (!(rate > 0) || !std::isfinite(rate))
        return;
    samplesPerSecond_ = rate;
    if (marked_)
        navigationChanged();
}

void Chart::setWords(const readout::Words& words)
{
    words_ = words;
    statisticsAction_->setText(words.statistics);
    if (marked_)
        navigationChanged();
    if (statisticsDialog_ && statisticsDialog_->isVisible())
        showStatistics();
}
