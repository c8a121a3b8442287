// The two smoothers that cope with noise, as each view's smoothing group
// offers them below its own choices: "Smoothing spline" with its lambda
// ("auto" for the one chosen by cross-validation, or a number; the lambda used
// is shown after a construction) and "Savitzky-Golay" with its window W and
// order P.
#pragma once

#include "io/project.h"

#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

struct SmootherControls {
    QRadioButton* smoothingSpline = nullptr;  // RadioButtonN
    QRadioButton* savgol = nullptr;           // RadioButtonN+1
    QLabel* lambdaLabel = nullptr;            // LambdaLabelK "λ"
    QLineEdit* lambdaEdit = nullptr;          // LambdaEditK "auto" or a number
    QLabel* lambdaValue = nullptr;            // LambdaValueK: the lambda used
    QLabel* windowLabel = nullptr;            // WindowLabelK "W"
    QSpinBox* window = nullptr;               // WindowSpinK, odd
    QLabel* orderLabel = nullptr;             // OrderLabelK "P"
    QSpinBox* order = nullptr;                // OrderSpinK

    // Four rows of 19 to 21 px from y in group: the radio buttons named
    // RadioButton<firstRadio> and RadioButton<firstRadio + 1>, the parameter
    // controls suffixed with k.
    static SmootherControls build(QGroupBox* group, int y, int firstRadio, int k);
    static constexpr int kHeight = 80;

    // The smoother chosen, if one of these two.
    std::optional<io::Smoothing> chosen() const;
    // The lambda asked for: none for "auto"; core::BadSmoothingParameter
    // for a text that is neither "auto" nor a number.
    std::optional<double> lambda() const;
    // Shows the lambda a construction used.
    void showLambda(double used);
    // The radio buttons and the parameters of the one chosen.
    void setEnabled(bool enabled);
    // The parameters of smoothing s as a project records them (none for the
    // other smoothings), and back.
    io::SmoothingParameters parameters(io::Smoothing s) const;
    void restore(io::Smoothing s, const io::SmoothingParameters& p);
};
