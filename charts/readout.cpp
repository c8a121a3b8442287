#include "charts/readout.h"

#include "core/numbers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace readout {

AxisUnits dividedBy(double max)
{
    return AxisUnits{std::fabs(max), 0, 0};
}

AxisUnits mappedFrom(double max, double min)
{
    return AxisUnits{(max - min) / 2, min, 1};
}

double timeOf(int index, const SeriesUnits& units, double samplesPerSecond, double x)
{
    if (units.time)
        return units.time->toUnits(x);
    if (units.pointsPerSample <= 0 || !(samplesPerSecond > 0))
        return 0;
    return index / (units.pointsPerSample * samplesPerSecond);
}

SamplePoints samplePointsFrom(int index, const SeriesUnits& units)
{
    const int step = units.pointsPerSample > 1 ? static_cast<int>(std::lround(units.pointsPerSample)) : 1;
    if (step <= 1)
        return {std::max(index, 0), 1};
    // The first j with p j - 1 >= index.
    const long long j = (static_cast<long long>(std::max(index, 0)) + 1 + step - 1) / step;
    const long long first = j * step - 1;
    return {static_cast<int>(std::min<long long>(first, std::numeric_limits<int>::max())), step};
}

long long wholeSeconds(double samples, double samplesPerSecond)
{
    if (!(samplesPerSecond > 0) || !std::isfinite(samples))
        return 0;
    const double q = samples / samplesPerSecond;
    const double nearest = std::round(q);
    if (std::fabs(q - nearest) <= 1e-9 * std::max(1.0, std::fabs(q)))
        return static_cast<long long>(nearest);
    return static_cast<long long>(std::trunc(q));
}

std::optional<double> parseSamplesPerSecond(const QString& text)
{
    const std::optional<double> v = core::parseNumber(text.trimmed().toStdString());
    if (!v || !(*v > 0) || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

QString formatSamplesPerSecond(double rate)
{
    return QString::number(rate, 'g', 15);
}

QString readingText(const Reading& r, const Words& w)
{
    const QString title = r.title.trimmed();
    const QString head = title.isEmpty() ? QString() : title + QStringLiteral(": ");
    const auto withUnit = [](double v, const QString& unit) {
        return unit.isEmpty() ? formatShort(v) : formatShort(v) + QLatin1Char(' ') + unit;
    };
    if (r.hasTime)
        return head + QStringLiteral("t = ") + formatShort(r.time) + QLatin1Char(' ') + w.seconds
               + QStringLiteral(", ") + withUnit(r.y, r.unit);
    QString text = head + QStringLiteral("x = ") + withUnit(r.x, r.xUnit) + QStringLiteral(", y = ") + withUnit(r.y, r.unit);
    if (r.pointTime)
        text += QStringLiteral(", t = ") + formatShort(*r.pointTime) + QLatin1Char(' ') + w.seconds;
    return text;
}

namespace {

QString at(double value, bool hasTime, double time, const Words& w, const QString& unit = {})
{
    QString s = formatShort(value);
    if (!unit.isEmpty())
        s += QLatin1Char(' ') + unit;
    if (hasTime)
        s += QStringLiteral(" (") + formatShort(time) + QLatin1Char(' ') + w.seconds + QLatin1Char(')');
    return s;
}

}  // namespace

QString spanText(const Span& s, const Words& w)
{
    const QString gap = QStringLiteral("   ");
    QString text = QStringLiteral("A: ") + at(s.valueA, s.hasTime, s.timeA, w, s.unit) + gap + QStringLiteral("B: ")
                   + at(s.valueB, s.hasTime, s.timeB, w, s.unit) + gap + w.difference + QStringLiteral(": ")
                   + at(s.valueB - s.valueA, s.hasTime, s.timeB - s.timeA, w, s.unit);
    text += gap + w.count + QLatin1Char(' ') + QString::number(s.stats.count);
    if (s.stats.count == 0)
        return text;
    text += gap + w.min + QLatin1Char(' ') + formatShort(s.stats.min);
    text += gap + w.max + QLatin1Char(' ') + formatShort(s.stats.max);
    text += gap + w.mean + QLatin1Char(' ') + formatShort(s.stats.mean);
    text += gap + w.rms + QLatin1Char(' ') + formatShort(s.stats.rms);
    return text;
}

namespace {

// A quantity of the table begins with a capital, as "Curve" and "Value at A"
// do, however the running text of the readout writes it.
QString capitalised(const QString& word)
{
    return word.isEmpty() ? word : word.front().toUpper() + word.mid(1);
}

}  // namespace

QList<QPair<QString, QString>> spanTable(const Span& s, const Words& w)
{
    QList<QPair<QString, QString>> rows;
    rows.append({w.curve, s.unit.isEmpty() ? s.title.trimmed() : s.title.trimmed() + QStringLiteral(", ") + s.unit});
    if (s.hasTime)
        rows.append({w.timeAt.arg(QStringLiteral("A")), formatValue(s.timeA)});
    rows.append({w.valueAt.arg(QStringLiteral("A")), formatValue(s.valueA)});
    if (s.hasTime)
        rows.append({w.timeAt.arg(QStringLiteral("B")), formatValue(s.timeB)});
    rows.append({w.valueAt.arg(QStringLiteral("B")), formatValue(s.valueB)});
    rows.append({w.difference, formatValue(s.valueB - s.valueA)});
    if (s.hasTime)
        rows.append({w.timeDifference, formatValue(s.timeB - s.timeA)});
    rows.append({capitalised(w.count), QString::number(s.stats.count)});
    if (s.stats.count == 0)
        return rows;
    rows.append({capitalised(w.min), formatValue(s.stats.min)});
    rows.append({capitalised(w.max), formatValue(s.stats.max)});
    rows.append({capitalised(w.mean), formatValue(s.stats.mean)});
    rows.append({capitalised(w.rms), formatValue(s.stats.rms)});
    return rows;
}

QString tableText(const QList<QPair<QString, QString>>& rows)
{
    QString text;
    for (const auto& [name, value] : rows)
        text += name + QLatin1Char('\t') + value + QLatin1Char('\n');
    return text;
}

namespace {

QString general(double v, int digits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'g', digits);
}

}  // namespace

QString formatValue(double v)
{
    return general(v, 15);
}

QString formatShort(double v)
{
    return general(v, 7);
}

}  // namespace readout
