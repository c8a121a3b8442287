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
#include <thread>

namespace ui {

namespace {

// Keeps the busy dialog up until the work ends: neither its title bar's close
// button nor Escape takes it away (which would give the window back to the
// user while the work still runs).
class KeepOpen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return true;
        return QObject::eventFilter(watched, event);
    }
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

void runAside(QWidget* parent, const QString& label, const std::function<void()>& work, int dialogDelayMs,
              const QString& stopCaption, std::atomic<bool>* stop)
{
    const BusyCursor busy;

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

}  // namespace ui
