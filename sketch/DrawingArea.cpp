/*
 * Keeps a drawing in an image and copies the exposed part of it to the widget. Strokes go into the
 * image first and then request a repaint of the area they touched; resizing enlarges the image
 * when needed.
 */
#include "sketch/DrawingArea.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace sketch {

DrawingArea::DrawingArea(QWidget* parent) : QWidget(parent)
{
    // Qt then skips erasing the background, which holds only while the image covers the whole
    // widget; growTo sees to that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    growTo(QSize(1, 1));
}

void DrawingArea::growTo(QSize size)
{
    // Each dimension grows separately: a 300 by 200 image in an area of 200 by 250 becomes 300 by
    // 250.
    const QSize wanted(std::max(size.width(), image_.width()), std::max(size.height(), image_.height()));
    if (!image_.isNull() && wanted == image_.size())
        return;
    QImage grown(wanted, QImage::Format_RGB32);
    grown.fill(background_);
    if (!image_.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, image_);
    }
    image_ = grown;
}

void DrawingArea::lineTo(QPoint p)
{
    {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(penColor_, penWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.drawLine(penPos_, p);
    }
    // The two end points span only the line's middle, so the rectangle is widened for the pen's
    // thickness and square caps.
    const QRect touched = QRect(penPos_, p).normalized().adjusted(-penWidth_, -penWidth_, penWidth_, penWidth_);
    penPos_ = p;
    update(touched);
}

void DrawingArea::clear()
{
    image_.fill(background_);
    update();
}

QImage DrawingArea::visibleImage() const
{
    return image_.copy(0, 0, width(), height());
}

void DrawingArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), image_, event->rect());
}

void DrawingArea::resizeEvent(QResizeEvent* event)
{
    growTo(event->size());
    QWidget::resizeEvent(event);
}

void DrawingArea::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed(event->position().toPoint());
}

void DrawingArea::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event->position().toPoint());
}

void DrawingArea::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(event->position().toPoint());
}

}  // namespace sketch
