// Work done aside behind the modal busy dialog: its button asks the work to
// stop, and the dialog stays until the work has ended.
#include "scripted_dialogs.h"

#include "widgets/background.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>

using testing_support::AbortClicker;

// Work that can be stopped: the busy dialog's button asks it to, and the
// dialog stays until the work has ended.
TEST(WorkAside, TheBusyDialogsButtonAsksTheWorkToStop)
{
    QWidget window;
    window.show();
    AbortClicker clicker;
    std::atomic<bool> stop{false};
    bool sawStop = false;
    ui::runAside(&window, QStringLiteral("Constructing..."),
                 [&] {
                     for (int i = 0; i < 10000 && !stop.load(); ++i)
                         QThread::msleep(1);
                     sawStop = stop.load();
                 },
                 10, QStringLiteral("Abort"), &stop);
    EXPECT_TRUE(clicker.clicked);
    EXPECT_EQ(clicker.caption, "Abort");
    EXPECT_TRUE(clicker.stayed) << "the dialog went before the work ended";
    EXPECT_TRUE(clicker.disabled);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

