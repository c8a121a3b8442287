// Long portraits stroked on a worker while the window stays live: the pixels
// are those of stroking in the replot, stale strokes are never shown nor
// drawn, pictures made meanwhile stroke at once, and clearing or deleting
// meanwhile is safe.
#include "chart_support.h"
#include "picture_support.h"

#include "charts/chart.h"
#include "charts/probes.h"
#include "charts/time_cues.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <tuple>

using namespace chart_test;
using picture_test::differing;

namespace {

// Strokes aside wait before they begin while this lives, or until let go:
// a stroke is then under way for as long as the test needs, however fast the
// machine and however slow the window's thread (a sanitizer, a loaded
// machine), instead of for as long as a long curve happens to take.
class HeldStrokes {
public:
    HeldStrokes() { probes::holdStrokesAside(true); }
    ~HeldStrokes() { letGo(); }
    HeldStrokes(const HeldStrokes&) = delete;
    HeldStrokes& operator=(const HeldStrokes&) = delete;
    void letGo() { probes::holdStrokesAside(false); }
};

}  // namespace

// A long curve's stroke drawn on a worker has the pixels of stroking it in the
// replot, whatever the painter's state: a cosmetic pen, a wide pen, a dashed
// one, a zoom whose lines leave the plot (clipped), the 3D look's moved plot,
// a grid under the curve. While it is drawn the chart shows without the curve,
// with the drawing text and a busy cursor; the replot it asks for when done
// puts the pixels back.
TEST(StrokeAside, TheStrokeDrawnAsideHasThePixelsOfStrokingInTheReplot)
{
    const int n = 200000;
    struct Case {
        const char* name;
        std::function<void(StrokeChart&)> set;
    };
    const Case cases[] = {
        {"plain", [](StrokeChart&) {}},
        {"a wide pen", [](StrokeChart& c) { c.series->setLineWidth(3); }},
        {"a dashed pen", [](StrokeChart& c) { QPen p = c.series->plottable()->pen(); p.setStyle(Qt::DashLine); c.series->plottable()->setPen(p); }},
        {"zoomed in, lines clipped", [](StrokeChart& c) { c.chart->zoomToPixels(QRect(120, 80, 60, 45)); }},
        {"3D look and a grid under", [](StrokeChart& c) { c.chart->set3D(true); c.chart->setGrid(QColor(200, 0, 0), true, true); }},
        {"another size", [](StrokeChart& c) { c.chart->resize(517, 333); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false);
        StrokeChart empty = strokeChart(0, true);
        for (StrokeChart* c : {&aside, &atOnce, &empty})
            k.set(*c);
        atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(atOnce.series->strokePending());
        const QImage stroked = grabbed(atOnce.chart.get());
        empty.chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage without = grabbed(empty.chart.get());
        ASSERT_GT(differing(stroked, without), 1000) << "the curve is drawn";

        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(aside.series->strokePending());
        EXPECT_TRUE(aside.chart->strokesPending());
        EXPECT_EQ(aside.chart->cursor().shape(), Qt::BusyCursor);
        const QImage meanwhile = grabbed(aside.chart.get());
        EXPECT_EQ(differingBesideTheNote(meanwhile, without, aside.chart->axisRect()->rect()), 0)
            << "the chart without the curve while it is drawn";
        EXPECT_GT(differing(meanwhile, without), 0) << "the drawing text";

        untilStroked(aside.chart.get());
        EXPECT_FALSE(aside.series->strokePending());
        EXPECT_TRUE(probes::strokeReused(aside.series)) << "the replot asked for put the pixels back";
        EXPECT_NE(aside.chart->cursor().shape(), Qt::BusyCursor);
        EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(probes::strokeReused(aside.series));
        EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
    }
}

// A picture, a copy or a print of a chart whose curve is being drawn aside
// strokes the curve at once: it shows the curve and no drawing text.
TEST(StrokeAside, APictureMadeMeanwhileStrokesAtOnce)
{
    const int n = 150000;
    StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false);
    aside.chart->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(aside.series->strokePending());
    const QImage picture = aside.chart->picture().toImage();
    EXPECT_TRUE(aside.series->strokePending()) << "the picture leaves the screen's stroke under way";
    EXPECT_EQ(differing(picture, atOnce.chart->picture().toImage()), 0);
    untilStroked(aside.chart.get());
}

// The window stays live while a stroke is drawn aside: the replot returns at
// once and a timer set before it fires while the stroke is under way (held
// until the timer lets it go).
TEST(StrokeAside, ATimerFiresWhileTheStrokeIsDrawn)
{
    StrokeChart c = strokeChart(200000, true, QSize(900, 700));
    HeldStrokes held;
    bool firedDuring = false, fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        firedDuring = c.series->strokePending();
        held.letGo();
    });
    c.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(c.series->strokePending());
    EXPECT_FALSE(fired) << "the replot itself runs no events";
    untilStroked(c.chart.get());
    EXPECT_TRUE(fired);
    EXPECT_TRUE(firedDuring) << "the timer waited for the stroke";
    EXPECT_TRUE(probes::strokeReused(c.series));
}

// A newer view, size or curve asked for while a stroke is drawn aside makes
// that stroke stale: it is never shown, and the chart ends with the picture
// of stroking the final view at once. Every picture shown meanwhile is the
// final view without the curve or with it.
TEST(StrokeAside, AStaleStrokeIsNeverShown)
{
    const int n = 400000;
    struct Case {
        const char* name;
        std::function<void(StrokeChart&)> change;
    };
    const Case cases[] = {
        {"zoomed", [](StrokeChart& c) { c.chart->zoomToPixels(QRect(90, 70, 150, 110)); }},
        {"zoomed twice", [](StrokeChart& c) { c.chart->zoomToPixels(QRect(90, 70, 150, 110)); c.chart->replot(QCustomPlot::rpImmediateRefresh); c.chart->zoomToPixels(QRect(40, 30, 200, 150)); }},
        {"resized", [](StrokeChart& c) { c.chart->resize(450, 300); }},
        {"a point added", [](StrokeChart& c) { c.series->addXY(0.95, -0.95); }},
        {"the pen changed", [](StrokeChart& c) { c.series->setLineWidth(2); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false), empty = strokeChart(0, true);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(aside.series->strokePending());
        k.change(aside);
        k.change(atOnce);
        k.change(empty);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(aside.series->strokePending());
        atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
        empty.chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage final = grabbed(atOnce.chart.get()), without = grabbed(empty.chart.get());
        int shownOther = 0;
        QElapsedTimer clock;
        clock.start();
        while (aside.series->strokePending() && clock.elapsed() < 300000) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            const QImage now = grabbed(aside.chart.get());
            shownOther += differingBesideTheNote(now, without, aside.chart->axisRect()->rect()) != 0 &&
                          differing(now, final) != 0;
        }
        untilStroked(aside.chart.get());
        EXPECT_EQ(shownOther, 0);
        EXPECT_EQ(differing(grabbed(aside.chart.get()), final), 0);
        aside.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(probes::strokeReused(aside.series));
        EXPECT_EQ(differing(grabbed(aside.chart.get()), final), 0);
    }
}

// A stroke that is stale before a worker takes it up, or once it has placed
// its points, is not drawn, so a run of zooms does not keep the workers busy
// with views nobody will see. Two other charts' strokes hold the workers
// (held before they begin until the zoom is done); meanwhile this chart's
// first stroke waits for a worker, goes stale with a zoom, and only the
// stroke of the zoomed view is drawn.
TEST(StrokeAside, AStrokeStaleBeforeItStartsIsNotDrawn)
{
    StrokeChart busy[] = {strokeChart(400000, true, QSize(900, 700)), strokeChart(400000, true, QSize(900, 700))};
    StrokeChart c = strokeChart(200000, true), atOnce = strokeChart(200000, false);
    HeldStrokes held;
    for (StrokeChart& b : busy) {
        b.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(b.series->strokePending());
    }
    c.chart->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(c.series->strokePending());
    for (StrokeChart* x : {&c, &atOnce}) {
        x->chart->zoomToPixels(QRect(90, 70, 150, 110));
        x->chart->replot(QCustomPlot::rpImmediateRefresh);
    }
    ASSERT_TRUE(c.series->strokePending());
    held.letGo();
    untilStroked(c.chart.get());
    for (StrokeChart& b : busy) {
        untilStroked(b.chart.get());
        EXPECT_EQ(probes::strokesDrawnAside(b.series), 1);
    }
    EXPECT_EQ(probes::strokesDrawnAside(c.series), 1) << "the stale stroke was drawn too";
    EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(atOnce.chart.get())), 0);
}

// A chart closed or deleted while its strokes are under way has them drawn no
// further than the stroke: one not yet begun is not drawn at all, one that
// is placing its points stops there, so the workers (and the program's end,
// which waits for them) are free again soon. Here the strokes are held before
// they begin until the charts are gone, so that none can end first: two hold
// the workers, the third waits for one.
TEST(StrokeAside, AStrokeOfADeletedChartIsNotDrawn)
{
    const int before = probes::strokesDrawnAsideByAll();
    HeldStrokes held;
    {
        StrokeChart busy[] = {strokeChart(400000, true, QSize(900, 700)), strokeChart(400000, true, QSize(900, 700))};
        for (StrokeChart& b : busy) {
            b.chart->replot(QCustomPlot::rpImmediateRefresh);
            ASSERT_TRUE(b.series->strokePending());
        }
        StrokeChart waiting = strokeChart(200000, true);
        waiting.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(waiting.series->strokePending());
    }  // the two running and the one waiting for a worker deleted
    held.letGo();
    strokeWorkers()->waitForDone();
    QApplication::processEvents();
    EXPECT_EQ(probes::strokesDrawnAsideByAll(), before);
}

// A view so far into the curve that its points cannot be placed exactly is
// stroked in the replot, by the library's clipping, as without strokes aside.
TEST(StrokeAside, AViewTooFarInIsStrokedInTheReplot)
{
    const int n = 150000;
    // Around the middle of the curve's first line: its ends lie millions of
    // pixels away.
    const auto [x0, y0] = scribble(0, n);
    const auto [x1, y1] = scribble(1, n);
    const double x = (x0 + x1) / 2, y = (y0 + y1) / 2, d = 1e-8;
    StrokeChart aside = strokeChart(n, true), atOnce = strokeChart(n, false), empty = strokeChart(0, true);
    for (StrokeChart* c : {&aside, &atOnce, &empty})
        c->chart->setFixedRanges(x - d, x + d, y - d, y + d);
    atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage stroked = grabbed(atOnce.chart.get());
    aside.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(aside.series->strokePending()) << "placed aside first";
    untilStroked(aside.chart.get());
    EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
    aside.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_FALSE(aside.series->strokePending()) << "this view strokes in the replot";
    EXPECT_EQ(differing(grabbed(aside.chart.get()), stroked), 0);
    empty.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_GT(differing(stroked, grabbed(empty.chart.get())), 0) << "lines cross the view";
}

// Clearing the curve or deleting its chart while its stroke is drawn aside is
// safe: nothing of the stroke is shown after a Clear, nothing is drawn into a
// deleted chart, and the workers' copies are freed (the sanitizer build).
TEST(StrokeAside, ClearOrDeleteDuringTheStrokeIsSafe)
{
    const int n = 400000;
    {
        StrokeChart c = strokeChart(n, true), empty = strokeChart(0, true);
        c.chart->replot(QCustomPlot::rpImmediateRefresh);
        ASSERT_TRUE(c.series->strokePending());
        c.series->clear();
        EXPECT_FALSE(c.series->strokePending());
        c.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(c.chart->strokesPending());
        EXPECT_NE(c.chart->cursor().shape(), Qt::BusyCursor);
        empty.chart->replot(QCustomPlot::rpImmediateRefresh);
        strokeWorkers()->waitForDone();
        QApplication::processEvents();
        EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(empty.chart.get())), 0);
        c.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(empty.chart.get())), 0);
    }
    for (int charts = 1; charts <= 3; ++charts) {
        SCOPED_TRACE(std::to_string(charts) + " charts deleted");
        std::vector<StrokeChart> many;
        for (int k = 0; k < charts; ++k) {
            many.push_back(strokeChart(n, true));
            many.back().chart->replot(QCustomPlot::rpImmediateRefresh);
            many.back().chart->zoomToPixels(QRect(50 + k, 50, 100, 100));
            many.back().chart->replot(QCustomPlot::rpImmediateRefresh);
            ASSERT_TRUE(many.back().series->strokePending());
        }
        many.clear();
        strokeWorkers()->waitForDone();
        QApplication::processEvents();
    }
}


// When an animation of a long portrait ends, its finished picture stands in
// for the curve while the curve's stroke is drawn aside, so the curve does not
// vanish; then the chart has the picture of stroking the curve at once.
TEST(StrokeAside, AnEndedAnimationsPictureStandsInWhileTheCurveIsStroked)
{
    const int n = 150000;
    StrokeChart animated = strokeChart(0, true), atOnce = strokeChart(n, false), empty = strokeChart(0, true);
    animated.chart->beginIncremental(animated.series);
    animated.series->addPointsFrom(n / 2, [n](int i) { return scribble(i, n); });
    animated.chart->refreshIncremental();
    animated.series->addPointsFrom(n - n / 2, [n](int i) { return scribble(n / 2 + i, n); });
    animated.chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage trail = grabbed(animated.chart.get());
    animated.chart->endIncremental();
    animated.chart->replot(QCustomPlot::rpImmediateRefresh);
    ASSERT_TRUE(animated.series->strokePending());
    empty.chart->replot(QCustomPlot::rpImmediateRefresh);
    const QImage meanwhile = grabbed(animated.chart.get());
    const QRect plot = animated.chart->axisRect()->rect();
    EXPECT_EQ(differingBesideTheNote(meanwhile, trail, plot), 0) << "the animation's picture";
    EXPECT_GT(differingBesideTheNote(meanwhile, grabbed(empty.chart.get()), plot), 1000) << "the curve is shown";
    untilStroked(animated.chart.get());
    atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(differing(grabbed(animated.chart.get()), grabbed(atOnce.chart.get())), 0);
    // A view changed meanwhile shows no picture of another view.
    animated.chart->zoomToPixels(QRect(100, 80, 120, 90));
    animated.chart->replot(QCustomPlot::rpImmediateRefresh);
    untilStroked(animated.chart.get());
    atOnce.chart->zoomToPixels(QRect(100, 80, 120, 90));
    atOnce.chart->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_EQ(differing(grabbed(animated.chart.get()), grabbed(atOnce.chart.get())), 0);
}


// A long portrait coloured by time or with a fading trail is drawn by the
// time cues: on the screen its stroke goes aside as the plain portrait's
// does (the replot returns without the curve, the chart says it is drawing),
// and comes with the pixels the cues draw at once in a picture; a replot of
// the unchanged view puts them back, one of a changed cue strokes again.
TEST(StrokeAside, ALongCurveOfTheTimeCuesIsStrokedAside)
{
    const int n = 200000;
    struct Case {
        const char* name;
        charts::TimeCueSettings cues;
    };
    charts::TimeCueSettings coloured, fading;
    coloured.colourByTime = true;
    fading.trail = 150000;
    fading.fade = true;
    for (const Case& k : {Case{"coloured", coloured}, Case{"a fading trail", fading}}) {
        SCOPED_TRACE(k.name);
        QVector<double> xs(n), ys(n);
        for (int i = 0; i < n; ++i)
            std::tie(xs[i], ys[i]) = scribble(i, n);
        // The chart, one that strokes its cues in the replot, and one without.
        StrokeChart c = strokeChart(n, true), inReplot = strokeChart(n, true), empty = strokeChart(0, true);
        auto cuesOf = [&](StrokeChart& chart, const charts::TimeCueSettings& s) {
            auto* cues = new charts::TimeCues(chart.chart.get());
            cues->setPoints(xs, ys);
            cues->setPen(chart.series->color(), 1);
            cues->setSettings(s);
            chart.series->plottable()->setVisible(false);
            return cues;
        };
        charts::TimeCues* cues = cuesOf(c, k.cues);
        charts::TimeCues* atOnceCues = cuesOf(inReplot, k.cues);
        atOnceCues->setStrokeAsideFrom(std::numeric_limits<int>::max());
        inReplot.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(atOnceCues->strokePending());
        const QImage atOnce = grabbed(inReplot.chart.get());
        empty.chart->replot(QCustomPlot::rpImmediateRefresh);
        const QImage without = grabbed(empty.chart.get());
        {
            // Every band is drawn: the plain curve's pixels are inked (they
            // were left out where a band's clip left the painter off whole
            // pixels).
            StrokeChart plain = strokeChart(n, false);
            plain.chart->replot(QCustomPlot::rpImmediateRefresh);
            const QImage p = grabbed(plain.chart.get()).convertToFormat(QImage::Format_ARGB32);
            const QImage a = atOnce.convertToFormat(QImage::Format_ARGB32);
            const QImage e = without.convertToFormat(QImage::Format_ARGB32);
            const QRect inner = plain.chart->axisRect()->rect().adjusted(2, 2, -40, -2);
            int inked = 0, kept = 0;
            const int from = k.cues.trail > 0 ? n - k.cues.trail : 0;
            for (int i = from; i < n; i += 7) {
                const QPoint q(static_cast<int>(plain.chart->xAxis->coordToPixel(xs[i])),
                               static_cast<int>(plain.chart->yAxis->coordToPixel(ys[i])));
                if (!inner.contains(q) || p.pixel(q) == e.pixel(q))
                    continue;
                ++inked;
                kept += a.pixel(q) != e.pixel(q);
            }
            ASSERT_GT(inked, 1000);
            EXPECT_GT(kept, inked * 9 / 10) << kept << " of " << inked;
        }
        // The cues' marks (the colour bar) are drawn meanwhile: compared
        // without them.
        const QRect plot = c.chart->axisRect()->rect();
        auto beside = [&](const QImage& a, const QImage& b) {
            const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
            int d = 0;
            for (int py = plot.top(); py <= plot.bottom() - 42; ++py)
                for (int px = plot.left(); px <= plot.right() - 30; ++px)
                    d += x.pixel(px, py) != y.pixel(px, py);
            return d;
        };

        const int before = cues->drawnAside();
        {
            HeldStrokes held;
            c.chart->replot(QCustomPlot::rpImmediateRefresh);
            ASSERT_TRUE(cues->strokePending()) << "the replot leaves the stroke to a worker";
            EXPECT_TRUE(c.chart->strokesPending());
            EXPECT_EQ(beside(grabbed(c.chart.get()), without), 0) << "the chart without the curve meanwhile";
        }
        untilStroked(c.chart.get());
        EXPECT_FALSE(cues->strokePending());
        EXPECT_EQ(cues->drawnAside(), before + 1);
        const QImage shown = grabbed(c.chart.get());
        EXPECT_EQ(differing(shown, atOnce), 0);
        ASSERT_GT(differing(shown, without), 1000) << "the curve is shown";
        c.chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(cues->strokePending()) << "the unchanged view's pixels put back";
        EXPECT_EQ(differing(grabbed(c.chart.get()), atOnce), 0);

        // A marker of the Graph tab's cursor leaves the curve's pixels as they are.
        for (charts::TimeCues* q : {cues, atOnceCues})
            q->setLinkedMarker(QPointF(0.1, 0.2));
        for (StrokeChart* s : {&c, &inReplot})
            s->chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(cues->strokePending());
        EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(inReplot.chart.get())), 0);

        charts::TimeCueSettings changed = k.cues;
        changed.markers = !changed.markers;
        changed.trail = 100000;
        for (charts::TimeCues* q : {cues, atOnceCues})
            q->setSettings(changed);
        for (StrokeChart* s : {&c, &inReplot})
            s->chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_TRUE(cues->strokePending()) << "another curve";
        untilStroked(c.chart.get());
        EXPECT_EQ(cues->drawnAside(), before + 2);
        EXPECT_EQ(differing(grabbed(c.chart.get()), grabbed(inReplot.chart.get())), 0);
    }
}
