// The animation dialog of "Save animation...": the file's format, the size
// (as on screen or typed), the frame rate, the duration (the animation's own
// pace or a length in seconds) and what is drawn (the chart, or every chart of
// the tab); kept in the settings store between runs. Its hook lets a test (or
// a scripted run) answer it instead of a user, as the picture dialog's does.
#pragma once

#include "encoders/encoder.h"

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace animation {

struct Choice {
    encoders::Format format = encoders::Format::Gif;
    bool wholeView = false;  // every chart of the tab, else the chart
    bool screenSize = true;  // else widthPx x heightPx
    int widthPx = 800;
    int heightPx = 500;
    int fps = 25;
    bool ownPace = true;     // else seconds
    double seconds = 10;

    // One line for the settings store, and back (fields it does not know, or
    // out of range, keep their defaults).
    QString toText() const;
    static Choice fromText(const QString& text);
    bool operator==(const Choice&) const = default;
};

// The longest animation the dialog offers, in seconds.
constexpr double kMaxSeconds = 1200;

// objectNames: AnimationDialog, FormatLabel, FormatCombo, WhatGroup,
// ChartRadio, ViewRadio, SizeGroup, ScreenSizeCheck, WidthSpin, HeightSpin,
// RateLabel, FpsSpin, FpsNote, DurationGroup, PaceRadio, SecondsRadio,
// SecondsSpin, SecondsLabel, OkButton, CancelButton. Its texts are set by the
// language table (lang::applyAnimation).
class AnimationDialog : public QDialog {
    Q_OBJECT
public:
    // onScreen: the chart's size on screen; wholeView: the tab's charts'
    // together; oneChart: the tab has one chart (the two choices are one).
    AnimationDialog(const Choice& proposed, const QSize& onScreen, const QSize& wholeView, bool oneChart,
                    QWidget* parent = nullptr);

    Choice choice() const;

    QComboBox* FormatCombo = nullptr;
    QRadioButton* ChartRadio = nullptr;
    QRadioButton* ViewRadio = nullptr;
    QCheckBox* ScreenSizeCheck = nullptr;
    QSpinBox* WidthSpin = nullptr;
    QSpinBox* HeightSpin = nullptr;
    QSpinBox* FpsSpin = nullptr;
    QLabel* FpsNote = nullptr;
    QRadioButton* PaceRadio = nullptr;
    QRadioButton* SecondsRadio = nullptr;
    QDoubleSpinBox* SecondsSpin = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    void follow();
    QSize onScreen_;
    QSize wholeView_;
};

using DialogHook = std::function<std::optional<Choice>(AnimationDialog& dialog)>;
DialogHook& dialogHook();
// Runs the dialog (or its hook); nothing: cancelled.
std::optional<Choice> runDialog(AnimationDialog& dialog);

}  // namespace animation
