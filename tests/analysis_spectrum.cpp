// The Spectrum tab driven through its controls: the bundled sample's spectrum
// and damping as the core and `quorvex damping` give them, the spectrogram's
// ridge, the project's block, the language of its lists, and a long column
// worked on aside while the window goes on.
#include "analysis_phase_support.h"

#include "window/Languages.h"
#include "window/SpectrumView.h"

#include "charts/chart.h"
#include "core/damping.h"
#include "core/oscillation.h"
#include "core/spectrum.h"
#include "io/datatable.h"

#include <QApplication>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPrinter>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <map>
#include <numbers>

using namespace analysis_test;

namespace {

constexpr double kPi = std::numbers::pi;

class Spectrum : public ViewWindow {
protected:
    SpectrumView* spectrum() { return view<SpectrumView>(w); }
    void openSample()
    {
        openFile(*w, dialogs, QString::fromStdString(testing_support::source("examples/sample.qsdb")), 1);
        ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    }
    // The displacement column of the table, as the view reads it.
    TArray column(int c)
    {
        const io::DataTable& table = state(w).Grid;
        return io::readColumnNumbers(table, c, std::string(table.cell(c, 0)));
    }
    void choose(int column)
    {
        spectrum()->SpectrumColumn->setCurrentIndex(column);
        spectrum()->Smoothers.choose(core::Method::None);
    }
    std::map<std::string, std::pair<double, double>> results(const QString& text)
    {
        std::map<std::string, std::pair<double, double>> r;
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            EXPECT_EQ(f.size(), 3) << line.toStdString();
            r[f[0].toStdString()] = {f.value(1).toDouble(), f.value(2).isEmpty() ? NAN : f.value(2).toDouble()};
        }
        return r;
    }
};

}  // namespace

TEST_F(Spectrum, TheTabComesAfterTheFiveGraphs)
{
    QStringList tabs;
    for (int i = 0; i < w->PageControl1->count(); ++i)
        tabs << w->PageControl1->tabText(i);
    EXPECT_EQ(tabs.back(), "Spectrum");
    EXPECT_GT(tabs.indexOf("Spectrum"), tabs.indexOf("5 Graphs"));
    EXPECT_TRUE(spectrum()->SpectrumConstruct->isEnabled());
    EXPECT_EQ(spectrum()->SpectrumColumn->count(), kColumnCount);
}

TEST_F(Spectrum, TheSamplesSpectrumAndPeaksAreTheCores)
{
    openSample();
    choose(0);
    spectrum()->SpectrumPeaks->setValue(3);
    spectrum()->SpectrumConstruct->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_TRUE(spectrum()->shownSpectrum());

    // The default time base: two samples a second.
    core::SpectrumSettings s;
    const core::Spectrum expected = core::spectrum(column(0), 2.0, s);
    EXPECT_EQ(spectrum()->shownSpectrum()->value, expected.value);
    const std::vector<core::SpectrumPeak> peaks = core::spectrumPeaks(expected, 3);
    ASSERT_EQ(spectrum()->shownPeaks().size(), 3u);
    EXPECT_EQ(spectrum()->shownPeaks()[0].frequency, peaks[0].frequency);
    EXPECT_NEAR(1 / peaks[0].frequency, 96, 2);
    QTableWidget* table = spectrum()->SpectrumPeakTable;
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_NEAR(table->item(0, 0)->text().toDouble(), peaks[0].frequency, 1e-5 * peaks[0].frequency);
    // The chart draws the spectrum in Hz, in the column's amplitude.
    const auto drawn = points(spectrum()->SpectrumChart->series(0));
    ASSERT_EQ(drawn.size(), expected.value.size());
    EXPECT_DOUBLE_EQ(drawn[10].x, expected.frequency[10]);
    EXPECT_DOUBLE_EQ(drawn[10].y, expected.value[10]);

    // In decibels the values are 20 log10 of the amplitudes; a PSD's 10 log10.
    spectrum()->SpectrumDb->setChecked(true);
    EXPECT_NEAR(points(spectrum()->SpectrumChart->series(0))[10].y, 20 * std::log10(expected.value[10]), 1e-9);
    spectrum()->SpectrumScaling->setCurrentIndex(static_cast<int>(core::SpectrumScaling::Psd));
    spectrum()->SpectrumSegment->setText("100");
    spectrum()->SpectrumConstruct->click();
    s.scaling = core::SpectrumScaling::Psd;
    s.segment = 200;
    const core::Spectrum psd = core::spectrum(column(0), 2.0, s);
    EXPECT_EQ(spectrum()->shownSpectrum()->value, psd.value);
    EXPECT_NEAR(points(spectrum()->SpectrumChart->series(0))[3].y, 10 * std::log10(psd.value[3]), 1e-9);
    EXPECT_TRUE(spectrum()->SpectrumChart->yAxis->label().contains("dB"));

    // A segment that is no time is refused, the spectrum shown stays as it was.
    spectrum()->SpectrumSegment->setText("soon");
    spectrum()->SpectrumConstruct->click();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains("soon")) << dialogs.errors[0].toStdString();
    EXPECT_TRUE(spectrum()->SpectrumConstruct->isEnabled());
}

TEST_F(Spectrum, DampingOfTheSampleEqualsTheCommandLine)
{
    openSample();
    choose(0);
    spectrum()->DampingBaseline->setCurrentIndex(static_cast<int>(core::DampingBaseline::Sine));
    spectrum()->DampingFit->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_TRUE(spectrum()->shownFit());
    const auto view = results(spectrum()->resultsText());
    EXPECT_NEAR(view.at("delta").first, 0.565, 0.565 * 0.03);
    EXPECT_NEAR(1 / view.at("f_d").first, 96, 0.96);

    const testing_support::ProcessResult cli = testing_support::run(
        QUORVEX_CLI, {"damping", testing_support::source("examples/sample.qsdb"), "--column", "displacement",
                      "--baseline", "sine", "--rate", "2"});
    ASSERT_EQ(cli.exitCode, 0) << cli.err;
    const auto printed = results(QString::fromStdString(cli.out));
    ASSERT_EQ(printed.size(), view.size());
    for (const auto& [name, v] : printed) {
        SCOPED_TRACE(name);
        EXPECT_NEAR(view.at(name).first, v.first, 1e-12 * std::abs(v.first));
        if (!std::isnan(v.second))
            EXPECT_NEAR(view.at(name).second, v.second, 1e-12 * std::abs(v.second));
    }
    // The fit over the data, the residuals below, the table, Copy.
    const core::DampingFit& f = *spectrum()->shownFit();
    const auto fitted = points(find<LineSeries>(obj(w), "DampingFitSeries"));
    ASSERT_EQ(fitted.size(), 600u);
    EXPECT_DOUBLE_EQ(fitted[100].y, f.fitted[100]);
    EXPECT_EQ(points(find<LineSeries>(obj(w), "ResidualSeries")).size(), 600u);
    EXPECT_EQ(spectrum()->DampingTable->rowCount(), 7);
    ASSERT_TRUE(spectrum()->DampingCopy->isEnabled());
    spectrum()->DampingCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), spectrum()->resultsText());
}

// A redraw of the tab (a new time base, a change of its axes) keeps the fit
// it showed, made again on the new times; a new table drops it.
TEST_F(Spectrum, ARedrawKeepsTheFit)
{
    openSample();
    choose(0);
    spectrum()->DampingBaseline->setCurrentIndex(static_cast<int>(core::DampingBaseline::Sine));
    spectrum()->DampingFit->click();
    ASSERT_TRUE(spectrum()->shownFit());
    const double fd = spectrum()->shownFit()->fd.value;
    io::TimeBaseChoice rate;
    rate.kind = io::TimeBaseChoice::Kind::Rate;
    rate.rate = 4;
    w->setTimeBase(rate);
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_TRUE(spectrum()->shownFit());
    // Twice the rate: twice the frequency, the same samples.
    EXPECT_NEAR(spectrum()->shownFit()->fd.value, 2 * fd, 1e-9 * fd);
    EXPECT_EQ(points(find<LineSeries>(obj(w), "DampingFitSeries")).size(), 600u);
    EXPECT_EQ(spectrum()->DampingTable->rowCount(), 7);
    emit spectrum()->axesChanged();
    ASSERT_TRUE(spectrum()->shownFit());
    EXPECT_EQ(points(find<LineSeries>(obj(w), "DampingFitSeries")).size(), 600u);
    openSample();
    EXPECT_FALSE(spectrum()->shownFit());
    EXPECT_TRUE(points(find<LineSeries>(obj(w), "DampingFitSeries")).empty());
    choose(0);
    spectrum()->SpectrumConstruct->click();
    ASSERT_TRUE(spectrum()->shownSpectrum());
    EXPECT_FALSE(spectrum()->shownFit());
}

// With both of the Graph tab's cursors set, the samples between them alone.
TEST_F(Spectrum, TheGraphTabsCursorsCutTheRecord)
{
    openSample();
    find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(0);
    find<QCheckBox>(obj(w), "CheckBox1")->setChecked(false);
    find<QPushButton>(obj(w), "consGraph")->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    Chart* graph = find<Chart>(obj(w), "Chart1");
    const QCPRange x = graph->xAxis->range();
    graph->placeCursor(Chart::CursorName::A, x.lower + 0.25 * x.size());
    graph->placeCursor(Chart::CursorName::B, x.lower + 0.75 * x.size());
    const std::optional<readout::Span> span = graph->cursorSpan();
    ASSERT_TRUE(span && span->hasTime);
    choose(0);
    spectrum()->SpectrumConstruct->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    // The samples at 2 a second from A to B.
    const TArray all = column(0);
    const auto first = static_cast<std::size_t>(std::ceil(std::min(span->timeA, span->timeB) * 2 - 1e-9));
    const auto last = static_cast<std::size_t>(std::floor(std::max(span->timeA, span->timeB) * 2 + 1e-9));
    ASSERT_LT(last, all.size());
    EXPECT_EQ(spectrum()->shownSpectrum()->segment, last - first + 1);
    const std::vector<double> part(all.begin() + static_cast<std::ptrdiff_t>(first),
                                   all.begin() + static_cast<std::ptrdiff_t>(last + 1));
    EXPECT_EQ(spectrum()->shownSpectrum()->value, core::spectrum(part, 2.0, core::SpectrumSettings{}).value);
    EXPECT_TRUE(spectrum()->SpectrumRange->text().startsWith("Cursors A-B:")) << spectrum()->SpectrumRange->text().toStdString();
    // Without the cursors, the whole record again.
    graph->removeCursors();
    spectrum()->SpectrumConstruct->click();
    EXPECT_EQ(spectrum()->shownSpectrum()->segment, all.size());
    EXPECT_EQ(spectrum()->SpectrumRange->text(), "Whole record");
}

TEST_F(Spectrum, SpectrogramRidgeOfAChirp)
{
    QStringList chirp{"chirp [V]"};
    for (int i = 0; i < 2000; ++i) {
        const double t = i / 100.0;
        chirp << QString::number(std::sin(2 * kPi * (t + 0.1 * t * t)), 'g', 17);
    }
    openFile(*w, dialogs, writeDataBase(dir, "chirp.qsdb", {chirp}), 1);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    io::TimeBaseChoice rate;
    rate.kind = io::TimeBaseChoice::Kind::Rate;
    rate.rate = 100;
    w->setTimeBase(rate);
    choose(0);
    spectrum()->SpectrumSegment->setText("2.56");
    spectrum()->SpectrumOverlap->setValue(0.75);
    spectrum()->SpectrumShowSpectrogram->setChecked(true);
    spectrum()->SpectrumConstruct->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_TRUE(spectrum()->shownSpectrogram());
    EXPECT_NEAR(spectrum()->shownSpectrogram()->ridgeAt(10.0), 3.0, 0.1);
    EXPECT_EQ(spectrum()->shownSpectrogram()->segment, 256u);
    EXPECT_TRUE(spectrum()->SpectrogramRidge->text().startsWith("Ridge: t = 10.")) << spectrum()->SpectrogramRidge->text().toStdString();
    EXPECT_GT(find<LineSeries>(obj(w), "RidgeSeries")->count(), 20);
    // The units follow the column's and the time base's.
    EXPECT_EQ(spectrum()->SpectrumChart->xAxis->label(), "f, Hz");
    EXPECT_EQ(spectrum()->SpectrumChart->yAxis->label(), "Amplitude, V");
    for (const auto& [scaling, label] : {std::pair{core::SpectrumScaling::Psd, "PSD, V^2/Hz"},
                                         std::pair{core::SpectrumScaling::Asd, "ASD, V/sqrt(Hz)"}}) {
        spectrum()->SpectrumScaling->setCurrentIndex(static_cast<int>(scaling));
        spectrum()->SpectrumConstruct->click();
        EXPECT_EQ(spectrum()->SpectrumChart->yAxis->label(), label);
    }
}

TEST_F(Spectrum, AProjectKeepsTheTabInItsBlock)
{
    openSample();
    choose(0);
    spectrum()->SpectrumWindow->setCurrentIndex(static_cast<int>(core::SpectrumWindow::FlatTop));
    spectrum()->SpectrumScaling->setCurrentIndex(static_cast<int>(core::SpectrumScaling::Asd));
    spectrum()->SpectrumSegment->setText("150");
    spectrum()->SpectrumLogY->setChecked(true);
    spectrum()->DampingBaseline->setCurrentIndex(static_cast<int>(core::DampingBaseline::Sine));
    spectrum()->SpectrumConstruct->click();
    spectrum()->DampingFit->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const std::vector<double> value = spectrum()->shownSpectrum()->value;
    const QString results = spectrum()->resultsText();

    const QString file = dir.filePath("spectrum.qsp");
    dialogs.answer(file);
    w->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    const std::string text = testing_support::readFile(file.toStdString());
    EXPECT_NE(text.find("window flattop"), std::string::npos);
    EXPECT_NE(text.find("QUORVEX block spectrum"), std::string::npos);

    auto other = makeWindow();
    other->openProjectFile(file);
    auto* reopened = view<SpectrumView>(other);
    ASSERT_TRUE(reopened->shownSpectrum());
    EXPECT_EQ(reopened->shownSpectrum()->value, value);
    EXPECT_EQ(reopened->SpectrumWindow->currentIndex(), static_cast<int>(core::SpectrumWindow::FlatTop));
    EXPECT_TRUE(reopened->SpectrumLogY->isChecked());
    EXPECT_EQ(reopened->resultsText(), results);

    // A block the view cannot take refuses the project, naming the line.
    std::string bad = text;
    bad.replace(bad.find("window flattop"), 14, "window kaiser!");
    const QString badFile = dir.filePath("bad.qsp");
    testing_support::writeFile(badFile.toStdString(), bad);
    auto third = makeWindow();
    try {
        third->openProjectFile(badFile);
        ADD_FAILURE() << "a bad window was taken";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("kaiser"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("line "), std::string::npos) << e.what();
    }
}

// Print on the Spectrum tab gives its four charts; on the other tabs the three charts.
TEST_F(Spectrum, PrintOnTheTabGivesItsFourCharts)
{
    openSample();
    choose(0);
    spectrum()->SpectrumShowSpectrogram->setChecked(true);
    spectrum()->SpectrumConstruct->click();
    spectrum()->DampingFit->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    auto pages = [&](const char* name) {
        const QString pdf = dir.filePath(name);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        w->printCharts(printer);
        const testing_support::ProcessResult info = testing_support::run("pdfinfo", {pdf.toStdString()});
        const std::size_t at = info.out.find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info.out.substr(at + 6));
    };
    w->PageControl1->setCurrentWidget(spectrum()->tab());
    EXPECT_EQ(pages("spectrum.pdf"), 4);
    w->PageControl1->setCurrentWidget(w->TabSheet2);
    EXPECT_EQ(pages("graph.pdf"), 3);
}

TEST_F(Spectrum, AProjectWithoutASpectrumHasNoBlock)
{
    openSample();
    const QString file = dir.filePath("plain.qsp");
    find<QComboBox>(obj(w), "ComboBox1")->setCurrentIndex(0);
    find<QPushButton>(obj(w), "consGraph")->click();
    dialogs.answer(file);
    w->SaveProjectasAction->trigger();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    EXPECT_EQ(testing_support::readFile(file.toStdString()).find("spectrum"), std::string::npos);
}

// At the design's size the results of a fit and the peaks are seen whole:
// every row without scrolling down, every column without scrolling sideways.
TEST_F(Spectrum, TheTablesShowTheirRowsWholeAtTheDesignsSize)
{
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->resize(934, 657);
    w->PageControl1->setCurrentWidget(spectrum()->tab());
    openSample();
    choose(0);
    spectrum()->SpectrumConstruct->click();
    spectrum()->DampingFit->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    QApplication::processEvents();
    for (QTableWidget* table : {spectrum()->SpectrumPeakTable, spectrum()->DampingTable}) {
        SCOPED_TRACE(table->objectName().toStdString());
        ASSERT_GT(table->rowCount(), 4);
        EXPECT_EQ(table->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
        const QRect tab = spectrum()->tab()->rect();
        EXPECT_TRUE(tab.contains(QRect(table->mapTo(spectrum()->tab(), QPoint(0, 0)), table->size())));
    }
}

TEST_F(Spectrum, ListsSpeakTheInterfaceLanguage)
{
    w->setLanguage(lang::Language::Russian);
    lang::apply(lang::Language::Russian, {w.get(), nullptr, nullptr});
    w->show();
    w->PageControl1->setCurrentWidget(spectrum()->tab());
    QApplication::processEvents();
    EXPECT_EQ(spectrum()->SpectrumDetrend->itemText(1), QString::fromUtf8("Среднее"));
    EXPECT_EQ(spectrum()->SpectrumConstruct->text(), QString::fromUtf8("Построить"));
    EXPECT_EQ(spectrum()->SpectrumSegment->placeholderText(), QString::fromUtf8("вся запись"));
    EXPECT_EQ(w->PageControl1->tabText(w->PageControl1->indexOf(spectrum()->tab())), QString::fromUtf8("Спектр"));
}

// A long column is worked on aside: the window's events go on meanwhile.
TEST_F(Spectrum, ALongSpectrogramLetsTheWindowGoOn)
{
    const int n = 400000;
    QStringList lines{"long"};
    for (int i = 0; i < n; ++i)
        lines << QString::number(std::sin(0.05 * i + 1e-7 * i * double(i)), 'g', 9);
    openFile(*w, dialogs, writeLines(dir, "long.txt", lines), 2);
    ASSERT_TRUE(dialogs.errors.isEmpty());
    choose(0);
    spectrum()->SpectrumShowSpectrogram->setChecked(true);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(0);
    spectrum()->SpectrumConstruct->click();
    timer.stop();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("; ").toStdString();
    ASSERT_TRUE(spectrum()->shownSpectrogram());
    EXPECT_GT(ticks, 0);
    EXPECT_GE(spectrum()->shownSpectrogram()->frames(), 64u);
}

