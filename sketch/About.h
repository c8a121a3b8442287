// Skorvel's About box: the shared box with Skorvel's picture, name and lines,
// in English only.
#pragma once

#include "widgets/aboutbox.h"

class TAboutBox : public ui::AboutBox {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

// The program's About box, created at start-up.
