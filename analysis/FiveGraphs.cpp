// The "5 Graphs" tab: up to five columns as time curves in five stacked charts,
// each mapped from its own minimum and maximum onto -1..1, drawn together one
// sample (or one spline interval) per timer step.
#include "analysis/Main.h"

#include "core/spline.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

enum class FiveSmoothing { None, Lsm, Spline };

// The bottom axis runs from 0 to max. A chart the user has zoomed keeps what
// it shows; undoing the zoom then returns to the new range.
void setBottomMaximum(Chart* chart, double max)
{
    const QCPRange shownX = chart->xAxis->range();
    const QCPRange shownY = chart->yAxis->range();
    // The view is compared with the home range of the previous drawing, so this must come before
    // setFixedRanges() replaces that range.
    const bool zoomed = shownX != chart->homeX() || shownY != chart->homeY();
    // A column of one value has no time span; its axis keeps a unit width.
    chart->setFixedRanges(0, std::max(max, 1.0), -1.02, 1.02);
    if (zoomed) {
        chart->xAxis->setRange(shownX);
        chart->yAxis->setRange(shownY);
    }
}

}  // namespace

void TForm1::connectFiveGraphs()
{
    bind(Button9, &QPushButton::clicked, &TForm1::Button9Click);
    bind(Timer4, &QTimer::timeout, &TForm1::Timer4Timer);
    bind(Timer5, &QTimer::timeout, &TForm1::Timer5Timer);
    bind(Button10, &QPushButton::clicked, &TForm1::Button10Click);
    bind(Button11, &QPushButton::clicked, &TForm1::Button11Click);
    connect(RadioButton8, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton8Click(); });
    connect(RadioButton9, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton9Click(); });
    connect(RadioButton10, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton10Click(); });
    bind(UpDown4, &UpDown::mouseDown, &TForm1::UpDown4MouseDown);
    // The charts' zoom events go to the Graph view's handlers (connectGraphView).
}

Chart* TForm1::fiveChart(int k) const
{
    Chart* const charts[5] = {Chart4, Chart5, Chart6, Chart7, Chart8};
    return k >= 0 && k < 5 ? charts[k] : nullptr;
}

// ------------------------------------------------------------- Construct

void TForm1::Button9Click()
{
    if (constructionRunning())
        return;
    QComboBox* const lists[5] = {ComboBox5, ComboBox6, ComboBox7, ComboBox8, ComboBox9};
    int columns[5];
    for (int k = 0; k < 5; ++k) {
        const std::optional<int> chosen = chosenColumn(lists[k], QStringLiteral("of chart %1").arg(k + 1));
        if (!chosen)
            return;
        columns[k] = *chosen;
    }

    fiveAnimating = true;
    lockViewAnimation(true);
    RadioButton8->setEnabled(false);
    RadioButton9->setEnabled(false);
    RadioButton10->setEnabled(false);
    for (int k = 0; k < 5; ++k) {
        fiveSeries(k)->clear();
        fiveChart(k)->refresh();
    }

    const FiveSmoothing smoothing = RadioButton10->isChecked() ? FiveSmoothing::Spline
                                    : RadioButton9->isChecked() ? FiveSmoothing::Lsm
                                                                : FiveSmoothing::None;
    int longestColumn = 0;
    fiveLength = 0;
    try {
        for (int k = 0; k < 5; ++k) {
            NoNumber = false;
            CM(columns[k]);
            if (NoNumber) {
                t45e(nullptr);
                return;
            }
            const int n = PointCount;
            TArray& values = *fiveValues[k];
            int length = n;
            switch (smoothing) {
            case FiveSmoothing::None:
                graphspostr(values, ColumnValues, n);
                break;
            case FiveSmoothing::Lsm:
                mnk(UpDown4->position());
                graphspostr(values, LsmValues, n);
                break;
            case FiveSmoothing::Spline:
                spline();
                length = SplineCount;
                graphspostr(values, SplineValues, length);
                break;
            }
            *fiveMax[k] = Maxm(values, values.size());
            *fiveMin[k] = Mina(values, values.size());
            setBottomMaximum(fiveChart(k), smoothing == FiveSmoothing::Spline ? length : n - 1);
            longestColumn = std::max(longestColumn, n);
            fiveLength = std::max(fiveLength, length);
        }
    } catch (const std::exception&) {
        t45e(nullptr);
        throw;
    }

    // Every chart draws its own column to its end; the animation lasts as long
    // as the longest of them.
    PointCount = longestColumn;
    ProgressBar4->setMaximum(std::max(longestColumn, 1));
    PointIndex = 0;
    FiveSpline = smoothing == FiveSmoothing::Spline;
    QTimer* timer = FiveSpline ? Timer5 : Timer4;
    timer->setInterval(TrackBar4->value());
    timer->start();
    Button10->setEnabled(true);
    Button11->setEnabled(true);
}

// ------------------------------------------------------------- animation

void TForm1::Timer4Timer()
{
    if (!fiveAnimating || FiveSpline) {
        Timer4->stop();
        return;
    }
    ProgressBar4->setValue(std::min(PointIndex, ProgressBar4->maximum()));
    Timer4->setInterval(TrackBar4->value());
    Label20->setText("T= " + QString::number(PointIndex / 2) + " s.");
    for (int k = 0; k < 5; ++k) {
        const TArray& values = *fiveValues[k];
        if (PointIndex < static_cast<int>(values.size())) {
            fiveSeries(k)->addY(NormirMM(values, static_cast<std::size_t>(PointIndex), *fiveMax[k], *fiveMin[k]));
            fiveChart(k)->refresh();
        }
    }
    if (PointIndex >= fiveLength - 1) {
        t45e(Timer4);
        ProgressBar4->setValue(0);
    }
    ++PointIndex;
}

void TForm1::Timer5Timer()
{
    if (!fiveAnimating || !FiveSpline) {
        Timer5->stop();
        return;
    }
    ProgressBar4->setValue(std::min(PointIndex / core::kSamplesPerInterval, ProgressBar4->maximum()));
    Timer5->setInterval(TrackBar4->value());
    Label20->setText("T= " + QString::number(PointIndex / 100) + " s.");
    // One whole interval of 50 spline points per step, the last one too.
    for (int j = 0; j < core::kSamplesPerInterval; ++j) {
        for (int k = 0; k < 5; ++k) {
            const TArray& values = *fiveValues[k];
            if (PointIndex < static_cast<int>(values.size()))
                fiveSeries(k)->addY(
                    NormirMM(values, static_cast<std::size_t>(PointIndex), *fiveMax[k], *fiveMin[k]));
        }
        ++PointIndex;
    }
    for (int k = 0; k < 5; ++k)
        fiveChart(k)->refresh();
    if (PointIndex >= fiveLength) {
        t45e(Timer5);
        ProgressBar4->setValue(0);
    }
}

void TForm1::t45e(QTimer* timer)
{
    if (timer)
        timer->stop();
    fiveAnimating = false;
    lockViewAnimation(false);
    Button10->setEnabled(false);
    Button11->setEnabled(false);
    RadioButton8->setEnabled(true);
    RadioButton9->setEnabled(true);
    RadioButton10->setEnabled(true);
}

// ------------------------------------------------------------- pause, abort

void TForm1::Button10Click()
{
    if (!fiveAnimating)
        return;
    QTimer* timer = FiveSpline ? Timer5 : Timer4;
    if (timer->isActive())
        timer->stop();
    else
        timer->start();
    Button10->setText(toggledStopCaption(Button10->text()));
}

void TForm1::Button11Click()
{
    if (fiveAnimating)
        t45e(FiveSpline ? Timer5 : Timer4);
    Button10->setText(resetStopCaption(Button10->text()));
    for (int k = 0; k < 5; ++k) {
        fiveSeries(k)->clear();
        fiveChart(k)->refresh();
    }
}

// ------------------------------------------------------------- small handlers

void TForm1::RadioButton8Click()
{
    UpDown4->setEnabled(false);
    setLabelColour(Label17, kGreyText);
    setLabelColour(Label19, kGreyText);
}

void TForm1::RadioButton9Click()
{
    UpDown4->setEnabled(true);
    setLabelColour(Label17, Qt::black);
    setLabelColour(Label19, Qt::black);
}

void TForm1::RadioButton10Click()
{
    UpDown4->setEnabled(false);
    setLabelColour(Label17, kGreyText);
    setLabelColour(Label19, kGreyText);
}

void TForm1::UpDown4MouseDown()
{
    Label19->setText(QString::number(UpDown4->position()));
}
