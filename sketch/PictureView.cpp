/*
 * Shows a picture unscaled with labelled crosses painted over it, and reports presses that fall on
 * the picture. Widget and picture coordinates are the same, so positions need no conversion.
 */
#include "sketch/PictureView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace sketch {

PictureView::PictureView(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
}

void PictureView::setImage(const QImage& image)
{
    image_ = image;
    update();
}

void PictureView::setMarks(const std::vector<Mark>& marks)
{
    marks_ = marks;
    update();
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
    // Each mark: a cross through the pixel's centre, white under magenta so it
    // shows on dark and light pictures, and its label beside it (the labels of
    // marks on one pixel together).
    painter.setRenderHint(QPainter::Antialiasing);
    std::vector<std::pair<QPoint, QString>> places;
    for (const Mark& m : marks_) {
        // Marks on one pixel are gathered first, so their labels do not overprint: x1 and y1 at
        // the same place read "x1, y1".
        auto same = std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == m.pixel; });
        if (same == places.end())
            places.emplace_back(m.pixel, m.label);
        else
            same->second += QStringLiteral(", ") + m.label;
    }
    const QFontMetrics metrics(painter.font());
    for (const auto& [pixel, text] : places) {
        // A pixel covers a whole unit square, so pixel (10, 20) has its centre at (10.5, 20.5).
        const QPointF c(pixel.x() + 0.5, pixel.y() + 0.5);
        // The wide white pass has to come first. Each arm runs from 2 to 7 units off the centre,
        // which leaves the marked pixel itself visible.
        for (const auto& [colour, width] : {std::pair{QColor(Qt::white), 3.0}, {QColor(220, 0, 180), 1.0}}) {
            painter.setPen(QPen(colour, width));
            painter.drawLine(c - QPointF(7, 0), c - QPointF(2, 0));
            painter.drawLine(c + QPointF(2, 0), c + QPointF(7, 0));
            painter.drawLine(c - QPointF(0, 7), c - QPointF(0, 2));
            painter.drawLine(c + QPointF(0, 2), c + QPointF(0, 7));
        }
        const QRectF label(c + QPointF(6, -20), QSizeF(metrics.horizontalAdvance(text) + 6, metrics.height() + 2));
        painter.fillRect(label, QColor(255, 255, 255, 210));
        painter.setPen(QColor(220, 0, 180));
        painter.drawText(label, Qt::AlignCenter, text);
    }
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    // Without a picture the rectangle is empty, so no press is reported.
    if (image_.rect().contains(pos))
        emit pixelPressed(pos);
}

}  // namespace sketch
