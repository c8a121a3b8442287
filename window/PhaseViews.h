// The phase portrait tab (a smoothed column against its own derivative) and
// the pseudo-phase portrait tab (one smoothed column against another), each
// drawn at once or animated.
#pragma once

#include "charts/chart.h"
#include "window/Construction.h"
#include "window/PortraitSection.h"
#include "window/PortraitTime.h"
#include "window/SmootherControls.h"
#include "window/UpDown.h"
#include "window/View.h"

#include "qvx/qvx.h"

#include <QObject>
#include <QPair>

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

class ControlColumn;

class PhaseView : public View {
    Q_OBJECT
public:
    PhaseView(QWidget* tab, SharedState& state, ConstructionLock& lock, QWidget* window);

    Chart* Chart2 = nullptr;
    LineSeries* Series6 = nullptr;
    QLabel* Label1 = nullptr;  // caption by the vertical axis
    QLabel* Label2 = nullptr;  // caption by the horizontal axis
    QComboBox* ComboBox2 = nullptr;
    QGroupBox* GroupBox6 = nullptr;        // "Smoothing"
    QRadioButton* RadioButton4 = nullptr;  // "LSM"
    QRadioButton* RadioButton5 = nullptr;  // "Spline"
    // RadioButton13 "Smoothing spline", RadioButton14 "Savitzky-Golay", their
    // parameters LambdaEdit2, WindowSpin2, OrderSpin2.
    SmootherControls Smoothers;
    QGroupBox* GroupBox1 = nullptr;        // height 94 (142 when animating)
    QPushButton* Button5 = nullptr;        // "Construct"
    QPushButton* Button4 = nullptr;        // "Abort"
    QPushButton* Button3 = nullptr;        // "Stop"
    QLabel* Label3 = nullptr;              // "LSM degree"
    QLabel* Label13 = nullptr;             // "7"
    UpDown* UpDown3 = nullptr;
    QCheckBox* CheckBox2 = nullptr;        // "Animate:"
    QLabel* Label14 = nullptr;             // "50 ms/p"
    QSlider* TrackBar2 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QTimer* Timer2 = nullptr;
    // The "Time" group: colour by time, trail, markers.
    PortraitTime* Time = nullptr;
    // The "Section" group: Poincare sections, their chart and export.
    PortraitSection* Section = nullptr;
    ControlColumn* Column = nullptr;

    void Button5Click();  // "Construct"
    void Timer2Timer();   // one animation step
    void Button3Click();  // "Stop"/"Start"
    void Button4Click();  // "Abort"
    void CheckBox2Click();
    void RadioButton4Click();
    void RadioButton5Click();
    void UpDown3MouseDown();
    void TrackBar2Change();
    void Chart2Zoom();
    void Chart2UndoZoom();

    bool animating() const override { return animation_->running(); }
    void setReady(bool ready) override;
    // Empties the portrait and its captions (Open, a project).
    void clearPortrait();

    // The view's part of the frame.
    QList<Chart*> charts() const override { return {Chart2}; }
    Chart* optionsChart() const override { return Chart2; }
    void setLineWidth(int width) override { Series6->setLineWidth(width); }
    void layOut(QSize tab, QSize window) override;
    QList<QComboBox*> columnLists() const override { return {ComboBox2}; }
    void clearForTable() override { clearPortrait(); }
    void construct(const CurveRecord& record) override;
    QList<CurveRecord> records() const override;
    Animation* animation() const override { return animation_; }
    void constructAnimated(const CurveRecord& record) override;
    int animationSteps() const override;
    void graphAnimationAborted() override { clearCaptions(); }
    // No record: the second column is chosen.
    void rebuild(const QList<CurveRecord>& records) override;
    // The axis captions only (an abort on the Graph tab).
    void clearCaptions();
    QList<io::ProjectBlock> projectBlocks() const override { return Time->projectBlocks(); }
    void checkProjectBlocks(const io::ProjectLines& lines) const override { Time->checkProjectBlocks(lines); }
    void takeProjectBlocks(const io::ProjectLines& lines) override { Time->takeProjectBlocks(lines); }
    bool setTimeCues(const charts::TimeCueSettings& cues) override
    {
        Time->setSettings(cues);
        return true;
    }
    void showGraphCursor(const QList<QPair<int, double>>& columnTimes) override;
    // The time in seconds of point p of the portrait drawn, and its point
    // nearest a time.
    double pointTime(int p) const;
    int pointAt(double seconds) const;


protected:
    void applyLimits() override { applyAxes(); }
    QString xTitle() const override { return titles_.first; }
    QString yTitle() const override { return titles_.second; }
    bool russian() const override;

private:
    void constructWith(const CurveRecord& record, bool animated);
    bool drawStep();
    void ended();
    void controlsIdle();
    // The time cues take the portrait just drawn.
    void timeDrawn();
    void applyAxes();
    // The axes in units: what is drawn, and the axes' titles.
    QCPRange shownX_{-1, 1}, shownY_{-1, 1};
    QPair<QString, QString> titles_;
    bool unitsShown_ = false;

    SharedState& S;
    ConstructionLock& lock_;
    QWidget* window_;
    Animation* animation_ = nullptr;
    ConstructGate* gate_ = nullptr;  // the Construct button's rule
    bool animSpline_ = false;
    double animXScale_ = 0, animYScale_ = 0;
    // The portrait drawn: its column and the times of its values (empty:
    // evenly spaced at rate_).
    QSize tabSize_, windowSize_;
    int drawnColumn_ = -1;
    TArray drawnTimes_;
    double drawnRate_ = 1;
    int drawnCount_ = 0;
};

class PseudoPhaseView : public View {
    Q_OBJECT
public:
    PseudoPhaseView(QWidget* tab, SharedState& state, ConstructionLock& lock, QWidget* window);

    Chart* Chart3 = nullptr;
    LineSeries* LineSeries1 = nullptr;
    QLabel* Label9 = nullptr;  // "X - "
    QComboBox* ComboBox3 = nullptr;
    QLabel* Label10 = nullptr;  // "Y - "
    QComboBox* ComboBox4 = nullptr;
    QGroupBox* GroupBox7 = nullptr;        // "Smoothing"
    QRadioButton* RadioButton6 = nullptr;  // "LSM"
    QRadioButton* RadioButton7 = nullptr;  // "Spline"
    // RadioButton15 "Smoothing spline", RadioButton16 "Savitzky-Golay", their
    // parameters LambdaEdit3, WindowSpin3, OrderSpin3 (the lambda shown is
    // that of the Y column).
    SmootherControls Smoothers;
    QGroupBox* GroupBox4 = nullptr;        // height 93 (138 when animating)
    QPushButton* Button6 = nullptr;        // "Construct"
    QPushButton* Button7 = nullptr;        // "Abort"
    QPushButton* Button8 = nullptr;        // "Stop"
    QLabel* Label8 = nullptr;              // "LSM degree"
    QLabel* Label15 = nullptr;             // "7"
    UpDown* UpDown1 = nullptr;
    QCheckBox* CheckBox3 = nullptr;        // "Animate"
    QLabel* Label16 = nullptr;             // "50 ms/p"
    QSlider* TrackBar3 = nullptr;
    QProgressBar* ProgressBar3 = nullptr;
    QTimer* Timer3 = nullptr;
    // The "Time" group: colour by time, trail, markers.
    PortraitTime* Time = nullptr;
    // The "Section" group: Poincare sections, their chart and export.
    PortraitSection* Section = nullptr;
    ControlColumn* Column = nullptr;

    void Button6Click();  // "Construct"
    void Timer3Timer();
    void Button8Click();  // "Stop"/"Start"
    void Button7Click();  // "Abort"
    void timerend2();     // the tab back to idle
    void CheckBox3Click();
    void RadioButton6Click();
    void RadioButton7Click();
    void UpDown1MouseDown();
    void TrackBar3Change();
    void Chart3Zoom();
    void Chart3UndoZoom();

    bool animating() const override { return animation_->running(); }
    void setReady(bool ready) override;
    void clearPortrait();

    // The view's part of the frame.
    QList<Chart*> charts() const override { return {Chart3}; }
    Chart* optionsChart() const override { return Chart3; }
    void setLineWidth(int width) override { LineSeries1->setLineWidth(width); }
    void layOut(QSize tab, QSize window) override;
    QList<QComboBox*> columnLists() const override { return {ComboBox3, ComboBox4}; }
    void clearForTable() override { clearPortrait(); }
    void construct(const CurveRecord& record) override;
    QList<CurveRecord> records() const override;
    Animation* animation() const override { return animation_; }
    void constructAnimated(const CurveRecord& record) override;
    int animationSteps() const override;
    // No record: the second column is chosen for X and Y.
    void rebuild(const QList<CurveRecord>& records) override;
    QList<io::ProjectBlock> projectBlocks() const override { return Time->projectBlocks(); }
    void checkProjectBlocks(const io::ProjectLines& lines) const override { Time->checkProjectBlocks(lines); }
    void takeProjectBlocks(const io::ProjectLines& lines) override { Time->takeProjectBlocks(lines); }
    bool setTimeCues(const charts::TimeCueSettings& cues) override
    {
        Time->setSettings(cues);
        return true;
    }
    // Cursor A on a curve of the X or Y column marks the point of its time
    // (the samples' times of the Y column, paired with X's by index).
    void showGraphCursor(const QList<QPair<int, double>>& columnTimes) override;
    double pointTime(int p) const;

protected:
    void applyLimits() override { applyAxes(); }
    QString xTitle() const override { return titles_.first; }
    QString yTitle() const override { return titles_.second; }
    bool russian() const override;

private:
    void constructWith(const CurveRecord& record, bool animated);
    bool drawStep();
    void applyAxes();
    QCPRange shownX_{-1, 1}, shownY_{-1, 1};
    QPair<QString, QString> titles_;
    bool unitsShown_ = false;

    SharedState& S;
    ConstructionLock& lock_;
    QWidget* window_;
    Animation* animation_ = nullptr;
    ConstructGate* gate_ = nullptr;  // the Construct button's rule
    bool animSpline_ = false;
    TArray PseudoXValues, PseudoYValues;
    double PseudoXScale = 0, PseudoYScale = 0;
    QSize tabSize_;
    int drawnX_ = -1, drawnY_ = -1;
    TArray drawnTimes_;
    double drawnRate_ = 1;
    int drawnCount_ = 0;
};
