#include "window/SpectrumView.h"

#include "window/Controls.h"
#include "window/SharedState.h"

#include "charts/chart.h"
#include "charts/units.h"
#include "core/numbers.h"
#include "io/ioerror.h"

#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace controls;

namespace {

constexpr int kPanelX = 4, kPanelW = 129;
constexpr int kSecondX = 137, kSecondW = 184;
constexpr int kChartsX = kSecondX + kSecondW + 4;
// The spectrogram shows at most this many columns and rows (the largest
// value of the frames or bins each covers): a long record stays a picture of
// the screen's size.
constexpr std::size_t kShownFrames = 1600, kShownBins = 1024;

QString number(double v, int digits = 17)
{
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits);
    return QString::fromLatin1(text, static_cast<int>(end.ptr - text));
}

QString words(std::string_view w) { return QString::fromLatin1(w.data(), static_cast<qsizetype>(w.size())); }

template <class W>
W* placed(W* widget, QWidget* parent, const char* name, int x, int y, int w, int h)
{
    widget->setParent(parent);
    return place(widget, QString::fromLatin1(name), x, y, w, h);
}

QComboBox* wordList(QWidget* parent, const char* name, int x, int y, int w, const QStringList& items)
{
    QComboBox* c = combo(parent, QString::fromLatin1(name), x, y, w, false);
    c->addItems(items);
    return c;
}

// A value in decibels: 20 log10 of an amplitude, 10 log10 of a power.
double decibels(double v, bool power)
{
    const double floor = 1e-300;
    return (power ? 10.0 : 20.0) * std::log10(std::max(v, floor));
}

struct Worked {
    core::OscillationSamples samples;
    std::optional<core::Spectrum> spectrum;
    std::vector<core::SpectrumPeak> peaks;
    std::optional<core::Spectrogram> spectrogram;
    std::optional<core::DampingFit> fit;
};

}  // namespace

SpectrumView::SpectrumView(QWidget* t, SharedState& state, ConstructionLock& lock, QWidget* window)
    : View(ViewId::Spectrum, t, window), S(state), lock_(lock), window_(window)
{
    SpectrumColumn = combo(t, "SpectrumColumn", kPanelX, 6, kPanelW, true);
    const int more = SmootherControls::extraHeight(ViewId::Spectrum);
    SpectrumSmoothing = group(t, "SpectrumSmoothing", "Smoothing", kPanelX, 32, kPanelW, 78 + more);
    Smoothers = SmootherControls::build(SpectrumSmoothing, ViewId::Spectrum);
    int y = 36 + 78 + more;
    SpectrumDegreeLabel = label(t, "SpectrumDegreeLabel", "LSM degree", kPanelX + 4, y + 3, 80);
    SpectrumDegreeValue = label(t, "SpectrumDegreeValue", "7", kPanelX + 86, y + 3, 16);
    SpectrumDegreeValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SpectrumDegree = upDown(t, "SpectrumDegree", kPanelX + 107, y - 2, false);
    SpectrumDegree->setRange(1, 10);
    SpectrumDegree->setPosition(7);
    y += 26;
    SpectrumConstruct = button(t, "SpectrumConstruct", "Construct", kPanelX, y, kPanelW);
    SpectrumConstruct->setEnabled(false);
    y += 28;
    SpectrumRange = label(t, "SpectrumRange", "Whole record", kPanelX, y, kPanelW, 30);
    SpectrumRange->setWordWrap(true);
    y += 34;
    buildAxes(6, kPanelX, y, window_);
    // The spectrum is drawn in its units; the normalised drawing is the time
    // charts' and has no meaning for frequencies.
    if (axesControls().group)
        axesControls().group->setVisible(false);

    SpectrumSettings = group(t, "SpectrumSettings", "Spectrum", kSecondX, 2, kSecondW, 262);
    QWidget* g = SpectrumSettings;
    int r = 18;
    auto row = [&](QLabel*& l, const char* labelName, const char* caption) {
        l = label(g, labelName, caption, 6, r + 3, 70);
        r += 24;
        return r - 24;
    };
    int at = row(SpectrumScalingLabel, "SpectrumScalingLabel", "Scale");
    SpectrumScaling = wordList(g, "SpectrumScaling", 76, at, 102, {"Amplitude", "PSD", "ASD"});
    at = row(SpectrumWindowLabel, "SpectrumWindowLabel", "Window");
    SpectrumWindow = wordList(g, "SpectrumWindow", 76, at, 102,
                              {"Rectangular", "Hann", "Hamming", "Blackman", "Flat top"});
    SpectrumWindow->setCurrentIndex(static_cast<int>(core::SpectrumWindow::Hann));
    at = row(SpectrumDetrendLabel, "SpectrumDetrendLabel", "Detrend");
    SpectrumDetrend = wordList(g, "SpectrumDetrend", 76, at, 102, {"None", "Mean", "Linear"});
    SpectrumDetrend->setCurrentIndex(static_cast<int>(core::Detrend::Mean));
    at = row(SpectrumSegmentLabel, "SpectrumSegmentLabel", "Segment, s");
    SpectrumSegment = placed(new QLineEdit, g, "SpectrumSegment", 76, at, 102, 21);
    SpectrumSegment->setPlaceholderText(QStringLiteral("whole"));
    at = row(SpectrumOverlapLabel, "SpectrumOverlapLabel", "Overlap");
    SpectrumOverlap = placed(new QDoubleSpinBox, g, "SpectrumOverlap", 76, at, 102, 21);
    SpectrumOverlap->setRange(0, 0.95);
    SpectrumOverlap->setSingleStep(0.05);
    SpectrumOverlap->setValue(0.5);
    at = row(SpectrumPeaksLabel, "SpectrumPeaksLabel", "Peaks");
    SpectrumPeaks = placed(new QSpinBox, g, "SpectrumPeaks", 76, at, 102, 21);
    SpectrumPeaks->setRange(1, 100);
    SpectrumPeaks->setValue(5);
    SpectrumLogX = check(g, "SpectrumLogX", "Log f", 6, r, 80);
    SpectrumLogY = check(g, "SpectrumLogY", "Log y", 92, r, 80);
    r += 20;
    SpectrumDb = check(g, "SpectrumDb", "dB", 6, r, 80);
    SpectrumResample = check(g, "SpectrumResample", "Resample", 92, r, 88);
    r += 20;
    SpectrumShowSpectrogram = check(g, "SpectrumShowSpectrogram", "Spectrogram", 6, r, 170);

    DampingGroup = group(t, "DampingGroup", "Damping", kSecondX, 268, kSecondW, 76);
    DampingBaselineLabel = label(DampingGroup, "DampingBaselineLabel", "Baseline", 6, 21, 70);
    DampingBaseline = wordList(DampingGroup, "DampingBaseline", 76, 18, 102, {"None", "Constant", "Linear", "Slow sine"});
    DampingFit = button(DampingGroup, "DampingFit", "Fit", 6, 46, 84);
    DampingFit->setEnabled(false);
    DampingCopy = button(DampingGroup, "DampingCopy", "Copy", 94, 46, 84);
    DampingCopy->setEnabled(false);

    // The peaks under the record's range, the results beside them under the
    // settings: each as tall as the tab lets it be (layOut).
    SpectrumPeakTable = placed(new QTableWidget(0, 2), t, "SpectrumPeakTable", kPanelX, y, kPanelW, 140);
    SpectrumPeakTable->setHorizontalHeaderLabels({QStringLiteral("f, Hz"), lang::spectrumWords(S.Language).value});
    DampingTable = placed(new QTableWidget(0, 3), t, "DampingTable", kSecondX, 348, kSecondW, 180);
    DampingTable->setHorizontalHeaderLabels({QString(), lang::spectrumWords(S.Language).value, QStringLiteral("±")});
    for (QTableWidget* table : {SpectrumPeakTable, DampingTable}) {
        table->verticalHeader()->setVisible(false);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->horizontalHeader()->setStretchLastSection(true);
        // The last column takes what is left: no sideways scrolling.
        table->horizontalHeader()->setMinimumSectionSize(20);
        table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table->verticalHeader()->setDefaultSectionSize(18);
    }
    SpectrumPeakTable->setColumnWidth(0, 60);
    SpectrumPeakTable->setColumnWidth(1, 40);
    DampingTable->setColumnWidth(2, 30);
    DampingTable->setColumnWidth(0, 62);
    DampingTable->setColumnWidth(1, 70);

    auto makeChart = [&](const char* name) {
        Chart* c = new Chart(QString::fromLatin1(name), t);
        c->move(kChartsX, 0);
        c->setGrid(QColor(144, 144, 144), true, true);
        c->setLegendVisible(false);
        return c;
    };
    SpectrumChart = makeChart("SpectrumChart");
    spectrumSeries_ = SpectrumChart->addSeries(QStringLiteral("SpectrumSeries"), Qt::blue);
    SpectrogramChart = makeChart("SpectrogramChart");
    colourMap_ = new QCPColorMap(SpectrogramChart->xAxis, SpectrogramChart->yAxis);
    colourScale_ = new QCPColorScale(SpectrogramChart);
    SpectrogramChart->plotLayout()->addElement(0, 1, colourScale_);
    colourScale_->setType(QCPAxis::atRight);
    colourMap_->setColorScale(colourScale_);
    colourMap_->setGradient(QCPColorGradient::gpJet);
    colourMap_->setInterpolate(false);
    ridgeSeries_ = SpectrogramChart->addSeries(QStringLiteral("RidgeSeries"), Qt::white);
    DampingChart = makeChart("DampingChart");
    dataSeries_ = DampingChart->addSeries(QStringLiteral("DampingData"), QColor(128, 128, 128));
    fitSeries_ = DampingChart->addSeries(QStringLiteral("DampingFitSeries"), Qt::red);
    ResidualChart = makeChart("ResidualChart");
    residualSeries_ = ResidualChart->addSeries(QStringLiteral("ResidualSeries"), QColor(0, 128, 0));
    SpectrogramRidge = label(t, "SpectrogramRidge", QString(), kChartsX + 60, 0, 320);

    animation_ = new Animation(lock_, ViewId::Spectrum, this);
    gate_ = new ConstructGate(SpectrumConstruct, lock_, {}, this);
    bind(SpectrumConstruct, &QPushButton::clicked, this, &SpectrumView::SpectrumConstructClick, window_);
    bind(DampingFit, &QPushButton::clicked, this, &SpectrumView::DampingFitClick, window_);
    bind(DampingCopy, &QPushButton::clicked, this, &SpectrumView::DampingCopyClick, window_);
    // The axes follow their choices at once; the numbers stay.
    for (QCheckBox* box : {SpectrumLogX, SpectrumLogY, SpectrumDb})
        connect(box, &QCheckBox::toggled, this, [this] { drawSpectrum(); });
    connect(SpectrogramChart, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
        showRidgeAt(SpectrogramChart->xAxis->pixelToCoord(e->position().x()));
    });
    connect(SpectrumColumn, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0)
            Smoothers.proposeWindow(S.columnLength(i));
    });
    connect(&lock_, &ConstructionLock::changed, this, [this] {
        DampingFit->setEnabled(gate_->ready() && !lock_.busy());
    });
    setLabelColour(SpectrumDegreeLabel, kGreyText);
    setLabelColour(SpectrumDegreeValue, kGreyText);
    bind(SpectrumDegree, &UpDown::mouseDown, this, &SpectrumView::SpectrumDegreeMouseDown, window_);
    for (const core::Smoother& m : core::smootherList())
        if (QRadioButton* radio = Smoothers.radio(m.method))
            connect(radio, &QRadioButton::toggled, this, [this] {
                const bool lsm = Smoothers.chosen() == core::Method::Lsm;
                SpectrumDegree->setEnabled(lsm);
                setLabelColour(SpectrumDegreeLabel, lsm ? Qt::black : kGreyText);
                setLabelColour(SpectrumDegreeValue, lsm ? Qt::black : kGreyText);
            });
    SpectrumDegree->setEnabled(false);
    t->installEventFilter(this);
    if (window_)
        window_->installEventFilter(this);
    clearShown();
}

void SpectrumView::SpectrumDegreeMouseDown()
{
    SpectrumDegreeValue->setText(QString::number(SpectrumDegree->position()));
}

bool SpectrumView::russian() const
{
    return S.Language == lang::Language::Russian;
}

QList<Chart*> SpectrumView::charts() const
{
    return {SpectrumChart, SpectrogramChart, DampingChart, ResidualChart};
}

QList<Chart*> SpectrumView::timeCharts() const
{
    return {SpectrogramChart, DampingChart, ResidualChart};
}

void SpectrumView::layOut(QSize tab, QSize)
{
    const int w = std::max(100, tab.width() - kChartsX);
    const int h = std::max(200, tab.height());
    const int h1 = h * 35 / 100, h2 = h * 25 / 100, h3 = h * 25 / 100, h4 = h - h1 - h2 - h3;
    SpectrumChart->setGeometry(kChartsX, 0, w, h1);
    SpectrogramChart->setGeometry(kChartsX, h1, w, h2);
    DampingChart->setGeometry(kChartsX, h1 + h2, w, h3);
    ResidualChart->setGeometry(kChartsX, h1 + h2 + h3, w, h4);
    SpectrogramRidge->setGeometry(kChartsX + 60, h1 + 2, std::min(w - 70, 420), 15);
    SpectrogramRidge->raise();
    SpectrumPeakTable->resize(kPanelW, std::max(60, tab.height() - SpectrumPeakTable->y() - 4));
    DampingTable->resize(kSecondW, std::max(60, tab.height() - DampingTable->y() - 4));
}

void SpectrumView::setReady(bool ready)
{
    gate_->setReady(ready);
    DampingFit->setEnabled(ready && !lock_.busy());
}

QList<QComboBox*> SpectrumView::columnLists() const
{
    return {SpectrumColumn};
}

void SpectrumView::sayItems()
{
    if (said_ == S.Language)
        return;
    said_ = S.Language;
    const lang::SpectrumWords w = lang::spectrumWords(S.Language);
    const std::pair<QComboBox*, const QStringList*> lists[] = {
        {SpectrumScaling, &w.scalings}, {SpectrumWindow, &w.windows}, {SpectrumDetrend, &w.detrends},
        {DampingBaseline, &w.baselines}};
    for (auto [list, items] : lists)
        for (int i = 0; i < list->count() && i < items->size(); ++i)
            list->setItemText(i, (*items)[i]);
    SpectrumPeakTable->setHorizontalHeaderLabels({QStringLiteral("f, Hz"), spectrum_ ? valueTitle() : w.value});
    DampingTable->setHorizontalHeaderLabels({QString(), w.value, QStringLiteral("±")});
    SpectrumSegment->setPlaceholderText(w.wholeSegment);
    if (fit_)
        drawFit();
    if (spectrum_)
        drawSpectrum();
}

bool SpectrumView::eventFilter(QObject* watched, QEvent* event)
{
    // The lists' items follow the interface language when the tab shows or
    // the window comes back from the Options dialog.
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        sayItems();
    return View::eventFilter(watched, event);
}

void SpectrumView::clearShown()
{
    spectrum_.reset();
    peaks_.clear();
    spectrogram_.reset();
    fit_.reset();
    fitTimes_.clear();
    fitValues_.clear();
    for (LineSeries* s : {spectrumSeries_, ridgeSeries_, dataSeries_, fitSeries_, residualSeries_})
        s->clear();
    colourMap_->data()->clear();
    colourMap_->setVisible(false);
    SpectrumPeakTable->setRowCount(0);
    DampingTable->setRowCount(0);
    DampingCopy->setEnabled(false);
    SpectrogramRidge->clear();
    for (Chart* c : charts())
        c->refresh();
}

void SpectrumView::clearForTable()
{
    // Whether the fit was shown stays: a redraw (a new time base, the axes)
    // clears the tab and rebuilds its record, fit and all. Without a record
    // shown it draws nothing: a new table's first construction has no fit.
    shown_.reset();
    clearShown();
}

core::SpectrumSettings SpectrumView::settings(std::optional<double>& segmentSeconds) const
{
    core::SpectrumSettings s;
    s.scaling = static_cast<core::SpectrumScaling>(std::max(0, SpectrumScaling->currentIndex()));
    s.window = static_cast<core::SpectrumWindow>(std::max(0, SpectrumWindow->currentIndex()));
    s.detrend = static_cast<core::Detrend>(std::max(0, SpectrumDetrend->currentIndex()));
    s.overlap = SpectrumOverlap->value();
    const QString text = SpectrumSegment->text().trimmed();
    if (!text.isEmpty()) {
        const std::optional<double> seconds = core::parseNumber(text.toStdString());
        if (!seconds || !(*seconds > 0))
            throw core::BadSpectrum(lang::spectrumWords(S.Language).badSegment.arg(text).toStdString());
        segmentSeconds = seconds;
    } else {
        segmentSeconds.reset();
    }
    return s;
}

bool SpectrumView::readColumn(CurveRecord& record, int& values)
{
    const std::optional<int> column = chosenColumn(SpectrumColumn, lang::ColumnList::Spectrum, 0, S.Language, window_);
    if (!column)
        return false;
    S.NoNumber = false;
    S.CM(*column);
    if (S.NoNumber)
        return false;
    values = S.PointCount;
    const core::Method method = Smoothers.chosen();
    record = CurveRecord{{*column}, method, SpectrumDegree->position(), QString(), Smoothers.parameters(method), false};
    unit_ = S.unitOf(*column).unit;
    return true;
}

namespace {

// The range of the Graph tab's A/B cursors, in seconds, when both are set.
std::optional<std::pair<double, double>> cursorRange(QWidget* window)
{
    const Chart* graph = window ? window->findChild<Chart*>(QStringLiteral("Chart1")) : nullptr;
    if (!graph)
        return std::nullopt;
    const std::optional<readout::Span> span = graph->cursorSpan();
    if (!span || !span->hasTime || span->timeA == span->timeB)
        return std::nullopt;
    return std::pair{std::min(span->timeA, span->timeB), std::max(span->timeA, span->timeB)};
}

}  // namespace

void SpectrumView::SpectrumConstructClick()
{
    ConstructionScope scope(lock_, ViewId::Spectrum, [this] {
        shown_.reset();
        clearShown();
    });
    if (!scope.acquired())
        return;
    CurveRecord record;
    int values = 0;
    if (!readColumn(record, values)) {
        scope.done();
        return;
    }
    const core::SmootherSettings smoothing = Smoothers.settings(SpectrumDegree->position());
    const std::optional<std::pair<double, double>> range = cursorRange(window_);
    const bool resample = SpectrumResample->isChecked();
    const bool withSpectrogram = SpectrumShowSpectrogram->isChecked();
    const bool withFit = fitShown_ && shown_ && shown_->columns == record.columns;
    const core::DampingBaseline baseline = static_cast<core::DampingBaseline>(std::max(0, DampingBaseline->currentIndex()));
    const std::size_t peakCount = static_cast<std::size_t>(SpectrumPeaks->value());
    const TArray& column = S.ColumnValues;
    const TArray& times = S.ColumnTimes;
    const double rate = S.ColumnRate;
    // The settings are read here (a segment that is no number is refused
    // before anything is worked on); the segment's samples follow the rate.
    std::optional<double> segmentSeconds;
    const core::SpectrumSettings chosen = settings(segmentSeconds);
    Smoothers.setEnabled(false);
    struct Enable {
        SmootherControls& s;
        ~Enable() { s.setEnabled(true); }
    } enable{Smoothers};
    Worked w = construction::aside(window_, S.Language, values, [&] {
        Worked r;
        r.samples = core::oscillationSamples(column, times, rate, record.method, smoothing,
                                             range ? std::optional(range->first) : std::nullopt,
                                             range ? std::optional(range->second) : std::nullopt);
        double evenRate = 0;
        const std::vector<double> even = core::evenSamples(r.samples, resample, &evenRate);
        core::SpectrumSettings s = chosen;
        if (segmentSeconds)
            s.segment = static_cast<std::size_t>(std::max(2LL, std::llround(*segmentSeconds * evenRate)));
        r.spectrum = core::spectrum(even, evenRate, s);
        r.peaks = core::spectrumPeaks(*r.spectrum, peakCount);
        if (withSpectrogram) {
            // Without a segment: about a hundred frames, a power of two each.
            if (s.segment == 0) {
                std::size_t n = 16;
                while (n * 2 <= std::max<std::size_t>(16, even.size() / 64) && n < 8192)
                    n *= 2;
                s.segment = std::min(n, even.size());
            }
            r.spectrogram = core::spectrogram(even, evenRate, s);
        }
        if (withFit)
            r.fit = core::fitDamping(r.samples.times, r.samples.values, baseline);
        return r;
    });
    clearShown();
    origin_ = w.samples.times.empty() ? 0.0 : w.samples.times.front();
    spectrum_ = std::move(w.spectrum);
    peaks_ = std::move(w.peaks);
    spectrogram_ = std::move(w.spectrogram);
    fit_ = std::move(w.fit);
    if (fit_) {
        fitTimes_ = w.samples.times;
        fitValues_ = w.samples.values;
    }
    const lang::SpectrumWords said = lang::spectrumWords(S.Language);
    SpectrumRange->setText(range ? said.cursorRange.arg(number(range->first, 6), number(range->second, 6))
                                 : said.wholeRecord);
    drawSpectrum();
    drawSpectrogram();
    drawFit();
    shown_ = record;
    fitShown_ = withFit;
    scope.done();
    emit constructed();
}

void SpectrumView::DampingFitClick()
{
    ConstructionScope scope(lock_, ViewId::Spectrum, [this] { clearShown(); });
    if (!scope.acquired())
        return;
    CurveRecord record;
    int values = 0;
    if (!readColumn(record, values)) {
        scope.done();
        return;
    }
    const core::SmootherSettings smoothing = Smoothers.settings(SpectrumDegree->position());
    const std::optional<std::pair<double, double>> range = cursorRange(window_);
    const core::DampingBaseline baseline = static_cast<core::DampingBaseline>(std::max(0, DampingBaseline->currentIndex()));
    const TArray& column = S.ColumnValues;
    const TArray& times = S.ColumnTimes;
    const double rate = S.ColumnRate;
    Worked w = construction::aside(window_, S.Language, values, [&] {
        Worked r;
        r.samples = core::oscillationSamples(column, times, rate, record.method, smoothing,
                                             range ? std::optional(range->first) : std::nullopt,
                                             range ? std::optional(range->second) : std::nullopt);
        r.fit = core::fitDamping(r.samples.times, r.samples.values, baseline);
        return r;
    });
    fit_ = std::move(w.fit);
    fitTimes_ = std::move(w.samples.times);
    fitValues_ = std::move(w.samples.values);
    drawFit();
    if (!shown_ || shown_->columns != record.columns) {
        // The spectrum shown is of another column: it goes.
        spectrum_.reset();
        peaks_.clear();
        spectrogram_.reset();
        drawSpectrum();
        drawSpectrogram();
    }
    shown_ = record;
    fitShown_ = true;
    scope.done();
    emit constructed();
}

QString SpectrumView::resultsText() const
{
    if (!fit_)
        return {};
    QString text;
    auto line = [&](const char* name, const core::Estimate& e) {
        text += QString::fromLatin1(name) + '\t' + number(e.value) + '\t' + number(e.error) + '\n';
    };
    line("f_d", fit_->fd);
    line("f_n", fit_->fn);
    line("zeta", fit_->zeta);
    line("delta", fit_->delta);
    line("Q", fit_->q);
    line("tau", fit_->tau);
    text += QStringLiteral("delta_peaks\t") + number(fit_->deltaPeaks) + QStringLiteral("\t\n");
    return text;
}

void SpectrumView::DampingCopyClick()
{
    QApplication::clipboard()->setText(resultsText());
}

QString SpectrumView::valueTitle() const
{
    if (!spectrum_)
        return {};
    const core::SpectrumScaling s = spectrum_->settings.scaling;
    const QString unit = QString::fromStdString(core::spectrumUnit(s, unit_));
    const QString name = lang::spectrumWords(S.Language).scalings.value(static_cast<int>(s));
    if (SpectrumDb->isChecked())
        return name + QStringLiteral(", dB re 1 ") + unit;
    // An amplitude of a column without a unit has none.
    if (unit_.empty() && s == core::SpectrumScaling::Amplitude)
        return name;
    return name + QStringLiteral(", ") + unit;
}

void SpectrumView::drawSpectrum()
{
    spectrumSeries_->clear();
    SpectrumPeakTable->setRowCount(0);
    Chart* c = SpectrumChart;
    const bool logX = SpectrumLogX->isChecked(), logY = SpectrumLogY->isChecked() && !SpectrumDb->isChecked();
    c->xAxis->setScaleType(logX ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    c->yAxis->setScaleType(logY ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    c->xAxis->setTicker(logX ? QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog) : QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    c->yAxis->setTicker(logY ? QSharedPointer<QCPAxisTicker>(new QCPAxisTickerLog) : QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    if (!spectrum_) {
        c->refresh();
        return;
    }
    const core::Spectrum& sp = *spectrum_;
    const bool power = sp.settings.scaling == core::SpectrumScaling::Psd;
    const bool db = SpectrumDb->isChecked();
    auto shown = [&](double v) { return db ? decibels(v, power) : v; };
    const std::size_t first = logX ? 1 : 0;
    QVector<double> xs, ys;
    xs.reserve(static_cast<qsizetype>(sp.value.size()));
    ys.reserve(static_cast<qsizetype>(sp.value.size()));
    double lo = INFINITY, hi = -INFINITY;
    for (std::size_t j = first; j < sp.value.size(); ++j) {
        const double v = shown(sp.value[j]);
        if (logY && !(v > 0))
            continue;
        xs.push_back(sp.frequency[j]);
        ys.push_back(v);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    spectrumSeries_->addPoints(xs, ys);
    const double fLo = logX ? sp.frequency[std::min<std::size_t>(1, sp.frequency.size() - 1)] : 0.0;
    const double fHi = std::max(sp.frequency.back(), fLo * 10 + 1e-300);
    if (!(lo < hi)) {
        lo = std::isfinite(lo) ? lo - 1 : 0;
        hi = lo + 2;
    }
    const QCPRange yr = logY ? QCPRange(lo / 2, hi * 2) : units::paddedRange(lo, hi);
    c->setFixedRanges(fLo, fHi, yr.lower, yr.upper);
    units::setValueAxis(c->xAxis, QStringLiteral("f, Hz"));
    units::setValueAxis(c->yAxis, valueTitle());
    c->refresh();
    SpectrumPeakTable->setHorizontalHeaderLabels({QStringLiteral("f, Hz"), valueTitle()});
    SpectrumPeakTable->setRowCount(static_cast<int>(peaks_.size()));
    for (int k = 0; k < static_cast<int>(peaks_.size()); ++k) {
        const core::SpectrumPeak& p = peaks_[static_cast<std::size_t>(k)];
        SpectrumPeakTable->setItem(k, 0, new QTableWidgetItem(number(p.frequency, 6)));
        SpectrumPeakTable->setItem(k, 1, new QTableWidgetItem(number(shown(p.value), 6)));
    }
}

void SpectrumView::drawSpectrogram()
{
    ridgeSeries_->clear();
    colourMap_->data()->clear();
    colourMap_->setVisible(false);
    SpectrogramRidge->clear();
    Chart* c = SpectrogramChart;
    if (!spectrogram_ || spectrogram_->frames() == 0) {
        c->refresh();
        return;
    }
    const core::Spectrogram& g = *spectrogram_;
    const bool power = spectrum_ && spectrum_->settings.scaling == core::SpectrumScaling::Psd;
    const std::size_t frames = g.frames(), bins = g.bins();
    const std::size_t nx = std::min(frames, kShownFrames), ny = std::min(bins, kShownBins);
    colourMap_->data()->setSize(static_cast<int>(nx), static_cast<int>(ny));
    const double t0 = origin_ + g.time.front(), t1 = origin_ + g.time.back();
    colourMap_->data()->setRange(QCPRange(t0, std::max(t1, t0 + 1e-9)),
                                 QCPRange(g.frequency.front(), g.frequency.back()));
    // Each cell the largest value of the frames and bins it covers, in dB.
    for (std::size_t i = 0; i < nx; ++i) {
        const std::size_t f0 = i * frames / nx, f1 = std::max(f0 + 1, (i + 1) * frames / nx);
        for (std::size_t j = 0; j < ny; ++j) {
            const std::size_t b0 = j * bins / ny, b1 = std::max(b0 + 1, (j + 1) * bins / ny);
            float top = 0;
            for (std::size_t f = f0; f < f1; ++f)
                for (std::size_t b = b0; b < b1; ++b)
                    top = std::max(top, g.value[f * bins + b]);
            colourMap_->data()->setCell(static_cast<int>(i), static_cast<int>(j), decibels(top, power));
        }
    }
    colourMap_->setVisible(true);
    colourMap_->rescaleDataRange(true);
    QVector<double> xs, ys;
    const std::size_t step = std::max<std::size_t>(1, frames / 4000);
    for (std::size_t k = 0; k < frames; k += step) {
        xs.push_back(origin_ + g.time[k]);
        ys.push_back(g.ridge[k]);
    }
    ridgeSeries_->addPoints(xs, ys);
    c->setFixedRanges(t0, std::max(t1, t0 + 1e-9), g.frequency.front(), g.frequency.back());
    units::setValueAxis(c->xAxis, QStringLiteral("t, s"));
    units::setValueAxis(c->yAxis, QStringLiteral("f, Hz"));
    colourScale_->axis()->setLabel(power ? QStringLiteral("dB re 1 ") + QString::fromStdString(core::spectrumUnit(core::SpectrumScaling::Psd, unit_))
                                         : QStringLiteral("dB"));
    showRidgeAt(origin_ + g.time[frames / 2]);
    c->refresh();
}

void SpectrumView::showRidgeAt(double time)
{
    if (!spectrogram_ || spectrogram_->frames() == 0)
        return;
    const double f = spectrogram_->ridgeAt(time - origin_);
    SpectrogramRidge->setText(lang::spectrumWords(S.Language).ridge.arg(number(time, 6), number(f, 6)));
}

void SpectrumView::drawFit()
{
    dataSeries_->clear();
    fitSeries_->clear();
    residualSeries_->clear();
    DampingTable->setRowCount(0);
    DampingCopy->setEnabled(fit_.has_value());
    if (!fit_ || fitTimes_.empty()) {
        DampingChart->refresh();
        ResidualChart->refresh();
        return;
    }
    const core::DampingFit& f = *fit_;
    const QVector<double> t(fitTimes_.begin(), fitTimes_.end());
    dataSeries_->addPoints(t, QVector<double>(fitValues_.begin(), fitValues_.end()));
    fitSeries_->addPoints(t, QVector<double>(f.fitted.begin(), f.fitted.end()));
    residualSeries_->addPoints(t, QVector<double>(f.residuals.begin(), f.residuals.end()));
    const auto [lo, hi] = std::minmax_element(fitValues_.begin(), fitValues_.end());
    const QCPRange yr = units::paddedRange(*lo, *hi);
    const double t0 = fitTimes_.front(), t1 = std::max(fitTimes_.back(), t0 + 1e-9);
    DampingChart->setFixedRanges(t0, t1, yr.lower, yr.upper);
    const auto [rlo, rhi] = std::minmax_element(f.residuals.begin(), f.residuals.end());
    const QCPRange rr = units::paddedRange(*rlo, *rhi);
    ResidualChart->setFixedRanges(t0, t1, rr.lower, rr.upper);
    const QString unit = QString::fromStdString(unit_);
    units::setValueAxis(DampingChart->yAxis, unit.isEmpty() ? QStringLiteral("x") : QStringLiteral("x, ") + unit);
    units::setValueAxis(ResidualChart->xAxis, QStringLiteral("t, s"));
    units::setValueAxis(ResidualChart->yAxis, lang::spectrumWords(S.Language).residual);
    DampingChart->refresh();
    ResidualChart->refresh();
    const struct {
        const char* name;
        core::Estimate e;
    } rows[] = {{"f_d, Hz", f.fd}, {"f_n, Hz", f.fn}, {"ζ", f.zeta}, {"δ", f.delta},
                {"Q", f.q},        {"τ, s", f.tau}};
    DampingTable->setRowCount(7);
    for (int k = 0; k < 6; ++k) {
        DampingTable->setItem(k, 0, new QTableWidgetItem(QString::fromUtf8(rows[k].name)));
        DampingTable->setItem(k, 1, new QTableWidgetItem(number(rows[k].e.value, 6)));
        DampingTable->setItem(k, 2, new QTableWidgetItem(number(rows[k].e.error, 2)));
    }
    DampingTable->setItem(6, 0, new QTableWidgetItem(lang::spectrumWords(S.Language).deltaPeaks));
    DampingTable->setItem(6, 1, new QTableWidgetItem(number(f.deltaPeaks, 6)));
}

void SpectrumView::setControls(const CurveRecord& r)
{
    Smoothers.restore(r.method, r.parameters);
    SpectrumDegree->setPosition(r.degree);
    SpectrumDegreeMouseDown();
    const int column = r.columns.value(0, -1);
    SpectrumColumn->setCurrentIndex(column < SpectrumColumn->count() ? column : -1);
}

void SpectrumView::construct(const CurveRecord& r)
{
    setControls(r);
    SpectrumConstructClick();
}

void SpectrumView::constructAnimated(const CurveRecord&)
{
    throw std::runtime_error(lang::nothingToAnimateText(S.Language).toStdString());
}

void SpectrumView::rebuild(const QList<CurveRecord>& records)
{
    // A project's construction comes from the view's own block.
    std::optional<CurveRecord> record = records.isEmpty() ? std::optional<CurveRecord>() : records.back();
    bool fit = fitShown_;
    if (pendingBlock_) {
        const io::ProjectBlock block = *pendingBlock_;
        pendingBlock_.reset();
        CurveRecord r;
        for (const QString& line : block.lines) {
            const qsizetype space = line.indexOf(QLatin1Char(' '));
            const QString key = line.left(space), value = space < 0 ? QString() : line.mid(space + 1);
            if (key == QLatin1String("column"))
                r.columns = {value.toInt()};
            else if (key == QLatin1String("method"))
                r.method = core::smootherByWord(value.toStdString())->method;
            else if (key == QLatin1String("degree"))
                r.degree = value.toInt();
            else if (key == QLatin1String("parameter1"))
                r.parameters.first = value;
            else if (key == QLatin1String("parameter2"))
                r.parameters.second = value;
            else if (key == QLatin1String("fit"))
                fit = value == QLatin1String("1");
        }
        if (!r.columns.isEmpty())
            record = r;
    }
    if (!record)
        return;
    setControls(*record);
    // Construct draws the fit too when the shown record had one.
    shown_ = *record;
    fitShown_ = fit;
    SpectrumConstructClick();
}

QList<CurveRecord> SpectrumView::records() const
{
    if (!shown_)
        return {};
    return {*shown_};
}

// ------------------------------------------------------------- projects

namespace {

constexpr const char* kBlockName = "spectrum";

struct BlockKey {
    const char* key;
    QStringList values;  // the words it takes; empty: a number
};

}  // namespace

QList<io::ProjectBlock> SpectrumView::projectBlocks() const
{
    if (!shown_)
        return {};
    io::ProjectBlock b;
    b.name = QString::fromLatin1(kBlockName);
    auto put = [&b](const char* key, const QString& value) { b.lines << QString::fromLatin1(key) + ' ' + value; };
    put("column", QString::number(shown_->columns.value(0)));
    put("method", words(core::smoother(shown_->method).word));
    put("degree", QString::number(shown_->degree));
    if (!shown_->parameters.empty()) {
        put("parameter1", shown_->parameters.first);
        put("parameter2", shown_->parameters.second);
    }
    put("scaling", words(core::spectrumScalingWord(static_cast<core::SpectrumScaling>(SpectrumScaling->currentIndex()))));
    put("window", words(core::spectrumWindowWord(static_cast<core::SpectrumWindow>(SpectrumWindow->currentIndex()))));
    put("detrend", words(core::detrendWord(static_cast<core::Detrend>(SpectrumDetrend->currentIndex()))));
    put("segment", SpectrumSegment->text().trimmed().simplified());
    put("overlap", number(SpectrumOverlap->value()));
    put("peaks", QString::number(SpectrumPeaks->value()));
    put("log-f", SpectrumLogX->isChecked() ? "1" : "0");
    put("log-y", SpectrumLogY->isChecked() ? "1" : "0");
    put("db", SpectrumDb->isChecked() ? "1" : "0");
    put("resample", SpectrumResample->isChecked() ? "1" : "0");
    put("spectrogram", SpectrumShowSpectrogram->isChecked() ? "1" : "0");
    put("baseline", words(core::dampingBaselineWord(static_cast<core::DampingBaseline>(DampingBaseline->currentIndex()))));
    put("fit", fitShown_ && fit_ ? "1" : "0");
    return {b};
}

void SpectrumView::checkProjectBlocks(const io::ProjectLines& lines) const
{
    const io::ProjectBlock* b = lines.block(QString::fromLatin1(kBlockName));
    if (!b)
        return;
    const int first = lines.blockFirstLine(QString::fromLatin1(kBlockName));
    auto refuse = [&](int k, const std::string& why) {
        throw io::IoError(lines.fileName().toStdString() + ": line " + std::to_string(first + k + 1) + ": " + why);
    };
    bool column = false;
    for (int k = 0; k < b->lines.size(); ++k) {
        const QString& line = b->lines[k];
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const std::string key = line.left(space).toStdString();
        const std::string value = space < 0 ? std::string() : line.mid(space + 1).toStdString();
        auto whole = [&](int lo, int hi) {
            const std::optional<int> v = core::parseInteger(value);
            if (!v || *v < lo || *v > hi)
                refuse(k, "the spectrum's " + key + " is a whole number from " + std::to_string(lo) + " to " +
                              std::to_string(hi) + ", not '" + value + "'");
        };
        if (key == "column") {
            whole(0, 1 << 30);
            column = true;
        } else if (key == "method") {
            if (!core::smootherByWord(value))
                refuse(k, "the spectrum's smoothing is " + core::smootherWords() + ", not '" + value + "'");
        } else if (key == "degree") {
            whole(1, 10);
        } else if (key == "scaling") {
            if (!core::spectrumScalingFromWord(value))
                refuse(k, "the spectrum's scaling is amplitude, psd or asd, not '" + value + "'");
        } else if (key == "window") {
            if (!core::spectrumWindowFromWord(value))
                refuse(k, "the spectrum's window is rectangular, hann, hamming, blackman or flattop, not '" + value + "'");
        } else if (key == "detrend") {
            if (!core::detrendFromWord(value))
                refuse(k, "the spectrum's detrending is none, mean or linear, not '" + value + "'");
        } else if (key == "baseline") {
            if (!core::dampingBaselineFromWord(value))
                refuse(k, "the damping's baseline is none, constant, linear or sine, not '" + value + "'");
        } else if (key == "overlap") {
            const std::optional<double> v = core::parseNumber(value);
            if (!v || !(*v >= 0 && *v <= 0.95))
                refuse(k, "the spectrum's overlap is from 0 to 0.95, not '" + value + "'");
        } else if (key == "peaks") {
            whole(1, 100);
        } else if (key == "segment") {
            const std::optional<double> v = core::parseNumber(value);
            if (!value.empty() && (!v || !(*v > 0)))
                refuse(k, "the spectrum's segment is a time in seconds above 0, not '" + value + "'");
        } else if (key == "log-f" || key == "log-y" || key == "db" || key == "resample" || key == "spectrogram" ||
                   key == "fit") {
            if (value != "0" && value != "1")
                refuse(k, "the spectrum's " + key + " is 0 or 1, not '" + value + "'");
        }
        // Other keys are a newer program's: left alone.
    }
    if (!column)
        throw io::IoError(lines.fileName().toStdString() + ": line " + std::to_string(first + 1) +
                          ": the spectrum's block names no column");
}

void SpectrumView::takeProjectBlocks(const io::ProjectLines& lines)
{
    pendingBlock_.reset();
    const io::ProjectBlock* b = lines.block(QString::fromLatin1(kBlockName));
    if (!b)
        return;
    pendingBlock_ = *b;
    for (const QString& line : b->lines) {
        const qsizetype space = line.indexOf(QLatin1Char(' '));
        const QString key = line.left(space);
        const std::string value = space < 0 ? std::string() : line.mid(space + 1).toStdString();
        if (key == QLatin1String("scaling"))
            SpectrumScaling->setCurrentIndex(static_cast<int>(*core::spectrumScalingFromWord(value)));
        else if (key == QLatin1String("window"))
            SpectrumWindow->setCurrentIndex(static_cast<int>(*core::spectrumWindowFromWord(value)));
        else if (key == QLatin1String("detrend"))
            SpectrumDetrend->setCurrentIndex(static_cast<int>(*core::detrendFromWord(value)));
        else if (key == QLatin1String("baseline"))
            DampingBaseline->setCurrentIndex(static_cast<int>(*core::dampingBaselineFromWord(value)));
        else if (key == QLatin1String("segment"))
            SpectrumSegment->setText(QString::fromStdString(value));
        else if (key == QLatin1String("overlap"))
            SpectrumOverlap->setValue(*core::parseNumber(value));
        else if (key == QLatin1String("peaks"))
            SpectrumPeaks->setValue(*core::parseInteger(value));
        else if (key == QLatin1String("log-f"))
            SpectrumLogX->setChecked(value == "1");
        else if (key == QLatin1String("log-y"))
            SpectrumLogY->setChecked(value == "1");
        else if (key == QLatin1String("db"))
            SpectrumDb->setChecked(value == "1");
        else if (key == QLatin1String("resample"))
            SpectrumResample->setChecked(value == "1");
        else if (key == QLatin1String("spectrogram"))
            SpectrumShowSpectrogram->setChecked(value == "1");
    }
}
