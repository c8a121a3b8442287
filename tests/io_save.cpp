// SaveFile and every writer on it, on a small file system that really fills
// up (a tmpfs mounted in a mount namespace of this test's own, so it goes
// with the process): at several levels of free space each save reports the
// file and "No space left on device", leaves the old file byte for byte and
// no temporary file; with room the same save succeeds.
#include "io/loaders.h"
#include "io/project.h"
#include "io/savefile.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

using testing_support::readFile;
using testing_support::writeFile;

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

std::string errorOf(const std::function<void()>& save)
{
    try {
        save();
    } catch (const io::IoError& e) {
        return e.what();
    }
    return {};
}

TEST(SaveFile, WritesCommitsAndKeepsThePermissionsOfTheFileReplaced)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("a.bin");
    io::saveFile(name, std::string("x\0y", 3));
    EXPECT_EQ(readFile(name.toStdString()), std::string("x\0y", 3));
    ASSERT_EQ(::chmod(QFile::encodeName(name).constData(), 0640), 0);
    io::saveFile(name, "BOM", "-text");
    EXPECT_EQ(readFile(name.toStdString()), "BOM-text");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A link is followed: the file it points to gets the new bytes.
    const QString link = dir.filePath("link.bin");
    ASSERT_TRUE(QFile::link(name, link));
    io::saveFile(link, "through the link");
    EXPECT_EQ(readFile(name.toStdString()), "through the link");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(entries(dir.path()), (QStringList{"a.bin", "link.bin"}));
}

TEST(SaveFile, WithoutCommitNothingChangesAndNothingStays)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("kept.txt");
    writeFile(name.toStdString(), "old");
    {
        io::SaveFile file(name);
        file.write("new bytes");
        EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(file.temporaryPath().c_str())));
    }
    EXPECT_EQ(readFile(name.toStdString()), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{"kept.txt"});
    // A folder in the way, a missing folder: refused before anything is written.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_NE(errorOf([&] { io::saveFile(dir.filePath("taken"), "x"); }).find("Is a directory"), std::string::npos);
    const std::string missing = errorOf([&] { io::saveFile(dir.filePath("no/such/f"), "x"); });
    EXPECT_EQ(missing, "cannot write " + dir.filePath("no/such/f").toStdString() + ": No such file or directory");
    EXPECT_EQ(entries(dir.path()), (QStringList{"kept.txt", "taken"}));
}

// A link whose file does not exist yet: the file is made where the link
// points and the link stays a link, through chains of links too; links that
// go round are refused, leaving nothing.
TEST(SaveFile, ADanglingLinkGetsItsFileMadeAndStaysALink)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, what it points to
        const char* saved;   // the name saved as
        const char* made;    // the file that gets the bytes, or null when refused
        const char* reason;  // of a refusal
    };
    const std::string absolute = dir.filePath("sub/absolute.bin").toStdString();
    const Case cases[] = {
        {"relative", {{"rel.lnk", "sub/relative.bin"}}, "rel.lnk", "sub/relative.bin", nullptr},
        {"absolute", {{"abs.lnk", absolute}}, "abs.lnk", "sub/absolute.bin", nullptr},
        {"a link in a folder, relative to it", {{"sub/inner.lnk", "../inner.bin"}}, "sub/inner.lnk", "inner.bin", nullptr},
        {"a chain", {{"one.lnk", "two.lnk"}, {"two.lnk", "sub/chained.bin"}}, "one.lnk", "sub/chained.bin", nullptr},
        {"into a missing folder", {{"nofolder.lnk", "missing/x.bin"}}, "nofolder.lnk", nullptr,
         "No such file or directory"},
        {"a loop", {{"loop1.lnk", "loop2.lnk"}, {"loop2.lnk", "loop1.lnk"}}, "loop1.lnk", nullptr,
         "Too many levels of symbolic links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [name, to] : c.links)
            ASSERT_EQ(::symlink(to.c_str(), dir.filePath(QString::fromStdString(name)).toLocal8Bit().constData()), 0);
        const QStringList before = entries(dir.path()) + entries(dir.filePath("sub"));
        const QString saved = dir.filePath(QString::fromLatin1(c.saved));
        const std::string error = errorOf([&] { io::saveFile(saved, "new bytes"); });
        for (const auto& [name, to] : c.links)
            EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromStdString(name))).isSymLink()) << name;
        if (c.made) {
            EXPECT_EQ(error, "") << error;
            EXPECT_EQ(readFile(dir.filePath(QString::fromLatin1(c.made)).toStdString()), "new bytes");
            EXPECT_EQ(readFile(saved.toStdString()), "new bytes");
            // Again, now that the file exists: replaced in place.
            io::saveFile(saved, "newer");
            EXPECT_EQ(readFile(dir.filePath(QString::fromLatin1(c.made)).toStdString()), "newer");
            EXPECT_EQ((entries(dir.path()) + entries(dir.filePath("sub"))).size(), before.size() + 1);
        } else {
            EXPECT_EQ(error, "cannot write " + saved.toStdString() + ": " + c.reason);
            EXPECT_EQ(entries(dir.path()) + entries(dir.filePath("sub")), before);
        }
    }
    // A workbook too (its library writes a scratch file beside the target).
    ASSERT_EQ(::symlink("sub/book.xlsx", dir.filePath("book.xlsx").toLocal8Bit().constData()), 0);
    io::DataTable table;
    table.setRowCount(2);
    table.setCell(0, 0, "h");
    table.setCell(0, 1, "1");
    io::ExportWorkbook(table, dir.filePath("book.xlsx"));
    EXPECT_TRUE(QFileInfo(dir.filePath("book.xlsx")).isSymLink());
    io::DataTable back;
    io::ImportWorkbook(back, dir.filePath("sub/book.xlsx"));
    EXPECT_EQ(back.cell(0, 1), "1");
}

// A signal that ends the process in the middle of a save (Ctrl+C, a logout,
// a kill) leaves the old file as it was and no temporary file: in a child
// process that saves and is sent the signal before the commit. A program
// that ignores the signal goes on and saves.
TEST(SaveFile, ASignalEndingTheProcessMidSaveLeavesTheOldFileAndNoTemporary)
{
    struct Saver {
        const char* what;
        std::function<void(const QString&)> begin;  // starts a save and leaves it open
    };
    const Saver savers[] = {
        {"SaveFile", [](const QString& target) {
             auto* file = new io::SaveFile(target);
             file->write(std::string(1 << 20, 'n'));
         }},
        {"ScratchFile", [](const QString& target) {
             auto* scratch = new io::ScratchFile(target);
             writeFile(scratch->path(), std::string(1 << 20, 'n'));
         }},
    };
    for (const Saver& saver : savers)
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(saver.what) + ", signal " + std::to_string(signal));
            QTemporaryDir dir;
            const QString target = dir.filePath("kept.txt");
            writeFile(target.toStdString(), "old");
            const pid_t pid = ::fork();
            if (pid == 0) {
                saver.begin(target);
                ::raise(signal);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
            EXPECT_EQ(readFile(target.toStdString()), "old");
            EXPECT_EQ(entries(dir.path()), QStringList{"kept.txt"});
        }
    // Ignored: the process goes on, and its save commits.
    QTemporaryDir dir;
    const QString target = dir.filePath("kept.txt");
    writeFile(target.toStdString(), "old");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGINT, SIG_IGN);
        io::SaveFile file(target);
        file.write("new");
        ::raise(SIGINT);
        file.commit();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFile(target.toStdString()), "new");
    EXPECT_EQ(entries(dir.path()), QStringList{"kept.txt"});
}

// The address space this process holds now, in bytes.
long long addressSpace()
{
    long long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return pages * ::sysconf(_SC_PAGESIZE);
}

// Runs save in a child process allowed `headroom` bytes of address space above
// what it holds when it starts; its exit code: 0 saved, 2 out of memory, 3
// another error.
int saveUnderMemoryLimit(const std::function<void()>& save, long long headroom)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(addressSpace() + headroom);
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(4);
        try {
            save();
        } catch (const std::bad_alloc&) {
            ::_exit(2);
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(Savers, ATextSharedByManyCellsSavesInTheTablesMemory)
{
    // 160 cells referencing one text of 1 MiB hold 1 MiB in the table and
    // make a file of 160 MiB: the writers must stream it, never hold it. The
    // limit leaves room for the table, the writer's buffer and a cell's copies.
    const std::size_t textBytes = std::size_t{1} << 20;
    const int cells = 160;
    struct Writer {
        const char* name;
        std::function<void(const io::DataTable&, const QString&)> save;
        std::function<std::vector<std::string>(const io::DataTable&)> header;  // lines before the cells
    };
    const Writer writers[] = {
        {"table.qsdb", [](const io::DataTable& t, const QString& f) { io::SaveDataBaseFile(t, f); },
         [](const io::DataTable& t) {
             return std::vector<std::string>{std::to_string(t.colCount()), std::to_string(t.rowCount())};
         }},
        {"project.qsp", [](const io::DataTable& t, const QString& f) { io::WriteProjectFile(t, {}, f); },
         [](const io::DataTable& t) {
             std::vector<std::string> lines;
             for (const QString& line : io::projectHeaderLines(t, {}))
                 lines.push_back(line.toStdString());
             return lines;
         }},
    };
    for (const bool cyrillic : {false, true}) {
        io::DataTable table;
        table.setRowCount(cells + 1);
        table.setCell(0, 0, cyrillic ? "Ток" : "value");
        const std::string text(textBytes, '7');
        const io::DataTable::SharedText shared = table.shareText(text);
        for (int r = 1; r <= cells; ++r)
            table.setSharedCell(0, r, shared);
        for (const Writer& w : writers) {
            SCOPED_TRACE(std::string(w.name) + (cyrillic ? " cyrillic" : ""));
            QTemporaryDir dir;
            const QString target = dir.filePath(QString::fromLatin1(w.name));
            ASSERT_EQ(saveUnderMemoryLimit([&] { w.save(table, target); }, 48LL << 20), 0);
            std::string expected = cyrillic ? "\xEF\xBB\xBF" : "";
            for (const std::string& line : w.header(table))
                expected += line + "\r\n";
            expected += std::string(table.cell(0, 0)) + "\r\n";
            for (int r = 1; r <= cells; ++r)
                expected += text + "\r\n";
            const std::string bytes = readFile(target.toStdString());
            EXPECT_EQ(bytes.size(), expected.size());
            EXPECT_TRUE(bytes == expected);  // 160 MiB: compared, not printed
        }
    }
}

// A private tmpfs of `bytes` at `folder`; false when this process may not
// mount (not root, or no mount namespaces).
bool mountSmallDisk(const QString& folder, long long bytes, std::string& why)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        why = std::string("no mount namespace: ") + std::strerror(errno);
        return false;
    }
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = std::string("cannot make the mounts private: ") + std::strerror(errno);
        return false;
    }
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.c_str()) != 0) {
        why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        return false;
    }
    return true;
}

long long freeBytes(const QString& folder)
{
    struct statvfs s {};
    ::statvfs(QFile::encodeName(folder).constData(), &s);
    return static_cast<long long>(s.f_bavail) * static_cast<long long>(s.f_frsize);
}

// Leaves `free` bytes of room on the disk with a filler file.
void fillUpTo(const QString& folder, long long free)
{
    const QString filler = folder + "/filler";
    QFile::remove(filler);
    const long long size = freeBytes(folder) - free;
    std::string zeros(static_cast<std::size_t>(std::max(0LL, size)), '\0');
    writeFile(filler.toStdString(), zeros);
}

class FullDisk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        disk_ = new QTemporaryDir;
        mounted_ = mountSmallDisk(disk_->path(), 16LL << 20, why_);
    }
    static void TearDownTestSuite()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(disk_->path()).constData(), MNT_DETACH);
        delete disk_;
    }
    void SetUp() override
    {
        if (!mounted_)
            GTEST_SKIP() << why_;
        for (const QString& e : entries(disk_->path()))
            QFile::remove(disk_->path() + "/" + e);
    }
    static QString path(const QString& name) { return disk_->path() + "/" + name; }

    static QTemporaryDir* disk_;
    static bool mounted_;
    static std::string why_;
};
QTemporaryDir* FullDisk::disk_ = nullptr;
bool FullDisk::mounted_ = false;
std::string FullDisk::why_;

// A table of 40,000 distinct numbers: hundreds of kilobytes in every format.
io::DataTable bigTable()
{
    io::DataTable t;
    t.setColCount(2);
    t.setRowCount(40001);
    t.setCell(0, 0, "Время");
    t.setCell(1, 0, "value");
    for (int r = 1; r <= 40000; ++r) {
        t.setCell(0, r, std::to_string(r * 7919 % 100003) + "," + std::to_string(r % 89));
        t.setCell(1, r, std::to_string(r));
    }
    return t;
}

TEST_F(FullDisk, EveryWriterReportsAFullDiskAndKeepsTheOldFile)
{
    const io::DataTable table = bigTable();
    QStringList lines;
    for (int r = 0; r < 40000; ++r)
        lines << QString::number(r * 31337 % 1000003);
    io::ProjectState state;
    struct Writer {
        const char* name;
        std::function<void(const QString&)> save;
    };
    const Writer writers[] = {
        {"table.qsdb", [&](const QString& f) { io::SaveDataBaseFile(table, f); }},
        {"table.xls", [&](const QString& f) { io::ExportWorkbook(table, f); }},
        {"table.xlsx", [&](const QString& f) { io::ExportWorkbook(table, f); }},
        {"lines.txt", [&](const QString& f) { io::writeLines(lines, f); }},
        {"project.qsp", [&](const QString& f) { io::WriteProjectFile(table, state, f); }},
    };
    const std::string old = "the old file\r\n";
    // What the savers put on stderr, the library's report of the full disk
    // included, goes to a file here: none of it may reach the user, and stderr
    // must go where it went before once they are done.
    QTemporaryDir outside;
    const std::string captured = outside.filePath("stderr").toStdString();
    std::fflush(stderr);
    const int realStderr = ::dup(STDERR_FILENO);
    const int capture = ::open(captured.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(capture, 0);
    ASSERT_GE(::dup2(capture, STDERR_FILENO), 0);
    ::close(capture);
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        const QString target = path(QString::fromLatin1(w.name));
        // No room at all, a few pages, a fair part of what the save needs.
        for (long long room : {0LL, 8LL << 10, 64LL << 10, 160LL << 10}) {
            SCOPED_TRACE(room);
            QFile::remove(path("filler"));
            writeFile(target.toStdString(), old);
            fillUpTo(disk_->path(), room);
            const std::string error = errorOf([&] { w.save(target); });
            EXPECT_NE(error.find(target.toStdString()), std::string::npos) << error;
            EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
            EXPECT_EQ(readFile(target.toStdString()), old);
            EXPECT_EQ(entries(disk_->path()), (QStringList{"filler", QString::fromLatin1(w.name)}));
        }
        // With room the same save goes through.
        QFile::remove(path("filler"));
        EXPECT_EQ(errorOf([&] { w.save(target); }), "");
        EXPECT_NE(readFile(target.toStdString()), old);
        EXPECT_EQ(entries(disk_->path()), QStringList{QString::fromLatin1(w.name)});
        QFile::remove(target);
    }
    std::fputs("after the saves\n", stderr);
    std::fflush(stderr);
    ::dup2(realStderr, STDERR_FILENO);
    ::close(realStderr);
    EXPECT_EQ(readFile(captured), "after the saves\n");
}

}  // namespace
