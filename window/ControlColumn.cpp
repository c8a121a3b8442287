#include "window/ControlColumn.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>

ControlColumn::ControlColumn(QWidget* tab, int width) : width_(width)
{
    area_ = new QScrollArea(tab);
    setParent(area_);
    area_->setObjectName(QStringLiteral("ControlColumn"));
    area_->setFrameShape(QFrame::NoFrame);
    area_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("ControlColumnContent"));
    content_->setAutoFillBackground(false);
    int bottom = 0;
    for (QWidget* w : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w == area_ || w->geometry().right() >= width)
            continue;
        // A widget taken from its parent is hidden: kept as it was.
        const bool hidden = w->isHidden();
        const QRect place = w->geometry();
        w->setParent(content_);
        w->setGeometry(place);
        w->setVisible(!hidden);
        bottom = std::max(bottom, place.bottom() + 1);
    }
    content_->resize(width, bottom + 4);
    area_->setWidget(content_);
    area_->setGeometry(0, 0, width, tab->height());
    area_->lower();
}

void ControlColumn::layOut(QSize tab)
{
    int bottom = 0;
    for (const QWidget* w : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden())
            bottom = std::max(bottom, w->geometry().bottom() + 1);
    content_->resize(width_, bottom + 4);
    const bool scrolls = content_->height() > tab.height();
    const int bar = scrolls ? area_->verticalScrollBar()->sizeHint().width() : 0;
    area_->setGeometry(0, 0, width_ + bar, tab.height());
    if (scrolls)
        area_->raise();
}
