// The data base reader (.qsdb) on any bytes: it reads the table or refuses the
// file with IoError, and a table it read is saved and read back with the same
// cells in the same order (as the writer stores them: without spaces, points
// as commas, blank cells left out).
#include "fuzz_support.h"
#include "tables.h"

#include "io/loaders.h"
#include "qvx/qvx.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempFile input(".qsdb");
    static fuzz::TempFile saved(".saved.qsdb");
    io::DataTable table;
    try {
        io::LoadDataBaseFile(table, input.write(data, size));
    } catch (const io::IoError&) {
        return 0;
    }
    std::vector<std::string> expected;
    for (const std::string& cell : fuzz::cellsInOrder(table, true)) {
        std::string text = TchkVZpt(ProbelDel(cell));
        if (!text.empty())
            expected.push_back(std::move(text));
    }
    io::SaveDataBaseFile(table, saved.name());
    io::DataTable again;
    io::LoadDataBaseFile(again, saved.name());
    FUZZ_CHECK(again.colCount() == table.colCount() && again.rowCount() == table.rowCount());
    FUZZ_CHECK(fuzz::cellsInOrder(again, false) == expected);
    return 0;
}
