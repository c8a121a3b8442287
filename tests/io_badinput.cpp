// Truncated and random bytes for every text-based reader: each either reads
// the file or raises IoError; nothing else escapes and nothing crashes.
#include "io/ioerror.h"
#include "io/loaders.h"
#include "io/project.h"
#include "test_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using testing_support::writeFile;

struct Reader {
    const char* name;
    const char* fileName;
    std::function<void(const QString&)> read;
};

// Reads a project the way the window's rebuild does: the table, then every
// settings line in order, stopping at the first error.
void readWholeProject(const QString& fileName)
{
    const io::ProjectLines p = io::ProjectLines::read(fileName);
    io::DataTable t;
    p.loadTable(t);
    for (int i = io::projectline::FirstGraphRecord; i < io::projectline::FirstCell; ++i) {
        (void)p.lineText(i);
        (void)p.lineInt(i);
    }
}

std::vector<Reader> readers()
{
    return {
        {"text file", "x.txt", [](const QString& f) { io::DataTable t; io::LoadTextFile(t, f); }},
        {"data base", "x.qsdb", [](const QString& f) { io::DataTable t; io::LoadDataBaseFile(t, f); }},
        {"project", "x.qsp", readWholeProject},
        {"lines", "x.lines", [](const QString& f) { (void)io::readLines(f); }},
    };
}

// Returns "ok", "error" or a description of what else happened.
std::string outcome(const Reader& r, const QString& file)
{
    try {
        r.read(file);
        return "ok";
    } catch (const io::IoError&) {
        return "error";
    } catch (const std::exception& e) {
        return std::string("other exception: ") + e.what();
    } catch (...) {
        return "unknown exception";
    }
}

std::string validProject()
{
    std::string s = "2\r\n4\r\n0\r\n2\r\n1\r\n7\r\n";
    for (int i = 6; i < 33; ++i)
        s += "-1\r\n";
    return s + "t\r\n0\r\n0.5\r\nНапряжение\r\n1,5\r\n";
}

TEST(BadInput, EveryTruncationOfAValidFileReadsOrRaises)
{
    QTemporaryDir dir;
    const std::string samples[] = {
        validProject(),
        "\xEF\xBB\xBF" "2\r\n4\r\nt\r\n0\r\n0,5\r\nU\r\n1,5\r\n",
        std::string("\xFF\xFE" "2\0\r\0\n\0" "4\0\r\0\n\0\x1F\x04\r\0\n\0", 20),
    };
    for (const Reader& r : readers()) {
        const QString file = dir.filePath(r.fileName);
        for (const std::string& sample : samples)
            for (std::size_t n = 0; n <= sample.size(); ++n) {
                writeFile(file.toStdString(), sample.substr(0, n));
                const std::string o = outcome(r, file);
                EXPECT_TRUE(o == "ok" || o == "error") << r.name << ", " << n << " bytes: " << o;
            }
    }
}

TEST(BadInput, RandomBytesReadOrRaise)
{
    QTemporaryDir dir;
    std::mt19937 random(20240601);
    int errors = 0;
    for (int round = 0; round < 60; ++round) {
        const std::size_t size = round < 20 ? static_cast<std::size_t>(round) : random() % 5000;
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xFF);
        if (round % 3 == 0 && size > 4) { // plausible start, garbage after
            bytes.replace(0, 4, "3\r\n9");
        }
        for (const Reader& r : readers()) {
            const QString file = dir.filePath(r.fileName);
            writeFile(file.toStdString(), bytes);
            const std::string o = outcome(r, file);
            EXPECT_TRUE(o == "ok" || o == "error") << r.name << ", round " << round << ": " << o;
            errors += o == "error";
        }
    }
    EXPECT_GT(errors, 0); // the size lines of random files are mostly not numbers
}

TEST(BadInput, ALineTooLongForACellRaises)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("long.qsdb").toStdString();
    writeFile(file, "1\r\n1\r\n" + std::string(io::DataTable::kMaxCellBytes + 1, '7'));
    const Reader data = readers()[1];
    EXPECT_EQ(outcome(data, QString::fromStdString(file)), "error");
    const std::string txt = dir.filePath("long.txt").toStdString();
    writeFile(txt, "h\r\n" + std::string(io::DataTable::kMaxCellBytes + 1, 'x'));
    EXPECT_EQ(outcome(readers()[0], QString::fromStdString(txt)), "error");
}

// What a user reads of an error: running out of memory in words, never the
// library's type name; every other error by its own message.
TEST(ErrorText, OutOfMemoryIsSaidInWords)
{
    const std::string words = "Not enough memory to finish the command.";
    EXPECT_EQ(io::errorText(std::bad_alloc()), words);
    EXPECT_EQ(io::errorText(std::bad_array_new_length()), words);
    EXPECT_EQ(io::errorText(std::length_error("vector::_M_realloc_insert")), words);
    EXPECT_EQ(io::errorText(io::IoError("a.qsdb: line 3 is not a whole number")), "a.qsdb: line 3 is not a whole number");
    EXPECT_EQ(io::errorText(std::runtime_error("other")), "other");
}

}  // namespace
