// quorvex render: a picture of one of the analysis program's views, drawn
// without a window on screen.
#pragma once

#include <string>
#include <vector>

namespace cli {

// Runs "render" with the whole command line (args[1] is "render"). Returns the
// exit status: 0 when the picture was written, 2 for a wrong command line, 1
// for anything else; message says why when it is not 0.
int render(const std::vector<std::string>& args, std::string& message);

}  // namespace cli
