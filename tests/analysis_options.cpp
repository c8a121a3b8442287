// The Options dialog: each control acts on the main window at once, the stored
// settings are read at the first showing and written at close, and the store is
// never created by the program.
#include "analysis_options_support.h"

#include "io/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

// The look of the three charts and the tool bar, as the options set it.
struct Look {
    // The defaults are the design state, so a plain Look{} serves as the expected value wherever
    // nothing has been changed, and a test sets just the fields it means to differ.
    bool toolBarHidden = false;
    bool graphLegend = true;
    bool graph3D = false;
    bool phaseLegend = false;
    bool pseudoLegend = false;
    int graphWidth = 1;
    int phaseWidth = 1;
    int pseudoWidth = 1;

    // Comparing whole looks also catches a control that changes a field it should leave alone, not
    // just one that fails to act.
    bool operator==(const Look&) const = default;
};

// GoogleTest prints both looks through this operator when a comparison fails. It must stay in the
// same namespace as Look to be found.
std::ostream& operator<<(std::ostream& os, const Look& l)
{
    return os << "{toolbar hidden " << l.toolBarHidden << ", graph legend " << l.graphLegend << ", 3D " << l.graph3D
              << ", phase legend " << l.phaseLegend << ", pseudo legend " << l.pseudoLegend << ", widths "
              << l.graphWidth << "/" << l.phaseWidth << "/" << l.pseudoWidth << "}";
}

// The main window's look; -1 for a width when the six graph series differ.
Look lookOf(TForm1* m)
{
    Look l;
    // isHidden() tells whether the bar itself was hidden, so it also works in the tests that call
    // FormShow without putting the window on screen; isVisible() would be false there.
    l.toolBarHidden = m->ToolBar1->isHidden();
    l.graphLegend = find<Chart>(obj(m), "Chart1")->legendVisible();
    l.graph3D = find<Chart>(obj(m), "Chart1")->is3D();
    l.phaseLegend = find<Chart>(obj(m), "Chart2")->legendVisible();
    l.pseudoLegend = find<Chart>(obj(m), "Chart3")->legendVisible();
    l.graphWidth = find<Chart>(obj(m), "Chart1")->series(0)->lineWidth();
    // Once a series differs, the mark sticks: with widths 2, 2, 1, 2 the third sets -1, and the
    // fourth, compared with -1, sets it again. No expected look holds -1, so uneven widths fail
    // the comparison.
    for (int i = 1; i < 6; ++i)
        if (find<Chart>(obj(m), "Chart1")->series(i)->lineWidth() != l.graphWidth)
            l.graphWidth = -1;
    // The other two charts are judged by their first series alone.
    l.phaseWidth = find<Chart>(obj(m), "Chart2")->series(0)->lineWidth();
    l.pseudoWidth = find<Chart>(obj(m), "Chart3")->series(0)->lineWidth();
    return l;
}

// The order, spelling and eight-digit form of these lines matter, because the installed file is
// compared with this text character for character. In each Thin and Fat pair exactly one value is
// 1.
const char* kDesignStore =
    "Languages=Eng\nHT=dword:00000000\nGraphLegend=dword:00000001\nGraph3D=dword:00000000\n"
    "PPLegend=dword:00000000\nPPPLegend=dword:00000000\nGraphLineTypeThin=dword:00000001\n"
    "GraphLineTypeFat=dword:00000000\nPPLineTypeThin=dword:00000001\nPPLineTypeFat=dword:00000000\n"
    "PPPLineTypeThin=dword:00000001\nPPPLineTypeFat=dword:00000000\n";

// The design store with some values replaced: the line of the value's name
// (matched without case) becomes "name=value", or the line is added.
std::string storeWith(std::initializer_list<std::pair<std::string, std::string>> values)
{
    QStringList lines = QString(kDesignStore).split('\n', Qt::SkipEmptyParts);
    for (const auto& [name, value] : values) {
        const QString line = QString::fromStdString(name + "=" + value);
        // A name of its own for the lambda: clang 14 cannot capture a structured binding.
        const QString key = QString::fromStdString(name);
        const auto at = std::find_if(lines.begin(), lines.end(), [&key](const QString& l) {
            return l.section('=', 0, 0).compare(key, Qt::CaseInsensitive) == 0;
        });
        if (at == lines.end())
            lines << line;
        else
            *at = line;
    }
    return (lines.join('\n') + '\n').toStdString();
}

// The design store with one value's line removed. The name must be spelled exactly as in the store
// and stand on a line after the first.
std::string without(const std::string& name)
{
    std::string text = kDesignStore;
    // The leading newline ties the match to the start of a line, so a name is not found inside a
    // longer one, as "PPLegend" is within "PPPLegend".
    const auto at = text.find("\n" + name + "=");
    // The count takes the line's own newline with it and keeps the one before. For Graph3D, at is
    // 58 and the next newline is at 81, so 23 characters go: the 22 of the line and its newline.
    text.erase(at + 1, text.find('\n', at + 1) - at);
    return text;
}

}  // namespace

class OptionsDialog : public AnalysisWindowTest {};

TEST_F(OptionsDialog, HasItsGroupsAndControlsInDesignState)
{
    // Form4 is null until makeWindow has run, so the window has to come first in every test that
    // touches the dialog.
    makeWindow();
    TForm4* f = Form4;
    EXPECT_EQ(f->windowTitle(), "Options");
    EXPECT_EQ(f->size(), QSize(405, 219));
    // A border with the system menu (whose close box closes the dialog) and a
    // minimize box; no maximize box.
    EXPECT_TRUE(f->windowFlags().testFlags(Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                                           | Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(f->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    struct Frame {
        QGroupBox* box;
        const char* title;
        QRect geometry;
    };
    for (const Frame& g : {Frame{f->GroupBox8, "General", {8, 8, 201, 82}}, Frame{f->GroupBox4, "Graph", {215, 8, 175, 81}},
                           Frame{f->GroupBox5, "Phase portrait", {8, 96, 175, 81}},
                           Frame{f->GroupBox10, "Pseudo-phase portrait", {189, 96, 175, 81}}}) {
        EXPECT_EQ(g.box->title(), g.title);
        EXPECT_EQ(g.box->geometry(), g.geometry) << g.title;
    }
    // Each frame's controls, top to bottom, at 16 and 39 below its top.
    struct Pair {
        // A null second button marks a frame with a single control; the loop then skips the checks
        // at 39.
        QGroupBox* frame;
        QAbstractButton* first;
        QAbstractButton* second;
    };
    for (const Pair& p : {Pair{f->GroupBox3, f->RadioButton3, f->RadioButton4}, Pair{f->GroupBox7, f->CheckBox3, nullptr},
                          Pair{f->GroupBox1, f->CheckBox2, f->CheckBox1}, Pair{f->GroupBox2, f->RadioButton1, f->RadioButton2},
                          Pair{f->GroupBox9, f->CheckBox4, nullptr}, Pair{f->GroupBox6, f->RadioButton5, f->RadioButton6},
                          Pair{f->GroupBox12, f->CheckBox5, nullptr}, Pair{f->GroupBox11, f->RadioButton7, f->RadioButton8}}) {
        EXPECT_EQ(p.first->parentWidget(), p.frame);
        EXPECT_EQ(p.first->y(), 16) << p.first->objectName().toStdString();
        if (p.second) {
            EXPECT_EQ(p.second->parentWidget(), p.frame);
            EXPECT_EQ(p.second->y(), 39);
        }
    }
    EXPECT_LT(f->GroupBox3->x(), f->GroupBox7->x());
    EXPECT_LT(f->GroupBox1->x(), f->GroupBox2->x());
    EXPECT_EQ(f->Button1->geometry(), QRect(316, 186, 74, 25));
    EXPECT_TRUE(f->RadioButton3->isChecked());
    EXPECT_FALSE(f->RadioButton4->isChecked());
    EXPECT_FALSE(f->CheckBox3->isChecked());
    EXPECT_TRUE(f->CheckBox2->isChecked());
    EXPECT_FALSE(f->CheckBox1->isChecked());
    EXPECT_TRUE(f->RadioButton1->isChecked() && f->RadioButton5->isChecked() && f->RadioButton7->isChecked());
    EXPECT_FALSE(f->CheckBox4->isChecked() || f->CheckBox5->isChecked());
    // The design states are the main window's design.
    EXPECT_EQ(lookOf(window.get()), Look{});
}

// One expected look is carried through the whole test and changed by a single field per click at
// first, so each comparison also proves that the earlier settings are still in force.
TEST_F(OptionsDialog, EveryControlActsOnTheMainWindowAtOnce)
{
    TForm1* m = makeWindow();
    m->show();
    TForm4* f = Form4;
    Look expected;
    f->CheckBox1->click();
    expected.graph3D = true;
    EXPECT_EQ(lookOf(m), expected);
    // This box starts checked, unlike the other legend boxes, so its first click turns the legend
    // off.
    f->CheckBox2->click();
    expected.graphLegend = false;
    EXPECT_EQ(lookOf(m), expected);
    f->CheckBox4->click();
    expected.phaseLegend = true;
    EXPECT_EQ(lookOf(m), expected);
    f->CheckBox5->click();
    expected.pseudoLegend = true;
    EXPECT_EQ(lookOf(m), expected);
    f->RadioButton2->click();
    expected.graphWidth = 2;
    EXPECT_EQ(lookOf(m), expected);
    f->RadioButton6->click();
    expected.phaseWidth = 2;
    EXPECT_EQ(lookOf(m), expected);
    f->RadioButton8->click();
    expected.pseudoWidth = 2;
    EXPECT_EQ(lookOf(m), expected);
    // Selecting the thin buttons has to bring all three widths back from 2 to 1; the three clicks
    // are checked together.
    f->RadioButton1->click();
    f->RadioButton5->click();
    f->RadioButton7->click();
    expected.graphWidth = expected.phaseWidth = expected.pseudoWidth = 1;
    EXPECT_EQ(lookOf(m), expected);
    // A second click undoes the first. The phase and pseudo-phase legends stay on, so the final
    // look is not the design look.
    f->CheckBox1->click();
    f->CheckBox2->click();
    expected.graph3D = false;
    expected.graphLegend = true;
    EXPECT_EQ(lookOf(m), expected);
}

TEST_F(OptionsDialog, HidingTheToolBarLetsTheChartsFillThePage)
{
    TForm1* m = makeWindow();
    m->show();
    // The layout must have run before the height is taken, or the later comparisons would start
    // from a size that is not the settled one.
    QCoreApplication::processEvents();
    const int pageBefore = m->TabSheet2->height();
    ASSERT_EQ(find<Chart>(obj(m), "Chart1")->height(), pageBefore);
    // The heights are read straight after the click, with no event processing between, so the page
    // and its charts must already have their new size when click() returns.
    Form4->CheckBox3->click();
    EXPECT_TRUE(m->ToolBar1->isHidden());
    EXPECT_GT(m->TabSheet2->height(), pageBefore);
    EXPECT_EQ(find<Chart>(obj(m), "Chart1")->height(), m->TabSheet2->height());
    EXPECT_EQ(find<Chart>(obj(m), "Chart2")->height(), m->TabSheet2->height());
    Form4->CheckBox3->click();
    EXPECT_FALSE(m->ToolBar1->isHidden());
    // Showing the bar again must give back exactly the old height, so repeated switching does not
    // let the chart grow or shrink.
    EXPECT_EQ(find<Chart>(obj(m), "Chart1")->height(), pageBefore);
}

TEST_F(OptionsDialog, OkClosesAndKeepsTheChanges)
{
    TForm1* m = makeWindow();
    // The clicks are queued before the dialog is opened, because the call below returns only after
    // the dialog has closed. The timer fires once the dialog's event loop runs; without it nobody
    // would press the button and the test would hang.
    QTimer::singleShot(0, Form4, [this] {
        Form4->CheckBox2->click();
        Form4->Button1->click();
    });
    m->OptionsActionExecute();
    EXPECT_EQ(Form4->result(), QDialog::Accepted);
    EXPECT_FALSE(Form4->isVisible());
    EXPECT_FALSE(find<Chart>(obj(m), "Chart1")->legendVisible());
}

TEST_F(OptionsDialog, WithoutAStoreNothingIsReadOrStoredAndNoStoreIsMade)
{
    TForm1* m = makeWindow();
    m->FormShow();
    // With no store there is nowhere to keep a language, so both choices are disabled while the
    // first still shows as selected.
    EXPECT_FALSE(Form4->RadioButton3->isEnabled());
    EXPECT_FALSE(Form4->RadioButton4->isEnabled());
    EXPECT_TRUE(Form4->RadioButton3->isChecked());
    EXPECT_EQ(Form4->Lang, "");
    EXPECT_EQ(lookOf(m), Look{});
    Form4->CheckBox1->click();  // still acts on the chart
    EXPECT_TRUE(find<Chart>(obj(m), "Chart1")->is3D());
    m->FormClose();
    EXPECT_FALSE(storeExists());
    // QFile::exists also answers for folders, so this shows that not even the folder of the store
    // was made.
    EXPECT_FALSE(QFile::exists(dir.filePath("config/SoftWare")));
    EXPECT_TRUE(errors().empty());
}

TEST_F(OptionsDialog, TheInstalledStoreHoldsTheDesignStates)
{
    installStore();
    EXPECT_EQ(storeText(), kDesignStore);
    TForm1* m = makeWindow();
    m->FormShow();
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(Form4->Lang, "Eng");
    EXPECT_TRUE(Form4->RadioButton3->isEnabled() && Form4->RadioButton4->isEnabled());
    EXPECT_EQ(lookOf(m), Look{});
    // Closing writes the controls back. Equal text afterwards means that unchanged settings keep
    // their values, order and number format through a full read and write.
    m->FormClose();
    EXPECT_EQ(storeText(), kDesignStore);
    // Installing again leaves a store alone.
    writeStore(storeWith({{"HT", "dword:00000001"}}));
    // The store now differs from the design in HT, so an install that overwrote it would show up
    // in the comparison.
    installStore();
    EXPECT_EQ(storeText(), storeWith({{"HT", "dword:00000001"}}));
}

TEST_F(OptionsDialog, StoredValuesSetTheControlsAndTheCharts)
{
    struct Case {
        const char* what;
        std::string store;
        Look look;
        // The two buttons are expected separately from the look, because a width of 1 does not
        // tell whether Thin is selected or neither button is.
        bool graphThin;
        bool graphFat;
    };
    Look hidden;
    hidden.toolBarHidden = true;
    Look legends;
    legends.graphLegend = false;
    legends.phaseLegend = true;
    Look fat;
    fat.graphWidth = 2;
    Look threeD;
    threeD.graph3D = true;
    threeD.pseudoLegend = true;
    threeD.phaseWidth = 2;
    threeD.pseudoWidth = 2;
    // Each store differs from the design only in the named values. In the last case PPPLegend is 2
    // and still counts as on, "ppLineTypeFat" replaces the line spelled "PPLineTypeFat", and
    // PPPLineTypeThin keeps its 1, so there too Fat wins with both set.
    const Case cases[] = {
        {"HT 1", storeWith({{"HT", "dword:00000001"}}), hidden, true, false},
        {"legends", storeWith({{"GraphLegend", "dword:00000000"}, {"PPLegend", "dword:00000001"}}), legends, true, false},
        {"Thin 0, Fat 1", storeWith({{"GraphLineTypeThin", "dword:00000000"}, {"GraphLineTypeFat", "dword:00000001"}}), fat,
         false, true},
        {"both 1: Fat takes the selection",
         storeWith({{"GraphLineTypeThin", "dword:00000001"}, {"GraphLineTypeFat", "dword:00000001"}}), fat, false, true},
        {"both 0: neither selected, lines stay thin",
         storeWith({{"GraphLineTypeThin", "dword:00000000"}, {"GraphLineTypeFat", "dword:00000000"}}), Look{}, false,
         false},
        {"3D, portrait legend and widths, names in other cases",
         storeWith({{"Graph3D", "dword:00000001"}, {"PPPLegend", "dword:00000002"}, {"PPLineTypeThin", "dword:00000000"},
                    {"ppLineTypeFat", "dword:00000001"}, {"PPPLineTypeFat", "dword:00000001"}}),
         threeD, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file must be in place before FormShow, which is where the settings are read.
        writeStore(c.store);
        TForm1* m = makeWindow();
        m->FormShow();
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(lookOf(m), c.look);
        EXPECT_EQ(Form4->RadioButton1->isChecked(), c.graphThin);
        EXPECT_EQ(Form4->RadioButton2->isChecked(), c.graphFat);
        EXPECT_EQ(Form4->CheckBox3->isChecked(), c.look.toolBarHidden);
        // makeWindow builds the new window before its assignment deletes the old one. Resetting
        // here keeps two windows from existing at once. Form4 must not be used again until the
        // next makeWindow.
        window.reset();
    }
}

TEST_F(OptionsDialog, NeitherLineTypeSelectedIsStoredAsFat)
{
    writeStore(storeWith({{"GraphLineTypeThin", "dword:00000000"}, {"GraphLineTypeFat", "dword:00000000"}}));
    TForm1* m = makeWindow();
    m->FormShow();
    m->FormClose();
    const auto store = settings::Store::open(storeName());
    ASSERT_TRUE(store);
    // The pair of zeros does not survive a session: the lines were drawn thin, but the store now
    // says Thin 0 and Fat 1, which the next start reads as fat.
    EXPECT_EQ(store->readNumber("GraphLineTypeThin"), 0u);
    EXPECT_EQ(store->readNumber("GraphLineTypeFat"), 1u);
}

TEST_F(OptionsDialog, ABadOrMissingNumberStopsTheReadingAndIsNamed)
{
    struct Case {
        const char* name;
        std::string store;
    };
    // "Graph3D" is read third: HT and GraphLegend before it are applied, the
    // values after it are not, and the stored Russian is not applied.
    const Case cases[] = {
        {"Graph3D", storeWith({{"Languages", "Rus"}, {"HT", "dword:00000001"}, {"GraphLegend", "dword:00000000"},
                               {"Graph3D", "yes"}, {"PPLegend", "dword:00000001"}})},
        {"Graph3D", [] {
             // The second store has the same values as the first, but the Graph3D line is absent
             // instead of holding a word. Both must lead to the same message and the same partly
             // applied look.
             std::string s = without("Graph3D");
             // Each count is the full length of the text searched for, here the 13 characters of
             // "Languages=Eng", so exactly that text is replaced.
             s.replace(s.find("Languages=Eng"), 13, "Languages=Rus");
             s.replace(s.find("HT=dword:00000000"), 17, "HT=dword:00000001");
             s.replace(s.find("GraphLegend=dword:00000001"), 26, "GraphLegend=dword:00000000");
             // This text also occurs inside the PPPLegend line. The search hits the right one
             // because the PPLegend line comes earlier in the store.
             s.replace(s.find("PPLegend=dword:00000000"), 23, "PPLegend=dword:00000001");
             return s;
         }()},
    };
    for (const Case& c : cases) {
        writeStore(c.store);
        TForm1* m = makeWindow();
        m->show();  // the first showing reads the store; the error is shown
        // An assertion that ends the test is needed here, since the next line indexes the first
        // error.
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors()[0].contains(QString("\"%1\"").arg(c.name))) << errors()[0].toStdString();
        // Only the two values read before the bad one show. PPLegend is stored as 1 but is read
        // later, so the phase legend stays off.
        Look expected;
        expected.toolBarHidden = true;
        expected.graphLegend = false;
        EXPECT_EQ(lookOf(m), expected);
        EXPECT_FALSE(Form4->CheckBox4->isChecked());
        EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), "Construct");
        EXPECT_FALSE(Form4->RadioButton4->isChecked());
        // The failed reading must not keep the window from appearing.
        EXPECT_TRUE(m->isVisible());
        window.reset();
        // The fixture gathers messages across windows, so without clearing them the second case
        // would count two errors.
        messages.clear();
    }
}

TEST_F(OptionsDialog, AnErrorDuringTheSwitchIsShownAndStopsOnlyTheSwitch)
{
    // A bad number met when the switch to Russian reads the options again is
    // shown by the general error message; the click itself goes on normally.
    writeStore(storeWith({{"PPPLegend", "on"}}));
    TForm1* m = makeWindow();
    m->show();
    ASSERT_EQ(errors().size(), 1u);  // at the first showing
    // Dropping the first error makes the next count belong to the click alone.
    messages.clear();
    EXPECT_NO_THROW(Form4->RadioButton4->click());
    ASSERT_EQ(errors().size(), 1u);
    // The case is ignored because the name in the message is in the reader's spelling, which need
    // not match the one in the file.
    EXPECT_TRUE(errors()[0].contains("\"PPPlegend\"", Qt::CaseInsensitive)) << errors()[0].toStdString();
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), "Construct");  // no Russian texts
    // The choice of language is stored before the options are read again, so it stays in the store
    // although the reading failed and the texts are still English.
    EXPECT_EQ(settings::Store::open(storeName())->readString("Languages"), "Rus");

    // A store that vanished under the switch: the error is shown, nothing is made.
    window.reset();
    messages.clear();
    writeStore(kDesignStore);
    m = makeWindow();
    m->show();
    ASSERT_TRUE(errors().empty());
    QFile::remove(storeName());
    // With a folder under the file's name, the path exists but cannot be opened as a store, so the
    // switch fails at the store itself and not at one of its values.
    ASSERT_TRUE(QDir().mkpath(storeName()));  // a folder where the file was: unreadable
    EXPECT_NO_THROW(Form4->RadioButton4->click());
    EXPECT_EQ(errors().size(), 1u);
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), "Construct");
}

TEST_F(OptionsDialog, CloseStoresTheControlsInOrder)
{
    // The entry replaces the design line, so the file holds "PPlegend" alone. The check below asks
    // for "PPLegend" and must find it all the same.
    writeStore(storeWith({{"PPlegend", "dword:00000000"}}));  // the reader's spelling already there
    TForm1* m = makeWindow();
    m->FormShow();
    Form4->CheckBox1->click();     // 3D on
    Form4->CheckBox2->click();     // graph legend off
    Form4->RadioButton6->click();  // phase portrait fat
    // This goes through Qt's close event, unlike the tests that call FormClose directly, so it
    // also proves that the handler is connected.
    m->close();                    // the close handler stores
    const auto store = settings::Store::open(storeName());
    ASSERT_TRUE(store);
    // The three clicks account for GraphLegend 0, Graph3D 1 and the phase pair 0 and 1; the other
    // values must come out as they were read.
    const std::pair<const char*, unsigned> expected[] = {
        {"HT", 0},           {"GraphLegend", 0},   {"Graph3D", 1},         {"PPLegend", 0},
        {"PPPLegend", 0},    {"GraphLineTypeThin", 1}, {"GraphLineTypeFat", 0}, {"PPLineTypeThin", 0},
        {"PPLineTypeFat", 1}, {"PPPLineTypeThin", 1}, {"PPPLineTypeFat", 0}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(store->readNumber(name), value) << name;
    EXPECT_EQ(store->readString("Languages"), "Eng");  // not written at close
    // readNumber would accept other ways of writing 1; the text itself shows that the eight-digit
    // dword form is kept.
    EXPECT_NE(storeText().find("Graph3D=dword:00000001\n"), std::string::npos);

    // The next start shows the chart in 3D without legend.
    window.reset();
    TForm1* again = makeWindow();
    again->FormShow();
    EXPECT_TRUE(find<Chart>(obj(again), "Chart1")->is3D());
    EXPECT_FALSE(find<Chart>(obj(again), "Chart1")->legendVisible());
    EXPECT_EQ(find<Chart>(obj(again), "Chart2")->series(0)->lineWidth(), 2);
}

TEST_F(OptionsDialog, SwitchingToRussianReadsTheStoredOptionsAgain)
{
    installStore();
    TForm1* m = makeWindow();
    m->FormShow();
    // This change lives only in the dialog and the chart, as the controls are not stored until
    // close.
    Form4->CheckBox2->click();
    ASSERT_FALSE(find<Chart>(obj(m), "Chart1")->legendVisible());
    Form4->RadioButton4->click();
    EXPECT_EQ(Form4->Lang, "Rus");
    // The store still says GraphLegend 1, so reading it again undoes the unsaved click, in both
    // the check box and the chart.
    EXPECT_TRUE(Form4->CheckBox2->isChecked());
    EXPECT_TRUE(find<Chart>(obj(m), "Chart1")->legendVisible());
    // The language is written at the switch itself, without waiting for the window to close.
    EXPECT_EQ(settings::Store::open(storeName())->readString("Languages"), "Rus");
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), QString::fromUtf8("Построить"));
}

TEST_F(OptionsDialog, TheLanguageFrameFollowsTheConstructions)
{
    installStore();
    // The data file is a title line followed by the numbers 0 to 39, one to a line.
    const QString data = dir.filePath("ramp.txt");
    std::string text = "ramp\n";
    for (int i = 0; i < 40; ++i)
        text += std::to_string(i) + "\n";
    testing_support::writeFile(data.toStdString(), text);
    TForm1* m = makeWindow();
    m->FormShow();
    // The answer must be queued before the action runs, because the fixture's hook takes it from
    // the queue when the dialog opens and treats an empty queue as a cancelled dialog.
    answerFileDialog(data, 2);
    m->OpenAction->trigger();
    EXPECT_TRUE(Form4->GroupBox3->isEnabled());
    // A portrait animation runs: the language frame waits for its end.
    find<QCheckBox>(obj(m), "CheckBox2")->setChecked(true);
    find<QPushButton>(obj(m), "Button5")->click();
    // If the animation had not started, the disabled frame expected next would prove nothing, so
    // the test stops here in that case.
    ASSERT_TRUE(view<PhaseView>(m)->animating());
    EXPECT_FALSE(Form4->GroupBox3->isEnabled());
    find<QPushButton>(obj(m), "Button4")->click();
    EXPECT_TRUE(Form4->GroupBox3->isEnabled());
}

TEST_F(OptionsDialog, EveryTextFitsItsControlInBothLanguages)
{
    installStore();
    TForm1* m = makeWindow();
    m->FormShow();
    // English is measured first, since that is the language the installed store starts with; the
    // switch then changes the texts in the same dialog.
    for (bool russian : {false, true}) {
        if (russian)
            Form4->RadioButton4->click();
        // Check boxes and radio buttons are gathered by their own types, so push buttons are not
        // measured.
        QList<QAbstractButton*> buttons;
        for (QCheckBox* b : Form4->findChildren<QCheckBox*>())
            buttons << b;
        for (QRadioButton* b : Form4->findChildren<QRadioButton*>())
            buttons << b;
        for (QAbstractButton* b : buttons) {
            // The size hint includes the indicator beside the text, so the whole control has to
            // fit and not just its words.
            EXPECT_LE(b->sizeHint().width(), b->width()) << b->text().toStdString();
            // QRect::right() is x plus width minus 1, so a control that ends flush with its
            // parent's edge still passes.
            EXPECT_LE(b->geometry().right(), b->parentWidget()->width()) << b->text().toStdString();
        }
        for (QGroupBox* g : Form4->findChildren<QGroupBox*>()) {
            // The 8 pixels leave room beside the title: in a frame 175 wide the title may take up
            // to 167.
            EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 8, g->width()) << g->title().toStdString();
            EXPECT_LE(g->geometry().right(), g->parentWidget()->width()) << g->title().toStdString();
        }
    }
}
