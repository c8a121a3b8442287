/*
 * Turns the raw values of workbook cells (doubles, decimal texts, date serials, ISO dates,
 * durations, error codes) into the text a cell shows. A number passes through Decimal: its digits
 * are taken from the text or from the double, rounded to 15 significant ones, then laid out with
 * the locale's decimal point. For a serial, a format id or format code is first classified as a
 * NumberKind, and that kind picks plain number, date, time of day or elapsed time. The helpers
 * timeOfDay, elapsed and appendUtf8 append to the string they get, so their callers clear it
 * first. Where a text cannot be read the result is false and the output string is left as it was.
 */
#include "io/workbook/workbook_cells.h"

#include <QDate>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace io::wb {

namespace {

// Significant digits a shown number keeps, and also the exponent at which layout changes to the
// scientific form.
constexpr int kMaxDigits = 15;
// The last day a spreadsheet shows as a date: 31 December 9999 (1900 epoch).
constexpr double kLastSerial = 2958466.0;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// An elapsed-time bracket: [h], [hh], [mm], [ss], ... (one letter repeated).
bool isElapsedBracket(std::string_view inside)
{
    // front() below needs a character, so an empty bracket is answered first.
    if (inside.empty())
        return false;
    const char first = lower(inside.front());
    if (first != 'h' && first != 'm' && first != 's')
        return false;
    for (char c : inside)
        if (lower(c) != first)
            return false;
    return true;
}

// A decimal number as significant digits and the exponent of the first:
// value = d1.d2d3... * 10^exponent, no leading or trailing zeros.
struct Decimal {
    static constexpr int kRoom = 17;  // digits kept; more never change the rounding
    bool negative = false;
    // Characters '0' to '9' without a terminator; those from count on are not set.
    char digits[kRoom + 1];
    int count = 0;
    int exponent = 0;
};

// Leaves the exponent alone, since that belongs to the first digit, and keeps at least one digit.
void stripTrailingZeros(Decimal& d)
{
    while (d.count > 1 && d.digits[d.count - 1] == '0')
        --d.count;
}

// Rounds d to 15 significant digits the way the double nearest to it rounds.
// d lies within half a unit in the last place of that double, at most 11.1
// units of its 17th significant digit; so unless the 16th and 17th digits
// lie within 12 units of the midpoint (38 to 61), rounding the digits rounds
// the double. Returns false, d unchanged, in that case.
bool roundToFifteen(Decimal& d)
{
    if (d.count <= kMaxDigits)
        return true;
    // The 16th and 17th digits as one number from 0 to 99, a missing 17th counting as 0. For
    // 0.30000000000000004 the tail is 04, so the digits are cut and shown as 0.3.
    const int tail = (d.digits[kMaxDigits] - '0') * 10 + (d.count > kMaxDigits + 1 ? d.digits[kMaxDigits + 1] - '0' : 0);
    if (tail >= 38 && tail <= 61)
        return false;
    d.count = kMaxDigits;
    if (tail >= 62) {
        // Carries into the kept digits: trailing nines turn to zeros and the digit before them
        // grows by one.
        int i = kMaxDigits - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        // Fifteen nines have no digit left to take the carry: they become a single 1 one power of
        // ten higher, as 9.99... becomes 10.
        if (i < 0) {
            d.digits[0] = '1';
            d.count = 1;
            ++d.exponent;
        } else {
            ++d.digits[i];
        }
    }
    // Both cutting and carrying can leave zeros at the end, which a Decimal must not have.
    stripTrailingZeros(d);
    return true;
}

// The digits of std::to_chars's scientific form ("-1.2345e+02").
void parseScientific(const char* begin, const char* end, Decimal& d)
{
    const char* p = begin;
    d.negative = (*p == '-');
    if (d.negative)
        ++p;
    d.count = 0;
    // The point is skipped because the scientific form has it after the first digit, which is what
    // exponent refers to.
    for (; p != end && *p != 'e'; ++p)
        if (*p != '.' && d.count < Decimal::kRoom)
            d.digits[d.count++] = *p;
    if (p != end)
        ++p;  // 'e'
    // std::from_chars takes a minus sign but no plus sign, so the plus is stepped over here.
    if (p != end && *p == '+')
        ++p;
    int exponent = 0;
    std::from_chars(p, end, exponent);
    d.exponent = exponent;
    stripTrailingZeros(d);
}

// Whether the decimal d is beyond the largest double, so that its text would
// no longer read as a number.
bool beyondLargestDouble(const Decimal& d)
{
    // Below an exponent of 308 no digits can exceed the largest double, so the usual number skips
    // the conversion.
    if (d.exponent < std::numeric_limits<double>::max_exponent10)
        return false;
    // Holds 17 digits, the point, the 'e' and a signed exponent of up to six digits.
    char text[Decimal::kRoom + 16];
    std::size_t len = 0;
    text[len++] = d.digits[0];
    text[len++] = '.';
    for (int i = 1; i < d.count; ++i)
        text[len++] = d.digits[i];
    text[len++] = 'e';
    const auto e = std::to_chars(text + len, text + sizeof text, d.exponent);
    double value = 0;
    return std::from_chars(text, e.ptr, value).ec == std::errc::result_out_of_range;
}

// A finite non-zero double's digits, rounded to 15 significant digits. The
// few largest doubles (1.7976931348623151e+308 and above) would round to
// 1.79769313486232e+308, beyond the largest double: they are rounded toward
// zero instead, to the nearest 15 digits that are still a number.
void toDecimal(double value, Decimal& d)
{
    // Without a precision, std::to_chars gives the shortest digits that read back as the same
    // double.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    parseScientific(buf, r.ptr, d);
    if (!roundToFifteen(d)) {
        // The precision counts digits after the point, so 14 gives 15 in all, rounded from the
        // double's exact value. That settles the midpoint cases the shortest digits could not.
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, kMaxDigits - 1);
        parseScientific(buf, r.ptr, d);
    }
    if (beyondLargestDouble(d)) {
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, Decimal::kRoom - 1);
        parseScientific(buf, r.ptr, d);
        // Cutting instead of rounding gives the rounding toward zero: 1.7976931348623157e+308
        // becomes 1.79769313486231e+308.
        d.count = std::min(d.count, kMaxDigits);
        stripTrailingZeros(d);
    }
}

// Reads a decimal text ("-12.50", "1E-3", ".5", "+7"). Returns false when it
// is no such text; zero gives count 0.
bool parseDecimal(std::string_view text, Decimal& d)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    d.negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+'))
        d.negative = text[i++] == '-';
    d.count = 0;
    int integerDigits = 0;   // digits before the point
    // Counts such zeros on both sides of the point, which the exponent below relies on: "0.05" has
    // two.
    int leadingZeros = 0;    // zeros before the first significant digit
    bool anyDigit = false;
    bool point = false;
    for (; i < n; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            if (!point)
                ++integerDigits;
            if (d.count == 0 && c == '0')
                ++leadingZeros;
            else if (d.count < Decimal::kRoom)
                d.digits[d.count++] = c;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point or a foreign character ends the digits; unless it is an exponent
            // letter the text is refused below.
            break;
        }
    }
    if (!anyDigit)
        return false;
    long long exponent = 0;
    if (i < n) {
        if (text[i] != 'e' && text[i] != 'E')
            return false;
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            negativeExponent = text[i++] == '-';
        // An exponent letter without digits, as in "1e", is no number.
        if (i == n)
            return false;
        for (; i < n; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            // Stops growing after six digits so that a long exponent cannot overflow; the
            // remaining characters are still checked to be digits.
            if (exponent < 100000)
                exponent = exponent * 10 + (text[i] - '0');
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    stripTrailingZeros(d);
    if (d.count == 1 && d.digits[0] == '0')
        d.count = 0;
    // Places the first significant digit: "12.50" gives 2 - 0 - 1 = 1, ".5" gives 0 - 0 - 1 = -1
    // and "0.05" gives 1 - 2 - 1 = -2. The clamp keeps the result well inside an int.
    d.exponent = static_cast<int>(std::clamp<long long>(integerDigits - leadingZeros - 1 + exponent, -100000, 100000));
    return true;
}

// Writes d in plain form for exponents from -4 to 14 and in scientific form otherwise. It replaces
// out and needs at least one digit, so callers handle zero before.
void layout(const Decimal& d, const std::string& point, std::string& out)
{
    out.clear();
    if (d.negative)
        out.push_back('-');
    if (d.exponent < -4 || d.exponent >= kMaxDigits) {
        out.push_back(d.digits[0]);
        if (d.count > 1) {
            out += point;
            out.append(d.digits + 1, static_cast<std::size_t>(d.count - 1));
        }
        out.push_back('e');
        int e = d.exponent;
        out.push_back(e < 0 ? '-' : '+');
        if (e < 0)
            e = -e;
        // The exponent has at least two digits, as in "1e-05".
        if (e < 10)
            out.push_back('0');
        char buf[8];
        auto r = std::to_chars(buf, buf + sizeof buf, e);
        out.append(buf, r.ptr);
        return;
    }
    if (d.exponent < 0) {
        out.push_back('0');
        out += point;
        // For 0.0001 the exponent is -4, which puts three zeros between the point and the digit.
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out.append(d.digits, static_cast<std::size_t>(d.count));
        return;
    }
    const int intDigits = d.exponent + 1;
    // No fraction: the digits are filled up with zeros to the units, so "12" with exponent 3
    // becomes 1200.
    if (d.count <= intDigits) {
        out.append(d.digits, static_cast<std::size_t>(d.count));
        out.append(static_cast<std::size_t>(intDigits - d.count), '0');
        return;
    }
    out.append(d.digits, static_cast<std::size_t>(intDigits));
    out += point;
    out.append(d.digits + intDigits, static_cast<std::size_t>(d.count - intDigits));
}

// Drops the zone letter 't' from a Qt time format but keeps quoted text as it is written. The
// final simplified() removes the blank that the letter leaves behind, so "h:mm:ss AP t" becomes
// "h:mm:ss AP".
QString withoutTimeZone(const QString& format)
{
    QString result;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        result += c;
    }
    return result.simplified();
}

// A date format with every year written in four digits: a short date's "yy"
// ("M/d/yy" under en_US) says 30 for 1930 and 2030 alike.
QString withFourDigitYears(const QString& format)
{
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // A 'y' between quotes is literal text, not a year field, and is copied like other
        // characters.
        if (quoted || c != QLatin1Char('y')) {
            result += c;
            ++i;
            continue;
        }
        qsizetype run = 0;
        while (i + run < format.size() && format[i + run] == QLatin1Char('y'))
            ++run;
        // The whole run is replaced at once: "yy" grows to "yyyy", while a run of four or more
        // keeps its length.
        result += QString(std::max<qsizetype>(run, 4), QLatin1Char('y'));
        i += run;
    }
    return result;
}

void appendUtf8(const QString& text, std::string& out)
{
    const QByteArray bytes = text.toUtf8();
    out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Reads exactly that many decimal digits at pos. On success pos moves past them; on failure it
// stays and ok becomes false. ok is never set to true here, so the caller must start it as true
// and may test it after each field.
int parseFixed(std::string_view text, std::size_t& pos, std::size_t digits, bool& ok)
{
    int value = 0;
    if (pos + digits > text.size()) {
        ok = false;
        return 0;
    }
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    pos += digits;
    return value;
}

}  // namespace

// Ids outside these ranges are shown as plain numbers. Id 22 needs no kind of its own, because
// serial adds the time to a date whenever there is one.
NumberKind builtinFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 31) || (id >= 34 && id <= 36)
        || (id >= 50 && id <= 58))
        return NumberKind::Date;
    if ((id >= 18 && id <= 21) || id == 32 || id == 33 || id == 45 || id == 47)
        return NumberKind::Time;
    if (id == 46)
        return NumberKind::Elapsed;
    return NumberKind::Plain;
}

// Looks for date and time letters outside quoted text, escapes and brackets, and weighs them after
// the scan because 'm' means month or minute depending on its company. So "[h]:mm" is Elapsed,
// "mm:ss" Time, "mmm" Date, "d/m/yy h:mm" Date and "0.00" Plain.
NumberKind formatCodeKind(std::string_view code)
{
    bool hasDate = false;
    bool hasTime = false;
    bool hasMonthOrMinute = false;
    bool isElapsed = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';')
            break;  // only the first section decides
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            // An unclosed quote ends the scan; the letters found before it still decide.
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
        if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown as it stands
            continue;
        }
        if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                break;
            if (isElapsedBracket(code.substr(i + 1, close - i - 1)))
                isElapsed = true;
            // Other brackets are skipped whole, or the 'd' of [Red] would count as a day.
            i = close;
            continue;
        }
        switch (lower(c)) {
        case 'y':
        case 'd':
            hasDate = true;
            break;
        case 'h':
        case 's':
            hasTime = true;
            break;
        case 'm':
            hasMonthOrMinute = true;
            break;
        default:
            break;
        }
    }
    // The order matters: an elapsed bracket outranks everything, then a date outranks a time. An
    // 'm' decides by itself when no hour or second stands beside it.
    if (isElapsed)
        return NumberKind::Elapsed;
    if (hasDate || (hasMonthOrMinute && !hasTime))
        return NumberKind::Date;
    if (hasTime)
        return NumberKind::Time;
    return NumberKind::Plain;
}

// Prepares the locale's decimal point and formats once, so that converting a cell does not have to
// derive them again.
CellFormatter::CellFormatter()
{
    const QLocale& locale = locale_;
    decimalPoint_ = locale.decimalPoint().toStdString();
    if (decimalPoint_.empty())
        decimalPoint_ = ".";
    dateFormat_ = withFourDigitYears(locale.dateFormat(QLocale::ShortFormat));
    timeFormat_ = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
    if (timeFormat_.isEmpty())
        timeFormat_ = QStringLiteral("HH:mm:ss");
}

void CellFormatter::number(double value, std::string& out) const
{
    // Negative zero compares equal too, so it loses its sign. toDecimal relies on zero and
    // non-finite values being gone by then.
    if (value == 0.0) {
        out.assign("0");
        return;
    }
    if (!std::isfinite(value)) {
        out.assign("#NUM!");
        return;
    }
    Decimal d;
    toDecimal(value, d);
    layout(d, decimalPoint_, out);
}

// Shows a decimal text, working on its own digits where it can and going through a double
// otherwise. When it returns false, the .ods reader falls back to the cell's paragraph text.
bool CellFormatter::numberText(std::string_view text, std::string& out) const
{
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    Decimal d;
    if (!parseDecimal(text, d))
        return false;
    // Any spelling of zero, such as "-0.00" or "0e5", ends here, as layout needs a digit.
    if (d.count == 0) {
        out.assign("0");
        return true;
    }
    // Within the range of normal doubles the digits decide; elsewhere (and
    // near a rounding midpoint) the double does.
    if (d.exponent > -300 && d.exponent < 300 && roundToFifteen(d)) {
        layout(d, decimalPoint_, out);
        return true;
    }
    // parseDecimal accepts a leading plus, std::from_chars does not.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses values outside the range of a double, such as "1e999".
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || !std::isfinite(value))
        return false;
    number(value, out);
    return true;
}

// The whole part of value counts days from the epoch and the fraction is the time of day. Negative
// or too large values have no date and are shown as numbers.
void CellFormatter::serial(double value, NumberKind kind, bool epoch1904, std::string& out) const
{
    // Written as !(value >= 0.0) so that NaN is caught as well; the upper bound keeps the seconds
    // below far inside a long long.
    if (kind == NumberKind::Plain || !(value >= 0.0) || value >= kLastSerial) {
        number(value, out);
        return;
    }
    // Rounding to seconds before splitting lets the time carry into the day: 1.999999 is 172799.9
    // seconds, rounded to 172800, hence day 2 at midnight and not day 1 at 24:00.
    const long long totalSeconds = std::llround(value * 86400.0);
    if (kind == NumberKind::Elapsed) {
        out.clear();
        // The days count as hours here: 1.5 gives 129600 seconds, shown as 36:00:00.
        elapsed(totalSeconds, out);
        return;
    }
    const long long days = totalSeconds / 86400;
    const int seconds = static_cast<int>(totalSeconds % 86400);
    out.clear();
    // Serial 0 of the 1900 epoch is no day at all: such values are times of day.
    if (days == 0 && (kind == NumberKind::Time || !epoch1904)) {
        // A Date of day 0 under the 1904 epoch does not come here: it is 1 January 1904.
        timeOfDay(seconds, out);
        return;
    }
    // A Time value of a day or more also gets a date in front. In the 1900 epoch serial 1 is 1
    // January 1900, 59 and 60 both give 28 February, and 61 gives 1 March.
    QDate date;
    if (epoch1904)
        date = QDate(1904, 1, 1).addDays(days);
    else  // the 1900 epoch counts a 29 February 1900 that never was
        date = (days < 60 ? QDate(1899, 12, 31) : QDate(1899, 12, 30)).addDays(days);
    appendUtf8(locale_.toString(date, dateFormat_), out);
    // A time of exactly midnight is left out, so whole days show the date alone.
    if (seconds != 0) {
        out.push_back(' ');
        timeOfDay(seconds, out);
    }
}

// Reads "YYYY-MM-DD", optionally followed by 'T' or a blank and "hh:mm" or "hh:mm:ss" with a
// fraction. out is written after all checks have passed.
bool CellFormatter::isoDateTime(std::string_view text, std::string& out) const
{
    bool ok = true;
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && text[pos] == '-') {
        negative = true;
        ++pos;
    }
    const int year = parseFixed(text, pos, 4, ok);
    // The size test must come before text[pos++], which both reads the separator and steps over
    // it. Years with a minus sign are refused.
    if (!ok || negative || pos >= text.size() || text[pos++] != '-')
        return false;
    const int month = parseFixed(text, pos, 2, ok);
    if (!ok || pos >= text.size() || text[pos++] != '-')
        return false;
    const int day = parseFixed(text, pos, 2, ok);
    if (!ok)
        return false;
    int hour = 0, minute = 0;
    double second = 0;
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == ' ')) {
        ++pos;
        hour = parseFixed(text, pos, 2, ok);
        if (!ok || pos >= text.size() || text[pos++] != ':')
            return false;
        minute = parseFixed(text, pos, 2, ok);
        if (!ok)
            return false;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            const char* begin = text.data() + pos;
            // Limiting the range to digits and points keeps an exponent or a zone sign out of the
            // seconds.
            std::size_t end = pos;
            while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.'))
                ++end;
            const auto r = std::from_chars(begin, text.data() + end, second);
            // Also taken when no digit follows the colon.
            if (r.ec != std::errc())
                return false;
            pos = end;
        }
    }
    // A trailing time zone ("Z", "+03:00") does not change the shown date.
    if (pos < text.size() && text[pos] != 'Z' && text[pos] != '+' && text[pos] != '-')
        return false;
    const QDate date(year, month, day);
    // Hour 24 and second 60 are let through because the sum below carries them into the next
    // minute or day.
    if (!date.isValid() || hour > 24 || minute > 59 || !(second >= 0 && second < 61))
        return false;
    // "2024-01-31T24:00:00" gives 86400 seconds, so the date moves to 1 February and no time is
    // left to show. "23:59:59.6" rounds up to the next day in the same way.
    long long seconds = hour * 3600LL + minute * 60LL + std::llround(second);
    const QDate shown = date.addDays(seconds / 86400);
    seconds %= 86400;
    out.clear();
    appendUtf8(locale_.toString(shown, dateFormat_), out);
    if (seconds != 0) {
        out.push_back(' ');
        timeOfDay(static_cast<int>(seconds), out);
    }
    return true;
}

// Lengths from zero to less than a day look like a time of day in the locale's format; negative or
// longer ones count hours, so 90000 seconds gives 25:00:00. The value must fit a long long once
// rounded, which parseDuration ensures with its limit of 1e18.
void CellFormatter::duration(double seconds, std::string& out) const
{
    out.clear();
    const long long rounded = std::llround(seconds);
    if (rounded >= 0 && rounded < 86400)
        timeOfDay(static_cast<int>(rounded), out);
    else
        elapsed(rounded, out);
}

// Appends the time. The argument must lie from 0 to 86399, since QTime wraps around at midnight.
void CellFormatter::timeOfDay(int secondsOfDay, std::string& out) const
{
    const QTime time = QTime(0, 0).addSecs(secondsOfDay);
    appendUtf8(locale_.toString(time, timeFormat_), out);
}

// Appends hours without an upper limit, then minutes and seconds in two digits each, with colons
// in every locale.
void CellFormatter::elapsed(long long seconds, std::string& out) const
{
    // Taking the sign off first keeps the remainders below from being negative: -5400 gives
    // -1:30:00.
    if (seconds < 0) {
        out.push_back('-');
        seconds = -seconds;
    }
    out += std::to_string(seconds / 3600);
    const int minutes = static_cast<int>(seconds / 60 % 60);
    const int secs = static_cast<int>(seconds % 60);
    const char tail[] = {':', static_cast<char>('0' + minutes / 10), static_cast<char>('0' + minutes % 10),
                         ':', static_cast<char>('0' + secs / 10), static_cast<char>('0' + secs % 10)};
    // tail has no terminator, so its length is passed along.
    out.append(tail, sizeof tail);
}

// Takes indexes from 0 and gives a name such as "A1". The letters have no zero digit, hence the c
// - 1 in each step: column 25 is Z, and column 26 starts with c = 27, giving A, then c = 1, giving
// another A.
std::string cellName(int col, int row)
{
    std::string letters;
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

// The views point to string literals and stay valid for good. An unlisted code reads as #N/A.
std::string_view biffErrorText(std::uint8_t code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    case 0x2B: return "#GETTING_DATA";
    default: return "#N/A";
    }
}

}  // namespace io::wb
