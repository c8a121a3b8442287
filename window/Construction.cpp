#include "window/Construction.h"

#include "charts/chart.h"
#include "core/spline.h"

#include "widgets/errorhandler.h"
#include "window/Languages.h"

#include <QAbstractButton>
#include <QEvent>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

ConstructionLock::ConstructionLock(QObject* parent) : QObject(parent)
{
    setObjectName("ConstructionLock");
}

bool ConstructionLock::acquire(ViewId view)
{
    if (busy())
        return false;
    owner_ = view;
    emit changed();
    return true;
}

void ConstructionLock::release(ViewId view)
{
    if (owner_ != view)
        return;
    owner_.reset();
    emit changed();
}

// ------------------------------------------------------------------ scope

ConstructGate::ConstructGate(QWidget* button, ConstructionLock& lock, std::function<bool()> condition,
                             QObject* parent)
    : QObject(parent), button_(button), lock_(lock), condition_(std::move(condition))
{
    connect(&lock_, &ConstructionLock::changed, this, &ConstructGate::update);
    update();
}

void ConstructGate::setReady(bool ready)
{
    ready_ = ready;
    update();
}

void ConstructGate::update()
{
    button_->setEnabled(ready_ && !lock_.busy() && (!condition_ || condition_()));
}

ConstructionScope::ConstructionScope(ConstructionLock& lock, ViewId view,
                                     std::function<void()> backToIdle)
    : lock_(lock), view_(view), backToIdle_(std::move(backToIdle))
{
    acquired_ = lock_.acquire(view_);
}

ConstructionScope::~ConstructionScope()
{
    if (!acquired_ || handedOver_)
        return;
    if (!idleDone_ && backToIdle_) {
        try {
            backToIdle_();
        } catch (...) {
            // The view's own controls are set as far as they could be; the
            // lock is released below whatever happened.
        }
    }
    lock_.release(view_);
}

// ------------------------------------------------------------------ animation

Animation::Animation(ConstructionLock& lock, ViewId view, QObject* parent)
    : QObject(parent), lock_(lock), view_(view)
{
}

void Animation::start(ConstructionScope& scope, QTimer* timer, QSlider* speed, Step step, End end, Trails trails)
{
    timer_ = timer;
    speed_ = speed;
    step_ = std::move(step);
    end_ = std::move(end);
    trails_ = std::move(trails);
    for (auto [chart, series] : trails_)
        chart->beginIncremental(series);
    running_ = true;
    scope.handOver();
    if (speed_)
        timer_->setInterval(speed_->value());
    timer_->installEventFilter(this);
    fromTimer_ = false;
    steps_ = 0;
    rebase(timer_->interval());
    if (!handStepped_)
        timer_->start();
}

int Animation::msPerStep() const
{
    if (speed_)
        return speed_->value();
    return timer_ ? timer_->interval() : 0;
}

bool Animation::eventFilter(QObject* watched, QEvent* event)
{
    // The timer's own event comes just before its timeout signal.
    if (watched == timer_ && event->type() == QEvent::Timer)
        fromTimer_ = true;
    return QObject::eventFilter(watched, event);
}

void Animation::rebase(int interval)
{
    interval_ = interval;
    stepsAtBase_ = steps_;
    since_.start();
}

bool Animation::timerActive() const
{
    return timer_ && timer_->isActive();
}

void Animation::tick()
{
    if (!running_) {
        if (timer_)
            timer_->stop();
        return;
    }
    const bool fromTimer = std::exchange(fromTimer_, false);
    const int interval = speed_ ? speed_->value() : timer_->interval();
    if (timer_->interval() != interval)
        timer_->setInterval(interval);
    if (interval != interval_)
        rebase(interval);
    qint64 due = 1;
    if (fromTimer && interval_ > 0) {
        const qint64 byTime = stepsAtBase_ + since_.nsecsElapsed() / (qint64(interval_) * 1000000);
        due = std::max<qint64>(1, byTime - steps_);
    }
    QElapsedTimer spent;
    spent.start();
    for (qint64 k = 0; k < due; ++k) {
        bool last = false;
        try {
            last = step_();
        } catch (...) {
            end(false);
            throw;
        }
        ++steps_;
        if (last) {
            end(true);
            return;
        }
        if (!running_ || spent.elapsed() >= kTickBudgetMs)
            return;
    }
}

void Animation::toggle()
{
    if (!running_ || handStepped_)
        return;
    if (timer_->isActive()) {
        timer_->stop();
    } else {
        rebase(interval_);  // the pause does not count
        timer_->start();
    }
}

void Animation::abort()
{
    if (running_)
        end(false);
}

void Animation::end(bool completed)
{
    timer_->stop();
    timer_->removeEventFilter(this);
    fromTimer_ = false;
    running_ = false;
    for (auto [chart, series] : trails_)
        chart->endIncremental();
    trails_.clear();
    const End end = end_;
    try {
        if (end)
            end(completed);
    } catch (...) {
        lock_.release(view_);
        emit finished(completed);
        throw;
    }
    lock_.release(view_);
    emit finished(completed);
}

namespace construction {

int animationSteps(int points, bool perInterval)
{
    if (perInterval)
        return std::max(1, (points + core::kSamplesPerInterval - 1) / core::kSamplesPerInterval);
    return std::max(1, points);
}

namespace {

// The language the error boxes speak now (the window's, through the hook).
lang::Language languageShown()
{
    return ui::russianInterface() ? lang::Language::Russian : lang::Language::English;
}

}  // namespace

QString describe(const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return lang::constructionOutOfMemoryText(languageShown());
    return ui::errorText(e);
}

void report(QWidget* parent, const std::exception& e)
{
    if (dynamic_cast<const std::bad_alloc*>(&e))
        ui::showMessage(parent, describe(e), ui::MessageKind::Error);
    else
        ui::reportError(parent, e);
}

int& busyDialogDelayMs()
{
    static int delay = ui::kBusyDialogDelayMs;
    return delay;
}

void reportUnknown(QWidget* parent)
{
    // An abort asked for in the busy dialog is no error.
    try {
        if (const std::exception_ptr e = std::current_exception())
            std::rethrow_exception(e);
    } catch (const Aborted&) {
        return;
    } catch (...) {
    }
    ui::showMessage(parent, lang::unexpectedErrorText(languageShown()), ui::MessageKind::Error);
}

}  // namespace construction
