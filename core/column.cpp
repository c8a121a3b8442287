#include "core/column.h"

#include "core/numbers.h"

namespace core {

namespace {
std::string describe(const std::string& text, const std::string& header, std::size_t row)
{
    return "'" + text + "' in column '" + header + "', row " + std::to_string(row) +
           ", is not a number";
}
}  // namespace

CellNotANumber::CellNotANumber(std::string text, std::string header, std::size_t row)
    : std::runtime_error(describe(text, header, row)),
      text_(std::move(text)),
      header_(std::move(header)),
      row_(row)
{
}

bool readCell(std::string_view cell, std::string_view header, std::size_t row, double& value,
              CellScratch& scratch)
{
    // Most cells hold no space of any kind (the bytes ProbelDel looks at), so
    // the cell is its own compact form; the number test reads "," and "."
    // alike, so turning points into commas changes nothing it decides.
    bool plain = true;
    for (const char c : cell)
        if (c == ' ' || c == '\t' || c == '\xC2' || c == '\xE2') {
            plain = false;
            break;
        }
    if (plain) {
        if (cell.empty())
            return false;
        const std::optional<double> number = parseNumber(cell);
        if (!number)
            throw CellNotANumber(std::string(cell), std::string(header), row);
        value = *number;
        return true;
    }
    ProbelDel(cell, scratch.compact);
    if (scratch.compact.empty())
        return false;
    TchkVZpt(scratch.compact, scratch.converted);
    const std::optional<double> number = parseNumber(scratch.converted);
    if (!number)
        throw CellNotANumber(std::string(cell), std::string(header), row);
    value = *number;
    return true;
}

bool readCell(std::string_view cell, std::string_view header, std::size_t row, double& value)
{
    CellScratch scratch;
    return readCell(cell, header, row, value, scratch);
}

}  // namespace core
