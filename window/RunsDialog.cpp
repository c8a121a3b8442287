#include "window/RunsDialog.h"

#include "window/GraphView.h"
#include "window/Main.h"
#include "window/RunsWords.h"
#include "window/SharedState.h"

#include "charts/chart.h"
#include "charts/series.h"
#include "io/ioerror.h"
#include "widgets/errorhandler.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

QString number(double v, int digits = 6)
{
    return QString::number(v, 'g', digits);
}

}  // namespace

RunsDialog::RunsDialog(TForm1& frame) : QDialog(&frame), frame_(frame)
{
    setObjectName("RunsDialog");
    setWindowTitle("Compare runs");
    setModal(false);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    auto label = [](const char* name, const char* text, QWidget* parent) {
        auto* l = new QLabel(QString::fromLatin1(text), parent);
        l->setObjectName(name);
        return l;
    };
    auto button = [](QPushButton*& b, const char* name, const char* text, QWidget* parent) {
        b = new QPushButton(QString::fromLatin1(text), parent);
        b->setObjectName(name);
    };
    auto combo = [](QComboBox*& c, const char* name, QWidget* parent) {
        c = new QComboBox(parent);
        c->setObjectName(name);
        c->setMinimumContentsLength(24);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    };

    RunsGroup = new QGroupBox("Runs and offsets", this);
    RunsGroup->setObjectName("RunsGroup");
    auto* runs = new QGridLayout(RunsGroup);
    combo(RunList, "RunList", RunsGroup);
    OffsetEdit = new QDoubleSpinBox(RunsGroup);
    OffsetEdit->setObjectName("OffsetEdit");
    OffsetEdit->setRange(-1e7, 1e7);
    OffsetEdit->setDecimals(6);
    OffsetEdit->setSingleStep(0.01);
    OffsetEdit->setKeyboardTracking(false);
    button(CloseRunButton, "CloseRunButton", "Close run", RunsGroup);
    runs->addWidget(RunList, 0, 0, 1, 3);
    runs->addWidget(label("OffsetLabel", "Offset, s:", RunsGroup), 1, 0);
    runs->addWidget(OffsetEdit, 1, 1);
    runs->addWidget(CloseRunButton, 1, 2);
    DragOffsetBox = new QCheckBox("Drag the run on the Graph chart", RunsGroup);
    DragOffsetBox->setObjectName("DragOffsetBox");
    runs->addWidget(DragOffsetBox, 2, 0, 1, 3);
    layout->addWidget(RunsGroup);

    AlignGroup = new QGroupBox("Alignment by cross-correlation", this);
    AlignGroup->setObjectName("AlignGroup");
    auto* align = new QGridLayout(AlignGroup);
    combo(AlignColumnA, "AlignColumnA", AlignGroup);
    combo(AlignColumnB, "AlignColumnB", AlignGroup);
    button(FindOffsetButton, "FindOffsetButton", "Find offset", AlignGroup);
    button(ApplyOffsetButton, "ApplyOffsetButton", "Shift B's run", AlignGroup);
    AlignResult = label("AlignResult", "", AlignGroup);
    AlignResult->setWordWrap(true);
    // Room for the result's three lines (a wrapped label asks for one).
    AlignResult->setMinimumHeight(3 * AlignResult->fontMetrics().lineSpacing() + 4);
    align->addWidget(label("AlignALabel", "Column A:", AlignGroup), 0, 0);
    align->addWidget(AlignColumnA, 0, 1, 1, 2);
    align->addWidget(label("AlignBLabel", "Column B:", AlignGroup), 1, 0);
    align->addWidget(AlignColumnB, 1, 1, 1, 2);
    align->addWidget(FindOffsetButton, 2, 1);
    align->addWidget(ApplyOffsetButton, 2, 2);
    align->addWidget(AlignResult, 3, 0, 1, 3);
    layout->addWidget(AlignGroup);

    DifferenceGroup = new QGroupBox("Difference A - B", this);
    DifferenceGroup->setObjectName("DifferenceGroup");
    auto* diff = new QGridLayout(DifferenceGroup);
    combo(DifferenceA, "DifferenceA", DifferenceGroup);
    combo(DifferenceB, "DifferenceB", DifferenceGroup);
    button(DrawDifferenceButton, "DrawDifferenceButton", "Draw A - B", DifferenceGroup);
    button(RemoveDifferenceButton, "RemoveDifferenceButton", "Remove", DifferenceGroup);
    DifferenceStatistics = label("DifferenceStatistics", "", DifferenceGroup);
    DifferenceStatistics->setWordWrap(true);
    DifferenceStatistics->setMinimumHeight(3 * DifferenceStatistics->fontMetrics().lineSpacing() + 4);
    DifferenceStatistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    diff->addWidget(label("DifferenceALabel", "Curve A:", DifferenceGroup), 0, 0);
    diff->addWidget(DifferenceA, 0, 1, 1, 2);
    diff->addWidget(label("DifferenceBLabel", "Curve B:", DifferenceGroup), 1, 0);
    diff->addWidget(DifferenceB, 1, 1, 1, 2);
    diff->addWidget(DrawDifferenceButton, 2, 1);
    diff->addWidget(RemoveDifferenceButton, 2, 2);
    diff->addWidget(DifferenceStatistics, 3, 0, 1, 3);
    layout->addWidget(DifferenceGroup);

    button(RunsCloseButton, "RunsCloseButton", "Close", this);
    layout->addWidget(RunsCloseButton, 0, Qt::AlignRight);

    // Every handler's error is shown, and the dialog goes on.
    auto guarded = [this](void (RunsDialog::*handler)()) {
        return [this, handler]() {
            try {
                (this->*handler)();
            } catch (const core::CompareError& e) {
                ui::showMessage(this, lang::compareErrorText(frame_.language(), e.message));
            } catch (const std::exception& e) {
                ui::reportError(this, e);
            }
        };
    };
    connect(RunList, &QComboBox::currentIndexChanged, this, [this]() {
        if (filling_)
            return;
        const bool was = filling_;
        filling_ = true;
        OffsetEdit->setValue(frame_.state().runOffset(RunList->currentIndex()));
        CloseRunButton->setEnabled(RunList->currentIndex() > 0);
        filling_ = was;
        if (DragOffsetBox->isChecked())
            frame_.setOffsetDragging(RunList->currentIndex());
    });
    for (QComboBox* list : {DifferenceA, DifferenceB})
        connect(list, &QComboBox::currentIndexChanged, this, [this, list]() {
            if (!filling_)
                (list == DifferenceA ? chosenA_ : chosenB_) = list->currentData().isValid() ? list->currentData().toInt() : -1;
        });
    connect(DragOffsetBox, &QCheckBox::toggled, this,
            [this](bool on) { frame_.setOffsetDragging(on ? RunList->currentIndex() : -1); });
    connect(OffsetEdit, &QDoubleSpinBox::valueChanged, this, guarded(&RunsDialog::offsetTyped));
    connect(CloseRunButton, &QPushButton::clicked, this, [this]() {
        if (RunList->currentIndex() > 0)
            frame_.closeRun(RunList->currentIndex());
    });
    connect(FindOffsetButton, &QPushButton::clicked, this, guarded(&RunsDialog::findOffset));
    connect(ApplyOffsetButton, &QPushButton::clicked, this, guarded(&RunsDialog::applyOffset));
    connect(DrawDifferenceButton, &QPushButton::clicked, this, [this]() {
        const QVariant a = DifferenceA->currentData(), b = DifferenceB->currentData();
        if (!a.isValid() || !b.isValid()) {
            ui::showMessage(this, lang::noDifferenceText(frame_.language()));
            return;
        }
        try {
            frame_.drawDifference(a.toInt(), b.toInt());
        } catch (const core::CompareError& e) {
            ui::showMessage(this, lang::compareErrorText(frame_.language(), e.message));
        }
        showStatistics();
    });
    connect(RemoveDifferenceButton, &QPushButton::clicked, this, [this]() {
        frame_.removeDifference();
        showStatistics();
    });
    connect(RunsCloseButton, &QPushButton::clicked, this, &QDialog::close);
    connect(this, &QDialog::finished, this, [this]() { DragOffsetBox->setChecked(false); });
    // The statistics follow Chart1's cursors.
    if (Chart* chart = frame_.view(ViewId::Graph).charts().value(0))
        connect(chart, &Chart::readoutChanged, this, [this]() {
            if (isVisible())
                showStatistics();
        });
    ApplyOffsetButton->setEnabled(false);
}

void RunsDialog::refresh()
{
    filling_ = true;
    struct Done {
        bool& f;
        ~Done() { f = false; }
    } done{filling_};
    const SharedState& s = frame_.state();
    const int run = std::clamp(RunList->currentIndex(), 0, s.runCount() - 1);
    RunList->clear();
    for (int r = 0; r < s.runCount(); ++r)
        RunList->addItem(lang::runEntry(r + 1, s.runName(r)));
    RunList->setCurrentIndex(run);
    OffsetEdit->setValue(s.runOffset(run));
    CloseRunButton->setEnabled(run > 0);
    // The columns of every run, as the views' lists name them.
    for (QComboBox* list : {AlignColumnA, AlignColumnB}) {
        const int at = list->currentIndex();
        list->clear();
        int total = 0;
        for (int r = 0; r < s.runCount(); ++r)
            total += s.runTable(r).colCount();
        for (int c = 0; c < total; ++c)
            list->addItem(s.listName(c));
        // B starts on the second run's first column, where there is one.
        const int second = s.listIndex(1, 0);
        list->setCurrentIndex(at >= 0 && at < total ? at : (list == AlignColumnB && second >= 0 ? second : 0));
    }
    // The Graph tab's curves, by slot.
    auto* graph = static_cast<GraphView*>(&frame_.view(ViewId::Graph));
    if (const auto d = frame_.difference()) {
        chosenA_ = d->first;
        chosenB_ = d->second;
    }
    for (QComboBox* list : {DifferenceA, DifferenceB}) {
        list->clear();
        for (int slot = 0; slot < s.GraphIndex; ++slot)
            list->addItem(QStringLiteral("%1: %2").arg(slot + 1).arg(graph->graphSeries(slot)->title()), slot);
        // The slot chosen, while the tab has it (a redraw refills the lists
        // curve by curve); else A the first curve, B the second.
        const int found = list->findData(list == DifferenceA ? chosenA_ : chosenB_);
        list->setCurrentIndex(found >= 0 ? found : (list == DifferenceB && list->count() > 1 ? 1 : 0));
    }
    showStatistics();
}

void RunsDialog::offsetTyped()
{
    if (filling_)
        return;
    frame_.setRunOffset(RunList->currentIndex(), OffsetEdit->value());
}

void RunsDialog::findOffset()
{
    ApplyOffsetButton->setEnabled(false);
    alignedRun_ = -1;
    const TForm1::Aligned a = frame_.alignColumns(AlignColumnA->currentIndex(), AlignColumnB->currentIndex());
    QString text = lang::alignedText(frame_.language(), number(a.found.offset, 8), number(a.found.uncertainty, 2),
                                     number(a.found.confidence, 4));
    const SharedState& s = frame_.state();
    if (s.runColumn(AlignColumnA->currentIndex()).run == a.run) {
        text += QLatin1Char(' ') + lang::sameRunText(frame_.language());
    } else {
        alignedRun_ = a.run;
        alignedOffset_ = a.runOffset;
        ApplyOffsetButton->setEnabled(true);
    }
    AlignResult->setText(text);
    adjustSize();
}

void RunsDialog::applyOffset()
{
    if (alignedRun_ < 0)
        return;
    frame_.setRunOffset(alignedRun_, alignedOffset_);
    const SharedState& s = frame_.state();
    AlignResult->setText(AlignResult->text() + QLatin1Char(' ') +
                         lang::offsetSetText(frame_.language(), s.runName(alignedRun_), number(alignedOffset_, 8)));
    RunList->setCurrentIndex(alignedRun_);
    refresh();
    adjustSize();
}

void RunsDialog::showStatistics()
{
    const std::optional<core::SpanStatistics> st = frame_.differenceStatistics();
    if (!st || st->count == 0) {
        DifferenceStatistics->clear();
        return;
    }
    const Chart* chart = frame_.view(ViewId::Graph).charts().value(0);
    const bool cursors = chart && chart->cursorSpan().has_value();
    DifferenceStatistics->setText(lang::differenceStatisticsText(frame_.language(), static_cast<qsizetype>(st->count),
                                                                 number(st->mean), number(st->rms), number(st->min),
                                                                 number(st->max), cursors));
    adjustSize();
}
