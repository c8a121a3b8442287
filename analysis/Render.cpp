/*
 * Makes a picture of one view by driving the program's own window: it sets the controls, calls the
 * handlers that draw, and writes the charts of the current tab to a file. The entry point run
 * checks the request, starts Qt and turns exceptions into an exit status and a message, while
 * renderPicture does the work in between. A bad request is an Error with status 2, a failure
 * during the work has status 1. Messages the window would show are caught by Answers and become
 * errors at its next check.
 */
#include "analysis/Render.h"

#include "analysis/FiveGraphs.h"
#include "analysis/GraphView.h"
#include "analysis/Languages.h"
#include "analysis/Main.h"
#include "analysis/Options.h"
#include "analysis/PhaseViews.h"
#include "analysis/PictureDialog.h"
#include "analysis/SharedState.h"

#include "core/numbers.h"
#include "io/filekinds.h"
#include "io/ioerror.h"
#include "widgets/delimitedpreview.h"
#include "widgets/errorhandler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace render {

namespace {

std::string text(const QString& s)
{
    return s.toStdString();
}

// The most columns a request may name for the view, enforced by checkRequest. Graph draws its
// columns as successive curves, Pseudo takes an X and a Y, and Five gives each chart one.
int slotsOf(View view)
{
    switch (view) {
    case View::Graph: return 6;
    case View::Phase: return 1;
    case View::Pseudo: return 2;
    case View::Five: return 5;
    }
    return 1;
}

const char* viewWord(View view)
{
    switch (view) {
    case View::Graph: return "graph";
    case View::Phase: return "phase";
    case View::Pseudo: return "pseudo";
    case View::Five: return "five";
    }
    return "";
}

// The messages and dialogs of the window answered here while a picture is
// made: the first message is the reason the picture cannot be made, and a
// delimited text file is read as its preview detects it.
class Answers {
public:
    // The hooks are shared by the whole program, so the old ones are kept for the destructor to
    // put back. The message hook captures this object, which is why it must stay in place and
    // cannot be copied.
    Answers()
        : oldMessage_(ui::messageHook()), oldPreview_(ui::previewHook()), oldFile_(ui::fileDialogHook())
    {
        ui::messageHook() = [this](ui::MessageKind, const QString&, const QString& text) {
            // Later messages are dropped, so the error names the first cause and not what followed
            // from it.
            if (first_.isEmpty())
                first_ = text;
        };
        ui::previewHook() = [](ui::DelimitedPreview&) { return true; };
        // An empty choice answers a file dialog as cancelled, so the run does not wait for someone
        // to pick a file.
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
        // The text is not cleared, so checking after each stage ties a message to the stage that
        // raised it.
        if (!first_.isEmpty())
            throw Error(1, text(where + QStringLiteral(": ") + first_));
    }

private:
    ui::MessageHook oldMessage_;
    ui::PreviewHook oldPreview_;
    ui::FileDialogHook oldFile_;
    QString first_;
};

// The table column a --column names: its index from 0, or its header.
int resolveColumn(const SharedState& state, const QString& wanted, const QString& file)
{
    const int columns = state.Grid.colCount();
    // A whole number is always taken as an index: "3" means the fourth column even when some
    // header reads 3, and an index out of range is an error, without a search of the headers.
    if (const std::optional<int> index = core::parseInteger(text(wanted))) {
        if (*index < 0 || *index >= columns)
            throw Error(1, text(QStringLiteral("%1: there is no column %2: the table has %3 column(s), numbered from 0")
                                    .arg(file, wanted)
                                    .arg(columns)));
        return *index;
    }
    // When several columns share a header, the leftmost is taken.
    for (int c = 0; c < columns; ++c)
        if (state.header(c) == wanted)
            return c;
    throw Error(1, text(QStringLiteral("%1: no column has the header '%2'").arg(file, wanted)));
}

// Finds a control by type and object name. A missing one is a mismatch with the window and not the
// user's mistake, hence logic_error, which run reports with status 1.
template <class T>
T* child(TForm1& window, const char* name)
{
    T* found = window.findChild<T*>(QString::fromLatin1(name));
    if (!found)
        throw std::logic_error(std::string("the window has no ") + name);
    return found;
}

void constructGraph(TForm1& window, const Request& r, const QList<int>& columns)
{
    auto* g = child<GraphView>(window, "GraphView");
    // Unchecked, the view draws at once, so the curve is complete when the picture is taken.
    g->CheckBox1->setChecked(false);
    // Every control is set again for each column, so nothing that constructing one curve changes
    // in them carries over to the next.
    for (int column : columns) {
        switch (r.method) {
        case Method::None: g->RadioButton3->setChecked(true); break;
        case Method::Lsm: g->RadioButton1->setChecked(true); break;
        case Method::Spline: g->RadioButton2->setChecked(true); break;
        }
        g->UpDown2->setPosition(r.degree);
        // The label is filled from the control's position and not from the request, so it shows
        // the degree the control accepted.
        g->Label11->setText(QString::number(g->UpDown2->position()));
        g->CheckBox5->setChecked(r.derivative);
        g->ComboBox1->setCurrentIndex(column);
        g->consGraphClick();
    }
}

void constructPhase(TForm1& window, const Request& r, int column)
{
    // Any method but Spline selects lsm here, including a None that was merely left as the
    // default; checkRequest refuses a None that was asked for.
    auto* p = child<PhaseView>(window, "PhaseView");
    p->CheckBox2->setChecked(false);
    (r.method == Method::Spline ? p->RadioButton5 : p->RadioButton4)->setChecked(true);
    p->UpDown3->setPosition(r.degree);
    p->Label13->setText(QString::number(p->UpDown3->position()));
    p->ComboBox2->setCurrentIndex(column);
    p->Button5Click();
}

void constructPseudo(TForm1& window, const Request& r, int x, int y)
{
    // As in the phase view, any method but Spline means lsm. The order of the columns matters: the
    // first is the horizontal one.
    auto* pp = child<PseudoPhaseView>(window, "PseudoPhaseView");
    pp->CheckBox3->setChecked(false);
    (r.method == Method::Spline ? pp->RadioButton7 : pp->RadioButton6)->setChecked(true);
    pp->UpDown1->setPosition(r.degree);
    pp->Label15->setText(QString::number(pp->UpDown1->position()));
    pp->ComboBox3->setCurrentIndex(x);
    pp->ComboBox4->setCurrentIndex(y);
    pp->Button6Click();
}

// The five graphs always animate: the animation is run to its end here, step
// by step as its timer would. Charts beyond the columns given stay empty.
void constructFive(TForm1& window, const Request& r, const QList<int>& columns)
{
    // The columns must not be empty, since the first one fills in for those not given.
    auto* f = child<FiveGraphsView>(window, "FiveGraphsView");
    switch (r.method) {
    case Method::None: f->RadioButton8->setChecked(true); break;
    case Method::Lsm: f->RadioButton9->setChecked(true); break;
    case Method::Spline: f->RadioButton10->setChecked(true); break;
    }
    f->UpDown4->setPosition(r.degree);
    f->Label19->setText(QString::number(f->UpDown4->position()));
    QComboBox* const lists[5] = {f->ComboBox5, f->ComboBox6, f->ComboBox7, f->ComboBox8, f->ComboBox9};
    // With two columns given, lists 2 to 4 get the first column again, so that each list has a
    // selection when the construct runs; their charts are emptied at the end.
    for (int k = 0; k < 5; ++k)
        lists[k]->setCurrentIndex(columns.value(k, columns.front()));
    f->Button9Click();
    // The event loop is not running here, so the timers would not fire by themselves and their
    // handlers are called in turn.
    while (f->animating()) {
        f->Timer4Timer();
        f->Timer5Timer();
    }
    // Clearing waits for the end of the animation, so that no later step can put points back.
    for (int k = static_cast<int>(columns.size()); k < 5; ++k)
        f->fiveSeries(k)->clear();
}

// The page must exist, as child throws otherwise; nullptr is left for a value outside the View
// enumerators.
QWidget* tabOf(TForm1& window, View view)
{
    switch (view) {
    case View::Graph: return child<QWidget>(window, "TabSheet2");
    case View::Phase: return child<QWidget>(window, "TabSheet3");
    case View::Pseudo: return child<QWidget>(window, "TabSheet4");
    case View::Five: return child<QWidget>(window, "TabSheet5");
    }
    return nullptr;
}

}  // namespace

// Refuses with status 2 whatever can be judged from the request alone, before a window exists.
// Whether columns exist and how large a picture --dpi gives are only known later, in
// renderPicture.
void checkRequest(const Request& r)
{
    if (r.input.isEmpty())
        throw Error(2, "render needs FILE");
    if (r.output.isEmpty())
        throw Error(2, "render needs --out OUT.png, .svg, .pdf or .bmp");
    if (!pictures::formatOfName(r.output))
        throw Error(2, text(QStringLiteral("cannot render to %1: name it .png, .svg, .pdf or .bmp").arg(r.output)));
    // An invalid QSize means that no --size was given. A size of 0 by 100 is valid to QSize, so it
    // does reach the pixel test.
    if (r.size.isValid() && !pictures::validPixels(r.size))
        throw Error(2, text(QStringLiteral("--size %1x%2: each side is from 1 to %3 pixels")
                                .arg(r.size.width())
                                .arg(r.size.height())
                                .arg(pictures::kMaxPixels)));
    // Zero stands for no --dpi, and the screen's resolution is used then.
    if (r.dpi != 0 && (r.dpi < 30 || r.dpi > 2400))
        throw Error(2, "--dpi is from 30 to 2400");
    if (r.degree < 1 || r.degree > 10)
        throw Error(2, "--degree is a whole number from 1 to 10");
    if (r.columns.size() > slotsOf(r.view))
        throw Error(2, text(QStringLiteral("the %1 view draws at most %2 column(s), not %3")
                                .arg(QLatin1String(viewWord(r.view)))
                                .arg(slotsOf(r.view))
                                .arg(r.columns.size())));
    // No column at all is accepted, because renderPicture then chooses both.
    if (r.view == View::Pseudo && r.columns.size() == 1)
        throw Error(2, "the pseudo view needs two --column: X, then Y");
    if ((r.view == View::Phase || r.view == View::Pseudo) && r.methodGiven && r.method == Method::None)
        throw Error(2, text(QStringLiteral("the %1 view smooths by lsm or spline").arg(QLatin1String(viewWord(r.view)))));
    if (r.derivative && r.view != View::Graph)
        throw Error(2, "--derivative goes with the graph view");
    if (r.derivative && r.method == Method::None)
        throw Error(2, "--derivative goes with --method lsm or spline");
    if (!r.language.isEmpty() && r.language != QLatin1String("eng") && r.language != QLatin1String("rus"))
        throw Error(2, text(QStringLiteral("--lang is eng or rus, not '%1'").arg(r.language)));
    const std::optional<io::FileKind> kind = io::kindFromExtension(r.input);
    if (!kind)
        throw Error(2, text(QStringLiteral("cannot tell the kind of %1 from its name").arg(r.input)));
    // With no column named, the curves come from the project's records with their own settings, so
    // these options would have nothing to act on. The five graphs are exempt, being drawn from the
    // table.
    if (*kind == io::FileKind::Qsp && r.columns.isEmpty() && r.view != View::Five &&
        (r.methodGiven || r.degreeGiven || r.derivative))
        throw Error(2, "a project rebuilds its own curves: --method, --degree and --derivative go with --column");
}

void renderPicture(const Request& r)
{
    // Checked here too for callers that do not come through run; the two dereferences below rely
    // on it having found a format and a kind.
    checkRequest(r);
    const pictures::Format format = *pictures::formatOfName(r.output);
    const io::FileKind kind = *io::kindFromExtension(r.input);
    // Declared before the window, so the hooks are in place while the window is built and go back
    // only after it is destroyed.
    Answers answers;

    TForm1 window(QStringList{QStringLiteral("quorvex")});
    // The window is its parent and deletes it. It is created before the show so that it is there
    // when the stored options are read.
    auto* options = new TForm4(&window);  // the window's Options dialog: the stored options
    window.show();                         // the first showing reads the store
    // No event loop runs during the render, so the events of the showing are delivered by hand.
    QCoreApplication::processEvents();
    answers.check(QStringLiteral("the stored options"));
    // Applied after the stored options have been read, so the requested language wins over the
    // stored one.
    if (!r.language.isEmpty()) {
        const bool russian = r.language == QLatin1String("rus");
        options->Lang = russian ? QStringLiteral("Rus") : QStringLiteral("Eng");
        lang::apply(russian ? lang::Language::Russian : lang::Language::English,
                    lang::Windows{&window, options, nullptr});
    }

    auto* tabs = child<QTabWidget>(window, "PageControl1");
    // The view's page comes to the front before anything is drawn, and its layout is settled by
    // the events and the resize below; the charts are later taken from the current page at their
    // shown size.
    tabs->setCurrentWidget(tabOf(window, r.view));
    QCoreApplication::processEvents();
    window.FormResize();

    // A project rebuilds the Graph view and the portraits; the five graphs
    // it does not hold are drawn from its table as from any other.
    const bool rebuilt = kind == io::FileKind::Qsp && r.columns.isEmpty() && r.view != View::Five;
    // The handler for Error comes first so that its status stays as thrown; other exceptions get
    // status 1.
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
    // Loading can also fail by showing a message instead of throwing, so the caught text is
    // examined as well.
    answers.check(r.input);

    if (!rebuilt) {
        const SharedState& state = window.state();
        QList<int> columns;
        for (const QString& c : r.columns)
            columns << resolveColumn(state, c, r.input);
        const int available = state.Grid.colCount();
        if (available < 1)
            throw Error(1, text(r.input + QStringLiteral(": the table has no column")));
        if (columns.isEmpty()) {
            const int wanted = r.view == View::Graph || r.view == View::Phase ? 1 : r.view == View::Pseudo ? 2 : 5;
            // A narrow table repeats its last column: the pseudo view of a one-column table gets 0
            // and 0. For the five graphs the repeats are cut off again, so three columns give 0,
            // 1, 2 and two empty charts.
            for (int k = 0; k < wanted; ++k)
                columns << std::min(k, available - 1);
            if (r.view == View::Five)
                columns = columns.mid(0, std::min(5, available));
        }
        try {
            switch (r.view) {
            case View::Graph: constructGraph(window, r, columns); break;
            case View::Phase: constructPhase(window, r, columns.front()); break;
            // Two columns are certain here: the checks refuse a single one or more than two, and
            // the default is two.
            case View::Pseudo: constructPseudo(window, r, columns.value(0), columns.value(1)); break;
            case View::Five: constructFive(window, r, columns); break;
            }
        } catch (const std::exception& e) {
            throw Error(1, text(r.input + QStringLiteral(": ")) + io::errorText(e));
        }
        answers.check(r.input);
    }

    QList<Chart*> charts = window.currentCharts();
    if (charts.isEmpty())
        throw std::logic_error("the view has no chart");
    const QSize shown = pictures::shownSize(charts);
    const int dpi = r.dpi > 0 ? r.dpi : pictures::kScreenDpi;
    pictures::Geometry g;
    if (r.size.isValid()) {
        g = pictures::geometryForPixels(r.size, dpi);
    } else {
        g.layout = shown;
        g.dpi = dpi;
        // The layout stays at the shown size and only the pixels grow: at twice kScreenDpi, charts
        // shown at 800 by 500 give 1600 by 1000 pixels.
        g.pixels = QSize(int(std::lround(shown.width() * double(dpi) / pictures::kScreenDpi)),
                         int(std::lround(shown.height() * double(dpi) / pictures::kScreenDpi)));
        // This size depends on the window, so it could not be tested with the rest of the request.
        if (!pictures::validPixels(g.pixels))
            throw Error(2, "--dpi gives a picture of more than 20000 pixels a side");
    }
    try {
        pictures::writeChartsPicture(r.output, format, charts, g);
    } catch (const std::exception& e) {
        throw Error(1, io::errorText(e));
    }
}

int run(const Request& request, std::string* message)
{
    // A bad request is answered before the Qt application starts. The message pointer may be null,
    // and then only the status is returned.
    try {
        checkRequest(request);
    } catch (const Error& e) {
        if (message)
            *message = e.what();
        return e.status();
    }
    // A platform the user has set is kept. The variable must be set before the application object
    // is constructed, because Qt chooses its platform plugin there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The command's own one-line messages only: the toolkit's notes about the
    // platform (no runtime folder, window hints offscreen) are not for the user.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        // Messages of lesser types end here without output.
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "quorvex: %s\n", text.toLocal8Bit().constData());
            std::abort();
        }
    });
    // QApplication keeps references to argc and argv, so both must outlive it; argc does so by
    // being declared before app.
    static char program[] = "quorvex";
    static char* argv[] = {program, nullptr};
    int argc = 1;
    ui::ErrorHandlingApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvex"));
    try {
        // The window lives inside this call, so it is gone before the application object is
        // destroyed.
        renderPicture(request);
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
