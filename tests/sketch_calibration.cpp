// Calibrated digitizing on Skorvel's "Digiting" tab: plots drawn with QPainter
// (antialiased, a grid, a title in the curve's colour above the plot area)
// calibrated by clicks and traced back to their functions; the marks and the
// redoing of points; the colour tolerance; refused input that keeps the picture
// and the picks; the save dialog's table filter; both languages.
#include "sketch/About.h"
#include "sketch/Languages.h"
#include "sketch/PictureView.h"
#include "sketch/Unit1.h"
#include "sketch/ValueDialog.h"
#include "io/datatable.h"
#include "io/filekinds.h"
#include "scripted_dialogs.h"
#include "sketch_heights.h"
#include "test_support.h"

#include <QCheckBox>
#include <QLibraryInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

using testing_support::readFile;
using testing_support::splitLines;
using testing_support::splitTabs;

namespace {

const QColor kCurve(0, 90, 200);

// A plot 720 x 480, plot area from (60, 60) to (660, 420), x from 0 to 10,
// y linear 0 to 5 or logarithmic 0.01 to 100; turned by `degrees` about the
// picture's centre.
struct Plot {
    bool logY = false;
    double degrees = 0;
    std::function<double(double)> f;

    double yLow() const { return logY ? 0.01 : 0; }
    double yHigh() const { return logY ? 100 : 5; }
    double mapped(double y) const { return logY ? std::log10(y) : y; }
    double column(double x) const { return 60 + x * 60; }
    double row(double y) const { return 420 - (mapped(y) - mapped(yLow())) / (mapped(yHigh()) - mapped(yLow())) * 360; }
    QTransform turn() const
    {
        QTransform t;
        t.translate(360, 240);
        t.rotate(-degrees);
        t.translate(-360, -240);
        return t;
    }
    // A point of the unturned picture where it lands, as a whole pixel.
    QPoint pixel(double c, double r) const
    {
        const QPointF p = turn().map(QPointF(c, r));
        return {int(std::lround(p.x())), int(std::lround(p.y()))};
    }
    double yPixel() const { return (mapped(yHigh()) - mapped(yLow())) / 360; }

    QImage draw() const
    {
        QImage image(720, 480, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Pixel centres at whole coordinates, as the calibration reads them.
        p.translate(0.5, 0.5);
        p.setTransform(turn(), true);
        p.setPen(QPen(QColor(200, 200, 200), 1));
        for (int i = 0; i <= 10; ++i)
            p.drawLine(QPointF(column(i), 60), QPointF(column(i), 420));
        for (int i = 0; i <= 4; ++i)
            p.drawLine(QPointF(60, 420 - i * 90.0), QPointF(660, 420 - i * 90.0));
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(60, 60), QPointF(60, 420));
        p.drawLine(QPointF(60, 420), QPointF(660, 420));
        // The title, in the curve's colour, above the plot area.
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(22);
        font.setBold(true);
        p.setFont(font);
        p.setPen(kCurve);
        p.drawText(QRectF(60, 12, 600, 36), Qt::AlignCenter, QStringLiteral("Measured growth"));
        QPainterPath path;
        for (int i = 0; i <= 600; ++i) {
            const double x = i / 60.0;
            const QPointF pt(column(x), row(f(x)));
            i ? path.lineTo(pt) : path.moveTo(pt);
        }
        p.setPen(QPen(kCurve, 2.0));
        p.drawPath(path);
        return image;
    }
};

Plot linear(double degrees = 0) { return {false, degrees, [](double x) { return 2.5 + 2 * std::sin(0.8 * x); }}; }
Plot logY(double degrees = 0)
{
    return {true, degrees, [](double x) { return std::pow(10.0, -1.5 + 0.35 * x + 0.3 * std::sin(x)); }};
}

class Calibrating : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sketch::valueDialogHook() = [this](const QString& title, const QString& label) -> std::optional<QString> {
            asked << title + "|" + label;
            if (values.empty())
                return std::nullopt;
            const QString v = values.front();
            values.pop_front();
            return v;
        };
        form.resize(900, 700);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        form.PageControl1->setCurrentWidget(form.TabSheet2);
        QTest::qWait(10);
    }
    void TearDown() override { sketch::valueDialogHook() = nullptr; }

    void open(const QImage& image, const QString& name = "plot.png")
    {
        const QString file = dir.filePath(name);
        ASSERT_TRUE(image.save(file));
        dialogs.answer(file, 1);
        form.ToolButton1->click();
        QTest::qWait(10);
    }
    void click(QPoint pos) { QTest::mouseClick(form.Image1, Qt::LeftButton, {}, pos); }
    // Clicks a pixel of the picture and answers its value dialog.
    void pickPoint(QPoint pos, const QString& value)
    {
        values.push_back(value);
        click(pos);
    }
    // Picks the curve's colour where the picture has it exactly, on column 300.
    void pickCurveColour()
    {
        for (int y = 60; y < 420; ++y)
            if (form.Picture.pixelColor(300, y) == kCurve) {
                click({300, y});
                return;
            }
        ADD_FAILURE() << "no pixel of the curve's exact colour on column 300";
    }
    void calibrate(const Plot& plot)
    {
        form.CheckBox2->setChecked(plot.logY);
        form.ToolButton10->click();
        pickPoint(plot.pixel(60, 420), "0");
        pickPoint(plot.pixel(660, 420), "10");
        pickPoint(plot.pixel(60, 420), plot.logY ? "0.01" : "0");
        pickPoint(plot.pixel(60, 60), plot.logY ? "100" : "5");
    }
    // Names the output (filter index: 0 the first offered) and digitizes.
    QString digitize(const QString& name, int filter = 0)
    {
        dialogs.answer(dir.filePath(name), filter);
        form.ToolButton3->click();
        form.ToolButton4->click();
        return dialogs.requests.empty() ? QString() : dir.filePath(name);
    }

    // Which of the tab's buttons are enabled: open, save as, digitize, clear, calibrate.
    std::vector<bool> buttons() const
    {
        return {form.ToolButton1->isEnabled(), form.ToolButton3->isEnabled(), form.ToolButton4->isEnabled(),
                form.ToolButton9->isEnabled(), form.ToolButton10->isEnabled()};
    }
    std::vector<QString> markLabels() const
    {
        std::vector<QString> labels;
        for (const auto& m : form.Image1->marks())
            labels.push_back(m.label);
        return labels;
    }

    QTemporaryDir dir;
    testing_support::ScriptedDialogs dialogs;
    std::deque<QString> values;
    QStringList asked;
    TForm1 form;
};

TEST_F(Calibrating, PlotsTraceBackToTheirFunctionsAndOpenAsTwoColumns)
{
    struct Case {
        const char* name;
        Plot plot;
        double worst;  // pixels' worth of y
    };
    const Case cases[] = {
        {"linear", linear(), 1.0},
        {"log y", logY(), 1.0},
        {"linear turned 2 degrees", linear(2), 2.0},
        {"log y turned -2 degrees", logY(-2), 2.0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.plot.draw(), QString("plot%1.png").arg(n));
        pickCurveColour();
        form.TrackBar1->setValue(30);
        calibrate(c.plot);
        ASSERT_TRUE(form.GraphCalibration.has_value());
        EXPECT_EQ(markLabels(), (std::vector<QString>{"x1", "x2", "y1", "y2"}));
        const QString name = QString("curve%1").arg(n++);
        digitize(name);
        // It says what it traced, where, and what it left out.
        ASSERT_TRUE(dialogs.messages.last().startsWith(
            "Ready: 5") || dialogs.messages.last().startsWith("Ready: 6"))
            << dialogs.messages.last().toStdString();
        EXPECT_TRUE(dialogs.messages.last().contains(
            " of 720 columns traced in the plot area (the axes' frame found in the picture). Left out: columns 0\u2013"))
            << dialogs.messages.last().toStdString();
        const QString file = dir.filePath(name + ".tsv");
        const std::vector<std::string> lines = splitLines(readFile(file.toStdString()));
        ASSERT_GE(lines.size(), 591u);
        EXPECT_EQ(lines[0], "x\ty");
        double worst = 0, xMin = 1e9, xMax = -1e9;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const auto f = splitTabs(lines[i]);
            ASSERT_EQ(f.size(), 2u) << lines[i];
            const double x = std::stod(f[0]), y = std::stod(f[1]);
            worst = std::max(worst, std::fabs(c.plot.mapped(y) - c.plot.mapped(c.plot.f(x))) / c.plot.yPixel());
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
        }
        EXPECT_LE(worst, c.worst);
        // The title above the plot area is not traced; the curve is, end to end.
        EXPECT_GE(xMin, -c.worst / 60);
        EXPECT_LE(xMax, 10 + c.worst / 60);
        EXPECT_LT(xMin, 0.1);
        EXPECT_GT(xMax, 9.9);
        // The analysis program's reader gives two columns, x and y.
        const std::optional<io::FileKind> kind = io::kindFromExtension(file);
        ASSERT_TRUE(kind.has_value());
        io::DataTable table;
        io::loadTable(table, file, *kind);
        EXPECT_EQ(table.colCount(), 2);
        EXPECT_EQ(table.rowCount(), static_cast<int>(lines.size()));
        EXPECT_EQ(table.cell(0, 0), "x");
        EXPECT_EQ(table.cell(1, 0), "y");
        EXPECT_EQ(std::string(table.cell(1, 5)), splitTabs(lines[5])[1]);
        // Done: the picture is hidden, the calibration gone with it.
        EXPECT_FALSE(form.Image1->isVisible());
        EXPECT_FALSE(form.GraphCalibration.has_value());
        EXPECT_TRUE(form.Image1->marks().empty());
    }
}

TEST_F(Calibrating, PointsAreMarkedAskedForOneByOneAndRedone)
{
    const Plot plot = linear();
    open(plot.draw());
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, false, true, true}));
    EXPECT_EQ(form.Label3->text(), "Not calibrated: heights in pixels");
    form.ToolButton10->click();
    EXPECT_EQ(form.Label3->text(), "Click the first point on the x axis");
    pickPoint({60, 420}, "0");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], "Calibrate|Value on the x axis at column 60, row 420:");
    EXPECT_EQ(form.Label3->text(), "Click the second point on the x axis");
    // A cancelled dialog takes no point.
    click({660, 420});
    EXPECT_EQ(markLabels(), std::vector<QString>{"x1"});
    pickPoint({660, 420}, " 10 ");
    pickPoint({60, 420}, "0");
    EXPECT_EQ(form.Label3->text(), "Click the second point on the y axis");
    EXPECT_EQ(form.Image1->marks()[1].pixel, QPoint(660, 420));
    // Clicks while calibrating pick no colour.
    EXPECT_EQ(form.GraphColor, qRgb(0, 0, 0));
    pickPoint({60, 60}, "5");
    ASSERT_TRUE(form.GraphCalibration.has_value());
    EXPECT_EQ(form.Label3->text(), "Calibrated: x 0…10, y 0…5; plot area: the axes' frame found in the picture");
    EXPECT_DOUBLE_EQ(form.GraphCalibration->toGraph(360, 240).y, 2.5);
    // The marks are drawn over the picture, not into it.
    EXPECT_EQ(form.Picture, plot.draw());
    const QImage shown = form.Image1->grab().toImage();
    EXPECT_NE(shown.pixelColor(60, 420 - 5), form.Picture.pixelColor(60, 420 - 5));

    // Calibrate again starts afresh; pressed while picking it cancels.
    form.ToolButton10->click();
    EXPECT_FALSE(form.GraphCalibration.has_value());
    EXPECT_TRUE(form.Image1->marks().empty());
    pickPoint({100, 420}, "1");
    form.ToolButton10->click();
    EXPECT_TRUE(form.Image1->marks().empty());
    EXPECT_EQ(form.CalibrationStep, -1);
    EXPECT_EQ(form.Label3->text(), "Not calibrated: heights in pixels");
    // Clicks pick the colour again.
    click({330, 100});
    EXPECT_EQ(form.GraphColor, qRgb(255, 255, 255));
}

TEST_F(Calibrating, RefusedInputKeepsThePictureAndThePicks)
{
    const Plot plot = linear();
    open(plot.draw());
    pickCurveColour();
    const QRgb colour = form.GraphColor;
    form.ToolButton10->click();
    pickPoint({60, 420}, "zero");
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(dialogs.errors.last(), "\"zero\" is not a number.");
    EXPECT_TRUE(form.Image1->marks().empty());
    EXPECT_EQ(form.CalibrationStep, 0);

    // Same pixel on the x axis: its second point is asked again.
    pickPoint({60, 420}, "0");
    pickPoint({60, 420}, "10");
    pickPoint({60, 420}, "0");
    pickPoint({60, 60}, "5");
    ASSERT_EQ(dialogs.errors.size(), 2);
    EXPECT_EQ(dialogs.errors.last(), "The two points of the x axis are the same pixel: click the second point again.");
    EXPECT_EQ(markLabels(), (std::vector<QString>{"x1", "y1", "y2"}));
    EXPECT_EQ(form.CalibrationStep, 1);
    EXPECT_EQ(form.Label3->text(), "Click the second point on the x axis");
    // Digitize before the calibration is finished: refused, nothing written.
    dialogs.answer(dir.filePath("early"));
    form.ToolButton3->click();
    form.ToolButton4->click();
    EXPECT_EQ(dialogs.errors.last(),
              "The calibration is not finished: click the remaining points, or press \"Calibrate\" to cancel it.");
    EXPECT_FALSE(QFile::exists(dir.filePath("early.txt")));
    EXPECT_TRUE(form.Image1->isVisible());

    // Same value on the y axis (the unfinished calibration cancelled first).
    form.ToolButton10->click();
    EXPECT_TRUE(form.Image1->marks().empty());
    form.ToolButton10->click();
    pickPoint({60, 420}, "0");
    pickPoint({660, 420}, "10");
    pickPoint({60, 420}, "2");
    pickPoint({60, 60}, "2");
    EXPECT_EQ(dialogs.errors.last(), "The two points of the y axis have the same value: click the second point again.");
    EXPECT_EQ(markLabels(), (std::vector<QString>{"x1", "x2", "y1"}));
    // A logarithmic y axis refuses 0, whether typed or already picked.
    pickPoint({60, 60}, "5");
    ASSERT_TRUE(form.GraphCalibration.has_value());
    form.ToolButton10->click();
    pickPoint({60, 420}, "0");
    pickPoint({660, 420}, "10");
    pickPoint({60, 420}, "0");
    form.CheckBox2->click();
    EXPECT_FALSE(form.CheckBox2->isChecked());
    EXPECT_EQ(dialogs.errors.last(), "The y axis is logarithmic: its values must be above 0.");
    form.ToolButton10->click();  // cancelled
    form.CheckBox2->click();
    ASSERT_TRUE(form.CheckBox2->isChecked());
    form.ToolButton10->click();  // started
    pickPoint({60, 420}, "0");
    pickPoint({660, 420}, "10");
    const int errors = dialogs.errors.size();
    pickPoint({60, 420}, "-1");
    EXPECT_EQ(dialogs.errors.size(), errors + 1);
    EXPECT_EQ(dialogs.errors.last(), "The y axis is logarithmic: its values must be above 0.");
    EXPECT_EQ(markLabels(), (std::vector<QString>{"x1", "x2"}));
    pickPoint({60, 420}, "0.01");
    pickPoint({60, 60}, "100");
    ASSERT_TRUE(form.GraphCalibration.has_value());
    EXPECT_EQ(form.GraphCalibration->y().scale, core::AxisScale::Logarithmic);

    // A colour nothing inside the plot area has (the title's is outside):
    // a message, nothing written, the picture and the calibration stay.
    form.TrackBar1->setValue(0);
    form.CheckBox2->click();  // linear again: remade from the same points
    ASSERT_TRUE(form.GraphCalibration.has_value());
    form.GraphColor = qRgb(255, 0, 255);
    const QString none = digitize("none", 0);
    EXPECT_EQ(dialogs.errors.last(), "No pixel inside the plot area has the graph color within the tolerance.");
    EXPECT_FALSE(QFile::exists(none + ".tsv"));
    EXPECT_TRUE(form.Image1->isVisible());
    EXPECT_EQ(markLabels(), (std::vector<QString>{"x1", "x2", "y1", "y2"}));
    EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true, true, true}));

    // A file that is not a picture: the error, and the picture and picks stay.
    testing_support::writeFile(dir.filePath("bad.png").toStdString(), "not a picture");
    dialogs.answer(dir.filePath("bad.png"));
    form.ToolButton1->click();
    EXPECT_TRUE(dialogs.errors.last().startsWith("Cannot read the picture " + dir.filePath("bad.png") + ": "));
    EXPECT_EQ(markLabels(), (std::vector<QString>{"x1", "x2", "y1", "y2"}));
    EXPECT_TRUE(form.GraphCalibration.has_value());
    // And with the right colour the same calibration traces.
    form.GraphColor = colour;
    form.TrackBar1->setValue(30);
    form.ToolButton4->click();
    EXPECT_TRUE(dialogs.messages.last().startsWith("Ready: ")) << dialogs.messages.last().toStdString();
    EXPECT_EQ(splitLines(readFile(dir.filePath("none.tsv").toStdString()))[0], "x\ty");
}

TEST_F(Calibrating, ToleranceWithoutCalibrationGivesHeightsOfNearColours)
{
    // A black line on row 150 of a picture 200 high, and a near-black one on
    // row 50 over columns 0 to 9.
    QImage image(40, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < 40; ++x)
        image.setPixelColor(x, 150, Qt::black);
    for (int x = 0; x < 10; ++x)
        image.setPixelColor(x, 50, QColor(20, 20, 20));
    open(image, "lines.bmp");
    using sketch_test::heightsFile;
    using sketch_test::repeated;
    digitize("exact");
    EXPECT_EQ(readFile(dir.filePath("exact.txt").toStdString()), heightsFile("default", repeated(50, 40)));
    open(image, "lines.bmp");
    form.TrackBar1->setValue(8);  // 35.28 >= 34.6
    EXPECT_EQ(form.Label2->text(), "8");
    digitize("near");
    EXPECT_EQ(readFile(dir.filePath("near.txt").toStdString()),
              heightsFile("default", sketch_test::concat(repeated(150, 10), repeated(50, 30))));
    // With a tolerance, a colour that is nowhere is said, and nothing written.
    open(image, "lines.bmp");
    form.GraphColor = qRgb(255, 0, 0);
    digitize("red");
    EXPECT_EQ(dialogs.errors.last(), "No pixel of the picture has the graph color within the tolerance.");
    EXPECT_FALSE(QFile::exists(dir.filePath("red.txt")));
    EXPECT_TRUE(form.Image1->isVisible());
}

TEST_F(Calibrating, ACalibratedTraceIsOfferedAsTabSeparatedValues)
{
    const Plot plot = linear();
    open(plot.draw());
    pickCurveColour();
    calibrate(plot);
    form.ToolButton3->click();  // cancelled
    ASSERT_FALSE(dialogs.requests.empty());
    EXPECT_EQ(dialogs.requests.back().filters, (QStringList{"Tab-separated values (*.tsv)", "TXT (*.txt)"}));
    EXPECT_EQ(dialogs.requests.back().defaultSuffix, "tsv");
    // The TXT filter names the file .txt: the same two columns.
    dialogs.answer(dir.filePath("astext"), 1);
    form.ToolButton3->click();
    EXPECT_EQ(form.OutFileName, dir.filePath("astext.txt"));
    form.TrackBar1->setValue(30);
    form.ToolButton4->click();
    EXPECT_EQ(splitLines(readFile(dir.filePath("astext.txt").toStdString()))[0], "x\ty");
    // Uncalibrated, the dialog is the heights file's alone.
    open(plot.draw());
    form.ToolButton3->click();
    EXPECT_EQ(dialogs.requests.back().filters, QStringList{"TXT (*.txt)"});
}

TEST_F(Calibrating, BothLanguages)
{
    form.setLanguage(sketch::Language::Russian);
    EXPECT_EQ(form.ToolButton10->toolTip(), "Калибровка");
    EXPECT_EQ(form.CheckBox1->text(), "Логарифмическая x");
    EXPECT_EQ(form.CheckBox2->text(), "Логарифмическая y");
    EXPECT_EQ(form.Label1->text(), "Допуск");
    EXPECT_EQ(form.ToolButton1->toolTip(), "Открыть картинку");
    EXPECT_EQ(form.PageControl1->tabText(1), "Оцифровка");
    EXPECT_EQ(form.Label3->text(), "Без калибровки: высоты в пикселях");
    // A file that is not a picture is said in the interface's language.
    testing_support::writeFile(dir.filePath("notes.png").toStdString(), "not a picture");
    dialogs.answer(dir.filePath("notes.png"));
    form.ToolButton1->click();
    ASSERT_FALSE(dialogs.errors.empty());
    EXPECT_TRUE(dialogs.errors.last().startsWith("Не удаётся прочитать картинку " + dir.filePath("notes.png") + ": "))
        << dialogs.errors.last().toStdString();
    const Plot plot = linear();
    open(plot.draw());
    EXPECT_EQ(dialogs.messages.last(), "Выберите цвет графика (щёлкните мышью по цвету)");
    form.ToolButton10->click();
    EXPECT_EQ(form.Label3->text(), "Щёлкните первую точку на оси x");
    pickPoint({60, 420}, "0");
    EXPECT_EQ(asked.last(), "Калибровка|Значение на оси x в столбце 60, строке 420:");
    pickPoint({60, 420}, "10");
    pickPoint({60, 420}, "0");
    pickPoint({60, 60}, "5");
    EXPECT_EQ(dialogs.errors.last(), "Две точки оси x — один и тот же пиксель: щёлкните вторую точку ещё раз.");
    pickPoint({660, 420}, "10");
    EXPECT_EQ(form.Label3->text(), "Откалибровано: x 0…10, y 0…5; область графика: рамка осей, найденная в картинке");
    // Every text of the table has both languages, and they differ.
    for (int i = 0; i <= static_cast<int>(sketch::Text::PictureFilter); ++i) {
        const auto which = static_cast<sketch::Text>(i);
        EXPECT_FALSE(sketch::text(sketch::Language::English, which).isEmpty()) << i;
        EXPECT_NE(sketch::text(sketch::Language::English, which), sketch::text(sketch::Language::Russian, which))
            << i;
    }
    // The value dialog's buttons are Qt's own: Russian with Qt's translations.
    const bool translations = QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm");
    if (translations)
        EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Отмена");
    form.setLanguage(sketch::Language::English);
    EXPECT_EQ(form.ToolButton10->toolTip(), "Calibrate");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
    EXPECT_EQ(form.Label3->text(), "Calibrated: x 0…10, y 0…5; plot area: the axes' frame found in the picture");
    EXPECT_EQ(form.PageControl1->tabText(0), "Drawing");
}

TEST_F(Calibrating, TheFileDialogsStartInTheFolderOfTheLastFileChosen)
{
    // Chosen in another program of the toolset (the store is shared) or in this one.
    QDir(dir.path()).mkpath("scans");
    ui::rememberFolder(dir.filePath("scans/table.csv"));
    QStringList folders;
    const ui::FileDialogHook answer = ui::fileDialogHook();
    ui::fileDialogHook() = [&](QFileDialog& d) {
        folders << d.directory().absolutePath();
        return answer(d);
    };
    form.ToolButton1->click();  // cancelled
    open(linear().draw(), "plot.png");
    form.ToolButton1->click();  // cancelled
    ui::fileDialogHook() = answer;
    EXPECT_EQ(folders, (QStringList{dir.filePath("scans"), dir.filePath("scans"), dir.path()}));
}

TEST(SkorvelLanguage, IsTheToolsetsStoredLanguage)
{
    QTemporaryDir config;
    ASSERT_TRUE(config.isValid());
    const QByteArray old = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    EXPECT_EQ(sketch::storedLanguage(), sketch::Language::English);  // no file
    const std::string store = (config.path() + "/SoftWare/Quorvex System.conf").toStdString();
    testing_support::writeFile(store, "HT=dword:00000001\r\nlanguages=Rus\r\n");
    EXPECT_EQ(sketch::storedLanguage(), sketch::Language::Russian);
    testing_support::writeFile(store, "Languages=Eng\n");
    EXPECT_EQ(sketch::storedLanguage(), sketch::Language::English);
    if (old.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", old);
}

}  // namespace

// The About box follows the language: its caption, credit lines and version.
TEST_F(Calibrating, TheAboutBoxSpeaksTheInterfacesLanguage)
{
    auto* box = new TAboutBox(&form);
    form.setLanguage(sketch::Language::Russian);
    EXPECT_EQ(box->windowTitle(), "О программе");
    QStringList lines;
    for (const QLabel* l : box->lines())
        lines << l->text();
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"Идея: команда QUORVEX", "Программа: команда QUORVEX",
                                            "Оцифровка: команда QUORVEX", "Тесты: команда QUORVEX"}));
    ASSERT_NE(box->VersionLine, nullptr);
    EXPECT_TRUE(box->VersionLine->text().startsWith("Версия")) << box->VersionLine->text().toStdString();
    form.setLanguage(sketch::Language::English);
    EXPECT_EQ(box->windowTitle(), "About");
    EXPECT_EQ(box->lines()[2]->text(), "Digitizing: QUORVEX team");
    EXPECT_TRUE(box->VersionLine->text().startsWith("Version"));
}
