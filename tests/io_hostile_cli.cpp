// The command-line tool on every hostile file, under a limit of its address
// space: it prints the table's summary or a message and exits, never crashes.
#include "hostile_files.h"
#include "test_support.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The address sanitizer reserves terabytes of address space at start, so a
// sanitized tool cannot run under an address-space limit: there the limit is
// the sanitizer's own (a larger allocation fails, a larger resident size,
// its own bookkeeping included, ends the process).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVX_TEST_ADDRESS_SANITIZER 1
#endif
#if __has_feature(thread_sanitizer)
#define QVX_TEST_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(QVX_TEST_ADDRESS_SANITIZER)
constexpr const char* kLimitedInfo = "ASAN_OPTIONS=\"$ASAN_OPTIONS:allocator_may_return_null=1:"
                                     "max_allocation_size_mb=600:hard_rss_limit_mb=1200\" exec \"$0\" info \"$1\"";
#elif defined(QVX_TEST_THREAD_SANITIZER)
// The thread sanitizer keeps shadow memory beside every byte: its tool gets a
// larger bound of its own (the address sanitizer's run keeps the tight one).
constexpr const char* kLimitedInfo = "TSAN_OPTIONS=\"$TSAN_OPTIONS:allocator_may_return_null=1:"
                                     "max_allocation_size_mb=600:memory_limit_mb=4000\" exec \"$0\" info \"$1\"";
#else
constexpr const char* kLimitedInfo = "ulimit -v 614400 && exec \"$0\" info \"$1\"";
#endif

TEST(HostileCli, InfoOnEveryHostileFileSummarisesOrRefusesUnderAMemoryLimit)
{
    const QDir folder(QString::fromStdString(testing_support::fixture("hostile")));
    const QStringList files = folder.entryList(QDir::Files, QDir::Name).filter(QRegularExpression("\\.(xlsx|xls|ods|qsdb|txt)$"));
    ASSERT_GE(files.size(), 18);
    for (const QString& name : files) {
        const std::string file = folder.filePath(name).toStdString();
        // 600 MB of address space: a reader that tried to hold what such a
        // file announces would fail to allocate, or be killed.
        const testing_support::ProcessResult r = testing_support::run(
            "/bin/sh", {"-c", kLimitedInfo, QUORVEX_CLI, file});
        SCOPED_TRACE(name.toStdString() + ": " + r.err);
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode;
        if (r.exitCode == 0) {
            EXPECT_NE(r.out.find("columns: "), std::string::npos);
            EXPECT_TRUE(r.err.empty());
        } else {
            EXPECT_EQ(r.err.rfind("quorvex: Cannot read", 0), 0u);
        }
        EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos);
        EXPECT_EQ(r.err.find("out of memory"), std::string::npos);
    }
}

// The same for the hostile files made on demand (tests/hostile_files.h).
TEST(HostileCli, InfoOnEveryGeneratedHostileFileSummarisesOrRefusesUnderAMemoryLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const hostile::File& f : hostile::files()) {
        const std::string file = dir.filePath(QString::fromStdString(f.name)).toStdString();
        hostile::write(f, file);
        const testing_support::ProcessResult r = testing_support::run(
            "/bin/sh", {"-c", kLimitedInfo, QUORVEX_CLI, file});
        SCOPED_TRACE(f.name + " (" + f.what + "): " + r.err);
        EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode;
        if (r.exitCode == 0) {
            EXPECT_NE(r.out.find("columns: "), std::string::npos);
            EXPECT_TRUE(r.err.empty());
        } else {
            EXPECT_EQ(r.err.rfind("quorvex: ", 0), 0u);
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
        }
        EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos);
        EXPECT_EQ(r.err.find("out of memory"), std::string::npos);
        QFile::remove(QString::fromStdString(file));
    }
}

}  // namespace
