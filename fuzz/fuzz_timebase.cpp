// Time columns on any bytes: each line a cell of a time column, read as
// numbers and as date-time stamps in UTC and in a zone with daylight saving.
// Whatever the cells, the times that come out are finite and strictly
// increasing, every row either has one or is counted as missing, and a stamp
// read on its own keeps its fraction of a second and its offset in range.
#include "fuzz_support.h"

#include "io/timebase.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

void check(const io::TimeBase& base, int rows)
{
    FUZZ_CHECK(static_cast<int>(base.rowSeconds.size()) <= rows);
    double previous = -INFINITY;
    std::size_t timed = 0;
    for (double t : base.rowSeconds) {
        if (std::isnan(t))
            continue;
        FUZZ_CHECK(std::isfinite(t));
        FUZZ_CHECK(t > previous);
        previous = t;
        ++timed;
    }
    FUZZ_CHECK(timed == base.steps.samples);
    FUZZ_CHECK(base.steps.samples + base.steps.missing == base.rowSeconds.size());
    FUZZ_CHECK(base.steps.medianStep >= 0 && base.steps.gaps <= base.steps.samples);
    (void)io::stepsReport(base);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> cells;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i)
        if (i == bytes.size() || bytes[i] == '\n') {
            cells.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    io::DataTable table;
    table.setColCount(1);
    table.setRowCount(static_cast<int>(cells.size()) + 1);
    table.setCell(0, 0, "time");
    for (std::size_t r = 0; r < cells.size(); ++r)
        table.setCell(0, static_cast<int>(r) + 1, cells[r]);
    for (const std::string& c : cells)
        for (io::DateOrder order : {io::DateOrder::YearMonthDay, io::DateOrder::DayMonthYear,
                                    io::DateOrder::MonthDayYear, io::DateOrder::TimeOnly})
            if (const std::optional<io::Stamp> s = io::parseStamp(c, order)) {
                FUZZ_CHECK(s->fraction >= 0 && s->fraction < 1);
                FUZZ_CHECK(!s->offset || std::abs(*s->offset) <= 18 * 3600 + 59 * 60);
            }
    const int rows = static_cast<int>(cells.size());
    for (const char* zone : {"", "UTC", "Europe/Berlin"}) {
        io::TimeBaseChoice choice;
        choice.column = 0;
        choice.kind = *zone ? io::TimeBaseChoice::Kind::DateTime : io::TimeBaseChoice::Kind::Column;
        choice.zone = QString::fromLatin1(zone);
        try {
            check(io::resolveTimeBase(table, choice, 2.0), rows);
        } catch (const std::exception&) {
        }
    }
    (void)io::suggestTimeColumn(table);
    return 0;
}
