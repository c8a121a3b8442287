#include "window/FiveGraphsView.h"

#include "window/Controls.h"
#include "window/SharedState.h"

#include "core/spline.h"
#include "core/timebase.h"
#include "io/project.h"

#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <optional>

using namespace controls;
using io::Smoothing;

namespace {

// The bottom axis runs from 0 to max. A chart the user has zoomed keeps what
// it shows; undoing the zoom then returns to the new range.
void setBottomMaximum(Chart* chart, double max)
{
    const QCPRange shownX = chart->xAxis->range();
    const QCPRange shownY = chart->yAxis->range();
    const bool zoomed = shownX != chart->homeX() || shownY != chart->homeY();
    // A column of one value has no time span; its axis keeps a unit width.
    chart->setFixedRanges(0, std::max(max, 1.0), -1.02, 1.02);
    if (zoomed) {
        chart->xAxis->setRange(shownX);
        chart->yAxis->setRange(shownY);
    }
}

}  // namespace

FiveGraphsView::FiveGraphsView(QWidget* t, SharedState& state, ConstructionLock& lock, QWidget* window)
    : View(ViewId::FiveGraphs, t, window), S(state), lock_(lock), window_(window)
{
    setObjectName("FiveGraphsView");
    QComboBox** combos[] = {&ComboBox5, &ComboBox6, &ComboBox7, &ComboBox8, &ComboBox9};
    for (int k = 0; k < 5; ++k)
        *combos[k] = combo(t, QString("ComboBox%1").arg(5 + k), 4, 6 + 26 * k, 129, true);

    // The smoothers for noisy columns below the first three choices.
    // The lambda of each chart on a line.
    const int more = SmootherControls::extraHeight(ViewId::FiveGraphs);
    GroupBox8 = group(t, "GroupBox8", "Smoothing", 4, 136, 129, 78 + more);
    Smoothers = SmootherControls::build(GroupBox8, ViewId::FiveGraphs);
    RadioButton8 = Smoothers.radio(Smoothing::None);
    RadioButton9 = Smoothers.radio(Smoothing::Lsm);
    RadioButton10 = Smoothers.radio(Smoothing::Spline);

    GroupBox9 = group(t, "GroupBox9", QString(), 4, 218 + more, 129, 150);
    Button9 = button(GroupBox9, "Button9", "Construct", 6, 8, 117);
    Button9->setEnabled(false);
    Button11 = button(GroupBox9, "Button11", "Abort", 6, 33, 57);
    Button11->setEnabled(false);
    Button10 = button(GroupBox9, "Button10", "Stop", 66, 33, 57);
    Button10->setEnabled(false);
    Label17 = label(GroupBox9, "Label17", "LSM degree", 6, 61, 80);
    Label19 = label(GroupBox9, "Label19", "7", 88, 61, 16);
    Label19->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelColour(Label17, kGreyText);
    setLabelColour(Label19, kGreyText);
    UpDown4 = upDown(GroupBox9, "UpDown4", 107, 56, false);
    Label18 = label(GroupBox9, "Label18", "Animate", 6, 84, 100);
    TrackBar4 = trackBar(GroupBox9, "TrackBar4", 2, 100, 121, true);
    ProgressBar4 = progressBar(GroupBox9, "ProgressBar4", 6, 128, 117);
    Label20 = label(t, "Label20", "T= 0 s.", 8, 372 + more, 120);

    Chart* charts[5];
    const QColor colours[6] = {Qt::red, designColour(33023), QColor(0, 128, 0), Qt::black, Qt::blue,
                               QColor(255, 0, 255)};
    for (int k = 0; k < 5; ++k) {
        Chart* c = new Chart(QString("Chart%1").arg(4 + k), t);
        charts[k] = c;
        c->move(138, -1);
        c->setFixedRanges(0, 24, -1.02, 1.02);
        c->xAxis->setVisible(false);
        c->yAxis->setVisible(false);
        c->setGrid(QColor(144, 144, 144), false, false);
        c->setGradientEnd(designColour(16708320));
        c->setLegendVisible(false);
        c->axisRect()->setAutoMargins(QCP::msNone);
        c->axisRect()->setMargins(QMargins(2, 2, 2, 2));
        for (int j = 0; j < 6; ++j)
            FiveSeries[k][j] = c->addSeries(QString("LineSeries%1").arg(2 + 6 * k + j), colours[j]);
        c->setCursorsEnabled(true);
    }
    Chart4 = charts[0];
    Chart5 = charts[1];
    Chart6 = charts[2];
    Chart7 = charts[3];
    Chart8 = charts[4];

    for (auto [timer, name] : {std::pair{&Timer4, "Timer4"}, std::pair{&Timer5, "Timer5"}}) {
        *timer = new QTimer(this);
        (*timer)->setObjectName(name);
        (*timer)->setInterval(1);
        (*timer)->setTimerType(Qt::PreciseTimer);
    }
    animation_ = new Animation(lock_, ViewId::FiveGraphs, this);

    bind(Button9, &QPushButton::clicked, this, &FiveGraphsView::Button9Click, window_);
    bind(Timer4, &QTimer::timeout, this, &FiveGraphsView::Timer4Timer, window_);
    bind(Timer5, &QTimer::timeout, this, &FiveGraphsView::Timer5Timer, window_);
    bind(Button10, &QPushButton::clicked, this, &FiveGraphsView::Button10Click, window_);
    bind(Button11, &QPushButton::clicked, this, &FiveGraphsView::Button11Click, window_);
    // None and least squares have their own handlers; every other smoother
    // is handled as the spline (no degree).
    for (const core::Smoother& m : core::smootherList())
        onChecked(Smoothers.radio(m.method), this,
                  m.method == Smoothing::None  ? &FiveGraphsView::RadioButton8Click
                  : m.method == Smoothing::Lsm ? &FiveGraphsView::RadioButton9Click
                                               : &FiveGraphsView::RadioButton10Click,
                  window_);
    bind(UpDown4, &UpDown::mouseDown, this, &FiveGraphsView::UpDown4MouseDown, window_);
    gate_ = new ConstructGate(Button9, lock_, {}, this);
    // Savitzky-Golay's window follows the shortest chosen column's length
    // until the user sets one.
    for (QComboBox* list : columnLists())
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            std::optional<std::size_t> shortest;
            for (QComboBox* l : columnLists())
                if (l->currentIndex() >= 0)
                    shortest = std::min(shortest.value_or(SIZE_MAX), S.columnLength(l->currentIndex()));
            if (shortest)
                Smoothers.proposeWindow(*shortest);
        });
    buildAxes(4, 4, 392 + more, window_);
}

QString FiveGraphsView::durationLabel(int index, double samples, double rate) const
{
    if (!fiveUnits_ && !S.ownTimeBase())
        return "T= " + QString::number(readout::wholeSeconds(samples, rate)) + " s.";
    const TimePlacement& p = fivePlace_[0];
    const double seconds = p.time.toUnits(p.x(index)) - p.time.toUnits(p.x(0));
    return "T= " + QString::fromStdString(core::durationText(seconds)) + ".";
}

bool FiveGraphsView::russian() const
{
    return S.Language == lang::Language::Russian;
}

void FiveGraphsView::applyAxes()
{
    if (!inUnits()) {
        if (!unitsShown_)
            return;
        unitsShown_ = false;
        for (int k = 0; k < 5; ++k) {
            Chart* c = fiveChart(k);
            units::setPlainAxis(c->xAxis, true);
            units::setPlainAxis(c->yAxis, true);
            c->xAxis->setVisible(false);
            c->yAxis->setVisible(false);
            c->axisRect()->setAutoMargins(QCP::msNone);
            c->axisRect()->setMargins(QMargins(2, 2, 2, 2));
            c->setFixedRanges(0, 24, -1.02, 1.02);
        }
        return;
    }
    unitsShown_ = true;
    // One time axis for the five, over every column drawn.
    std::optional<QCPRange> time;
    for (int k = 0; k < 5; ++k) {
        if (fiveTitle_[k].isEmpty())
            continue;
        const QCPRange& x = fiveX_[k];
        time = time ? QCPRange(std::min(time->lower, x.lower), std::max(time->upper, x.upper)) : x;
    }
    QCPRange xr = time ? *time : QCPRange(0, 1);
    if (!(xr.size() > 0))
        xr = QCPRange(xr.lower, xr.lower + 1);
    const io::TimeBase& base = S.timeBase();
    const bool dates = base.isDateTime() && base.order != io::DateOrder::TimeOnly;
    const units::TimeFormat format = units::timeFormatFor(xr.size(), dates);
    xr = units::limited(units::snappedTime(xr, format), limits().xFrom, limits().xTo);
    const QTimeZone zone = base.choice.zone.isEmpty() || base.choice.zone == QLatin1String("UTC")
                               ? QTimeZone::utc()
                               : QTimeZone(base.choice.zone.toLatin1());
    for (int k = 0; k < 5; ++k) {
        Chart* c = fiveChart(k);
        c->axisRect()->setAutoMargins(QCP::msAll);
        c->xAxis->setVisible(true);
        c->yAxis->setVisible(true);
        units::setTimeAxis(c->xAxis, format,
                           k == 4 ? (dates ? base.choice.zone : QStringLiteral("t, ") + units::formatUnit(format, russian()))
                                  : QString(),
                           zone);
        units::setValueAxis(c->yAxis, fiveTitle_[k]);
        const QCPRange yr = units::limited(units::paddedRange(fiveRange_[k].lower, fiveRange_[k].upper),
                                           limits().yFrom, limits().yTo);
        c->setFixedRanges(xr.lower, xr.upper, yr.lower, yr.upper);
    }
}

void FiveGraphsView::addPoint(int k, int i)
{
    const TArray& values = FiveValues[k];
    if (fiveUnits_)
        fiveSeries(k)->addXY(fivePlace_[k].x(i), values[static_cast<std::size_t>(i)]);
    else if (fivePlace_[k].times)
        // At its own time, over the axis the index would span.
        fiveSeries(k)->addXY(fivePlace_[k].x(i) * fiveAxis_[k],
                             NormirMM(values, static_cast<std::size_t>(i), FiveMax[k], FiveMin[k]));
    else
        fiveSeries(k)->addY(NormirMM(values, static_cast<std::size_t>(i), FiveMax[k], FiveMin[k]));
}

Chart* FiveGraphsView::fiveChart(int k) const
{
    Chart* const charts[5] = {Chart4, Chart5, Chart6, Chart7, Chart8};
    return k >= 0 && k < 5 ? charts[k] : nullptr;
}

void FiveGraphsView::setReady(bool ready)
{
    gate_->setReady(ready);
}

QList<Chart*> FiveGraphsView::charts() const
{
    return {Chart4, Chart5, Chart6, Chart7, Chart8};
}

void FiveGraphsView::layOut(QSize tab, QSize)
{
    const int h = tab.height() / 5;
    const int w = tab.width() - 138;
    const int tops[5] = {-1, h, 2 * h + 1, 3 * h + 2, 4 * h + 3};
    for (int k = 0; k < 5; ++k) {
        Chart* c = fiveChart(k);
        c->setGeometry(c->x(), tops[k], w, h);
    }
}

QList<QComboBox*> FiveGraphsView::columnLists() const
{
    return {ComboBox5, ComboBox6, ComboBox7, ComboBox8, ComboBox9};
}

void FiveGraphsView::setControls(const CurveRecord& r)
{
    Smoothers.restore(r.method, r.parameters);
    UpDown4->setPosition(r.degree);
    Label19->setText(r.degreeText.isEmpty() ? QString::number(UpDown4->position()) : r.degreeText);
    const QList<QComboBox*> lists = columnLists();
    const int first = r.columns.value(0, -1);
    for (int k = 0; k < 5; ++k) {
        const int column = r.columns.value(k, first);
        lists[k]->setCurrentIndex(column < lists[k]->count() ? column : -1);
    }
}

void FiveGraphsView::construct(const CurveRecord& r)
{
    setControls(r);
    // The five graphs always animate: the animation is run to its end here,
    // step by step as its timer would. Charts beyond the columns given stay empty.
    Button9Click();
    while (animating()) {
        Timer4Timer();
        Timer5Timer();
    }
    for (int k = static_cast<int>(r.columns.size()); k < 5; ++k) {
        fiveSeries(k)->clear();
        fiveChart(k)->refresh();
    }
    if (shown_)
        shown_->columns = r.columns.mid(0, 5);
}

void FiveGraphsView::constructAnimated(const CurveRecord& r)
{
    setControls(r);
    Button9Click();
    if (!animating())
        return;
    // Charts beyond the columns given stay empty: nothing to draw there.
    for (int k = static_cast<int>(r.columns.size()); k < 5; ++k)
        TArray().swap(FiveValues[k]);
    if (shown_)
        shown_->columns = r.columns.mid(0, 5);
}

QList<CurveRecord> FiveGraphsView::records() const
{
    if (!shown_)
        return {};
    return {*shown_};
}

// ------------------------------------------------------------- Construct

void FiveGraphsView::Button9Click()
{
    ConstructionScope scope(lock_, ViewId::FiveGraphs, [this]() {
        shown_.reset();
        for (int k = 0; k < 5; ++k) {
            fiveSeries(k)->clear();
            fiveChart(k)->refresh();
        }
        t45e(nullptr);
    });
    if (!scope.acquired())
        return;
    QComboBox* const lists[5] = {ComboBox5, ComboBox6, ComboBox7, ComboBox8, ComboBox9};
    int columns[5];
    for (int k = 0; k < 5; ++k) {
        const std::optional<int> chosen =
            chosenColumn(lists[k], lang::ColumnList::FiveChart, k + 1, S.Language, window_);
        if (!chosen) {
            scope.done();
            return;
        }
        columns[k] = *chosen;
    }

    Smoothers.setEnabled(false);
    for (int k = 0; k < 5; ++k) {
        fiveSeries(k)->clear();
        fiveChart(k)->refresh();
    }

    const Smoothing smoothing = Smoothers.chosen();
    const core::Smoother& smoother = core::smoother(smoothing);
    // Read before any column: a lambda that is no number is refused at once.
    const core::SmootherSettings settings = Smoothers.settings(UpDown4->position());
    int longestColumn = 0;
    fiveLength = 0;
    QList<SmootherControls::LambdaShown> lambdas;
    fiveUnits_ = inUnits();
    for (int k = 0; k < 5; ++k) {
        fiveTitle_[k].clear();
        fiveRange_[k] = QCPRange();
    }
    for (int k = 0; k < 5; ++k) {
        S.NoNumber = false;
        S.CM(columns[k]);
        if (S.NoNumber)
            return;  // the scope brings the tab back to idle
        const int n = S.PointCount;
        TArray& values = FiveValues[k];
        int length = n;
        // A long column is smoothed aside, the window painted meanwhile.
        std::optional<double> used;
        core::SmoothingSplineChoice choice;
        construction::aside(window_, S.Language, n, [&] {
            used = S.smooth(smoothing, settings, &choice);
            if (!smoother.smooths) {
                S.graphspostr(values, S.ColumnValues, n);
            } else if (smoother.perInterval) {
                length = S.SplineCount;
                S.graphspostr(values, S.SplineValues, length);
            } else {
                S.graphspostr(values, S.LsmValues, n);
            }
            FiveMax[k] = Maxm(values, values.size());
            FiveMin[k] = Mina(values, values.size());
        });
        if (used)
            lambdas.append({QString::number(k + 1), lists[k]->itemText(columns[k]), *used, choice});
        const QString header = lists[k]->itemText(columns[k]);
        readout::SeriesUnits u{{}, readout::mappedFrom(FiveMax[k], FiveMin[k]),
                               smoother.perInterval ? double(core::kSamplesPerInterval) : 1.0, header};
        u.unit = curveUnit(header, false);
        QList<UsedLambda> usedLambda;
        if (used)
            usedLambda.append({QString(), *used});
        u.description = curveName(header, smoothingText(smoothing, settings, usedLambda, S.Language), false, false);
        // The times of this column, kept for the animation (the next column
        // read replaces the shared ones).
        fiveTimes_[k] = S.ColumnTimes;
        fivePlace_[k] = placeTimes(S, fiveUnits_, smoother.perInterval, length,
                                   fiveUnits_ && S.timeBase().isDateTime() && S.timeBase().order != io::DateOrder::TimeOnly
                                       ? S.timeBase().origin
                                       : 0.0);
        if (fivePlace_[k].times)
            fivePlace_[k].times = &fiveTimes_[k];
        fiveAxis_[k] = std::max(1, smoother.perInterval ? length : n - 1);
        if (S.ownTimeBase()) {
            u.time = fivePlace_[k].time;
            if (fivePlace_[k].times)
                u.time->scale /= fiveAxis_[k];
            else
                u.time->scale /= fivePlace_[k].divisor;  // drawn at the index
        }
        if (fiveUnits_) {
            u.y = {1, 0, 0};
            fiveRange_[k] = QCPRange(FiveMin[k], FiveMax[k]);
            fiveX_[k] = QCPRange(fivePlace_[k].x(0), fivePlace_[k].x(std::max(0, length - 1)));
            fiveTitle_[k] = curveName(header, Smoothing::None, false, true, S.Language);
            // The normalised readout reads the index as time; these points lie at their time.
            u.time = readout::AxisUnits{1, -fivePlace_[k].base, 0};
        }
        fiveSeries(k)->setUnits(u);
        if (!fiveUnits_)
            setBottomMaximum(fiveChart(k), smoother.perInterval ? length : n - 1);

        longestColumn = std::max(longestColumn, n);
        fiveLength = std::max(fiveLength, length);
    }
    if (!lambdas.isEmpty())
        Smoothers.showLambdas(lambdas, S.Language);

    applyAxes();

    // Every chart draws its own column to its end; the animation lasts as long
    // as the longest of them.
    S.PointCount = longestColumn;
    ProgressBar4->setMaximum(std::max(longestColumn, 1));
    S.PointIndex = 0;
    FiveSpline = smoother.perInterval;
    QTimer* timer = FiveSpline ? Timer5 : Timer4;
    Button10->setEnabled(true);
    Button11->setEnabled(true);
    shown_ = CurveRecord{QList<int>(std::begin(columns), std::end(columns)), smoothing, UpDown4->position(),
                         Label19->text(), Smoothers.parameters(smoothing), false};
    Animation::Trails trails;
    for (int k = 0; k < 5; ++k)
        trails.emplace_back(fiveChart(k), fiveSeries(k));
    animation_->start(scope, timer, TrackBar4,
                      [this]() { return FiveSpline ? drawSplineStep() : drawStep(); },
                      [this, timer](bool) { t45e(timer); }, std::move(trails));
}

// ------------------------------------------------------------- animation

void FiveGraphsView::Timer4Timer()
{
    if (FiveSpline) {
        Timer4->stop();
        return;
    }
    animation_->tick();
}

void FiveGraphsView::Timer5Timer()
{
    if (!FiveSpline) {
        Timer5->stop();
        return;
    }
    animation_->tick();
}

bool FiveGraphsView::drawStep()
{
    ProgressBar4->setValue(std::min(S.PointIndex, ProgressBar4->maximum()));
    Label20->setText(durationLabel(S.PointIndex, S.PointIndex, S.SamplesPerSecond));
    for (int k = 0; k < 5; ++k) {
        const TArray& values = FiveValues[k];
        if (S.PointIndex < static_cast<int>(values.size())) {
            addPoint(k, S.PointIndex);
            fiveChart(k)->refreshIncremental();
        }
    }
    const bool last = S.PointIndex >= fiveLength - 1;
    ++S.PointIndex;
    if (last)
        ProgressBar4->setValue(0);
    return last;
}

bool FiveGraphsView::drawSplineStep()
{
    ProgressBar4->setValue(std::min(S.PointIndex / core::kSamplesPerInterval, ProgressBar4->maximum()));
    Label20->setText(durationLabel(S.PointIndex, S.PointIndex, core::kSamplesPerInterval * S.SamplesPerSecond));
    // One whole interval of 50 spline points per step, the last one too.
    for (int j = 0; j < core::kSamplesPerInterval; ++j) {
        for (int k = 0; k < 5; ++k) {
            const TArray& values = FiveValues[k];
            if (S.PointIndex < static_cast<int>(values.size()))
                addPoint(k, S.PointIndex);
        }
        ++S.PointIndex;
    }
    for (int k = 0; k < 5; ++k)
        fiveChart(k)->refreshIncremental();
    const bool last = S.PointIndex >= fiveLength;
    if (last)
        ProgressBar4->setValue(0);
    return last;
}

void FiveGraphsView::t45e(QTimer* timer)
{
    if (timer)
        timer->stop();
    // The charts hold their points: the values they were drawn from go.
    for (TArray& v : FiveValues)
        TArray().swap(v);
    Button10->setEnabled(false);
    Button11->setEnabled(false);
    Smoothers.setEnabled(true);
}

// ------------------------------------------------------------- pause, abort

void FiveGraphsView::Button10Click()
{
    if (!animation_->running())
        return;
    animation_->toggle();
    Button10->setText(lang::stopCaption(S.Language, animation_->paused()));
}

void FiveGraphsView::Button11Click()
{
    animation_->abort();  // ends with t45e
    shown_.reset();
    Button10->setText(lang::stopCaption(S.Language, false));
    for (int k = 0; k < 5; ++k) {
        fiveSeries(k)->clear();
        fiveChart(k)->refresh();
        TArray().swap(FiveValues[k]);
    }
    // The aborted curves were drawn from the shared results; an animation
    // elsewhere may still read them.
    if (!lock_.busy())
        S.releaseResults();
}

// ------------------------------------------------------------- small handlers

void FiveGraphsView::RadioButton8Click()
{
    UpDown4->setEnabled(false);
    setLabelColour(Label17, kGreyText);
    setLabelColour(Label19, kGreyText);
}

void FiveGraphsView::RadioButton9Click()
{
    UpDown4->setEnabled(true);
    setLabelColour(Label17, Qt::black);
    setLabelColour(Label19, Qt::black);
}

void FiveGraphsView::RadioButton10Click()
{
    UpDown4->setEnabled(false);
    setLabelColour(Label17, kGreyText);
    setLabelColour(Label19, kGreyText);
}

void FiveGraphsView::UpDown4MouseDown()
{
    Label19->setText(QString::number(UpDown4->position()));
}
