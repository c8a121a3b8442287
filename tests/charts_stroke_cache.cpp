// A long curve's stroke kept and put back: a replot of an unchanged view puts
// back the pixels of the last stroke, and every change that makes it stroke
// again gives the picture of stroking at once.
#include "chart_support.h"
#include "picture_support.h"

#include "charts/chart.h"
#include "charts/probes.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using chart_test::shown;
using picture_test::differing;

// A long curve drawn again on an unchanged view puts back the pixels of its
// last stroke; the picture is the one stroking gives, also after each change
// that makes it stroke again: a point added, a zoom, a wider pen, something
// else drawn under it, another size. A curve placed on several threads draws
// the picture of one placed on one.
TEST(PortraitDecimation, RepaintsPutBackTheSamePixels)
{
    const int n = 70000;  // long enough to be put back
    auto spiral = [n](int i) {
        const double t = 300.0 * i / n, r = 1 - 0.95 * i / n;
        return std::pair{r * std::cos(t) + 0.01 * std::sin(i * 0.7), r * std::sin(1.3 * t)};
    };
    struct Twin {
        std::unique_ptr<Chart> chart;
        LineSeries* series;
        // The curve put in anew: the next replot has to stroke it.
        void fill(int n, const std::function<std::pair<double, double>(int)>& point)
        {
            series->clear();
            series->addPointsFrom(n, point);
        }
    };
    const std::pair<LineSeries::Order, const char*> orders[] = {{LineSeries::Order::Insertion, "portrait"},
                                                                {LineSeries::Order::SortedByX, "time curve"}};
    for (const auto& kind : orders) {
        const LineSeries::Order order = kind.first;
        SCOPED_TRACE(kind.second);
        const bool portrait = order == LineSeries::Order::Insertion;
        const std::function<std::pair<double, double>(int)> point =
            portrait ? std::function<std::pair<double, double>(int)>(spiral)
                     : [&](int i) { return std::pair{double(i) / n, spiral(i).second}; };
        auto make = [&](int threads) {
            Twin t{std::make_unique<Chart>("Chart"), nullptr};
            t.chart->resize(360, 260);
            t.chart->show();
            t.chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
            t.series = t.chart->addSeries("Curve", QColor(0, 0, 64), order);
            probes::setPlacingParts(t.series, threads);
            t.fill(n, point);
            shown(t.chart.get());
            return t;
        };
        // The picture after one replot; reused: whether that replot put pixels back.
        bool reused = false;
        auto replotted = [&](Twin& t) {
            t.chart->replot(QCustomPlot::rpImmediateRefresh);
            reused = probes::strokeReused(t.series);
            return t.chart->grab().toImage();
        };
        Twin cached = make(0), twin = make(0);
        const QImage first = replotted(cached);
        const QImage again = replotted(cached);
        EXPECT_TRUE(reused);
        EXPECT_EQ(differing(again, first), 0);
        if (portrait) {
            Twin parts = make(8);
            EXPECT_EQ(differing(replotted(parts), first), 0) << "placed on 8 threads";
            EXPECT_EQ(probes::pointsDrawn(parts.series), probes::pointsDrawn(cached.series));
        }

        // Each change, made on both; the twin's curve is put in anew, so it strokes.
        bool added = false;
        const std::pair<const char*, std::function<void(Twin&)>> changes[] = {
            {"a point added", [&](Twin& t) { t.series->addXY(1.0, -0.5); added = true; }},
            {"zoomed", [](Twin& t) { t.chart->zoomToPixels(QRect(100, 60, 120, 90)); }},
            {"a wider pen", [](Twin& t) { t.series->setLineWidth(2); }},
            {"the grid under it", [](Twin& t) { t.chart->setGrid(QColor(255, 0, 0), true, true); }},
            {"another size", [](Twin& t) { t.chart->resize(300, 280); }},
        };
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(name);
            change(cached);
            const bool strokedInChange = !probes::strokeReused(cached.series);  // a resize replots at once
            change(twin);
            const QImage changed = replotted(cached);
            EXPECT_TRUE(!reused || (std::string(name) == "another size" && strokedInChange));
            twin.fill(n, point);
            if (added)
                twin.series->addXY(1.0, -0.5);
            const QImage stroked = replotted(twin);
            EXPECT_FALSE(reused);
            EXPECT_EQ(differing(changed, stroked), 0);
            EXPECT_EQ(differing(replotted(cached), stroked), 0);
            EXPECT_TRUE(reused);
        }
    }
}

