#include "core/timebase.h"

#include "core/units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace core {

double secondsPer(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::Second: return 1.0;
    case TimeUnit::Millisecond: return 1e-3;
    case TimeUnit::Microsecond: return 1e-6;
    case TimeUnit::Nanosecond: return 1e-9;
    case TimeUnit::Minute: return 60.0;
    case TimeUnit::Hour: return 3600.0;
    }
    return 1.0;
}

std::string_view timeUnitSymbol(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::Second: return "s";
    case TimeUnit::Millisecond: return "ms";
    case TimeUnit::Microsecond: return "us";
    case TimeUnit::Nanosecond: return "ns";
    case TimeUnit::Minute: return "min";
    case TimeUnit::Hour: return "h";
    }
    return "s";
}

namespace {

// ASCII letters in lower case; other bytes (UTF-8 included) as they are.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The Cyrillic capitals of the words below in lower case (two-byte UTF-8:
// А..П are D0 90..D0 9F -> D0 B0..D0 BF; Р..Я are D0 A0..D0 AF -> D1 80..D1 8F).
std::string lowerCyrillic(std::string s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c == 0xD0 && i + 1 < s.size()) {
            const auto d = static_cast<unsigned char>(s[i + 1]);
            if (d >= 0x90 && d <= 0x9F) {
                out += static_cast<char>(0xD0);
                out += static_cast<char>(d + 0x20);
                ++i;
                continue;
            }
            if (d >= 0xA0 && d <= 0xAF) {
                out += static_cast<char>(0xD1);
                out += static_cast<char>(d - 0x20);
                ++i;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

std::string folded(std::string_view s)
{
    return lowerCyrillic(lower(s));
}

}  // namespace

std::optional<TimeUnit> timeUnitFromText(std::string_view text)
{
    const std::string t = folded(text);
    struct Word {
        const char* text;
        TimeUnit unit;
    };
    static const Word words[] = {
        {"s", TimeUnit::Second},       {"sec", TimeUnit::Second},       {"second", TimeUnit::Second},
        {"seconds", TimeUnit::Second}, {"с", TimeUnit::Second},         {"сек", TimeUnit::Second},
        {"ms", TimeUnit::Millisecond}, {"msec", TimeUnit::Millisecond}, {"мс", TimeUnit::Millisecond},
        {"us", TimeUnit::Microsecond}, {"µs", TimeUnit::Microsecond},   {"μs", TimeUnit::Microsecond},
        {"мкс", TimeUnit::Microsecond}, {"ns", TimeUnit::Nanosecond},   {"нс", TimeUnit::Nanosecond},
        {"min", TimeUnit::Minute},     {"мин", TimeUnit::Minute},       {"h", TimeUnit::Hour},
        {"hr", TimeUnit::Hour},        {"hour", TimeUnit::Hour},        {"hours", TimeUnit::Hour},
        {"ч", TimeUnit::Hour},
    };
    for (const Word& w : words)
        if (t == w.text)
            return w.unit;
    return std::nullopt;
}

TimeHeader timeHeader(std::string_view header)
{
    // No time header is longer than a name, a separator and a unit: a longer
    // one (a cell of megabytes read as the header) is not looked into, which
    // would cost a copy and a case fold of all of it for every column.
    constexpr std::size_t kLongestTimeHeader = 256;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    std::string_view trimmed = header;
    while (!trimmed.empty() && blank(trimmed.front()))
        trimmed.remove_prefix(1);
    while (!trimmed.empty() && blank(trimmed.back()))
        trimmed.remove_suffix(1);
    if (trimmed.size() > kLongestTimeHeader)
        return {};
    const HeaderUnit hu = headerUnit(trimmed);
    std::string name = folded(hu.name);
    std::optional<TimeUnit> unit;
    if (!hu.unit.empty()) {
        unit = timeUnitFromText(hu.unit);
        if (!unit)
            return {};  // "t, V" is no time
    } else if (const std::size_t bar = name.rfind('_'); bar != std::string::npos && bar > 0) {
        // "time_s", "t_ms".
        if (const std::optional<TimeUnit> u = timeUnitFromText(name.substr(bar + 1))) {
            unit = u;
            name.resize(bar);
        }
    }
    static const char* const names[] = {"t", "time", "timestamp", "time stamp", "date", "datetime", "date time",
                                        "date/time", "elapsed", "elapsed time", "время", "дата", "дата и время",
                                        "отметка времени"};
    for (const char* n : names)
        if (name == n)
            return {true, unit};
    return {};
}

TimeSteps timeSteps(std::span<const double> seconds)
{
    TimeSteps s;
    std::vector<double> steps;
    steps.reserve(seconds.size());
    double first = 0, previous = 0;
    for (const double t : seconds) {
        if (!std::isfinite(t)) {
            ++s.missing;
            continue;
        }
        if (s.samples == 0)
            first = t;
        else
            steps.push_back(t - previous);
        previous = t;
        ++s.samples;
    }
    if (s.samples == 0)
        return s;
    s.duration = previous - first;
    if (steps.empty())
        return s;
    std::vector<double> sorted = steps;
    const std::size_t mid = sorted.size() / 2;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid), sorted.end());
    double median = sorted[mid];
    if (sorted.size() % 2 == 0) {
        const double below = *std::max_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(mid));
        median = (median + below) / 2;
    }
    s.medianStep = median;
    std::size_t index = 0, at = 0;
    for (const double t : seconds) {
        ++index;
        if (!std::isfinite(t))
            continue;
        if (at++ == 0)
            continue;
        const double step = steps[at - 2];
        s.largestDeviation = std::max(s.largestDeviation, std::fabs(step - median));
        if (median > 0 && step > kGapSteps * median) {
            ++s.gaps;
            s.gapTime += step - median;
            if (!s.firstGapAt)
                s.firstGapAt = index - 1;
        }
    }
    s.jitter = median > 0 ? s.largestDeviation / median : 0;
    s.even = median > 0 && s.largestDeviation <= kEvenTolerance * median && s.missing == 0;
    return s;
}

SampleTimes sampleTimes(std::span<const double> rowSeconds, std::size_t n)
{
    SampleTimes r;
    const std::size_t available = std::min(n, rowSeconds.size());
    bool all = available == n;
    for (std::size_t i = 0; all && i < available; ++i)
        all = std::isfinite(rowSeconds[i]);
    if (all) {
        r.times.assign(rowSeconds.begin(), rowSeconds.begin() + static_cast<std::ptrdiff_t>(n));
        return r;
    }
    for (std::size_t i = 0; i < available; ++i)
        if (std::isfinite(rowSeconds[i])) {
            r.times.push_back(rowSeconds[i]);
            r.kept.push_back(i);
        }
    return r;
}

std::optional<std::size_t> firstDisorder(std::span<const double> times)
{
    for (std::size_t i = 0; i < times.size(); ++i)
        if (!std::isfinite(times[i]) || (i > 0 && !(times[i] > times[i - 1])))
            return i;
    return std::nullopt;
}

std::string durationText(double seconds)
{
    const double a = std::fabs(seconds);
    double value = seconds;
    const char* unit = "s";
    if (a == 0 || !std::isfinite(a)) {
        value = std::isfinite(a) ? 0 : seconds;
    } else if (a < 1e-3) {
        value = seconds * 1e6;
        unit = "us";
    } else if (a < 1) {
        value = seconds * 1e3;
        unit = "ms";
    } else if (a >= 7200) {
        value = seconds / 3600;
        unit = "h";
    } else if (a >= 600) {
        value = seconds / 60;
        unit = "min";
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.6g %s", value, unit);
    return text;
}

}  // namespace core
