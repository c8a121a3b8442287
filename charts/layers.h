// The chart's own drawings on its layers, beside the series: the walls of the
// 3D look, the legend's shadow, the note shown while a curve is stroked aside,
// and the trail of an animated series (its finished part kept as a picture,
// so a step of the animation draws only its new points).
#pragma once

#include "charts/chart.h"
#include "charts/qcustomplot_access.h"

#include <QImage>

// The walls of the 3D look: a back wall and the left and bottom walls, drawn
// behind the plot with the depth offset up and to the right.
class Chart::Walls : public charts::LayerItem {
public:
    explicit Walls(Chart* chart);

protected:
    void paint(QCPPainter* painter) override;

private:
    Chart* chart_;
};

// A grey shadow under the legend box.
class Chart::LegendShadow : public charts::LayerItem {
public:
    LegendShadow(Chart* chart, const QString& layer);

protected:
    void paint(QCPPainter* painter) override;

private:
    Chart* chart_;
};

// The drawing text in the plot's lower left corner while a curve of the chart
// is being stroked aside; on the screen only, not in pictures and prints.
class Chart::DrawingNote : public charts::LayerItem {
public:
    explicit DrawingNote(Chart* chart);

protected:
    void paint(QCPPainter* painter) override;

private:
    Chart* chart_;
};

// The animated series' finished part as a picture. A step draws the points
// added since the last step onto it and the layer shows it; a change of the
// view (zoom, scroll, resize) draws the whole series onto a fresh picture. The
// series itself is hidden meanwhile, so a replot does not draw it twice.
class Chart::Trail : public charts::LayerItem {
public:
    explicit Trail(Chart* chart);

    LineSeries* series = nullptr;
    // The series of the animation that ended last: its picture stands in for
    // it, on the same view, while the series' own stroke is drawn aside.
    LineSeries* ended = nullptr;

    void reset()
    {
        picture_ = QImage();
        drawn_ = 0;
    }

protected:
    void paint(QCPPainter* painter) override;

private:
    struct View {
        QCPRange x, y;
        QRect rect;
        QSize size;
        QPen pen;
        bool operator==(const View& o) const
        {
            return x == o.x && y == o.y && rect == o.rect && size == o.size && pen == o.pen;
        }
    };
    View viewOf(const LineSeries* s) const;

    Chart* chart_;
    View view_;
    QImage picture_;
    int drawn_ = 0;
};
