// Helpers shared by the tests: fixture paths, temporary folders, running the CLI.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace testing_support {

// Path of a file under the reference fixtures folder.
std::string fixture(const std::string& relative);
// Path of a file under the project's source tree.
std::string source(const std::string& relative);

// Reads a whole file as bytes.
std::string readFile(const std::string& path);
// Writes bytes to a file, creating folders.
void writeFile(const std::string& path, const std::string& bytes);

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};
// Runs a program with arguments, no shell, waits for it.
ProcessResult run(const std::string& program, const std::vector<std::string>& args);

#ifdef QUORVEX_CLI
// The command-line tool a test drives with programs of its own (QProcess):
// the one built beside it, or the one QVX_TEST_CLI names (the thread-sanitized
// build's, whose runtime cannot run such a test itself).
inline QString cliPath()
{
    const QByteArray chosen = qgetenv("QVX_TEST_CLI");
    return chosen.isEmpty() ? QStringLiteral(QUORVEX_CLI) : QString::fromLocal8Bit(chosen);
}
#endif

// Splits text into lines at CR LF, CR or LF (no empty last line for a final break).
std::vector<std::string> splitLines(const std::string& text);
// Splits a line at TAB.
std::vector<std::string> splitTabs(const std::string& line);

}  // namespace testing_support
