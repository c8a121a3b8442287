#include "core/compare.h"
#include "core/fftw_planner.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace core {

namespace {

// Neumaier's compensated sum.
struct Sum {
    double sum = 0, compensation = 0;
    void add(double v)
    {
        const double t = sum + v;
        compensation += std::abs(sum) >= std::abs(v) ? (sum - t) + v : (v - t) + sum;
        sum = t;
    }
    double value() const { return sum + compensation; }
};

void check(const TimedValues& v)
{
    if (v.values.size() < 2)
        throw CompareError{"a column of fewer than two values cannot be compared"};
    if (v.times.empty()) {
        if (!(v.rate > 0) || !std::isfinite(v.rate) || !std::isfinite(v.start))
            throw CompareError{"the rate of evenly spaced values must be above 0"};
        return;
    }
    if (v.times.size() != v.values.size())
        throw CompareError{"every value needs its time"};
    for (std::size_t i = 0; i < v.times.size(); ++i)
        if (!std::isfinite(v.times[i]) || (i > 0 && !(v.times[i] > v.times[i - 1])))
            throw CompareError{"the times of a column must increase"};
}

double meanStep(const TimedValues& v)
{
    return v.times.empty() ? 1.0 / v.rate : (v.last() - v.first()) / static_cast<double>(v.size() - 1);
}

// The values of v at first, first + h, ... up to its last time, less their mean.
std::vector<double> onGrid(const TimedValues& v, double h)
{
    std::vector<double> g;
    if (v.times.empty() && std::abs(h * v.rate - 1) < 1e-12) {
        g.assign(v.values.begin(), v.values.end());
    } else {
        const double span = v.last() - v.first();
        const auto n = static_cast<std::size_t>(std::floor(span / h * (1 + 1e-12))) + 1;
        g.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            g[i] = valueAt(v, std::min(v.first() + static_cast<double>(i) * h, v.last()));
    }
    Sum s;
    for (double x : g)
        s.add(x);
    const double mean = s.value() / static_cast<double>(g.size());
    for (double& x : g)
        x -= mean;
    return g;
}

// The smallest n' >= n whose only prime factors are 2, 3, 5 and 7 (FFTW's fast sizes).
std::size_t fastSize(std::size_t n)
{
    for (std::size_t m = std::max<std::size_t>(n, 1);; ++m) {
        std::size_t r = m;
        for (std::size_t p : {2, 3, 5, 7})
            while (r % p == 0)
                r /= p;
        if (r == 1)
            return m;
    }
}

std::vector<double> correlateByFft(std::span<const double> a, std::span<const double> b)
{
    const std::size_t na = a.size(), nb = b.size();
    const std::size_t L = fastSize(na + nb - 1);
    const std::size_t nc = L / 2 + 1;
    double* in = fftw_alloc_real(L);
    fftw_complex* fa = fftw_alloc_complex(nc);
    fftw_complex* fb = fftw_alloc_complex(nc);
    if (!in || !fa || !fb) {
        fftw_free(in);
        fftw_free(fa);
        fftw_free(fb);
        throw std::bad_alloc();
    }
    fftw_plan forwardA, forwardB, backward;
    {
        std::lock_guard<std::mutex> lock(core::fftwPlannerMutex());
        forwardA = fftw_plan_dft_r2c_1d(static_cast<int>(L), in, fa, FFTW_ESTIMATE);
        forwardB = fftw_plan_dft_r2c_1d(static_cast<int>(L), in, fb, FFTW_ESTIMATE);
        backward = fftw_plan_dft_c2r_1d(static_cast<int>(L), fa, in, FFTW_ESTIMATE);
    }
    std::fill(in, in + L, 0.0);
    std::copy(a.begin(), a.end(), in);
    fftw_execute(forwardA);
    std::fill(in, in + L, 0.0);
    std::copy(b.begin(), b.end(), in);
    fftw_execute(forwardB);
    // B times the conjugate of A: element k of the inverse is sum b[i + k] a[i].
    for (std::size_t k = 0; k < nc; ++k) {
        const double re = fb[k][0] * fa[k][0] + fb[k][1] * fa[k][1];
        const double im = fb[k][1] * fa[k][0] - fb[k][0] * fa[k][1];
        fa[k][0] = re;
        fa[k][1] = im;
    }
    fftw_execute(backward);
    std::vector<double> r(na + nb - 1);
    const double scale = 1.0 / static_cast<double>(L);
    for (std::size_t j = 0; j < r.size(); ++j) {
        const long long k = static_cast<long long>(j) - static_cast<long long>(na - 1);
        r[j] = in[k >= 0 ? static_cast<std::size_t>(k) : L - static_cast<std::size_t>(-k)] * scale;
    }
    {
        std::lock_guard<std::mutex> lock(core::fftwPlannerMutex());
        fftw_destroy_plan(forwardA);
        fftw_destroy_plan(forwardB);
        fftw_destroy_plan(backward);
    }
    fftw_free(in);
    fftw_free(fa);
    fftw_free(fb);
    return r;
}

std::vector<double> correlateDirectly(std::span<const double> a, std::span<const double> b)
{
    const long long na = static_cast<long long>(a.size()), nb = static_cast<long long>(b.size());
    std::vector<double> r(static_cast<std::size_t>(na + nb - 1));
    for (long long k = -(na - 1); k <= nb - 1; ++k) {
        double s = 0;
        for (long long i = std::max(0LL, -k); i < std::min(na, nb - k); ++i)
            s += b[static_cast<std::size_t>(i + k)] * a[static_cast<std::size_t>(i)];
        r[static_cast<std::size_t>(k + na - 1)] = s;
    }
    return r;
}

// Pearson's correlation of a[i] and b[i + k] over their overlap.
double pearson(std::span<const double> a, std::span<const double> b, long long k)
{
    const long long na = static_cast<long long>(a.size()), nb = static_cast<long long>(b.size());
    const long long lo = std::max(0LL, -k), hi = std::min(na, nb - k);
    if (hi - lo < 2)
        return 0;
    Sum sa, sb;
    for (long long i = lo; i < hi; ++i) {
        sa.add(a[static_cast<std::size_t>(i)]);
        sb.add(b[static_cast<std::size_t>(i + k)]);
    }
    const double n = static_cast<double>(hi - lo);
    const double ma = sa.value() / n, mb = sb.value() / n;
    Sum sab, saa, sbb;
    for (long long i = lo; i < hi; ++i) {
        const double x = a[static_cast<std::size_t>(i)] - ma, y = b[static_cast<std::size_t>(i + k)] - mb;
        sab.add(x * y);
        saa.add(x * x);
        sbb.add(y * y);
    }
    const double d = std::sqrt(saa.value() * sbb.value());
    return d > 0 ? sab.value() / d : 0;
}

}  // namespace

double valueAt(const TimedValues& b, double t)
{
    const std::size_t n = b.size();
    if (b.times.empty()) {
        const double pos = (t - b.start) * b.rate;
        if (pos <= 0)
            return b.values[0];
        const auto i = static_cast<std::size_t>(pos);
        if (i >= n - 1)
            return b.values[n - 1];
        const double f = pos - static_cast<double>(i);
        return b.values[i] + f * (b.values[i + 1] - b.values[i]);
    }
    if (t <= b.times[0])
        return b.values[0];
    if (t >= b.times[n - 1])
        return b.values[n - 1];
    const auto hi = static_cast<std::size_t>(std::upper_bound(b.times.begin(), b.times.end(), t) - b.times.begin());
    const std::size_t lo = hi - 1;
    const double f = (t - b.times[lo]) / (b.times[hi] - b.times[lo]);
    return b.values[lo] + f * (b.values[hi] - b.values[lo]);
}

std::vector<double> crossCorrelation(std::span<const double> a, std::span<const double> b, bool byFft)
{
    if (a.empty() || b.empty())
        return {};
    return byFft ? correlateByFft(a, b) : correlateDirectly(a, b);
}

Alignment findOffset(const TimedValues& a, const TimedValues& b, double maxOffset)
{
    check(a);
    check(b);
    const double h = std::min(meanStep(a), meanStep(b));
    const std::vector<double> ga = onGrid(a, h), gb = onGrid(b, h);
    const long long na = static_cast<long long>(ga.size()), nb = static_cast<long long>(gb.size());
    // Direct sums cost na x nb; FFTW is the faster from some hundred values a
    // column (bench_compare: 2,000 x 2,000 values 0.09 ms against 1.8 ms).
    const bool byFft = static_cast<double>(na) * static_cast<double>(nb) > 1.0e5;
    const std::vector<double> r = crossCorrelation(ga, gb, byFft);

    const double origin = b.first() - a.first();
    const long long minOverlap = (std::min(na, nb) + 1) / 2;
    long long best = 0;
    bool found = false;
    for (long long k = -(na - 1); k <= nb - 1; ++k) {
        const long long overlap = std::min(na, nb - k) - std::max(0LL, -k);
        if (overlap < std::max(2LL, minOverlap))
            continue;
        if (maxOffset > 0 && std::abs(origin + static_cast<double>(k) * h) > maxOffset)
            continue;
        if (!found || r[static_cast<std::size_t>(k + na - 1)] > r[static_cast<std::size_t>(best + na - 1)]) {
            best = k;
            found = true;
        }
    }
    if (!found)
        throw CompareError{"the columns do not overlap at any offset allowed"};

    // The sums lean towards the middle lag, where more values overlap (a
    // slow signal's peak moves by steps): the correlation coefficient's own
    // peak is the nearest one uphill from theirs.
    const long long lo = -(na - 1), hi = nb - 1;
    auto allowed = [&](long long k) {
        const long long overlap = std::min(na, nb - k) - std::max(0LL, -k);
        return k >= lo && k <= hi && overlap >= std::max(2LL, minOverlap) &&
               !(maxOffset > 0 && std::abs(origin + static_cast<double>(k) * h) > maxOffset);
    };
    double mid = pearson(ga, gb, best);
    for (int direction : {1, -1})
        while (allowed(best + direction)) {
            const double next = pearson(ga, gb, best + direction);
            if (!(next > mid))
                break;
            best += direction;
            mid = next;
        }

    // A periodic signal matches itself a period on. Where the overlap is
    // whole at many offsets (columns of unequal lengths) the sums of those
    // peaks are equal but for noise and rounding: of the peaks of the
    // coefficient within three of its standard errors ((1 - r^2) / sqrt(N))
    // of this one, the one nearest no offset is taken. The coefficient at
    // every offset comes from the sums and running sums over the overlap.
    {
        std::vector<double> pa(std::size_t(na) + 1, 0.0), paa(std::size_t(na) + 1, 0.0);
        std::vector<double> pb(std::size_t(nb) + 1, 0.0), pbb(std::size_t(nb) + 1, 0.0);
        for (std::size_t i = 0; i < std::size_t(na); ++i) {
            pa[i + 1] = pa[i] + ga[i];
            paa[i + 1] = paa[i] + ga[i] * ga[i];
        }
        for (std::size_t i = 0; i < std::size_t(nb); ++i) {
            pb[i + 1] = pb[i] + gb[i];
            pbb[i + 1] = pbb[i] + gb[i] * gb[i];
        }
        auto coefficient = [&](long long k) {
            const long long from = std::max(0LL, -k), to = std::min(na, nb - k);
            const double n = static_cast<double>(to - from);
            const auto f = std::size_t(from), t = std::size_t(to), fk = std::size_t(from + k), tk = std::size_t(to + k);
            const double sa = pa[t] - pa[f], sb = pb[tk] - pb[fk];
            const double va = paa[t] - paa[f] - sa * sa / n, vb = pbb[tk] - pbb[fk] - sb * sb / n;
            const double c = r[std::size_t(k + na - 1)] - sa * sb / n;
            return va > 0 && vb > 0 ? c / std::sqrt(va * vb) : 0.0;
        };
        const long long bestOverlap = std::min(na, nb - best) - std::max(0LL, -best);
        const double floor = mid - 3 * std::max(0.0, 1 - mid * mid) / std::sqrt(static_cast<double>(bestOverlap)) - 1e-9;
        long long nearest = best;
        double previous = -HUGE_VAL, here = allowed(lo) ? coefficient(lo) : -HUGE_VAL;
        for (long long k = lo; k <= hi; ++k) {
            const double next = k + 1 <= hi && allowed(k + 1) ? coefficient(k + 1) : -HUGE_VAL;
            if (allowed(k) && here >= floor && here >= previous && here >= next &&
                std::abs(origin + static_cast<double>(k) * h) < std::abs(origin + static_cast<double>(nearest) * h))
                nearest = k;
            previous = here;
            here = next;
        }
        if (nearest != best) {
            best = nearest;
            mid = pearson(ga, gb, best);
            for (int direction : {1, -1})
                while (allowed(best + direction)) {
                    const double next = pearson(ga, gb, best + direction);
                    if (!(next > mid))
                        break;
                    best += direction;
                    mid = next;
                }
        }
    }

    // Below a step: a parabola through the coefficients at the peak and its
    // neighbours, kept where it says more than its own noise: the standard
    // error of a delay found by correlation is about sqrt((1 - r^2) / (r N
    // (-r''))) steps (r the coefficient, r'' its curvature per step^2, N the
    // values overlapping). Within two of them a column on the other's samples
    // keeps the whole step, so that it is compared sample by sample and not
    // through values interpolated between its noisy neighbours.
    double fraction = 0, uncertainty = 0;
    const long long overlap = std::min(na, nb - best) - std::max(0LL, -best);
    if (best - 1 >= lo && best + 1 <= hi) {
        const double left = pearson(ga, gb, best - 1), right = pearson(ga, gb, best + 1);
        const double curvature = left - 2 * mid + right;
        if (curvature < 0) {
            fraction = std::clamp(0.5 * (left - right) / curvature, -0.5, 0.5);
            if (mid > 0)
                uncertainty = std::sqrt(std::max(0.0, 1 - mid * mid) /
                                        (mid * static_cast<double>(overlap) * -curvature));
        }
    }
    const bool onSamples = a.times.empty() && b.times.empty() && std::abs(h * a.rate - 1) < 1e-12 &&
                           std::abs(h * b.rate - 1) < 1e-12 &&
                           std::abs(origin / h - std::round(origin / h)) < 1e-9;
    if (onSamples && std::abs(fraction) < 3 * uncertainty)
        fraction = 0;
    Alignment result;
    result.offset = origin + (static_cast<double>(best) + fraction) * h;
    if (maxOffset > 0)
        result.offset = std::clamp(result.offset, -maxOffset, maxOffset);
    result.confidence = mid;
    result.step = h;
    result.uncertainty = uncertainty * h;
    result.overlap = static_cast<std::size_t>(overlap);
    return result;
}

Difference difference(const TimedValues& a, const TimedValues& b, double offsetB)
{
    check(a);
    check(b);
    Difference d;
    const double lo = b.first() - offsetB, hi = b.last() - offsetB;
    d.times.reserve(a.size());
    d.values.reserve(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double t = a.timeAt(i);
        if (t < lo || t > hi)
            continue;
        d.times.push_back(t);
        d.values.push_back(a.values[i] - valueAt(b, t + offsetB));
    }
    return d;
}

SpanStatistics statisticsBetween(const TimedValues& v, double t0, double t1)
{
    if (t1 < t0)
        std::swap(t0, t1);
    SpanStatistics s;
    Sum sum, squares;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = v.timeAt(i);
        if (t < t0 || t > t1)
            continue;
        const double x = v.values[i];
        if (s.count == 0) {
            s.min = s.max = x;
        } else {
            s.min = std::min(s.min, x);
            s.max = std::max(s.max, x);
        }
        ++s.count;
        sum.add(x);
        squares.add(x * x);
    }
    if (s.count == 0)
        return s;
    const double n = static_cast<double>(s.count);
    s.mean = sum.value() / n;
    s.rms = std::sqrt(squares.value() / n);
    Sum deviations;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = v.timeAt(i);
        if (t >= t0 && t <= t1)
            deviations.add((v.values[i] - s.mean) * (v.values[i] - s.mean));
    }
    s.deviation = std::sqrt(deviations.value() / n);
    return s;
}

}  // namespace core
