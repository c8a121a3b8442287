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

#include <optional>

namespace {

struct Outcome {
    std::vector<std::string> names;
    std::vector<std::string> cells;
    std::optional<std::string> refusal;
    bool operator==(const Outcome&) const = default;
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
    const io::DataTable table = sheet.take();
    (void)fuzz::touchCells(table);
    FUZZ_CHECK(table.rowCount() >= 3);
    o.cells = fuzz::cellsInOrder(table, true);
    return o;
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
    FUZZ_CHECK(fromMemory == fromFile);
    return 0;
}
