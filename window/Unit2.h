// The splash screen shown while the analysis program starts: the shared sliding
// splash with the program's picture and a small picture sliding along its foot,
// until its 5-second timer has fired.
#pragma once

#include "widgets/splash.h"

class TForm2 : public ui::Splash {
    Q_OBJECT
public:
    // Image1: the picture, 833 x 262; Image2: the sliding picture, 137 x 53;
    // Timer1 (1 ms) moves Image2 three pixels to the right, back to 0 at 800
    // or more; Timer2 (5000 ms) ends the slide.
    explicit TForm2(QWidget* parent = nullptr);
};

