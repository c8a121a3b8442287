// The animation encoders, read back with the libraries' own decoders: every
// format keeps its frames, their number and their time; the last frame is the
// picture (GIF exact to its palette, WebP exact, the videos within the loss of
// their compression); the worker that encodes aside writes the whole file or
// nothing.
#include "animation_decoders.h"
#include "encoders/encoder.h"
#include "encoders/pipeline.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {

using encoders::Format;
using namespace animation_test;

// A chart-like picture: a gradient, a grid, a label, and a curve drawn to
// point `upTo` of `of` (antialiased, so the frame has far more than 256 colours).
QImage chartFrame(const QSize& size, int upTo, int of)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(224, 240, 254));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(QColor(144, 144, 144), 1, Qt::DashLine));
    for (int x = 10; x < size.width(); x += 30)
        p.drawLine(x, 0, x, size.height());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    p.drawText(QPoint(4, 14), QStringLiteral("T= %1 s.").arg(upTo));
    QPainterPath path;
    for (int k = 0; k <= upTo; ++k) {
        const double x = 4 + (size.width() - 8) * double(k) / of;
        const double y = size.height() / 2.0 * (1 - 0.8 * std::sin(k * 6.28 / of * 2));
        k == 0 ? path.moveTo(x, y) : path.lineTo(x, y);
    }
    p.setPen(QPen(Qt::red, 2));
    p.drawPath(path);
    return image;
}

struct Made {
    QByteArray bytes;
    QList<QImage> frames;
};

Made make(Format format, const QSize& wanted, int fps, int frames, int delayMs)
{
    const QSize size = encoders::frameSize(format, wanted);
    auto encoder = encoders::makeEncoder(format);
    encoder->begin(size, fps);
    Made m;
    for (int k = 1; k <= frames; ++k) {
        m.frames << chartFrame(size, k, frames);
        encoder->addFrame(m.frames.back(), delayMs);
    }
    m.bytes = encoder->finish();
    return m;
}

QString writeTemporary(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    testing_support::writeFile(path.toStdString(), bytes.toStdString());
    return path;
}

TEST(AnimationFormats, TheTableGivesExtensionsRatesAndSizes)
{
    EXPECT_EQ(encoders::formatOfName("a/B.GIF"), Format::Gif);
    EXPECT_EQ(encoders::formatOfName("x.webp"), Format::Webp);
    EXPECT_EQ(encoders::formatOfName("x.Mp4"), Format::Mp4);
    EXPECT_EQ(encoders::formatOfName("x.webm"), Format::Webm);
    EXPECT_EQ(encoders::formatOfName("x.png"), std::nullopt);
    EXPECT_EQ(encoders::formatOfName("gif"), std::nullopt);
    EXPECT_EQ(encoders::cappedFps(Format::Gif, 60), 50);
    EXPECT_EQ(encoders::cappedFps(Format::Gif, 0), 1);
    EXPECT_EQ(encoders::cappedFps(Format::Mp4, 60), 60);
    EXPECT_EQ(encoders::cappedFps(Format::Webp, 500), encoders::kMaxFps);
    EXPECT_EQ(encoders::frameSize(Format::Mp4, QSize(801, 501)), QSize(802, 502));
    EXPECT_EQ(encoders::frameSize(Format::Webm, QSize(800, 500)), QSize(800, 500));
    EXPECT_EQ(encoders::frameSize(Format::Gif, QSize(801, 501)), QSize(801, 501));
    // H.264 where Debian's library has it (it does), VP9 for WebM.
    EXPECT_EQ(encoders::videoCodec(Format::Mp4), QStringLiteral("libx264"));
    EXPECT_EQ(encoders::videoCodec(Format::Webm), QStringLiteral("libvpx-vp9"));
    EXPECT_TRUE(encoders::videoCodec(Format::Gif).isEmpty());
}

TEST(AnimationFormats, CentisecondsKeepToTheFramesTime)
{
    // 30 frames a second: 33 or 34 ms each, as the frames' times give them.
    encoders::CentisecondClock clock;
    long long ms = 0, cs = 0;
    for (int k = 1; k <= 300; ++k) {
        const long long at = std::llround(k * 1000.0 / 30);
        const int d = clock.next(static_cast<int>(at - ms));
        ms = at;
        cs += d;
        EXPECT_NEAR(d, 100.0 / 30, 1.0) << k;
        EXPECT_LE(std::abs(cs * 10 - ms), 5) << k;
    }
    EXPECT_EQ(cs, 1000);
}

TEST(AnimationGif, FramesDelaysAndTheLastFrameExactToItsPalette)
{
    const QSize size(161, 97);
    const Made m = make(Format::Gif, size, 25, 30, 40);
    const Gif gif = decodeGif(m.bytes);
    EXPECT_TRUE(m.bytes.startsWith("GIF89a"));
    EXPECT_EQ(gif.size, size);
    ASSERT_EQ(gif.frames.size(), 30);
    EXPECT_TRUE(gif.loops);
    int sum = 0;
    for (int d : gif.delaysCs) {
        EXPECT_EQ(d, 4);
        sum += d;
    }
    EXPECT_EQ(sum, 120);
    // The first frame is the whole picture, the others only the rectangle
    // that changed (the label and the curve's new end).
    EXPECT_EQ(gif.rects.front(), QRect(QPoint(0, 0), size));
    for (int k = 1; k < gif.rects.size(); ++k) {
        QRect changed;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                if (m.frames[k].pixel(x, y) != m.frames[k - 1].pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        EXPECT_EQ(gif.rects[k], changed) << k;
        EXPECT_LT(changed.width() * changed.height(), size.width() * size.height()) << k;
    }
    // Far more than 256 colours: each pixel is its palette's nearest colour,
    // and the picture is there (no more than the palette's error).
    EXPECT_EQ(offPalette(gif, m.frames.back()), 0);
    const Difference d = difference(gif.frames.back(), m.frames.back(), 40);
    EXPECT_LT(d.mean, 3.0);
    EXPECT_LT(d.shareOver, 0.01);
    // Every frame on the way is its picture as closely.
    for (int k = 0; k < 30; k += 7)
        EXPECT_LT(difference(gif.frames[k], m.frames[k], 40).shareOver, 0.01) << k;
}

TEST(AnimationGif, AFewColoursAreExactAndRepeatedFramesStillCount)
{
    // Flat colours, no antialiasing: the palette holds every colour.
    const QSize size(64, 40);
    auto encoder = encoders::makeEncoder(Format::Gif);
    encoder->begin(size, 30);
    QList<QImage> frames;
    for (int k = 0; k < 12; ++k) {
        QImage f(size, QImage::Format_RGB32);
        f.fill(QColor(250, 250, 240));
        QPainter p(&f);
        p.fillRect(QRect(2, 2, 5 * (k / 3 + 1), 10), QColor(255, 0, 0));  // every third frame alike
        p.fillRect(QRect(0, 30, 64, 3), QColor(0, 0, 128));
        frames << f;
        encoder->addFrame(f, k % 3 == 0 ? 33 : 34);
    }
    const Gif gif = decodeGif(encoder->finish());
    ASSERT_EQ(gif.frames.size(), 12);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(gif.frames[k], frames[k].convertToFormat(QImage::Format_RGB32)) << k;
    int sum = 0;
    for (int d : gif.delaysCs)
        sum += d;
    EXPECT_EQ(sum, 40);  // 401 ms
}

TEST(AnimationWebp, LosslessFramesAndTheirTimes)
{
    const QSize size(161, 97);
    const Made m = make(Format::Webp, size, 25, 30, 40);
    EXPECT_TRUE(m.bytes.startsWith("RIFF"));
    EXPECT_EQ(m.bytes.mid(8, 4), QByteArray("WEBP"));
    const Webp webp = decodeWebp(m.bytes);
    EXPECT_EQ(webp.size, size);
    EXPECT_EQ(webp.loopCount, 0);
    ASSERT_EQ(webp.frames.size(), 30);
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(webp.frames[k], m.frames[k]) << k;
        EXPECT_EQ(webp.timestampsMs[k], 40 * (k + 1)) << k;
    }
}

TEST(AnimationWebp, ARepeatedFrameAddsItsTimeToTheOneBefore)
{
    const QSize size(50, 30);
    auto encoder = encoders::makeEncoder(Format::Webp);
    encoder->begin(size, 10);
    QImage a = chartFrame(size, 3, 10), b = chartFrame(size, 6, 10);
    for (const QImage* f : {&a, &a, &a, &b})
        encoder->addFrame(*f, 100);
    const Webp webp = decodeWebp(encoder->finish());
    ASSERT_EQ(webp.frames.size(), 2);
    EXPECT_EQ(webp.frames[0], a);
    EXPECT_EQ(webp.frames[1], b);
    EXPECT_EQ(webp.timestampsMs, (QList<int>{300, 400}));
}

class AnimationVideo : public ::testing::TestWithParam<Format> {};

TEST_P(AnimationVideo, FramesRateAndTheLastFrameWithinTheCompressionsLoss)
{
    const Format format = GetParam();
    const QSize wanted(161, 97);  // odd sides: made one pixel larger
    const Made m = make(format, wanted, 25, 30, 40);
    QTemporaryDir dir;
    const Video video = decodeVideo(writeTemporary(dir, "v." + encoders::extension(format), m.bytes));
    EXPECT_EQ(video.size, QSize(162, 98));
    EXPECT_DOUBLE_EQ(video.fps, 25.0);
    EXPECT_EQ(video.codec, format == Format::Mp4 ? QStringLiteral("h264") : QStringLiteral("vp9"));
    EXPECT_TRUE(video.container.contains(format == Format::Mp4 ? "mp4" : "webm")) << video.container.toStdString();
    ASSERT_EQ(video.frames.size(), 30);
    EXPECT_NEAR(video.durationS, 1.2, 0.05);
    // Thin coloured lines lose most in 4:2:0 colour: a small mean, few pixels far off.
    for (int k : {0, 14, 29}) {
        const Difference d = difference(video.frames[k], m.frames[k], 64);
        EXPECT_LT(d.mean, 4.0) << k;
        EXPECT_LT(d.shareOver, 0.03) << k;
    }
    // A frame is not another frame: the curve grows.
    EXPECT_GT(difference(video.frames[0], m.frames[29], 64).shareOver, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Formats, AnimationVideo, ::testing::Values(Format::Mp4, Format::Webm),
                         [](const auto& info) { return encoders::extension(info.param).toStdString(); });

TEST(AnimationEncoders, RefuseWhatCannotBeMade)
{
    for (const encoders::FormatRow& row : encoders::kFormats) {
        SCOPED_TRACE(row.extension);
        EXPECT_THROW(encoders::makeEncoder(row.format)->begin(QSize(0, 10), 25), encoders::EncodeError);
        EXPECT_THROW(encoders::makeEncoder(row.format)->begin(QSize(10, encoders::kMaxSide + 2), 25),
                     encoders::EncodeError);
        EXPECT_THROW(encoders::makeEncoder(row.format)->begin(QSize(10, 10), 0), encoders::EncodeError);
        auto e = encoders::makeEncoder(row.format);
        e->begin(QSize(10, 10), 25);
        EXPECT_THROW(e->addFrame(QImage(12, 10, QImage::Format_RGB32), 40), std::logic_error);
        EXPECT_THROW(e->finish(), std::logic_error);  // no frame
        EXPECT_THROW(encoders::makeEncoder(row.format)->addFrame(QImage(10, 10, QImage::Format_RGB32), 40),
                     std::logic_error);
    }
}

// The encoders are a module loaded when the first encoder is made: found
// from the program's folder where the build puts it, and a folder without it,
// a file that is no library or a library without the module's entry refused
// with a message that says so and where it looked.
TEST(AnimationEncoders, TheModuleIsFoundBesideTheProgramAndAMissingOrWrongOneIsNamed)
{
    const QString found = encoders::findModule(encoders::moduleFolders());
    EXPECT_TRUE(found.endsWith(QStringLiteral("/quorvex/") + encoders::moduleFileName())) << found.toStdString();
    EXPECT_EQ(encoders::findModule(encoders::moduleFolders()), encoders::findModule({encoders::moduleFolders().first()}))
        << "the build tree's module comes first";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    try {
        encoders::findModule({empty, dir.filePath(QStringLiteral("none"))});
        ADD_FAILURE() << "a folder without the module gave one";
    } catch (const encoders::EncodeError& e) {
        const std::string said = e.what();
        EXPECT_NE(said.find("the animation encoders (quorvex-encoders.so) are not installed"), std::string::npos) << said;
        EXPECT_NE(said.find(empty.toStdString() + ", " + dir.filePath(QStringLiteral("none")).toStdString()),
                  std::string::npos)
            << said;
    }
    const QString garbage = writeTemporary(dir, encoders::moduleFileName(), QByteArray("not a library\n"));
    EXPECT_EQ(encoders::findModule({empty, dir.path()}), garbage);
    struct Case {
        QString path;
        const char* says;
    } cases[] = {
        {garbage, "could not be loaded"},
        // A shared library of the build that is not the module.
        {QFileInfo(QStringLiteral(QVX_LIBRARY)).canonicalFilePath(), "is not the animation encoders of this program (it "
                                                                     "has no entry quorvex_encoders_entry)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            encoders::loadModule(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const encoders::EncodeError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.path.toStdString()), std::string::npos) << e.what();
        }
    }
    // The refusals left the module to be loaded: an encoder is made.
    EXPECT_NO_THROW(make(Format::Gif, QSize(8, 8), 10, 1, 100));
}

// ------------------------------------------------------------------ pipeline

// An encoder that waits at each frame until let go, and can fail at a frame.
class HeldEncoder : public encoders::Encoder {
public:
    std::atomic<int> letGo{0};
    std::atomic<int> added{0};
    int failAt = -1;
    void begin(const QSize&, int) override {}
    void addFrame(const QImage&, int) override
    {
        while (added.load() >= letGo.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (added.load() == failAt)
            throw encoders::EncodeError("the encoder failed at a frame");
        ++added;
    }
    QByteArray finish() override { return QByteArray("made"); }
};

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(AnimationPipeline, AFullQueueRefusesAndTheFileIsSavedWhole)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a.gif");
    auto held = std::make_unique<HeldEncoder>();
    HeldEncoder* encoder = held.get();
    std::atomic<int> notes{0};
    encoders::Pipeline pipeline(std::move(held), QSize(4, 4), 25, target, 2, [&] { ++notes; });
    const QImage frame(4, 4, QImage::Format_RGB32);
    // One frame is taken into the encoder, two wait: the fourth is refused.
    int taken = 0;
    for (int k = 0; k < 50 && taken < 3; ++k)
        if (pipeline.offer(frame, 40))
            ++taken;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(taken, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(pipeline.offer(frame, 40));
    EXPECT_FALSE(QFile::exists(target));
    encoder->letGo = 1000;
    pipeline.close();
    pipeline.wait();
    EXPECT_TRUE(pipeline.ended());
    EXPECT_TRUE(pipeline.saved());
    EXPECT_EQ(pipeline.error(), std::nullopt);
    EXPECT_EQ(pipeline.encoded(), 3);
    // Each frame and the end: the last note comes after the end that wait()
    // sees, so it may still be on its way.
    for (int k = 0; k < 5000 && notes.load() < 4; ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GE(notes.load(), 4);
    EXPECT_EQ(testing_support::readFile(target.toStdString()), "made");
    EXPECT_FALSE(pipeline.offer(frame, 40));  // ended
}

TEST(AnimationPipeline, AnAbortOrAFailureWritesNothingAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("a.webp");
    testing_support::writeFile(target.toStdString(), "old");
    const QImage frame(4, 4, QImage::Format_RGB32);
    {
        auto held = std::make_unique<HeldEncoder>();
        held->letGo = 1000;
        encoders::Pipeline pipeline(std::move(held), QSize(4, 4), 25, target);
        EXPECT_TRUE(pipeline.offer(frame, 40));
        pipeline.abort();
        pipeline.wait();
        EXPECT_FALSE(pipeline.saved());
        EXPECT_EQ(pipeline.error(), std::nullopt);  // an abort is no failure
    }
    {
        auto held = std::make_unique<HeldEncoder>();
        held->letGo = 1000;
        held->failAt = 1;
        encoders::Pipeline pipeline(std::move(held), QSize(4, 4), 25, target);
        for (int k = 0; k < 3; ++k)
            while (!pipeline.offer(frame, 40) && !pipeline.ended())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pipeline.close();
        pipeline.wait();
        EXPECT_FALSE(pipeline.saved());
        EXPECT_EQ(pipeline.error(), std::optional<std::string>("the encoder failed at a frame"));
    }
    {
        // A folder that is not there: the save's error names the file.
        auto held = std::make_unique<HeldEncoder>();
        held->letGo = 1000;
        const QString nowhere = dir.filePath("missing/a.gif");
        encoders::Pipeline pipeline(std::move(held), QSize(4, 4), 25, nowhere);
        EXPECT_TRUE(pipeline.offer(frame, 40));
        pipeline.close();
        pipeline.wait();
        EXPECT_FALSE(pipeline.saved());
        ASSERT_TRUE(pipeline.error().has_value());
        EXPECT_NE(pipeline.error()->find("Cannot write the animation " + nowhere.toStdString()), std::string::npos)
            << *pipeline.error();
    }
    EXPECT_EQ(testing_support::readFile(target.toStdString()), "old");
    EXPECT_EQ(entries(dir.path()), QStringList{"a.webp"});
}

}  // namespace
