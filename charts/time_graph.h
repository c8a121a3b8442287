// A time curve: a series kept sorted by X (QCPGraph), whose whole drawing can
// be asked for from outside a replot. A long one puts back the pixels of its
// last stroke when nothing changed (StrokeCache).
//
// A curve of evenly spaced samples (x(i) = i / divisor) may be kept as its Y
// alone, the plot's own container left empty: the plottable interface, the
// ranges and the drawing read the samples from there. The drawing is the
// library's for a line without symbols or fill: the visible samples found as
// its container finds them, thinned to at most four points a pixel column by
// the same rules as the points of the container, turned into pixels and
// stroked by the library's own line drawing, so the pixels are those of the
// same points kept with their X. Any other look takes the samples into the
// container first.
//
// A long line (two samples a pixel column or more) is thinned to each
// column's first, lowest, highest and last sample in their order and at their
// places, so it looks like the plain stroke of all its samples, rising and
// falling alike (the library's own thinning zigzags over each column where
// the curve falls, a stroke twice as heavy).
#pragma once

#include "charts/qcustomplot_access.h"
#include "charts/series.h"
#include "charts/stroke_cache.h"

#include <cmath>

class LineSeries::TimeGraph : public charts::GraphBase {
public:
    using GraphBase::GraphBase;
    void drawWhole(QCPPainter* painter) { drawAsReplot(painter); }
    void touch() { ++version_; }
    bool reused() const { return reused_; }
    // Vector drawings keep every sample: the library's sampling is off there.
    void setEveryPointInDrawings(bool on) { everyPoint_ = on; }

    bool even() const { return even_; }
    // Keeps y as the curve's samples (the container is empty).
    void setEven(QVector<double>&& y, double divisor);
    // Draws n samples y[i] / |scale| (0 for a scale of 0) from an array the
    // caller keeps unchanged until ownCopy() or forget().
    void setLent(const double* y, int n, double scale, double divisor);
    bool lent(const double* y) const { return even_ && lentY_ && lentY_ == y; }
    bool borrowing() const { return even_ && lentY_; }
    // The lent samples into the series' own storage.
    void ownCopy();
    // Moves evenly spaced samples into the container, as points with X.
    void plain();
    // Drops evenly spaced samples and their storage.
    void forget();
    // Its own samples' storage, or the lent samples it draws from.
    qsizetype evenCapacity() const { return lentY_ ? count_ : evenY_.capacity(); }
    // The storage of the plot's own container.
    qsizetype containerCapacity() const { return charts::StorageOf<QCPGraphDataContainer>::capacity(container()); }
    double key(int i) const { return even_ ? static_cast<double>(i) / divisor_ : container().at(i)->key; }
    double value(int i) const { return even_ ? evenValue(i) : container().at(i)->value; }

    // The plottable interface over evenly spaced samples.
    int dataCount() const override { return even_ ? count_ : QCPGraph::dataCount(); }
    double dataMainKey(int index) const override { return even_ ? evenKey(index) : QCPGraph::dataMainKey(index); }
    double dataSortKey(int index) const override { return even_ ? evenKey(index) : QCPGraph::dataSortKey(index); }
    double dataMainValue(int index) const override
    {
        if (!even_)
            return QCPGraph::dataMainValue(index);
        return index >= 0 && index < count_ ? evenValue(index) : 0;
    }
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void paint(QCPPainter* painter) override;
    // A long line of a full-detail drawing through charts/drawn_curves.h.
    bool takeLine(QCPPainter* painter, const QVector<QPointF>& lines) const override;

private:
    double evenKey(int i) const { return static_cast<double>(i) / divisor_; }
    // As the views scale a value for drawing (a lent array's values divided
    // by the magnitude of its scale, 0 for none).
    double evenValue(int i) const
    {
        if (!lentY_)
            return evenY_[i];
        return lentScale_ == 0.0 ? 0.0 : lentY_[i] / lentScale_;
    }
    // The first sample whose X is not below (above) x, as the container's
    // lower (upper) bound finds it.
    int firstNotBelow(double x) const;
    int firstAbove(double x) const;

    void drawData(QCPPainter* painter);
    // The line's points for samples begin .. end-1: with two samples a pixel
    // column or more on average (and the library's adaptive sampling on),
    // each column's first, lowest, highest and last sample in their order;
    // otherwise every sample.
    void sampledLineData(QVector<QCPGraphData>& out, int begin, int end) const;
    // The same for the points of the container.
    void lineThrough(QVector<QCPGraphData>& out, DataIterator begin, DataIterator end) const override;

    charts::StrokeCache cache_;
    quint64 version_ = 0;
    bool reused_ = false;
    bool everyPoint_ = false;
    bool even_ = false;
    QVector<double> evenY_;  // the samples, or empty when lent
    const double* lentY_ = nullptr;
    double lentScale_ = 1;
    int count_ = 0;
    double divisor_ = 1;
};
