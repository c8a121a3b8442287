// The pace of an animation: a tick draws the steps due by the time run, a
// pause does not count, and a tick spends no more than its budget.
#include "window/Construction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// An animation of a given number of steps on its own timer and speed bar.
struct Paced {
    ConstructionLock lock;
    QTimer timer;
    QSlider speed{Qt::Horizontal};
    Animation animation{lock, ViewId::Phase};
    int steps = 0;
    int stepMs = 0;  // how long a step takes
    int ends = 0;
    std::vector<int> afterTick;  // the steps drawn after each tick of the timer
    std::vector<qint64> stepTook;  // how long each step took, in ms

    Paced(int interval, int total)
    {
        timer.setTimerType(Qt::PreciseTimer);
        speed.setRange(1, 100);
        speed.setValue(interval);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            animation.tick();
            afterTick.push_back(steps);
        });
        ConstructionScope scope(lock, ViewId::Phase, [] {});
        animation.start(scope, &timer, &speed,
                        [this, total] {
                            QElapsedTimer took;
                            took.start();
                            if (stepMs)
                                QThread::msleep(static_cast<unsigned long>(stepMs));
                            stepTook.push_back(took.elapsed());
                            return ++steps == total;
                        },
                        [this](bool) { ++ends; });
    }
    // Lets the timer tick once; the steps it drew.
    int oneTick()
    {
        const int before = steps;
        const std::size_t ticks = afterTick.size();
        while (afterTick.size() == ticks && animation.running())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return steps - before;
    }
};

}  // namespace

// A tick of the timer draws the steps that are due by the time the animation
// has run, so a tick that comes late does not make it longer; a pause does
// not count, a new speed counts from when it came, and a tick by hand draws
// one step. However many are due, the animation ends on its last step.
TEST(AnimationPace, ATickDrawsTheStepsDueByTheTimeRun)
{
    // The upper bounds follow the time that did pass: a loaded machine
    // sleeps and ticks late, and then more steps are due.
    QElapsedTimer clock;
    clock.start();
    Paced p(5, 1000);
    p.animation.tick();
    p.animation.tick();
    EXPECT_EQ(p.steps, 2) << "ticks by hand";

    QThread::msleep(100);  // the window busy: about 20 steps fall due
    const int late = p.oneTick();
    EXPECT_GE(late, 15);
    EXPECT_LE(late, clock.elapsed() / 5 + 2);

    p.animation.toggle();  // a pause of 100 ms
    EXPECT_TRUE(p.animation.paused());
    QThread::msleep(100);
    QApplication::processEvents();
    clock.restart();
    p.animation.toggle();
    EXPECT_LE(p.oneTick(), clock.elapsed() / 5 + 3) << "the pause counted";

    clock.restart();
    p.speed.setValue(50);  // 50 ms a step from now on
    QThread::msleep(100);
    EXPECT_LE(p.oneTick(), clock.elapsed() / 50 + 4) << "the new speed counted from the start";
    p.speed.setValue(1);

    while (p.animation.running())
        p.oneTick();
    EXPECT_EQ(p.steps, 1000);
    EXPECT_EQ(p.ends, 1);
    EXPECT_FALSE(p.lock.busy());
}

// Steps that are due but slow are left to the next ticks: one tick spends
// about its budget, so the window gets its events in between.
TEST(AnimationPace, ATickSpendsNoMoreThanItsBudget)
{
    Paced p(1, 10000);
    p.stepMs = 4;
    QThread::msleep(300);  // some 300 steps due
    const int before = p.steps;
    const int drawn = p.oneTick();
    ASSERT_GE(drawn, 1);
    // More than one step, unless the first alone spent the budget (a sleep
    // of 4 ms can take that long on a loaded machine).
    if (p.stepTook[static_cast<std::size_t>(before)] < Animation::kTickBudgetMs)
        EXPECT_GE(drawn, 2);
    EXPECT_LE(drawn, Animation::kTickBudgetMs / p.stepMs + 2);
    p.animation.abort();
    EXPECT_EQ(p.ends, 1);
}

