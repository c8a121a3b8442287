// A table's time base: how its rows lie in time, as the user chooses it.
//
// - No choice: the Options' "Samples per second" (evenly spaced rows), as
//   every table had before a time base could be chosen.
// - A rate: evenly spaced rows at so many samples per second.
// - A numeric time column (found by its header, offered, never forced), in the
//   unit its header names (s, ms, us, ns, min, h) or in seconds.
// - A date-time column: ISO 8601 stamps with "T" or a space, with or without
//   a zone ("Z", "+01:00"), and the common local forms ("31.03.2024 02:30:00",
//   "03/31/2024 2:30:00 PM", "2024/03/31 02:30", a time of day alone), read in
//   UTC or in a named time zone (IANA, through Qt's zone data). A time the
//   zone's clock skips or shows twice, a stamp that cannot be read and a time
//   not after the one before become gaps (the row has no time) with a note;
//   nothing is refused for them.
//
// The time of each row is in seconds after the first row with a time; the
// steps between rows (median, largest deviation, gaps) come with it.
#pragma once

#include "core/timebase.h"
#include "io/datatable.h"
#include "qvx/qvx.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

namespace io {

struct TimeBaseChoice {
    enum class Kind { Default, Rate, Column, DateTime };
    Kind kind = Kind::Default;
    double rate = 0;  // Rate: samples per second, above 0
    int column = -1;  // Column, DateTime: the table's column
    // Column: its unit; none: the header's, else seconds.
    std::optional<core::TimeUnit> unit;
    // DateTime: "UTC" (or empty) or an IANA zone ("Europe/Berlin"); stamps
    // that carry their own offset keep it.
    QString zone;
    bool operator==(const TimeBaseChoice&) const = default;
    bool chosen() const { return kind != Kind::Default; }
    bool fromColumnKind() const { return kind == Kind::Column || kind == Kind::DateTime; }
};

// How the stamps of a date-time column are written.
enum class DateOrder { YearMonthDay, DayMonthYear, MonthDayYear, TimeOnly };

struct TimeBase {
    TimeBaseChoice choice;
    // Evenly spaced rows (no choice, a rate, or a time column whose steps are
    // equal to rounding): samples per second; 0 otherwise.
    double rate = 0;
    // A time column: the time of row r (1 ..) at rowSeconds[r - 1], seconds
    // after the first row with one; NaN for a row without a time.
    TArray rowSeconds;
    // A date-time column: the first time, seconds since 1970-01-01 00:00 UTC.
    double origin = 0;
    core::TimeUnit unit = core::TimeUnit::Second;  // a numeric column's unit
    DateOrder order = DateOrder::YearMonthDay;     // a date-time column's form
    core::TimeSteps steps;
    // Why rows have no time, in English ("3600 times in the hour the clock
    // skips in Europe/Berlin, rows 7201 to 10800, are gaps").
    QStringList notes;

    bool fromColumn() const { return choice.kind == TimeBaseChoice::Kind::Column ||
                                     choice.kind == TimeBaseChoice::Kind::DateTime; }
    bool isDateTime() const { return choice.kind == TimeBaseChoice::Kind::DateTime; }
    // The steps are even: the rate gives every time.
    bool even() const { return rate > 0; }
};

// The time base of a choice on a table; defaultRate stands for no choice.
// IoError for a rate not above 0, a column not in the table, or a time
// column with no time that can be read at all.
TimeBase resolveTimeBase(const DataTable& table, const TimeBaseChoice& choice, double defaultRate);

// The column a user would take for time: the first whose header names a time
// and whose first cell reads as a number or a date; none otherwise. The
// choice it suggests (Column or DateTime, with the header's unit).
std::optional<TimeBaseChoice> suggestTimeColumn(const DataTable& table);

// A stamp read as written: wall-clock seconds since 1970-01-01 (as if in
// UTC) and, when the stamp says it, its offset from UTC in seconds.
struct Stamp {
    long long wall = 0;
    double fraction = 0;  // of a second, 0 <= fraction < 1
    std::optional<int> offset;
};
// The form of the stamps among the first cells of a column, none when they
// are no date-times (day-first and month-first told apart by a field above 12;
// month-first without one).
std::optional<DateOrder> detectDateOrder(const DataTable& table, int column);
std::optional<Stamp> parseStamp(std::string_view text, DateOrder order);

// The zone ids the choice offers ("UTC" first, then Qt's), and whether one is known.
QStringList timeZoneIds();
bool knownTimeZone(const QString& id);

// "median step 4 ms, jitter 15 %, 2 gaps (1.2 s)" for the data tab and the
// command line; the notes follow on their own lines where there are any.
QString stepsReport(const TimeBase& base);
// How the first stamps of a date-time column read in the choice's zone, for
// the preview: "31.03.2024 01:59:59 -> 2024-03-31 00:59:59 UTC", up to count lines.
QStringList stampPreview(const DataTable& table, const TimeBaseChoice& choice, int count = 3);

// The values of a column that have a time on base, for drawing or smoothing
// them at their times: on an even time column as many as it has rows; on an
// uneven one only those whose rows have a time, and their times (returned;
// empty on every other base, whose times the rate gives).
TArray keepTimedValues(const TimeBase& base, TArray& values);

}  // namespace io
