// Poincare sections of a portrait tab: the "Section" group (none, the
// crossings of a level of the horizontal coordinate in a direction, the
// successive maxima of it, or stroboscopic samples at a period), the section's
// points drawn on the portrait, its own small chart (the return map of the
// section's vertical coordinate, of the maxima, or the stroboscopic points),
// and "Export..." of the points as a table (time, x, y in the columns' units).
// The section is computed on the portrait's points as drawn, at their times
// (window/PortraitTime.h gives them, and the view their times).
#pragma once

#include "window/Languages.h"

#include "charts/readout.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

class Chart;
namespace charts {
class TimeCues;
}
class LineSeries;
class PortraitTime;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

class PortraitSection : public QObject {
    Q_OBJECT
public:
    enum class Kind { None, Level, Maxima, Stroboscopic };
    PortraitSection(QWidget* tab, int k, int x, int y, PortraitTime* time, LineSeries* series,
                    std::function<double(int)> timeOf, QWidget* window, QObject* parent);

    static constexpr int kHeight = 96;
    QGroupBox* group = nullptr;         // SectionGroupK "Section"
    QComboBox* kind = nullptr;          // SectionKindK
    QLineEdit* value = nullptr;         // SectionValueK: the level, or the period in seconds
    QComboBox* direction = nullptr;     // SectionDirectionK: up, down, both
    QPushButton* exportButton = nullptr;  // SectionExportK "Export..."
    Chart* chart = nullptr;             // SectionChartK, shown with a section
    // The section chart's points (drawn as dots).
    std::vector<std::pair<double, double>> mapPoints;

    // A point of the section: its time, and where it lies in the portrait's
    // plane (drawn coordinates and the columns' units).
    struct Point {
        double time = 0;
        QPointF drawn;
        double x = 0, y = 0;
    };
    const std::vector<Point>& points() const { return points_; }
    Kind chosen() const;
    bool shown() const { return chosen() != Kind::None; }
    // The portrait was drawn (or emptied): the section follows it.
    void update();
    void moveTo(int y);
    // The kinds' and directions' names in the interface language.
    static void sayChoices(QComboBox* box, lang::Language language);
    // Writes the points as a table: "time_s", "x", "y" and their rows.
    void exportTo(const QString& fileName, int filterIndex) const;

signals:
    // The section was shown or hidden (the tab lays out its charts again).
    void layoutChanged();

private:
    void exportClick();
    PortraitTime* time_;
    LineSeries* series_;
    std::function<double(int)> timeOf_;
    QWidget* window_;
    std::vector<Point> points_;
    bool wasShown_ = false;
    charts::TimeCues* mapDots_ = nullptr;
};
