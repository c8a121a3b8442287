// Projects: saving the table with what was drawn, and rebuilding it all by
// setting each view's controls and running its "Construct".
#include "analysis/Main.h"
#include "widgets/busycursor.h"

#include "io/project.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Graph records: smoothing 1 none, 2 least squares, 3 spline.
constexpr int kRecordNone = 1;
constexpr int kRecordLsm = 2;
constexpr int kRecordSpline = 3;
// Portrait settings: smoothing 1 least squares, 2 spline.
constexpr int kPortraitLsm = 1;
constexpr int kPortraitSpline = 2;

const QString kCaptionPrefix = QStringLiteral("\"QUORVEX\" system - ");

}  // namespace

void TForm1::SaveProjectActionExecute()
{
    SaveProjectAction->setEnabled(false);
    if (ProjectFileName.isEmpty()) {
        execute(SaveProjectasAction);
        return;
    }
    WriteProjectFile(ProjectFileName);
}

void TForm1::SaveProjectasActionExecute()
{
    const auto choice = ui::runFileDialog(*SaveDialog2);
    if (!choice)
        return;
    ProjectFileName = choice->fileName;
    WriteProjectFile(ProjectFileName);
}

void TForm1::WriteProjectFile(const QString& fileName)
{
    io::ProjectState state;
    state.graphHistory = GraphHistory;
    state.phaseBuilt = PhaseBuilt;
    state.phaseColumn = PhaseColumn;
    state.phaseSmoothing = PhaseSmoothing;
    state.phaseDegree = PhaseDegree;
    state.pseudoPhaseBuilt = PseudoPhaseBuilt;
    state.pseudoXColumn = PseudoXColumn;
    state.pseudoYColumn = PseudoYColumn;
    state.pseudoSmoothing = PseudoSmoothing;
    state.pseudoDegree = PseudoDegree;
    const ui::BusyCursor busy;
    io::WriteProjectFile(Grid, state, fileName);
}

void TForm1::OpenProjectActionExecute()
{
    const auto choice = ui::runFileDialog(*OpenDialog2);
    if (!choice)
        return;
    RedoAction->setEnabled(false);
    if (DataLoaded)
        ClearDataTable();
    else
        GraphHistory = QStringList();
    DataLoaded = true;
    ClearC2C3();
    execute(ClearAction);

    {
        const ui::BusyCursor busy;
        OpenProjPostr(io::ProjectLines::read(choice->fileName));
    }

    ProjectFileName = choice->fileName;
    setWindowTitle(kCaptionPrefix + QFileInfo(choice->fileName).fileName());
    // Construct on the Graph tab while a slot is free, as the command-line open
    // does: otherwise a project opened first thing, or one without graphs,
    // would leave the Graph tab without a way to construct.
    consGraph->setEnabled(GraphIndex < 6);
    Button5->setEnabled(true);
    Button6->setEnabled(true);
    SaveProjectasAction->setEnabled(true);
    SaveProjectAction->setEnabled(false);
}

void TForm1::OpenProjPostr(const io::ProjectLines& lines)
{
    namespace line = io::projectline;

    // The table, with the view told of it however far the reading got.
    {
        struct Refresh {
            io::DataTableModel* model;
            ~Refresh() { model->refresh(); }
        } refresh{GridModel};
        lines.loadTable(Grid);
    }
    ZapolnenieComboboxov();

    // Every view below draws at once.
    CheckBox1->setChecked(false);
    CheckBox2->setChecked(false);
    CheckBox3->setChecked(false);

    // The Graph tab: each record's settings, then Construct. The view appends
    // the record to GraphHistory again.
    for (int k = 0; k < line::GraphRecordSlots; ++k) {
        CheckBox5->setChecked(false);
        const int column = lines.lineInt(line::graphRecord(k, 0));
        if (column < 0)
            break;
        switch (lines.lineInt(line::graphRecord(k, 1))) {
        case kRecordNone:
            RadioButton3->setChecked(true);
            break;
        case kRecordLsm:
            RadioButton1->setChecked(true);
            UpDown2->setPosition(lines.lineInt(line::graphRecord(k, 3)));
            Label11->setText(lines.lineText(line::graphRecord(k, 3)));
            if (lines.lineInt(line::graphRecord(k, 2)) == 1)
                CheckBox5->setChecked(true);
            break;
        case kRecordSpline:
            RadioButton2->setChecked(true);
            if (lines.lineInt(line::graphRecord(k, 2)) == 1)
                CheckBox5->setChecked(true);
            break;
        default:
            break;  // the smoothing choice stays as it is
        }
        // An index beyond the list leaves it without a selection; the view then
        // finds no number in the column.
        ComboBox1->setCurrentIndex(column < ComboBox1->count() ? column : -1);
        consGraphClick();
    }

    // Phase portrait.
    const int phaseColumn = lines.lineInt(line::PhaseColumn);
    if (phaseColumn < 0) {
        ComboBox2->setCurrentIndex(ComboBox2->count() > 1 ? 1 : -1);
    } else {
        ComboBox2->setCurrentIndex(phaseColumn < ComboBox2->count() ? phaseColumn : -1);
        switch (lines.lineInt(line::PhaseSmoothing)) {
        case kPortraitLsm:
            RadioButton4->setChecked(true);
            UpDown3->setPosition(lines.lineInt(line::PhaseDegree));
            Label13->setText(lines.lineText(line::PhaseDegree));
            break;
        case kPortraitSpline:
            RadioButton5->setChecked(true);
            break;
        default:
            break;
        }
        Button5Click();
    }

    // Pseudo-phase portrait: both columns must be given.
    const int xColumn = lines.lineInt(line::PseudoXColumn);
    const int yColumn = xColumn >= 0 ? lines.lineInt(line::PseudoYColumn) : -1;
    if (xColumn >= 0 && yColumn >= 0) {
        ComboBox3->setCurrentIndex(xColumn < ComboBox3->count() ? xColumn : -1);
        ComboBox4->setCurrentIndex(yColumn < ComboBox4->count() ? yColumn : -1);
        switch (lines.lineInt(line::PseudoSmoothing)) {
        case kPortraitLsm:
            RadioButton6->setChecked(true);
            UpDown1->setPosition(lines.lineInt(line::PseudoDegree));
            Label15->setText(lines.lineText(line::PseudoDegree));
            break;
        case kPortraitSpline:
            RadioButton7->setChecked(true);
            break;
        default:
            break;
        }
        Button6Click();
    } else {
        ComboBox3->setCurrentIndex(ComboBox3->count() > 1 ? 1 : -1);
        ComboBox4->setCurrentIndex(ComboBox4->count() > 1 ? 1 : -1);
    }
}
