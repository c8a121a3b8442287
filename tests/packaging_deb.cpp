// The Debian package, made once from this build tree into a folder of the run
// (with a home folder of its own): its name and control fields, every entry it
// must hold and nothing outside /usr, no settings store made while packaging,
// and the installed files as the desktop reads them: entries and metainfo
// valid under the validators (when installed), entries naming programs, icons
// and file kinds the package holds, the man page naming every command and
// option of the tool, and the packaged programs finding their own library.
#include "io/version.h"
#include "test_support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The exit code starts at -1, so a program that could not be started fails a comparison with 0
// without a separate flag.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to its end and collects its exit code and both output streams as UTF-8 text. It
// blocks the test meanwhile.
Outcome run(const QString& program, const QStringList& args, const QProcessEnvironment& env = {})
{
    QProcess p;
    // An empty environment means that the child inherits the one of this process.
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(program, args);
    Outcome r;
    // The exit code stays -1 and err names the program, so the message of a failed check shows
    // which tool is absent.
    if (!p.waitForStarted(10000)) {
        r.err = QStringLiteral("cannot start ") + program;
        return r;
    }
    // The limit is 280 seconds because making the package goes through here too. QProcess buffers
    // the output until it is read below.
    p.waitForFinished(280000);
    // After a crash the exit code has no meaning, so it is replaced by -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The ids form the names of the desktop, metainfo and icon files. Their order matters: the desktop
// entry test pairs them with programs by index.
const QString kIds[] = {QStringLiteral("example.quorvex.System"), QStringLiteral("example.quorvex.Converter"),
                        QStringLiteral("example.quorvex.Skorvel")};

// The package, made once for every test of this program.
class Package : public ::testing::Test {
protected:
    // Runs once before the first test: makes the package in work/out and unpacks it into
    // work/root. The tests only read the results, so they do not depend on their order.
    static void SetUpTestSuite()
    {
        work = new QTemporaryDir;
        ASSERT_TRUE(work->isValid());
        // The packaging run gets an empty home of its own, both as HOME and as the XDG
        // configuration folder. MakingItCreatesNoSettingsStore later looks there for anything left
        // behind.
        const QString home = work->filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        // Install steps put DESTDIR in front of their paths, so a value inherited from the caller
        // could send files elsewhere.
        env.remove(QStringLiteral("DESTDIR"));
        packaging = new Outcome(run(QStringLiteral(QVX_CPACK_COMMAND),
                                {QStringLiteral("--config"), QStringLiteral(QVX_BINARY_DIR "/CPackConfig.cmake"),
                                 QStringLiteral("-B"), work->filePath(QStringLiteral("out"))},
                                env));
        // The expected name is spelled out from the version, so a package made under another name
        // is reported as absent by SetUp.
        deb = work->filePath(QStringLiteral("out/quorvex_" QUORVEX_VERSION "_amd64.deb"));
        root = work->filePath(QStringLiteral("root"));
        // Without a package there is nothing to unpack; SetUp then fails each test and shows what
        // the packaging printed.
        if (QFileInfo(deb).isFile())
            run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, root});
    }
    // Deleting the temporary folder also removes the package, the unpacked tree and the private
    // home.
    static void TearDownTestSuite()
    {
        delete packaging;
        delete work;
    }
    // A fatal failure here keeps the test body from running, so the tests can take deb and root as
    // present.
    void SetUp() override
    {
        ASSERT_EQ(packaging->exitCode, 0) << packaging->out.toStdString() << packaging->err.toStdString();
        ASSERT_TRUE(QFileInfo(deb).isFile()) << "no " << deb.toStdString() << "\n" << packaging->out.toStdString();
    }

    // Maps a path inside the package, without a leading slash, to the unpacked file.
    static QString installed(const QString& path) { return root + QLatin1Char('/') + path; }

    // Asks dpkg-deb for one control field and strips the line end. An absent field comes back
    // empty and so fails the comparison with a value.
    static QString field(const QString& name)
    {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb, name}).out.trimmed();
    }

    // Static because googletest makes a new fixture object for each test while the package is
    // shared. The two pointers are filled and freed by the suite functions.
    static QTemporaryDir* work;
    static Outcome* packaging;
    static QString deb;
    static QString root;
};

QTemporaryDir* Package::work = nullptr;
Outcome* Package::packaging = nullptr;
QString Package::deb;
QString Package::root;

TEST_F(Package, ControlFieldsNameTheToolsetItsVersionAndTheLibrariesItNeeds)
{
    EXPECT_EQ(field(QStringLiteral("Package")), "quorvex");
    EXPECT_EQ(field(QStringLiteral("Version")), QUORVEX_VERSION);
    EXPECT_EQ(field(QStringLiteral("Architecture")), "amd64");
    const QString depends = field(QStringLiteral("Depends"));
    // Found in the binaries by dpkg-shlibdeps, and the platform plugins.
    // The animation encoders' libraries come from their module, which no program links.
    for (const char* package : {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6printsupport6", "libqt6svg6",
                                "libqcustomplot2.1-qt6", "libxlsxwriter4", "zlib1g", "libc6", "qt6-qpa-plugins",
                                "libavcodec59", "libavformat59", "libgif7", "libwebp7"})
        EXPECT_TRUE(depends.contains(QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(
            QRegularExpression::escape(QLatin1String(package))))))
            << package << " missing from Depends: " << depends.toStdString();
    EXPECT_FALSE(depends.contains(QLatin1String("QVX"))) << "the package's own library is no dependency";
    EXPECT_TRUE(field(QStringLiteral("Recommends")).contains(QLatin1String("qt6-translations-l10n")));
}

TEST_F(Package, HoldsEveryFileTheDesktopNeedsAndNothingOutsideUsr)
{
    const Outcome listing = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
    std::map<QString, QString> entries;  // path without "./" -> mode
    for (const QString& line : listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString mode = line.section(QLatin1Char(' '), 0, 0);
        QString path = line.mid(line.indexOf(QLatin1String(" ./")) + 3);
        path = path.section(QLatin1String(" -> "), 0, 0);
        if (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (!path.isEmpty())
            entries[path] = mode;
        EXPECT_TRUE(path.isEmpty() || path == QLatin1String("usr") || path.startsWith(QLatin1String("usr/")))
            << "outside /usr: " << line.toStdString();
    }

    std::vector<QString> expected = {
        "usr/bin/QUORVEX_system",
        "usr/bin/QUORVEX_converter",
        "usr/bin/Skorvel",
        "usr/libexec/quorvex/QUORVEX_system",
        "usr/libexec/quorvex/Skorvel",
        "usr/bin/quorvex",
        "usr/bin/quorvex-install-settings",
        "usr/lib/x86_64-linux-gnu/libQVX.so",
        "usr/lib/x86_64-linux-gnu/libQVX.so.1",
        "usr/lib/x86_64-linux-gnu/quorvex/quorvex-encoders.so",
        "usr/lib/x86_64-linux-gnu/quorvex/quorvex-graphics.so",
        "usr/share/quorvex/Help/Eng/QUORVEX system help eng.htm",
        "usr/share/quorvex/Help/Rus/QUORVEX system help rus.htm",
        "usr/share/mime/packages/quorvex.xml",
    };
    for (const char* page : {"quorvex", "QUORVEX_system", "QUORVEX_converter", "Skorvel", "quorvex-install-settings"})
        expected.push_back(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(QLatin1String(page)));
    for (const QString& id : kIds) {
        expected.push_back(QStringLiteral("usr/share/applications/%1.desktop").arg(id));
        expected.push_back(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(id));
        expected.push_back(QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(id));
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            expected.push_back(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id));
    }
    for (const QString& path : expected)
        EXPECT_TRUE(entries.count(path)) << "missing " << path.toStdString();
    for (const char* program : {"QUORVEX_system", "QUORVEX_converter", "Skorvel", "quorvex", "quorvex-install-settings",
                                "../libexec/quorvex/QUORVEX_system", "../libexec/quorvex/Skorvel"})
        EXPECT_EQ(entries[QDir::cleanPath(QStringLiteral("usr/bin/") + QLatin1String(program))], "-rwxr-xr-x")
            << program;

    // The rendered icons are pictures of their size.
    for (const QString& id : kIds)
        for (int size : {16, 48, 256}) {
            QFile png(installed(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(id)));
            ASSERT_TRUE(png.open(QIODevice::ReadOnly)) << png.fileName().toStdString();
            const QByteArray head = png.read(24);
            ASSERT_EQ(head.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
            const auto be32 = [&](int at) {
                return (uchar(head[at]) << 24) | (uchar(head[at + 1]) << 16) | (uchar(head[at + 2]) << 8)
                       | uchar(head[at + 3]);
            };
            EXPECT_EQ(be32(16), size) << png.fileName().toStdString();
            EXPECT_EQ(be32(20), size) << png.fileName().toStdString();
        }
}

TEST_F(Package, MakingItCreatesNoSettingsStore)
{
    // The install step creates the store for the user who installs by hand;
    // staging the package must not, or it would be made for whoever packages.
    const QString home = work->filePath(QStringLiteral("home"));
    // Hidden entries are listed too, as a store would probably sit under .config. The home folder
    // itself was made by the setup and is not among its own contents, so the list must be empty.
    QStringList made;
    for (QDirIterator it(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        made << it.next();
    EXPECT_TRUE(made.isEmpty()) << made.join(QLatin1Char('\n')).toStdString();
    // The unpacked tree is searched as well, so a store that was staged into the package is
    // noticed too.
    for (QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        EXPECT_FALSE(it.next().contains(QLatin1String("SoftWare"))) << it.filePath().toStdString();
}

// Reads the [Desktop Entry] group of a desktop file.
std::map<QString, QString> desktopEntry(const QString& path)
{
    // An unreadable file gives an empty map, which the caller checks for. A key that occurs twice
    // keeps its last value.
    std::map<QString, QString> keys;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    // Each group header switches this on or off, so keys of other groups, which may reuse names
    // like Name or Exec, do not overwrite the main ones.
    bool inGroup = false;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.contains(QLatin1Char('=')))
            keys[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
    }
    return keys;
}

TEST_F(Package, DesktopEntriesNameWhatThePackageHolds)
{
    // The file kinds the package declares.
    std::map<QString, QStringList> globs;
    QFile mime(installed(QStringLiteral("usr/share/mime/packages/quorvex.xml")));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&mime);
    QString type;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("mime-type"))
            type = xml.attributes().value(QLatin1String("type")).toString();
        else if (xml.name() == QLatin1String("glob"))
            globs[type] << xml.attributes().value(QLatin1String("pattern")).toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(globs["application/x-quorvex-database"], QStringList{"*.qsdb"});
    EXPECT_EQ(globs["application/x-quorvex-project"], QStringList{"*.qsp"});

    struct Expected {
        QString id;
        QString program;
        bool opensFiles;
        QStringList categories;
    } cases[] = {
        {kIds[0], "QUORVEX_system", true, {"Science", "DataVisualization"}},
        {kIds[1], "QUORVEX_converter", false, {"Science", "DataVisualization"}},
        {kIds[2], "Skorvel", false, {"Graphics"}},
    };
    for (const Expected& c : cases) {
        const std::string id = c.id.toStdString();
        auto keys = desktopEntry(installed(QStringLiteral("usr/share/applications/%1.desktop").arg(c.id)));
        ASSERT_FALSE(keys.empty()) << id;
        const QStringList exec = keys["Exec"].split(QLatin1Char(' '));
        EXPECT_EQ(exec.first(), c.program) << id;
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral("usr/bin/") + exec.first())).isExecutable()) << id;
        EXPECT_EQ(exec.contains(QLatin1String("%f")), c.opensFiles) << id << ": a double-clicked file reaches it";
        EXPECT_EQ(keys["Icon"], c.id) << id;
        EXPECT_FALSE(keys["Name"].isEmpty()) << id;
        EXPECT_FALSE(keys["Name[ru]"].isEmpty()) << id;
        EXPECT_FALSE(keys["Comment"].isEmpty()) << id;
        EXPECT_FALSE(keys["Comment[ru]"].isEmpty()) << id;
        const QStringList categories = keys["Categories"].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& category : c.categories)
            EXPECT_TRUE(categories.contains(category)) << id << " " << category.toStdString();
        const QStringList types = keys["MimeType"].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (c.opensFiles) {
            for (const auto& [declared, patterns] : globs)
                EXPECT_TRUE(types.contains(declared)) << id << " does not open " << declared.toStdString();
            // And the kinds of others it opens: workbooks (.xls, .xlsx,
            // .xlsm, .xltx, .xltm), .ods and delimited text (text/csv and the
            // tab-separated values were missing).
            for (const char* type : {"application/vnd.ms-excel",
                                     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                                     "application/vnd.ms-excel.sheet.macroEnabled.12",
                                     "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
                                     "application/vnd.ms-excel.template.macroEnabled.12",
                                     "application/vnd.oasis.opendocument.spreadsheet", "text/csv",
                                     "text/tab-separated-values"})
                EXPECT_TRUE(types.contains(QLatin1String(type))) << id << " does not open " << type;
        }
    }
}

// The package's description and the analysis program's menu entry name the
// four smoothers (they said "least squares or a cubic spline").
TEST_F(Package, DescriptionAndCommentNameTheFourSmoothers)
{
    const QString description = field(QStringLiteral("Description"));
    auto entry = desktopEntry(installed(QStringLiteral("usr/share/applications/example.quorvex.System.desktop")));
    for (const QString& text : {description, entry["Comment"]}) {
        QString flat = text;
        flat.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        for (const char* smoother : {"least", "natural cubic spline", "smoothing spline", "Savitzky-Golay"})
            EXPECT_TRUE(flat.contains(QLatin1String(smoother))) << smoother << " missing from: " << flat.toStdString();
        EXPECT_FALSE(flat.contains(QLatin1String("or a cubic spline"))) << flat.toStdString();
    }
    for (const char* smoother : {"наименьших квадратов", "кубическим сплайном", "сглаживающим сплайном", "Савицкого-Голея"})
        EXPECT_TRUE(entry["Comment[ru]"].contains(QString::fromUtf8(smoother))) << smoother;
}

// Ties each metainfo file to its id, its desktop entry and the version of this build, so the
// release entry has to be updated along with the version.
TEST_F(Package, MetainfoLaunchesItsEntryAndAnnouncesThisVersion)
{
    for (const QString& id : kIds) {
        QFile f(installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(id)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << id.toStdString();
        QXmlStreamReader xml(&f);
        // Each match overwrites the one before, so where an element occurs several times it is the
        // last in the file that is compared.
        QString componentId, launchable, release, screenshot;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("id"))
                componentId = xml.readElementText();
            else if (xml.name() == QLatin1String("launchable"))
                launchable = xml.readElementText();
            else if (xml.name() == QLatin1String("release"))
                release = xml.attributes().value(QLatin1String("version")).toString();
            else if (xml.name() == QLatin1String("image"))
                screenshot = xml.readElementText();
        }
        // The loop also ends at malformed XML; without this check the values read up to that point
        // would be taken for the whole file.
        ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(componentId, id);
        EXPECT_EQ(launchable, id + QStringLiteral(".desktop"));
        EXPECT_EQ(release, QUORVEX_VERSION) << id.toStdString();
        // The picture behind the screenshot's address is kept in the sources.
        EXPECT_TRUE(QFileInfo::exists(QStringLiteral(QVX_SOURCE_DIR "/packaging/screenshots/")
                                      + screenshot.section(QLatin1Char('/'), -1)))
            << screenshot.toStdString();
    }
}

// Each validator is used when it is found, and the test is skipped only when both are absent, so
// one tool alone still gives a result.
TEST_F(Package, DesktopEntriesAndMetainfoPassTheValidators)
{
    const QString desktopValidator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    const QString appstream = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    if (desktopValidator.isEmpty() && appstream.isEmpty())
        GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed";
    for (const QString& id : kIds) {
        if (!desktopValidator.isEmpty()) {
            const Outcome r = run(desktopValidator, {installed(QStringLiteral("usr/share/applications/%1.desktop").arg(id))});
            EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
            // The text is searched besides the exit code, so that a message printed by a run that
            // ends with 0 still fails the test.
            EXPECT_FALSE((r.out + r.err).contains(QLatin1String("error:"))) << r.out.toStdString();
            EXPECT_FALSE((r.out + r.err).contains(QLatin1String("warning:"))) << r.out.toStdString();
        }
        if (!appstream.isEmpty()) {
            // Without network access the result does not depend on whether the addresses in the
            // metainfo can be reached.
            const Outcome r = run(appstream, {QStringLiteral("validate"), QStringLiteral("--no-net"),
                                          installed(QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(id))});
            EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
            // The multiline option lets ^ match at each line start, so an error or warning line
            // anywhere in the report counts, while lines with other marks pass.
            EXPECT_FALSE(r.out.contains(QRegularExpression(QStringLiteral("^[EW]:"),
                                                           QRegularExpression::MultilineOption)))
                << r.out.toStdString();
        }
    }
}

// Takes the words from the tool's own help and looks for them in the page, so a new command or
// option fails here until it is documented.
TEST_F(Package, TheManPageNamesEveryCommandAndOptionOfTheTool)
{
    const Outcome page = run(QStringLiteral("gzip"), {QStringLiteral("-dc"), installed(QStringLiteral("usr/share/man/man1/quorvex.1.gz"))});
    ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();
    // roff writes a minus of an option as "\-".
    QString text = page.out;
    // The markup must go before the search: in "\fBsmooth" the B directly before the word would
    // make it part of a longer one, and the whole-word pattern below would miss it.
    text.replace(QLatin1String("\\-"), QLatin1String("-"));
    text.replace(QLatin1String("\\fB"), QString()).replace(QLatin1String("\\fR"), QString());
    text.replace(QLatin1String("\\fI"), QString());
    EXPECT_TRUE(text.contains(QLatin1String("QUORVEX " QUORVEX_VERSION))) << "the page's version";

    const Outcome help = run(QStringLiteral(QUORVEX_CLI), {QStringLiteral("--help")});
    ASSERT_EQ(help.exitCode, 0);
    std::set<QString> words;
    // An option may not follow a letter, digit, underscore or minus, so the tail of a hyphenated
    // word is not taken for one. In "--degree N" it captures "--degree".
    const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    for (auto m = option.globalMatch(help.out); m.hasNext();)
        words.insert(m.next().captured(1));
    // Commands are the lines indented by exactly two spaces that do not begin with a minus; deeper
    // lines are passed over. The first word is kept, and the set drops repeats.
    for (const QString& line : help.out.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("  ")) && !line.startsWith(QLatin1String("   "))
            && !line.trimmed().startsWith(QLatin1Char('-')))
            words.insert(line.trimmed().section(QLatin1Char(' '), 0, 0));
    // Added by hand, so the page must name it whether or not the help lists it.
    words.insert(QStringLiteral("--version"));
    // Guards the parsing above: if the layout of the help changed and few words were read, the
    // loop below would have little to check and pass.
    for (const char* command : {"smooth", "dump", "info", "convert", "--column", "--method", "--degree", "--as"})
        EXPECT_TRUE(words.count(QLatin1String(command))) << command << " not read from the tool's help";
    // The word must stand alone in the page: "--column" is not satisfied by "--columns", nor
    // "info" by a longer word that contains it.
    for (const QString& word : words)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(?<![\\w-])%1(?![\\w-])")
                                                         .arg(QRegularExpression::escape(word)))))
            << word.toStdString() << " missing from the man page";
    for (const char* kind : {"xls", "xlsx", "ods", "qsdb", "txt", "qsp"})
        EXPECT_TRUE(text.contains(QLatin1String(kind))) << kind;
}

// A package cannot make each user's settings store, so the launchers on the
// PATH (which the desktop entries start) make it when it is missing, with the
// design defaults, then start the program with its arguments; a store that
// is there is left as it is. (Installed from the package, the store was never
// made and the language could not be switched.)
TEST_F(Package, LaunchersCreateTheSettingsStoreThenStartTheProgram)
{
    const QString defaults = QString::fromUtf8(testing_support::readFile(QVX_SOURCE_DIR "/scripts/install-settings").c_str())
                                 .section(QStringLiteral("<<'SETTINGS'\n"), 1)
                                 .section(QStringLiteral("SETTINGS\n"), 0, 0);
    ASSERT_TRUE(defaults.startsWith(QStringLiteral("Languages=Eng\n"))) << defaults.toStdString();
    for (const char* program : {"QUORVEX_system", "Skorvel"}) {
        SCOPED_TRACE(program);
        // The packaged launcher and install step beside a stand-in program
        // that says what it was given and whether the store was there.
        QTemporaryDir tree;
        ASSERT_TRUE(QDir().mkpath(tree.filePath(QStringLiteral("usr/bin"))));
        ASSERT_TRUE(QDir().mkpath(tree.filePath(QStringLiteral("usr/libexec/quorvex"))));
        for (const QString name : {QString::fromLatin1(program), QStringLiteral("quorvex-install-settings")})
            ASSERT_TRUE(QFile::copy(installed(QStringLiteral("usr/bin/") + name), tree.filePath(QStringLiteral("usr/bin/") + name)));
        const QString stand = tree.filePath(QStringLiteral("usr/libexec/quorvex/") + QLatin1String(program));
        testing_support::writeFile(stand.toStdString(),
                                   "#!/bin/sh\nstore=\"$XDG_CONFIG_HOME/SoftWare/Quorvex System.conf\"\n"
                                   "[ -f \"$store\" ] && echo store || echo none\nprintf '%s|' \"$@\"\n");
        QFile(stand).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        const QString store = home.filePath(QStringLiteral("config/SoftWare/Quorvex System.conf"));
        const QString launcher = tree.filePath(QStringLiteral("usr/bin/") + QLatin1String(program));
        const Outcome first = run(launcher, {QStringLiteral("a file.qsdb"), QStringLiteral("-x")}, env);
        EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
        EXPECT_EQ(first.out, QStringLiteral("store\na file.qsdb|-x|"));
        EXPECT_EQ(first.err, QString());
        EXPECT_EQ(QString::fromUtf8(testing_support::readFile(store.toStdString()).c_str()), defaults);
        // A store of the user's own stays as it is.
        testing_support::writeFile(store.toStdString(), "Languages=Rus\n");
        const Outcome again = run(launcher, {}, env);
        EXPECT_EQ(again.out, QStringLiteral("store\n|"));
        EXPECT_EQ(testing_support::readFile(store.toStdString()), "Languages=Rus\n");
        // A store that cannot be made: said on standard error, and the program starts all the same.
        QTemporaryDir locked;
        QFile(locked.path()).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), locked.filePath(QStringLiteral("config")));
        const Outcome refused = run(launcher, {}, env);
        QFile(locked.path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!QFileInfo::exists(locked.filePath(QStringLiteral("config")))) {  // root writes anywhere
            EXPECT_EQ(refused.out, QStringLiteral("none\n|"));
            EXPECT_TRUE(refused.err.contains(QLatin1String(program) + QStringLiteral(": the settings store could not be created")))
                << refused.err.toStdString();
        }
    }
    // The packaged launcher starts the packaged program, which finds the
    // store made for it (the program stopped again once it is there).
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString store = home.filePath(QStringLiteral("config/SoftWare/Quorvex System.conf"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(installed(QStringLiteral("usr/bin/QUORVEX_system")), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    for (int i = 0; i < 200 && !QFileInfo::exists(store); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(QFileInfo::exists(store));
    // Still running: the launcher handed over to the program.
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAllStandardError().toStdString();
    program.kill();
    program.waitForFinished(10000);
}

TEST_F(Package, PackagedProgramsFindTheirOwnLibraryAndTellTheVersion)
{
    // The programs as unpacked, away from the build tree: libQVX comes from the
    // package's own library folder.
    for (const char* program : {"libexec/quorvex/QUORVEX_system", "bin/QUORVEX_converter", "libexec/quorvex/Skorvel",
                                "bin/quorvex"}) {
        const Outcome ldd = run(QStringLiteral("ldd"), {installed(QStringLiteral("usr/") + QLatin1String(program))});
        ASSERT_EQ(ldd.exitCode, 0) << program;
        EXPECT_FALSE(ldd.out.contains(QLatin1String("not found"))) << program << "\n" << ldd.out.toStdString();
        if (ldd.out.contains(QLatin1String("libQVX")))
            EXPECT_TRUE(ldd.out.contains(QStringLiteral("libQVX.so.1 => ") + root)) << program << "\n"
                                                                                      << ldd.out.toStdString();
    }
    // The animation encoders are no library of the programs, nor the windows'
    // libraries of the tool: the unpacked tool loads the drawing commands'
    // module and the encoders' from the package's folder when it makes an animation.
    const Outcome tool = run(QStringLiteral("ldd"), {installed(QStringLiteral("usr/bin/quorvex"))});
    for (const char* library : {"libavcodec", "libavformat", "libgif", "libwebp", "libQt6Widgets", "libQt6Gui"})
        EXPECT_FALSE(tool.out.contains(QLatin1String(library))) << library << "\n" << tool.out.toStdString();
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("wave.txt"));
    testing_support::writeFile(input.toStdString(), "wave\r\n0\r\n1\r\n0.5\r\n-1\r\n0\r\n");
    const QString webm = dir.filePath(QStringLiteral("wave.webm"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    const Outcome animated = run(installed(QStringLiteral("usr/bin/quorvex")),
                                 {QStringLiteral("render"), input, QStringLiteral("--animate"), QStringLiteral("--out"), webm,
                                  QStringLiteral("--size"), QStringLiteral("64x48"), QStringLiteral("--seconds"),
                                  QStringLiteral("1"), QStringLiteral("--fps"), QStringLiteral("5")},
                                 env);
    EXPECT_EQ(animated.exitCode, 0) << animated.err.toStdString();
    EXPECT_EQ(testing_support::readFile(webm.toStdString()).substr(0, 4), "\x1a\x45\xdf\xa3") << "a WebM (Matroska) file";

    const Outcome version = run(installed(QStringLiteral("usr/bin/quorvex")), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, QStringLiteral("quorvex " QUORVEX_VERSION "\n"));
    EXPECT_EQ(version.err, QString());
}

}  // namespace
