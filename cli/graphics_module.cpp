// The entry of the drawing commands' module.
#include "cli/digitize.h"
#include "cli/graphics.h"
#include "cli/render.h"

namespace {

const cli::GraphicsEntry kEntry = {cli::kGraphicsVersion, &cli::render, &cli::digitize};

}  // namespace

extern "C" __attribute__((visibility("default"))) const cli::GraphicsEntry* quorvex_graphics_entry()
{
    return &kEntry;
}
