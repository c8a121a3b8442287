// The .xls reader on any bytes in memory (the compound file and the BIFF
// records in it): it fills the sheet or raises FormatError, and lists the
// sheets alone the way it lists them while reading the cells.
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
    // Listing alone does not open the sheets' records, so a worksheet entry
    // whose records cannot be read is listed there but dropped when the
    // sheet is read: the names read with the sheet are the listed ones, in
    // order, less such entries.
    const std::vector<std::string> listed = io::wb::readXls(bytes, nullptr, format);
    std::size_t at = 0;
    for (const std::string& n : names) {
        while (at < listed.size() && listed[at] != n)
            ++at;
        FUZZ_CHECK(at < listed.size());
        ++at;
    }
    return 0;
}
