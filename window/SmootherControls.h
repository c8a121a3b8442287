// A view's smoothing group, built from the list of smoothers: one radio button
// per method the view offers, in the list's order and one column, each
// followed by the controls of its parameters that live in the group (the
// smoothing spline's lambda, "auto" or a number, with the lambda used shown
// after a construction, one line per column in a view of several;
// Savitzky-Golay's window W, proposed from the column's length until the user
// sets one, and order P; whatever a method added to the list asks for). The
// degree of least squares stays the view's own control (its up-down below the
// group).
#pragma once

#include "window/Languages.h"
#include "window/View.h"

#include "core/smoother_list.h"
#include "core/smoothers.h"
#include "io/project.h"

#include <QList>
#include <QString>

#include <array>
#include <cstddef>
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
        const core::SmootherParameter* parameter;
        QLabel* label = nullptr;
        QSpinBox* spin = nullptr;    // a whole number
        QLineEdit* edit = nullptr;   // the lambda
        QLabel* value = nullptr;     // the lambda used (a line per column of the view)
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
    // Savitzky-Golay's: 80 px); in view's group, with the lines of the lambdas
    // of a view of several columns (kLambdaLineHeight a column).
    static int extraHeight();
    static int extraHeight(ViewId view);
    static constexpr int kLambdaLineHeight = 13;
    // The property of a lambda field holding its word for "auto" in the
    // interface's language (the language tables set it).
    static constexpr const char* kAutoWord = "autoWord";

    QRadioButton* radio(core::Method m) const { return radios[static_cast<std::size_t>(m)]; }
    // The method chosen (the first offered when none is checked).
    core::Method chosen() const;
    void choose(core::Method m);
    // The settings of the method chosen, with the view's degree. The lambda
    // text neither "auto" nor a number raises core::BadSmoothingParameter.
    core::SmootherSettings settings(int degree) const;
    // The lambda asked for: none for "auto".
    std::optional<double> lambda() const;
    // The lambda a construction used on one column, and what the automatic
    // lambda found there.
    struct LambdaShown {
        QString column;  // "X", "Y", the chart's number; empty in a view of one column
        QString header;  // the column's header
        double lambda = 0;
        core::SmoothingSplineChoice choice;
    };
    // Shows the lambdas used, readably ("=5000", "=0.0123"), all digits and
    // the note of a quantised column whose steps GCV's lambda followed (the
    // line marked "*") in the hint, in that language.
    void showLambdas(const QList<LambdaShown>& shown, lang::Language language);
    // Says the lambdas a readout shows again in that language.
    static void sayLambdas(QLabel* lambdaValue, lang::Language language);
    // The lambda as the readout shows it: three significant digits, whole
    // numbers up to 10^7 written out ("5000", "28213", "805", "0.0123").
    static QString lambdaText(double lambda);

    // Savitzky-Golay's window proposed for a column of n values and the order
    // chosen (core::savgolProposedWindow), as long as neither the user nor a
    // project has set the window; a change of the order proposes again for
    // the same n. Nothing for a column too short for any window.
    void proposeWindow(std::size_t n);
    // The window was set by the user or a project: no more proposals.
    bool windowChosen() const;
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
