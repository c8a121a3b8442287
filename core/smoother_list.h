// The one list of smoothing methods. Each entry says what a user calls the
// method on the command line, its caption, the parameters it takes (with
// their ranges and defaults), where its curve lies (at every sample, or at the
// spline's 50 samples per interval) and the function that smooths. The
// smoothing groups of the views, the project records, `quorvex smooth` and
// `quorvex render` are all built from this list; adding a method is one entry
// here plus its core function.
#pragma once

#include "core/lsm.h"
#include "core/spline.h"
#include "qvx/qvx.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// In the order of the list, which only grows at its end: the project's record
// codes follow it (io/project.h).
enum class Method { None, Lsm, Spline, SmoothingSpline, Savgol };
inline constexpr int kMethodCount = 5;

// The settings of a smoothing; each method reads its own (its parameters name
// their fields).
struct SmootherSettings {
    int degree = 7;                // least squares
    std::optional<double> lambda;  // smoothing spline; none: chosen by cross-validation
    int window = 21;               // Savitzky-Golay, odd
    int order = 3;
    bool operator==(const SmootherSettings&) const = default;
};

// A parameter of a method: its kind, its command-line option (without "--"),
// the symbol the smoothing group shows beside it, its range and default, and
// the field of SmootherSettings it sets (the whole-number kinds).
struct SmootherParameter {
    enum class Kind {
        Degree,  // whole number min..max, set by the view's own degree control
        Lambda,  // "auto" or a positive number (SmootherSettings::lambda)
        Window,  // odd whole number min..max
        Order,   // whole number min..max, below the method's window
    };
    Kind kind;
    std::string_view option;
    std::string_view symbol;
    int min = 0;
    int max = 0;
    int byDefault = 0;
    // On the command line: given only with its method, and needed there
    // (no default).
    bool onlyWithItsMethod = false;
    bool needed = false;
    int SmootherSettings::*field = nullptr;  // null for the lambda
};

// Where a method's curve lies and what it gives.
struct SmoothingSplineChoice;  // core/smoothers.h

struct SmoothingOutput {
    // Per sample (least squares, the smoothing spline, Savitzky-Golay):
    // values and derivatives at x = 0 .. n-1.
    LsmResult* samples = nullptr;
    // Per interval (the spline): the 50 samples of every interval, with the
    // coefficients kept between calls. Without intervals only the
    // coefficients are made, and sampleIntervals (core/spline.h) gives the
    // samples a block of intervals at a time.
    SplineResult* intervals = nullptr;
    SplineCoefficients* coefficients = nullptr;
    // When given, what the smoothing spline's automatic lambda found (the
    // grid step of a quantised column, GCV's own lambda).
    SmoothingSplineChoice* choice = nullptr;
};

struct Smoother {
    Method method;
    std::string_view word;     // the command line's name: "savgol"
    std::string_view caption;  // the English caption of its radio button
    std::string_view phrase;   // how a message names it: "by least squares"
    bool smooths;              // false for "none" (the column as it is)
    bool perInterval;          // the curve is the spline's 50 samples per interval
    bool inPortraits;          // offered by the phase and pseudo-phase portraits
    std::vector<SmootherParameter> parameters;
    // Smooths y into out (samples or intervals, as perInterval says). Returns
    // the lambda used, for the methods that choose one; else none.
    // BadSmoothingParameter for settings or a column the method cannot use.
    std::optional<double> (*smooth)(const TArray& y, const SmootherSettings& settings, SmoothingOutput& out);
    // The same on samples at the abscissa x (one strictly increasing time per
    // value, see abscissa.h): values at x_k, derivatives per unit of x; the
    // spline's samples lie at splineSampleAbscissa(x, k).
    std::optional<double> (*smoothAt)(const TArray& y, std::span<const double> x, const SmootherSettings& settings,
                                      SmoothingOutput& out);

    // smooth for evenly spaced samples (x empty), smoothAt otherwise.
    std::optional<double> smoothOn(const TArray& y, std::span<const double> x, const SmootherSettings& settings,
                                   SmoothingOutput& out) const
    {
        return x.empty() ? smooth(y, settings, out) : smoothAt(y, x, settings, out);
    }
};

// Every method, in Method's order (smoother(m) indexes it; a test checks).
std::span<const Smoother> smootherList();
const Smoother& smoother(Method method);
// The method a command-line word names; none for an unknown word.
const Smoother* smootherByWord(std::string_view word);
// The words of every method ("none, lsm, spline, smoothing-spline or savgol"),
// or of those offered by the portraits.
std::string smootherWords(bool portraitsOnly = false);

// Checks settings against the method's parameter ranges; BadSmoothingParameter
// naming the parameter otherwise, and an order not below the window. The
// column's own limits (a window longer than the column) are the method's to
// check.
void checkSettings(Method method, const SmootherSettings& settings);

}  // namespace core
