// The .xls reader on any bytes in memory (the compound file and the BIFF
// records in it): it fills the sheet or raises FormatError, and lists the
// sheets alone as it lists them while reading the cells.
#include "fuzz_support.h"
#include "tables.h"

#include "io/workbook/workbook_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const io::wb::CellFormatter format;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    io::wb::SheetBuilder sheet;
    std::vector<std::string> names;
    try {
        names = io::wb::readXls(bytes, &sheet, format);
    } catch (const io::wb::FormatError&) {
        return 0;
    }
    const io::DataTable table = sheet.take();
    (void)fuzz::touchCells(table);
    FUZZ_CHECK(table.rowCount() >= 3);
    // Listing the sheets names those reading names, in the same order.
    FUZZ_CHECK(io::wb::readXls(bytes, nullptr, format) == names);
    return 0;
}
