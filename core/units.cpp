#include "core/units.h"

#include <cstddef>

namespace core {

namespace {

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A unit of one bracketed group, "(m/s)" -> "m/s".
std::string_view unbracketed(std::string_view s)
{
    s = trimmed(s);
    if (s.size() >= 2 && ((s.front() == '(' && s.back() == ')') || (s.front() == '[' && s.back() == ']')))
        s = trimmed(s.substr(1, s.size() - 2));
    return s;
}

HeaderUnit split(std::string_view name, std::string_view unit)
{
    return {std::string(trimmed(name)), std::string(unbracketed(unit))};
}

}  // namespace

HeaderUnit headerUnit(std::string_view header)
{
    const std::string_view h = trimmed(header);
    if (h.empty())
        return {};
    // "NAME [UNIT]" and "NAME (UNIT)": a bracketed group at the end, after a name.
    const char close = h.back();
    if (close == ']' || close == ')') {
        const char open = close == ']' ? '[' : '(';
        int depth = 0;
        for (std::size_t i = h.size(); i-- > 0;) {
            if (h[i] == close)
                ++depth;
            else if (h[i] == open && --depth == 0) {
                const std::string_view name = trimmed(h.substr(0, i));
                const std::string_view unit = trimmed(h.substr(i + 1, h.size() - i - 2));
                // "(mV)" alone or "f(x)" are no quantity with a unit.
                if (!name.empty() && !unit.empty() && (i == 0 || blank(h[i - 1]) || h[i - 1] == ','))
                    return split(name.back() == ',' ? name.substr(0, name.size() - 1) : name, unit);
                break;
            }
        }
    }
    // "NAME, UNIT": the last comma with text on both sides.
    if (const std::size_t comma = h.rfind(','); comma != std::string_view::npos) {
        const std::string_view name = trimmed(h.substr(0, comma));
        const std::string_view unit = trimmed(h.substr(comma + 1));
        if (!name.empty() && !unit.empty())
            return split(name, unit);
    }
    // "NAME/UNIT": the first slash outside brackets.
    int depth = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        const char c = h[i];
        if (c == '(' || c == '[')
            ++depth;
        else if (c == ')' || c == ']')
            --depth;
        else if (c == '/' && depth == 0) {
            const std::string_view name = trimmed(h.substr(0, i));
            const std::string_view unit = trimmed(h.substr(i + 1));
            if (!name.empty() && !unit.empty())
                return split(name, unit);
            break;
        }
    }
    return {std::string(h), {}};
}

std::string axisTitle(const HeaderUnit& u)
{
    return u.unit.empty() ? u.name : u.name + ", " + u.unit;
}

std::string perSecond(std::string_view unit)
{
    if (unit.empty())
        return "1/s";
    if (unit.find('/') != std::string_view::npos)
        return "(" + std::string(unit) + ")/s";
    return std::string(unit) + "/s";
}

std::string derivativeTitle(const HeaderUnit& u)
{
    return "d(" + u.name + ")/dt, " + perSecond(u.unit);
}

}  // namespace core
