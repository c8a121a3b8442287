// The converter's splash screen: the shared still splash, a borderless picture
// centred on the screen, shown while the program starts.
#pragma once

#include "widgets/splash.h"

// How long the splash stays on screen at start-up.
inline constexpr int kSplashMilliseconds = 3000;

class TForm2 : public ui::Splash {
    Q_OBJECT
public:
    // Image1: the picture, 839 x 270, in a client area of 837 x 269.
    explicit TForm2(QWidget* parent = nullptr);

    // The splash picture, 839 x 270.
    static QPixmap picture();
};
