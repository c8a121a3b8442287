// The converter's splash screen: a borderless picture centred on the screen,
// shown while the program starts.
#pragma once

#include <QWidget>

class QLabel;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;

    // The splash picture, 839 x 270.
    static QPixmap picture();
};

// How long the splash stays on screen at start-up.
inline constexpr int kSplashMilliseconds = 3000;
