// The window on a table's time base: the data tab's choice and report, the
// views drawing on the real times, normalised or in units (ticks that follow
// zoom, typed limits, titles and readout in the header's units), the project
// keeping both, and the delimited preview's choice.
#include "analysis_options_support.h"
#include "analysis_window.h"

#include "charts/readout.h"
#include "core/smoothers.h"
#include "core/spline.h"
#include "io/project.h"
#include "widgets/delimitedpreview.h"
#include "widgets/timebasebox.h"
#include "window/Languages.h"

#include <QLineEdit>

#include <cmath>

namespace {

using analysis_test::find;
using analysis_test::obj;
using analysis_test::state;
using analysis_test::view;

class TimeBaseWindow : public AnalysisWindowTest {
protected:
    // t [ms] at 0, 10, 30, 60, 100; U [V] 1..5; angle [deg] 0, 10, 40, 90,
    // 160; note a..e.
    TForm1* start()
    {
        const QString file = analysis_test::writeDataBase(
            dir, "timed.qsdb",
            {{"t [ms]", "0", "10", "30", "60", "100"}, {"U [V]", "1", "2", "3", "4", "5"},
             {"angle [deg]", "0", "10", "40", "90", "160"}, {"note", "a", "b", "c", "d", "e"}});
        TForm1* m = makeWindow({"QUORVEX_system", file});
        m->show();
        return m;
    }
    ui::TimeBaseBox* box(TForm1* m) { return m->TimeBaseBox1; }
    // Chooses the table's column c as its time base on the data tab.
    void chooseTimeColumn(TForm1* m, int c) { box(m)->TimeBaseKind->setCurrentIndex(2 + c); }
    void construct(TForm1* m, int column, analysis_test::Smooth smooth, bool derivative = false)
    {
        analysis_test::chooseGraph(*m, column, smooth, derivative);
        view<GraphView>(m)->consGraph->click();
    }
};

TEST_F(TimeBaseWindow, TheDataTabOffersTheTimeColumnAndTheGraphDrawsOnItsTimes)
{
    TForm1* m = start();
    // Offered, never forced: the Options' rate until the column is chosen.
    EXPECT_FALSE(state(m).timeChoice().chosen());
    EXPECT_TRUE(box(m)->TimeBaseReport->text().contains(QStringLiteral("Column \"t [ms]\" holds times")))
        << box(m)->TimeBaseReport->text().toStdString();
    chooseTimeColumn(m, 0);
    ASSERT_EQ(state(m).timeChoice().kind, io::TimeBaseChoice::Kind::Column);
    EXPECT_EQ(box(m)->TimeBaseReport->text().toStdString(),
              "5 times over 100 ms, median step 25 ms, jitter 15 ms (60 %), 1 gap(s) of 15 ms in all");

    // Normalised: the values at their times on 0 .. 1.
    auto* g = view<GraphView>(m);
    construct(m, 1, analysis_test::Smooth::None);
    const std::vector<analysis_test::Point> p = analysis_test::points(g->Series1);
    const double xs[] = {0, 0.1, 0.3, 0.6, 1.0};
    ASSERT_EQ(p.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(p[k].x, xs[k], 1e-15) << k;
        EXPECT_DOUBLE_EQ(p[k].y, (k + 1) / 5.0) << k;
    }
    EXPECT_EQ(g->Label5->text(), "T= 100 ms.");
    EXPECT_EQ(g->Series1->title(), "U [V]");

    // In units: seconds against volts; the titles say them.
    find<QRadioButton>(obj(m), "UnitsRadio1")->click();
    ASSERT_TRUE(g->inUnits());
    const std::vector<analysis_test::Point> u = analysis_test::points(g->Series1);
    ASSERT_EQ(u.size(), 5u);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(u[k].x, xs[k] / 10, 1e-15) << k;
        EXPECT_DOUBLE_EQ(u[k].y, k + 1.0) << k;
    }
    EXPECT_EQ(g->Series1->title(), "U, V");
    EXPECT_EQ(g->Chart1->xAxis->label(), "t, ms");
    EXPECT_EQ(g->Chart1->yAxis->label(), "U, V");
    EXPECT_TRUE(g->Chart1->xAxis->tickLabels());
    EXPECT_EQ(g->Chart1->xAxis->range(), QCPRange(0, 0.1));
    EXPECT_LT(g->Chart1->yAxis->range().lower, 1.0);
    EXPECT_GT(g->Chart1->yAxis->range().upper, 5.0);
    const readout::Reading r = g->Chart1->reading({g->Series1, 2});
    EXPECT_EQ(readout::readingText(r, readout::Words{}), "U [V]: t = 0.03 s, 3 V");

    // The spline's derivative per second at its own knots, named.
    construct(m, 1, analysis_test::Smooth::Spline, true);
    LineSeries* d = g->Series7;
    EXPECT_EQ(d->title(), "d(U)/dt, V/s (Spline)");
    core::SplineResult want;
    core::SplineCoefficients c;
    const TArray t = {0, 0.01, 0.03, 0.06, 0.1};
    core::spline(TArray{1, 2, 3, 4, 5}, t, want, c);
    ASSERT_EQ(d->count(), static_cast<int>(want.count()));
    for (int k = 0; k < d->count(); ++k) {
        EXPECT_DOUBLE_EQ(d->x(k), core::splineSampleAbscissa(t, static_cast<std::size_t>(k))) << k;
        EXPECT_DOUBLE_EQ(d->y(k), want.derivs[static_cast<std::size_t>(k)]) << k;
    }
    const readout::Reading rd = g->Chart1->reading({d, 49});
    EXPECT_EQ(readout::readingText(rd, readout::Words{}),
              "d(U)/dt (Spline): t = 0.01 s, " + readout::formatShort(want.derivs[49]) + " V/s");
    EXPECT_EQ(g->Chart1->yAxis->label(), "U, V; d(U)/dt, V/s");
}

TEST_F(TimeBaseWindow, TheAxesInUnitsFollowZoomAndPanAndTakeTypedLimits)
{
    TForm1* m = start();
    chooseTimeColumn(m, 0);
    auto* g = view<GraphView>(m);
    construct(m, 2, analysis_test::Smooth::None);
    g->Chart1->resize(600, 400);
    // Normalised, a zoom takes the time axis away (as the design has it).
    g->Chart1->zoomAt(QPointF(300, 200), 0.5, 0.5);
    EXPECT_FALSE(g->Chart1->bottomAxisVisible());
    g->Chart1->undoZoom();

    find<QRadioButton>(obj(m), "UnitsRadio1")->click();
    g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    const QVector<double> before = g->Chart1->xAxis->tickVector();
    g->Chart1->zoomAt(QPointF(300, 200), 0.2, 1);
    g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_TRUE(g->Chart1->bottomAxisVisible());
    EXPECT_TRUE(g->Chart1->xAxis->tickLabels());
    const QVector<double> after = g->Chart1->xAxis->tickVector();
    ASSERT_GE(after.size(), 2);
    EXPECT_NE(after, before);
    for (double tick : after)
        EXPECT_TRUE(g->Chart1->xAxis->range().contains(tick)) << tick;
    // The ticks are round in the axis's unit (ms): 0.2 x 100 ms shown.
    const double step = (after[1] - after[0]) * 1e3;
    EXPECT_NEAR(step, std::round(step * 10) / 10, 1e-9) << step;
    g->Chart1->scrollByPixels(300, 0);
    g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    EXPECT_NE(g->Chart1->xAxis->tickVector(), after);

    // Typed limits: from and to of both axes, then the value axis automatic again.
    LimitsHook& hook = limitsHook();
    hook = [](QDialog& d) {
        d.findChild<QLineEdit*>("XFromEdit")->setText("0,02");
        d.findChild<QLineEdit*>("XToEdit")->setText("0.08");
        d.findChild<QLineEdit*>("YFromEdit")->setText("-10");
        d.findChild<QLineEdit*>("YToEdit")->setText("200");
        return true;
    };
    find<QPushButton>(obj(m), "LimitsButton1")->click();
    EXPECT_EQ(g->Chart1->xAxis->range(), QCPRange(0.02, 0.08));
    EXPECT_EQ(g->Chart1->yAxis->range(), QCPRange(-10, 200));
    hook = [](QDialog& d) {
        d.findChild<QLineEdit*>("YFromEdit")->clear();
        d.findChild<QLineEdit*>("YToEdit")->clear();
        return true;
    };
    find<QPushButton>(obj(m), "LimitsButton1")->click();
    EXPECT_EQ(g->Chart1->xAxis->range(), QCPRange(0.02, 0.08));
    EXPECT_LT(g->Chart1->yAxis->range().lower, 0.0);
    EXPECT_LT(g->Chart1->yAxis->range().upper, 170.0);
    // Text that is no number changes nothing.
    hook = [](QDialog& d) {
        d.findChild<QLineEdit*>("XFromEdit")->setText("soon");
        return true;
    };
    find<QPushButton>(obj(m), "LimitsButton1")->click();
    EXPECT_EQ(g->limits().xFrom, 0.02);
    hook = nullptr;
}

TEST_F(TimeBaseWindow, NormalisedAgainDrawsTheDesignsPicture)
{
    TForm1* m = start();
    auto* g = view<GraphView>(m);
    g->Chart1->resize(500, 300);
    construct(m, 1, analysis_test::Smooth::Lsm);
    const QImage design = g->Chart1->picture().toImage();
    find<QRadioButton>(obj(m), "UnitsRadio1")->click();
    EXPECT_NE(g->Chart1->picture().toImage(), design);
    find<QRadioButton>(obj(m), "NormalisedRadio1")->click();
    EXPECT_EQ(g->Chart1->picture().toImage(), design);
    EXPECT_EQ(state(m).GraphIndex, 1);
}

TEST_F(TimeBaseWindow, PortraitsInUnitsAreTheValueAgainstItsDerivativePerSecond)
{
    TForm1* m = start();
    chooseTimeColumn(m, 0);
    auto* p = view<PhaseView>(m);
    find<QRadioButton>(obj(m), "UnitsRadio2")->click();
    p->ComboBox2->setCurrentIndex(2);
    p->RadioButton5->setChecked(true);
    p->Button5->click();
    EXPECT_EQ(p->Chart2->xAxis->label(), "angle, deg");
    EXPECT_EQ(p->Chart2->yAxis->label(), "d(angle)/dt, deg/s");
    EXPECT_TRUE(p->Label1->text().isEmpty());
    // The points are the spline's values and slopes per second at their times.
    core::SplineResult want;
    core::SplineCoefficients c;
    core::spline(TArray{0, 10, 40, 90, 160}, TArray{0, 0.01, 0.03, 0.06, 0.1}, want, c);
    ASSERT_EQ(p->Series6->count(), static_cast<int>(want.count()));
    for (int k = 0; k < p->Series6->count(); k += 13) {
        EXPECT_DOUBLE_EQ(p->Series6->drawnX(k), want.values[static_cast<std::size_t>(k)]) << k;
        EXPECT_DOUBLE_EQ(p->Series6->drawnY(k), want.derivs[static_cast<std::size_t>(k)]) << k;
    }
    const readout::Reading r = p->Chart2->reading({p->Series6, 49});
    EXPECT_EQ(r.unit, "deg/s");
    EXPECT_EQ(r.xUnit, "deg");

    // The pseudo-phase portrait: each column in its own unit.
    auto* q = view<PseudoPhaseView>(m);
    find<QRadioButton>(obj(m), "UnitsRadio3")->click();
    q->ComboBox3->setCurrentIndex(1);
    q->ComboBox4->setCurrentIndex(2);
    q->RadioButton6->setChecked(true);
    q->UpDown1->setPosition(1);
    q->Button6->click();
    EXPECT_EQ(q->Chart3->xAxis->label(), "U, V");
    EXPECT_EQ(q->Chart3->yAxis->label(), "angle, deg");
    EXPECT_TRUE(q->Chart3->xAxis->tickLabels());
}

TEST_F(TimeBaseWindow, AChoiceTheTableCannotTakeIsReportedAndChangesNothing)
{
    TForm1* m = start();
    chooseTimeColumn(m, 0);
    const io::TimeBaseChoice before = state(m).timeChoice();
    // A rate of its own, none typed yet: the table keeps its time base and
    // the box waits for the rate.
    box(m)->TimeBaseKind->setCurrentIndex(1);
    EXPECT_EQ(state(m).timeChoice(), before);
    EXPECT_EQ(box(m)->TimeBaseReport->text(), "a rate of samples per second is a number above 0");
    EXPECT_EQ(box(m)->choice().kind, io::TimeBaseChoice::Kind::Rate);
    EXPECT_TRUE(box(m)->TimeBaseRate->isVisibleTo(box(m)));
    box(m)->TimeBaseRate->setText("500");
    box(m)->TimeBaseRate->setModified(true);
    emit box(m)->TimeBaseRate->editingFinished();
    EXPECT_EQ(state(m).timeChoice().kind, io::TimeBaseChoice::Kind::Rate);
    EXPECT_EQ(state(m).timeChoice().rate, 500.0);
    // A column of no times: refused, the box back on the table's choice.
    box(m)->TimeBaseKind->setCurrentIndex(2 + 3);
    EXPECT_EQ(state(m).timeChoice().kind, io::TimeBaseChoice::Kind::Rate);
    EXPECT_EQ(box(m)->TimeBaseKind->currentIndex(), 1);
    // The Graph draws at 500 per second: T= in its own units.
    construct(m, 1, analysis_test::Smooth::None);
    EXPECT_EQ(view<GraphView>(m)->Label5->text(), "T= 8 ms.");
    EXPECT_TRUE(messages.empty());
}

TEST_F(TimeBaseWindow, AProjectKeepsTheTimeBaseAndTheViewsInUnits)
{
    TForm1* m = start();
    construct(m, 1, analysis_test::Smooth::None);
    // Without a time base or units: no block.
    const QString plain = dir.filePath("plain.qsp");
    answers.push_back(ui::FileChoice{plain, 0});
    TForm1::execute(m->SaveProjectasAction);
    ASSERT_TRUE(QFileInfo::exists(plain));
    EXPECT_EQ(testing_support::readFile(plain.toStdString()).find(std::string(io::kTimeBaseMark)), std::string::npos);

    chooseTimeColumn(m, 0);
    find<QRadioButton>(obj(m), "UnitsRadio1")->click();
    find<QRadioButton>(obj(m), "UnitsRadio2")->click();
    const std::vector<analysis_test::Point> shown = analysis_test::points(view<GraphView>(m)->Series1);
    const QString timed = dir.filePath("timed.qsp");
    answers.push_back(ui::FileChoice{timed, 0});
    TForm1::execute(m->SaveProjectasAction);
    const std::string bytes = testing_support::readFile(timed.toStdString());
    EXPECT_NE(bytes.find(std::string(io::kTimeBaseMark) + "\r\ncolumn\r\n-1\r\n0\r\n-1\r\n-1\r\ngraph phase\r\n"),
              std::string::npos);

    window.reset();
    TForm1* again = makeWindow({"QUORVEX_system", timed});
    EXPECT_EQ(state(again).timeChoice().kind, io::TimeBaseChoice::Kind::Column);
    EXPECT_EQ(state(again).timeChoice().column, 0);
    EXPECT_TRUE(view<GraphView>(again)->inUnits());
    EXPECT_TRUE(view<PhaseView>(again)->inUnits());
    EXPECT_FALSE(view<PseudoPhaseView>(again)->inUnits());
    const std::vector<analysis_test::Point> back = analysis_test::points(view<GraphView>(again)->Series1);
    ASSERT_EQ(back.size(), shown.size());
    for (std::size_t k = 0; k < back.size(); ++k) {
        EXPECT_EQ(back[k].x, shown[k].x);
        EXPECT_EQ(back[k].y, shown[k].y);
    }
    EXPECT_EQ(again->TimeBaseBox1->TimeBaseKind->currentIndex(), 2);
    // Saved again unchanged: the same bytes.
    const QString resaved = dir.filePath("resaved.qsp");
    answers.push_back(ui::FileChoice{resaved, 0});
    TForm1::execute(again->SaveProjectasAction);
    EXPECT_EQ(testing_support::readFile(resaved.toStdString()), bytes);
    EXPECT_TRUE(messages.empty());
}

TEST_F(TimeBaseWindow, AProjectKeepsTheTypedLimitsOfTheAxes)
{
    TForm1* m = start();
    chooseTimeColumn(m, 0);
    find<QRadioButton>(obj(m), "UnitsRadio1")->click();
    construct(m, 1, analysis_test::Smooth::None);
    auto save = [&](TForm1* w, const char* name) {
        const QString file = dir.filePath(name);
        answers.push_back(ui::FileChoice{file, 0});
        TForm1::execute(w->SaveProjectasAction);
        return testing_support::readFile(file.toStdString());
    };
    const std::string plain = save(m, "plain.qsp");
    EXPECT_EQ(plain.find(std::string(io::kBlockMark)), std::string::npos);

    // The Graph's limits typed (one automatic), the phase portrait's x limits.
    auto* g = view<GraphView>(m);
    g->setLimits({0.02, 0.08, std::nullopt, 4.5});
    view<PhaseView>(m)->setLimits({-1e-300, 1.0 / 3, std::nullopt, std::nullopt});
    const QCPRange shownX = g->Chart1->xAxis->range(), shownY = g->Chart1->yAxis->range();
    EXPECT_EQ(shownX, QCPRange(0.02, 0.08));
    EXPECT_EQ(shownY.upper, 4.5);
    const std::string limited = save(m, "limited.qsp");
    EXPECT_NE(limited.find(std::string(io::kBlockMark) + "limits 2\r\ngraph 0.02 0.08 auto 4.5\r\n"
                           "phase -1e-300 0.3333333333333333 auto auto\r\n"),
              std::string::npos);
    // The rest of the file is the project without limits.
    EXPECT_EQ(limited.substr(0, limited.find(std::string(io::kBlockMark))), plain.substr(0, plain.size()));

    // Reopened: the same limits, the same ranges; saved again, the same bytes.
    window.reset();
    TForm1* again = makeWindow({"QUORVEX_system", dir.filePath("limited.qsp")});
    auto* g2 = view<GraphView>(again);
    EXPECT_EQ(g2->limits(), (units::Limits{0.02, 0.08, std::nullopt, 4.5}));
    EXPECT_EQ(view<PhaseView>(again)->limits(), (units::Limits{-1e-300, 1.0 / 3, std::nullopt, std::nullopt}));
    EXPECT_FALSE(view<PseudoPhaseView>(again)->limits().any());
    EXPECT_EQ(g2->Chart1->xAxis->range(), shownX);
    EXPECT_EQ(g2->Chart1->yAxis->range(), shownY);
    EXPECT_EQ(save(again, "resaved.qsp"), limited);

    // A project without limits opened over them: automatic again, and the
    // limits cleared save the project as it was.
    again->openProjectFile(dir.filePath("plain.qsp"));
    EXPECT_FALSE(g2->limits().any());
    EXPECT_FALSE(view<PhaseView>(again)->limits().any());
    EXPECT_EQ(save(again, "plain-again.qsp"), plain);

    // A limit that is no number, a view that is not one, a view twice: the
    // project is refused naming its line, and the window keeps what it had.
    const int blockLine = static_cast<int>(std::count(limited.begin(), limited.begin() +
                                                      static_cast<std::ptrdiff_t>(limited.find("graph 0.02")), '\n')) + 1;
    struct Broken {
        std::string from, to, message;
    };
    for (const Broken& b : {Broken{"graph 0.02 0.08", "graph 0.02 soon", "'soon' is no limit (a number, or auto)"},
                            Broken{"graph 0.02 0.08 auto 4.5", "graphs 0.02 0.08 auto 4.5", "'graphs' is no view"},
                            Broken{"phase -1e-300", "graph -1e-300", "the limits of 'graph' are given twice"},
                            Broken{"graph 0.02 0.08 auto 4.5", "graph 0.02 0.08 auto", "is no view's limits"}}) {
        std::string text = limited;
        text.replace(text.find(b.from), b.from.size(), b.to);
        const QString file = dir.filePath("broken.qsp");
        testing_support::writeFile(file.toStdString(), text);
        try {
            again->openProjectFile(file);
            ADD_FAILURE() << b.to;
        } catch (const io::IoError& e) {
            const std::string what = e.what();
            const int line = blockLine + (b.from.rfind("phase", 0) == 0 ? 1 : 0);
            EXPECT_NE(what.find("broken.qsp: line " + std::to_string(line) + ": "), std::string::npos) << what;
            EXPECT_NE(what.find(b.message), std::string::npos) << what;
            // Said in Russian in the Russian interface, the file and line kept.
            const std::string russian = lang::russianError(QString::fromStdString(what)).toStdString();
            EXPECT_EQ(russian.find(b.message), std::string::npos) << russian;
            EXPECT_NE(russian.find("broken.qsp: строка " + std::to_string(line) + ": "), std::string::npos) << russian;
        }
        EXPECT_FALSE(g2->limits().any()) << b.to;
    }
}

TEST_F(TimeBaseWindow, TheDelimitedPreviewChoosesTheTimeBaseAndTheSkippedHourIsAGap)
{
    // Stamps one second apart from 01:59:55 to 03:00:04 local time on the day
    // Berlin's clocks skip from 02:00 to 03:00.
    QStringList lines{"time;U [V]"};
    for (int s = 7195; s <= 10804; ++s)
        lines << QStringLiteral("2024-03-31 %1:%2:%3;%4")
                     .arg(s / 3600, 2, 10, QLatin1Char('0'))
                     .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(s % 60, 2, 10, QLatin1Char('0'))
                     .arg(s % 7);
    const QString file = analysis_test::writeLines(dir, "stamps.csv", lines);
    TForm1* m = makeWindow();
    m->show();
    ui::previewHook() = [](ui::DelimitedPreview& p) {
        p.TimeBase->TimeBaseKind->setCurrentIndex(2);
        p.TimeBase->TimeBaseZone->setEditText(QStringLiteral("Europe/Berlin"));
        // The preview reads its first rows: none falls in the hour skipped.
        EXPECT_TRUE(p.TimeBase->TimeBaseReport->text().isEmpty() || !p.TimeBase->TimeBaseReport->text().contains("refused"));
        return true;
    };
    ASSERT_TRUE(m->openDataFile(file, io::FileKind::Csv));
    ui::previewHook() = nullptr;
    const io::TimeBaseChoice c = state(m).timeChoice();
    EXPECT_EQ(c.kind, io::TimeBaseChoice::Kind::DateTime);
    EXPECT_EQ(c.zone, "Europe/Berlin");
    EXPECT_TRUE(m->TimeBaseBox1->TimeBaseReport->text().contains("skips")) << m->TimeBaseBox1->TimeBaseReport->text().toStdString();
    // The Graph draws the 10 values that have a time, one second apart.
    auto* g = view<GraphView>(m);
    find<QRadioButton>(obj(m), "UnitsRadio1")->click();
    construct(m, 1, analysis_test::Smooth::None);
    EXPECT_EQ(state(m).PointCount, 10);
    const std::vector<analysis_test::Point> p = analysis_test::points(g->Series1);
    ASSERT_EQ(p.size(), 10u);
    for (std::size_t k = 1; k < p.size(); ++k)
        EXPECT_DOUBLE_EQ(p[k].x - p[k - 1].x, 1.0) << k;
    EXPECT_EQ(g->Chart1->xAxis->label(), "Europe/Berlin");
    EXPECT_TRUE(messages.empty());
}

}  // namespace

namespace {

TEST_F(TimeBaseWindow, NeitherTimeBaseNorAxesChangeUnderARunningConstruction)
{
    TForm1* m = start();
    analysis_test::chooseGraph(*m, 1, analysis_test::Smooth::None, false, true);
    view<GraphView>(m)->consGraph->click();
    ASSERT_TRUE(analysis_test::animating(*m));
    EXPECT_FALSE(m->TimeBaseBox1->isEnabled());
    for (const char* name : {"AxesGroup1", "AxesGroup2", "AxesGroup3", "AxesGroup4"})
        EXPECT_FALSE(find<QGroupBox>(obj(m), name)->isEnabled()) << name;
    analysis_test::execute(m->AbortAction);
    ASSERT_FALSE(analysis_test::animating(*m));
    EXPECT_TRUE(m->TimeBaseBox1->isEnabled());
    for (const char* name : {"AxesGroup1", "AxesGroup2", "AxesGroup3", "AxesGroup4"})
        EXPECT_TRUE(find<QGroupBox>(obj(m), name)->isEnabled()) << name;
}

}  // namespace
