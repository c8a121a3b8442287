// The damping of a free decay: a damped sine
//   x(t) = A e^(-t/tau) cos(2 pi f_d t + phi) + baseline(t)
// fitted by Levenberg-Marquardt (Eigen's), started from the spectrum's
// peak, with a baseline of none, a constant, a line or a slow sinusoid
// (c + B cos(2 pi f_b t + psi), a slow drive under the decay). From the fit:
// the damped and natural frequencies, the damping ratio, the logarithmic
// decrement, the quality factor and the time constant, each with its standard
// error from the Jacobian at the optimum; and beside them the decrement the
// peak method reads off successive maxima.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class DampingBaseline { None, Constant, Linear, Sine };
inline constexpr int kDampingBaselineCount = 4;
std::string_view dampingBaselineWord(DampingBaseline b);  // "none", "constant", "linear", "sine"
std::optional<DampingBaseline> dampingBaselineFromWord(std::string_view word);

// A fit that cannot be made (too few samples, no oscillation found...).
struct BadDamping : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Estimate {
    double value = 0;
    double error = 0;  // standard error
};

struct DampingFit {
    DampingBaseline baseline = DampingBaseline::None;
    Estimate fd;     // damped frequency, Hz
    Estimate fn;     // natural frequency, Hz
    Estimate zeta;   // damping ratio
    Estimate delta;  // logarithmic decrement
    Estimate q;      // quality factor
    Estimate tau;    // time constant, s
    // The peak method's decrement: the mean of ln(x_k / x_k+1) over the
    // successive maxima above the record's mean; NaN with fewer than two.
    double deltaPeaks = 0;
    std::size_t peaks = 0;
    // The model's parameters (A, 1/tau, f_d, phi, then the baseline's: c;
    // c, slope; c, B, f_b, psi) and their standard errors.
    std::vector<double> parameters;
    std::vector<double> errors;
    std::vector<std::string> names;  // "A", "1/tau", "f_d", "phi", "c", ...
    // At each sample: the fit, and the data less the fit.
    std::vector<double> fitted;
    std::vector<double> residuals;
    double rms = 0;          // of the residuals
    // The model's t = 0: the first sample's time (the phases are at it).
    double origin = 0;
    double startFrequency = 0;  // the spectrum's peak the fit started from
    int evaluations = 0;
};

// Fits x at times t (seconds, increasing; as many as x). BadDamping for
// fewer samples than twice the parameters, times that do not increase, or a
// record without an oscillation to start from.
DampingFit fitDamping(std::span<const double> t, std::span<const double> x, DampingBaseline baseline);
// Evenly spaced samples at rate samples per second, the first at t = 0.
DampingFit fitDamping(std::span<const double> x, double rate, DampingBaseline baseline);

// The model at t (seconds after the fit's origin) with a fit's parameters.
double dampedSine(const std::vector<double>& parameters, DampingBaseline baseline, double t);

// The peak method alone: successive maxima of x above its mean, one a period
// (1 / frequency) apart at the least half a period, and the mean decrement
// ln(first / last) / (maxima - 1). NaN when there are fewer than two.
double peakDecrement(std::span<const double> t, std::span<const double> x, double frequency,
                     std::size_t* maxima = nullptr);

}  // namespace core
