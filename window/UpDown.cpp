#include "window/UpDown.h"

#include <QToolButton>

#include <algorithm>

UpDown::UpDown(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    up_ = new QToolButton(this);
    down_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(up_, &QToolButton::pressed, this, &UpDown::stepUp);
    connect(down_, &QToolButton::pressed, this, &UpDown::stepDown);
    resize(17, 24);
}

void UpDown::setRange(int min, int max)
{
    min_ = min;
    max_ = std::max(min, max);
    setPosition(position_);
}

void UpDown::setPosition(int position)
{
    const int p = std::clamp(position, min_, max_);
    if (p == position_)
        return;
    position_ = p;
    emit changed(p);
}

void UpDown::stepUp()
{
    setPosition(position_ + 1);
    emit mouseDown();
}

void UpDown::stepDown()
{
    setPosition(position_ - 1);
    emit mouseDown();
}

void UpDown::resizeEvent(QResizeEvent*)
{
    const int h = height() / 2;
    up_->setGeometry(0, 0, width(), h);
    down_->setGeometry(0, h, width(), height() - h);
}
