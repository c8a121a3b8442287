// The "5 Graphs" tab: up to five columns as time curves in five stacked charts,
// each mapped from its own minimum and maximum onto -1..1, drawn together one
// sample (or one spline interval) per timer step.
#pragma once

#include "charts/chart.h"
#include "window/Construction.h"
#include "window/SmootherControls.h"
#include "window/TimePlacement.h"
#include "window/UpDown.h"
#include "window/View.h"

#include "qvx/qvx.h"

#include <QObject>

#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;
class SharedState;

class FiveGraphsView : public View {
    Q_OBJECT
public:
    FiveGraphsView(QWidget* tab, SharedState& state, ConstructionLock& lock, QWidget* window);

    Chart* Chart4 = nullptr;  // charts 1..5, top to bottom
    Chart* Chart5 = nullptr;
    Chart* Chart6 = nullptr;
    Chart* Chart7 = nullptr;
    Chart* Chart8 = nullptr;
    // LineSeries2..LineSeries31, six per chart; chart k draws with its k-th.
    LineSeries* FiveSeries[5][6] = {};
    QComboBox* ComboBox5 = nullptr;
    QComboBox* ComboBox6 = nullptr;
    QComboBox* ComboBox7 = nullptr;
    QComboBox* ComboBox8 = nullptr;
    QComboBox* ComboBox9 = nullptr;
    QGroupBox* GroupBox8 = nullptr;         // "Smoothing"
    QRadioButton* RadioButton8 = nullptr;   // "No"
    QRadioButton* RadioButton9 = nullptr;   // "LSM"
    QRadioButton* RadioButton10 = nullptr;  // "Spline"
    // RadioButton17 "Smoothing spline", RadioButton18 "Savitzky-Golay", their
    // parameters LambdaEdit4, WindowSpin4, OrderSpin4 (the lambda shown is
    // that of the last chart).
    SmootherControls Smoothers;
    QGroupBox* GroupBox9 = nullptr;
    QPushButton* Button9 = nullptr;   // "Construct"
    QPushButton* Button11 = nullptr;  // "Abort"
    QPushButton* Button10 = nullptr;  // "Stop"
    QLabel* Label17 = nullptr;        // "LSM degree"
    QLabel* Label19 = nullptr;        // "7"
    UpDown* UpDown4 = nullptr;
    QLabel* Label18 = nullptr;        // "Animate"
    QLabel* Label20 = nullptr;        // "T= 0 s."
    QSlider* TrackBar4 = nullptr;
    QProgressBar* ProgressBar4 = nullptr;
    QTimer* Timer4 = nullptr;  // the animation, "No" and "LSM"
    QTimer* Timer5 = nullptr;  // the animation, "Spline"

    void Button9Click();       // "Construct": always animates
    void Timer4Timer();        // one step, "No" and "LSM"
    void Timer5Timer();        // one step, "Spline"
    void t45e(QTimer* timer);  // stops the timer, the tab back to idle
    void Button10Click();      // "Stop"/"Start"
    void Button11Click();      // "Abort"
    void RadioButton8Click();
    void RadioButton9Click();
    void RadioButton10Click();
    void UpDown4MouseDown();

    // The chart of row k (0..4) and the one series it draws with.
    Chart* fiveChart(int k) const;
    LineSeries* fiveSeries(int k) const { return FiveSeries[k][k]; }
    bool animating() const override { return animation_->running(); }
    // The values the animation draws from, kept only while it runs (their
    // storage, in values).
    std::size_t valuesHeld() const
    {
        std::size_t n = 0;
        for (const TArray& v : FiveValues)
            n += v.capacity();
        return n;
    }
    void setReady(bool ready) override;

    // The view's part of the frame. The five graphs are not kept in projects
    // (which save the other views' records); their record is the last
    // construction's, for its animation as a file.
    QList<Chart*> charts() const override;
    QList<Chart*> timeCharts() const override { return charts(); }
    void layOut(QSize tab, QSize window) override;
    QList<QComboBox*> columnLists() const override;
    void clearForTable() override {}
    void construct(const CurveRecord& record) override;
    QList<CurveRecord> records() const override;
    Animation* animation() const override { return animation_; }
    void constructAnimated(const CurveRecord& record) override;
    int animationSteps() const override { return construction::animationSteps(fiveLength, FiveSpline); }

protected:
    void applyLimits() override { applyAxes(); }
    QString xTitle() const override { return QStringLiteral("t"); }
    QString yTitle() const override { return QStringLiteral("y"); }
    bool russian() const override;

private:
    void setControls(const CurveRecord& record);
    bool drawStep();
    bool drawSplineStep();
    // The charts' axes: the design's or in units over what they draw.
    void applyAxes();
    // The point k of chart c as drawn, and its value.
    void addPoint(int chart, int k);
    // Each chart's times and placement on the time base, the ranges drawn
    // and titles (in units).
    TArray fiveTimes_[5];
    TimePlacement fivePlace_[5];
    QCPRange fiveRange_[5], fiveX_[5];
    int fiveAxis_[5] = {1, 1, 1, 1, 1};  // the normalised time axis's length
    QString fiveTitle_[5];
    bool fiveUnits_ = false;  // the construction under way draws in units
    // "T= 2 s." as the design says it, or the time of point index of the
    // first chart in its own units.
    QString durationLabel(int index, double samples, double rate) const;
    bool unitsShown_ = false;

    SharedState& S;
    ConstructionLock& lock_;
    QWidget* window_;
    Animation* animation_ = nullptr;
    ConstructGate* gate_ = nullptr;  // the Construct button's rule
    // Values, maximum and minimum of charts 1..5.
    TArray FiveValues[5];
    double FiveMax[5] = {};
    double FiveMin[5] = {};
    bool FiveSpline = false;  // the running animation is driven by Timer5
    // Points the longest of the five columns draws: the animation's length.
    int fiveLength = 0;
    // What the charts show: the last construction's columns and smoothing.
    std::optional<CurveRecord> shown_;
};
