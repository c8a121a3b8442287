#include "charts/chart.h"

#include "charts/layers.h"
#include "charts/qcustomplot_access.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

Chart::Chart(const QString& name, QWidget* parent) : QCustomPlot(parent)
{
    setObjectName(name);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);

    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setRange(axis == xAxis ? homeX_ : homeY_);
        QFont f = axis->tickLabelFont();
        f.setItalic(true);
        axis->setTickLabelFont(f);
        axis->grid()->setPen(QPen(QColor(144, 144, 144), 0, Qt::DashLine));
        axis->grid()->setSubGridVisible(false);
    }
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);

    QFont legendFont(QStringLiteral("Verdana"));
    legendFont.setBold(true);
    legendFont.setPixelSize(12);
    legend->setFont(legendFont);
    legend->setBrush(Qt::white);
    legend->setIconSize(30, 16);
    legend->setBorderPen(QPen(Qt::black));
    legend->setVisible(false);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    addLayer(QStringLiteral("legendShadow"), layer(QStringLiteral("legend")), QCustomPlot::limBelow);
    legendShadow_ = new LegendShadow(this, QStringLiteral("legendShadow"));
    legendShadow_->setVisible(false);
    walls_ = new Walls(this);
    addLayer(QStringLiteral("trail"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    layer(QStringLiteral("trail"))->setMode(QCPLayer::lmBuffered);
    trail_ = new Trail(this);
    drawingNote_ = new DrawingNote(this);
    connect(this, &QCustomPlot::afterReplot, this, &Chart::showPending);
    trailFrame_ = new QTimer(this);
    trailFrame_->setSingleShot(true);
    connect(trailFrame_, &QTimer::timeout, this, &Chart::drawTrail);

    baseMargins_ = axisRect()->minimumMargins();
    setSelectionRectMode(QCP::srmCustom);
    selectionRect()->setPen(QPen(Qt::black, 1, Qt::DotLine));
    selectionRect()->setBrush(Qt::NoBrush);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, &Chart::onRectAccepted);
    buildNavigation();
}

LineSeries* Chart::addSeries(const QString& name, const QColor& colour, LineSeries::Order order)
{
    auto* s = new LineSeries(this, name, colour, order);
    series_.push_back(s);
    connect(s, &LineSeries::titleChanged, this, &Chart::rebuildLegend);
    return s;
}

void Chart::setFixedRanges(double xMin, double xMax, double yMin, double yMax)
{
    releaseMargins();
    homeX_ = QCPRange(xMin, xMax);
    homeY_ = QCPRange(yMin, yMax);
    xAxis->setRange(homeX_);
    yAxis->setRange(homeY_);
    if (originX_) {
        originX_->point1->setCoords(homeX_.lower, 0);
        originX_->point2->setCoords(homeX_.upper, 0);
    }
    zoomed_ = false;
    refresh();
}

void Chart::setGradientEnd(const QColor& end)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, end);
    setBackground(QBrush(gradient));
}

void Chart::setGrid(const QColor& colour, bool vertical, bool horizontal)
{
    // The left axis's grid lines run horizontally, the bottom axis's vertically.
    yAxis->grid()->setPen(QPen(colour, 0, Qt::DashLine));
    xAxis->grid()->setPen(QPen(colour, 0, Qt::DashLine));
    yAxis->grid()->setVisible(horizontal);
    xAxis->grid()->setVisible(vertical);
}

void Chart::setAxesThroughOrigin(bool on)
{
    throughOrigin_ = on;
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setBasePen(on ? Qt::NoPen : QPen(Qt::black));
        axis->setTicks(!on);
        axis->setTickLabels(!on && axis->tickLabels());
    }
    if (on && !originX_) {
        originX_ = new QCPItemStraightLine(this);
        originY_ = new QCPItemStraightLine(this);
        for (QCPItemStraightLine* line : {originX_, originY_}) {
            line->setPen(QPen(Qt::black));
            line->setSelectable(false);
            line->setLayer(QStringLiteral("axes"));
        }
        originX_->point1->setCoords(-1, 0);
        originX_->point2->setCoords(1, 0);
        originY_->point1->setCoords(0, -1);
        originY_->point2->setCoords(0, 1);
    }
    if (originX_) {
        originX_->setVisible(on && bottomVisible_);
        originY_->setVisible(on && leftVisible_);
    }
    refresh();
}

void Chart::setBottomAxisVisible(bool visible)
{
    bottomVisible_ = visible;
    if (throughOrigin_)
        originX_->setVisible(visible);
    else
        xAxis->setVisible(visible);
    refresh();
}

void Chart::setLeftAxisVisible(bool visible)
{
    leftVisible_ = visible;
    if (throughOrigin_)
        originY_->setVisible(visible);
    else
        yAxis->setVisible(visible);
    refresh();
}

void Chart::setLegendVisible(bool visible)
{
    legendWanted_ = visible;
    rebuildLegend();
}

bool Chart::legendVisible() const
{
    return legendWanted_;
}

void Chart::setLegendSwatches(bool on)
{
    swatches_ = on;
    legend->setIconSize(on ? 30 : 0, 16);
    legend->setIconTextPadding(on ? 7 : 0);
    refresh();
}

void Chart::setLegendShadow(bool on)
{
    shadow_ = on;
    legendShadow_->setVisible(on && legend->visible());
    refresh();
}

void Chart::rebuildLegend()
{
    legend->clearItems();
    for (LineSeries* s : series_) {
        if (!s->title().trimmed().isEmpty())
            s->plottable()->addToLegend(legend);
    }
    // An empty legend would show as a small empty box.
    const bool show = legendWanted_ && legend->itemCount() > 0;
    legend->setVisible(show);
    legendShadow_->setVisible(show && shadow_);
    refresh();
}

void Chart::set3D(bool on)
{
    view3D_ = on;
    applyDepth();
}

void Chart::set3DPercent(int percent)
{
    depthPercent_ = std::clamp(percent, 0, 100);
    applyDepth();
}

int Chart::depthPixels() const
{
    return view3D_ ? (pictureWidth_ > 0 ? pictureWidth_ : width()) * depthPercent_ / 100 : 0;
}

void Chart::applyDepth()
{
    const int d = depthPixels();
    axisRect()->setMinimumMargins(baseMargins_ + QMargins(0, d, d, 0));
    if (keptMargins_) {
        // The walls' depth still follows the width (a picture, a resize).
        const int more = d - keptMargins_->depth;
        axisRect()->setMargins(keptMargins_->margins + QMargins(0, more, more, 0));
    }
    refresh();
}

void Chart::keepMargins()
{
    // Not before the plot has been laid out once: its margins mean nothing yet.
    if (keptMargins_ || axisRect()->rect().isEmpty())
        return;
    keptMargins_ = KeptMargins{axisRect()->autoMargins(), axisRect()->margins(), depthPixels()};
    axisRect()->setAutoMargins(QCP::msNone);
    axisRect()->setMargins(keptMargins_->margins);
}

void Chart::fitKeptMargins()
{
    if (!keptMargins_ || !yAxis->visible() || !yAxis->tickLabels())
        return;
    QCPAxisRect* rect = axisRect();
    const int needed = std::max(charts::MarginNeeded::of(*rect, QCP::msLeft), rect->minimumMargins().left());
    const int grow = needed - rect->margins().left();
    if (grow <= 0 || grow >= rect->width())
        return;
    // The plot's left edge moves right by grow pixels: the time range starts
    // where that pixel is now, and keeps its end, so its scale stays.
    xAxis->setRange(xAxis->pixelToCoord(rect->left() + grow), xAxis->range().upper);
    keptMargins_->margins.setLeft(keptMargins_->margins.left() + grow);
    QMargins margins = rect->margins();
    margins.setLeft(margins.left() + grow);
    rect->setMargins(margins);
    // The rectangle takes its new place now, so the next pixel is read there.
    rect->setOuterRect(rect->outerRect());
}

void Chart::releaseMargins()
{
    if (!keptMargins_)
        return;
    const KeptMargins kept = *keptMargins_;
    keptMargins_.reset();
    axisRect()->setAutoMargins(kept.autoSides);
    if (kept.autoSides != QCP::msAll) {
        // Sides set by hand keep what was set (the depth as it is now).
        const int more = depthPixels() - kept.depth;
        axisRect()->setMargins(kept.margins + QMargins(0, more, more, 0));
    }
    refresh();
}

void Chart::resizeEvent(QResizeEvent* event)
{
    QCustomPlot::resizeEvent(event);
    if (view3D_)
        applyDepth();
}

void Chart::zoomToPixels(const QRect& rect)
{
    const QRect r = rect.normalized();
    const double x1 = xAxis->pixelToCoord(r.left());
    const double x2 = xAxis->pixelToCoord(r.right());
    const double y1 = yAxis->pixelToCoord(r.bottom());
    const double y2 = yAxis->pixelToCoord(r.top());
    // Never narrower than the smallest zoom: repeated zooms stop there.
    auto narrowest = [](QCPRange range, const QCPRange& home) {
        const double least = home.size() * kSmallestZoom;
        if (range.size() < least)
            range = QCPRange(range.center() - least / 2, range.center() + least / 2);
        return range;
    };
    xAxis->setRange(narrowest(QCPRange(std::min(x1, x2), std::max(x1, x2)), homeX_));
    yAxis->setRange(narrowest(QCPRange(std::min(y1, y2), std::max(y1, y2)), homeY_));
    zoomed_ = true;
    refresh();
    emit zoomed();
}

void Chart::undoZoom()
{
    releaseMargins();
    xAxis->setRange(homeX_);
    yAxis->setRange(homeY_);
    zoomed_ = false;
    refresh();
    emit undoZoomed();
}

void Chart::scrollByPixels(int dx, int dy)
{
    if (dx != 0 || dy != 0)
        keepMargins();
    const double kx = xAxis->pixelToCoord(0) - xAxis->pixelToCoord(dx);
    const double ky = yAxis->pixelToCoord(0) - yAxis->pixelToCoord(dy);
    xAxis->moveRange(kx);
    yAxis->moveRange(ky);
    fitKeptMargins();
    zoomed_ = true;
    refresh();
    // The view has left the fixed ranges as a zoom does: the portraits hide the
    // axes and captions that belong to those ranges, and Home brings them back.
    if (dx != 0 || dy != 0)
        emit zoomed();
}

void Chart::onRectAccepted(const QRect& rect, QMouseEvent*)
{
    // rect runs from where the drag started to where it ended.
    if (std::abs(rect.width()) < 4 && std::abs(rect.height()) < 4)
        return;  // a click, not a drag
    if (rect.width() < 0 || rect.height() < 0)
        undoZoom();
    else
        zoomToPixels(rect);
}

void Chart::mousePressEvent(QMouseEvent* event)
{
    if (navigationPress(event))
        return;
    if (event->button() == Qt::MiddleButton) {
        scrolling_ = true;
        scrollFrom_ = event->pos();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void Chart::mouseMoveEvent(QMouseEvent* event)
{
    if (scrolling_) {
        const QPoint delta = event->pos() - scrollFrom_;
        scrollFrom_ = event->pos();
        scrollByPixels(delta.x(), delta.y());
        event->accept();
        return;
    }
    if (navigationMove(event))
        return;
    QCustomPlot::mouseMoveEvent(event);
}

void Chart::mouseReleaseEvent(QMouseEvent* event)
{
    if (navigationRelease(event))
        return;
    if (scrolling_ && event->button() == Qt::MiddleButton) {
        scrolling_ = false;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void Chart::refresh()
{
    replot(QCustomPlot::rpQueuedReplot);
}

void Chart::beginIncremental(LineSeries* series)
{
    if (trail_->series)
        endIncremental();
    trail_->reset();
    trail_->ended = nullptr;
    trail_->series = series;
    series->plottable()->setVisible(false);
    refresh();
}

void Chart::endIncremental()
{
    if (!trail_->series)
        return;
    trailFrame_->stop();
    trail_->series->plottable()->setVisible(true);
    trail_->ended = trail_->series;  // its picture is let go at the next replot
    trail_->series = nullptr;
    refresh();
}

void Chart::refreshIncremental()
{
    if (!trail_->series) {
        refresh();
        return;
    }
    if (!trailClock_.isValid() || trailClock_.elapsed() >= kIncrementalFrameMs)
        drawTrail();
    else if (!trailFrame_->isActive())
        trailFrame_->start(static_cast<int>(kIncrementalFrameMs - trailClock_.elapsed()));
}

void Chart::drawTrail()
{
    if (!trail_->series)
        return;
    trailClock_.restart();
    // Only the trail's own buffer is drawn again, unless a whole replot is due.
    layer(QStringLiteral("trail"))->replot();
}

bool Chart::strokesPending() const
{
    return std::any_of(series_.cbegin(), series_.cend(), [](const LineSeries* s) { return s->strokePending(); }) ||
           std::any_of(asideDrawings_.cbegin(), asideDrawings_.cend(),
                       [](const auto& d) { return d.first && d.second(); });
}

void Chart::addAsideDrawing(QObject* owner, std::function<bool()> pending)
{
    asideDrawings_.emplace_back(owner, std::move(pending));
}

void Chart::setDrawingText(const QString& text)
{
    drawingText_ = text;
    if (strokesPending())
        refresh();
}

void Chart::showPending()
{
    const bool pending = strokesPending();
    if (pending == busyCursor_)
        return;
    busyCursor_ = pending;
    if (pending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

QPixmap Chart::picture(int width, int height)
{
    return toPixmap(width, height);
}

bool Chart::saveBitmap(const QString& fileName, int width, int height)
{
    return saveBmp(fileName, width, height);
}

void Chart::drawPicture(QCPPainter* painter, const QSize& size, bool everyPoint)
{
    const QSize shown = size.isValid() && !size.isEmpty() ? size : this->size();
    struct Depth {
        Chart* chart;
        ~Depth()
        {
            chart->pictureWidth_ = 0;
            chart->applyDepth();  // the screen's layout again at the next replot
            for (LineSeries* s : chart->series_)
                s->setEveryPointInDrawings(false);
        }
    } depth{this};
    for (LineSeries* s : series_)
        s->setEveryPointInDrawings(everyPoint);
    pictureWidth_ = shown.width();
    applyDepth();
    painter->save();
    toPainter(painter, shown.width(), shown.height());
    painter->restore();
    // Each caption keeps its offset from what it is nearest to on the chart,
    // on each axis: the near edge or the middle (a portrait's captions sit by
    // the axes through the middle, at the top and at the left edge).
    auto anchored = [](int at, int length, int shownLength) {
        const int toStart = std::abs(at), toMiddle = std::abs(at - length / 2), toEnd = std::abs(length - at);
        if (toStart <= toMiddle && toStart <= toEnd)
            return at;
        if (toMiddle <= toEnd)
            return shownLength / 2 + (at - length / 2);
        return shownLength - (length - at);
    };
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isHidden() || label->text().isEmpty())
            continue;
        painter->save();
        painter->setFont(label->font());
        painter->setPen(label->palette().color(QPalette::WindowText));
        const QPoint at(anchored(label->x(), width(), shown.width()), anchored(label->y(), height(), shown.height()));
        const QRect place(at, label->size());
        painter->drawText(place, static_cast<int>(label->alignment()), label->text());
        painter->restore();
    }
}
