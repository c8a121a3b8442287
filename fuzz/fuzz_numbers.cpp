// The number test and column reading. parseNumber must accept exactly the
// texts of the grammar (sign, digits with at most one "." or ",", exponent)
// whose value is finite, with the value the C library's strtod gives; parseInteger must agree with
// strtol; readColumn must read the rows of a fuzzed column one by one.
#include "fuzz_support.h"

#include "core/column.h"
#include "core/numbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// The grammar, written out again here as a plain scan:
//   [+-]? ( digits ([.,] digits?)? | [.,] digits ) ([eE] [+-]? digits)?
bool matchesGrammar(std::string_view t)
{
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        return i > from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    const bool whole = digits();
    bool fraction = false;
    if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
        ++i;
        fraction = digits();
    }
    if (!whole && !fraction)
        return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == t.size();
}

void checkNumber(std::string_view cell)
{
    const std::optional<double> value = core::parseNumber(cell);
    const std::string text(cell);
    // strtod stops at a NUL: texts holding one are checked against the grammar only.
    if (text.find('\0') != std::string::npos) {
        if (!matchesGrammar(text))
            FUZZ_CHECK(!value);
    } else {
        if (!matchesGrammar(text)) {
            FUZZ_CHECK(!value);
        } else {
            std::string c = text;
            for (char& ch : c)
                if (ch == ',')
                    ch = '.';
            errno = 0;
            char* end = nullptr;
            const double expected = std::strtod(c.c_str(), &end);
            FUZZ_CHECK(end == c.c_str() + c.size());
            if (std::isinf(expected))
                FUZZ_CHECK(!value);  // too large to hold is no number
            else {
                FUZZ_CHECK(value);
                FUZZ_CHECK(*value == expected);
                FUZZ_CHECK(std::signbit(*value) == std::signbit(expected));
            }
        }
    }
    if (value)
        FUZZ_CHECK(std::isfinite(*value));

    const std::optional<int> whole = core::parseInteger(cell);
    if (whole && text.find('\0') == std::string::npos) {
        errno = 0;
        char* end = nullptr;
        const long expected = std::strtol(text.c_str(), &end, 10);
        FUZZ_CHECK(errno == 0 && expected == *whole);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The input is a column, one cell a line; row 0 is the header.
    std::vector<std::string_view> cells;
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        cells.push_back(input.substr(at, end - at));
        at = end + 1;
    }
    for (const std::string_view cell : cells)
        checkNumber(cell);

    TArray values;
    std::size_t failedRow = 0;
    try {
        values = core::readColumn([&](std::size_t row) { return cells[row]; }, cells.size(), cells[0]);
    } catch (const core::CellNotANumber& e) {
        failedRow = e.row();
        FUZZ_CHECK(e.row() >= 1 && e.row() < cells.size());
        FUZZ_CHECK(e.header() == cells[0]);
    }
    const std::size_t read = failedRow ? failedRow - 1 : values.size();
    for (std::size_t row = 1; row <= read && row < cells.size(); ++row) {
        double v = 0;
        FUZZ_CHECK(core::readCell(cells[row], cells[0], row, v));
        if (!failedRow)
            FUZZ_CHECK(v == values[row - 1] || (std::isnan(v) && std::isnan(values[row - 1])));
    }
    return 0;
}
