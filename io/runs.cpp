#include "io/runs.h"

#include "core/numbers.h"
#include "core/smoother_list.h"
#include "core/timebase.h"

#include <QLocale>

#include <string>

namespace io {

namespace {

// The shortest text that reads back as the same number.
QString numberText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
QString orNone(const QString& s) { return s.isEmpty() ? QStringLiteral("-1") : s; }
QString fromNone(const QString& s) { return s == QLatin1String("-1") ? QString() : s; }

// One line each: a text with line breaks in it as spaces.
QString oneLine(std::string_view text)
{
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return s;
}

const char* kindWord(TimeBaseChoice::Kind k)
{
    switch (k) {
    case TimeBaseChoice::Kind::Rate: return "rate";
    case TimeBaseChoice::Kind::Column: return "column";
    case TimeBaseChoice::Kind::DateTime: return "datetime";
    case TimeBaseChoice::Kind::Default: break;
    }
    return "default";
}

class Reader {
public:
    Reader(const ProjectLines& lines, const ProjectBlock& block)
        : lines_(lines), block_(block), first_(lines.blockFirstLine(QString::fromLatin1(kRunsBlockName)))
    {
    }
    [[noreturn]] void fail(const QString& why) const { failBack(0, why); }
    // Of the line `back` lines before the one read last.
    [[noreturn]] void failBack(qsizetype back, const QString& why) const
    {
        throw IoError(displayName(lines_.fileName()) + ": runs: line " + std::to_string(first_ + at_ - back) + ": " +
                      why.toStdString());
    }
    const QString& next()
    {
        if (at_ >= block_.lines.size()) {
            ++at_;
            fail(QStringLiteral("the block ends early"));
        }
        return block_.lines[at_++];
    }
    long long whole(long long lo, long long hi)
    {
        const QString& s = next();
        const std::optional<int> v = core::parseInteger(s.toStdString());
        if (!v || *v < lo || *v > hi)
            fail(QStringLiteral("'%1' is no whole number from %2 to %3").arg(s).arg(lo).arg(hi));
        return *v;
    }
    double number()
    {
        const QString& s = next();
        const std::optional<double> v = core::parseNumber(s.toStdString());
        if (!v)
            fail(QStringLiteral("'%1' is no number").arg(s));
        return *v;
    }
    bool atEnd() const { return at_ >= block_.lines.size(); }

private:
    const ProjectLines& lines_;
    const ProjectBlock& block_;
    int first_;
    qsizetype at_ = 0;
};

}  // namespace

ProjectBlock runsBlock(const RunsState& s)
{
    ProjectBlock b;
    b.name = QString::fromLatin1(kRunsBlockName);
    QStringList& l = b.lines;
    l << QStringLiteral("1") << orNone(s.firstName) << numberText(s.firstOffset);
    l << QString::number(s.runs.size());
    DataTable::CellBuffer buffer;
    for (const RunTable& r : s.runs) {
        l << orNone(r.name) << numberText(r.offset);
        l << QString::fromLatin1(kindWord(r.timeBase.kind))
          << (r.timeBase.kind == TimeBaseChoice::Kind::Rate ? numberText(r.timeBase.rate) : QStringLiteral("-1"))
          << QString::number(r.timeBase.fromColumnKind() ? r.timeBase.column : -1)
          << (r.timeBase.unit ? QString::fromLatin1(core::timeUnitSymbol(*r.timeBase.unit).data())
                              : QStringLiteral("-1"))
          << orNone(r.timeBase.zone);
        const DataTable& t = r.table;
        l << QString::number(t.colCount()) << QString::number(t.rowCount());
        for (int c = 0; c < t.colCount(); ++c) {
            const int stored = std::min(t.rowCount(), c < t.storedColumns() ? t.storedRows(c) : 0);
            int n = 0;
            for (int row = 0; row < stored; ++row)
                if (!t.cellText(c, row, buffer).empty())
                    n = row + 1;
            l << QString::number(n);
            for (int row = 0; row < n; ++row)
                l << oneLine(t.cellText(c, row, buffer));
        }
    }
    l << QString::number(s.curves.size());
    for (const RunCurve& c : s.curves) {
        QStringList columns;
        for (int col : c.columns)
            columns << QString::number(col);
        l << c.view << QString::number(c.run) << columns.join(QLatin1Char(' ')) << QString::number(c.methodCode)
          << (c.derivative ? QStringLiteral("1") : QStringLiteral("0")) << orNone(c.degreeText)
          << orNone(c.parameters.first) << orNone(c.parameters.second);
    }
    l << (s.difference ? QStringLiteral("%1 %2").arg(s.difference->first).arg(s.difference->second)
                       : QStringLiteral("-1"));
    return b;
}

std::optional<RunsState> readRunsBlock(const ProjectLines& lines)
{
    const ProjectBlock* block = lines.block(QString::fromLatin1(kRunsBlockName));
    if (!block)
        return std::nullopt;
    Reader in(lines, *block);
    RunsState s;
    if (in.whole(1, 1) != 1)
        in.fail(QStringLiteral("unknown layout"));
    s.firstName = fromNone(in.next());
    s.firstOffset = in.number();
    const auto count = static_cast<int>(in.whole(0, 1000));
    for (int k = 0; k < count; ++k) {
        RunTable r;
        r.name = fromNone(in.next());
        r.offset = in.number();
        const QString kind = in.next();
        if (kind == QLatin1String("default"))
            r.timeBase.kind = TimeBaseChoice::Kind::Default;
        else if (kind == QLatin1String("rate"))
            r.timeBase.kind = TimeBaseChoice::Kind::Rate;
        else if (kind == QLatin1String("column"))
            r.timeBase.kind = TimeBaseChoice::Kind::Column;
        else if (kind == QLatin1String("datetime"))
            r.timeBase.kind = TimeBaseChoice::Kind::DateTime;
        else
            in.fail(QStringLiteral("'%1' is no time base (default, rate, column, datetime)").arg(kind));
        const QString rate = in.next();
        if (r.timeBase.kind == TimeBaseChoice::Kind::Rate) {
            const std::optional<double> v = core::parseNumber(rate.toStdString());
            if (!v || !(*v > 0))
                in.fail(QStringLiteral("'%1' is no rate above 0").arg(rate));
            r.timeBase.rate = *v;
        }
        const int column = static_cast<int>(in.whole(-1, 1 << 30));
        r.timeBase.column = r.timeBase.fromColumnKind() ? column : -1;
        const QString unit = in.next();
        if (unit != QLatin1String("-1")) {
            r.timeBase.unit = core::timeUnitFromText(unit.toStdString());
            if (!r.timeBase.unit)
                in.fail(QStringLiteral("'%1' is no time unit").arg(unit));
        }
        r.timeBase.zone = fromNone(in.next());
        const auto cols = static_cast<int>(in.whole(1, 1 << 24));
        const auto rows = static_cast<int>(in.whole(1, 1 << 24));
        r.table.setColCount(cols);
        r.table.setRowCount(rows);
        for (int c = 0; c < cols; ++c) {
            const auto n = static_cast<int>(in.whole(0, rows));
            for (int row = 0; row < n; ++row) {
                const QByteArray text = in.next().toUtf8();
                if (!text.isEmpty())
                    r.table.setCell(c, row, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
            }
        }
        if (r.timeBase.fromColumnKind() && r.timeBase.column >= cols)
            in.fail(QStringLiteral("the time column %1 is beyond the run's %2 columns").arg(r.timeBase.column).arg(cols));
        s.runs.push_back(std::move(r));
    }
    const auto curves = static_cast<int>(in.whole(0, 100000));
    for (int k = 0; k < curves; ++k) {
        RunCurve c;
        c.view = in.next();
        c.run = static_cast<int>(in.whole(1, count + 1));
        const QString columns = in.next();
        for (const QString& word : columns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const std::optional<int> v = core::parseInteger(word.toStdString());
            if (!v || *v < 0)
                in.fail(QStringLiteral("'%1' is no list of columns").arg(columns));
            c.columns << *v;
        }
        if (c.columns.isEmpty())
            in.fail(QStringLiteral("a curve without a column"));
        c.methodCode = static_cast<int>(in.whole(1, core::kMethodCount));
        c.derivative = in.whole(0, 1) == 1;
        c.degreeText = fromNone(in.next());
        c.parameters.first = fromNone(in.next());
        c.parameters.second = fromNone(in.next());
        // A smoothing its smoother cannot take is refused here, as the
        // numbered lines refuse it, and not when its curve is drawn.
        const Smoothing method = graphRecordSmoothing(c.methodCode).value_or(Smoothing::None);
        for (const core::SmootherParameter& p : core::smoother(method).parameters) {
            if (p.kind != core::SmootherParameter::Kind::Degree)
                continue;
            const std::optional<int> degree = core::parseInteger(c.degreeText.toStdString());
            if (!degree || *degree < p.min || *degree > p.max)
                in.failBack(2, QStringLiteral("'%1' is no %2 for %3 (%4 to %5)")
                                   .arg(c.degreeText, QString::fromLatin1(p.option.data(), qsizetype(p.option.size())),
                                        QString::fromLatin1(core::smoother(method).caption.data(),
                                                            qsizetype(core::smoother(method).caption.size())))
                                   .arg(p.min)
                                   .arg(p.max));
        }
        if (const std::optional<ParameterFault> fault = smoothingParametersFault(method, c.parameters))
            in.failBack(1 - fault->field, QString::fromStdString(fault->message));
        s.curves << c;
    }
    const QString diff = in.next();
    if (diff != QLatin1String("-1")) {
        const QStringList two = diff.split(QLatin1Char(' '));
        const std::optional<int> a = two.size() == 2 ? core::parseInteger(two[0].toStdString()) : std::nullopt;
        const std::optional<int> b = two.size() == 2 ? core::parseInteger(two[1].toStdString()) : std::nullopt;
        if (!a || !b || *a < 0 || *b < 0 || *a > 5 || *b > 5)
            in.fail(QStringLiteral("'%1' is no two slots of the Graph tab").arg(diff));
        s.difference = std::pair{*a, *b};
    }
    if (!in.atEnd())
        in.fail(QStringLiteral("more lines than the block's runs and curves"));
    return s;
}

}  // namespace io
