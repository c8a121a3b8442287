// Long strokes drawn on a worker while the window stays live. The replot that
// finds a long stroke missing from its StrokeCache asks for it here and draws
// nothing of it; a worker strokes onto a copy of the device's pixels with a
// painter in the replot painter's state, the pixels come back to the window's
// thread, the cache takes them and arrived(what the stroke said) asks for one
// replot, which puts them back.
//
// Only the newest stroke asked for is kept: one asked for before it, or
// before forget(), is dropped when it comes. A stroke cannot be stopped
// halfway, so at most kRunning strokes of one owner run at once and a newer
// one waits meanwhile (replacing any that waited before it). The worker holds
// its own copies of all it draws, and a stroke that comes after its owner is
// gone is dropped. A stroke that is no longer the newest before it starts, or
// before its long part (the stroke after placing the points), is not drawn,
// so a run of zooms does not keep the workers stroking views nobody will see.
#pragma once

#include "charts/stroke_cache.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QTransform>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;
class QThreadPool;

namespace charts {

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

    static PainterState of(const QCPPainter& p, const QRect& clip);
    void apply(QCPPainter& p) const;
};

// Polyline points stroked as a plottable strokes them (QCPAbstractPlottable1D::
// drawPolyline for points without gaps and without fast polylines): a pen of
// width 1 drawn cosmetic on raster devices, all points in one drawPolyline.
void strokePolyline(QCPPainter& painter, const QVector<QPointF>& points);

class AsideStroke {
public:
    // Draws the stroke and says what it drew (for the owner: a count), or -1
    // when it cannot be drawn aside (nothing is kept then). wanted() says
    // whether the stroke is still the newest one asked for; a stroke may ask
    // it between its parts and give up (with -1) when it is not.
    using Wanted = std::function<bool()>;
    using Stroke = std::function<int(QCPPainter&, const Wanted& wanted)>;
    static constexpr int kRunning = 2;

    AsideStroke(QObject* context, StrokeCache& cache, std::function<void(int)> arrived);
    ~AsideStroke();
    AsideStroke(const AsideStroke&) = delete;
    AsideStroke& operator=(const AsideStroke&) = delete;

    // Whether a stroke with this painter may be drawn aside: on the window's
    // thread, onto a screen buffer (a pixmap at one device pixel a pixel)
    // that the cache can take pixels from, not for a picture, print or copy.
    static bool possible(const QCPPainter* painter);

    // Asks for the stroke that the cache's last reuse() found missing, drawn
    // with the painter's present state; stroke holds its own copies.
    void ask(const QCPPainter* painter, Stroke stroke);
    // Nothing asked for so far is wanted any more.
    void forget();
    // A stroke asked for and not yet come.
    bool waiting() const { return waiting_; }
    // The strokes drawn aside to their end so far.
    int drawn() const { return link_->drawn.load(); }
    // The same for every owner since the program started.
    static int drawnByAll() { return everDrawn().load(); }
    // While held, strokes wait on their workers before they begin (for
    // tests: a stroke then lasts until it is let go).
    static void hold(bool on);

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

    static std::atomic<int>& everDrawn();
    static void waitWhileHeld();
    static QThreadPool* pool();
    void start(Job job);
    void finished(quint64 id, const StrokeInputs& inputs, const QRect& rect, const QImage& before, const QImage& after,
                  int said);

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

}  // namespace charts
