#include "cli/timebase_args.h"

#include "core/numbers.h"

#include <QString>

#include <cmath>
#include <stdexcept>

namespace cli {

std::vector<std::string> timeBaseOptions()
{
    return {"--rate", "--time-column", "--time-zone"};
}

bool takeTimeBaseOption(const std::string& name, const std::string& value, TimeBaseArgs& args)
{
    if (name == "--rate") {
        const std::optional<double> rate = core::parseNumber(value);
        if (!rate || !(*rate > 0) || !std::isfinite(*rate))
            throw TimeBaseUsage{"--rate is a number of samples per second above 0, not '" + value + "'"};
        args.rate = rate;
        return true;
    }
    if (name == "--time-column") {
        if (value.empty())
            throw TimeBaseUsage{"--time-column is a column's index from 0, its header, or auto"};
        args.column = value;
        return true;
    }
    if (name == "--time-zone") {
        if (!io::knownTimeZone(QString::fromStdString(value)) || value.empty())
            throw TimeBaseUsage{"--time-zone is UTC or a zone such as Europe/Berlin, not '" + value + "'"};
        args.zone = value;
        return true;
    }
    return false;
}

void checkTimeBaseArgs(const TimeBaseArgs& args)
{
    if (args.rate && args.column)
        throw TimeBaseUsage{"--rate and --time-column are two time bases: give one"};
    if (args.zone && !args.column)
        throw TimeBaseUsage{"--time-zone goes with --time-column"};
}

io::TimeBaseChoice timeBaseChoice(const io::DataTable& table, const TimeBaseArgs& args)
{
    io::TimeBaseChoice choice;
    if (args.rate) {
        choice.kind = io::TimeBaseChoice::Kind::Rate;
        choice.rate = *args.rate;
        return choice;
    }
    if (!args.column)
        return choice;
    const std::string& wanted = *args.column;
    int column = -1;
    if (wanted == "auto") {
        const std::optional<io::TimeBaseChoice> found = io::suggestTimeColumn(table);
        if (!found)
            throw std::runtime_error("no column's header names a time (t, time, \"Time, s\", \"t [ms]\", timestamp, date...)");
        column = found->column;
    } else if (const std::optional<int> index = core::parseInteger(wanted)) {
        if (*index < 0 || *index >= table.colCount())
            throw std::runtime_error("there is no time column " + wanted + ": the table has " +
                                     std::to_string(table.colCount()) + " column(s), numbered from 0");
        column = *index;
    } else {
        for (int c = 0; c < table.colCount() && column < 0; ++c)
            if (table.cell(c, 0) == wanted)
                column = c;
        if (column < 0)
            throw std::runtime_error("no column has the header '" + wanted + "' for the time");
    }
    choice.column = column;
    if (io::detectDateOrder(table, column)) {
        choice.kind = io::TimeBaseChoice::Kind::DateTime;
        choice.zone = QString::fromStdString(args.zone.value_or("UTC"));
    } else {
        choice.kind = io::TimeBaseChoice::Kind::Column;
    }
    return choice;
}

}  // namespace cli
