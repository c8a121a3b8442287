// The help command: the page of the screen's language, found relative to the
// working directory and then in the data folders; nothing when there is none.
#include "analysis_options_support.h"

#include "window/Help.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Both paths are relative, so the same string can be joined to the working directory or to a data
// folder. BothPagesCoverTheirTopics relies on their starting with "Help/".
const char* kEnglish = "Help/Eng/QUORVEX system help eng.htm";
const char* kRussian = "Help/Rus/QUORVEX system help rus.htm";

}  // namespace

class HelpCommand : public AnalysisWindowTest {
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        oldDir = QDir::currentPath();
        help::openerHook() = [this](const QUrl& url) {
            opened.push_back(url.toLocalFile());
            return opens;
        };
    }
    void TearDown() override
    {
        help::openerHook() = nullptr;
        QDir::setCurrent(oldDir);
        AnalysisWindowTest::TearDown();
    }
    QString make(const QString& folder, const char* page)
    {
        const QString path = QDir(folder).filePath(page);
        testing_support::writeFile(path.toStdString(), "<html></html>");
        return QFileInfo(path).absoluteFilePath();
    }

    QString oldDir;
    std::vector<QString> opened;
    bool opens = true;  // whether the opener finds a program for the page
};

TEST_F(HelpCommand, LooksInTheWorkingDirectoryThenInTheDataFolders)
{
    const QString work = dir.filePath("work");
    const QString data = dir.filePath("data");
    QDir().mkpath(work);
    QDir::setCurrent(work);
    EXPECT_EQ(help::findPage(false, {data}), "");
    const QString installed = make(data, kEnglish);
    // A folder that does not exist is passed over and the search goes on to the next.
    EXPECT_EQ(help::findPage(false, {dir.filePath("none"), data}), installed);
    EXPECT_EQ(help::findPage(true, {data}), "");
    const QString local = make(work, kEnglish);
    // Both places now hold the page, and the working directory wins.
    EXPECT_EQ(help::findPage(false, {data}), local);
    // A link counts when its target exists; a folder of the page's name does not.
    QDir().mkpath(QDir(work).filePath("Help/Rus"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.htm"), QDir(work).filePath(kRussian)));
    EXPECT_EQ(help::findPage(true, {}), "");
    make(dir.path(), "nowhere.htm");
    // The result is the link's own path, not that of its target.
    EXPECT_EQ(help::findPage(true, {}), QDir(work).filePath(kRussian));
    QDir().mkpath(QDir(data).filePath(kRussian));
    QFile::remove(QDir(work).filePath(kRussian));
    // With the link gone, the search reaches the data folder, where a directory bears the page's
    // name.
    EXPECT_EQ(help::findPage(true, {data}), "");
}

TEST_F(HelpCommand, OpensThePageOfTheScreensLanguage)
{
    installStore();
    QDir::setCurrent(dir.path());
    const QString english = make(dir.path(), kEnglish);
    const QString russian = make(dir.path(), kRussian);
    TForm1* m = makeWindow();
    m->show();
    m->HelpAction->trigger();
    Form4->RadioButton4->click();
    m->HelpAction->trigger();
    Form4->RadioButton3->click();
    m->HelpAction->trigger();
    // One list checks the pages, their order and that each trigger opened exactly one.
    EXPECT_EQ(opened, (std::vector<QString>{english, russian, english}));
}

TEST_F(HelpCommand, AMissingPageDoesNothing)
{
    QDir::setCurrent(dir.path());
    TForm1* m = makeWindow();
    if (!help::findPage(false).isEmpty())
        GTEST_SKIP() << "the help pages are installed on this machine";
    m->HelpAction->trigger();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(messages.empty());
}

TEST(HelpPages, BothPagesCoverTheirTopics)
{
    for (const char* page : {kEnglish, kRussian}) {
        const std::string text = testing_support::readFile(
            testing_support::source(std::string("help/") + (page + 5)));
        for (const char* part : {"id=\"tabs\"", "id=\"smoothing\"", "id=\"timebase\"", "id=\"animation\"",
                                 "id=\"projects\"", "id=\"options\"", "id=\"formats\"", "id=\"keys\"",
                                 "id=\"animationfiles\"", "Ctrl+F11", "Shift+F1"})
            EXPECT_NE(text.find(part), std::string::npos) << page << ": " << part;
    }
}

TEST_F(HelpCommand, APageNothingCanShowIsSaidWithWhereItIs)
{
    // No web browser: the page is there but nothing opens it. F1 did nothing
    // visible; it says so and where the page is, in the screen's language.
    installStore();
    QDir::setCurrent(dir.path());
    const QString english = make(dir.path(), kEnglish);
    const QString russian = make(dir.path(), kRussian);
    TForm1* m = makeWindow();
    m->show();
    opens = false;
    auto errors = [this] {
        QStringList texts;
        for (const Message& message : messages)
            if (message.kind == ui::MessageKind::Error)
                texts << message.text;
        return texts;
    };
    messages.clear();
    m->HelpAction->trigger();
    ASSERT_EQ(errors().size(), 1);
    EXPECT_EQ(errors()[0], "The help page could not be opened: no program to show web pages was found.\n\n"
                           "The page is " + english + "\nOpen it in a web browser.");
    Form4->RadioButton4->click();
    m->HelpAction->trigger();
    ASSERT_EQ(errors().size(), 2);
    EXPECT_TRUE(errors()[1].startsWith("Не удалось открыть страницу справки")) << errors()[1].toStdString();
    EXPECT_TRUE(errors()[1].contains(russian)) << errors()[1].toStdString();
    // Opened, or no page at all: nothing is said.
    opens = true;
    m->HelpAction->trigger();
    QFile::remove(russian);
    m->HelpAction->trigger();
    EXPECT_EQ(errors().size(), 2);
    EXPECT_EQ(opened.size(), 3u);
}

TEST_F(HelpCommand, TheDesktopsOpenerFindingNoBrowserIsSaid)
{
    // With the desktop's opener on the PATH but no web browser behind it,
    // the opener starts and then gives up (xdg-open exits 3: "no method
    // available"); starting it is not showing the page. Its end is awaited
    // and said; an opener that shows the page says nothing.
    help::openerHook() = nullptr;
    installStore();
    QDir::setCurrent(dir.path());
    const QString english = make(dir.path(), kEnglish);
    const QString bin = QDir(dir.path()).filePath("bin");
    QDir().mkpath(bin);
    const QString log = QDir(dir.path()).filePath("opened.txt");
    const QString opener = QDir(bin).filePath("xdg-open");
    struct PathFirst {
        QByteArray old = qgetenv("PATH");
        explicit PathFirst(const QString& folder) { qputenv("PATH", folder.toLocal8Bit() + ":" + old); }
        ~PathFirst() { qputenv("PATH", old); }
    } path(bin);
    TForm1* m = makeWindow();
    m->show();
    auto errors = [this] {
        QStringList texts;
        for (const Message& message : messages)
            if (message.kind == ui::MessageKind::Error)
                texts << message.text;
        return texts;
    };
    for (int exitCode : {3, 0}) {
        QFile::remove(log);
        testing_support::writeFile(opener.toStdString(), "#!/bin/sh\nprintf '%s' \"$1\" > '" + log.toStdString() +
                                                             "'\nexit " + std::to_string(exitCode) + "\n");
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        messages.clear();
        m->HelpAction->trigger();
        ASSERT_TRUE(analysis_test::waitFor([&] { return QFileInfo::exists(log); })) << "the opener was not started";
        if (exitCode) {
            ASSERT_TRUE(analysis_test::waitFor([&] { return !errors().isEmpty(); })) << "nothing was said";
            QTest::qWait(200);
            ASSERT_EQ(errors().size(), 1);
            EXPECT_EQ(errors()[0], "The help page could not be opened: no program to show web pages was found.\n\n"
                                   "The page is " + english + "\nOpen it in a web browser.");
        } else {
            QTest::qWait(500);  // time for a message that should not come
            EXPECT_TRUE(errors().isEmpty()) << errors().join("|").toStdString();
        }
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromLocal8Bit(f.readAll()), english);
    }
}
