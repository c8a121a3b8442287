#include "window/PhaseViews.h"

#include "window/ControlColumn.h"

#include "window/Controls.h"
#include "window/SharedState.h"
#include "window/TimePlacement.h"

#include "core/spline.h"
#include "core/timebase.h"
#include "io/project.h"

#include <QTimer>

#include <algorithm>

using namespace controls;
using io::Smoothing;

namespace {

// The points (values[k] / |xScale|, derivs[k] / |yScale|), k = 0..count-1,
// made ready for a portrait (no arrays of x and y beside them; any thread).
LineSeries::Ready portraitPoints(const TArray& xs, double xScale, const TArray& ys, double yScale, int count)
{
    return LineSeries::ready(LineSeries::Order::Insertion, count, [&](int k) {
        return std::pair{Normir(xs, static_cast<std::size_t>(k), xScale), Normir(ys, static_cast<std::size_t>(k), yScale)};
    });
}

// A portrait chart: fixed axes -1.01..1.01 crossing at the origin, no tick
// labels, a dashed grid, the legend at the top centre (hidden until asked for).
Chart* portraitChart(const char* name, QWidget* tab)
{
    auto* chart = new Chart(name, tab);
    chart->move(139, 0);
    chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    chart->xAxis->setTickLabels(false);
    chart->yAxis->setTickLabels(false);
    chart->setGrid(QColor(144, 144, 144), true, false);
    chart->setAxesThroughOrigin(true);
    chart->setGradientEnd(designColour(16577246));
    chart->setLegendSwatches(false);
    chart->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignHCenter);
    chart->setLegendVisible(false);
    return chart;
}

// The drawn range of values[k] / |scale|, k < count.
QCPRange drawnRange(const TArray& values, double scale, int count)
{
    double lo = 0, hi = 0;
    const int n = std::min(count, static_cast<int>(values.size()));
    for (int k = 0; k < n; ++k) {
        const double v = Normir(values, static_cast<std::size_t>(k), scale);
        lo = k == 0 ? v : std::min(lo, v);
        hi = k == 0 ? v : std::max(hi, v);
    }
    return QCPRange(lo, hi);
}

// A portrait's axes: the design's (through the origin, -1.01 .. 1.01, no
// numbers) or in units over the ranges drawn, with the typed limits.
void portraitAxes(Chart* chart, bool inUnits, bool& unitsShown, const QCPRange& x, const QCPRange& y,
                  const QString& xTitle, const QString& yTitle, const units::Limits& limits)
{
    if (!inUnits) {
        if (unitsShown) {
            unitsShown = false;
            chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
            units::setPlainAxis(chart->xAxis, false);
            units::setPlainAxis(chart->yAxis, false);
            chart->setAxesThroughOrigin(true);
        }
        return;
    }
    unitsShown = true;
    chart->setAxesThroughOrigin(false);
    units::setValueAxis(chart->xAxis, xTitle);
    units::setValueAxis(chart->yAxis, yTitle);
    const QCPRange xr = units::limited(units::paddedRange(x.lower, x.upper), limits.xFrom, limits.xTo);
    const QCPRange yr = units::limited(units::paddedRange(y.lower, y.upper), limits.yFrom, limits.yTo);
    chart->setFixedRanges(xr.lower, xr.upper, yr.lower, yr.upper);
    chart->setBottomAxisVisible(true);
    chart->setLeftAxisVisible(true);
}

QTimer* makeTimer(QObject* owner, const char* name, int interval)
{
    auto* t = new QTimer(owner);
    t->setObjectName(name);
    t->setInterval(interval);
    t->setTimerType(Qt::PreciseTimer);
    return t;
}

}  // namespace

// ==================================================== phase portrait

PhaseView::PhaseView(QWidget* t, SharedState& state, ConstructionLock& lock, QWidget* window)
    : View(ViewId::Phase, t, window), S(state), lock_(lock), window_(window)
{
    ComboBox2 = combo(t, "ComboBox2", 4, 6, 129, true);
    // The smoothers for noisy columns below the first two choices.
    const int more = SmootherControls::extraHeight();
    GroupBox6 = group(t, "GroupBox6", "Smoothing", 4, 32, 129, 60 + more);
    Smoothers = SmootherControls::build(GroupBox6, ViewId::Phase);
    RadioButton4 = Smoothers.radio(Smoothing::Lsm);
    RadioButton5 = Smoothers.radio(Smoothing::Spline);

    GroupBox1 = group(t, "GroupBox1", QString(), 4, 96 + more, 129, 94);
    Button5 = button(GroupBox1, "Button5", "Construct", 6, 8, 117);
    Button5->setEnabled(false);
    Button4 = button(GroupBox1, "Button4", "Abort", 6, 33, 57);
    Button4->setEnabled(false);
    Button3 = button(GroupBox1, "Button3", "Stop", 66, 33, 57);
    Button3->setEnabled(false);
    Label3 = label(GroupBox1, "Label3", "LSM degree", 6, 59, 80);
    Label13 = label(GroupBox1, "Label13", "7", 88, 59, 16);
    Label13->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    UpDown3 = upDown(GroupBox1, "UpDown3", 107, 54, true);
    CheckBox2 = check(GroupBox1, "CheckBox2", "Animate:", 6, 76, 100);
    TrackBar2 = trackBar(GroupBox1, "TrackBar2", 2, 94, 80, false);
    Label14 = label(GroupBox1, "Label14", "50 ms/p", 84, 98, 44);
    ProgressBar2 = progressBar(GroupBox1, "ProgressBar2", 6, 122, 117);

    Chart2 = portraitChart("Chart2", t);
    Series6 = Chart2->addSeries("Series6", designColour(64), LineSeries::Order::Insertion);
    Label1 = label(Chart2, "Label1", "", 0, 4, 200);
    Label2 = label(Chart2, "Label2", "", 4, 0, 200);
    for (QLabel* l : {Label1, Label2}) {
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont lf = l->font();
        lf.setBold(true);
        l->setFont(lf);
    }
    Timer2 = makeTimer(this, "Timer2", 1000);
    animation_ = new Animation(lock_, ViewId::Phase, this);
    buildAxes(2, 4, 194 + more, window_);
    Time = new PortraitTime(t, 2, 4, 194 + more + AxesControls::kHeight + 4, Chart2, Series6,
                            QStringLiteral("phase-time"), this);
    Section = new PortraitSection(t, 2, 4, 194 + more + AxesControls::kHeight + 4 + PortraitTime::kHeight + 4, Time,
                                  Series6, [this](int p) { return pointTime(p); }, window_, this);
    connect(Section, &PortraitSection::layoutChanged, this, [this] { layOut(tabSize_, windowSize_); });
    Time->setTimeOf([this](int p) { return pointTime(p); });
    // A click on the portrait moves the Graph tab's cursor to that sample.
    connect(Time, &PortraitTime::pointPicked, this, [this](int p) {
        if (drawnColumn_ >= 0 && p < drawnCount_)
            emit timePicked(drawnColumn_, pointTime(p));
    });

    bind(Button5, &QPushButton::clicked, this, &PhaseView::Button5Click, window_);
    bind(Timer2, &QTimer::timeout, this, &PhaseView::Timer2Timer, window_);
    bind(Button3, &QPushButton::clicked, this, &PhaseView::Button3Click, window_);
    bind(Button4, &QPushButton::clicked, this, &PhaseView::Button4Click, window_);
    bind(CheckBox2, &QCheckBox::toggled, this, &PhaseView::CheckBox2Click, window_);
    // Least squares: a degree; every other smoother: none.
    for (const core::Smoother& m : core::smootherList())
        if (QRadioButton* r = Smoothers.radio(m.method))
            onChecked(r, this, m.method == Smoothing::Lsm ? &PhaseView::RadioButton4Click : &PhaseView::RadioButton5Click,
                      window_);
    bind(UpDown3, &UpDown::mouseDown, this, &PhaseView::UpDown3MouseDown, window_);
    bind(TrackBar2, &QSlider::valueChanged, this, &PhaseView::TrackBar2Change, window_);
    bind(Chart2, &Chart::zoomed, this, &PhaseView::Chart2Zoom, window_);
    bind(Chart2, &Chart::undoZoomed, this, &PhaseView::Chart2UndoZoom, window_);
    gate_ = new ConstructGate(Button5, lock_, {}, this);
    // Savitzky-Golay's window follows the column's length until the user sets one.
    connect(ComboBox2, &QComboBox::currentIndexChanged, this,
            [this](int column) { Smoothers.proposeWindow(S.columnLength(column)); });
    Column = new ControlColumn(t, 139);
}

void PhaseView::setReady(bool ready)
{
    gate_->setReady(ready);
}

namespace {
void layOutPortrait(QSize tab, Chart* chart, ControlColumn* column, PortraitSection* section);
}  // namespace

void PhaseView::layOut(QSize tab, QSize window)
{
    Label1->move(window.width() / 2 - 60, Label1->y());
    Label2->move(Label2->x(), window.height() / 2 - 60);
    tabSize_ = tab;
    windowSize_ = window;
    layOutPortrait(tab, Chart2, Column, Section);
}

namespace {

// A portrait's tab: the chart right of the column of controls, and a
// section's own chart below it when one is shown.
void layOutPortrait(QSize tab, Chart* chart, ControlColumn* column, PortraitSection* section)
{
    const int below = section && section->shown() ? tab.height() / 3 : 0;
    chart->setGeometry(chart->x(), chart->y(), tab.width() - 139, tab.height() - below);
    if (column)
        column->layOut(tab);
    if (section) {
        section->chart->setGeometry(chart->x(), tab.height() - below, tab.width() - 139, below);
        section->chart->setVisible(below > 0);
    }
}

// A column index into a list: beyond it, no selection (the view then finds
// no number in the column).
void selectColumn(QComboBox* list, int column)
{
    list->setCurrentIndex(column < list->count() ? column : -1);
}

// The degree label of a record: its own text, else the up-down's position.
QString degreeLabel(const CurveRecord& r, const UpDown* upDown)
{
    return r.degreeText.isEmpty() ? QString::number(upDown->position()) : r.degreeText;
}

CurveRecord portraitRecord(QList<int> columns, int smoothing, int degree, const io::SmoothingParameters& p)
{
    CurveRecord r;
    r.columns = std::move(columns);
    r.method = io::portraitRecordSmoothing(smoothing).value_or(Smoothing::Lsm);
    r.degree = degree;
    r.degreeText = QString::number(degree);
    r.parameters = p;
    return r;
}

}  // namespace

void PhaseView::construct(const CurveRecord& r)
{
    constructWith(r, false);
}

void PhaseView::constructAnimated(const CurveRecord& r)
{
    const bool animate = CheckBox2->isChecked();
    constructWith(r, true);
    CheckBox2->setChecked(animate);  // the user's choice again, once it has started
}

int PhaseView::animationSteps() const
{
    return construction::animationSteps(S.PointCount, animSpline_);
}

void PhaseView::constructWith(const CurveRecord& r, bool animated)
{
    CheckBox2->setChecked(animated);
    selectColumn(ComboBox2, r.columns.value(0, -1));
    Smoothers.restore(r.method, r.parameters);
    if (r.method == Smoothing::Lsm)
        UpDown3->setPosition(r.degree);
    // The degree recorded again is the record's.
    Label13->setText(degreeLabel(r, UpDown3));
    Button5Click();
}

void PhaseView::rebuild(const QList<CurveRecord>& records)
{
    if (records.isEmpty())
        ComboBox2->setCurrentIndex(ComboBox2->count() > 1 ? 1 : -1);
    View::rebuild(records);
}

QList<CurveRecord> PhaseView::records() const
{
    const io::ProjectState& p = S.Project;
    if (!p.phaseBuilt)
        return {};
    return {portraitRecord({p.phaseColumn}, p.phaseSmoothing, p.phaseDegree, p.phaseParameters)};
}

void PhaseView::clearCaptions()
{
    Label1->clear();
    Label2->clear();
}

void PhaseView::clearPortrait()
{
    Series6->clear();  // first: the arrays it draws from are not copied to be let go
    Time->cleared();
    drawnColumn_ = -1;
    drawnCount_ = 0;
    Section->update();
    if (!lock_.busy())
        S.releaseResults();  // no construction reads them any more
    Series6->setTitle(" ");
    clearCaptions();
    shownX_ = shownY_ = QCPRange(-1, 1);
    titles_ = {};
    applyAxes();
    Chart2->refresh();
}

void PhaseView::applyAxes()
{
    portraitAxes(Chart2, inUnits(), unitsShown_, shownX_, shownY_, titles_.first, titles_.second, limits());
}

bool PhaseView::russian() const
{
    return S.Language == lang::Language::Russian;
}

void PhaseView::controlsIdle()
{
    Button3->setEnabled(false);
    Button4->setEnabled(false);
    UpDown3->setEnabled(RadioButton4->isChecked());
    ProgressBar2->setValue(0);
    CheckBox2->setEnabled(true);
    Smoothers.setEnabled(true);
}

void PhaseView::Button5Click()
{
    ConstructionScope scope(lock_, ViewId::Phase, [this]() {
        Series6->clear();
        Time->cleared();
        Series6->setTitle(" ");
        Chart2->refresh();
        controlsIdle();
    });
    if (!scope.acquired())
        return;
    const std::optional<int> chosen = chosenColumn(ComboBox2, lang::ColumnList::Phase, 0, S.Language, window_);
    if (!chosen) {
        scope.done();
        return;
    }
    const int column = *chosen;

    Chart2->undoZoom();
    Timer2->setInterval(TrackBar2->value());

    // The portrait may draw from the smoothing's arrays: reading the column
    // leaves its loan, and it is let go before the smoothing replaces them
    // (not copied only to be replaced); a column without a number keeps it.
    S.NoNumber = false;
    S.CM(column, Series6);
    if (S.NoNumber) {
        scope.done();
        return;
    }
    if (Series6->borrowing())
        Series6->clear();
    const int n = S.PointCount;

    Smoothers.setEnabled(false);
    const Smoothing smoothing = Smoothers.chosen();
    // The spline's curve lies at 50 samples per interval; every other
    // smoother gives a value per sample, as least squares does.
    const bool spline = core::smoother(smoothing).perInterval;
    const core::SmootherSettings settings = Smoothers.settings(UpDown3->position());
    // A long column is smoothed aside, the window painted meanwhile.
    core::SmoothingSplineChoice choice;
    QList<UsedLambda> lambdas;
    if (const std::optional<double> used =
            construction::aside(window_, S.Language, n, [&] { return S.smooth(smoothing, settings, &choice); })) {
        Smoothers.showLambdas({{QString(), ComboBox2->itemText(column), *used, choice}}, S.Language);
        lambdas.append({QString(), *used});
    }
    const QString smoothingSaid = smoothingText(smoothing, settings, lambdas, S.Language);
    const TArray& values = spline ? S.SplineValues : S.LsmValues;
    const int count = spline ? S.SplineCount : n;
    animSpline_ = spline;
    // Normalised: each divided by its largest magnitude; in units the values
    // as they are against the derivative per second.
    const bool units = inUnits();
    const ValueScale xScale = valueScale(units, spline ? S.SplineValuesMax : S.LsmValuesMax, false, S.perSecond());
    const ValueScale yScale = valueScale(units, spline ? S.SplineDerivsMax : S.LsmDerivsMax, true, S.perSecond());
    animXScale_ = xScale.drawnAs;
    animYScale_ = yScale.drawnAs;
    const QString title = ComboBox2->itemText(column);
    {
        readout::SeriesUnits u{xScale.readout, yScale.readout};
        u.xUnit = curveUnit(title, false);
        u.unit = curveUnit(title, true);
        u.description = curveName(title, smoothingSaid, false, false);
        Series6->setUnits(u);
    }

    ProgressBar2->setMaximum(std::max(count, 1));

    Series6->clear();
    Time->cleared();
    // The legend names the smoothing, as the readout does.
    Series6->setTitle(curveName(title, smoothingSaid, false, false));
    if (units) {
        // The axes say what the captions would.
        clearCaptions();
        titles_ = {curveName(title, Smoothing::None, false, true, S.Language),
                   curveName(title, Smoothing::None, true, true, S.Language)};
        shownX_ = drawnRange(values, animXScale_, count);
        shownY_ = drawnRange(spline ? S.SplineDerivs : S.LsmDerivs, animYScale_, count);
    } else {
        Label1->setText("d(" + title + ")");
        Label2->setText(title);
    }
    applyAxes();

    if (CheckBox2->isChecked()) {
        S.PointIndex = 0;
        UpDown3->setEnabled(false);
        CheckBox2->setEnabled(false);
        Button3->setEnabled(true);
        Button4->setEnabled(true);
        if (spline)
            S.PointCount = S.SplineCount;
        animation_->start(scope, Timer2, TrackBar2, [this]() { return drawStep(); },
                          [this](bool) { ended(); }, {{Chart2, Series6}});
        {
            // With a time cue the cues draw the animation (its trail).
            const TArray& derivs = spline ? S.SplineDerivs : S.LsmDerivs;
            const int n = std::min({count, static_cast<int>(values.size()), static_cast<int>(derivs.size())});
            QVector<double> xs(n), ys(n);
            for (int k = 0; k < n; ++k) {
                xs[k] = Normir(values, static_cast<std::size_t>(k), animXScale_);
                ys[k] = Normir(derivs, static_cast<std::size_t>(k), animYScale_);
            }
            Time->animationStarted(std::move(xs), std::move(ys), spline ? core::kSamplesPerInterval : 1);
        }
    } else {
        // Drawn from the smoothing's arrays themselves until they change.
        const TArray& derivs = spline ? S.SplineDerivs : S.LsmDerivs;
        const int drawn = std::min({count, static_cast<int>(values.size()), static_cast<int>(derivs.size())});
        Series6->lendPairs(values.data(), animXScale_, derivs.data(), animYScale_, drawn);
        if (Series6->borrowing())
            S.lend(Series6, [series = Series6, xs = values.data()] { series->keepOwnCopy(xs); });
        S.PointIndex = count;
        RadioButton4->setEnabled(true);
        RadioButton5->setEnabled(true);
        Smoothers.setEnabled(true);
        timeDrawn();
        scope.done();
    }
    Chart2->refresh();

    io::ProjectState& p = S.Project;
    p.phaseBuilt = true;
    p.phaseColumn = column;
    p.phaseSmoothing = io::portraitRecordCode(smoothing);
    p.phaseParameters = Smoothers.parameters(smoothing);
    p.phaseDegree = Label13->text().toInt();
    emit constructed();
}

void PhaseView::Timer2Timer()
{
    if (!animation_->running()) {
        Timer2->stop();
        return;
    }
    animation_->tick();
}

bool PhaseView::drawStep()
{
    const TArray& values = animSpline_ ? S.SplineValues : S.LsmValues;
    const TArray& derivs = animSpline_ ? S.SplineDerivs : S.LsmDerivs;
    auto add = [&](int k) {
        Series6->addXY(Normir(values, static_cast<std::size_t>(k), animXScale_),
                       Normir(derivs, static_cast<std::size_t>(k), animYScale_));
    };
    bool finished = false;
    if (animSpline_) {
        // One sample interval per step, all 50 of its points, so the animated
        // portrait ends with the same points as the one drawn at once.
        for (int j = 0; j < core::kSamplesPerInterval && S.PointIndex < S.PointCount; ++j)
            add(S.PointIndex++);
        finished = S.PointIndex >= S.PointCount;
    } else {
        add(S.PointIndex);
        finished = S.PointIndex >= S.PointCount - 1;
    }
    ProgressBar2->setValue(std::min(S.PointIndex, ProgressBar2->maximum()));
    Time->animationStep(Series6->count());
    Chart2->refreshIncremental();
    if (!animSpline_)
        ++S.PointIndex;
    return finished;
}

double PhaseView::pointTime(int p) const
{
    const std::size_t k = static_cast<std::size_t>(std::max(p, 0));
    if (animSpline_)
        return drawnTimes_.empty() ? static_cast<double>(k + 1) / (core::kSamplesPerInterval * drawnRate_)
                                   : core::splineSampleAbscissa(drawnTimes_, k);
    return drawnTimes_.empty() ? static_cast<double>(k) / drawnRate_ : drawnTimes_[std::min(k, drawnTimes_.size() - 1)];
}

int PhaseView::pointAt(double seconds) const
{
    return core::nearestSample(drawnCount_, [this](int k) { return pointTime(k); }, seconds);
}

void PhaseView::showGraphCursor(const QList<QPair<int, double>>& columnTimes)
{
    std::optional<int> point;
    if (drawnColumn_ >= 0 && drawnCount_ > 0 && !animation_->running())
        for (const auto& [column, seconds] : columnTimes)
            if (column == drawnColumn_ && !point)
                point = pointAt(seconds);
    Time->markPoint(point);
}

void PhaseView::timeDrawn()
{
    drawnColumn_ = ComboBox2->currentIndex();
    drawnTimes_ = S.ColumnTimes;
    drawnRate_ = S.ColumnRate > 0 ? S.ColumnRate : 1.0;
    drawnCount_ = Series6->count();
    Time->drawn(QString::fromStdString(core::durationText(0)),
                QString::fromStdString(core::durationText(S.columnDuration())),
                animSpline_ ? core::kSamplesPerInterval : 1);
    Section->update();
}

void PhaseView::ended()
{
    Timer2->stop();
    timeDrawn();
    Button3->setEnabled(false);
    Button4->setEnabled(false);
    UpDown3->setEnabled(true);
    ProgressBar2->setValue(0);
    CheckBox2->setEnabled(true);
    Smoothers.setEnabled(true);
}

void PhaseView::Button3Click()
{
    if (!animation_->running())
        return;
    animation_->toggle();
    Button3->setText(lang::stopCaption(S.Language, animation_->paused()));
}

void PhaseView::Button4Click()
{
    animation_->abort();
    Timer2->stop();
    clearPortrait();
    Button3->setText(lang::stopCaption(S.Language, false));
    ended();
}

void PhaseView::CheckBox2Click()
{
    GroupBox1->resize(GroupBox1->width(), CheckBox2->isChecked() ? 142 : 94);
    axesControls().moveTo(GroupBox1->y() + GroupBox1->height() + 4);
}

void PhaseView::RadioButton4Click()
{
    setLabelColour(Label3, Qt::black);
    setLabelColour(Label13, Qt::black);
    UpDown3->setEnabled(true);
}

void PhaseView::RadioButton5Click()
{
    setLabelColour(Label3, kGreyText);
    setLabelColour(Label13, kGreyText);
    UpDown3->setEnabled(false);
}

void PhaseView::UpDown3MouseDown()
{
    Label13->setText(QString::number(UpDown3->position()));
}

void PhaseView::TrackBar2Change()
{
    Timer2->setInterval(TrackBar2->value());
    Label14->setText(QString::number(TrackBar2->value()) + " ms/p");
}

void PhaseView::Chart2Zoom()
{
    if (inUnits())
        return;  // the numbers follow the zoom
    Chart2->setBottomAxisVisible(false);
    Chart2->setLeftAxisVisible(false);
    Label1->hide();
    Label2->hide();
}

void PhaseView::Chart2UndoZoom()
{
    Chart2->setBottomAxisVisible(true);
    Chart2->setLeftAxisVisible(true);
    Label1->show();
    Label2->show();
}

// ============================================== pseudo-phase portrait

PseudoPhaseView::PseudoPhaseView(QWidget* t, SharedState& state, ConstructionLock& lock, QWidget* window)
    : View(ViewId::PseudoPhase, t, window), S(state), lock_(lock), window_(window)
{
    Label9 = label(t, "Label9", "X - ", 4, 9, 20);
    ComboBox3 = combo(t, "ComboBox3", 26, 6, 107, true);
    Label10 = label(t, "Label10", "Y - ", 4, 35, 20);
    ComboBox4 = combo(t, "ComboBox4", 26, 32, 107, true);
    // The lambdas of X and Y each on a line.
    const int more = SmootherControls::extraHeight(ViewId::PseudoPhase);
    GroupBox7 = group(t, "GroupBox7", "Smoothing", 4, 58, 129, 60 + more);
    Smoothers = SmootherControls::build(GroupBox7, ViewId::PseudoPhase);
    RadioButton6 = Smoothers.radio(Smoothing::Lsm);
    RadioButton7 = Smoothers.radio(Smoothing::Spline);

    GroupBox4 = group(t, "GroupBox4", QString(), 4, 122 + more, 129, 93);
    Button6 = button(GroupBox4, "Button6", "Construct", 6, 8, 117);
    Button6->setEnabled(false);
    Button7 = button(GroupBox4, "Button7", "Abort", 6, 33, 57);
    Button7->setEnabled(false);
    Button8 = button(GroupBox4, "Button8", "Stop", 66, 33, 57);
    Button8->setEnabled(false);
    Label8 = label(GroupBox4, "Label8", "LSM degree", 6, 59, 80);
    Label15 = label(GroupBox4, "Label15", "7", 88, 59, 16);
    Label15->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    UpDown1 = upDown(GroupBox4, "UpDown1", 107, 54, true);
    CheckBox3 = check(GroupBox4, "CheckBox3", "Animate", 6, 75, 100);
    TrackBar3 = trackBar(GroupBox4, "TrackBar3", 2, 93, 80, false);
    Label16 = label(GroupBox4, "Label16", "50 ms/p", 84, 97, 44);
    ProgressBar3 = progressBar(GroupBox4, "ProgressBar3", 6, 119, 117);

    Chart3 = portraitChart("Chart3", t);
    LineSeries1 = Chart3->addSeries("LineSeries1", designColour(64), LineSeries::Order::Insertion);
    Timer3 = makeTimer(this, "Timer3", 1);
    animation_ = new Animation(lock_, ViewId::PseudoPhase, this);
    buildAxes(3, 4, 219 + more, window_);
    Time = new PortraitTime(t, 3, 4, 219 + more + AxesControls::kHeight + 4, Chart3, LineSeries1,
                            QStringLiteral("pseudo-time"), this);
    Section = new PortraitSection(t, 3, 4, 219 + more + AxesControls::kHeight + 4 + PortraitTime::kHeight + 4, Time,
                                  LineSeries1, [this](int p) { return pointTime(p); }, window_, this);
    connect(Section, &PortraitSection::layoutChanged, this, [this] { layOut(tabSize_, QSize()); });
    Time->setTimeOf([this](int p) { return pointTime(p); });
    connect(Time, &PortraitTime::pointPicked, this, [this](int p) {
        if (drawnY_ < 0 || p >= drawnCount_)
            return;
        // The Graph tab's curve of either column takes the cursor.
        emit timePicked(drawnX_, pointTime(p));
        if (drawnY_ != drawnX_)
            emit timePicked(drawnY_, pointTime(p));
    });

    bind(Button6, &QPushButton::clicked, this, &PseudoPhaseView::Button6Click, window_);
    bind(Timer3, &QTimer::timeout, this, &PseudoPhaseView::Timer3Timer, window_);
    bind(Button8, &QPushButton::clicked, this, &PseudoPhaseView::Button8Click, window_);
    bind(Button7, &QPushButton::clicked, this, &PseudoPhaseView::Button7Click, window_);
    bind(CheckBox3, &QCheckBox::toggled, this, &PseudoPhaseView::CheckBox3Click, window_);
    // Least squares: a degree; every other smoother: none.
    for (const core::Smoother& m : core::smootherList())
        if (QRadioButton* r = Smoothers.radio(m.method))
            onChecked(r, this,
                      m.method == Smoothing::Lsm ? &PseudoPhaseView::RadioButton6Click
                                                 : &PseudoPhaseView::RadioButton7Click,
                      window_);
    bind(UpDown1, &UpDown::mouseDown, this, &PseudoPhaseView::UpDown1MouseDown, window_);
    bind(TrackBar3, &QSlider::valueChanged, this, &PseudoPhaseView::TrackBar3Change, window_);
    bind(Chart3, &Chart::zoomed, this, &PseudoPhaseView::Chart3Zoom, window_);
    bind(Chart3, &Chart::undoZoomed, this, &PseudoPhaseView::Chart3UndoZoom, window_);
    gate_ = new ConstructGate(Button6, lock_, {}, this);
    // Savitzky-Golay's window follows the shorter column's length until the
    // user sets one.
    for (QComboBox* list : {ComboBox3, ComboBox4})
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (ComboBox3->currentIndex() >= 0 && ComboBox4->currentIndex() >= 0)
                Smoothers.proposeWindow(std::min(S.columnLength(ComboBox3->currentIndex()),
                                                 S.columnLength(ComboBox4->currentIndex())));
        });
    Column = new ControlColumn(t, 139);
}

void PseudoPhaseView::setReady(bool ready)
{
    gate_->setReady(ready);
}

void PseudoPhaseView::clearPortrait()
{
    if (!animation_->running()) {
        TArray().swap(PseudoXValues);
        TArray().swap(PseudoYValues);
    }
    if (!lock_.busy())
        S.releaseResults();
    LineSeries1->clear();
    Time->cleared();
    drawnCount_ = 0;
    Section->update();
    LineSeries1->setTitle(" ");
    shownX_ = shownY_ = QCPRange(-1, 1);
    titles_ = {};
    applyAxes();
    Chart3->refresh();
}

void PseudoPhaseView::applyAxes()
{
    portraitAxes(Chart3, inUnits(), unitsShown_, shownX_, shownY_, titles_.first, titles_.second, limits());
}

bool PseudoPhaseView::russian() const
{
    return S.Language == lang::Language::Russian;
}

void PseudoPhaseView::Button6Click()
{
    ConstructionScope scope(lock_, ViewId::PseudoPhase, [this]() {
        LineSeries1->clear();
        Chart3->refresh();
        timerend2();
    });
    if (!scope.acquired())
        return;
    const std::optional<int> xChosen =
        chosenColumn(ComboBox3, lang::ColumnList::PseudoX, 0, S.Language, window_);
    if (!xChosen) {
        scope.done();
        return;
    }
    const std::optional<int> yChosen =
        chosenColumn(ComboBox4, lang::ColumnList::PseudoY, 0, S.Language, window_);
    if (!yChosen) {
        scope.done();
        return;
    }
    const int xColumn = *xChosen;
    const int yColumn = *yChosen;

    LineSeries1->setTitle(ComboBox4->itemText(yColumn) + " (" + ComboBox3->itemText(xColumn) + ")");
    Smoothers.setEnabled(false);
    UpDown1->setEnabled(false);
    CheckBox3->setEnabled(false);
    LineSeries1->clear();
    Time->cleared();
    Chart3->undoZoom();

    const Smoothing smoothing = Smoothers.chosen();
    const bool spline = core::smoother(smoothing).perInterval;
    // Read before any column: a lambda that is no number is refused at once.
    const core::SmootherSettings settings = Smoothers.settings(UpDown1->position());
    // One column into its values and scale; false when it has no number.
    // A long column is smoothed aside, the window painted meanwhile.
    QList<SmootherControls::LambdaShown> lambdas;
    QList<UsedLambda> usedLambdas;
    auto readSmoothed = [&](int column, TArray& values, double& scale, const QString& axis,
                            const QComboBox* list) {
        S.NoNumber = false;
        S.CM(column);
        if (S.NoNumber)
            return false;
        std::optional<double> used;
        core::SmoothingSplineChoice choice;
        construction::aside(window_, S.Language, S.PointCount, [&] {
            used = S.smooth(smoothing, settings, &choice);
            if (spline)
                S.graphspostr(values, S.SplineValues, S.SplineCount);
            else
                S.graphspostr(values, S.LsmValues, S.PointCount);
            scale = Maxa(values, values.size());
        });
        if (used) {
            lambdas.append({axis, list->itemText(column), *used, choice});
            usedLambdas.append({axis, *used});
        }
        return true;
    };
    if (!readSmoothed(xColumn, PseudoXValues, PseudoXScale, QStringLiteral("X"), ComboBox3) ||
        !readSmoothed(yColumn, PseudoYValues, PseudoYScale, QStringLiteral("Y"), ComboBox4)) {
        Chart3->refresh();
        return;  // the scope brings the tab back to idle
    }
    if (!lambdas.isEmpty())
        Smoothers.showLambdas(lambdas, S.Language);
    // The legend and the readout name the smoothing of both columns.
    LineSeries1->setTitle(curveName(ComboBox4->itemText(yColumn) + " (" + ComboBox3->itemText(xColumn) + ")",
                                    smoothingText(smoothing, settings, usedLambdas, S.Language), false, false));
    // Columns of different lengths meet over the shorter one.
    const int count = static_cast<int>(std::min(PseudoXValues.size(), PseudoYValues.size()));
    const int samples = spline ? count / core::kSamplesPerInterval + 1 : count;
    ProgressBar3->setMaximum(std::max(samples, 1));
    animSpline_ = spline;
    S.PointIndex = 0;
    const bool units = inUnits();
    const QString xTitle = ComboBox3->itemText(xColumn), yTitle = ComboBox4->itemText(yColumn);
    if (units) {
        // Each in its own unit, as it is.
        PseudoXScale = PseudoYScale = 1.0;
        titles_ = {curveName(xTitle, Smoothing::None, false, true, S.Language),
                   curveName(yTitle, Smoothing::None, false, true, S.Language)};
        shownX_ = drawnRange(PseudoXValues, 1.0, count);
        shownY_ = drawnRange(PseudoYValues, 1.0, count);
    }
    {
        readout::SeriesUnits u{readout::dividedBy(PseudoXScale), readout::dividedBy(PseudoYScale)};
        u.xUnit = curveUnit(xTitle, false);
        u.unit = curveUnit(yTitle, false);
        LineSeries1->setUnits(u);
    }
    applyAxes();

    if (CheckBox3->isChecked()) {
        S.PointCount = count;
        Button7->setEnabled(true);
        Button8->setEnabled(true);
        animation_->start(scope, Timer3, TrackBar3, [this]() { return drawStep(); },
                          [this](bool) { timerend2(); }, {{Chart3, LineSeries1}});
        {
            // With a time cue the cues draw the animation (its trail).
            QVector<double> xs(count), ys(count);
            for (int k = 0; k < count; ++k) {
                xs[k] = Normir(PseudoXValues, static_cast<std::size_t>(k), PseudoXScale);
                ys[k] = Normir(PseudoYValues, static_cast<std::size_t>(k), PseudoYScale);
            }
            Time->animationStarted(std::move(xs), std::move(ys), spline ? core::kSamplesPerInterval : 1);
        }
    } else {
        LineSeries1->addReady(construction::aside(window_, S.Language, count, [&] {
            return portraitPoints(PseudoXValues, PseudoXScale, PseudoYValues, PseudoYScale, count);
        }));
        S.PointIndex = count;
        Chart3->refresh();
        timerend2();
        scope.done();
    }

    io::ProjectState& p = S.Project;
    p.pseudoPhaseBuilt = true;
    p.pseudoXColumn = xColumn;
    p.pseudoYColumn = yColumn;
    p.pseudoSmoothing = io::portraitRecordCode(smoothing);
    p.pseudoParameters = Smoothers.parameters(smoothing);
    p.pseudoDegree = Label15->text().toInt();
    emit constructed();
}

void PseudoPhaseView::Timer3Timer()
{
    if (!animation_->running()) {
        Timer3->stop();
        return;
    }
    animation_->tick();
}

bool PseudoPhaseView::drawStep()
{
    ProgressBar3->setValue(std::min(ProgressBar3->value() + 1, ProgressBar3->maximum()));
    auto add = [this](int k) {
        LineSeries1->addXY(Normir(PseudoXValues, static_cast<std::size_t>(k), PseudoXScale),
                           Normir(PseudoYValues, static_cast<std::size_t>(k), PseudoYScale));
    };
    bool finished = false;
    if (animSpline_) {
        for (int j = 0; j < core::kSamplesPerInterval && S.PointIndex < S.PointCount; ++j)
            add(S.PointIndex++);
        finished = S.PointIndex >= S.PointCount;
    } else {
        if (S.PointIndex < S.PointCount)
            add(S.PointIndex);
        finished = S.PointIndex >= S.PointCount - 1;
    }
    Time->animationStep(LineSeries1->count());
    Chart3->refreshIncremental();
    if (!animSpline_)
        ++S.PointIndex;
    return finished;
}

void PseudoPhaseView::layOut(QSize tab, QSize)
{
    tabSize_ = tab;
    layOutPortrait(tab, Chart3, Column, Section);
}

void PseudoPhaseView::construct(const CurveRecord& r)
{
    constructWith(r, false);
}

void PseudoPhaseView::constructAnimated(const CurveRecord& r)
{
    const bool animate = CheckBox3->isChecked();
    constructWith(r, true);
    CheckBox3->setChecked(animate);  // the user's choice again, once it has started
}

int PseudoPhaseView::animationSteps() const
{
    return construction::animationSteps(S.PointCount, animSpline_);
}

void PseudoPhaseView::constructWith(const CurveRecord& r, bool animated)
{
    CheckBox3->setChecked(animated);
    selectColumn(ComboBox3, r.columns.value(0, -1));
    selectColumn(ComboBox4, r.columns.value(1, -1));
    Smoothers.restore(r.method, r.parameters);
    if (r.method == Smoothing::Lsm)
        UpDown1->setPosition(r.degree);
    Label15->setText(degreeLabel(r, UpDown1));
    Button6Click();
}

void PseudoPhaseView::rebuild(const QList<CurveRecord>& records)
{
    if (records.isEmpty()) {
        ComboBox3->setCurrentIndex(ComboBox3->count() > 1 ? 1 : -1);
        ComboBox4->setCurrentIndex(ComboBox4->count() > 1 ? 1 : -1);
    }
    View::rebuild(records);
}

QList<CurveRecord> PseudoPhaseView::records() const
{
    const io::ProjectState& p = S.Project;
    if (!p.pseudoPhaseBuilt)
        return {};
    return {portraitRecord({p.pseudoXColumn, p.pseudoYColumn}, p.pseudoSmoothing, p.pseudoDegree, p.pseudoParameters)};
}

double PseudoPhaseView::pointTime(int p) const
{
    const std::size_t k = static_cast<std::size_t>(std::max(p, 0));
    if (animSpline_)
        return drawnTimes_.empty() ? static_cast<double>(k + 1) / (core::kSamplesPerInterval * drawnRate_)
                                   : core::splineSampleAbscissa(drawnTimes_, k);
    return drawnTimes_.empty() ? static_cast<double>(k) / drawnRate_ : drawnTimes_[std::min(k, drawnTimes_.size() - 1)];
}

void PseudoPhaseView::showGraphCursor(const QList<QPair<int, double>>& columnTimes)
{
    std::optional<int> point;
    if (drawnCount_ > 0 && !animation_->running())
        for (const auto& [column, seconds] : columnTimes) {
            if (point || (column != drawnX_ && column != drawnY_))
                continue;
            int lo = 0, hi = drawnCount_ - 1;
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (pointTime(mid) < seconds)
                    lo = mid + 1;
                else
                    hi = mid;
            }
            if (lo > 0 && std::abs(pointTime(lo - 1) - seconds) <= std::abs(pointTime(lo) - seconds))
                --lo;
            point = lo;
        }
    Time->markPoint(point);
}

void PseudoPhaseView::timerend2()
{
    Timer3->stop();
    drawnX_ = ComboBox3->currentIndex();
    drawnY_ = ComboBox4->currentIndex();
    drawnTimes_ = S.ColumnTimes;
    drawnRate_ = S.ColumnRate > 0 ? S.ColumnRate : 1.0;
    drawnCount_ = LineSeries1->count();
    Time->drawn(QString::fromStdString(core::durationText(0)),
                QString::fromStdString(core::durationText(S.columnDuration())),
                animSpline_ ? core::kSamplesPerInterval : 1);
    Section->update();
    if (RadioButton6->isChecked())
        UpDown1->setEnabled(true);
    CheckBox3->setEnabled(true);
    Button7->setEnabled(false);
    Button8->setEnabled(false);
    ProgressBar3->setValue(0);
    Smoothers.setEnabled(true);
}

void PseudoPhaseView::Button8Click()
{
    if (!animation_->running())
        return;
    animation_->toggle();
    Button8->setText(lang::stopCaption(S.Language, animation_->paused()));
}

void PseudoPhaseView::Button7Click()
{
    Timer3->stop();
    clearPortrait();
    Button8->setText(lang::stopCaption(S.Language, false));
    animation_->abort();
    TArray().swap(PseudoXValues);
    TArray().swap(PseudoYValues);
    if (!lock_.busy())
        S.releaseResults();  // the animation, now ended, held the lock above
}

void PseudoPhaseView::CheckBox3Click()
{
    GroupBox4->resize(GroupBox4->width(), CheckBox3->isChecked() ? 138 : 93);
    axesControls().moveTo(GroupBox4->y() + GroupBox4->height() + 4);
}

void PseudoPhaseView::RadioButton6Click()
{
    setLabelColour(Label15, Qt::black);
    setLabelColour(Label8, Qt::black);
    UpDown1->setEnabled(true);
}

void PseudoPhaseView::RadioButton7Click()
{
    setLabelColour(Label15, kGreyText);
    setLabelColour(Label8, kGreyText);
    UpDown1->setEnabled(false);
}

void PseudoPhaseView::UpDown1MouseDown()
{
    Label15->setText(QString::number(UpDown1->position()));
}

void PseudoPhaseView::TrackBar3Change()
{
    // The running animation takes the new interval at its next step.
    Label16->setText(QString::number(TrackBar3->value()) + " ms/p");
}

void PseudoPhaseView::Chart3Zoom()
{
    if (inUnits())
        return;  // the numbers follow the zoom
    Chart3->setBottomAxisVisible(false);
    Chart3->setLeftAxisVisible(false);
}

void PseudoPhaseView::Chart3UndoZoom()
{
    Chart3->setBottomAxisVisible(true);
    Chart3->setLeftAxisVisible(true);
}
