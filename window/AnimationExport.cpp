#include "window/AnimationExport.h"

#include "window/Construction.h"
#include "charts/chart.h"
#include "encoders/pipeline.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>

namespace animation {

int frameCount(double durationS, int fps)
{
    const double frames = std::round(std::max(0.0, durationS) * fps);
    return frames < 1 ? 1 : frames > 1e9 ? 1000000000 : static_cast<int>(frames);
}

int stepsAtFrame(int k, int frames, int steps)
{
    if (frames <= 0 || k >= frames)
        return steps;
    return static_cast<int>(static_cast<long long>(k) * steps / frames);
}

long long frameEndMs(int k, int fps)
{
    return (static_cast<long long>(k) * 1000 * 2 + fps) / (2LL * fps);
}

Export::Export(View& view, QList<CurveRecord> records, Request request, QObject* parent)
    : QObject(parent), view_(&view), records_(std::move(records)), request_(std::move(request))
{
    charts_ = request_.charts.isEmpty() ? view.charts() : request_.charts;
    geometry_ = request_.geometry;
    const QSize pixels = encoders::frameSize(request_.format, geometry_.pixels);
    if (pixels != geometry_.pixels) {
        // One more pixel on an odd side, laid out in proportion.
        geometry_.layout = QSize(std::max(1, int(std::lround(pixels.width() / geometry_.scaleX()))),
                                 std::max(1, int(std::lround(pixels.height() / geometry_.scaleY()))));
        geometry_.pixels = pixels;
    }
}

Export::~Export()
{
    pipeline_.reset();  // the worker is stopped and gone before anything else
    if (Animation* a = animation())
        a->setHandStepped(false);
}

Animation* Export::animation() const
{
    return view_ ? view_->animation() : nullptr;
}

int Export::framesEncoded() const
{
    return pipeline_ ? pipeline_->encoded() : 0;
}

void Export::start()
{
    if (outcome_ != Outcome::NotStarted)
        return;
    outcome_ = Outcome::Running;
    if (records_.isEmpty() || !view_) {
        end(Outcome::Failed, lang::nothingToAnimateText(request_.language));
        return;
    }
    Animation* anim = animation();
    try {
        view_->clearForTable();
        for (qsizetype k = 0; k + 1 < records_.size(); ++k)
            view_->construct(records_[k]);
        anim->setHandStepped(true);
        view_->constructAnimated(records_.back());
    } catch (...) {
        anim->setHandStepped(false);
        end(Outcome::Failed, QString());
        throw;  // the construction's own error, reported by the caller
    }
    if (!anim->running()) {
        // The view said why (a column without a number, say).
        anim->setHandStepped(false);
        end(Outcome::Failed);
        return;
    }
    steps_ = view_->animationSteps();
    durationS_ = request_.seconds ? *request_.seconds : steps_ * double(anim->msPerStep()) / 1000.0;
    const int fps = encoders::cappedFps(request_.format, request_.fps);
    request_.fps = fps;
    const double frames = std::round(std::max(0.0, durationS_) * fps);
    if (frames > kMaxFrames) {
        finishAnimation();
        end(Outcome::Failed, lang::tooManyFramesText(request_.language, frames, durationS_, fps, kMaxFrames));
        return;
    }
    frames_ = frameCount(durationS_, fps);
    try {
        pipeline_ = std::make_unique<encoders::Pipeline>(
            encoders::makeEncoder(request_.format), geometry_.pixels, fps, request_.fileName, 3,
            [this] { QMetaObject::invokeMethod(this, [this] { encoded(); }, Qt::QueuedConnection); });
    } catch (const std::exception& e) {
        finishAnimation();
        end(Outcome::Failed, QString::fromUtf8(e.what()));
        return;
    }
    emit progress(0, frames_);
    schedule();
}

void Export::schedule()
{
    if (scheduled_ || outcome_ != Outcome::Running)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        slice();
    });
}

void Export::slice()
{
    if (outcome_ != Outcome::Running || closed_)
        return;
    QElapsedTimer spent;
    spent.start();
    struct Longest {
        QElapsedTimer& spent;
        qint64& longest;
        ~Longest() { longest = std::max(longest, spent.elapsed()); }
    } longest{spent, longestSliceMs_};
    Animation* anim = animation();
    try {
        while (spent.elapsed() < kSliceMs) {
            if (pipeline_->ended()) {
                encoded();
                return;
            }
            if (pending_) {
                const long long delay = frameEndMs(drawn_ + 1, request_.fps) - frameEndMs(drawn_, request_.fps);
                if (!pipeline_->offer(*pending_, static_cast<int>(delay))) {
                    waiting_ = true;  // encoded() comes back when it took one
                    return;
                }
                pending_.reset();
                ++drawn_;
            }
            if (drawn_ >= frames_) {
                closed_ = true;
                pipeline_->close();
                return;
            }
            const int frame = drawn_ + 1;
            const int due = stepsAtFrame(frame, frames_, steps_);
            while (anim && anim->running() && anim->stepsTaken() < due && spent.elapsed() < kSliceMs)
                anim->tick();
            if (anim && anim->running() && anim->stepsTaken() < due)
                break;  // the rest of the steps in the next slice
            // The last frame is the construction ended, whatever its steps.
            if (frame == frames_)
                finishAnimation();
            pending_ = pictures::chartsImage(charts_, geometry_);
        }
    } catch (const std::bad_alloc&) {
        pipeline_->abort();
        finishAnimation();
        end(Outcome::Failed, QStringLiteral("Not enough memory to make the animation."));
        return;
    } catch (const std::exception& e) {
        pipeline_->abort();
        finishAnimation();
        end(Outcome::Failed, QString::fromUtf8(e.what()));
        return;
    }
    schedule();
}

void Export::encoded()
{
    if (outcome_ != Outcome::Running || !pipeline_)
        return;
    emit progress(pipeline_->encoded(), frames_);
    if (outcome_ != Outcome::Running)
        return;  // a slot of progress ended it
    if (pipeline_->ended()) {
        if (pipeline_->saved()) {
            end(Outcome::Saved);
        } else {
            finishAnimation();
            end(Outcome::Failed, QString::fromUtf8(pipeline_->error().value_or("The animation could not be made.")));
        }
        return;
    }
    if (waiting_) {
        waiting_ = false;
        schedule();
    }
}

void Export::abort()
{
    if (outcome_ != Outcome::Running)
        return;
    if (pipeline_)
        pipeline_->abort();
    finishAnimation();
    end(Outcome::Aborted);
}

void Export::finishAnimation()
{
    // The view's own end of the animation: the curve whole, the controls idle.
    if (Animation* anim = animation()) {
        try {
            while (anim->running())
                anim->tick();
        } catch (...) {
            // The step's error ended the animation; the view is idle again.
        }
    }
}

void Export::end(Outcome outcome, const QString& error)
{
    if (outcome_ != Outcome::Running)
        return;
    outcome_ = outcome;
    error_ = error;
    if (Animation* a = animation())
        a->setHandStepped(false);
    if (pipeline_ && !pipeline_->ended()) {
        pipeline_->abort();
        pipeline_->wait();
    }
    emit finished(outcome);
}

Export::Outcome Export::run()
{
    start();
    if (outcome_ == Outcome::Running) {
        QEventLoop loop;
        connect(this, &Export::finished, &loop, &QEventLoop::quit);
        if (outcome_ == Outcome::Running)
            loop.exec();
    }
    return outcome_;
}

}  // namespace animation
