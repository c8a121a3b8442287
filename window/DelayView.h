// The delay embedding tab: a column against itself tau samples later, in 2D
// (x(t), x(t + tau)) or 3D (x(t), x(t + tau), x(t + 2 tau)) drawn by the
// chart layer as a projection turned with the mouse; tau in samples (a spin
// box and a slider) and in seconds; "Suggest tau" draws the mutual
// information (its bin count said) and the autocorrelation against the delay
// with the first minimum of one and the first zero of the other marked, and
// the false-nearest-neighbour fraction against the dimension 1..10. The
// portrait's time cues as on the other portraits. Projects keep the view in
// its block "delay" (and "delay-time"), only once it has drawn.
#pragma once

#include "charts/chart.h"
#include "window/PortraitTime.h"
#include "window/View.h"

#include "qvx/qvx.h"

#include <optional>

class Animation;
class ConstructionLock;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class SharedState;

class DelayView : public View {
    Q_OBJECT
public:
    DelayView(QWidget* tab, SharedState& state, ConstructionLock& lock, QWidget* window);

    QComboBox* DelayColumn = nullptr;
    QLabel* TauLabel = nullptr;        // "Delay"
    QSpinBox* TauSpin = nullptr;       // samples
    QSlider* TauSlider = nullptr;
    QLabel* TauSeconds = nullptr;      // "= 0.5 s"
    QRadioButton* Delay2D = nullptr;   // "2D"
    QRadioButton* Delay3D = nullptr;   // "3D"
    QPushButton* DelayConstruct = nullptr;  // "Construct"
    QPushButton* SuggestTau = nullptr;      // "Suggest tau"
    QLabel* SuggestText = nullptr;          // what the criteria say
    QPushButton* UseMiTau = nullptr;        // "Use MI's"
    QPushButton* UseAcfTau = nullptr;       // "Use ACF's"
    Chart* DelayChart = nullptr;
    LineSeries* DelaySeries = nullptr;
    Chart* CriteriaChart = nullptr;  // mutual information and autocorrelation against tau
    Chart* FnnChart = nullptr;       // false neighbours against the dimension
    LineSeries* MiSeries = nullptr;
    LineSeries* AcfSeries = nullptr;
    LineSeries* MiMark = nullptr;    // the first minimum
    LineSeries* AcfMark = nullptr;   // the first zero
    LineSeries* FnnSeries = nullptr;
    PortraitTime* Time = nullptr;

    void DelayConstructClick();
    void SuggestTauClick();

    // The turn of the 3D projection, radians.
    double yaw() const { return yaw_; }
    double pitch() const { return pitch_; }
    void setTurn(double yaw, double pitch);
    // The suggestions of the last "Suggest tau".
    std::optional<int> miTau() const { return miTau_; }
    std::optional<int> acfTau() const { return acfTau_; }

    // The view's part of the frame.
    QList<Chart*> charts() const override;
    Chart* optionsChart() const override { return DelayChart; }
    void setLineWidth(int width) override { DelaySeries->setLineWidth(width); }
    void layOut(QSize tab, QSize window) override;
    void setReady(bool ready) override;
    bool animating() const override { return false; }
    QList<QComboBox*> columnLists() const override { return {DelayColumn}; }
    void clearForTable() override;
    void construct(const CurveRecord& record) override;
    QList<CurveRecord> records() const override;
    void rebuild(const QList<CurveRecord>& records) override;
    QList<io::ProjectBlock> projectBlocks() const override;
    void checkProjectBlocks(const io::ProjectLines& lines) const override;
    void takeProjectBlocks(const io::ProjectLines& lines) override;
    bool setTimeCues(const charts::TimeCueSettings& cues) override
    {
        Time->setSettings(cues);
        return true;
    }
    bool setDelay(int samples) override;
    void showGraphCursor(const QList<QPair<int, double>>& columnTimes) override;
    // The time in seconds of sample k of the column drawn (point k of the
    // portrait), and the sample nearest a time.
    double sampleTime(int k) const;
    int sampleAt(double seconds) const;
    Animation* animation() const override { return animation_; }
    bool animates() const override { return false; }
    void constructAnimated(const CurveRecord& record) override { construct(record); }
    int animationSteps() const override { return 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyLimits() override { applyAxes(); }
    bool russian() const override;

private:
    // Reads the column; false (and a message said) when it has no number.
    bool readColumn(int column);
    void draw();
    void project();
    void applyAxes();
    void showSeconds();
    void layOutCharts();

    SharedState& S;
    ConstructionLock& lock_;
    QWidget* window_;
    Animation* animation_ = nullptr;
    bool ready_ = false;
    TArray values_;
    TArray times_;  // of the values; empty: evenly spaced at rate_
    double rate_ = 1;
    double scale_ = 1;
    std::optional<CurveRecord> record_;
    double yaw_ = 0.6, pitch_ = 0.4;
    std::optional<QPoint> turningFrom_;
    std::optional<int> miTau_, acfTau_;
    bool criteriaShown_ = false;
    QSize tab_;
    // A project's block, drawn by rebuild().
    std::optional<QStringList> pending_;
};
