// The splash screen a program shows while it starts: a borderless picture
// centred on the screen. A still splash stays for a fixed time; a sliding one
// carries a small second picture that a fast timer moves along its foot until
// a slower timer ends the slide.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

namespace ui {

struct SplashDesign {
    QSize size;  // client area, fixed
    QPixmap picture;
    QRect pictureGeometry;
    std::optional<QColor> background;  // none: the platform's window colour
    // Centred on the whole screen, or on its part free of panels.
    enum class Centre { Screen, WorkArea } centre = Centre::WorkArea;

    // A still splash: how long waitUntilDone keeps it up.
    int stillMilliseconds = 0;

    // A sliding splash: the small picture, where it starts, and its timers.
    std::optional<QPixmap> slider;
    QPoint sliderStart;
    int slideStep = 3;    // pixels a tick, to the right
    int slideWrap = 800;  // at or past this left edge it goes back to 0
    int tickMilliseconds = 1;
    int slideMilliseconds = 5000;
};

class Splash : public QWidget {
    Q_OBJECT
public:
    explicit Splash(const SplashDesign& design, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;  // the picture
    // A sliding splash only (null otherwise): the small picture, the tick
    // that moves it and the timer that ends the slide; both run from creation.
    QLabel* Image2 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // Moves Image2 one step to the right, back to 0 at the wrap edge or past it.
    void Timer1Timer();
    // Ends the slide: stops Timer1.
    void Timer2Timer();

    // Keeps the splash up while handling events, so that it is painted and its
    // timers run: a sliding splash until its slide has ended (at once if it
    // already has), a still one for its time from now.
    void waitUntilDone();

private:
    int stillMilliseconds_ = 0;
    int slideStep_ = 0;
    int slideWrap_ = 0;
};

}  // namespace ui
