// The column of controls at the left of a chart tab, made to scroll when the
// tab is shorter than its groups (the portraits' time and section groups run
// past the design's height): its widgets keep their places and names, in a
// frameless area that shows a scroll bar only when they do not fit.
#pragma once

#include <QObject>
#include <QSize>

class QScrollArea;
class QWidget;

// Owned by its scrolling area (a child of the tab), so it goes with the tab.
class ControlColumn : public QObject {
public:
    // Takes the widgets of tab that lie left of width (the charts start
    // there) into the scrolling area.
    ControlColumn(QWidget* tab, int width);
    // Fits the area to the tab's height: a scroll bar, over the charts'
    // left edge, only when the controls are taller than the tab.
    void layOut(QSize tab);
    QScrollArea* area() const { return area_; }

private:
    QScrollArea* area_;
    QWidget* content_;
    int width_;
};
