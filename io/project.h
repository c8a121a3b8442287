// Project files (.qsp): the data table, the Graph view's construction history
// and the settings of the last phase and pseudo-phase portraits.
//
// Layout, lines counted from 0, numbers as decimal text, "-1" in every slot
// that holds nothing:
//   0, 1      the table's column and row counts
//   2 .. 25   six graph records of four lines: column, smoothing (1 none,
//             2 least squares, 3 spline), derivative (1/0), degree text
//   26 .. 28  phase portrait: column, smoothing (1 least squares, 2 spline), degree
//   29 .. 32  pseudo-phase portrait: X column, Y column, smoothing, degree
//   33 ..     the table's non-empty cells, column after column, each from its
//             header down, text unchanged (a line break inside a cell is
//             written as a space, so that one cell stays one line)
// Encoding and line ends as every text file of the toolset (textlines.h).
//
// Reading is lazy: the window rebuilds the project step by step, reading each
// line by index when it needs it, and stops at the first line that is missing
// or not a whole number, keeping what it did before.
#pragma once

#include "io/datatable.h"
#include "io/ioerror.h"
#include "io/textlines.h"

#include <QString>
#include <QStringList>

#include <optional>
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
}  // namespace projectline

// The smoothing of a construction, one for every view, and its codes in the
// project's records.
enum class Smoothing { None, Lsm, Spline };
// Graph records: 1 none, 2 least squares, 3 spline.
constexpr int graphRecordCode(Smoothing s)
{
    return s == Smoothing::None ? 1 : s == Smoothing::Lsm ? 2 : 3;
}
constexpr std::optional<Smoothing> graphRecordSmoothing(int code)
{
    switch (code) {
    case 1: return Smoothing::None;
    case 2: return Smoothing::Lsm;
    case 3: return Smoothing::Spline;
    default: return std::nullopt;
    }
}
// Portrait settings: 1 least squares, 2 spline.
constexpr int portraitRecordCode(Smoothing s)
{
    return s == Smoothing::Spline ? 2 : 1;
}
constexpr std::optional<Smoothing> portraitRecordSmoothing(int code)
{
    switch (code) {
    case 1: return Smoothing::Lsm;
    case 2: return Smoothing::Spline;
    default: return std::nullopt;
    }
}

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
};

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

    // The table part of the rebuild: the column count from line 0, then the
    // row count from line 1 (each set as soon as it is read, so an error on
    // line 1 leaves the column count set), then the cells from line 33 placed
    // as the data base reader places them. Does not empty the table first.
    void loadTable(DataTable& grid) const;

    const QString& fileName() const { return fileName_; }

private:
    TextLines lines_;
    QString fileName_;
};

}  // namespace io
