// The text data file reader on any bytes: each line of the decoded text goes
// into column 0, line i in row i, or the file is refused with IoError.
#include "fuzz_support.h"

#include "io/loaders.h"
#include "io/textlines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempFile input(".txt");
    io::DataTable table;
    try {
        io::LoadTextFile(table, input.write(data, size));
    } catch (const io::IoError&) {
        return 0;
    }
    const io::TextLines lines =
        io::TextLines::fromBytes(std::string(reinterpret_cast<const char*>(data), size));
    FUZZ_CHECK(table.rowCount() == std::max<int>(1, static_cast<int>(lines.size())));
    FUZZ_CHECK(table.storedColumns() <= 1);
    for (std::size_t i = 0; i < lines.size(); ++i)
        FUZZ_CHECK(table.cell(0, static_cast<int>(i)) == lines[i]);
    return 0;
}
