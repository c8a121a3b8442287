// quorvex embed and quorvex crossings: the delay criteria of one column
// (mutual information, autocorrelation, false nearest neighbours) or its
// delay vectors, and the times a column crosses a level.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace cli {

// One column read as the other commands read it: its values, and on a time
// base the time of each in seconds (empty without one).
struct ColumnSeries {
    std::string file;
    std::string header;
    std::vector<double> values;
    std::vector<double> times;
};
// Reads the column the remaining arguments name (FILE, --column, --as, the
// delimited text's and the time base's options), as main's commands do.
using ColumnLoader = std::function<ColumnSeries(const std::vector<std::string>& rest)>;

// A wrong command line of these commands (exit status 2).
struct SeriesUsage {
    std::string message;
};

// args as main() got them ("quorvex", "embed", ...). Print to standard
// output; SeriesUsage on a wrong command line, other exceptions on files.
int embed(const std::vector<std::string>& args, const ColumnLoader& load);
int crossings(const std::vector<std::string>& args, const ColumnLoader& load);

}  // namespace cli
