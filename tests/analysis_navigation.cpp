// Reading values off the charts of the main window: the status bar, the
// views' units, the sampling rate of the Options dialog and its stored value.
#include "analysis_options_support.h"
#include "chart_support.h"

#include "window/Languages.h"
#include "io/settings.h"
#include "charts/chart.h"
#include "charts/readout.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using analysis_test::execute;
using namespace chart_test;

namespace {

class WindowReadout : public AnalysisWindowTest {
protected:
    TForm1* start()
    {
        TForm1* m = makeWindow();
        // The first text of each column is its name. u holds the values of kColumn, the last with
        // a decimal comma, and ramp counts from 0 to 9, so its length differs.
        const QString db = analysis_test::writeDataBase(
            dir, "u.qsdb",
            {{"u", "2", "-4", "1", "3", "0,5"}, {"ramp", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}});
        // The answer is set up before the action runs, because the action wants its file while
        // execute() is still going on.
        answerFileDialog(db, 1);
        execute(m->OpenAction);
        // EXPECT and not ASSERT, since googletest's ASSERT macros return without a value and
        // cannot stand in a function that returns one.
        EXPECT_TRUE(errors().empty());
        m->resize(1000, 700);
        m->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m));
        return m;
    }

    void showTab(TForm1* m, QWidget* tab, Chart* chart)
    {
        // A chart on a hidden page may not have its final size. The events lay out the page, and
        // the immediate replot brings the axes up to date before pixelOf() uses them.
        m->PageControl1->setCurrentWidget(tab);
        QCoreApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
    }

    // This function shares its name with the namespace readout. Both work inside the tests,
    // because a name before :: is looked up among namespaces and types only, so readout::Span
    // still finds the namespace.
    QString readout(TForm1* m) { return find<QLabel>(obj(m), "ReadoutLabel")->text(); }

    void setRate(const QString& text)
    {
        // setText() does not emit editingFinished, which a user causes with Enter or by leaving
        // the field, so it is emitted by hand.
        Form4->SamplesPerSecondEdit->setText(text);
        emit Form4->SamplesPerSecondEdit->editingFinished();
    }
};

}  // namespace

TEST_F(WindowReadout, TheGraphViewReadsTheColumnInItsUnitsInTheStatusBar)
{
    TForm1* m = start();
    ASSERT_NE(m->findChild<QStatusBar*>("StatusBar1"), nullptr);
    EXPECT_EQ(m->statusBar(), m->StatusBar1);
    EXPECT_EQ(m->ReadoutLabel->parent(), m->StatusBar1);
    auto* g = view<GraphView>(m);
    analysis_test::chooseGraph(*m, 0, analysis_test::Smooth::None);
    g->consGraph->click();
    showTab(m, m->TabSheet2, g->Chart1);
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 1));
    EXPECT_EQ(readout(m), "u: t = 0.5 s, -4");
    EXPECT_EQ(g->Label5->text(), "T= 2 s.");

    // 10 samples per second: the readout at once, the label at the next Construct.
    setRate("10");
    EXPECT_TRUE(errors().empty());
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 3));
    EXPECT_EQ(readout(m), "u: t = 0.3 s, 3");
    execute(m->UndoAction);
    g->consGraph->click();
    EXPECT_EQ(g->Label5->text(), "T= 0 s.");

    // A least-squares curve and its derivative read as the smoothing gave
    // them, the derivative per second (10 samples per second: ten times its
    // value per sample).
    for (bool derivative : {false, true}) {
        analysis_test::chooseGraph(*m, 1, analysis_test::Smooth::Lsm, derivative, false, 2);
        g->consGraph->click();
        LineSeries* s = g->graphSeries(state(m).GraphIndex - 1);
        const TArray& expected = derivative ? state(m).LsmDerivs : state(m).LsmValues;
        g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
        hover(g->Chart1, pixelOf(g->Chart1, s, 7));
        ASSERT_TRUE(g->Chart1->marked());
        EXPECT_EQ(g->Chart1->marked()->series, s);
        EXPECT_NEAR(g->Chart1->reading(*g->Chart1->marked()).y, expected[7] * (derivative ? 10.0 : 1.0), 1e-11);
        EXPECT_EQ(g->Chart1->reading(*g->Chart1->marked()).time, 0.7);
    }

    // A spline: 50 drawn points per sample.
    setRate("2");
    execute(m->ClearAction);
    analysis_test::chooseGraph(*m, 1, analysis_test::Smooth::Spline);
    g->consGraph->click();
    g->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 150));
    ASSERT_TRUE(g->Chart1->marked());
    const int k = g->Chart1->marked()->index;
    EXPECT_NEAR(g->Chart1->reading(*g->Chart1->marked()).y, state(m).SplineValues[static_cast<std::size_t>(k)], 1e-12);
    EXPECT_EQ(g->Chart1->reading(*g->Chart1->marked()).time, k / 100.0);
    // Its cursors count the column's samples between them (the spline's
    // points start after sample 0): 1 .. 9, not its 450 points.
    ASSERT_TRUE(g->Chart1->cursorsEnabled());
    g->Chart1->placeCursor(Chart::CursorName::A, g->Series1->x(0));
    g->Chart1->placeCursor(Chart::CursorName::B, g->Series1->x(g->Series1->count() - 1));
    const std::optional<readout::Span> span = g->Chart1->cursorSpan();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->stats.count, 9);
    EXPECT_NEAR(span->stats.mean, 5, 1e-12);
    EXPECT_NEAR(span->stats.min, 1, 1e-12);
    EXPECT_NEAR(span->stats.max, 9, 1e-12);
    g->Chart1->removeCursors();

    // The pop-up menu's "Statistics" is Chart1's.
    ASSERT_NE(m->Statistics1, nullptr);
    m->Statistics1->trigger();
    EXPECT_NE(g->Chart1->statisticsDialog(), nullptr);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(g->Chart1, &leave);
    EXPECT_EQ(readout(m), "");
}

// On every chart of the window, a wheel notch leaves the point under the
// pointer under it once the chart is laid out and drawn again, though the
// zoom hides axes and changes the value axis's labels; Home lays it out as
// before.
TEST_F(WindowReadout, TheWheelLeavesThePointUnderThePointerOnEveryChart)
{
    TForm1* m = start();
    auto* g = view<GraphView>(m);
    analysis_test::chooseGraph(*m, 1, analysis_test::Smooth::Spline);
    g->consGraph->click();
    auto* p = view<PhaseView>(m);
    p->ComboBox2->setCurrentIndex(1);
    p->Button5->click();
    ASSERT_TRUE(errors().empty());
    const std::pair<QWidget*, Chart*> charts[] = {{m->TabSheet2, g->Chart1}, {m->TabSheet3, p->Chart2}};
    for (auto [tab, chart] : charts) {
        SCOPED_TRACE(chart->objectName().toStdString());
        showTab(m, tab, chart);
        const QRect home = chart->axisRect()->rect();
        const QPointF at(home.left() + home.width() * 0.37, home.top() + home.height() * 0.41);
        for (int notch = 0; notch < 5; ++notch) {
            const double x = chart->xAxis->pixelToCoord(at.x()), y = chart->yAxis->pixelToCoord(at.y());
            wheel(chart, at, 120);
            QCoreApplication::processEvents();
            chart->replot(QCustomPlot::rpImmediateRefresh);
            EXPECT_NEAR(chart->xAxis->coordToPixel(x), at.x(), 0.01) << "notch " << notch;
            EXPECT_NEAR(chart->yAxis->coordToPixel(y), at.y(), 0.01) << "notch " << notch;
        }
        QTest::keyClick(chart, Qt::Key_Home);
        QCoreApplication::processEvents();
        chart->replot(QCustomPlot::rpImmediateRefresh);
        EXPECT_FALSE(chart->isZoomed());
        EXPECT_EQ(rectText(chart->axisRect()->rect()), rectText(home));
    }
}

TEST_F(WindowReadout, EachViewReadsInItsOwnUnits)
{
    TForm1* m = start();
    // Five graphs: [min, max] back from -1..1; cursors on each chart.
    auto* f = view<FiveGraphsView>(m);
    for (QComboBox* c : {f->ComboBox5, f->ComboBox6, f->ComboBox7, f->ComboBox8, f->ComboBox9})
        c->setCurrentIndex(0);
    f->RadioButton8->setChecked(true);
    f->Button9->click();
    for (int i = 0; i < 100 && f->animating(); ++i)
        f->Timer4Timer();
    ASSERT_FALSE(f->animating());
    EXPECT_EQ(f->Label20->text(), "T= 2 s.");
    showTab(m, m->TabSheet5, f->Chart6);
    hover(f->Chart6, pixelOf(f->Chart6, f->fiveSeries(2), 1));
    EXPECT_EQ(readout(m), "u: t = 0.5 s, -4");
    hover(f->Chart6, pixelOf(f->Chart6, f->fiveSeries(2), 4));
    EXPECT_EQ(readout(m), "u: t = 2 s, 0.5");
    QTest::mouseClick(f->Chart6, Qt::LeftButton, Qt::ShiftModifier, point(pixelOf(f->Chart6, f->fiveSeries(2), 0)));
    QTest::mouseClick(f->Chart6, Qt::LeftButton, Qt::ControlModifier, point(pixelOf(f->Chart6, f->fiveSeries(2), 4)));
    const std::optional<readout::Span> span = f->Chart6->cursorSpan();
    ASSERT_TRUE(span);
    EXPECT_EQ(span->stats.min, -4);
    EXPECT_EQ(span->stats.max, 3);
    EXPECT_NEAR(span->stats.mean, 0.5, 1e-15);
    EXPECT_NEAR(span->stats.rms, std::sqrt(6.05), 1e-15);
    EXPECT_EQ(span->timeB - span->timeA, 2);
    // The pop-up menu of a five chart gives that chart's statistics.
    emit f->Chart6->customContextMenuRequested(f->Chart6->axisRect()->rect().center());
    ASSERT_TRUE(m->PopupMenu2->isVisible());
    EXPECT_TRUE(m->Statistics2->isVisible());
    m->Statistics2->trigger();
    m->PopupMenu2->hide();
    ASSERT_NE(f->Chart6->statisticsDialog(), nullptr);
    EXPECT_TRUE(f->Chart6->statisticsDialog()->isVisible());
    EXPECT_EQ(f->Chart7->statisticsDialog(), nullptr);

    // The phase portrait: the smoothed value against its derivative.
    auto* p = view<PhaseView>(m);
    p->ComboBox2->setCurrentIndex(1);
    p->RadioButton4->setChecked(true);
    p->UpDown3->setPosition(2);
    p->Button5->click();
    showTab(m, m->TabSheet3, p->Chart2);
    hover(p->Chart2, pixelOf(p->Chart2, p->Series6, 6));
    ASSERT_TRUE(p->Chart2->marked());
    const int k = p->Chart2->marked()->index;
    const readout::Reading r = p->Chart2->reading(*p->Chart2->marked());
    // The derivative per second (2 samples per second), the smoothing named.
    EXPECT_NEAR(r.x, state(m).LsmValues[static_cast<std::size_t>(k)], 1e-12);
    EXPECT_NEAR(r.y, 2 * state(m).LsmDerivs[static_cast<std::size_t>(k)], 1e-12);
    // ... and the time of the sample read (2 samples per second).
    EXPECT_EQ(readout(m), "ramp (LSM 2): x = " + readout::formatShort(r.x) + ", y = " + readout::formatShort(r.y) +
                              " 1/s, t = " + readout::formatShort(k / 2.0) + " s");
    // The wheel zoom hides the captions as the rectangle zoom does; Home shows them.
    wheel(p->Chart2, p->Chart2->axisRect()->rect().center(), 240);
    EXPECT_TRUE(p->Label1->isHidden());
    EXPECT_TRUE(p->Label2->isHidden());
    p->Chart2->setFocus();
    QTest::keyClick(p->Chart2, Qt::Key_Home);
    EXPECT_FALSE(p->Label1->isHidden());
    // So does a pan, which moves the axes through the origin away from the
    // captions that stand by them.
    const QPoint middle = p->Chart2->axisRect()->rect().center();
    QTest::mousePress(p->Chart2, Qt::MiddleButton, {}, middle);
    drag(p->Chart2, middle + QPoint(50, 40), Qt::MiddleButton);
    QTest::mouseRelease(p->Chart2, Qt::MiddleButton, {}, middle + QPoint(50, 40));
    EXPECT_TRUE(p->Label1->isHidden());
    EXPECT_TRUE(p->Label2->isHidden());
    QTest::keyClick(p->Chart2, Qt::Key_Home);
    EXPECT_FALSE(p->Label1->isHidden());
    EXPECT_FALSE(p->Label2->isHidden());

    // The pseudo-phase portrait: one column against the other, u against ramp.
    auto* q = view<PseudoPhaseView>(m);
    q->ComboBox3->setCurrentIndex(1);
    q->ComboBox4->setCurrentIndex(0);
    q->RadioButton6->setChecked(true);
    q->UpDown1->setPosition(3);
    q->Button6->click();
    showTab(m, m->TabSheet4, q->Chart3);
    hover(q->Chart3, pixelOf(q->Chart3, q->LineSeries1, 2));
    ASSERT_TRUE(q->Chart3->marked());
    const readout::Reading rq = q->Chart3->reading(*q->Chart3->marked());
    const int kq = q->Chart3->marked()->index;
    // The Y column was read last, so the shared LSM values are its own.
    EXPECT_NEAR(rq.y, state(m).LsmValues[static_cast<std::size_t>(kq)], 1e-12);
    EXPECT_FALSE(q->Chart3->cursorsEnabled());
    emit q->Chart3->customContextMenuRequested(q->Chart3->axisRect()->rect().center());
    EXPECT_FALSE(m->Statistics2->isVisible());
    m->PopupMenu2->hide();
}

TEST_F(WindowReadout, ReadoutWordsFollowTheInterfaceLanguage)
{
    // The store has to be in place before the window is made, as start() is where it is read.
    installStore();
    TForm1* m = start();
    auto* g = view<GraphView>(m);
    analysis_test::chooseGraph(*m, 0, analysis_test::Smooth::None);
    g->consGraph->click();
    showTab(m, m->TabSheet2, g->Chart1);
    Form4->RadioButton4->click();
    ASSERT_EQ(Form4->Lang, "Rus");
    EXPECT_EQ(Form4->SamplesPerSecondLabel->text(), QString::fromUtf8("Отсчётов в секунду:"));
    EXPECT_EQ(m->Statistics1->text(), QString::fromUtf8("Статистика"));
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 1));
    // Only the words change with the language. The decimal point stays, and so does the column's
    // name.
    EXPECT_EQ(readout(m), QString::fromUtf8("u: t = 0.5 с, -4"));
    QTest::mouseClick(g->Chart1, Qt::LeftButton, Qt::ShiftModifier, point(pixelOf(g->Chart1, g->Series1, 1)));
    QTest::mouseClick(g->Chart1, Qt::LeftButton, Qt::ControlModifier, point(pixelOf(g->Chart1, g->Series1, 3)));
    // Samples 1 to 3 again, as on the bare chart: -4, 1 and 3 with a mean of 0.
    EXPECT_TRUE(readout(m).contains(QString::fromUtf8("мин -4   макс 3   среднее 0   СКЗ"))) << readout(m).toStdString();
    Form4->RadioButton3->click();
    EXPECT_EQ(m->Statistics1->text(), "Statistics");
    EXPECT_EQ(Form4->SamplesPerSecondLabel->text(), "Samples per second:");
    EXPECT_NE(lang::readoutWords(lang::Language::Russian).rms, lang::readoutWords(lang::Language::English).rms);
}

// ============================================================ the sampling rate

TEST_F(WindowReadout, TheOptionsDialogRefusesARateThatIsNotAboveZero)
{
    TForm1* m = start();
    // A valid rate other than the default comes first. A refused entry must fall back to this last
    // accepted 10, and a fall back to 2 would show.
    setRate("10");
    EXPECT_EQ(state(m).SamplesPerSecond, 10);
    for (const char* bad : {"0", "-2", "abc", ""}) {
        SCOPED_TRACE(bad);
        // Messages of the pass before are dropped, so that exactly one error per bad entry can be
        // demanded.
        messages.clear();
        setRate(bad);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors().front().contains("samples per second must be a number above 0")) << errors().front().toStdString();
        // The field, the dialog's value, the window's state and the chart must all still agree on
        // 10 after the refusal.
        EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "10");
        EXPECT_EQ(Form4->samplesPerSecond(), 10);
        EXPECT_EQ(state(m).SamplesPerSecond, 10);
        EXPECT_EQ(find<Chart>(obj(m), "Chart4")->samplesPerSecond(), 10);
    }
    setRate("0,5");
    EXPECT_EQ(state(m).SamplesPerSecond, 0.5);
    // A comma is accepted, and the field is then rewritten in the form formatSamplesPerSecond()
    // gives.
    EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "0.5");
}

TEST_F(WindowReadout, TheRateIsStoredAsSamplesPerSecond)
{
    // No store: the default, and nothing is created.
    {
        TForm1* m = start();
        EXPECT_EQ(state(m).SamplesPerSecond, 2);
        setRate("5");
        m->close();
        EXPECT_FALSE(storeExists());
        window.reset();
    }
    // A store without the value: 2, and an unchanged rate is not written, so
    // the file keeps its bytes but for the folder of the file opened.
    installStore();
    const std::string installed = storeText();
    {
        TForm1* m = start();
        EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "2");
        EXPECT_EQ(state(m).SamplesPerSecond, 2);
        m->close();
        EXPECT_EQ(storeText(), installed + "LastFolder=" + dir.path().toStdString() + "\n");
        window.reset();
    }
    // Changed: stored as text, read back at the next start.
    {
        TForm1* m = start();
        setRate("12,5");
        m->close();
        EXPECT_EQ(settings::Store::open(storeName())->readString("SamplesPerSecond"), "12.5");
        window.reset();
    }
    {
        TForm1* m = start();
        EXPECT_EQ(state(m).SamplesPerSecond, 12.5);
        EXPECT_EQ(Form4->SamplesPerSecondEdit->text(), "12.5");
        EXPECT_EQ(view<GraphView>(m)->Chart1->samplesPerSecond(), 12.5);
        window.reset();
    }
    // A 32-bit number is taken and kept a number.
    {
        auto store = settings::Store::open(storeName());
        store->writeNumber("samplespersecond", 10);
        store->save();
        TForm1* m = start();
        EXPECT_EQ(state(m).SamplesPerSecond, 10);
        m->close();
        EXPECT_EQ(settings::Store::open(storeName())->readNumber("SamplesPerSecond"), 10u);
        window.reset();
    }
}

TEST_F(WindowReadout, AStoredRateThatIsNoRateIsSaidAndTheRestStillApplies)
{
    for (const char* stored : {"abc", "0", "-3", "dword:ffffffff"}) {
        SCOPED_TRACE(stored);
        messages.clear();
        installStore();
        auto store = settings::Store::open(storeName());
        store->writeString("Languages", "Rus");
        store->writeNumber("GraphLegend", 0);
        // The prefix is only a mark within this test: it selects writeNumber() and is not stored
        // itself. The number is above 0 when read as unsigned, and still it must be refused.
        if (std::string(stored).rfind("dword:", 0) == 0)
            store->writeNumber("SamplesPerSecond", 0xffffffffu);
        else
            store->writeString("SamplesPerSecond", stored);
        store->save();
        TForm1* m = start();
        // One message that names the value, then the default of 2. The bad entry must not stop the
        // reading of the others.
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors().front().contains("\"SamplesPerSecond\"")) << errors().front().toStdString();
        EXPECT_EQ(state(m).SamplesPerSecond, 2);
        // The other options and the language were applied.
        EXPECT_FALSE(Form4->CheckBox2->isChecked());
        EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), lang::russianConstructCaption());
        window.reset();
        // Each pass starts from a newly installed store, so nothing written for one bad value is
        // left for the next.
        QFile::remove(storeName());
    }
}

TEST_F(WindowReadout, TheChartsKeepTheirSizeWhenTheReadoutComesAndGoes)
{
    TForm1* m = start();
    auto* g = view<GraphView>(m);
    analysis_test::chooseGraph(*m, 0, analysis_test::Smooth::None);
    g->consGraph->click();
    showTab(m, m->TabSheet2, g->Chart1);
    QCoreApplication::processEvents();
    // The sizes are taken while the readout is still empty. A label that grew with its text would
    // make the status bar higher and the chart lower.
    const QSize before = g->Chart1->size();
    const int bar = m->StatusBar1->height();
    hover(g->Chart1, pixelOf(g->Chart1, g->Series1, 1));
    ASSERT_FALSE(readout(m).isEmpty());
    // A change of layout would come only with the pending events, so they run before the sizes are
    // compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(m->StatusBar1->height(), bar);
    EXPECT_EQ(g->Chart1->size(), before) << "a picture as on screen would change with the pointer";
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(g->Chart1, &leave);
    QCoreApplication::processEvents();
    EXPECT_EQ(g->Chart1->size(), before);
}
