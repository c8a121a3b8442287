// quorvex render through its binary, every view into every format: the
// command-line group, so that the sanitized build runs the whole drawing
// road (the views' code offscreen, the picture writers) under its checks.
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_support::readFile;

// Width and height from a PNG's header chunk.
std::pair<unsigned, unsigned> pngSize(const std::string& bytes)
{
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto be = [&](std::size_t at) {
        return (unsigned(uint8_t(bytes[at])) << 24) | (unsigned(uint8_t(bytes[at + 1])) << 16) |
               (unsigned(uint8_t(bytes[at + 2])) << 8) | unsigned(uint8_t(bytes[at + 3]));
    };
    return {be(16), be(20)};
}

}  // namespace

TEST(CliRender, EveryViewIntoEveryFormat)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string table = "2\r\n60\r\nwave\r\n";
    for (int i = 0; i < 59; ++i)
        table += std::to_string(std::sin(i / 9.0)) + "\r\n";
    table += "ramp\r\n";
    for (int i = 0; i < 59; ++i)
        table += std::to_string(i * 0.5) + "\r\n";
    const std::string input = dir.filePath("t.qsdb").toStdString();
    testing_support::writeFile(input, table);
    const std::string config = "XDG_CONFIG_HOME=" + dir.filePath("config").toStdString();
    struct Case {
        const char* view;
        const char* method;
        const char* extension;
    };
    const Case cases[] = {
        {"graph", "none", "png"}, {"graph", "lsm", "svg"},      {"phase", "spline", "pdf"},
        {"pseudo", "lsm", "bmp"}, {"five", "spline", "png"},    {"five", "none", "svg"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.view) + " " + k.extension);
        const std::string out = dir.filePath(QString("%1-%2.%3").arg(k.view, k.method, k.extension)).toStdString();
        const auto r = testing_support::run(
            "/usr/bin/env", {config, QUORVEX_CLI, "render", input, "--out", out, "--view", k.view, "--method",
                             k.method, "--size", "400x300"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::string bytes = readFile(out);
        const std::string extension = k.extension;
        if (extension == "png") {
            EXPECT_EQ(pngSize(bytes), (std::pair<unsigned, unsigned>{400, 300}));
        } else if (extension == "svg") {
            EXPECT_NE(bytes.find("viewBox=\"0 0 400 300\""), std::string::npos);
            // Curves as paths; the graph's tick labels as text (the five graphs have none).
            EXPECT_TRUE(bytes.find("<polyline") != std::string::npos || bytes.find("<path") != std::string::npos);
            EXPECT_EQ(bytes.find("<text") != std::string::npos, std::string(k.view) == "graph");
        } else if (extension == "pdf") {
            EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
            EXPECT_NE(bytes.find("/MediaBox [0 0 300.000000 225.000000]"), std::string::npos);  // 400 x 300 at 96 dpi
        } else {
            EXPECT_EQ(bytes.compare(0, 2, "BM"), 0);
        }
    }
}

// --full-detail keeps every point of a long curve in an SVG or PDF (without
// it, what each pixel column shows), and is refused for bitmaps.
TEST(CliRender, FullDetailKeepsEveryPointInDrawingsAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int n = 20000;
    std::string text = "noise\n";
    for (int i = 0; i < n; ++i)
        text += std::to_string(std::sin(i * 2.3)) + "\n";
    const std::string input = dir.filePath("noise.txt").toStdString();
    testing_support::writeFile(input, text);
    const std::string config = "XDG_CONFIG_HOME=" + dir.filePath("config").toStdString();
    auto render = [&](const std::string& out, bool full) {
        std::vector<std::string> args{config, QUORVEX_CLI, "render", input, "--out", out, "--size", "600x400"};
        if (full)
            args.push_back("--full-detail");
        return testing_support::run("/usr/bin/env", args);
    };
    // The points of the SVG's longest polyline.
    auto longest = [](const std::string& svg) {
        std::size_t most = 0;
        for (std::size_t at = svg.find("points=\""); at != std::string::npos; at = svg.find("points=\"", at + 1)) {
            const std::size_t end = svg.find('"', at + 8);
            const std::string list = svg.substr(at + 8, end - at - 8);
            most = std::max<std::size_t>(most, std::count(list.begin(), list.end(), ','));
        }
        return most;
    };
    const std::string pixels = dir.filePath("pixels.svg").toStdString(), every = dir.filePath("every.svg").toStdString();
    ASSERT_EQ(render(pixels, false).exitCode, 0);
    const auto r = render(every, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_LT(longest(readFile(pixels)), static_cast<std::size_t>(n / 4));
    EXPECT_GE(longest(readFile(every)), static_cast<std::size_t>(n));
    ASSERT_EQ(render(dir.filePath("every.pdf").toStdString(), true).exitCode, 0);
    const auto png = render(dir.filePath("every.png").toStdString(), true);
    EXPECT_EQ(png.exitCode, 2);
    EXPECT_NE(png.err.find("--full-detail is for SVG and PDF drawings"), std::string::npos) << png.err;
    EXPECT_FALSE(QFile::exists(dir.filePath("every.png")));
}

// The drawing commands (the windows' libraries: Qt Widgets, Qt Gui, the chart
// layer) and the animation encoders (giflib, libwebp, libavcodec and what they
// pull in) are modules loaded only when their work is asked for: reading a
// table loads none of them, an animation loads both; a tool without a module
// says which is missing and where it looked, and writes nothing.
TEST(CliRender, TheDrawingAndEncodingModulesAreLoadedOnlyWhenAsked)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string input = dir.filePath("wave.txt").toStdString();
    std::string table = "wave\r\n";
    for (int i = 0; i < 30; ++i)
        table += std::to_string(std::sin(i / 5.0)) + "\r\n";
    testing_support::writeFile(input, table);
    const std::string config = "XDG_CONFIG_HOME=" + dir.filePath("config").toStdString();
    const std::string gif = dir.filePath("wave.gif").toStdString();
    const std::vector<std::string> animate = {"render", input, "--animate", "--out", gif, "--size", "120x80",
                                              "--seconds", "1", "--fps", "5"};
    const auto loads = [&](const std::string& program, std::vector<std::string> args) {
        args.insert(args.begin(), {config, "LD_DEBUG=files", "QT_QPA_PLATFORM=offscreen", program});
        return testing_support::run("/usr/bin/env", args);
    };
    const std::vector<const char*> drawing = {"quorvex-graphics.so", "libQt6Widgets", "libQt6Gui", "libQCustomPlot"};
    const std::vector<const char*> encoding = {"quorvex-encoders.so", "libavcodec", "libavformat", "libgif", "libwebp"};

    const auto info = loads(QUORVEX_CLI, {"info", input});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    for (const auto* group : {&drawing, &encoding})
        for (const char* library : *group)
            EXPECT_EQ(info.err.find(library), std::string::npos) << library << " loaded to read a table";

    const auto picture = loads(QUORVEX_CLI, {"render", input, "--out", dir.filePath("wave.png").toStdString()});
    ASSERT_EQ(picture.exitCode, 0) << picture.err.substr(picture.err.size() > 2000 ? picture.err.size() - 2000 : 0);
    for (const char* library : drawing)
        EXPECT_NE(picture.err.find(library), std::string::npos) << library << " not loaded for a picture";
    for (const char* library : encoding)
        EXPECT_EQ(picture.err.find(library), std::string::npos) << library << " loaded for a still picture";

    const auto made = loads(QUORVEX_CLI, animate);
    ASSERT_EQ(made.exitCode, 0) << made.err.substr(made.err.size() > 2000 ? made.err.size() - 2000 : 0);
    for (const char* library : {"quorvex-graphics.so", "quorvex-encoders.so", "libavcodec", "libgif"})
        EXPECT_NE(made.err.find(library), std::string::npos) << library << " not loaded for an animation";
    EXPECT_EQ(readFile(gif).substr(0, 6), "GIF89a");

    // The tool alone in a folder of its own, beside its own library; then
    // with the drawing module and without the encoders.
    const QString alone = dir.filePath("alone/bin/quorvex");
    const QString modules = dir.filePath("alone/lib/x86_64-linux-gnu/quorvex");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("alone/bin")) && QDir().mkpath(modules));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEX_CLI), alone));
    const QString built = QFileInfo(QStringLiteral(QUORVEX_CLI)).absolutePath() + "/..";
    for (const QFileInfo& f : QDir(built + "/lib").entryInfoList({QStringLiteral("libQVX.so*")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(f.absoluteFilePath(), dir.filePath("alone/lib/" + f.fileName())));
    if (QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/quorvex")))
        GTEST_SKIP() << "the package is installed here: the tool alone finds its modules";
    const std::string lost = dir.filePath("lost.gif").toStdString();
    std::vector<std::string> args = animate;
    args[4] = lost;
    args.insert(args.begin(), {config, "QT_QPA_PLATFORM=offscreen", alone.toStdString()});
    struct Case {
        const char* module;  // copied beside the tool first, or none
        const char* says;
    } cases[] = {
        {nullptr, "quorvex: render cannot run: the drawing commands (quorvex-graphics.so) are not installed; they "
                  "were looked for in "},
        {"quorvex-graphics.so", "the animation encoders (quorvex-encoders.so) are not installed; they were looked for in "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        if (c.module)
            ASSERT_TRUE(QFile::copy(built + "/lib/x86_64-linux-gnu/quorvex/" + c.module, modules + "/" + c.module));
        const auto missing = testing_support::run("/usr/bin/env", args);
        EXPECT_EQ(missing.exitCode, 1) << missing.err;
        EXPECT_NE(missing.err.find(std::string(c.says) + modules.toStdString()), std::string::npos) << missing.err;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(lost)));
    }
}
