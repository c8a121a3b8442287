// The content part of an .ods spreadsheet: the input is content.xml (and,
// after a NUL byte, the manifest), packed with the spreadsheet's mimetype into
// a package and read, on one thread and again on three in pieces of a few
// hundred bytes, which must give the same sheet names and cells, or fail too.
#include "fuzz_support.h"
#include "tables.h"
#include "zip_writer.h"

#include "core/parallel.h"
#include "io/workbook/workbook_reader.h"

#include <optional>
#include <string>
#include <vector>

namespace {

struct Read {
    std::vector<std::string> names;
    io::DataTable table;
};

std::optional<Read> readWith(const std::string& path, const io::wb::CellFormatter& format, int threads,
                             std::size_t pieceBytes)
{
    core::setWorkerThreads(threads);
    io::wb::setSheetPieceBytes(pieceBytes);
    io::wb::SheetBuilder sheet;
    std::optional<Read> read;
    try {
        std::vector<std::string> names = io::wb::readOds(path, &sheet, format);
        read = Read{std::move(names), sheet.take()};
    } catch (const io::wb::FormatError&) {
    }
    core::setWorkerThreads(0);
    io::wb::setSheetPieceBytes(0);
    return read;
}

bool sameCells(const io::DataTable& a, const io::DataTable& b)
{
    if (a.rowCount() != b.rowCount() || a.colCount() != b.colCount())
        return false;
    for (int col = 0; col < a.colCount(); ++col)
        for (int row = 0; row < a.rowCount(); ++row)
            if (a.cell(col, row) != b.cell(col, row))
                return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const io::wb::CellFormatter format;
    static fuzz::TempFile file(".ods");
    const std::vector<std::string_view> parts =
        fuzz::splitParts(std::string_view(reinterpret_cast<const char*>(data), size), 2);
    fuzz::ZipWriter zip;
    zip.add("mimetype", "application/vnd.oasis.opendocument.spreadsheet");
    zip.add("content.xml", parts[0]);
    if (!parts[1].empty())
        zip.add("META-INF/manifest.xml", parts[1]);
    const std::string archive = zip.finish();
    file.write(archive.data(), archive.size());

    const std::optional<Read> one = readWith(file.path(), format, 1, 0);
    const std::optional<Read> pieces = readWith(file.path(), format, 3, 300);
    FUZZ_CHECK(one.has_value() == pieces.has_value());
    if (!one)
        return 0;
    (void)fuzz::touchCells(one->table);
    FUZZ_CHECK(one->table.rowCount() >= 3);
    FUZZ_CHECK(one->names == pieces->names);
    FUZZ_CHECK(sameCells(one->table, pieces->table));
    return 0;
}
