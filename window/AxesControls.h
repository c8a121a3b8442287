// A view's choice of axes: "Normalised" (every axis from -1 to 1 and time as
// a fraction of the record, the design's drawing and the default) or "In
// units" (the time axis in ms, s, min, h:mm:ss or dates, values in the
// column's unit, derivatives per second), and "Limits..." for typed ranges
// of the axes in units. One group box under the view's other controls.
#pragma once

#include "charts/units.h"

#include <QString>

#include <functional>
#include <optional>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QWidget;

struct AxesControls {
    QGroupBox* group = nullptr;           // AxesGroupK "Axes"
    QRadioButton* normalised = nullptr;   // NormalisedRadioK "Normalised"
    QRadioButton* inUnits = nullptr;      // UnitsRadioK "In units"
    QPushButton* limits = nullptr;        // LimitsButtonK "Limits..."

    static constexpr int kHeight = 82;
    // The group at (x, y) on parent, width 129, its controls suffixed with k.
    static AxesControls build(QWidget* parent, int k, int x, int y);
    bool unitsChosen() const;
    void choose(bool units);
    void setEnabled(bool enabled);
    void moveTo(int y);
};

// The typed limits of a view's axes: a small dialog with From and To for the
// time (or x) axis and the value axis, each empty for automatic. The
// automatic ranges are shown as the fields' placeholders. Returns the limits
// on OK, nothing on Cancel. Tests and scripted runs answer it through the
// hook, which is given the dialog.
class QDialog;
using LimitsHook = std::function<bool(QDialog& dialog)>;
LimitsHook& limitsHook();
// The dialog's words in the interface language (lang::limitsWords).
struct LimitsWords {
    QString title = QStringLiteral("Axis limits");
    QString automatic = QStringLiteral("automatic");
    QString from = QStringLiteral("from");
    QString to = QStringLiteral("to");
    QString notANumber = QStringLiteral("Limits are numbers, or empty for automatic.");
};
std::optional<units::Limits> askLimits(QWidget* parent, const units::Limits& current, const QString& xTitle,
                                       const QString& yTitle, const LimitsWords& words);
