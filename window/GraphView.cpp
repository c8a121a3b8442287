#include "window/GraphView.h"

#include "window/Controls.h"
#include "window/SharedState.h"

#include "core/column.h"
#include "core/spline.h"
#include "core/timebase.h"

#include <QAction>
#include <QLocale>
#include <QTimer>

#include <cmath>

using namespace controls;
using io::Smoothing;

namespace {

// The general floating-point form: shortest, up to 15 significant digits, the
// locale's decimal separator, no digit grouping.
QString generalFormat(double v)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', 15);
}

constexpr int kRecordLines = io::projectline::GraphRecordLines;

}  // namespace

GraphView::GraphView(QWidget* t, SharedState& state, ConstructionLock& lock, const Actions& actions,
                     QWidget* window)
    : View(ViewId::Graph, t, window), S(state), lock_(lock), actions_(actions), window_(window)
{
    ComboBox1 = combo(t, "ComboBox1", 4, 6, 129, false);

    // The smoothers for noisy columns below the first three choices.
    const int more = SmootherControls::extraHeight();
    GroupBox5 = group(t, "GroupBox5", "Smoothing", 4, 32, 129, 78 + more);
    Smoothers = SmootherControls::build(GroupBox5, ViewId::Graph);
    RadioButton3 = Smoothers.radio(Smoothing::None);
    RadioButton1 = Smoothers.radio(Smoothing::Lsm);
    RadioButton2 = Smoothers.radio(Smoothing::Spline);

    GroupBox2 = group(t, "GroupBox2", QString(), 4, 114 + more, 129, 102);
    consGraph = button(GroupBox2, "consGraph", "Construct", 6, 8, 57);
    consGraph->setEnabled(false);
    BClear = button(GroupBox2, "BClear", "Clear", 66, 8, 57);
    Button1 = button(GroupBox2, "Button1", "Abort", 6, 33, 57);
    BStartStop = button(GroupBox2, "BStartStop", "Stop", 66, 33, 57);
    CheckBox5 = check(GroupBox2, "CheckBox5", "Derivative", 6, 60, 86);
    CheckBox5->setEnabled(false);
    Label11 = label(GroupBox2, "Label11", "7", 93, 61, 12);
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setLabelColour(Label11, kGreyText);
    UpDown2 = upDown(GroupBox2, "UpDown2", 107, 56, false);
    CheckBox1 = check(GroupBox2, "CheckBox1", "Animate:", 6, 80, 100);
    TrackBar1 = trackBar(GroupBox2, "TrackBar1", 2, 102, 80, true);
    Label12 = label(GroupBox2, "Label12", "50 ms/p", 84, 106, 44);
    ProgressBar1 = progressBar(GroupBox2, "ProgressBar1", 6, 130, 117);
    bindButton(BClear, actions_.Clear);
    bindButton(Button1, actions_.Abort);
    bindButton(BStartStop, actions_.SS);

    GroupBox3 = group(t, "GroupBox3", "Graph info", 4, 220 + more, 129, 74);
    Label4 = label(GroupBox3, "Label4", "", 8, 18, 117, 30);
    Label4->setWordWrap(true);
    Label4->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label5 = label(GroupBox3, "Label5", "", 8, 50, 117);
    buildAxes(1, 4, 298 + more, window_);

    Chart1 = new Chart("Chart1", t);
    Chart1->move(139, 0);
    Chart1->setFixedRanges(0, 1, -1.01, 1.01);
    Chart1->xAxis->setTickLabels(false);
    Chart1->setGrid(QColor(144, 144, 144), true, true);
    Chart1->setGradientEnd(QColor(224, 242, 254));
    Chart1->setLegendVisible(true);
    Chart1->setLegendShadow(true);
    Chart1->set3DPercent(5);
    Chart1->setContextMenuPolicy(Qt::CustomContextMenu);
    Series1 = Chart1->addSeries("Series1", Qt::red);
    Series7 = Chart1->addSeries("Series7", QColor(255, 128, 0));
    Series2 = Chart1->addSeries("Series2", QColor(0, 128, 0));
    Series3 = Chart1->addSeries("Series3", Qt::black);
    Series4 = Chart1->addSeries("Series4", Qt::blue);
    Series5 = Chart1->addSeries("Series5", QColor(255, 0, 255));
    Chart1->setCursorsEnabled(true);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(0);
    Timer1->setTimerType(Qt::PreciseTimer);
    animation_ = new Animation(lock_, ViewId::Graph, this);

    connectHandlers();
}

void GraphView::connectHandlers()
{
    bind(consGraph, &QPushButton::clicked, this, &GraphView::consGraphClick, window_);
    bind(Timer1, &QTimer::timeout, this, &GraphView::Timer1Timer, window_);
    bind(actions_.SS, &QAction::triggered, this, &GraphView::SSActionExecute, window_);
    bind(actions_.Abort, &QAction::triggered, this, &GraphView::AbortActionExecute, window_);
    bind(actions_.Clear, &QAction::triggered, this, &GraphView::ClearActionExecute, window_);
    bind(actions_.Undo, &QAction::triggered, this, &GraphView::UndoActionExecute, window_);
    bind(actions_.Redo, &QAction::triggered, this, &GraphView::RedoActionExecute, window_);
    bind(CheckBox1, &QCheckBox::toggled, this, &GraphView::CheckBox1Click, window_);
    // No smoothing: no derivative; least squares: a degree; every other
    // smoother: a derivative, no degree.
    for (const core::Smoother& m : core::smootherList())
        onChecked(Smoothers.radio(m.method), this,
                  m.method == Smoothing::None  ? &GraphView::RadioButton3Click
                  : m.method == Smoothing::Lsm ? &GraphView::RadioButton1Click
                                               : &GraphView::RadioButton2Click,
                  window_);
    bind(UpDown2, &UpDown::mouseDown, this, &GraphView::UpDown2MouseDown, window_);
    bind(TrackBar1, &QSlider::valueChanged, this, &GraphView::TrackBar1Change, window_);
    bind(Chart1, &Chart::zoomed, this, &GraphView::Chart1Zoom, window_);
    bind(Chart1, &Chart::undoZoomed, this, &GraphView::Chart1UndoZoom, window_);
    gate_ = new ConstructGate(consGraph, lock_, [this]() { return S.GraphIndex < 6; }, this);
    connect(&lock_, &ConstructionLock::changed, this, [this]() { setRedo(redoWanted_); });
    // Savitzky-Golay's window follows the column's length until the user sets one.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this](int column) { Smoothers.proposeWindow(S.columnLength(column)); });
}

LineSeries* GraphView::graphSeries(int slot) const
{
    LineSeries* const bySlot[6] = {Series1, Series7, Series2, Series3, Series4, Series5};
    return slot >= 0 && slot < 6 ? bySlot[slot] : nullptr;
}

namespace {

// The point of a time curve nearest a time: the times of its points rise
// with their index.
int pointAtTime(const LineSeries* s, double seconds, double rate)
{
    const readout::SeriesUnits& u = s->units();
    int lo = 0, hi = s->count() - 1;
    auto at = [&](int i) { return readout::timeOf(i, u, rate, s->drawnX(i)); };
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (at(mid) < seconds)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0 && std::abs(at(lo - 1) - seconds) <= std::abs(at(lo) - seconds))
        --lo;
    return lo;
}

// The point of a time curve nearest an X of the chart.
int pointAtX(const LineSeries* s, double x)
{
    int lo = 0, hi = s->count() - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (s->drawnX(mid) < x)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0 && std::abs(s->drawnX(lo - 1) - x) <= std::abs(s->drawnX(lo) - x))
        --lo;
    return lo;
}

}  // namespace

QList<QPair<int, double>> GraphView::cursorTimes() const
{
    QList<QPair<int, double>> at;
    const std::optional<double> x = Chart1->cursorX(Chart::CursorName::A);
    if (!x)
        return at;
    const QList<CurveRecord> shown = records();
    for (int slot = 0; slot < shown.size() && slot < 6; ++slot) {
        const LineSeries* s = graphSeries(slot);
        if (!s || s->count() < 1 || shown[slot].columns.isEmpty())
            continue;
        const int i = pointAtX(s, *x);
        at << QPair<int, double>(shown[slot].columns.front(),
                                 readout::timeOf(i, s->units(), Chart1->samplesPerSecond(), s->drawnX(i)));
    }
    return at;
}

void GraphView::placeCursorAtTime(int column, double seconds)
{
    const QList<CurveRecord> shown = records();
    for (int slot = 0; slot < shown.size() && slot < 6; ++slot) {
        LineSeries* s = graphSeries(slot);
        if (!s || s->count() < 1 || shown[slot].columns.value(0, -1) != column)
            continue;
        const int i = pointAtTime(s, seconds, Chart1->samplesPerSecond());
        Chart1->placeCursor(Chart::CursorName::A, s->drawnX(i));
        Chart1->readoutAt(QPointF(Chart1->xAxis->coordToPixel(s->drawnX(i)), Chart1->yAxis->coordToPixel(s->drawnY(i))));
        return;
    }
}

void GraphView::setReady(bool ready)
{
    gate_->setReady(ready);
}

void GraphView::updateConstruct()
{
    gate_->update();
}

void GraphView::setRedo(bool wanted)
{
    // Redo is a construction from code: never while any view constructs.
    redoWanted_ = wanted;
    actions_.Redo->setEnabled(wanted && !lock_.busy());
}

Smoothing GraphView::smoothing() const
{
    return Smoothers.chosen();
}

QList<Chart*> GraphView::charts() const
{
    return {Chart1};
}

void GraphView::setLineWidth(int width)
{
    for (int i = 0; i < Chart1->seriesCount(); ++i)
        Chart1->series(i)->setLineWidth(width);
}

void GraphView::layOut(QSize tab, QSize)
{
    Chart1->setGeometry(Chart1->x(), Chart1->y(), tab.width() - 140, tab.height());
}

QList<QComboBox*> GraphView::columnLists() const
{
    return {ComboBox1};
}

double GraphView::dateOrigin() const
{
    const io::TimeBase& base = S.timeBase();
    return inUnits() && base.isDateTime() && base.order != io::DateOrder::TimeOnly ? base.origin : 0.0;
}

QString GraphView::durationLabel(double seconds, double samples, double rate) const
{
    if (!inUnits() && !S.ownTimeBase())
        return "T= " + QString::number(readout::wholeSeconds(samples, rate)) + " s.";
    return "T= " + QString::fromStdString(core::durationText(seconds)) + ".";
}

bool GraphView::russian() const
{
    return S.Language == lang::Language::Russian;
}

QString GraphView::xTitle() const
{
    return QStringLiteral("t");
}

QString GraphView::yTitle() const
{
    QStringList titles;
    for (const std::optional<Shown>& s : shown_)
        if (s && !titles.contains(s->title))
            titles << s->title;
    return titles.join(QStringLiteral("; "));
}

void GraphView::applyAxes()
{
    if (!inUnits()) {
        if (unitsShown_) {
            // Back to the design's axes.
            unitsShown_ = false;
            Chart1->setFixedRanges(0, 1, -1.01, 1.01);
            units::setPlainAxis(Chart1->xAxis, false);
            units::setPlainAxis(Chart1->yAxis, true);
            Chart1->setBottomAxisVisible(true);
        }
        return;
    }
    unitsShown_ = true;
    std::optional<QCPRange> x, y;
    for (const std::optional<Shown>& s : shown_) {
        if (!s)
            continue;
        x = x ? QCPRange(std::min(x->lower, s->x.lower), std::max(x->upper, s->x.upper)) : s->x;
        y = y ? QCPRange(std::min(y->lower, s->y.lower), std::max(y->upper, s->y.upper)) : s->y;
    }
    QCPRange xr = x ? *x : QCPRange(0, 1), yr = y ? units::paddedRange(y->lower, y->upper) : QCPRange(-1, 1);
    if (!(xr.size() > 0))
        xr = QCPRange(xr.lower, xr.lower + 1);
    const io::TimeBase& base = S.timeBase();
    const bool dates = dateOrigin() != 0;
    const units::TimeFormat format = units::timeFormatFor(xr.size(), dates);
    xr = units::limited(units::snappedTime(xr, format), limits().xFrom, limits().xTo);
    yr = units::limited(yr, limits().yFrom, limits().yTo);
    Chart1->setFixedRanges(xr.lower, xr.upper, yr.lower, yr.upper);
    const QString unit = units::formatUnit(format, russian());
    const QTimeZone zone = base.choice.zone.isEmpty() || base.choice.zone == QLatin1String("UTC")
                               ? QTimeZone::utc()
                               : QTimeZone(base.choice.zone.toLatin1());
    units::setTimeAxis(Chart1->xAxis, format, dates ? base.choice.zone : QStringLiteral("t, ") + unit, zone);
    units::setValueAxis(Chart1->yAxis, yTitle());
    Chart1->setBottomAxisVisible(true);
}

void GraphView::clearForTable()
{
    execute(actions_.Clear);
    forgetRedo();
}

void GraphView::construct(const CurveRecord& r)
{
    constructWith(r, false);
}

void GraphView::constructAnimated(const CurveRecord& r)
{
    const bool animate = CheckBox1->isChecked();
    constructWith(r, true);
    CheckBox1->setChecked(animate);  // the user's choice again, once it has started
}

int GraphView::animationSteps() const
{
    return construction::animationSteps(S.PointCount, core::smoother(animSmoothing_).perInterval);
}

void GraphView::constructWith(const CurveRecord& r, bool animated)
{
    CheckBox1->setChecked(animated);
    CheckBox5->setChecked(false);
    Smoothers.restore(r.method, r.parameters);
    if (r.method == Smoothing::Lsm) {
        UpDown2->setPosition(r.degree);
        Label11->setText(r.degreeText.isEmpty() ? QString::number(UpDown2->position()) : r.degreeText);
    }
    CheckBox5->setChecked(r.derivative && r.method != Smoothing::None);
    // The view records the curve again with the record's own degree text.
    struct NoRecordDegree {
        GraphView& g;
        ~NoRecordDegree() { g.recordDegree_.clear(); }
    } noRecordDegree{*this};
    recordDegree_ = r.degreeText;
    // An index beyond the list leaves it without a selection; the view then
    // finds no number in the column.
    const int column = r.columns.value(0, -1);
    ComboBox1->setCurrentIndex(column < ComboBox1->count() ? column : -1);
    consGraphClick();
}

QList<CurveRecord> GraphView::records() const
{
    QList<CurveRecord> shown;
    for (int k = 0; k + kRecordLines <= S.GraphHistory.size(); k += kRecordLines) {
        CurveRecord r;
        r.columns = {S.GraphHistory[k].toInt()};
        r.method = io::graphRecordSmoothing(S.GraphHistory[k + 1].toInt()).value_or(Smoothing::None);
        r.derivative = S.GraphHistory[k + 2] == QLatin1String("1");
        r.degreeText = S.GraphHistory[k + 3];
        r.degree = r.degreeText.toInt();
        r.parameters = S.Project.graphParameters.value(k / kRecordLines);
        shown << r;
    }
    return shown;
}

// ------------------------------------------------------------- Construct

void GraphView::consGraphClick()
{
    // However the construction ends early, the slot it drew into is free again.
    ConstructionScope scope(lock_, ViewId::Graph, [this]() {
        if (LineSeries* series = graphSeries(S.GraphIndex)) {
            series->clear();
            series->setTitle(" ");
            if (S.GraphIndex < 6 && shown_[static_cast<std::size_t>(S.GraphIndex)]) {
                shown_[static_cast<std::size_t>(S.GraphIndex)].reset();
                applyAxes();
            }
            Chart1->refresh();
        }
        controlsIdle();
    });
    if (!scope.acquired())
        return;
    S.NoNumber = false;
    Chart1->undoZoom();
    Timer1->setInterval(TrackBar1->value());

    actions_.Clear->setEnabled(false);
    UpDown2->setEnabled(false);
    Smoothers.setEnabled(false);
    CheckBox5->setEnabled(false);

    S.CM(ComboBox1->currentIndex());
    if (S.NoNumber)
        return;  // the scope brings the controls back
    // A long column is smoothed aside, the window painted meanwhile.
    const Smoothing method = smoothing();
    smoothingShown_.clear();
    if (core::smoother(method).smooths) {
        const core::SmootherSettings settings = Smoothers.settings(UpDown2->position());
        core::SmoothingSplineChoice choice;
        QList<UsedLambda> lambdas;
        if (const std::optional<double> used = construction::aside(
                window_, S.Language, S.PointCount, [&] { return S.smooth(method, settings, &choice); })) {
            Smoothers.showLambdas({{QString(), ComboBox1->currentText(), *used, choice}}, S.Language);
            lambdas.append({QString(), *used});
        }
        smoothingShown_ = smoothingText(method, settings, lambdas, S.Language);
    }

    ProgressBar1->setMaximum(S.PointCount);
    Label5->setText(durationLabel(S.columnDuration(), S.PointCount - 1, S.SamplesPerSecond));
    Label4->setText(ComboBox1->currentText() + " max= " + generalFormat(S.ColumnMax));

    LastColumn = ComboBox1->currentIndex();
    LastDegree = UpDown2->position();
    LastSmoothing = smoothing();
    LastDerivative = CheckBox5->isChecked();
    LastParameters = Smoothers.parameters(smoothing());

    // The record of the curve about to be shown, in its slot.
    QStringList record;
    record << QString::number(ComboBox1->currentIndex()) << QString::number(io::graphRecordCode(smoothing()))
           << (CheckBox5->isChecked() ? "1" : "0") << (recordDegree_.isEmpty() ? Label11->text() : recordDegree_);
    const int slot = S.GraphIndex;

    scope_ = &scope;
    struct Forget {
        ConstructionScope*& p;
        ~Forget() { p = nullptr; }
    } forget{scope_};
    graph();
    if (!animation_->running())
        scope.done();

    if (S.DataLoaded) {
        S.GraphHistory = S.GraphHistory.mid(0, kRecordLines * slot);
        S.GraphHistory << record;
        S.Project.graphParameters = S.Project.graphParameters.mid(0, slot);
        while (S.Project.graphParameters.size() < slot)
            S.Project.graphParameters << io::SmoothingParameters{};
        S.Project.graphParameters << LastParameters;
    }
    emit constructed();
    // Undo waits for the end of an animation, so the slot being drawn stays put.
    actions_.Undo->setEnabled(!animation_->running());
}

void GraphView::controlsIdle()
{
    actions_.Clear->setEnabled(true);
    Smoothers.setEnabled(true);
    UpDown2->setEnabled(RadioButton1->isChecked());
    CheckBox5->setEnabled(!RadioButton3->isChecked());
    CheckBox1->setEnabled(true);
}

void GraphView::graph()
{
    LineSeries* series = graphSeries(S.GraphIndex);
    const bool derivative = CheckBox5->isChecked();
    const bool units = inUnits();
    const core::Smoother& smoother = core::smoother(smoothing());
    const QString header = ComboBox1->currentText();
    // The legend says the smoothing and the derivative, normalised as in units.
    series->setTitle(curveName(header, smoothingShown_, derivative, units));

    // The curve: the shared array drawn from, the scale each value was
    // divided by (normalised), and the number of points.
    const TArray* from = nullptr;
    double largest = 0;
    int n = 0;
    if (smoother.perInterval) {
        from = derivative ? &S.SplineDerivs : &S.SplineValues;
        largest = derivative ? S.SplineDerivsMax : S.SplineValuesMax;
        n = S.PointCount > 1 ? S.SplineCount : 0;
    } else {
        // Least squares and the smoothers for noisy columns: a value per sample.
        const bool smooths = smoother.smooths;
        from = !smooths ? &S.ColumnValues : derivative ? &S.LsmDerivs : &S.LsmValues;
        largest = !smooths ? S.ColumnMax : derivative ? S.LsmDerivsMax : S.LsmValuesMax;
        n = S.PointCount;
    }
    const TimePlacement place =
        placeTimes(S, units, smoother.perInterval, smoother.perInterval ? S.SplineCount : S.PointCount, dateOrigin());
    const ValueScale scale = valueScale(units, largest, derivative && smoother.smooths, S.perSecond());
    {
        // The readout gives the column's units (derivatives per second) and
        // says what the curve is.
        readout::SeriesUnits u{{}, scale.readout, smoother.perInterval ? double(core::kSamplesPerInterval) : 1.0};
        // A run drawn earlier reads out its times so drawn.
        if (units || S.ownTimeBase() || S.ColumnOffset != 0)
            u.time = place.time;
        u.unit = curveUnit(header, derivative);
        u.description = curveName(header, smoothingShown_, derivative, false);
        series->setUnits(u);
    }
    if (units) {
        // The ranges of the curve in units, for the axes.
        Shown shown;
        double lo = 0, hi = 0;
        const int available = std::min(n, static_cast<int>(from->size()));
        for (int k = 0; k < available; ++k) {
            const double v = Normir(*from, static_cast<std::size_t>(k), scale.drawnAs);
            lo = k == 0 ? v : std::min(lo, v);
            hi = k == 0 ? v : std::max(hi, v);
        }
        shown.x = QCPRange(place.x(0), place.x(std::max(0, n - 1)));
        shown.y = QCPRange(lo, hi);
        shown.title = curveName(header, core::Method::None, derivative, true, S.Language);
        shown_[static_cast<std::size_t>(S.GraphIndex)] = shown;
        applyAxes();
    }

    if (CheckBox1->isChecked()) {
        S.PointIndex = 0;
        animSmoothing_ = smoothing();
        animDerivative_ = derivative;
        animPlace_ = place;
        animScale_ = scale;
        actions_.Undo->setEnabled(false);
        CheckBox1->setEnabled(false);
        actions_.SS->setEnabled(true);
        actions_.Abort->setEnabled(true);
        if (core::smoother(animSmoothing_).perInterval)
            S.PointCount = S.SplineCount;
        animation_->start(*scope_, Timer1, TrackBar1, [this]() { return drawStep(); },
                          [this](bool completed) { animationEnded(completed); }, {{Chart1, series}});
        return;
    }

    // At once: the same points as the animation would add, in one go. Evenly
    // spaced from 0, sample k lies at X = k / divisor and its Y is the shared
    // array's value scaled as Normir does, so the series draws from that
    // array without a copy until the next construction changes it (the
    // series then keeps its own); points at their own times (or offset in
    // units) are given with their X.
    const double divisor = place.divisor;
    if (!place.evenFromZero()) {
        const TArray& a = *from;
        const double drawnAs = scale.drawnAs;
        series->addReady(LineSeries::ready(LineSeries::Order::SortedByX, n, [&](int k) {
            return std::pair{place.x(k), Normir(a, static_cast<std::size_t>(k), drawnAs)};
        }));
    } else if (n > static_cast<int>(from->size())) {
        // Samples beyond the array are 0, as Normir gives them.
        const TArray& a = *from;
        series->addReady(LineSeries::readyEven(n, divisor, [&](int k) { return Normir(a, static_cast<std::size_t>(k), scale.drawnAs); }));
    } else if (n > 0) {
        const double* y = from->data();
        series->lendEven(y, n, scale.drawnAs, divisor);
        if (series->borrowing())
            S.lend(series, [series, y] { series->keepOwnCopy(y); });
    }
    Chart1->refresh();

    ++S.GraphIndex;
    if (S.GraphIndex > 5)
        setRedo(false);
    controlsIdle();
}

void GraphView::postroenie(const TArray& mass, double obmax, int i, int n)
{
    // A single value has no time span; it stands at the start.
    (void)n;
    graphSeries(S.GraphIndex)->addXY(animPlace_.x(i), Normir(mass, static_cast<std::size_t>(i), obmax));
}

// ------------------------------------------------------------- animation

void GraphView::Timer1Timer()
{
    if (!animation_->running()) {
        Timer1->stop();
        return;
    }
    animation_->tick();
}

bool GraphView::drawStep()
{
    bool finished = false;
    const core::Smoother& smoother = core::smoother(animSmoothing_);
    // The time of the point reached, on the curve's own time base.
    const double elapsed = animPlace_.time.toUnits(animPlace_.x(S.PointIndex)) - animPlace_.time.toUnits(animPlace_.x(0));
    if (smoother.perInterval) {
        // One knot interval per step, all 50 of its samples, so the animated
        // curve ends with the same points as the curve drawn at once.
        Label5->setText(durationLabel(elapsed, S.PointIndex, core::kSamplesPerInterval * S.SamplesPerSecond));
        const TArray& curve = animDerivative_ ? S.SplineDerivs : S.SplineValues;
        LineSeries* series = graphSeries(S.GraphIndex);
        for (int j = 0; j < core::kSamplesPerInterval && S.PointIndex < S.PointCount; ++j) {
            series->addXY(animPlace_.x(S.PointIndex), Normir(curve, static_cast<std::size_t>(S.PointIndex), animScale_.drawnAs));
            ++S.PointIndex;
        }
        finished = S.PointIndex >= S.PointCount;
    } else {
        Label5->setText(durationLabel(elapsed, S.PointIndex, S.SamplesPerSecond));
        const double scale = animScale_.drawnAs;
        if (!smoother.smooths)
            postroenie(S.ColumnValues, scale, S.PointIndex, S.PointCount);
        else if (animDerivative_)
            postroenie(S.LsmDerivs, scale, S.PointIndex, S.PointCount);
        else
            postroenie(S.LsmValues, scale, S.PointIndex, S.PointCount);
        finished = S.PointIndex >= S.PointCount - 1;
    }
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    Chart1->refreshIncremental();
    if (!smoother.perInterval)
        ++S.PointIndex;
    return finished;
}

void GraphView::animationEnded(bool completed)
{
    if (completed) {
        ++S.GraphIndex;
        timerend();
    } else {
        abortSteps();
    }
}

void GraphView::timerend()
{
    Timer1->stop();
    ProgressBar1->setValue(0);
    controlsIdle();
    actions_.SS->setEnabled(false);
    actions_.Abort->setEnabled(false);
    setRedo(S.GraphIndex != 6);
    actions_.Undo->setEnabled(S.GraphIndex > 0);
}

void GraphView::SSActionExecute()
{
    animation_->toggle();
    actions_.SS->setText(lang::stopCaption(S.Language, animation_->paused()));
}

void GraphView::AbortActionExecute()
{
    if (animation_->running())
        animation_->abort();  // ends with abortSteps()
    else
        abortSteps();
}

void GraphView::abortSteps()
{
    timerend();
    Label4->clear();
    Label5->clear();
    if (LineSeries* series = graphSeries(S.GraphIndex)) {
        series->clear();
        series->setTitle(" ");
        shown_[static_cast<std::size_t>(S.GraphIndex)].reset();
        applyAxes();
    }
    Chart1->refresh();
    // Only this view's animation read the results (the lock is still its).
    if (!lock_.busy() || lock_.owner() == ViewId::Graph)
        S.releaseResults();
    // The project records the curves shown.
    S.GraphHistory = S.GraphHistory.mid(0, kRecordLines * S.GraphIndex);
    emit aborted();
    actions_.SS->setText(lang::stopCaption(S.Language, false));
    if (S.GraphIndex == 0) {
        actions_.Clear->setEnabled(false);
        actions_.Undo->setEnabled(false);
    } else {
        actions_.Undo->setEnabled(true);
    }
}

// ------------------------------------------------------------- small handlers

void GraphView::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        GroupBox2->resize(GroupBox2->width(), 149);
        GroupBox3->move(GroupBox3->x(), GroupBox3->y() + 48);
    } else {
        GroupBox2->resize(GroupBox2->width(), 102);
        GroupBox3->move(GroupBox3->x(), GroupBox3->y() - 48);
    }
    axesControls().moveTo(GroupBox3->y() + GroupBox3->height() + 4);
}

void GraphView::RadioButton1Click()
{
    CheckBox5->setEnabled(true);
    UpDown2->setEnabled(true);
    setLabelColour(Label11, Qt::black);
}

void GraphView::RadioButton2Click()
{
    CheckBox5->setEnabled(true);
    UpDown2->setEnabled(false);
    setLabelColour(Label11, kGreyText);
}

void GraphView::RadioButton3Click()
{
    CheckBox5->setEnabled(false);
    CheckBox5->setChecked(false);
    UpDown2->setEnabled(false);
    setLabelColour(Label11, kGreyText);
}

void GraphView::UpDown2MouseDown()
{
    Label11->setText(QString::number(UpDown2->position()));
}

void GraphView::TrackBar1Change()
{
    Timer1->setInterval(TrackBar1->value());
    Label12->setText(QString::number(TrackBar1->value()) + " ms/p");
}

void GraphView::Chart1Zoom()
{
    // Normalised time has no numbers to keep; time in units keeps its ticks.
    if (!inUnits())
        Chart1->setBottomAxisVisible(false);
}

void GraphView::Chart1UndoZoom()
{
    Chart1->setBottomAxisVisible(true);
}

// ------------------------------------------------------------- Clear, Undo, Redo

void GraphView::ClearActionExecute()
{
    for (int slot = S.GraphIndex - 1; slot >= 0; --slot) {
        graphSeries(slot)->clear();
        graphSeries(slot)->setTitle(" ");
    }
    S.GraphIndex = 0;
    shown_.fill(std::nullopt);
    applyAxes();
    Chart1->refresh();
    // An animation elsewhere may still read the results.
    if (!lock_.busy())
        S.releaseResults();
    updateConstruct();
    actions_.Clear->setEnabled(false);
    S.GraphHistory.clear();
    Label4->clear();
    Label5->clear();
    emit cleared();
    actions_.Undo->setEnabled(false);
    setRedo(false);
}

void GraphView::UndoActionExecute()
{
    if (S.GraphIndex <= 0 || animation_->running())
        return;
    --S.GraphIndex;
    graphSeries(S.GraphIndex)->clear();
    graphSeries(S.GraphIndex)->setTitle(" ");
    shown_[static_cast<std::size_t>(S.GraphIndex)].reset();
    applyAxes();
    Chart1->refresh();
    // Redo smooths again; an animation elsewhere may still read the results.
    if (!lock_.busy())
        S.releaseResults();
    // The project records the curves shown.
    S.GraphHistory = S.GraphHistory.mid(0, kRecordLines * S.GraphIndex);
    updateConstruct();
    if (S.GraphIndex == 0) {
        actions_.Undo->setEnabled(false);
        actions_.Clear->setEnabled(false);
    }
    setRedo(true);
}

void GraphView::RedoActionExecute()
{
    if (S.GraphIndex >= 6 || lock_.busy())
        return;
    CheckBox1->setChecked(false);
    Smoothers.restore(LastSmoothing, LastParameters);
    CheckBox5->setChecked(LastDerivative);
    ComboBox1->setCurrentIndex(LastColumn);
    UpDown2->setPosition(LastDegree);
    // The degree shown is the one drawn with and recorded for the project.
    UpDown2MouseDown();
    consGraphClick();
    setRedo(false);
}
