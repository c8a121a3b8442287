#include "charts/stroke_aside.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <condition_variable>

namespace charts {

PainterState PainterState::of(const QCPPainter& p, const QRect& clip)
{
    PainterState s;
    s.modes = p.modes();
    s.hints = p.renderHints();
    s.transform = p.worldTransform();
    s.clip = clip;
    s.pen = p.pen();
    s.brush = p.brush();
    s.background = p.background();
    s.backgroundMode = p.backgroundMode();
    s.brushOrigin = p.brushOrigin();
    s.composition = p.compositionMode();
    s.opacity = p.opacity();
    return s;
}

void PainterState::apply(QCPPainter& p) const
{
    p.setModes(modes);
    p.setRenderHints(p.renderHints(), false);
    p.setRenderHints(hints, true);
    p.setClipRect(clip);  // under no transform yet: device pixels
    p.setWorldTransform(transform);
    p.setCompositionMode(composition);
    p.setOpacity(opacity);
    p.setBackground(background);
    p.setBackgroundMode(backgroundMode);
    p.setBrushOrigin(brushOrigin);
    p.setBrush(brush);
    p.setPen(pen);
}

void strokePolyline(QCPPainter& painter, const QVector<QPointF>& points)
{
    if (!painter.modes().testFlag(QCPPainter::pmVectorized) && qFuzzyCompare(painter.pen().widthF(), 1.0)) {
        QPen pen = painter.pen();
        pen.setWidth(0);
        painter.setPen(pen);
    }
    painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
}

AsideStroke::AsideStroke(QObject* context, StrokeCache& cache, std::function<void(int)> arrived)
    : link_(std::make_shared<Link>()), cache_(cache), arrived_(std::move(arrived))
{
    link_->owner = this;
    link_->context = context;
}

AsideStroke::~AsideStroke()
{
    const std::lock_guard<std::mutex> lock(link_->mutex);
    link_->owner = nullptr;
    link_->latest.store(0);  // no stroke is wanted: ids start at 1
}

bool AsideStroke::possible(const QCPPainter* painter)
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return false;
    if (painter->modes() & (QCPPainter::pmNoCaching | QCPPainter::pmVectorized))
        return false;
    return dynamic_cast<QPixmap*>(painter->device()) && !painter->viewTransformEnabled();
}

void AsideStroke::ask(const QCPPainter* painter, Stroke stroke)
{
    waiting_ = true;
    if (hasLatest_ && cache_.inputs() == latestInputs_ && cache_.rect() == latestRect_ &&
        cache_.before() == latestBefore_)
        return;  // under way
    Job job;
    job.id = ++latest_;
    link_->latest.store(job.id);
    job.inputs = cache_.inputs();
    job.rect = cache_.rect();
    job.before = cache_.before();
    job.canvas = StrokeCache::canvas(painter);
    job.state = PainterState::of(*painter, cache_.rect());
    job.stroke = std::move(stroke);
    latestInputs_ = job.inputs;
    latestRect_ = job.rect;
    latestBefore_ = job.before;
    hasLatest_ = true;
    if (running_ < kRunning)
        start(std::move(job));
    else
        queued_ = std::move(job);
}

void AsideStroke::forget()
{
    link_->latest.store(++latest_);
    hasLatest_ = false;
    latestBefore_ = QImage();
    waiting_ = false;
    queued_.reset();
}

std::atomic<int>& AsideStroke::everDrawn()
{
    static std::atomic<int> n{0};
    return n;
}

namespace {
struct Held {
    std::mutex mutex;
    std::condition_variable released;
    bool on = false;
};
Held& held()
{
    static Held h;
    return h;
}
}  // namespace

void AsideStroke::hold(bool on)
{
    {
        const std::lock_guard<std::mutex> lock(held().mutex);
        held().on = on;
    }
    held().released.notify_all();
}

void AsideStroke::waitWhileHeld()
{
    std::unique_lock<std::mutex> lock(held().mutex);
    held().released.wait(lock, [] { return !held().on; });
}

QThreadPool* AsideStroke::pool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());  // waits for its strokes as the program ends
        pool->setObjectName(QStringLiteral("strokes"));
        pool->setMaxThreadCount(kRunning);
    }
    return pool;
}

void AsideStroke::start(Job job)
{
    ++running_;
    pool()->start([link = link_, job = std::move(job)]() mutable {
        int said = -1;
        const Wanted wanted = [&link, id = job.id] { return link->latest.load() == id; };
        waitWhileHeld();
        if (wanted()) {
            QCPPainter painter(&job.canvas);
            job.state.apply(painter);
            said = job.stroke(painter, wanted);
        }
        if (said >= 0) {
            ++link->drawn;
            ++everDrawn();
        }
        QImage after = said >= 0 ? job.canvas.copy(job.rect) : QImage();
        job.canvas = QImage();
        job.stroke = nullptr;
        const std::lock_guard<std::mutex> lock(link->mutex);
        if (!link->owner)
            return;
        QMetaObject::invokeMethod(
            link->context,
            [link, id = job.id, inputs = job.inputs, rect = job.rect, before = job.before, after, said] {
                if (link->owner)
                    link->owner->finished(id, inputs, rect, before, after, said);
            },
            Qt::QueuedConnection);
    });
}

void AsideStroke::finished(quint64 id, const StrokeInputs& inputs, const QRect& rect, const QImage& before,
                           const QImage& after, int said)
{
    --running_;
    const bool newest = waiting_ && id == latest_;
    if (newest) {
        if (said >= 0)
            cache_.take(inputs, rect, before, after);
        waiting_ = false;
        hasLatest_ = false;
        latestBefore_ = QImage();
    }
    if (queued_ && running_ < kRunning) {
        Job next = std::move(*queued_);
        queued_.reset();
        start(std::move(next));
    }
    if (newest && arrived_)
        arrived_(said);
}

}  // namespace charts
