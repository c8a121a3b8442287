// The splash screen shown while the analysis program starts: a picture with a
// small picture sliding along its foot, until its 5-second timer has fired.
#pragma once

#include <QWidget>

class QLabel;
class QTimer;

class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;  // the picture, 833 x 262
    QLabel* Image2 = nullptr;  // the sliding picture, 137 x 53
    QTimer* Timer1 = nullptr;  // 1 ms: moves Image2
    QTimer* Timer2 = nullptr;  // 5000 ms: ends the slide

    // Moves Image2 three pixels to the right, back to 0 at 800 or more.
    void Timer1Timer();
    // Disables Timer1.
    void Timer2Timer();
};

extern TForm2* Form2;
