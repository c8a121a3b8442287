// quorvex info on files whose reads fail as a disk with a bad sector does
// (EIO, from a preloaded shim, tests/fault/fault_shim.c), at the first read
// and in the middle: every kind says it cannot read the file and why, never
// that the file is damaged, cut short or empty.
#include "io_workbook_support.h"
#include "test_support.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::writeFile;

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

CliRun run(const QStringList& args, const QString& readPath = {}, long long readAfter = -1)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (readAfter >= 0) {
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QVX_FAULT_SHIM));
        env.insert(QStringLiteral("QVX_FAULT_READ_PATH"), readPath);
        env.insert(QStringLiteral("QVX_FAULT_READ_AFTER"), QString::number(readAfter));
    }
    process.setProcessEnvironment(env);
    process.start(testing_support::cliPath(), args);
    process.waitForFinished(120000);
    CliRun r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

TEST(ReadFaults, AReadErrorIsSaidAsOneInEveryKind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Distinct values, so that the packed kinds are not tiny.
    std::string table = "signal,count\r\n";
    for (int i = 0; i < 30000; ++i)
        table += std::to_string(i * 7919 % 100003) + "," + std::to_string(i % 97) + "\r\n";
    const QString text = dir.filePath("input.txt");
    writeFile(text.toStdString(), table);
    writeFile(dir.filePath("input.csv").toStdString(), table);
    std::string project = "2\r\n30001\r\n";
    for (int i = 2; i < 33; ++i)
        project += "-1\r\n";
    std::string column0 = "signal\r\n", column1 = "count\r\n";
    for (int i = 0; i < 30000; ++i) {
        column0 += std::to_string(i * 7919 % 100003) + "\r\n";
        column1 += std::to_string(i % 97) + "\r\n";
    }
    writeFile(dir.filePath("input.qsp").toStdString(), project + column0 + column1);
    for (const char* kind : {"qsdb", "xls", "xlsx"}) {
        const CliRun made = run({"convert", text, dir.filePath(QStringLiteral("input.") + kind)});
        ASSERT_EQ(made.exitCode, 0) << kind << ": " << made.err;
    }
    std::string cells;
    for (int i = 0; i < 20000; ++i)
        cells += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"" + std::to_string(i * 7919 % 100003)
               + "\"/></table:table-row>";
    writeFile(dir.filePath("input.ods").toStdString(),
              wbtest::makeOds("<table:table table:name=\"S\">" + cells + "</table:table>"));

    for (const char* kind : {"txt", "csv", "qsdb", "qsp", "xls", "xlsx", "ods"}) {
        const QString file = dir.filePath(QStringLiteral("input.") + kind);
        const long long size = QFileInfo(file).size();
        ASSERT_GT(size, 20000) << kind;
        const CliRun whole = run({"info", file});
        ASSERT_EQ(whole.exitCode, 0) << kind << ": " << whole.err;
        for (const long long after : {0LL, size / 2}) {
            SCOPED_TRACE(std::string(kind) + ", reads fail after " + std::to_string(after) + " bytes");
            const CliRun r = run({"info", file}, QStringLiteral("input."), after);
            EXPECT_EQ(r.exitCode, 1) << r.err;
            EXPECT_NE(r.err.find("Input/output error"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(file.toStdString()), std::string::npos) << r.err;
            for (const char* untrue : {"damaged", "cut short", "empty", "no data", "ends too early"})
                EXPECT_EQ(r.err.find(untrue), std::string::npos) << r.err;
        }
    }
}

}  // namespace
