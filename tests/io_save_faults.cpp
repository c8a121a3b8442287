// quorvex convert on a file system that fills up, or fails to sync, close or
// rename, at several points of the save (a preloaded shim makes the faults,
// tests/fault/fault_shim.c): for every target kind the error is reported with
// the file's name and the reason, the old file stays byte for byte and no
// temporary file is left beside it.
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using testing_support::readFile;
using testing_support::writeFile;

struct CliRun {
    int exitCode = -1;
    std::string err;
};

CliRun convert(const QString& in, const QString& out, const QStringList& faults = {}, bool preload = true,
               rlim_t fileSizeLimit = RLIM_INFINITY)
{
    QProcess process;
    // A file size limit (ulimit -f) of the kind a shell gives.
    if (fileSizeLimit != RLIM_INFINITY)
        process.setChildProcessModifier([fileSizeLimit] {
            const struct rlimit limit {fileSizeLimit, fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (preload) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QVX_FAULT_SHIM));
        // Every file written in the target's folder, whatever its name.
        env.insert(QStringLiteral("QVX_FAULT_PATH"), out.section('/', 0, -2));
    }
    for (const QString& f : faults)
        env.insert(f.section('=', 0, 0), f.section('=', 1));
    process.setProcessEnvironment(env);
    process.start(testing_support::cliPath(), {QStringLiteral("convert"), in, out});
    process.waitForFinished(120000);
    CliRun r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.err = process.readAllStandardError().toStdString();
    return r;
}

std::string dumpOf(const QString& file)
{
    QProcess process;
    process.start(testing_support::cliPath(), {QStringLiteral("dump"), file});
    process.waitForFinished(60000);
    return process.readAllStandardOutput().toStdString();
}

// Every name in the folder, hidden ones included.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class SaveFaults : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath("work"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("reference"));
        // Big enough that every kind takes many writes; distinct values so the
        // workbook's zip cannot shrink them away.
        std::string table = "signal\r\n";
        for (int i = 0; i < 30000; ++i)
            table += std::to_string(i * 7919 % 100003) + "," + std::to_string(i % 97) + "\r\n";
        input = dir.filePath("input.txt");
        writeFile(input.toStdString(), table);
        oldInput = dir.filePath("old.txt");
        writeFile(oldInput.toStdString(), "old\r\n1\r\n2\r\n");
    }

    QTemporaryDir dir;
    QString input;
    QString oldInput;
};

TEST_P(SaveFaults, EveryFaultIsReportedAndKeepsTheOldFileWithNoTemporaryFile)
{
    const QString name = QStringLiteral("out.") + QString::fromLatin1(GetParam());
    const QString reference = dir.filePath("reference/" + name);
    const QString target = dir.filePath("work/" + name);

    const CliRun made = convert(input, reference, {}, false);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const long long size = static_cast<long long>(readFile(reference.toStdString()).size());
    ASSERT_GT(size, 100000);
    ASSERT_EQ(convert(oldInput, target, {}, false).exitCode, 0);
    const std::string old = readFile(target.toStdString());

    struct Fault {
        QString env;
        const char* reason;
    };
    std::vector<Fault> faults;
    const char* full = "No space left on device";
    const char* io = "Input/output error";
    // The disk fills before the first byte, after one, half way, one byte short.
    for (long long limit : {0LL, 1LL, size / 2, size - 1})
        faults.push_back({"QVX_FAULT_WRITE_LIMIT=" + QString::number(limit), full});
    // A workbook is made once by the library, then written as the target: a
    // disk that fills during the second writing.
    if (name.endsWith(".xlsx"))
        faults.push_back({"QVX_FAULT_WRITE_LIMIT=" + QString::number(size + size / 2), full});
    faults.push_back({"QVX_FAULT_FSYNC=1", io});
    faults.push_back({"QVX_FAULT_CLOSE=1", io});
    faults.push_back({"QVX_FAULT_RENAME=1", io});

    for (const Fault& f : faults) {
        SCOPED_TRACE(f.env.toStdString());
        const CliRun r = convert(input, target, {f.env});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(target.toStdString()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(f.reason), std::string::npos) << r.err;
        // One message in words: for a workbook exactly the file and the
        // system's reason, whichever step failed, and none of the library's
        // own lines.
        if (!name.endsWith(".qsdb"))
            EXPECT_EQ(r.err, "quorvex: Cannot save the workbook \"" + target.toStdString() + "\": " + f.reason + ".\n");
        EXPECT_EQ(r.err.find("[ERROR]"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(".:"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(readFile(target.toStdString()), old);
        EXPECT_EQ(entries(dir.filePath("work")), QStringList{name});
    }

    // A file size limit half way: the write past it fails (EFBIG), it does
    // not end the process with the temporary file left behind.
    {
        SCOPED_TRACE("file size limit");
        const CliRun r = convert(input, target, {}, false, static_cast<rlim_t>(size / 2));
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(target.toStdString()), std::string::npos) << r.err;
        // The library that makes a workbook writes its own scratch files and
        // does not see the failed writes there; reading the workbook back does.
        EXPECT_NE(r.err.find(name.endsWith(".xlsx") ? "cannot be read back" : "File too large"), std::string::npos)
            << r.err;
        EXPECT_EQ(readFile(target.toStdString()), old);
        EXPECT_EQ(entries(dir.filePath("work")), QStringList{name});
    }

    // The shim alone changes nothing: the save goes through and reads back.
    const CliRun ok = convert(input, target);
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(dumpOf(target), dumpOf(reference));
    EXPECT_EQ(entries(dir.filePath("work")), QStringList{name});
}

// Ctrl+C or a logout in the middle of a save: the shim sends the signal on
// a write after half the file was written. The tool ends by the signal, the
// old file stays and nothing of the save is left beside it.
TEST_P(SaveFaults, ASignalInTheMiddleOfTheSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const QString name = QStringLiteral("out.") + QString::fromLatin1(GetParam());
    const QString reference = dir.filePath("reference/" + name);
    const QString target = dir.filePath("work/" + name);
    ASSERT_EQ(convert(input, reference, {}, false).exitCode, 0);
    const long long size = static_cast<long long>(readFile(reference.toStdString()).size());
    ASSERT_EQ(convert(oldInput, target, {}, false).exitCode, 0);
    const std::string old = readFile(target.toStdString());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE("signal " + std::to_string(signal));
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QVX_FAULT_SHIM));
        env.insert(QStringLiteral("QVX_FAULT_PATH"), dir.filePath("work"));
        env.insert(QStringLiteral("QVX_FAULT_SIGNAL"), QString::number(signal));
        env.insert(QStringLiteral("QVX_FAULT_SIGNAL_AFTER"), QString::number(size / 2));
        process.setProcessEnvironment(env);
        process.start(testing_support::cliPath(), {QStringLiteral("convert"), input, target});
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << process.readAllStandardError().toStdString();
        EXPECT_TRUE(readFile(target.toStdString()) == old);
        EXPECT_EQ(entries(dir.filePath("work")), QStringList{name});
    }
}

// A data base of many blocks is made a round of blocks at a time while the
// round before is written, with early writeback every few megabytes: a disk
// that fills in a later round, after such a writeback, or a size limit there
// stops the save with the old file as it was and no temporary file.
TEST_F(SaveFaults, ALargeDataBaseFailingInALaterRoundKeepsTheOldFile)
{
    std::string table = "a\r\n";
    for (long long i = 0; i < 1200000; ++i)
        table += std::to_string(i * 7919 % 1000003) + "." + std::to_string(i % 9973) + "\r\n";
    writeFile(input.toStdString(), table);
    const QString reference = dir.filePath("reference/big.qsdb");
    const QString target = dir.filePath("work/big.qsdb");
    ASSERT_EQ(convert(input, reference, {}, false).exitCode, 0);
    const long long size = static_cast<long long>(readFile(reference.toStdString()).size());
    ASSERT_GT(size, 12LL << 20);
    ASSERT_EQ(convert(oldInput, target, {}, false).exitCode, 0);
    const std::string old = readFile(target.toStdString());
    const char* full = "No space left on device";
    for (const long long at : {size / 3, (size * 3) / 4, size - 1}) {
        for (const bool sizeLimit : {false, true}) {
            SCOPED_TRACE((sizeLimit ? "size limit at " : "disk full at ") + std::to_string(at));
            const CliRun r = sizeLimit ? convert(input, target, {}, false, static_cast<rlim_t>(at))
                                       : convert(input, target, {"QVX_FAULT_WRITE_LIMIT=" + QString::number(at)});
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find(target.toStdString()), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(sizeLimit ? "File too large" : full), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_EQ(readFile(target.toStdString()), old);
            EXPECT_EQ(entries(dir.filePath("work")), QStringList{"big.qsdb"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, SaveFaults, ::testing::Values("qsdb", "xls", "xlsx"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

// quorvex render --animate on a file system that fills up or fails to sync,
// close or rename: every animation format is encoded in memory and written
// through the same checked save, so the error names the file and the reason,
// the old file stays byte for byte and nothing else is left in the folder.
class AnimationSaveFaults : public ::testing::TestWithParam<const char*> {};

TEST_P(AnimationSaveFaults, EveryFaultIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("work"));
    std::string column = "wave\r\n";
    for (int i = 0; i < 400; ++i)
        column += std::to_string(std::sin(i / 20.0) * (1 + i / 100.0)) + "\r\n";
    const QString input = dir.filePath("wave.txt");
    writeFile(input.toStdString(), column);
    const QString name = QStringLiteral("anim.") + QString::fromLatin1(GetParam());
    const QString reference = dir.filePath(name);
    const QString target = dir.filePath("work/" + name);
    writeFile(target.toStdString(), "old animation");

    auto render = [&](const QString& out, const QStringList& faults) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath("config"));
        if (!faults.isEmpty()) {
            env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QVX_FAULT_SHIM));
            env.insert(QStringLiteral("QVX_FAULT_PATH"), out.section('/', 0, -2));
        }
        for (const QString& f : faults)
            env.insert(f.section('=', 0, 0), f.section('=', 1));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORVEX_CLI),
                      {QStringLiteral("render"), input, QStringLiteral("--animate"), QStringLiteral("--out"), out,
                       QStringLiteral("--size"), QStringLiteral("320x200"), QStringLiteral("--seconds"),
                       QStringLiteral("2"), QStringLiteral("--method"), QStringLiteral("spline")});
        process.waitForFinished(120000);
        CliRun r;
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.err = process.readAllStandardError().toStdString();
        return r;
    };
    const CliRun made = render(reference, {});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const long long size = static_cast<long long>(readFile(reference.toStdString()).size());
    ASSERT_GT(size, 1000);

    const char* full = "No space left on device";
    const char* io = "Input/output error";
    struct Fault {
        QString env;
        const char* reason;
    };
    std::vector<Fault> faults;
    for (long long limit : {0LL, 1LL, size / 2, size - 1})
        faults.push_back({"QVX_FAULT_WRITE_LIMIT=" + QString::number(limit), full});
    faults.push_back({"QVX_FAULT_FSYNC=1", io});
    faults.push_back({"QVX_FAULT_CLOSE=1", io});
    faults.push_back({"QVX_FAULT_RENAME=1", io});
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.env.toStdString());
        const CliRun r = render(target, {f.env});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(r.err, "quorvex: Cannot write the animation " + target.toStdString() + ": " + f.reason + "\n");
        EXPECT_TRUE(readFile(target.toStdString()) == "old animation");
        EXPECT_EQ(entries(dir.filePath("work")), QStringList{name});
    }
    // The shim alone changes nothing: the same bytes as without it.
    const CliRun ok = render(target, {QStringLiteral("QVX_FAULT_FSYNC=0")});
    ASSERT_EQ(ok.exitCode, 0) << ok.err;
    EXPECT_EQ(entries(dir.filePath("work")), QStringList{name});
    EXPECT_EQ(readFile(target.toStdString()).size(), static_cast<std::size_t>(size));
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationSaveFaults, ::testing::Values("gif", "webp", "mp4", "webm"),
                         [](const auto& info) { return std::string(info.param); });
