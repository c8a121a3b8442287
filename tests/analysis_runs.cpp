// Runs compared in the window: a table added beside the one open (its own
// lists and data tab), curves of either run named by their run, the offset
// found by cross-correlation and given to a run, the difference A - B and its
// statistics, closing a run, the same layout on another file, linked time
// axes, projects that keep runs (same pixels on reopening, same bytes on
// saving again), and a long run read aside with the window live.
#include "analysis_options_support.h"

#include "window/FiveGraphsView.h"
#include "io/runs.h"
#include "window/Render.h"
#include "window/RunsDialog.h"
#include "window/RunsWords.h"
#include "window/SpectrumView.h"

#include <QAction>
#include <QTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringListModel>
#include <QTableView>
#include <QTimer>

#include "widgets/timebasebox.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <random>

using analysis_test::Point;
using analysis_test::points;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// A sine of 1 Hz sampled at 100 Hz for 10 s as a text file (header "U"),
// delayed by `delay` seconds with Gaussian noise of RMS `noise`; the noise's
// own RMS is returned.
double writeSine(const QString& file, double delay, double noise, unsigned seed, int rows = 1000)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise > 0 ? noise : 1);
    std::string text = "U\r\n";
    double squares = 0;
    for (int i = 0; i < rows; ++i) {
        const double e = noise > 0 ? gauss(random) : 0;
        squares += e * e;
        char line[64];
        std::snprintf(line, sizeof line, "%.9f\r\n", std::sin(2 * std::numbers::pi * (i / 100.0 - delay)) + e);
        text += line;
    }
    writeFile(file.toStdString(), text);
    return std::sqrt(squares / rows);
}

}  // namespace

class Runs : public AnalysisWindowTest {
protected:
    // a.txt open, b.txt added as run 2 (the sine 0.37 s later, with noise).
    TForm1* twoRuns(double* noise = nullptr)
    {
        const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
        writeSine(a, 0, 0, 1);
        const double n = writeSine(b, 0.37, 0.05, 2);
        if (noise)
            *noise = n;
        TForm1* m = makeWindow();
        m->setSamplesPerSecond(100);
        answerFileDialog(a, 2);
        m->OpenAction->trigger();
        answerFileDialog(b, 2);
        m->AddRunAction->trigger();
        EXPECT_TRUE(errors().empty()) << errors()[0].toStdString();
        return m;
    }
    void constructColumn(TForm1* m, int index)
    {
        find<QComboBox>(obj(m), "ComboBox1")->setCurrentIndex(index);
        find<QRadioButton>(obj(m), "RadioButton3")->setChecked(true);
        view<GraphView>(m)->consGraphClick();
    }
    void saveAs(TForm1* m, const QString& file)
    {
        answerFileDialog(file);
        m->SaveProjectasAction->trigger();
        ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    }
};

TEST_F(Runs, AddedRunHasItsOwnColumnsTableAndCurvesNamedByTheirRun)
{
    TForm1* m = twoRuns();
    ASSERT_EQ(state(m).runCount(), 2);
    auto* list = find<QComboBox>(obj(m), "ComboBox1");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(0), "a.txt: U");
    EXPECT_EQ(list->itemText(1), "b.txt: U");
    // Every view's lists hold both runs.
    EXPECT_EQ(find<QComboBox>(obj(m), "ComboBox2")->count(), 2);
    // The data tab shows one run at a time.
    ASSERT_FALSE(m->RunSelector->isHidden());
    ASSERT_EQ(m->RunSelector->count(), 2);
    const QString firstOfB = QString::fromStdString(readFile(dir.filePath("b.txt").toStdString())).split("\r\n")[1];
    const QString firstOfA = QString::fromStdString(readFile(dir.filePath("a.txt").toStdString())).split("\r\n")[1];
    EXPECT_EQ(m->StringGrid1->model()->index(1, 0).data().toString(), firstOfA);
    m->RunSelector->setCurrentIndex(1);
    EXPECT_EQ(m->StringGrid1->model()->index(1, 0).data().toString(), firstOfB);
    m->RunSelector->setCurrentIndex(0);
    EXPECT_EQ(m->StringGrid1->model()->index(1, 0).data().toString(), firstOfA);

    // A curve of each run; the legend names the run.
    constructColumn(m, 0);
    constructColumn(m, 1);
    ASSERT_EQ(state(m).GraphIndex, 2);
    EXPECT_EQ(view<GraphView>(m)->graphSeries(0)->title(), "a.txt: U");
    EXPECT_EQ(view<GraphView>(m)->graphSeries(1)->title(), "b.txt: U");
    // Run 2's curve is its own values.
    EXPECT_NEAR(view<GraphView>(m)->graphSeries(1)->y(0) * state(m).ColumnMax, firstOfB.toDouble(), 1e-6);

    // Closing run 2 (shown on the data tab) takes its curve and its columns.
    m->RunSelector->setCurrentIndex(1);
    m->closeRun(1);
    EXPECT_EQ(m->StringGrid1->model()->index(1, 0).data().toString(), firstOfA);
    EXPECT_EQ(state(m).runCount(), 1);
    EXPECT_EQ(state(m).GraphIndex, 1);
    EXPECT_EQ(view<GraphView>(m)->graphSeries(0)->title(), "U");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->itemText(0), "U");
    EXPECT_TRUE(m->RunSelector->isHidden());
}

// The offset found by cross-correlation is the delay to within a sample; given
// to run 2 its curve is drawn that much earlier, and the difference after
// alignment is the noise.
TEST_F(Runs, AlignmentShiftsTheRunAndTheDifferenceIsTheNoise)
{
    double noise = 0;
    TForm1* m = twoRuns(&noise);
    constructColumn(m, 0);
    constructColumn(m, 1);
    m->CompareAction->trigger();
    RunsDialog* d = m->RunsDialog1;
    ASSERT_TRUE(d->isVisible());
    // A on the first run, B on the second's first column.
    EXPECT_EQ(d->AlignColumnA->currentIndex(), 0);
    EXPECT_EQ(d->AlignColumnB->currentIndex(), 1);
    d->FindOffsetButton->click();
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
    EXPECT_TRUE(d->AlignResult->text().startsWith("Offset 0.3")) << d->AlignResult->text().toStdString();
    const TForm1::Aligned found = m->alignColumns(0, 1);
    EXPECT_NEAR(found.found.offset, 0.37, 0.01);
    EXPECT_GT(found.found.confidence, 0.95);
    ASSERT_TRUE(d->ApplyOffsetButton->isEnabled());
    const std::vector<Point> before = points(view<GraphView>(m)->graphSeries(1));
    d->ApplyOffsetButton->click();
    EXPECT_DOUBLE_EQ(state(m).runOffset(1), found.found.offset);
    EXPECT_DOUBLE_EQ(d->OffsetEdit->value(), std::round(found.found.offset * 1e6) / 1e6);
    // Drawn again, earlier by the offset's part of its 9.99 s (normalised).
    const std::vector<Point> after = points(view<GraphView>(m)->graphSeries(1));
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NEAR(before[0].x - after[0].x, found.found.offset / 9.99, 1e-9);
    EXPECT_DOUBLE_EQ(before[0].y, after[0].y);

    // The difference of the two curves: the noise, on run 1's times.
    d->refresh();
    d->DifferenceA->setCurrentIndex(0);
    d->DifferenceB->setCurrentIndex(1);
    d->DrawDifferenceButton->click();
    ASSERT_TRUE(m->difference());
    const std::optional<core::SpanStatistics> st = m->differenceStatistics();
    ASSERT_TRUE(st);
    EXPECT_GT(st->count, 900u);
    EXPECT_NEAR(st->rms / noise, 1.0, 0.10);
    EXPECT_TRUE(d->DifferenceStatistics->text().startsWith("The whole difference: count"))
        << d->DifferenceStatistics->text().toStdString();
    ASSERT_NE(m->differenceSeries(), nullptr);
    EXPECT_EQ(m->differenceSeries()->count(), static_cast<int>(st->count));
    EXPECT_EQ(m->differenceSeries()->title(), "a.txt: U - b.txt: U");
    // Between the cursors: the values there alone.
    Chart* chart = view<GraphView>(m)->Chart1;
    chart->setCursorsEnabled(true);
    chart->placeCursor(Chart::CursorName::A, 0.2);
    chart->placeCursor(Chart::CursorName::B, 0.4);
    const std::optional<core::SpanStatistics> between = m->differenceStatistics();
    ASSERT_TRUE(between);
    EXPECT_NEAR(static_cast<double>(between->count), 0.2 * 999, 2);
    // Undoing curve B takes the difference with it.
    TForm1::execute(m->UndoAction);
    EXPECT_FALSE(m->difference());
    EXPECT_EQ(m->differenceSeries()->count(), 0);
    constructColumn(m, 1);
    m->drawDifference(0, 1);
    // Typed offset 0: the difference is the unaligned one, far above the noise.
    d->RunList->setCurrentIndex(1);
    d->OffsetEdit->setValue(0);
    EXPECT_EQ(state(m).runOffset(1), 0);
    chart->removeCursors();
    EXPECT_GT(m->differenceStatistics()->rms, 5 * noise);
    // Russian texts.
    m->setLanguage(lang::Language::Russian);
    EXPECT_EQ(d->FindOffsetButton->text(), QString::fromUtf8("\xd0\x9d\xd0\xb0\xd0\xb9\xd1\x82\xd0\xb8 \xd1\x81\xd0\xb4\xd0\xb2\xd0\xb8\xd0\xb3"));
    EXPECT_NE(m->AddRunAction->text(), "Add data for comparison...");
    // A column that cannot be compared is said in the interface's language.
    writeFile(dir.filePath("one.txt").toStdString(), "U\r\n1\r\n");
    answerFileDialog(dir.filePath("one.txt"), 2);
    m->AddRunAction->trigger();
    d->refresh();
    d->AlignColumnB->setCurrentIndex(2);
    messages.clear();
    d->FindOffsetButton->click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, lang::compareErrorText(lang::Language::Russian,
                                                       "a column of fewer than two values cannot be compared"));
    EXPECT_NE(messages[0].text, "a column of fewer than two values cannot be compared");
}

// Closing a run takes its curves and a difference drawn of them; a
// difference of other runs' curves stays, on the slots they move to.
TEST_F(Runs, ClosingARunKeepsADifferenceOfOtherRunsCurves)
{
    TForm1* m = twoRuns();
    const QString c = dir.filePath("c.txt");
    writeSine(c, 0.2, 0, 3);
    answerFileDialog(c, 2);
    m->AddRunAction->trigger();
    ASSERT_EQ(state(m).runCount(), 3);
    for (int k = 0; k < 3; ++k)
        constructColumn(m, k);
    ASSERT_EQ(state(m).GraphIndex, 3);
    // a - c, then run 2 (b) closed: c's curve is the second now.
    m->drawDifference(0, 2);
    const int points = m->differenceSeries()->count();
    m->closeRun(1);
    ASSERT_EQ(state(m).GraphIndex, 2);
    ASSERT_TRUE(m->difference());
    EXPECT_EQ(*m->difference(), std::make_pair(0, 1));
    EXPECT_EQ(m->differenceSeries()->count(), points);
    EXPECT_EQ(m->differenceSeries()->title(), "a.txt: U - c.txt: U");
    // Closing the run a curve of it is drawn from takes the difference.
    m->closeRun(1);
    EXPECT_FALSE(m->difference());
    EXPECT_EQ(m->differenceSeries()->count(), 0);
    EXPECT_EQ(state(m).GraphIndex, 1);
}

// Runs of files of one name (each folder a measurement's, the files named
// alike) are told apart in the lists and legends: a name taken is given its
// folder, then a number.
TEST_F(Runs, RunsOfFilesOfOneNameHaveNamesOfTheirOwn)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("run2"));
    const QString a = dir.filePath("data.txt"), b = dir.filePath("run2/data.txt");
    writeSine(a, 0, 0, 1);
    writeSine(b, 0.1, 0, 1);
    TForm1* m = makeWindow();
    answerFileDialog(a, 2);
    m->OpenAction->trigger();
    for (int k = 0; k < 2; ++k) {
        answerFileDialog(b, 2);
        m->AddRunAction->trigger();
    }
    answerFileDialog(a, 2);
    m->AddRunAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    ASSERT_EQ(state(m).runCount(), 4);
    const QString folder = QDir(dir.path()).dirName();
    const QStringList want{"data.txt: U", "run2/data.txt: U", "data.txt (3): U", folder + "/data.txt: U"};
    auto* list = find<QComboBox>(obj(m), "ComboBox1");
    ASSERT_EQ(list->count(), 4);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(list->itemText(c).toStdString(), want[c].toStdString());
    constructColumn(m, 0);
    constructColumn(m, 1);
    EXPECT_EQ(view<GraphView>(m)->graphSeries(1)->title(), "run2/data.txt: U");
    EXPECT_NE(view<GraphView>(m)->graphSeries(0)->title(), view<GraphView>(m)->graphSeries(1)->title());
}

// The curves chosen for the difference stay chosen while the Graph tab draws
// its curves again (a new offset, typed, found or dragged, redraws them one
// by one).
TEST_F(Runs, TheDifferencesCurvesStayChosenWhenTheCurvesAreDrawnAgain)
{
    TForm1* m = twoRuns();
    constructColumn(m, 0);
    constructColumn(m, 1);
    m->CompareAction->trigger();
    RunsDialog* d = m->RunsDialog1;
    d->DifferenceA->setCurrentIndex(d->DifferenceA->findData(1));
    d->DifferenceB->setCurrentIndex(d->DifferenceB->findData(0));
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"an offset set", [&] { m->setRunOffset(1, 0.25); }},
        {"an offset typed", [&] {
             d->RunList->setCurrentIndex(1);
             d->OffsetEdit->setValue(0.5);
         }},
        {"an offset found and given", [&] {
             d->FindOffsetButton->click();
             d->ApplyOffsetButton->click();
         }},
    };
    for (const Change& c : changes) {
        c.make();
        EXPECT_EQ(d->DifferenceA->currentData(), QVariant(1)) << c.what;
        EXPECT_EQ(d->DifferenceB->currentData(), QVariant(0)) << c.what;
    }
    EXPECT_NEAR(state(m).runOffset(1), 0.37, 0.01);
    ASSERT_TRUE(messages.empty()) << messages[0].text.toStdString();
}

// A project keeps the runs, their offsets, the curves of both and the
// difference: reopened it draws the same pixels, saved again the same bytes;
// its numbered lines hold the first run's curve alone.
TEST_F(Runs, AProjectWithRunsReopensToTheSamePixelsAndSavesToTheSameBytes)
{
    TForm1* m = twoRuns();
    constructColumn(m, 0);
    constructColumn(m, 1);
    m->setRunOffset(1, 0.37);
    m->drawDifference(0, 1);
    // The phase portrait of run 2's column, by least squares.
    CurveRecord phase;
    phase.columns = {1};
    phase.method = core::Method::Lsm;
    phase.degree = 5;
    phase.degreeText = "5";
    m->view(ViewId::Phase).construct(phase);
    ASSERT_EQ(m->view(ViewId::Phase).records().size(), 1);
    const QImage phaseShown = m->view(ViewId::Phase).charts().front()->picture(500, 500).toImage();
    Chart* chart = view<GraphView>(m)->Chart1;
    const QImage shown = chart->picture(800, 500).toImage();
    const std::vector<Point> curveB = points(view<GraphView>(m)->graphSeries(1));
    const QString file = dir.filePath("runs.qsp");
    saveAs(m, file);
    const std::string saved = readFile(file.toStdString());
    // Lines 2..5: the first run's curve; 6..: no second record; no phase
    // portrait of the first table (line 26).
    const QStringList lines = QString::fromStdString(saved).split("\r\n");
    EXPECT_EQ(lines[2], "0");
    EXPECT_EQ(lines[6], "-1");
    EXPECT_EQ(lines[26], "-1");
    EXPECT_NE(saved.find("QUORVEX block runs"), std::string::npos);
    EXPECT_NE(saved.find("\r\nb.txt\r\n0.37\r\n"), std::string::npos) << "the run's name and offset";

    TForm1* again = makeWindow();
    again->setSamplesPerSecond(100);
    answerFileDialog(file);
    again->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(state(again).runCount(), 2);
    EXPECT_EQ(state(again).runOffset(1), 0.37);
    EXPECT_EQ(state(again).GraphIndex, 2);
    ASSERT_TRUE(again->difference());
    const std::vector<Point> reopenedB = points(view<GraphView>(again)->graphSeries(1));
    ASSERT_EQ(reopenedB.size(), curveB.size());
    for (std::size_t i = 0; i < curveB.size(); ++i) {
        ASSERT_EQ(reopenedB[i].x, curveB[i].x) << i;
        ASSERT_EQ(reopenedB[i].y, curveB[i].y) << i;
    }
    EXPECT_EQ(view<GraphView>(again)->Chart1->picture(800, 500).toImage(), shown);
    ASSERT_EQ(again->view(ViewId::Phase).records().size(), 1);
    EXPECT_EQ(again->view(ViewId::Phase).records()[0].columns, QList<int>{1});
    EXPECT_EQ(again->view(ViewId::Phase).charts().front()->picture(500, 500).toImage(), phaseShown);
    const QString file2 = dir.filePath("again.qsp");
    saveAs(again, file2);
    EXPECT_EQ(readFile(file2.toStdString()), saved);

    // A broken runs block refuses the project and changes nothing.
    const auto at = saved.rfind("\r\ngraph\r\n2\r\n");
    ASSERT_NE(at, std::string::npos);
    std::string broken = saved;
    broken.replace(at, 12, "\r\ngraph\r\n9\r\n");
    writeFile(dir.filePath("broken.qsp").toStdString(), broken);
    answerFileDialog(dir.filePath("broken.qsp"));
    again->OpenProjectAction->trigger();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("runs: line")) << errors()[0].toStdString();
    EXPECT_EQ(state(again).runCount(), 2);

    // A block of curves the window cannot draw is refused too: more than a
    // view shows, a column beyond its run, a view projects do not keep.
    struct Case {
        std::function<void(io::RunsState&)> change;
        const char* says;
    };
    const Case cases[] = {
        {[](io::RunsState& s) {
             for (int k = 0; k < 5; ++k)  // 7 of the Graph tab
                 s.curves << s.curves.front();
         },
         "the graph view shows 6 curve(s) at most"},
        {[](io::RunsState& s) { s.curves[1].columns = {5}; }, "run 2 has no column 5"},
        {[](io::RunsState& s) { s.curves[0].view = "five"; }, "'five' is no view a project keeps"},
        // A smoothing its smoother cannot take, as the numbered lines refuse it.
        {[](io::RunsState& s) {
             s.curves[1].methodCode = io::graphRecordCode(io::Smoothing::Lsm);
             s.curves[1].degreeText = "seven";
         },
         "'seven' is no degree"},
        {[](io::RunsState& s) {
             s.curves[1].methodCode = io::graphRecordCode(io::Smoothing::Savgol);
             s.curves[1].parameters = {"4", "3"};
         },
         "'4' is no"},
        {[](io::RunsState& s) {
             s.curves[1].methodCode = io::graphRecordCode(io::Smoothing::SmoothingSpline);
             s.curves[1].parameters = {"-2", ""};
         },
         "'-2' is no"},
    };
    for (const Case& c : cases) {
        std::optional<io::RunsState> runs = io::readRunsBlock(io::ProjectLines::read(file));
        ASSERT_TRUE(runs);
        c.change(*runs);
        io::ProjectState project;
        project.blocks << io::runsBlock(*runs);
        const QString bad = dir.filePath("bad.qsp");
        io::DataTable table;
        io::ProjectLines::read(file).loadTable(table);
        io::WriteProjectFile(table, project, bad);
        answerFileDialog(bad);
        const std::size_t before = errors().size();
        again->OpenProjectAction->trigger();
        ASSERT_EQ(errors().size(), before + 1) << c.says;
        EXPECT_TRUE(errors().back().contains(c.says)) << errors().back().toStdString();
        EXPECT_EQ(state(again).GraphIndex, 2);
    }
}

// The curves drawn, rebuilt on another file's columns of the same headers;
// that file becomes a run.
TEST_F(Runs, ApplyToAnotherFileDrawsTheSameCurvesOnItsColumns)
{
    const QString a = dir.filePath("a.txt"), c = dir.filePath("c.txt");
    writeSine(a, 0, 0, 1);
    writeSine(c, 0.1, 0, 1);
    TForm1* m = makeWindow();
    answerFileDialog(a, 2);
    m->OpenAction->trigger();
    find<QComboBox>(obj(m), "ComboBox1")->setCurrentIndex(0);
    find<QRadioButton>(obj(m), "RadioButton1")->setChecked(true);
    view<GraphView>(m)->consGraphClick();
    ASSERT_EQ(state(m).GraphIndex, 1);
    answerFileDialog(c, 2);
    m->ApplyLayoutAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(state(m).runCount(), 2);
    ASSERT_EQ(state(m).GraphIndex, 2);
    const QList<CurveRecord> records = view<GraphView>(m)->records();
    EXPECT_EQ(records[1].columns, QList<int>{1});
    EXPECT_EQ(records[1].method, records[0].method);
    EXPECT_EQ(view<GraphView>(m)->graphSeries(1)->title(), "c.txt: U (LSM 7)");
    // Nothing drawn: nothing to apply, said.
    TForm1* empty = makeWindow();
    empty->ApplyLayoutAction->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains("No curve")) << messages[0].text.toStdString();
}

// Linked, a zoom or pan of the time on one chart moves the Graph tab and the
// five graphs together; not linked, each keeps its own.
TEST_F(Runs, LinkedTimeAxesMoveTogether)
{
    TForm1* m = twoRuns();
    constructColumn(m, 0);
    // The five graphs of both runs' columns.
    auto* five = view<FiveGraphsView>(m);
    CurveRecord r;
    r.columns = {0, 1};
    five->construct(r);
    QList<Chart*> charts{view<GraphView>(m)->Chart1};
    charts << five->charts();
    ASSERT_EQ(charts.size(), 6);
    const QCPRange fiveHome = charts[1]->homeX();
    ASSERT_GT(fiveHome.size(), 0);
    charts[0]->xAxis->setRange(0.2, 0.4);
    EXPECT_NE(charts[1]->xAxis->range().lower, fiveHome.lower + 0.2 * fiveHome.size());
    m->LinkAxesAction->setChecked(true);
    // The spectrum's time charts are in seconds: a part of a normalised
    // span moves none of them.
    const QList<Chart*> spectrumTime = view<SpectrumView>(m)->timeCharts();
    ASSERT_EQ(spectrumTime.size(), 3);
    QList<QCPRange> spectrumBefore;
    for (Chart* c : spectrumTime)
        spectrumBefore << c->xAxis->range();
    // Normalised, the same part of each chart's span.
    charts[0]->xAxis->setRange(0.25, 0.5);
    for (qsizetype i = 0; i < spectrumTime.size(); ++i)
        EXPECT_EQ(spectrumTime[i]->xAxis->range(), spectrumBefore[i]) << i;
    for (Chart* c : charts.mid(1)) {
        const QCPRange h = c->homeX();
        EXPECT_NEAR(c->xAxis->range().lower, h.lower + 0.25 * h.size(), 1e-9) << c->objectName().toStdString();
        EXPECT_NEAR(c->xAxis->range().upper, h.lower + 0.5 * h.size(), 1e-9) << c->objectName().toStdString();
    }
    // In units on both tabs: the same seconds.
    view<GraphView>(m)->setAxes(View::Axes::InUnits);
    five->setAxes(View::Axes::InUnits);
    charts = {view<GraphView>(m)->Chart1};
    charts << five->charts();
    charts[1]->xAxis->setRange(1.0, 3.0);
    EXPECT_EQ(charts[0]->xAxis->range(), QCPRange(1.0, 3.0));
    EXPECT_EQ(charts[2]->xAxis->range(), QCPRange(1.0, 3.0));
    for (Chart* c : spectrumTime)
        EXPECT_EQ(c->xAxis->range(), QCPRange(1.0, 3.0)) << c->objectName().toStdString();
    // And back: a zoom of the fit's chart moves the Graph tab's.
    spectrumTime[1]->xAxis->setRange(5.0, 6.0);
    EXPECT_EQ(charts[0]->xAxis->range(), QCPRange(5.0, 6.0));
    // Unlinked, each keeps its own.
    m->LinkAxesAction->setChecked(false);
    charts[0]->xAxis->setRange(2.0, 4.0);
    EXPECT_EQ(charts[1]->xAxis->range(), QCPRange(5.0, 6.0));
    EXPECT_EQ(spectrumTime[0]->xAxis->range(), QCPRange(5.0, 6.0));
}

// The Spectrum tab's list names every run's columns, and a run's column is
// taken on that run's own time base: b.txt's sine at 100 Hz reads 1 Hz
// whatever rate the first table has.
TEST_F(Runs, TheSpectrumTakesAColumnOfAnyRun)
{
    TForm1* m = twoRuns();
    auto* spectrum = view<SpectrumView>(m);
    ASSERT_EQ(spectrum->SpectrumColumn->count(), 2);
    EXPECT_EQ(spectrum->SpectrumColumn->itemText(1), "b.txt: U");
    spectrum->SpectrumColumn->setCurrentIndex(1);
    spectrum->SpectrumConstruct->click();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    ASSERT_FALSE(spectrum->shownPeaks().empty());
    EXPECT_NEAR(spectrum->shownPeaks()[0].frequency, 1.0, 0.02);
    EXPECT_NEAR(spectrum->shownPeaks()[0].value, 1.0, 0.05);
}

// A run of a million rows is read aside: the window's event loop goes on
// while it loads.
TEST_F(Runs, AddingAMillionRowRunKeepsTheWindowLive)
{
    const QString a = dir.filePath("a.txt"), big = dir.filePath("big.txt");
    writeSine(a, 0, 0, 1);
    writeSine(big, 0, 0.1, 3, 1000000);
    TForm1* m = makeWindow();
    answerFileDialog(a, 2);
    m->OpenAction->trigger();
    // An event posted before the reading runs while it goes on: the run is
    // not there yet, and the window answers.
    bool ranDuring = false;
    QTimer::singleShot(0, [&] { ranDuring = state(m).runCount() == 1; });
    ASSERT_TRUE(m->addRunFile(big, io::FileKind::Txt));
    EXPECT_TRUE(ranDuring) << "the window's events waited for the reading";
    ASSERT_EQ(state(m).runCount(), 2);
    EXPECT_EQ(state(m).runTable(1).rowCount(), 1000001);
    EXPECT_EQ(find<QComboBox>(obj(m), "ComboBox1")->itemText(1), "big.txt: U");
    // Its offset against a long column is found aside too.
    const QString longer = dir.filePath("longer.txt");
    writeSine(longer, 0.37, 0.1, 4, 1000000);
    ASSERT_TRUE(m->addRunFile(longer, io::FileKind::Txt));
    m->setSamplesPerSecond(100);
    bool alignedDuring = false;
    QTimer::singleShot(0, [&] { alignedDuring = true; });
    const TForm1::Aligned found = m->alignColumns(1, 2);
    EXPECT_TRUE(alignedDuring) << "the window's events waited for the correlation";
    EXPECT_NEAR(found.found.offset, 0.37, 0.01);
}

// quorvex render --run FILE2 --offset S draws what the window draws with
// FILE2 added as a run and given that offset, pixel for pixel.
TEST_F(Runs, RenderWithRunsAndOffsetsDrawsWhatTheWindowDraws)
{
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
    writeSine(a, 0, 0, 1);
    writeSine(b, 0.37, 0.05, 2);
    render::Request r;
    r.input = a;
    r.output = dir.filePath("render.png");
    r.runs = {b};
    r.offsets = {std::nullopt, 0.37};
    r.columns = {"0", "b.txt: U"};
    r.units = true;
    render::renderPicture(r);

    TForm1* m = makeWindow();
    m->show();
    QCoreApplication::processEvents();
    m->PageControl1->setCurrentWidget(m->TabSheet2);
    QCoreApplication::processEvents();
    m->FormResize();
    answerFileDialog(a, 2);
    m->OpenAction->trigger();
    answerFileDialog(b, 2);
    m->AddRunAction->trigger();
    m->setRunOffset(1, 0.37);
    view<GraphView>(m)->setAxes(View::Axes::InUnits);
    view<GraphView>(m)->CheckBox1->setChecked(false);
    constructColumn(m, 0);
    constructColumn(m, 1);
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    // In units, run 2's first point is 0.37 s before its own first time.
    EXPECT_NEAR(view<GraphView>(m)->graphSeries(1)->x(0), -0.37, 1e-12);
    m->savePicture(dir.filePath("window.png"), pictures::Format::Png, pictures::Choice{});
    const QImage rendered(r.output), shown(dir.filePath("window.png"));
    ASSERT_FALSE(rendered.isNull());
    EXPECT_TRUE(rendered == shown) << "the rendered picture differs from the window's";
    // Without the offset the picture is another.
    render::Request unshifted = r;
    unshifted.offsets.clear();
    unshifted.output = dir.filePath("unshifted.png");
    render::renderPicture(unshifted);
    EXPECT_FALSE(QImage(unshifted.output) == rendered);
}

// Dragging on the Graph chart moves the chosen run in time: its offset
// follows the drag, and its curve with it; the first run stays.
TEST_F(Runs, DraggingOnTheGraphChartMovesTheRun)
{
    TForm1* m = twoRuns();
    m->show();
    view<GraphView>(m)->setAxes(View::Axes::InUnits);
    constructColumn(m, 0);
    constructColumn(m, 1);
    m->CompareAction->trigger();
    RunsDialog* d = m->RunsDialog1;
    d->RunList->setCurrentIndex(1);
    d->DragOffsetBox->setChecked(true);
    ASSERT_EQ(m->offsetDragging(), 1);
    Chart* chart = view<GraphView>(m)->Chart1;
    const double x0 = view<GraphView>(m)->graphSeries(1)->x(0), a0 = view<GraphView>(m)->graphSeries(0)->x(0);
    const QPoint from(200, 150), to(300, 150);
    const double seconds = chart->xAxis->pixelToCoord(to.x()) - chart->xAxis->pixelToCoord(from.x());
    ASSERT_GT(seconds, 0);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(chart, QPoint(250, 150));
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(state(m).runOffset(1), -seconds, 1e-9);
    EXPECT_NEAR(view<GraphView>(m)->graphSeries(1)->x(0), x0 + seconds, 1e-9);
    EXPECT_EQ(view<GraphView>(m)->graphSeries(0)->x(0), a0);
    EXPECT_DOUBLE_EQ(d->OffsetEdit->value(), std::round(-seconds * 1e6) / 1e6);
    // Off again: the chart's own navigation has the mouse back.
    d->DragOffsetBox->setChecked(false);
    EXPECT_EQ(m->offsetDragging(), -1);
    QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_NEAR(state(m).runOffset(1), -seconds, 1e-9);
}

// Each run has its own time base, chosen on the data tab while it shows the
// run; the first table keeps its own, and a project keeps both.
TEST_F(Runs, EachRunHasItsOwnTimeBase)
{
    const QString a = dir.filePath("a.txt");
    writeSine(a, 0, 0, 1);
    QStringList t{"t [ms]"}, u{"U"};
    for (int i = 0; i < 50; ++i) {
        t << QString::number(i * 20);
        u << QString::number(i % 7);
    }
    const QString b = analysis_test::writeDataBase(dir, "b.qsdb", {t, u});
    TForm1* m = makeWindow();
    m->setSamplesPerSecond(100);
    answerFileDialog(a, 2);
    m->OpenAction->trigger();
    answerFileDialog(b, 1);
    m->AddRunAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    m->RunSelector->setCurrentIndex(1);
    m->TimeBaseBox1->TimeBaseKind->setCurrentIndex(2);  // run 2's column 0
    EXPECT_EQ(state(m).Runs[0]->timeChoice.kind, io::TimeBaseChoice::Kind::Column);
    EXPECT_FALSE(state(m).timeChoice().chosen());
    EXPECT_TRUE(m->TimeBaseBox1->TimeBaseReport->text().contains("50 times")) << m->TimeBaseBox1->TimeBaseReport->text().toStdString();
    // Back on run 1 the box shows the first table's.
    m->RunSelector->setCurrentIndex(0);
    EXPECT_EQ(m->TimeBaseBox1->choice().kind, io::TimeBaseChoice::Kind::Default);

    view<GraphView>(m)->setAxes(View::Axes::InUnits);
    constructColumn(m, 0);
    constructColumn(m, 2);  // run 2's U
    const std::vector<Point> p = points(view<GraphView>(m)->graphSeries(1));
    ASSERT_EQ(p.size(), 50u);
    EXPECT_NEAR(p[1].x, 0.02, 1e-12);
    EXPECT_NEAR(p[49].x, 0.98, 1e-12);
    EXPECT_NEAR(points(view<GraphView>(m)->graphSeries(0))[1].x, 0.01, 1e-12);

    const QString file = dir.filePath("timed.qsp");
    saveAs(m, file);
    const io::TimeBaseChoice chosen = state(m).Runs[0]->timeChoice;
    TForm1* again = makeWindow();  // the first window goes
    again->setSamplesPerSecond(100);
    answerFileDialog(file);
    again->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(state(again).Runs[0]->timeChoice, chosen);
    EXPECT_NEAR(points(view<GraphView>(again)->graphSeries(1))[1].x, 0.02, 1e-12);
}
