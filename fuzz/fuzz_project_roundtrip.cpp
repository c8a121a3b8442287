// A project on any bytes, opened, saved and opened again, as the window does
// with a project it rebuilds and saves: the records a project holds (the graph
// history, the two portraits, the smoothing parameters) and its table come back
// the same, and saving the reopened project gives the same bytes again.
//
// The records are taken from the lines as the project's own layout gives them:
// a graph record is four lines whose column is a whole number from 0 (the
// history ends at the first other one), a portrait is built when its column
// (both columns for the pseudo-phase portrait) is a whole number from 0 and
// its smoothing and degree are whole numbers.
#include "fuzz_support.h"
#include "tables.h"

#include "io/project.h"

#include <optional>
#include <string>
#include <vector>

namespace {

namespace line = io::projectline;

std::optional<int> wholeNumber(const io::ProjectLines& lines, int i)
{
    try {
        return lines.lineInt(i);
    } catch (const io::IoError&) {
        return std::nullopt;
    }
}

// The records of the lines, as a ProjectState to save them from.
io::ProjectState recordsOf(const io::ProjectLines& lines)
{
    io::ProjectState s;
    for (int k = 0; k < line::GraphRecordSlots; ++k) {
        const std::optional<int> column = wholeNumber(lines, line::graphRecord(k, 0));
        if (!column || *column < 0)
            break;
        QStringList record;
        for (int f = 0; f < line::GraphRecordLines; ++f)
            record << (lines.has(line::graphRecord(k, f)) ? lines.lineText(line::graphRecord(k, f)) : QString());
        // A record with an empty line cannot be written as one (an empty
        // line ends the history).
        if (record.contains(QString()))
            break;
        s.graphHistory << record;
        s.graphParameters << lines.parameters(k);
    }
    const std::optional<int> phase[] = {wholeNumber(lines, line::PhaseColumn), wholeNumber(lines, line::PhaseSmoothing),
                                        wholeNumber(lines, line::PhaseDegree)};
    if (phase[0] && *phase[0] >= 0 && phase[1] && phase[2]) {
        s.phaseBuilt = true;
        s.phaseColumn = *phase[0];
        s.phaseSmoothing = *phase[1];
        s.phaseDegree = *phase[2];
        s.phaseParameters = lines.parameters(line::GraphRecordSlots);
    }
    const std::optional<int> pseudo[] = {wholeNumber(lines, line::PseudoXColumn), wholeNumber(lines, line::PseudoYColumn),
                                         wholeNumber(lines, line::PseudoSmoothing), wholeNumber(lines, line::PseudoDegree)};
    if (pseudo[0] && *pseudo[0] >= 0 && pseudo[1] && *pseudo[1] >= 0 && pseudo[2] && pseudo[3]) {
        s.pseudoPhaseBuilt = true;
        s.pseudoXColumn = *pseudo[0];
        s.pseudoYColumn = *pseudo[1];
        s.pseudoSmoothing = *pseudo[2];
        s.pseudoDegree = *pseudo[3];
        s.pseudoParameters = lines.parameters(line::GraphRecordSlots + 1);
    }
    return s;
}

bool sameParameters(const io::SmoothingParameters& a, const io::SmoothingParameters& b)
{
    return a.first == b.first && a.second == b.second;
}

bool sameRecords(const io::ProjectState& a, const io::ProjectState& b)
{
    if (a.graphHistory != b.graphHistory || a.graphParameters.size() != b.graphParameters.size())
        return false;
    for (qsizetype i = 0; i < a.graphParameters.size(); ++i)
        if (!sameParameters(a.graphParameters[i], b.graphParameters[i]))
            return false;
    if (a.phaseBuilt != b.phaseBuilt || a.pseudoPhaseBuilt != b.pseudoPhaseBuilt)
        return false;
    if (a.phaseBuilt && (a.phaseColumn != b.phaseColumn || a.phaseSmoothing != b.phaseSmoothing ||
                         a.phaseDegree != b.phaseDegree || !sameParameters(a.phaseParameters, b.phaseParameters)))
        return false;
    if (a.pseudoPhaseBuilt &&
        (a.pseudoXColumn != b.pseudoXColumn || a.pseudoYColumn != b.pseudoYColumn ||
         a.pseudoSmoothing != b.pseudoSmoothing || a.pseudoDegree != b.pseudoDegree ||
         !sameParameters(a.pseudoParameters, b.pseudoParameters)))
        return false;
    return true;
}

std::string fileBytes(const std::string& path)
{
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[1 << 16];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            bytes.append(chunk, n);
        std::fclose(f);
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempFile saved(".qsp");
    io::TextLines text;
    try {
        text = io::TextLines::fromBytes(std::string(reinterpret_cast<const char*>(data), size),
                                        QStringLiteral("fuzz.qsp"));
    } catch (const io::IoError&) {
        return 0;
    }
    const io::ProjectLines opened(std::move(text), QStringLiteral("fuzz.qsp"));
    io::DataTable table;
    try {
        opened.loadTable(table);
    } catch (const io::IoError&) {
        return 0;  // refused when opened: nothing to save
    }
    const io::ProjectState records = recordsOf(opened);

    // Saved and opened again: the same records, and every cell saved (those
    // within the table's counts) back in the same order. Where they land is
    // the format's: a column whose header is empty joins the one before it.
    io::WriteProjectFile(table, records, saved.name());
    const std::string first = fileBytes(saved.path());
    const io::ProjectLines reopened = io::ProjectLines::read(saved.name());
    io::DataTable again;
    reopened.loadTable(again);
    FUZZ_CHECK(again.colCount() == table.colCount() && again.rowCount() == table.rowCount());
    const std::vector<std::string> cells = fuzz::cellsInOrder(again, false);
    FUZZ_CHECK(cells == fuzz::cellsInOrder(table, true));
    const io::ProjectState back = recordsOf(reopened);
    FUZZ_CHECK(sameRecords(back, records));

    // Saving the reopened project, when its table lies within its counts,
    // changes no byte.
    if (fuzz::cellsInOrder(again, true) == cells) {
        io::WriteProjectFile(again, back, saved.name());
        FUZZ_CHECK(fileBytes(saved.path()) == first);
    }
    return 0;
}
