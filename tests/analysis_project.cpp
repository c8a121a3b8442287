// Projects: saving what the Graph tab drew with the table, reopening it by
// driving the views, the command-line open, and the failures that keep the
// caption and the file name.
#include "analysis_options_support.h"
#include "widgets/background.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>

#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <array>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

using testing_support::readFile;
using testing_support::splitLines;
using testing_support::writeFile;

namespace {

using Columns = std::vector<std::vector<std::string>>;

// In a project record these become 1 for None, 2 for Lsm and 3 for Spline, as the expected lines
// in the tests show; the enum's own values are not written.
enum class Smooth { None, Lsm, Spline };

// One construction on the Graph tab, as the user makes it.
void construct(TForm1* m, int column, Smooth smoothing, bool derivative = false, int degree = 7)
{
    // The controls are set first and the click handler is called last, because it builds the curve
    // from what they show at that moment.
    find<QComboBox>(obj(m), "ComboBox1")->setCurrentIndex(column);
    (smoothing == Smooth::None ? find<QRadioButton>(obj(m), "RadioButton3") : smoothing == Smooth::Lsm ? find<QRadioButton>(obj(m), "RadioButton1") : find<QRadioButton>(obj(m), "RadioButton2"))
        ->setChecked(true);
    // The degree is applied for Lsm only. For the other kinds the spinner keeps its place, and the
    // record carries that number: a spline made after an Lsm of degree 2 is saved with degree 2.
    if (smoothing == Smooth::Lsm) {
        find<UpDown>(obj(m), "UpDown2")->setPosition(degree);
        // The handler is called by hand after the position is set, as a user's press on the
        // spinner would do.
        view<GraphView>(m)->UpDown2MouseDown();
    }
    // Set on each call, so a derivative chosen for an earlier curve does not carry over to this
    // one.
    find<QCheckBox>(obj(m), "CheckBox5")->setChecked(derivative);
    view<GraphView>(m)->consGraphClick();
}

// A copy of one drawn curve that stays valid after its window is gone, so curves from two windows
// can be compared.
struct Curve {
    QString title;
    std::vector<std::pair<double, double>> points;
    // Compares the title and each coordinate exactly, without a tolerance, so a reopened curve
    // must be computed to the very same doubles.
    bool operator==(const Curve&) const = default;
};

// Lets GoogleTest print the points when a comparison of curves fails, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Curve& c)
{
    os << c.title.toStdString() << ":";
    for (const auto& [x, y] : c.points)
        os << " (" << x << ", " << y << ")";
    return os;
}

std::vector<Curve> graphCurves(TForm1* m)
{
    std::vector<Curve> out;
    // GraphIndex is the number of slots in use as well as the next free one, so the drawn curves
    // stand in slots 0 to GraphIndex - 1.
    for (int slot = 0; slot < state(m).GraphIndex; ++slot) {
        LineSeries* s = view<GraphView>(m)->graphSeries(slot);
        Curve c{s->title(), {}};
        for (int i = 0; i < s->count(); ++i)
            c.points.emplace_back(s->x(i), s->y(i));
        out.push_back(c);
    }
    return out;
}

// A project file's lines: counts, six records (given ones first), portraits, cells.
std::string projectText(int cols, int rows, const std::vector<std::array<std::string, 4>>& records,
                        const std::vector<std::string>& portraits, const std::vector<std::string>& cells)
{
    std::string text = std::to_string(cols) + "\r\n" + std::to_string(rows) + "\r\n";
    // A record is four lines: column, smoothing, derivative and degree. Records not given are
    // filled with -1, so the block is 24 lines long however few are passed.
    for (int k = 0; k < 6; ++k)
        for (int f = 0; f < 4; ++f)
            text += (k < static_cast<int>(records.size()) ? records[k][f] : std::string("-1")) + "\r\n";
    for (int i = 0; i < 7; ++i)
        text += (i < static_cast<int>(portraits.size()) ? portraits[i] : std::string("-1")) + "\r\n";
    // Cells go column after column, each starting with its header, and must number cols times
    // rows; nothing is padded here.
    for (const auto& cell : cells)
        text += cell + "\r\n";
    return text;
}

// The smoothing parameters after the cells: the first records' pairs given,
// "-1" for the rest of the eight (six graphs, the phase and the pseudo-phase
// portraits).
std::string withParameters(std::string text, const std::vector<std::array<std::string, 2>>& records)
{
    text += "QUORVEX smoothing parameters\r\n";
    for (std::size_t k = 0; k < 8; ++k)
        for (int f = 0; f < 2; ++f)
            text += (k < records.size() ? records[k][f] : std::string("-1")) + "\r\n";
    return text;
}

// Each inner list is a column with its header first, so the row count that goes with it is 4, not
// 3. One value has a decimal comma, to see that such text is kept as typed.
const Columns kExample = {{"t", "0", "0.5", "1"}, {"U", "1,5", "1", "2"}};

}  // namespace

class Projects : public AnalysisWindowTest {
protected:
    // Opens a data base file of these columns (each padded to rows lines)
    // through Open, as the user does.
    void loadColumns(TForm1* m, const Columns& columns, int rows)
    {
        std::string text = std::to_string(columns.size()) + "\r\n" + std::to_string(rows) + "\r\n";
        // Short columns are filled with empty cells, and entries beyond the row count are dropped,
        // so rows must include the header line.
        for (const auto& column : columns)
            for (int r = 0; r < rows; ++r)
                text += (r < static_cast<int>(column.size()) ? column[r] : std::string()) + "\r\n";
        const QString file = dir.filePath("columns.qsdb");
        writeFile(file.toStdString(), text);
        answerFileDialog(file, 1);
        m->OpenAction->trigger();
        // A failed ASSERT leaves only this helper, and the calling test goes on. The message index
        // is evaluated only on failure, when there is an entry to read.
        ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    }
    // Saves the project through "Save project as".
    void saveAs(TForm1* m, const QString& file)
    {
        // The answer has to be in place before the action is triggered, since the dialog is run
        // inside the trigger.
        answerFileDialog(file);
        m->SaveProjectasAction->trigger();
    }
};

TEST_F(Projects, ThreeGraphsAreWrittenLineByLineAndReopenTheSame)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    construct(m, 0, Smooth::None);
    construct(m, 1, Smooth::Lsm, true, 2);
    construct(m, 0, Smooth::Spline, true);
    ASSERT_EQ(state(m).GraphIndex, 3);
    // Curves and history are copied now because the window they belong to is destroyed before the
    // comparison.
    const std::vector<Curve> drawn = graphCurves(m);
    const QStringList history = state(m).GraphHistory;

    const QString file = dir.filePath("three.qsp");
    answerFileDialog(file);
    m->SaveProjectasAction->trigger();
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(state(m).ProjectFileName, file);
    EXPECT_EQ(dialogTitles.back(), "Save project as");

    // Two columns and four rows, then the three records. The last one, the spline, has degree 2,
    // left on the spinner by the Lsm curve before it.
    std::vector<std::string> expected = {"2", "4", "0", "1", "0", "7", "1", "2", "1", "2", "0", "3", "1", "2"};
    // Adds 19 lines to the 14 above: three unused records of four lines and the seven portrait
    // lines.
    while (expected.size() < 33)
        expected.push_back("-1");
    for (const char* cell : {"t", "0", "0.5", "1", "U", "1,5", "1", "2"})
        expected.push_back(cell);
    const std::string bytes = readFile(file.toStdString());
    EXPECT_EQ(splitLines(bytes), expected);
    // The split lines do not show how they ended, so the first six bytes are checked for the CR LF
    // pairs.
    EXPECT_EQ(bytes.substr(0, 6), "2\r\n4\r\n");

    // Reopened in another window: the same graphs, portraits empty.
    window.reset();
    TForm1* r = makeWindow();
    answerFileDialog(file);
    r->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(dialogTitles.back(), "Open project");
    EXPECT_EQ(graphCurves(r), drawn);
    EXPECT_EQ(state(r).GraphHistory, history);
    // The portrait lines are all -1, so no portrait is drawn; the three column lists then stand on
    // the second column, U.
    EXPECT_EQ(find<QComboBox>(obj(r), "ComboBox2")->currentIndex(), 1);
    EXPECT_EQ(find<QComboBox>(obj(r), "ComboBox3")->currentIndex(), 1);
    EXPECT_EQ(find<QComboBox>(obj(r), "ComboBox4")->currentIndex(), 1);
    EXPECT_EQ(find<Chart>(obj(r), "Chart2")->series(0)->count(), 0);
    EXPECT_EQ(find<Chart>(obj(r), "Chart3")->series(0)->count(), 0);
    // cell() takes the column first and then the row, and row 0 is the header: (0, 2) is the
    // second value of t.
    EXPECT_EQ(state(r).Grid.cell(0, 2), "0.5");
    EXPECT_EQ(state(r).Grid.cell(1, 1), "1,5");
    EXPECT_EQ(state(r).ProjectFileName, file);
    EXPECT_EQ(r->windowTitle(), "\"QUORVEX\" system - three.qsp");
    EXPECT_TRUE(find<QPushButton>(obj(r), "Button5")->isEnabled());
    EXPECT_TRUE(find<QPushButton>(obj(r), "Button6")->isEnabled());
    EXPECT_TRUE(r->SaveProjectasAction->isEnabled());
    EXPECT_FALSE(r->SaveProjectAction->isEnabled());
    // Construct stays usable while a slot is free, as after the command-line open.
    EXPECT_TRUE(find<QPushButton>(obj(r), "consGraph")->isEnabled());
    EXPECT_FALSE(find<QCheckBox>(obj(r), "CheckBox1")->isChecked());
    EXPECT_TRUE(state(r).DataLoaded);

    // Save project now writes to the same file without asking.
    const auto asked = dialogTitles.size();
    // Right after opening there is nothing new to save and the action is disabled. A disabled
    // QAction ignores trigger(), so it is enabled by hand to reach the save.
    r->SaveProjectAction->setEnabled(true);
    r->SaveProjectAction->trigger();
    EXPECT_EQ(dialogTitles.size(), asked);
    EXPECT_EQ(splitLines(readFile(file.toStdString())), expected);
    EXPECT_FALSE(r->SaveProjectAction->isEnabled());
}

// Copies the points out of the series, so they can be compared after the window that owns it is
// gone.
std::vector<std::pair<double, double>> pointsOf(LineSeries* s)
{
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < s->count(); ++i)
        out.emplace_back(s->x(i), s->y(i));
    return out;
}

TEST_F(Projects, PortraitsAreWrittenAndDrawnAgainOnReopening)
{
    const Columns columns = {{"t", "0", "1", "2", "3", "4", "5"}, {"U", "1", "3", "2", "5", "4", "6"}};
    TForm1* m = makeWindow();
    loadColumns(m, columns, 7);
    find<QComboBox>(obj(m), "ComboBox2")->setCurrentIndex(1);
    find<QRadioButton>(obj(m), "RadioButton4")->setChecked(true);
    find<UpDown>(obj(m), "UpDown3")->setPosition(2);
    view<PhaseView>(m)->UpDown3MouseDown();
    view<PhaseView>(m)->Button5Click();
    find<QComboBox>(obj(m), "ComboBox3")->setCurrentIndex(0);
    find<QComboBox>(obj(m), "ComboBox4")->setCurrentIndex(1);
    find<QRadioButton>(obj(m), "RadioButton7")->setChecked(true);
    view<PseudoPhaseView>(m)->Button6Click();
    ASSERT_TRUE(errors().empty());
    const auto phase = pointsOf(find<LineSeries>(obj(m), "Series6"));
    const auto pseudo = pointsOf(find<LineSeries>(obj(m), "LineSeries1"));
    ASSERT_EQ(phase.size(), 6u);
    ASSERT_GT(pseudo.size(), 6u);

    const QString file = dir.filePath("portraits.qsp");
    saveAs(m, file);
    const auto lines = splitLines(readFile(file.toStdString()));
    ASSERT_GE(lines.size(), 33u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 26, lines.begin() + 33),
              (std::vector<std::string>{"1", "1", "2", "0", "1", "2", "7"}));

    window.reset();
    TForm1* r = makeWindow();
    find<QRadioButton>(obj(r), "RadioButton5")->setChecked(true);  // the project's choice wins over the tab's
    answerFileDialog(file);
    r->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(find<QComboBox>(obj(r), "ComboBox2")->currentIndex(), 1);
    EXPECT_TRUE(find<QRadioButton>(obj(r), "RadioButton4")->isChecked());
    EXPECT_EQ(find<UpDown>(obj(r), "UpDown3")->position(), 2);
    EXPECT_EQ(find<QLabel>(obj(r), "Label13")->text(), "2");
    EXPECT_EQ(find<QComboBox>(obj(r), "ComboBox3")->currentIndex(), 0);
    EXPECT_EQ(find<QComboBox>(obj(r), "ComboBox4")->currentIndex(), 1);
    EXPECT_TRUE(find<QRadioButton>(obj(r), "RadioButton7")->isChecked());
    EXPECT_EQ(pointsOf(find<LineSeries>(obj(r), "Series6")), phase);
    EXPECT_EQ(pointsOf(find<LineSeries>(obj(r), "LineSeries1")), pseudo);
    EXPECT_EQ(find<LineSeries>(obj(r), "Series6")->title(), "U (LSM 2)");
    EXPECT_EQ(state(r).GraphIndex, 0);
    EXPECT_TRUE(state(r).Project.phaseBuilt && state(r).Project.pseudoPhaseBuilt);
}

TEST_F(Projects, CommandLineProjectEnablesConstructWhileASlotIsFree)
{
    const std::vector<std::string> cells = {"t", "1", "2", "3"};
    // Six is the number of slots, so these are the last count that leaves one free and the first
    // that leaves none.
    for (int graphs : {5, 6}) {
        // Makes that many copies of one record: column 0, Lsm, no derivative, degree 3. The degree
        // is what the spinner and its label must show afterwards.
        std::vector<std::array<std::string, 4>> records(graphs, {"0", "2", "0", "3"});
        const QString file = dir.filePath(QString("graphs%1.qsp").arg(graphs));
        writeFile(file.toStdString(), projectText(1, 4, records, {}, cells));
        // The first argument stands for the program name and the second for the project. It is
        // opened while the window is being made, so the results can be checked at once.
        TForm1* m = makeWindow({"QUORVEX_system", file});
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(state(m).GraphIndex, graphs);
        EXPECT_EQ(find<QPushButton>(obj(m), "consGraph")->isEnabled(), graphs < 6) << graphs;
        EXPECT_EQ(state(m).ProjectFileName, file);
        EXPECT_EQ(find<UpDown>(obj(m), "UpDown2")->position(), 3);
        EXPECT_EQ(find<QLabel>(obj(m), "Label11")->text(), "3");
        window.reset();
    }
}

TEST_F(Projects, ColumnIndexesAbove255KeepTheirValue)
{
    Columns columns;
    // Column c is headed "c" and its number, so a curve's title tells which column it was really
    // drawn from.
    for (int c = 0; c < 300; ++c)
        columns.push_back({"c" + std::to_string(c), std::to_string(c), std::to_string(c + 1)});
    TForm1* m = makeWindow();
    loadColumns(m, columns, 3);
    // Kept in one byte, 299 would turn into 43 and 257 into 1. Both are valid columns here, so
    // such a loss would show only in the titles and records, not as an error.
    construct(m, 299, Smooth::None);
    construct(m, 257, Smooth::None);
    const QString file = dir.filePath("wide.qsp");
    saveAs(m, file);
    window.reset();

    TForm1* r = makeWindow();
    answerFileDialog(file);
    r->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty());
    ASSERT_EQ(state(r).GraphIndex, 2);
    EXPECT_EQ(view<GraphView>(r)->graphSeries(0)->title(), "c299");
    EXPECT_EQ(view<GraphView>(r)->graphSeries(1)->title(), "c257");
    EXPECT_EQ(state(r).GraphHistory.at(0), "299");
    // The history is a flat list of four strings per record, so the second record's column is at
    // index 4.
    EXPECT_EQ(state(r).GraphHistory.at(4), "257");
}

TEST_F(Projects, BrokenFilesShowTheErrorAndKeepCaptionAndFileName)
{
    const std::vector<std::string> cells = {"t", "1", "2", "3"};
    std::string truncated = projectText(1, 4, {{"0", "1", "0", "7"}, {"0", "2", "0", "3"}}, {}, cells);
    truncated.resize(truncated.find("3\r\n-1"));  // ends after the second record's degree line is cut
    struct Case {
        const char* what;
        std::string text;
        const char* message;
        int graphsKept;
    };
    // The first portrait code past the list of smoothers.
    const std::string pastTheList = std::to_string(core::kMethodCount);
    const std::string pastTheListMessage = "line 28 is no smoothing code (" + pastTheList + ")";
    const Case cases[] = {
        {"truncated inside the second record", truncated, "line 10 is missing", 1},
        {"row count not a number", "1\r\nfour\r\n", "line 2 is not a whole number", 1},
        {"degree not a number", projectText(1, 4, {{"0", "2", "0", "seven"}}, {}, cells), "line 6 is not a whole number", 1},
        {"phase column not a number", projectText(2, 4, {{"0", "1", "0", "7"}, {"1", "1", "0", "7"}}, {"x"},
                                                  {"a", "5", "6", "7", "b", "8", "9", "10"}),
         "line 27 is not a whole number", 1},
        {"empty file", "", "line 1 is missing", 1},
        // Smoothing codes the window does not draw: nothing of the project
        // is shown, not even the records before.
        {"graph smoothing code 9", projectText(1, 4, {{"0", "9", "0", "7"}}, {}, cells),
         "line 4 is no smoothing code (9)", 1},
        {"graph smoothing code 0 in the second record",
         projectText(1, 4, {{"0", "2", "0", "3"}, {"0", "0", "0", "7"}}, {}, cells), "line 8 is no smoothing code (0)", 1},
        {"phase smoothing code 9", projectText(1, 4, {}, {"0", "9", "7"}, cells), "line 28 is no smoothing code (9)", 1},
        // The last method's code in a graph record (5, Savitzky-Golay, with
        // the list's five) is none in a portrait's.
        {"phase smoothing code past the list", projectText(1, 4, {}, {"0", pastTheList, "7"}, cells),
         pastTheListMessage.c_str(), 1},
        {"pseudo-phase smoothing code 9", projectText(1, 4, {}, {"-1", "1", "7", "0", "0", "9", "7"}, cells),
         "line 32 is no smoothing code (9)", 1},
        // Smoothing parameters the smoother cannot take, whatever the column
        // (the parameters of record k are lines 39 + 2k and 40 + 2k here).
        {"an even Savitzky-Golay window", withParameters(projectText(1, 4, {{"0", "5", "0", "7"}}, {}, cells), {{"4", "2"}}),
         "line 39: '4' is no window for Savitzky-Golay", 1},
        {"a Savitzky-Golay window that is no number",
         withParameters(projectText(1, 4, {{"0", "1", "0", "7"}, {"0", "5", "0", "7"}}, {}, cells), {{"-1", "-1"}, {"7.0", "2"}}),
         "line 41: '7.0' is no window for Savitzky-Golay", 1},
        {"a Savitzky-Golay order beyond 6", withParameters(projectText(1, 4, {{"0", "5", "1", "7"}}, {}, cells), {{"21", "9"}}),
         "line 40: '9' is no order for Savitzky-Golay", 1},
        {"a Savitzky-Golay order not below the window",
         withParameters(projectText(1, 4, {{"0", "5", "1", "7"}}, {}, cells), {{"5", "5"}}),
         "line 40: '5' is no order for Savitzky-Golay with the window 5", 1},
        {"a Savitzky-Golay record without its parameters", withParameters(projectText(1, 4, {{"0", "5", "0", "7"}}, {}, cells), {}),
         "line 39: Savitzky-Golay without its window", 1},
        {"a Savitzky-Golay record in a file without parameters", projectText(1, 4, {{"0", "5", "0", "7"}}, {}, cells),
         "line 4: Savitzky-Golay without its window", 1},
        {"a lambda that is no number", withParameters(projectText(1, 4, {{"0", "4", "0", "7"}}, {}, cells), {{"smooth", "-1"}}),
         "line 39: 'smooth' is no lambda for Smoothing spline", 1},
        {"a zero lambda", withParameters(projectText(1, 4, {{"0", "4", "0", "7"}}, {}, cells), {{"0", "-1"}}),
         "line 39: '0' is no lambda for Smoothing spline", 1},
        {"a negative lambda of the phase portrait",
         withParameters(projectText(1, 4, {}, {"0", "3", "7"}, cells), {{}, {}, {}, {}, {}, {}, {"-2.5", "-1"}}),
         "line 51: '-2.5' is no lambda for Smoothing spline", 1},
        {"a pseudo-phase window beyond its range",
         withParameters(projectText(1, 4, {}, {"-1", "1", "7", "0", "0", "4", "7"}, cells),
                        {{}, {}, {}, {}, {}, {}, {}, {"100003", "2"}}),
         "line 53: '100003' is no window for Savitzky-Golay", 1},
    };
    const QString good = dir.filePath("good.qsp");
    writeFile(good.toStdString(), projectText(1, 4, {{"0", "1", "0", "7"}}, {}, cells));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm1* m = makeWindow();
        answerFileDialog(good);
        m->OpenProjectAction->trigger();
        ASSERT_TRUE(errors().empty());
        const QString bad = dir.filePath("bad.qsp");
        writeFile(bad.toStdString(), c.text);
        answerFileDialog(bad);
        m->OpenProjectAction->trigger();
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors()[0].contains(c.message)) << errors()[0].toStdString();
        EXPECT_TRUE(errors()[0].contains("bad.qsp")) << errors()[0].toStdString();
        EXPECT_EQ(state(m).ProjectFileName, good);
        EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system - good.qsp");
        // The project is read aside: a broken one changes nothing.
        EXPECT_EQ(state(m).GraphIndex, c.graphsKept);
        EXPECT_EQ(state(m).GraphHistory, (QStringList{"0", "1", "0", "7"}));
        EXPECT_EQ(state(m).Grid.colCount(), 1);
        EXPECT_EQ(state(m).Grid.cell(0, 3), "3");
        EXPECT_EQ(find<QComboBox>(obj(m), "ComboBox1")->count(), 1);
        EXPECT_EQ(find<LineSeries>(obj(m), "Series1")->count(), 3);
        EXPECT_FALSE(m->SaveProjectAction->isEnabled());
        window.reset();
        messages.clear();
    }
}

TEST_F(Projects, AnUnreadableFileIsAnErrorToo)
{
    TForm1* m = makeWindow();
    answerFileDialog(dir.filePath("missing.qsp"));
    m->OpenProjectAction->trigger();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("missing.qsp"));
    EXPECT_EQ(state(m).ProjectFileName, "");
    EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system");
}

TEST_F(Projects, SaveWithoutAFileNameAsksAndACancelWritesNothing)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    construct(m, 0, Smooth::None);
    ASSERT_TRUE(m->SaveProjectAction->isEnabled());
    // Loading the data has already shown a dialog, so the check is for one more title than before,
    // not for a total.
    const std::size_t asked = dialogTitles.size();
    m->SaveProjectAction->trigger();  // the dialog is cancelled
    ASSERT_EQ(dialogTitles.size(), asked + 1);
    EXPECT_EQ(dialogTitles.back(), "Save project as");
    EXPECT_FALSE(m->SaveProjectAction->isEnabled());
    EXPECT_EQ(state(m).ProjectFileName, "");
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.qsp"}).isEmpty());
}

// The layout of the records (cut at an empty line, at most six) is tested on
// io::projectHeaderLines; here the window gives it the curves shown.
TEST_F(Projects, AProjectRecordsTheCurvesShownInTheirSlots)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    // Columns alternate 0, 1, 0, 1, 0, 1, and the six curves fill all the slots, which is why
    // Construct must be disabled afterwards.
    for (int k = 0; k < 6; ++k)
        construct(m, k % 2, Smooth::None);
    ASSERT_FALSE(find<QPushButton>(obj(m), "consGraph")->isEnabled());
    // Two undos take the count from six to four, so the next curve goes into slot 4 and the count
    // becomes five.
    analysis_test::execute(m->UndoAction);
    analysis_test::execute(m->UndoAction);
    construct(m, 1, Smooth::Lsm, true, 3);  // into slot 4
    ASSERT_EQ(state(m).GraphIndex, 5);
    const QString file = dir.filePath("shown.qsp");
    saveAs(m, file);
    ASSERT_TRUE(errors().empty());
    const auto lines = splitLines(readFile(file.toStdString()));
    ASSERT_GE(lines.size(), 33u);
    const std::vector<std::string> records(lines.begin() + 2, lines.begin() + 26);
    // The fifth record is the new curve (column 1, Lsm, derivative, degree 3) and the sixth is -1:
    // neither undone curve has left a trace.
    EXPECT_EQ(records, (std::vector<std::string>{"0", "1", "0", "7", "1", "1", "0", "7", "0", "1", "0", "7",
                                                 "1", "1", "0", "7", "1", "2", "1", "3", "-1", "-1", "-1", "-1"}));

    // Reopened, the five curves shown come back, and no more.
    window.reset();
    TForm1* r = makeWindow();
    answerFileDialog(file);
    r->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(state(r).GraphIndex, 5);
}

TEST_F(Projects, AnAbortedAnimationLeavesNoRecord)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    construct(m, 0, Smooth::None);
    find<QCheckBox>(obj(m), "CheckBox1")->setChecked(true);
    construct(m, 1, Smooth::None);
    // The abort means something only while the curve is still being drawn, so the test stops here
    // if the animation is not running.
    ASSERT_TRUE(view<GraphView>(m)->animating());
    analysis_test::execute(m->AbortAction);
    EXPECT_EQ(state(m).GraphIndex, 1);
    // Just the first curve's record remains; that of the second, for column 1, must go together
    // with its unfinished curve.
    EXPECT_EQ(state(m).GraphHistory, (QStringList{"0", "1", "0", "7"}));
}

// Reopening a saved project and saving it again gives the same bytes, though
// the "No" and "Spline" records and the spline portraits carry degrees the
// spinners do not show.
TEST_F(Projects, ReopeningAndSavingAgainGivesTheSameBytes)
{
    const std::vector<std::string> cells = {"t", "0", "1", "2", "3", "U", "1", "3", "2", "5"};
    const QString file = dir.filePath("same.qsp");
    writeFile(file.toStdString(),
              projectText(2, 5, {{"0", "1", "0", "9"}, {"1", "3", "1", "4"}, {"1", "2", "0", "3"}},
                          {"1", "2", "5", "0", "1", "2", "8"}, cells));
    const std::string before = readFile(file.toStdString());
    TForm1* m = makeWindow();
    answerFileDialog(file);
    m->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    ASSERT_EQ(state(m).GraphIndex, 3);
    // The spinner stands elsewhere before saving.
    find<UpDown>(obj(m), "UpDown2")->setPosition(6);
    view<GraphView>(m)->UpDown2MouseDown();
    const QString again = dir.filePath("again.qsp");
    saveAs(m, again);
    ASSERT_TRUE(errors().empty());
    // The spinner was moved to 6, which is none of the saved degrees 9, 4, 3, 5 and 8. Writing its
    // position in place of a record's own degree would therefore change the bytes.
    EXPECT_EQ(readFile(again.toStdString()), before);
}

// A save that fails says so and leaves "Save project" enabled, so the work can
// still be saved; the project keeps its name.
TEST_F(Projects, AFailedSaveLeavesSaveProjectAsItWas)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    QDir(dir.path()).mkdir("sub");
    const QString file = dir.filePath("sub/p.qsp");
    // This first save must succeed, as it gives the project the name that the failures below have
    // to preserve.
    saveAs(m, file);
    ASSERT_TRUE(errors().empty());
    ASSERT_EQ(state(m).ProjectFileName, file);
    construct(m, 0, Smooth::None);
    ASSERT_TRUE(m->SaveProjectAction->isEnabled());
    // The folder gives way to a file of that name: no save can succeed there.
    QDir(dir.filePath("sub")).removeRecursively();
    writeFile(dir.filePath("sub").toStdString(), "not a folder");
    m->SaveProjectAction->trigger();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("p.qsp")) << errors()[0].toStdString();
    EXPECT_TRUE(m->SaveProjectAction->isEnabled());
    EXPECT_EQ(state(m).ProjectFileName, file);

    // "Save project as" to such a place keeps the project's name too.
    saveAs(m, dir.filePath("sub/other.qsp"));
    // The errors add up within a test, so two means one from each failed save.
    EXPECT_EQ(errors().size(), 2u);
    EXPECT_EQ(state(m).ProjectFileName, file);
}

TEST_F(Projects, OpeningWhileDataIsLoadedKeepsNoUndoneRecord)
{
    const QString file = dir.filePath("one.qsp");
    writeFile(file.toStdString(), projectText(1, 4, {{"0", "1", "0", "7"}}, {}, {"t", "1", "2", "3"}));
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    // Uses column 1, while the file's record has column 0, so a leftover record could not be taken
    // for the project's own.
    construct(m, 1, Smooth::None);
    view<GraphView>(m)->UndoActionExecute();  // no graph drawn, and no record of it
    ASSERT_EQ(state(m).GraphIndex, 0);
    ASSERT_TRUE(state(m).GraphHistory.isEmpty());
    answerFileDialog(file);
    m->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(state(m).GraphHistory, (QStringList{"0", "1", "0", "7"}));
    EXPECT_EQ(find<QComboBox>(obj(m), "ComboBox1")->count(), 1);  // the old headers are gone
}

TEST_F(Projects, ABrokenProjectOnTheCommandLineIsNamedAndTheWindowStartsEmpty)
{
    const QString file = dir.filePath("cut.qsp");
    writeFile(file.toStdString(), "1\r\n4\r\n0\r\n");
    TForm1* m = makeWindow({"QUORVEX_system", file});
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("cut.qsp: line 4 is missing")) << errors()[0].toStdString();
    EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system");
    EXPECT_EQ(state(m).ProjectFileName, "");
}

// A portrait column beyond the table's columns leaves its list without a
// selection, and the view reports the column as holding no number.
TEST_F(Projects, APortraitColumnBeyondTheListsHoldsNoNumber)
{
    const QString file = dir.filePath("beyond.qsp");
    // Portrait column 5 is asked of a table that has only column 0. The second portrait is left at
    // -1, so the one message expected comes from the first.
    writeFile(file.toStdString(), projectText(1, 4, {}, {"5", "1", "7"}, {"t", "1", "2", "3"}));
    TForm1* m = makeWindow();
    answerFileDialog(file);
    m->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(find<QComboBox>(obj(m), "ComboBox2")->currentIndex(), -1);
    // The notice is counted among the messages but not among the errors: opening goes on to its
    // end, and the project keeps its file name.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "There is no number in column!");
    EXPECT_EQ(find<LineSeries>(obj(m), "Series6")->count(), 0);
    EXPECT_EQ(state(m).ProjectFileName, file);
    EXPECT_TRUE(find<QPushButton>(obj(m), "Button5")->isEnabled());
}

namespace {

// One construction on the Graph tab with any smoother of the list, as the user
// makes it: the column, the radio button, the method's parameters in the
// smoothing group (or the degree's up-down), Derivative, Construct.
void constructGraph(TForm1* m, int column, core::Method method, const io::SmoothingParameters& parameters,
                    bool derivative = false, int degree = 7)
{
    GraphView* g = view<GraphView>(m);
    g->ComboBox1->setCurrentIndex(column);
    g->Smoothers.radio(method)->click();
    if (method == core::Method::Lsm) {
        g->UpDown2->setPosition(degree);
        g->UpDown2MouseDown();
    }
    if (method == core::Method::SmoothingSpline)
        g->Smoothers.lambdaEdit->setText(parameters.first);
    if (method == core::Method::Savgol) {
        g->Smoothers.window->setValue(parameters.first.toInt());
        g->Smoothers.order->setValue(parameters.second.toInt());
    }
    g->CheckBox1->setChecked(false);
    g->CheckBox5->setChecked(derivative);
    g->consGraph->click();
}

// Everything the views draw: the Graph tab's curves and both portraits.
struct Drawn {
    std::vector<Curve> graph;
    std::vector<std::pair<double, double>> phase, pseudo;
    bool operator==(const Drawn&) const = default;
};

Drawn drawnIn(TForm1* m)
{
    return {graphCurves(m), pointsOf(find<LineSeries>(obj(m), "Series6")),
            pointsOf(find<LineSeries>(obj(m), "LineSeries1"))};
}

}  // namespace

// A project holds a curve of every smoother of the list on the Graph tab (the
// smoothing spline with "auto" and with a lambda, Savitzky-Golay with its
// window and order) and portraits of the smoothers with parameters. Opened
// from the command line (as a double click opens it), from the menu and by a
// drop, the window draws the same curves, and "Save project as..." writes the
// very bytes of the file it opened.
TEST_F(Projects, AProjectOfEverySmootherOpenedByAnyRoadSavesAgainToTheSameBytes)
{
    Columns columns(3);
    unsigned noise = 3;
    for (int c = 0; c < 3; ++c) {
        columns[c].push_back("u" + std::to_string(c));
        for (int i = 0; i < 40; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double v = std::cos(i / (3.0 + c)) + 0.2 * (((noise >> 8) & 0xFFFF) / 65536.0 - 0.5);
            columns[c].push_back(QString::number(v, 'f', 5).toStdString());
        }
    }
    TForm1* m = makeWindow();
    loadColumns(m, columns, 41);
    using M = core::Method;
    constructGraph(m, 0, M::None, {});
    constructGraph(m, 1, M::Lsm, {}, true, 4);
    constructGraph(m, 2, M::Spline, {}, true);
    constructGraph(m, 0, M::SmoothingSpline, {"auto", ""});
    constructGraph(m, 1, M::SmoothingSpline, {"12.5", ""}, true);
    constructGraph(m, 2, M::Savgol, {"9", "3"}, true);
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    ASSERT_EQ(state(m).GraphIndex, 6);
    PhaseView* p = view<PhaseView>(m);
    p->ComboBox2->setCurrentIndex(1);
    p->Smoothers.radio(M::SmoothingSpline)->click();
    p->Smoothers.lambdaEdit->setText("auto");
    p->CheckBox2->setChecked(false);
    p->Button5->click();
    PseudoPhaseView* pp = view<PseudoPhaseView>(m);
    pp->ComboBox3->setCurrentIndex(0);
    pp->ComboBox4->setCurrentIndex(2);
    pp->Smoothers.radio(M::Savgol)->click();
    pp->Smoothers.window->setValue(11);
    pp->Smoothers.order->setValue(4);
    pp->CheckBox3->setChecked(false);
    pp->Button6->click();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    const Drawn drawn = drawnIn(m);
    ASSERT_EQ(drawn.graph.size(), 6u);
    ASSERT_FALSE(drawn.phase.empty());
    ASSERT_FALSE(drawn.pseudo.empty());

    const QString file = dir.filePath("every.qsp");
    saveAs(m, file);
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    const std::string bytes = readFile(file.toStdString());
    // The file holds every curve shown, with its parameters after the cells.
    const std::vector<std::string> lines = splitLines(bytes);
    ASSERT_EQ(lines.size(), 33u + 3 * 41 + 17);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 33),
              (std::vector<std::string>{"0", "1", "0", "7",  "1", "2", "1", "4", "2", "3", "1", "4",
                                        "0", "4", "0", "4",  "1", "4", "1", "4", "2", "5", "1", "4",
                                        "1", "3", "7",       "0", "2", "4", "7"}));
    EXPECT_EQ(std::vector<std::string>(lines.end() - 17, lines.end()),
              (std::vector<std::string>{"QUORVEX smoothing parameters", "-1", "-1", "-1", "-1", "-1", "-1", "auto",
                                        "-1", "12.5", "-1", "9", "3", "auto", "-1", "11", "4"}));
    window.reset();

    struct Road {
        const char* name;
        std::function<TForm1*()> open;
    };
    const Road roads[] = {
        {"the command line", [&] { return makeWindow({"QUORVEX_system", file}); }},
        {"Open project",
         [&] {
             TForm1* w = makeWindow();
             answerFileDialog(file);
             w->OpenProjectAction->trigger();
             return w;
         }},
        {"a drop",
         [&] {
             TForm1* w = makeWindow();
             EXPECT_TRUE(analysis_test::dropOn(w, {QUrl::fromLocalFile(file)}));
             return w;
         }},
    };
    int k = 0;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        TForm1* r = road.open();
        ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
        EXPECT_EQ(state(r).ProjectFileName, file);
        EXPECT_EQ(drawnIn(r), drawn);
        const QString again = dir.filePath(QStringLiteral("again%1.qsp").arg(k++));
        saveAs(r, again);
        ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
        const std::string saved = readFile(again.toStdString());
        const std::vector<std::string> savedLines = splitLines(saved);
        std::size_t first = 0;
        while (first < std::min(savedLines.size(), lines.size()) && savedLines[first] == lines[first])
            ++first;
        EXPECT_TRUE(saved == bytes) << "line " << first + 1 << " is '"
                                    << (first < savedLines.size() ? savedLines[first] : "(none)") << "', not '"
                                    << (first < lines.size() ? lines[first] : "(none)") << "'";
        EXPECT_EQ(state(r).ProjectFileName, again);
        window.reset();
    }
}

// A record of a smoothing the window cannot draw refuses the project on every
// road, naming the file and the line, and the window keeps what it had (from
// the command line: nothing).
TEST_F(Projects, ASmoothingCodeTheWindowCannotDrawIsRefusedByEveryRoad)
{
    const std::vector<std::string> cells = {"t", "1", "2", "3"};
    const QString good = dir.filePath("good.qsp");
    writeFile(good.toStdString(), projectText(1, 4, {{"0", "2", "1", "3"}}, {}, cells));
    const QString bad = dir.filePath("nine.qsp");
    writeFile(bad.toStdString(), projectText(1, 4, {{"0", "1", "0", "7"}, {"0", "9", "0", "7"}}, {}, cells));
    const std::string message = "nine.qsp: line 8 is no smoothing code (9)";

    TForm1* c = makeWindow({"QUORVEX_system", bad});
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains(QString::fromStdString(message))) << errors()[0].toStdString();
    EXPECT_EQ(c->windowTitle(), "\"QUORVEX\" system");
    EXPECT_EQ(state(c).ProjectFileName, "");
    EXPECT_FALSE(state(c).DataLoaded);
    EXPECT_EQ(state(c).Grid.colCount(), 1);  // the design's empty grid
    EXPECT_EQ(state(c).Grid.cell(0, 1), "");
    EXPECT_EQ(state(c).GraphIndex, 0);
    EXPECT_FALSE(find<QPushButton>(obj(c), "consGraph")->isEnabled());
    EXPECT_EQ(find<QComboBox>(obj(c), "ComboBox1")->count(), 0);
    window.reset();
    messages.clear();

    struct Road {
        const char* name;
        std::function<void(TForm1*)> open;
    };
    const Road roads[] = {
        {"Open project",
         [&](TForm1* w) {
             answerFileDialog(bad);
             w->OpenProjectAction->trigger();
         }},
        {"a drop", [&](TForm1* w) { EXPECT_TRUE(analysis_test::dropOn(w, {QUrl::fromLocalFile(bad)})); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        TForm1* m = makeWindow();
        answerFileDialog(good);
        m->OpenProjectAction->trigger();
        ASSERT_TRUE(errors().empty());
        const std::vector<Curve> before = graphCurves(m);
        ASSERT_EQ(before.size(), 1u);
        road.open(m);
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_TRUE(errors()[0].contains(QString::fromStdString(message))) << errors()[0].toStdString();
        EXPECT_EQ(state(m).ProjectFileName, good);
        EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system - good.qsp");
        EXPECT_EQ(graphCurves(m), before);
        EXPECT_EQ(state(m).GraphHistory, (QStringList{"0", "2", "1", "3"}));
        // Saving keeps the project that was open.
        const QString again = dir.filePath("again.qsp");
        saveAs(m, again);
        EXPECT_EQ(readFile(again.toStdString()), readFile(good.toStdString()));
        window.reset();
        messages.clear();
    }
}

// ============================================================ aborting the reading

namespace {

// A file whose opening waits for the test: a write lease on it makes every
// open of it wait until the lease is given up (release) or the system's lease
// break time (45 s by default, which keeps a test from hanging) has passed.
// The holder is told of each such open by SIGIO, ignored meanwhile.
class HeldFile {
public:
    explicit HeldFile(const QString& path)
    {
        previous_ = std::signal(SIGIO, SIG_IGN);
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        held_ = fd_ >= 0 && ::fcntl(fd_, F_SETLEASE, F_WRLCK) == 0;
        if (!held_)
            error_ = std::strerror(errno);
    }
    ~HeldFile()
    {
        release();
        if (fd_ >= 0)
            ::close(fd_);
        std::signal(SIGIO, previous_);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool held() const { return held_; }
    const std::string& error() const { return error_; }
    void release()
    {
        if (held_)
            ::fcntl(fd_, F_SETLEASE, F_UNLCK);
        held_ = false;
    }

private:
    int fd_ = -1;
    bool held_ = false;
    std::string error_;
    void (*previous_)(int) = SIG_DFL;
};

// Answers the busy dialog of a reading once it shows, as abort says; the
// dialog's button caption is kept.
class BusyDialogAnswer {
public:
    explicit BusyDialogAnswer(std::function<void(QProgressDialog&)> abort)
    {
        QObject::connect(&poll_, &QTimer::timeout, [this, abort] {
            auto* busy = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (!busy || busy->objectName() != "BusyDialog")
                return;
            poll_.stop();
            seen = true;
            for (QPushButton* b : busy->findChildren<QPushButton*>())
                caption = b->text();
            abort(*busy);
        });
        poll_.start(10);
    }

    bool seen = false;
    QString caption;

private:
    QTimer poll_;
};

}  // namespace

// Opening a project can be given up in its reading dialog: Abort, closing the
// dialog and Escape each give the window back at once with the table and the
// curves that were open (from the command line: the window starts as without
// a file), and the reading, which goes on to its end, changes nothing when it
// ends. The project's file is held so that its reading waits for the test.
TEST_F(Projects, AbortingTheReadingOfAProjectKeepsWhatWasOpen)
{
    const std::vector<std::string> cells = {"t", "1", "2", "3"};
    const QString good = dir.filePath("good.qsp");
    writeFile(good.toStdString(), projectText(1, 4, {{"0", "2", "1", "3"}}, {}, cells));
    const std::string slowText = projectText(1, 4, {{"0", "1", "0", "7"}, {"0", "3", "0", "7"}}, {}, {"v", "4", "5", "6"});

    const std::pair<const char*, std::function<void(QProgressDialog&)>> ways[] = {
        {"Abort", [](QProgressDialog& d) {
             for (QPushButton* b : d.findChildren<QPushButton*>())
                 b->click();
         }},
        {"the dialog closed", [](QProgressDialog& d) { d.close(); }},
        {"Escape", [](QProgressDialog& d) { QTest::keyClick(d.focusWidget() ? d.focusWidget() : &d, Qt::Key_Escape); }},
    };
    enum class Road { CommandLine, OpenProject, Drop };
    const std::pair<const char*, Road> roads[] = {
        {"the command line", Road::CommandLine}, {"Open project", Road::OpenProject}, {"a drop", Road::Drop}};
    int k = 0;
    for (const auto& road : roads) {
        // Not a structured binding: the lambda below captures it (clang 14).
        const Road how = road.second;
        for (const auto& [way, abort] : ways) {
            SCOPED_TRACE(std::string(road.first) + ", " + way);
            // In a folder of its own: the file dialogs' models of the folder
            // they show open its files on the window's thread (to tell their
            // kinds), which a held file would keep waiting.
            ASSERT_TRUE(QDir(dir.path()).mkdir(QString("held%1").arg(++k)));
            const QString slow = dir.filePath(QString("held%1/slow.qsp").arg(k));
            writeFile(slow.toStdString(), slowText);
            TForm1* m = nullptr;
            std::vector<Curve> before;
            if (how != Road::CommandLine) {
                m = makeWindow();
                answerFileDialog(good);
                m->OpenProjectAction->trigger();
                ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
                before = graphCurves(m);
                ASSERT_EQ(before.size(), 1u);
            }
            // The window's state as it must stay.
            auto expectKept = [&] {
                EXPECT_TRUE(errors().empty()) << errors()[0].toStdString();
                if (how == Road::CommandLine) {
                    EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system");
                    EXPECT_EQ(state(m).ProjectFileName, "");
                    EXPECT_FALSE(state(m).DataLoaded);
                    EXPECT_EQ(state(m).Grid.colCount(), 1);
                    EXPECT_EQ(find<QComboBox>(obj(m), "ComboBox1")->count(), 0);
                    EXPECT_FALSE(find<QPushButton>(obj(m), "consGraph")->isEnabled());
                    EXPECT_FALSE(m->SaveProjectasAction->isEnabled());
                    EXPECT_EQ(state(m).GraphIndex, 0);
                } else {
                    EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system - good.qsp");
                    EXPECT_EQ(state(m).ProjectFileName, good);
                    EXPECT_EQ(graphCurves(m), before);
                    EXPECT_EQ(state(m).GraphHistory, (QStringList{"0", "2", "1", "3"}));
                    EXPECT_EQ(analysis_test::items(find<QComboBox>(obj(m), "ComboBox1")), QStringList{"t"});
                }
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
                EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            };

            HeldFile held(slow);
            ASSERT_TRUE(held.held()) << held.error();
            BusyDialogAnswer answer(abort);
            switch (how) {
            case Road::CommandLine:
                m = makeWindow({"QUORVEX_system", slow});
                break;
            case Road::OpenProject:
                answerFileDialog(slow);
                m->OpenProjectAction->trigger();
                break;
            case Road::Drop:
                EXPECT_TRUE(analysis_test::dropOn(m, {QUrl::fromLocalFile(slow)}));
                break;
            }
            EXPECT_TRUE(answer.seen) << "no busy dialog";
            EXPECT_EQ(answer.caption, "Abort");
            EXPECT_TRUE(held.held()) << "the window waited for the reading";
            EXPECT_EQ(ui::abortedWorkRunning(), 1) << "the reading goes on aside";
            expectKept();

            // The reading ends now; what it gives goes nowhere.
            held.release();
            QElapsedTimer clock;
            clock.start();
            while (ui::abortedWorkRunning() > 0 && clock.elapsed() < 60000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(ui::abortedWorkRunning(), 0) << "the reading did not end";
            QApplication::processEvents();
            expectKept();

            // And the next open reads it as ever.
            answerFileDialog(slow);
            m->OpenProjectAction->trigger();
            EXPECT_TRUE(errors().empty());
            EXPECT_EQ(state(m).ProjectFileName, slow);
            EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system - slow.qsp");
            EXPECT_EQ(state(m).GraphIndex, 2);
            EXPECT_EQ(analysis_test::items(find<QComboBox>(obj(m), "ComboBox1")), QStringList{"v"});
            window.reset();
            messages.clear();
        }
    }
}
