// The entry of the encoders' module: the one symbol the program looks up
// when it loads the module to make an animation.
#include "encoders/encoders_inner.h"

namespace {

encoders::Encoder* make(encoders::Format format)
{
    using encoders::Format;
    switch (format) {
    case Format::Gif: return encoders::makeGifEncoder().release();
    case Format::Webp: return encoders::makeWebpEncoder().release();
    case Format::Mp4:
    case Format::Webm: return encoders::makeVideoEncoder(format).release();
    }
    return nullptr;
}

const encoders::ModuleEntry kEntry = {encoders::kModuleVersion, &make, &encoders::moduleVideoCodec};

}  // namespace

extern "C" __attribute__((visibility("default"))) const encoders::ModuleEntry* quorvex_encoders_entry()
{
    return &kEntry;
}
