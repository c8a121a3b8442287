#include "widgets/delimitedpreview.h"

#include "widgets/errorhandler.h"
#include "widgets/timebasebox.h"

#include "io/ioerror.h"
#include "io/textlines.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <climits>

namespace ui {

namespace {

// A large file is previewed from its first bytes, cut after a line end.
constexpr std::size_t kPreviewBytes = std::size_t{8} << 20;

// Text up to the limit passes whole. Longer text is cut after the last line end found at or before
// the limit, so that no half line is parsed; with no line end there, it is cut at the limit
// itself.
std::string previewBytes(std::string bytes)
{
    if (bytes.size() <= kPreviewBytes)
        return bytes;
    // In little-endian UTF-16 a line feed is the bytes 0A 00, so the cut must go two bytes past
    // the start of it; in UTF-8, CP1251 and big-endian UTF-16 the 0A is its last byte.
    const bool utf16le = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                         static_cast<unsigned char>(bytes[1]) == 0xFE;
    // A match may start at index kPreviewBytes itself: a line feed at 8388608 gives a cut of
    // 8388609, or 8388610 for little-endian UTF-16.
    std::size_t cut = bytes.rfind('\n', kPreviewBytes);
    if (cut == std::string::npos)
        cut = kPreviewBytes;
    else
        cut += utf16le ? 2 : 1;
    // The two-byte step can pass the end of text that stops right at 0A; without the minimum,
    // resize would append a zero byte.
    bytes.resize(std::min(cut, bytes.size()));
    return bytes;
}

QString fromUtf8(std::string_view s)
{
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

template <class T>
void selectData(QComboBox* box, T value)
{
    // Looks for the item by its stored integer, not its caption; a value that no item carries
    // gives -1 and leaves the selection as it was.
    const int i = box->findData(static_cast<int>(value));
    if (i >= 0)
        box->setCurrentIndex(i);
}

}  // namespace

QString delimiterCaption(io::Delimiter delimiter, bool russian)
{
    // Each named in words, with its character where it has one.
    switch (delimiter) {
    case io::Delimiter::Tab: return russian ? QStringLiteral("Табуляция") : QStringLiteral("Tab");
    case io::Delimiter::Semicolon: return russian ? QStringLiteral("Точка с запятой ;") : QStringLiteral("Semicolon ;");
    case io::Delimiter::Comma: return russian ? QStringLiteral("Запятая ,") : QStringLiteral("Comma ,");
    case io::Delimiter::Pipe: return russian ? QStringLiteral("Вертикальная черта |") : QStringLiteral("Pipe |");
    case io::Delimiter::Blanks: return russian ? QStringLiteral("Пробелы") : QStringLiteral("Spaces");
    case io::Delimiter::None:
        return russian ? QStringLiteral("Нет (один столбец)") : QStringLiteral("None (one column)");
    }
    return {};
}

void DelimitedPreview::setReportWords(ReportWords say)
{
    say_ = std::move(say);
    if (preview_)
        showResult(*preview_);
}

void DelimitedPreview::setDelimiterCaptions(bool russian)
{
    for (int i = 0; i < DelimiterBox->count(); ++i)
        DelimiterBox->setItemText(i, delimiterCaption(static_cast<io::Delimiter>(DelimiterBox->itemData(i).toInt()),
                                                      russian));
}

PreviewHook& previewHook()
{
    // Made empty at the first call and returned by reference, so a caller can assign to it; while
    // it is empty, the dialog is run for real.
    static PreviewHook hook;
    return hook;
}

std::optional<io::DelimitedOptions> runDelimitedPreview(DelimitedPreview& dialog)
{
    const bool ok = previewHook() ? previewHook()(dialog) : dialog.exec() == QDialog::Accepted;
    // A hook can answer true although the current settings give no table, so the preview is
    // checked as well as the answer.
    if (!ok || !dialog.preview())
        return std::nullopt;
    // options() leaves maxRows alone, so the preview's row limit does not reach the caller.
    return dialog.options();
}

DelimitedPreview::DelimitedPreview(const QString& fileName, QWidget* parent)
    : QDialog(parent), fileName_(fileName)
{
    setObjectName(QStringLiteral("DelimitedPreview"));
    setWindowTitle(QFileInfo(fileName).fileName());
    bytes_ = previewBytes(io::readFileBytes(fileName));
    // What the reader finds by itself; a file it cannot split at all is
    // refused here, before the dialog shows.
    preview_ = [&] {
        io::DelimitedOptions first;
        first.maxRows = kPreviewRows;
        return io::parseDelimited(bytes_, first, fileName);
    }();

    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromUtf8(name));
        return l;
    };
    EncodingLabel = label("EncodingLabel", "Encoding");
    DelimiterLabel = label("DelimiterLabel", "Delimiter");
    DecimalLabel = label("DecimalLabel", "Decimal mark");
    HeaderLineLabel = label("HeaderLineLabel", "Header line");
    FirstDataLineLabel = label("FirstDataLineLabel", "First data line");
    NotesLabel = label("NotesLabel", "Notes");
    DecisionsLabel = label("DecisionsLabel", "");
    DecisionsLabel->setWordWrap(true);
    DecisionsLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    WarningLabel = label("WarningLabel", "");
    WarningLabel->setWordWrap(true);
    WarningLabel->setStyleSheet(QStringLiteral("color: #8a5a00"));
    ProblemLabel = label("ProblemLabel", "");
    ProblemLabel->setWordWrap(true);
    ProblemLabel->setStyleSheet(QStringLiteral("color: #b00000"));

    EncodingBox = new QComboBox(this);
    EncodingBox->setObjectName(QStringLiteral("EncodingBox"));
    for (io::TextEncoding e : io::allTextEncodings())
        EncodingBox->addItem(QString::fromUtf8(io::encodingName(e)), static_cast<int>(e));
    DelimiterBox = new QComboBox(this);
    DelimiterBox->setObjectName(QStringLiteral("DelimiterBox"));
    for (const io::Delimiter d : kDelimiters)
        DelimiterBox->addItem(delimiterCaption(d, false), static_cast<int>(d));
    DecimalBox = new QComboBox(this);
    DecimalBox->setObjectName(QStringLiteral("DecimalBox"));
    DecimalBox->addItem(QStringLiteral("."), static_cast<int>('.'));
    DecimalBox->addItem(QStringLiteral(","), static_cast<int>(','));
    HeaderLineBox = new QSpinBox(this);
    HeaderLineBox->setObjectName(QStringLiteral("HeaderLineBox"));
    HeaderLineBox->setRange(0, INT_MAX);
    HeaderLineBox->setSpecialValueText(QStringLiteral("\u2014"));
    FirstDataLineBox = new QSpinBox(this);
    FirstDataLineBox->setObjectName(QStringLiteral("FirstDataLineBox"));
    FirstDataLineBox->setRange(1, INT_MAX);

    PreviewTable = new QTableWidget(this);
    PreviewTable->setObjectName(QStringLiteral("PreviewTable"));
    PreviewTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    NotesBox = new QPlainTextEdit(this);
    NotesBox->setObjectName(QStringLiteral("NotesBox"));
    NotesBox->setReadOnly(true);
    NotesBox->setMaximumHeight(90);
    TimeBase = new TimeBaseBox(this);
    connect(TimeBase, &TimeBaseBox::choiceChanged, TimeBase, &TimeBaseBox::updateReport);

    auto* buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(EncodingLabel, EncodingBox);
    form->addRow(DelimiterLabel, DelimiterBox);
    form->addRow(DecimalLabel, DecimalBox);
    form->addRow(HeaderLineLabel, HeaderLineBox);
    form->addRow(FirstDataLineLabel, FirstDataLineBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(PreviewTable, 1);
    layout->addWidget(TimeBase);
    layout->addWidget(NotesLabel);
    layout->addWidget(NotesBox);
    layout->addWidget(DecisionsLabel);
    layout->addWidget(WarningLabel);
    layout->addWidget(ProblemLabel);
    layout->addWidget(buttons);
    resize(720, 620);

    // The controls show what was found.
    updating_ = true;
    selectData(EncodingBox, preview_->encoding);
    selectData(DelimiterBox, preview_->delimiter);
    selectData(DecimalBox, static_cast<int>(preview_->decimalMark));
    HeaderLineBox->setValue(preview_->headerLine);
    FirstDataLineBox->setValue(std::max(1, preview_->firstDataLine));
    updating_ = false;
    showResult(*preview_);

    for (QComboBox* box : {EncodingBox, DelimiterBox, DecimalBox})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    for (QSpinBox* box : {HeaderLineBox, FirstDataLineBox})
        connect(box, &QSpinBox::valueChanged, this, [this] { refresh(); });
}

io::TimeBaseChoice DelimitedPreview::timeBase() const
{
    return TimeBase->choice();
}

void DelimitedPreview::setOptionsRate(double rate)
{
    TimeBase->setOptionsRate(rate);
    TimeBase->updateReport();
}

io::DelimitedOptions DelimitedPreview::options() const
{
    io::DelimitedOptions o;
    o.encoding = static_cast<io::TextEncoding>(EncodingBox->currentData().toInt());
    o.delimiter = static_cast<io::Delimiter>(DelimiterBox->currentData().toInt());
    o.decimalMark = static_cast<char>(DecimalBox->currentData().toInt());
    o.headerLine = HeaderLineBox->value();
    o.firstDataLine = FirstDataLineBox->value();
    return o;
}

void DelimitedPreview::refresh()
{
    if (updating_)
        return;
    io::DelimitedOptions o = options();
    o.maxRows = kPreviewRows;
    try {
        preview_ = io::parseDelimited(bytes_, o, fileName_);
        showResult(*preview_);
    } catch (const io::IoError& e) {
        preview_.reset();
        PreviewTable->clear();
        PreviewTable->setRowCount(0);
        PreviewTable->setColumnCount(0);
        DecisionsLabel->clear();
        WarningLabel->clear();
        ProblemLabel->setText(ui::errorText(e));
        OkButton->setEnabled(false);
    }
}

void DelimitedPreview::showResult(const io::DelimitedResult& r)
{
    const io::DataTable& t = r.table;
    PreviewTable->clear();
    PreviewTable->setColumnCount(t.colCount());
    PreviewTable->setRowCount(t.rowCount() - 1);
    QStringList headers;
    for (int c = 0; c < t.colCount(); ++c)
        headers << fromUtf8(t.cell(c, 0));
    PreviewTable->setHorizontalHeaderLabels(headers);
    for (int row = 1; row < t.rowCount(); ++row)
        for (int c = 0; c < t.colCount(); ++c)
            PreviewTable->setItem(row - 1, c, new QTableWidgetItem(fromUtf8(t.cell(c, row))));
    auto said = [this](const std::string& line, bool note = false) {
        return say_ ? say_(fromUtf8(line), note) : fromUtf8(line);
    };
    QStringList notes;
    for (const std::string& n : r.notes)
        notes << said(n, true);
    NotesBox->setPlainText(notes.join(QLatin1Char('\n')));
    QStringList decisions;
    for (const std::string& d : r.decisions)
        decisions << said(d);
    DecisionsLabel->setText(decisions.join(QLatin1Char('\n')));
    QStringList warnings;
    for (const std::string& w : r.warnings)
        warnings << said(w);
    WarningLabel->setText(warnings.join(QLatin1Char('\n')));
    // The time base chosen stays while its column is there.
    const io::TimeBaseChoice kept = TimeBase->choice();
    TimeBase->setTable(&t, t.rowCount() - 1);
    if (!kept.fromColumnKind() || kept.column < t.colCount())
        TimeBase->setChoice(kept);
    TimeBase->updateReport();
    ProblemLabel->clear();
    OkButton->setEnabled(true);
}

}  // namespace ui
