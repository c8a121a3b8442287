// The tool's drawing commands, render and digitize, are a module of their own
// (quorvex-graphics.so, with the analysis window's views, the chart layer,
// Qt Widgets and Qt Gui under them), loaded only when one of them is run: the
// other commands read and write tables with Qt Core alone, and start without
// loading the libraries under the windows. The module exports one function,
// named kGraphicsEntryName, giving this table; the tool and the module are
// built together, and the version tells a module of another build apart.
#pragma once

#include <string>
#include <vector>

namespace cli {

inline constexpr int kGraphicsVersion = 1;
struct GraphicsEntry {
    int version;
    // cli::render and cli::digitize (cli/render.h, cli/digitize.h).
    int (*render)(const std::vector<std::string>& args, std::string& message);
    int (*digitize)(const std::vector<std::string>& args);
};
inline constexpr char kGraphicsEntryName[] = "quorvex_graphics_entry";

// The tool's side: the module's table, loaded the first time. Throws
// std::runtime_error saying the module is missing (and where it was looked
// for) or cannot be loaded.
const GraphicsEntry& graphics();

}  // namespace cli
