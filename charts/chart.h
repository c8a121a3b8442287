// A chart: one thin layer over QCustomPlot that gives the programs what they
// need of a chart and nothing more.
//
//  - line series (charts/series.h), kept sorted by X or in insertion order;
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
//  - pictures and printing of what is shown (files: charts/pictures.h).
//
// Changing a series asks for one replot, done when the event loop next runs, so
// adding many points one by one costs one redraw.
//
// Portraits draw in time proportional to the pixels (charts/placing.h). An
// animated series is drawn incrementally: its finished part is kept as a
// picture and a step draws only its new points onto it; when the animation
// ends the chart is drawn once as usual, so the finished picture is that of
// drawing the curve at once.
#pragma once

#include "charts/readout.h"
#include "charts/series.h"

#include <qcustomplot.h>

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QDialog;
class QTableWidget;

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
    // when they moved. The wheel and the drag keep the plot's margins until
    // the fixed ranges are shown again (undoZoom, setFixedRanges).
    void scrollByPixels(int dx, int dy);

    // Asks for one redraw when the event loop next runs.
    void refresh();

    // ---- navigation (charts/navigation.cpp, the table: charts/statistics_table.cpp)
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

    // A curve of the chart is being stroked aside: the chart shows a busy
    // cursor and this text in the plot's corner ("Drawing..." by default).
    bool strokesPending() const;
    // Another drawing of the chart that strokes aside (a portrait's time
    // cues): pending() counts among the chart's strokes while owner lives.
    void addAsideDrawing(QObject* owner, std::function<bool()> pending);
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
    // vector picture; everyPoint: in a vector picture long curves keep every
    // point (pictures::Detail::Full) rather than what their pixels show.
    void drawPicture(QCPPainter* painter, const QSize& size = QSize(), bool everyPoint = false);

signals:
    void zoomed();
    void undoZoomed();
    // The readout's text: the point under the pointer and, with both cursors,
    // the span between them; empty when the pointer leaves.
    void readoutChanged(const QString& text);
    // Cursor A or B was placed, moved or removed.
    void cursorsMoved();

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
    friend struct probes::Access;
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
    // While the wheel or the middle button has moved the view, the plot keeps
    // the margins it had then (the value axis's labels change width as the
    // view moves, and would move the plot under the pointer), but for a left
    // margin that labels grown wider need (fitKeptMargins); the fixed ranges
    // give the margins back to the labels.
    struct KeptMargins {
        QCP::MarginSides autoSides;
        QMargins margins;
        int depth = 0;
    };
    std::optional<KeptMargins> keptMargins_;
    void keepMargins();
    void releaseMargins();
    // With the margins kept, a left margin too narrow for the value axis's
    // labels at the new ranges grows, and the time range loses as much on
    // its left, so every point still shown keeps its pixel.
    void fitKeptMargins();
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
    // The chart's drawings on its layers (charts/layers.h).
    class Walls;
    Walls* walls_ = nullptr;
    class LegendShadow;
    LegendShadow* legendShadow_ = nullptr;
    class DrawingNote;
    DrawingNote* drawingNote_ = nullptr;
    QString drawingText_ = QStringLiteral("Drawing...");
    bool busyCursor_ = false;
    std::vector<std::pair<QPointer<QObject>, std::function<bool()>>> asideDrawings_;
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
    class Marks;  // the marker and the cursors, on a layer of their own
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
        double scale = 0, base = 0, shift = 0, pointsPerSample = 0;
        bool operator==(const SpanKey&) const = default;
    };
    mutable SpanKey spanKey_;
    mutable readout::Statistics spanStats_;
};
