// quorvex render: pictures of the analysis program's views made offscreen by
// the views' own code, in process (render::renderPicture) and as the command.
#include "analysis_options_support.h"
#include "animation_decoders.h"
#include "picture_support.h"

#include "window/PictureDialog.h"
#include "window/Render.h"
#include "window/SpectrumView.h"
#include "io/settings.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTabWidget>

#include <cmath>
#include <functional>
#include <map>

namespace {

using picture_test::seriesColour;

// A text data file of one column: header, then the values.
QString writeColumn(const QTemporaryDir& dir, const QString& name, const QString& header, const std::vector<double>& values)
{
    // The header comes first because the views use it as the column's name and caption. Ten
    // significant digits keep rounding far below one pixel of any picture made here.
    std::string text = header.toStdString() + "\r\n";
    for (double v : values)
        text += QString::number(v, 'g', 10).toStdString() + "\r\n";
    const QString path = dir.filePath(name);
    testing_support::writeFile(path.toStdString(), text);
    return path;
}

// One whole period with both ends included, hence the division by n - 1: five values would be 0,
// 1, 0, -1, 0 up to rounding. n must be at least 2, since 1 would divide zero by zero.
std::vector<double> sine(int n)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<std::size_t>(i)] = std::sin(2 * M_PI * i / (n - 1));
    return v;
}

// A red curve pixel, antialiased over the chart's white-to-blue background
// (the grid is grey, the axes and texts black).
bool reddish(const QColor& c)
{
    // White has three equal channels and fails. Pure red blended half and half with white, about
    // (255, 127, 127), passes, while a fainter edge such as (255, 200, 200) does not.
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}

bool dark(const QColor& c)
{
    // All three channels must be low, so a red curve pixel is not taken for an axis or a text.
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

QStringList filesIn(const QTemporaryDir& dir)
{
    // Hidden and system files are listed too, so a temporary file left behind by a failed command
    // shows up. Folders are not listed.
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Sets only the two paths; every other member keeps the default of render::Request until the test
// changes it.
render::Request request(const QString& input, const QString& output)
{
    render::Request r;
    r.input = input;
    r.output = output;
    return r;
}

}  // namespace

class Render : public AnalysisWindowTest {
protected:
    // Five columns of 100 values: sine, cosine, ramp, square, triangle.
    QString fiveColumns()
    {
        const std::vector<QStringList> columns = analysis_test::fiveShapes();
        return analysis_test::writeDataBase(dir, "five.qsdb", columns);
    }

    testing_support::ProcessResult cli(const std::vector<std::string>& args)
    {
        // env takes assignments before the command name, so the child process looks for its
        // settings under the test's directory and not in the user's.
        std::vector<std::string> all{"XDG_CONFIG_HOME=" + dir.filePath("config").toStdString(), QUORVEX_CLI, "render"};
        all.insert(all.end(), args.begin(), args.end());
        return testing_support::run("/usr/bin/env", all);
    }
};

TEST_F(Render, ASineOverOnePeriodLiesInTheCurvesColourAlongItsPixelsAndNowhereElse)
{
    // The stored options hide the Graph legend, whose swatch is red too.
    installStore();
    {
        // The option has to be saved before renderPicture runs, as the picture is made from what
        // the store holds then.
        auto store = settings::Store::open(storeName());
        store->writeNumber("GraphLegend", 0);
        store->save();
    }
    render::Request r = request(writeColumn(dir, "sine.txt", "sine", sine(400)), dir.filePath("sine.png"));
    r.size = QSize(1000, 600);
    render::renderPicture(r);
    const QImage image(r.output);
    ASSERT_EQ(image.size(), QSize(1000, 600));

    // Per column, the centre of the red pixels; the span of columns with red.
    std::map<int, double> centre;
    // The map is ordered by x, so its first and last keys are the left and right ends of the
    // curve. Columns without red get no entry, which lets the number of entries reveal a gap.
    std::map<int, std::vector<int>> reds;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (reddish(image.pixelColor(x, y)))
                reds[x].push_back(y);
    // An empty map has no first key, so the test must stop before begin() is read below.
    ASSERT_FALSE(reds.empty());
    for (const auto& [x, ys] : reds) {
        double sum = 0;
        for (int y : ys)
            sum += y;
        centre[x] = sum / static_cast<double>(ys.size());
    }
    const int x0 = reds.begin()->first, x1 = reds.rbegin()->first;
    // One unbroken curve over most of the picture, starting on the left axis.
    EXPECT_EQ(static_cast<int>(reds.size()), x1 - x0 + 1);
    EXPECT_GT(x1 - x0, 850);
    // Counts the rows where the axis is dark in either of two neighbouring columns, since the
    // curve's first red column may lie on the axis or just right of it.
    int axis = 0;
    for (int y = 0; y < image.height(); ++y)
        axis += dark(image.pixelColor(x0 - 1, y)) || dark(image.pixelColor(x0, y)) ? 1 : 0;
    EXPECT_GT(axis, 400) << "the left axis runs beside the curve's first column";

    // Pixel rows grow downwards, so the top of the curve is the smallest y and the bottom the
    // largest.
    double top = 1e9, bottom = -1e9;
    for (const auto& [x, c] : centre) {
        top = std::min(top, c);
        bottom = std::max(bottom, c);
    }
    const double mid = (top + bottom) / 2, amplitude = (bottom - top) / 2;
    EXPECT_GT(amplitude, 250);
    // The values run from -1 to 1, the outermost ticks of the left axis (short
    // dark marks inside the plot, unlike the bottom axis's line): the curve
    // reaches them and is centred between them.
    const int axisColumn = dark(image.pixelColor(x0 - 1, image.height() / 2)) ? x0 - 1 : x0;
    int tickTop = -1, tickBottom = -1;
    // A row counts as a tick when it is dark 3 pixels right of the axis and no longer dark at 12.
    // The bottom axis is dark at both and is skipped. The first and last hits are kept; without
    // any, both stay -1 and the length check below fails.
    for (int y = 0; y < image.height(); ++y)
        if (dark(image.pixelColor(axisColumn + 3, y)) && !dark(image.pixelColor(axisColumn + 12, y))) {
            tickTop = tickTop < 0 ? y : tickTop;
            tickBottom = y;
        }
    ASSERT_GT(tickBottom - tickTop, 400);
    EXPECT_NEAR(mid, (tickTop + tickBottom) / 2.0, 1.0);
    EXPECT_NEAR(amplitude, (tickBottom - tickTop) / 2.0, 1.0);
    // Distances are measured across the curve: a vertical error on a steep
    // part is a small error of the line.
    double worst = 0;
    for (const auto& [x, ys] : reds) {
        // The phase runs from 0 at the first red column to a full turn at the last. The sine is
        // subtracted from the middle because y points down.
        const double phase = 2 * M_PI * (x - x0) / (x1 - x0);
        const double expected = mid - amplitude * std::sin(phase);
        const double slope = amplitude * 2 * M_PI / (x1 - x0) * std::cos(phase);
        // Turns a vertical distance into one at right angles to the curve. With an amplitude of
        // 270 over 900 columns the slope at the start is about 1.88 and the factor about 0.47, so
        // 2 pixels of vertical error count as 0.94. The sign of the slope does not matter, as it
        // is squared.
        const double across = 1 / std::sqrt(1 + slope * slope);
        EXPECT_LE(std::abs(centre[x] - expected) * across, 1.25) << "column " << x;
        for (int y : ys)
            worst = std::max(worst, std::abs(y - expected) * across);
    }
    // Nothing red off the curve: each red pixel touches the curve's line.
    EXPECT_LE(worst, 1.5);
}

TEST_F(Render, DrawsExactlyWhatTheViewShowsAfterConstruct)
{
    const QString file = fiveColumns();
    render::Request r = request(file, dir.filePath("render.png"));
    r.columns = {"cosine", "2"};
    r.method = core::Method::Lsm;
    r.methodGiven = true;
    r.settings.degree = 3;
    render::renderPicture(r);

    TForm1* m = makeWindow();
    m->show();
    QCoreApplication::processEvents();
    m->PageControl1->setCurrentWidget(m->TabSheet2);
    QCoreApplication::processEvents();
    m->FormResize();
    answerFileDialog(file, 1);
    m->OpenAction->trigger();
    GraphView* g = view<GraphView>(m);
    g->RadioButton1->click();
    while (g->UpDown2->position() > 3)
        g->UpDown2->stepDown();
    g->CheckBox1->setChecked(false);
    for (int column : {1, 2}) {
        g->ComboBox1->setCurrentIndex(column);
        g->consGraph->click();
    }
    ASSERT_EQ(state(m).GraphIndex, 2);
    EXPECT_EQ(g->Label11->text(), "3");
    m->savePicture(dir.filePath("window.png"), pictures::Format::Png, pictures::Choice{});
    ASSERT_TRUE(errors().empty());
    const QImage rendered(r.output), shown(dir.filePath("window.png"));
    ASSERT_EQ(rendered.size(), g->Chart1->size());
    EXPECT_TRUE(rendered == shown) << "the rendered picture differs from the window's";
    // And the chart as the screen shows it (its own bitmap), pixel for pixel.
    QImage screen(g->Chart1->size(), QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        painter.drawPixmap(0, 0, g->Chart1->picture());
    }
    EXPECT_EQ(picture_test::differing(screen, rendered), 0);
}

namespace {

// What a user touches to construct on a view: its smoothing group, its degree
// (the up-down and the handler that shows it) and its Construct, with the
// animation off or, for the five graphs, run to its end as its timers do.
struct UserControls {
    SmootherControls* smoothers;
    UpDown* degree;
    std::function<void()> showDegree;
    std::function<void()> construct;
};

UserControls userControls(TForm1* m, ViewId id)
{
    switch (id) {
    case ViewId::Graph: {
        GraphView* g = view<GraphView>(m);
        return {&g->Smoothers, g->UpDown2, [g] { g->UpDown2MouseDown(); }, [g] {
                    g->CheckBox1->setChecked(false);
                    g->consGraph->click();
                }};
    }
    case ViewId::Phase: {
        PhaseView* p = view<PhaseView>(m);
        return {&p->Smoothers, p->UpDown3, [p] { p->UpDown3MouseDown(); }, [p] {
                    p->CheckBox2->setChecked(false);
                    p->Button5->click();
                }};
    }
    case ViewId::PseudoPhase: {
        PseudoPhaseView* p = view<PseudoPhaseView>(m);
        return {&p->Smoothers, p->UpDown1, [p] { p->UpDown1MouseDown(); }, [p] {
                    p->CheckBox3->setChecked(false);
                    p->Button6->click();
                }};
    }
    case ViewId::FiveGraphs: {
        FiveGraphsView* f = view<FiveGraphsView>(m);
        return {&f->Smoothers, f->UpDown4, [f] { f->UpDown4MouseDown(); }, [f] {
                    f->Button9->click();
                    for (int step = 0; f->animating() && step < 1000000; ++step) {
                        f->Timer4Timer();
                        f->Timer5Timer();
                    }
                }};
    }
    case ViewId::Spectrum: {
        SpectrumView* v = view<SpectrumView>(m);
        return {&v->Smoothers, v->SpectrumDegree, [v] { v->SpectrumDegreeMouseDown(); },
                [v] { v->SpectrumConstruct->click(); }};
    }
    }
    return {};
}

// The value each parameter is given: none of them its default, so a
// parameter that does not reach the smoother shows.
QString parameterValue(core::SmootherParameter::Kind kind)
{
    switch (kind) {
    case core::SmootherParameter::Kind::Degree: return QStringLiteral("4");
    case core::SmootherParameter::Kind::Lambda: return QStringLiteral("30");
    case core::SmootherParameter::Kind::Window: return QStringLiteral("7");
    case core::SmootherParameter::Kind::Order: return QStringLiteral("2");
    }
    return {};
}

// The columns each view is asked to draw (more than one: not only the first).
QList<int> columnsFor(const ViewInfo& v)
{
    if (v.id == ViewId::FiveGraphs)
        return {4, 2, 0, 1, 3};
    if (v.columns == 2)
        return {3, 1};
    return {2};
}

}  // namespace

// The command draws every smoother of the list on every view that offers it,
// and its picture is, pixel for pixel, what the window shows after a user
// sets the same controls and presses Construct (in a window of the same
// size, offscreen).
TEST_F(Render, AcceptsEverySmootherForEveryViewWithTheWindowsPixels)
{
    // Five noisy columns of 60 values, so that the smoothers draw apart.
    std::vector<QStringList> columns(5);
    unsigned noise = 5;
    for (int c = 0; c < 5; ++c) {
        columns[c] << QStringLiteral("c%1").arg(c);
        for (int i = 0; i < 60; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double v = std::sin(i / (4.0 + c)) + 0.3 * c * i / 60.0 + 0.25 * (((noise >> 8) & 0xFFFF) / 65536.0 - 0.5);
            columns[c] << QString::number(v, 'f', 6);
        }
    }
    const QString file = analysis_test::writeDataBase(dir, "noisy.qsdb", columns);
    int cases = 0;
    for (const ViewInfo& v : viewList()) {
        if (!v.smoothingGroup)
            continue;  // no smoother to choose: --method is refused there (below)
        std::vector<std::pair<std::string, QImage>> pictures;
        for (const core::Smoother& s : core::smootherList()) {
            if (!s.smooths && !v.offersNone)
                continue;  // the portraits draw a derivative: "none" is not offered
            const std::string word(s.word);
            SCOPED_TRACE(std::string(v.word) + " " + word);
            ++cases;
            // The command.
            const QString out = dir.filePath(QStringLiteral("%1-%2.png").arg(v.objectName, QString::fromStdString(word)));
            std::vector<std::string> args{file.toStdString(), "--out", out.toStdString(), "--view", std::string(v.word),
                                          "--method", word};
            for (int c : columnsFor(v))
                args.insert(args.end(), {"--column", std::to_string(c)});
            for (const core::SmootherParameter& p : s.parameters)
                args.insert(args.end(), {"--" + std::string(p.option), parameterValue(p.kind).toStdString()});
            const auto r = cli(args);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.err, "");
            const QImage rendered(out);
            ASSERT_FALSE(rendered.isNull());

            // The window, as a user sets it.
            TForm1* m = makeWindow();
            m->show();
            QCoreApplication::processEvents();
            View* shown = m->findChild<View*>(QString::fromLatin1(v.objectName));
            ASSERT_NE(shown, nullptr);
            m->PageControl1->setCurrentWidget(shown->tab());
            QCoreApplication::processEvents();
            m->FormResize();
            answerFileDialog(file, 1);
            m->OpenAction->trigger();
            ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
            const QList<QComboBox*> lists = shown->columnLists();
            const QList<int> wanted = columnsFor(v);
            ASSERT_EQ(lists.size(), wanted.size());
            for (int k = 0; k < lists.size(); ++k)
                lists[k]->setCurrentIndex(wanted[k]);
            UserControls user = userControls(m, v.id);
            ASSERT_NE(user.smoothers, nullptr) << "userControls does not say how a user constructs on this view";
            QRadioButton* radio = user.smoothers->radio(s.method);
            ASSERT_NE(radio, nullptr) << "the view offers no radio button for it";
            radio->click();
            ASSERT_EQ(user.smoothers->chosen(), s.method);
            for (const core::SmootherParameter& p : s.parameters) {
                if (p.kind == core::SmootherParameter::Kind::Degree) {
                    user.degree->setPosition(parameterValue(p.kind).toInt());
                    user.showDegree();
                }
            }
            // The method's own controls in the group, as a user sets them.
            for (const SmootherControls::Parameter& pc : user.smoothers->parameterControls) {
                if (pc.method != s.method)
                    continue;
                const QString value = parameterValue(pc.parameter->kind);
                if (pc.edit)
                    pc.edit->setText(value);
                else
                    pc.spin->setValue(value.toInt());
            }
            user.construct();
            ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
            ASSERT_FALSE(shown->animating());
            pictures::Choice whole;
            whole.subject = pictures::Subject::WholeView;
            const QString windowFile = dir.filePath("window.png");
            m->savePicture(windowFile, pictures::Format::Png, whole);
            ASSERT_TRUE(errors().empty()) << errors()[0].toStdString();
            const QImage fromWindow(windowFile);
            ASSERT_EQ(rendered.size(), pictures::shownSize(shown->charts()));
            EXPECT_EQ(picture_test::differing(rendered, fromWindow), 0);
            pictures.emplace_back(word, rendered);
            window.reset();
        }
        // Each smoother draws a picture of its own on this table, so the
        // equality above says the command drew the smoother asked for.
        for (std::size_t a = 0; a < pictures.size(); ++a)
            for (std::size_t b = a + 1; b < pictures.size(); ++b)
                EXPECT_GT(picture_test::differing(pictures[a].second, pictures[b].second), 100)
                    << v.word << ": " << pictures[a].first << " and " << pictures[b].first << " look the same";
    }
    int expected = 0;
    for (const ViewInfo& v : viewList())
        if (v.smoothingGroup)
            expected += v.offersNone ? core::kMethodCount : core::kMethodCount - 1;
    EXPECT_EQ(expected, 5 * core::kMethodCount - 2);  // the Graph tab, the portraits, the five graphs, the spectrum
    EXPECT_EQ(cases, expected);
}

TEST_F(Render, SvgAndPdfOfTheRequestedSizeHoldTheAxisLabelsAsText)
{
    const QString file = writeColumn(dir, "sine.txt", "sine", sine(200));
    render::Request r = request(file, dir.filePath("s.svg"));
    r.size = QSize(1200, 800);
    render::renderPicture(r);
    QSvgRenderer svg(r.output);
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox(), QRect(0, 0, 1200, 800));
    const QString text = QString::fromStdString(testing_support::readFile(r.output.toStdString()));
    for (const char* label : {">1<", ">0.5<", ">0<", ">-0.5<", ">-1<", ">sine<"})
        EXPECT_TRUE(text.contains(label)) << label;

    r.output = dir.filePath("s.pdf");
    r.dpi = 300;
    render::renderPicture(r);
    const auto info = testing_support::run("/usr/bin/pdfinfo", {r.output.toStdString()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Page size:       288 x 192 pts"), std::string::npos) << info.out;  // 1200 x 800 at 300 dpi
    // Titled with the view and its column, as the window titles it.
    EXPECT_NE(info.out.find("Title:           Graph — sine\n"), std::string::npos) << info.out;
    EXPECT_TRUE(text.contains("<title>Graph — sine</title>")) << text.toStdString();
    const auto words = testing_support::run("/usr/bin/pdftotext", {r.output.toStdString(), "-"});
    for (const char* label : {"0.5", "-0.5", "sine"})
        EXPECT_NE(words.out.find(label), std::string::npos) << label << " in " << words.out;
}

TEST_F(Render, TheFiveGraphsViewIsFiveStackedChartsAndFewerColumnsLeaveTheRestEmpty)
{
    const QString file = fiveColumns();
    render::Request r = request(file, dir.filePath("five.png"));
    r.view = ViewId::FiveGraphs;
    r.size = QSize(500, 1000);
    auto bandHolds = [](const QImage& image, int band, int k) {
        for (int y = band * 200 + 2; y < band * 200 + 198; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (seriesColour(image.pixelColor(x, y)) == k)
                    return true;
        return false;
    };
    for (int given : {5, 2}) {
        SCOPED_TRACE(given);
        r.columns.clear();
        for (int k = 0; k < given; ++k)
            r.columns << QString::number(k);
        render::renderPicture(r);
        const QImage image(r.output);
        ASSERT_EQ(image.size(), QSize(500, 1000));
        for (int band = 0; band < 5; ++band)
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(bandHolds(image, band, k), k == band && band < given) << band << " " << k;
    }
}

TEST_F(Render, AProjectRendersWhatItRebuilds)
{
    const QString file = fiveColumns();
    TForm1* m = makeWindow();
    m->show();
    answerFileDialog(file, 1);
    m->OpenAction->trigger();
    PhaseView* p = view<PhaseView>(m);
    p->ComboBox2->setCurrentIndex(1);
    p->RadioButton5->click();
    p->Button5->click();
    const QString project = dir.filePath("p.qsp");
    answerFileDialog(project);
    m->SaveProjectasAction->trigger();
    ASSERT_TRUE(errors().empty());
    window.reset();

    render::Request r = request(project, dir.filePath("p.svg"));
    r.view = ViewId::Phase;
    render::renderPicture(r);
    const QString svg = QString::fromStdString(testing_support::readFile(r.output.toStdString()));
    EXPECT_TRUE(svg.contains(">d(cosine)<"));
    EXPECT_TRUE(svg.contains(">cosine<"));
    // With a column the project's table is drawn as asked instead.
    r.columns = {"ramp"};
    render::renderPicture(r);
    EXPECT_TRUE(QString::fromStdString(testing_support::readFile(r.output.toStdString())).contains(">d(ramp)<"));

    // The five graphs, which a project does not hold, are its table's first
    // columns, each in its own band.
    r = request(project, dir.filePath("p5.png"));
    r.view = ViewId::FiveGraphs;
    r.size = QSize(500, 1000);
    render::renderPicture(r);
    const QImage five(r.output);
    ASSERT_EQ(five.size(), QSize(500, 1000));
    for (int band = 0; band < 5; ++band) {
        bool holds[5] = {};
        for (int y = band * 200 + 2; y < band * 200 + 198; ++y)
            for (int x = 0; x < five.width(); ++x)
                if (const int k = seriesColour(five.pixelColor(x, y)); k >= 0)
                    holds[k] = true;
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(holds[k], k == band) << "band " << band << " colour " << k;
    }
}

TEST_F(Render, ThePhasePortraitsCaptionsStayBesideItsAxesAtAnySize)
{
    const QString file = fiveColumns();
    for (const QSize size : {QSize(400, 300), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        render::Request r = request(file, dir.filePath("phase.png"));
        r.view = ViewId::Phase;
        r.columns = {"sine"};
        r.size = size;
        render::renderPicture(r);
        const QImage image(r.output);
        ASSERT_EQ(image.size(), size);
        // Text is dark; the axes through the middle are left out.
        auto darkIn = [&](const QRect& rect) {
            int n = 0;
            for (int y = rect.top(); y <= rect.bottom(); ++y)
                for (int x = rect.left(); x <= rect.right(); ++x)
                    n += dark(image.pixelColor(x, y)) ? 1 : 0;
            return n;
        };
        const int w = size.width(), h = size.height();
        EXPECT_GT(darkIn(QRect(w / 2 + 3, 0, 100, 20)), 20) << "d(sine) by the top of the vertical axis";
        EXPECT_GT(darkIn(QRect(0, h / 2 - 24, 60, 20)), 20) << "sine at the left end of the horizontal axis";
    }
}

TEST_F(Render, AnSvgOfManyPointsKeepsWhatFallsOnEachPixelColumnAndLooksAsWithEveryPoint)
{
    // 200,000 noisy values on 800 pixel columns.
    std::vector<double> values(200000);
    // A fixed seed gives the same noise in every run. The multiplication overflows on purpose:
    // unsigned arithmetic wraps around.
    unsigned state = 7;
    for (std::size_t i = 0; i < values.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // Sixteen bits of the state become a number from 0 up to 1, so the noise stays within 0.1
        // either side of the sine. About 250 values share each of the 800 pixel columns, which
        // gives the reduction something to leave out.
        values[i] = std::sin(i * 6e-5) + 0.2 * (((state >> 8) & 0xFFFF) / 65536.0 - 0.5);
    }
    const QString file = writeColumn(dir, "noise.txt", "noise", values);
    TForm1* m = makeWindow();
    m->show();
    answerFileDialog(file, 2);
    m->OpenAction->trigger();
    find<QPushButton>(obj(m), "consGraph")->click();
    ASSERT_TRUE(errors().empty());
    pictures::Choice c;
    c.screenSize = false;
    c.widthPx = 800;
    c.heightPx = 500;
    m->savePicture(dir.filePath("simple.svg"), pictures::Format::Svg, c);
    // The same drawing with every point as a path node.
    auto* graph = qobject_cast<QCPGraph*>(find<LineSeries>(obj(m), "Series1")->plottable());
    // The cast gives null when the series is drawn by another kind of plottable, and the setting
    // below exists on QCPGraph only.
    ASSERT_NE(graph, nullptr);
    // This stays set on the graph, so the reduced picture has to be saved before it.
    graph->setAdaptiveSampling(false);
    m->savePicture(dir.filePath("every.svg"), pictures::Format::Svg, c);
    const qint64 simple = QFileInfo(dir.filePath("simple.svg")).size();
    const qint64 every = QFileInfo(dir.filePath("every.svg")).size();
    EXPECT_LT(simple * 20, every) << simple << " bytes against " << every;

    // Draws an SVG onto an opaque image of the size it was saved for, so that one pixel column of
    // the drawing falls on one of the image.
    auto raster = [](const QString& svgFile) {
        QImage image(800, 500, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QSvgRenderer(svgFile).render(&painter);
        return image;
    };
    const QImage a = raster(dir.filePath("simple.svg")), b = raster(dir.filePath("every.svg"));
    // A pixel differs when any channel is more than 64 of 255 apart. One in a hundred may do so,
    // 4000 of the 400,000.
    int differ = 0;
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 800; ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            if (std::abs(p.red() - q.red()) > 64 || std::abs(p.green() - q.green()) > 64 ||
                std::abs(p.blue() - q.blue()) > 64)
                ++differ;
        }
    // What differs is the antialiasing along the edges of the band of noise.
    EXPECT_LT(differ, 800 * 500 / 100) << differ << " pixels differ";
}

// A spline curve (50 points a sample interval, several a pixel column) is as
// thin falling as rising, in the window and in the render: against the
// window's stroke of every point (the thinning off), the pixels that differ
// by more than a quarter of the scale, where the curve rises and where it
// falls, are a small part of the curve's; the render is the window's picture.
TEST_F(Render, ALongSplineCurveLooksLikeTheStrokeOfAllItsPointsRisingAndFalling)
{
    installStore();
    {
        auto store = settings::Store::open(storeName());
        store->writeNumber("GraphLegend", 0);
        store->save();
    }
    std::vector<double> values(120);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(2 * M_PI * 3 * i / (values.size() - 1.0));
    const QString file = writeColumn(dir, "three.txt", "three", values);
    render::Request r = request(file, dir.filePath("render.png"));
    r.method = core::Method::Spline;
    r.methodGiven = true;
    render::renderPicture(r);

    TForm1* m = makeWindow();
    m->show();
    QCoreApplication::processEvents();
    m->PageControl1->setCurrentWidget(m->TabSheet2);
    QCoreApplication::processEvents();
    m->FormResize();
    answerFileDialog(file, 2);
    m->OpenAction->trigger();
    GraphView* g = view<GraphView>(m);
    g->RadioButton2->click();
    g->CheckBox1->setChecked(false);
    g->consGraph->click();
    ASSERT_TRUE(errors().empty());
    ASSERT_EQ(g->Series1->count(), 50 * 119);
    m->savePicture(dir.filePath("window.png"), pictures::Format::Png, pictures::Choice{});
    qobject_cast<QCPGraph*>(g->Series1->plottable())->setAdaptiveSampling(false);
    m->savePicture(dir.filePath("every.png"), pictures::Format::Png, pictures::Choice{});
    const QImage rendered(r.output), shown(dir.filePath("window.png")), every(dir.filePath("every.png"));
    ASSERT_EQ(shown.size(), every.size());
    EXPECT_TRUE(rendered == shown) << "the rendered picture differs from the window's";

    // Each pixel column by where the curve goes there: the middle of its red
    // pixels two columns before and after.
    std::vector<double> middle(static_cast<std::size_t>(every.width()), NAN);
    for (int x = 0; x < every.width(); ++x) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < every.height(); ++y)
            if (reddish(every.pixelColor(x, y))) {
                sum += y;
                ++count;
            }
        if (count > 0)
            middle[static_cast<std::size_t>(x)] = sum / count;
    }
    long differs[2] = {}, inked[2] = {};
    for (int x = 2; x + 2 < every.width(); ++x) {
        const double step = middle[static_cast<std::size_t>(x + 2)] - middle[static_cast<std::size_t>(x - 2)];
        if (!(std::abs(step) >= 4))
            continue;  // a turn, or no curve
        const int falling = step > 0 ? 1 : 0;  // down the picture
        for (int y = 0; y < every.height(); ++y) {
            differs[falling] += picture_test::differsBy(every.pixelColor(x, y), shown.pixelColor(x, y), 64);
            inked[falling] += reddish(every.pixelColor(x, y));
        }
    }
    ASSERT_GT(inked[0], 1000);
    ASSERT_GT(inked[1], 1000);
    EXPECT_LE(differs[0], inked[0] / 100) << "rising: " << differs[0] << " of " << inked[0];
    EXPECT_LE(differs[1], inked[1] / 100) << "falling: " << differs[1] << " of " << inked[1];
}

TEST_F(Render, DelimitedTextIsReadAsItsPreviewDetectsItWithoutADialog)
{
    // The file has a comment line before the header, semicolons between the columns and commas as
    // decimal signs: row 1 reads "1;0,1659". Finding the column by the name "level" shows that the
    // header was recognised in the second line.
    std::string text = "# logger 7\ntime;level\n";
    for (int i = 0; i < 40; ++i)
        text += std::to_string(i) + ";" + QString::number(std::sin(i / 6.0), 'f', 4).replace('.', ',').toStdString() + "\n";
    testing_support::writeFile(dir.filePath("log.csv").toStdString(), text);
    render::Request r = request(dir.filePath("log.csv"), dir.filePath("log.svg"));
    r.columns = {"level"};
    render::renderPicture(r);
    EXPECT_TRUE(QString::fromStdString(testing_support::readFile(r.output.toStdString())).contains(">level<"));
}

TEST_F(Render, TheCommandWorksWithoutADisplayAndPlatform)
{
    const QString file = writeColumn(dir, "sine.txt", "sine", sine(50));
    // env is run directly here because the variables have to be removed from the child's
    // environment with -u, which cli() does not do. The error output must stay empty too, so a
    // warning about a display fails the test.
    const auto r = testing_support::run(
        "/usr/bin/env", {"-u", "QT_QPA_PLATFORM", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY",
                         "XDG_CONFIG_HOME=" + dir.filePath("config").toStdString(), QUORVEX_CLI, "render",
                         file.toStdString(), "--out", dir.filePath("h.png").toStdString(), "--size", "320x200"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(QImage(dir.filePath("h.png")).size(), QSize(320, 200));
}

TEST_F(Render, BadInputGivesOneLineAndStatusAndLeavesTheTargetAsItWas)
{
    const QString file = writeColumn(dir, "sine.txt", "sine", sine(50));
    testing_support::writeFile(dir.filePath("keep.png").toStdString(), "old picture");
    QDir(dir.path()).mkpath("folder.png");
    const std::string f = file.toStdString(), keep = dir.filePath("keep.png").toStdString();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {{f, "--out", dir.filePath("x.tiff").toStdString()}, 2, "name it .png, .svg, .pdf or .bmp"},
        // Animations: the extension, --animate and its options go together.
        {{f, "--out", dir.filePath("x.gif").toStdString()}, 2, "x.gif is an animation: add --animate"},
        {{f, "--animate", "--out", keep}, 2, "name it .gif, .webp, .mp4 or .webm"},
        {{f, "--animate=yes", "--out", dir.filePath("x.gif").toStdString()}, 2, "--animate takes no value"},
        {{f, "--out", keep, "--fps", "10"}, 2, "--fps and --seconds go with --animate"},
        {{f, "--out", keep, "--seconds", "2"}, 2, "--fps and --seconds go with --animate"},
        {{f, "--animate", "--out", dir.filePath("x.gif").toStdString(), "--fps", "0"}, 2, "--fps is a whole number from 1 to 120"},
        {{f, "--animate", "--out", dir.filePath("x.gif").toStdString(), "--seconds", "0"}, 2,
         "--seconds is a number from 0.1 to 1200"},
        {{f, "--animate", "--out", dir.filePath("x.mp4").toStdString(), "--size", "9000x10"}, 2,
         "an animation's sides are from 1 to 8192"},
        {{f, "--animate", "--out", dir.filePath("sine.txt/inside.webm").toStdString()}, 1, "inside.webm"},
        {{f, "--out", keep, "--size", "0x100"}, 2, "each side is from 1 to 20000"},
        {{f, "--out", keep, "--size", "20001x100"}, 2, "each side is from 1 to 20000"},
        {{f, "--out", keep, "--size", "big"}, 2, "--size is WIDTHxHEIGHT"},
        {{f, "--out", keep, "--dpi", "0"}, 2, "--dpi"},
        {{f, "--out", keep, "--view", "pie"}, 2, "--view is graph, phase, pseudo, five, delay or spectrum"},
        {{f, "--out", keep, "--view", "delay", "--method", "lsm"}, 2, "the delay view draws the values as they are"},
        {{f, "--out", keep, "--view", "phase", "--tau", "3"}, 2, "--tau goes with the delay view, not phase"},
        {{f, "--out", keep, "--view", "delay", "--tau", "0"}, 2, "--tau is a delay in samples from 1"},
        {{f, "--animate", "--out", dir.filePath("d.gif").toStdString(), "--view", "delay"}, 2,
         "the delay view draws at once: it has no animation to write"},
        {{f, "--out", keep, "--view", "phase", "--column", "0", "--column", "0"}, 2, "at most 1"},
        {{f, "--out", keep, "--view", "phase", "--method", "none"}, 2, "smooths by lsm, spline, smoothing-spline or savgol"},
        {{f, "--out", keep, "--derivative"}, 2, "--derivative goes with a --method that smooths"},
        // The smoothers' parameters, checked by the list before any file is read.
        {{f, "--out", keep, "--method", "savgol"}, 2, "--method savgol needs --window W and --order P"},
        {{f, "--out", keep, "--method", "savgol", "--window", "7"}, 2, "--method savgol needs --window W and --order P"},
        {{f, "--out", keep, "--method", "lsm", "--lambda", "2"}, 2, "--lambda goes with --method smoothing-spline"},
        {{f, "--out", keep, "--view", "phase", "--window", "7", "--order", "2"}, 2, "--window and --order go with --method savgol"},
        {{f, "--out", keep, "--method", "savgol", "--window", "4", "--order", "2"}, 2, "--window is an odd whole number, not 4"},
        {{f, "--out", keep, "--method", "savgol", "--window", "7", "--order", "7"}, 2, "--order is a whole number from 0 to 6, not 7"},
        {{f, "--out", keep, "--method", "savgol", "--window", "5", "--order", "5"}, 2, "order (5) must be less than the window (5)"},
        {{f, "--out", keep, "--method", "smoothing-spline", "--lambda", "0"}, 2, "--lambda is auto or a positive number, not '0'"},
        {{f, "--out", keep, "--method", "fft"}, 2, "--method is none, lsm, spline, smoothing-spline or savgol, not 'fft'"},
        {{f}, 2, "--out"},
        {{f, "--out", keep, "--column", "1"}, 1, "there is no column 1"},
        {{f, "--out", keep, "--column", "nothing"}, 1, "no column has the header 'nothing'"},
        {{dir.filePath("missing.txt").toStdString(), "--out", keep}, 1, "missing.txt"},
        {{f, "--out", dir.filePath("folder.png").toStdString()}, 1, "folder.png"},
        {{f, "--out", dir.filePath("sine.txt/inside.png").toStdString()}, 1, "inside.png"},
    };
    for (const Case& k : cases) {
        std::string line;
        for (const std::string& a : k.args)
            line += a + " ";
        SCOPED_TRACE(line);
        const auto r = cli(k.args);
        EXPECT_EQ(r.exitCode, k.status);
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(testing_support::readFile(keep) == "old picture");
        EXPECT_EQ(filesIn(dir), (QStringList{"keep.png", "sine.txt"}));
    }
    // A column that holds no number stops with the view's own message.
    const QString words = analysis_test::writeLines(dir, "words.txt", {"w", "a", "b"});
    const auto r = cli({words.toStdString(), "--out", keep});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("number"), std::string::npos) << r.err;
    EXPECT_TRUE(testing_support::readFile(keep) == "old picture");
}

// quorvex render --animate: the view's construction as an animation file,
// whose last frame is the picture render draws at the same size.
TEST_F(Render, AnAnimationEndsOnThePictureRenderDrawsInEveryFormat)
{
    using namespace animation_test;
    const QString file = writeColumn(dir, "sine.txt", "sine", sine(150));
    const std::string f = file.toStdString();
    const QString png = dir.filePath("last.png");
    ASSERT_EQ(cli({f, "--method", "spline", "--size", "320x200", "--out", png.toStdString()}).exitCode, 0);
    const QImage picture(png);
    ASSERT_EQ(picture.size(), QSize(320, 200));
    for (const char* ext : {"gif", "webp", "mp4", "webm"}) {
        SCOPED_TRACE(ext);
        const QString out = dir.filePath(QStringLiteral("anim.") + ext);
        const auto r = cli({f, "--method", "spline", "--size", "320x200", "--animate", "--out", out.toStdString(), "--fps",
                            "10", "--seconds", "1.5"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        QFile in(out);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        if (QByteArray(ext) == "gif") {
            const Gif gif = decodeGif(bytes);
            EXPECT_EQ(gif.frames.size(), 15);
            EXPECT_EQ(offPalette(gif, picture), 0);
        } else if (QByteArray(ext) == "webp") {
            const Webp webp = decodeWebp(bytes);
            ASSERT_FALSE(webp.frames.isEmpty());
            EXPECT_TRUE(webp.frames.back() == picture.convertToFormat(QImage::Format_RGB32));
            EXPECT_EQ(webp.timestampsMs.back(), 1500);
        } else {
            const Video video = decodeVideo(out);
            ASSERT_EQ(video.frames.size(), 15);
            EXPECT_DOUBLE_EQ(video.fps, 10.0);
            const Difference d = difference(video.frames.back(), picture, 64);
            EXPECT_LT(d.mean, 3.0);
            EXPECT_LT(d.shareOver, 0.02);
        }
    }
    // GIF at 60 frames a second is made at 50, with a note.
    const QString fast = dir.filePath("fast.gif");
    const auto r = cli({f, "--size", "200x120", "--animate", "--out", fast.toStdString(), "--fps", "60", "--seconds", "1"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "quorvex: a GIF plays at most 50 frames a second: --fps 60 makes 50\n");
    QFile in(fast);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const Gif gif = decodeGif(in.readAll());
    ASSERT_EQ(gif.frames.size(), 50);
    for (int d : gif.delaysCs)
        EXPECT_EQ(d, 2);
}

TEST_F(Render, AProjectOrTheFiveGraphsAnimateWhatTheyDraw)
{
    using namespace animation_test;
    const QString five = fiveColumns();
    const QString project = dir.filePath("p.qsp");
    // A project of two Graph curves, made by the window.
    {
        TForm1* m = makeWindow();
        m->show();
        QCoreApplication::processEvents();
        answerFileDialog(five, 1);
        m->OpenAction->trigger();
        CurveRecord raw;
        raw.columns = {0};
        CurveRecord lsm;
        lsm.columns = {2};
        lsm.method = core::Method::Lsm;
        lsm.degree = 3;
        m->view(ViewId::Graph).construct(raw);
        m->view(ViewId::Graph).construct(lsm);
        answerFileDialog(project);
        TForm1::execute(m->SaveProjectasAction);
        ASSERT_TRUE(QFile::exists(project));
        window.reset();
    }
    const QString png = dir.filePath("p.png"), webp = dir.filePath("p.webp");
    ASSERT_EQ(cli({project.toStdString(), "--size", "300x200", "--out", png.toStdString()}).exitCode, 0);
    const auto r = cli({project.toStdString(), "--size", "300x200", "--animate", "--out", webp.toStdString(), "--fps", "5",
                        "--seconds", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile in(webp);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const Webp anim = decodeWebp(in.readAll());
    ASSERT_GE(anim.frames.size(), 2);
    EXPECT_TRUE(anim.frames.back() == QImage(png).convertToFormat(QImage::Format_RGB32));
    // The first curve is there from the first frame on: only the second grows.
    int red = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            red += seriesColour(anim.frames.front().pixelColor(x, y)) == 0 ? 1 : 0;
    EXPECT_GT(red, 200);

    // Five graphs of two columns: three charts stay empty all along.
    const QString fivePng = dir.filePath("five.png"), fiveGif = dir.filePath("five.gif");
    const std::vector<std::string> columns{"--view", "five", "--column", "1", "--column", "3", "--size", "240x400"};
    std::vector<std::string> a{five.toStdString(), "--out", fivePng.toStdString()};
    a.insert(a.end(), columns.begin(), columns.end());
    ASSERT_EQ(cli(a).exitCode, 0);
    std::vector<std::string> b{five.toStdString(), "--animate", "--out", fiveGif.toStdString(), "--seconds", "1"};
    b.insert(b.end(), columns.begin(), columns.end());
    const auto made = cli(b);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    QFile g(fiveGif);
    ASSERT_TRUE(g.open(QIODevice::ReadOnly));
    const Gif gif = decodeGif(g.readAll());
    EXPECT_EQ(gif.frames.size(), 25);
    EXPECT_EQ(offPalette(gif, QImage(fivePng)), 0);
}
