// One construction at a time: the lock that says which view constructs, the
// scope that returns a view to idle however its construction ends, and the
// animation that draws a curve step by step from a timer.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include "window/Languages.h"
#include "window/View.h"
#include "widgets/background.h"

#include <atomic>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

class Chart;
class LineSeries;
class QSlider;
class QTimer;
class QWidget;

// Which view constructs or animates. While one does, the other views'
// Construct buttons, Open, Open project and the Options dialog's language
// group are disabled; each of them follows changed().
class ConstructionLock : public QObject {
    Q_OBJECT
public:

    explicit ConstructionLock(QObject* parent = nullptr);

    std::optional<ViewId> owner() const { return owner_; }
    bool busy() const { return owner_.has_value(); }
    // Takes the lock for view; false (and nothing changes) when a view holds it.
    bool acquire(ViewId view);
    // Gives the lock back if view holds it.
    void release(ViewId view);

signals:
    void changed();

private:
    std::optional<ViewId> owner_;
};

// A view's Construct button: enabled while the view has a table to draw from
// (setReady), no view constructs, and the view's own condition holds (the
// Graph view: a free slot). It follows the lock by itself; a view calls
// update() when its own condition may have changed.
class ConstructGate : public QObject {
    Q_OBJECT
public:
    ConstructGate(QWidget* button, ConstructionLock& lock, std::function<bool()> condition = {},
                  QObject* parent = nullptr);

    void setReady(bool ready);
    bool ready() const { return ready_; }
    void update();

private:
    QWidget* button_;
    ConstructionLock& lock_;
    std::function<bool()> condition_;
    bool ready_ = false;
};

// A construction from its start to its end. Made at the start of a view's
// Construct, it takes the lock; when it goes out of scope, by return or by an
// exception of any kind, it brings the view back to idle and releases the lock,
// unless the construction went on as an animation (handOver), which then holds
// the lock until it ends.
class ConstructionScope {
public:
    ConstructionScope(ConstructionLock& lock, ViewId view, std::function<void()> backToIdle);
    ~ConstructionScope();
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

    // False when another view constructs: nothing may be done.
    bool acquired() const { return acquired_; }
    // The construction ended well and the view set its own idle state.
    void done() { idleDone_ = true; }
    // An animation has taken over the lock.
    void handOver() { handedOver_ = true; }

private:
    ConstructionLock& lock_;
    ViewId view_;
    std::function<void()> backToIdle_;
    bool acquired_ = false;
    bool idleDone_ = false;
    bool handedOver_ = false;
};

// The animation of one view: its timer paces the steps (the interval read from
// the view's speed track bar at every step), it can be paused, resumed and
// aborted, and however it ends (the last step, an abort, a step that fails)
// the view's end handler runs and the lock is released.
//
// The animation keeps to its time: a tick of its timer draws every step that
// is due by the time it has run (pauses left out, the interval's changes
// counted from when they came), at least one, so a tick that comes late or a
// step that takes long do not add up and n steps take n intervals. A tick
// that does not come from the timer (a caller stepping by hand) draws one
// step.
class Animation : public QObject {
    Q_OBJECT
public:
    // A step draws the next point or points; true when it drew the last.
    using Step = std::function<bool()>;
    // completed: the last step was drawn (false: aborted, or a step failed).
    using End = std::function<void(bool completed)>;

    Animation(ConstructionLock& lock, ViewId view, QObject* parent = nullptr);

    // Starts with the given timer; takes the lock over from scope. Each
    // (chart, series) of trails is drawn incrementally while it runs: a step
    // draws only its new points (Chart::refreshIncremental), and at the end,
    // however it comes, the chart is drawn as usual again.
    using Trails = std::vector<std::pair<Chart*, LineSeries*>>;
    void start(ConstructionScope& scope, QTimer* timer, QSlider* speed, Step step, End end, Trails trails = {});
    bool running() const { return running_; }
    bool paused() const { return running_ && !timerActive(); }
    // The timer's tick: the steps due (see above). A step's error ends the
    // animation as an abort does, then goes on to the caller.
    void tick();
    // The most a tick spends on steps that are due before the window gets its
    // events again; the rest follow at the next tick.
    static constexpr int kTickBudgetMs = 20;
    // Pause and resume: the timer stops or starts again where it stopped.
    void toggle();
    // Ends the animation without its last steps; nothing when none runs.
    void abort();

    // Stepped by hand (an animation saved as a file, frame by frame): its
    // timer does not start, pause and resume do nothing, and each tick() draws
    // one step. Set before the construction starts it; it stays until unset.
    void setHandStepped(bool on) { handStepped_ = on; }
    bool handStepped() const { return handStepped_; }
    // The interval a step takes at the animation's own pace (the view's
    // speed track bar), in ms.
    int msPerStep() const;
    // Steps drawn since it started.
    int stepsTaken() const { return steps_; }

signals:
    void finished(bool completed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool timerActive() const;
    void end(bool completed);
    // Steps are counted from now on at interval ms a step.
    void rebase(int interval);

    ConstructionLock& lock_;
    ViewId view_;
    QTimer* timer_ = nullptr;
    QSlider* speed_ = nullptr;
    Step step_;
    End end_;
    Trails trails_;
    bool running_ = false;
    QElapsedTimer since_;    // running time since the last rebase
    int interval_ = 0;       // ms a step since then
    int stepsAtBase_ = 0;
    int steps_ = 0;
    bool fromTimer_ = false;  // the tick under way comes from the timer
    bool handStepped_ = false;
};

namespace construction {
// The steps an animation of points takes: one a point, or one an interval of
// the spline's samples per interval (the last interval may be short).
int animationSteps(int points, bool perInterval);
// Columns from this many values on are smoothed, and their points made ready,
// aside: on a worker thread, with the window painted meanwhile, the wait
// cursor, and after half a second the busy dialog with its bar.
inline constexpr int kAsideFrom = 50000;
// Runs work (which must not touch widgets) aside when the column has
// kAsideFrom values or more, here otherwise; gives its result, or throws
// what it threw.
// Thrown when the busy dialog's Abort was clicked: the construction stops
// after the work under way and the view returns to idle, without a message.
struct Aborted {};
// How long aside work may run before the busy dialog shows (a test sets less).
int& busyDialogDelayMs();
// Runs work (which must not touch widgets) aside when the column has
// kAsideFrom values or more, here otherwise; gives its result, or throws
// what it threw, or Aborted.
template <class Work>
auto aside(QWidget* window, lang::Language language, int values, Work&& work) -> std::invoke_result_t<Work&>
{
    using Result = std::invoke_result_t<Work&>;
    if (values < kAsideFrom)
        return work();
    std::atomic<bool> stop{false};
    std::optional<std::conditional_t<std::is_void_v<Result>, bool, Result>> result;
    ui::runAside(
        window, lang::busyText(language),
        [&] {
            if constexpr (std::is_void_v<Result>) {
                work();
                result.emplace(true);
            } else {
                result.emplace(work());
            }
        },
        busyDialogDelayMs(), lang::abortText(language), &stop);
    if (stop.load())
        throw Aborted{};
    if constexpr (!std::is_void_v<Result>)
        return std::move(*result);
}

// The readable text of an error: a failed allocation reads as not enough
// memory, never as a type name.
QString describe(const std::exception& e);
// Shows the error over parent through the general error message.
void report(QWidget* parent, const std::exception& e);
// The same for an error that is no std::exception.
void reportUnknown(QWidget* parent);
}  // namespace construction
