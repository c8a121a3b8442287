// The smoothing core on fuzzed columns: for finite values of any size, the
// least squares of every degree and the spline give finite values, derivatives
// and maxima, of the documented lengths, and the spline meets every knot.
#include "fuzz_support.h"

#include "core/lsm.h"
#include "core/spline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool allFinite(const TArray& a)
{
    return std::all_of(a.begin(), a.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int degree = data[0] % 12;  // 0 and 11 lie outside 1..10 and are held to it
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

    const core::LsmResult fit = core::mnk(y, degree);
    FUZZ_CHECK(fit.values.size() == n && fit.derivs.size() == n);
    FUZZ_CHECK(allFinite(fit.values));
    FUZZ_CHECK(allFinite(fit.derivs));
    FUZZ_CHECK(std::isfinite(fit.valuesMax) && std::isfinite(fit.derivsMax));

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
