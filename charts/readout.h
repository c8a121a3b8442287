// Reading values back off the charts: every curve is drawn normalised (a value
// divided by its column's scale, or mapped from its minimum and maximum onto
// -1..1) against a running point number. These plain functions turn a drawn
// point back into the column's own units and its time in seconds, and say a
// point and a span of values (charts/statistics.h) in the interface's words;
// the chart layer and the views use them, and tests check them directly.
#pragma once

#include "charts/statistics.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace readout {

// One axis of a curve: value = base + (drawn + shift) * scale.
struct AxisUnits {
    double scale = 1;
    double base = 0;
    double shift = 0;

    double toUnits(double drawn) const { return base + (drawn + shift) * scale; }
};

// Drawn as Normir(values, i, max): values divided by |max|.
AxisUnits dividedBy(double max);
// Drawn as NormirMM(values, i, max, min): [min, max] mapped onto [-1, 1]. An
// empty range draws 0 and reads back as min.
AxisUnits mappedFrom(double max, double min);

// What a view tells the chart about one of its curves.
struct SeriesUnits {
    AxisUnits x;  // portraits: the horizontal coordinate
    AxisUnits y;
    // Time curves: drawn points per sample of the column (1, or 50 for the
    // spline), so point i lies at i / (pointsPerSample * samplesPerSecond)
    // seconds. 0: the curve has no time (a portrait).
    double pointsPerSample = 0;
    // The name the readout gives the curve when its title is blank (the five
    // charts' series keep a blank title).
    QString name;
    // A time curve on its own time base: the time in seconds of a point from
    // its drawn X (then pointsPerSample and the chart's rate are not used).
    std::optional<AxisUnits> time;
    // The units of the values read out ("V/s"), and of x for a portrait;
    // empty: none said.
    QString unit, xUnit;
    // What the readout and the statistics call the curve, before its title:
    // "d(U1)/dt, smoothing spline"; empty: the title (or name).
    QString description;
    // A portrait: the time in seconds of its drawn point i, said after x and
    // y; empty: the portrait says no time.
    std::function<double(int)> pointTime;
};

// The default sampling rate of the time labels.
constexpr double kDefaultSamplesPerSecond = 2;

// The time in seconds of drawn point i of a curve, drawn at x.
double timeOf(int index, const SeriesUnits& units, double samplesPerSecond, double x = 0);

// The drawn points of a time curve that stand for the column's samples: every
// point of a curve with a point per sample; on the spline's curve (its points
// per sample above 1) the last point of each interval, which lies on the
// interval's closing sample (point p j - 1 on sample j, p the points per
// sample; sample 0 is not among the spline's points, which start one step
// after it). The first such point at index or after it, and the step to the
// next.
struct SamplePoints {
    int first = 0;
    int step = 1;
};
SamplePoints samplePointsFrom(int index, const SeriesUnits& units);

// The whole seconds of the "T= ... s." labels: samples / rate rounded toward
// zero, as an integer division does at 2 per second; a quotient within
// rounding of a whole number counts as that number (3 samples at 0.3 per
// second are 10 s, not 9).
long long wholeSeconds(double samples, double samplesPerSecond);

// A sampling rate typed or stored as text ("2", "0,5", "1e3"): a number by the
// toolset's one number test, above zero and finite. Nothing otherwise.
std::optional<double> parseSamplesPerSecond(const QString& text);
// The rate written back, locale-independent, shortest form ("2", "0.5").
QString formatSamplesPerSecond(double rate);

// The words of the readout, the cursors and the statistics table in one
// interface language (lang::readoutWords gives both; English by default).
struct Words {
    QString seconds = QStringLiteral("s");
    QString min = QStringLiteral("min");
    QString max = QStringLiteral("max");
    QString mean = QStringLiteral("mean");
    QString rms = QStringLiteral("RMS");
    QString count = QStringLiteral("samples");
    QString statistics = QStringLiteral("Statistics");
    QString curve = QStringLiteral("Curve");
    QString quantity = QStringLiteral("Quantity");
    QString value = QStringLiteral("Value");
    QString timeAt = QStringLiteral("Time at %1, s");   // %1: "A" or "B"
    QString valueAt = QStringLiteral("Value at %1");
    QString difference = QStringLiteral("B - A");
    QString timeDifference = QStringLiteral("Time B - A, s");
    QString copy = QStringLiteral("Copy");
    QString close = QStringLiteral("Close");
    QString noCursors = QStringLiteral("Place cursor A with Shift+click and cursor B with Ctrl+click on a curve.");
};

// The point under the pointer, in the curve's units.
struct Reading {
    QString title;
    bool hasTime = false;  // a time curve: time and y; otherwise x and y
    double time = 0;
    double x = 0, y = 0;
    QString unit, xUnit;  // said after y and x when not empty
    std::optional<double> pointTime;  // a portrait's point: its time, said last
};
// "Uc: t = 1.5 s, 3.27" for a time curve, "Uc: x = 0.5, y = -1.2" otherwise
// (", t = 37.5 s" after it for a portrait's point of known time)
// (up to 7 significant digits), each value followed by its unit when it has
// one ("d(U)/dt: t = 0.244 s, 5.57 V/s").
QString readingText(const Reading& reading, const Words& words);

// The span between cursors A and B on one curve.
struct Span {
    QString title;
    bool hasTime = false;
    double timeA = 0, valueA = 0, timeB = 0, valueB = 0;
    Statistics stats;
    QString unit;  // of the values, said after each when not empty
};
// "A: 2 (0.5 s)  B: 3 (1.5 s)  B - A: 1 (1 s)  samples 3  min -4  max 3 ..."
// (up to 7 significant digits); a span of no sample says "samples 0" and no
// figures of values.
QString spanText(const Span& span, const Words& words);
// The same figures as rows of (quantity, value) for the statistics table,
// each quantity with a capital ("Samples", "Min", "Mean").
QList<QPair<QString, QString>> spanTable(const Span& span, const Words& words);
// Rows as tab-separated lines, for the clipboard.
QString tableText(const QList<QPair<QString, QString>>& rows);

// The general floating-point form of the program's labels: shortest, up to 15
// significant digits, the locale's decimal separator, no grouping. The
// statistics table gives its figures so; the status bar's line, up to 7.
QString formatValue(double v);
QString formatShort(double v);

}  // namespace readout
