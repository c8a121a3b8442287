// quorvex digitize: traces a picture of a graph by its curve's colour, as
// Skorvel's "Digiting" tab does, and prints the result to standard output.
#pragma once

#include <string>
#include <vector>

namespace cli {

// args as main() got them ("quorvex", "digitize", ...). Prints the output, or
// one line "quorvex: ..." on standard error; returns the exit status: 0, 1 when
// the picture cannot be read or nothing of the colour is found, 2 on a wrong
// command line (a calibration that defines no map included).
int digitize(const std::vector<std::string>& args);

}  // namespace cli
