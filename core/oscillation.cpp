#include "core/oscillation.h"

#include "core/lsm.h"
#include "core/spectrum.h"
#include "core/spline.h"
#include "core/timebase.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

namespace core {

OscillationSamples oscillationSamples(const TArray& y, std::span<const double> times, double rate, Method method,
                                      const SmootherSettings& settings, std::optional<double> from,
                                      std::optional<double> to)
{
    if (times.empty() && !(rate > 0))
        throw BadSpectrum("the sample rate must be above 0");
    const Smoother& smoother = core::smoother(method);
    OscillationSamples s;
    if (!smoother.smooths) {
        s.values.assign(y.begin(), y.end());
        if (times.empty()) {
            s.times.resize(y.size());
            for (std::size_t k = 0; k < y.size(); ++k)
                s.times[k] = static_cast<double>(k) / rate;
            s.rate = rate;
        } else {
            s.times.assign(times.begin(), times.end());
        }
    } else {
        LsmResult samples;
        SplineResult intervals;
        SplineCoefficients coefficients;
        SmoothingOutput out{&samples, &intervals, &coefficients, nullptr};
        smoother.smoothOn(y, times, settings, out);
        s.values = smoother.perInterval ? std::move(intervals.values) : std::move(samples.values);
        s.times.resize(s.values.size());
        if (times.empty()) {
            // The spline's sample k lies at index (k + 1) / 50.
            const double r = smoother.perInterval ? rate * kSamplesPerInterval : rate;
            const double first = smoother.perInterval ? 1.0 : 0.0;
            for (std::size_t k = 0; k < s.times.size(); ++k)
                s.times[k] = (static_cast<double>(k) + first) / r;
            s.rate = r;
        } else {
            for (std::size_t k = 0; k < s.times.size(); ++k)
                s.times[k] = smoother.perInterval ? splineSampleAbscissa(times, k) : times[k];
        }
    }
    if (from || to) {
        const double lo = from.value_or(-std::numeric_limits<double>::infinity());
        const double hi = to.value_or(std::numeric_limits<double>::infinity());
        const auto begin = std::lower_bound(s.times.begin(), s.times.end(), lo);
        const auto end = std::upper_bound(s.times.begin(), s.times.end(), hi);
        const std::size_t a = static_cast<std::size_t>(begin - s.times.begin());
        const std::size_t b = static_cast<std::size_t>(std::max(begin, end) - s.times.begin());
        if (b - a < 2)
            throw BadSpectrum("the range holds fewer than two samples");
        s.times = std::vector<double>(s.times.begin() + static_cast<std::ptrdiff_t>(a),
                                      s.times.begin() + static_cast<std::ptrdiff_t>(b));
        s.values = std::vector<double>(s.values.begin() + static_cast<std::ptrdiff_t>(a),
                                       s.values.begin() + static_cast<std::ptrdiff_t>(b));
    }
    return s;
}

std::vector<double> evenSamples(const OscillationSamples& s, bool resample, double* rate)
{
    if (s.rate > 0) {
        *rate = s.rate;
        return s.values;
    }
    const TimeSteps steps = timeSteps(s.times);
    if (steps.even && steps.medianStep > 0) {
        *rate = 1.0 / steps.medianStep;
        return s.values;
    }
    if (!resample) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "the samples are not evenly spaced (jitter %.3g %% of the median step of %s, %zu gaps): a "
                      "spectrum needs even steps; resample them onto the median step",
                      100 * steps.jitter, durationText(steps.medianStep).c_str(), steps.gaps);
        throw BadSpectrum(text);
    }
    double step = 0;
    std::vector<double> even = resampleEven(s.times, s.values, &step);
    *rate = 1.0 / step;
    return even;
}

}  // namespace core
