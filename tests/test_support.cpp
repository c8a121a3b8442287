/*
 * Gives tests their file paths, whole-file reading and writing, child processes and text
 * splitting. The file helpers throw std::runtime_error when a file cannot be opened, while run()
 * reports trouble through its result. The helpers share no state.
 */
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

namespace testing_support {

std::string fixture(const std::string& relative)
{
    return std::string(QVX_FIXTURES_DIR) + "/" + relative;
}

std::string source(const std::string& relative)
{
    return std::string(QVX_SOURCE_DIR) + "/" + relative;
}

std::string readFile(const std::string& path)
{
    // Opened without the Text flag, so CR LF reaches the caller unchanged.
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path);
    return f.readAll().toStdString();
}

void writeFile(const std::string& path, const std::string& bytes)
{
    const QString name = QString::fromStdString(path);
    // Missing parent folders are created first, since opening a file does not create them.
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

ProcessResult run(const std::string& program, const std::vector<std::string>& args)
{
    QStringList list;
    for (const auto& a : args)
        list << QString::fromStdString(a);
    QProcess p;
    p.start(QString::fromStdString(program), list);
    ProcessResult r;
    // A program that does not start within 30 seconds yields the default result, with no
    // exception.
    if (!p.waitForStarted(30000))
        return r;
    // Closing the input lets a child that reads it see its end instead of waiting.
    p.closeWriteChannel();
    p.waitForFinished(300000);
    // A crash counts as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

// CR, LF and CR LF each end one line: "a\r\n\nb" gives "a", "" and "b". A final line break adds no
// empty line.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string current;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        lines.push_back(current);
    return lines;
}

std::vector<std::string> splitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::string current;
    for (char c : line) {
        if (c == '\t') {
            parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The last part is added even when empty, so "a\t" gives two parts and an empty line gives
    // one.
    parts.push_back(current);
    return parts;
}

}  // namespace testing_support
