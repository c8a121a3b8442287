#include "core/numbers.h"

#include <charconv>
#include <climits>
#include <string>

namespace core {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the decimal number intDigits.fracDigits e exponent is below 1 in size,
// judged from the place of its first non-zero digit (it has one: the caller only
// asks when the conversion ran out of range).
bool belowOne(std::string_view intDigits, std::string_view fracDigits, std::string_view exponent)
{
    long long place = 0;  // decimal exponent of the first non-zero digit, plus one
    const std::size_t intLead = intDigits.find_first_not_of('0');
    if (intLead != std::string_view::npos) {
        place = static_cast<long long>(intDigits.size() - intLead);
    } else {
        const std::size_t fracLead = fracDigits.find_first_not_of('0');
        place = -static_cast<long long>(fracLead == std::string_view::npos ? 0 : fracLead);
    }
    long long e = 0;
    bool negative = false;
    for (char c : exponent) {
        if (c == '-')
            negative = true;
        else if (isDigit(c) && e < 1000000000)
            e = e * 10 + (c - '0');
    }
    return place + (negative ? -e : e) <= 0;
}
}  // namespace

std::optional<double> parseNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t intStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    const std::string_view intDigits = text.substr(intStart, i - intStart);
    std::string_view fracDigits;
    if (i < n && (text[i] == '.' || text[i] == ',')) {
        ++i;
        const std::size_t fracStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        fracDigits = text.substr(fracStart, i - fracStart);
    }
    if (intDigits.empty() && fracDigits.empty())
        return std::nullopt;
    std::string_view exponent;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t expStart = i + 1;
        std::size_t j = expStart;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t expDigits = j;
        while (j < n && isDigit(text[j]))
            ++j;
        if (j == expDigits)
            return std::nullopt;
        exponent = text.substr(expStart, j - expStart);
        i = j;
    }
    if (i != n)
        return std::nullopt;

    // Rebuild in the one form from_chars reads, which rounds correctly and
    // ignores the locale. Cells are short, so this normally stays on the stack.
    char local[96];
    std::string heap;
    const std::size_t need = intDigits.size() + fracDigits.size() + exponent.size() + 4;
    char* normal = local;
    if (need > sizeof local) {
        heap.resize(need);
        normal = heap.data();
    }
    std::size_t len = 0;
    auto put = [&](std::string_view part) {
        part.copy(normal + len, part.size());
        len += part.size();
    };
    put(intDigits.empty() ? std::string_view("0") : intDigits);
    normal[len++] = '.';
    put(fracDigits.empty() ? std::string_view("0") : fracDigits);
    if (!exponent.empty()) {
        normal[len++] = 'e';
        put(exponent);
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(normal, normal + len, value);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is not a number we can draw.
        if (!belowOne(intDigits, fracDigits, exponent))
            return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc() || end != normal + len) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool isNumber(std::string_view text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    const std::size_t intStart = i;
    while (i < n && isDigit(text[i]))
        ++i;
    std::size_t significant = i - intStart;
    for (std::size_t k = intStart; k < i && text[k] == '0'; ++k)
        --significant;
    bool digits = i > intStart;
    if (i < n && (text[i] == '.' || text[i] == ',')) {
        ++i;
        const std::size_t fracStart = i;
        while (i < n && isDigit(text[i]))
            ++i;
        digits = digits || i > fracStart;
    }
    if (!digits)
        return false;
    if (i == n)
        return significant <= 308 || parseNumber(text).has_value();
    return (text[i] == 'e' || text[i] == 'E') && parseNumber(text).has_value();
}

std::optional<int> parseInteger(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // One sign at most: from_chars takes a '-' but no '+', so a '+' is taken
    // off here and must not be followed by another sign.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return std::nullopt;
    }
    if (text.empty())
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace core
