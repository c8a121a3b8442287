// The Graph tab: up to six curves of columns against normalised time, raw,
// least-squares or spline, drawn at once or animated; and Clear, Undo, Redo.
#include "analysis/Main.h"

#include "core/column.h"
#include "core/spline.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

namespace {

// The general floating-point form: shortest, up to 15 significant digits, the
// locale's decimal separator, no digit grouping.
QString generalFormat(double v)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', 15);
}

void setTextColour(QLabel* l, const QColor& c)
{
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
}

enum Smoothing { kLsm = 1, kSpline = 2, kNone = 3 };

}  // namespace

void TForm1::connectGraphView()
{
    bind(consGraph, &QPushButton::clicked, &TForm1::consGraphClick);
    bind(Timer1, &QTimer::timeout, &TForm1::Timer1Timer);
    bind(SSAction, &QAction::triggered, &TForm1::SSActionExecute);
    bind(AbortAction, &QAction::triggered, &TForm1::AbortActionExecute);
    bind(ClearAction, &QAction::triggered, &TForm1::ClearActionExecute);
    bind(UndoAction, &QAction::triggered, &TForm1::UndoActionExecute);
    bind(RedoAction, &QAction::triggered, &TForm1::RedoActionExecute);
    bind(CheckBox1, &QCheckBox::toggled, &TForm1::CheckBox1Click);
    // A radio button's handler runs when it becomes checked, by the user or by code.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton1Click(); });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton2Click(); });
    connect(RadioButton3, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioButton3Click(); });
    bind(UpDown2, &UpDown::mouseDown, &TForm1::UpDown2MouseDown);
    bind(TrackBar1, &QSlider::valueChanged, &TForm1::TrackBar1Change);
    // The five charts of "5 Graphs" report their zooms here too.
    for (Chart* c : {Chart1, Chart4, Chart5, Chart6, Chart7, Chart8}) {
        bind(c, &Chart::zoomed, &TForm1::Chart1Zoom);
        bind(c, &Chart::undoZoomed, &TForm1::Chart1UndoZoom);
    }
}

// ------------------------------------------------------------- Construct

void TForm1::consGraphClick()
{
    // Another view's animation draws from the shared column and smoothing
    // results that a construction would replace.
    if (constructionRunning())
        return;
    NoNumber = false;
    Chart1->undoZoom();
    Timer1->setInterval(TrackBar1->value());

    ClearAction->setEnabled(false);
    UpDown2->setEnabled(false);
    RadioButton1->setEnabled(false);
    RadioButton2->setEnabled(false);
    RadioButton3->setEnabled(false);
    CheckBox5->setEnabled(false);

    try {
        CM(ComboBox1->currentIndex());
    } catch (const core::CellNotANumber&) {
        // The error goes on to the general error message; the view is idle again.
        graphControlsIdle();
        throw;
    }
    if (NoNumber) {
        graphControlsIdle();
        return;
    }
    if (RadioButton1->isChecked())
        mnk(UpDown2->position());
    else if (RadioButton2->isChecked())
        spline();

    ProgressBar1->setMaximum(PointCount);
    Label5->setText("T= " + QString::number((PointCount - 1) / 2) + " s.");
    Label4->setText(ComboBox1->currentText() + " max= " + generalFormat(ColumnMax));

    LastColumn = ComboBox1->currentIndex();
    LastDegree = UpDown2->position();
    LastSmoothing = RadioButton2->isChecked() ? kSpline : RadioButton3->isChecked() ? kNone : kLsm;
    LastDerivative = CheckBox5->isChecked();

    graph();

    if (DataLoaded) {
        GraphHistory << QString::number(ComboBox1->currentIndex())
                     << (RadioButton3->isChecked() ? "1" : RadioButton1->isChecked() ? "2" : "3")
                     << (CheckBox5->isChecked() ? "1" : "0") << Label11->text();
    }
    SaveProjectAction->setEnabled(true);
    // Undo waits for the end of an animation, so the slot being drawn stays put.
    UndoAction->setEnabled(!graphAnimating_);
}

void TForm1::graphControlsIdle()
{
    setLanguageGroupEnabled(true);
    ClearAction->setEnabled(true);
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
    RadioButton3->setEnabled(true);
    UpDown2->setEnabled(RadioButton1->isChecked());
    CheckBox5->setEnabled(!RadioButton3->isChecked());
}

void TForm1::graph()
{
    LineSeries* series = graphSeries(GraphIndex);
    series->setTitle(ComboBox1->currentText());
    const bool derivative = CheckBox5->isChecked();

    if (CheckBox1->isChecked()) {
        PointIndex = 0;
        graphAnimating_ = true;
        animSmoothing_ = RadioButton2->isChecked() ? kSpline : RadioButton3->isChecked() ? kNone : kLsm;
        animDerivative_ = derivative;
        lockConstruction(true);
        RedoAction->setEnabled(false);
        UndoAction->setEnabled(false);
        CheckBox1->setEnabled(false);
        SSAction->setEnabled(true);
        AbortAction->setEnabled(true);
        if (animSmoothing_ == kSpline)
            PointCount = SplineCount;
        Timer1->start();
        return;
    }

    // At once: the same points as the animation would add, in one go.
    if (RadioButton2->isChecked()) {
        const TArray& curve = derivative ? SplineDerivs : SplineValues;
        const double scale = derivative ? SplineDerivsMax : SplineValuesMax;
        const int n = PointCount > 1 ? SplineCount : 0;
        const double count = SplineCount;
        series->addPointsFrom(n, [&](int k) {
            return std::pair{k / count, Normir(curve, static_cast<std::size_t>(k), scale)};
        });
    } else {
        const bool lsm = RadioButton1->isChecked();
        const TArray& mass = !lsm ? ColumnValues : derivative ? LsmDerivs : LsmValues;
        const double obmax = !lsm ? ColumnMax : derivative ? LsmDerivsMax : LsmValuesMax;
        const int n = PointCount;
        const double span = n > 1 ? n - 1 : 1;
        series->addPointsFrom(n, [&](int i) {
            return std::pair{n > 1 ? i / span : 0.0, Normir(mass, static_cast<std::size_t>(i), obmax)};
        });
    }
    Chart1->refresh();

    ++GraphIndex;
    if (GraphIndex > 5) {
        consGraph->setEnabled(false);
        RedoAction->setEnabled(false);
    }
    ClearAction->setEnabled(true);
    setLanguageGroupEnabled(true);
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
    RadioButton3->setEnabled(true);
    if (RadioButton1->isChecked())
        UpDown2->setEnabled(true);
    if (!RadioButton3->isChecked())
        CheckBox5->setEnabled(true);
}

void TForm1::postroenie(const TArray& mass, double obmax, int i, int n)
{
    // A single value has no time span; it stands at the start.
    const double x = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
    graphSeries(GraphIndex)->addXY(x, Normir(mass, static_cast<std::size_t>(i), obmax));
}

// ------------------------------------------------------------- animation

void TForm1::Timer1Timer()
{
    if (!graphAnimating_) {
        Timer1->stop();
        return;
    }
    if (Timer1->interval() != TrackBar1->value())
        Timer1->setInterval(TrackBar1->value());

    bool finished = false;
    if (animSmoothing_ == kSpline) {
        // One knot interval per step, all 50 of its samples, so the animated
        // curve ends with the same points as the curve drawn at once.
        Label5->setText("T= " + QString::number(PointIndex / 100) + " s.");
        const TArray& curve = animDerivative_ ? SplineDerivs : SplineValues;
        const double scale = animDerivative_ ? SplineDerivsMax : SplineValuesMax;
        LineSeries* series = graphSeries(GraphIndex);
        for (int j = 0; j < core::kSamplesPerInterval && PointIndex < PointCount; ++j) {
            series->addXY(static_cast<double>(PointIndex) / SplineCount,
                          Normir(curve, static_cast<std::size_t>(PointIndex), scale));
            ++PointIndex;
        }
        finished = PointIndex >= PointCount;
    } else {
        Label5->setText("T= " + QString::number(PointIndex / 2) + " s.");
        if (animSmoothing_ == kNone)
            postroenie(ColumnValues, ColumnMax, PointIndex, PointCount);
        else if (animDerivative_)
            postroenie(LsmDerivs, LsmDerivsMax, PointIndex, PointCount);
        else
            postroenie(LsmValues, LsmValuesMax, PointIndex, PointCount);
        finished = PointIndex >= PointCount - 1;
    }
    ProgressBar1->setValue(std::min(ProgressBar1->value() + 1, ProgressBar1->maximum()));
    Chart1->refresh();

    if (finished) {
        ++GraphIndex;
        timerend();
        if (GraphIndex == 6)
            consGraph->setEnabled(false);
    }
    if (animSmoothing_ != kSpline)
        ++PointIndex;
}

void TForm1::timerend()
{
    Timer1->stop();
    graphAnimating_ = false;
    ProgressBar1->setValue(0);
    CheckBox1->setEnabled(true);
    lockConstruction(false);
    ClearAction->setEnabled(true);
    RadioButton1->setEnabled(true);
    RadioButton2->setEnabled(true);
    RadioButton3->setEnabled(true);
    CheckBox5->setEnabled(!RadioButton3->isChecked());
    UpDown2->setEnabled(RadioButton1->isChecked());
    SSAction->setEnabled(false);
    AbortAction->setEnabled(false);
    RedoAction->setEnabled(GraphIndex != 6);
    UndoAction->setEnabled(GraphIndex > 0);
}

void TForm1::SSActionExecute()
{
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
    const QString caption = SSAction->text();
    if (caption == "Stop")
        SSAction->setText("Start");
    else if (caption == "Start")
        SSAction->setText("Stop");
    else if (caption == QStringLiteral("Пауза"))
        SSAction->setText(QStringLiteral("Возобн."));
    else if (caption == QStringLiteral("Возобн."))
        SSAction->setText(QStringLiteral("Пауза"));
}

void TForm1::AbortActionExecute()
{
    timerend();
    Label4->clear();
    Label5->clear();
    LineSeries* series = graphSeries(GraphIndex);
    if (series) {
        series->clear();
        series->setTitle(" ");
    }
    Chart1->refresh();
    Label1->clear();
    Label2->clear();
    const QString caption = SSAction->text();
    if (caption == "Stop" || caption == "Start")
        SSAction->setText("Stop");
    else if (caption == QStringLiteral("Пауза") || caption == QStringLiteral("Возобн."))
        SSAction->setText(QStringLiteral("Пауза"));
    if (GraphIndex == 0) {
        ClearAction->setEnabled(false);
        UndoAction->setEnabled(false);
    } else {
        UndoAction->setEnabled(true);
    }
}

// ------------------------------------------------------------- small handlers

void TForm1::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        GroupBox2->resize(GroupBox2->width(), 149);
        GroupBox3->move(GroupBox3->x(), GroupBox3->y() + 48);
    } else {
        GroupBox2->resize(GroupBox2->width(), 102);
        GroupBox3->move(GroupBox3->x(), GroupBox3->y() - 48);
    }
}

void TForm1::RadioButton1Click()
{
    CheckBox5->setEnabled(true);
    UpDown2->setEnabled(true);
    setTextColour(Label11, Qt::black);
}

void TForm1::RadioButton2Click()
{
    CheckBox5->setEnabled(true);
    UpDown2->setEnabled(false);
    setTextColour(Label11, QColor(128, 128, 128));
}

void TForm1::RadioButton3Click()
{
    CheckBox5->setEnabled(false);
    CheckBox5->setChecked(false);
    UpDown2->setEnabled(false);
    setTextColour(Label11, QColor(128, 128, 128));
}

void TForm1::UpDown2MouseDown()
{
    Label11->setText(QString::number(UpDown2->position()));
}

void TForm1::TrackBar1Change()
{
    Timer1->setInterval(TrackBar1->value());
    Label12->setText(QString::number(TrackBar1->value()) + " ms/p");
}

void TForm1::Chart1Zoom()
{
    Chart1->setBottomAxisVisible(false);
}

void TForm1::Chart1UndoZoom()
{
    Chart1->setBottomAxisVisible(true);
}

// ------------------------------------------------------------- Clear, Undo, Redo

void TForm1::ClearActionExecute()
{
    for (int slot = GraphIndex - 1; slot >= 0; --slot) {
        graphSeries(slot)->clear();
        graphSeries(slot)->setTitle(" ");
    }
    GraphIndex = 0;
    Chart1->refresh();
    // While another view animates, its end opens Construct again.
    consGraph->setEnabled(!constructionRunning());
    ClearAction->setEnabled(false);
    GraphHistory.clear();
    Label4->clear();
    Label5->clear();
    SaveProjectAction->setEnabled(false);
    UndoAction->setEnabled(false);
    RedoAction->setEnabled(false);
}

void TForm1::UndoActionExecute()
{
    if (GraphIndex <= 0 || graphAnimating_)
        return;
    --GraphIndex;
    graphSeries(GraphIndex)->clear();
    graphSeries(GraphIndex)->setTitle(" ");
    Chart1->refresh();
    consGraph->setEnabled(!constructionRunning());
    if (GraphIndex == 0) {
        UndoAction->setEnabled(false);
        ClearAction->setEnabled(false);
    }
    RedoAction->setEnabled(true);
}

void TForm1::RedoActionExecute()
{
    if (GraphIndex >= 6 || graphAnimating_)
        return;
    CheckBox1->setChecked(false);
    QRadioButton* choice = LastSmoothing == kLsm ? RadioButton1 : LastSmoothing == kSpline ? RadioButton2 : RadioButton3;
    choice->setChecked(true);
    CheckBox5->setChecked(LastDerivative);
    ComboBox1->setCurrentIndex(LastColumn);
    UpDown2->setPosition(LastDegree);
    // The degree shown is the one drawn with and recorded for the project.
    UpDown2MouseDown();
    consGraphClick();
    RedoAction->setEnabled(false);
}
