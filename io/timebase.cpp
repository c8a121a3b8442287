#include "io/timebase.h"

#include "core/numbers.h"
#include "io/ioerror.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace io {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr long long kDay = 86400;

QString text(std::string_view s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// ---- reading stamps --------------------------------------------------------------

// Days from 1970-01-01 to y-m-d in the proleptic Gregorian calendar.
long long daysFromCivil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

int daysInMonth(long long y, int m)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

class Scanner {
public:
    explicit Scanner(std::string_view s) : s_(s) {}
    bool done() const { return at_ >= s_.size(); }
    char peek() const { return done() ? '\0' : s_[at_]; }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++at_;
        return true;
    }
    // 1 .. maxDigits digits (exactly `digits` when exact).
    std::optional<int> number(int minDigits, int maxDigits)
    {
        int v = 0, n = 0;
        while (n < maxDigits && peek() >= '0' && peek() <= '9') {
            v = v * 10 + (peek() - '0');
            ++at_;
            ++n;
        }
        if (n < minDigits)
            return std::nullopt;
        return v;
    }
    // The digits of a fraction of a second after the point.
    std::optional<double> fraction()
    {
        double scale = 0.1, v = 0;
        int n = 0;
        while (peek() >= '0' && peek() <= '9') {
            if (n < 12)
                v += (peek() - '0') * scale;
            scale /= 10;
            ++at_;
            ++n;
        }
        if (n == 0)
            return std::nullopt;
        return v;
    }
    void skipBlanks()
    {
        while (peek() == ' ')
            ++at_;
    }
    std::string_view rest() const { return s_.substr(std::min(at_, s_.size())); }

private:
    std::string_view s_;
    std::size_t at_ = 0;
};

struct Clock {
    int hour = 0, minute = 0, second = 0;
    double fraction = 0;
    std::optional<int> offset;
};

// "hh:mm[:ss[.fff]][ AM|PM][Z|+hh[:mm]|-hhmm]", the rest of the text.
std::optional<Clock> parseClock(Scanner& s)
{
    Clock c;
    const auto h = s.number(1, 2);
    if (!h || !s.take(':'))
        return std::nullopt;
    const auto m = s.number(2, 2);
    if (!m)
        return std::nullopt;
    c.hour = *h;
    c.minute = *m;
    if (s.take(':')) {
        const auto sec = s.number(2, 2);
        if (!sec)
            return std::nullopt;
        c.second = *sec;
        if (s.take('.') || s.take(',')) {
            const auto f = s.fraction();
            if (!f)
                return std::nullopt;
            c.fraction = *f;
        }
    }
    s.skipBlanks();
    // A 12-hour clock.
    const std::string_view rest = s.rest();
    auto meridiem = [&](const char* word) {
        return rest.size() >= 2 && (rest[0] == word[0] || rest[0] == word[0] + 32) && (rest[1] == 'M' || rest[1] == 'm');
    };
    if (meridiem("AM") || meridiem("PM")) {
        const bool pm = rest[0] == 'P' || rest[0] == 'p';
        if (c.hour < 1 || c.hour > 12)
            return std::nullopt;
        c.hour = c.hour % 12 + (pm ? 12 : 0);
        s.take(rest[0]);
        s.take(rest[1]);
        s.skipBlanks();
    }
    if (s.take('Z') || s.take('z')) {
        c.offset = 0;
    } else if (s.peek() == '+' || s.peek() == '-') {
        const int sign = s.peek() == '-' ? -1 : 1;
        s.take(s.peek());
        const auto oh = s.number(2, 2);
        if (!oh)
            return std::nullopt;
        int om = 0;
        if (s.take(':')) {
            const auto v = s.number(2, 2);
            if (!v)
                return std::nullopt;
            om = *v;
        } else if (const auto v = s.number(2, 2)) {
            om = *v;
        }
        if (*oh > 18 || om > 59)
            return std::nullopt;
        c.offset = sign * (*oh * 3600 + om * 60);
    }
    s.skipBlanks();
    if (!s.done())
        return std::nullopt;
    if (c.hour > 24 || c.minute > 59 || c.second > 60 || (c.hour == 24 && (c.minute || c.second || c.fraction)))
        return std::nullopt;
    return c;
}

}  // namespace

std::optional<Stamp> parseStamp(std::string_view raw, DateOrder order)
{
    const std::string_view t = trimmed(raw);
    if (t.empty())
        return std::nullopt;
    Scanner s(t);
    long long year = 1970;
    int month = 1, day = 1;
    if (order != DateOrder::TimeOnly) {
        auto separator = [&s]() { return s.take('-') || s.take('/') || s.take('.'); };
        std::optional<int> a, b, c;
        if (order == DateOrder::YearMonthDay) {
            a = s.number(4, 4);
            if (!a || !separator())
                return std::nullopt;
            b = s.number(1, 2);
            if (!b || !separator())
                return std::nullopt;
            c = s.number(1, 2);
            if (!c)
                return std::nullopt;
            year = *a;
            month = *b;
            day = *c;
        } else {
            a = s.number(1, 2);
            if (!a || !separator())
                return std::nullopt;
            b = s.number(1, 2);
            if (!b || !separator())
                return std::nullopt;
            c = s.number(4, 4);
            if (!c)
                return std::nullopt;
            year = *c;
            day = order == DateOrder::DayMonthYear ? *a : *b;
            month = order == DateOrder::DayMonthYear ? *b : *a;
        }
        if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month))
            return std::nullopt;
        if (s.done()) {
            Stamp stamp;
            stamp.wall = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kDay;
            return stamp;
        }
        if (!s.take('T') && !s.take('t') && !s.take(' '))
            return std::nullopt;
        s.skipBlanks();
    }
    const std::optional<Clock> clock = parseClock(s);
    if (!clock)
        return std::nullopt;
    Stamp stamp;
    const long long days =
        order == DateOrder::TimeOnly ? 0 : daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    stamp.wall = days * kDay + clock->hour * 3600LL + clock->minute * 60LL + std::min(clock->second, 59);
    stamp.fraction = clock->fraction;
    stamp.offset = clock->offset;
    return stamp;
}

namespace {

// Cells of a column from row 1 to its last non-empty cell.
int lastFilledRow(const DataTable& table, int column)
{
    const int rows = std::min(table.rowCount(), table.storedRows(column));
    // cellText: a column held as numbers is not written out for this.
    DataTable::CellBuffer buffer;
    for (int r = rows - 1; r >= 1; --r)
        if (!trimmed(table.cellText(column, r, buffer)).empty())
            return r;
    return 0;
}

constexpr int kDetectCells = 200;

}  // namespace

std::optional<DateOrder> detectDateOrder(const DataTable& table, int column)
{
    if (column < 0 || column >= table.colCount())
        return std::nullopt;
    constexpr std::array<DateOrder, 4> orders = {DateOrder::YearMonthDay, DateOrder::DayMonthYear,
                                                 DateOrder::MonthDayYear, DateOrder::TimeOnly};
    std::array<int, 4> read{};
    int cells = 0;
    bool dots = false;
    const int last = lastFilledRow(table, column);
    DataTable::CellBuffer buffer;
    for (int r = 1; r <= last && cells < kDetectCells; ++r) {
        const std::string_view cell = trimmed(table.cellText(column, r, buffer));
        if (cell.empty())
            continue;
        ++cells;
        dots = dots || (cell.size() > 2 && (cell[1] == '.' || cell[2] == '.'));
        for (std::size_t k = 0; k < orders.size(); ++k)
            read[k] += parseStamp(cell, orders[k]).has_value();
    }
    if (cells == 0)
        return std::nullopt;
    // The form most cells read in, at least half of them; among equals, the
    // order above (day-first before month-first where the date has dots).
    int best = -1;
    for (int k : {0, dots ? 1 : 2, dots ? 2 : 1, 3})
        if (read[static_cast<std::size_t>(k)] * 2 >= cells &&
            (best < 0 || read[static_cast<std::size_t>(k)] > read[static_cast<std::size_t>(best)]))
            best = k;
    if (best < 0)
        return std::nullopt;
    return orders[static_cast<std::size_t>(best)];
}

QStringList timeZoneIds()
{
    QStringList ids{QStringLiteral("UTC")};
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) {
        const QString name = QString::fromLatin1(id);
        if (name != QLatin1String("UTC"))
            ids << name;
    }
    return ids;
}

bool knownTimeZone(const QString& id)
{
    return id.isEmpty() || id == QLatin1String("UTC") || QTimeZone(id.toLatin1()).isValid();
}

namespace {

bool isUtc(const QString& zone)
{
    return zone.isEmpty() || zone == QLatin1String("UTC");
}

// A zone's offsets over a span of time: interval k from starts[k] (UTC
// seconds) to starts[k + 1] has offsets[k].
class ZoneOffsets {
public:
    ZoneOffsets(const QTimeZone& zone, long long fromWall, long long toWall)
    {
        const QDateTime from = QDateTime::fromSecsSinceEpoch(fromWall - 2 * kDay, QTimeZone::utc());
        const QDateTime to = QDateTime::fromSecsSinceEpoch(toWall + 2 * kDay, QTimeZone::utc());
        starts_.push_back(std::numeric_limits<long long>::min() / 4);
        offsets_.push_back(zone.offsetFromUtc(from));
        for (const QTimeZone::OffsetData& t : zone.transitions(from, to)) {
            starts_.push_back(t.atUtc.toSecsSinceEpoch());
            offsets_.push_back(t.offsetFromUtc);
        }
        starts_.push_back(std::numeric_limits<long long>::max() / 4);
    }

    enum class Kind { Exact, Skipped, Repeated };
    struct Result {
        Kind kind;
        long long utc = 0;
    };

    // The UTC second of a wall-clock second.
    Result toUtc(long long wall) const
    {
        // The last interval whose wall-clock start is not after wall.
        std::size_t lo = 0, hi = offsets_.size();
        while (hi - lo > 1) {
            const std::size_t mid = (lo + hi) / 2;
            if (starts_[mid] + offsets_[mid] <= wall)
                lo = mid;
            else
                hi = mid;
        }
        auto holds = [&](std::size_t k) {
            const long long utc = wall - offsets_[k];
            return utc >= starts_[k] && utc < starts_[k + 1];
        };
        const bool here = holds(lo);
        const bool before = lo > 0 && holds(lo - 1);
        if (here && before)
            return {Kind::Repeated, 0};
        if (here)
            return {Kind::Exact, wall - offsets_[lo]};
        if (before)
            return {Kind::Exact, wall - offsets_[lo - 1]};
        return {Kind::Skipped, 0};
    }

private:
    std::vector<long long> starts_;
    std::vector<int> offsets_;
};

// Rows of one kind of gap, for the note.
struct GapRows {
    long long count = 0;
    int first = 0, last = 0;
    std::string firstText;
    void add(int row, std::string_view text = {})
    {
        if (count++ == 0) {
            first = row;
            firstText = std::string(text.substr(0, 60));
        }
        last = row;
    }
    QString rows() const
    {
        return count == 1 ? QStringLiteral("row %1").arg(first) : QStringLiteral("rows %1 to %2").arg(first).arg(last);
    }
};

// Rows whose time is not after the one before lose their time; the note says so.
void keepIncreasing(TArray& seconds, QStringList& notes)
{
    GapRows back;
    double previous = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < seconds.size(); ++i) {
        if (!std::isfinite(seconds[i]))
            continue;
        if (seconds[i] <= previous) {
            back.add(static_cast<int>(i) + 1);
            seconds[i] = kNaN;
            continue;
        }
        previous = seconds[i];
    }
    if (back.count)
        notes << QStringLiteral("%1 time(s) not after the one before (%2) are gaps").arg(back.count).arg(back.rows());
}

// Times relative to the first one.
double relativeToFirst(TArray& seconds)
{
    for (double t : seconds)
        if (std::isfinite(t)) {
            for (double& s : seconds)
                s -= t;
            return t;
        }
    return 0;
}

void resolveNumeric(const DataTable& table, TimeBase& base)
{
    const int column = base.choice.column;
    const std::string_view header = table.cell(column, 0);
    base.unit = base.choice.unit ? *base.choice.unit : core::timeHeader(header).unit.value_or(core::TimeUnit::Second);
    const double perUnit = core::secondsPer(base.unit);
    const int last = lastFilledRow(table, column);
    base.rowSeconds.assign(static_cast<std::size_t>(std::max(0, last)), kNaN);
    GapRows unread;
    DataTable::CellBuffer buffer;
    for (int r = 1; r <= last; ++r) {
        const std::string_view cell = trimmed(table.cellText(column, r, buffer));
        if (cell.empty())
            continue;
        const std::optional<double> v = core::parseNumber(cell);
        if (!v || !std::isfinite(*v)) {
            unread.add(r, cell);
            continue;
        }
        base.rowSeconds[static_cast<std::size_t>(r - 1)] = *v;
    }
    if (unread.count)
        base.notes << QStringLiteral("%1 time(s) that are no number (%2, the first \"%3\") are gaps")
                          .arg(unread.count)
                          .arg(unread.rows(), QString::fromStdString(unread.firstText));
    // Relative to the first time before scaling, so that large times (an
    // epoch in milliseconds) keep their steps.
    relativeToFirst(base.rowSeconds);
    if (perUnit != 1.0)
        for (double& s : base.rowSeconds)
            s *= perUnit;
    // Times so far from the first that the difference, or its seconds, is
    // beyond a double are gaps too.
    int beyond = 0;
    for (double& s : base.rowSeconds)
        if (!std::isnan(s) && !std::isfinite(s)) {
            s = kNaN;
            ++beyond;
        }
    if (beyond)
        base.notes << QStringLiteral("%1 time(s) too far from the first to be told in seconds are gaps").arg(beyond);
}

void resolveDateTime(const DataTable& table, TimeBase& base)
{
    const int column = base.choice.column;
    const std::optional<DateOrder> order = detectDateOrder(table, column);
    if (!order)
        throw IoError("column \"" + std::string(table.cell(column, 0)) + "\" holds no dates or times that can be read");
    base.order = *order;
    const int last = lastFilledRow(table, column);
    std::vector<std::optional<Stamp>> stamps(static_cast<std::size_t>(std::max(0, last)));
    GapRows unread, skipped, repeated;
    long long lowest = std::numeric_limits<long long>::max(), highest = std::numeric_limits<long long>::min();
    DataTable::CellBuffer buffer;
    for (int r = 1; r <= last; ++r) {
        const std::string_view cell = trimmed(table.cellText(column, r, buffer));
        if (cell.empty())
            continue;
        std::optional<Stamp> s = parseStamp(cell, *order);
        if (!s) {
            unread.add(r, cell);
            continue;
        }
        lowest = std::min(lowest, s->wall);
        highest = std::max(highest, s->wall);
        stamps[static_cast<std::size_t>(r - 1)] = s;
    }
    const bool utc = isUtc(base.choice.zone);
    std::optional<ZoneOffsets> zone;
    if (!utc && lowest <= highest) {
        const QTimeZone z(base.choice.zone.toLatin1());
        if (!z.isValid())
            throw IoError("\"" + base.choice.zone.toStdString() + "\" is no time zone (a name such as Europe/Berlin, or UTC)");
        zone.emplace(z, lowest, highest);
    }
    // Seconds since the epoch of each stamp; a clock that runs past midnight
    // (times of day alone) carries on into the next day.
    base.rowSeconds.assign(stamps.size(), kNaN);
    std::optional<long long> firstUtc;
    double firstFraction = 0;
    long long dayCarry = 0, previousWall = std::numeric_limits<long long>::min();
    for (std::size_t i = 0; i < stamps.size(); ++i) {
        if (!stamps[i])
            continue;
        const Stamp& s = *stamps[i];
        long long wall = s.wall;
        if (*order == DateOrder::TimeOnly) {
            if (previousWall != std::numeric_limits<long long>::min() && wall + dayCarry < previousWall - kDay / 2)
                dayCarry += kDay;
            wall += dayCarry;
            previousWall = wall;
        }
        long long utcSecond = wall;
        if (s.offset) {
            utcSecond = wall - *s.offset;
        } else if (zone && *order != DateOrder::TimeOnly) {
            const ZoneOffsets::Result r = zone->toUtc(wall);
            if (r.kind == ZoneOffsets::Kind::Skipped) {
                skipped.add(static_cast<int>(i) + 1);
                continue;
            }
            if (r.kind == ZoneOffsets::Kind::Repeated) {
                repeated.add(static_cast<int>(i) + 1);
                continue;
            }
            utcSecond = r.utc;
        }
        if (!firstUtc) {
            firstUtc = utcSecond;
            firstFraction = s.fraction;
        }
        base.rowSeconds[i] = static_cast<double>(utcSecond - *firstUtc) + (s.fraction - firstFraction);
    }
    if (!firstUtc)
        throw IoError("column \"" + std::string(table.cell(column, 0)) + "\" holds no time that can be read");
    base.origin = static_cast<double>(*firstUtc) + firstFraction;
    const QString zoneName = base.choice.zone;
    if (unread.count)
        base.notes << QStringLiteral("%1 stamp(s) that cannot be read (%2, the first \"%3\") are gaps")
                          .arg(unread.count)
                          .arg(unread.rows(), QString::fromStdString(unread.firstText));
    if (skipped.count)
        base.notes << QStringLiteral("%1 time(s) in the hour the clock of %2 skips (%3) do not exist there and are gaps")
                          .arg(skipped.count)
                          .arg(zoneName, skipped.rows());
    if (repeated.count)
        base.notes << QStringLiteral("%1 time(s) in the hour the clock of %2 shows twice (%3) are ambiguous there and are gaps")
                          .arg(repeated.count)
                          .arg(zoneName, repeated.rows());
}

}  // namespace

TimeBase resolveTimeBase(const DataTable& table, const TimeBaseChoice& choice, double defaultRate)
{
    TimeBase base;
    base.choice = choice;
    using Kind = TimeBaseChoice::Kind;
    switch (choice.kind) {
    case Kind::Default:
    case Kind::Rate: {
        const double rate = choice.kind == Kind::Rate ? choice.rate : defaultRate;
        if (!(rate > 0) || !std::isfinite(rate))
            throw IoError("a rate of samples per second is a number above 0");
        base.rate = rate;
        base.steps.medianStep = 1.0 / rate;
        base.steps.even = true;
        return base;
    }
    case Kind::Column:
    case Kind::DateTime:
        break;
    }
    if (choice.column < 0 || choice.column >= table.colCount())
        throw IoError("the table has no column " + std::to_string(choice.column + 1) + " for its time");
    if (choice.kind == Kind::Column)
        resolveNumeric(table, base);
    else
        resolveDateTime(table, base);
    keepIncreasing(base.rowSeconds, base.notes);
    base.steps = core::timeSteps(base.rowSeconds);
    if (base.steps.samples == 0)
        throw IoError("column \"" + std::string(table.cell(choice.column, 0)) + "\" holds no time that can be read");
    if (base.steps.even)
        base.rate = 1.0 / base.steps.medianStep;
    return base;
}

std::optional<TimeBaseChoice> suggestTimeColumn(const DataTable& table)
{
    for (int c = 0; c < table.colCount(); ++c) {
        const core::TimeHeader h = core::timeHeader(table.cell(c, 0));
        if (!h.isTime)
            continue;
        std::string_view first;
        DataTable::CellBuffer buffer;
        for (int r = 1; r < std::min(table.rowCount(), table.storedRows(c)) && first.empty(); ++r)
            first = trimmed(table.cellText(c, r, buffer));
        if (first.empty())
            continue;
        TimeBaseChoice choice;
        choice.column = c;
        if (core::parseNumber(first)) {
            choice.kind = TimeBaseChoice::Kind::Column;
            choice.unit = h.unit;
            return choice;
        }
        if (detectDateOrder(table, c)) {
            choice.kind = TimeBaseChoice::Kind::DateTime;
            choice.zone = QStringLiteral("UTC");
            return choice;
        }
    }
    return std::nullopt;
}

QString stepsReport(const TimeBase& base)
{
    const core::TimeSteps& s = base.steps;
    auto duration = [](double seconds) { return QString::fromStdString(core::durationText(seconds)); };
    QString report;
    if (!base.fromColumn()) {
        report = QStringLiteral("%1 samples per second, step %2").arg(QString::number(base.rate, 'g', 15), duration(1.0 / base.rate));
        return report;
    }
    report = QStringLiteral("%1 times over %2, median step %3").arg(s.samples).arg(duration(s.duration), duration(s.medianStep));
    report += s.even ? QStringLiteral(", evenly spaced")
                     : QStringLiteral(", jitter %1 (%2 %)")
                           .arg(duration(s.largestDeviation), QString::number(100 * s.jitter, 'g', 3));
    if (s.gaps)
        report += QStringLiteral(", %1 gap(s) of %2 in all").arg(s.gaps).arg(duration(s.gapTime));
    else
        report += QStringLiteral(", no gaps");
    if (s.missing)
        report += QStringLiteral(", %1 row(s) without a time").arg(s.missing);
    for (const QString& note : base.notes)
        report += QStringLiteral("\n") + note;
    return report;
}

QStringList stampPreview(const DataTable& table, const TimeBaseChoice& choice, int count)
{
    QStringList lines;
    if (choice.kind != TimeBaseChoice::Kind::DateTime || choice.column < 0 || choice.column >= table.colCount())
        return lines;
    const std::optional<DateOrder> order = detectDateOrder(table, choice.column);
    if (!order)
        return lines;
    std::optional<QTimeZone> zone;
    if (!isUtc(choice.zone)) {
        zone = QTimeZone(choice.zone.toLatin1());
        if (!zone->isValid())
            return lines;
    }
    const int last = lastFilledRow(table, choice.column);
    DataTable::CellBuffer buffer;
    for (int r = 1; r <= last && lines.size() < count; ++r) {
        const std::string_view cell = trimmed(table.cellText(choice.column, r, buffer));
        if (cell.empty())
            continue;
        const std::optional<Stamp> s = parseStamp(cell, *order);
        if (!s) {
            lines << text(cell) + QStringLiteral(" -> (cannot be read)");
            continue;
        }
        long long utc = s->wall;
        QString how;
        if (s->offset) {
            utc -= *s->offset;
        } else if (zone && *order != DateOrder::TimeOnly) {
            const ZoneOffsets offsets(*zone, s->wall, s->wall);
            const ZoneOffsets::Result result = offsets.toUtc(s->wall);
            if (result.kind != ZoneOffsets::Kind::Exact) {
                lines << text(cell) + (result.kind == ZoneOffsets::Kind::Skipped ? QStringLiteral(" -> (does not exist)")
                                                                                  : QStringLiteral(" -> (ambiguous)"));
                continue;
            }
            utc = result.utc;
        }
        const QDateTime at = QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc());
        QString shown = *order == DateOrder::TimeOnly ? at.toString(QStringLiteral("HH:mm:ss"))
                                                       : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" UTC");
        if (s->fraction > 0)
            shown.insert(*order == DateOrder::TimeOnly ? 8 : 19,
                         QString::number(s->fraction, 'f', 3).mid(1));
        lines << text(cell) + QStringLiteral(" -> ") + shown;
    }
    return lines;
}

TArray keepTimedValues(const TimeBase& base, TArray& values)
{
    TArray times;
    if (!base.fromColumn())
        return times;
    if (base.even()) {
        if (values.size() > base.rowSeconds.size())
            values.resize(base.rowSeconds.size());
        return times;
    }
    core::SampleTimes t = core::sampleTimes(base.rowSeconds, values.size());
    if (!t.kept.empty()) {
        TArray kept(t.kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i)
            kept[i] = values[t.kept[i]];
        values.swap(kept);
    }
    times = std::move(t.times);
    values.resize(times.size());
    return times;
}

}  // namespace io
