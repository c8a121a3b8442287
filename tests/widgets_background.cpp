// Long work done aside: on a worker thread, with the window's events going on,
// its result or its error handed back to the caller, and a busy dialog that
// cannot be closed while the work runs.
#include "widgets/background.h"

#include "io/datatable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits on the worker until done holds, for at most a few seconds (a loop
// that does not run would otherwise hang the test): true when it held.
template <class Done>
bool waitFor(Done done)
{
    // The steady clock doesn't jump when the system time is changed, so the limit holds.
    const auto until = std::chrono::steady_clock::now() + 5s;
    // The condition is tested before the deadline, so it is evaluated at least once, and a timeout
    // is reported only after it has failed again.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(WorkAside, RunsOnAnotherThreadAndHandsBackTheWholeResult)
{
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id worker;
    // The work writes to locals of this test by reference. That holds only because the call
    // returns after the work has ended.
    io::DataTable table = ui::runInBackground(nullptr, QStringLiteral("Loading"), [&] {
        worker = std::this_thread::get_id();
        io::DataTable t;
        t.setColCount(3);
        t.setRowCount(200000);
        // Each cell gets its own number, row * 3 + column, so a lost, swapped or shifted cell
        // shows. Column 1 of row 100000, for example, holds 300001. The column comes first in
        // setCell and cell.
        for (int r = 0; r < t.rowCount(); ++r)
            for (int c = 0; c < 3; ++c)
                t.setCell(c, r, std::to_string(r * 3 + c));
        return t;
    });
    // A default thread id stands for no thread, so this fails if the work never ran.
    EXPECT_NE(worker, std::thread::id());
    EXPECT_NE(worker, gui);
    ASSERT_EQ(table.colCount(), 3);
    ASSERT_EQ(table.rowCount(), 200000);
    EXPECT_EQ(table.cell(0, 0), "0");
    EXPECT_EQ(table.cell(1, 100000), std::to_string(100000 * 3 + 1));
    EXPECT_EQ(table.cell(2, 199999), std::to_string(199999 * 3 + 2));

    int calls = 0;
    // Work that returns nothing must be accepted too, and must run exactly once.
    ui::runInBackground(nullptr, QString(), [&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(WorkAside, TheCallingThreadKeepsProcessingEventsWithTheWaitCursor)
{
    // The work ends only after the caller's timer has fired several times:
    // with the caller blocked it would wait in vain.
    std::atomic<int> ticks{0};
    bool waitCursor = true;
    QTimer timer;
    // The timer belongs to the calling thread, so its handler runs only while that thread
    // processes events. The counter is atomic because the worker reads it; the cursor flag stays
    // on the calling thread and needs no such care.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        const QCursor* cursor = QApplication::overrideCursor();
        // Once false, the flag stays false, so a single tick without the wait cursor fails the
        // test.
        waitCursor = waitCursor && cursor && cursor->shape() == Qt::WaitCursor;
    });
    timer.start(5);
    const bool sawTicks = ui::runInBackground(nullptr, QString(), [&] { return waitFor([&] { return ticks >= 5; }); });
    timer.stop();
    EXPECT_TRUE(sawTicks);
    EXPECT_GE(ticks.load(), 5);
    EXPECT_TRUE(waitCursor);
    // The override cursors form a stack; null means that the one set for the work was taken off
    // again.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // The same while the busy dialog shows.
    ticks = 0;
    timer.start(5);
    // Forty ticks of 5 ms take about 200 ms, far longer than the 20 passed as the last argument,
    // so the work goes on well after the dialog has come up.
    const bool sawTicksLater = ui::runInBackground(
        nullptr, QString(), [&] { return waitFor([&] { return ticks >= 40; }); }, 20);
    timer.stop();
    EXPECT_TRUE(sawTicksLater);
}

TEST(WorkAside, AnErrorOfTheWorkReachesTheCallerWithItsMessage)
{
    try {
        // The return type is spelled out because a body that only throws would be deduced as void,
        // and this case covers work that should have returned a value.
        ui::runInBackground(nullptr, QString(), []() -> int { throw std::runtime_error("data.csv: a quote is never closed"); });
        ADD_FAILURE() << "no error came back";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "data.csv: a quote is never closed");
    }
    EXPECT_THROW(ui::runAside(nullptr, QString(), [] { throw std::bad_alloc(); }), std::bad_alloc);
    // An int is no std::exception, so the error has to cross the threads with its own type and not
    // just as a message.
    EXPECT_THROW(ui::runAside(nullptr, QString(), [] { throw 7; }), int);
    // The cursor and the dialog must be cleared away on the error path as well.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(WorkAside, ALongWorkShowsAModalBusyDialogThatStaysUntilTheEnd)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Owner"));
    window.show();

    std::atomic<bool> release{false};
    QString seenTitle, seenLabel;
    bool seenModal = false, stayedAfterClose = false, stayedAfterEscape = false;
    int seenMaximum = -1;
    // Like the flags above, it starts at the failing value, so the checks can't pass when the
    // handler never met a dialog.
    bool hasCancel = true;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // After the release, further ticks must leave the dialog alone, as the work is ending and
        // the recorded values are complete.
        if (!dialog || release)
            return;
        seenTitle = dialog->windowTitle();
        seenLabel = dialog->labelText();
        seenModal = dialog->isModal() && dialog->parentWidget() == &window;
        seenMaximum = dialog->maximum();
        hasCancel = !dialog->findChildren<QAbstractButton*>().isEmpty();
        dialog->close();
        stayedAfterClose = dialog->isVisible();
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the next line already sees its effect.
        // It doesn't take ownership, which is why the event can live on the stack.
        QApplication::sendEvent(dialog, &escape);
        stayedAfterEscape = dialog->isVisible();
        release = true;
    });
    poll.start(5);
    // The work lasts until the handler has made its checks, so the dialog can't vanish halfway
    // through them. If no dialog appears, the wait gives up after 5 seconds and returns false.
    const bool released =
        ui::runInBackground(&window, QStringLiteral("Reading big.csv"), [&] { return waitFor([&] { return release.load(); }); }, 30);
    poll.stop();

    EXPECT_TRUE(released) << "no busy dialog showed";
    EXPECT_TRUE(seenModal);
    EXPECT_EQ(seenTitle, "Owner");
    EXPECT_EQ(seenLabel, "Reading big.csv");
    EXPECT_EQ(seenMaximum, 0) << "a busy indicator, not a percentage";
    EXPECT_FALSE(hasCancel);
    EXPECT_TRUE(stayedAfterClose);
    EXPECT_TRUE(stayedAfterEscape);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The dialog must be destroyed, not just hidden, or each long work would leave another child
    // in the window.
    EXPECT_TRUE(window.findChildren<QProgressDialog*>().isEmpty());
}

TEST(WorkAside, AShortWorkShowsNoDialog)
{
    QWidget window;
    window.show();
    std::atomic<int> ticks{0};
    bool dialogSeen = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // The children are searched too, so a dialog that was created but not yet shown also
        // counts as seen.
        dialogSeen = dialogSeen || QApplication::activeModalWidget() || !window.findChildren<QProgressDialog*>().isEmpty();
    });
    timer.start(2);
    // Ten ticks of 2 ms take roughly 20 ms, far below the 5000 given for the dialog.
    EXPECT_TRUE(ui::runInBackground(&window, QString(), [&] { return waitFor([&] { return ticks >= 10; }); }, 5000));
    timer.stop();
    EXPECT_FALSE(dialogSeen);
}

// Work that may be aborted (a file being read): its dialog has the button,
// and the button, the dialog's close button and Escape each give the window
// back at once, while the work runs on to its end and what it gives is
// dropped. Without an abort its value comes back as usual.
TEST(WorkAside, AbortGivesTheWindowBackAtOnceAndDropsWhatTheWorkGives)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("Owner"));
    window.show();
    enum class How { Button, Close, Escape };
    for (const How how : {How::Button, How::Close, How::Escape}) {
        SCOPED_TRACE(static_cast<int>(how));
        auto release = std::make_shared<std::atomic<bool>>(false);
        auto ended = std::make_shared<std::atomic<bool>>(false);
        QString caption;
        bool asideMeanwhile = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            asideMeanwhile = ui::workRunsAside();
            const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
            caption = buttons.isEmpty() ? QString() : buttons.front()->text();
            if (how == How::Button && !buttons.isEmpty()) {
                buttons.front()->click();
            } else if (how == How::Close) {
                dialog->close();
            } else {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(dialog, &escape);
            }
        });
        poll.start(5);
        bool aborted = false;
        try {
            ui::runAbortable(
                &window, QStringLiteral("Reading big.csv"), QStringLiteral("Abort"),
                [release, ended] {
                    // Owns what it touches: it outlives the call.
                    while (!release->load())
                        std::this_thread::sleep_for(1ms);
                    ended->store(true);
                    return std::string("late");
                },
                20);
        } catch (const ui::Aborted&) {
            aborted = true;
        }
        poll.stop();
        EXPECT_TRUE(aborted);
        EXPECT_EQ(caption, "Abort");
        EXPECT_TRUE(asideMeanwhile);
        EXPECT_FALSE(ui::workRunsAside());
        EXPECT_FALSE(ended->load()) << "the call waited for the work";
        EXPECT_EQ(ui::abortedWorkRunning(), 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The work runs on to its end; its result goes nowhere.
        release->store(true);
        EXPECT_TRUE(waitFor([&] { return ui::abortedWorkRunning() == 0; }));
        EXPECT_TRUE(ended->load());
        QApplication::processEvents();
    }
    // Not aborted: the value, or the error.
    EXPECT_EQ(ui::runAbortable(&window, QString(), QStringLiteral("Abort"), [] { return 42; }), 42);
    EXPECT_THROW(ui::runAbortable(&window, QString(), QStringLiteral("Abort"),
                                  []() -> int { throw std::runtime_error("unreadable"); }),
                 std::runtime_error);
    EXPECT_FALSE(ui::workRunsAside());
}

}  // namespace
