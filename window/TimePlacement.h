// Where the curves drawn from the column read last go on a chart, on the
// table's time base: the X of each point of a time curve (normalised as the
// design draws it, or in seconds), the scale its values are drawn at, and
// what the readout and the legends call it. Shared by the views.
#pragma once

#include "window/Languages.h"

#include "charts/readout.h"
#include "core/smoother_list.h"
#include "qvx/qvx.h"

#include <QString>

class SharedState;

struct TimePlacement {
    // Evenly spaced: point k at base + (k + offset) / divisor.
    double divisor = 1, offset = 0, base = 0;
    // At the values' own times: point k at base + (t - from) * factor, t the
    // time of value k, or of the spline's sample k between them.
    const TArray* times = nullptr;
    bool splineSamples = false;
    double from = 0, factor = 1;
    // The seconds of the curve from its first point to its last.
    double duration = 0;
    // The time of a point from its drawn X, in seconds after the table's
    // first time (for the readout).
    readout::AxisUnits time;

    // The points go at k / divisor: a series can draw them from the values alone.
    bool evenFromZero() const { return !times && offset == 0 && base == 0; }
    double x(int k) const;
};

// The placement of `count` points of the column read last: its values
// (spline false) or the spline's samples. Normalised evenly spaced points go
// where the design puts them (k / (n - 1), the spline's k / count); at their
// own times they are scaled onto 0 .. 1. In units the X is seconds after the
// table's first time, plus dateOrigin (seconds since 1970, a date axis).
TimePlacement placeTimes(const SharedState& state, bool inUnits, bool spline, int count, double dateOrigin = 0);

// How the values of a curve are drawn: divided by drawnAs (their largest
// magnitude normalised; 1, or 1 / per second for a derivative, in units),
// and what the readout turns a drawn value back into (the column's units,
// derivatives per second).
struct ValueScale {
    double drawnAs = 1;
    readout::AxisUnits readout;
};
ValueScale valueScale(bool inUnits, double largest, bool derivative, double perSecond);

// "U1", "d(U1)/dt" and with units "U1, V", "d(U1)/dt, V/s", followed by the
// smoothing (" (spline)"); the unit of the values ("V/s") alone.
QString curveName(const QString& header, core::Method method, bool derivative, bool withUnits, lang::Language language);
// The same followed by a smoothing as smoothingText says it (nothing when
// empty): " (LSM 5)".
QString curveName(const QString& header, const QString& smoothing, bool derivative, bool withUnits);
// What a curve's smoothing is called, with the parameters it was made with so
// that curves of one column can be told apart: "LSM 5", "Spline",
// "Smoothing spline λ=1000" (the lambda used, as the smoothing group shows
// it; one per column where they differ, "X: λ=2.5, Y: λ=40"), "Savitzky-Golay
// W=21 P=3"; empty for a column drawn as it is.
struct UsedLambda {
    QString column;  // "X", "Y", "1".."5"; empty for a view of one column
    double lambda = 0;
};
QString smoothingText(core::Method method, const core::SmootherSettings& settings, const QList<UsedLambda>& lambdas,
                      lang::Language language);
QString curveUnit(const QString& header, bool derivative);
