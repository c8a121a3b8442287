// The content part of an .ods spreadsheet: the input is content.xml (and,
// after a NUL byte, the manifest), packed with the spreadsheet's mimetype into
// a package and read.
#include "fuzz_support.h"
#include "tables.h"
#include "zip_writer.h"

#include "io/workbook/workbook_reader.h"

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

    io::wb::SheetBuilder sheet;
    try {
        io::wb::readOds(file.path(), &sheet, format);
    } catch (const io::wb::FormatError&) {
        return 0;
    }
    const io::DataTable table = sheet.take();
    (void)fuzz::touchCells(table);
    FUZZ_CHECK(table.rowCount() >= 3);
    return 0;
}
