// Each program, run through an exit under fresh per-user folders, leaves in
// them no file but its own store: Qt's own settings (the file dialogs' history
// in QtProject.conf) go to a folder of the run, which is gone afterwards.
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

namespace {

std::set<std::string> filesUnder(const QString& root)
{
    std::set<std::string> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()).toStdString());
    return files;
}

// The value after "key " in the run's output.
std::string valueOf(const std::string& out, const std::string& key)
{
    for (const std::string& line : testing_support::splitLines(out))
        if (line.rfind(key + " ", 0) == 0)
            return line.substr(key.size() + 1);
    return {};
}

struct ProgramCase {
    const char* name;
    const char* run;  // the helper that runs this program's window
    bool hasStore;    // the analysis program keeps its settings in a store
};

void PrintTo(const ProgramCase& c, std::ostream* os)
{
    *os << c.name;
}

class ProgramExit : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramExit, LeavesNoFileButItsOwnStoreInTheSettingsFolders)
{
    const ProgramCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string home = dir.filePath("home").toStdString();
    const std::string config = dir.filePath("config").toStdString();
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config")));
    const std::string store = "config/SoftWare/Quorvex System.conf";
    if (c.hasStore) {
        const auto r = testing_support::run(
            "/usr/bin/env", {"XDG_CONFIG_HOME=" + config, "bash", testing_support::source("scripts/install-settings")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    const std::set<std::string> before = filesUnder(dir.path());

    const auto r = testing_support::run(
        "/usr/bin/env", {"HOME=" + home, "XDG_CONFIG_HOME=" + config, "QT_QPA_PLATFORM=offscreen", c.run});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The run did open file dialogs, and they wrote Qt's settings, into the
    // run's own folder.
    EXPECT_GE(std::stoi("0" + valueOf(r.out, "dialogs")), 1) << r.out;
    EXPECT_EQ(valueOf(r.out, "qt-settings-written"), "1") << r.out;
    const std::string qtSettings = valueOf(r.out, "qt-settings");
    ASSERT_FALSE(qtSettings.empty()) << r.out;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(qtSettings))) << qtSettings << " is left behind";

    const std::set<std::string> expected = c.hasStore ? std::set<std::string>{store} : std::set<std::string>{};
    EXPECT_EQ(before, expected);
    EXPECT_EQ(filesUnder(dir.path()), expected) << r.err;
    if (c.hasStore)
        EXPECT_NE(testing_support::readFile(dir.filePath(QString::fromStdString(store)).toStdString()), "")
            << "the store was emptied";
}

// Where no temporary folder can be made, Qt's settings are written nowhere:
// still no file in the settings folders, and none where the folder would be.
TEST(ProgramExitWithoutTemporaryFolder, WritesNoQtSettingsAnywhere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config")));
    const auto r = testing_support::run(
        "/usr/bin/env", {"HOME=" + dir.filePath("home").toStdString(),
                         "XDG_CONFIG_HOME=" + dir.filePath("config").toStdString(),
                         "TMPDIR=" + dir.filePath("missing/tmp").toStdString(), "QT_QPA_PLATFORM=offscreen",
                         QVX_EXIT_RUN_CONVERTER});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_GE(std::stoi("0" + valueOf(r.out, "dialogs")), 1) << r.out;
    EXPECT_EQ(valueOf(r.out, "qt-settings"), "") << r.out;
    EXPECT_EQ(filesUnder(dir.path()), std::set<std::string>{});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

// A run that was killed leaves its folder behind; the next run removes it,
// and only it: a folder of a process that still runs, an older name without a
// process id and other files in the temporary folder stay.
TEST(ProgramExitAfterAKilledRun, RemovesTheFolderOfTheGoneRunOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QString stale = dir.filePath(QStringLiteral("tmp/quorvex-qt-%1-AbC123").arg(gone));
    const QString alive = dir.filePath(QStringLiteral("tmp/quorvex-qt-%1-XyZ789").arg(::getpid()));
    const QString older = dir.filePath(QStringLiteral("tmp/quorvex-qt-Qw3rTy"));
    for (const QString& folder : {stale, alive, older})
        ASSERT_TRUE(QDir().mkpath(folder));
    testing_support::writeFile(QDir(stale).filePath("QtProject.conf").toStdString(), "[FileDialog]\n");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("config")));

    const auto r = testing_support::run(
        "/usr/bin/env", {"HOME=" + dir.filePath("home").toStdString(),
                         "XDG_CONFIG_HOME=" + dir.filePath("config").toStdString(),
                         "TMPDIR=" + dir.filePath("tmp").toStdString(), "QT_QPA_PLATFORM=offscreen",
                         QVX_EXIT_RUN_CONVERTER});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(QFileInfo::exists(stale)) << "the killed run's folder is left";
    EXPECT_TRUE(QFileInfo::exists(alive));
    EXPECT_TRUE(QFileInfo::exists(older));
    // The run's own folder was named after it and is gone too.
    const std::string own = valueOf(r.out, "qt-settings");
    EXPECT_NE(own.find("quorvex-qt-"), std::string::npos) << r.out;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(own)));
    // Nothing else of ours is left there (Qt may add a runtime folder of its own).
    const QStringList ours = QDir(dir.filePath("tmp")).entryList({"quorvex-qt-*"}, QDir::AllEntries | QDir::Hidden);
    EXPECT_EQ(ours.size(), 2) << ours.join(" ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramExit,
                         ::testing::Values(ProgramCase{"analysis", QVX_EXIT_RUN_ANALYSIS, true},
                                           ProgramCase{"converter", QVX_EXIT_RUN_CONVERTER, false},
                                           ProgramCase{"sketch", QVX_EXIT_RUN_SKETCH, false}),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.name; });

}  // namespace
