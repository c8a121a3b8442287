// The About box of the analysis program: the shared box with its picture, the
// product name, four credit lines, the web site and the e-mail. The caption and
// the six lines follow the interface language (the language table finds them by
// object name); the name and "OK" never change.
#pragma once

#include "widgets/aboutbox.h"

class TAboutBox : public ui::AboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The six lines, in their order on the box.
    QLabel* Lab10 = nullptr;  // four credit lines
    QLabel* Label2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label3 = nullptr;  // web site
    QLabel* Label4 = nullptr;  // e-mail

    // The box's picture: a phase portrait spiralling over a measured curve.
    static QPixmap picture();
};
