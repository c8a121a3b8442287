// A construction that fails, in each of the four views: smoothing a column of
// 3,000,000 values when the address space is short (a real std::bad_alloc,
// under a lowered RLIMIT_AS), and a cell that is not a number. Either way the
// user reads what went wrong in words, and the view is idle and usable again:
// its choices enabled, the other views' Construct buttons, Open and the
// language group free, and a new construction draws.
#include "analysis_window.h"

#include <QFile>
#include <QSlider>
#include <QTimer>

#include <sys/resource.h>

#include <fstream>
#include <functional>

using namespace analysis_test;
using testing_support::ScriptedDialogs;

namespace {

constexpr int kHuge = 3'000'000;

// Bytes of address space the process holds now.
rlim_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            rlim_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

// Holds the address space to what is in use now and a margin, for as long as
// it lives: a column of 3,000,000 values can still be read (24 MB), its spline
// (two arrays of 150 million samples, 2.4 GB) cannot be made.
class ShortMemory {
public:
    explicit ShortMemory(rlim_t margin)
    {
        getrlimit(RLIMIT_AS, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = addressSpaceInUse() + margin;
        ok_ = setrlimit(RLIMIT_AS, &lowered) == 0;
    }
    ~ShortMemory() { setrlimit(RLIMIT_AS, &old_); }
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    bool ok_ = false;
};

// Columns: 0 "huge" (3,000,000 values), 1 "small" (five values).
QString writeTable(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("two.qsdb");
    std::string text = "2\r\n" + std::to_string(kHuge + 1) + "\r\n";
    text.reserve(static_cast<std::size_t>(kHuge) * 6);
    text += "huge\r\n";
    for (int i = 0; i < kHuge; ++i)
        text += std::to_string(i % 1000) + "\r\n";
    text += "small\r\n1\r\n3\r\n2\r\n5\r\n4\r\n";
    testing_support::writeFile(path.toStdString(), text);
    return path;
}

// One view: how to choose a column with spline smoothing and construct, what
// it draws, and the controls that must be enabled once it is idle.
struct ViewCase {
    const char* name;
    std::function<void(TForm1&, int column)> construct;
    std::function<int(TForm1&)> pointsDrawn;
    std::vector<const char*> idleEnabled;
};

std::vector<ViewCase> viewCases()
{
    return {
        {"Graph",
         [](TForm1& w, int column) {
             find<QComboBox>(w, "ComboBox1")->setCurrentIndex(column);
             find<QRadioButton>(w, "RadioButton2")->setChecked(true);
             find<QPushButton>(w, "consGraph")->click();
         },
         [](TForm1& w) { return find<LineSeries>(w, "Series1")->count(); },
         {"RadioButton1", "RadioButton2", "RadioButton3", "CheckBox5", "CheckBox1", "consGraph"}},
        {"Phase portrait",
         [](TForm1& w, int column) {
             find<QComboBox>(w, "ComboBox2")->setCurrentIndex(column);
             find<QRadioButton>(w, "RadioButton5")->setChecked(true);
             find<QPushButton>(w, "Button5")->click();
         },
         [](TForm1& w) { return find<LineSeries>(w, "Series6")->count(); },
         {"RadioButton4", "RadioButton5", "CheckBox2", "Button5"}},
        {"Pseudo-phase portrait",
         [](TForm1& w, int column) {
             find<QComboBox>(w, "ComboBox3")->setCurrentIndex(column);
             find<QComboBox>(w, "ComboBox4")->setCurrentIndex(1);
             find<QRadioButton>(w, "RadioButton7")->setChecked(true);
             find<QPushButton>(w, "Button6")->click();
         },
         [](TForm1& w) { return find<LineSeries>(w, "LineSeries1")->count(); },
         {"RadioButton6", "RadioButton7", "CheckBox3", "Button6"}},
        {"5 Graphs",
         [](TForm1& w, int column) {
             find<QComboBox>(w, "ComboBox5")->setCurrentIndex(column);
             for (const char* list : {"ComboBox6", "ComboBox7", "ComboBox8", "ComboBox9"})
                 find<QComboBox>(w, list)->setCurrentIndex(1);
             find<QRadioButton>(w, "RadioButton10")->setChecked(true);
             find<QPushButton>(w, "Button9")->click();
             // The five graphs always animate: run them to their end.
             waitFor([&w] { return !view<FiveGraphsView>(w)->animating(); });
         },
         [](TForm1& w) { return find<LineSeries>(w, "LineSeries2")->count(); },
         {"RadioButton8", "RadioButton9", "RadioButton10", "Button9"}},
    };
}

void expectIdleAndFree(TForm1& w, const ViewCase& c)
{
    EXPECT_FALSE(constructionLock(w).busy());
    for (const char* name : c.idleEnabled)
        EXPECT_TRUE(find<QWidget>(w, name)->isEnabled()) << name;
    for (const char* name : {"consGraph", "Button5", "Button6", "Button9"})
        EXPECT_TRUE(find<QWidget>(w, name)->isEnabled()) << name;
    EXPECT_TRUE(w.OpenAction->isEnabled());
    EXPECT_TRUE(w.OpenProjectAction->isEnabled());
    EXPECT_TRUE(optionsOf(w)->GroupBox3->isEnabled());
    EXPECT_TRUE(optionsOf(w)->RadioButton4->isEnabled());
    EXPECT_EQ(c.pointsDrawn(w), 0);
}

class FailingConstructions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        table = new QString(writeTable(*dir));
    }
    static void TearDownTestSuite()
    {
        delete table;
        delete dir;
    }
    void SetUp() override
    {
        w = makeWindow();
        openFile(*w, dialogs, *table, 1);
        ASSERT_TRUE(dialogs.errors.isEmpty());
        ASSERT_EQ(state(w).Grid.rowCount(), kHuge + 1);
    }

    static QTemporaryDir* dir;
    static QString* table;
    ScriptedDialogs dialogs;
    std::unique_ptr<TForm1> w;
};
QTemporaryDir* FailingConstructions::dir = nullptr;
QString* FailingConstructions::table = nullptr;

}  // namespace

TEST_F(FailingConstructions, OutOfMemoryInEveryViewSaysSoAndLeavesTheViewUsable)
{
    for (const ViewCase& c : viewCases()) {
        SCOPED_TRACE(c.name);
        dialogs.errors.clear();
        {
            ShortMemory shortMemory(256 << 20);
            ASSERT_TRUE(shortMemory.ok());
            c.construct(*w, 0);
        }
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_EQ(dialogs.errors[0], "Not enough memory to smooth 3,000,000 values with a spline.");
        EXPECT_FALSE(dialogs.errors[0].contains("bad_alloc"));
        expectIdleAndFree(*w, c);

        // Construct again: the small column draws.
        c.construct(*w, 1);
        EXPECT_TRUE(dialogs.errors.size() == 1) << dialogs.errors.last().toStdString();
        EXPECT_GT(c.pointsDrawn(*w), 0);
    }
}

TEST_F(FailingConstructions, ACellThatIsNoNumberInEveryViewNamesItAndLeavesTheViewUsable)
{
    const QString bad = writeLines(*dir, "bad.txt", {"pressure", "1", "2", "1,5x", "4"});
    for (const ViewCase& c : viewCases()) {
        SCOPED_TRACE(c.name);
        dialogs.errors.clear();
        openFile(*w, dialogs, bad, 2);
        ASSERT_TRUE(dialogs.errors.isEmpty());
        c.construct(*w, 0);
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_TRUE(dialogs.errors[0].contains("1,5x")) << dialogs.errors[0].toStdString();
        EXPECT_TRUE(dialogs.errors[0].contains("pressure")) << dialogs.errors[0].toStdString();
        expectIdleAndFree(*w, c);

        // Open works, and a construction on the new table draws.
        openFile(*w, dialogs, *table, 1);
        c.construct(*w, 1);
        EXPECT_EQ(dialogs.errors.size(), 1);
        EXPECT_GT(c.pointsDrawn(*w), 0);
    }
}

// The animation's own ends: the last step, an abort, and a step that fails.
// Each runs the view's end once, stops the timer and frees the lock.
TEST(AnimationEnds, LastStepAbortAndAFailingStepEachEndItOnceAndFreeTheLock)
{
    enum class How { LastStep, Abort, FailingStep };
    for (How how : {How::LastStep, How::Abort, How::FailingStep}) {
        SCOPED_TRACE(static_cast<int>(how));
        ConstructionLock lock;
        Animation animation(lock, ViewId::Phase);
        QTimer timer;
        QSlider speed;
        speed.setRange(1, 100);
        speed.setValue(7);
        int steps = 0;
        std::vector<bool> ends;
        {
            ConstructionScope scope(lock, ViewId::Phase, [] {});
            ASSERT_TRUE(scope.acquired());
            animation.start(scope, &timer, &speed,
                            [&] {
                                ++steps;
                                if (how == How::FailingStep && steps == 2)
                                    throw std::bad_alloc();
                                return steps == 3;
                            },
                            [&](bool completed) { ends.push_back(completed); });
        }
        // The scope has handed the lock to the animation.
        EXPECT_EQ(lock.owner(), ViewId::Phase);
        EXPECT_TRUE(timer.isActive());
        EXPECT_EQ(timer.interval(), 7);
        EXPECT_FALSE(ConstructionScope(lock, ViewId::Graph, [] {}).acquired());

        animation.tick();
        switch (how) {
        case How::LastStep:
            animation.tick();
            animation.tick();
            EXPECT_EQ(ends, std::vector<bool>{true});
            break;
        case How::Abort:
            animation.toggle();
            EXPECT_TRUE(animation.paused());
            animation.abort();
            animation.abort();  // nothing more
            EXPECT_EQ(ends, std::vector<bool>{false});
            break;
        case How::FailingStep:
            EXPECT_THROW(animation.tick(), std::bad_alloc);
            EXPECT_EQ(ends, std::vector<bool>{false});
            EXPECT_EQ(construction::describe(std::bad_alloc()),
                      "Not enough memory to finish the construction.");
            break;
        }
        EXPECT_FALSE(animation.running());
        EXPECT_FALSE(timer.isActive());
        EXPECT_FALSE(lock.busy());
        animation.tick();  // after the end a tick draws nothing
        EXPECT_LE(steps, 3);
        EXPECT_EQ(ends.size(), 1u);
    }
}

// A construction scope left by an exception brings its view back to idle and
// frees the lock; one that finished well leaves the view's state alone.
TEST(ConstructionScopes, AnExceptionBringsTheViewBackToIdleAndFreesTheLock)
{
    ConstructionLock lock;
    int idle = 0;
    EXPECT_THROW(
        {
            ConstructionScope scope(lock, ViewId::Graph, [&] { ++idle; });
            EXPECT_TRUE(lock.busy());
            throw std::runtime_error("bad cell");
        },
        std::runtime_error);
    EXPECT_EQ(idle, 1);
    EXPECT_FALSE(lock.busy());
    {
        ConstructionScope scope(lock, ViewId::Graph, [&] { ++idle; });
        scope.done();
    }
    EXPECT_EQ(idle, 1);
    EXPECT_FALSE(lock.busy());
}
