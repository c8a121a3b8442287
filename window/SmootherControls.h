// A view's smoothing group, built from the list of smoothers: one radio button
// per method the view offers, in the list's order and one column, each
// followed by the controls of its parameters that live in the group (the
// smoothing spline's lambda, "auto" or a number, with the lambda used shown
// after a construction; Savitzky-Golay's window W and order P; whatever a
// method added to the list asks for). The degree of least squares stays the
// view's own control (its up-down below the group).
#pragma once

#include "window/View.h"

#include "core/smoother_list.h"
#include "io/project.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;

struct SmootherControls {
    // The controls of one parameter of one method in the group.
    struct Parameter {
        core::Method method;
        const core::SmootherParameter* spec;
        QLabel* label = nullptr;
        QSpinBox* spin = nullptr;    // a whole number
        QLineEdit* edit = nullptr;   // the lambda
        QLabel* value = nullptr;     // the lambda used
    };

    std::array<QRadioButton*, core::kMethodCount> radios{};
    std::vector<Parameter> parameterControls;
    // The first controls of each kind, by the names the group gives them:
    QLabel* lambdaLabel = nullptr;            // LambdaLabelK "λ"
    QLineEdit* lambdaEdit = nullptr;          // LambdaEditK "auto" or a number
    QLabel* lambdaValue = nullptr;            // LambdaValueK: the lambda used
    QLabel* windowLabel = nullptr;            // WindowLabelK "W"
    QSpinBox* window = nullptr;               // WindowSpinK, odd
    QLabel* orderLabel = nullptr;             // OrderLabelK "P"
    QSpinBox* order = nullptr;                // OrderSpinK

    // The rows of the smoothing group of view from the top of group; its
    // controls' names carry the group's number k, the view's place in the
    // list from 1 (1 the Graph tab, 2 the phase portrait, 3 the pseudo-phase
    // portrait, 4 the five graphs). A view without "No" (the portraits)
    // offers every method that smooths. The first method offered is chosen.
    static SmootherControls build(QGroupBox* group, ViewId view);
    // The objectName of method m's radio button in view's group, and whether
    // the group offers it.
    static QString radioName(ViewId view, core::Method m);
    static bool offers(ViewId view, core::Method m);
    // The x of every radio button, and the y of the first.
    static constexpr int kRadioX = 10;
    static constexpr int kFirstY = 18;
    // The height the rows after the spline's add to a group: 19 px a method,
    // 21 more with a row of parameters (the smoothing spline's and
    // Savitzky-Golay's: 80 px).
    static int extraHeight();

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

private:
    // The controls of m's parameters in the group, in the list's order.
    std::vector<const Parameter*> of(core::Method m) const;
};
