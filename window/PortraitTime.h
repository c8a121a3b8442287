// Time in a portrait tab: the "Time" group of controls (colour by time, a
// trail of the last N samples or T seconds, its fading, start and end
// markers), the cues they draw on the tab's chart (charts/time_cues.h), the
// mark of the Graph tab's cursor and the click that moves it, and the project
// block that keeps them ("phase-time", "pseudo-time", "delay-time"; none
// while every cue is off, so a project without them is what it was).
//
// The portrait's series keeps drawing the curve unless a cue takes it over:
// a plain trail is the series' own drawing of its last N points, coloured or
// fading curves are drawn by the cues with the series hidden. The view says
// when it has drawn (drawn()) and when it empties the portrait (cleared()).
#pragma once

#include "charts/time_cues.h"
#include "io/project.h"

#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

class Chart;
class LineSeries;
class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QWidget;

class PortraitTime : public QObject {
    Q_OBJECT
public:
    // The group on tab at (x, y), its controls suffixed k; blockName names
    // the project block.
    PortraitTime(QWidget* tab, int k, int x, int y, Chart* chart, LineSeries* series, QString blockName,
                 QObject* parent);

    static constexpr int kHeight = 122;
    QGroupBox* group = nullptr;       // TimeGroupK "Time"
    QCheckBox* colour = nullptr;      // ColourByTimeK "Colour by time"
    QLabel* trailLabel = nullptr;     // TrailLabelK "Trail"
    QSpinBox* trail = nullptr;        // TrailSpinK: samples, 0 "all"
    QLabel* trailOr = nullptr;        // TrailOrLabelK "or"
    QDoubleSpinBox* trailSeconds = nullptr;  // TrailSecondsSpinK: seconds, 0 "none"
    QCheckBox* fade = nullptr;        // FadeCheckK "Fade"
    QCheckBox* markers = nullptr;     // MarkersCheckK "Start, end"
    charts::TimeCues* cues = nullptr;

    charts::TimeCueSettings settings() const;
    // Sets the controls (and so the cues).
    void setSettings(const charts::TimeCueSettings& settings);
    void moveTo(int y);
    void setEnabled(bool enabled);

    // The series holds the whole portrait as just drawn; the texts of its
    // first and last time for the colour bar.
    // The time in seconds of point p of the whole portrait (the readout
    // says it); set by the view before it draws.
    void setTimeOf(std::function<double(int)> timeOf)
    {
        timeOf_ = timeOf;
        cues->setTimeOf(std::move(timeOf));
    }
    // pointsPerSample: the spline's 50 an interval, else 1.
    void drawn(const QString& firstTime, const QString& lastTime, int pointsPerSample);
    // The series was emptied.
    void cleared();
    // An animation starts drawing the portrait of these points (as drawn)
    // step by step: with a cue chosen the cues draw it (the trail of the
    // points drawn so far, coloured, fading, marked) and the series is
    // hidden until drawn() at its end. False: no cue, the animation draws.
    bool animationStarted(QVector<double> xs, QVector<double> ys, int pointsPerSample);
    // Points 0 .. drawnPoints-1 are drawn.
    void animationStep(int drawnPoints);

    // The Graph tab's cursor on point p of the whole portrait (none: no mark).
    void markPoint(std::optional<int> p);
    // The point of the whole portrait nearest a pixel of the chart, in the
    // plot's plane; none on an empty portrait.
    std::optional<int> nearestPoint(const QPointF& pixel) const;

    // The project block (none when every cue is off), its check and taking.
    QList<io::ProjectBlock> projectBlocks() const;
    void checkProjectBlocks(const io::ProjectLines& lines) const;
    void takeProjectBlocks(const io::ProjectLines& lines);
    // The block's lines of settings, and back (IoError "line N: ..." with N
    // counted from the block's first line, firstLine, 1-based).
    static QStringList blockLines(const charts::TimeCueSettings& settings);
    static charts::TimeCueSettings fromBlockLines(const QStringList& lines, int firstLine);

    // Point p of the whole portrait as drawn, and how many there are.
    QPointF wholePoint(int p) const;
    int wholeCount() const;

signals:
    void changed();
    // A click (press and release without moving) on the chart, nearest to
    // point p of the whole portrait.
    void pointPicked(int p);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    std::optional<QPointF> pressedAt_;
    std::optional<int> marked_;
    Chart* chart_;
    LineSeries* series_;
    QString blockName_;
    // The whole portrait while a cue takes over part of it, as drawn.
    bool held_ = false;
    bool applying_ = false;
    bool animating_ = false;
    std::function<double(int)> timeOf_;
    // The series' point 0 is this point of the whole portrait (a trail).
    int seriesOffset_ = 0;
    void sayTimes();
};
