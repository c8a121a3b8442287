#include "sketch/PictureView.h"

#include <QMouseEvent>
#include <QPainter>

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

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (image_.rect().contains(pos))
        emit pixelPressed(pos);
}

}  // namespace sketch
