// A line series of a chart: its points, kept either sorted by X (time
// curves, drawn by a TimeGraph over QCPGraph) or in the order they are added
// (portraits, drawn by a Portrait over QCPCurve), without point symbols. The
// fast ways to fill a long series (points made ready on any thread, samples
// kept as Y alone or lent by the caller without a copy), its title and pen,
// and the units the readout turns its points back into.
#pragma once

#include "charts/readout.h"

#include <qcustomplot.h>

#include <QColor>
#include <QObject>
#include <QString>
#include <QVector>

#include <utility>

class Chart;
namespace probes {
struct Access;  // charts/probes.cpp
}

class LineSeries : public QObject {
    Q_OBJECT
public:
    // SortedByX keeps X ascending (adding at the end is the fast case);
    // Insertion keeps the points in the order they were added.
    enum class Order { SortedByX, Insertion };

    LineSeries(QCustomPlot* plot, const QString& name, const QColor& colour, Order order);

    void addXY(double x, double y);
    // Appends many points at once (for a sorted series, X must not decrease).
    void addPoints(const QVector<double>& xs, const QVector<double>& ys);
    // Appends n points at once, point(i) giving the i-th as {x, y} (for a sorted
    // series X must not decrease). The fast way to draw a long curve.
    template <class PointAt>
    void addPointsFrom(int n, PointAt&& point);
    // Points made ready for addReady(): the long part of addPointsFrom, which
    // touches no series and so may run on any thread.
    struct Ready {
        Order order = Order::SortedByX;
        QVector<QCPGraphData> sorted;
        QVector<QCPCurveData> inOrder;
        // Points whose X follows from their index, x(i) = i / evenDivisor:
        // their Y alone (readyEven).
        QVector<double> evenY;
        double evenDivisor = 1;
    };
    template <class PointAt>
    static Ready ready(Order order, int n, PointAt&& point);
    // n points at x(i) = i / divisor (divisor above 0), y(i) giving the i-th
    // Y. Appended to an empty time curve they are kept as Y alone, 8 bytes a
    // point instead of 16, and drawn exactly as the same points given with
    // their X; any other series takes them as points.
    template <class YAt>
    static Ready readyEven(int n, double divisor, YAt&& y);
    // Appends points made ready for this series' order (for a sorted series,
    // X must not decrease).
    void addReady(Ready&& points);
    // Adds y at X = the number of points already in the series.
    void addY(double y);
    // n samples at x(i) = i / divisor, y(i) = y[i] / |scale| (0 for a scale
    // of 0), drawn straight from the caller's array without a copy when the
    // series is an empty time curve (otherwise added as points). The caller
    // keeps the array unchanged until keepOwnCopy(y) or clear().
    void lendEven(const double* y, int n, double scale, double divisor);
    // n points (xs[i] / |xScale|, ys[i] / |yScale|; 0 for a scale of 0) in
    // this order, drawn straight from the caller's two arrays without a copy
    // when the series is an empty portrait (otherwise added as points). The
    // caller keeps the arrays unchanged until keepOwnCopy(xs) or clear().
    void lendPairs(const double* xs, double xScale, const double* ys, double yScale, int n);
    // The samples lent from y (a portrait's: the arrays lent with xs = y), if
    // the series still draws from them, taken into its own storage (the same
    // points).
    void keepOwnCopy(const double* y);
    // Whether the series draws from an array lent to it.
    bool borrowing() const;
    // Empties the series and gives its storage back.
    void clear();
    // The horizontal and vertical coordinate of point i as drawn (a portrait's
    // x, not its running index).
    double drawnX(int i) const;
    double drawnY(int i) const;

    int count() const;
    double x(int i) const;
    double y(int i) const;

    QString title() const;
    void setTitle(const QString& title);
    QColor color() const { return colour_; }
    int lineWidth() const;
    void setLineWidth(int width);

    // How the drawn points turn back into the column's units and time; the
    // view that draws the series says so (plotted values, no time, until then).
    void setUnits(const readout::SeriesUnits& units) { units_ = units; }
    const readout::SeriesUnits& units() const { return units_; }
    // Sorted by X (a time curve) rather than in insertion order.
    bool sortedByX() const { return graph_ != nullptr; }
    // Counts the changes of the points (every add and clear).
    quint64 version() const { return version_; }

    QCPAbstractPlottable* plottable() const { return plottable_; }
    // Draws the whole series with painter as a replot would.
    void drawWhole(QCPPainter* painter);
    // Portraits of this many points or more whose stroke the chart's replot
    // finds missing are placed on pixels and stroked on a worker (the window
    // stays live); the replot shows the chart without the curve until its
    // pixels come, then one replot puts them back. Pictures, prints and
    // copies stroke at once. (Placing and stroking at once costs up to about
    // 400 ns a point: bench_analysis_scale's StrokeAtOnce; a long portrait on
    // screen, in a bitmap or a copy is drawn as the coverage of its segments,
    // charts/coverage.h, in a few nanoseconds a segment.)
    static constexpr int kStrokeAsideFrom = 1 << 17;
    // A stroke of the current view is being drawn aside.
    bool strokePending() const;
    // In vector drawings (SVG, PDF) every point, at its place, rather than
    // what the drawing's pixels show (the picture of a chart sets it while
    // it draws).
    void setEveryPointInDrawings(bool on);

signals:
    void titleChanged();

private:
    class TimeGraph;  // charts/time_graph.h
    class Portrait;   // charts/portrait.h
    friend struct probes::Access;
    void changed();
    // A time curve kept as Y alone takes its points into the plot's own
    // storage before points with any X are added.
    void plainStorage();

    QCustomPlot* plot_;
    Chart* chart_;  // plot_ when it is a Chart (told of every change)
    QCPAbstractPlottable* plottable_;
    QCPGraph* graph_ = nullptr;  // a TimeGraph
    QCPCurve* curve_ = nullptr;  // a Portrait
    QColor colour_;
    readout::SeriesUnits units_;
    quint64 version_ = 0;
};

template <class PointAt>
void LineSeries::addPointsFrom(int n, PointAt&& point)
{
    if (n <= 0)
        return;
    changed();
    plainStorage();
    QCPGraph* graph = graph_;
    QCPCurve* curve = curve_;
    if (graph) {
        QVector<QCPGraphData> data(n);
        for (int i = 0; i < n; ++i) {
            const auto [x, y] = point(i);
            data[i] = QCPGraphData(x, y);
        }
        if (graph->data()->isEmpty())
            graph->data()->set(data, true);  // shares the buffer, no copy
        else
            graph->data()->add(data, true);
        return;
    }
    QVector<QCPCurveData> data(n);
    const double first = curve->dataCount();
    for (int i = 0; i < n; ++i) {
        const auto [x, y] = point(i);
        data[i] = QCPCurveData(first + i, x, y);
    }
    if (curve->data()->isEmpty())
        curve->data()->set(data, true);
    else
        curve->data()->add(data, true);
}

template <class PointAt>
LineSeries::Ready LineSeries::ready(Order order, int n, PointAt&& point)
{
    Ready r;
    r.order = order;
    if (n <= 0)
        return r;
    if (order == Order::SortedByX) {
        r.sorted.resize(n);
        for (int i = 0; i < n; ++i) {
            const auto [x, y] = point(i);
            r.sorted[i] = QCPGraphData(x, y);
        }
    } else {
        r.inOrder.resize(n);
        for (int i = 0; i < n; ++i) {
            const auto [x, y] = point(i);
            r.inOrder[i] = QCPCurveData(i, x, y);
        }
    }
    return r;
}

template <class YAt>
LineSeries::Ready LineSeries::readyEven(int n, double divisor, YAt&& y)
{
    Ready r;
    r.order = Order::SortedByX;
    r.evenDivisor = divisor;
    if (n <= 0)
        return r;
    r.evenY.reserve(n);  // exactly n: resize alone may leave room to grow
    r.evenY.resize(n);
    double* to = r.evenY.data();
    for (int i = 0; i < n; ++i)
        to[i] = y(i);
    return r;
}
