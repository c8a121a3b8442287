/*
 * Fills the panel with the stored colour, then lets the frame draw its border on top.
 */
#include "sketch/ColorSwatch.h"

#include <QPainter>

namespace sketch {

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setLineWidth(1);
}

void ColorSwatch::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ColorSwatch::paintEvent(QPaintEvent* event)
{
    {
        // The block ends this painter before QFrame opens its own on the same widget.
        QPainter painter(this);
        painter.fillRect(rect(), color_);
    }
    QFrame::paintEvent(event);
}

}  // namespace sketch
