#include "window/DelayView.h"

#include "window/Construction.h"
#include "window/Controls.h"
#include "window/SharedState.h"

#include "core/embedding.h"
#include "core/timebase.h"
#include "io/ioerror.h"
#include "io/textlines.h"

#include <QMouseEvent>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace controls;

namespace {

constexpr int kPanel = 139;   // the controls' column
constexpr int kMostTau = 100000;

Chart* delayChart(QWidget* tab)
{
    auto* chart = new Chart(QStringLiteral("DelayChart"), tab);
    chart->move(kPanel, 0);
    chart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
    chart->xAxis->setTickLabels(false);
    chart->yAxis->setTickLabels(false);
    chart->setGrid(QColor(144, 144, 144), true, false);
    chart->setAxesThroughOrigin(true);
    chart->setGradientEnd(designColour(16577246));
    chart->setLegendVisible(false);
    return chart;
}

Chart* smallChart(const char* name, QWidget* tab, const QString& x, const QString& y)
{
    auto* chart = new Chart(QString::fromLatin1(name), tab);
    chart->xAxis->setLabel(x);
    chart->yAxis->setLabel(y);
    chart->setGrid(QColor(200, 200, 200), true, true);
    chart->setLegendVisible(true);
    chart->hide();
    return chart;
}

}  // namespace

DelayView::DelayView(QWidget* t, SharedState& state, ConstructionLock& lock, QWidget* window)
    : View(ViewId::Delay, t, window), S(state), lock_(lock), window_(window)
{
    DelayColumn = combo(t, "DelayColumn", 4, 6, 129, true);
    TauLabel = label(t, "TauLabel", "Delay", 4, 36, 40);
    TauSpin = place(new QSpinBox(t), "TauSpin", 48, 33, 85, 20);
    TauSpin->setRange(1, kMostTau);
    TauSpin->setValue(1);
    TauSpin->setSuffix(QStringLiteral(" p"));
    TauSlider = trackBar(t, "TauSlider", 2, 56, 133, false);
    TauSlider->setRange(1, 200);
    TauSeconds = label(t, "TauSeconds", "", 6, 84, 127);
    Delay2D = radio(t, "Delay2D", "2D", 8, 104, true);
    Delay3D = radio(t, "Delay3D", "3D", 60, 104);
    DelayConstruct = button(t, "DelayConstruct", "Construct", 10, 128, 117);
    DelayConstruct->setEnabled(false);
    SuggestTau = button(t, "SuggestTau", "Suggest tau", 10, 156, 117);
    SuggestTau->setEnabled(false);
    SuggestText = label(t, "SuggestText", "", 6, 184, 127, 64);
    SuggestText->setWordWrap(true);
    SuggestText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    UseMiTau = button(t, "UseMiTau", "Use MI's", 6, 250, 60);
    UseAcfTau = button(t, "UseAcfTau", "Use ACF's", 70, 250, 62);
    UseMiTau->setEnabled(false);
    UseAcfTau->setEnabled(false);
    buildAxes(5, 4, 280, window_);
    DelayChart = delayChart(t);
    DelaySeries = DelayChart->addSeries(QStringLiteral("DelaySeries"), designColour(64), LineSeries::Order::Insertion);
    Time = new PortraitTime(t, 5, 4, 280 + AxesControls::kHeight + 4, DelayChart, DelaySeries,
                            QStringLiteral("delay-time"), this);
    CriteriaChart = smallChart("CriteriaChart", t, QStringLiteral("tau, samples"), QString());
    FnnChart = smallChart("FnnChart", t, QStringLiteral("dimension"), QStringLiteral("false neighbours"));
    MiSeries = CriteriaChart->addSeries(QStringLiteral("MiSeries"), QColor(31, 119, 180));
    AcfSeries = CriteriaChart->addSeries(QStringLiteral("AcfSeries"), QColor(214, 39, 40));
    MiMark = CriteriaChart->addSeries(QStringLiteral("MiMark"), QColor(31, 119, 180).darker(150));
    AcfMark = CriteriaChart->addSeries(QStringLiteral("AcfMark"), QColor(214, 39, 40).darker(150));
    FnnSeries = FnnChart->addSeries(QStringLiteral("FnnSeries"), QColor(44, 160, 44));
    animation_ = new Animation(lock_, ViewId::Delay, this);
    Time->setTimeOf([this](int k) { return sampleTime(k); });
    connect(Time, &PortraitTime::pointPicked, this, [this](int p) {
        if (record_ && !record_->columns.isEmpty())
            emit timePicked(record_->columns.front(), sampleTime(p));
    });
    DelayChart->installEventFilter(this);

    bind(DelayConstruct, &QPushButton::clicked, this, &DelayView::DelayConstructClick, window_);
    bind(SuggestTau, &QPushButton::clicked, this, &DelayView::SuggestTauClick, window_);
    connect(TauSpin, &QSpinBox::valueChanged, this, [this](int v) {
        if (TauSlider->maximum() < v)
            TauSlider->setMaximum(v);
        TauSlider->setValue(v);
        showSeconds();
        if (record_)
            draw();
    });
    connect(TauSlider, &QSlider::valueChanged, this, [this](int v) { TauSpin->setValue(v); });
    connect(Delay3D, &QRadioButton::toggled, this, [this] {
        if (record_)
            draw();
    });
    connect(UseMiTau, &QPushButton::clicked, this, [this] {
        if (miTau_)
            TauSpin->setValue(*miTau_);
    });
    connect(UseAcfTau, &QPushButton::clicked, this, [this] {
        if (acfTau_)
            TauSpin->setValue(*acfTau_);
    });
}

QList<Chart*> DelayView::charts() const
{
    if (criteriaShown_)
        return {DelayChart, CriteriaChart, FnnChart};
    return {DelayChart};
}

bool DelayView::russian() const { return S.Language == lang::Language::Russian; }

void DelayView::setReady(bool ready)
{
    ready_ = ready;
    DelayConstruct->setEnabled(ready);
    SuggestTau->setEnabled(ready);
}

void DelayView::layOut(QSize tab, QSize /*window*/)
{
    tab_ = tab;
    layOutCharts();
}

void DelayView::layOutCharts()
{
    const int width = std::max(100, tab_.width() - kPanel);
    const int height = std::max(100, tab_.height());
    if (!criteriaShown_) {
        DelayChart->setGeometry(kPanel, 0, width, height);
        CriteriaChart->hide();
        FnnChart->hide();
        return;
    }
    const int below = height / 3;
    DelayChart->setGeometry(kPanel, 0, width, height - below);
    CriteriaChart->setGeometry(kPanel, height - below, width * 2 / 3, below);
    FnnChart->setGeometry(kPanel + width * 2 / 3, height - below, width - width * 2 / 3, below);
    CriteriaChart->show();
    FnnChart->show();
}

void DelayView::showSeconds()
{
    // The delay in seconds at the column's mean step (the rate's step on an
    // even time base).
    const double step = S.PointCount > 1 ? S.columnDuration() / (S.PointCount - 1) : 0.0;
    TauSeconds->setText(step > 0 ? QStringLiteral("= %1").arg(QString::fromStdString(
                                       core::durationText(step * TauSpin->value())))
                                 : QString());
}

void DelayView::clearForTable()
{
    DelaySeries->clear();
    Time->cleared();
    record_.reset();
    TArray().swap(values_);
    miTau_.reset();
    acfTau_.reset();
    SuggestText->clear();
    UseMiTau->setEnabled(false);
    UseAcfTau->setEnabled(false);
    for (LineSeries* c : {MiSeries, AcfSeries, MiMark, AcfMark, FnnSeries})
        c->clear();
    criteriaShown_ = false;
    layOutCharts();
    applyAxes();
    DelayChart->refresh();
}

bool DelayView::readColumn(int column)
{
    S.NoNumber = false;
    S.CM(column, DelaySeries);
    if (S.NoNumber)
        return false;
    values_ = S.ColumnValues;
    times_ = S.ColumnTimes;
    rate_ = S.ColumnRate > 0 ? S.ColumnRate : 1.0;
    values_.resize(std::min(values_.size(), static_cast<std::size_t>(S.PointCount)));
    double most = 0;
    for (double v : values_)
        most = std::max(most, std::abs(v));
    scale_ = most > 0 ? most : 1.0;
    showSeconds();
    return true;
}

void DelayView::DelayConstructClick()
{
    const std::optional<int> column = chosenColumn(DelayColumn, lang::ColumnList::Delay, 0, S.Language, window_);
    if (!column || !readColumn(*column))
        return;
    CurveRecord r;
    r.columns = {*column};
    record_ = r;
    draw();
    emit constructed();
}

void DelayView::construct(const CurveRecord& record)
{
    if (record.columns.isEmpty())
        return;
    const int column = record.columns.front();
    if (column >= 0 && column < DelayColumn->count())
        DelayColumn->setCurrentIndex(column);
    if (!readColumn(column))
        return;
    record_ = record;
    draw();
    emit constructed();
}

void DelayView::draw()
{
    DelaySeries->clear();
    Time->cleared();
    const std::size_t tau = static_cast<std::size_t>(TauSpin->value());
    const bool three = Delay3D->isChecked();
    const std::size_t span = three ? 2 * tau : tau;
    const bool units = inUnits();
    const double divisor = units ? 1.0 : scale_;
    if (values_.size() > span) {
        const int n = static_cast<int>(values_.size() - span);
        if (!three) {
            DelaySeries->addPointsFrom(n, [&](int i) {
                const std::size_t k = static_cast<std::size_t>(i);
                return std::pair<double, double>(values_[k] / divisor, values_[k + tau] / divisor);
            });
        } else {
            // An orthographic view of the cube turned by yaw about the
            // vertical and pitch about the horizontal axis; normalised, the
            // unit cube's corners stay within the plot.
            const double cy = std::cos(yaw_), sy = std::sin(yaw_), cp = std::cos(pitch_), sp = std::sin(pitch_);
            const double shrink = units ? 1.0 : 1.0 / std::sqrt(3.0);
            DelaySeries->addPointsFrom(n, [&](int i) {
                const std::size_t k = static_cast<std::size_t>(i);
                const double a = values_[k] / divisor, b = values_[k + tau] / divisor,
                             c = values_[k + 2 * tau] / divisor;
                const double x = cy * a - sy * b;
                const double depth = sy * a + cy * b;
                const double y = cp * c - sp * depth;
                return std::pair<double, double>(x * shrink, y * shrink);
            });
        }
    }
    DelaySeries->setTitle(DelayColumn->currentText());
    applyAxes();
    Time->drawn(QString::fromStdString(core::durationText(0)),
                QString::fromStdString(core::durationText(S.columnDuration())), 1);
    DelayChart->refresh();
}

void DelayView::applyAxes()
{
    if (!inUnits() || DelaySeries->count() == 0) {
        DelayChart->setFixedRanges(-1.01, 1.01, -1.01, 1.01);
        DelayChart->xAxis->setTickLabels(false);
        DelayChart->yAxis->setTickLabels(false);
        return;
    }
    double lo = DelaySeries->drawnX(0), hi = lo, blo = DelaySeries->drawnY(0), bhi = blo;
    for (int i = 1; i < DelaySeries->count(); ++i) {
        lo = std::min(lo, DelaySeries->drawnX(i));
        hi = std::max(hi, DelaySeries->drawnX(i));
        blo = std::min(blo, DelaySeries->drawnY(i));
        bhi = std::max(bhi, DelaySeries->drawnY(i));
    }
    const double pad = 0.02 * std::max({hi - lo, bhi - blo, 1e-300});
    const units::Limits& l = limits();
    DelayChart->setFixedRanges(l.xFrom.value_or(lo - pad), l.xTo.value_or(hi + pad), l.yFrom.value_or(blo - pad),
                               l.yTo.value_or(bhi + pad));
    DelayChart->xAxis->setTickLabels(true);
    DelayChart->yAxis->setTickLabels(true);
}

void DelayView::setTurn(double yaw, double pitch)
{
    yaw_ = yaw;
    pitch_ = std::clamp(pitch, -std::numbers::pi / 2, std::numbers::pi / 2);
    if (record_ && Delay3D->isChecked())
        draw();
}

bool DelayView::eventFilter(QObject* watched, QEvent* event)
{
    // In 3D a drag with the left button turns the cube (half a turn across
    // the chart's width); in 2D the chart's own navigation has the mouse.
    // Only mouse events are looked at before the controls: the chart's own
    // destruction sends it events (children removed) after the radio buttons
    // beside it are gone.
    if (watched != DelayChart)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = dynamic_cast<QMouseEvent*>(event);
    if (!mouse || !Delay3D->isChecked() || !record_)
        return false;
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton &&
        mouse->modifiers() == Qt::NoModifier) {
        turningFrom_ = mouse->position().toPoint();
        return true;
    }
    if (event->type() == QEvent::MouseMove && turningFrom_) {
        const QPoint now = mouse->position().toPoint();
        const double perPixel = std::numbers::pi / std::max(1, DelayChart->width());
        const QPoint d = now - *turningFrom_;
        turningFrom_ = now;
        setTurn(yaw_ + d.x() * perPixel, pitch_ + d.y() * perPixel);
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && turningFrom_) {
        turningFrom_.reset();
        return true;
    }
    return false;
}

void DelayView::SuggestTauClick()
{
    const std::optional<int> column = chosenColumn(DelayColumn, lang::ColumnList::Delay, 0, S.Language, window_);
    if (!column || !readColumn(*column))
        return;
    const std::span<const double> x(values_.data(), values_.size());
    const int maxTau = core::defaultMaxTau(x.size());
    if (maxTau < 2) {
        SuggestText->setText(QStringLiteral("Too few values to suggest a delay."));
        return;
    }
    core::MutualInformation mi;
    std::vector<double> acf, fnn;
    construction::aside(window_, S.Language, static_cast<int>(x.size()), [&] {
        mi = core::mutualInformation(x, maxTau);
        acf = core::autocorrelation(x, maxTau);
        miTau_ = core::firstMinimum(mi.values);
        acfTau_ = core::firstZero(acf);
        const int tau = miTau_ ? *miTau_ : acfTau_ ? *acfTau_ : 1;
        fnn = core::falseNearestNeighbours(x, tau);
        return std::optional<double>();
    });

    for (LineSeries* c : {MiSeries, AcfSeries, MiMark, AcfMark, FnnSeries})
        c->clear();
    // The mutual information as a share of its value at delay 0, beside the
    // autocorrelation: both run from 1 down.
    const double mi0 = mi.values.empty() || mi.values[0] <= 0 ? 1.0 : mi.values[0];
    MiSeries->setTitle(QStringLiteral("Mutual information (%1 bins) / I(0)").arg(mi.bins));
    MiSeries->addPointsFrom(static_cast<int>(mi.values.size()), [&](int k) {
        return std::pair<double, double>(k, mi.values[static_cast<std::size_t>(k)] / mi0);
    });
    AcfSeries->setTitle(QStringLiteral("Autocorrelation"));
    AcfSeries->addPointsFrom(static_cast<int>(acf.size()),
                             [&](int k) { return std::pair<double, double>(k, acf[static_cast<std::size_t>(k)]); });
    auto mark = [&](LineSeries* s, const std::optional<int>& tau, const QString& name) {
        s->setTitle(tau ? name.arg(*tau) : QStringLiteral(" "));
        if (!tau)
            return;
        s->addXY(*tau, -1.05);
        s->addXY(*tau, 1.05);
    };
    mark(MiMark, miTau_, QStringLiteral("First minimum: %1"));
    mark(AcfMark, acfTau_, QStringLiteral("First zero: %1"));
    CriteriaChart->setFixedRanges(0, maxTau, -1.05, 1.05);
    FnnSeries->setTitle(QStringLiteral("False neighbours"));
    FnnSeries->addPointsFrom(static_cast<int>(fnn.size()),
                             [&](int m) { return std::pair<double, double>(m + 1, fnn[static_cast<std::size_t>(m)]); });
    FnnChart->setFixedRanges(0.5, 10.5, 0, 1.05);

    const QString text = lang::delaySuggestionText(
        S.Language, miTau_, mi.bins, acfTau_, miTau_ && acfTau_ && std::abs(*miTau_ - *acfTau_) > std::max(1, *miTau_ / 5));
    SuggestText->setText(text);
    UseMiTau->setEnabled(miTau_.has_value());
    UseAcfTau->setEnabled(acfTau_.has_value());
    criteriaShown_ = true;
    layOutCharts();
    CriteriaChart->refresh();
    FnnChart->refresh();
}

double DelayView::sampleTime(int k) const
{
    const std::size_t i = static_cast<std::size_t>(std::max(k, 0));
    return times_.empty() ? static_cast<double>(i) / rate_ : times_[std::min(i, times_.size() - 1)];
}

int DelayView::sampleAt(double seconds) const
{
    return core::nearestSample(DelaySeries->count(), [this](int k) { return sampleTime(k); }, seconds);
}

void DelayView::showGraphCursor(const QList<QPair<int, double>>& columnTimes)
{
    std::optional<int> point;
    if (record_ && !record_->columns.isEmpty())
        for (const auto& [column, seconds] : columnTimes)
            if (column == record_->columns.front() && !point)
                point = sampleAt(seconds);
    Time->markPoint(point);
}

bool DelayView::setDelay(int samples)
{
    TauSpin->setValue(std::clamp(samples, 1, kMostTau));
    return true;
}

QList<CurveRecord> DelayView::records() const
{
    if (!record_)
        return {};
    return {*record_};
}

void DelayView::rebuild(const QList<CurveRecord>& records)
{
    if (records.isEmpty() && pending_) {
        // A project: the block's column, drawn at its delay and turn.
        const QStringList lines = *std::exchange(pending_, std::nullopt);
        CurveRecord r;
        for (const QString& line : lines) {
            const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.size() == 2 && w[0] == QLatin1String("column"))
                r.columns = {w[1].toInt()};
        }
        if (!r.columns.isEmpty())
            construct(r);
        return;
    }
    for (const CurveRecord& r : records)
        construct(r);
}

QList<io::ProjectBlock> DelayView::projectBlocks() const
{
    QList<io::ProjectBlock> blocks;
    if (record_ && !record_->columns.isEmpty())
        blocks << io::ProjectBlock{QStringLiteral("delay"),
                                   {QStringLiteral("column %1").arg(record_->columns.front()),
                                    QStringLiteral("tau %1").arg(TauSpin->value()),
                                    QStringLiteral("dimension %1").arg(Delay3D->isChecked() ? 3 : 2),
                                    QStringLiteral("yaw %1").arg(yaw_, 0, 'g', 17),
                                    QStringLiteral("pitch %1").arg(pitch_, 0, 'g', 17)}};
    blocks << Time->projectBlocks();
    return blocks;
}

void DelayView::checkProjectBlocks(const io::ProjectLines& lines) const
{
    Time->checkProjectBlocks(lines);
    const io::ProjectBlock* b = lines.block(u"delay");
    if (!b)
        return;
    const int first = lines.blockFirstLine(u"delay") + 1;
    for (qsizetype i = 0; i < b->lines.size(); ++i) {
        const QStringList w = b->lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = w.size() == 2;
        if (ok) {
            if (w[0] == QLatin1String("column"))
                ok = w[1].toInt(&ok) >= 0 && ok;
            else if (w[0] == QLatin1String("tau"))
                ok = (w[1].toInt(&ok) >= 1 && ok) && w[1].toInt() <= kMostTau;
            else if (w[0] == QLatin1String("dimension"))
                ok = w[1] == QLatin1String("2") || w[1] == QLatin1String("3");
            else if (w[0] == QLatin1String("yaw") || w[0] == QLatin1String("pitch"))
                ok = std::isfinite(w[1].toDouble(&ok)) && ok;
        }
        if (!ok)
            throw io::IoError(io::displayName(lines.fileName()) + ": delay: line " + std::to_string(first + i) +
                              ": '" + b->lines[i].toStdString() + "' is none of column, tau, dimension, yaw or pitch "
                              "with a value it takes");
    }
}

void DelayView::takeProjectBlocks(const io::ProjectLines& lines)
{
    Time->takeProjectBlocks(lines);
    pending_.reset();
    const io::ProjectBlock* b = lines.block(u"delay");
    if (!b)
        return;
    for (const QString& line : b->lines) {
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (w.size() != 2)
            continue;
        if (w[0] == QLatin1String("tau"))
            TauSpin->setValue(w[1].toInt());
        else if (w[0] == QLatin1String("dimension"))
            (w[1] == QLatin1String("3") ? Delay3D : Delay2D)->setChecked(true);
        else if (w[0] == QLatin1String("yaw"))
            yaw_ = w[1].toDouble();
        else if (w[0] == QLatin1String("pitch"))
            pitch_ = w[1].toDouble();
    }
    pending_ = b->lines;
}
