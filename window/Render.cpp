#include "window/Render.h"

#include "charts/time_cues.h"

#include "window/AnimationDialog.h"
#include "window/AnimationExport.h"
#include "window/Languages.h"
#include "window/Main.h"
#include "window/Options.h"
#include "window/SharedState.h"
#include "charts/pictures.h"
#include "charts/time_cues.h"
#include "encoders/encoder.h"

#include "core/numbers.h"
#include "core/smoothers.h"
#include "core/words.h"
#include "io/filekinds.h"
#include "io/ioerror.h"
#include "widgets/delimitedpreview.h"
#include "widgets/errorhandler.h"

#include <QTabWidget>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace render {

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

int columnsOf(ViewId view)
{
    const ViewInfo& v = viewInfo(view);
    return v.columns * v.curves;
}

QString wordOf(ViewId view)
{
    const std::string_view w = viewInfo(view).word;
    return QString::fromLatin1(w.data(), static_cast<qsizetype>(w.size()));
}

// The views that offer a derivative, as words ("graph").
QString derivativeViews()
{
    std::vector<std::string_view> words;
    for (const ViewInfo& v : viewList())
        if (v.offersDerivative)
            words.push_back(v.word);
    return QString::fromStdString(core::listWords(words));
}


// The messages and dialogs of the window answered here while a picture is
// made: the first message is the reason the picture cannot be made, and a
// delimited text file is read as its preview detects it.
class Answers {
public:
    Answers()
        : oldMessage_(ui::messageHook()), oldPreview_(ui::previewHook()), oldFile_(ui::fileDialogHook())
    {
        ui::messageHook() = [this](ui::MessageKind, const QString&, const QString& text) {
            if (first_.isEmpty())
                first_ = text;
        };
        ui::previewHook() = [](ui::DelimitedPreview&) { return true; };
        ui::fileDialogHook() = [](QFileDialog&) { return std::optional<ui::FileChoice>(); };
    }
    ~Answers()
    {
        ui::messageHook() = oldMessage_;
        ui::previewHook() = oldPreview_;
        ui::fileDialogHook() = oldFile_;
    }
    Answers(const Answers&) = delete;
    Answers& operator=(const Answers&) = delete;

    // Throws the first message as the reason, prefixed by where it came from.
    void check(const QString& where) const
    {
        if (!first_.isEmpty())
            throw Error(1, text(where + QStringLiteral(": ") + first_));
    }

private:
    ui::MessageHook oldMessage_;
    ui::PreviewHook oldPreview_;
    ui::FileDialogHook oldFile_;
    QString first_;
};

// The table column a --column names: its index from 0, or its header; with
// runs, the index counts every run's columns and "NAME: HEADER" names a run's.
int resolveColumn(const SharedState& state, const QString& wanted, const QString& file)
{
    int columns = 0;
    for (int r = 0; r < state.runCount(); ++r)
        columns += state.runTable(r).colCount();
    if (const std::optional<int> index = core::parseInteger(text(wanted))) {
        if (*index < 0 || *index >= columns)
            throw Error(1, text(QStringLiteral("%1: there is no column %2: the table has %3 column(s), numbered from 0")
                                    .arg(file, wanted)
                                    .arg(columns)));
        return *index;
    }
    for (int c = 0; c < columns; ++c)
        if (state.header(c) == wanted)
            return c;
    for (int c = 0; c < columns; ++c)
        if (state.listName(c) == wanted)
            return c;
    throw Error(1, text(QStringLiteral("%1: no column has the header '%2'").arg(file, wanted)));
}

// The records the request draws: one per curve of the Graph tab, one of
// every column for the other views.
QList<CurveRecord> recordsOf(const Request& r, const QList<int>& columns)
{
    CurveRecord record;
    record.method = r.methodGiven ? r.method : viewInfo(r.view).offersNone ? core::Method::None : core::Method::Lsm;
    record.degree = r.settings.degree;
    record.parameters = io::parametersOf(record.method, r.settings);
    record.derivative = r.derivative;
    QList<CurveRecord> records;
    if (viewInfo(r.view).columns == 1) {
        for (int column : columns) {
            record.columns = {column};
            records << record;
        }
    } else {
        record.columns = columns;
        records << record;
    }
    return records;
}

}  // namespace

void checkRequest(const Request& r)
{
    if (r.input.isEmpty())
        throw Error(2, "render needs FILE");
    if (r.output.isEmpty())
        throw Error(2, r.animate ? "render --animate needs --out OUT.gif, .webp, .mp4 or .webm"
                                 : "render needs --out OUT.png, .svg, .pdf or .bmp");
    if (r.animate) {
        if (!encoders::formatOfName(r.output))
            throw Error(2, text(QStringLiteral("cannot render an animation to %1: name it .gif, .webp, .mp4 or .webm")
                                    .arg(r.output)));
        if (r.fps < 1 || r.fps > encoders::kMaxFps)
            throw Error(2, text(QStringLiteral("--fps is from 1 to %1").arg(encoders::kMaxFps)));
        if (r.seconds && !(*r.seconds >= 0.1 && *r.seconds <= animation::kMaxSeconds))
            throw Error(2, text(QStringLiteral("--seconds is from 0.1 to %1").arg(animation::kMaxSeconds)));
        if (r.size.isValid() && (r.size.width() > encoders::kMaxSide || r.size.height() > encoders::kMaxSide))
            throw Error(2, text(QStringLiteral("--size %1x%2: an animation's sides are from 1 to %3 pixels")
                                    .arg(r.size.width())
                                    .arg(r.size.height())
                                    .arg(encoders::kMaxSide)));
    } else {
        if (encoders::formatOfName(r.output))
            throw Error(2, text(QStringLiteral("%1 is an animation: add --animate").arg(r.output)));
        if (!pictures::formatOfName(r.output))
            throw Error(2, text(QStringLiteral("cannot render to %1: name it .png, .svg, .pdf or .bmp").arg(r.output)));
        if (r.fpsGiven || r.seconds)
            throw Error(2, "--fps and --seconds go with --animate");
    }
    if (r.size.isValid() && !pictures::validPixels(r.size))
        throw Error(2, text(QStringLiteral("--size %1x%2: each side is from 1 to %3 pixels")
                                .arg(r.size.width())
                                .arg(r.size.height())
                                .arg(pictures::kMaxPixels)));
    if (r.dpi != 0 && (r.dpi < 30 || r.dpi > 2400))
        throw Error(2, "--dpi is from 30 to 2400");
    if (r.fade && r.trail <= 0)
        throw Error(2, "--fade goes with --trail N");
    if (r.fullDetail && (r.animate || !pictures::formatOfName(r.output) ||
                         !pictures::isDrawing(*pictures::formatOfName(r.output))))
        throw Error(2, text(QStringLiteral("--full-detail is for SVG and PDF drawings, not %1").arg(r.output)));
    try {
        core::checkSettings(r.method, r.settings);
    } catch (const core::BadSmoothingParameter& e) {
        throw Error(2, e.what());
    }
    const ViewInfo& view = viewInfo(r.view);
    if (r.columns.size() > columnsOf(r.view))
        throw Error(2, text(QStringLiteral("the %1 view draws at most %2 column(s), not %3")
                                .arg(wordOf(r.view))
                                .arg(columnsOf(r.view))
                                .arg(r.columns.size())));
    if (view.columns == 2 && r.columns.size() == 1)
        throw Error(2, text(QStringLiteral("the %1 view needs two --column: X, then Y").arg(wordOf(r.view))));
    if (!view.smoothingGroup && (r.methodGiven || r.degreeGiven || r.derivative))
        throw Error(2, text(QStringLiteral("the %1 view draws the values as they are: no --method, --degree or "
                                           "--derivative")
                                .arg(wordOf(r.view))));
    if (r.tau && r.view != ViewId::Delay)
        throw Error(2, text(QStringLiteral("--tau goes with the delay view, not %1").arg(wordOf(r.view))));
    if (!view.offersNone && r.methodGiven && r.method == core::Method::None)
        throw Error(2, text(QStringLiteral("the %1 view smooths by %2")
                                .arg(wordOf(r.view), QString::fromStdString(core::smootherWords(true)))));
    if (r.derivative && !view.offersDerivative)
        throw Error(2, text(QStringLiteral("--derivative goes with the %1 view").arg(derivativeViews())));
    if (r.derivative && !core::smoother(r.method).smooths)
        throw Error(2, "--derivative goes with a --method that smooths (" + core::smootherWords(true) + ")");
    if (!r.language.isEmpty() && r.language != QLatin1String("eng") && r.language != QLatin1String("rus"))
        throw Error(2, text(QStringLiteral("--lang is eng or rus, not '%1'").arg(r.language)));
    const std::optional<io::FileKind> kind = io::kindFromExtension(r.input);
    if (!kind)
        throw Error(2, text(QStringLiteral("cannot tell the kind of %1 from its name").arg(r.input)));
    if (*kind == io::FileKind::Qsp && r.columns.isEmpty() && viewInfo(r.view).inProjects &&
        (r.methodGiven || r.degreeGiven || r.derivative))
        throw Error(2, "a project rebuilds its own curves: --method, --degree and --derivative go with --column");
    for (const QString& run : r.runs)
        if (!io::kindFromExtension(run))
            throw Error(2, text(QStringLiteral("cannot tell the kind of %1 from its name").arg(run)));
    if (r.offsets.size() > r.runs.size() + 1)
        throw Error(2, "--offset goes after FILE or after a --run, once each");
    for (const std::optional<double>& offset : r.offsets)
        if (offset && !std::isfinite(*offset))
            throw Error(2, "--offset is a number of seconds");
}

namespace {

// The geometry of the request's picture of charts.
pictures::Geometry geometryOf(const Request& r, const QList<Chart*>& charts)
{
    const QSize shown = pictures::shownSize(charts);
    const int dpi = r.dpi > 0 ? r.dpi : pictures::kScreenDpi;
    pictures::Geometry g;
    if (r.size.isValid()) {
        g = pictures::geometryForPixels(r.size, dpi);
    } else {
        g.layout = shown;
        g.dpi = dpi;
        g.pixels = QSize(int(std::lround(shown.width() * double(dpi) / pictures::kScreenDpi)),
                         int(std::lround(shown.height() * double(dpi) / pictures::kScreenDpi)));
        if (!pictures::validPixels(g.pixels))
            throw Error(2, "--dpi gives a picture of more than 20000 pixels a side");
    }
    if (r.animate && (g.pixels.width() > encoders::kMaxSide || g.pixels.height() > encoders::kMaxSide))
        throw Error(2, text(QStringLiteral("--dpi gives an animation of more than %1 pixels a side").arg(encoders::kMaxSide)));
    return g;
}

// The animation of the view's construction, the records drawn again.
void writeAnimation(const Request& r, TForm1& window, View& view, const QList<CurveRecord>& records,
                    const Answers& answers)
{
    QList<Chart*> charts = window.currentCharts();
    if (charts.isEmpty())
        throw std::logic_error("the view has no chart");
    animation::Request a;
    a.format = *encoders::formatOfName(r.output);
    a.fileName = r.output;
    a.charts = charts;
    a.geometry = geometryOf(r, charts);
    a.fps = r.fps;
    a.seconds = r.seconds;
    a.language = window.language();
    animation::Export made(view, records, a);
    animation::Export::Outcome outcome = animation::Export::Outcome::Failed;
    try {
        outcome = made.run();
    } catch (const std::exception& e) {
        throw Error(1, text(r.input + QStringLiteral(": ")) + io::errorText(e));
    }
    if (outcome != animation::Export::Outcome::Saved) {
        answers.check(r.input);  // what the view said, first
        if (made.error().isEmpty())
            throw Error(1, text(r.input + QStringLiteral(": the construction did not start")));
        throw Error(1, text(made.error()));
    }
}

// The picture (or the animation) of a request already checked.
void drawPicture(const Request& r)
{
    const io::FileKind kind = *io::kindFromExtension(r.input);
    Answers answers;

    TForm1 window(QStringList{QStringLiteral("quorvex")});
    auto* options = new TForm4(&window);  // the window's Options dialog: the stored options
    window.show();                         // the first showing reads the store
    QCoreApplication::processEvents();
    answers.check(QStringLiteral("the stored options"));
    if (!r.language.isEmpty()) {
        const bool russian = r.language == QLatin1String("rus");
        options->Lang = russian ? QStringLiteral("Rus") : QStringLiteral("Eng");
        lang::apply(russian ? lang::Language::Russian : lang::Language::English,
                    lang::Windows{&window, options, nullptr});
        window.setLanguage(russian ? lang::Language::Russian : lang::Language::English);
    }

    View& view = window.view(r.view);
    window.PageControl1->setCurrentWidget(view.tab());
    QCoreApplication::processEvents();
    window.FormResize();

    // A project rebuilds the Graph view and the portraits; the five graphs
    // it does not hold are drawn from its table as from any other.
    const bool rebuilt = kind == io::FileKind::Qsp && r.columns.isEmpty() && viewInfo(r.view).inProjects;
    try {
        if (rebuilt)
            window.openProjectFile(r.input);
        else
            window.openDataFile(r.input, kind);
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(1, io::errorText(e));
    }
    answers.check(r.input);

    // The runs beside it, read as "Add data for comparison" reads them, and
    // the offsets given.
    for (const QString& run : r.runs) {
        try {
            window.addRunFile(run, *io::kindFromExtension(run));
        } catch (const std::exception& e) {
            throw Error(1, text(run + QStringLiteral(": ")) + io::errorText(e));
        }
        answers.check(run);
    }
    for (qsizetype k = 0; k < r.offsets.size(); ++k)
        if (r.offsets[k])
            window.setRunOffset(static_cast<int>(k), *r.offsets[k]);

    if (r.animate && !view.animates())
        throw Error(2, text(QStringLiteral("the %1 view draws at once: it has no animation to write").arg(wordOf(r.view))));
    if (r.tau && !view.setDelay(*r.tau))
        throw Error(2, text(QStringLiteral("--tau goes with the delay view, not %1").arg(wordOf(r.view))));

    // The time cues asked for, over a project's own: the curves are drawn
    // with them.
    if (r.timeCuesGiven()) {
        charts::TimeCueSettings cues;
        cues.colourByTime = r.colourByTime;
        cues.trail = r.trail;
        cues.fade = r.fade;
        cues.markers = r.markers;
        if (!view.setTimeCues(cues))
            throw Error(2, text(QStringLiteral("--colour-by-time, --trail, --fade and --markers go with the phase, "
                                               "pseudo and delay views, not %1")
                                    .arg(wordOf(r.view))));
    }

    // The time base and the axes asked for: the project's curves, or the
    // ones constructed below, are drawn on them.
    if (r.timeBaseGiven || r.units) {
        io::TimeBaseChoice choice = window.state().timeChoice();
        if (r.timeBaseGiven) {
            choice = r.timeBase;
            if (!r.timeColumn.isEmpty()) {
                const SharedState& state = window.state();
                int column = -1;
                if (r.timeColumn == QLatin1String("auto")) {
                    const std::optional<io::TimeBaseChoice> found = io::suggestTimeColumn(state.Grid);
                    if (!found)
                        throw Error(1, text(r.input + QStringLiteral(": no column's header names a time")));
                    column = found->column;
                } else {
                    column = resolveColumn(state, r.timeColumn, r.input);
                }
                choice.column = column;
                const bool dates = io::detectDateOrder(state.Grid, column).has_value();
                choice.kind = dates ? io::TimeBaseChoice::Kind::DateTime : io::TimeBaseChoice::Kind::Column;
                choice.zone = dates ? (r.timeZone.isEmpty() ? QStringLiteral("UTC") : r.timeZone) : QString();
            }
        }
        try {
            if (r.units)
                for (const ViewInfo& v : viewList())
                    window.view(v.id).setAxes(View::Axes::InUnits);
            window.setTimeBase(choice);
        } catch (const std::exception& e) {
            throw Error(1, text(r.input + QStringLiteral(": ")) + io::errorText(e));
        }
        answers.check(r.input);
    }

    if (!rebuilt) {
        const SharedState& state = window.state();
        QList<int> columns;
        for (const QString& c : r.columns)
            columns << resolveColumn(state, c, r.input);
        int available = 0;
        for (int run = 0; run < state.runCount(); ++run)
            available += state.runTable(run).colCount();
        if (available < 1)
            throw Error(1, text(r.input + QStringLiteral(": the table has no column")));
        if (columns.isEmpty()) {
            // One construction's columns from the first; the five graphs as
            // many as the table has.
            const int wanted = viewInfo(r.view).columns;
            for (int k = 0; k < wanted; ++k)
                columns << std::min(k, available - 1);
            if (viewInfo(r.view).animatesAlways)
                columns = columns.mid(0, std::min(wanted, available));
        }
        if (r.animate) {
            writeAnimation(r, window, view, recordsOf(r, columns), answers);
            answers.check(r.input);
            return;
        }
        try {
            for (const CurveRecord& record : recordsOf(r, columns))
                view.construct(record);
        } catch (const std::exception& e) {
            throw Error(1, text(r.input + QStringLiteral(": ")) + io::errorText(e));
        }
        answers.check(r.input);
    } else if (r.animate) {
        const QList<CurveRecord> records = view.records();
        if (records.isEmpty())
            throw Error(1, text(r.input + QStringLiteral(": the project has no curve on the %1 view").arg(wordOf(r.view))));
        writeAnimation(r, window, view, records, answers);
        answers.check(r.input);
        return;
    }

    QList<Chart*> charts = window.currentCharts();
    if (charts.isEmpty())
        throw std::logic_error("the view has no chart");
    const pictures::Geometry g = geometryOf(r, charts);
    const pictures::Format format = *pictures::formatOfName(r.output);
    try {
        pictures::writeChartsPicture(r.output, format, charts, g, window.pictureTitle(charts),
                                     r.fullDetail ? pictures::Detail::Full : pictures::Detail::Decimated);
    } catch (const std::exception& e) {
        throw Error(1, io::errorText(e));
    }
}

}  // namespace

void renderPicture(const Request& r)
{
    checkRequest(r);
    drawPicture(r);
}

int run(const Request& request, std::string* message)
{
    try {
        checkRequest(request);
    } catch (const Error& e) {
        if (message)
            *message = e.what();
        return e.status();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The command's own one-line messages only: the toolkit's notes about the
    // platform (no runtime folder, window hints offscreen) are not for the user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "quorvex: %s\n", text.toLocal8Bit().constData());
            std::abort();
        }
    });
    static char program[] = "quorvex";
    static char* argv[] = {program, nullptr};
    int argc = 1;
    ui::ErrorHandlingApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvex"));
    try {
        drawPicture(request);
        return 0;
    } catch (const Error& e) {
        if (message)
            *message = e.what();
        return e.status();
    } catch (const std::exception& e) {
        if (message)
            *message = io::errorText(e);
        return 1;
    }
}

}  // namespace render
