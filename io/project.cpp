#include "io/project.h"

#include <algorithm>

namespace io {

QStringList projectHeaderLines(const DataTable& table, const ProjectState& state)
{
    QStringList lines;
    lines.reserve(projectline::FirstCell);
    lines << QString::number(table.colCount()) << QString::number(table.rowCount());
    while (lines.size() < projectline::FirstCell)
        lines << QStringLiteral("-1");

    const int historyLines = projectline::GraphRecordLines * projectline::GraphRecordSlots;
    for (int i = 0; i < historyLines && i < state.graphHistory.size(); ++i) {
        const QString& line = state.graphHistory[i];
        if (line.isEmpty())
            break;
        lines[projectline::FirstGraphRecord + i] = line;
    }
    if (state.phaseBuilt) {
        lines[projectline::PhaseColumn] = QString::number(state.phaseColumn);
        lines[projectline::PhaseSmoothing] = QString::number(state.phaseSmoothing);
        lines[projectline::PhaseDegree] = QString::number(state.phaseDegree);
    }
    if (state.pseudoPhaseBuilt) {
        lines[projectline::PseudoXColumn] = QString::number(state.pseudoXColumn);
        lines[projectline::PseudoYColumn] = QString::number(state.pseudoYColumn);
        lines[projectline::PseudoSmoothing] = QString::number(state.pseudoSmoothing);
        lines[projectline::PseudoDegree] = QString::number(state.pseudoDegree);
    }
    return lines;
}

void WriteProjectFile(const DataTable& table, const ProjectState& state, const QString& fileName)
{
    LineWriter writer;
    std::size_t bytes = 256;
    for (int col = 0; col < table.colCount(); ++col)
        for (int row = 0; row < std::min(table.rowCount(), table.storedRows(col)); ++row)
            bytes += table.cell(col, row).size() + 2;
    writer.reserve(bytes);
    for (const QString& line : projectHeaderLines(table, state))
        writer.addCell(line.toUtf8().toStdString());
    for (int col = 0; col < table.colCount(); ++col) {
        const int rows = std::min(table.rowCount(), table.storedRows(col));
        for (int row = 0; row < rows; ++row) {
            const std::string_view text = table.cell(col, row);
            if (!text.empty())
                writer.addCell(text);
        }
    }
    writer.save(fileName);
}

ProjectLines::ProjectLines(TextLines lines, QString fileName)
    : lines_(std::move(lines)), fileName_(std::move(fileName))
{
}

ProjectLines ProjectLines::read(const QString& fileName)
{
    return ProjectLines(TextLines::readFile(fileName), fileName);
}

std::string_view ProjectLines::line(int i) const
{
    if (!has(i))
        throw IoError(displayName(fileName_) + ": line " + std::to_string(static_cast<long long>(i) + 1) +
                      " is missing");
    return lines_[static_cast<std::size_t>(i)];
}

QString ProjectLines::lineText(int i) const
{
    const std::string_view text = line(i);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int ProjectLines::lineInt(int i) const
{
    line(i); // a missing line, negative indexes included
    return wholeNumberLine(lines_, static_cast<std::size_t>(i), fileName_);
}

void ProjectLines::loadTable(DataTable& grid) const
{
    grid.setColCount(columnCountLine(lines_, projectline::ColCount, fileName_));
    grid.setRowCount(rowCountLine(lines_, projectline::RowCount, fileName_));
    placeCells(grid, lines_, projectline::FirstCell, fileName_);
}

}  // namespace io
