// The data base reader (.qsdb) on any bytes: it reads the table or refuses the
// file with IoError, and a table it read is saved and read back with the same
// cells in the same order (as the writer stores them: without spaces, points
// as commas, blank cells left out). Read in blocks of a few bytes, the same
// bytes give the table or the error that reading them whole into lines gives.
#include "fuzz_support.h"
#include "tables.h"

#include "io/database.h"
#include "io/textlines.h"
#include "qvx/qvx.h"

#include <functional>
#include <string>

namespace {

// Counts, stored rows and every cell, or the error.
std::string tableOrError(const std::function<void(io::DataTable&)>& load)
{
    io::DataTable table;
    try {
        load(table);
    } catch (const io::IoError& e) {
        return std::string("error ") + e.what();
    }
    std::string s = std::to_string(table.colCount()) + " " + std::to_string(table.rowCount()) + "\n";
    for (int col = 0; col < table.storedColumns(); ++col) {
        s += "column " + std::to_string(table.storedRows(col)) + "\n";
        for (int row = 0; row < table.storedRows(col); ++row)
            s.append(table.cell(col, row)).append("\n", 1);
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempFile input(".qsdb");
    static fuzz::TempFile saved(".saved.qsdb");
    const QString& file = input.write(data, size);
    {
        io::setDataBaseBlockBytes(1 + (size ? data[size - 1] % 16 : 0));
        const std::string inBlocks = tableOrError([&](io::DataTable& t) { io::LoadDataBaseFile(t, file); });
        io::setDataBaseBlockBytes(0);
        const std::string whole = tableOrError([&](io::DataTable& t) {
            const io::TextLines lines = io::TextLines::readFile(file);
            t.setColCount(io::columnCountLine(lines, 0, file));
            t.setRowCount(io::rowCountLine(lines, 1, file));
            io::placeCells(t, lines, 2, file);
        });
        FUZZ_CHECK(inBlocks == whole);
    }
    io::DataTable table;
    try {
        io::LoadDataBaseFile(table, file);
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
