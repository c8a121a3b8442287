// The time base options of `quorvex smooth`, `render` and `info`, read in one
// place: --rate HZ (evenly spaced samples), --time-column NAME (a column's
// index from 0, its header, or "auto" for the column whose header names a
// time) and --time-zone ZONE (UTC or an IANA zone for date-time stamps).
#pragma once

#include "io/datatable.h"
#include "io/timebase.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

struct TimeBaseArgs {
    std::optional<double> rate;
    std::optional<std::string> column;
    std::optional<std::string> zone;
    bool given() const { return rate || column; }
};

// A wrong time base option; message says why in the command line's words.
struct TimeBaseUsage {
    std::string message;
};

// "--rate", "--time-column", "--time-zone".
std::vector<std::string> timeBaseOptions();

// Takes option name (with "--") and its value; false when the name is none
// of timeBaseOptions(). TimeBaseUsage for a value the option does not take.
bool takeTimeBaseOption(const std::string& name, const std::string& value, TimeBaseArgs& args);

// After every option: --rate with --time-column, or --time-zone without a
// time column, is TimeBaseUsage.
void checkTimeBaseArgs(const TimeBaseArgs& args);

// The choice the options make on a table (none given: the default). A time
// column that is not there, or "auto" on a table with none, raises
// std::runtime_error naming it.
io::TimeBaseChoice timeBaseChoice(const io::DataTable& table, const TimeBaseArgs& args);

}  // namespace cli
