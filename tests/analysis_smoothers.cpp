// The smoothing spline and Savitzky-Golay in the views: the curve drawn is the
// smoother's, at once and animated, with its derivative; bad parameters are
// refused in words with the view left idle; Redo and projects bring them back.
#include "analysis_window.h"

#include "core/smoothers.h"
#include "qvx/qvx.h"

#include <QLineEdit>
#include <QSpinBox>

#include <cmath>

using namespace analysis_test;
using testing_support::ScriptedDialogs;

namespace {

constexpr int kNoisy = 120;

// A sine of a few periods with a deterministic ripple of alternating sign.
TArray noisySine()
{
    TArray y;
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
        for (double v : noisySine())
            column << QString::number(v, 'g', 17);
        const QString db = writeDataBase(dir, "noisy.qsdb", {column, {"short", "1", "2"}});
        openFile(*w, dialogs, db, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        find<QSlider>(obj(w), "TrackBar1")->setValue(1);
    }

    // Chooses a smoother of the Graph tab on column 0.
    void chooseSmoothingSpline(const QString& lambda, bool derivative = false, bool animate = false)
    {
        chooseGraph(*w, 0, Smooth::None, derivative, animate);
        find<QRadioButton>(obj(w), "RadioButton11")->setChecked(true);
        find<QLineEdit>(obj(w), "LambdaEdit1")->setText(lambda);
        find<QCheckBox>(obj(w), "CheckBox5")->setChecked(derivative);
    }
    void chooseSavgol(int window, int order, bool derivative = false, bool animate = false)
    {
        chooseGraph(*w, 0, Smooth::None, derivative, animate);
        find<QRadioButton>(obj(w), "RadioButton12")->setChecked(true);
        find<QSpinBox>(obj(w), "WindowSpin1")->setValue(window);
        find<QSpinBox>(obj(w), "OrderSpin1")->setValue(order);
        find<QCheckBox>(obj(w), "CheckBox5")->setChecked(derivative);
    }
    void construct() { find<QPushButton>(obj(w), "consGraph")->click(); }
    LineSeries* slot(int k) const { return view<GraphView>(w)->graphSeries(k); }

    // The curve expected for a smoother's result, as the view scales it.
    static void expectCurve(const LineSeries* s, const core::LsmResult& r, bool derivative, const char* what)
    {
        const auto p = points(s);
        ASSERT_EQ(p.size(), static_cast<std::size_t>(kNoisy)) << what;
        const TArray& a = derivative ? r.derivs : r.values;
        const double scale = derivative ? r.derivsMax : r.valuesMax;
        for (int i = 0; i < kNoisy; ++i) {
            EXPECT_DOUBLE_EQ(p[i].x, i / double(kNoisy - 1)) << what << " " << i;
            EXPECT_NEAR(p[i].y, a[i] / scale, 1e-12) << what << " " << i;
        }
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
};

}  // namespace

TEST_F(Smoothers, GraphDrawsEachSmootherAndItsDerivativeAtOnceAndAnimated)
{
    const TArray y = noisySine();
    const double gcv = core::smoothingSplineGcvLambda(y);
    struct Case {
        const char* what;
        bool spline;  // else Savitzky-Golay
        const char* lambda;
        int window, order;
        bool derivative, animate;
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
        execute(w->ClearAction);
        if (c.spline)
            chooseSmoothingSpline(c.lambda, c.derivative, c.animate);
        else
            chooseSavgol(c.window, c.order, c.derivative, c.animate);
        construct();
        ASSERT_TRUE(waitFor([&] { return !animating(*w); }));
        EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        expectCurve(slot(0), c.expected, c.derivative, c.what);
        EXPECT_EQ(state(w).GraphIndex, 1);
        // The record names the smoother.
        ASSERT_EQ(state(w).GraphHistory.size(), 4);
        EXPECT_EQ(state(w).GraphHistory[1], c.spline ? "4" : "5");
    }
    // The lambda chosen is shown beside "auto".
    chooseSmoothingSpline("auto");
    construct();
    EXPECT_EQ(find<QLabel>(obj(w), "LambdaValue1")->text(), "=" + QLocale().toString(gcv, 'g', 3));
    EXPECT_EQ(find<QLineEdit>(obj(w), "LambdaEdit1")->text(), "auto");
}

TEST_F(Smoothers, BadParametersAreRefusedInWordsAndTheViewStaysIdle)
{
    struct Case {
        const char* what;
        int column;
        bool spline;
        const char* lambda;
        int window, order;
        const char* word;  // the message says what is wrong
    };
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
        dialogs.errors.clear();
        dialogs.messages.clear();
        if (c.spline)
            chooseSmoothingSpline(c.lambda);
        else
            chooseSavgol(c.window, c.order);
        find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(c.column);
        construct();
        const QStringList said = dialogs.errors + dialogs.messages;
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(QString::fromUtf8(c.word))) << said[0].toStdString();
        EXPECT_EQ(state(w).GraphIndex, 0);
        EXPECT_EQ(slot(0)->count(), 0);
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
    chooseSavgol(15, 4, true);
    construct();
    chooseSmoothingSpline("12.5");
    construct();
    ASSERT_EQ(state(w).GraphIndex, 2);
    const auto savgolCurve = points(slot(0));
    const auto splineCurve = points(slot(1));

    // Undo, other settings, Redo: the curve of the settings it was drawn with.
    execute(w->UndoAction);
    chooseGraph(*w, 1, Smooth::Lsm);
    execute(w->RedoAction);
    ASSERT_EQ(state(w).GraphIndex, 2);
    const auto redone = points(slot(1));
    ASSERT_EQ(redone.size(), splineCurve.size());
    for (std::size_t i = 0; i < redone.size(); ++i)
        EXPECT_DOUBLE_EQ(redone[i].y, splineCurve[i].y) << i;

    const QString file = dir.filePath("smoothers.qsp");
    dialogs.answer(file);
    execute(w->SaveProjectasAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();

    // A new window with other settings opens the project and draws the same.
    auto other = makeWindow();
    dialogs.answer(file);
    execute(other->OpenProjectAction);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_EQ(state(other).GraphIndex, 2);
    for (int k = 0; k < 2; ++k) {
        const auto got = points(view<GraphView>(other)->graphSeries(k));
        const auto& want = k == 0 ? savgolCurve : splineCurve;
        ASSERT_EQ(got.size(), want.size()) << k;
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << k << " " << i;
    }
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
        ASSERT_TRUE(waitFor([&] { return !constructionLock(w).busy(); }));
        expectPortrait(find<LineSeries>(obj(w), "Series6"), spline, animate ? "phase animated" : "phase");
        EXPECT_TRUE(find<QRadioButton>(obj(w), "RadioButton14")->isEnabled());
    }
    find<QCheckBox>(obj(w), "CheckBox2")->setChecked(false);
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
    dialogs.errors.clear();
    dialogs.messages.clear();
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
        SCOPED_TRACE(v.objectName);
        const QList<QRadioButton*> radios = w->view(v.id).tab()->findChildren<QRadioButton*>();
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
