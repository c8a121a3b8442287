// What the legends, the readout and the statistics call the curves of a view:
// curves of one column told apart by their smoothing, its parameters and the
// derivative, in the normalised drawing as in units, in both languages, in
// the window and in the pictures of `quorvex render`.
#include "analysis_options_support.h"

#include "window/FiveGraphsView.h"
#include "window/Languages.h"
#include "io/settings.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

#include <set>

using analysis_test::Smooth;

namespace {

class Legends : public AnalysisWindowTest {
protected:
    TForm1* open()
    {
        installStore();
        const QString file = analysis_test::writeDataBase(dir, "five.qsdb", analysis_test::fiveShapes());
        TForm1* m = makeWindow();
        m->show();
        answerFileDialog(file, 1);
        m->OpenAction->trigger();
        EXPECT_TRUE(errors().empty());
        return m;
    }

    // The six curves of one column the Graph tab tells apart: as it is, least
    // squares of degree 5, the smoothing spline with its own lambda and with
    // 1000, least squares' derivative and Savitzky-Golay.
    QStringList sixCurves(TForm1* m)
    {
        if (m->ClearAction->isEnabled())
            m->ClearAction->trigger();
        auto construct = [&] { find<QPushButton>(obj(m), "consGraph")->click(); };
        analysis_test::chooseGraph(*m, 0, Smooth::None);
        construct();
        analysis_test::chooseGraph(*m, 0, Smooth::Lsm, false, false, 5);
        view<GraphView>(m)->UpDown2MouseDown();  // the user's click shows the degree
        construct();
        for (const char* lambda : {"auto", "1000"}) {
            analysis_test::chooseGraph(*m, 0, Smooth::None);
            find<QRadioButton>(obj(m), "RadioButton11")->setChecked(true);
            find<QLineEdit>(obj(m), "LambdaEdit1")->setText(lambda);
            construct();
        }
        analysis_test::chooseGraph(*m, 0, Smooth::Lsm, true, false, 5);
        construct();
        analysis_test::chooseGraph(*m, 0, Smooth::None);
        find<QRadioButton>(obj(m), "RadioButton12")->setChecked(true);
        find<QSpinBox>(obj(m), "WindowSpin1")->setValue(21);
        find<QSpinBox>(obj(m), "OrderSpin1")->setValue(3);
        construct();
        EXPECT_TRUE(errors().empty());
        QStringList titles;
        for (int k = 0; k < 6; ++k)
            titles << view<GraphView>(m)->graphSeries(k)->title();
        return titles;
    }

    std::string render(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"XDG_CONFIG_HOME=" + dir.filePath("config").toStdString(), QUORVEX_CLI,
                                     "render"};
        all.insert(all.end(), args.begin(), args.end());
        const auto r = testing_support::run("/usr/bin/env", all);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.err;
    }
};

}  // namespace

// Normalised (the default) and in units, English and Russian: each of six
// curves of one column has a legend of its own that says its smoothing with
// the parameters and its derivative; the readout and the statistics say the
// same less the units.
TEST_F(Legends, SixCurvesOfOneColumnAreToldApartInEveryLanguageNormalisedAndInUnits)
{
    TForm1* m = open();
    auto* g = view<GraphView>(m);
    QStringList titles = sixCurves(m);
    // The automatic lambda is said as the lambda readout says it.
    const QStringList english = {"sine",
                                 "sine (LSM 5)",
                                 titles[2],
                                 "sine (Smoothing spline λ=1000)",
                                 "d(sine)/dt (LSM 5)",
                                 "sine (Savitzky-Golay W=21 P=3)"};
    EXPECT_EQ(titles, english);
    EXPECT_TRUE(titles[2].startsWith("sine (Smoothing spline λ=")) << titles[2].toStdString();
    EXPECT_NE(titles[2], titles[3]);
    EXPECT_EQ(std::set<QString>(titles.begin(), titles.end()).size(), 6u);
    // The readout and the statistics of each curve name it the same way.
    for (int k = 0; k < 6; ++k) {
        LineSeries* s = g->graphSeries(k);
        const readout::Reading r = g->Chart1->reading({s, 3});
        EXPECT_EQ(r.title, titles[k]) << k;
    }

    // In units the legend has the units and the same smoothing.
    find<QRadioButton>(obj(m), "UnitsRadio1")->click();
    ASSERT_TRUE(g->inUnits());
    titles = sixCurves(m);
    EXPECT_EQ(titles[1], "sine (LSM 5)");
    EXPECT_EQ(titles[4], "d(sine)/dt, 1/s (LSM 5)");
    EXPECT_EQ(titles[5], "sine (Savitzky-Golay W=21 P=3)");
    find<QRadioButton>(obj(m), "NormalisedRadio1")->click();

    // Russian: the smoothers' Russian names, the lambda with the interface's digits.
    Form4->RadioButton4->click();
    ASSERT_TRUE(errors().empty());
    ASSERT_FALSE(g->inUnits());
    titles = sixCurves(m);
    EXPECT_EQ(titles[0], "sine");
    EXPECT_EQ(titles[1], "sine (МНК 5)") << titles.join(" | ").toStdString();
    EXPECT_EQ(titles[3], "sine (Сглаж. сплайн λ=1000)");
    EXPECT_EQ(titles[4], "d(sine)/dt (МНК 5)");
    EXPECT_EQ(titles[5], "sine (Савицкий-Голей W=21 P=3)");
    EXPECT_EQ(std::set<QString>(titles.begin(), titles.end()).size(), 6u);
}

// The portraits' legends name the smoothing, the pseudo-phase portrait each
// column's lambda where they differ; the five graphs' readout names theirs.
TEST_F(Legends, PortraitsAndTheFiveGraphsNameTheirSmoothing)
{
    TForm1* m = open();
    auto* p = view<PhaseView>(m);
    p->ComboBox2->setCurrentIndex(1);
    find<QRadioButton>(obj(m), "RadioButton4")->setChecked(true);
    find<UpDown>(obj(m), "UpDown3")->setPosition(4);
    find<QCheckBox>(obj(m), "CheckBox2")->setChecked(false);
    p->Button5->click();
    EXPECT_EQ(p->Series6->title(), "cosine (LSM 4)");
    EXPECT_EQ(p->Chart2->reading({p->Series6, 2}).title, "cosine (LSM 4)");

    auto* q = view<PseudoPhaseView>(m);
    q->ComboBox3->setCurrentIndex(0);
    q->ComboBox4->setCurrentIndex(2);
    // The smoothing spline's own lambda on each column: they differ.
    for (QRadioButton* r : m->TabSheet4->findChildren<QRadioButton*>())
        if (r->text() == "Smoothing spline")
            r->setChecked(true);
    find<QCheckBox>(obj(m), "CheckBox3")->setChecked(false);
    q->Button6->click();
    ASSERT_TRUE(errors().empty());
    const QString pseudo = q->LineSeries1->title();
    EXPECT_TRUE(pseudo.startsWith("ramp (sine) (Smoothing spline X: λ=")) << pseudo.toStdString();
    EXPECT_TRUE(pseudo.contains(", Y: λ=")) << pseudo.toStdString();

    auto* five = view<FiveGraphsView>(m);
    for (int k = 0; k < 5; ++k)
        find<QComboBox>(obj(m), QString("ComboBox%1").arg(5 + k).toUtf8().constData())->setCurrentIndex(k);
    find<QRadioButton>(obj(m), "RadioButton9")->setChecked(true);
    find<UpDown>(obj(m), "UpDown4")->setPosition(3);
    five->Button9->click();
    ASSERT_TRUE(errors().empty());
    // Drawn by its animation: the readout's name is there from the start.
    EXPECT_EQ(five->fiveSeries(0)->units().description, "sine (LSM 3)");
    EXPECT_EQ(five->fiveSeries(2)->units().description, "ramp (LSM 3)");
}

// quorvex render draws the same legends: the picture's texts (an SVG keeps
// them as text) name the smoothing in the normalised drawing, in Russian too.
TEST_F(Legends, RenderedPicturesHaveTheWindowsLegends)
{
    installStore();
    {
        auto store = settings::Store::open(storeName());
        store->writeNumber("PPLegend", 1);
        store->save();
    }
    const QString file = analysis_test::writeDataBase(dir, "five.qsdb", analysis_test::fiveShapes());
    const std::string out = dir.filePath("g.svg").toStdString();
    struct Case {
        std::vector<std::string> args;
        std::string legend;
    };
    const Case cases[] = {
        {{"--column", "sine", "--method", "lsm", "--degree", "5", "--derivative"}, "d(sine)/dt (LSM 5)"},
        {{"--column", "sine", "--method", "savgol", "--window", "21", "--order", "3", "--lang", "rus"},
         "sine (Савицкий-Голей W=21 P=3)"},
        {{"--view", "phase", "--column", "cosine", "--method", "lsm", "--degree", "4", "--lang", "rus"},
         "cosine (МНК 4)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{file.toStdString(), "--out", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        render(args);
        // The texts drawn, one after the other (a text of two scripts is drawn
        // in runs), the picture's title left out.
        QString svg = QString::fromStdString(testing_support::readFile(out));
        svg.remove(QRegularExpression("<title>[^<]*</title>"));
        QString drawn;
        const QRegularExpression text(">([^<>]*)</text>");
        for (auto it = text.globalMatch(svg); it.hasNext();)
            drawn += it.next().captured(1);
        EXPECT_TRUE(drawn.contains(QString::fromStdString(c.legend))) << c.legend << "\n" << drawn.toStdString();
    }
}
