// The smoothing spline and Savitzky-Golay in the views: the curve drawn is the
// smoother's, at once and animated, with its derivative; bad parameters are
// refused in words with the view left idle; Redo and projects bring them back.
#include "analysis_window.h"

#include "core/smoothers.h"
#include "window/Languages.h"
#include "window/SmootherControls.h"
#include "qvx/qvx.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

using namespace analysis_test;
using testing_support::ScriptedDialogs;

namespace {

// Length of the long test column, and so the number of points expected in a curve drawn from it.
constexpr int kNoisy = 120;

// A sine of a few periods with a deterministic ripple of alternating sign.
TArray noisySine()
{
    TArray y;
    // i * 7919 leaves the remainder 2i mod 13, so the ripple repeats every 13 samples and stays
    // within 0.3 either way, against a sine of height 5. It starts at -0.3, then -0.2. Without a
    // random source, each call gives the same values.
    for (int i = 0; i < kNoisy; ++i)
        y.push_back(std::sin(i * 0.15) * 5 + ((i * 7919) % 13 - 6) * 0.05);
    return y;
}

class Smoothers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
        QStringList column{"noisy"};
        // Seventeen significant digits bring a double back exactly from text, so the window
        // smooths the same numbers the tests pass to core.
        for (double v : noisySine())
            column << QString::number(v, 'g', 17);
        // Column 1, "short", has only two values. The refusal tests need a column too small for a
        // smoother.
        const QString db = writeDataBase(dir, "noisy.qsdb", {column, {"short", "1", "2"}});
        openFile(*w, dialogs, db, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        find<QSlider>(obj(w), "TrackBar1")->setValue(1);
    }

    // Chooses a smoother of the Graph tab on column 0.
    void chooseSmoothingSpline(const QString& lambda, bool derivative = false, bool animate = false)
    {
        // chooseGraph picks column 0 and the drawing options with no smoother, then the radio
        // button selects the spline. CheckBox5 is set again last, so its state holds whatever the
        // earlier choices did to it.
        chooseGraph(*w, 0, Smooth::None, derivative, animate);
        find<QRadioButton>(obj(w), "RadioButton11")->setChecked(true);
        find<QLineEdit>(obj(w), "LambdaEdit1")->setText(lambda);
        find<QCheckBox>(obj(w), "CheckBox5")->setChecked(derivative);
    }
    void chooseSavgol(int window, int order, bool derivative = false, bool animate = false)
    {
        // The same order as for the spline: general options first, then this smoother and its two
        // numbers. QSpinBox::setValue clamps to the box's range, so a test value outside that
        // range would not arrive as given.
        chooseGraph(*w, 0, Smooth::None, derivative, animate);
        find<QRadioButton>(obj(w), "RadioButton12")->setChecked(true);
        find<QSpinBox>(obj(w), "WindowSpin1")->setValue(window);
        find<QSpinBox>(obj(w), "OrderSpin1")->setValue(order);
        find<QCheckBox>(obj(w), "CheckBox5")->setChecked(derivative);
    }
    // click() does nothing on a disabled button, so a construction that failed to enable it again
    // would make the next one draw nothing.
    void construct() { find<QPushButton>(obj(w), "consGraph")->click(); }
    LineSeries* slot(int k) const { return view<GraphView>(w)->graphSeries(k); }

    // The curve expected for a smoother's result, as the view scales it.
    static void expectCurve(const LineSeries* s, const core::LsmResult& r, bool derivative, const char* what)
    {
        const auto p = points(s);
        // A fatal failure here leaves only this function, not the test that called it. It keeps
        // the loop below from indexing past a short curve.
        ASSERT_EQ(p.size(), static_cast<std::size_t>(kNoisy)) << what;
        const TArray& a = derivative ? r.derivs : r.values;
        // Values and derivatives are each divided by their own maximum from the result. Mixing the
        // two would draw the right shape at the wrong height.
        const double scale = derivative ? r.derivsMax : r.valuesMax;
        for (int i = 0; i < kNoisy; ++i) {
            // The x axis runs from 0 to 1 over 119 steps, so point 0 is at 0, point 1 at 1/119 and
            // point 119 at exactly 1.
            EXPECT_DOUBLE_EQ(p[i].x, i / double(kNoisy - 1)) << what << " " << i;
            EXPECT_NEAR(p[i].y, a[i] / scale, 1e-12) << what << " " << i;
        }
    }

    // Members are destroyed in reverse order, so the window goes before the dialogs and the folder
    // it worked with.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
};

}  // namespace

TEST_F(Smoothers, GraphDrawsEachSmootherAndItsDerivativeAtOnceAndAnimated)
{
    const TArray y = noisySine();
    // The lambda that "auto" should arrive at, computed from the same column.
    const double gcv = core::smoothingSplineGcvLambda(y);
    struct Case {
        const char* what;
        bool spline;  // else Savitzky-Golay
        // Each case fills only what its smoother uses: lambda is empty for Savitzky-Golay, and
        // window and order are 0 for the spline.
        const char* lambda;
        int window, order;
        bool derivative, animate;
        // Taken straight from core, so the test compares the view with the smoother and does not
        // judge the smoother's own numbers.
        core::LsmResult expected;
    };
    const Case cases[] = {
        {"spline auto", true, "auto", 0, 0, false, false, core::smoothingSpline(y, gcv)},
        {"spline 30, derivative", true, "30", 0, 0, true, false, core::smoothingSpline(y, 30.0)},
        {"spline auto animated", true, "auto", 0, 0, false, true, core::smoothingSpline(y, gcv)},
        {"savgol 11 3", false, "", 11, 3, false, false, core::savgol(y, 11, 3)},
        {"savgol 21 2 derivative animated", false, "", 21, 2, true, true, core::savgol(y, 21, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case with no graphs and an empty record. Otherwise the new curve would land
        // in a later slot, and the checks on slot 0, index 1 and four record entries would fail
        // from the second case on.
        execute(w->ClearAction);
        if (c.spline)
            chooseSmoothingSpline(c.lambda, c.derivative, c.animate);
        else
            chooseSavgol(c.window, c.order, c.derivative, c.animate);
        construct();
        // Cases without animation go through the same wait, so one path serves both. The curve is
        // compared only once it is complete.
        ASSERT_TRUE(waitFor([&] { return !animating(*w); }));
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        expectCurve(slot(0), c.expected, c.derivative, c.what);
        EXPECT_EQ(state(w).GraphIndex, 1);
        // The record names the smoother.
        ASSERT_EQ(state(w).GraphHistory.size(), 4);
        // One graph leaves four entries, and the second holds the smoother's code as text: "4" for
        // the spline, "5" for Savitzky-Golay.
        EXPECT_EQ(state(w).GraphHistory[1], c.spline ? "4" : "5");
    }
    // The lambda chosen is shown beside "auto".
    chooseSmoothingSpline("auto");
    construct();
    // The label shows three significant digits in the default locale, so the expected text is
    // built through QLocale too and does not depend on the decimal sign in use.
    EXPECT_EQ(find<QLabel>(obj(w), "LambdaValue1")->text(), "=" + QLocale().toString(gcv, 'g', 3));
    // The field must keep the word, not the number found. Otherwise a later construction on
    // another column would reuse this column's lambda.
    EXPECT_EQ(find<QLineEdit>(obj(w), "LambdaEdit1")->text(), "auto");
}

TEST_F(Smoothers, BadParametersAreRefusedInWordsAndTheViewStaysIdle)
{
    struct Case {
        const char* what;
        // 0 is the long column, 1 the one with two values.
        int column;
        bool spline;
        const char* lambda;
        int window, order;
        const char* word;  // the message says what is wrong
    };
    // Each case breaks one rule: lambda must be a number and positive, the spline needs three
    // values, the window must be odd and fit the column, and the order must stay below the window.
    // The short column fails the spline with 2 values against 3, and the filter with 2 against a
    // window of 5.
    const Case cases[] = {
        {"lambda text", 0, true, "smooth", 0, 0, "\"smooth\" is neither"},
        {"lambda zero", 0, true, "0", 0, 0, "lambda must be a positive number"},
        {"lambda negative", 0, true, "-2", 0, 0, "lambda must be a positive number"},
        {"two values for the spline", 1, true, "auto", 0, 0, "at least 3 values"},
        {"even window", 0, false, "", 10, 3, "window must be an odd number"},
        {"order not below the window", 0, false, "", 5, 5, "order"},
        {"window beyond the column", 1, false, "", 5, 1, "window of 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count below expects exactly one message, so those of the case before must go first.
        dialogs.errors.clear();
        dialogs.messages.clear();
        if (c.spline)
            chooseSmoothingSpline(c.lambda);
        else
            chooseSavgol(c.window, c.order);
        // Must come after the choose functions, because they set the column back to 0.
        find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(c.column);
        construct();
        // The refusal may arrive as an error or as a plain message. Adding both lists accepts
        // either, but not two of them for one click.
        const QStringList said = dialogs.errors + dialogs.messages;
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.word))) << said[0].toStdString();
        // No case draws anything, so the index stays at 0 through the whole loop and no
        // ClearAction is needed between cases.
        EXPECT_EQ(state(w).GraphIndex, 0);
        EXPECT_EQ(slot(0)->count(), 0);
        // A refusal must give back the construction lock and the controls. If it kept them, the
        // next case's click would have no effect and its message would be missing.
        EXPECT_FALSE(constructionLock(w).busy());
        EXPECT_TRUE(find<QPushButton>(obj(w), "consGraph")->isEnabled());
        EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton11")->isEnabled());
        EXPECT_TRUE(state(w).GraphHistory.isEmpty());
    }
}

// A lambda is read as every number of the toolset is, whatever the user's
// locale: a point or a comma, an exponent. A project written under one locale
// draws the same curve under another.
TEST_F(Smoothers, ALambdaIsReadTheSameUnderEveryLocale)
{
    const core::LsmResult expected = core::smoothingSpline(noisySine(), 25.0);
    const QLocale before;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (const char* text : {"25", "25.0", "25,0", "2.5e1", "2,5E1", " 25 "}) {
            SCOPED_TRACE(locale.name().toStdString() + " '" + text + "'");
            execute(w->ClearAction);
            chooseSmoothingSpline(QString::fromLatin1(text));
            construct();
            EXPECT_TRUE(dialogs.errors.isEmpty() && dialogs.messages.isEmpty())
                << (dialogs.errors + dialogs.messages).join("; ").toStdString();
            dialogs.errors.clear();
            dialogs.messages.clear();
            expectCurve(slot(0), expected, false, text);
        }
        // Group separators are no part of a number here.
        execute(w->ClearAction);
        chooseSmoothingSpline(QStringLiteral("1,000.5"));
        construct();
        EXPECT_EQ(state(w).GraphIndex, 0) << locale.name().toStdString();
        EXPECT_EQ(dialogs.errors.size() + dialogs.messages.size(), 1);
        dialogs.errors.clear();
        dialogs.messages.clear();
    }
    QLocale::setDefault(before);
}

TEST_F(Smoothers, UndoRedoAndAProjectBringTheSmoothersBack)
{
    // Two graphs with different smoothers, the first with its derivative, so that a mix-up of
    // slots or of settings shows in the curves.
    chooseSavgol(15, 4, true);
    construct();
    chooseSmoothingSpline("12.5");
    construct();
    ASSERT_EQ(state(w).GraphIndex, 2);
    // Both curves are read before Undo, as the reference for Redo and for the reopened project.
    const auto savgolCurve = points(slot(0));
    const auto splineCurve = points(slot(1));

    // Undo, other settings, Redo: the curve of the settings it was drawn with.
    execute(w->UndoAction);
    // Moves the controls to the two-value column and another smoother. A Redo that read the
    // controls instead of the record could not give the spline's 120 points again.
    chooseGraph(*w, 1, Smooth::Lsm);
    execute(w->RedoAction);
    ASSERT_EQ(state(w).GraphIndex, 2);
    const auto redone = points(slot(1));
    ASSERT_EQ(redone.size(), splineCurve.size());
    for (std::size_t i = 0; i < redone.size(); ++i)
        EXPECT_DOUBLE_EQ(redone[i].y, splineCurve[i].y) << i;

    const QString file = dir.filePath("smoothers.qsp");
    // The scripted answer stands in for the file dialog and has to be given before the action that
    // asks for it. The same is done again before opening.
    dialogs.answer(file);
    execute(w->SaveProjectasAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();

    // A new window with other settings opens the project and draws the same.
    auto other = makeWindow();
    dialogs.answer(file);
    execute(other->OpenProjectAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_EQ(state(other).GraphIndex, 2);
    // Slot 0 holds the Savitzky-Golay derivative and slot 1 the spline, in the order they were
    // drawn.
    for (int k = 0; k < 2; ++k) {
        const auto got = points(view<GraphView>(other)->graphSeries(k));
        const auto& want = k == 0 ? savgolCurve : splineCurve;
        ASSERT_EQ(got.size(), want.size()) << k;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << k << " " << i;
    }
    // Window and order belong to the first graph and lambda to the second, so the project has to
    // bring back the settings of both smoothers, not just those of the last one used.
    EXPECT_EQ(find<QSpinBox>(obj(other), "WindowSpin1")->value(), 15);
    EXPECT_EQ(find<QSpinBox>(obj(other), "OrderSpin1")->value(), 4);
    EXPECT_EQ(find<QLineEdit>(obj(other), "LambdaEdit1")->text(), "12.5");
    EXPECT_EQ(state(other).GraphHistory, state(w).GraphHistory);
}

TEST_F(Smoothers, PortraitsDrawTheSmoothersValueAgainstDerivativeAndReopenFromAProject)
{
    const TArray y = noisySine();
    const core::LsmResult spline = core::smoothingSpline(y, core::smoothingSplineGcvLambda(y));
    const core::LsmResult sg = core::savgol(y, 9, 2);
    // A portrait has no sample axis: each point pairs a value with the derivative at the same
    // index, each divided by its own maximum.
    auto expectPortrait = [](const LineSeries* s, const core::LsmResult& r, const char* what) {
        const auto p = points(s);
        ASSERT_EQ(p.size(), static_cast<std::size_t>(kNoisy)) << what;
        for (int i = 0; i < kNoisy; ++i) {
            EXPECT_NEAR(p[i].x, r.values[i] / r.valuesMax, 1e-12) << what << " " << i;
            EXPECT_NEAR(p[i].y, r.derivs[i] / r.derivsMax, 1e-12) << what << " " << i;
        }
    };
    // Phase portrait, at once and animated.
    for (bool animate : {false, true}) {
        find<QComboBox>(obj(w), "ComboBox2")->setCurrentIndex(0);
        find<QRadioButton>(obj(w), "RadioButton13")->setChecked(true);
        find<QLineEdit>(obj(w), "LambdaEdit2")->setText("auto");
        find<QCheckBox>(obj(w), "CheckBox2")->setChecked(animate);
        find<QSlider>(obj(w), "TrackBar2")->setValue(1);
        find<QPushButton>(obj(w), "Button5")->click();
        // Waits for the lock and not just the animation, since the controls checked below are
        // usable only after it is released.
        ASSERT_TRUE(waitFor([&] { return !constructionLock(w).busy(); }));
        // Both rounds draw into Series6. The point count of 120 therefore also shows that the
        // second round replaced the first curve instead of adding to it.
        expectPortrait(find<LineSeries>(obj(w), "Series6"), spline, animate ? "phase animated" : "phase");
        EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton14")->isEnabled());
    }
    // The later clicks on Button5 are checked without a wait, so animation must be off by then.
    find<QCheckBox>(obj(w), "CheckBox2")->setChecked(false);
    // The project numbers the smoothers differently from the graph record: the spline is 3 here
    // and "4" there, Savitzky-Golay 4 here and "5" there.
    EXPECT_EQ(state(w).Project.phaseSmoothing, 3);

    // Pseudo-phase portrait of the column against itself: the values on both axes.
    find<QComboBox>(obj(w), "ComboBox3")->setCurrentIndex(0);
    find<QComboBox>(obj(w), "ComboBox4")->setCurrentIndex(0);
    find<QRadioButton>(obj(w), "RadioButton16")->setChecked(true);
    find<QSpinBox>(obj(w), "WindowSpin3")->setValue(9);
    find<QSpinBox>(obj(w), "OrderSpin3")->setValue(2);
    find<QPushButton>(obj(w), "Button6")->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const auto pseudo = points(find<LineSeries>(obj(w), "LineSeries1"));
    ASSERT_EQ(pseudo.size(), static_cast<std::size_t>(kNoisy));
    for (int i = 0; i < kNoisy; ++i) {
        EXPECT_NEAR(pseudo[i].x, sg.values[i] / sg.valuesMax, 1e-12) << i;
        EXPECT_NEAR(pseudo[i].y, sg.values[i] / sg.valuesMax, 1e-12) << i;
    }
    EXPECT_EQ(state(w).Project.pseudoSmoothing, 4);

    // A lambda that is no number: said in words, the portrait stays as it was
    // refused (empty) and the tab idle.
    find<QLineEdit>(obj(w), "LambdaEdit2")->setText("x");
    find<QPushButton>(obj(w), "Button5")->click();
    EXPECT_EQ(dialogs.errors.size() + dialogs.messages.size(), 1);
    EXPECT_EQ(find<LineSeries>(obj(w), "Series6")->count(), 0);
    EXPECT_FALSE(constructionLock(w).busy());
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton13")->isEnabled());
    // The refusal's message has to go, or the checks for no errors after saving and opening could
    // fail because of it.
    dialogs.errors.clear();
    dialogs.messages.clear();
    // The refusal left Series6 empty, so the portrait is drawn again to give the project one to
    // save.
    find<QLineEdit>(obj(w), "LambdaEdit2")->setText("auto");
    find<QPushButton>(obj(w), "Button5")->click();

    const QString file = dir.filePath("portraits.qsp");
    dialogs.answer(file);
    execute(w->SaveProjectasAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto other = makeWindow();
    dialogs.answer(file);
    execute(other->OpenProjectAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_TRUE(find<QRadioButton>(obj(other), "RadioButton13")->isChecked());
    EXPECT_TRUE(find<QRadioButton>(obj(other), "RadioButton16")->isChecked());
    EXPECT_EQ(find<QSpinBox>(obj(other), "WindowSpin3")->value(), 9);
    EXPECT_EQ(find<QSpinBox>(obj(other), "OrderSpin3")->value(), 2);
    // The new window has drawn nothing itself, so this curve can come only from opening the
    // project.
    expectPortrait(find<LineSeries>(obj(other), "Series6"), spline, "phase reopened");
    EXPECT_EQ(points(find<LineSeries>(obj(other), "LineSeries1")).size(), pseudo.size());
}

TEST_F(Smoothers, FiveGraphsDrawTheSmoothersCurves)
{
    const TArray y = noisySine();
    struct Case {
        const char* what;
        const char* radio;
        core::LsmResult expected;
    };
    const Case cases[] = {
        {"smoothing spline auto", "RadioButton17", core::smoothingSpline(y, core::smoothingSplineGcvLambda(y))},
        {"Savitzky-Golay 21 3", "RadioButton18", core::savgol(y, 21, 3)},
    };
    find<QSlider>(obj(w), "TrackBar4")->setValue(1);
    for (const char* combo : {"ComboBox5", "ComboBox6", "ComboBox7", "ComboBox8", "ComboBox9"})
        find<QComboBox>(obj(w), combo)->setCurrentIndex(0);
    find<QSpinBox>(obj(w), "WindowSpin4")->setValue(21);  // the column proposes a shorter one
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        find<QRadioButton>(obj(w), c.radio)->setChecked(true);
        find<QPushButton>(obj(w), "Button9")->click();
        ASSERT_TRUE(waitFor([&] { return !view<FiveGraphsView>(w)->animating(); }));
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        const TArray& v = c.expected.values;
        const double max = Maxm(v, v.size());
        const double min = Mina(v, v.size());
        for (int k = 0; k < 5; ++k) {
            const LineSeries* s = view<FiveGraphsView>(w)->fiveSeries(k);
            ASSERT_EQ(s->count(), kNoisy) << k;
            for (int i = 0; i < kNoisy; ++i)
                EXPECT_NEAR(s->y(i), NormirMM(v, static_cast<std::size_t>(i), max, min), 1e-12) << k << " " << i;
        }
        EXPECT_TRUE(find<QRadioButton>(obj(w), c.radio)->isEnabled());
    }
    // Each window odd and within the column: an even one is refused.
    find<QSpinBox>(obj(w), "WindowSpin4")->setValue(8);
    find<QPushButton>(obj(w), "Button9")->click();
    EXPECT_EQ(dialogs.errors.size() + dialogs.messages.size(), 1);
    EXPECT_FALSE(view<FiveGraphsView>(w)->animating());
    EXPECT_EQ(view<FiveGraphsView>(w)->fiveSeries(0)->count(), 0);
    EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton18")->isEnabled());
}

// Every view's smoothing group lists its methods in one column: the radio
// buttons of the list's later methods stood 8 px left of "No", "LSM" and
// "Spline". Each button starts where the first does, below the one before it
// (with its parameters' row between), inside its group.
TEST_F(Smoothers, EachSmoothingGroupListsItsMethodsInOneColumn)
{
    for (const ViewInfo& v : viewList()) {
        if (!v.smoothingGroup)
            continue;  // the delay view draws the values as they are
        SCOPED_TRACE(v.objectName);
        // The tab's radio buttons but those of its axes' group.
        QList<QRadioButton*> radios;
        for (QRadioButton* r : w->view(v.id).tab()->findChildren<QRadioButton*>())
            if (!r->parentWidget()->objectName().startsWith(QLatin1String("AxesGroup")))
                radios << r;
        int offered = 0;
        for (const core::Smoother& s : core::smootherList())
            offered += s.smooths || v.offersNone ? 1 : 0;
        ASSERT_EQ(radios.size(), offered);
        QWidget* group = radios.front()->parentWidget();
        for (int k = 0; k < radios.size(); ++k) {
            const QRadioButton* r = radios[k];
            SCOPED_TRACE(r->objectName().toStdString());
            EXPECT_EQ(r->parentWidget(), group);
            EXPECT_EQ(r->x(), radios.front()->x());
            EXPECT_LE(r->geometry().right(), group->width());
            if (k > 0)
                EXPECT_GE(r->y(), radios[k - 1]->geometry().bottom());
        }
        EXPECT_LE(radios.back()->geometry().bottom(), group->height());
    }
}

namespace {

// A column as the data base holds it.
QStringList columnOf(const QString& header, const TArray& y)
{
    QStringList column{header};
    for (double v : y)
        column << QString::number(v, 'g', 17);
    return column;
}

// n values of a sine of a few periods with a ripple, each column its own.
TArray noisyColumn(int n, double period, int seed)
{
    TArray y;
    for (int i = 0; i < n; ++i)
        y.push_back(std::sin(2 * M_PI * i / period) * 3 + ((i * 7919 + seed * 104729) % 17 - 8) * 0.04);
    return y;
}

}  // namespace

// The lambda readout: readable figures ("=5000", not "=5e+03"), the lambda of
// each column where a view smooths several (the pseudo-phase portrait's X and
// Y, each of the five graphs), and on a quantised column whose steps GCV's
// lambda followed a mark and a note in the hint, in the interface's language.
TEST_F(Smoothers, TheLambdaReadoutShowsEachColumnsLambdaReadablyWithTheQuantisedNote)
{
    TArray steps;  // round(20 sin(2 pi k / 1000)): values on whole steps
    for (int k = 0; k < 1000; ++k)
        steps.push_back(std::round(20 * std::sin(2 * M_PI * k / 1000)));
    const std::vector<TArray> noisy = {noisyColumn(120, 40, 1), noisyColumn(150, 55, 2), noisyColumn(90, 30, 3),
                                       noisyColumn(200, 70, 4), noisyColumn(130, 45, 5)};
    std::vector<QStringList> columns;
    for (std::size_t c = 0; c < noisy.size(); ++c)
        columns.push_back(columnOf(QString("n%1").arg(c + 1), noisy[c]));
    columns.push_back(columnOf("steps", steps));
    openFile(*w, dialogs, writeDataBase(dir, "lambdas.qsdb", columns), 1);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto* readout = find<QLabel>(obj(w), "LambdaValue1");

    // A lambda typed is echoed readably.
    struct Typed {
        const char* lambda;
        const char* shown;
    } typed[] = {{"5000", "=5000"}, {"28212.7", "=28213"}, {"804.596", "=805"}, {"0.0123", "=0.0123"},
                 {"1e8", "=1e+08"}, {"20", "=20"}};
    for (const Typed& t : typed) {
        execute(w->ClearAction);
        chooseSmoothingSpline(t.lambda);
        construct();
        EXPECT_EQ(readout->text().toStdString(), t.shown) << t.lambda;
        EXPECT_FALSE(readout->toolTip().contains("*")) << readout->toolTip().toStdString();
    }

    // The quantised column: GCV's curve followed its steps and lambda was raised.
    const core::SmoothingSplineChoice raised = core::smoothingSplineAutomaticLambda(steps);
    ASSERT_TRUE(raised.followsSteps);
    execute(w->ClearAction);
    chooseSmoothingSpline("auto");
    find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(5);
    construct();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(readout->text(), "=" + SmootherControls::lambdaText(raised.lambda) + "*");
    EXPECT_TRUE(readout->toolTip().contains("steps of 1 (a quantised column)")) << readout->toolTip().toStdString();
    EXPECT_TRUE(readout->toolTip().contains("GCV's λ (" + SmootherControls::lambdaText(raised.gcvLambda) + ")"))
        << readout->toolTip().toStdString();
    // The note follows the language.
    lang::apply(lang::Language::Russian, lang::Windows{w.get()});
    EXPECT_TRUE(readout->toolTip().contains("на ступенях 1 (квантованный столбец)")) << readout->toolTip().toStdString();
    EXPECT_FALSE(readout->toolTip().contains("steps of")) << readout->toolTip().toStdString();
    lang::apply(lang::Language::English, lang::Windows{w.get()});
    EXPECT_TRUE(readout->toolTip().contains("steps of 1")) << readout->toolTip().toStdString();

    auto line = [](const char* column, const TArray& y) {
        return QString(column) + ": λ=" + SmootherControls::lambdaText(core::smoothingSplineAutomaticLambda(y).lambda);
    };
    // The pseudo-phase portrait: X and Y, each its own lambda.
    find<QComboBox>(obj(w), "ComboBox3")->setCurrentIndex(0);
    find<QComboBox>(obj(w), "ComboBox4")->setCurrentIndex(1);
    find<QRadioButton>(obj(w), "RadioButton15")->setChecked(true);
    find<QLineEdit>(obj(w), "LambdaEdit3")->setText("auto");
    find<QPushButton>(obj(w), "Button6")->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(find<QLabel>(obj(w), "LambdaValue3")->text(), line("X", noisy[0]) + "\n" + line("Y", noisy[1]));
    EXPECT_TRUE(find<QLabel>(obj(w), "LambdaValue3")->toolTip().startsWith("X (n1): λ = "));

    // The five graphs: each chart's.
    find<QSlider>(obj(w), "TrackBar4")->setValue(1);
    const char* lists[] = {"ComboBox5", "ComboBox6", "ComboBox7", "ComboBox8", "ComboBox9"};
    for (int k = 0; k < 5; ++k)
        find<QComboBox>(obj(w), lists[k])->setCurrentIndex(k);
    find<QRadioButton>(obj(w), "RadioButton17")->setChecked(true);
    find<QPushButton>(obj(w), "Button9")->click();
    ASSERT_TRUE(waitFor([&] { return !view<FiveGraphsView>(w)->animating(); }));
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    QStringList five;
    for (int k = 0; k < 5; ++k)
        five << line(std::to_string(k + 1).c_str(), noisy[static_cast<std::size_t>(k)]);
    EXPECT_EQ(find<QLabel>(obj(w), "LambdaValue4")->text(), five.join("\n"));
    // Every line fits the group.
    for (const char* name : {"LambdaValue3", "LambdaValue4"}) {
        auto* l = find<QLabel>(obj(w), name);
        EXPECT_LE(l->geometry().right(), l->parentWidget()->width()) << name;
        for (const QString& text : l->text().split('\n'))
            EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(text), l->width()) << name << " " << text.toStdString();
        EXPECT_GE(l->height(), QFontMetrics(l->font()).lineSpacing() * l->text().count('\n')) << name;
    }
}

// Savitzky-Golay's window proposed from the column's length (and the order)
// until the user sets one; a project keeps its own.
TEST_F(Smoothers, SavitzkyGolaysWindowFollowsTheColumnUntilTheUserSetsIt)
{
    openFile(*w, dialogs,
             writeDataBase(dir, "lengths.qsdb",
                           {columnOf("a", noisyColumn(1000, 200, 1)), columnOf("b", noisyColumn(5000, 900, 2)),
                            columnOf("c", noisyColumn(2000, 400, 3))}),
             1);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto* window1 = find<QSpinBox>(obj(w), "WindowSpin1");
    auto* order1 = find<QSpinBox>(obj(w), "OrderSpin1");
    ASSERT_EQ(order1->value(), 3);
    // A table opened: each view proposes for its column (the portraits and
    // the five graphs for the shortest of theirs).
    EXPECT_EQ(window1->value(), core::savgolProposedWindow(1000, 3));
    EXPECT_EQ(find<QSpinBox>(obj(w), "WindowSpin2")->value(), core::savgolProposedWindow(1000, 3));
    find<QComboBox>(obj(w), "ComboBox3")->setCurrentIndex(1);
    find<QComboBox>(obj(w), "ComboBox4")->setCurrentIndex(2);
    EXPECT_EQ(find<QSpinBox>(obj(w), "WindowSpin3")->value(), core::savgolProposedWindow(2000, 3));
    find<QComboBox>(obj(w), "ComboBox7")->setCurrentIndex(1);
    EXPECT_EQ(find<QSpinBox>(obj(w), "WindowSpin4")->value(), core::savgolProposedWindow(1000, 3));
    // Another column, another order.
    find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(1);
    EXPECT_EQ(window1->value(), core::savgolProposedWindow(5000, 3));
    order1->setValue(5);
    EXPECT_EQ(window1->value(), core::savgolProposedWindow(5000, 5));
    EXPECT_NE(core::savgolProposedWindow(5000, 5), core::savgolProposedWindow(5000, 3));
    // The curve drawn is the filter's with that window.
    find<QRadioButton>(obj(w), "RadioButton12")->setChecked(true);
    construct();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(state(w).Project.graphParameters.value(0).first, QString::number(core::savgolProposedWindow(5000, 5)));

    // The user's window wins from then on: other columns, orders and tables.
    window1->setValue(31);
    find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(0);
    order1->setValue(2);
    EXPECT_EQ(window1->value(), 31);
    openFile(*w, dialogs, writeDataBase(dir, "other.qsdb", {columnOf("z", noisyColumn(3000, 500, 4))}), 1);
    EXPECT_EQ(window1->value(), 31);
    EXPECT_EQ(find<QSpinBox>(obj(w), "WindowSpin2")->value(), core::savgolProposedWindow(3000, 3));

    // A project keeps its window whatever its columns propose.
    execute(w->ClearAction);
    window1->setValue(11);
    construct();
    const QString file = dir.filePath("window.qsp");
    dialogs.answer(file);
    execute(w->SaveProjectasAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto other = makeWindow();
    dialogs.answer(file);
    execute(other->OpenProjectAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(find<QSpinBox>(obj(other), "WindowSpin1")->value(), 11);
    EXPECT_EQ(find<QSpinBox>(obj(other), "OrderSpin1")->value(), 2);
}

// The lambda field says "auto" in the interface's language and reads the word
// of either; a project keeps "auto"; a number typed stays as it is.
TEST_F(Smoothers, TheLambdaFieldSaysAutoInTheInterfacesLanguage)
{
    auto* edit = find<QLineEdit>(obj(w), "LambdaEdit1");
    // As the Options dialog switches it: the state's language and the tables.
    auto language = [&](lang::Language l) {
        w->setLanguage(l);
        lang::apply(l, lang::Windows{w.get(), nullptr, nullptr});
    };
    EXPECT_EQ(edit->text(), "auto");
    language(lang::Language::Russian);
    EXPECT_EQ(edit->text(), "авто");
    EXPECT_EQ(edit->toolTip(), "авто или положительное число");
    chooseSmoothingSpline("авто");
    construct();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(slot(0)->count(), kNoisy);
    ASSERT_FALSE(state(w).Project.graphParameters.isEmpty());
    EXPECT_EQ(state(w).Project.graphParameters[0].first, "auto");
    edit->setText("250");
    language(lang::Language::English);
    EXPECT_EQ(edit->text(), "250");
    EXPECT_EQ(edit->toolTip(), "auto, or a positive number");
    // The Russian word typed in the English interface is read too.
    chooseSmoothingSpline("АВТО");
    construct();
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(slot(1)->count(), kNoisy);
    language(lang::Language::Russian);
    language(lang::Language::English);
    EXPECT_EQ(edit->text(), "auto");
}

// In the Russian interface the smoothers' refusals are said in Russian.
TEST_F(Smoothers, BadParametersAreRefusedInTheInterfacesLanguage)
{
    w->setLanguage(lang::Language::Russian);
    struct Case {
        int column;
        bool spline;
        const char* lambda;
        int window, order;
        const char* said;
    };
    const Case cases[] = {
        {0, true, "smooth", 0, 0, "λ сглаживающего сплайна «smooth» — не «авто» и не число."},
        {0, true, "0", 0, 0, "λ сглаживающего сплайна должна быть положительным числом, а не 0"},
        {1, true, "auto", 0, 0, "сглаживающему сплайну нужно не меньше 3 значений; в столбце их 2"},
        {0, false, "", 10, 3, "окно Савицкого-Голея должно быть нечётным числом отсчётов, не меньше 3, а не 10"},
        {0, false, "", 5, 5, "порядок Савицкого-Голея (5) должен быть меньше окна (5)"},
        {1, false, "", 5, 1, "окно Савицкого-Голея в 5 отсчётов длиннее столбца (значений: 2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        dialogs.errors.clear();
        dialogs.messages.clear();
        if (c.spline)
            chooseSmoothingSpline(c.lambda);
        else
            chooseSavgol(c.window, c.order);
        find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(c.column);
        construct();
        EXPECT_EQ(dialogs.errors + dialogs.messages, QStringList{QString::fromUtf8(c.said)});
    }
}
