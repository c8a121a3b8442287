// The samples a spectrum or a damping fit is taken of, prepared the one way
// the command line and the window share: a column smoothed by any method of
// the list, on its time base, cut to a range of time; and, for a spectrum,
// the even steps it needs (refused with the jitter named, or resampled).
#pragma once

#include "core/smoother_list.h"
#include "qvx/qvx.h"

#include <optional>
#include <span>
#include <vector>

namespace core {

struct OscillationSamples {
    std::vector<double> values;  // smoothed as asked
    std::vector<double> times;   // seconds, one per value, increasing
    // Evenly spaced: samples per second (times[k] = times[0] + k / rate); 0
    // when the steps are uneven.
    double rate = 0;
};

// The column y: evenly spaced at rate samples per second from t = 0 when
// times is empty, else at times (seconds, one per value); smoothed by method
// (the spline's 50 samples an interval at their own times); the samples
// within [from, to] seconds kept. BadSmoothingParameter from the smoother;
// BadSpectrum (core/spectrum.h) for a range that holds fewer than two samples.
OscillationSamples oscillationSamples(const TArray& y, std::span<const double> times, double rate, Method method,
                                      const SmootherSettings& settings, std::optional<double> from = std::nullopt,
                                      std::optional<double> to = std::nullopt);

// Evenly spaced values for a spectrum, their rate in *rate: the samples as
// they are when even; resampled onto their median step when resample is set;
// else BadSpectrum saying the jitter.
std::vector<double> evenSamples(const OscillationSamples& s, bool resample, double* rate);

}  // namespace core
