// One construction at a time across the four views: while one animates, the
// others cannot start, the language group and Redo wait, and each view's pause
// button speaks the language of its caption.
#include "analysis_phase_support.h"

#include <functional>

using namespace analysis_test;

namespace {

class OneConstruction : public ViewWindow {
protected:
    struct View {
        const char* name;
        std::function<void()> start;  // starts an animation
        std::function<bool()> running;
        std::function<void()> step;
    };

    std::vector<View> views()
    {
        return {
            {"Graph", [this] { chooseGraph(*w, kRamp, Smooth::None, false, true); w->consGraph->click(); },
             [this] { return animating(*w); }, [this] { w->Timer1Timer(); }},
            {"Phase portrait", [this] { phase(kRamp, false, Draw::Animated); }, [this] { return w->phaseAnimating; },
             [this] { w->Timer2Timer(); }},
            {"Pseudo-phase portrait", [this] { pseudo(kRamp, kShort, false, Draw::Animated); },
             [this] { return w->pseudoAnimating; }, [this] { w->Timer3Timer(); }},
            {"5 Graphs", [this] { five({kRamp, kRamp, kRamp, kRamp, kRamp}, Five::None); },
             [this] { return w->fiveAnimating; }, [this] { w->Timer4Timer(); }},
        };
    }

    // The points drawn by the three views other than the Graph's.
    std::vector<int> drawn()
    {
        return {w->Series6->count(), w->LineSeries1->count(), w->fiveSeries(0)->count()};
    }
};

}  // namespace

TEST_F(OneConstruction, WhileOneViewAnimatesNoOtherCanStart)
{
    for (const View& v : views()) {
        SCOPED_TRACE(v.name);
        v.start();
        ASSERT_TRUE(v.running());
        EXPECT_TRUE(w->constructionRunning());
        for (QWidget* c : constructButtons(*w))
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(w->OpenAction->isEnabled());
        EXPECT_FALSE(w->OpenProjectAction->isEnabled());
        // Run from code (as a project rebuild does), the other Constructs do nothing.
        const std::vector<int> before = drawn();
        const bool phase = w->phaseAnimating, pseudo = w->pseudoAnimating, five = w->fiveAnimating;
        w->Button5Click();
        w->Button6Click();
        w->Button9Click();
        EXPECT_EQ(drawn(), before);
        EXPECT_EQ(w->phaseAnimating, phase);
        EXPECT_EQ(w->pseudoAnimating, pseudo);
        EXPECT_EQ(w->fiveAnimating, five);
        EXPECT_TRUE(dialogs.messages.isEmpty());

        stepToEnd(v.step, v.running);
        EXPECT_FALSE(w->constructionRunning());
        for (QWidget* c : constructButtons(*w))
            EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_TRUE(w->OpenAction->isEnabled());
        EXPECT_TRUE(w->OpenProjectAction->isEnabled());
    }
}

TEST_F(OneConstruction, RedoWaitsForTheEndOfAPortraitOrFiveGraphsAnimation)
{
    for (const View& v : views()) {
        if (std::string(v.name) == "Graph")
            continue;  // the Graph view rules its own Redo
        SCOPED_TRACE(v.name);
        execute(w->ClearAction);
        chooseGraph(*w, kShort, Smooth::None);
        w->consGraph->click();
        execute(w->UndoAction);
        ASSERT_TRUE(w->RedoAction->isEnabled());
        v.start();
        EXPECT_FALSE(w->RedoAction->isEnabled());
        EXPECT_FALSE(w->re1->isEnabled());  // the menu item follows
        execute(w->RedoAction);
        EXPECT_EQ(w->GraphIndex, 0);
        // The Graph view's own changes meanwhile are kept for the end.
        chooseGraph(*w, kShort, Smooth::None);
        w->consGraphClick();
        execute(w->UndoAction);
        EXPECT_FALSE(w->RedoAction->isEnabled());
        stepToEnd(v.step, v.running);
        EXPECT_TRUE(w->RedoAction->isEnabled());
        execute(w->RedoAction);
        EXPECT_EQ(w->GraphIndex, 1);
        EXPECT_EQ(w->Series1->count(), 4);
    }
}

TEST_F(OneConstruction, PauseCaptionsSpeakTheLanguageOfTheCaptionAndAbortResetsThem)
{
    struct Pause {
        View view;
        QPushButton* pause;
        QPushButton* abort;
    };
    const std::vector<View> v = views();
    const Pause pauses[] = {{v[1], w->Button3, w->Button4}, {v[2], w->Button8, w->Button7},
                            {v[3], w->Button10, w->Button11}};
    struct Language {
        QString stop, start;
    };
    for (const Language& l : {Language{"Stop", "Start"}, Language{QStringLiteral("Пауза"), QStringLiteral("Возобн.")}}) {
        for (const Pause& p : pauses) {
            SCOPED_TRACE(std::string(p.view.name) + " " + l.stop.toStdString());
            p.pause->setText(l.stop);  // as the language switch leaves it
            p.view.start();
            p.view.step();
            p.pause->click();
            EXPECT_EQ(p.pause->text(), l.start);
            p.pause->click();
            EXPECT_EQ(p.pause->text(), l.stop);
            p.pause->click();
            EXPECT_EQ(p.pause->text(), l.start);
            p.abort->click();
            EXPECT_EQ(p.pause->text(), l.stop);
            EXPECT_FALSE(p.view.running());
            EXPECT_FALSE(w->constructionRunning());
            for (QWidget* c : constructButtons(*w))
                EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        }
    }
    // A caption of neither language stays as it is.
    EXPECT_EQ(TForm1::toggledStopCaption("Halt"), "Halt");
    EXPECT_EQ(TForm1::resetStopCaption("Halt"), "Halt");
}
