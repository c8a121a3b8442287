// Runs compared: tables opened beside the first, their offsets, alignment by
// cross-correlation, the difference of two curves, the same layout on another
// file, linked time axes, and the runs a project keeps.
#include "window/Main.h"

#include "window/GraphView.h"
#include "window/Languages.h"
#include "window/RunsDialog.h"
#include "window/RunsWords.h"
#include "window/SharedState.h"

#include "charts/chart.h"
#include "charts/series.h"
#include "core/column.h"
#include "core/numbers.h"
#include "core/timebase.h"
#include "io/datatablemodel.h"
#include "io/ioerror.h"
#include "widgets/background.h"
#include "widgets/busycursor.h"
#include "widgets/delimitedpreview.h"
#include "widgets/errorhandler.h"
#include "widgets/timebasebox.h"

#include <QCheckBox>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStringListModel>
#include <QTableView>

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A menu item that runs its action and follows its state.
QAction* itemFor(QObject* owner, const char* name, QAction* action)
{
    auto* item = new QAction(action->text(), owner);
    item->setObjectName(name);
    item->setCheckable(action->isCheckable());
    auto sync = [item, action]() {
        item->setEnabled(action->isEnabled());
        item->setChecked(action->isChecked());
    };
    QObject::connect(action, &QAction::changed, item, sync);
    QObject::connect(action, &QAction::toggled, item, sync);
    QObject::connect(item, &QAction::triggered, action, [action]() {
        if (action->isEnabled())
            action->trigger();
    });
    sync();
    return item;
}

QString wordOf(ViewId id)
{
    const std::string_view w = viewInfo(id).word;
    return QString::fromLatin1(w.data(), static_cast<qsizetype>(w.size()));
}

// A column of a run with its times, as CM puts it on the run's time base.
struct TimedColumn {
    TArray values, times;
    double rate = 1;
};

TimedColumn timedColumn(const io::DataTable& table, int column, const io::TimeBase& base)
{
    TimedColumn c;
    const std::string header(table.cell(column, 0));
    c.values = io::readColumnNumbers(table, column, header);
    c.rate = base.even() ? base.rate : 1.0;
    c.times = io::keepTimedValues(base, c.values);
    return c;
}

// Drags on a chart handed to a callback: pressed (dx 0), then moved and
// released by dx in the chart's X coordinates as they were when pressed
// (the axes may follow what is drawn meanwhile). While on, the chart's own
// navigation gets none of the mouse's presses, moves and releases.
class DragFilter : public QObject {
public:
    enum class Phase { Pressed, Moved, Released };
    DragFilter(Chart* chart, std::function<void(Phase, double dx)> moved)
        : QObject(chart), chart_(chart), moved_(std::move(moved))
    {
        chart->installEventFilter(this);
    }
    bool on = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!on)
            return false;
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const double px = mouse->position().x();
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            start_ = px;
            perPixel_ = chart_->xAxis->pixelToCoord(px + 1) - chart_->xAxis->pixelToCoord(px);
            dragging_ = true;
            moved_(Phase::Pressed, 0);
        } else if (dragging_ && type == QEvent::MouseMove) {
            moved_(Phase::Moved, (px - start_) * perPixel_);
        } else if (dragging_ && type == QEvent::MouseButtonRelease) {
            dragging_ = false;
            moved_(Phase::Released, (px - start_) * perPixel_);
        }
        return true;
    }

private:
    Chart* chart_;
    std::function<void(Phase, double)> moved_;
    double start_ = 0, perPixel_ = 0;
    bool dragging_ = false;
};

}  // namespace

void TForm1::setOffsetDragging(int run)
{
    dragRun_ = run >= 0 && run < state_->runCount() ? run : -1;
    Chart* chart = graph_->charts().front();
    if (!dragFilter_) {
        auto start = std::make_shared<std::pair<double, double>>();  // offset, seconds per X
        dragFilter_ = new DragFilter(chart, [this, start](DragFilter::Phase phase, double dx) {
            if (dragRun_ < 0)
                return;
            if (phase == DragFilter::Phase::Pressed) {
                *start = {state_->runOffset(dragRun_), dragSeconds(dragRun_, 1.0)};
                return;
            }
            // Dragged right, the curves are drawn later: the offset falls.
            setRunOffset(dragRun_, start->first - dx * start->second);
            if (phase == DragFilter::Phase::Released && RunsDialog1->isVisible())
                RunsDialog1->refresh();
        });
    }
    static_cast<DragFilter*>(dragFilter_)->on = dragRun_ >= 0;
    if (dragRun_ >= 0)
        chart->setCursor(Qt::SizeHorCursor);
    else
        chart->unsetCursor();
}

double TForm1::dragSeconds(int run, double dx) const
{
    // In units X is seconds; normalised, a curve of the run says what its X is.
    if (graph_->inUnits())
        return dx;
    Chart* chart = graph_->charts().front();
    const int first = state_->listIndex(run, 0), n = state_->runTable(run).colCount();
    const QList<CurveRecord> records = graph_->records();
    for (int slot = 0; slot < records.size() && slot < state_->GraphIndex; ++slot) {
        const int c = records[slot].columns.value(0, -1);
        if (c < first || c >= first + n)
            continue;
        const LineSeries* s = graph_->graphSeries(slot);
        const readout::SeriesUnits& u = s->units();
        if (u.time)
            return dx * u.time->scale;
        const double perPoint = u.pointsPerSample > 0 ? u.pointsPerSample * chart->samplesPerSecond() : 1.0;
        return dx * std::max(1, s->count() - 1) / perPoint;
    }
    return 0;
}

void TForm1::buildRuns()
{
    auto make = [this](QAction*& a, const char* name, const char* caption, bool checkable = false) {
        a = new QAction(QString::fromLatin1(caption), ActionList1);
        a->setObjectName(name);
        a->setCheckable(checkable);
        addAction(a);
    };
    make(AddRunAction, "AddRunAction", "Add data for comparison...");
    make(ApplyLayoutAction, "ApplyLayoutAction", "Apply to another file...");
    make(CompareAction, "CompareAction", "Compare runs...");
    make(LinkAxesAction, "LinkAxesAction", "Link time axes", true);
    File1->insertAction(Openproject1, AddRun1 = itemFor(this, "AddRun1", AddRunAction));
    File1->insertAction(Openproject1, ApplyLayout1 = itemFor(this, "ApplyLayout1", ApplyLayoutAction));
    Servise1->addAction(Compare1 = itemFor(this, "Compare1", CompareAction));
    Servise1->addAction(LinkAxes1 = itemFor(this, "LinkAxes1", LinkAxesAction));

    RunSelector = new QComboBox(TabSheet1);
    RunSelector->setObjectName("RunSelector");
    RunSelector->hide();
    RunsDialog1 = new RunsDialog(*this);

    auto guarded = [this](auto f) {
        return [this, f]() {
            try {
                f();
            } catch (const core::CompareError& e) {
                ui::showMessage(this, lang::compareErrorText(language(), e.message));
            } catch (const std::exception& e) {
                ui::reportError(this, e);
            }
        };
    };
    connect(AddRunAction, &QAction::triggered, this, guarded([this] { AddRunActionExecute(); }));
    connect(ApplyLayoutAction, &QAction::triggered, this, guarded([this] { ApplyLayoutActionExecute(); }));
    connect(CompareAction, &QAction::triggered, this, guarded([this] { CompareActionExecute(); }));
    connect(RunSelector, &QComboBox::currentIndexChanged, this, [this](int run) {
        if (run >= 0 && run != shownRun_)
            showRun(run);
    });
    // Adding, closing or shifting a run would change what a running construction draws.
    connect(lock_, &ConstructionLock::changed, this, [this]() {
        const bool free = !lock_->busy();
        for (QAction* a : {AddRunAction, ApplyLayoutAction})
            a->setEnabled(free);
        RunsDialog1->setEnabled(free);
    });
    // The difference follows its curves: drawn again with them, gone with them.
    connect(graph_, &GraphView::cleared, this, [this]() {
        if (!redrawing_ && !pendingDifference_)
            removeDifference();
    });
    connect(graph_, &View::constructed, this, [this]() {
        if (!redrawing_)
            updateDifference();
        if (RunsDialog1->isVisible())
            RunsDialog1->refresh();
    });
    connect(state_, &SharedState::timeBaseChanged, this, [this]() { updateDifference(); });
    // Undo takes the Graph tab's last curve: a difference of it goes too.
    connect(UndoAction, &QAction::triggered, this, [this]() { updateDifference(); });
    connect(graph_, &View::axesChanged, this, [this]() { updateDifference(); });
    // Linked time axes: a zoom or pan of one time chart moves the others.
    for (Chart* chart : timeCharts())
        connect(chart->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this, chart]() { linkTimeAxes(chart); });
    applyRunsLanguage();
}

QList<Chart*> TForm1::timeCharts() const
{
    // The charts whose X is time: the Graph tab's, the five graphs, the
    // spectrum's time charts.
    QList<Chart*> charts;
    for (View* v : views_)
        charts << v->timeCharts();
    return charts;
}

void TForm1::linkTimeAxes(Chart* from)
{
    if (linking_ || !LinkAxesAction->isChecked())
        return;
    linking_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{linking_};
    auto viewOf = [this](const Chart* chart) -> const View* {
        for (const View* v : views_)
            if (v->charts().contains(const_cast<Chart*>(chart)))
                return v;
        return nullptr;
    };
    const View* source = viewOf(from);
    const QCPRange range = from->xAxis->range();
    const QCPRange home = from->homeX();
    for (Chart* chart : timeCharts()) {
        if (chart == from)
            continue;
        const View* target = viewOf(chart);
        QCPRange to = range;
        const bool seconds = source && target && source->timeInSeconds() && target->timeInSeconds();
        // A chart always in seconds (the spectrum's) follows only seconds:
        // the part of a span stands for no time of its own.
        if (!seconds && ((source && source->timeInSeconds() && !source->inUnits()) ||
                         (target && target->timeInSeconds() && !target->inUnits())))
            continue;
        // In units both are seconds; otherwise each is drawn over its own
        // span (0 .. 1, or sample indexes): the same part of it.
        if (!seconds && home.size() > 0) {
            const QCPRange h = chart->homeX();
            to = QCPRange(h.lower + (range.lower - home.lower) / home.size() * h.size(),
                          h.lower + (range.upper - home.lower) / home.size() * h.size());
        }
        if (chart->xAxis->range() != to) {
            chart->xAxis->setRange(to);
            chart->replot(QCustomPlot::rpQueuedReplot);
        }
    }
}

void TForm1::applyRunsLanguage()
{
    lang::applyRuns(language(), this, RunsDialog1);
}

void TForm1::layOutRuns(int width, int height)
{
    if (!RunSelector || RunSelector->isHidden())
        return;
    const int h = 24;
    RunSelector->setGeometry(0, 0, width, h);
    StringGrid1->setGeometry(0, h, width, std::max(1, height - h));
}

void TForm1::refillColumnLists()
{
    const QList<QComboBox*> lists = columnLists();
    QList<int> current;
    for (QComboBox* list : lists)
        current << list->currentIndex();
    auto* shared = findChild<QStringListModel*>(QStringLiteral("columnHeaders"), Qt::FindDirectChildrenOnly);
    if (!shared) {
        ZapolnenieComboboxov();
    } else {
        int total = 0;
        for (int r = 0; r < state_->runCount(); ++r)
            total += state_->runTable(r).colCount();
        QStringList names;
        names.reserve(total);
        for (int c = 0; c < total; ++c)
            names << state_->listName(c);
        shared->setStringList(names);
        for (qsizetype k = 0; k < lists.size(); ++k)
            lists[k]->setCurrentIndex(current[k] < total ? current[k] : 0);
    }
    // The data tab's run selector, shown with two runs or more.
    {
        const QSignalBlocker block(RunSelector);
        RunSelector->clear();
        for (int r = 0; r < state_->runCount(); ++r)
            RunSelector->addItem(lang::runEntry(r + 1, state_->runName(r)));
        if (shownRun_ >= state_->runCount())
            shownRun_ = 0;
        RunSelector->setCurrentIndex(shownRun_);
        RunSelector->setVisible(state_->runCount() > 1);
    }
    if (shownRun_ >= state_->runCount() || (state_->runCount() == 1 && shownRun_ != 0))
        showRun(0);
    FormResize();
    if (RunsDialog1 && RunsDialog1->isVisible())
        RunsDialog1->refresh();
}

void TForm1::showRun(int run)
{
    run = std::clamp(run, 0, state_->runCount() - 1);
    QAbstractItemModel* old = StringGrid1->model();
    shownRun_ = run;
    if (run == 0) {
        StringGrid1->setModel(GridModel);
        TimeBaseBox1->setTable(&state_->Grid);
        showTimeBase();
    } else {
        StringGrid1->setModel(new io::DataTableModel(&state_->runTable(run), StringGrid1));
        TimeBaseBox1->setTable(&state_->runTable(run));
        TimeBaseBox1->setOptionsRate(state_->SamplesPerSecond);
        TimeBaseBox1->setChoice(state_->Runs[std::size_t(run - 1)]->timeChoice);
        TimeBaseBox1->updateReport();
    }
    if (old && old != GridModel && old != StringGrid1->model())
        old->deleteLater();
    if (RunSelector->currentIndex() != run) {
        const QSignalBlocker block(RunSelector);
        RunSelector->setCurrentIndex(run);
    }
}

bool TForm1::runTimeBaseChosen()
{
    if (shownRun_ <= 0 || shownRun_ >= state_->runCount())
        return false;
    SharedState::Run& run = *state_->Runs[std::size_t(shownRun_ - 1)];
    const io::TimeBaseChoice choice = TimeBaseBox1->choice();
    try {
        io::TimeBase base = io::resolveTimeBase(run.table, choice, state_->SamplesPerSecond);
        run.timeChoice = choice;
        run.timeBase = std::move(base);
        run.timeBaseRate = state_->SamplesPerSecond;
    } catch (const std::exception& e) {
        if (choice.kind != io::TimeBaseChoice::Kind::Rate)
            TimeBaseBox1->setChoice(run.timeChoice);
        TimeBaseBox1->setReport(QString::fromStdString(io::errorText(e)));
        return true;
    }
    TimeBaseBox1->updateReport();
    state_->forgetColumns();
    for (View* v : views_)
        redraw(v);
    updateDifference();
    SaveProjectAction->setEnabled(true);
    return true;
}

// ------------------------------------------------------------- adding a run

void TForm1::AddRunActionExecute()
{
    const QStringList filters = lang::openFilters(language());
    if (OpenDialog1->nameFilters() != filters)
        OpenDialog1->setNameFilters(filters);
    const std::optional<ui::FileChoice> choice = ui::runFileDialog(*OpenDialog1);
    if (!choice)
        return;
    addRunFile(choice->fileName, io::kindForOpenFilter(choice->filterIndex, choice->fileName));
}

bool TForm1::addRunFile(const QString& fileName, io::FileKind kind)
{
    // Nothing open yet: the file is the table itself.
    if (!state_->DataLoaded)
        return openDataFile(fileName, kind);
    auto run = std::make_unique<SharedState::Run>();
    std::vector<int> untitled;
    try {
        if (kind == io::FileKind::Csv) {
            std::optional<ui::DelimitedPreview> preview;
            {
                const ui::BusyCursor busy;
                preview.emplace(fileName, this);
            }
            lang::applyPreview(language(), &*preview);
            preview->setOptionsRate(state_->SamplesPerSecond);
            const std::optional<io::DelimitedOptions> options = ui::runDelimitedPreview(*preview);
            if (!options)
                return false;
            run->timeChoice = preview->timeBase();
            io::DelimitedResult read = loadDelimitedAside(fileName, *options);
            run->table = std::move(read.table);
            untitled = std::move(read.untitledColumns);
        } else {
            run->table = loadAside(fileName, kind);
        }
    } catch (const ui::Aborted&) {
        return false;
    }
    for (int c : untitled)
        if (c >= 0 && c < run->table.colCount())
            run->table.setCell(c, 0, lang::untitledColumn(language(), c + 1).toStdString());
    run->name = runNameFor(fileName);
    // A time base the new table cannot take leaves it on the Options' rate.
    try {
        run->timeBase = io::resolveTimeBase(run->table, run->timeChoice, state_->SamplesPerSecond);
        run->timeBaseRate = state_->SamplesPerSecond;
    } catch (const std::exception&) {
        run->timeChoice = io::TimeBaseChoice{};
        run->timeBase.reset();
    }
    state_->Runs.push_back(std::move(run));
    refillColumnLists();
    SaveProjectAction->setEnabled(!state_->ProjectFileName.isEmpty());
    SaveProjectasAction->setEnabled(true);
    return true;
}

void TForm1::CompareActionExecute()
{
    RunsDialog1->refresh();
    RunsDialog1->show();
    RunsDialog1->raise();
}

QString TForm1::runNameFor(const QString& fileName) const
{
    // Runs of one name would be told apart by their number alone, and the
    // lists, legends and readout name columns by their run's name: a name
    // taken is given its folder's ("run2/data.txt"), then the run's number.
    auto taken = [this](const QString& name) {
        for (int r = 0; r < state_->runCount(); ++r)
            if (state_->runName(r) == name)
                return true;
        return false;
    };
    const QFileInfo file(fileName);
    QString name = file.fileName();
    if (!taken(name))
        return name;
    const QString folder = file.absoluteDir().dirName();
    if (!folder.isEmpty() && !taken(folder + QLatin1Char('/') + name))
        return folder + QLatin1Char('/') + name;
    for (int n = state_->runCount() + 1;; ++n)
        if (const QString numbered = QStringLiteral("%1 (%2)").arg(name).arg(n); !taken(numbered))
            return numbered;
}

// ------------------------------------------------------------ closing a run

TForm1::ProjectCurves TForm1::allRecords() const
{
    ProjectCurves curves;
    for (View* v : views_)
        curves[static_cast<std::size_t>(v->id())] = v->records();
    return curves;
}

void TForm1::rebuildViews(const ProjectCurves& curves)
{
    redrawing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{redrawing_};
    for (View* v : views_) {
        v->clearForTable();
        v->rebuild(curves[static_cast<std::size_t>(v->id())]);
    }
}

void TForm1::closeRun(int run)
{
    if (run <= 0 || run >= state_->runCount() || lock_->busy())
        return;
    const int first = state_->listIndex(run, 0);
    const int n = state_->runTable(run).colCount();
    ProjectCurves curves = allRecords();
    // The Graph tab's slots of the curves kept (-1: a curve of the run).
    QList<int> slotNow;
    for (std::size_t id = 0; id < curves.size(); ++id) {
        QList<CurveRecord> kept;
        for (CurveRecord r : curves[id]) {
            bool ofRun = false;
            for (int& c : r.columns) {
                if (c >= first && c < first + n)
                    ofRun = true;
                else if (c >= first + n)
                    c -= n;
            }
            if (id == static_cast<std::size_t>(ViewId::Graph))
                slotNow << (ofRun ? -1 : static_cast<int>(kept.size()));
            if (!ofRun)
                kept << r;
        }
        curves[id] = kept;
    }
    // A difference of curves of other runs stays, on their new slots.
    std::optional<std::pair<int, int>> keptDifference;
    if (difference_ && slotNow.value(difference_->first, -1) >= 0 && slotNow.value(difference_->second, -1) >= 0)
        keptDifference = std::pair{slotNow[difference_->first], slotNow[difference_->second]};
    removeDifference();
    if (dragRun_ >= 0) {
        RunsDialog1->DragOffsetBox->setChecked(false);
        setOffsetDragging(-1);
    }
    // The data tab lets go of the run's table before it goes.
    if (shownRun_ == run)
        showRun(0);
    state_->Runs.erase(state_->Runs.begin() + (run - 1));
    state_->forgetColumns();
    if (shownRun_ > run)
        --shownRun_;
    refillColumnLists();
    rebuildViews(curves);
    if (keptDifference && keptDifference->first < state_->GraphIndex && keptDifference->second < state_->GraphIndex) {
        difference_ = keptDifference;
        updateDifference();
    }
    SaveProjectAction->setEnabled(!state_->ProjectFileName.isEmpty());
}

// ------------------------------------------------------- offsets, alignment

void TForm1::setRunOffset(int run, double seconds)
{
    if (run < 0 || run >= state_->runCount() || !std::isfinite(seconds) || lock_->busy())
        return;
    if (state_->runOffset(run) == seconds)
        return;
    state_->setRunOffset(run, seconds);
    for (View* v : views_)
        redraw(v);
    updateDifference();
    SaveProjectAction->setEnabled(!state_->ProjectFileName.isEmpty());
    SaveProjectasAction->setEnabled(true);
}

TForm1::Aligned TForm1::alignColumns(int a, int b)
{
    const SharedState::RunColumn ra = state_->runColumn(a), rb = state_->runColumn(b);
    if (ra.run < 0 || rb.run < 0)
        throw core::CompareError{"choose a column of a run for A and for B"};
    const TimedColumn ca = timedColumn(state_->runTable(ra.run), ra.column, state_->runTimeBase(ra.run));
    const TimedColumn cb = timedColumn(state_->runTable(rb.run), rb.column, state_->runTimeBase(rb.run));
    const core::TimedValues va{ca.values, ca.times, ca.rate}, vb{cb.values, cb.times, cb.rate};
    Aligned result;
    // A long correlation runs aside, the window painted meanwhile.
    result.found = ui::runInBackground(this, lang::busyText(language()), [&] { return core::findOffset(va, vb); });
    result.run = rb.run;
    result.runOffset = state_->runOffset(ra.run) + result.found.offset;
    return result;
}

// --------------------------------------------------------------- difference

void TForm1::drawDifference(int slotA, int slotB)
{
    if (slotA < 0 || slotB < 0 || slotA >= state_->GraphIndex || slotB >= state_->GraphIndex)
        throw core::CompareError{"the difference needs two curves drawn on the Graph tab"};
    difference_ = std::pair{slotA, slotB};
    updateDifference();
    SaveProjectAction->setEnabled(!state_->ProjectFileName.isEmpty());
}

void TForm1::removeDifference()
{
    difference_.reset();
    differenceData_ = {};
    differenceX_.clear();
    if (differenceSeries_) {
        differenceSeries_->clear();
        differenceSeries_->setTitle(" ");
        graph_->charts().front()->refresh();
    }
}

void TForm1::updateDifference()
{
    if (!difference_)
        return;
    const auto [slotA, slotB] = *difference_;
    if (slotA >= state_->GraphIndex || slotB >= state_->GraphIndex) {
        removeDifference();
        return;
    }
    Chart* chart = graph_->charts().front();
    const LineSeries* a = graph_->graphSeries(slotA);
    const LineSeries* b = graph_->graphSeries(slotB);
    // Each curve's points in seconds (its run's offset taken off) and in its units.
    auto samples = [chart](const LineSeries* s, std::vector<double>& t, std::vector<double>& v, std::vector<double>* x) {
        const readout::SeriesUnits& u = s->units();
        const double perPoint = u.pointsPerSample > 0 ? u.pointsPerSample * chart->samplesPerSecond() : 1.0;
        const int n = s->count();
        t.resize(std::size_t(n));
        v.resize(std::size_t(n));
        if (x)
            x->resize(std::size_t(n));
        for (int i = 0; i < n; ++i) {
            const double px = s->x(i);
            t[std::size_t(i)] = u.time ? u.time->toUnits(px) : i / perPoint;
            v[std::size_t(i)] = u.y.toUnits(s->y(i));
            if (x)
                (*x)[std::size_t(i)] = px;
        }
    };
    std::vector<double> ta, va, xa, tb, vb;
    samples(a, ta, va, &xa);
    samples(b, tb, vb, nullptr);
    differenceData_ = {};
    differenceX_.clear();
    if (tb.size() >= 2 && std::is_sorted(tb.begin(), tb.end())) {
        const core::TimedValues bv{vb, tb};
        for (std::size_t i = 0; i < ta.size(); ++i) {
            if (ta[i] < tb.front() || ta[i] > tb.back())
                continue;
            differenceData_.times.push_back(ta[i]);
            differenceData_.values.push_back(va[i] - core::valueAt(bv, ta[i]));
            differenceX_.push_back(xa[i]);
        }
    }
    if (!differenceSeries_)
        differenceSeries_ = chart->addSeries(QStringLiteral("DifferenceSeries"), QColor(0, 128, 128));
    differenceSeries_->clear();
    // Drawn at A's scale (its units, or A's normalisation), so that it reads
    // beside the curves it is the difference of.
    readout::SeriesUnits u = a->units();
    const double scale = u.y.scale != 0 ? u.y.scale : 1.0;
    QVector<double> xs(qsizetype(differenceX_.size())), ys(qsizetype(differenceX_.size()));
    for (std::size_t i = 0; i < differenceX_.size(); ++i) {
        xs[qsizetype(i)] = differenceX_[i];
        ys[qsizetype(i)] = (differenceData_.values[i] - u.y.base) / scale - u.y.shift;
    }
    u.description = a->title() + QStringLiteral(" - ") + b->title();
    differenceSeries_->setUnits(u);
    differenceSeries_->setTitle(u.description);
    if (!xs.isEmpty())
        differenceSeries_->addPoints(xs, ys);
    chart->refresh();
    if (RunsDialog1 && RunsDialog1->isVisible())
        RunsDialog1->refresh();
}

std::optional<core::SpanStatistics> TForm1::differenceStatistics() const
{
    if (!difference_ || differenceX_.empty())
        return std::nullopt;
    const Chart* chart = graph_->charts().front();
    double lo = -HUGE_VAL, hi = HUGE_VAL;
    const std::optional<double> ca = chart->cursorX(Chart::CursorName::A), cb = chart->cursorX(Chart::CursorName::B);
    if (ca && cb) {
        lo = std::min(*ca, *cb);
        hi = std::max(*ca, *cb);
    }
    return core::statisticsBetween({differenceData_.values, differenceX_}, lo, hi);
}

// ---------------------------------------------------- the same layout again

void TForm1::ApplyLayoutActionExecute()
{
    const ProjectCurves curves = allRecords();
    bool any = false;
    for (ViewId id : {ViewId::Graph, ViewId::Phase, ViewId::PseudoPhase})
        any = any || !curves[static_cast<std::size_t>(id)].isEmpty();
    if (!any) {
        ui::showMessage(this, lang::nothingToApplyText(language()));
        return;
    }
    const QStringList filters = lang::openFilters(language());
    if (OpenDialog1->nameFilters() != filters)
        OpenDialog1->setNameFilters(filters);
    const std::optional<ui::FileChoice> choice = ui::runFileDialog(*OpenDialog1);
    if (!choice)
        return;
    applyLayoutTo(choice->fileName, io::kindForOpenFilter(choice->filterIndex, choice->fileName));
}

bool TForm1::applyLayoutTo(const QString& fileName, io::FileKind kind)
{
    ProjectCurves curves = allRecords();
    if (!addRunFile(fileName, kind))
        return false;
    const int run = state_->runCount() - 1;
    const io::DataTable& table = state_->runTable(run);
    // The new run's column of the header a column of the curves has.
    QStringList missing;
    auto columnOf = [&](int index) -> int {
        const QString header = state_->header(index);
        for (int c = 0; c < table.colCount(); ++c) {
            const std::string_view h = table.cell(c, 0);
            if (QString::fromUtf8(h.data(), qsizetype(h.size())) == header)
                return state_->listIndex(run, c);
        }
        if (!missing.contains(header))
            missing << header;
        return -1;
    };
    auto onNewRun = [&](const CurveRecord& r) -> std::optional<CurveRecord> {
        CurveRecord copy = r;
        for (int& c : copy.columns) {
            c = columnOf(c);
            if (c < 0)
                return std::nullopt;
        }
        return copy;
    };
    // The Graph tab: its curves again beside them, while slots are free; the
    // portraits: their curve on the new run.
    QList<CurveRecord>& graph = curves[static_cast<std::size_t>(ViewId::Graph)];
    const QList<CurveRecord> shown = graph;
    for (const CurveRecord& r : shown)
        if (const std::optional<CurveRecord> copy = onNewRun(r); copy && graph.size() < 6)
            graph << *copy;
    for (ViewId id : {ViewId::Phase, ViewId::PseudoPhase}) {
        QList<CurveRecord>& list = curves[static_cast<std::size_t>(id)];
        QList<CurveRecord> moved;
        for (const CurveRecord& r : list)
            if (const std::optional<CurveRecord> copy = onNewRun(r))
                moved << *copy;
        if (!moved.isEmpty())
            list = moved;
    }
    rebuildViews(curves);
    if (!missing.isEmpty())
        ui::showMessage(this, lang::missingHeadersText(language(), missing.join(QStringLiteral(", "))));
    return true;
}

// ---------------------------------------------------------------- projects

bool TForm1::keepsRuns() const
{
    return !state_->Runs.empty() || state_->RunOffset != 0 || difference_.has_value();
}

TForm1::ProjectCurves TForm1::firstRunRecords() const
{
    ProjectCurves curves = allRecords();
    const int n = state_->Grid.colCount();
    for (QList<CurveRecord>& list : curves) {
        QList<CurveRecord> kept;
        for (const CurveRecord& r : list)
            if (std::all_of(r.columns.begin(), r.columns.end(), [n](int c) { return c < n; }))
                kept << r;
        list = kept;
    }
    return curves;
}

io::ProjectBlock TForm1::runsProjectBlock() const
{
    io::RunsState s;
    s.firstName = state_->RunName;
    s.firstOffset = state_->RunOffset;
    for (const auto& r : state_->Runs)
        s.runs.push_back(io::RunTable{r->name, r->table, r->timeChoice, r->offset});
    const ProjectCurves curves = allRecords();
    for (View* v : views_) {
        if (!v->info().inProjects)
            continue;
        for (const CurveRecord& r : curves[static_cast<std::size_t>(v->id())]) {
            io::RunCurve c;
            c.view = wordOf(v->id());
            const SharedState::RunColumn first = state_->runColumn(r.columns.value(0));
            c.run = first.run + 1;
            for (int index : r.columns)
                c.columns << state_->runColumn(index).column;
            c.methodCode = io::graphRecordCode(r.method);
            c.derivative = r.derivative;
            c.degreeText = r.degreeText.isEmpty() ? QString::number(r.degree) : r.degreeText;
            c.parameters = r.parameters;
            s.curves << c;
        }
    }
    s.difference = difference_;
    return io::runsBlock(s);
}

TForm1::ProjectCurves TForm1::runsCurves(const io::RunsState& runs, const io::DataTable& first, const QString& fileName)
{
    // List indexes: run 1's columns first, then each run's.
    std::vector<int> base{0};
    std::vector<int> cols{first.colCount()};
    for (const io::RunTable& r : runs.runs) {
        base.push_back(base.back() + cols.back());
        cols.push_back(r.table.colCount());
    }
    ProjectCurves curves;
    for (const io::RunCurve& c : runs.curves) {
        const ViewInfo* view = viewByWord(c.view.toStdString());
        if (!view || !view->inProjects)
            throw io::IoError(io::displayName(fileName) + ": runs: '" + c.view.toStdString() +
                              "' is no view a project keeps");
        if (c.columns.size() != view->columns)
            throw io::IoError(io::displayName(fileName) + ": runs: a curve of the " + c.view.toStdString() +
                              " view needs " + std::to_string(view->columns) + " column(s)");
        CurveRecord r;
        const std::size_t run = static_cast<std::size_t>(c.run - 1);
        for (int col : c.columns) {
            if (col >= cols[run])
                throw io::IoError(io::displayName(fileName) + ": runs: run " + std::to_string(c.run) + " has no column " +
                                  std::to_string(col));
            r.columns << base[run] + col;
        }
        const std::optional<io::Smoothing> method = io::graphRecordSmoothing(c.methodCode);
        r.method = method.value_or(io::Smoothing::None);
        if (!view->offersNone && r.method == io::Smoothing::None)
            throw io::IoError(io::displayName(fileName) + ": runs: the " + c.view.toStdString() +
                              " view does not draw a curve without smoothing");
        r.derivative = c.derivative && r.method != io::Smoothing::None;
        r.degreeText = c.degreeText;
        r.degree = core::parseInteger(c.degreeText.toStdString()).value_or(7);
        r.parameters = c.parameters;
        QList<CurveRecord>& list = curves[static_cast<std::size_t>(view->id)];
        if (list.size() >= view->curves)
            throw io::IoError(io::displayName(fileName) + ": runs: the " + c.view.toStdString() + " view shows " +
                              std::to_string(view->curves) + " curve(s) at most");
        list << r;
    }
    return curves;
}

void TForm1::takeRuns(std::optional<io::RunsState>&& runs)
{
    removeDifference();
    if (shownRun_ != 0)
        showRun(0);  // the data tab lets go of the runs' tables
    state_->Runs.clear();
    state_->RunOffset = 0;
    pendingDifference_.reset();
    if (runs) {
        state_->RunName = runs->firstName;
        state_->RunOffset = runs->firstOffset;
        for (io::RunTable& r : runs->runs) {
            auto run = std::make_unique<SharedState::Run>();
            run->name = r.name;
            run->table = std::move(r.table);
            run->timeChoice = r.timeBase;
            run->offset = r.offset;
            state_->Runs.push_back(std::move(run));
        }
        pendingDifference_ = runs->difference;
    }
    state_->forgetColumns();
}

void TForm1::finishRuns()
{
    if (pendingDifference_) {
        const auto d = *pendingDifference_;
        pendingDifference_.reset();
        if (d.first < state_->GraphIndex && d.second < state_->GraphIndex) {
            difference_ = d;
            updateDifference();
        }
    }
}
