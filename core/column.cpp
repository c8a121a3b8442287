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
