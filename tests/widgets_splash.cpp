// The shared splash screen: a still one and a sliding one, built from a design.
#include "widgets/splash.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

QPixmap filled(QSize size, QColor colour)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

ui::SplashDesign still()
{
    ui::SplashDesign d;
    d.size = QSize(300, 120);
    // The picture is 2 px wider and 1 px higher than the splash, so the checks can tell the
    // picture's geometry from the window's size.
    d.picture = filled(QSize(302, 121), Qt::blue);
    d.pictureGeometry = QRect(0, 0, 302, 121);
    d.stillMilliseconds = 40;
    return d;
}

// Extends the still design with a slider. With a step of 5 and a wrap at 100, one round takes 20
// ticks.
ui::SplashDesign sliding()
{
    ui::SplashDesign d = still();
    d.size = QSize(300, 150);
    d.background = QColor(224, 242, 254);
    d.slider = filled(QSize(40, 20), Qt::red);
    d.sliderStart = QPoint(0, 125);
    d.slideStep = 5;
    d.slideWrap = 100;
    d.tickMilliseconds = 1;
    d.slideMilliseconds = 60;
    return d;
}

TEST(SharedSplash, AStillSplashIsABorderlessPictureWithoutTimers)
{
    ui::Splash splash(still());
    EXPECT_EQ(splash.objectName(), "Form2");
    EXPECT_EQ(splash.size(), QSize(300, 120));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.windowType(), Qt::SplashScreen);
    // A message box shown during start-up must not be hidden behind it.
    EXPECT_FALSE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
    ASSERT_NE(splash.Image1, nullptr);
    EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 302, 121));
    EXPECT_FALSE(splash.Image1->pixmap().isNull());
    EXPECT_FALSE(splash.autoFillBackground());
    EXPECT_EQ(splash.Image2, nullptr);
    EXPECT_EQ(splash.Timer1, nullptr);
    EXPECT_EQ(splash.Timer2, nullptr);
    // The search covers all descendants, so a timer without a public member would be found as
    // well.
    EXPECT_TRUE(splash.findChildren<QTimer*>().isEmpty());
    // The timer handlers do nothing on a still splash.
    splash.Timer1Timer();
    splash.Timer2Timer();
}

TEST(SharedSplash, ASlidingSplashStartsItsTimersAtCreation)
{
    ui::Splash splash(sliding());
    EXPECT_TRUE(splash.autoFillBackground());
    EXPECT_EQ(splash.palette().color(QPalette::Window), QColor(224, 242, 254));
    ASSERT_NE(splash.Image2, nullptr);
    EXPECT_EQ(splash.Image2->geometry(), QRect(0, 125, 40, 20));
    EXPECT_TRUE(splash.Image2->testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_NE(splash.Timer1, nullptr);
    ASSERT_NE(splash.Timer2, nullptr);
    EXPECT_EQ(splash.Timer1->objectName(), "Timer1");
    EXPECT_EQ(splash.Timer2->objectName(), "Timer2");
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_TRUE(splash.Timer2->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 1);
    EXPECT_EQ(splash.Timer2->interval(), 60);
}

TEST(SharedSplash, EachTickMovesTheSliderOneStepAndWrapsAtTheEdge)
{
    ui::Splash splash(sliding());
    // Both timers are stopped so that only the direct calls below move the slider.
    splash.Timer1->stop();
    splash.Timer2->stop();
    struct Case {
        int from;
        // The wrap applies to the new position: 94 + 5 = 99 stays, while 95 + 5 = 100 reaches the
        // limit and goes back to 0. A start beyond the limit, such as 120, returns to 0 too.
        int to;
    } cases[] = {{0, 5}, {90, 95}, {94, 99}, {95, 0}, {99, 0}, {120, 0}};
    for (const Case& c : cases) {
        splash.Image2->move(c.from, 125);
        splash.Timer1Timer();
        EXPECT_EQ(splash.Image2->pos(), QPoint(c.to, 125)) << "from " << c.from;
    }
}

TEST(SharedSplash, WaitingEndsWhenTheSlideHasEnded)
{
    // The slide's time runs from the splash's making, where its timers
    // start: the clock starts before it (a clock started after showing it
    // misses the time the showing took, long under a sanitizer).
    QElapsedTimer clock;
    clock.start();
    ui::Splash splash(sliding());
    QSignalSpy ticks(splash.Timer1, &QTimer::timeout);
    splash.show();
    splash.waitUntilDone();
    EXPECT_FALSE(splash.Timer1->isActive());
    // The slide ran while waiting: the picture moved 5 px a tick, back to 0 on
    // reaching 100 (how many ticks fit depends on the machine's load), and the
    // wait lasted at least the slide's time (less what a coarse timer may
    // fire early).
    ASSERT_GE(ticks.count(), 1);
    EXPECT_EQ(splash.Image2->x(), 5 * (ticks.count() % 20));
    EXPECT_GE(clock.elapsed(), 60 - 5);
}

TEST(SharedSplash, AStillSplashIsKeptUpForItsTime)
{
    ui::Splash splash(still());
    splash.show();
    QElapsedTimer clock;
    clock.start();
    splash.waitUntilDone();
    EXPECT_GE(clock.elapsed(), 40 - 5);
    // Waiting only holds the caller up. It doesn't hide the splash, so taking it down remains the
    // caller's task.
    EXPECT_TRUE(splash.isVisible());
}

}  // namespace
