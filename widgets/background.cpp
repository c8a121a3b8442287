#include "widgets/background.h"

#include "widgets/busycursor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QObject>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ui {

namespace {

// Keeps the busy dialog up until the work ends: neither its title bar's close
// button nor Escape takes it away (which would give the window back to the
// user while the work still runs). For work that may be aborted, both ask
// for the abort instead (onClose).
class KeepOpen : public QObject {
public:
    explicit KeepOpen(std::function<void()> onClose = {}) : onClose_(std::move(onClose)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool escape =
            event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        if (event->type() == QEvent::Close || escape) {
            event->ignore();
            if (onClose_)
                onClose_();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> onClose_;
};

// Works the window waits for, counted on its thread.
int waitedFor = 0;
class Waiting {
public:
    Waiting() { ++waitedFor; }
    ~Waiting() { --waitedFor; }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};

// What an aborted job's thread and the window share: the window gives up
// the notifier under the lock, so the thread never posts to a notifier gone.
struct Handoff {
    std::mutex mutex;
    QObject* notifier = nullptr;
    std::exception_ptr failure;
    std::atomic<bool> done{false};
};

// Threads of aborted work still running; the program's end waits for them,
// as it waits for any work aside, so that none runs on while the process
// takes itself down.
class AbortedThreads {
public:
    static AbortedThreads& all()
    {
        static AbortedThreads threads;
        return threads;
    }
    void keep(std::thread thread, std::shared_ptr<Handoff> handoff)
    {
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < kept_.size();) {
                if (kept_[i].second->done) {
                    ended.push_back(std::move(kept_[i].first));
                    kept_.erase(kept_.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
            kept_.emplace_back(std::move(thread), std::move(handoff));
        }
        for (std::thread& t : ended)
            t.join();
    }
    int running()
    {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& kept : kept_)
            n += !kept.second->done;
        return n;
    }
    ~AbortedThreads()
    {
        for (auto& [thread, handoff] : kept_)
            if (thread.joinable())
                thread.join();
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::thread, std::shared_ptr<Handoff>>> kept_;
};

// Joins the worker however the waiting ends.
class Joined {
public:
    explicit Joined(std::thread& thread) : thread_(thread) {}
    ~Joined()
    {
        if (thread_.joinable())
            thread_.join();
    }
    Joined(const Joined&) = delete;
    Joined& operator=(const Joined&) = delete;

private:
    std::thread& thread_;
};

}  // namespace

void runAside(QWidget* parent, const QString& label, const std::function<void()>& work, int dialogDelayMs)
{
    runAside(parent, label, work, dialogDelayMs, QString(), nullptr);
}

bool workRunsAside()
{
    return waitedFor > 0;
}

int abortedWorkRunning()
{
    return AbortedThreads::all().running();
}

void runAside(QWidget* parent, const QString& label, const std::function<void()>& work, int dialogDelayMs,
              const QString& stopCaption, std::atomic<bool>* stop)
{
    const BusyCursor busy;
    const Waiting counted;

    // Set on this thread only, by the worker's end posted to notifier.
    bool finished = false;
    QEventLoop* waiting = nullptr;
    std::exception_ptr failure;
    // Declared after what its posted call touches, so that it goes first and
    // takes a call still queued with it.
    QObject notifier;

    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &notifier,
            [&finished, &waiting] {
                finished = true;
                if (waiting)
                    waiting->quit();
            },
            Qt::QueuedConnection);
    });
    {
        const Joined joined(worker);

        // A short work ends here, without a dialog. Input that comes meanwhile
        // waits in the queue.
        {
            QEventLoop first;
            QTimer delay;
            delay.setSingleShot(true);
            QObject::connect(&delay, &QTimer::timeout, &first, &QEventLoop::quit);
            delay.start(dialogDelayMs);
            waiting = &first;
            if (!finished)
                first.exec(QEventLoop::ExcludeUserInputEvents);
            waiting = nullptr;
        }

        // A long one shows that it goes on; the modal dialog keeps input away
        // from every other window.
        if (!finished) {
            QProgressDialog dialog(label, stop ? stopCaption : QString(), 0, 0, parent);
            if (stop) {
                // The button asks the work to stop; the dialog stays until it has.
                QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, &QProgressDialog::cancel);
                QObject::disconnect(&dialog, SIGNAL(canceled()), &dialog, SLOT(cancel()));
                QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&dialog, stop] {
                    stop->store(true);
                    for (QPushButton* b : dialog.findChildren<QPushButton*>())
                        b->setEnabled(false);
                });
            }
            dialog.setObjectName(QStringLiteral("BusyDialog"));
            dialog.setWindowTitle(parent ? parent->window()->windowTitle() : QCoreApplication::applicationName());
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.setMinimumDuration(0);
            dialog.setAutoClose(false);
            dialog.setAutoReset(false);
            KeepOpen keepOpen;
            dialog.installEventFilter(&keepOpen);
            dialog.show();
            QEventLoop second;
            waiting = &second;
            // Returns at the work's end, or at once when the application
            // quits, in which case the join below waits for the work.
            if (!finished)
                second.exec();
            waiting = nullptr;
            dialog.removeEventFilter(&keepOpen);
            dialog.hide();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

void runAbortableJob(QWidget* parent, const QString& label, const QString& abortCaption,
                     std::shared_ptr<AbortableJob> job, int dialogDelayMs)
{
    const BusyCursor busy;
    const Waiting counted;

    // Set on this thread only: by the job's end posted to notifier, and by Abort.
    bool finished = false, aborted = false;
    QEventLoop* waiting = nullptr;
    auto handoff = std::make_shared<Handoff>();
    QObject notifier;
    handoff->notifier = &notifier;

    std::thread worker([handoff, job, &finished, &waiting] {
        std::exception_ptr failure;
        try {
            job->run();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard lock(handoff->mutex);
        handoff->failure = failure;
        handoff->done = true;
        // Once the window has given up, finished and waiting are gone with it.
        if (handoff->notifier)
            QMetaObject::invokeMethod(
                handoff->notifier,
                [&finished, &waiting] {
                    finished = true;
                    if (waiting)
                        waiting->quit();
                },
                Qt::QueuedConnection);
    });
    auto giveUp = [&] {
        {
            std::lock_guard lock(handoff->mutex);
            handoff->notifier = nullptr;
        }
        AbortedThreads::all().keep(std::move(worker), handoff);
    };

    try {
        {
            QEventLoop first;
            QTimer delay;
            delay.setSingleShot(true);
            QObject::connect(&delay, &QTimer::timeout, &first, &QEventLoop::quit);
            delay.start(dialogDelayMs);
            waiting = &first;
            if (!finished)
                first.exec(QEventLoop::ExcludeUserInputEvents);
            waiting = nullptr;
        }
        if (!finished) {
            QProgressDialog dialog(label, abortCaption, 0, 0, parent);
            auto abort = [&] {
                aborted = true;
                if (waiting)
                    waiting->quit();
            };
            QObject::disconnect(&dialog, &QProgressDialog::canceled, &dialog, &QProgressDialog::cancel);
            QObject::disconnect(&dialog, SIGNAL(canceled()), &dialog, SLOT(cancel()));
            QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, abort);
            dialog.setObjectName(QStringLiteral("BusyDialog"));
            dialog.setWindowTitle(parent ? parent->window()->windowTitle() : QCoreApplication::applicationName());
            dialog.setWindowModality(Qt::ApplicationModal);
            dialog.setMinimumDuration(0);
            dialog.setAutoClose(false);
            dialog.setAutoReset(false);
            KeepOpen keepOpen(abort);
            dialog.installEventFilter(&keepOpen);
            dialog.show();
            QEventLoop second;
            waiting = &second;
            // Returns at the job's end, at Abort, or at once when the
            // application quits (then the join below waits for the job).
            if (!finished && !aborted)
                second.exec();
            waiting = nullptr;
            dialog.removeEventFilter(&keepOpen);
            dialog.hide();
        }
    } catch (...) {
        giveUp();
        throw;
    }
    if (aborted && !finished) {
        giveUp();
        throw Aborted();
    }
    worker.join();
    if (handoff->failure)
        std::rethrow_exception(handoff->failure);
}

}  // namespace ui
