// Saving a view's construction as an animation file: the frames read back
// with the libraries' decoders end on the view's picture (GIF exact to its
// palette, WebP exact, the videos within their compression's loss); there are
// fps x duration of them, spread over the construction; the window stays live
// while they are made, an abort or a failure writes nothing, and the view
// shows its curves as before whatever ends the export.
#include "analysis_options_support.h"
#include "animation_decoders.h"
#include "picture_support.h"

#include "charts/pictures.h"
#include "window/AnimationDialog.h"
#include "window/AnimationExport.h"
#include "io/settings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QProgressDialog>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>
#include <functional>

namespace {

using encoders::Format;
using namespace animation_test;

// The files of a folder, hidden ones too, as one line (the settings folder left out).
std::string filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll(QStringLiteral("config"));
    return names.join(QLatin1Char(' ')).toStdString();
}

bool sameRecords(const QList<CurveRecord>& a, const QList<CurveRecord>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const CurveRecord& x, const CurveRecord& y) {
        return x.columns == y.columns && x.method == y.method && x.degree == y.degree &&
               x.degreeText == y.degreeText && x.parameters.first == y.parameters.first &&
               x.parameters.second == y.parameters.second && x.derivative == y.derivative;
    });
}

QString formatName(Format f)
{
    return encoders::extension(f);
}

// The columns the views draw from: a sine and a slower cosine of n values.
std::vector<QStringList> twoWaves(int n)
{
    std::vector<QStringList> columns(2);
    columns[0] << "sine";
    columns[1] << "cosine";
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / (n - 1);
        columns[0] << QString::number(std::sin(2 * M_PI * 2 * t) * (1 - 0.5 * t), 'f', 6);
        columns[1] << QString::number(std::cos(2 * M_PI * t) + 0.1 * t, 'f', 6);
    }
    return columns;
}

}  // namespace

class Animations : public AnalysisWindowTest {
protected:
    TForm1* openWindow(const std::vector<QStringList>& columns)
    {
        TForm1* m = makeWindow();
        m->show();
        QCoreApplication::processEvents();
        m->FormResize();
        answerFileDialog(analysis_test::writeDataBase(dir, "data.qsdb", columns), 1);
        m->OpenAction->trigger();
        return m;
    }

    void showTab(TForm1* m, ViewId id)
    {
        m->PageControl1->setCurrentWidget(m->view(id).tab());
        QCoreApplication::processEvents();
        m->FormResize();
    }

    // Constructs in the view from records, at once, as a project does.
    void construct(TForm1* m, ViewId id, const QList<CurveRecord>& records)
    {
        showTab(m, id);
        for (const CurveRecord& r : records)
            m->view(id).construct(r);
        ASSERT_TRUE(errors().empty());
    }

    struct Exported {
        animation::Export::Outcome outcome;
        QString error;
        int frames = 0;
        int steps = 0;
        int stepsTaken = 0;
        double durationS = 0;
        QSize frameSize;
        QString file;
        qint64 longestSliceMs = 0;
    };

    Exported exportView(TForm1* m, ViewId id, Format format, QSize size, int fps, std::optional<double> seconds,
                        const QString& name = {})
    {
        View& v = m->view(id);
        animation::Request r;
        r.format = format;
        r.fileName = dir.filePath(name.isEmpty() ? "anim." + formatName(format) : name);
        r.geometry = pictures::geometryForPixels(size, pictures::kScreenDpi);
        r.fps = fps;
        r.seconds = seconds;
        animation::Export e(v, v.records(), r);
        Exported out;
        out.outcome = e.run();
        out.error = e.error();
        out.frames = e.frames();
        out.steps = e.steps();
        out.stepsTaken = v.animation()->stepsTaken();
        out.durationS = e.durationS();
        out.frameSize = e.frameSize();
        out.file = r.fileName;
        out.longestSliceMs = e.longestSliceMs();
        return out;
    }

    QImage pictureOf(TForm1* m, ViewId id, QSize size)
    {
        return pictures::chartsImage(m->view(id).charts(), pictures::geometryForPixels(size, pictures::kScreenDpi));
    }

    static QByteArray bytesOf(const QString& file)
    {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

struct ViewCase {
    const char* name;
    ViewId view;
    QList<CurveRecord> records;
};

std::vector<ViewCase> viewCases()
{
    auto rec = [](QList<int> columns, core::Method method, bool derivative = false) {
        CurveRecord r;
        r.columns = columns;
        r.method = method;
        r.degree = 7;
        r.derivative = derivative;
        return r;
    };
    return {
        {"GraphRawThenSpline", ViewId::Graph, {rec({0}, core::Method::None), rec({0}, core::Method::Spline)}},
        {"GraphLsmDerivative", ViewId::Graph, {rec({1}, core::Method::Lsm, true)}},
        {"PhaseSpline", ViewId::Phase, {rec({0}, core::Method::Spline)}},
        {"PseudoLsm", ViewId::PseudoPhase, {rec({0, 1}, core::Method::Lsm)}},
        {"FiveRaw", ViewId::FiveGraphs, {rec({0, 1, 0, 1, 0}, core::Method::None)}},
        {"FiveSpline", ViewId::FiveGraphs, {rec({1, 0, 1, 0, 1}, core::Method::Spline)}},
    };
}

TEST_F(Animations, TheLastFrameIsTheViewsPictureInEveryFormatAndTheViewIsAsBefore)
{
    TForm1* m = openWindow(twoWaves(120));
    const QSize size(321, 201);  // odd: the videos make it one larger
    for (const ViewCase& c : viewCases()) {
        construct(m, c.view, c.records);
        const QList<CurveRecord> shown = m->view(c.view).records();
        const QImage before = pictureOf(m, c.view, size);
        for (const encoders::FormatRow& row : encoders::kFormats) {
            SCOPED_TRACE(std::string(c.name) + " " + row.extension);
            const Exported e = exportView(m, c.view, row.format, size, 20, 1.5);
            ASSERT_EQ(e.outcome, animation::Export::Outcome::Saved) << e.error.toStdString();
            EXPECT_EQ(e.frames, 30);
            EXPECT_EQ(e.steps, e.stepsTaken) << "the view's count of steps is the steps it took";
            // The view shows what it showed, its records as they were.
            EXPECT_TRUE(sameRecords(m->view(c.view).records(), shown));
            EXPECT_FALSE(m->view(c.view).animating());
            EXPECT_FALSE(m->view(c.view).animation()->handStepped());
            const QImage after = pictureOf(m, c.view, e.frameSize);
            if (e.frameSize == size)
                EXPECT_EQ(after, before);
            const QByteArray bytes = bytesOf(e.file);
            switch (row.format) {
            case Format::Gif: {
                const Gif gif = decodeGif(bytes);
                ASSERT_EQ(gif.frames.size(), 30);
                EXPECT_EQ(offPalette(gif, after), 0);
                int sum = 0;
                for (int d : gif.delaysCs) {
                    EXPECT_EQ(d, 5);
                    sum += d;
                }
                EXPECT_EQ(sum, 150);
                break;
            }
            case Format::Webp: {
                const Webp webp = decodeWebp(bytes);
                ASSERT_FALSE(webp.frames.isEmpty());
                EXPECT_EQ(webp.frames.back(), after);
                EXPECT_EQ(webp.timestampsMs.back(), 1500);
                EXPECT_LE(webp.frames.size(), 30);
                break;
            }
            case Format::Mp4:
            case Format::Webm: {
                const Video video = decodeVideo(e.file);
                EXPECT_EQ(video.size, QSize(322, 202));
                ASSERT_EQ(video.frames.size(), 30);
                const Difference d = difference(video.frames.back(), after, 64);
                EXPECT_LT(d.mean, 3.0);
                EXPECT_LT(d.shareOver, 0.02);
                break;
            }
            }
        }
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(Animations, TheOwnPaceIsTheStepsTimesTheMsAStepAndFramesShowTheirMoment)
{
    TForm1* m = openWindow(twoWaves(200));
    GraphView* g = view<GraphView>(m);
    g->TrackBar1->setValue(10);  // 200 steps of 10 ms: 2 s
    CurveRecord r;
    r.columns = {0};
    construct(m, ViewId::Graph, {r});
    const QSize size(400, 250);
    const Exported e = exportView(m, ViewId::Graph, Format::Gif, size, 25, std::nullopt);
    ASSERT_EQ(e.outcome, animation::Export::Outcome::Saved) << e.error.toStdString();
    EXPECT_EQ(e.steps, 200);
    EXPECT_DOUBLE_EQ(e.durationS, 2.0);
    EXPECT_EQ(e.frames, 50);
    const Gif gif = decodeGif(bytesOf(e.file));
    ASSERT_EQ(gif.frames.size(), 50);
    int sum = 0;
    for (int d : gif.delaysCs)
        sum += d;
    EXPECT_EQ(sum, 200);
    // Frame k shows the curve drawn to k / 50 of its length: where it first
    // differs from the last frame moves across the plot in proportion.
    auto leftmostDifference = [&](int k) {
        const QImage& a = gif.frames[k];
        const QImage& b = gif.frames.back();
        for (int x = 0; x < a.width(); ++x)
            for (int y = 0; y < a.height(); ++y)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return x;
        return -1;
    };
    const int first = leftmostDifference(0), last = leftmostDifference(40);
    ASSERT_GT(last, first + 200);
    for (int k : {10, 20, 30})
        EXPECT_NEAR(leftmostDifference(k), first + (last - first) * k / 40.0, 6) << k;
    // At 30 frames a second the hundredths keep to the time: 60 frames, 2 s.
    const Exported thirty = exportView(m, ViewId::Graph, Format::Gif, size, 30, std::nullopt, "thirty.gif");
    const Gif g30 = decodeGif(bytesOf(thirty.file));
    ASSERT_EQ(g30.frames.size(), 60);
    sum = 0;
    for (int d : g30.delaysCs) {
        EXPECT_NEAR(d, 100.0 / 30, 1.0);
        sum += d;
    }
    EXPECT_EQ(sum, 200);
    // More frames than steps: the frames between two steps repeat, and still count.
    g->TrackBar1->setValue(100);  // 200 steps of 100 ms: 20 s, 500 frames at 25 a second
    const Exported slow = exportView(m, ViewId::Graph, Format::Gif, QSize(200, 120), 25, std::nullopt, "slow.gif");
    EXPECT_EQ(slow.frames, 500);
    EXPECT_EQ(decodeGif(bytesOf(slow.file)).frames.size(), 500);
}

TEST_F(Animations, TooManyFramesAreRefusedBeforeAnythingIsWritten)
{
    TForm1* m = openWindow(twoWaves(50));
    CurveRecord r;
    r.columns = {0};
    construct(m, ViewId::Graph, {r});
    const QImage before = pictureOf(m, ViewId::Graph, QSize(300, 200));
    const Exported e = exportView(m, ViewId::Graph, Format::Mp4, QSize(300, 200), 60, 1000.0);
    EXPECT_EQ(e.outcome, animation::Export::Outcome::Failed);
    EXPECT_TRUE(e.error.contains("60000 frames")) << e.error.toStdString();
    EXPECT_TRUE(e.error.contains("30000")) << e.error.toStdString();
    EXPECT_EQ(filesIn(dir.path()), "data.qsdb");
    EXPECT_EQ(pictureOf(m, ViewId::Graph, QSize(300, 200)), before);
    EXPECT_FALSE(m->view(ViewId::Graph).animating());
}

// The window's own road: the menu item, the dialog (through its hook), the
// file dialog, the progress dialog.
class SaveAnimationMenu : public Animations {
protected:
    void SetUp() override
    {
        Animations::SetUp();
        animation::dialogHook() = [this](animation::AnimationDialog& d) -> std::optional<animation::Choice> {
            ++dialogs;
            lastDialog = {d.FormatCombo->count(), d.ChartRadio->isEnabled(), d.ViewRadio->isChecked(),
                          QSize(d.WidthSpin->value(), d.HeightSpin->value()), d.windowTitle()};
            return answer;
        };
    }
    void TearDown() override
    {
        animation::dialogHook() = nullptr;
        Animations::TearDown();
    }

    struct Seen {
        int formats = 0;
        bool chartOffered = false;
        bool wholeView = false;
        QSize size;
        QString title;
    };
    int dialogs = 0;
    Seen lastDialog;
    std::optional<animation::Choice> answer;
};

TEST_F(SaveAnimationMenu, TheWindowStaysLiveAbortWritesNothingAndTheNextSaveIsWhole)
{
    TForm1* m = openWindow(twoWaves(20000));
    CurveRecord r;
    r.columns = {0};
    construct(m, ViewId::Graph, {r});
    const QString target = dir.filePath("made.gif");
    testing_support::writeFile(target.toStdString(), "old");
    const QImage before = pictureOf(m, ViewId::Graph, QSize(800, 500));

    animation::Choice c;
    c.format = Format::Gif;
    c.screenSize = false;
    c.widthPx = 800;
    c.heightPx = 500;
    c.fps = 25;
    c.ownPace = false;
    c.seconds = 4;  // 100 frames
    answer = c;
    answerFileDialog(dir.filePath("made"));  // the extension is added
    int ticks = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] { ++ticks; });
    beat.start(5);
    // Abort once a few frames are in, from the progress dialog's button.
    QProgressDialog* shown = nullptr;
    bool modal = false, sawProgress = false, locked = false;
    QString label;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* made = m->findChild<animation::Export*>("AnimationExport");
        auto* progress = m->findChild<QProgressDialog*>("AnimationProgress");
        if (!made || !progress || shown)
            return;
        auto* bar = progress->findChild<QProgressBar*>("AnimationProgressBar");
        if (!bar || bar->value() < 5)
            return;
        shown = progress;
        modal = progress->isVisible() && progress->windowModality() == Qt::WindowModal;
        sawProgress = bar->maximum() == 100 && made->framesEncoded() >= 5;
        label = progress->labelText();
        // Another construction, Open or a second animation waits meanwhile.
        locked = !m->OpenAction->isEnabled() && !m->SaveAnimationAction->isEnabled();
        if (auto* abort = progress->findChild<QPushButton*>())
            abort->click();
    });
    poll.start(1);
    TForm1::execute(m->SaveAnimationAction);
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(analysis_test::waitFor([&] { return !m->findChild<animation::Export*>("AnimationExport"); }, 60000));
    poll.stop();
    ASSERT_NE(shown, nullptr) << "the export ended before five frames were encoded";
    EXPECT_TRUE(modal);
    EXPECT_TRUE(sawProgress);
    EXPECT_TRUE(locked);
    EXPECT_TRUE(label.contains(target)) << label.toStdString();
    EXPECT_TRUE(testing_support::readFile(target.toStdString()) == "old");
    EXPECT_EQ(filesIn(dir.path()), "data.qsdb made.gif");
    EXPECT_EQ(pictureOf(m, ViewId::Graph, QSize(800, 500)), before);
    EXPECT_TRUE(m->OpenAction->isEnabled());
    EXPECT_TRUE(errors().empty());

    // The same again to its end: the file is replaced, whole, and the window
    // ran its events all along (the timer beat between the slices of frames).
    answerFileDialog(target);
    ticks = 0;
    QElapsedTimer took;
    took.start();
    TForm1::execute(m->SaveAnimationAction);
    auto* made = m->findChild<animation::Export*>("AnimationExport");
    ASSERT_NE(made, nullptr);
    qint64 longest = 0;
    QObject::connect(made, &animation::Export::finished, [&] { longest = made->longestSliceMs(); });
    ASSERT_TRUE(analysis_test::waitFor([&] { return !m->findChild<animation::Export*>("AnimationExport"); }, 60000));
    EXPECT_TRUE(errors().empty());
    // The timer's events came every 100 ms at least, no slice held them 250 ms.
    EXPECT_GE(ticks, took.elapsed() / 100) << took.elapsed() << " ms";
    EXPECT_GT(ticks, 2);
    EXPECT_LT(longest, 250);
    const Gif gif = decodeGif(bytesOf(target));
    EXPECT_EQ(gif.frames.size(), 100);
    EXPECT_EQ(offPalette(gif, before), 0);
    EXPECT_EQ(filesIn(dir.path()), "data.qsdb made.gif");
    // The choice is kept for the next time, in the store when there is one.
    EXPECT_EQ(m->animationChoice(), c);
}

TEST_F(SaveAnimationMenu, NothingConstructedOrTheDataTabSaySoWithoutADialog)
{
    TForm1* m = openWindow(twoWaves(50));
    showTab(m, ViewId::Phase);
    TForm1::execute(m->SaveAnimationAction);
    m->PageControl1->setCurrentWidget(m->TabSheet1);
    TForm1::execute(m->SaveAnimationAction);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(messages.size(), 2u);
    for (const Message& msg : messages)
        EXPECT_TRUE(msg.text.startsWith("There is no construction on this tab")) << msg.text.toStdString();
    EXPECT_EQ(filesIn(dir.path()), "data.qsdb");
}

TEST_F(SaveAnimationMenu, AFiveGraphsPopUpMenuSavesItsChartOrTheWholeView)
{
    TForm1* m = openWindow(twoWaves(80));
    CurveRecord r;
    r.columns = {0, 1, 0, 1, 1};
    construct(m, ViewId::FiveGraphs, {r});
    FiveGraphsView* five = view<FiveGraphsView>(m);
    Chart* third = five->fiveChart(2);
    animation::Choice c;
    c.format = Format::Webp;
    c.ownPace = false;
    c.seconds = 0.5;
    c.fps = 10;
    c.wholeView = false;
    answer = c;
    answerFileDialog(dir.filePath("third.webp"));
    // The pop-up menu of the third chart, as a right click opens it.
    emit third->customContextMenuRequested(QPoint(10, 10));
    m->SaveAnimation3->trigger();
    ASSERT_TRUE(analysis_test::waitFor([&] { return !m->findChild<animation::Export*>("AnimationExport"); }, 30000));
    EXPECT_TRUE(errors().empty());
    EXPECT_EQ(lastDialog.formats, 4);
    EXPECT_TRUE(lastDialog.chartOffered);
    const Webp one = decodeWebp(bytesOf(dir.filePath("third.webp")));
    EXPECT_EQ(one.size, third->size());
    ASSERT_FALSE(one.frames.isEmpty());
    EXPECT_EQ(one.frames.back(), pictures::chartsImage({third}, pictures::geometryForPixels(third->size(), 96)));

    c.wholeView = true;
    answer = c;
    answerFileDialog(dir.filePath("all.webp"));
    showTab(m, ViewId::FiveGraphs);
    TForm1::execute(m->SaveAnimationAction);
    ASSERT_TRUE(analysis_test::waitFor([&] { return !m->findChild<animation::Export*>("AnimationExport"); }, 30000));
    const Webp all = decodeWebp(bytesOf(dir.filePath("all.webp")));
    EXPECT_EQ(all.size, pictures::shownSize(five->charts()));
    EXPECT_EQ(all.frames.back(), pictureOf(m, ViewId::FiveGraphs, all.size));
    // The one-chart tabs offer no choice between the chart and the view.
    CurveRecord p;
    p.columns = {0};
    p.method = core::Method::Lsm;
    construct(m, ViewId::Phase, {p});
    answer = std::nullopt;  // cancelled: nothing more
    TForm1::execute(m->SaveAnimationAction);
    EXPECT_FALSE(lastDialog.chartOffered);
    EXPECT_TRUE(lastDialog.wholeView);
    EXPECT_EQ(filesIn(dir.path()), "all.webp data.qsdb third.webp");
}

TEST_F(SaveAnimationMenu, AFileThatCannotBeWrittenIsSaidAndTheViewStays)
{
    TForm1* m = openWindow(twoWaves(60));
    CurveRecord r;
    r.columns = {1};
    r.method = core::Method::Spline;
    construct(m, ViewId::Graph, {r});
    const QImage before = pictureOf(m, ViewId::Graph, QSize(200, 150));
    animation::Choice c;
    c.format = Format::Mp4;
    c.screenSize = false;
    c.widthPx = 200;
    c.heightPx = 150;
    c.ownPace = false;
    c.seconds = 0.4;
    answer = c;
    const QString nowhere = dir.filePath("missing/anim.mp4");
    answerFileDialog(nowhere);
    TForm1::execute(m->SaveAnimationAction);
    ASSERT_TRUE(analysis_test::waitFor([&] { return !m->findChild<animation::Export*>("AnimationExport"); }, 30000));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_TRUE(errors()[0].startsWith("Cannot write the animation " + nowhere + ": ")) << errors()[0].toStdString();
    EXPECT_FALSE(QFile::exists(nowhere));
    EXPECT_EQ(pictureOf(m, ViewId::Graph, QSize(200, 150)), before);
    EXPECT_TRUE(m->SaveAnimationAction->isEnabled());
}

// ------------------------------------------------------------------ the dialog

TEST_F(Animations, TheDialogFollowsItsFormatAndSizeAndSpeaksBothLanguages)
{
    animation::Choice proposed;
    proposed.fps = 60;
    proposed.format = Format::Mp4;
    animation::AnimationDialog d(proposed, QSize(600, 300), QSize(600, 1500), false);
    EXPECT_EQ(d.FormatCombo->count(), static_cast<int>(std::size(encoders::kFormats)));
    EXPECT_EQ(d.FpsSpin->value(), 60);
    EXPECT_EQ(d.FpsSpin->maximum(), encoders::kMaxFps);
    EXPECT_TRUE(d.FpsNote->isHidden());
    // GIF: at most 50 frames a second, and a note says why.
    d.FormatCombo->setCurrentIndex(static_cast<int>(Format::Gif));
    EXPECT_EQ(d.FpsSpin->maximum(), 50);
    EXPECT_EQ(d.FpsSpin->value(), 50);
    EXPECT_FALSE(d.FpsNote->isHidden());
    EXPECT_EQ(d.choice().fps, 50);
    // As on screen: the chart's size, or every chart's together.
    EXPECT_FALSE(d.WidthSpin->isEnabled());
    EXPECT_EQ(QSize(d.WidthSpin->value(), d.HeightSpin->value()), QSize(600, 300));
    d.ViewRadio->setChecked(true);
    EXPECT_EQ(QSize(d.WidthSpin->value(), d.HeightSpin->value()), QSize(600, 1500));
    d.ScreenSizeCheck->setChecked(false);
    d.WidthSpin->setValue(800);
    d.HeightSpin->setValue(500);
    EXPECT_FALSE(d.SecondsSpin->isEnabled());
    d.SecondsRadio->setChecked(true);
    EXPECT_TRUE(d.SecondsSpin->isEnabled());
    d.SecondsSpin->setValue(20);
    const animation::Choice c = d.choice();
    EXPECT_EQ(c.format, Format::Gif);
    EXPECT_TRUE(c.wholeView);
    EXPECT_FALSE(c.screenSize);
    EXPECT_EQ(QSize(c.widthPx, c.heightPx), QSize(800, 500));
    EXPECT_FALSE(c.ownPace);
    EXPECT_DOUBLE_EQ(c.seconds, 20);
    // The store's line and back; what it does not know keeps the defaults.
    EXPECT_EQ(animation::Choice::fromText(c.toText()), c);
    EXPECT_EQ(animation::Choice::fromText("format=avi;fps=500;px=0x9;seconds=-1;pace=x"), animation::Choice{});
    EXPECT_EQ(animation::Choice::fromText("format=webm;fps=30").format, Format::Webm);

    for (const auto language : {lang::Language::Russian, lang::Language::English}) {
        lang::applyAnimation(language, &d);
        for (const lang::Row& row : lang::animationTable())
            for (const QString& name : row.objects) {
                QObject* control = lang::findControl(&d, name);
                ASSERT_NE(control, nullptr) << name.toStdString();
                EXPECT_EQ(lang::caption(control), row.text(language)) << name.toStdString();
            }
        for (const encoders::FormatRow& row : encoders::kFormats)
            EXPECT_EQ(d.FormatCombo->itemText(static_cast<int>(row.format)),
                      QString::fromUtf8(language == lang::Language::Russian ? row.captionRussian : row.caption));
    }
    lang::applyAnimation(lang::Language::Russian, &d);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Сохранить анимацию"));
}
