// A wait cursor for work that holds the window for a while (loading or saving
// a large table), restored however the work ends.
#pragma once

#include <QApplication>
#include <QCursor>

namespace ui {

class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace ui
