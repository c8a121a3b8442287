/*
 * Shows a frameless picture window, centred on the primary screen, for a set time. With a slider
 * picture, one timer moves it along and a second one ends the movement; without one there are no
 * timers. waitUntilDone() keeps events running until the slide has stopped or the fixed time has
 * passed.
 */
#include "widgets/splash.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace ui {

Splash::Splash(const SplashDesign& design, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      stillMilliseconds_(design.stillMilliseconds),
      slideStep_(design.slideStep),
      slideWrap_(design.slideWrap)
{
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(design.size);
    if (design.background) {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, *design.background);
        setPalette(pal);
        setAutoFillBackground(true);
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area =
            design.centre == SplashDesign::Centre::Screen ? screen->geometry() : screen->availableGeometry();
        // The difference of the centres is the window's top left corner: a 400 by 300 window on a
        // 1920 by 1080 area at the origin goes to (959 - 199, 539 - 149) = (760, 390).
        move(area.center() - rect().center());
    }

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(design.pictureGeometry);
    Image1->setPixmap(design.picture);
    if (!design.slider)
        return;

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(QRect(design.sliderStart, design.slider->size()));
    Image2->setPixmap(*design.slider);
    Image2->setAttribute(Qt::WA_TranslucentBackground);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(design.tickMilliseconds);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(design.slideMilliseconds);
    connect(Timer1, &QTimer::timeout, this, &Splash::Timer1Timer);
    connect(Timer2, &QTimer::timeout, this, &Splash::Timer2Timer);
    Timer1->start();
    Timer2->start();
}

void Splash::Timer1Timer()
{
    if (!Image2)
        return;
    int x = Image2->x() + slideStep_;
    // With a step of 5 and a wrap of 300, the slider goes from 295 straight to 0 and is not drawn
    // at 300.
    if (x >= slideWrap_)
        x = 0;
    Image2->move(x, Image2->y());
}

void Splash::Timer2Timer()
{
    if (Timer1)
        Timer1->stop();
}

void Splash::waitUntilDone()
{
    // Timer2's timeout stops Timer1 and so ends this loop; sleeping until an event comes avoids a
    // busy loop. If the slide is already over, it returns at once.
    if (Timer1) {
        while (Timer1->isActive())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return;
    }
    QEventLoop wait;
    QTimer::singleShot(stillMilliseconds_, &wait, &QEventLoop::quit);
    wait.exec();
}

}  // namespace ui
