// Projects: saving the table with the records of the curves shown, and
// rebuilding it all by giving every view its records to construct.
#include "window/Main.h"

#include "window/SharedState.h"
#include "window/View.h"

#include "io/ioerror.h"
#include "io/project.h"
#include "widgets/background.h"
#include "widgets/busycursor.h"
#include "widgets/errorhandler.h"

#include <QAction>
#include <QFileInfo>

#include <optional>

namespace line = io::projectline;
using io::Smoothing;

namespace {

// The curves a project draws again, view by view, read from its lines in the
// order the rebuild uses them. A line that is missing, not a whole number,
// no smoothing code the window draws or a smoothing parameter its smoother
// cannot take refuses the project here, before anything of the window
// changes.
TForm1::ProjectCurves curvesOf(const io::ProjectLines& lines)
{
    TForm1::ProjectCurves curves;
    QList<CurveRecord>& graph = curves[static_cast<std::size_t>(ViewId::Graph)];
    for (int k = 0; k < line::GraphRecordSlots; ++k) {
        const int column = lines.lineInt(line::graphRecord(k, 0));
        if (column < 0)
            break;
        CurveRecord r;
        r.columns = {column};
        r.method = lines.graphSmoothingLine(line::graphRecord(k, 1));
        if (r.method == Smoothing::Lsm)
            r.degree = lines.lineInt(line::graphRecord(k, 3));
        if (r.method != Smoothing::None)
            r.derivative = lines.lineInt(line::graphRecord(k, 2)) == 1;
        r.degreeText = lines.lineText(line::graphRecord(k, 3));
        r.parameters = lines.parametersFor(k, r.method, line::graphRecord(k, 1));
        graph << r;
    }
    // A portrait: its columns, smoothing and degree lines.
    auto portrait = [&lines](QList<int> columns, int smoothingLine, int degreeLine, int parameters) {
        CurveRecord r;
        r.columns = std::move(columns);
        r.method = lines.portraitSmoothingLine(smoothingLine);
        if (r.method == Smoothing::Lsm)
            r.degree = lines.lineInt(degreeLine);
        r.degreeText = lines.lineText(degreeLine);
        r.parameters = lines.parametersFor(parameters, r.method, smoothingLine);
        return r;
    };
    if (const int column = lines.lineInt(line::PhaseColumn); column >= 0)
        curves[static_cast<std::size_t>(ViewId::Phase)] << portrait({column}, line::PhaseSmoothing, line::PhaseDegree,
                                                                   line::GraphRecordSlots);
    // The pseudo-phase portrait: both columns must be given.
    const int xColumn = lines.lineInt(line::PseudoXColumn);
    const int yColumn = xColumn >= 0 ? lines.lineInt(line::PseudoYColumn) : -1;
    if (xColumn >= 0 && yColumn >= 0)
        curves[static_cast<std::size_t>(ViewId::PseudoPhase)]
            << portrait({xColumn, yColumn}, line::PseudoSmoothing, line::PseudoDegree, line::GraphRecordSlots + 1);
    return curves;
}

// What the project saves of the curves shown: the Graph tab's records as its
// history, the portraits' as their settings.
io::ProjectState projectStateOf(const QList<CurveRecord>& graph, const QList<CurveRecord>& phase,
                                const QList<CurveRecord>& pseudo)
{
    io::ProjectState p;
    for (const CurveRecord& r : graph) {
        p.graphHistory << QString::number(r.columns.value(0)) << QString::number(io::graphRecordCode(r.method))
                       << (r.derivative ? QStringLiteral("1") : QStringLiteral("0")) << r.degreeText;
        p.graphParameters << r.parameters;
    }
    if (!phase.isEmpty()) {
        const CurveRecord& r = phase.front();
        p.phaseBuilt = true;
        p.phaseColumn = r.columns.value(0);
        p.phaseSmoothing = io::portraitRecordCode(r.method);
        p.phaseDegree = r.degree;
        p.phaseParameters = r.parameters;
    }
    if (!pseudo.isEmpty()) {
        const CurveRecord& r = pseudo.front();
        p.pseudoPhaseBuilt = true;
        p.pseudoXColumn = r.columns.value(0);
        p.pseudoYColumn = r.columns.value(1);
        p.pseudoSmoothing = io::portraitRecordCode(r.method);
        p.pseudoDegree = r.degree;
        p.pseudoParameters = r.parameters;
    }
    return p;
}

}  // namespace

void TForm1::SaveProjectActionExecute()
{
    if (state_->ProjectFileName.isEmpty()) {
        SaveProjectAction->setEnabled(false);
        execute(SaveProjectasAction);
        return;
    }
    // A write that fails leaves "Save project" as it was.
    WriteProjectFile(state_->ProjectFileName);
    SaveProjectAction->setEnabled(false);
}

void TForm1::SaveProjectasActionExecute()
{
    // The filter in the interface's language (set only when it changed: setting it selects it).
    if (SaveDialog2->nameFilters() != QStringList{lang::projectFilter(language())})
        SaveDialog2->setNameFilters({lang::projectFilter(language())});
    const auto choice = ui::runFileDialog(*SaveDialog2);
    if (!choice)
        return;
    WriteProjectFile(choice->fileName);
    state_->ProjectFileName = choice->fileName;
}

void TForm1::WriteProjectFile(const QString& fileName)
{
    const ui::BusyCursor busy;
    // With runs, the numbered lines keep the first table's curves; the runs
    // block keeps every run's.
    const ProjectCurves curves = keepsRuns() ? firstRunRecords() : allRecords();
    io::ProjectState project = projectStateOf(curves[static_cast<std::size_t>(ViewId::Graph)],
                                              curves[static_cast<std::size_t>(ViewId::Phase)],
                                              curves[static_cast<std::size_t>(ViewId::PseudoPhase)]);
    // The time base and the views in units, in the block after the cells.
    project.timeBase = state_->timeChoice();
    for (View* v : views_)
        if (v->inUnits())
            project.axesInUnits << QString::fromLatin1(v->info().word.data(), static_cast<qsizetype>(v->info().word.size()));
    // The views' own blocks, in the list's order, then the runs and the
    // typed limits.
    for (View* v : views_)
        project.blocks << v->projectBlocks();
    if (keepsRuns())
        project.blocks << runsProjectBlock();
    QList<project_limits::ViewLimits> limits;
    for (View* v : views_)
        limits << project_limits::ViewLimits{v->info().word, v->limits()};
    project.blocks << project_limits::blocks(limits);
    io::WriteProjectFile(state_->Grid, project, fileName);
}

// The reading may be aborted in its busy dialog (ui::Aborted): the window is
// given back at once and the reading goes on to its end on its own thread,
// so it owns copies of all it reads and touches nothing of the window; the
// views look at their blocks on the window's thread once it has ended.
TForm1::ReadProject TForm1::readProject(const QString& fileName) const
{
    const double rate = state_->SamplesPerSecond;
    ReadProject project = ui::runAbortable(const_cast<TForm1*>(this), readingText(fileName), abortText(), [fileName, rate] {
        ReadProject read{io::ProjectLines::read(fileName), io::DataTable(), {}, {}, {}, {}};
        read.lines.loadTable(read.table);
        read.curves = curvesOf(read.lines);
        // The runs: their curves stand for those of the numbered lines, and
        // every run's time base must be one its table can take.
        read.runs = io::readRunsBlock(read.lines);
        if (read.runs) {
            const ProjectCurves ofRuns = runsCurves(*read.runs, read.table, fileName);
            for (const ViewInfo& v : viewList())
                if (v.inProjects)
                    read.curves[static_cast<std::size_t>(v.id)] = ofRuns[static_cast<std::size_t>(v.id)];
            for (const io::RunTable& r : read.runs->runs)
                try {
                    io::resolveTimeBase(r.table, r.timeBase, rate);
                } catch (const io::IoError& e) {
                    throw io::IoError(io::displayName(fileName) + ": runs: " + r.name.toStdString() + ": " + e.what());
                }
        }
        read.timeBase = read.lines.timeBase();
        read.axesInUnits = read.lines.axesInUnits();
        for (const QString& word : read.axesInUnits)
            if (!viewByWord(word.toStdString()))
                throw io::IoError(io::displayName(fileName) + ": '" + word.toStdString() + "' is no view (" + viewWords() + ")");
        // A time base the table cannot take refuses the project here.
        try {
            io::resolveTimeBase(read.table, read.timeBase, rate);
        } catch (const io::IoError& e) {
            throw io::IoError(io::displayName(fileName) + ": " + e.what());
        }
        read.limits = project_limits::read(read.lines);
        return read;
    });
    for (const View* v : views_)
        v->checkProjectBlocks(project.lines);
    return project;
}

void TForm1::OpenProjectActionExecute()
{
    // The filter in the interface's language (set only when it changed: setting it selects it).
    if (OpenDialog2->nameFilters() != QStringList{lang::projectFilter(language())})
        OpenDialog2->setNameFilters({lang::projectFilter(language())});
    const auto choice = ui::runFileDialog(*OpenDialog2);
    if (!choice)
        return;
    openProjectFile(choice->fileName);
}

bool TForm1::openProjectFile(const QString& fileName)
{
    // Read aside: a broken project, or one whose reading is aborted, changes
    // nothing.
    std::optional<ReadProject> read;
    try {
        read.emplace(readProject(fileName));
    } catch (const ui::Aborted&) {
        return false;
    }
    ReadProject project = std::move(*read);

    for (View* v : views_)
        v->clearForTable();
    // The window names the new project even when a curve of it fails to draw.
    struct Finish {
        TForm1* w;
        QString fileName;
        ~Finish()
        {
            w->state_->ProjectFileName = fileName;
            w->setCaptionFor(fileName);
            // Construct on the Graph tab while a slot is free, as the
            // command-line open does.
            w->setViewsReady(true);
            w->SaveProjectasAction->setEnabled(true);
            w->SaveProjectAction->setEnabled(false);
        }
    } finish{this, fileName};
    OpenProjPostr(std::move(project));
    return true;
}

void TForm1::OpenProjPostr(ReadProject&& project)
{
    takeRuns(std::move(project.runs));
    takeTable(std::move(project.table));
    state_->DataLoaded = true;
    // The project's time base and axes, before its curves are drawn on them.
    {
        redrawing_ = true;
        struct Done {
            bool& flag;
            ~Done() { flag = false; }
        } done{redrawing_};
        for (View* v : views_)
            v->setAxes(project.axesInUnits.contains(QString::fromLatin1(v->info().word.data(),
                                                                        static_cast<qsizetype>(v->info().word.size())))
                           ? View::Axes::InUnits
                           : View::Axes::Normalised);
        setTimeBase(project.timeBase);
        // The typed limits the project keeps; automatic for the others.
        for (View* v : views_) {
            units::Limits limits;
            for (const project_limits::ViewLimits& l : project.limits)
                if (l.word == v->info().word)
                    limits = l.limits;
            v->setLimits(limits);
        }
    }
    // The records are those of the curves the project draws again.
    state_->Project = io::ProjectState{};
    state_->GraphHistory.clear();
    for (View* v : views_)
        v->takeProjectBlocks(project.lines);
    // Every view draws its curves at once, and records them again.
    for (View* v : views_)
        v->rebuild(project.curves[static_cast<std::size_t>(v->id())]);
    finishRuns();
}
