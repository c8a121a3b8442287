#include "charts/units.h"

#include <cmath>

namespace units {

namespace {

// Labels of a coordinate multiplied by factor (seconds as ms or min), with
// steps that are round numbers in those units.
class ScaledTicker : public QCPAxisTicker {
public:
    explicit ScaledTicker(double factor) : factor_(factor) {}

protected:
    double getTickStep(const QCPRange& range) override
    {
        return QCPAxisTicker::getTickStep(QCPRange(range.lower * factor_, range.upper * factor_)) / factor_;
    }
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override
    {
        const double shown = tick * factor_;
        // A tick at zero reads "0", not a rounding residue.
        return QCPAxisTicker::getTickLabel(std::fabs(shown) < 1e-12 * std::fabs(factor_) ? 0.0 : shown, locale,
                                           formatChar, precision);
    }

private:
    double factor_;
};

}  // namespace

TimeFormat timeFormatFor(double duration, bool dates)
{
    if (dates)
        return TimeFormat::Dates;
    const double d = std::fabs(duration);
    if (d < 1)
        return TimeFormat::Milliseconds;
    if (d < 600)
        return TimeFormat::Seconds;
    if (d < 3 * 3600)
        return TimeFormat::Minutes;
    return TimeFormat::Clock;
}

QString formatUnit(TimeFormat format, bool russian)
{
    switch (format) {
    case TimeFormat::Milliseconds: return russian ? QStringLiteral("мс") : QStringLiteral("ms");
    case TimeFormat::Seconds: return russian ? QStringLiteral("с") : QStringLiteral("s");
    case TimeFormat::Minutes: return russian ? QStringLiteral("мин") : QStringLiteral("min");
    case TimeFormat::Clock: return russian ? QStringLiteral("ч:мм:сс") : QStringLiteral("h:mm:ss");
    case TimeFormat::Dates: return QString();
    }
    return QString();
}

void setTimeAxis(QCPAxis* axis, TimeFormat format, const QString& title, const QTimeZone& zone)
{
    switch (format) {
    case TimeFormat::Milliseconds: axis->setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(1e3))); break;
    case TimeFormat::Seconds: axis->setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(1.0))); break;
    case TimeFormat::Minutes: axis->setTicker(QSharedPointer<QCPAxisTicker>(new ScaledTicker(1.0 / 60))); break;
    case TimeFormat::Clock: {
        QSharedPointer<QCPAxisTickerTime> t(new QCPAxisTickerTime);
        t->setTimeFormat(QStringLiteral("%h:%m:%s"));
        axis->setTicker(t);
        break;
    }
    case TimeFormat::Dates: {
        QSharedPointer<QCPAxisTickerDateTime> t(new QCPAxisTickerDateTime);
        t->setTimeZone(zone);
        t->setDateTimeFormat(QStringLiteral("yyyy-MM-dd\nHH:mm:ss"));
        axis->setTicker(t);
        break;
    }
    }
    axis->setTickLabels(true);
    axis->setLabel(title);
}

void setValueAxis(QCPAxis* axis, const QString& title)
{
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    axis->setTickLabels(true);
    axis->setNumberFormat(QStringLiteral("g"));
    axis->setLabel(title);
}

void setPlainAxis(QCPAxis* axis, bool tickLabels)
{
    axis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    axis->setTickLabels(tickLabels);
    axis->setNumberFormat(QStringLiteral("gbd"));
    axis->setLabel(QString());
}

QCPRange snappedTime(const QCPRange& range, TimeFormat format)
{
    double factor = 1;
    switch (format) {
    case TimeFormat::Milliseconds: factor = 1e3; break;
    case TimeFormat::Seconds: factor = 1; break;
    case TimeFormat::Minutes: factor = 1.0 / 60; break;
    case TimeFormat::Clock:
    case TimeFormat::Dates: return range;
    }
    const double span = range.size() * factor;
    if (!(span > 0) || !std::isfinite(span))
        return range;
    // The round step of about a fifth of the span: 1, 2, 2.5 or 5 times a power of ten.
    const double rough = span / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    const double lower = range.lower * factor, upper = range.upper * factor;
    const double down = std::floor(lower / step) * step, up = std::ceil(upper / step) * step;
    QCPRange r = range;
    if (lower - down <= 0.02 * span)
        r.lower = down / factor;
    if (up - upper <= 0.02 * span)
        r.upper = up / factor;
    return r;
}

QCPRange paddedRange(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || min > max)
        return QCPRange(-1, 1);
    double span = max - min;
    if (!(span > 0)) {
        span = min == 0 ? 2.0 : std::fabs(min) * 0.2;
        return QCPRange(min - span / 2, max + span / 2);
    }
    const double pad = 0.03 * span;
    return QCPRange(min - pad, max + pad);
}

QCPRange limited(const QCPRange& automatic, std::optional<double> from, std::optional<double> to)
{
    QCPRange r = automatic;
    if (from)
        r.lower = *from;
    if (to)
        r.upper = *to;
    if (!(r.upper > r.lower) || !QCPRange::validRange(r))
        return automatic;
    return r;
}

}  // namespace units
