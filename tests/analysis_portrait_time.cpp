// Time in the portraits: a trail of the last samples drawn as their portrait
// alone or fading with age, colour by time with its colour bar, start and end
// markers, and the project block that keeps them.
#include "analysis_phase_support.h"

#include "charts/chart.h"
#include "charts/series.h"
#include "charts/time_cues.h"
#include "window/Languages.h"
#include "window/PhaseViews.h"
#include "io/datatable.h"
#include "io/filekinds.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QDoubleSpinBox>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace {

using namespace analysis_test;

// The columns of the table.
enum TimeColumn {
    kWave,  // 600 values: a sine whose amplitude grows, 4 periods
    kLong,  // 30,000 values of a sine of 10 periods
    kSlow,  // 400 values of sin(2 pi i / 40 + 0.3)
};

QStringList growingSine(const QString& header, int n, double periods)
{
    QStringList c{header};
    for (int k = 0; k < n; ++k) {
        const double t = static_cast<double>(k) / n;
        c << QString::number((0.3 + 0.7 * t) * std::sin(2 * std::numbers::pi * periods * t), 'g', 17);
    }
    return c;
}

int distance(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

class PortraitTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
        QStringList slow{"slow"};
        for (int i = 0; i < 400; ++i)
            slow << QString::number(std::sin(2 * std::numbers::pi * i / 40.0 + 0.3), 'g', 17);
        const QString db =
            writeDataBase(dir, "time.qsdb", {growingSine("wave", 600, 4), growingSine("long", 30000, 10), slow});
        openFile(*w, dialogs, db, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        chart = find<Chart>(obj(w), "Chart2");
        series = chart->series(0);
    }
    void phase(int column)
    {
        find<QComboBox>(obj(w), "ComboBox2")->setCurrentIndex(column);
        find<QRadioButton>(obj(w), "RadioButton4")->setChecked(true);
        find<QCheckBox>(obj(w), "CheckBox2")->setChecked(false);
        find<QPushButton>(obj(w), "Button5")->click();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    }
    QImage picture() { return chart->picture().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint pixelOf(double x, double y) const
    {
        return {static_cast<int>(std::floor(chart->xAxis->coordToPixel(x))),
                static_cast<int>(std::floor(chart->yAxis->coordToPixel(y)))};
    }
    // The colour nearest `want` within 2 pixels of p.
    static int nearestColour(const QImage& image, QPoint p, QColor want)
    {
        int best = 1 << 20;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (image.rect().contains(p + QPoint(dx, dy)))
                    best = std::min(best, distance(image.pixelColor(p + QPoint(dx, dy)), want));
        return best;
    }
    std::vector<std::pair<double, double>> drawnPoints() const
    {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < series->count(); ++i)
            p.emplace_back(series->drawnX(i), series->drawnY(i));
        return p;
    }

    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
    Chart* chart = nullptr;
    LineSeries* series = nullptr;
};

TEST_F(PortraitTime, ATrailWithoutFadingIsThePortraitOfItsSamplesAlone)
{
    phase(kWave);
    const auto whole = drawnPoints();
    ASSERT_EQ(whole.size(), 600u);
    const QImage wholePicture = picture();

    find<QSpinBox>(obj(w), "TrailSpin2")->setValue(100);
    ASSERT_EQ(series->count(), 100);
    EXPECT_EQ(series->drawnX(0), whole[500].first);
    EXPECT_EQ(series->drawnY(99), whole[599].second);
    const QImage trail = picture();
    EXPECT_NE(trail, wholePicture);

    // The portrait of samples 500-599 alone, on the same axes.
    find<QSpinBox>(obj(w), "TrailSpin2")->setValue(0);
    ASSERT_EQ(series->count(), 600) << "the whole portrait comes back";
    EXPECT_EQ(picture(), wholePicture);
    series->clear();
    series->addPointsFrom(100, [&](int i) { return whole[static_cast<std::size_t>(500 + i)]; });
    EXPECT_EQ(picture(), trail);
}

TEST_F(PortraitTime, ATrailOfSecondsKeepsTheSamplesOfItsLastSeconds)
{
    // At 2 samples a second the last sample is at 299.5 s: 50 s back is
    // sample 499, so 101 samples are drawn.
    phase(kWave);
    const auto whole = drawnPoints();
    find<QDoubleSpinBox>(obj(w), "TrailSecondsSpin2")->setValue(50);
    ASSERT_EQ(series->count(), 101);
    EXPECT_EQ(series->drawnX(0), whole[499].first);
    // Over a trail of samples; kept in the project's block, after its other lines.
    find<QSpinBox>(obj(w), "TrailSpin2")->setValue(10);
    EXPECT_EQ(series->count(), 101);
    find<QDoubleSpinBox>(obj(w), "TrailSecondsSpin2")->setValue(2.5);
    EXPECT_EQ(series->count(), 6);
    const QString file = dir.filePath("seconds.qsp");
    dialogs.answer(file);
    w->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const std::string bytes = testing_support::readFile(file.toStdString());
    EXPECT_NE(bytes.find("QUORVEX block phase-time 5\r\ncolour-by-time 0\r\ntrail 10\r\nfade 0\r\nmarkers 0\r\n"
                         "trail-seconds 2.5\r\n"),
              std::string::npos);
    auto reopened = makeWindow();
    dialogs.answer(file);
    reopened->OpenProjectAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(find<QDoubleSpinBox>(obj(reopened), "TrailSecondsSpin2")->value(), 2.5);
    EXPECT_EQ(find<Chart>(obj(reopened), "Chart2")->series(0)->count(), 6);
}

TEST_F(PortraitTime, AFadingTrailIsOpaqueAtItsHeadAndFaintAtItsTail)
{
    phase(kWave);
    const auto whole = drawnPoints();
    const QColor pen = series->color();
    find<QSpinBox>(obj(w), "TrailSpin2")->setValue(200);
    find<QCheckBox>(obj(w), "FadeCheck2")->setChecked(true);
    EXPECT_FALSE(series->plottable()->visible()) << "the cues draw the fading curve";
    const QImage image = picture();
    const auto at = [&](std::size_t i) { return pixelOf(whole[i].first, whole[i].second); };
    EXPECT_LT(nearestColour(image, at(598), pen), 40);
    EXPECT_GT(nearestColour(image, at(402), pen), 300) << "the oldest segments nearly clear";
    // Before the trail: nothing of the curve.
    EXPECT_GT(nearestColour(image, at(200), pen), 300);
}

TEST_F(PortraitTime, ColourByTimeRunsFromTheFirstColourOfTheMapToTheLast)
{
    phase(kWave);
    const auto whole = drawnPoints();
    find<QCheckBox>(obj(w), "ColourByTime2")->setChecked(true);
    EXPECT_FALSE(series->plottable()->visible());
    const QImage image = picture();
    const auto at = [&](std::size_t i) { return pixelOf(whole[i].first, whole[i].second); };
    // (A line a pixel wide: its pixels are the colour blended with the background.)
    EXPECT_LT(nearestColour(image, at(3), charts::viridis(0.0)), 90);
    EXPECT_LT(nearestColour(image, at(596), charts::viridis(1.0)), 90);
    EXPECT_LT(nearestColour(image, at(300), charts::viridis(0.5)), 90);
    EXPECT_GT(nearestColour(image, at(3), charts::viridis(1.0)), 200);
    EXPECT_GT(nearestColour(image, at(596), charts::viridis(0.0)), 200);
    // The colour bar along the right edge holds the whole map.
    const QRect plot = chart->axisRect()->rect();
    const QRect strip(plot.right() - 30, plot.top(), 30, plot.height());
    for (double t : {0.05, 0.5, 0.95}) {
        int best = 1 << 20;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x)
                best = std::min(best, distance(image.pixelColor(x, y), charts::viridis(t)));
        EXPECT_LT(best, 20) << t;
    }
    // Turned off: the plain portrait again.
    find<QCheckBox>(obj(w), "ColourByTime2")->setChecked(false);
    EXPECT_TRUE(series->plottable()->visible());
    EXPECT_EQ(series->count(), 600);
}

TEST_F(PortraitTime, ALongColouredPortraitInksThePixelsOfThePlainOne)
{
    // 30,000 points: the coloured bands are stroked as coverage.
    phase(kLong);
    const QImage plain = picture();
    find<QCheckBox>(obj(w), "ColourByTime2")->setChecked(true);
    const QImage coloured = picture();
    const QRect plot = chart->axisRect()->rect().adjusted(2, 2, -40, -2);  // the colour bar aside
    const QColor background = plain.pixelColor(plot.topLeft() + QPoint(3, 3));
    int inked = 0, kept = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x)
            if (distance(plain.pixelColor(x, y), background) > 150) {
                ++inked;
                kept += distance(coloured.pixelColor(x, y), background) > 20;  // yellow on white is faint
            }
    ASSERT_GT(inked, 500);
    EXPECT_GT(kept, inked * 95 / 100) << kept << " of " << inked;
}

TEST_F(PortraitTime, MarkersShowTheFirstAndLastPointShown)
{
    phase(kWave);
    const auto whole = drawnPoints();
    const QImage plain = picture();
    find<QCheckBox>(obj(w), "MarkersCheck2")->setChecked(true);
    EXPECT_TRUE(series->plottable()->visible()) << "markers leave the curve to the series";
    const QImage marked = picture();
    const auto changedNear = [&](std::size_t i) {
        const QPoint p = pixelOf(whole[i].first, whole[i].second);
        int changed = 0;
        for (int dy = -6; dy <= 6; ++dy)
            for (int dx = -6; dx <= 6; ++dx)
                changed += plain.pixel(p + QPoint(dx, dy)) != marked.pixel(p + QPoint(dx, dy));
        return changed;
    };
    EXPECT_GT(changedNear(0), 10);
    EXPECT_GT(changedNear(599), 10);
    EXPECT_EQ(changedNear(300), 0);
}

TEST_F(PortraitTime, ProjectsKeepTheCuesInTheirOwnBlockAndOnlyWhenChosen)
{
    phase(kWave);
    const QString plainFile = dir.filePath("plain.qsp");
    dialogs.answer(plainFile);
    w->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(testing_support::readFile(plainFile.toStdString()).find("QUORVEX block"), std::string::npos);

    find<QSpinBox>(obj(w), "TrailSpin2")->setValue(120);
    find<QCheckBox>(obj(w), "ColourByTime2")->setChecked(true);
    find<QCheckBox>(obj(w), "MarkersCheck2")->setChecked(true);
    find<QCheckBox>(obj(w), "ColourByTime3")->setChecked(true);
    const QString file = dir.filePath("cues.qsp");
    dialogs.answer(file);
    w->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const std::string bytes = testing_support::readFile(file.toStdString());
    EXPECT_NE(bytes.find("QUORVEX block phase-time 4\r\ncolour-by-time 1\r\ntrail 120\r\nfade 0\r\nmarkers 1\r\n"),
              std::string::npos)
        << bytes.substr(bytes.size() > 300 ? bytes.size() - 300 : 0);
    EXPECT_NE(bytes.find("QUORVEX block pseudo-time 4"), std::string::npos);

    auto reopened = makeWindow();
    dialogs.answer(file);
    reopened->OpenProjectAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(find<QSpinBox>(obj(reopened), "TrailSpin2")->value(), 120);
    EXPECT_TRUE(find<QCheckBox>(obj(reopened), "ColourByTime2")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(obj(reopened), "MarkersCheck2")->isChecked());
    EXPECT_FALSE(find<QCheckBox>(obj(reopened), "FadeCheck2")->isChecked());
    EXPECT_TRUE(find<QCheckBox>(obj(reopened), "ColourByTime3")->isChecked());
    EXPECT_EQ(find<QSpinBox>(obj(reopened), "TrailSpin3")->value(), 0);
    // The portrait drawn again shows its trail.
    EXPECT_EQ(find<Chart>(obj(reopened), "Chart2")->series(0)->count(), 600);
    EXPECT_FALSE(find<Chart>(obj(reopened), "Chart2")->series(0)->plottable()->visible());

    // A block the program cannot use is refused, naming the file and line.
    std::string bad = bytes;
    const auto at = bad.find("trail 120");
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, 9, "trail -5");
    const QString badFile = dir.filePath("bad.qsp");
    testing_support::writeFile(badFile.toStdString(), bad);
    dialogs.answer(badFile);
    reopened->OpenProjectAction->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("bad.qsp")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(dialogs.errors[0].contains("phase-time: line ")) << dialogs.errors[0].toStdString();
    EXPECT_EQ(find<QSpinBox>(obj(reopened), "TrailSpin2")->value(), 120) << "the open project is kept";
}

// Cursor A of the Graph tab and the portraits, both ways.
TEST_F(PortraitTime, TheGraphCursorMarksThePortraitsSampleAndAClickThereMovesIt)
{
    // The wave on the Graph tab, unsmoothed, and its phase portrait; the
    // table's 2 samples a second put sample 75 at 37.5 s.
    chooseGraph(*w, kWave, Smooth::None);
    find<QPushButton>(obj(w), "consGraph")->click();
    phase(kWave);
    Chart* graph = find<Chart>(obj(w), "Chart1");
    LineSeries* curve = graph->series(0);
    ASSERT_EQ(curve->count(), 600);
    const charts::TimeCues* cues = find<PhaseView>(obj(w), "PhaseView")->Time->cues;
    EXPECT_FALSE(cues->linkedMarker());

    graph->placeCursor(Chart::CursorName::A, curve->drawnX(75));
    ASSERT_TRUE(cues->linkedMarker());
    const QPointF marked = *cues->linkedMarker();
    const QPointF expected(series->drawnX(75), series->drawnY(75));
    // The portrait's readout says the time of the point read.
    const QString reading = readout::readingText(chart->reading({series, 75}), chart->words());
    EXPECT_TRUE(reading.endsWith("t = 37.5 s")) << reading.toStdString();
    EXPECT_NEAR(chart->xAxis->coordToPixel(marked.x()), chart->xAxis->coordToPixel(expected.x()), 1.0);
    EXPECT_NEAR(chart->yAxis->coordToPixel(marked.y()), chart->yAxis->coordToPixel(expected.y()), 1.0);
    // A cursor between samples marks the nearer one.
    graph->placeCursor(Chart::CursorName::A, (0.7 * curve->drawnX(200) + 0.3 * curve->drawnX(201)));
    const std::optional<QPointF> between = cues->linkedMarker();
    ASSERT_TRUE(between);
    EXPECT_EQ(*between, QPointF(series->drawnX(200), series->drawnY(200)));

    // A click at the portrait's point 420 puts the cursor on sample 420.
    w->resize(1000, 760);
    w->show();
    QApplication::processEvents();
    graph->replot();
    chart->replot();
    graph->removeCursors();
    EXPECT_FALSE(cues->linkedMarker());
    const QPointF pixel(chart->xAxis->coordToPixel(series->drawnX(420)), chart->yAxis->coordToPixel(series->drawnY(420)));
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, pixel, chart->mapToGlobal(pixel), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &e);
    }
    ASSERT_TRUE(graph->cursorX(Chart::CursorName::A));
    EXPECT_DOUBLE_EQ(*graph->cursorX(Chart::CursorName::A), curve->drawnX(420));
    EXPECT_TRUE(graph->readoutText().contains("210")) << graph->readoutText().toStdString();  // 420 / 2 s
    const std::optional<QPointF> clicked = cues->linkedMarker();
    ASSERT_TRUE(clicked) << "and marks it";
    EXPECT_EQ(*clicked, QPointF(series->drawnX(420), series->drawnY(420)));
}

// In the animation the trail follows the point being drawn.
TEST_F(PortraitTime, TheAnimationDrawsOnlyTheTrailBehindItsHead)
{
    phase(kWave);
    const auto whole = drawnPoints();
    find<QSpinBox>(obj(w), "TrailSpin2")->setValue(50);
    find<QCheckBox>(obj(w), "CheckBox2")->setChecked(true);
    find<QPushButton>(obj(w), "Button5")->click();
    auto* view = find<PhaseView>(obj(w), "PhaseView");
    ASSERT_TRUE(view->animating());
    for (int step = 0; step < 120 && view->animating(); ++step)
        view->Timer2Timer();
    ASSERT_TRUE(view->animating());
    const charts::TimeCues* cues = view->Time->cues;
    EXPECT_EQ(cues->shownTo(), series->count());
    EXPECT_EQ(cues->shownFrom(), series->count() - 50);
    EXPECT_FALSE(series->plottable()->visible()) << "the cues draw the trail";
    const QImage image = picture();
    const QColor pen = series->color();
    const auto at = [&](std::size_t i) { return pixelOf(whole[i].first, whole[i].second); };
    const std::size_t head = static_cast<std::size_t>(series->count() - 1);
    EXPECT_LT(nearestColour(image, at(head - 2), pen), 100);  // antialiased, a pixel wide
    EXPECT_GT(nearestColour(image, at(head - 90), pen), 300) << "older than the trail: not drawn";
    // At its end the portrait is the trail of its last 50 samples, as drawn at once.
    while (view->animating())
        view->Timer2Timer();
    EXPECT_EQ(series->count(), 50);
    EXPECT_TRUE(series->plottable()->visible());
    EXPECT_EQ(series->drawnX(0), whole[550].first);
    // The trail's first point is sample 550: its reading says 275 s.
    const QString reading = readout::readingText(chart->reading({series, 0}), chart->words());
    EXPECT_TRUE(reading.endsWith("t = 275 s")) << reading.toStdString();
}

// The pseudo-phase portrait is marked by a cursor on either of its columns.
TEST_F(PortraitTime, TheGraphCursorMarksThePseudoPhasePortraitOfEitherColumn)
{
    chooseGraph(*w, kSlow, Smooth::None);
    find<QPushButton>(obj(w), "consGraph")->click();
    find<QComboBox>(obj(w), "ComboBox3")->setCurrentIndex(kWave);
    find<QComboBox>(obj(w), "ComboBox4")->setCurrentIndex(kSlow);
    find<QRadioButton>(obj(w), "RadioButton6")->setChecked(true);
    find<QCheckBox>(obj(w), "CheckBox3")->setChecked(false);
    find<QPushButton>(obj(w), "Button6")->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto* pseudo = find<PseudoPhaseView>(obj(w), "PseudoPhaseView");
    LineSeries* points = pseudo->LineSeries1;
    ASSERT_EQ(points->count(), 400) << "the common length";
    Chart* graph = find<Chart>(obj(w), "Chart1");
    graph->placeCursor(Chart::CursorName::A, graph->series(0)->drawnX(123));
    const std::optional<QPointF> marked = pseudo->Time->cues->linkedMarker();
    ASSERT_TRUE(marked);
    EXPECT_EQ(*marked, QPointF(points->drawnX(123), points->drawnY(123)));
    graph->removeCursors();
    EXPECT_FALSE(pseudo->Time->cues->linkedMarker());

    // Its section: the crossings of X = 0 upward (the wave's sine of 4
    // periods over 600 samples crosses up at 150, 300, 450; 400 are drawn),
    // smoothed by Savitzky-Golay, which follows it.
    find<QRadioButton>(obj(w), "RadioButton16")->setChecked(true);
    find<QSpinBox>(obj(w), "WindowSpin3")->setValue(7);
    find<QSpinBox>(obj(w), "OrderSpin3")->setValue(3);
    find<QPushButton>(obj(w), "Button6")->click();
    find<QComboBox>(obj(w), "SectionKind3")->setCurrentIndex(1);
    ASSERT_EQ(pseudo->Section->points().size(), 2u);
    EXPECT_NEAR(pseudo->Section->points()[0].time, 150 / 2.0, 0.6);
    EXPECT_NEAR(pseudo->Section->points()[1].time, 300 / 2.0, 0.6);
    EXPECT_TRUE(pseudo->Section->chart->isVisibleTo(pseudo->tab()));
}

// Poincare sections of the phase portrait: the crossings of a level, the
// successive maxima and stroboscopic samples, drawn, charted and exported.
TEST_F(PortraitTime, SectionsOfThePhasePortraitAreDrawnChartedAndExported)
{
    // Savitzky-Golay (7 points, order 3) follows the sine closely; at the
    // table's 2 samples a second its period is 20 s.
    find<QComboBox>(obj(w), "ComboBox2")->setCurrentIndex(kSlow);
    find<QRadioButton>(obj(w), "RadioButton14")->setChecked(true);
    find<QSpinBox>(obj(w), "WindowSpin2")->setValue(7);
    find<QSpinBox>(obj(w), "OrderSpin2")->setValue(3);
    find<QPushButton>(obj(w), "Button5")->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto* view = find<PhaseView>(obj(w), "PhaseView");
    PortraitSection* section = view->Section;
    EXPECT_FALSE(section->chart->isVisibleTo(view->tab()));

    // Up through 0 at 2 pi i / 40 + 0.3 = 2 pi k: i = 40 k - 1.91, k = 1..10.
    find<QComboBox>(obj(w), "SectionKind2")->setCurrentIndex(1);
    ASSERT_EQ(section->points().size(), 10u);
    const double shift = 0.3 * 40 / (2 * std::numbers::pi);
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_NEAR(section->points()[k].time, (40.0 * static_cast<double>(k + 1) - shift) / 2, 0.02) << k;
        EXPECT_NEAR(section->points()[k].x, 0.0, 1e-9) << k;
        EXPECT_GT(section->points()[k].y, 0.0) << "rising through the level";
    }
    EXPECT_EQ(view->Time->cues->sectionPoints().size(), 10);
    EXPECT_TRUE(section->chart->isVisibleTo(view->tab()));
    EXPECT_LT(view->Chart2->height(), view->tab()->height());
    // Down: as many, each with a falling derivative.
    find<QComboBox>(obj(w), "SectionDirection2")->setCurrentIndex(1);
    ASSERT_EQ(section->points().size(), 10u);
    EXPECT_LT(section->points()[0].y, 0.0);

    // The successive maxima of x: 10, the return map on (1, 1).
    find<QComboBox>(obj(w), "SectionKind2")->setCurrentIndex(2);
    ASSERT_EQ(section->points().size(), 10u);
    ASSERT_EQ(section->mapPoints.size(), 9u);
    for (const auto& [now, next] : section->mapPoints) {
        EXPECT_NEAR(now, 1.0, 0.01);
        EXPECT_NEAR(next, 1.0, 0.01);
    }

    // Stroboscopic at the period: every sample at the same phase.
    find<QComboBox>(obj(w), "SectionKind2")->setCurrentIndex(3);
    auto* period = find<QLineEdit>(obj(w), "SectionValue2");
    period->setText("20");
    emit period->editingFinished();
    ASSERT_EQ(section->points().size(), 10u);
    for (const auto& p : section->points())
        EXPECT_NEAR(p.x, std::sin(0.3), 0.01);

    // Exported as a table.
    const QString file = dir.filePath("section.qsdb");
    dialogs.answer(file, 0);
    find<QPushButton>(obj(w), "SectionExport2")->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    io::DataTable table;
    io::loadTable(table, file, io::FileKind::Qsdb);
    ASSERT_EQ(table.colCount(), 3);
    EXPECT_EQ(table.cell(0, 0), "time_s");
    EXPECT_EQ(table.cell(1, 0), "x");
    ASSERT_GE(table.rowCount(), 11);
    auto number = [&](int col, int row) {
        std::string text(table.cell(col, row));
        std::replace(text.begin(), text.end(), ',', '.');  // the data base's decimal comma
        return std::stod(text);
    };
    EXPECT_NEAR(number(0, 2), 20.0, 1e-9);
    EXPECT_NEAR(number(1, 3), section->points()[2].x, 1e-12);

    // In the Russian interface the choices speak Russian.
    lang::apply(lang::Language::Russian, lang::Windows{w.get(), nullptr, nullptr});
    EXPECT_EQ(find<QComboBox>(obj(w), "SectionKind2")->itemText(1), lang::sectionKinds(lang::Language::Russian)[1]);
    EXPECT_EQ(find<QComboBox>(obj(w), "SectionDirection2")->itemText(2), QString::fromUtf8("оба"));
    EXPECT_EQ(find<QGroupBox>(obj(w), "SectionGroup2")->title(), QString::fromUtf8("Сечение"));
    lang::apply(lang::Language::English, lang::Windows{w.get(), nullptr, nullptr});
    EXPECT_EQ(find<QComboBox>(obj(w), "SectionKind2")->itemText(1), "Level crossing");

    // None: nothing drawn, the portrait has the tab again.
    find<QComboBox>(obj(w), "SectionKind2")->setCurrentIndex(0);
    EXPECT_TRUE(view->Time->cues->sectionPoints().isEmpty());
    EXPECT_FALSE(section->chart->isVisibleTo(view->tab()));
}

}  // namespace

// The bundled sample (600 samples, 2 a second): cursor A at 37.5 s marks
// point 75 of each column's phase portrait within a pixel, and a click on
// that point puts the cursor back on sample 75.
TEST(PortraitTimeSample, TheCursorAt37AndAHalfSecondsAndAClickThere)
{
    testing_support::ScriptedDialogs dialogs;
    auto w = makeWindow();
    openFile(*w, dialogs, QStringLiteral(QVX_SOURCE_DIR "/examples/sample.qsdb"), 1);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    w->resize(1000, 760);
    w->show();
    QApplication::processEvents();
    for (int column : {0, 3}) {
        SCOPED_TRACE(column);
        chooseGraph(*w, column, Smooth::None);
        find<QPushButton>(obj(w), "consGraph")->click();
        find<QComboBox>(obj(w), "ComboBox2")->setCurrentIndex(column);
        find<QRadioButton>(obj(w), "RadioButton4")->setChecked(true);
        find<QCheckBox>(obj(w), "CheckBox2")->setChecked(false);
        find<QPushButton>(obj(w), "Button5")->click();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        Chart* graph = find<Chart>(obj(w), "Chart1");
        Chart* chart = find<Chart>(obj(w), "Chart2");
        // The curve just constructed: the last one drawn.
        LineSeries* curve = nullptr;
        for (int k = 0; k < graph->seriesCount(); ++k)
            if (graph->series(k)->count() > 0)
                curve = graph->series(k);
        ASSERT_TRUE(curve);
        ASSERT_EQ(curve->count(), 600);
        LineSeries* portrait = chart->series(0);
        ASSERT_EQ(portrait->count(), 600);
        const QString at = readout::readingText(graph->reading({curve, 75}), graph->words());
        EXPECT_TRUE(at.contains("37.5")) << at.toStdString();
        const charts::TimeCues* cues = find<PhaseView>(obj(w), "PhaseView")->Time->cues;
        graph->placeCursor(Chart::CursorName::A, curve->drawnX(75));
        graph->replot();
        chart->replot();
        ASSERT_TRUE(cues->linkedMarker());
        const QPointF pixel(chart->xAxis->coordToPixel(portrait->drawnX(75)), chart->yAxis->coordToPixel(portrait->drawnY(75)));
        EXPECT_NEAR(chart->xAxis->coordToPixel(cues->linkedMarker()->x()), pixel.x(), 1.0);
        EXPECT_NEAR(chart->yAxis->coordToPixel(cues->linkedMarker()->y()), pixel.y(), 1.0);
        graph->removeCursors();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, pixel, chart->mapToGlobal(pixel), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(chart, &e);
        }
        ASSERT_TRUE(graph->cursorX(Chart::CursorName::A));
        EXPECT_DOUBLE_EQ(*graph->cursorX(Chart::CursorName::A), curve->drawnX(75));
        EXPECT_TRUE(graph->readoutText().contains("37.5")) << graph->readoutText().toStdString();
        graph->removeCursors();
    }
}

namespace {

// A project with time cues on the phase, pseudo-phase and delay portraits
// opens to the same pictures and saves again to the same bytes.
TEST_F(PortraitTime, AProjectWithCuesReopensToTheSamePixelsAndBytes)
{
    phase(kWave);
    find<QSpinBox>(obj(w), "TrailSpin2")->setValue(300);
    find<QCheckBox>(obj(w), "FadeCheck2")->setChecked(true);
    find<QCheckBox>(obj(w), "MarkersCheck2")->setChecked(true);
    find<QComboBox>(obj(w), "ComboBox3")->setCurrentIndex(kWave);
    find<QComboBox>(obj(w), "ComboBox4")->setCurrentIndex(kSlow);
    find<QRadioButton>(obj(w), "RadioButton6")->setChecked(true);
    find<QCheckBox>(obj(w), "CheckBox3")->setChecked(false);
    find<QPushButton>(obj(w), "Button6")->click();
    find<QCheckBox>(obj(w), "ColourByTime3")->setChecked(true);
    find<QDoubleSpinBox>(obj(w), "TrailSecondsSpin3")->setValue(40);
    find<QComboBox>(obj(w), "DelayColumn")->setCurrentIndex(kSlow);
    find<QSpinBox>(obj(w), "TauSpin")->setValue(7);
    find<QPushButton>(obj(w), "DelayConstruct")->click();
    find<QCheckBox>(obj(w), "ColourByTime5")->setChecked(true);
    find<QCheckBox>(obj(w), "MarkersCheck5")->setChecked(true);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const char* charts[] = {"Chart2", "Chart3", "DelayChart"};
    std::vector<QImage> before;
    for (const char* name : charts)
        before.push_back(find<Chart>(obj(w), name)->picture().toImage());
    const QString file = dir.filePath("cued.qsp"), again = dir.filePath("again.qsp");
    dialogs.answer(file);
    w->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();

    auto reopened = makeWindow();
    dialogs.answer(file);
    reopened->OpenProjectAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    for (std::size_t k = 0; k < std::size(charts); ++k) {
        Chart* c = find<Chart>(obj(reopened), charts[k]);
        c->resize(find<Chart>(obj(w), charts[k])->size());
        EXPECT_EQ(c->picture().toImage(), before[k]) << charts[k];
    }
    dialogs.answer(again);
    reopened->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const std::string bytes = testing_support::readFile(file.toStdString());
    for (const char* block : {"QUORVEX block phase-time", "QUORVEX block pseudo-time", "QUORVEX block delay-time"})
        EXPECT_NE(bytes.find(block), std::string::npos) << block;
    EXPECT_EQ(testing_support::readFile(again.toStdString()), bytes);
}

}  // namespace
