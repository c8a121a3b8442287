#include "charts/layers.h"

#include <QFontMetrics>

Chart::Walls::Walls(Chart* chart) : LayerItem(chart, QStringLiteral("background"), true, QCP::aeOther), chart_(chart) {}

void Chart::Walls::paint(QCPPainter* painter)
{
    if (!chart_->is3D())
        return;
    const QRect front = chart_->axisRect()->rect();
    const int d = chart_->depthPixels();
    const QPoint off(d, -d);
    const QRect back = front.translated(off);
    const QPen edge(QColor(128, 128, 128));
    painter->setPen(edge);
    painter->setBrush(QColor(200, 200, 200, 60));
    painter->drawRect(back);
    const QPolygon floor{front.bottomLeft(), front.bottomRight(), front.bottomRight() + off,
                         front.bottomLeft() + off};
    const QPolygon side{front.topLeft(), front.bottomLeft(), front.bottomLeft() + off,
                        front.topLeft() + off};
    painter->setBrush(QColor(160, 160, 160, 90));
    painter->drawPolygon(floor);
    painter->setBrush(QColor(180, 180, 180, 70));
    painter->drawPolygon(side);
}

Chart::LegendShadow::LegendShadow(Chart* chart, const QString& layer)
    : LayerItem(chart, layer, false, QCP::aeOther), chart_(chart)
{
}

void Chart::LegendShadow::paint(QCPPainter* painter)
{
    QCPLegend* legend = chart_->legend;
    if (!legend->visible() || legend->itemCount() == 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(128, 128, 128));
    painter->drawRect(legend->outerRect().translated(3, 3));
}

Chart::DrawingNote::DrawingNote(Chart* chart)
    : LayerItem(chart, QStringLiteral("overlay"), false, QCP::aeOther), chart_(chart)
{
}

void Chart::DrawingNote::paint(QCPPainter* painter)
{
    if (painter->modes() & (QCPPainter::pmNoCaching | QCPPainter::pmVectorized) || !chart_->strokesPending())
        return;
    QFont font = chart_->font();
    font.setItalic(true);
    painter->setFont(font);
    const QRect plot = chart_->axisRect()->rect();
    const QFontMetrics metrics(font);
    QRect box = metrics.boundingRect(chart_->drawingText()).adjusted(-4, -2, 4, 2);
    box.moveBottomLeft(plot.bottomLeft() + QPoint(4, -4));
    painter->setPen(QColor(128, 128, 128));
    painter->setBrush(QColor(255, 255, 255, 220));
    painter->drawRect(box);
    painter->setPen(QColor(64, 64, 64));
    painter->drawText(box, Qt::AlignCenter, chart_->drawingText());
}

Chart::Trail::Trail(Chart* chart) : LayerItem(chart, QStringLiteral("trail"), true, QCP::aePlottables), chart_(chart) {}

void Chart::Trail::paint(QCPPainter* painter)
{
    if (!series) {
        if (ended && !painter->modes().testFlag(QCPPainter::pmNoCaching) && ended->strokePending() &&
            !picture_.isNull() && viewOf(ended) == view_ && ended->count() == drawn_) {
            painter->setAntialiasing(false);
            painter->drawImage(QPointF(0, 0), picture_);
            return;
        }
        if (ended) {
            ended = nullptr;
            reset();
        }
        return;
    }
    if (painter->modes().testFlag(QCPPainter::pmNoCaching)) {
        series->drawWhole(painter);  // a picture or a print: drawn as it is
        return;
    }
    const qreal ratio = chart_->bufferDevicePixelRatio();
    const QSize size = chart_->viewport().size() * ratio;
    const View view = viewOf(series);
    const int count = series->count();
    if (!(view == view_) || picture_.isNull() || count < drawn_) {
        view_ = view;
        picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        picture_.fill(Qt::transparent);
        QCPPainter p(&picture_);
        series->drawWhole(&p);
        drawn_ = count;
    } else if (count > drawn_) {
        QVector<QPointF> points;
        points.reserve(count - drawn_ + 1);
        for (int i = std::max(drawn_ - 1, 0); i < count; ++i)
            points.push_back(QPointF(chart_->xAxis->coordToPixel(series->drawnX(i)),
                                     chart_->yAxis->coordToPixel(series->drawnY(i))));
        QCPPainter p(&picture_);
        p.setClipRect(chart_->axisRect()->rect().translated(0, -1));
        QPen pen = series->plottable()->pen();
        if (pen.widthF() == 1.0)
            pen.setWidth(0);
        p.setPen(pen);
        p.setAntialiasing(true);
        if (points.size() == 1)
            p.drawPoint(points.front());
        else
            p.drawPolyline(points.constData(), static_cast<int>(points.size()));
        drawn_ = count;
    }
    // The picture lies on whole pixels: it is put down without the half-pixel
    // shift an antialiased painter applies, which would move every stroke on
    // it a pixel to the right and down of where a replot draws it.
    painter->setAntialiasing(false);
    painter->drawImage(QPointF(0, 0), picture_);
}

Chart::Trail::View Chart::Trail::viewOf(const LineSeries* s) const
{
    return View{chart_->xAxis->range(), chart_->yAxis->range(), chart_->axisRect()->rect(),
                chart_->viewport().size() * chart_->bufferDevicePixelRatio(), s->plottable()->pen()};
}
