// Axes in units: a chart's time axis in ms, s, min, h:mm:ss or dates and its
// value axis in the column's unit, with tick labels that follow every zoom
// and pan (QCustomPlot places the ticks for the range shown at each replot).
// A view that draws normalised keeps its own axes; one that draws in units
// hands its axes to these functions.
#pragma once

#include <qcustomplot.h>

#include <QString>
#include <QTimeZone>

#include <optional>

namespace units {

// How a time axis says its times. Its coordinate is always seconds (for
// Dates: seconds since 1970-01-01 00:00 UTC).
enum class TimeFormat { Milliseconds, Seconds, Minutes, Clock, Dates };

// The format for a record of that duration: ms below 1 s, s below 600 s,
// min below 3 h, h:mm:ss beyond; Dates for a date-time time base.
TimeFormat timeFormatFor(double durationSeconds, bool dates);

// The unit a format's labels are in, for the axis title: "ms", "s", "min",
// "h:mm:ss", "" for dates.
QString formatUnit(TimeFormat format, bool russian);

// Gives the axis tick labels in the format, a ticker that follows the range
// and the title. Dates are shown in the zone.
void setTimeAxis(QCPAxis* axis, TimeFormat format, const QString& title, const QTimeZone& zone = QTimeZone::utc());
// A value axis with plain number labels and the title.
void setValueAxis(QCPAxis* axis, const QString& title);
// Back to the design look: no title, the plain ticker, labels as given.
void setPlainAxis(QCPAxis* axis, bool tickLabels);

// A time range whose ends lie within 2 % of the span short of a round tick
// (in the format's unit) extended to it: 0 .. 299.5 s shows 0 .. 300 s.
QCPRange snappedTime(const QCPRange& range, TimeFormat format);

// A range that shows [min, max] with 3 % to spare on each side; a flat range
// (or a single value) gets a span of its own size (1 around 0).
QCPRange paddedRange(double min, double max);

// Typed limits of a view's axes: from, to, or automatic (none).
struct Limits {
    std::optional<double> xFrom, xTo, yFrom, yTo;
    bool any() const { return xFrom || xTo || yFrom || yTo; }
    bool operator==(const Limits&) const = default;
};
// The range shown: the automatic one with the limits typed put over it; a
// pair that would leave no range is ignored.
QCPRange limited(const QCPRange& automatic, std::optional<double> from, std::optional<double> to);

}  // namespace units
