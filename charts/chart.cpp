#include "charts/chart.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QThread>
#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

// The storage a data container holds, read through its own protected member.
template <class Container>
struct StorageOf : Container {
    static qsizetype capacity(const Container& c) { return static_cast<const StorageOf&>(c).mData.capacity(); }
    // The points as a shared copy of the storage (no copying until the
    // container changes them) and where the first one lies in it.
    static auto shared(const Container& c) { return static_cast<const StorageOf&>(c).mData; }
    static int offset(const Container& c) { return static_cast<const StorageOf&>(c).mPreallocSize; }
};

// A painter's clip and antialiasing for one layerable, as a layer sets them
// before drawing it.
void prepare(QCPPainter* painter, const QRect& clip)
{
    painter->setClipRect(clip.translated(0, -1));
}

// What a curve's stroke depends on besides the pixels under it.
struct StrokeInputs {
    QCPRange x, y;
    QRect axisRect;
    int count = 0;
    const void* data = nullptr;
    quint64 version = 0;
    QPen pen;
    QBrush brush;
    int hints = 0;
    int antialiased = 0;
    int notAntialiased = 0;
    double dx = 0, dy = 0, opacity = 1;  // the painter's shift and opacity
    int composition = 0;
    bool operator==(const StrokeInputs& o) const
    {
        return x == o.x && y == o.y && axisRect == o.axisRect && count == o.count && data == o.data &&
               version == o.version && pen == o.pen && brush == o.brush && hints == o.hints &&
               antialiased == o.antialiased && notAntialiased == o.notAntialiased && dx == o.dx && dy == o.dy &&
               opacity == o.opacity && composition == o.composition;
    }
};

StrokeInputs strokeInputs(const QCPAbstractPlottable& p, const QCPPainter* painter, int count, const void* data,
                          quint64 version)
{
    StrokeInputs in;
    in.x = p.keyAxis()->range();
    in.y = p.valueAxis()->range();
    in.axisRect = p.keyAxis()->axisRect()->rect();
    in.count = count;
    in.data = data;
    in.version = version;
    in.pen = p.pen();
    in.brush = p.brush();
    in.hints = static_cast<int>(painter->renderHints());
    in.antialiased = static_cast<int>(p.parentPlot()->antialiasedElements());
    in.notAntialiased = static_cast<int>(p.parentPlot()->notAntialiasedElements());
    in.dx = painter->worldTransform().dx();
    in.dy = painter->worldTransform().dy();
    in.opacity = painter->opacity();
    in.composition = static_cast<int>(painter->compositionMode());
    return in;
}

// The pixels a long curve's stroke made, put back when the same stroke is
// asked for onto the same pixels. What a stroke makes is decided by what it
// draws and what lies under it, so the pixels put back are those stroking
// again would make; a curve of millions of points strokes in seconds, and
// putting its pixels back takes milliseconds. Only on a raster device at one
// device pixel a pixel, with an untransformed painter clipped to at most one
// rectangle, and not for pictures and prints; otherwise the curve strokes.
class StrokeCache {
public:
    static constexpr int kFromPoints = 1 << 16;  // shorter curves stroke fast enough

    // True when the pixels were put back; otherwise the caller strokes and
    // then calls made().
    bool reuse(QCPPainter* painter, const StrokeInputs& inputs)
    {
        pending_ = false;
        if (painter->modes() & (QCPPainter::pmNoCaching | QCPPainter::pmVectorized))
            return false;
        QRect rect;
        QImage under;
        if (!rasterRect(painter, rect) || (under = pixels(painter, rect)).isNull()) {
            drop();
            return false;
        }
        if (!after_.isNull() && inputs == inputs_ && rect == rect_ && under == before_) {
            painter->save();
            painter->resetTransform();
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(rect.topLeft(), after_);
            painter->restore();
            return true;
        }
        inputs_ = inputs;
        rect_ = rect;
        before_ = std::move(under);
        after_ = QImage();
        pending_ = true;
        return false;
    }
    void made(QCPPainter* painter)
    {
        if (!pending_)
            return;
        pending_ = false;
        after_ = pixels(painter, rect_);
        if (after_.isNull())
            drop();
    }
    void drop()
    {
        const bool held = !before_.isNull() || !after_.isNull();
        before_ = QImage();
        after_ = QImage();
        pending_ = false;
        if (held)
            malloc_trim(0);  // the pictures' memory goes back to the system with the curve's
    }

private:
    // The device pixels the painter may change. The painter may be moved by
    // half a pixel (antialiased drawing) but not scaled.
    static bool rasterRect(const QCPPainter* painter, QRect& rect)
    {
        QPaintDevice* device = painter->device();
        if (!device || device->devicePixelRatioF() != 1.0 || painter->worldTransform().type() > QTransform::TxTranslate)
            return false;
        if (!dynamic_cast<QPixmap*>(device) && !dynamic_cast<QImage*>(device))
            return false;
        const QRect whole(0, 0, device->width(), device->height());
        if (painter->hasClipping()) {
            if (painter->clipRegion().rectCount() != 1)
                return false;
            const QRectF r = painter->worldTransform().mapRect(painter->clipBoundingRect());
            rect = r.toRect();
            if (QRectF(rect) != r)
                return false;  // not on whole pixels
            rect &= whole;
        } else {
            rect = whole;
        }
        return !rect.isEmpty();
    }
    static QImage pixels(const QCPPainter* painter, const QRect& rect)
    {
        QPaintDevice* device = painter->device();
        if (auto* image = dynamic_cast<QImage*>(device))
            return image->copy(rect);
        if (auto* pixmap = dynamic_cast<QPixmap*>(device))
            return pixmap->toImage().copy(rect);  // a copy also while the painter works on it
        return {};
    }

public:
    // The stroke the last reuse() found missing: what it depends on, the
    // device pixels it may change and the pixels under it there.
    bool missing() const { return pending_; }
    const StrokeInputs& inputs() const { return inputs_; }
    QRect rect() const { return rect_; }
    const QImage& before() const { return before_; }
    // The pixels of the device the painter draws on, all of them, as a copy.
    static QImage canvas(const QCPPainter* painter)
    {
        QPaintDevice* device = painter->device();
        if (auto* image = dynamic_cast<QImage*>(device))
            return image->copy();
        if (auto* pixmap = dynamic_cast<QPixmap*>(device))
            return pixmap->toImage();  // a copy while the painter works on it
        return {};
    }
    // A stroke made elsewhere: kept as if made here, put back by the next
    // reuse() of the same inputs onto the same pixels.
    void take(const StrokeInputs& inputs, const QRect& rect, const QImage& before, const QImage& after)
    {
        inputs_ = inputs;
        rect_ = rect;
        before_ = before;
        after_ = after;
        pending_ = false;
    }

    StrokeInputs inputs_;
    QRect rect_;
    QImage before_, after_;
    bool pending_ = false;
};

// The state of a replot's painter that a stroke is drawn with. A painter
// given it on a copy of the same device's pixels draws exactly the pixels the
// replot's painter would: the same modes, hints, transform, clip (in device
// pixels, on a canvas of the device's size, so the stroker clips at the same
// place), pen, brush, background, composition and opacity.
struct PainterState {
    QCPPainter::PainterModes modes;
    QPainter::RenderHints hints;
    QTransform transform;
    QRect clip;
    QPen pen;
    QBrush brush, background;
    Qt::BGMode backgroundMode = Qt::TransparentMode;
    QPointF brushOrigin;
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    double opacity = 1;

    static PainterState of(const QCPPainter& p, const QRect& clip)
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
    void apply(QCPPainter& p) const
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
};

// Polyline points stroked as a plottable strokes them (QCPAbstractPlottable1D::
// drawPolyline for points without gaps and without fast polylines): a pen of
// width 1 drawn cosmetic on raster devices, all points in one drawPolyline.
void strokePolyline(QCPPainter& painter, const QVector<QPointF>& points)
{
    if (!painter.modes().testFlag(QCPPainter::pmVectorized) && qFuzzyCompare(painter.pen().widthF(), 1.0)) {
        QPen pen = painter.pen();
        pen.setWidth(0);
        painter.setPen(pen);
    }
    painter.drawPolyline(points.constData(), static_cast<int>(points.size()));
}

// Long strokes drawn on a worker. The replot that finds a long stroke missing
// from its StrokeCache asks for it here and draws nothing of it; a worker
// strokes onto a copy of the device's pixels with a painter in the replot
// painter's state, the pixels come back to the window's thread, the cache
// takes them and arrived(what the stroke said) asks for one replot, which
// puts them back. Only
// the newest stroke asked for is kept: one asked for before it, or before
// forget(), is dropped when it comes. A stroke cannot be stopped halfway, so
// at most kRunning strokes of one owner run at once and a newer one waits
// meanwhile (replacing any that waited before it). The worker holds its own
// copies of all it draws, and a stroke that comes after its owner is gone is
// dropped. A stroke that is no longer the newest before it starts, or before
// its long part (the stroke after placing the points), is not drawn, so a
// run of zooms does not keep the workers stroking views nobody will see.
class AsideStroke {
public:
    // Draws the stroke and says what it drew (for the owner: a count), or -1
    // when it cannot be drawn aside (nothing is kept then). wanted() says
    // whether the stroke is still the newest one asked for; a stroke may ask
    // it between its parts and give up (with -1) when it is not.
    using Wanted = std::function<bool()>;
    using Stroke = std::function<int(QCPPainter&, const Wanted& wanted)>;
    static constexpr int kRunning = 2;

    AsideStroke(QObject* context, StrokeCache& cache, std::function<void(int)> arrived)
        : link_(std::make_shared<Link>()), cache_(cache), arrived_(std::move(arrived))
    {
        link_->owner = this;
        link_->context = context;
    }
    ~AsideStroke()
    {
        const std::lock_guard<std::mutex> lock(link_->mutex);
        link_->owner = nullptr;
        link_->latest.store(0);  // no stroke is wanted: ids start at 1
    }
    AsideStroke(const AsideStroke&) = delete;
    AsideStroke& operator=(const AsideStroke&) = delete;

    // Whether a stroke with this painter may be drawn aside: on the window's
    // thread, onto a screen buffer (a pixmap at one device pixel a pixel)
    // that the cache can take pixels from, not for a picture, print or copy.
    static bool possible(const QCPPainter* painter)
    {
        if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
            return false;
        if (painter->modes() & (QCPPainter::pmNoCaching | QCPPainter::pmVectorized))
            return false;
        return dynamic_cast<QPixmap*>(painter->device()) && !painter->viewTransformEnabled();
    }

    // Asks for the stroke that the cache's last reuse() found missing, drawn
    // with the painter's present state; stroke holds its own copies.
    void ask(const QCPPainter* painter, Stroke stroke)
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
    // Nothing asked for so far is wanted any more.
    void forget()
    {
        link_->latest.store(++latest_);
        hasLatest_ = false;
        latestBefore_ = QImage();
        waiting_ = false;
        queued_.reset();
    }
    // A stroke asked for and not yet come.
    bool waiting() const { return waiting_; }
    // The strokes drawn aside to their end so far.
    int drawn() const { return link_->drawn.load(); }
    // The same for every owner since the program started.
    static int drawnByAll() { return everDrawn().load(); }

private:
    struct Job {
        quint64 id = 0;
        StrokeInputs inputs;
        QRect rect;
        QImage before, canvas;
        PainterState state;
        Stroke stroke;
    };
    // Who a finished stroke goes to: nobody once the owner is gone.
    struct Link {
        std::mutex mutex;
        AsideStroke* owner = nullptr;
        QObject* context = nullptr;
        std::atomic<quint64> latest{0};   // the id of the newest stroke asked for
        std::atomic<int> drawn{0};        // strokes drawn to their end (for tests)
    };

    static std::atomic<int>& everDrawn()
    {
        static std::atomic<int> n{0};
        return n;
    }

    static QThreadPool* pool()
    {
        static QPointer<QThreadPool> pool;
        if (!pool) {
            pool = new QThreadPool(QCoreApplication::instance());  // waits for its strokes as the program ends
            pool->setObjectName(QStringLiteral("strokes"));
            pool->setMaxThreadCount(kRunning);
        }
        return pool;
    }

    void start(Job job)
    {
        ++running_;
        pool()->start([link = link_, job = std::move(job)]() mutable {
            int said = -1;
            const Wanted wanted = [&link, id = job.id] { return link->latest.load() == id; };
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

    void finished(quint64 id, const StrokeInputs& inputs, const QRect& rect, const QImage& before, const QImage& after,
                  int said)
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

    std::shared_ptr<Link> link_;
    StrokeCache& cache_;
    std::function<void(int)> arrived_;
    quint64 latest_ = 0;
    StrokeInputs latestInputs_;
    QRect latestRect_;
    QImage latestBefore_;
    bool hasLatest_ = false;
    bool waiting_ = false;
    int running_ = 0;
    std::optional<Job> queued_;
};

}  // namespace

// ----------------------------------------------------------- placing on pixels

namespace portrait {

int threadsFor(int n)
{
    if (n < (1 << 20))
        return 1;
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

bool place(const QCPCurveData* data, int n, const PixelMap& map, bool skip, int threads, QVector<QPointF>& out,
           const std::function<bool()>& going)
{
    out = QVector<QPointF>();
    if (n <= 0)
        return true;
    threads = std::clamp(threads, 1, n);
    constexpr double kFar = 1e6;  // pixels; beyond, the library's clipping is needed
    constexpr int kAskEvery = 1 << 16;  // points between two questions to going
    struct Part {
        QVector<QPointF> points;
        bool ok = true;
    };
    // Each part starts as if nothing were kept before it; only its first
    // point can be one the whole curve would skip, and the join decides it.
    auto work = [&](int from, int to, Part& part) {
        part.points.reserve(skip ? std::min(to - from, 1 << 16) : to - from);
        double lastX = NAN, lastY = NAN;
        for (int i = from; i < to; ++i) {
            if (going && (i - from) % kAskEvery == kAskEvery - 1 && !going()) {
                part.ok = false;
                QVector<QPointF>().swap(part.points);
                return;
            }
            const double px = map.x0 + map.ax * data[i].key;
            const double py = map.y0 + map.ay * data[i].value;
            if (!(std::abs(px) < kFar && std::abs(py) < kFar)) {
                part.ok = false;
                return;
            }
            const double sx = std::floor(px) + 0.5, sy = std::floor(py) + 0.5;
            // The stroke's ends are drawn differently after a segment of no
            // length: the second point and the last stay even on one pixel.
            if (skip && sx == lastX && sy == lastY && i != 1 && i != n - 1)
                continue;
            part.points.push_back(QPointF(sx, sy));
            lastX = sx;
            lastY = sy;
        }
    };
    auto start = [&](int t) { return static_cast<int>(qint64(n) * t / threads); };
    std::vector<Part> parts(static_cast<std::size_t>(threads));
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, start(t), start(t + 1), std::ref(parts[static_cast<std::size_t>(t)]));
    work(0, start(1), parts[0]);
    for (std::thread& th : pool)
        th.join();
    // The join: a part's first point goes when the whole curve would have
    // skipped it, on the pixel of the last point kept before the part.
    std::vector<qsizetype> first(parts.size(), 0);
    qsizetype total = 0;
    QPointF last;
    bool any = false;
    for (std::size_t t = 0; t < parts.size(); ++t) {
        const Part& part = parts[t];
        if (!part.ok)
            return false;
        if (part.points.isEmpty())
            continue;
        const int from = start(static_cast<int>(t));
        const QPointF head = part.points.front();
        if (skip && any && head.x() == last.x() && head.y() == last.y() && from != 1 && from != n - 1)
            first[t] = 1;
        total += part.points.size() - first[t];
        if (part.points.size() > first[t]) {
            last = part.points.back();
            any = true;
        }
    }
    out.resize(total);
    QPointF* to = out.data();
    for (std::size_t t = 0; t < parts.size(); ++t)
        to = std::copy(parts[t].points.cbegin() + first[t], parts[t].points.cend(), to);
    return true;
}

}  // namespace portrait

// A time curve whose whole drawing can be asked for from outside a replot.
// A long one puts back the pixels of its last stroke when nothing changed.
//
// A curve of evenly spaced samples (x(i) = i / divisor) may be kept as its Y
// alone, the plot's own container left empty: the plottable interface, the
// ranges and the drawing read the samples from there. The drawing is the
// library's for a line without symbols or fill: the visible samples found as
// its container finds them, thinned to at most a few points a pixel column by
// the same adaptive sampling rules, turned into pixels and stroked by the
// library's own line drawing, so the pixels are those of the same points kept
// with their X. Any other look takes the samples into the container first.
class LineSeries::TimeGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;
    void drawWhole(QCPPainter* painter)
    {
        painter->save();
        prepare(painter, clipRect());
        applyDefaultAntialiasingHint(painter);
        draw(painter);
        painter->restore();
    }
    void touch() { ++version_; }
    bool reused() const { return reused_; }

    bool even() const { return even_; }
    // Keeps y as the curve's samples (the container is empty).
    void setEven(QVector<double>&& y, double divisor)
    {
        evenY_ = std::move(y);
        lentY_ = nullptr;
        count_ = static_cast<int>(evenY_.size());
        divisor_ = divisor;
        even_ = true;
    }
    // Draws n samples y[i] / |scale| (0 for a scale of 0) from an array the
    // caller keeps unchanged until ownCopy() or forget().
    void setLent(const double* y, int n, double scale, double divisor)
    {
        QVector<double>().swap(evenY_);
        lentY_ = y;
        lentScale_ = std::fabs(scale);
        count_ = n;
        divisor_ = divisor;
        even_ = true;
    }
    bool lent(const double* y) const { return even_ && lentY_ && lentY_ == y; }
    bool borrowing() const { return even_ && lentY_; }
    // The lent samples into the series' own storage.
    void ownCopy()
    {
        if (!even_ || !lentY_)
            return;
        QVector<double> y;
        y.reserve(count_);
        for (int i = 0; i < count_; ++i)
            y.push_back(evenValue(i));
        evenY_ = std::move(y);
        lentY_ = nullptr;
        ++version_;
    }
    // Moves evenly spaced samples into the container, as points with X.
    void plain()
    {
        if (!even_)
            return;
        QVector<QCPGraphData> data(count_);
        for (int i = 0; i < count_; ++i)
            data[i] = QCPGraphData(key(i), evenValue(i));
        forget();
        mDataContainer->set(data, true);
    }
    // Drops evenly spaced samples and their storage.
    void forget()
    {
        QVector<double>().swap(evenY_);
        lentY_ = nullptr;
        count_ = 0;
        even_ = false;
        divisor_ = 1;
    }
    // Its own samples' storage, or the lent samples it draws from.
    qsizetype evenCapacity() const { return lentY_ ? count_ : evenY_.capacity(); }
    double key(int i) const { return even_ ? static_cast<double>(i) / divisor_ : mDataContainer->at(i)->key; }
    double value(int i) const { return even_ ? evenValue(i) : mDataContainer->at(i)->value; }

    // The plottable interface over evenly spaced samples.
    int dataCount() const override { return even_ ? count_ : QCPGraph::dataCount(); }
    double dataMainKey(int index) const override { return even_ ? evenKey(index) : QCPGraph::dataMainKey(index); }
    double dataSortKey(int index) const override { return even_ ? evenKey(index) : QCPGraph::dataSortKey(index); }
    double dataMainValue(int index) const override
    {
        if (!even_)
            return QCPGraph::dataMainValue(index);
        return index >= 0 && index < count_ ? evenValue(index) : 0;
    }
    QCPRange dataValueRange(int index) const override
    {
        if (!even_)
            return QCPGraph::dataValueRange(index);
        const double v = dataMainValue(index);
        return QCPRange(v, v);
    }
    QPointF dataPixelPosition(int index) const override
    {
        if (!even_)
            return QCPGraph::dataPixelPosition(index);
        if (index < 0 || index >= count_)
            return {};
        return coordsToPixels(evenKey(index), evenValue(index));
    }
    int findBegin(double sortKey, bool expandedRange = true) const override
    {
        if (!even_)
            return QCPGraph::findBegin(sortKey, expandedRange);
        const int n = count_;
        if (n == 0)
            return 0;
        int i = firstNotBelow(sortKey);
        if (expandedRange && i != 0)
            --i;
        return i;
    }
    int findEnd(double sortKey, bool expandedRange = true) const override
    {
        if (!even_)
            return QCPGraph::findEnd(sortKey, expandedRange);
        const int n = count_;
        if (n == 0)
            return 0;
        int i = firstAbove(sortKey);
        if (expandedRange && i != n)
            ++i;
        return i;
    }
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override
    {
        if (!even_)
            return QCPGraph::getKeyRange(foundRange, inSignDomain);
        QCPGraphDataContainer keys;
        const int n = count_;
        if (n > 0) {
            keys.add(QCPGraphData(key(0), 0));
            keys.add(QCPGraphData(key(n - 1), 0));
        }
        return keys.keyRange(foundRange, inSignDomain);
    }
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override
    {
        if (!even_)
            return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
        foundRange = false;
        const bool restricted = inKeyRange != QCPRange();
        const int n = count_;
        const int from = restricted ? firstNotBelow(inKeyRange.lower) : 0;
        const int to = restricted ? firstAbove(inKeyRange.upper) : n;
        double lo = 0, hi = 0;
        for (int i = from; i < to; ++i) {
            const double v = evenValue(i);
            if (std::isnan(v) || (inSignDomain == QCP::sdNegative && !(v < 0)) ||
                (inSignDomain == QCP::sdPositive && !(v > 0)))
                continue;
            if (!foundRange) {
                lo = hi = v;
                foundRange = true;
            } else {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        return QCPRange(lo, hi);
    }

protected:
    void draw(QCPPainter* painter) override
    {
        reused_ = false;
        const int n = dataCount();
        if (n < StrokeCache::kFromPoints || !keyAxis() || !valueAxis()) {
            cache_.drop();
            return drawData(painter);
        }
        const void* data = !even_ ? static_cast<const void*>(mDataContainer.data())
                           : lentY_ ? static_cast<const void*>(lentY_)
                                    : static_cast<const void*>(evenY_.constData());
        if (cache_.reuse(painter, strokeInputs(*this, painter, n, data, version_))) {
            reused_ = true;
            return;
        }
        drawData(painter);
        cache_.made(painter);
    }

private:
    double evenKey(int i) const { return static_cast<double>(i) / divisor_; }
    // As the views scale a value for drawing (a lent array's values divided
    // by the magnitude of its scale, 0 for none).
    double evenValue(int i) const
    {
        if (!lentY_)
            return evenY_[i];
        return lentScale_ == 0.0 ? 0.0 : lentY_[i] / lentScale_;
    }
    // The first sample whose X is not below (above) x, as the container's
    // lower (upper) bound finds it.
    int firstNotBelow(double x) const
    {
        int lo = 0, hi = count_;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (evenKey(mid) < x)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    int firstAbove(double x) const
    {
        int lo = 0, hi = count_;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (!(x < evenKey(mid)))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    void drawData(QCPPainter* painter)
    {
        if (!even_)
            return QCPGraph::draw(painter);
        QCPAxis* keyAxis = mKeyAxis.data();
        QCPAxis* valueAxis = mValueAxis.data();
        const bool line = mLineStyle == lsLine && mScatterStyle.isNone() &&
                          (mBrush.style() == Qt::NoBrush || mBrush.color().alpha() == 0) && selection().isEmpty();
        if (!line || keyAxis->scaleType() != QCPAxis::stLinear) {
            plain();  // a look the drawing below does not cover
            return QCPGraph::draw(painter);
        }
        if (keyAxis->range().size() <= 0 || count_ == 0)
            return;
        const int begin = findBegin(keyAxis->range().lower);
        const int end = findEnd(keyAxis->range().upper);
        QVector<QCPGraphData> lineData;
        if (begin != end)
            sampledLineData(lineData, begin, end);
        if (keyAxis->rangeReversed() != (keyAxis->orientation() == Qt::Vertical))
            std::reverse(lineData.begin(), lineData.end());
        const QVector<QPointF> lines = dataToLines(lineData);
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        drawLinePlot(painter, lines);
        (void)valueAxis;
    }

    // The line's points for samples begin .. end-1 by the library's adaptive
    // sampling: with two samples a pixel column or more on average, the
    // samples of each column become its first, lowest and highest (and last)
    // value at fixed places within the column; otherwise every sample.
    void sampledLineData(QVector<QCPGraphData>& out, int begin, int end) const
    {
        QCPAxis* keyAxis = mKeyAxis.data();
        const int dataCount = end - begin;
        int maxCount = std::numeric_limits<int>::max();
        if (mAdaptiveSampling) {
            const double keyPixelSpan = qAbs(keyAxis->coordToPixel(key(begin)) - keyAxis->coordToPixel(key(end - 1)));
            if (2 * keyPixelSpan + 2 < static_cast<double>(std::numeric_limits<int>::max()))
                maxCount = int(2 * keyPixelSpan + 2);
        }
        if (!(mAdaptiveSampling && dataCount >= maxCount)) {
            out.resize(dataCount);
            for (int i = begin; i < end; ++i)
                out[i - begin] = QCPGraphData(key(i), evenValue(i));
            return;
        }
        // The rules of the library's sampling, a pixel column at a time: a
        // column's samples are found from the column's end by their index
        // (X exact at the edge), and their lowest and highest value in one
        // pass over the stored values (dividing by a positive scale keeps
        // their order, so the scaled extremes are the extremes scaled).
        const double* raw = lentY_ ? lentY_ : evenY_.constData();
        auto scaled = [this](double v) { return !lentY_ ? v : lentScale_ == 0.0 ? 0.0 : v / lentScale_; };
        const int reversedFactor = keyAxis->pixelOrientation();
        const int reversedRound = reversedFactor == -1 ? 1 : 0;
        double intervalStartKey = keyAxis->pixelToCoord(int(keyAxis->coordToPixel(evenKey(begin)) + reversedRound));
        double lastIntervalEndKey = intervalStartKey;
        const double keyEpsilon =
            qAbs(intervalStartKey - keyAxis->pixelToCoord(keyAxis->coordToPixel(intervalStartKey) + 1.0 * reversedFactor));
        int first = begin;
        while (true) {
            // next: the first sample after first whose X is not below the
            // column's end.
            const double bound = intervalStartKey + keyEpsilon;
            int next = first + 1;
            const double guess = std::ceil(bound * divisor_);
            if (guess > next)
                next = guess < end ? static_cast<int>(guess) : end;
            while (next > first + 1 && !(evenKey(next - 1) < bound))
                --next;
            while (next < end && evenKey(next) < bound)
                ++next;
            double lo = raw[first], hi = raw[first];
            for (int i = first + 1; i < next; ++i) {
                const double v = raw[i];
                if (v < lo)
                    lo = v;
                else if (v > hi)
                    hi = v;
            }
            const int intervalDataCount = next - first;
            if (intervalDataCount >= 2) {
                if (lastIntervalEndKey < intervalStartKey - keyEpsilon)
                    out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.2, scaled(raw[first])));
                out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.25, scaled(lo)));
                out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.75, scaled(hi)));
                if (next < end && evenKey(next) > intervalStartKey + keyEpsilon * 2)
                    out.append(QCPGraphData(intervalStartKey + keyEpsilon * 0.8, scaled(raw[next - 1])));
            } else {
                out.append(QCPGraphData(evenKey(first), scaled(raw[first])));
            }
            if (next >= end)
                break;
            lastIntervalEndKey = evenKey(next - 1);
            first = next;
            intervalStartKey = keyAxis->pixelToCoord(int(keyAxis->coordToPixel(evenKey(next)) + reversedRound));
        }
    }

    StrokeCache cache_;
    quint64 version_ = 0;
    bool reused_ = false;
    bool even_ = false;
    QVector<double> evenY_;  // the samples, or empty when lent
    const double* lentY_ = nullptr;
    double lentScale_ = 1;
    int count_ = 0;
    double divisor_ = 1;
};

// A portrait (points in insertion order). Each point is snapped to the centre
// of the pixel it falls on; a point on the pixel of the last point kept is
// skipped, which leaves the drawn polyline, and so every pixel, as it was.
// The kept points are remembered for the view they were made for, so a
// repaint of an unchanged view strokes them again without reading the data.
// A long curve whose stroke the chart's replot finds missing is placed and
// stroked aside (see AsideStroke), on a shared copy of its points: the
// replot shows the chart without the curve meanwhile, and puts the stroke's
// pixels back once they come. A view with points too far outside it for
// placing is stroked in the replot.
class LineSeries::Portrait : public QCPCurve {
public:
    Portrait(QCPAxis* keyAxis, QCPAxis* valueAxis)
        : QCPCurve(keyAxis, valueAxis), aside_(this, cache_, [this](int kept) {
              if (kept >= 0)
                  asideKept_ = kept;
              else
                  atOnceView_ = askedView_;  // too far outside the view to place
              if (mParentPlot)
                  mParentPlot->replot(QCustomPlot::rpQueuedReplot);
          })
    {
        // Only the plot's own replot draws onto its screen buffers.
        connect(mParentPlot, &QCustomPlot::beforeReplot, this, [this] { replotting_ = true; });
        connect(mParentPlot, &QCustomPlot::afterReplot, this, [this] { replotting_ = false; });
    }

    void drawWhole(QCPPainter* painter)
    {
        painter->save();
        prepare(painter, clipRect());
        applyDefaultAntialiasingHint(painter);
        whole_ = true;
        draw(painter);
        whole_ = false;
        painter->restore();
    }
    void touch()
    {
        ++version_;
        aside_.forget();
    }
    void setDecimated(bool on)
    {
        decimated_ = on;
        touch();
    }
    int pointsDrawn() const { return drawn_; }
    void setPlacingThreads(int threads)
    {
        threads_ = threads;
        touch();
    }
    bool reused() const { return reused_; }
    bool pending() const { return aside_.waiting(); }
    int drawnAside() const { return aside_.drawn(); }
    void setAsideFrom(int points)
    {
        asideFrom_ = points;
        touch();
    }

protected:
    void draw(QCPPainter* painter) override
    {
        drawn_ = 0;
        reused_ = false;
        // A replot onto the screen that draws this curve otherwise than aside
        // wants nothing asked for before it.
        bool asked = false;
        const bool screen = replotting_ && !whole_ && AsideStroke::possible(painter);
        struct Forget {
            AsideStroke& aside;
            const bool& asked;
            bool screen;
            ~Forget()
            {
                if (screen && !asked)
                    aside.forget();
            }
        } forget{aside_, asked, screen};
        if (mDataContainer->isEmpty()) {
            QVector<QPointF>().swap(points_);  // nothing kept for an empty curve
            cache_.drop();
            valid_ = false;
            return;
        }
        if (mLineStyle != lsLine || mScatterStyle.shape() != QCPScatterStyle::ssNone)
            return QCPCurve::draw(painter);
        QCPAxis* keyAxis = mKeyAxis.data();
        QCPAxis* valueAxis = mValueAxis.data();
        if (!keyAxis || !valueAxis || keyAxis->orientation() != Qt::Horizontal ||
            keyAxis->scaleType() != QCPAxis::stLinear || valueAxis->scaleType() != QCPAxis::stLinear)
            return QCPCurve::draw(painter);
        const int n = dataCount();
        if (screen && n >= asideFrom_ && n >= StrokeCache::kFromPoints &&
            !mParentPlot->plottingHints().testFlag(QCP::phFastPolylines) && !(viewOf(keyAxis, valueAxis) == atOnceView_)) {
            if (mPen.style() == Qt::NoPen || mPen.color().alpha() == 0)
                return;
            painter->setPen(mPen);
            painter->setBrush(Qt::NoBrush);
            applyDefaultAntialiasingHint(painter);
            if (cache_.reuse(painter, strokeInputs(*this, painter, n, mDataContainer.data(), version_))) {
                reused_ = true;
                drawn_ = asideKept_;
                return;
            }
            if (cache_.missing()) {
                asked = true;
                askAside(painter, keyAxis, valueAxis);
                return;
            }
        }
        if (!snapped(keyAxis, valueAxis))
            return QCPCurve::draw(painter);  // far outside the view: the library's clipping
        drawn_ = static_cast<int>(points_.size());
        if (mPen.style() == Qt::NoPen || mPen.color().alpha() == 0)
            return;
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        applyDefaultAntialiasingHint(painter);
        if (dataCount() < StrokeCache::kFromPoints) {
            cache_.drop();
            drawPolyline(painter, points_);
            return;
        }
        if (cache_.reuse(painter, strokeInputs(*this, painter, dataCount(), mDataContainer.data(), version_))) {
            reused_ = true;
            return;
        }
        drawPolyline(painter, points_);
        cache_.made(painter);
    }

private:
    struct View {
        QCPRange x, y;
        QRect rect;
        int count = -1;
        quint64 version = 0;
        bool operator==(const View&) const = default;
    };

    View viewOf(QCPAxis* keyAxis, QCPAxis* valueAxis) const
    {
        return View{keyAxis->range(), valueAxis->range(), keyAxis->axisRect()->rect(), dataCount(), version_};
    }
    static portrait::PixelMap mapOf(QCPAxis* keyAxis, QCPAxis* valueAxis)
    {
        portrait::PixelMap map;
        map.x0 = keyAxis->coordToPixel(0);
        map.ax = keyAxis->coordToPixel(1) - map.x0;
        map.y0 = valueAxis->coordToPixel(0);
        map.ay = valueAxis->coordToPixel(1) - map.y0;
        return map;
    }

    // The stroke of the view placed and drawn on a worker, from a shared copy
    // of the points (the curve's storage is copied only if it changes
    // meanwhile); the points placed for another view are let go.
    void askAside(const QCPPainter* painter, QCPAxis* keyAxis, QCPAxis* valueAxis)
    {
        QVector<QPointF>().swap(points_);
        valid_ = false;
        askedView_ = viewOf(keyAxis, valueAxis);
        using Storage = StorageOf<QCPCurveDataContainer>;
        aside_.ask(painter, [data = Storage::shared(*mDataContainer), first = Storage::offset(*mDataContainer),
                             n = dataCount(), map = mapOf(keyAxis, valueAxis), skip = decimated_,
                             threads = threads_ > 0 ? threads_ : portrait::threadsFor(dataCount())](QCPPainter& p,
                                                                                     const AsideStroke::Wanted& wanted) {
            QVector<QPointF> points;
            if (!wanted() || !portrait::place(data.constData() + first, n, map, skip, threads, points, wanted) ||
                !wanted())
                return -1;
            strokePolyline(p, points);
            return static_cast<int>(points.size());
        });
    }

    // Fills points_ for the current view; false when a point lies so far
    // outside it that its pixel would not be drawn exactly.
    bool snapped(QCPAxis* keyAxis, QCPAxis* valueAxis)
    {
        const View view = viewOf(keyAxis, valueAxis);
        if (view == view_ && valid_)
            return true;
        view_ = view;
        valid_ = false;
        const portrait::PixelMap map = mapOf(keyAxis, valueAxis);
        const int n = dataCount();
        const int threads = threads_ > 0 ? threads_ : portrait::threadsFor(n);
        if (!portrait::place(&*mDataContainer->constBegin(), n, map, decimated_, threads, points_))
            return false;
        valid_ = true;
        return true;
    }

    quint64 version_ = 0;
    bool decimated_ = true;
    bool valid_ = false;
    View view_;
    QVector<QPointF> points_;
    int drawn_ = 0;
    int threads_ = 0;
    StrokeCache cache_;
    bool reused_ = false;
    AsideStroke aside_;  // after the cache it gives strokes to
    int asideFrom_ = LineSeries::kStrokeAsideFrom;
    View askedView_, atOnceView_;
    int asideKept_ = 0;
    bool replotting_ = false;
    bool whole_ = false;
};

// ---------------------------------------------------------------- LineSeries

LineSeries::LineSeries(QCustomPlot* plot, const QString& name, const QColor& colour, Order order)
    : QObject(plot), plot_(plot), chart_(qobject_cast<Chart*>(plot)), colour_(colour)
{
    setObjectName(name);
    if (order == Order::SortedByX) {
        graph_ = new TimeGraph(plot->xAxis, plot->yAxis);
        graph_->setLineStyle(QCPGraph::lsLine);
        graph_->setAdaptiveSampling(true);
        plottable_ = graph_;
    } else {
        curve_ = new Portrait(plot->xAxis, plot->yAxis);
        curve_->setLineStyle(QCPCurve::lsLine);
        plottable_ = curve_;
    }
    plottable_->setPen(QPen(colour, 1));
    plottable_->setBrush(Qt::NoBrush);
    plottable_->setName(" ");
    plottable_->setSelectable(QCP::stNone);
    plottable_->removeFromLegend();
}

void LineSeries::changed()
{
    ++version_;
    if (chart_)
        chart_->seriesChanged();
    if (curve_)
        static_cast<Portrait*>(curve_)->touch();
    else
        static_cast<TimeGraph*>(graph_)->touch();
}

void LineSeries::drawWhole(QCPPainter* painter)
{
    if (graph_)
        static_cast<TimeGraph*>(graph_)->drawWhole(painter);
    else
        static_cast<Portrait*>(curve_)->drawWhole(painter);
}

void LineSeries::setDecimated(bool on)
{
    if (curve_)
        static_cast<Portrait*>(curve_)->setDecimated(on);
}

int LineSeries::pointsDrawn() const
{
    return curve_ ? static_cast<Portrait*>(curve_)->pointsDrawn() : 0;
}

void LineSeries::setPlacingThreads(int threads)
{
    if (curve_)
        static_cast<Portrait*>(curve_)->setPlacingThreads(threads);
}

bool LineSeries::strokeReused() const
{
    return curve_ ? static_cast<Portrait*>(curve_)->reused() : static_cast<TimeGraph*>(graph_)->reused();
}

bool LineSeries::strokePending() const
{
    return curve_ && static_cast<Portrait*>(curve_)->pending();
}

int LineSeries::strokesDrawnAside() const
{
    return curve_ ? static_cast<Portrait*>(curve_)->drawnAside() : 0;
}

int LineSeries::strokesDrawnAsideByAll()
{
    return AsideStroke::drawnByAll();
}

void LineSeries::setStrokeAsideFrom(int points)
{
    if (curve_)
        static_cast<Portrait*>(curve_)->setAsideFrom(points);
}

bool LineSeries::evenlySpaced() const
{
    return graph_ && static_cast<TimeGraph*>(graph_)->even();
}

void LineSeries::lendEven(const double* y, int n, double scale, double divisor)
{
    if (n <= 0)
        return;
    if (!graph_ || count() > 0 || !(divisor > 0)) {
        const double m = std::fabs(scale);
        addReady(readyEven(n, divisor > 0 ? divisor : 1, [&](int i) { return m == 0.0 ? 0.0 : y[i] / m; }));
        return;
    }
    changed();
    auto* graph = static_cast<TimeGraph*>(graph_);
    graph->setData(QSharedPointer<QCPGraphDataContainer>::create());
    graph->setLent(y, n, scale, divisor);
}

void LineSeries::keepOwnCopy(const double* y)
{
    auto* graph = static_cast<TimeGraph*>(graph_);
    if (!graph || !graph->lent(y))
        return;
    graph->ownCopy();
    ++version_;  // the same points in other storage
}

bool LineSeries::borrowing() const
{
    return graph_ && static_cast<TimeGraph*>(graph_)->borrowing();
}

void LineSeries::plainStorage()
{
    if (graph_)
        static_cast<TimeGraph*>(graph_)->plain();
}

void LineSeries::addXY(double x, double y)
{
    changed();
    plainStorage();
    if (graph_)
        graph_->addData(x, y);
    else
        curve_->addData(static_cast<double>(curve_->dataCount()), x, y);
}

void LineSeries::addPoints(const QVector<double>& xs, const QVector<double>& ys)
{
    changed();
    plainStorage();
    if (graph_) {
        graph_->addData(xs, ys, true);
        return;
    }
    QVector<double> t(xs.size());
    const double first = curve_->dataCount();
    for (qsizetype i = 0; i < t.size(); ++i)
        t[i] = first + static_cast<double>(i);
    curve_->addData(t, xs, ys, true);
}

void LineSeries::addReady(Ready&& points)
{
    if (points.sorted.isEmpty() && points.inOrder.isEmpty() && points.evenY.isEmpty())
        return;
    changed();
    if (!points.evenY.isEmpty()) {
        auto* graph = static_cast<TimeGraph*>(graph_);
        if (graph && count() == 0 && points.evenDivisor > 0) {
            graph->setData(QSharedPointer<QCPGraphDataContainer>::create());
            graph->setEven(std::move(points.evenY), points.evenDivisor);
            return;
        }
        // Any other series takes them as points with their X.
        const int n = static_cast<int>(points.evenY.size());
        const double divisor = points.evenDivisor;
        Ready taken = ready(graph_ ? Order::SortedByX : Order::Insertion, n, [&](int i) {
            return std::pair{static_cast<double>(i) / divisor, points.evenY[i]};
        });
        QVector<double>().swap(points.evenY);
        points = std::move(taken);
    }
    plainStorage();
    if (graph_) {
        if (graph_->data()->isEmpty())
            graph_->data()->set(points.sorted, true);  // shares the buffer, no copy
        else
            graph_->data()->add(points.sorted, true);
        return;
    }
    if (curve_->data()->isEmpty()) {
        curve_->data()->set(points.inOrder, true);
        return;
    }
    const double first = curve_->dataCount();  // running indexes go on from the last point
    for (QCPCurveData& d : points.inOrder)
        d.t += first;
    curve_->data()->add(points.inOrder, true);
}

void LineSeries::addY(double y)
{
    addXY(static_cast<double>(count()), y);
}

void LineSeries::clear()
{
    // A container's clear() keeps its storage: a fresh one gives it back.
    changed();
    if (graph_) {
        static_cast<TimeGraph*>(graph_)->forget();
        graph_->setData(QSharedPointer<QCPGraphDataContainer>::create());
    } else
        curve_->setData(QSharedPointer<QCPCurveDataContainer>::create());
}

qsizetype LineSeries::capacity() const
{
    if (graph_)
        return StorageOf<QCPGraphDataContainer>::capacity(*graph_->data()) +
               static_cast<TimeGraph*>(graph_)->evenCapacity();
    return StorageOf<QCPCurveDataContainer>::capacity(*curve_->data());
}

double LineSeries::drawnX(int i) const
{
    return graph_ ? static_cast<TimeGraph*>(graph_)->key(i) : curve_->data()->at(i)->key;
}

double LineSeries::drawnY(int i) const
{
    return graph_ ? static_cast<TimeGraph*>(graph_)->value(i) : curve_->data()->at(i)->value;
}

int LineSeries::count() const
{
    return plottable_->interface1D()->dataCount();
}

double LineSeries::x(int i) const
{
    return plottable_->interface1D()->dataMainKey(i);
}

double LineSeries::y(int i) const
{
    return plottable_->interface1D()->dataMainValue(i);
}

QString LineSeries::title() const
{
    return plottable_->name();
}

void LineSeries::setTitle(const QString& title)
{
    if (plottable_->name() == title)
        return;
    plottable_->setName(title);
    emit titleChanged();
}

int LineSeries::lineWidth() const
{
    return plottable_->pen().width();
}

void LineSeries::setLineWidth(int width)
{
    QPen pen = plottable_->pen();
    pen.setWidth(width);
    plottable_->setPen(pen);
}

// ------------------------------------------------------- the chart's drawings

// The walls of the 3D look: a back wall and the left and bottom walls, drawn
// behind the plot with the depth offset up and to the right.
class Chart::Walls : public QCPLayerable {
public:
    explicit Walls(Chart* chart) : QCPLayerable(chart, QStringLiteral("background")), chart_(chart) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, true, QCP::aeOther);
    }

    void draw(QCPPainter* painter) override
    {
        if (!chart_->is3D())
            return;
        const QRect front = chart_->axisRect()->rect();
        const int d = chart_->depthPixels();
        const QPoint off(d, -d);
        const QRect back = front.translated(off);
        const QPen edge(QColor(128, 128, 128));
        painter->setPen(edge);
        painter->setBrush(QColor(200, 200, 200, 60));
        painter->drawRect(back);
        const QPolygon floor{front.bottomLeft(), front.bottomRight(), front.bottomRight() + off,
                             front.bottomLeft() + off};
        const QPolygon side{front.topLeft(), front.bottomLeft(), front.bottomLeft() + off,
                            front.topLeft() + off};
        painter->setBrush(QColor(160, 160, 160, 90));
        painter->drawPolygon(floor);
        painter->setBrush(QColor(180, 180, 180, 70));
        painter->drawPolygon(side);
    }

private:
    Chart* chart_;
};

// A grey shadow under the legend box.
class Chart::LegendShadow : public QCPLayerable {
public:
    LegendShadow(Chart* chart, const QString& layer) : QCPLayerable(chart, layer), chart_(chart) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, false, QCP::aeOther);
    }

    void draw(QCPPainter* painter) override
    {
        QCPLegend* legend = chart_->legend;
        if (!legend->visible() || legend->itemCount() == 0)
            return;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(128, 128, 128));
        painter->drawRect(legend->outerRect().translated(3, 3));
    }

private:
    Chart* chart_;
};

// The drawing text in the plot's lower left corner while a curve of the chart
// is being stroked aside; on the screen only, not in pictures and prints.
class Chart::DrawingNote : public QCPLayerable {
public:
    explicit DrawingNote(Chart* chart) : QCPLayerable(chart, QStringLiteral("overlay")), chart_(chart) {}

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, false, QCP::aeOther);
    }

    void draw(QCPPainter* painter) override
    {
        if (painter->modes() & (QCPPainter::pmNoCaching | QCPPainter::pmVectorized) || !chart_->strokesPending())
            return;
        QFont font = chart_->font();
        font.setItalic(true);
        painter->setFont(font);
        const QRect plot = chart_->axisRect()->rect();
        const QFontMetrics metrics(font);
        QRect box = metrics.boundingRect(chart_->drawingText()).adjusted(-4, -2, 4, 2);
        box.moveBottomLeft(plot.bottomLeft() + QPoint(4, -4));
        painter->setPen(QColor(128, 128, 128));
        painter->setBrush(QColor(255, 255, 255, 220));
        painter->drawRect(box);
        painter->setPen(QColor(64, 64, 64));
        painter->drawText(box, Qt::AlignCenter, chart_->drawingText());
    }

private:
    Chart* chart_;
};

// The animated series' finished part as a picture. A step draws the points
// added since the last step onto it and the layer shows it; a change of the
// view (zoom, scroll, resize) draws the whole series onto a fresh picture. The
// series itself is hidden meanwhile, so a replot does not draw it twice.
class Chart::Trail : public QCPLayerable {
public:
    explicit Trail(Chart* chart) : QCPLayerable(chart, QStringLiteral("trail")), chart_(chart) {}

    LineSeries* series = nullptr;
    // The series of the animation that ended last: its picture stands in for
    // it, on the same view, while the series' own stroke is drawn aside.
    LineSeries* ended = nullptr;

    void reset()
    {
        picture_ = QImage();
        drawn_ = 0;
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override
    {
        applyAntialiasingHint(painter, true, QCP::aePlottables);
    }

    void draw(QCPPainter* painter) override
    {
        if (!series) {
            if (ended && !painter->modes().testFlag(QCPPainter::pmNoCaching) && ended->strokePending() &&
                !picture_.isNull() && viewOf(ended) == view_ && ended->count() == drawn_) {
                painter->setAntialiasing(false);
                painter->drawImage(QPointF(0, 0), picture_);
                return;
            }
            if (ended) {
                ended = nullptr;
                reset();
            }
            return;
        }
        if (painter->modes().testFlag(QCPPainter::pmNoCaching)) {
            series->drawWhole(painter);  // a picture or a print: drawn as it is
            return;
        }
        const qreal ratio = chart_->bufferDevicePixelRatio();
        const QSize size = chart_->viewport().size() * ratio;
        const View view = viewOf(series);
        const int count = series->count();
        if (!(view == view_) || picture_.isNull() || count < drawn_) {
            view_ = view;
            picture_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
            picture_.setDevicePixelRatio(ratio);
            picture_.fill(Qt::transparent);
            QCPPainter p(&picture_);
            series->drawWhole(&p);
            drawn_ = count;
        } else if (count > drawn_) {
            QVector<QPointF> points;
            points.reserve(count - drawn_ + 1);
            for (int i = std::max(drawn_ - 1, 0); i < count; ++i)
                points.push_back(QPointF(chart_->xAxis->coordToPixel(series->drawnX(i)),
                                         chart_->yAxis->coordToPixel(series->drawnY(i))));
            QCPPainter p(&picture_);
            p.setClipRect(chart_->axisRect()->rect().translated(0, -1));
            QPen pen = series->plottable()->pen();
            if (pen.widthF() == 1.0)
                pen.setWidth(0);
            p.setPen(pen);
            p.setAntialiasing(true);
            if (points.size() == 1)
                p.drawPoint(points.front());
            else
                p.drawPolyline(points.constData(), static_cast<int>(points.size()));
            drawn_ = count;
        }
        // The picture lies on whole pixels: it is put down without the half-pixel
        // shift an antialiased painter applies, which would move every stroke on
        // it a pixel to the right and down of where a replot draws it.
        painter->setAntialiasing(false);
        painter->drawImage(QPointF(0, 0), picture_);
    }

private:
    struct View {
        QCPRange x, y;
        QRect rect;
        QSize size;
        QPen pen;
        bool operator==(const View& o) const
        {
            return x == o.x && y == o.y && rect == o.rect && size == o.size && pen == o.pen;
        }
    };
    View viewOf(const LineSeries* s) const
    {
        return View{chart_->xAxis->range(), chart_->yAxis->range(), chart_->axisRect()->rect(),
                    chart_->viewport().size() * chart_->bufferDevicePixelRatio(), s->plottable()->pen()};
    }

    Chart* chart_;
    View view_;
    QImage picture_;
    int drawn_ = 0;
};

// --------------------------------------------------------------------- Chart

Chart::Chart(const QString& name, QWidget* parent) : QCustomPlot(parent)
{
    setObjectName(name);
    setNoAntialiasingOnDrag(true);
    setPlottingHint(QCP::phCacheLabels, true);

    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setRange(axis == xAxis ? homeX_ : homeY_);
        QFont f = axis->tickLabelFont();
        f.setItalic(true);
        axis->setTickLabelFont(f);
        axis->grid()->setPen(QPen(QColor(144, 144, 144), 0, Qt::DashLine));
        axis->grid()->setSubGridVisible(false);
    }
    xAxis2->setVisible(false);
    yAxis2->setVisible(false);

    QFont legendFont(QStringLiteral("Verdana"));
    legendFont.setBold(true);
    legendFont.setPixelSize(12);
    legend->setFont(legendFont);
    legend->setBrush(Qt::white);
    legend->setIconSize(30, 16);
    legend->setBorderPen(QPen(Qt::black));
    legend->setVisible(false);
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    addLayer(QStringLiteral("legendShadow"), layer(QStringLiteral("legend")), QCustomPlot::limBelow);
    legendShadow_ = new LegendShadow(this, QStringLiteral("legendShadow"));
    legendShadow_->setVisible(false);
    walls_ = new Walls(this);
    addLayer(QStringLiteral("trail"), layer(QStringLiteral("main")), QCustomPlot::limAbove);
    layer(QStringLiteral("trail"))->setMode(QCPLayer::lmBuffered);
    trail_ = new Trail(this);
    drawingNote_ = new DrawingNote(this);
    connect(this, &QCustomPlot::afterReplot, this, &Chart::showPending);
    trailFrame_ = new QTimer(this);
    trailFrame_->setSingleShot(true);
    connect(trailFrame_, &QTimer::timeout, this, &Chart::drawTrail);

    baseMargins_ = axisRect()->minimumMargins();
    setSelectionRectMode(QCP::srmCustom);
    selectionRect()->setPen(QPen(Qt::black, 1, Qt::DotLine));
    selectionRect()->setBrush(Qt::NoBrush);
    connect(selectionRect(), &QCPSelectionRect::accepted, this, &Chart::onRectAccepted);
    buildNavigation();
}

LineSeries* Chart::addSeries(const QString& name, const QColor& colour, LineSeries::Order order)
{
    auto* s = new LineSeries(this, name, colour, order);
    series_.push_back(s);
    connect(s, &LineSeries::titleChanged, this, &Chart::rebuildLegend);
    return s;
}

void Chart::setFixedRanges(double xMin, double xMax, double yMin, double yMax)
{
    homeX_ = QCPRange(xMin, xMax);
    homeY_ = QCPRange(yMin, yMax);
    xAxis->setRange(homeX_);
    yAxis->setRange(homeY_);
    if (originX_) {
        originX_->point1->setCoords(homeX_.lower, 0);
        originX_->point2->setCoords(homeX_.upper, 0);
    }
    zoomed_ = false;
    refresh();
}

void Chart::setGradientEnd(const QColor& end)
{
    QLinearGradient gradient(0, 0, 0, 1);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
    gradient.setColorAt(0, Qt::white);
    gradient.setColorAt(1, end);
    setBackground(QBrush(gradient));
}

void Chart::setGrid(const QColor& colour, bool vertical, bool horizontal)
{
    // The left axis's grid lines run horizontally, the bottom axis's vertically.
    yAxis->grid()->setPen(QPen(colour, 0, Qt::DashLine));
    xAxis->grid()->setPen(QPen(colour, 0, Qt::DashLine));
    yAxis->grid()->setVisible(horizontal);
    xAxis->grid()->setVisible(vertical);
}

void Chart::setAxesThroughOrigin(bool on)
{
    throughOrigin_ = on;
    for (QCPAxis* axis : {xAxis, yAxis}) {
        axis->setBasePen(on ? Qt::NoPen : QPen(Qt::black));
        axis->setTicks(!on);
        axis->setTickLabels(!on && axis->tickLabels());
    }
    if (on && !originX_) {
        originX_ = new QCPItemStraightLine(this);
        originY_ = new QCPItemStraightLine(this);
        for (QCPItemStraightLine* line : {originX_, originY_}) {
            line->setPen(QPen(Qt::black));
            line->setSelectable(false);
            line->setLayer(QStringLiteral("axes"));
        }
        originX_->point1->setCoords(-1, 0);
        originX_->point2->setCoords(1, 0);
        originY_->point1->setCoords(0, -1);
        originY_->point2->setCoords(0, 1);
    }
    if (originX_) {
        originX_->setVisible(on && bottomVisible_);
        originY_->setVisible(on && leftVisible_);
    }
    refresh();
}

void Chart::setBottomAxisVisible(bool visible)
{
    bottomVisible_ = visible;
    if (throughOrigin_)
        originX_->setVisible(visible);
    else
        xAxis->setVisible(visible);
    refresh();
}

void Chart::setLeftAxisVisible(bool visible)
{
    leftVisible_ = visible;
    if (throughOrigin_)
        originY_->setVisible(visible);
    else
        yAxis->setVisible(visible);
    refresh();
}

void Chart::setLegendVisible(bool visible)
{
    legendWanted_ = visible;
    rebuildLegend();
}

bool Chart::legendVisible() const
{
    return legendWanted_;
}

void Chart::setLegendSwatches(bool on)
{
    swatches_ = on;
    legend->setIconSize(on ? 30 : 0, 16);
    legend->setIconTextPadding(on ? 7 : 0);
    refresh();
}

void Chart::setLegendShadow(bool on)
{
    shadow_ = on;
    legendShadow_->setVisible(on && legend->visible());
    refresh();
}

void Chart::rebuildLegend()
{
    legend->clearItems();
    for (LineSeries* s : series_) {
        if (!s->title().trimmed().isEmpty())
            s->plottable()->addToLegend(legend);
    }
    // An empty legend would show as a small empty box.
    const bool show = legendWanted_ && legend->itemCount() > 0;
    legend->setVisible(show);
    legendShadow_->setVisible(show && shadow_);
    refresh();
}

void Chart::set3D(bool on)
{
    view3D_ = on;
    applyDepth();
}

void Chart::set3DPercent(int percent)
{
    depthPercent_ = std::clamp(percent, 0, 100);
    applyDepth();
}

int Chart::depthPixels() const
{
    return view3D_ ? (pictureWidth_ > 0 ? pictureWidth_ : width()) * depthPercent_ / 100 : 0;
}

void Chart::applyDepth()
{
    const int d = depthPixels();
    axisRect()->setMinimumMargins(baseMargins_ + QMargins(0, d, d, 0));
    refresh();
}

void Chart::resizeEvent(QResizeEvent* event)
{
    QCustomPlot::resizeEvent(event);
    if (view3D_)
        applyDepth();
}

void Chart::zoomToPixels(const QRect& rect)
{
    const QRect r = rect.normalized();
    const double x1 = xAxis->pixelToCoord(r.left());
    const double x2 = xAxis->pixelToCoord(r.right());
    const double y1 = yAxis->pixelToCoord(r.bottom());
    const double y2 = yAxis->pixelToCoord(r.top());
    // Never narrower than the smallest zoom: repeated zooms stop there.
    auto narrowest = [](QCPRange range, const QCPRange& home) {
        const double least = home.size() * kSmallestZoom;
        if (range.size() < least)
            range = QCPRange(range.center() - least / 2, range.center() + least / 2);
        return range;
    };
    xAxis->setRange(narrowest(QCPRange(std::min(x1, x2), std::max(x1, x2)), homeX_));
    yAxis->setRange(narrowest(QCPRange(std::min(y1, y2), std::max(y1, y2)), homeY_));
    zoomed_ = true;
    refresh();
    emit zoomed();
}

void Chart::undoZoom()
{
    xAxis->setRange(homeX_);
    yAxis->setRange(homeY_);
    zoomed_ = false;
    refresh();
    emit undoZoomed();
}

void Chart::scrollByPixels(int dx, int dy)
{
    const double kx = xAxis->pixelToCoord(0) - xAxis->pixelToCoord(dx);
    const double ky = yAxis->pixelToCoord(0) - yAxis->pixelToCoord(dy);
    xAxis->moveRange(kx);
    yAxis->moveRange(ky);
    zoomed_ = true;
    refresh();
    // The view has left the fixed ranges as a zoom does: the portraits hide the
    // axes and captions that belong to those ranges, and Home brings them back.
    if (dx != 0 || dy != 0)
        emit zoomed();
}

void Chart::onRectAccepted(const QRect& rect, QMouseEvent*)
{
    // rect runs from where the drag started to where it ended.
    if (std::abs(rect.width()) < 4 && std::abs(rect.height()) < 4)
        return;  // a click, not a drag
    if (rect.width() < 0 || rect.height() < 0)
        undoZoom();
    else
        zoomToPixels(rect);
}

void Chart::mousePressEvent(QMouseEvent* event)
{
    if (navigationPress(event))
        return;
    if (event->button() == Qt::MiddleButton) {
        scrolling_ = true;
        scrollFrom_ = event->pos();
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    QCustomPlot::mousePressEvent(event);
}

void Chart::mouseMoveEvent(QMouseEvent* event)
{
    if (scrolling_) {
        const QPoint delta = event->pos() - scrollFrom_;
        scrollFrom_ = event->pos();
        scrollByPixels(delta.x(), delta.y());
        event->accept();
        return;
    }
    if (navigationMove(event))
        return;
    QCustomPlot::mouseMoveEvent(event);
}

void Chart::mouseReleaseEvent(QMouseEvent* event)
{
    if (navigationRelease(event))
        return;
    if (scrolling_ && event->button() == Qt::MiddleButton) {
        scrolling_ = false;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

void Chart::refresh()
{
    replot(QCustomPlot::rpQueuedReplot);
}

void Chart::beginIncremental(LineSeries* series)
{
    if (trail_->series)
        endIncremental();
    trail_->reset();
    trail_->ended = nullptr;
    trail_->series = series;
    series->plottable()->setVisible(false);
    refresh();
}

void Chart::endIncremental()
{
    if (!trail_->series)
        return;
    trailFrame_->stop();
    trail_->series->plottable()->setVisible(true);
    trail_->ended = trail_->series;  // its picture is let go at the next replot
    trail_->series = nullptr;
    refresh();
}

void Chart::refreshIncremental()
{
    if (!trail_->series) {
        refresh();
        return;
    }
    if (!trailClock_.isValid() || trailClock_.elapsed() >= kIncrementalFrameMs)
        drawTrail();
    else if (!trailFrame_->isActive())
        trailFrame_->start(static_cast<int>(kIncrementalFrameMs - trailClock_.elapsed()));
}

void Chart::drawTrail()
{
    if (!trail_->series)
        return;
    trailClock_.restart();
    // Only the trail's own buffer is drawn again, unless a whole replot is due.
    layer(QStringLiteral("trail"))->replot();
}

LineSeries* Chart::incrementalSeries() const
{
    return trail_->series;
}

bool Chart::strokesPending() const
{
    return std::any_of(series_.cbegin(), series_.cend(), [](const LineSeries* s) { return s->strokePending(); });
}

void Chart::setDrawingText(const QString& text)
{
    drawingText_ = text;
    if (strokesPending())
        refresh();
}

void Chart::showPending()
{
    const bool pending = strokesPending();
    if (pending == busyCursor_)
        return;
    busyCursor_ = pending;
    if (pending)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

QPixmap Chart::picture(int width, int height)
{
    return toPixmap(width, height);
}

bool Chart::saveBitmap(const QString& fileName, int width, int height)
{
    return saveBmp(fileName, width, height);
}

void Chart::drawPicture(QCPPainter* painter, const QSize& size)
{
    const QSize shown = size.isValid() && !size.isEmpty() ? size : this->size();
    struct Depth {
        Chart* chart;
        ~Depth()
        {
            chart->pictureWidth_ = 0;
            chart->applyDepth();  // the screen's layout again at the next replot
        }
    } depth{this};
    pictureWidth_ = shown.width();
    applyDepth();
    painter->save();
    toPainter(painter, shown.width(), shown.height());
    painter->restore();
    // Each caption keeps its offset from what it is nearest to on the chart,
    // on each axis: the near edge or the middle (a portrait's captions sit by
    // the axes through the middle, at the top and at the left edge).
    auto anchored = [](int at, int length, int shownLength) {
        const int toStart = std::abs(at), toMiddle = std::abs(at - length / 2), toEnd = std::abs(length - at);
        if (toStart <= toMiddle && toStart <= toEnd)
            return at;
        if (toMiddle <= toEnd)
            return shownLength / 2 + (at - length / 2);
        return shownLength - (length - at);
    };
    for (QLabel* label : findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isHidden() || label->text().isEmpty())
            continue;
        painter->save();
        painter->setFont(label->font());
        painter->setPen(label->palette().color(QPalette::WindowText));
        const QPoint at(anchored(label->x(), width(), shown.width()), anchored(label->y(), height(), shown.height()));
        const QRect place(at, label->size());
        painter->drawText(place, static_cast<int>(label->alignment()), label->text());
        painter->restore();
    }
}
