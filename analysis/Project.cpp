// Projects: saving the table with what is drawn, and rebuilding it all by
// setting each view's controls and running its "Construct".
#include "analysis/Main.h"

#include "analysis/FiveGraphs.h"
#include "analysis/GraphView.h"
#include "analysis/PhaseViews.h"
#include "analysis/SharedState.h"

#include "io/project.h"
#include "widgets/background.h"
#include "widgets/busycursor.h"
#include "widgets/errorhandler.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace line = io::projectline;
using io::Smoothing;

namespace {

// Reads every line the rebuild will read, in its order, so that a broken file
// is refused before anything of the window changes.
void checkRebuildLines(const io::ProjectLines& lines)
{
    for (int k = 0; k < line::GraphRecordSlots; ++k) {
        if (lines.lineInt(line::graphRecord(k, 0)) < 0)
            break;
        const std::optional<Smoothing> s = io::graphRecordSmoothing(lines.lineInt(line::graphRecord(k, 1)));
        if (s == Smoothing::Lsm) {
            lines.lineInt(line::graphRecord(k, 3));
            lines.lineInt(line::graphRecord(k, 2));
        } else if (s == Smoothing::Spline || s == Smoothing::SmoothingSpline || s == Smoothing::Savgol) {
            lines.lineInt(line::graphRecord(k, 2));
        }
        lines.lineText(line::graphRecord(k, 3));
    }
    if (lines.lineInt(line::PhaseColumn) >= 0) {
        if (io::portraitRecordSmoothing(lines.lineInt(line::PhaseSmoothing)) == Smoothing::Lsm)
            lines.lineInt(line::PhaseDegree);
        lines.lineText(line::PhaseDegree);
    }
    const int xColumn = lines.lineInt(line::PseudoXColumn);
    const int yColumn = xColumn >= 0 ? lines.lineInt(line::PseudoYColumn) : -1;
    if (xColumn >= 0 && yColumn >= 0) {
        if (io::portraitRecordSmoothing(lines.lineInt(line::PseudoSmoothing)) == Smoothing::Lsm)
            lines.lineInt(line::PseudoDegree);
        lines.lineText(line::PseudoDegree);
    }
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
    const auto choice = ui::runFileDialog(*SaveDialog2);
    if (!choice)
        return;
    WriteProjectFile(choice->fileName);
    state_->ProjectFileName = choice->fileName;
}

void TForm1::WriteProjectFile(const QString& fileName)
{
    const ui::BusyCursor busy;
    io::ProjectState project = state_->Project;
    project.graphHistory = state_->GraphHistory;
    // Parameters of the curves shown only.
    project.graphParameters = project.graphParameters.mid(0, state_->GraphHistory.size() / line::GraphRecordLines);
    io::WriteProjectFile(state_->Grid, project, fileName);
}

TForm1::ReadProject TForm1::readProject(const QString& fileName) const
{
    ReadProject project = ui::runInBackground(const_cast<TForm1*>(this), readingText(fileName), [&] {
        ReadProject read{io::ProjectLines::read(fileName), io::DataTable()};
        read.lines.loadTable(read.table);
        checkRebuildLines(read.lines);
        return read;
    });
    return project;
}

void TForm1::OpenProjectActionExecute()
{
    const auto choice = ui::runFileDialog(*OpenDialog2);
    if (!choice)
        return;
    openProjectFile(choice->fileName);
}

void TForm1::openProjectFile(const QString& fileName)
{
    // Read aside: a broken project changes nothing.
    ReadProject project = readProject(fileName);

    graph_->forgetRedo();
    ClearC2C3();
    execute(ClearAction);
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
}

void TForm1::OpenProjPostr(ReadProject&& project)
{
    const io::ProjectLines& lines = project.lines;
    takeTable(std::move(project.table));
    state_->DataLoaded = true;
    // The records are those of the curves the project draws again.
    state_->Project = io::ProjectState{};
    state_->GraphHistory.clear();

    GraphView& g = *graph_;
    PhaseView& p = *phase_;
    PseudoPhaseView& pp = *pseudo_;
    // Every view below draws at once.
    g.CheckBox1->setChecked(false);
    p.CheckBox2->setChecked(false);
    pp.CheckBox3->setChecked(false);

    // The Graph tab: each record's settings, then Construct. The view records
    // the curve again, with the record's own degree text.
    struct NoRecordDegree {
        GraphView& g;
        ~NoRecordDegree() { g.setRecordDegree(QString()); }
    } noRecordDegree{g};
    for (int k = 0; k < line::GraphRecordSlots; ++k) {
        g.CheckBox5->setChecked(false);
        const int column = lines.lineInt(line::graphRecord(k, 0));
        if (column < 0)
            break;
        switch (io::graphRecordSmoothing(lines.lineInt(line::graphRecord(k, 1))).value_or(Smoothing(-1))) {
        case Smoothing::None:
            g.RadioButton3->setChecked(true);
            break;
        case Smoothing::Lsm:
            g.RadioButton1->setChecked(true);
            g.UpDown2->setPosition(lines.lineInt(line::graphRecord(k, 3)));
            g.Label11->setText(lines.lineText(line::graphRecord(k, 3)));
            if (lines.lineInt(line::graphRecord(k, 2)) == 1)
                g.CheckBox5->setChecked(true);
            break;
        case Smoothing::Spline:
            g.RadioButton2->setChecked(true);
            if (lines.lineInt(line::graphRecord(k, 2)) == 1)
                g.CheckBox5->setChecked(true);
            break;
        case Smoothing::SmoothingSpline:
        case Smoothing::Savgol:
            g.Smoothers.restore(*io::graphRecordSmoothing(lines.lineInt(line::graphRecord(k, 1))), lines.parameters(k));
            if (lines.lineInt(line::graphRecord(k, 2)) == 1)
                g.CheckBox5->setChecked(true);
            break;
        default:
            break;  // the smoothing choice stays as it is
        }
        g.setRecordDegree(lines.lineText(line::graphRecord(k, 3)));
        // An index beyond the list leaves it without a selection; the view then
        // finds no number in the column.
        g.ComboBox1->setCurrentIndex(column < g.ComboBox1->count() ? column : -1);
        g.consGraphClick();
    }
    g.setRecordDegree(QString());

    // Phase portrait.
    const int phaseColumn = lines.lineInt(line::PhaseColumn);
    if (phaseColumn < 0) {
        p.ComboBox2->setCurrentIndex(p.ComboBox2->count() > 1 ? 1 : -1);
    } else {
        p.ComboBox2->setCurrentIndex(phaseColumn < p.ComboBox2->count() ? phaseColumn : -1);
        switch (io::portraitRecordSmoothing(lines.lineInt(line::PhaseSmoothing)).value_or(Smoothing::None)) {
        case Smoothing::Lsm:
            p.RadioButton4->setChecked(true);
            p.UpDown3->setPosition(lines.lineInt(line::PhaseDegree));
            break;
        case Smoothing::Spline:
            p.RadioButton5->setChecked(true);
            break;
        case Smoothing::SmoothingSpline:
        case Smoothing::Savgol:
            p.Smoothers.restore(*io::portraitRecordSmoothing(lines.lineInt(line::PhaseSmoothing)), lines.parameters(line::GraphRecordSlots));
            break;
        default:
            break;
        }
        // The degree recorded again is the project's.
        p.Label13->setText(lines.lineText(line::PhaseDegree));
        p.Button5Click();
    }

    // Pseudo-phase portrait: both columns must be given.
    const int xColumn = lines.lineInt(line::PseudoXColumn);
    const int yColumn = xColumn >= 0 ? lines.lineInt(line::PseudoYColumn) : -1;
    if (xColumn >= 0 && yColumn >= 0) {
        pp.ComboBox3->setCurrentIndex(xColumn < pp.ComboBox3->count() ? xColumn : -1);
        pp.ComboBox4->setCurrentIndex(yColumn < pp.ComboBox4->count() ? yColumn : -1);
        switch (io::portraitRecordSmoothing(lines.lineInt(line::PseudoSmoothing)).value_or(Smoothing::None)) {
        case Smoothing::Lsm:
            pp.RadioButton6->setChecked(true);
            pp.UpDown1->setPosition(lines.lineInt(line::PseudoDegree));
            break;
        case Smoothing::Spline:
            pp.RadioButton7->setChecked(true);
            break;
        case Smoothing::SmoothingSpline:
        case Smoothing::Savgol:
            pp.Smoothers.restore(*io::portraitRecordSmoothing(lines.lineInt(line::PseudoSmoothing)), lines.parameters(line::GraphRecordSlots + 1));
            break;
        default:
            break;
        }
        pp.Label15->setText(lines.lineText(line::PseudoDegree));
        pp.Button6Click();
    } else {
        pp.ComboBox3->setCurrentIndex(pp.ComboBox3->count() > 1 ? 1 : -1);
        pp.ComboBox4->setCurrentIndex(pp.ComboBox4->count() > 1 ? 1 : -1);
    }
}
