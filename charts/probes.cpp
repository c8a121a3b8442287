#include "charts/probes.h"

#include "charts/chart.h"
#include "charts/layers.h"
#include "charts/portrait.h"
#include "charts/stroke_aside.h"
#include "charts/time_graph.h"

namespace probes {

// The parts of a series and a chart the probes read.
struct Access {
    static LineSeries::Portrait* portrait(const LineSeries* s) { return static_cast<LineSeries::Portrait*>(s->curve_); }
    static LineSeries::TimeGraph* timeGraph(const LineSeries* s)
    {
        return static_cast<LineSeries::TimeGraph*>(s->graph_);
    }
    static LineSeries* incremental(const Chart* c) { return c->trail_->series; }
};

void setDecimated(LineSeries* series, bool on)
{
    if (auto* p = Access::portrait(series))
        p->setDecimated(on);
}

int pointsDrawn(const LineSeries* series)
{
    const auto* p = Access::portrait(series);
    return p ? p->pointsDrawn() : 0;
}

void setPlacingParts(LineSeries* series, int parts)
{
    if (auto* p = Access::portrait(series))
        p->setPlacingParts(parts);
}

bool strokeReused(const LineSeries* series)
{
    if (const auto* p = Access::portrait(series))
        return p->reused();
    return Access::timeGraph(series)->reused();
}

void setStrokeAsideFrom(LineSeries* series, int points)
{
    if (auto* p = Access::portrait(series))
        p->setAsideFrom(points);
}

void setCoverageFrom(LineSeries* series, int points)
{
    if (auto* p = Access::portrait(series))
        p->setCoverageFrom(points);
}

void setLendable(LineSeries* series, bool on)
{
    if (auto* p = Access::portrait(series))
        p->setLendable(on);
}

int strokesDrawnAside(const LineSeries* series)
{
    const auto* p = Access::portrait(series);
    return p ? p->drawnAside() : 0;
}

int strokesDrawnAsideByAll()
{
    return charts::AsideStroke::drawnByAll();
}

void holdStrokesAside(bool on)
{
    charts::AsideStroke::hold(on);
}

bool evenlySpaced(const LineSeries* series)
{
    const auto* g = Access::timeGraph(series);
    return g && g->even();
}

qsizetype capacity(const LineSeries* series)
{
    if (const auto* g = Access::timeGraph(series))
        return g->containerCapacity() + g->evenCapacity();
    const auto* p = Access::portrait(series);
    return p->containerCapacity() + p->arraysCapacity();
}

LineSeries* incrementalSeries(const Chart* chart)
{
    return Access::incremental(chart);
}

}  // namespace probes
