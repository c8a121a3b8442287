// A view's smoothing group, built from the list of smoothers: one radio button
// per method the view offers, in the list's order and one column, each
// followed by the controls of its parameters that live in the group (the
// smoothing spline's lambda, "auto" or a number, with the lambda used shown
// after a construction; Savitzky-Golay's window W and order P). The degree of
// least squares stays the view's own control (its up-down below the group).
#pragma once

#include "core/smoother_list.h"
#include "io/project.h"

#include <array>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

struct SmootherControls {
    // The objectName of each method's radio button, in the list's order;
    // null for a method the view does not offer.
    using RadioNames = std::array<const char*, core::kMethodCount>;

    std::array<QRadioButton*, core::kMethodCount> radios{};
    QLabel* lambdaLabel = nullptr;            // LambdaLabelK "λ"
    QLineEdit* lambdaEdit = nullptr;          // LambdaEditK "auto" or a number
    QLabel* lambdaValue = nullptr;            // LambdaValueK: the lambda used
    QLabel* windowLabel = nullptr;            // WindowLabelK "W"
    QSpinBox* window = nullptr;               // WindowSpinK, odd
    QLabel* orderLabel = nullptr;             // OrderLabelK "P"
    QSpinBox* order = nullptr;                // OrderSpinK

    // The rows from the top of group; the first method offered is chosen.
    // The parameter controls are suffixed with k.
    static SmootherControls build(QGroupBox* group, const RadioNames& names, int k);
    // The x of every radio button, and the y of the first.
    static constexpr int kRadioX = 10;
    static constexpr int kFirstY = 18;
    // The height the smoothing spline's and Savitzky-Golay's rows add to a
    // group (two rows of 40 px, each with its parameters).
    static constexpr int kHeight = 80;

    QRadioButton* radio(core::Method m) const { return radios[static_cast<std::size_t>(m)]; }
    // The method chosen (the first offered when none is checked).
    core::Method chosen() const;
    void choose(core::Method m);
    // The settings of the method chosen, with the view's degree. The lambda
    // text neither "auto" nor a number raises core::BadSmoothingParameter.
    core::SmootherSettings settings(int degree) const;
    // The lambda asked for: none for "auto".
    std::optional<double> lambda() const;
    // Shows the lambda a construction used.
    void showLambda(double used);
    // The radio buttons and the parameters of the one chosen.
    void setEnabled(bool enabled);
    // The parameters of method m as a project records them (empty for the
    // methods whose parameters live elsewhere), and back (choosing m).
    io::SmoothingParameters parameters(core::Method m) const;
    void restore(core::Method m, const io::SmoothingParameters& p);
};
