// The BIFF records of an .xls workbook: the input is the workbook stream,
// stored in a well-formed compound file before it is read, so every mutation
// reaches the record parser instead of the container.
#include "fuzz_support.h"
#include "tables.h"

#include "io/workbook/compound_file.h"
#include "io/workbook/workbook_reader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const io::wb::CellFormatter format;
    QByteArray file;
    {
        QBuffer out(&file);
        out.open(QIODevice::WriteOnly);
        FUZZ_CHECK(io::wb::writeCompoundFile(out, u"Workbook",
                                             std::string_view(reinterpret_cast<const char*>(data), size)));
    }
    io::wb::SheetBuilder sheet;
    try {
        io::wb::readXls(std::string_view(file.constData(), static_cast<std::size_t>(file.size())), &sheet, format);
    } catch (const io::wb::FormatError&) {
        return 0;
    }
    const io::DataTable table = sheet.take();
    (void)fuzz::touchCells(table);
    FUZZ_CHECK(table.rowCount() >= 3);
    return 0;
}
