// The help command: the page of the screen's language, found relative to the
// working directory and then in the data folders; nothing when there is none.
#include "analysis_options_support.h"

#include "window/Help.h"

#include <QDir>
#include <QPushButton>
#include <QRadioButton>

namespace {

const char* kEnglish = "Help/Eng/QUORVEX system help eng.htm";
const char* kRussian = "Help/Rus/QUORVEX system help rus.htm";

}  // namespace

class HelpCommand : public AnalysisWindowTest {
protected:
    void SetUp() override
    {
        AnalysisWindowTest::SetUp();
        oldDir = QDir::currentPath();
        help::openerHook() = [this](const QUrl& url) { opened.push_back(url.toLocalFile()); };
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
};

TEST_F(HelpCommand, LooksInTheWorkingDirectoryThenInTheDataFolders)
{
    const QString work = dir.filePath("work");
    const QString data = dir.filePath("data");
    QDir().mkpath(work);
    QDir::setCurrent(work);
    EXPECT_EQ(help::findPage(false, {data}), "");
    const QString installed = make(data, kEnglish);
    EXPECT_EQ(help::findPage(false, {dir.filePath("none"), data}), installed);
    EXPECT_EQ(help::findPage(true, {data}), "");
    const QString local = make(work, kEnglish);
    EXPECT_EQ(help::findPage(false, {data}), local);
    // A link counts when its target exists; a folder of the page's name does not.
    QDir().mkpath(QDir(work).filePath("Help/Rus"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere.htm"), QDir(work).filePath(kRussian)));
    EXPECT_EQ(help::findPage(true, {}), "");
    make(dir.path(), "nowhere.htm");
    EXPECT_EQ(help::findPage(true, {}), QDir(work).filePath(kRussian));
    QDir().mkpath(QDir(data).filePath(kRussian));
    QFile::remove(QDir(work).filePath(kRussian));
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
        for (const char* part : {"id=\"tabs\"", "id=\"smoothing\"", "id=\"animation\"", "id=\"projects\"",
                                 "id=\"options\"", "id=\"formats\"", "id=\"keys\"", "Ctrl+F11", "Shift+F1"})
            EXPECT_NE(text.find(part), std::string::npos) << page << ": " << part;
    }
}
