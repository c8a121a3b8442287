// The "Spectrum" tab: a column's spectrum (amplitude, power or amplitude
// spectral density, Welch's segments, a window, detrending), its largest
// peaks in a table, its spectrogram with the ridge (the peak frequency over
// time) under a colour bar, and the damping of a free decay: the damped sine
// fitted over the data, the residuals below, the results in a table that
// Copy puts on the clipboard. The column may be smoothed by any method of the
// list and is cut to the Graph tab's A/B cursors when both are set. The
// numbers are the core's (core/oscillation.h), as `quorvex spectrum` and
// `quorvex damping` print them. Long columns are worked on aside.
#pragma once

#include "window/Construction.h"
#include "window/SmootherControls.h"
#include "window/UpDown.h"
#include "window/View.h"

#include "core/damping.h"
#include "core/oscillation.h"
#include "core/spectrum.h"

#include <optional>

class Chart;
class LineSeries;
class QCheckBox;
class QCPColorMap;
class QCPColorScale;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class SharedState;

class SpectrumView : public View {
    Q_OBJECT
public:
    SpectrumView(QWidget* tab, SharedState& state, ConstructionLock& lock, QWidget* window);

    QComboBox* SpectrumColumn = nullptr;
    QGroupBox* SpectrumSmoothing = nullptr;
    SmootherControls Smoothers;
    QLabel* SpectrumDegreeLabel = nullptr;  // "LSM degree"
    QLabel* SpectrumDegreeValue = nullptr;  // "7"
    UpDown* SpectrumDegree = nullptr;
    // Shows the degree the up-down gives.
    void SpectrumDegreeMouseDown();
    QGroupBox* SpectrumSettings = nullptr;  // "Spectrum"
    QLabel* SpectrumScalingLabel = nullptr;
    QComboBox* SpectrumScaling = nullptr;   // amplitude, PSD, ASD
    QLabel* SpectrumWindowLabel = nullptr;
    QComboBox* SpectrumWindow = nullptr;
    QLabel* SpectrumDetrendLabel = nullptr;
    QComboBox* SpectrumDetrend = nullptr;
    QLabel* SpectrumSegmentLabel = nullptr;  // "Segment, s"
    QLineEdit* SpectrumSegment = nullptr;    // empty: the whole record
    QLabel* SpectrumOverlapLabel = nullptr;
    QDoubleSpinBox* SpectrumOverlap = nullptr;
    QLabel* SpectrumPeaksLabel = nullptr;
    QSpinBox* SpectrumPeaks = nullptr;
    QCheckBox* SpectrumLogX = nullptr;
    QCheckBox* SpectrumLogY = nullptr;
    QCheckBox* SpectrumDb = nullptr;
    QCheckBox* SpectrumResample = nullptr;
    QCheckBox* SpectrumShowSpectrogram = nullptr;
    QPushButton* SpectrumConstruct = nullptr;
    QLabel* SpectrumRange = nullptr;  // the A/B range used, or the whole record
    QGroupBox* DampingGroup = nullptr;  // "Damping"
    QLabel* DampingBaselineLabel = nullptr;
    QComboBox* DampingBaseline = nullptr;
    QPushButton* DampingFit = nullptr;
    QPushButton* DampingCopy = nullptr;
    QTableWidget* SpectrumPeakTable = nullptr;
    QTableWidget* DampingTable = nullptr;
    QLabel* SpectrogramRidge = nullptr;  // the ridge under the pointer
    Chart* SpectrumChart = nullptr;
    Chart* SpectrogramChart = nullptr;
    Chart* DampingChart = nullptr;
    Chart* ResidualChart = nullptr;

    void SpectrumConstructClick();
    void DampingFitClick();
    void DampingCopyClick();

    // What is shown: the spectrum, its peaks, the spectrogram, the fit.
    const std::optional<core::Spectrum>& shownSpectrum() const { return spectrum_; }
    const std::vector<core::SpectrumPeak>& shownPeaks() const { return peaks_; }
    const std::optional<core::Spectrogram>& shownSpectrogram() const { return spectrogram_; }
    const std::optional<core::DampingFit>& shownFit() const { return fit_; }
    // The results table as Copy puts it on the clipboard: "name<TAB>value<TAB>stderr" lines.
    QString resultsText() const;
    // The spectrum's settings the controls give, the segment in seconds
    // apart (none: the whole record); BadSpectrum for a segment that is no
    // number above 0.
    core::SpectrumSettings settings(std::optional<double>& segmentSeconds) const;

    QList<Chart*> charts() const override;

    // The spectrogram's, the fit's and the residuals' X is time in seconds.

    QList<Chart*> timeCharts() const override;

    bool timeInSeconds() const override { return true; }
    // Print on this tab: its four charts, a page each.
    QList<Chart*> printPages() const override { return charts(); }
    void layOut(QSize tab, QSize window) override;
    void setReady(bool ready) override;
    bool animating() const override { return false; }
    QList<QComboBox*> columnLists() const override;
    void clearForTable() override;
    void construct(const CurveRecord& record) override;
    void rebuild(const QList<CurveRecord>& records) override;
    QList<CurveRecord> records() const override;
    // The spectrum is no animation: its construction is drawn at once, and
    // saving it as an animation says there is nothing to animate.
    Animation* animation() const override { return animation_; }
    void constructAnimated(const CurveRecord& record) override;
    int animationSteps() const override { return 0; }
    QList<io::ProjectBlock> projectBlocks() const override;
    void checkProjectBlocks(const io::ProjectLines& lines) const override;
    void takeProjectBlocks(const io::ProjectLines& lines) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QString xTitle() const override { return QStringLiteral("f"); }
    QString yTitle() const override { return QStringLiteral("y"); }
    bool russian() const override;

private:
    void setControls(const CurveRecord& record);
    // Reads the column chosen (CM) and makes its record; false when there is
    // none or it holds no number (said).
    bool readColumn(CurveRecord& record, int& values);
    void drawSpectrum();
    void drawSpectrogram();
    void drawFit();
    void clearShown();
    QString valueTitle() const;
    void showRidgeAt(double time);
    // The lists' items and the tables' headers in the interface language.
    void sayItems();
    std::optional<lang::Language> said_;

    SharedState& S;
    ConstructionLock& lock_;
    QWidget* window_;
    ConstructGate* gate_ = nullptr;
    Animation* animation_ = nullptr;  // never started
    QCPColorMap* colourMap_ = nullptr;
    QCPColorScale* colourScale_ = nullptr;
    LineSeries* spectrumSeries_ = nullptr;
    LineSeries* ridgeSeries_ = nullptr;
    LineSeries* dataSeries_ = nullptr;
    LineSeries* fitSeries_ = nullptr;
    LineSeries* residualSeries_ = nullptr;

    std::optional<CurveRecord> shown_;
    bool fitShown_ = false;  // the record's fit is drawn (a project and a redraw keep it)
    std::string unit_;       // of the column's values
    double origin_ = 0;      // the samples' first time
    std::optional<core::Spectrum> spectrum_;
    std::vector<core::SpectrumPeak> peaks_;
    std::optional<core::Spectrogram> spectrogram_;
    std::optional<core::DampingFit> fit_;
    std::vector<double> fitTimes_, fitValues_;
    // The spectrum's settings of the project to take (the controls' texts).
    std::optional<io::ProjectBlock> pendingBlock_;
};
