// Project files (.qsp): the data table, the Graph view's construction history
// and the settings of the last phase and pseudo-phase portraits.
//
// Layout, lines counted from 0, numbers as decimal text, "-1" in every slot
// that holds nothing:
//   0, 1      the table's column and row counts
//   2 .. 25   six graph records of four lines: column, smoothing (its graph
//             record code, graphRecordCode below), derivative (1/0), degree text
//   26 .. 28  phase portrait: column, smoothing (its portrait record code,
//             portraitRecordCode below), degree
//   29 .. 32  pseudo-phase portrait: X column, Y column, smoothing, degree
//   33 ..     the table's non-empty cells, column after column, each from its
//             header down, text unchanged (a line break inside a cell is
//             written as a space, so that one cell stays one line)
//   then, only when a record uses a smoother with parameters of its own
//             (the smoothing spline, Savitzky-Golay), or when the cells' end
//             would read as these lines (a cell that is the mark 17 cells
//             from the end), the smoothing parameters: the line
//             kSmoothingParametersMark and two lines for each of the six graph
//             records, the phase portrait and the pseudo-phase portrait (17
//             lines, the file's last): the method's parameters but the degree,
//             in the list of smoothers' order (lambda, "auto" or a number, and
//             "-1"; window and order), or
//             "-1" twice
//   then, only when a time base is chosen or a view draws its axes in units,
//             the time base and units: the line kTimeBaseMark and six lines
//             (the file's last): the kind (default, rate, column, datetime),
//             the rate, the time column, its unit (s, ms, us, ns, min, h), the
//             time zone, and the words of the views whose axes are in units
//             separated by spaces; "-1" for each that has no value
//   then, only when something beyond these keeps settings of its own, the
//             named blocks (ProjectBlock): each block's header line
//             "QUORVEX block NAME N" and its N lines, and after the last the
//             line "QUORVEX blocks M" (the file's last; M the lines of all the
//             blocks with their headers). A file whose cells end in a line
//             that reads as that last line gets "QUORVEX blocks 0".
// Encoding and line ends as every text file of the toolset (textlines.h).
//
// Reading is lazy: the window rebuilds the project step by step, reading each
// line by index when it needs it, and stops at the first line that is missing
// or not a whole number, keeping what it did before.
#pragma once

#include "core/smoother_list.h"
#include "io/datatable.h"
#include "io/ioerror.h"
#include "io/textlines.h"
#include "io/timebase.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>
#include <string_view>

namespace io {

namespace projectline {
inline constexpr int ColCount = 0;
inline constexpr int RowCount = 1;
inline constexpr int FirstGraphRecord = 2;
inline constexpr int GraphRecordLines = 4;
inline constexpr int GraphRecordSlots = 6;
// Line of field f (0 column, 1 smoothing, 2 derivative, 3 degree) of graph record k (0..5).
constexpr int graphRecord(int k, int field) { return FirstGraphRecord + GraphRecordLines * k + field; }
inline constexpr int PhaseColumn = 26;
inline constexpr int PhaseSmoothing = 27;
inline constexpr int PhaseDegree = 28;
inline constexpr int PseudoXColumn = 29;
inline constexpr int PseudoYColumn = 30;
inline constexpr int PseudoSmoothing = 31;
inline constexpr int PseudoDegree = 32;
inline constexpr int FirstCell = 33;
// The parameter lines after the cells: two for each record.
inline constexpr int ParameterLinesPerRecord = 2;
inline constexpr int ParameterRecords = GraphRecordSlots + 2;
inline constexpr int ParameterLines = 1 + ParameterLinesPerRecord * ParameterRecords;
// The time base's lines after them: the mark and six.
inline constexpr int TimeBaseLines = 7;
}  // namespace projectline

// The first line of the smoothing parameters at the end of a project.
inline constexpr std::string_view kSmoothingParametersMark = "QUORVEX smoothing parameters";
// The first line of the time base and units at the end of a project.
inline constexpr std::string_view kTimeBaseMark = "QUORVEX time base and units";

// The smoothing of a construction (the list of smoothers' methods), and its
// codes in the project's records.
using Smoothing = core::Method;
// Graph records: 1 none, 2 least squares, 3 spline, 4 smoothing spline,
// 5 Savitzky-Golay: the list of smoothers' order from 1, so a method added at
// its end has its code.
constexpr int graphRecordCode(Smoothing s)
{
    return static_cast<int>(s) + 1;
}
constexpr std::optional<Smoothing> graphRecordSmoothing(int code)
{
    if (code < 1 || code > core::kMethodCount)
        return std::nullopt;
    return static_cast<Smoothing>(code - 1);
}
// Portrait settings: 1 least squares, 2 spline, 3 smoothing spline,
// 4 Savitzky-Golay: the list's order without "none" (which a portrait does
// not offer, recorded as least squares).
constexpr int portraitRecordCode(Smoothing s)
{
    return s == Smoothing::None ? 1 : static_cast<int>(s);
}
constexpr std::optional<Smoothing> portraitRecordSmoothing(int code)
{
    if (code < 1 || code >= core::kMethodCount)
        return std::nullopt;
    return static_cast<Smoothing>(code);
}
static_assert(graphRecordCode(Smoothing::None) == 1 && graphRecordCode(Smoothing::Lsm) == 2 &&
                  graphRecordCode(Smoothing::Spline) == 3 && graphRecordCode(Smoothing::SmoothingSpline) == 4 &&
                  graphRecordCode(Smoothing::Savgol) == 5,
              "the graph record codes are a file format");
static_assert(portraitRecordCode(Smoothing::Lsm) == 1 && portraitRecordCode(Smoothing::Spline) == 2 &&
                  portraitRecordCode(Smoothing::SmoothingSpline) == 3 && portraitRecordCode(Smoothing::Savgol) == 4,
              "the portrait record codes are a file format");

// The parameters of a smoothing spline (lambda: "auto" or a number) or of
// The header of a named block and the line after the blocks (projectline
// comment above).
inline constexpr std::string_view kBlockMark = "QUORVEX block ";
inline constexpr std::string_view kBlocksEndMark = "QUORVEX blocks ";

// Settings kept after everything else of a project, under a name of their
// own (one word of a-z, 0-9 and '-': "spectrum", "runs"); one text per line,
// a line break in one written as a space.
struct ProjectBlock {
    QString name;
    QStringList lines;
    bool operator==(const ProjectBlock&) const = default;
};

// The name can head a block.
bool isBlockName(QStringView name);

// Savitzky-Golay (window, order), as the two lines of their record; empty
// strings for a record without them.
struct SmoothingParameters {
    QString first;
    QString second;
    bool empty() const { return first.isEmpty() && second.isEmpty(); }
};

// The record's parameters of a smoothing with these settings: its parameters
// but the degree, in the list's order ("auto" for a lambda chosen by
// cross-validation).
SmoothingParameters parametersOf(Smoothing method, const core::SmootherSettings& settings);

// Why a smoothing's parameters (its record's two lines) cannot be taken:
// the field (0 or 1) and "Savitzky-Golay without its window" or "'TEXT' is
// no window for Savitzky-Golay"; none when they can (see parametersFor).
struct ParameterFault {
    int field = 0;
    std::string message;
};
std::optional<ParameterFault> smoothingParametersFault(Smoothing method, const SmoothingParameters& p);

// What a project saves besides the table: the window's GraphHistory and
// portrait settings. Column indexes keep their full value.
struct ProjectState {
    QStringList graphHistory; // four lines per graph, in construction order
    bool phaseBuilt = false;
    int phaseColumn = 0;
    int phaseSmoothing = 0;
    int phaseDegree = 0;
    bool pseudoPhaseBuilt = false;
    int pseudoXColumn = 0;
    int pseudoYColumn = 0;
    int pseudoSmoothing = 0;
    int pseudoDegree = 0;
    // Parameters of the smoothers with them: one per graph record (in the
    // history's order), and those of each portrait.
    QList<SmoothingParameters> graphParameters;
    SmoothingParameters phaseParameters;
    SmoothingParameters pseudoParameters;
    // The table's time base, and the words of the views whose axes are in
    // units ("graph", "phase"); saved only when either is set.
    TimeBaseChoice timeBase;
    QStringList axesInUnits;
    // Named blocks, written in this order after everything else.
    QList<ProjectBlock> blocks;
};

// The lines of the named blocks with their headers and the end line, or
// none when there are no blocks. std::invalid_argument for a name that
// isBlockName refuses or a name used twice.
QStringList projectBlockLines(const QList<ProjectBlock>& blocks);

// The time base's lines for this state, or none when there is no time base
// chosen and no view in units.
QStringList projectTimeBaseLines(const ProjectState& state);

// The 17 parameter lines for this state, or none when no record has any.
QStringList projectParameterLines(const ProjectState& state);

// Lines 0 .. 32 of the project for this table and state: the history copied
// over lines 2 onward up to its first empty line and at most six records;
// the portrait settings when built; "-1" elsewhere.
QStringList projectHeaderLines(const DataTable& table, const ProjectState& state);

// Writes the project file (atomically); IoError "cannot write NAME: reason".
void WriteProjectFile(const DataTable& table, const ProjectState& state, const QString& fileName);

// The lines of a project file, read by index.
class ProjectLines {
public:
    ProjectLines(TextLines lines, QString fileName);
    // Reads the file; IoError when it cannot be read.
    static ProjectLines read(const QString& fileName);

    int count() const { return static_cast<int>(lines_.size()); }
    bool has(int i) const { return i >= 0 && i < count(); }
    // Line i as UTF-8; IoError "NAME: line N is missing" (N = i + 1).
    std::string_view line(int i) const;
    QString lineText(int i) const;
    // Line i as a whole number; IoError "NAME: line N is missing" or
    // "NAME: line N is not a whole number".
    int lineInt(int i) const;
    // Line i as the smoothing code of a graph record, or of a portrait;
    // IoError as lineInt, or "NAME: line N is no smoothing code (C)".
    Smoothing graphSmoothingLine(int i) const;
    Smoothing portraitSmoothingLine(int i) const;

    // The table part of the rebuild: the column count from line 0, then the
    // row count from line 1 (each set as soon as it is read, so an error on
    // line 1 leaves the column count set), then the cells from line 33 placed
    // as the data base reader places them. Does not empty the table first.
    void loadTable(DataTable& grid) const;

    // The smoothing parameters after the cells (those lines are not counted
    // as cells): record k of the graph history (0..5), the phase portrait
    // (6) and the pseudo-phase portrait (7); empty when the file has none.
    SmoothingParameters parameters(int record) const;
    // The same for a record drawn with method, checked against the method's
    // entry in the list of smoothers, whatever the column: a lambda "auto"
    // (or none) or a positive number; a window odd and within its range; an
    // order within its range and below the window. IoError
    // "NAME: line N: 'TEXT' is no window for Savitzky-Golay" otherwise, or
    // "NAME: line N: Savitzky-Golay without its window" for a parameter the
    // method needs that the file does not hold (N the record's smoothing line
    // smoothingLine when the file has no parameters at all).
    SmoothingParameters parametersFor(int record, Smoothing method, int smoothingLine) const;

    // The time base and the views in units the file keeps (a default time
    // base and none when it keeps none). IoError "NAME: line N: ..." for a
    // kind, rate, column, unit or zone that cannot be used, naming the line.
    TimeBaseChoice timeBase() const;
    QStringList axesInUnits() const { return axesInUnits_; }

    // The named block the file keeps, or null; names it does not know are
    // kept and not looked at. A block's lines are not counted as cells.
    const ProjectBlock* block(QStringView name) const;
    // The index of a block's first line in the file (for "NAME: line N"
    // messages, N = index + 1), -1 when there is no such block.
    int blockFirstLine(QStringView name) const;
    const QList<ProjectBlock>& blocks() const { return blocks_; }

    const QString& fileName() const { return fileName_; }

private:
    TextLines lines_;
    QString fileName_;
    std::vector<SmoothingParameters> parameters_;
    int firstParameterLine_ = -1;  // record 0's first parameter line
    // The time base's six lines as written, and the first one's index.
    std::vector<std::string> timeBaseLines_;
    int firstTimeBaseLine_ = -1;
    QStringList axesInUnits_;
    QList<ProjectBlock> blocks_;
    QList<int> blockFirstLines_;
};

}  // namespace io
