// The chart layer of the analysis program: one thin layer over QCustomPlot that
// gives the windows what they need of a chart and nothing more.
//
//  - line series without point symbols, either kept sorted by X (time curves,
//    QCPGraph) or in the order the points are added (portraits, QCPCurve);
//  - axes fixed to given ranges; a legend of the series' titles; a dashed grid;
//  - a 3D look (the plot drawn with walls in depth, 5 % of the plot's width by
//    default), switched on and off;
//  - zoom by dragging a rectangle with the left button (dragging up and to the
//    left undoes the zoom), the wheel zooming at the pointer (with Shift the
//    time axis only, with Ctrl the value axis only), panning by dragging with
//    the middle button, Home or a double click back to the fixed ranges, and
//    the signals zoomed() and undoZoomed();
//  - a readout of the curve point nearest to the pointer, marked on the chart,
//    in the units each series was drawn from (LineSeries::setUnits), and on
//    time charts cursors A (Shift+click) and B (Ctrl+click) with the statistics
//    of the samples between them (charts/navigation.cpp);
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

#include <functional>

#include <qcustomplot.h>

#include "charts/readout.h"

#include <optional>

class Chart;
class QAction;
class QDialog;
class QTableWidget;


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
    // Whether the series keeps its points as Y alone, X following from the
    // index (a time curve made of readyEven points and nothing else).
    bool evenlySpaced() const;
    // n samples at x(i) = i / divisor, y(i) = y[i] / |scale| (0 for a scale
    // of 0), drawn straight from the caller's array without a copy when the
    // series is an empty time curve (otherwise added as points). The caller
    // keeps the array unchanged until keepOwnCopy(y) or clear().
    void lendEven(const double* y, int n, double scale, double divisor);
    // The samples lent from y, if the series still draws from it, taken into
    // its own storage (the same points).
    void keepOwnCopy(const double* y);
    // Whether the series draws from an array lent to it.
    bool borrowing() const;
    // Empties the series and gives its storage back.
    void clear();
    // The number of points the series' storage can hold without growing (for
    // samples lent to it, their number).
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
    // Portraits of this many points or more whose stroke the chart's replot
    // finds missing are placed on pixels and stroked on a worker (the window
    // stays live); the replot shows the chart without the curve until its
    // pixels come, then one replot puts them back. Pictures, prints and
    // copies stroke at once. (Placing and stroking at once costs up to about
    // 400 ns a point: bench_analysis_scale's StrokeAtOnce.)
    static constexpr int kStrokeAsideFrom = 1 << 17;
    void setStrokeAsideFrom(int points);
    // A stroke of the current view is being drawn aside.
    bool strokePending() const;
    // The strokes drawn aside to their end so far (one asked for is not drawn
    // when a newer one is asked for before its stroke starts).
    int strokesDrawnAside() const;
    // The same for every curve of the program since it started.
    static int strokesDrawnAsideByAll();

signals:
    void titleChanged();

private:
    class TimeGraph;
    class Portrait;
    void changed();
    // A time curve kept as Y alone takes its points into the plot's own
    // storage before points with any X are added.
    void plainStorage();

    QCustomPlot* plot_;
    Chart* chart_;  // plot_ when it is a Chart (told of every change)
    QCPAbstractPlottable* plottable_;
    QCPGraph* graph_ = nullptr;  // a TimeGraph (Chart.cpp)
    QCPCurve* curve_ = nullptr;  // a Portrait (Chart.cpp)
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

// A portrait's points placed on pixels: each point (key, value) goes to
// the centre of the pixel that pixel = origin + scale * coordinate gives, and
// with skip a point on the pixel of the last one kept is left out (but for
// the second point and the last, whose zero-length segments change how the
// stroke's ends are drawn). The curve is placed in parts on the given threads
// and the parts joined, which gives exactly what one thread gives. False (and
// out empty) when a point lies so far outside the view that its pixel would
// not be drawn exactly, or when going, asked now and then by every part,
// says to stop (a placing nobody wants any more lets its memory go at once).
namespace portrait {
struct PixelMap {
    double x0 = 0, ax = 1, y0 = 0, ay = 1;
};
bool place(const QCPCurveData* data, int n, const PixelMap& map, bool skip, int threads, QVector<QPointF>& out,
           const std::function<bool()>& going = {});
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
    // Moves the shown ranges by a drag of (dx, dy) pixels; signals zoomed()
    // when they moved.
    void scrollByPixels(int dx, int dy);

    // Asks for one redraw when the event loop next runs.
    void refresh();

    // ---- navigation (charts/navigation.cpp)
    // A wheel notch (120 units) multiplies the shown ranges by this.
    static constexpr double kWheelFactor = 0.8;
    // The shown range stays between these multiples of the fixed range.
    static constexpr double kSmallestZoom = 1e-12;
    static constexpr double kLargestZoom = 1e12;
    // Multiplies the shown ranges by the factors (below 1 zooms in), keeping
    // the coordinates under the pixel where they are; signals zoomed().
    void zoomAt(const QPointF& pixel, double factorX, double factorY);

    // The series point nearest to a pixel of the plot, among series of two
    // points or more; nothing on an empty chart.
    struct Nearest {
        LineSeries* series = nullptr;
        int index = 0;
        bool operator==(const Nearest&) const = default;
    };
    std::optional<Nearest> nearestPoint(const QPointF& pixel) const;
    // The point under the pointer: marks it and says it by readoutChanged().
    void readoutAt(const QPointF& pixel);
    void clearReadout();
    std::optional<Nearest> marked() const { return marked_; }
    QString readoutText() const { return readoutText_; }
    // That point in its series' units.
    readout::Reading reading(const Nearest& point) const;

    // Cursors A and B (time charts only; off by default).
    enum class CursorName { A, B };
    void setCursorsEnabled(bool on);
    bool cursorsEnabled() const { return cursorsEnabled_; }
    void placeCursor(CursorName name, double x);
    std::optional<double> cursorX(CursorName name) const;
    void removeCursors();
    // The span between the cursors on the curve read last (or the first one
    // drawn): nothing without both cursors or without a curve.
    std::optional<readout::Span> cursorSpan() const;
    // The "Statistics" item: shows the span's figures as a table to copy.
    QAction* statisticsAction() const { return statisticsAction_; }
    void showStatistics();
    // A series of the chart changed its points: an open statistics table is
    // brought up to date when the event loop next runs.
    void seriesChanged();
    QDialog* statisticsDialog() const { return statisticsDialog_; }

    // The time scale of time curves (the Options dialog's setting).
    void setSamplesPerSecond(double rate);
    double samplesPerSecond() const { return samplesPerSecond_; }
    // The words of the readout and the table in the interface language.
    void setWords(const readout::Words& words);
    const readout::Words& words() const { return words_; }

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

    // A curve of the chart is being stroked aside: the chart shows a busy
    // cursor and this text in the plot's corner ("Drawing..." by default).
    bool strokesPending() const;
    void setDrawingText(const QString& text);
    QString drawingText() const { return drawingText_; }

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
    // The readout's text: the point under the pointer and, with both cursors,
    // the span between them; empty when the pointer leaves.
    void readoutChanged(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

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
    class DrawingNote;
    DrawingNote* drawingNote_ = nullptr;
    QString drawingText_ = QStringLiteral("Drawing...");
    bool busyCursor_ = false;
    void showPending();
    class Trail;
    Trail* trail_ = nullptr;
    void drawTrail();
    QElapsedTimer trailClock_;
    QTimer* trailFrame_ = nullptr;
    int pictureWidth_ = 0;  // while a picture is drawn: its width

    // Navigation (charts/navigation.cpp).
    void buildNavigation();
    // Mouse presses, moves and releases that navigation takes; false: not its.
    bool navigationPress(QMouseEvent* event);
    bool navigationMove(QMouseEvent* event);
    bool navigationRelease(QMouseEvent* event);
    void navigationChanged();
    LineSeries* spanSeries() const;
    class Marks;
    Marks* marks_ = nullptr;
    std::optional<Nearest> marked_;
    LineSeries* readSeries_ = nullptr;
    QString readoutText_;
    bool cursorsEnabled_ = false;
    std::optional<double> cursorA_, cursorB_;
    std::optional<CursorName> dragging_;
    double samplesPerSecond_ = readout::kDefaultSamplesPerSecond;
    readout::Words words_;
    QAction* statisticsAction_ = nullptr;
    QDialog* statisticsDialog_ = nullptr;
    bool statisticsPending_ = false;
    QTableWidget* statisticsTable_ = nullptr;
    struct SpanKey {
        const LineSeries* series = nullptr;
        quint64 version = 0;
        int a = -1, b = -1, count = -1;
        double scale = 0, base = 0, shift = 0;
        bool operator==(const SpanKey&) const = default;
    };
    mutable SpanKey spanKey_;
    mutable readout::Statistics spanStats_;
};
