// Animations as files: an animated GIF, an animated WebP, an MP4 or a WebM
// video made frame by frame from pictures. One plain interface for the four
// formats (begin, a frame at a time with the time it is shown, finish into the
// file's bytes), each over a Debian library: giflib, libwebp's animation
// encoder, libavcodec and libavformat. Nothing here draws: the frames come as
// images of the size given to begin.
//
// The formats are one table (extension, the save dialog's filter in both
// interface languages, the most frames a second the format plays), from which
// the dialogs' lists and the command line's extensions follow.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace encoders {

// A new format: an enumerator and its row in kFormats, in the same place.
enum class Format { Gif, Webp, Mp4, Webm };
constexpr Format kLastFormat = Format::Webm;

struct FormatRow {
    Format format;
    const char* extension;      // without the point
    const char* caption;        // the dialog's list, in English
    const char* captionRussian; // and in Russian (UTF-8)
    const char* filter;         // the save dialog's filter in English
    const char* filterRussian;  // and in Russian
    // The most frames a second the format plays evenly: GIF stores delays in
    // hundredths of a second, and players stretch a delay below 2 of them.
    int maxFps;
    // Frames have even sides (the videos' 4:2:0 colour): an odd side is drawn
    // one pixel larger.
    bool evenSides;
};

inline constexpr FormatRow kFormats[] = {
    {Format::Gif, "gif", "Animated GIF", "Анимированный GIF", "Animated GIF (*.gif)", "Анимированный GIF (*.gif)", 50,
     false},
    {Format::Webp, "webp", "Animated WebP (lossless)", "Анимированный WebP (без потерь)", "Animated WebP (*.webp)",
     "Анимированный WebP (*.webp)", 120, false},
    {Format::Mp4, "mp4", "MP4 video", "Видео MP4", "MP4 video (*.mp4)", "Видео MP4 (*.mp4)", 120, true},
    {Format::Webm, "webm", "WebM video", "Видео WebM", "WebM video (*.webm)", "Видео WebM (*.webm)", 120, true},
};

constexpr bool rowsFollowTheEnum()
{
    for (std::size_t i = 0; i < std::size(kFormats); ++i)
        if (kFormats[i].format != static_cast<Format>(i))
            return false;
    return std::size(kFormats) == static_cast<std::size_t>(kLastFormat) + 1;
}
static_assert(rowsFollowTheEnum(), "kFormats has one row per Format, in the enum's order");

const FormatRow& rowOf(Format format);
// The file extension of a format, without the point ("gif").
QString extension(Format format);
// The format of a file name's extension (any case); none for anything else.
std::optional<Format> formatOfName(const QString& fileName);
// The format of the dialog's list or filter at index (its row); none outside.
std::optional<Format> formatOfIndex(int index);

// Frame rates offered: 1 to kMaxFps, and at most the format's own maximum.
constexpr int kMaxFps = 120;
int cappedFps(Format format, int fps);
// The size frames of the wanted size are made at in the format (an odd side
// of a video one pixel larger).
QSize frameSize(Format format, const QSize& wanted);

// Why an animation could not be made or written; the text is for the user.
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One animation file. begin once, then addFrame for every frame in order, then
// finish; an encoder is used for one file. Every call raises EncodeError when
// the library refuses; the encoder is then of no further use.
class Encoder {
public:
    virtual ~Encoder() = default;
    // Frames of size (pixels; each side from 1 to kMaxSide), made for fps
    // frames a second (the videos' rate; GIF and WebP keep each frame's delay).
    virtual void begin(const QSize& size, int fps) = 0;
    // The next frame, shown for delayMs milliseconds; of the size given to
    // begin, in any image format (drawn over black where it is not opaque).
    virtual void addFrame(const QImage& frame, int delayMs) = 0;
    // The file's bytes. At least one frame must have been added.
    virtual QByteArray finish() = 0;
};

// The largest side of an animation's frames.
constexpr int kMaxSide = 8192;

// A new encoder of the format. The encoders and the libraries under them
// (giflib, libwebp, libavcodec and libavformat: more than a hundred shared
// libraries) are a module of their own, loaded the first time an encoder is
// made, so a program that makes no animation never loads them. EncodeError
// when the module cannot be found or loaded, naming where it was looked for.
std::unique_ptr<Encoder> makeEncoder(Format format);

// The module's file name, and the folders it is looked for in, in order: from
// the program's own folder, where the build tree and the package put it
// (lib/<arch>/quorvex beside bin/ and two levels above libexec/quorvex/), then
// the installed folder itself.
QString moduleFileName();
QStringList moduleFolders();
// The module's path in the first of the folders that holds it; EncodeError
// naming every folder when none does.
QString findModule(const QStringList& folders);
// Loads the module at path and checks its entry; EncodeError when it cannot
// be loaded or is not this program's module. A module once loaded stays.
void loadModule(const QString& path);

// The video codec the format is written with on this system: for MP4 H.264
// (libx264) when the library has its encoder, else MPEG-4 part 2; for WebM
// VP9, else VP8. Empty for GIF and WebP.
QString videoCodec(Format format);

// Writes the bytes as fileName, whole or not at all (the checked atomic save):
// EncodeError "Cannot write the animation NAME: REASON" when it fails, the old
// file then as it was and no temporary file left.
void saveAnimation(const QString& fileName, const QByteArray& bytes);

// Delays in hundredths of a second that keep a run of frames to its time:
// each frame's delay is what brings the sum of delays to the sum of the
// milliseconds so far, rounded, so n frames never drift by more than half a
// hundredth in all.
class CentisecondClock {
public:
    int next(int delayMs);

private:
    long long ms_ = 0;
    long long cs_ = 0;
};

}  // namespace encoders
