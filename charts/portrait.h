// A portrait: a series kept in insertion order (QCPCurve). Its points are
// kept in the library's container, or, for a long curve drawn at once, read
// from two arrays lent by the caller without a copy (the views' smoothing
// results: each point an element of each divided by the magnitude of its
// scale), until the caller takes them back, when the series copies the two
// arrays as they are (16 bytes a point against the container's 24). The
// container stays empty then, and the plottable interface, the ranges and
// the drawing read the arrays.
//
// Each point is snapped to the centre of the pixel it falls on; a point on
// the pixel of the last point kept is skipped, which leaves the drawn
// polyline, and so every pixel, as it was (charts/placing.h). The kept points
// are remembered for the view they were made for, so a repaint of an
// unchanged view strokes them again without reading the data. A long curve
// on screen, in a bitmap or a copy is drawn as coverage instead
// (charts/coverage.h): its segments rasterised on the worker threads, no
// point kept, in a fraction of the time the library's polyline takes. A long
// curve whose stroke the chart's replot finds missing is placed and stroked
// aside (charts/stroke_aside.h), on a shared copy of its points or, for lent
// arrays, on the arrays themselves, which taking them back waits for: the
// replot shows the chart without the curve meanwhile, and puts the stroke's
// pixels back once they come. A view with points too far outside it for
// placing is stroked in the replot.
#pragma once

#include "charts/placing.h"
#include "charts/qcustomplot_access.h"
#include "charts/series.h"
#include "charts/stroke_aside.h"
#include "charts/stroke_cache.h"

#include <memory>
#include <shared_mutex>

class LineSeries::Portrait : public charts::CurveBase {
public:
    Portrait(QCPAxis* keyAxis, QCPAxis* valueAxis);
    // Waits for strokes aside that read lent arrays.
    ~Portrait() override { forget(); }

    // Curves of this many points or more are drawn as coverage where they
    // can be (pictures in vector formats, a pen wider than a pixel and a
    // scaled painter stroke the polyline).
    static constexpr int kCoverageFrom = charts::StrokeCache::kFromPoints;

    void drawWhole(QCPPainter* painter);
    void touch();
    void setDecimated(bool on);
    int pointsDrawn() const { return drawn_; }
    // The parts a curve is placed in (0: by its length and the worker threads).
    void setPlacingParts(int parts);
    bool reused() const { return reused_; }
    bool pending() const { return aside_.waiting(); }
    int drawnAside() const { return aside_.drawn(); }
    void setAsideFrom(int points);
    void setCoverageFrom(int points);
    // Vector drawings keep every point at its place (no pixels snapped to,
    // none left out but what lies wholly outside the plot).
    void setEveryPointInDrawings(bool on) { everyPoint_ = on; }
    // Whether lend() may be called; off, a series takes lent arrays as
    // points in its container, as it once did.
    bool lendable() const { return lendable_; }
    void setLendable(bool on) { lendable_ = on; }
    qsizetype containerCapacity() const { return charts::StorageOf<QCPCurveDataContainer>::capacity(container()); }

    // Draws n points (xs[i] / |xScale|, ys[i] / |yScale|; 0 for a scale of 0)
    // from arrays the caller keeps unchanged until ownCopy() or forget(); the
    // container must be empty.
    void lend(const double* xs, double xScale, const double* ys, double yScale, int n);
    bool lent(const double* xs) const { return lentX_ && lentX_ == xs; }
    bool borrowing() const { return lentX_ != nullptr; }
    // The lent arrays into the series' own storage, once no stroke aside
    // reads them any more.
    void ownCopy();
    // Moves points kept as arrays into the container.
    void plain();
    // Drops points kept as arrays and their storage.
    void forget();
    // What the storage of points kept as arrays holds (lent: the arrays'
    // length), or 0.
    qsizetype arraysCapacity() const { return lentX_ ? count_ : ownX_.capacity(); }
    // The points as drawn.
    portrait::Points points() const;
    double key(int i) const { return arrays() ? scaled(xs()[i], xDivisor_) : container().at(i)->key; }
    double value(int i) const { return arrays() ? scaled(ys()[i], yDivisor_) : container().at(i)->value; }

    // The plottable interface over points kept as arrays (the running index
    // of point i is i).
    int dataCount() const override { return arrays() ? count_ : QCPCurve::dataCount(); }
    double dataMainKey(int index) const override { return arrays() ? key(index) : QCPCurve::dataMainKey(index); }
    double dataSortKey(int index) const override { return arrays() ? index : QCPCurve::dataSortKey(index); }
    double dataMainValue(int index) const override;
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void paint(QCPPainter* painter) override;

private:
    struct View {
        QCPRange x, y;
        QRect rect;
        int count = -1;
        quint64 version = 0;
        bool operator==(const View&) const = default;
    };
    // Lent arrays that strokes aside read: they hold `reading` shared while
    // they do, and taking the arrays back sets `revoked` holding it alone.
    struct Loan {
        std::shared_mutex reading;
        bool revoked = false;
    };

    bool arrays() const { return count_ > 0 && (lentX_ || !ownX_.isEmpty()); }
    const double* xs() const { return lentX_ ? lentX_ : ownX_.constData(); }
    const double* ys() const { return lentX_ ? lentY_ : ownY_.constData(); }
    static double scaled(double v, double divisor) { return divisor == 0.0 ? 0.0 : v / divisor; }
    // The library's own drawing, for points kept as arrays on a copy of them
    // in the container for the time of the drawing.
    void drawByLibrary(QCPPainter* painter);

    View viewOf(QCPAxis* keyAxis, QCPAxis* valueAxis) const;
    static portrait::PixelMap mapOf(QCPAxis* keyAxis, QCPAxis* valueAxis);
    // The stroke of the view placed and drawn on a worker, from a shared copy
    // of the points (the curve's storage is copied only if it changes
    // meanwhile) or the lent arrays; the points placed for another view are
    // let go. As coverage when the painter takes it.
    void askAside(const QCPPainter* painter, QCPAxis* keyAxis, QCPAxis* valueAxis, bool coverage);
    // Fills points_ for the current view; false when a point lies so far
    // outside it that its pixel would not be drawn exactly.
    bool snapped(QCPAxis* keyAxis, QCPAxis* valueAxis);
    // Strokes every point at its place, as polylines broken where segments
    // lie wholly outside the plot; the points drawn.
    int strokeEveryPoint(QCPPainter* painter, QCPAxis* keyAxis, QCPAxis* valueAxis);

    quint64 version_ = 0;
    bool decimated_ = true;
    bool valid_ = false;
    View view_;
    QVector<QPointF> points_;
    int drawn_ = 0;
    int parts_ = 0;
    charts::StrokeCache cache_;
    bool reused_ = false;
    charts::AsideStroke aside_;  // after the cache it gives strokes to
    int asideFrom_ = LineSeries::kStrokeAsideFrom;
    int coverageFrom_ = kCoverageFrom;
    bool lendable_ = true;
    bool everyPoint_ = false;
    View askedView_, atOnceView_;
    int asideKept_ = 0;
    bool replotting_ = false;
    bool whole_ = false;

    // Points kept as arrays: lent (lentX_ set) or the series' own copy.
    const double* lentX_ = nullptr;
    const double* lentY_ = nullptr;
    QVector<double> ownX_, ownY_;
    double xDivisor_ = 1, yDivisor_ = 1;
    int count_ = 0;
    std::shared_ptr<Loan> loan_;
};
