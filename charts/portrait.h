// A portrait: a series kept in insertion order (QCPCurve). Each point is
// snapped to the centre of the pixel it falls on; a point on the pixel of the
// last point kept is skipped, which leaves the drawn polyline, and so every
// pixel, as it was (charts/placing.h). The kept points are remembered for the
// view they were made for, so a repaint of an unchanged view strokes them
// again without reading the data. A long curve whose stroke the chart's
// replot finds missing is placed and stroked aside (charts/stroke_aside.h),
// on a shared copy of its points: the replot shows the chart without the
// curve meanwhile, and puts the stroke's pixels back once they come. A view
// with points too far outside it for placing is stroked in the replot.
#pragma once

#include "charts/placing.h"
#include "charts/qcustomplot_access.h"
#include "charts/series.h"
#include "charts/stroke_aside.h"
#include "charts/stroke_cache.h"

class LineSeries::Portrait : public charts::CurveBase {
public:
    Portrait(QCPAxis* keyAxis, QCPAxis* valueAxis);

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
    qsizetype containerCapacity() const { return charts::StorageOf<QCPCurveDataContainer>::capacity(container()); }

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

    View viewOf(QCPAxis* keyAxis, QCPAxis* valueAxis) const;
    static portrait::PixelMap mapOf(QCPAxis* keyAxis, QCPAxis* valueAxis);
    // The stroke of the view placed and drawn on a worker, from a shared copy
    // of the points (the curve's storage is copied only if it changes
    // meanwhile); the points placed for another view are let go.
    void askAside(const QCPPainter* painter, QCPAxis* keyAxis, QCPAxis* valueAxis);
    // Fills points_ for the current view; false when a point lies so far
    // outside it that its pixel would not be drawn exactly.
    bool snapped(QCPAxis* keyAxis, QCPAxis* valueAxis);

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
    View askedView_, atOnceView_;
    int asideKept_ = 0;
    bool replotting_ = false;
    bool whole_ = false;
};
