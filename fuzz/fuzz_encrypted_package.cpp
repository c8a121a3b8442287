// Encrypted .xlsx workbooks: the input is a zip package, encrypted here with
// the default password (agile encryption, one hash round; standard
// encryption for one input in sixteen, its 50,000 rounds being slow) into a
// compound file that the .xls reader opens, decrypts and reads from memory.
// The sheet, or the refusal, must be the one of the same package read from
// a file.
#include "fuzz_support.h"
#include "tables.h"

#include "io/workbook/workbook_reader.h"
#include "tests/encrypted_package.h"

#include <algorithm>
#include <optional>

namespace {

struct Outcome {
    std::vector<std::string> names;
    io::DataTable table;
    std::optional<std::string> refusal;
};

template <class Read>
Outcome outcome(Read read)
{
    Outcome o;
    io::wb::SheetBuilder sheet;
    try {
        o.names = read(sheet);
    } catch (const io::wb::FormatError& e) {
        o.refusal = e.what();
        return o;
    }
    o.table = sheet.take();
    (void)fuzz::touchCells(o.table);
    FUZZ_CHECK(o.table.rowCount() >= 3);
    return o;
}

// The same names, cells and counts, or the same refusal; the cells compared
// where they are (a long text shared by many cells is not copied).
bool same(const Outcome& a, const Outcome& b)
{
    if (a.refusal || b.refusal)
        return a.refusal == b.refusal;
    const io::DataTable& x = a.table;
    const io::DataTable& y = b.table;
    if (a.names != b.names || x.colCount() != y.colCount() || x.rowCount() != y.rowCount())
        return false;
    for (int col = 0; col < std::max(x.storedColumns(), y.storedColumns()); ++col)
        for (int row = 0; row < std::max(x.storedRows(col), y.storedRows(col)); ++row)
            if (x.cell(col, row) != y.cell(col, row))
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const io::wb::CellFormatter format;
    static fuzz::TempFile file(".xlsx");
    const std::string package(reinterpret_cast<const char*>(data), size);
    const std::string encrypted = size % 16 == 0
        ? encrypted::standardWorkbook(package, u"VelvetSweatshop", 128)
        : encrypted::agileWorkbook(package, u"VelvetSweatshop", "SHA512", nettle_sha512, 256, 1);
    const Outcome fromMemory =
        outcome([&](io::wb::SheetBuilder& sheet) { return io::wb::readXls(encrypted, &sheet, format); });
    file.write(package.data(), package.size());
    const Outcome fromFile =
        outcome([&](io::wb::SheetBuilder& sheet) { return io::wb::readXlsx(file.path(), &sheet, format); });
    FUZZ_CHECK(same(fromMemory, fromFile));
    return 0;
}
