/*
 * Converts text to numbers without depending on the locale, and returns nothing unless the whole
 * text is a number. parseNumber checks the syntax itself and rewrites the text for
 * std::from_chars, while parseInteger only trims it first. Spaces around the text are accepted by
 * parseInteger but refused by parseNumber.
 */
#include "numbers.h"

#include <charconv>
#include <climits>
#include <string>

namespace core {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Accepts a point or a comma as the decimal sign and digits on either side of it or both: "1,5e3"
// gives 1500, "-,5" gives -0.5 and "7." gives 7.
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
    // Refuses a lone sign or decimal sign, and a text that starts with its exponent, such as "e5".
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
        // The exponent keeps its sign, which the range check below reads: "1e-400" becomes 0 and
        // "1e400" gives nothing.
        exponent = text.substr(expStart, j - expStart);
        i = j;
    }
    // Anything left over, such as a unit, a space or a second decimal sign, makes the text no
    // number.
    if (i != n)
        return std::nullopt;

    // Rebuild in the one form from_chars reads, which rounds correctly and
    // ignores the locale.
    std::string normal;
    normal.reserve(text.size() + 4);
    normal.append(intDigits.empty() ? std::string_view("0") : intDigits);
    normal.push_back('.');
    normal.append(fracDigits.empty() ? std::string_view("0") : fracDigits);
    if (!exponent.empty()) {
        normal.push_back('e');
        normal.append(exponent);
    }
    double value = 0.0;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large is not a number we can draw.
        const bool tiny = !exponent.empty() && exponent.front() == '-';
        if (!tiny)
            return std::nullopt;
        value = 0.0;
    } else if (ec != std::errc() || end != normal.data() + normal.size()) {
        return std::nullopt;
    }
    // The sign was taken off before the conversion, because from_chars does not accept a leading
    // plus, and is put back here.
    return negative ? -value : value;
}

std::optional<int> parseInteger(std::string_view text)
{
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    // One plus is dropped for from_chars, which reads a minus itself; "++5" is refused below.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses values that do not fit an int as well as trailing characters: " 12 " gives 12, but
    // "12.0" gives nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace core
