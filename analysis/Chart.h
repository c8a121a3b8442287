// The chart layer of the analysis program: one thin layer over QCustomPlot that
// gives the windows what they need of a chart and nothing more.
//
//  - line series without point symbols, either kept sorted by X (time curves,
//    QCPGraph) or in the order the points are added (portraits, QCPCurve);
//  - axes fixed to given ranges; a legend of the series' titles; a dashed grid;
//  - a 3D look (the plot drawn with walls in depth, 5 % of the plot's width by
//    default), switched on and off;
//  - zoom by dragging a rectangle with the left button (dragging up and to the
//    left undoes the zoom), scrolling by dragging with the middle button, and the
//    signals zoomed() and undoZoomed();
//  - pictures and printing of what is shown.
//
// Changing a series asks for one replot, done when the event loop next runs, so
// adding many points one by one costs one redraw.
//
// Portraits draw in time proportional to the pixels: their points are snapped
// to the pixel they fall on and a point on the same pixel as the last one
// drawn is skipped (every turning point lies on a new pixel and stays). An
// animated series is drawn incrementally: its finished part is kept as a
// picture and a step draws only its new points onto it; when the animation
// ends the chart is drawn once as usual, so the finished picture is that of
// drawing the curve at once.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QObject>
#include <QString>
#include <QVector>

#include <qcustomplot.h>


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
    };
    template <class PointAt>
    static Ready ready(Order order, int n, PointAt&& point);
    // Appends points made ready for this series' order (for a sorted series,
    // X must not decrease).
    void addReady(Ready&& points);
    // Adds y at X = the number of points already in the series.
    void addY(double y);
    // Empties the series and gives its storage back.
    void clear();
    // The number of points the series' storage can hold without growing.
    qsizetype capacity() const;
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

    QCPAbstractPlottable* plottable() const { return plottable_; }
    // Draws the whole series with painter as a replot would.
    void drawWhole(QCPPainter* painter);
    // Portraits: skipping points on the pixel of the last one drawn (on by
    // default); off draws every snapped point.
    void setDecimated(bool on);
    // The points the last replot of a portrait drew (0 for a time curve).
    int pointsDrawn() const;
    // Portraits: the threads that place a long curve's points on pixels (0,
    // the default: by the curve's length and the machine).
    void setPlacingThreads(int threads);
    // Whether the last replot put back the pixels of the stroke before it
    // instead of stroking again (the same curve, view and pixels under it).
    bool strokeReused() const;

signals:
    void titleChanged();

private:
    class TimeGraph;
    class Portrait;
    void changed();

    QCustomPlot* plot_;
    QCPAbstractPlottable* plottable_;
    QCPGraph* graph_ = nullptr;  // a TimeGraph (Chart.cpp)
    QCPCurve* curve_ = nullptr;  // a Portrait (Chart.cpp)
    QColor colour_;
};

template <class PointAt>
void LineSeries::addPointsFrom(int n, PointAt&& point)
{
    if (n <= 0)
        return;
    changed();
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

// A portrait's points placed on pixels: each point (key, value) goes to
// the centre of the pixel that pixel = origin + scale * coordinate gives, and
// with skip a point on the pixel of the last one kept is left out (but for
// the second point and the last, whose zero-length segments change how the
// stroke's ends are drawn). The curve is placed in parts on the given threads
// and the parts joined, which gives exactly what one thread gives. False (and
// out empty) when a point lies so far outside the view that its pixel would
// not be drawn exactly.
namespace portrait {
struct PixelMap {
    double x0 = 0, ax = 1, y0 = 0, ay = 1;
};
bool place(const QCPCurveData* data, int n, const PixelMap& map, bool skip, int threads, QVector<QPointF>& out);
// The threads place() is given for a curve of n points on this machine.
int threadsFor(int n);
}  // namespace portrait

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

class Chart : public QCustomPlot {
    Q_OBJECT
public:
    explicit Chart(const QString& name, QWidget* parent = nullptr);

    LineSeries* addSeries(const QString& name, const QColor& colour,
                          LineSeries::Order order = LineSeries::Order::SortedByX);
    LineSeries* series(int index) const { return series_.value(index); }
    int seriesCount() const { return static_cast<int>(series_.size()); }

    // Fixes the ranges that the chart shows when not zoomed.
    void setFixedRanges(double xMin, double xMax, double yMin, double yMax);
    QCPRange homeX() const { return homeX_; }
    QCPRange homeY() const { return homeY_; }

    // Background: a vertical gradient from white to the given colour.
    void setGradientEnd(const QColor& end);
    // Dashed grid lines of this colour on the chosen axes.
    void setGrid(const QColor& colour, bool vertical, bool horizontal);
    // Axis lines through the origin instead of at the edges (portraits).
    void setAxesThroughOrigin(bool on);
    void setBottomAxisVisible(bool visible);
    void setLeftAxisVisible(bool visible);
    bool bottomAxisVisible() const { return bottomVisible_; }
    bool leftAxisVisible() const { return leftVisible_; }

    // The legend lists the series whose title is not blank, in series order;
    // with none it is not drawn.
    void setLegendVisible(bool visible);
    bool legendVisible() const;
    // Colour swatches in the legend; off lists the titles alone.
    void setLegendSwatches(bool on);
    void setLegendShadow(bool on);

    void set3D(bool on);
    bool is3D() const { return view3D_; }
    void set3DPercent(int percent);
    int depthPixels() const;

    // Zoom: the ranges of the pixel rectangle; undoZoom() returns to the fixed
    // ranges and always signals undoZoomed().
    void zoomToPixels(const QRect& rect);
    void undoZoom();
    bool isZoomed() const { return zoomed_; }
    // Moves the shown ranges by a drag of (dx, dy) pixels.
    void scrollByPixels(int dx, int dy);

    // Asks for one redraw when the event loop next runs.
    void refresh();

    // Series drawn incrementally by an animation: until endIncremental(),
    // refreshIncremental() draws only the points added since the last time.
    // The new points reach the screen at most every kIncrementalFrameMs (a
    // step costs adding its points, and a frame costs the same at the end of
    // the animation as at its start).
    static constexpr int kIncrementalFrameMs = 16;
    void beginIncremental(LineSeries* series);
    void endIncremental();
    void refreshIncremental();
    LineSeries* incrementalSeries() const;

    // A picture of the chart as shown.
    QPixmap picture(int width = 0, int height = 0);
    bool saveBitmap(const QString& fileName, int width = 0, int height = 0);
    // Draws the chart as a picture onto painter at its origin, laid out at
    // size (logical pixels; empty: the chart's own): texts drawn as text (no
    // cached label pictures), the 3D depth in proportion to the picture's
    // width, and the captions shown over the chart (its labels) at their place
    // relative to the chart's centre. The painter's modes say whether it is a
    // vector picture.
    void drawPicture(QCPPainter* painter, const QSize& size = QSize());

signals:
    void zoomed();
    void undoZoomed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildLegend();
    void applyDepth();
    void onRectAccepted(const QRect& rect, QMouseEvent* event);

    QVector<LineSeries*> series_;
    QCPRange homeX_{0, 1};
    QCPRange homeY_{-1, 1};
    bool zoomed_ = false;
    bool view3D_ = false;
    int depthPercent_ = 5;
    QMargins baseMargins_;
    bool bottomVisible_ = true;
    bool leftVisible_ = true;
    bool throughOrigin_ = false;
    bool swatches_ = true;
    bool shadow_ = false;
    bool legendWanted_ = false;
    QPoint scrollFrom_;
    bool scrolling_ = false;
    QCPItemStraightLine* originX_ = nullptr;
    QCPItemStraightLine* originY_ = nullptr;
    class Walls;
    Walls* walls_ = nullptr;
    class LegendShadow;
    LegendShadow* legendShadow_ = nullptr;
    class Trail;
    Trail* trail_ = nullptr;
    void drawTrail();
    QElapsedTimer trailClock_;
    QTimer* trailFrame_ = nullptr;
    int pictureWidth_ = 0;  // while a picture is drawn: its width
};
