// The XML parts of an .xlsx workbook: the input is the first worksheet, the
// shared strings and the styles, joined by NUL bytes, packed with fixed
// content types, relationships and workbook part into a package and read;
// for one input in eight also with the members named with backslashes,
// which must read the same.
#include "fuzz_support.h"
#include "tables.h"
#include "zip_writer.h"

#include "io/workbook/workbook_reader.h"

#include <algorithm>
#include <optional>

namespace {

// Types are given by file extension only, so the worksheet, shared strings and styles are all
// declared as plain application/xml.
constexpr std::string_view kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/></Types>)";
// The reader's way in: the package root points to xl/workbook.xml, so this target has to match the
// entry name packed below.
constexpr std::string_view kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
// One sheet, whose r:id is looked up in kWorkbookRels. Its name is the one the check after reading
// expects, so the two change together.
constexpr std::string_view kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>)";
// Targets here are relative to xl/, the folder of the workbook part: worksheets/sheet1.xml means
// the entry xl/worksheets/sheet1.xml.
constexpr std::string_view kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

}  // namespace

namespace {

// The package of the parts; with backslashes, its members named as some
// writers name them (xl\workbook.xml).
std::string package(const std::vector<std::string_view>& parts, bool backslashes)
{
    fuzz::ZipWriter zip;
    auto add = [&](std::string name, std::string_view bytes) {
        if (backslashes)
            std::replace(name.begin(), name.end(), '/', '\\');
        zip.add(name, bytes);
    };
    add("[Content_Types].xml", kContentTypes);
    add("_rels/.rels", kRootRels);
    add("xl/workbook.xml", kWorkbook);
    add("xl/_rels/workbook.xml.rels", kWorkbookRels);
    add("xl/worksheets/sheet1.xml", parts[0]);
    add("xl/sharedStrings.xml", parts[1]);
    add("xl/styles.xml", parts[2]);
    return zip.finish();
}

// The cells read, or nothing when the package is refused.
std::optional<std::vector<std::string>> read(fuzz::TempFile& file, const std::string& archive)
{
    static const io::wb::CellFormatter format;
    file.write(archive.data(), archive.size());
    io::wb::SheetBuilder sheet;
    try {
        const std::vector<std::string> names = io::wb::readXlsx(file.path(), &sheet, format);
        FUZZ_CHECK(names == std::vector<std::string>{"Sheet1"});
    } catch (const io::wb::FormatError&) {
        return std::nullopt;
    }
    const io::DataTable table = sheet.take();
    (void)fuzz::touchCells(table);
    FUZZ_CHECK(table.rowCount() >= 3);
    return fuzz::cellsInOrder(table, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempFile file(".xlsx");
    const std::vector<std::string_view> parts =
        fuzz::splitParts(std::string_view(reinterpret_cast<const char*>(data), size), 3);
    const std::optional<std::vector<std::string>> cells = read(file, package(parts, false));
    // One input in eight also with backslashes in the names: the same cells.
    if (size % 8 == 0)
        FUZZ_CHECK(read(file, package(parts, true)) == cells);
    return 0;
}
