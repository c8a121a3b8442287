// The smoothing core on fuzzed columns: for finite values of any size, the
// least squares of every degree, the spline, the smoothing spline (lambda
// given or chosen) and the Savitzky-Golay filter give finite values,
// derivatives and maxima, of the documented lengths, and the spline meets
// every knot, and so do they on the same column at uneven times. Parameters
// the smoothers refuse are refused with their message.
#include "fuzz_support.h"

#include "core/lsm.h"
#include "core/smoothers.h"
#include "core/spline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool allFinite(const TArray& a)
{
    return std::all_of(a.begin(), a.end(), [](double v) { return std::isfinite(v); });
}

void checkFit(const core::LsmResult& fit, std::size_t n)
{
    FUZZ_CHECK(fit.values.size() == n && fit.derivs.size() == n);
    FUZZ_CHECK(allFinite(fit.values));
    FUZZ_CHECK(allFinite(fit.derivs));
    FUZZ_CHECK(std::isfinite(fit.valuesMax) && std::isfinite(fit.derivsMax));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t params = data[0];
    const int degree = params % 12;  // 0 and 11 lie outside 1..10 and are held to it
    const std::uint8_t mode = data[1];
    data += 2;
    size -= 2;

    // Mode 0: the bytes are doubles as they stand (non-finite ones become 0).
    // Otherwise: 16-bit integers times a power of two chosen by the mode, so
    // columns of every magnitude up to the largest double come up often.
    TArray y;
    if (mode == 0) {
        for (std::size_t i = 0; i + 8 <= size && y.size() < 4000; i += 8) {
            double v;
            std::memcpy(&v, data + i, 8);
            y.push_back(std::isfinite(v) ? v : 0.0);
        }
    } else {
        const int exponent = static_cast<int>(mode) * 1024 / 255 - 1024 + 1;  // -1023 .. 1009
        for (std::size_t i = 0; i + 2 <= size && y.size() < 4000; i += 2) {
            std::int16_t v;
            std::memcpy(&v, data + i, 2);
            y.push_back(std::ldexp(static_cast<double>(v), exponent));
        }
    }
    const std::size_t n = y.size();

    checkFit(core::mnk(y, degree), n);

    // The first byte also gives the smoothers' parameters: a window of 1 to
    // 33 samples (even ones and those beyond the column are refused), an
    // order of 0 to 7, lambda from 1e-4 to 1e10 or chosen by cross-validation.
    const int window = params % 33 + 1;
    const int order = (params >> 5) % 8;
    try {
        checkFit(core::savgol(y, window, order), n);
        FUZZ_CHECK(window % 2 == 1 && window >= 3 && static_cast<std::size_t>(window) <= n && order < window &&
                   order <= core::kSavgolMaxOrder);
    } catch (const core::BadSmoothingParameter& e) {
        FUZZ_CHECK(*e.what() != '\0');
    }
    const int decade = params % 16;
    const std::optional<double> lambda =
        decade == 15 ? std::nullopt : std::optional<double>(std::pow(10.0, decade - 4));
    try {
        core::LsmResult fit;
        const double used = core::smoothingSpline(y, lambda, fit);
        FUZZ_CHECK(n >= 3);
        FUZZ_CHECK(std::isfinite(used) && used > 0);
        checkFit(fit, n);
        core::SplineResult samples;
        core::smoothingSplineSamples(y, lambda, samples);
        FUZZ_CHECK(samples.count() == core::kSamplesPerInterval * (n - 1));
        FUZZ_CHECK(allFinite(samples.values) && allFinite(samples.derivs));
    } catch (const core::BadSmoothingParameter& e) {
        FUZZ_CHECK(n < 3);
        FUZZ_CHECK(*e.what() != '\0');
    }

    // The same column at uneven times: steps from 0.05 to 1.95 of a unit,
    // taken from the column's own bytes; every smoother gives finite results
    // of the same lengths, and the spline meets every knot.
    if (n >= 1) {
        TArray x(n);
        double at = 0;
        for (std::size_t i = 0; i < n; ++i) {
            at += 0.05 + 1.9 * static_cast<double>(static_cast<std::uint8_t>(data[(i * 7) % size])) / 255.0;
            x[i] = at;
        }
        core::LsmResult fit;
        core::mnk(y, x, degree, fit);
        checkFit(fit, n);
        try {
            core::savgol(y, x, window, order, fit);
            checkFit(fit, n);
        } catch (const core::BadSmoothingParameter& e) {
            FUZZ_CHECK(*e.what() != '\0');
        }
        try {
            core::smoothingSpline(y, x, lambda, fit);
            FUZZ_CHECK(n >= 3);
            checkFit(fit, n);
        } catch (const core::BadSmoothingParameter& e) {
            FUZZ_CHECK(n < 3);
        }
        core::SplineResult u;
        core::SplineCoefficients c;
        core::spline(y, x, u, c);
        FUZZ_CHECK(u.count() == (n < 2 ? 0 : core::kSamplesPerInterval * (n - 1)));
        FUZZ_CHECK(allFinite(u.values) && allFinite(u.derivs));
        for (std::size_t i = 1; i < n; ++i)
            FUZZ_CHECK(u.values[core::kSamplesPerInterval * i - 1] == y[i]);
    }

    const core::SplineResult s = core::spline(y);
    FUZZ_CHECK(s.count() == (n < 2 ? 0 : core::kSamplesPerInterval * (n - 1)));
    FUZZ_CHECK(s.derivs.size() == s.count());
    FUZZ_CHECK(allFinite(s.values));
    FUZZ_CHECK(allFinite(s.derivs));
    FUZZ_CHECK(std::isfinite(s.valuesMax) && std::isfinite(s.derivsMax));
    if (n >= 2) {
        // Sample 50 of interval i lies on knot i.
        double scale = 0;
        for (double v : y)
            scale = std::max(scale, std::fabs(v));
        for (std::size_t i = 1; i < n; ++i) {
            const double at = s.values[core::kSamplesPerInterval * i - 1];
            FUZZ_CHECK(std::fabs(at / 2 - y[i] / 2) <= 0.5e-9 * scale);  // halves: no overflow
        }
    }
    return 0;
}
