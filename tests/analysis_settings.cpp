// The per-user settings store: file location, value kinds, names without case,
// atomic writes, and that the program never creates the file.
#include "io/settings.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using settings::SettingsError;
using settings::Store;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// XDG_CONFIG_HOME points at a fresh temporary folder for the length of each test, so the
// developer's own settings are neither read nor changed. The store must look the variable up on
// each call, because the tests change it while the process runs.
class SettingsStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // folder that could not be made.
        ASSERT_TRUE(dir.isValid());
        oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    }
    // A variable that was unset comes back as an empty one. storeFileName treats that like no
    // variable at all, as LivesUnderTheConfigFolder checks.
    void TearDown() override { qputenv("XDG_CONFIG_HOME", oldXdg); }

    QString path() const { return dir.path() + "/SoftWare/Quorvex System.conf"; }
    // The first write of a test happens before the SoftWare folder exists, so writeFile has to
    // create the parent folder too.
    void write(const std::string& text) { writeFile(path().toStdString(), text); }

    QTemporaryDir dir;
    QByteArray oldXdg;
};

// The message of the SettingsError that f raises, empty when it raises none.
template <class F>
std::string errorOf(F f)
{
    // Only SettingsError is turned into text. Another exception type passes through and fails the
    // test, so a wrong type cannot count as a proper refusal.
    try {
        f();
    } catch (const SettingsError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

TEST_F(SettingsStore, LivesUnderTheConfigFolder)
{
    EXPECT_EQ(settings::storeFileName(), path());
    // The XDG rules let only an absolute path count. Empty and relative values therefore both fall
    // back to .config in the home folder. Only names are compared here and nothing is written
    // there.
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(settings::storeFileName(), QDir::homePath() + "/.config/SoftWare/Quorvex System.conf");
    qputenv("XDG_CONFIG_HOME", "relative/folder");
    EXPECT_EQ(settings::storeFileName(), QDir::homePath() + "/.config/SoftWare/Quorvex System.conf");
}

TEST_F(SettingsStore, MissingFileIsNoStoreAndIsNeverCreated)
{
    EXPECT_FALSE(Store::open().has_value());
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/SoftWare"));

    // A store whose file vanishes before it is saved writes nothing.
    write("HT=dword:00000000\n");
    auto store = Store::open();
    ASSERT_TRUE(store);
    // The store already holds the parsed lines in memory, so it could write the file anew. It has
    // to notice the removal, and it reports that by returning false, not by raising.
    ASSERT_TRUE(QFile::remove(path()));
    store->writeNumber("HT", 1);
    EXPECT_FALSE(store->save());
    EXPECT_FALSE(QFileInfo::exists(path()));
}

TEST_F(SettingsStore, ReadsStringsAndNumbersWithNamesInAnyCase)
{
    // The sample mixes line ends, hex digits in both cases, spaces around name and value, a
    // comment that contains "=", and a line without "=". "Rus" must come back without its carriage
    // return.
    write("Languages=Rus\r\nHT=dword:00000001\nPPLegend=dword:0000000A\n"
          "  GraphLegend = dword:ffffffff  \n# a comment=dword:00000001\nno value here\n");
    auto store = Store::open();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->readString("Languages"), "Rus");
    EXPECT_EQ(store->readString("LANGUAGES"), "Rus");
    EXPECT_EQ(store->readNumber("HT"), 1u);
    EXPECT_EQ(store->readNumber("ht"), 1u);
    EXPECT_EQ(store->readNumber("PPlegend"), 10u);  // the reader's spelling of "PPLegend"
    EXPECT_EQ(store->readNumber("GraphLegend"), 0xffffffffu);
    // A missing string reads as empty, while a missing number raises an error, since no number
    // could stand for "absent".
    EXPECT_EQ(store->readString("Missing"), "");
    EXPECT_NE(errorOf([&] { store->readNumber("# a comment"); }), "");
}

TEST_F(SettingsStore, KindsAreKeptAndErrorsNameTheValue)
{
    // HT lacks the prefix, Graph3D has one digit instead of eight, and the eighth digit of
    // GraphLegend is not hex. PPPLegend, with three P's, is not in the file at all.
    write("HT=1\nGraph3D=dword:1\nGraphLegend=dword:0000000g\nLanguages=dword:00000001\n");
    auto store = Store::open();
    ASSERT_TRUE(store);
    struct Case {
        const char* name;
        const char* mustMention;
    };
    for (const Case& c : {Case{"HT", "not a 32-bit number"}, Case{"Graph3D", "not a 32-bit number"},
                          Case{"GraphLegend", "not a 32-bit number"}, Case{"PPPLegend", "missing"}}) {
        const std::string message = errorOf([&] { store->readNumber(c.name); });
        EXPECT_NE(message.find(std::string("\"") + c.name + "\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.mustMention), std::string::npos) << message;
    }
    const std::string message = errorOf([&] { store->readString("Languages"); });
    EXPECT_NE(message.find("\"Languages\""), std::string::npos) << message;
}

TEST(SettingsFormat, NumbersAreDwordWithEightHexDigits)
{
    EXPECT_EQ(settings::formatNumber(1), "dword:00000001");
    EXPECT_EQ(settings::formatNumber(0xdeadbeef), "dword:deadbeef");
    EXPECT_EQ(settings::parseNumber("DWORD:DEADBEEF"), 0xdeadbeefu);
    // "-0000001" and "0x000001" are both eight characters long, so a length check alone would let
    // them pass, and a lenient number parser would accept the sign or the 0x.
    for (const char* bad : {"dword:", "dword:0000001", "dword:000000001", "dword:-0000001", "1", "",
                            "dword:0x000001", "word:00000001"})
        EXPECT_FALSE(settings::parseNumber(bad).has_value()) << bad;
}

TEST_F(SettingsStore, WritesReplaceInPlaceKeepOtherLinesAndAddNewOnes)
{
    write("# stored options\nLanguages=Eng\nPPlegend=dword:00000000\nHT=text\n");
    auto store = Store::open();
    ASSERT_TRUE(store);
    // The name matches without case, but the line keeps the file's own spelling: "languages"
    // changes the value after "Languages=". Graph3D has no line yet and goes to the end.
    store->writeString("languages", "Rus");
    store->writeNumber("PPLegend", 1);
    store->writeNumber("HT", 0);  // a string becomes a number
    store->writeNumber("Graph3D", 1);
    EXPECT_TRUE(store->save());
    EXPECT_EQ(readFile(path().toStdString()),
              "# stored options\nLanguages=Rus\nPPlegend=dword:00000001\nHT=dword:00000000\n"
              "Graph3D=dword:00000001\n");
    auto again = Store::open();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readString("Languages"), "Rus");
    EXPECT_EQ(again->readNumber("pplegend"), 1u);
    EXPECT_EQ(again->readNumber("HT"), 0u);
}

TEST_F(SettingsStore, RefusesTextThatWouldNotReadBackTheSame)
{
    write("Languages=Eng\n");
    auto store = Store::open();
    ASSERT_TRUE(store);
    // A line break would split the value into two lines, the leading space would be trimmed on
    // reading, and the last text would come back as a number.
    for (const char* bad : {"two\nlines", " padded", "dword:00000001"})
        EXPECT_NE(errorOf([&] { store->writeString("Languages", bad); }), "") << bad;
    // An empty name has nothing to look up, "a=b" would be split at its "=", "#x" would read as a
    // comment, and " HT" would lose its space.
    for (const char* bad : {"", "a=b", "#x", " HT"})
        EXPECT_NE(errorOf([&] { store->writeNumber(bad, 1); }), "") << bad;
    EXPECT_EQ(store->readString("Languages"), "Eng");
}

TEST_F(SettingsStore, SaveReplacesTheFileInsteadOfOverwritingIt)
{
    // A second name for the old file keeps the old contents: the new file was
    // written beside it and renamed over the name, never truncated in place.
    write("HT=dword:00000000\n");
    const QString keep = dir.path() + "/old.conf";
    // Both names now refer to the same file data, so writing in place would show through old.conf
    // as well. That name lies outside SoftWare, so it does not disturb the file count below.
    ASSERT_EQ(::link(QFile::encodeName(path()).constData(), QFile::encodeName(keep).constData()), 0);
    auto store = Store::open();
    ASSERT_TRUE(store);
    store->writeNumber("HT", 1);
    EXPECT_TRUE(store->save());
    EXPECT_EQ(readFile(path().toStdString()), "HT=dword:00000001\n");
    EXPECT_EQ(readFile(keep.toStdString()), "HT=dword:00000000\n");
    EXPECT_TRUE(QDir(dir.path() + "/SoftWare").entryList(QDir::Files | QDir::Hidden).size() == 1);
}

TEST_F(SettingsStore, UnreadableFileIsAnError)
{
    // The path exists but cannot be read as a file. That must raise, unlike a missing file, for
    // which open returns no store.
    QDir().mkpath(path());  // a folder where the file should be
    EXPECT_NE(errorOf([] { Store::open(); }), "");
}
