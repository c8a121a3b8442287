#include "charts/series.h"

#include "charts/chart.h"
#include "charts/portrait.h"
#include "charts/time_graph.h"

#include <cmath>

LineSeries::LineSeries(QCustomPlot* plot, const QString& name, const QColor& colour, Order order)
    : QObject(plot), plot_(plot), chart_(qobject_cast<Chart*>(plot)), colour_(colour)
{
    setObjectName(name);
    if (order == Order::SortedByX) {
        graph_ = new TimeGraph(plot->xAxis, plot->yAxis);
        graph_->setLineStyle(QCPGraph::lsLine);
        graph_->setAdaptiveSampling(true);
        plottable_ = graph_;
    } else {
        curve_ = new Portrait(plot->xAxis, plot->yAxis);
        curve_->setLineStyle(QCPCurve::lsLine);
        plottable_ = curve_;
    }
    plottable_->setPen(QPen(colour, 1));
    plottable_->setBrush(Qt::NoBrush);
    plottable_->setName(" ");
    plottable_->setSelectable(QCP::stNone);
    plottable_->removeFromLegend();
}

void LineSeries::changed()
{
    ++version_;
    if (chart_)
        chart_->seriesChanged();
    if (curve_)
        static_cast<Portrait*>(curve_)->touch();
    else
        static_cast<TimeGraph*>(graph_)->touch();
}

void LineSeries::drawWhole(QCPPainter* painter)
{
    if (graph_)
        static_cast<TimeGraph*>(graph_)->drawWhole(painter);
    else
        static_cast<Portrait*>(curve_)->drawWhole(painter);
}

void LineSeries::setEveryPointInDrawings(bool on)
{
    if (graph_)
        static_cast<TimeGraph*>(graph_)->setEveryPointInDrawings(on);
    else
        static_cast<Portrait*>(curve_)->setEveryPointInDrawings(on);
}

bool LineSeries::strokePending() const
{
    return curve_ && static_cast<Portrait*>(curve_)->pending();
}

void LineSeries::lendEven(const double* y, int n, double scale, double divisor)
{
    if (n <= 0)
        return;
    if (!graph_ || count() > 0 || !(divisor > 0)) {
        const double m = std::fabs(scale);
        addReady(readyEven(n, divisor > 0 ? divisor : 1, [&](int i) { return m == 0.0 ? 0.0 : y[i] / m; }));
        return;
    }
    changed();
    auto* graph = static_cast<TimeGraph*>(graph_);
    graph->setData(QSharedPointer<QCPGraphDataContainer>::create());
    graph->setLent(y, n, scale, divisor);
}

void LineSeries::lendPairs(const double* xs, double xScale, const double* ys, double yScale, int n)
{
    if (n <= 0)
        return;
    if (!curve_ || count() > 0 || !static_cast<Portrait*>(curve_)->lendable()) {
        const double mx = std::fabs(xScale), my = std::fabs(yScale);
        addPointsFrom(n, [&](int i) {
            return std::pair{mx == 0.0 ? 0.0 : xs[i] / mx, my == 0.0 ? 0.0 : ys[i] / my};
        });
        return;
    }
    changed();
    curve_->setData(QSharedPointer<QCPCurveDataContainer>::create());
    static_cast<Portrait*>(curve_)->lend(xs, xScale, ys, yScale, n);
}

void LineSeries::keepOwnCopy(const double* y)
{
    if (curve_) {
        auto* portrait = static_cast<Portrait*>(curve_);
        if (!portrait->lent(y))
            return;
        portrait->ownCopy();
        ++version_;  // the same points in other storage
        return;
    }
    auto* graph = static_cast<TimeGraph*>(graph_);
    if (!graph || !graph->lent(y))
        return;
    graph->ownCopy();
    ++version_;  // the same points in other storage
}

bool LineSeries::borrowing() const
{
    if (curve_)
        return static_cast<Portrait*>(curve_)->borrowing();
    return graph_ && static_cast<TimeGraph*>(graph_)->borrowing();
}

void LineSeries::plainStorage()
{
    if (graph_)
        static_cast<TimeGraph*>(graph_)->plain();
    else
        static_cast<Portrait*>(curve_)->plain();
}

void LineSeries::addXY(double x, double y)
{
    changed();
    plainStorage();
    if (graph_)
        graph_->addData(x, y);
    else
        curve_->addData(static_cast<double>(curve_->dataCount()), x, y);
}

void LineSeries::addPoints(const QVector<double>& xs, const QVector<double>& ys)
{
    changed();
    plainStorage();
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

void LineSeries::addReady(Ready&& points)
{
    if (points.sorted.isEmpty() && points.inOrder.isEmpty() && points.evenY.isEmpty())
        return;
    changed();
    if (!points.evenY.isEmpty()) {
        auto* graph = static_cast<TimeGraph*>(graph_);
        if (graph && count() == 0 && points.evenDivisor > 0) {
            graph->setData(QSharedPointer<QCPGraphDataContainer>::create());
            graph->setEven(std::move(points.evenY), points.evenDivisor);
            return;
        }
        // Any other series takes them as points with their X.
        const int n = static_cast<int>(points.evenY.size());
        const double divisor = points.evenDivisor;
        Ready taken = ready(graph_ ? Order::SortedByX : Order::Insertion, n, [&](int i) {
            return std::pair{static_cast<double>(i) / divisor, points.evenY[i]};
        });
        QVector<double>().swap(points.evenY);
        points = std::move(taken);
    }
    plainStorage();
    if (graph_) {
        if (graph_->data()->isEmpty())
            graph_->data()->set(points.sorted, true);  // shares the buffer, no copy
        else
            graph_->data()->add(points.sorted, true);
        return;
    }
    if (curve_->data()->isEmpty()) {
        curve_->data()->set(points.inOrder, true);
        return;
    }
    const double first = curve_->dataCount();  // running indexes go on from the last point
    for (QCPCurveData& d : points.inOrder)
        d.t += first;
    curve_->data()->add(points.inOrder, true);
}

void LineSeries::addY(double y)
{
    addXY(static_cast<double>(count()), y);
}

void LineSeries::clear()
{
    // A container's clear() keeps its storage: a fresh one gives it back.
    changed();
    if (graph_) {
        static_cast<TimeGraph*>(graph_)->forget();
        graph_->setData(QSharedPointer<QCPGraphDataContainer>::create());
    } else {
        static_cast<Portrait*>(curve_)->forget();
        curve_->setData(QSharedPointer<QCPCurveDataContainer>::create());
    }
}

double LineSeries::drawnX(int i) const
{
    return graph_ ? static_cast<TimeGraph*>(graph_)->key(i) : static_cast<Portrait*>(curve_)->key(i);
}

double LineSeries::drawnY(int i) const
{
    return graph_ ? static_cast<TimeGraph*>(graph_)->value(i) : static_cast<Portrait*>(curve_)->value(i);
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
