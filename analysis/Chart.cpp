#include "analysis/Chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

// ---------------------------------------------------------------- LineSeries

LineSeries::LineSeries(QCustomPlot* plot, const QString& name, const QColor& colour, Order order)
    : QObject(plot), plot_(plot), colour_(colour)
{
    setObjectName(name);
    if (order == Order::SortedByX) {
        graph_ = plot->addGraph(plot->xAxis, plot->yAxis);
        graph_->setLineStyle(QCPGraph::lsLine);
        graph_->setAdaptiveSampling(true);
        plottable_ = graph_;
    } else {
        curve_ = new QCPCurve(plot->xAxis, plot->yAxis);
        curve_->setLineStyle(QCPCurve::lsLine);
        plottable_ = curve_;
    }
    plottable_->setPen(QPen(colour, 1));
    plottable_->setBrush(Qt::NoBrush);
    plottable_->setName(" ");
    plottable_->setSelectable(QCP::stNone);
    plottable_->removeFromLegend();
}

void LineSeries::addXY(double x, double y)
{
    if (graph_)
        graph_->addData(x, y);
    else
        curve_->addData(static_cast<double>(curve_->dataCount()), x, y);
}

void LineSeries::addPoints(const QVector<double>& xs, const QVector<double>& ys)
{
    if (graph_) {
        graph_->addData(xs, ys, true);
        return;
    }
    QVector<double> t(xs.size());
    const double first = curve_->dataCount();
    for (qsizetype i = 0; i < t.size(); ++i)
        t[i] = first + static_cast<double>(i);
    curve_->addData(t, xs, ys, true);
}

void LineSeries::addY(double y)
{
    addXY(static_cast<double>(count()), y);
}

void LineSeries::clear()
{
    if (graph_)
        graph_->data()->clear();
    else
        curve_->data()->clear();
}

int LineSeries::count() const
{
    return plottable_->interface1D()->dataCount();
}

double LineSeries::x(int i) const
{
    return plottable_->interface1D()->dataMainKey(i);
}

double LineSeries::y(int i) const
{
    return plottable_->interface1D()->dataMainValue(i);
}

QString LineSeries::title() const
{
    return plottable_->name();
}

void LineSeries::setTitle(const QString& title)
{
    if (plottable_->name() == title)
        return;
    plottable_->setName(title);
    emit titleChanged();
}

int LineSeries::lineWidth() const
{
    return plottable_->pen().width();
}

void LineSeries::setLineWidth(int width)
{
    QPen pen = plottable_->pen();
    pen.setWidth(width);
    plottable_->setPen(pen);
}

// ------------------------------------------------------- the chart's drawings

// The walls of the 3D look: a back wall and the left and bottom walls, drawn
// behind the plot with the depth offset up and to the right.
class Chart::Walls : public QCPLayerable {
public:
    explicit Walls(Chart* chart) : QCPLayerable(chart, QStringLiteral("background")), chart_(chart) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, true, QCP::aeOther);
    }

    void draw(QCPPainter* painter) override
    {
        if (!chart_->is3D())
            return;
        const QRect front = chart_->axisRect()->rect();
        const int d = chart_->depthPixels();
        const QPoint off(d, -d);
        const QRect back = front.translated(off);
        const QPen edge(QColor(128, 128, 128));
        painter->setPen(edge);
        painter->setBrush(QColor(200, 200, 200, 60));
        painter->drawRect(back);
        const QPolygon floor{front.bottomLeft(), front.bottomRight(), front.bottomRight() + off,
                             front.bottomLeft() + off};
        const QPolygon side{front.topLeft(), front.bottomLeft(), front.bottomLeft() + off,
                            front.topLeft() + off};
        painter->setBrush(QColor(160, 160, 160, 90));
        painter->drawPolygon(floor);
        painter->setBrush(QColor(180, 180, 180, 70));
        painter->drawPolygon(side);
    }

private:
    Chart* chart_;
};

// A grey shadow under the legend box.
class Chart::LegendShadow : public QCPLayerable {
public:
    LegendShadow(Chart* chart, const QString& layer) : QCPLayerable(chart, layer), chart_(chart) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, false, QCP::aeOther);
    }

    void draw(QCPPainter* painter) override
    {
        QCPLegend* legend = chart_->legend;
        if (!legend->visible() || legend->itemCount() == 0)
            return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(128, 128, 128));
        painter->drawRect(legend->outerRect().translated(3, 3));
    }

private:
    Chart* chart_;
};

// --------------------------------------------------------------------- Chart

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

    baseMargins_ = axisRect()->minimumMargins();
    setSelectionRectMode(QCP::srmCustom);
    selectionRect()->setPen(QPen(Qt::black, 1, Qt::DotLine));
    selectionRect()->setBrush(Qt::NoBrush);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, &Chart::onRectAccepted);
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
    return view3D_ ? width() * depthPercent_ / 100 : 0;
}

void Chart::applyDepth()
{
    const int d = depthPixels();
    axisRect()->setMinimumMargins(baseMargins_ + QMargins(0, d, d, 0));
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
    xAxis->setRange(std::min(x1, x2), std::max(x1, x2));
    yAxis->setRange(std::min(y1, y2), std::max(y1, y2));
    zoomed_ = true;
    refresh();
    emit zoomed();
}

void Chart::undoZoom()
{
    xAxis->setRange(homeX_);
    yAxis->setRange(homeY_);
    zoomed_ = false;
    refresh();
    emit undoZoomed();
}

void Chart::scrollByPixels(int dx, int dy)
{
    const double kx = xAxis->pixelToCoord(0) - xAxis->pixelToCoord(dx);
    const double ky = yAxis->pixelToCoord(0) - yAxis->pixelToCoord(dy);
    xAxis->moveRange(kx);
    yAxis->moveRange(ky);
    zoomed_ = true;
    refresh();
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
    QCustomPlot::mouseMoveEvent(event);
}

void Chart::mouseReleaseEvent(QMouseEvent* event)
{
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

QPixmap Chart::picture(int width, int height)
{
    return toPixmap(width, height);
}

bool Chart::saveBitmap(const QString& fileName, int width, int height)
{
    return saveBmp(fileName, width, height);
}
