// The splash screen's sliding picture and timers, and the empty "Info" window.
#include "window/Unit2.h"
#include "window/Unit3.h"

#include <QLabel>
#include <QTimer>

#include <gtest/gtest.h>

TEST(Splash, DesignOfTheWindowItsPicturesAndTimers)
{
    TForm2 splash;
    EXPECT_EQ(splash.size(), QSize(831, 313));
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(splash.Image1->geometry(), QRect(0, 0, 833, 262));
    EXPECT_EQ(splash.Image2->geometry(), QRect(0, 260, 137, 53));
    EXPECT_FALSE(splash.Image1->pixmap().isNull());
    EXPECT_FALSE(splash.Image2->pixmap().isNull());
    EXPECT_TRUE(splash.Timer1->isActive());
    EXPECT_TRUE(splash.Timer2->isActive());
    EXPECT_EQ(splash.Timer1->interval(), 1);
    EXPECT_EQ(splash.Timer2->interval(), 5000);
}

TEST(Splash, DoesNotStayAboveOtherWindows)
{
    // An error in the file named on the command line is shown while the splash
    // is up; a splash kept above every window would hide that message box, and
    // the program would sit behind its splash waiting for an answer.
    TForm2 splash;
    EXPECT_FALSE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
}

TEST(Splash, PictureSlidesThreePixelsATickAndReturnsAt801)
{
    TForm2 splash;
    splash.Timer1->stop();
    splash.Timer1Timer();
    EXPECT_EQ(splash.Image2->x(), 3);
    splash.Image2->move(798, 260);
    splash.Timer1Timer();
    EXPECT_EQ(splash.Image2->x(), 0);
    splash.Image2->move(795, 260);
    splash.Timer1Timer();
    EXPECT_EQ(splash.Image2->x(), 798);
    EXPECT_EQ(splash.Image2->y(), 260);
}

TEST(Splash, TheFiveSecondTimerEndsTheSlide)
{
    TForm2 splash;
    splash.Timer2Timer();
    EXPECT_FALSE(splash.Timer1->isActive());
}

TEST(InfoWindow, IsAnEmptyToolWindow)
{
    TForm3 info;
    EXPECT_EQ(info.windowTitle(), "Info");
    EXPECT_EQ(info.size(), QSize(270, 220));
    EXPECT_TRUE(info.windowFlags() & Qt::Tool);
    EXPECT_TRUE(info.children().isEmpty());
}
