// A main window with a table of test columns, for the tests of the phase and
// pseudo-phase portraits, the five graphs and their sharing of one construction.
#pragma once

#include "analysis_window.h"

#include "qvx/qvx.h"

#include <cmath>
#include <numbers>

namespace analysis_test {

// The columns of the table, by index.
enum Column {
    kSineOnePeriod,  // sin over one period, 101 values (both ends included)
    kSineFivePeriods,  // sin over five periods, 40 values a period, 201 values
    kConstant,       // 12 times 3.7
    kSingle,         // one value
    kEmpty,          // a header and no number
    kShort,          // 1, 3, 2, 5
    kRamp,           // 0 .. 9
    kColumnCount
};

inline QStringList sineColumn(const QString& header, int n, int perPeriod)
{
    QStringList c{header};
    for (int k = 0; k < n; ++k)
        c << QString::number(std::sin(2 * std::numbers::pi * k / perPeriod), 'g', 17);
    return c;
}

class ViewWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
        QStringList constant{"const"};
        for (int i = 0; i < 12; ++i)
            constant << "3,7";
        QStringList ramp{"ramp"};
        for (int i = 0; i < 10; ++i)
            ramp << QString::number(i);
        const QString db = writeDataBase(dir, "views.qsdb",
                                         {sineColumn("sine", 101, 100), sineColumn("waves", 201, 40), constant,
                                          {"single", "2,5"}, {"empty"}, {"short", "1", "3", "2", "5"}, ramp});
        openFile(*w, dialogs, db, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        ASSERT_EQ(find<QComboBox>(obj(w), "ComboBox2")->count(), kColumnCount);
        // The slowest steps: a test steps animations itself, the timers hardly tick.
        for (QSlider* s : {find<QSlider>(obj(w), "TrackBar1"), find<QSlider>(obj(w), "TrackBar2"), find<QSlider>(obj(w), "TrackBar3"), find<QSlider>(obj(w), "TrackBar4")})
            s->setValue(100);
    }

    // A table whose column "pressure" holds a cell that is not a number (row 3).
    void openBadCellTable()
    {
        const QString txt = writeLines(dir, "bad.txt", {"pressure", "1", "2", "1,5x", "4"});
        openFile(*w, dialogs, txt, 2);
        ASSERT_TRUE(dialogs.errors.isEmpty());
    }

    // The error shown names the cell's text, its column and its row.
    void expectBadCellNamed()
    {
        ASSERT_EQ(dialogs.errors.size(), 1);
        const QString e = dialogs.errors.front();
        EXPECT_TRUE(e.contains("1,5x")) << e.toStdString();
        EXPECT_TRUE(e.contains("pressure")) << e.toStdString();
        EXPECT_TRUE(e.contains("3")) << e.toStdString();
    }

    enum class Draw { AtOnce, Animated };

    void phase(int column, bool spline, Draw draw = Draw::AtOnce, int degree = 7)
    {
        find<QComboBox>(obj(w), "ComboBox2")->setCurrentIndex(column);
        (spline ? find<QRadioButton>(obj(w), "RadioButton5") : find<QRadioButton>(obj(w), "RadioButton4"))->setChecked(true);
        find<QCheckBox>(obj(w), "CheckBox2")->setChecked(draw == Draw::Animated);
        find<UpDown>(obj(w), "UpDown3")->setPosition(degree);
        find<QPushButton>(obj(w), "Button5")->click();
    }

    void pseudo(int x, int y, bool spline, Draw draw = Draw::AtOnce, int degree = 7)
    {
        find<QComboBox>(obj(w), "ComboBox3")->setCurrentIndex(x);
        find<QComboBox>(obj(w), "ComboBox4")->setCurrentIndex(y);
        (spline ? find<QRadioButton>(obj(w), "RadioButton7") : find<QRadioButton>(obj(w), "RadioButton6"))->setChecked(true);
        find<QCheckBox>(obj(w), "CheckBox3")->setChecked(draw == Draw::Animated);
        find<UpDown>(obj(w), "UpDown1")->setPosition(degree);
        find<QPushButton>(obj(w), "Button6")->click();
    }

    enum class Five { None, Lsm, Spline };
    void five(std::initializer_list<int> columns, Five smoothing, int degree = 7)
    {
        QComboBox* lists[5] = {find<QComboBox>(obj(w), "ComboBox5"), find<QComboBox>(obj(w), "ComboBox6"), find<QComboBox>(obj(w), "ComboBox7"), find<QComboBox>(obj(w), "ComboBox8"), find<QComboBox>(obj(w), "ComboBox9")};
        int k = 0;
        for (int c : columns)
            lists[k++]->setCurrentIndex(c);
        (smoothing == Five::None ? find<QRadioButton>(obj(w), "RadioButton8") : smoothing == Five::Lsm ? find<QRadioButton>(obj(w), "RadioButton9") : find<QRadioButton>(obj(w), "RadioButton10"))
            ->setChecked(true);
        find<UpDown>(obj(w), "UpDown4")->setPosition(degree);
        find<QPushButton>(obj(w), "Button9")->click();
    }

    // Steps an animation until it ends (at most limit steps); the number of steps.
    template <class Step, class Running>
    int stepToEnd(Step step, Running running, int limit = 100000)
    {
        int steps = 0;
        while (running() && steps < limit) {
            step();
            ++steps;
        }
        return steps;
    }

    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
};

// The widgets that one construction at a time keeps disabled while any view
// animates.
inline std::vector<QWidget*> constructButtons(TForm1& w)
{
    return {find<QPushButton>(obj(w), "consGraph"), find<QPushButton>(obj(w), "Button5"), find<QPushButton>(obj(w), "Button6"), find<QPushButton>(obj(w), "Button9"), optionsOf(w)->GroupBox3};
}

}  // namespace analysis_test
