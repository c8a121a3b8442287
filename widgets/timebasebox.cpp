#include "widgets/timebasebox.h"

#include "core/numbers.h"

#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace ui {

namespace {

constexpr int kFirstColumnItem = 2;  // after the Options' rate and a rate of its own

const core::TimeUnit kUnits[] = {core::TimeUnit::Second, core::TimeUnit::Millisecond, core::TimeUnit::Microsecond,
                                 core::TimeUnit::Nanosecond, core::TimeUnit::Minute, core::TimeUnit::Hour};

QString header(const io::DataTable& t, int c)
{
    const std::string_view h = t.cell(c, 0);
    return QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
}

}  // namespace

TimeBaseBox::TimeBaseBox(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TimeBaseBox"));
    TimeBaseLabel = new QLabel(QStringLiteral("Time base"), this);
    TimeBaseLabel->setObjectName(QStringLiteral("TimeBaseLabel"));
    TimeBaseKind = new QComboBox(this);
    TimeBaseKind->setObjectName(QStringLiteral("TimeBaseKind"));
    TimeBaseKind->setMinimumWidth(240);
    TimeBaseRate = new QLineEdit(this);
    TimeBaseRate->setObjectName(QStringLiteral("TimeBaseRate"));
    TimeBaseRate->setMaximumWidth(90);
    TimeBaseUnitLabel = new QLabel(QStringLiteral("Unit"), this);
    TimeBaseUnitLabel->setObjectName(QStringLiteral("TimeBaseUnitLabel"));
    TimeBaseUnit = new QComboBox(this);
    TimeBaseUnit->setObjectName(QStringLiteral("TimeBaseUnit"));
    TimeBaseZoneLabel = new QLabel(QStringLiteral("Time zone"), this);
    TimeBaseZoneLabel->setObjectName(QStringLiteral("TimeBaseZoneLabel"));
    TimeBaseZone = new QComboBox(this);
    TimeBaseZone->setObjectName(QStringLiteral("TimeBaseZone"));
    TimeBaseZone->setEditable(true);
    TimeBaseZone->setInsertPolicy(QComboBox::NoInsert);
    TimeBaseZone->addItems(io::timeZoneIds());
    TimeBaseZone->completer()->setCaseSensitivity(Qt::CaseInsensitive);
    TimeBaseZone->completer()->setFilterMode(Qt::MatchContains);
    TimeBaseZone->setMinimumWidth(170);
    TimeBaseReport = new QLabel(this);
    TimeBaseReport->setObjectName(QStringLiteral("TimeBaseReport"));
    TimeBaseReport->setWordWrap(true);
    TimeBaseReport->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TimeBaseReport->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    grid->addWidget(TimeBaseLabel, 0, 0);
    grid->addWidget(TimeBaseKind, 0, 1);
    grid->addWidget(TimeBaseRate, 0, 2);
    grid->addWidget(TimeBaseUnitLabel, 0, 3);
    grid->addWidget(TimeBaseUnit, 0, 4);
    grid->addWidget(TimeBaseZoneLabel, 0, 5);
    grid->addWidget(TimeBaseZone, 0, 6);
    grid->setColumnStretch(7, 1);
    grid->addWidget(TimeBaseReport, 1, 0, 1, 8);

    setWords(words_);
    fillKinds();
    connect(TimeBaseKind, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(TimeBaseUnit, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    connect(TimeBaseRate, &QLineEdit::editingFinished, this, [this] {
        if (TimeBaseRate->isModified()) {
            TimeBaseRate->setModified(false);
            changed();
        }
    });
    connect(TimeBaseZone, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    enableParts();
}

void TimeBaseBox::setWords(const Words& words)
{
    words_ = words;
    const bool was = updating_;
    updating_ = true;
    const int unit = TimeBaseUnit->currentIndex();
    TimeBaseUnit->clear();
    TimeBaseUnit->addItem(words_.fromHeader);
    for (core::TimeUnit u : kUnits)
        TimeBaseUnit->addItem(QString::fromLatin1(core::timeUnitSymbol(u).data()));
    TimeBaseUnit->setCurrentIndex(std::max(0, unit));
    const int kind = TimeBaseKind->currentIndex();
    fillKinds();
    TimeBaseKind->setCurrentIndex(std::max(0, kind));
    updating_ = was;
}

void TimeBaseBox::fillKinds()
{
    const bool was = updating_;
    updating_ = true;
    TimeBaseKind->clear();
    TimeBaseKind->addItem(words_.optionsRate.arg(QString::number(optionsRate_, 'g', 15)));
    TimeBaseKind->addItem(words_.ownRate);
    if (table_)
        for (int c = 0; c < table_->colCount(); ++c)
            TimeBaseKind->addItem(words_.column.arg(header(*table_, c)));
    updating_ = was;
}

void TimeBaseBox::setTable(const io::DataTable* table, int previewRows)
{
    table_ = table;
    previewRows_ = previewRows;
    const bool was = updating_;
    updating_ = true;
    fillKinds();
    TimeBaseKind->setCurrentIndex(0);
    TimeBaseUnit->setCurrentIndex(0);
    TimeBaseRate->clear();
    updating_ = was;
    enableParts();
}

void TimeBaseBox::setOptionsRate(double rate)
{
    optionsRate_ = rate;
    TimeBaseKind->setItemText(0, words_.optionsRate.arg(QString::number(rate, 'g', 15)));
}

io::TimeBaseChoice TimeBaseBox::choice() const
{
    io::TimeBaseChoice c;
    const int item = TimeBaseKind->currentIndex();
    if (item <= 0)
        return c;
    if (item == 1) {
        c.kind = io::TimeBaseChoice::Kind::Rate;
        c.rate = core::parseNumber(TimeBaseRate->text().trimmed().toStdString()).value_or(0.0);
        return c;
    }
    c.column = item - kFirstColumnItem;
    // Numbers, or stamps, by what the column holds.
    c.kind = table_ && io::detectDateOrder(*table_, c.column) ? io::TimeBaseChoice::Kind::DateTime
                                                               : io::TimeBaseChoice::Kind::Column;
    if (c.kind == io::TimeBaseChoice::Kind::Column) {
        const int unit = TimeBaseUnit->currentIndex();
        if (unit > 0)
            c.unit = kUnits[unit - 1];
    } else {
        c.zone = TimeBaseZone->currentText().trimmed();
        if (c.zone.isEmpty())
            c.zone = QStringLiteral("UTC");
    }
    return c;
}

void TimeBaseBox::setChoice(const io::TimeBaseChoice& c)
{
    const bool was = updating_;
    updating_ = true;
    using Kind = io::TimeBaseChoice::Kind;
    switch (c.kind) {
    case Kind::Default: TimeBaseKind->setCurrentIndex(0); break;
    case Kind::Rate:
        TimeBaseKind->setCurrentIndex(1);
        TimeBaseRate->setText(QString::number(c.rate, 'g', 15));
        break;
    case Kind::Column:
    case Kind::DateTime:
        TimeBaseKind->setCurrentIndex(c.column + kFirstColumnItem < TimeBaseKind->count() ? c.column + kFirstColumnItem
                                                                                          : 0);
        break;
    }
    int unit = 0;
    for (int k = 0; c.unit && k < static_cast<int>(std::size(kUnits)); ++k)
        if (kUnits[k] == *c.unit)
            unit = k + 1;
    TimeBaseUnit->setCurrentIndex(unit);
    if (c.kind == Kind::DateTime) {
        const QString zone = c.zone.isEmpty() ? QStringLiteral("UTC") : c.zone;
        const int at = TimeBaseZone->findText(zone);
        if (at >= 0)
            TimeBaseZone->setCurrentIndex(at);
        else
            TimeBaseZone->setEditText(zone);
    }
    updating_ = was;
    enableParts();
}

void TimeBaseBox::setReport(const QString& text)
{
    TimeBaseReport->setText(text);
}

void TimeBaseBox::updateReport()
{
    if (!table_) {
        setReport(QString());
        return;
    }
    const io::TimeBaseChoice c = choice();
    QString text;
    try {
        const io::TimeBase base = io::resolveTimeBase(*table_, c, optionsRate_);
        text = io::stepsReport(base);
        if (words_.report)
            text = words_.report(text);
        if (previewRows_ > 0 && base.fromColumn())
            text += QLatin1Char(' ') + words_.ofRows.arg(previewRows_);
        const QStringList stamps = io::stampPreview(*table_, c);
        if (!stamps.isEmpty())
            text += QLatin1Char('\n') + (words_.report ? words_.report(stamps.join(QStringLiteral("; ")))
                                                       : stamps.join(QStringLiteral("; ")));
    } catch (const std::exception& e) {
        text = QString::fromStdString(e.what());
        if (words_.report)
            text = words_.report(text);
    }
    if (!c.chosen())
        if (const std::optional<io::TimeBaseChoice> offered = io::suggestTimeColumn(*table_))
            text += QLatin1Char('\n') + words_.offered.arg(header(*table_, offered->column));
    setReport(text);
}

void TimeBaseBox::enableParts()
{
    const io::TimeBaseChoice c = choice();
    TimeBaseRate->setVisible(c.kind == io::TimeBaseChoice::Kind::Rate);
    const bool column = c.kind == io::TimeBaseChoice::Kind::Column;
    const bool dates = c.kind == io::TimeBaseChoice::Kind::DateTime;
    TimeBaseUnitLabel->setVisible(column);
    TimeBaseUnit->setVisible(column);
    TimeBaseZoneLabel->setVisible(dates);
    TimeBaseZone->setVisible(dates);
}

void TimeBaseBox::changed()
{
    enableParts();
    if (updating_)
        return;
    emit choiceChanged();
}

}  // namespace ui
