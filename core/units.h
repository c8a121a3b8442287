// The quantity and unit a column header names, and the axis titles made of
// them: "U, V", "U [V]", "U (mV)", "U/V" and "angle [deg]" name a quantity and
// its unit; a derivative is said as "d(U)/dt, V/s". UTF-8 throughout.
#pragma once

#include <string>
#include <string_view>

namespace core {

struct HeaderUnit {
    std::string name;  // "U"; the whole header (trimmed) when it names no unit
    std::string unit;  // "V"; empty when none
};

// Reads "NAME [UNIT]", "NAME (UNIT)", "NAME, UNIT" and "NAME/UNIT" (the first
// slash outside brackets, so "v/(m/s)" is v in m/s); anything else is a name
// without a unit. Spaces around both parts are dropped.
HeaderUnit headerUnit(std::string_view header);

// "U, V", or "U" without a unit.
std::string axisTitle(const HeaderUnit& u);
// The unit per second: "V/s", "(m/s)/s" for a unit with a slash, "1/s"
// without a unit.
std::string perSecond(std::string_view unit);
// "d(U)/dt, V/s".
std::string derivativeTitle(const HeaderUnit& u);

}  // namespace core
