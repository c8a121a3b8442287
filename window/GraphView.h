// The "Graph" tab: up to six curves of columns against normalised time, raw,
// least-squares or spline, drawn at once or animated; and Clear, Undo, Redo.
#pragma once

#include "charts/chart.h"
#include "window/Construction.h"
#include "window/SmootherControls.h"
#include "window/TimePlacement.h"
#include "window/UpDown.h"
#include "window/View.h"

#include <array>

#include "io/project.h"
#include "qvx/qvx.h"

#include <QObject>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class SharedState;

class GraphView : public View {
    Q_OBJECT
public:
    // The frame's actions this view runs and enables.
    using Actions = ViewContext::Actions;
    // Builds the tab's controls on tab; window shows the messages.
    GraphView(QWidget* tab, SharedState& state, ConstructionLock& lock, const Actions& actions, QWidget* window);

    Chart* Chart1 = nullptr;
    LineSeries* Series1 = nullptr;  // slot 0, red
    LineSeries* Series7 = nullptr;  // slot 1, orange
    LineSeries* Series2 = nullptr;  // slot 2, green
    LineSeries* Series3 = nullptr;  // slot 3, black
    LineSeries* Series4 = nullptr;  // slot 4, blue
    LineSeries* Series5 = nullptr;  // slot 5, fuchsia
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* GroupBox5 = nullptr;        // "Smoothing"
    QRadioButton* RadioButton3 = nullptr;  // "No"
    QRadioButton* RadioButton1 = nullptr;  // "LSM"
    QRadioButton* RadioButton2 = nullptr;  // "Spline"
    // Every smoother of the list: RadioButton3, 1 and 2 above, then
    // RadioButton11 "Smoothing spline", RadioButton12 "Savitzky-Golay", their
    // parameters LambdaEdit1, WindowSpin1, OrderSpin1.
    SmootherControls Smoothers;
    QGroupBox* GroupBox2 = nullptr;        // buttons, height 102 (149 when animating)
    QPushButton* consGraph = nullptr;      // "Construct"
    QPushButton* BClear = nullptr;         // ClearAction
    QPushButton* Button1 = nullptr;        // AbortAction
    QPushButton* BStartStop = nullptr;     // SSAction
    QCheckBox* CheckBox5 = nullptr;        // "Derivative"
    UpDown* UpDown2 = nullptr;             // LSM degree 1..10
    QLabel* Label11 = nullptr;             // the degree shown
    QCheckBox* CheckBox1 = nullptr;        // "Animate:"
    QSlider* TrackBar1 = nullptr;          // ms per step
    QLabel* Label12 = nullptr;             // "50 ms/p"
    QProgressBar* ProgressBar1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;        // "Graph info"
    QLabel* Label4 = nullptr;              // column maximum
    QLabel* Label5 = nullptr;              // time
    QTimer* Timer1 = nullptr;              // the animation's timer

    // Handlers.
    void consGraphClick();
    void graph();
    void postroenie(const TArray& mass, double obmax, int i, int n);
    void Timer1Timer();
    void timerend();
    void SSActionExecute();
    void AbortActionExecute();
    void CheckBox1Click();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void UpDown2MouseDown();
    void TrackBar1Change();
    void Chart1Zoom();
    void Chart1UndoZoom();
    void ClearActionExecute();
    void UndoActionExecute();
    void RedoActionExecute();

    // The view's part of the frame.
    QList<Chart*> charts() const override;
    QList<Chart*> timeCharts() const override { return charts(); }
    Chart* optionsChart() const override { return Chart1; }
    void setLineWidth(int width) override;
    void layOut(QSize tab, QSize window) override;
    QList<QComboBox*> columnLists() const override;
    void clearForTable() override;
    void construct(const CurveRecord& record) override;
    QList<CurveRecord> records() const override;
    Animation* animation() const override { return animation_; }
    void constructAnimated(const CurveRecord& record) override;
    int animationSteps() const override;

    // The series of Chart1 in slot order (0..5).
    LineSeries* graphSeries(int slot) const;
    bool animating() const override { return animation_->running(); }
    // Data is there to construct from (Open, a project, the command line).
    void setReady(bool ready) override;
    // Redo has nothing to repeat any more (a new table or project).
    void forgetRedo() { setRedo(false); }
    // Cursor A on each curve shown: its column and the time of the curve's
    // point nearest the cursor; empty without the cursor.
    QList<QPair<int, double>> cursorTimes() const;
    // Cursor A onto the point of the first curve of this column nearest this
    // time, its reading shown; nothing without such a curve.
    void placeCursorAtTime(int column, double seconds);

signals:
    // Clear: the project has nothing to save any more.
    void cleared();
    // An animation was aborted (the phase portrait's captions go too).
    void aborted();

protected:
    void applyLimits() override { applyAxes(); }
    QString xTitle() const override;
    QString yTitle() const override;
    bool russian() const override;

private:
    // The chart's axes: the design's (normalised) or in units over the
    // curves shown, with the typed limits.
    void applyAxes();
    // The X of a date axis: the time base's first time (else 0).
    double dateOrigin() const;
    // "T= 2 s." as the design says it, or the duration in its own units.
    QString durationLabel(double seconds, double samples, double rate) const;
    void connectHandlers();
    void constructWith(const CurveRecord& record, bool animated);
    bool drawStep();
    void animationEnded(bool completed);
    void abortSteps();
    void controlsIdle();
    void updateConstruct();
    void setRedo(bool wanted);
    io::Smoothing smoothing() const;

    SharedState& S;
    ConstructionLock& lock_;
    Actions actions_;
    QWidget* window_;
    Animation* animation_ = nullptr;
    ConstructionScope* scope_ = nullptr;  // the construction under way
    ConstructGate* gate_ = nullptr;  // the Construct button's rule
    bool redoWanted_ = false;
    QString recordDegree_;
    // The smoothing of the curve being constructed with its parameters, as its
    // legend, readout and statistics name it ("LSM 5").
    QString smoothingShown_;
    // What the running animation draws, and where.
    io::Smoothing animSmoothing_ = io::Smoothing::None;
    bool animDerivative_ = false;
    TimePlacement animPlace_;
    ValueScale animScale_;
    // Each slot's drawn ranges and axis title, for the axes in units.
    struct Shown {
        QCPRange x, y;
        QString title;
    };
    std::array<std::optional<Shown>, 6> shown_{};
    bool unitsShown_ = false;  // the axes were last set in units
    // The last construction, for Redo.
    int LastColumn = 0;
    int LastDegree = 7;
    io::Smoothing LastSmoothing = io::Smoothing::None;
    bool LastDerivative = false;
    io::SmoothingParameters LastParameters;
};
