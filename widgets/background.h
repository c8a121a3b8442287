// Long work (reading a large file into a table) done on a worker thread while
// the window stays painted: the calling thread runs a local event loop until
// the work ends, with the wait cursor at once and, when the work takes longer
// than a moment, a modal busy dialog. The call returns only when the work has
// ended, with its whole result, or throws what the work threw.
//
// Nothing the user does can start other work meanwhile: before the dialog
// shows, the local loop leaves user input queued; once it shows, it is modal
// and cannot be closed until the work ends (work that may be aborted aside).
//
// The work must not touch widgets: it runs on a value it owns (a table read
// aside) and hands it back.
#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QWidget;

namespace ui {

// How long the work may run before the busy dialog shows.
inline constexpr int kBusyDialogDelayMs = 500;

// Runs work on a worker thread and returns when it has ended; rethrows the
// work's exception on the calling thread. label is the dialog's text, parent
// the window it is modal over (may be null).
void runAside(QWidget* parent, const QString& label, const std::function<void()>& work,
              int dialogDelayMs = kBusyDialogDelayMs);

// Work that can be asked to stop: the busy dialog has a button captioned
// stopCaption, whose click sets *stop; the work looks at it when it can, and
// the dialog stays until the work has ended, as for any work.
void runAside(QWidget* parent, const QString& label, const std::function<void()>& work, int dialogDelayMs,
              const QString& stopCaption, std::atomic<bool>* stop);

// True while the window waits for work aside (any of the calls here): the
// programs refuse files dropped on them meanwhile, which would start a second
// read inside the first.
bool workRunsAside();

// How many works given up by an Abort still run on their own threads (the
// program's end waits for them).
int abortedWorkRunning();

// The busy dialog's Abort of runAbortable was chosen.
class Aborted : public std::exception {
public:
    const char* what() const noexcept override { return "aborted"; }
};

// Work that gives a value into a job that outlives the call (runAbortable).
class AbortableJob {
public:
    virtual ~AbortableJob() = default;
    virtual void run() = 0;
};
// Runs job as runAbortable says; throws Aborted or what the job threw.
void runAbortableJob(QWidget* parent, const QString& label, const QString& abortCaption,
                     std::shared_ptr<AbortableJob> job, int dialogDelayMs);

// Work the user may give up, such as reading a file: the busy dialog has a
// button captioned abortCaption (closing the dialog or Escape does the same).
// Aborting gives the window back at once: runAbortable throws Aborted, and
// what the work gives, when it ends, is dropped. Work of a reader cannot be
// stopped halfway, so it goes on to its end on its own thread: it must own
// everything it touches (capture by value). The program's end waits for such
// work still running.
template <class Work>
auto runAbortable(QWidget* parent, const QString& label, const QString& abortCaption, Work work,
                  int dialogDelayMs = kBusyDialogDelayMs) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    static_assert(!std::is_void_v<Result>, "runAbortable hands back a value");
    struct Job final : AbortableJob {
        explicit Job(Work w) : work(std::move(w)) {}
        void run() override { result.emplace(work()); }
        Work work;
        std::optional<Result> result;
    };
    auto job = std::make_shared<Job>(std::move(work));
    runAbortableJob(parent, label, abortCaption, job, dialogDelayMs);
    return std::move(*job->result);
}

// The same for work that gives a value: the value is moved back whole.
template <class Work>
auto runInBackground(QWidget* parent, const QString& label, Work&& work,
                     int dialogDelayMs = kBusyDialogDelayMs) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if constexpr (std::is_void_v<Result>) {
        runAside(parent, label, [&work] { work(); }, dialogDelayMs);
    } else {
        std::optional<Result> result;
        runAside(parent, label, [&work, &result] { result.emplace(work()); }, dialogDelayMs);
        return std::move(*result);
    }
}

}  // namespace ui
