// The delay embedding tab: the 2D and 3D delay portraits of a column, the
// 3D projection turned by a drag, "Suggest tau" with its charts, and the
// project block that draws the view again.
#include "analysis_window.h"

#include "charts/chart.h"
#include "charts/series.h"
#include "window/DelayView.h"
#include "window/Languages.h"

#include <QMouseEvent>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <random>

namespace {

using namespace analysis_test;

class DelayTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        w = makeWindow();
        // A sine of period 40 samples with 5 % noise, and a ramp.
        std::mt19937_64 random(30);
        std::normal_distribution<double> noise(0.0, 0.05);
        QStringList sine{"sine"}, ramp{"ramp"};
        for (int i = 0; i < 4000; ++i) {
            sine << QString::number(std::sin(2 * std::numbers::pi * i / 40.0) + noise(random), 'g', 17);
            ramp << QString::number(i % 50);
        }
        const QString db = writeDataBase(dir, "delay.qsdb", {sine, ramp});
        openFile(*w, dialogs, db, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
        v = find<DelayView>(obj(w), "DelayView");
        ASSERT_NE(v, nullptr);
        w->PageControl1->setCurrentWidget(v->tab());
        w->resize(1000, 760);
        w->show();
        QApplication::processEvents();
    }
    void construct(int column, int tau, bool three)
    {
        v->DelayColumn->setCurrentIndex(column);
        v->TauSpin->setValue(tau);
        (three ? v->Delay3D : v->Delay2D)->setChecked(true);
        v->DelayConstruct->click();
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    }
    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
    DelayView* v = nullptr;
};

TEST_F(DelayTab, TwoDimensionsDrawTheColumnAgainstItselfLater)
{
    construct(1, 7, false);  // the ramp 0..49 repeated, largest 49
    LineSeries* s = v->DelaySeries;
    ASSERT_EQ(s->count(), 4000 - 7);
    for (int i : {0, 10, 42, 3992}) {
        EXPECT_DOUBLE_EQ(s->drawnX(i), (i % 50) / 49.0) << i;
        EXPECT_DOUBLE_EQ(s->drawnY(i), ((i + 7) % 50) / 49.0) << i;
    }
    // A new delay draws again at once.
    v->TauSpin->setValue(20);
    EXPECT_EQ(s->count(), 4000 - 20);
    EXPECT_DOUBLE_EQ(s->drawnY(0), 20 / 49.0);
    EXPECT_EQ(v->TauSlider->value(), 20);
    EXPECT_FALSE(v->TauSeconds->text().isEmpty());
    EXPECT_EQ(v->records().size(), 1);
    // It draws at once: Save animation says there is nothing to animate.
    w->SaveAnimationAction->trigger();
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0], lang::nothingToAnimateText(lang::Language::English));
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(DelayTab, ThreeDimensionsAreAProjectionTurnedByADrag)
{
    construct(1, 5, true);
    LineSeries* s = v->DelaySeries;
    ASSERT_EQ(s->count(), 4000 - 10);
    // Point 0 is (0, 5, 10) / 49 turned by the view's yaw and pitch and
    // shrunk by 1 / sqrt(3).
    auto expected = [&](int i) {
        const double a = (i % 50) / 49.0, b = ((i + 5) % 50) / 49.0, c = ((i + 10) % 50) / 49.0;
        const double cy = std::cos(v->yaw()), sy = std::sin(v->yaw()), cp = std::cos(v->pitch()),
                     sp = std::sin(v->pitch());
        const double k = 1 / std::sqrt(3.0);
        return std::pair<double, double>((cy * a - sy * b) * k, (cp * c - sp * (sy * a + cy * b)) * k);
    };
    EXPECT_NEAR(s->drawnX(3), expected(3).first, 1e-12);
    EXPECT_NEAR(s->drawnY(3), expected(3).second, 1e-12);
    const double yaw = v->yaw();
    const QPoint from = v->DelayChart->rect().center();
    QMouseEvent press(QEvent::MouseButtonPress, from, v->DelayChart->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v->DelayChart, &press);
    const QPoint to = from + QPoint(v->DelayChart->width() / 4, 0);
    QMouseEvent move(QEvent::MouseMove, to, v->DelayChart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(v->DelayChart, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, to, v->DelayChart->mapToGlobal(to), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(v->DelayChart, &release);
    EXPECT_NEAR(v->yaw() - yaw, std::numbers::pi / 4, 0.02) << "a quarter of the width turns an eighth";
    EXPECT_NEAR(s->drawnX(3), expected(3).first, 1e-12);
    EXPECT_NEAR(s->drawnY(3), expected(3).second, 1e-12);
}

TEST_F(DelayTab, SuggestTauShowsBothCriteriaAndTheFalseNeighbours)
{
    v->DelayColumn->setCurrentIndex(0);
    EXPECT_EQ(v->charts().size(), 1);
    v->SuggestTau->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_TRUE(v->miTau() && v->acfTau());
    EXPECT_NEAR(*v->miTau(), 10, 1);
    EXPECT_NEAR(*v->acfTau(), 10, 1);
    EXPECT_EQ(v->charts().size(), 3);
    EXPECT_TRUE(v->CriteriaChart->isVisible());
    EXPECT_EQ(v->FnnSeries->count(), 10);
    EXPECT_TRUE(v->MiSeries->title().contains("16 bins")) << v->MiSeries->title().toStdString();
    EXPECT_EQ(v->MiMark->count(), 2);
    EXPECT_DOUBLE_EQ(v->MiMark->drawnX(0), *v->miTau());
    EXPECT_DOUBLE_EQ(v->AcfMark->drawnX(0), *v->acfTau());
    EXPECT_TRUE(v->SuggestText->text().contains("16 bins"));
    v->UseMiTau->click();
    EXPECT_EQ(v->TauSpin->value(), *v->miTau());
}

TEST_F(DelayTab, AProjectDrawsTheViewAgainFromItsBlock)
{
    construct(1, 9, true);
    v->setTurn(1.0, -0.25);
    const QString file = dir.filePath("delay.qsp");
    dialogs.answer(file);
    w->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const std::string bytes = testing_support::readFile(file.toStdString());
    EXPECT_NE(bytes.find("QUORVEX block delay 5\r\ncolumn 1\r\ntau 9\r\ndimension 3\r\nyaw 1\r\npitch -0.25\r\n"),
              std::string::npos);

    auto again = makeWindow();
    dialogs.answer(file);
    again->OpenProjectAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto* r = find<DelayView>(obj(again), "DelayView");
    EXPECT_EQ(r->TauSpin->value(), 9);
    EXPECT_TRUE(r->Delay3D->isChecked());
    EXPECT_DOUBLE_EQ(r->yaw(), 1.0);
    ASSERT_EQ(r->DelaySeries->count(), v->DelaySeries->count());
    EXPECT_DOUBLE_EQ(r->DelaySeries->drawnY(17), v->DelaySeries->drawnY(17));

    // A block line it cannot use refuses the project.
    std::string bad = bytes;
    bad.replace(bad.find("tau 9"), 5, "tau x");
    const QString badFile = dir.filePath("bad.qsp");
    testing_support::writeFile(badFile.toStdString(), bad);
    dialogs.answer(badFile);
    again->OpenProjectAction->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("bad.qsp: delay: line ")) << dialogs.errors[0].toStdString();
}

}  // namespace
