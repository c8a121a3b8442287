// The one place where the chart layer reaches QCustomPlot's protected
// members: the storage of its data containers, the drawing steps of graphs
// and curves, and the hooks through which a layerable draws. Checked against
// QCustomPlot 2.1.0 (Debian 12's libqcustomplot-dev 2.1.0+dfsg1-3.1, its
// QCUSTOMPLOT_VERSION 0x020100); another version wants this file read again
// against its header, member by member. The rest of the layer uses the
// library's public interface and the bases below (the chart's widget event
// handlers are Qt's and are overridden as in any widget).
#pragma once

#include <qcustomplot.h>

#include <QPointF>
#include <QString>
#include <QVector>

#if QCUSTOMPLOT_VERSION != 0x020100
#warning "charts/qcustomplot_access.h was checked against QCustomPlot 2.1.0: check it against this version's header"
#endif

namespace charts {

// The storage a data container holds, read through its own protected member.
template <class Container>
struct StorageOf : Container {
    static qsizetype capacity(const Container& c) { return static_cast<const StorageOf&>(c).mData.capacity(); }
    // The points as a shared copy of the storage (no copying until the
    // container changes them) and where the first one lies in it.
    static auto shared(const Container& c) { return static_cast<const StorageOf&>(c).mData; }
    static int offset(const Container& c) { return static_cast<const StorageOf&>(c).mPreallocSize; }
};

// The ticks and tick labels of an axis for its current range, made now
// rather than at the next layout.
struct AxisTicks : QCPAxis {
    static void setUp(QCPAxis& axis) { (axis.*&AxisTicks::setupTickVectors)(); }
};

// The margin one side of an axis rectangle needs for its axes as they stand
// now (their tick labels at the current ranges and the rectangle's size), as
// the library's automatic margins find it; the rectangle's own margins stay.
struct MarginNeeded : QCPAxisRect {
    static int of(QCPAxisRect& rect, QCP::MarginSide side)
    {
        for (QCPAxis* axis : rect.axes(QCPAxis::marginSideToAxisType(side)))
            AxisTicks::setUp(*axis);
        const QCP::MarginSides sides = rect.autoMargins();
        rect.setAutoMargins(sides | side);  // the library asks only of an automatic side
        const int needed = (rect.*&MarginNeeded::calculateAutoMargin)(side);
        rect.setAutoMargins(sides);
        return needed;
    }
};

// A drawing of the chart on one of its layers; paint() draws it with the
// painter's antialiasing set as the item asks for (on or off for element).
class LayerItem : public QCPLayerable {
public:
    LayerItem(QCustomPlot* plot, const QString& layer, bool antialiased, QCP::AntialiasedElement element)
        : QCPLayerable(plot, layer), antialiased_(antialiased), element_(element)
    {
    }

protected:
    virtual void paint(QCPPainter* painter) = 0;

private:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const final
    {
        applyAntialiasingHint(painter, antialiased_, element_);
    }
    void draw(QCPPainter* painter) final { paint(painter); }

    bool antialiased_;
    QCP::AntialiasedElement element_;
};

// A plottable of points in a data container: its container read in place,
// and its whole drawing as a replot asks for it (clipped to its axis
// rectangle, a layer's clip one pixel up, with its own antialiasing).
template <class Plottable>
class PlottableBase : public Plottable {
public:
    using Plottable::Plottable;
    void drawAsReplot(QCPPainter* painter)
    {
        painter->save();
        painter->setClipRect(this->clipRect().translated(0, -1));
        this->applyDefaultAntialiasingHint(painter);
        this->draw(painter);
        painter->restore();
    }

protected:
    const auto& container() const { return *this->mDataContainer; }
    auto& container() { return *this->mDataContainer; }
    // What the replot draws; by default the library's drawing.
    virtual void paint(QCPPainter* painter) { drawAsLibrary(painter); }
    void drawAsLibrary(QCPPainter* painter) { Plottable::draw(painter); }
    void useDefaultAntialiasing(QCPPainter* painter) const { this->applyDefaultAntialiasingHint(painter); }

private:
    void draw(QCPPainter* painter) final { paint(painter); }
};

// A time graph's drawing steps: its points turned into the line's pixels, and
// the line stroked, as the library's own graph does it; and the points a
// line of the container is drawn through when the library thins it (its
// adaptive sampling, with two points a pixel column or more), by default the
// library's own.
class GraphBase : public PlottableBase<QCPGraph> {
public:
    using PlottableBase<QCPGraph>::PlottableBase;

protected:
    QVector<QPointF> linesOf(const QVector<QCPGraphData>& data) const { return dataToLines(data); }
    void strokeLines(QCPPainter* painter, const QVector<QPointF>& lines) const { drawLinePlot(painter, lines); }
    // The points of the visible data [begin, end) the line goes through.
    using DataIterator = QCPGraphDataContainer::const_iterator;
    virtual void lineThrough(QVector<QCPGraphData>& out, DataIterator begin, DataIterator end) const
    {
        QCPGraph::getOptimizedLineData(&out, begin, end);
    }
    // Draws the line of a pen that inks, the painter's antialiasing set as
    // the library's line drawing sets it; false leaves it to the library.
    virtual bool takeLine(QCPPainter*, const QVector<QPointF>&) const { return false; }

private:
    void getOptimizedLineData(QVector<QCPGraphData>* lineData, const DataIterator& begin,
                              const DataIterator& end) const final
    {
        if (lineData && begin != end)
            lineThrough(*lineData, begin, end);
    }
    // The library's line drawing, with takeLine() first.
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const final
    {
        if (painter->pen().style() != Qt::NoPen && painter->pen().color().alpha() != 0) {
            this->applyDefaultAntialiasingHint(painter);
            if (takeLine(painter, lines))
                return;
        }
        QCPGraph::drawLinePlot(painter, lines);
    }
};

// A curve's polyline stroked as the library's plottables stroke one.
class CurveBase : public PlottableBase<QCPCurve> {
public:
    using PlottableBase<QCPCurve>::PlottableBase;

protected:
    void strokePoints(QCPPainter* painter, const QVector<QPointF>& points) const { drawPolyline(painter, points); }
};

}  // namespace charts
