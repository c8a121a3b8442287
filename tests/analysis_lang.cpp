// The two interface languages: every row of the text table switches to Russian
// and back, the guards on the current language, what is stored at a switch,
// the texts that stay, the Stop captions, and the About box's texts.
#include "analysis_options_support.h"

#include "window/Languages.h"
#include "io/settings.h"
#include "widgets/delimitedpreview.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// Neither pointer owns its window. start() sets both for the window it makes, while a test that
// makes its window otherwise has to set mainWindow itself, as TheAboutBox does. The table helpers
// below read them, so after window.reset() they may be used again once start() has run.
TForm1* mainWindow = nullptr;     // the window of the running test
TForm4* optionsDialog = nullptr;  // and its Options dialog

// The About box made over the running test's window.
TAboutBox* aboutBox()
{
    // The box is found by object name among the main window's children. The result is null before
    // a window is set or when there is no such child.
    return mainWindow ? mainWindow->findChild<TAboutBox*>(QStringLiteral("AboutBox")) : nullptr;
}

// Object names repeat between windows (CheckBox1 is in the main window and in the Options dialog),
// so a row's names mean something only together with its window.
QWidget* windowOf(const lang::Row& row)
{
    switch (row.window) {
    case lang::Window::Main:
        return mainWindow;
    case lang::Window::Options:
        return optionsDialog;
    case lang::Window::About:
        return aboutBox();
    }
    return nullptr;
}

// Checks that every control of every row shows the text of one column.
void expectTable(const char* column, QString (*text)(const lang::Row&))
{
    for (const lang::Row& row : lang::table()) {
        for (const QString& name : row.objects) {
            QObject* control = lang::findControl(windowOf(row), name);
            // A fatal assertion returns from this helper but not from the calling test: one
            // missing control ends the walk through the table, and the test then goes on with its
            // next step.
            ASSERT_NE(control, nullptr) << name.toStdString();
            const std::string where = std::string(column) + " text of " + name.toStdString();
            // The two conditions exclude rather than select: a Hint row checks the tooltip alone,
            // a Caption row the caption alone, and a row with another value checks both against
            // the same text.
            if (row.property != lang::Property::Hint)
                EXPECT_EQ(lang::caption(control), text(row)) << where;
            if (row.property != lang::Property::Caption)
                EXPECT_EQ(lang::hint(control), text(row)) << where << " (hint)";
        }
    }
}

// The design and English columns differ: Open1 is designed as "&Open data base", but reads "Open
// data base" after a switch to Russian and back. That is why a fresh window is compared with the
// first column and a switched one with the second.
QString designText(const lang::Row& row) { return row.design; }
QString englishText(const lang::Row& row) { return row.english; }
QString russianText(const lang::Row& row) { return row.russian; }

}  // namespace

// Fixture that starts a main window from a given settings text, so that a test can choose the
// language in force at the start.
class InterfaceLanguages : public AnalysisWindowTest {
protected:
    TForm1* start(const std::string& store)
    {
        // The store has to be on disk before the window is shown, because a later change of the
        // file would not reach this window's start.
        writeStore(store);
        TForm1* m = makeWindow();
        mainWindow = m;
        optionsDialog = Form4;
        m->show();  // the first showing reads the store
        return m;
    }
};

TEST_F(InterfaceLanguages, EveryRowSwitchesToRussianAndBackToEnglish)
{
    installStore();
    start(storeText());
    expectTable("design", designText);
    Form4->RadioButton4->click();
    EXPECT_TRUE(errors().empty());
    expectTable("Russian", russianText);
    // The store is opened afresh by name, so this checks what was saved, whereas Form4->Lang shows
    // what the dialog holds.
    EXPECT_EQ(settings::Store::open(storeName())->readString("Languages"), "Rus");
    Form4->RadioButton3->click();
    expectTable("English", englishText);
    EXPECT_EQ(Form4->Lang, "Eng");
    EXPECT_EQ(settings::Store::open(storeName())->readString("Languages"), "Eng");
    EXPECT_TRUE(Form4->RadioButton3->isChecked());
}

TEST_F(InterfaceLanguages, TheTableCorrectsTheThreeMisspellings)
{
    // Takes the first row that matches both window and object name, and gives an empty string when
    // none does, which then fails the comparison with a literal.
    const auto textOf = [](const char* name, lang::Window window, lang::Language language) {
        for (const lang::Row& row : lang::table())
            if (row.window == window && row.objects.contains(name))
                return row.text(language);
        return QString();
    };
    EXPECT_EQ(textOf("RadioButton2", lang::Window::Main, lang::Language::English), "Spline");
    EXPECT_EQ(textOf("TabSheet4", lang::Window::Main, lang::Language::English), "Pseudo-phase portrait");
    EXPECT_EQ(textOf("GroupBox10", lang::Window::Options, lang::Language::English), "Pseudo-phase portrait");
    EXPECT_EQ(textOf("Help1", lang::Window::Main, lang::Language::Russian), QString::fromUtf8("О программе"));
    // The Options dialog's pseudo-phase frame reads as the main window's tab.
    for (auto language : {lang::Language::English, lang::Language::Russian})
        EXPECT_EQ(textOf("GroupBox10", lang::Window::Options, language), textOf("TabSheet4", lang::Window::Main, language));
}

TEST_F(InterfaceLanguages, RussianStoredStartsInRussian)
{
    installStore();
    std::string store = storeText();
    // "Languages=Eng" has 13 characters. The key is put back with a small "l", so the test also
    // needs the key to be found whatever its case. If the line were absent, find would give npos
    // and replace would throw.
    store.replace(store.find("Languages=Eng"), 13, "languages=Rus");
    TForm1* m = start(store);
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(Form4->Lang, "Rus");
    EXPECT_TRUE(Form4->RadioButton4->isChecked());
    EXPECT_EQ(m->Help1->text(), QString::fromUtf8("О программе"));
    EXPECT_EQ(m->AboutAction->toolTip(), QString::fromUtf8("О программе"));
    EXPECT_EQ(aboutBox()->windowTitle(), QString::fromUtf8("О программе"));
    // Without the tab sheet the left side is an empty string, which fails the comparison.
    EXPECT_EQ(m->TabSheet1 ? m->PageControl1->tabText(0) : QString(), QString::fromUtf8("База данных"));

    // Texts in neither table stay as designed.
    EXPECT_EQ(Form4->GroupBox4->title(), "Graph");
    EXPECT_EQ(Form4->CheckBox1->text(), "3D");
    EXPECT_EQ(Form4->Button1->text(), "OK");
    EXPECT_EQ(aboutBox()->ProductName->text(), "QUORVEX system");
    EXPECT_EQ(aboutBox()->OKButton->text(), "OK");
    EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system");
    EXPECT_EQ(m->HelpAction->text(), "QUORVEX system help");
    EXPECT_EQ(m->QUORVEXsystemhelp1->text(), "QUORVEX system help");

    // The file dialogs are titled in Russian.
    m->SaveProjectasActionExecute();
    m->SaveToBitmapActionExecute();
    m->OpenProjectActionExecute();
    // Fatal, because the lines below index the list. The titles stand in the order of the three
    // calls above.
    ASSERT_EQ(dialogTitles.size(), 3u);
    EXPECT_EQ(dialogTitles[0], QString::fromUtf8("Сохранить проект как"));
    EXPECT_EQ(dialogTitles[1], QString::fromUtf8("Сохранить"));
    EXPECT_EQ(dialogTitles[2], QString::fromUtf8("Открыть проект"));
}

// The Russian interface says in Russian what the program says itself: the
// error box's title and a cell that is not a number, the delimited text
// preview's problem with a header line, the names of columns the file gives
// no header, and the file dialogs' places (made with the window, before the
// language was read). English says them in English again.
TEST_F(InterfaceLanguages, TheRussianInterfaceSpeaksRussianInMessagesTablesAndDialogs)
{
    installStore();
    TForm1* m = start(storeText());
    Form4->RadioButton4->click();
    ASSERT_EQ(Form4->Lang, "Rus");

    // The side bar of every file dialog names its places in Russian.
    for (QFileDialog* dialog : {m->OpenDialog1, m->SaveDialog1, m->OpenDialog2, m->SaveDialog2}) {
        auto* sidebar = dialog->findChild<QListView*>("sidebar");
        ASSERT_NE(sidebar, nullptr) << dialog->objectName().toStdString();
        QStringList places;
        for (int r = 0; r < sidebar->model()->rowCount(); ++r)
            places << sidebar->model()->index(r, 0).data().toString();
        EXPECT_TRUE(places.contains(QString::fromUtf8("Компьютер"))) << places.join(", ").toStdString();
        EXPECT_FALSE(places.contains("Computer")) << dialog->objectName().toStdString();
    }

    // A delimited file of numbers alone: no header line. The preview's
    // problem with a header line past the end is said in Russian.
    const QString plain = dir.filePath("plain.csv");
    testing_support::writeFile(plain.toStdString(), "1;2\n3;4\n5;6\n");
    QString problem;
    ui::previewHook() = [&problem](ui::DelimitedPreview& d) {
        d.HeaderLineBox->setValue(9);
        problem = d.ProblemLabel->text();
        d.HeaderLineBox->setValue(0);
        return true;
    };
    struct Reset {
        ~Reset() { ui::previewHook() = nullptr; }
    } reset;
    answerFileDialog(plain, 3);
    m->OpenAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors().front().toStdString();
    EXPECT_EQ(problem.toStdString(), plain.toStdString() + ": строка 9 не может быть строкой заголовков: строк в "
                                                            "файле 3");
    // Its columns are named in the interface's language, in the table and the
    // lists, and follow a change of language.
    auto names = [m] {
        auto* list = find<QComboBox>(obj(m), "ComboBox1");
        QStringList out;
        for (int c = 0; c < 2; ++c)
            out << state(m).header(c) + "|" + list->itemText(c);
        return out;
    };
    EXPECT_EQ(names().join(", ").toStdString(), "Столбец 1|Столбец 1, Столбец 2|Столбец 2");
    Form4->RadioButton3->click();
    EXPECT_EQ(names().join(", ").toStdString(), "Column 1|Column 1, Column 2|Column 2");
    Form4->RadioButton4->click();
    EXPECT_EQ(names().join(", ").toStdString(), "Столбец 1|Столбец 1, Столбец 2|Столбец 2");

    // A cell that is not a number: the error box and its text in Russian, then
    // in English.
    const QString bad = dir.filePath("bad.txt");
    testing_support::writeFile(bad.toStdString(), "u\n1\nx1\n3\n");
    answerFileDialog(bad, 2);
    m->OpenAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors().front().toStdString();
    for (bool russian : {true, false}) {
        if (!russian)
            Form4->RadioButton3->click();
        messages.clear();
        analysis_test::chooseGraph(*m, 0, analysis_test::Smooth::None);
        view<GraphView>(m)->consGraph->click();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(messages[0].title.toStdString(), russian ? "Ошибка" : "Error");
        EXPECT_EQ(messages[0].text.toStdString(), russian ? "«x1» в столбце «u», строка 2, — не число"
                                                          : "'x1' in column 'u', row 2, is not a number");
    }
}

TEST_F(InterfaceLanguages, EnglishAfterRussianDropsTheAcceleratorsAndKeepsTheCorrectedSpelling)
{
    installStore();
    TForm1* m = start(storeText());
    // The ampersand marks the accelerator letter in Qt. It belongs to the designed text and is
    // gone once the English column has been applied.
    EXPECT_EQ(m->Open1->text(), "&Open data base");
    Form4->RadioButton4->click();
    Form4->RadioButton3->click();
    EXPECT_EQ(m->Open1->text(), "Open data base");
    EXPECT_EQ(m->Save1->text(), "Save as a picture");
    EXPECT_EQ(m->Print1->text(), "Print");
    EXPECT_EQ(m->Exit1->text(), "Exit");
    EXPECT_EQ(m->Help1->text(), "About");
    EXPECT_EQ(find<QRadioButton>(obj(m), "RadioButton2")->text(), "Spline");
    EXPECT_EQ(m->PageControl1->tabText(4), "5 graphs");
    // The items keep their own texts while their actions change state.
    m->OpenAction->setEnabled(false);
    m->OpenAction->setEnabled(true);
    // Each change of the enabled state makes the action signal a change. An item that copied its
    // action's text at that signal would lose the text set by the switch.
    EXPECT_EQ(m->Open1->text(), "Open data base");
}

TEST_F(InterfaceLanguages, TheGuardsOnTheCurrentLanguage)
{
    // English while English: nothing changes and nothing is written.
    installStore();
    TForm1* m = start(storeText());
    const std::string before = storeText();
    Form4->RadioButton4->setChecked(true);  // Russian, then
    Form4->RadioButton3->click();           // English again
    // The whole text is compared, so a round trip through Russian must leave the other settings as
    // they were too.
    EXPECT_EQ(storeText(), before);
    // Every store write replaces the file, so the same file means no write.
    const auto inode = [this] {
        // The inode number tells a replaced file from an untouched one. Comparing the text could
        // not, since storing English over English would give the same text.
        struct stat st{};
        ::stat(QFile::encodeName(storeName()).constData(), &st);
        return st.st_ino;
    };
    const auto fileBefore = inode();
    Form4->RadioButton3->click();  // English while English
    EXPECT_EQ(Form4->Lang, "Eng");
    EXPECT_EQ(inode(), fileBefore);
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), "Construct");
    // The first window has to go before the next start() rewrites the store and makes another.
    window.reset();

    // No language stored: the buttons move, but no text changes and nothing is stored.
    std::string noLanguage = before;
    // Cuts the first line, the language, together with its line break: for "Languages=Eng\n" the
    // break is at index 13, so 14 characters go. Without a break, npos + 1 is 0 and nothing is
    // cut.
    noLanguage.erase(0, noLanguage.find('\n') + 1);
    m = start(noLanguage);
    EXPECT_TRUE(errors().empty());
    // The empty value equals neither "Eng" nor "Rus", so the clicks below find no language to
    // switch from.
    EXPECT_EQ(Form4->Lang, "");
    Form4->RadioButton4->click();
    EXPECT_TRUE(Form4->RadioButton4->isChecked());
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), "Construct");
    EXPECT_EQ(Form4->windowTitle(), "Options");
    EXPECT_EQ(storeText(), noLanguage);
    Form4->RadioButton3->click();
    EXPECT_EQ(storeText(), noLanguage);

    // Any other stored language counts as none.
    window.reset();
    // Puts a language line back at the top, where the cut above took it from.
    m = start("Languages=Deu\n" + noLanguage);
    Form4->RadioButton4->click();
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), "Construct");
    // The unknown value is kept as it was read, and is not turned into "Eng" or an empty string.
    EXPECT_EQ(Form4->Lang, "Deu");
}

TEST_F(InterfaceLanguages, TheLanguageCannotChangeWhileAViewBuilds)
{
    installStore();
    const QString data = dir.filePath("ramp.txt");
    // The data file is a name line followed by the values 0 to 39, one to a line.
    std::string text = "ramp\n";
    for (int i = 0; i < 40; ++i)
        text += std::to_string(i) + "\n";
    testing_support::writeFile(data.toStdString(), text);
    TForm1* m = start(storeText());
    // The answer must be in place before OpenAction asks for a file.
    answerFileDialog(data, 2);
    m->OpenAction->trigger();
    find<QCheckBox>(obj(m), "CheckBox1")->setChecked(true);
    find<QPushButton>(obj(m), "consGraph")->click();  // an animation runs
    // Shows that the run has really begun. Otherwise the click below would meet an enabled button
    // and the test would prove nothing about the lock.
    ASSERT_TRUE(m->SSAction->isEnabled());
    Form4->RadioButton4->click();  // the frame is disabled: the click does nothing
    EXPECT_FALSE(Form4->RadioButton4->isChecked());
    EXPECT_EQ(Form4->Lang, "Eng");
    m->AbortAction->trigger();
    // The lock lasts no longer than the run: after the abort the language frame can be used again.
    EXPECT_TRUE(Form4->GroupBox3->isEnabled());
}

// No file may grow while it lives: every write of the store fails (EFBIG), as
// on a full disk.
class NoFileGrows {
public:
    // The limit holds for the whole process, not just for the store, so an object of this class
    // should live in a small block around the one click that has to fail.
    NoFileGrows()
    {
        // By default SIGXFSZ ends the process. It has to be ignored before the limit drops, so
        // that a write past the limit returns an error instead.
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit none = old_;
        // Just the soft limit goes to 0. The hard limit stays, because a process without
        // privileges may raise its soft limit again up to the hard one, which the destructor
        // relies on.
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~NoFileGrows()
    {
        // The limit is restored first, so there is no moment at which the limit is 0 and the
        // signal can end the process.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(InterfaceLanguages, ASwitchThatCannotBeStoredLeavesTheButtonsOnTheLanguageInForce)
{
    installStore();
    TForm1* m = start(storeText());
    const std::string before = storeText();
    {
        // The inner block ends the limit right after the click, before the results are checked and
        // before the later switch that must succeed.
        NoFileGrows full;
        Form4->RadioButton4->click();
    }
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("settings")) << errors()[0].toStdString();
    EXPECT_EQ(Form4->Lang, "Eng");
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), "Construct");
    // A click checks the Russian button before its handlers run, so these two lines show that the
    // selection was moved back after the failed write. The single error above shows that moving it
    // back did not try to store again.
    EXPECT_TRUE(Form4->RadioButton3->isChecked());
    EXPECT_FALSE(Form4->RadioButton4->isChecked());
    EXPECT_EQ(storeText(), before);

    // Russian stored and shown: a failing switch back keeps Russian selected.
    Form4->RadioButton4->click();
    ASSERT_EQ(Form4->Lang, "Rus");
    {
        NoFileGrows full;
        Form4->RadioButton3->click();
    }
    // The errors add up over the test: one from the first failure and one from this, with none
    // from the successful switch between them.
    EXPECT_EQ(errors().size(), 2u);
    EXPECT_EQ(Form4->Lang, "Rus");
    EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->text(), lang::russianConstructCaption());
    EXPECT_TRUE(Form4->RadioButton4->isChecked());
    EXPECT_FALSE(Form4->RadioButton3->isChecked());
}

TEST_F(InterfaceLanguages, StopCaptionsFollowTheScreensLanguage)
{
    installStore();
    const QString data = dir.filePath("wave.txt");
    std::string text = "wave\n";
    for (int i = 0; i < 40; ++i)
        text += std::to_string(i % 7) + "\n";
    testing_support::writeFile(data.toStdString(), text);

    // One pass of the loop: whether to switch to Russian first, and the captions expected while
    // the animation runs and while it is paused.
    struct Case {
        bool russian;
        const char* stop;
        const char* start;
    };
    // The English case has to come first. Each pass starts from the store as the last one left it,
    // and the Russian pass leaves "Rus" there, while the English pass makes no switch of its own.
    for (const Case& c : {Case{false, "Stop", "Start"}, Case{true, "Пауза", "Возобн."}}) {
        TForm1* m = start(storeText());
        if (c.russian)
            Form4->RadioButton4->click();
        answerFileDialog(data, 2);
        m->OpenAction->trigger();
        find<QCheckBox>(obj(m), "CheckBox1")->setChecked(true);
        find<QSlider>(obj(m), "TrackBar1")->setValue(100);
        view<GraphView>(m)->consGraphClick();
        ASSERT_TRUE(m->SSAction->isEnabled());
        EXPECT_EQ(m->SSAction->text(), QString::fromUtf8(c.stop));
        // One action serves both ways, so its caption names what the next trigger will do: "Stop"
        // while running, "Start" once paused, then "Stop" again.
        m->SSAction->trigger();
        EXPECT_EQ(m->SSAction->text(), QString::fromUtf8(c.start));
        m->SSAction->trigger();
        EXPECT_EQ(m->SSAction->text(), QString::fromUtf8(c.stop));
        m->AbortAction->trigger();
        window.reset();
    }
}

TEST_F(InterfaceLanguages, TheAboutBox)
{
    // This test reads no stored settings, so it makes the window without start() and sets the
    // pointer that aboutBox() searches from.
    mainWindow = makeWindow();
    TAboutBox* a = aboutBox();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->size(), QSize(348, 181));
    EXPECT_EQ(a->ProgramIcon->geometry(), QRect(8, 8, 128, 128));
    ASSERT_FALSE(a->ProgramIcon->pixmap().isNull());
    EXPECT_EQ(a->ProductName->text(), "QUORVEX system");
    EXPECT_EQ(a->ProductName->geometry(), QRect(142, 8, 194, 28));
    // pixelSize() is -1 for a font sized in points, so the range also requires a size set in
    // pixels. Within 18 to 23 the size may vary, as long as the name fits the label's 194 pixels.
    EXPECT_LE(a->ProductName->font().pixelSize(), 23);
    EXPECT_GE(a->ProductName->font().pixelSize(), 18);
    EXPECT_LE(QFontMetrics(a->ProductName->font()).horizontalAdvance(a->ProductName->text()), a->ProductName->width());
    // The labels from top to bottom, paired by index with tops: Lab10 at 42, Label2 at 62 and so
    // on. The loop's 6 must follow the length of both arrays.
    const QLabel* lines[] = {a->Lab10, a->Label2, a->Label1, a->Label5, a->Label3, a->Label4};
    const int tops[] = {42, 62, 81, 100, 119, 138};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(lines[i]->x(), 150);
        EXPECT_EQ(lines[i]->y(), tops[i]);
        EXPECT_FALSE(lines[i]->text().isEmpty());
        // Each line fits its label, inside the box, in both languages.
        EXPECT_LE(lines[i]->geometry().right(), a->width());
        // Measures the texts of the table rather than the one on screen, so both languages are
        // checked without a switch.
        for (const lang::Row& row : lang::table())
            if (row.window == lang::Window::About && row.objects.contains(lines[i]->objectName()))
                for (const QString& t : {row.english, row.russian})
                    EXPECT_LE(QFontMetrics(lines[i]->font()).horizontalAdvance(t), lines[i]->width())
                        << t.toStdString() << " is too wide";
    }
    EXPECT_TRUE(a->Label3->text().contains("www."));
    EXPECT_TRUE(a->Label4->text().contains("@"));
    EXPECT_EQ(a->OKButton->geometry(), QRect(35, 148, 75, 25));
    EXPECT_TRUE(a->OKButton->isDefault());
    // Has to be queued before the box opens, since the call below returns after the box is closed.
    // The timer fires in the box's own event loop and presses OK there.
    QTimer::singleShot(0, a, [a] { a->OKButton->click(); });
    window->AboutActionExecute();
    EXPECT_EQ(a->result(), QDialog::Accepted);
}

// The control panels of the chart tabs are laid out at fixed sizes: every
// caption must fit its control in both languages, or the user reads "Построит".
TEST_F(InterfaceLanguages, MainWindowCaptionsFitTheirControlsInBothLanguages)
{
    installStore();
    TForm1* m = start(storeText());
    // Both passes use the same window, with English first because that is the language it starts
    // in.
    for (bool russian : {false, true}) {
        if (russian)
            Form4->RadioButton4->click();
        ASSERT_EQ(Form4->Lang, russian ? "Rus" : "Eng");
        for (QWidget* tab : {m->TabSheet2, m->TabSheet3, m->TabSheet4, m->TabSheet5}) {
            for (QAbstractButton* b : tab->findChildren<QAbstractButton*>()) {
                // isVisibleTo() asks whether the button would show if its tab did. isVisible()
                // would be false on the tabs that are not in front, and their captions would go
                // unchecked.
                if (b->text().isEmpty() || !b->isVisibleTo(tab))
                    continue;
                const std::string what = b->objectName().toStdString() + " \"" + b->text().toStdString() + "\"";
                // A push button is measured by its text plus 6 pixels, so a caption of 60 needs a
                // width of 66. Other buttons, such as check boxes, use the size hint, which
                // includes the indicator beside the text.
                if (qobject_cast<QPushButton*>(b))
                    EXPECT_LE(QFontMetrics(b->font()).horizontalAdvance(b->text()) + 6, b->width()) << what;
                else
                    EXPECT_LE(b->sizeHint().width(), b->width()) << what;
            }
            // The title is drawn in the frame's top edge, so it gets 8 pixels beyond its text
            // width.
            for (QGroupBox* g : tab->findChildren<QGroupBox*>())
                EXPECT_LE(QFontMetrics(g->font()).horizontalAdvance(g->title()) + 8, g->width())
                    << g->objectName().toStdString() << " \"" << g->title().toStdString() << "\"";
        }
    }
}

// The Russian of every text the window shows is in the language tables
// (window/Languages.cpp), so a text added in English alone, or in Russian
// beside the code that shows it, is seen in one place: no other source of
// the window library holds a Cyrillic letter.
TEST(LanguageTables, HoldEveryRussianTextOfTheWindow)
{
    const QDir folder(QString::fromStdString(testing_support::source("window")));
    const QStringList files = folder.entryList({"*.cpp", "*.h"}, QDir::Files, QDir::Name);
    ASSERT_TRUE(files.contains("Languages.cpp"));
    ASSERT_TRUE(files.contains("Main.cpp"));
    for (const QString& name : files) {
        if (name == QLatin1String("Languages.cpp"))
            continue;
        const QString text = QString::fromStdString(testing_support::readFile(folder.filePath(name).toStdString()));
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            for (QChar c : lines[i])
                if (c.unicode() >= 0x0400 && c.unicode() <= 0x04FF) {
                    ADD_FAILURE() << "window/" << name.toStdString() << ":" << i + 1 << ": "
                                  << lines[i].trimmed().toStdString();
                    break;
                }
    }
}
