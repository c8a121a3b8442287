// One construction at a time across the four views: while one animates, the
// others cannot start, the language group and Redo wait, and each view's pause
// button speaks the language of its caption.
#include "analysis_phase_support.h"

#include <functional>

using namespace analysis_test;

namespace {

// Describes the four views by the same start, running and step functions, so that one set of
// checks serves them all. A test starts one view's animation, checks what the shared construction
// lock holds back, then ends it by calling the timer handlers itself or by pressing abort. Every
// pass must leave the lock free, since the next view could not start otherwise.
class OneConstruction : public ViewWindow {
protected:
    // The functions capture the fixture, so a View must not outlive its test. The name labels
    // failures and also picks out the Graph view in the Redo test.
    struct View {
        const char* name;
        std::function<void()> start;  // starts an animation
        std::function<bool()> running;
        std::function<void()> step;
    };

    // The order matters: the pause test takes the portraits and the five graphs by index 1, 2 and
    // 3.
    std::vector<View> views()
    {
        return {
            {"Graph", [this] { chooseGraph(*w, kRamp, Smooth::None, false, true); find<QPushButton>(obj(w), "consGraph")->click(); },
             [this] { return animating(*w); }, [this] { view<GraphView>(w)->Timer1Timer(); }},
            {"Phase portrait", [this] { phase(kRamp, false, Draw::Animated); }, [this] { return view<PhaseView>(w)->animating(); },
             [this] { view<PhaseView>(w)->Timer2Timer(); }},
            {"Pseudo-phase portrait", [this] { pseudo(kRamp, kShort, false, Draw::Animated); },
             [this] { return view<PseudoPhaseView>(w)->animating(); }, [this] { view<PseudoPhaseView>(w)->Timer3Timer(); }},
            {"5 Graphs", [this] { five({kRamp, kRamp, kRamp, kRamp, kRamp}, Five::None); },
             [this] { return view<FiveGraphsView>(w)->animating(); }, [this] { view<FiveGraphsView>(w)->Timer4Timer(); }},
        };
    }

    // The points drawn by the three views other than the Graph's.
    std::vector<int> drawn()
    {
        // The first series stands for all five graphs.
        return {find<LineSeries>(obj(w), "Series6")->count(), find<LineSeries>(obj(w), "LineSeries1")->count(), view<FiveGraphsView>(w)->fiveSeries(0)->count()};
    }
};

}  // namespace

TEST_F(OneConstruction, WhileOneViewAnimatesNoOtherCanStart)
{
    for (const View& v : views()) {
        SCOPED_TRACE(v.name);
        v.start();
        // Without a running animation the checks below would say nothing about the lock.
        ASSERT_TRUE(v.running());
        EXPECT_TRUE(constructionLock(w).busy());
        for (QWidget* c : constructButtons(*w))
            EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(w->OpenAction->isEnabled());
        EXPECT_FALSE(w->OpenProjectAction->isEnabled());
        // Run from code (as a project rebuild does), the other Constructs do nothing.
        const std::vector<int> before = drawn();
        // One of these is true when its own view is the one animating, and none when it is Graph.
        // Comparing with the state before, not with false, lets the same checks serve every pass.
        const bool phase = view<PhaseView>(w)->animating(), pseudo = view<PseudoPhaseView>(w)->animating(), five = view<FiveGraphsView>(w)->animating();
        // Calling the handlers bypasses the disabled buttons, so the refusal has to come from the
        // views themselves. The animating view's own handler is among them and must not restart
        // it.
        view<PhaseView>(w)->Button5Click();
        view<PseudoPhaseView>(w)->Button6Click();
        view<FiveGraphsView>(w)->Button9Click();
        EXPECT_EQ(drawn(), before);
        EXPECT_EQ(view<PhaseView>(w)->animating(), phase);
        EXPECT_EQ(view<PseudoPhaseView>(w)->animating(), pseudo);
        EXPECT_EQ(view<FiveGraphsView>(w)->animating(), five);
        // The refusal is silent: no message is shown.
        EXPECT_TRUE(dialogs.messages.isEmpty());

        stepToEnd(v.step, v.running);
        // The lock is released by the animation reaching its end, with no abort needed.
        EXPECT_FALSE(constructionLock(w).busy());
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
        // Curves of the pass before would shift GraphIndex, which must go from 0 to 1 below.
        execute(w->ClearAction);
        chooseGraph(*w, kShort, Smooth::None);
        find<QPushButton>(obj(w), "consGraph")->click();
        // One curve constructed and undone gives Redo something to bring back.
        execute(w->UndoAction);
        ASSERT_TRUE(w->RedoAction->isEnabled());
        v.start();
        EXPECT_FALSE(w->RedoAction->isEnabled());
        EXPECT_FALSE(w->re1->isEnabled());  // the menu item follows
        execute(w->RedoAction);
        // Undo left the index at 0; a Redo that got through would have made it 1.
        EXPECT_EQ(state(w).GraphIndex, 0);
        // The Graph view's own changes meanwhile are kept for the end.
        chooseGraph(*w, kShort, Smooth::None);
        view<GraphView>(w)->consGraphClick();
        execute(w->UndoAction);
        // The same Undo enabled Redo before the animation started; now the running animation
        // outweighs it.
        EXPECT_FALSE(w->RedoAction->isEnabled());
        stepToEnd(v.step, v.running);
        EXPECT_TRUE(w->RedoAction->isEnabled());
        execute(w->RedoAction);
        EXPECT_EQ(state(w).GraphIndex, 1);
        // The curve brought back has its four points in the first slot again.
        EXPECT_EQ(find<LineSeries>(obj(w), "Series1")->count(), 4);
    }
}

TEST_F(OneConstruction, PauseCaptionsSpeakTheInterfaceLanguageAndAbortResetsThem)
{
    struct Pause {
        View view;
        QPushButton* pause;
        QPushButton* abort;
    };
    const std::vector<View> v = views();
    const Pause pauses[] = {{v[1], find<QPushButton>(obj(w), "Button3"), find<QPushButton>(obj(w), "Button4")}, {v[2], find<QPushButton>(obj(w), "Button8"), find<QPushButton>(obj(w), "Button7")},
                            {v[3], find<QPushButton>(obj(w), "Button10"), find<QPushButton>(obj(w), "Button11")}};
    struct Language {
        lang::Language language;
        QString stop, start;
    };
    for (const Language& l : {Language{lang::Language::English, "Stop", "Start"},
                              Language{lang::Language::Russian, QStringLiteral("Пауза"), QStringLiteral("Возобн.")}}) {
        w->setLanguage(l.language);
        for (const Pause& p : pauses) {
            SCOPED_TRACE(std::string(p.view.name) + " " + l.stop.toStdString());
            // The caption follows the language, whatever the button showed.
            p.pause->setText(QStringLiteral("Halt"));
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
            EXPECT_FALSE(constructionLock(w).busy());
            for (QWidget* c : constructButtons(*w))
                EXPECT_TRUE(c->isEnabled()) << c->objectName().toStdString();
        }
    }
}
