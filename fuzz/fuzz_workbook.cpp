// Whole workbook files of any kind (.xls, .xlsx, .ods, chosen by content) as
// the programs open them: the first sheet is read or the file is refused with
// IoError; the sheet names list the same way.
#include "fuzz_support.h"
#include "tables.h"

#include "io/loaders.h"
#include "io/workbook/workbook_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempFile file(".xlsx");
    const QString& name = file.write(data, size);
    io::DataTable table;
    try {
        io::ImportWorkbook(table, name);
    } catch (const io::IoError&) {
        return 0;
    }
    (void)fuzz::touchCells(table);
    FUZZ_CHECK(table.rowCount() >= 3);
    try {
        FUZZ_CHECK(!io::wb::workbookSheetNames(name).empty());
    } catch (const io::IoError&) {
        FUZZ_CHECK(!"a workbook that was read lists its sheets");
    }
    return 0;
}
