// The encoder layer's own pieces: the makers of the three kinds of encoder
// and the checks every encoder makes. Nothing outside encoders/ includes it.
#pragma once

#include "encoders/encoder.h"

namespace encoders {

std::unique_ptr<Encoder> makeGifEncoder();
std::unique_ptr<Encoder> makeWebpEncoder();
std::unique_ptr<Encoder> makeVideoEncoder(Format format);

// Raises EncodeError for a size or a rate no encoder takes.
void checkBegin(const QSize& size, int fps);
// The frame in the given image format, opaque (drawn over black); a frame
// before begin or of another size is the caller's fault (std::logic_error).
QImage checkedFrame(const QImage& frame, const QSize& size, bool begun, QImage::Format format);

}  // namespace encoders
