// Project files (.qsp) on any bytes, read the way the window rebuilds a
// project: every header line by index, then the table part. A table that was
// read is saved as a project and reopens with the same cells in the same order.
// A runs block that reads is written again and reads back the same.
#include "fuzz_support.h"
#include "tables.h"

#include "io/project.h"
#include "io/runs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempFile saved(".qsp");
    std::string bytes(reinterpret_cast<const char*>(data), size);
    io::TextLines text;
    try {
        text = io::TextLines::fromBytes(std::move(bytes), QStringLiteral("fuzz.qsp"));
    } catch (const io::IoError&) {
        return 0;
    }
    const io::ProjectLines lines(std::move(text), QStringLiteral("fuzz.qsp"));
    for (int i = -1; i <= io::projectline::FirstCell; ++i) {
        FUZZ_CHECK(lines.has(i) == (i >= 0 && i < lines.count()));
        try {
            (void)lines.lineInt(i);
        } catch (const io::IoError&) {
        }
        try {
            (void)lines.lineText(i);
            FUZZ_CHECK(lines.has(i));
        } catch (const io::IoError&) {
            FUZZ_CHECK(!lines.has(i));
        }
    }
    try {
        if (const std::optional<io::RunsState> runs = io::readRunsBlock(lines)) {
            io::ProjectState state;
            state.blocks << io::runsBlock(*runs);
            io::WriteProjectFile(io::DataTable(), state, saved.name());
            const std::optional<io::RunsState> again = io::readRunsBlock(io::ProjectLines::read(saved.name()));
            FUZZ_CHECK(again && again->runs.size() == runs->runs.size() && again->curves == runs->curves &&
                       again->difference == runs->difference && io::runsBlock(*again).lines == state.blocks[0].lines);
        }
    } catch (const io::IoError&) {
    }
    io::DataTable table;
    try {
        lines.loadTable(table);
    } catch (const io::IoError&) {
        return 0;
    }
    const std::vector<std::string> cells = fuzz::cellsInOrder(table, true);
    io::WriteProjectFile(table, io::ProjectState{}, saved.name());
    io::DataTable again;
    io::ProjectLines::read(saved.name()).loadTable(again);
    FUZZ_CHECK(again.colCount() == table.colCount() && again.rowCount() == table.rowCount());
    FUZZ_CHECK(fuzz::cellsInOrder(again, false) == cells);
    return 0;
}
