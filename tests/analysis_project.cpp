// Projects: saving what the Graph tab drew with the table, reopening it by
// driving the views, the command-line open, and the failures that keep the
// caption and the file name.
#include "analysis_options_support.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <array>

using testing_support::readFile;
using testing_support::splitLines;
using testing_support::writeFile;

namespace {

using Columns = std::vector<std::vector<std::string>>;

// Puts a table into the window as a loader would and enables Construct.
void loadColumns(TForm1* m, const Columns& columns, int rows)
{
    m->Grid.setColCount(static_cast<int>(columns.size()));
    m->Grid.setRowCount(rows);
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        for (int r = 0; r < static_cast<int>(columns[c].size()); ++r)
            m->Grid.setCell(c, r, columns[c][r]);
    m->GridModel->refresh();
    m->ZapolnenieComboboxov();
    m->DataLoaded = true;
    m->consGraph->setEnabled(true);
    m->Button5->setEnabled(true);
    m->Button6->setEnabled(true);
    m->SaveProjectasAction->setEnabled(true);
}

enum class Smooth { None, Lsm, Spline };

// One construction on the Graph tab, as the user makes it.
void construct(TForm1* m, int column, Smooth smoothing, bool derivative = false, int degree = 7)
{
    m->ComboBox1->setCurrentIndex(column);
    (smoothing == Smooth::None ? m->RadioButton3 : smoothing == Smooth::Lsm ? m->RadioButton1 : m->RadioButton2)
        ->setChecked(true);
    if (smoothing == Smooth::Lsm) {
        m->UpDown2->setPosition(degree);
        m->UpDown2MouseDown();
    }
    m->CheckBox5->setChecked(derivative);
    m->consGraphClick();
}

struct Curve {
    QString title;
    std::vector<std::pair<double, double>> points;
    bool operator==(const Curve&) const = default;
};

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
    for (int slot = 0; slot < m->GraphIndex; ++slot) {
        LineSeries* s = m->graphSeries(slot);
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
    for (int k = 0; k < 6; ++k)
        for (int f = 0; f < 4; ++f)
            text += (k < static_cast<int>(records.size()) ? records[k][f] : std::string("-1")) + "\r\n";
    for (int i = 0; i < 7; ++i)
        text += (i < static_cast<int>(portraits.size()) ? portraits[i] : std::string("-1")) + "\r\n";
    for (const auto& cell : cells)
        text += cell + "\r\n";
    return text;
}

const Columns kExample = {{"t", "0", "0.5", "1"}, {"U", "1,5", "1", "2"}};

}  // namespace

class Projects : public AnalysisWindowTest {};

TEST_F(Projects, ThreeGraphsAreWrittenLineByLineAndReopenTheSame)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    construct(m, 0, Smooth::None);
    construct(m, 1, Smooth::Lsm, true, 2);
    construct(m, 0, Smooth::Spline, true);
    ASSERT_EQ(m->GraphIndex, 3);
    const std::vector<Curve> drawn = graphCurves(m);
    const QStringList history = m->GraphHistory;

    const QString file = dir.filePath("three.qsp");
    answerFileDialog(file);
    m->SaveProjectasAction->trigger();
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(m->ProjectFileName, file);
    EXPECT_EQ(dialogTitles.back(), "Save project as");

    std::vector<std::string> expected = {"2", "4", "0", "1", "0", "7", "1", "2", "1", "2", "0", "3", "1", "2"};
    while (expected.size() < 33)
        expected.push_back("-1");
    for (const char* cell : {"t", "0", "0.5", "1", "U", "1,5", "1", "2"})
        expected.push_back(cell);
    const std::string bytes = readFile(file.toStdString());
    EXPECT_EQ(splitLines(bytes), expected);
    EXPECT_EQ(bytes.substr(0, 6), "2\r\n4\r\n");

    // Reopened in another window: the same graphs, portraits empty.
    window.reset();
    TForm1* r = makeWindow();
    answerFileDialog(file);
    r->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(dialogTitles.back(), "Open project");
    EXPECT_EQ(graphCurves(r), drawn);
    EXPECT_EQ(r->GraphHistory, history);
    EXPECT_EQ(r->ComboBox2->currentIndex(), 1);
    EXPECT_EQ(r->ComboBox3->currentIndex(), 1);
    EXPECT_EQ(r->ComboBox4->currentIndex(), 1);
    EXPECT_EQ(r->Chart2->series(0)->count(), 0);
    EXPECT_EQ(r->Chart3->series(0)->count(), 0);
    EXPECT_EQ(r->Grid.cell(0, 2), "0.5");
    EXPECT_EQ(r->Grid.cell(1, 1), "1,5");
    EXPECT_EQ(r->ProjectFileName, file);
    EXPECT_EQ(r->windowTitle(), "\"QUORVEX\" system - three.qsp");
    EXPECT_TRUE(r->Button5->isEnabled());
    EXPECT_TRUE(r->Button6->isEnabled());
    EXPECT_TRUE(r->SaveProjectasAction->isEnabled());
    EXPECT_FALSE(r->SaveProjectAction->isEnabled());
    // Construct stays usable while a slot is free, as after the command-line open.
    EXPECT_TRUE(r->consGraph->isEnabled());
    EXPECT_FALSE(r->CheckBox1->isChecked());
    EXPECT_TRUE(r->DataLoaded);

    // Save project now writes to the same file without asking.
    const auto asked = dialogTitles.size();
    r->SaveProjectAction->setEnabled(true);
    r->SaveProjectAction->trigger();
    EXPECT_EQ(dialogTitles.size(), asked);
    EXPECT_EQ(splitLines(readFile(file.toStdString())), expected);
    EXPECT_FALSE(r->SaveProjectAction->isEnabled());
}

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
    m->ComboBox2->setCurrentIndex(1);
    m->RadioButton4->setChecked(true);
    m->UpDown3->setPosition(2);
    m->UpDown3MouseDown();
    m->Button5Click();
    m->ComboBox3->setCurrentIndex(0);
    m->ComboBox4->setCurrentIndex(1);
    m->RadioButton7->setChecked(true);
    m->Button6Click();
    ASSERT_TRUE(errors().empty());
    const auto phase = pointsOf(m->Series6);
    const auto pseudo = pointsOf(m->LineSeries1);
    ASSERT_EQ(phase.size(), 6u);
    ASSERT_GT(pseudo.size(), 6u);

    const QString file = dir.filePath("portraits.qsp");
    m->WriteProjectFile(file);
    const auto lines = splitLines(readFile(file.toStdString()));
    ASSERT_GE(lines.size(), 33u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 26, lines.begin() + 33),
              (std::vector<std::string>{"1", "1", "2", "0", "1", "2", "7"}));

    window.reset();
    TForm1* r = makeWindow();
    r->RadioButton5->setChecked(true);  // the project's choice wins over the tab's
    answerFileDialog(file);
    r->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(r->ComboBox2->currentIndex(), 1);
    EXPECT_TRUE(r->RadioButton4->isChecked());
    EXPECT_EQ(r->UpDown3->position(), 2);
    EXPECT_EQ(r->Label13->text(), "2");
    EXPECT_EQ(r->ComboBox3->currentIndex(), 0);
    EXPECT_EQ(r->ComboBox4->currentIndex(), 1);
    EXPECT_TRUE(r->RadioButton7->isChecked());
    EXPECT_EQ(pointsOf(r->Series6), phase);
    EXPECT_EQ(pointsOf(r->LineSeries1), pseudo);
    EXPECT_EQ(r->Series6->title(), "U");
    EXPECT_EQ(r->GraphIndex, 0);
    EXPECT_TRUE(r->PhaseBuilt && r->PseudoPhaseBuilt);
}

TEST_F(Projects, CommandLineProjectEnablesConstructWhileASlotIsFree)
{
    const std::vector<std::string> cells = {"t", "1", "2", "3"};
    for (int graphs : {5, 6}) {
        std::vector<std::array<std::string, 4>> records(graphs, {"0", "2", "0", "3"});
        const QString file = dir.filePath(QString("graphs%1.qsp").arg(graphs));
        writeFile(file.toStdString(), projectText(1, 4, records, {}, cells));
        TForm1* m = makeWindow({"QUORVEX_system", file});
        EXPECT_TRUE(errors().empty());
        EXPECT_EQ(m->GraphIndex, graphs);
        EXPECT_EQ(m->consGraph->isEnabled(), graphs < 6) << graphs;
        EXPECT_EQ(m->ProjectFileName, file);
        EXPECT_EQ(m->UpDown2->position(), 3);
        EXPECT_EQ(m->Label11->text(), "3");
        window.reset();
    }
}

TEST_F(Projects, ColumnIndexesAbove255KeepTheirValue)
{
    Columns columns;
    for (int c = 0; c < 300; ++c)
        columns.push_back({"c" + std::to_string(c), std::to_string(c), std::to_string(c + 1)});
    TForm1* m = makeWindow();
    loadColumns(m, columns, 3);
    construct(m, 299, Smooth::None);
    construct(m, 257, Smooth::None);
    const QString file = dir.filePath("wide.qsp");
    m->WriteProjectFile(file);
    window.reset();

    TForm1* r = makeWindow();
    answerFileDialog(file);
    r->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty());
    ASSERT_EQ(r->GraphIndex, 2);
    EXPECT_EQ(r->graphSeries(0)->title(), "c299");
    EXPECT_EQ(r->graphSeries(1)->title(), "c257");
    EXPECT_EQ(r->GraphHistory.at(0), "299");
    EXPECT_EQ(r->GraphHistory.at(4), "257");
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
    const Case cases[] = {
        {"truncated inside the second record", truncated, "line 10 is missing", 0},
        {"row count not a number", "1\r\nfour\r\n", "line 2 is not a whole number", 0},
        {"degree not a number", projectText(1, 4, {{"0", "2", "0", "seven"}}, {}, cells), "line 6 is not a whole number", 0},
        {"phase column not a number", projectText(1, 4, {{"0", "1", "0", "7"}}, {"x"}, cells),
         "line 27 is not a whole number", 1},
        {"empty file", "", "line 1 is missing", 0},
    };
    const QString good = dir.filePath("good.qsp");
    writeFile(good.toStdString(), projectText(1, 4, {}, {}, cells));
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
        EXPECT_EQ(m->ProjectFileName, good);
        EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system - good.qsp");
        EXPECT_EQ(m->GraphIndex, c.graphsKept);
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
    EXPECT_EQ(m->ProjectFileName, "");
    EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system");
}

TEST_F(Projects, SaveWithoutAFileNameAsksAndACancelWritesNothing)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    construct(m, 0, Smooth::None);
    ASSERT_TRUE(m->SaveProjectAction->isEnabled());
    m->SaveProjectAction->trigger();  // the dialog is cancelled
    EXPECT_EQ(dialogTitles, std::vector<QString>{"Save project as"});
    EXPECT_FALSE(m->SaveProjectAction->isEnabled());
    EXPECT_EQ(m->ProjectFileName, "");
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.qsp"}).isEmpty());
}

TEST_F(Projects, HistoryIsCutAtAnEmptyLineAndAfterSixRecords)
{
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    for (int k = 0; k < 7; ++k)
        m->GraphHistory << QString::number(k % 2) << "1" << "0" << "7";
    const QString file = dir.filePath("seven.qsp");
    m->WriteProjectFile(file);
    auto lines = splitLines(readFile(file.toStdString()));
    EXPECT_EQ(lines[22], "1");  // the sixth record is the last one written
    EXPECT_EQ(lines[25], "7");
    EXPECT_EQ(lines[26], "-1");

    m->GraphHistory = QStringList{"1", "2", "0", "", "0", "1", "0", "7"};
    m->WriteProjectFile(file);
    lines = splitLines(readFile(file.toStdString()));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 7),
              (std::vector<std::string>{"1", "2", "0", "-1", "-1"}));
}

TEST_F(Projects, OpeningWhileDataIsLoadedKeepsUndoneRecordsInFront)
{
    const QString file = dir.filePath("one.qsp");
    writeFile(file.toStdString(), projectText(1, 4, {{"0", "1", "0", "7"}}, {}, {"t", "1", "2", "3"}));
    TForm1* m = makeWindow();
    loadColumns(m, kExample, 4);
    construct(m, 1, Smooth::None);
    m->UndoActionExecute();  // no graph drawn, the record stays in the history
    ASSERT_EQ(m->GraphIndex, 0);
    ASSERT_EQ(m->GraphHistory.size(), 4);
    answerFileDialog(file);
    m->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty());
    EXPECT_EQ(m->GraphHistory, (QStringList{"1", "1", "0", "7", "0", "1", "0", "7"}));
    EXPECT_EQ(m->ComboBox1->count(), 1);  // the old headers are gone
}

TEST_F(Projects, ABrokenProjectOnTheCommandLineIsNamedAndTheWindowStartsEmpty)
{
    const QString file = dir.filePath("cut.qsp");
    writeFile(file.toStdString(), "1\r\n4\r\n0\r\n");
    TForm1* m = makeWindow({"QUORVEX_system", file});
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].contains("cut.qsp: line 4 is missing")) << errors()[0].toStdString();
    EXPECT_EQ(m->windowTitle(), "\"QUORVEX\" system");
    EXPECT_EQ(m->ProjectFileName, "");
}

// A portrait column beyond the table's columns leaves its list without a
// selection, and the view reports the column as holding no number.
TEST_F(Projects, APortraitColumnBeyondTheListsHoldsNoNumber)
{
    const QString file = dir.filePath("beyond.qsp");
    writeFile(file.toStdString(), projectText(1, 4, {}, {"5", "1", "7"}, {"t", "1", "2", "3"}));
    TForm1* m = makeWindow();
    answerFileDialog(file);
    m->OpenProjectAction->trigger();
    ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
    EXPECT_EQ(m->ComboBox2->currentIndex(), -1);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "There is no number in column!");
    EXPECT_EQ(m->Series6->count(), 0);
    EXPECT_EQ(m->ProjectFileName, file);
    EXPECT_TRUE(m->Button5->isEnabled());
}
