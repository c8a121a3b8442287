// What tests and benchmarks read off the chart layer's drawing, and the knobs
// they turn to make a case happen: what the last replot of a series drew,
// whether it put a stroke's pixels back, the strokes drawn aside, the storage a
// series holds, the series an animation draws. No program needs them; they
// live here so that the chart's own headers say only what a program uses.
#pragma once

#include <QtGlobal>

class Chart;
class LineSeries;

namespace probes {

// Portraits: skipping points on the pixel of the last one drawn (on by
// default); off draws every snapped point.
void setDecimated(LineSeries* series, bool on);
// The points the last replot of a portrait drew (0 for a time curve).
int pointsDrawn(const LineSeries* series);
// Portraits: the parts a long curve's points are placed on pixels in (0, the
// default: by the curve's length and core's worker threads).
void setPlacingParts(LineSeries* series, int parts);
// Whether the last replot put back the pixels of the stroke before it
// instead of stroking again (the same curve, view and pixels under it).
bool strokeReused(const LineSeries* series);
// Portraits of this many points or more are stroked aside
// (LineSeries::kStrokeAsideFrom by default).
void setStrokeAsideFrom(LineSeries* series, int points);
// Portraits of this many points or more are drawn as coverage where the
// painter takes it (LineSeries::Portrait::kCoverageFrom by default; more than
// the curve's length: the library's polyline, as before).
void setCoverageFrom(LineSeries* series, int points);
// Portraits: off, arrays lent to the series (LineSeries::lendPairs) are
// taken as points into its own storage, as they were before lending.
void setLendable(LineSeries* series, bool on);
// The strokes drawn aside to their end so far (one asked for is not drawn
// when a newer one is asked for before its stroke starts).
int strokesDrawnAside(const LineSeries* series);
// The same for every curve of the program since it started.
int strokesDrawnAsideByAll();
// While on, strokes drawn aside wait on their workers before they begin
// (each takes its worker meanwhile), so that a test can keep strokes under
// way for as long as it needs; off lets them go. A test must let them go
// before it ends: the program's end waits for them.
void holdStrokesAside(bool on);
// Whether the series keeps its points as Y alone, X following from the index
// (a time curve made of readyEven points and nothing else).
bool evenlySpaced(const LineSeries* series);
// The number of points the series' storage can hold without growing (for
// samples or arrays lent to it, their number).
qsizetype capacity(const LineSeries* series);
// The series the chart draws incrementally (Chart::beginIncremental), if any.
LineSeries* incrementalSeries(const Chart* chart);

}  // namespace probes
