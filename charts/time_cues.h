// Time in a portrait: its curve coloured by the time of each point (a colour
// bar says which colour is when), a trail of the last points shown alone and
// fading with age, and markers on its first and last point. Drawn over the
// portrait's series, on the plot's main layer after it, so pictures and
// prints of the chart have it as the screen does. The marks (the section's
// points, the Graph tab's cursor, the markers, the colour bar) are drawn over
// the curve.
//
// The view gives the points as the series draws them (the cues keep their own
// copy only while a cue is chosen) and which of them are shown. Coloured
// curves of many points are stroked as coverage (charts/coverage.h), a band
// of consecutive points per colour, so a million-point portrait coloured by
// time costs a few tens of milliseconds a replot rather than seconds. A long
// curve drawn by the cues is kept as a portrait's stroke is: its pixels put
// back while the view and the cues are unchanged (charts/stroke_cache.h),
// and, on the screen outside an animation, stroked aside when missing
// (charts/stroke_aside.h), the window live meanwhile.
#pragma once

#include "charts/qcustomplot_access.h"
#include "charts/stroke_aside.h"
#include "charts/stroke_cache.h"

#include <QColor>
#include <QString>
#include <QVector>

#include <algorithm>
#include <functional>
#include <optional>

namespace charts {

// The viridis colour map (perceptually uniform, legible in grey and to the
// colour-blind) at t in [0, 1], dark violet to yellow.
QColor viridis(double t);

struct TimeCueSettings {
    bool colourByTime = false;
    int trail = 0;  // the last N samples alone; 0: every point
    double trailSeconds = 0;  // the last T seconds alone (over trail); 0: none
    bool fade = false;  // the trail fades linearly with age
    bool markers = false;  // the first and last point shown are marked
    bool operator==(const TimeCueSettings&) const = default;
    bool trailing() const { return trail > 0 || trailSeconds > 0; }
    bool any() const { return colourByTime || trailing() || markers; }
    // The cues draw the curve themselves (the series is hidden meanwhile): a
    // trail of one plain colour without fading is the series' own drawing of
    // those points.
    bool drawsCurve() const { return colourByTime || (trailing() && fade); }
};

class TimeCues : public LayerItem {
public:
    explicit TimeCues(QCustomPlot* plot);

    void setSettings(const TimeCueSettings& settings)
    {
        if (!(settings == settings_))
            ++version_;
        settings_ = settings;
    }
    const TimeCueSettings& settings() const { return settings_; }
    // The portrait's points as drawn, in time order, and the colour and width
    // of its pen.
    void setPoints(QVector<double> xs, QVector<double> ys);
    void clear();
    int count() const { return static_cast<int>(xs_.size()); }
    double x(int i) const { return xs_[i]; }
    double y(int i) const { return ys_[i]; }
    void setPen(const QColor& colour, int width)
    {
        if (colour != colour_ || width != width_)
            ++version_;
        colour_ = colour;
        width_ = width;
    }
    // The cues draw the curve whatever the settings (an animation's trail,
    // the series hidden meanwhile).
    void setDrawingCurve(bool on) { drawingCurve_ = on; }
    // The time in seconds of point i (a trail of T seconds needs it).
    void setTimeOf(std::function<double(int)> timeOf)
    {
        timeOf_ = std::move(timeOf);
        ++version_;
    }
    // Points drawn a sample (the spline's 50 an interval): a trail of N
    // samples shows N times as many points.
    void setPointsPerSample(int points)
    {
        if (std::max(1, points) != perSample_)
            ++version_;
        perSample_ = std::max(1, points);
    }
    // Points 0 .. end-1 exist so far (an animation's drawn part; -1: all).
    void setEnd(int end) { end_ = end; }
    // The shown range: the trail's last points before the end, else all of them.
    int shownFrom() const;
    int shownTo() const;
    // The texts at the ends of the colour bar (the first and last time).
    void setTimeTexts(const QString& first, const QString& last)
    {
        firstText_ = first;
        lastText_ = last;
    }
    // A marker at a point of the plot (the Graph tab's cursor on this
    // portrait), drawn whatever the cues; none: no marker.
    void setLinkedMarker(std::optional<QPointF> at) { linked_ = at; }
    std::optional<QPointF> linkedMarker() const { return linked_; }
    // The points of a Poincare section, drawn as dots whatever the cues.
    void setSectionPoints(QVector<QPointF> points) { section_ = std::move(points); }
    const QVector<QPointF>& sectionPoints() const { return section_; }
    // The colour of point i (the base colour unless coloured by time).
    QColor colourAt(int i) const;
    // The curve is being stroked aside; the strokes drawn aside so far.
    bool strokePending() const { return aside_.waiting(); }
    int drawnAside() const { return aside_.drawn(); }
    // Curves of this many points or more are stroked aside (for tests: a
    // stroke in the replot to compare with).
    void setStrokeAsideFrom(int points) { asideFrom_ = points; }

protected:
    void paint(QCPPainter* painter) override;
    QRect clipRect() const override;

private:
    // The curve of points from .. to-1: its pixels put back, asked for
    // aside or stroked at once.
    void drawCurve(QCPPainter* painter, int from, int to);
    void drawMarkers(QCPPainter* painter, int from, int to);
    void drawColourBar(QCPPainter* painter);
    void drawLinkedMarker(QCPPainter* painter);
    QPointF pixel(int i) const;

    TimeCueSettings settings_;
    QVector<double> xs_, ys_;
    int end_ = -1;
    int perSample_ = 1;
    bool drawingCurve_ = false;
    std::function<double(int)> timeOf_;
    QColor colour_ = Qt::blue;
    int width_ = 1;
    QString firstText_, lastText_;
    std::optional<QPointF> linked_;
    QVector<QPointF> section_;
    quint64 version_ = 0;  // changed with whatever the curve's stroke depends on
    bool replotting_ = false;
    int asideFrom_ = StrokeCache::kFromPoints;
    StrokeCache cache_;
    AsideStroke aside_;  // after the cache it gives strokes to
};

}  // namespace charts
