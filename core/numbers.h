// The one number test of the toolset, the same on every machine: optional sign,
// digits with at most one decimal separator ("," or "."), optional exponent.
// No spaces, no inf/nan, no hex. Used by column reading and by the table readers
// to tell values from headers.
#pragma once

#include <optional>
#include <string_view>

namespace core {

// The value of text when it is a number by the rule above, otherwise nothing.
// The result is the correctly rounded double of the decimal text.
std::optional<double> parseNumber(std::string_view text);

// True when parseNumber(text) gives a value; faster, as most numbers need no
// conversion to tell (those of at most 308 digits before the separator and
// no exponent cannot be out of range).
bool isNumber(std::string_view text);

// True when text is a whole decimal number (optional sign, digits) that fits an int.
std::optional<int> parseInteger(std::string_view text);

}  // namespace core
