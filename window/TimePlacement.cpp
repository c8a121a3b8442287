#include "window/TimePlacement.h"

#include "window/SharedState.h"
#include "window/SmootherControls.h"

#include "core/spline.h"
#include "core/units.h"

#include <cmath>

double TimePlacement::x(int k) const
{
    if (!times)
        return base + (static_cast<double>(k) + offset) / divisor;
    const double t = splineSamples ? core::splineSampleAbscissa(*times, static_cast<std::size_t>(k))
                                   : (*times)[static_cast<std::size_t>(k)];
    return base + (t - from) * factor;
}

TimePlacement placeTimes(const SharedState& s, bool inUnits, bool spline, int count, double dateOrigin)
{
    TimePlacement p;
    const double rate = s.ColumnRate > 0 ? s.ColumnRate : 1.0;
    if (s.ColumnTimes.empty()) {
        const int n = s.PointCount;
        p.duration = n > 1 ? (n - 1) / rate : 0.0;
        if (!inUnits) {
            p.divisor = spline ? count : (n > 1 ? n - 1 : 1);
            if (!(p.divisor > 0))
                p.divisor = 1;
            // Sample k at k / (pointsPerSample rate) seconds, as the readout has it.
            p.time = {p.divisor / (spline ? core::kSamplesPerInterval * rate : rate), 0, 0};
            // A run's offset moves its curve by that part of its duration.
            if (s.ColumnOffset != 0)
                p.base = -s.ColumnOffset / (p.duration > 0 ? p.duration : 1.0);
            return p;
        }
        p.divisor = spline ? core::kSamplesPerInterval * rate : rate;
        p.offset = spline ? 1 : 0;  // spline sample k lies (k + 1) / 50 of a step on
        p.base = dateOrigin - s.ColumnOffset;
        p.time = {1, -dateOrigin, 0};
        return p;
    }
    const TArray& t = s.ColumnTimes;
    p.times = &t;
    p.splineSamples = spline;
    p.duration = t.back() - t.front();
    if (!inUnits) {
        p.from = t.front();
        p.factor = p.duration > 0 ? 1.0 / p.duration : 1.0;
        p.time = {p.duration > 0 ? p.duration : 1.0, t.front(), 0};
        if (s.ColumnOffset != 0)
            p.base = -s.ColumnOffset * p.factor;
        return p;
    }
    p.from = 0;
    p.factor = 1;
    p.base = dateOrigin - s.ColumnOffset;
    p.time = {1, -dateOrigin, 0};
    return p;
}

ValueScale valueScale(bool inUnits, double largest, bool derivative, double perSecond)
{
    ValueScale v;
    const double toSeconds = derivative && perSecond > 0 ? perSecond : 1.0;
    if (inUnits) {
        v.drawnAs = 1.0 / toSeconds;
        v.readout = {1, 0, 0};
        return v;
    }
    v.drawnAs = largest;
    v.readout = readout::dividedBy(largest * toSeconds);
    return v;
}

QString curveUnit(const QString& header, bool derivative)
{
    const core::HeaderUnit u = core::headerUnit(header.toStdString());
    if (derivative)
        return QString::fromStdString(core::perSecond(u.unit));
    return QString::fromStdString(u.unit);
}

QString curveName(const QString& header, core::Method method, bool derivative, bool withUnits, lang::Language language)
{
    return curveName(header, core::smoother(method).smooths ? lang::smootherName(language, method) : QString(),
                     derivative, withUnits);
}

QString curveName(const QString& header, const QString& smoothing, bool derivative, bool withUnits)
{
    const core::HeaderUnit u = core::headerUnit(header.toStdString());
    QString name;
    if (withUnits)
        name = QString::fromStdString(derivative ? core::derivativeTitle(u) : core::axisTitle(u));
    else
        name = derivative ? QStringLiteral("d(") + QString::fromStdString(u.name) + QStringLiteral(")/dt") : header;
    if (!smoothing.isEmpty())
        name += QStringLiteral(" (") + smoothing + QLatin1Char(')');
    return name;
}

QString smoothingText(core::Method method, const core::SmootherSettings& settings, const QList<UsedLambda>& lambdas,
                      lang::Language language)
{
    const core::Smoother& m = core::smoother(method);
    if (!m.smooths)
        return {};
    QStringList words{lang::smootherName(language, method)};
    using Kind = core::SmootherParameter::Kind;
    for (const core::SmootherParameter& p : m.parameters) {
        if (p.kind == Kind::Lambda) {
            // The lambda each column was smoothed with; one when they agree.
            bool same = true;
            for (const UsedLambda& l : lambdas)
                same = same && l.lambda == lambdas.front().lambda;
            QStringList said;
            for (const UsedLambda& l : lambdas) {
                const QString text = QStringLiteral("λ=") + SmootherControls::lambdaText(l.lambda);
                if (same) {
                    said << text;
                    break;
                }
                said << (l.column.isEmpty() ? text : l.column + QStringLiteral(": ") + text);
            }
            if (!said.isEmpty())
                words << said.join(QStringLiteral(", "));
            continue;
        }
        const int value = p.field ? settings.*(p.field) : 0;
        words << (p.symbol.empty() ? QString::number(value)
                                   : QString::fromUtf8(p.symbol.data(), static_cast<qsizetype>(p.symbol.size()))
                                         + QLatin1Char('=') + QString::number(value));
    }
    return words.join(QLatin1Char(' '));
}
