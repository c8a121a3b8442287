// A portrait's points placed on pixels: skipping points on the pixel of the
// last one drawn changes no pixel, placing in parts gives the points of one
// part on however many worker threads, and points far outside the view still
// draw.
#include "chart_support.h"
#include "picture_support.h"

#include "charts/chart.h"
#include "charts/placing.h"
#include "charts/probes.h"
#include "core/parallel.h"

#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using chart_test::shown;
using picture_test::differing;

namespace {

struct Portrait {
    const char* name;
    std::function<std::pair<double, double>(int i, int n)> point;
    int n;
    QCPRange x{-1.01, 1.01}, y{-1.01, 1.01};
};

}  // namespace


// Skipping points on the pixel of the last one drawn leaves every pixel as
// drawing every point does, and does skip points where they crowd.
TEST(PortraitDecimation, SkippingPointsOnOnePixelChangesNoPixel)
{
    const Portrait cases[] = {
        {"dense spiral", [](int i, int n) { const double t = 40.0 * i / n, r = 1 - 0.9 * i / n; return std::pair{r * std::cos(t), r * std::sin(t)}; }, 20000},
        {"back and forth on a line", [](int i, int) { const double u = std::fmod(i * 0.0037, 2.0); return std::pair{u < 1 ? u - 0.5 : 1.5 - u, 0.25}; }, 5000},
        {"zigzag turning inside pixels", [](int i, int) { return std::pair{-0.9 + i * 0.0004, (i % 7) * 0.004 - 0.5}; }, 4000},
        {"random walk", [](int i, int) { unsigned s = 2654435761u * static_cast<unsigned>(i + 1); s ^= s >> 13; return std::pair{std::sin(i * 0.001) * 0.9 + (s % 100) * 1e-4, std::cos(i * 0.0013) * 0.9}; }, 8000},
        {"zoomed far in", [](int i, int n) { return std::pair{std::cos(6.0 * i / n), std::sin(6.0 * i / n)}; }, 3000, {0.99, 1.0}, {-0.005, 0.005}},
        {"one point", [](int, int) { return std::pair{0.3, -0.2}; }, 1},
    };
    for (const Portrait& c : cases) {
        SCOPED_TRACE(c.name);
        Chart chart("Chart");
        chart.resize(300, 220);
        chart.setFixedRanges(c.x.lower, c.x.upper, c.y.lower, c.y.upper);
        LineSeries* s = chart.addSeries("Portrait", QColor(0, 0, 64), LineSeries::Order::Insertion);
        s->addPointsFrom(c.n, [&](int i) { return c.point(i, c.n); });
        probes::setDecimated(s, false);
        const QImage every = shown(&chart);
        const int everyDrawn = probes::pointsDrawn(s);
        probes::setDecimated(s, true);
        const QImage kept = shown(&chart);
        EXPECT_EQ(differing(kept, every), 0);
        if (c.n > 1000 && std::string(c.name) != "zoomed far in") {
            EXPECT_EQ(everyDrawn, c.n);
            EXPECT_LT(probes::pointsDrawn(s), c.n / 2) << "points on one pixel were not skipped";
        }
        // A repaint of the same view draws the same picture.
        EXPECT_EQ(differing(shown(&chart), kept), 0);
    }
}

// Placing a curve in parts on several threads gives exactly the points of
// placing it on one, however the parts fall: parts of one point, parts that
// lie wholly on the pixel the one before ended on, a part starting at the
// second or the last point, more threads than points.
TEST(PortraitDecimation, PlacingInPartsGivesThePointsOfOneThread)
{
    struct Case {
        const char* name;
        std::function<std::pair<double, double>(int i)> point;
        int n;
    };
    const Case cases[] = {
        {"one point", [](int) { return std::pair{0.25, 0.25}; }, 1},
        {"two points on one pixel", [](int) { return std::pair{0.25, 0.25}; }, 2},
        {"three points on one pixel", [](int) { return std::pair{0.25, 0.25}; }, 3},
        {"constant", [](int) { return std::pair{1.0, 0.0}; }, 1000},
        {"constant, then a step", [](int i) { return std::pair{i < 900 ? 1.0 : 5.0, 0.0}; }, 1000},
        {"two pixels by turns", [](int i) { return std::pair{i % 2 ? 1.2 : 0.2, 0.0}; }, 97},
        {"runs of seven on a pixel", [](int i) { return std::pair{(i / 7) * 1.0 + 0.1, (i / 7 % 3) * 1.0}; }, 500},
        {"back to the pixel before", [](int i) { return std::pair{(i / 3) % 2 ? 2.5 : 0.5, 0.5}; }, 64},
        {"fine steps within pixels", [](int i) { return std::pair{i * 0.13, std::sin(i * 0.05) * 3}; }, 2000},
    };
    const portrait::PixelMap map{10.0, 1.0, 10.0, -1.0};
    for (const Case& c : cases) {
        std::vector<QCPCurveData> data;
        for (int i = 0; i < c.n; ++i) {
            const auto [x, y] = c.point(i);
            data.emplace_back(i, x, y);
        }
        for (bool skip : {true, false}) {
            QVector<QPointF> one;
            ASSERT_TRUE(portrait::place(data.data(), c.n, map, skip, 1, one));
            if (!skip)
                ASSERT_EQ(one.size(), c.n);
            std::vector<int> counts{2, 3, 4, 7, 8, 16};
            if (c.n <= 100)  // more threads than points, or as many
                counts.insert(counts.end(), {c.n - 1, c.n, c.n + 5});
            for (int threads : counts) {
                SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(threads) + " threads" + (skip ? "" : ", every point"));
                QVector<QPointF> parts;
                ASSERT_TRUE(portrait::place(data.data(), c.n, map, skip, threads, parts));
                ASSERT_EQ(parts.size(), one.size());
                for (qsizetype k = 0; k < one.size(); ++k) {
                    EXPECT_EQ(parts[k].x(), one[k].x()) << k;
                    EXPECT_EQ(parts[k].y(), one[k].y()) << k;
                }
            }
        }
    }
    // A point far outside the view, in any part, leaves it to the library.
    std::vector<QCPCurveData> far;
    for (int i = 0; i < 100; ++i)
        far.emplace_back(i, i == 77 ? 1e12 : 0.5, 0.5);
    for (int threads : {1, 2, 8}) {
        QVector<QPointF> out{QPointF(1, 1)};
        EXPECT_FALSE(portrait::place(far.data(), 100, map, true, threads, out)) << threads;
        EXPECT_TRUE(out.isEmpty());
    }
    // A placing asked to go on gives the same points; one told to stop gives
    // none, however many parts had already begun.
    const int n = 1 << 19;
    std::vector<QCPCurveData> scribbling;
    for (int i = 0; i < n; ++i)
        scribbling.emplace_back(i, 40 * std::sin(i * 0.0131), 30 * std::cos(i * 0.0077));
    QVector<QPointF> whole;
    ASSERT_TRUE(portrait::place(scribbling.data(), n, map, true, 1, whole));
    for (int threads : {1, 3, 8}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        std::atomic<int> asked{0};
        QVector<QPointF> going;
        ASSERT_TRUE(portrait::place(scribbling.data(), n, map, true, threads, going, [&] { return ++asked > 0; }));
        EXPECT_GT(asked.load(), 0);
        EXPECT_EQ(going, whole);
        for (int stopAt : {1, 4}) {
            std::atomic<int> questions{0};
            QVector<QPointF> stopped{QPointF(1, 1)};
            EXPECT_FALSE(portrait::place(scribbling.data(), n, map, true, threads, stopped,
                                         [&] { return ++questions < stopAt; }));
            EXPECT_TRUE(stopped.isEmpty());
        }
    }
}


// Points far outside the view are left to the library's clipping: the
// picture is that of the undecimated curve's clipped drawing.
TEST(PortraitDecimation, PointsFarOutsideTheViewStillDraw)
{
    Chart chart("Chart");
    chart.resize(300, 220);
    chart.setFixedRanges(-1e-9, 1e-9, -1e-9, 1e-9);
    LineSeries* s = chart.addSeries("Portrait", Qt::black, LineSeries::Order::Insertion);
    s->addXY(-1, -1);
    s->addXY(1, 1);
    const QImage picture = shown(&chart);
    // The diagonal through the view is drawn.
    const QPoint centre = chart.axisRect()->rect().center();
    bool inked = false;
    for (int d = -2; d <= 2; ++d)
        inked = inked || picture.pixelColor(centre + QPoint(d, -d)).lightness() < 100;
    EXPECT_TRUE(inked);
}


// Placing takes its threads from core's worker threads (core/parallel.h):
// with their count set to one, every part of a long curve is placed on the
// calling thread, however many parts it is cut into; with four, a long curve
// left to its default is cut into four parts placed on several threads, and
// the points are those of one part.
TEST(PortraitDecimation, PlacingRunsOnCoresWorkerThreads)
{
    const int n = portrait::kPartsFrom;  // long enough to be cut into parts by default
    std::vector<QCPCurveData> data;
    data.reserve(n);
    for (int i = 0; i < n; ++i)
        data.emplace_back(i, 0.9 * std::sin(i * 0.0007), 0.9 * std::cos(i * 0.0011));
    const portrait::PixelMap map{200.0, 150.0, 150.0, -120.0};
    struct Restore {
        ~Restore() { core::setWorkerThreads(0); }
    } restore;
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::thread::id> asking;  // the threads that placed points (each part asks going)
    auto record = [&] {
        const std::lock_guard<std::mutex> lock(mutex);
        asking.insert(std::this_thread::get_id());
    };

    core::setWorkerThreads(1);
    QVector<QPointF> one;
    ASSERT_TRUE(portrait::place(data.data(), n, map, true, 1, one));
    for (int parts : {0, 4, 8}) {
        SCOPED_TRACE(parts);
        asking.clear();
        QVector<QPointF> placed;
        ASSERT_TRUE(portrait::place(data.data(), n, map, true, parts, placed, [&] {
            record();
            return true;
        }));
        EXPECT_EQ(asking, std::set<std::thread::id>{caller});
        EXPECT_EQ(placed, one);
    }

    // The calling thread waits in its first question until another thread has
    // asked, so the parts cannot all fall to it.
    core::setWorkerThreads(4);
    asking.clear();
    std::atomic<bool> otherAsked{false};
    QVector<QPointF> spread;
    ASSERT_TRUE(portrait::place(data.data(), n, map, true, 0, spread, [&] {
        record();
        if (std::this_thread::get_id() != caller)
            otherAsked = true;
        for (int waited = 0; !otherAsked && waited < 10000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }));
    EXPECT_GT(asking.size(), 1u);
    EXPECT_LE(asking.size(), 4u);
    EXPECT_EQ(spread, one);
}
