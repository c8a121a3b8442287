// The encoder layer's own pieces: the makers of the three kinds of encoder,
// the checks every encoder makes, and what the encoders' module offers the
// program that loads it. Nothing outside encoders/ includes it.
#pragma once

#include "encoders/encoder.h"

namespace encoders {

std::unique_ptr<Encoder> makeGifEncoder();
std::unique_ptr<Encoder> makeWebpEncoder();
std::unique_ptr<Encoder> makeVideoEncoder(Format format);
// videoCodec as the module finds it in libavcodec.
QString moduleVideoCodec(Format format);

// Raises EncodeError for a size or a rate no encoder takes.
void checkBegin(const QSize& size, int fps);
// The frame in the given image format, opaque (drawn over black); a frame
// before begin or of another size is the caller's fault (std::logic_error).
QImage checkedFrame(const QImage& frame, const QSize& size, bool begun, QImage::Format format);

// The encoders' module, kModuleFileName, holds the encoders (gif.cpp, webp.cpp,
// video.cpp and the libraries under them) and exports one function, named
// kModuleEntryName, giving this table. The program and the module are built
// together; the version tells a module of another build of the table apart.
inline constexpr int kModuleVersion = 1;
struct ModuleEntry {
    int version;
    // A new encoder of the format, the caller's to delete.
    Encoder* (*make)(Format format);
    QString (*videoCodec)(Format format);
};
inline constexpr char kModuleEntryName[] = "quorvex_encoders_entry";

}  // namespace encoders
