// The phase portrait tab (a smoothed column against its own derivative) and the
// pseudo-phase portrait tab (one smoothed column against another), each drawn at
// once or animated; and what the animated views share: one construction at a
// time, the pause button's captions, the choice of a column.
#include "analysis/Main.h"

#include "core/spline.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The points (values[k] / |xScale|, derivs[k] / |yScale|), k = 0..count-1.
void addPortraitPoints(LineSeries* series, const TArray& xs, double xScale, const TArray& ys, double yScale,
                       int count)
{
    QVector<double> px(count);
    QVector<double> py(count);
    for (int k = 0; k < count; ++k) {
        px[k] = Normir(xs, static_cast<std::size_t>(k), xScale);
        py[k] = Normir(ys, static_cast<std::size_t>(k), yScale);
    }
    series->addPoints(px, py);
}

}  // namespace

void TForm1::connectPhaseViews()
{
    bind(Button5, &QPushButton::clicked, &TForm1::Button5Click);
    bind(Timer2, &QTimer::timeout, &TForm1::Timer2Timer);
    bind(Button3, &QPushButton::clicked, &TForm1::Button3Click);
    bind(Button4, &QPushButton::clicked, &TForm1::Button4Click);
    bind(CheckBox2, &QCheckBox::toggled, &TForm1::CheckBox2Click);
    connect(RadioButton4, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton4Click(); });
    connect(RadioButton5, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton5Click(); });
    bind(UpDown3, &UpDown::mouseDown, &TForm1::UpDown3MouseDown);
    bind(TrackBar2, &QSlider::valueChanged, &TForm1::TrackBar2Change);
    bind(Chart2, &Chart::zoomed, &TForm1::Chart2Zoom);
    bind(Chart2, &Chart::undoZoomed, &TForm1::Chart2UndoZoom);

    bind(Button6, &QPushButton::clicked, &TForm1::Button6Click);
    bind(Timer3, &QTimer::timeout, &TForm1::Timer3Timer);
    bind(Button8, &QPushButton::clicked, &TForm1::Button8Click);
    bind(Button7, &QPushButton::clicked, &TForm1::Button7Click);
    bind(CheckBox3, &QCheckBox::toggled, &TForm1::CheckBox3Click);
    connect(RadioButton6, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton6Click(); });
    connect(RadioButton7, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton7Click(); });
    bind(UpDown1, &UpDown::mouseDown, &TForm1::UpDown1MouseDown);
    bind(TrackBar3, &QSlider::valueChanged, &TForm1::TrackBar3Change);
    bind(Chart3, &Chart::zoomed, &TForm1::Chart3Zoom);
    bind(Chart3, &Chart::undoZoomed, &TForm1::Chart3UndoZoom);

    // Redo sits in a group of its own: disabling the group holds it disabled
    // while the Graph view goes on setting its own state, which it takes back
    // when the group is enabled again.
    redoHold = new QActionGroup(this);
    redoHold->setObjectName("redoHold");
    redoHold->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    redoHold->addAction(RedoAction);
}

// ================================================ shared by the animated views

bool TForm1::constructionRunning() const
{
    return graphAnimating() || phaseAnimating || pseudoAnimating || fiveAnimating;
}

void TForm1::lockViewAnimation(bool locked)
{
    lockConstruction(locked);
    redoHold->setEnabled(!locked);
}

std::optional<int> TForm1::chosenColumn(QComboBox* list, const QString& which)
{
    const int index = list->currentIndex();
    const QString text = list->currentText();
    if (index >= 0 && list->itemText(index) == text)
        return index;
    if (index < 0 && text.isEmpty())
        return -1;
    // Typed text: the column whose header it is.
    const int typed = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (typed >= 0) {
        list->setCurrentIndex(typed);
        return typed;
    }
    ui::showMessage(this, text.isEmpty()
                              ? QStringLiteral("Pick a column from the list %1.").arg(which)
                              : QStringLiteral("\"%1\" is not a column of the table: pick a column from the list %2.")
                                    .arg(text, which));
    return std::nullopt;
}

QString TForm1::toggledStopCaption(const QString& caption)
{
    if (caption == QLatin1String("Stop"))
        return QStringLiteral("Start");
    if (caption == QLatin1String("Start"))
        return QStringLiteral("Stop");
    if (caption == QStringLiteral("Пауза"))
        return QStringLiteral("Возобн.");
    if (caption == QStringLiteral("Возобн."))
        return QStringLiteral("Пауза");
    return caption;
}

QString TForm1::resetStopCaption(const QString& caption)
{
    if (caption == QLatin1String("Stop") || caption == QLatin1String("Start"))
        return QStringLiteral("Stop");
    if (caption == QStringLiteral("Пауза") || caption == QStringLiteral("Возобн."))
        return QStringLiteral("Пауза");
    return caption;
}

void TForm1::setLabelColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

void TForm1::graphspostr(TArray& mas, const TArray& rarray, int n)
{
    const int count = std::clamp(n, 0, static_cast<int>(rarray.size()));
    mas.assign(static_cast<std::size_t>(n), 0.0);
    for (PointIndex = 0; PointIndex < count; ++PointIndex)
        mas[static_cast<std::size_t>(PointIndex)] = rarray[static_cast<std::size_t>(PointIndex)];
    PointIndex = n;
}

// ==================================================== phase portrait

void TForm1::Button5Click()
{
    if (constructionRunning())
        return;
    const std::optional<int> chosen = chosenColumn(ComboBox2, QStringLiteral("of the phase portrait"));
    if (!chosen)
        return;
    const int column = *chosen;

    Chart2->undoZoom();
    Timer2->setInterval(TrackBar2->value());

    NoNumber = false;
    try {
        CM(column);
    } catch (const std::exception&) {
        // The error goes on to the general error message; the view stays idle.
        setLanguageGroupEnabled(true);
        throw;
    }
    if (NoNumber) {
        setLanguageGroupEnabled(true);
        return;
    }
    const int n = PointCount;

    RadioButton4->setEnabled(false);
    RadioButton5->setEnabled(false);
    const bool spline = RadioButton5->isChecked();
    if (spline)
        this->spline();
    else
        mnk(UpDown3->position());
    const TArray& values = spline ? SplineValues : LsmValues;
    const int count = spline ? SplineCount : n;
    phaseAnimSpline = spline;
    phaseAnimXScale = spline ? SplineValuesMax : LsmValuesMax;
    phaseAnimYScale = spline ? SplineDerivsMax : LsmDerivsMax;

    ProgressBar2->setMaximum(std::max(count, 1));

    Series6->clear();
    const QString title = ComboBox2->itemText(column);
    Series6->setTitle(title);
    Label1->setText("d(" + title + ")");
    Label2->setText(title);

    if (CheckBox2->isChecked()) {
        PointIndex = 0;
        phaseAnimating = true;
        lockViewAnimation(true);
        UpDown3->setEnabled(false);
        CheckBox2->setEnabled(false);
        Button3->setEnabled(true);
        Button4->setEnabled(true);
        if (spline)
            PointCount = SplineCount;
        Timer2->start();
    } else {
        const TArray& derivs = spline ? SplineDerivs : LsmDerivs;
        addPortraitPoints(Series6, values, phaseAnimXScale, derivs, phaseAnimYScale, count);
        PointIndex = count;
        setLanguageGroupEnabled(true);
        RadioButton4->setEnabled(true);
        RadioButton5->setEnabled(true);
    }
    Chart2->refresh();

    PhaseBuilt = true;
    PhaseColumn = column;
    PhaseSmoothing = spline ? 2 : 1;
    PhaseDegree = Label13->text().toInt();
    SaveProjectAction->setEnabled(true);
}

void TForm1::Timer2Timer()
{
    if (!phaseAnimating) {
        Timer2->stop();
        return;
    }
    if (Timer2->interval() != TrackBar2->value())
        Timer2->setInterval(TrackBar2->value());

    const TArray& values = phaseAnimSpline ? SplineValues : LsmValues;
    const TArray& derivs = phaseAnimSpline ? SplineDerivs : LsmDerivs;
    auto add = [&](int k) {
        Series6->addXY(Normir(values, static_cast<std::size_t>(k), phaseAnimXScale),
                       Normir(derivs, static_cast<std::size_t>(k), phaseAnimYScale));
    };
    bool finished = false;
    if (phaseAnimSpline) {
        // One sample interval per step, all 50 of its points, so the animated
        // portrait ends with the same points as the one drawn at once.
        for (int j = 0; j < core::kSamplesPerInterval && PointIndex < PointCount; ++j)
            add(PointIndex++);
        finished = PointIndex >= PointCount;
    } else {
        add(PointIndex);
        finished = PointIndex >= PointCount - 1;
    }
    ProgressBar2->setValue(std::min(PointIndex, ProgressBar2->maximum()));
    Chart2->refresh();

    if (finished) {
        Timer2->stop();
        phaseAnimating = false;
        Button3->setEnabled(false);
        Button4->setEnabled(false);
        UpDown3->setEnabled(true);
        ProgressBar2->setValue(0);
        CheckBox2->setEnabled(true);
        lockViewAnimation(false);
        RadioButton4->setEnabled(true);
        RadioButton5->setEnabled(true);
    }
    if (!phaseAnimSpline)
        ++PointIndex;
}

void TForm1::Button3Click()
{
    if (!phaseAnimating)
        return;
    if (Timer2->isActive())
        Timer2->stop();
    else
        Timer2->start();
    Button3->setText(toggledStopCaption(Button3->text()));
}

void TForm1::Button4Click()
{
    Timer2->stop();
    Series6->clear();
    Series6->setTitle(" ");
    Label1->clear();
    Label2->clear();
    Chart2->refresh();
    Button3->setText(resetStopCaption(Button3->text()));

    const bool wasAnimating = phaseAnimating;
    phaseAnimating = false;
    UpDown3->setEnabled(true);
    ProgressBar2->setValue(0);
    Button3->setEnabled(false);
    Button4->setEnabled(false);
    CheckBox2->setEnabled(true);
    RadioButton4->setEnabled(true);
    RadioButton5->setEnabled(true);
    if (wasAnimating)
        lockViewAnimation(false);
}

void TForm1::CheckBox2Click()
{
    GroupBox1->resize(GroupBox1->width(), CheckBox2->isChecked() ? 142 : 94);
}

void TForm1::RadioButton4Click()
{
    setLabelColour(Label3, Qt::black);
    setLabelColour(Label13, Qt::black);
    UpDown3->setEnabled(true);
}

void TForm1::RadioButton5Click()
{
    setLabelColour(Label3, kGreyText);
    setLabelColour(Label13, kGreyText);
    UpDown3->setEnabled(false);
}

void TForm1::UpDown3MouseDown()
{
    Label13->setText(QString::number(UpDown3->position()));
}

void TForm1::TrackBar2Change()
{
    Timer2->setInterval(TrackBar2->value());
    Label14->setText(QString::number(TrackBar2->value()) + " ms/p");
}

void TForm1::Chart2Zoom()
{
    Chart2->setBottomAxisVisible(false);
    Chart2->setLeftAxisVisible(false);
    Label1->hide();
    Label2->hide();
}

void TForm1::Chart2UndoZoom()
{
    Chart2->setBottomAxisVisible(true);
    Chart2->setLeftAxisVisible(true);
    Label1->show();
    Label2->show();
}

// ============================================== pseudo-phase portrait

void TForm1::Button6Click()
{
    if (constructionRunning())
        return;
    const std::optional<int> xChosen = chosenColumn(ComboBox3, QStringLiteral("X of the pseudo-phase portrait"));
    if (!xChosen)
        return;
    const std::optional<int> yChosen = chosenColumn(ComboBox4, QStringLiteral("Y of the pseudo-phase portrait"));
    if (!yChosen)
        return;
    const int xColumn = *xChosen;
    const int yColumn = *yChosen;

    LineSeries1->setTitle(ComboBox4->itemText(yColumn) + " (" + ComboBox3->itemText(xColumn) + ")");
    RadioButton6->setEnabled(false);
    RadioButton7->setEnabled(false);
    UpDown1->setEnabled(false);
    CheckBox3->setEnabled(false);
    lockViewAnimation(true);
    LineSeries1->clear();
    Chart3->undoZoom();

    const bool spline = RadioButton7->isChecked();
    // One column into its values and scale; false when it has no number.
    auto readSmoothed = [&](int column, TArray& values, double& scale) {
        NoNumber = false;
        CM(column);
        if (NoNumber)
            return false;
        if (spline) {
            this->spline();
            graphspostr(values, SplineValues, SplineCount);
        } else {
            mnk(UpDown1->position());
            graphspostr(values, LsmValues, PointCount);
        }
        scale = Maxa(values, values.size());
        return true;
    };
    bool read = false;
    try {
        read = readSmoothed(xColumn, PseudoXValues, PseudoXScale) &&
               readSmoothed(yColumn, PseudoYValues, PseudoYScale);
    } catch (const std::exception&) {
        timerend2();
        throw;
    }
    if (!read) {
        Chart3->refresh();
        timerend2();
        return;
    }
    // Columns of different lengths meet over the shorter one.
    const int count = static_cast<int>(std::min(PseudoXValues.size(), PseudoYValues.size()));
    const int samples = spline ? count / core::kSamplesPerInterval + 1 : count;
    ProgressBar3->setMaximum(std::max(samples, 1));
    pseudoAnimSpline = spline;
    PointIndex = 0;

    if (CheckBox3->isChecked()) {
        PointCount = count;
        pseudoAnimating = true;
        Button7->setEnabled(true);
        Button8->setEnabled(true);
        Timer3->setInterval(TrackBar3->value());
        Timer3->start();
    } else {
        addPortraitPoints(LineSeries1, PseudoXValues, PseudoXScale, PseudoYValues, PseudoYScale, count);
        PointIndex = count;
        Chart3->refresh();
        timerend2();
    }

    PseudoPhaseBuilt = true;
    PseudoXColumn = xColumn;
    PseudoYColumn = yColumn;
    PseudoSmoothing = spline ? 2 : 1;
    PseudoDegree = Label15->text().toInt();
    SaveProjectAction->setEnabled(true);
}

void TForm1::Timer3Timer()
{
    if (!pseudoAnimating) {
        Timer3->stop();
        return;
    }
    if (Timer3->interval() != TrackBar3->value())
        Timer3->setInterval(TrackBar3->value());
    ProgressBar3->setValue(std::min(ProgressBar3->value() + 1, ProgressBar3->maximum()));

    auto add = [this](int k) {
        LineSeries1->addXY(Normir(PseudoXValues, static_cast<std::size_t>(k), PseudoXScale),
                           Normir(PseudoYValues, static_cast<std::size_t>(k), PseudoYScale));
    };
    bool finished = false;
    if (pseudoAnimSpline) {
        for (int j = 0; j < core::kSamplesPerInterval && PointIndex < PointCount; ++j)
            add(PointIndex++);
        finished = PointIndex >= PointCount;
    } else {
        if (PointIndex < PointCount)
            add(PointIndex);
        finished = PointIndex >= PointCount - 1;
    }
    Chart3->refresh();
    if (finished) {
        Timer3->stop();
        timerend2();
    }
    if (!pseudoAnimSpline)
        ++PointIndex;
}

void TForm1::timerend2()
{
    if (RadioButton6->isChecked())
        UpDown1->setEnabled(true);
    pseudoAnimating = false;
    lockViewAnimation(false);
    CheckBox3->setEnabled(true);
    Button7->setEnabled(false);
    Button8->setEnabled(false);
    ProgressBar3->setValue(0);
    RadioButton6->setEnabled(true);
    RadioButton7->setEnabled(true);
}

void TForm1::Button8Click()
{
    if (!pseudoAnimating)
        return;
    if (Timer3->isActive())
        Timer3->stop();
    else
        Timer3->start();
    Button8->setText(toggledStopCaption(Button8->text()));
}

void TForm1::Button7Click()
{
    Timer3->stop();
    LineSeries1->clear();
    LineSeries1->setTitle(" ");
    Chart3->refresh();
    Button8->setText(resetStopCaption(Button8->text()));
    if (pseudoAnimating)
        timerend2();
}

void TForm1::CheckBox3Click()
{
    GroupBox4->resize(GroupBox4->width(), CheckBox3->isChecked() ? 138 : 93);
}

void TForm1::RadioButton6Click()
{
    setLabelColour(Label15, Qt::black);
    setLabelColour(Label8, Qt::black);
    UpDown1->setEnabled(true);
}

void TForm1::RadioButton7Click()
{
    setLabelColour(Label15, kGreyText);
    setLabelColour(Label8, kGreyText);
    UpDown1->setEnabled(false);
}

void TForm1::UpDown1MouseDown()
{
    Label15->setText(QString::number(UpDown1->position()));
}

void TForm1::TrackBar3Change()
{
    // The running animation takes the new interval at its next step.
    Label16->setText(QString::number(TrackBar3->value()) + " ms/p");
}

void TForm1::Chart3Zoom()
{
    Chart3->setBottomAxisVisible(false);
    Chart3->setLeftAxisVisible(false);
}

void TForm1::Chart3UndoZoom()
{
    Chart3->setBottomAxisVisible(true);
    Chart3->setLeftAxisVisible(true);
}
