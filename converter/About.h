// The converter's About box: the shared box with the converter's picture, name
// and lines, in English only.
#pragma once

#include "widgets/aboutbox.h"

class TAboutBox : public ui::AboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The box's picture: a table with an arrow into a workbook.
    static QPixmap picture();
};

// The program's About box, created at start-up.
