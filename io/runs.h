// Runs kept by a project: the tables opened beside the first for comparison,
// each with its name, time base and offset, the first table's name and
// offset, every curve of the views that projects keep with the run it is
// drawn from, and the difference curve. All in one named block ("runs")
// after the project's other lines; a project without runs has none.
//
// The block's lines, numbers as decimal text:
//   1                  the block's layout
//   the first table's name, then its offset in seconds
//   R                  runs beside the first, then for each:
//     its name, its offset, its time base (kind: default, rate, column or
//     datetime; rate; column; unit; zone: "-1" where it has none),
//     its column count and row count, and for each column the number of
//     its cells written (up to its last non-empty one) and those cells
//     from the header down (an empty cell as an empty line)
//   N                  curves, each in eight lines: the view's word, the
//     run (1: the first table), its columns in that run's table separated
//     by spaces, the graph record code of its smoothing, derivative (1/0),
//     the degree text, and the smoothing's two parameters ("-1": none)
//   the difference: "-1", or the Graph tab's two slots "A B" it is drawn of
#pragma once

#include "io/datatable.h"
#include "io/project.h"
#include "io/timebase.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace io {

inline constexpr const char* kRunsBlockName = "runs";

struct RunTable {
    QString name;
    DataTable table;
    TimeBaseChoice timeBase;
    double offset = 0;
};

struct RunCurve {
    QString view;  // the view's word
    int run = 1;   // 1: the first table
    QList<int> columns;
    int methodCode = 1;  // graphRecordCode
    bool derivative = false;
    QString degreeText;
    SmoothingParameters parameters;
    bool operator==(const RunCurve& o) const
    {
        return view == o.view && run == o.run && columns == o.columns && methodCode == o.methodCode &&
               derivative == o.derivative && degreeText == o.degreeText && parameters.first == o.parameters.first &&
               parameters.second == o.parameters.second;
    }
};

struct RunsState {
    QString firstName;
    double firstOffset = 0;
    std::vector<RunTable> runs;
    QList<RunCurve> curves;
    std::optional<std::pair<int, int>> difference;
};

ProjectBlock runsBlock(const RunsState& state);

// The runs of a project's block, none when it has no such block. IoError
// "FILE: runs: line N: ..." (N the line in the file) for a block that cannot
// be read: a count or number that is not one, a run or column beyond them,
// a smoothing code no smoother has, a block that ends early.
std::optional<RunsState> readRunsBlock(const ProjectLines& lines);

}  // namespace io
