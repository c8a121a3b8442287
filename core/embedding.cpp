#include "core/embedding.h"

#include "core/parallel.h"

#include <nanoflann.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace core {

int defaultMutualInformationBins(std::size_t samples)
{
    const int bySamples = static_cast<int>(std::floor(std::sqrt(static_cast<double>(samples) / 5.0)));
    return std::clamp(bySamples, 4, 16);
}

int defaultMaxTau(std::size_t samples)
{
    return static_cast<int>(std::min<std::size_t>(500, samples / 4));
}

MutualInformation mutualInformation(std::span<const double> x, int maxTau, int bins)
{
    if (maxTau < 0)
        throw std::invalid_argument("the largest delay must not be negative");
    if (bins == 0)
        bins = defaultMutualInformationBins(x.size());
    if (bins < 2)
        throw std::invalid_argument("the mutual information needs at least 2 bins");
    MutualInformation result;
    result.bins = bins;
    result.values.assign(static_cast<std::size_t>(maxTau) + 1, 0.0);
    const std::size_t n = x.size();
    if (n < 2)
        return result;

    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (double v : x)
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    // The bin of each sample; -1 for a value that is not finite (left out of
    // every pair it is in).
    std::vector<int> bin(n, -1);
    const double width = hi > lo ? (hi - lo) / bins : 1.0;
    for (std::size_t i = 0; i < n; ++i)
        if (std::isfinite(x[i]))
            bin[i] = std::min(bins - 1, static_cast<int>((x[i] - lo) / width));

    const std::size_t cells = static_cast<std::size_t>(bins) * static_cast<std::size_t>(bins);
    forEachPiece(result.values.size(), [&](std::size_t tau) {
        if (tau >= n - 1)
            return;
        std::vector<std::size_t> joint(cells, 0), first(static_cast<std::size_t>(bins), 0),
            second(static_cast<std::size_t>(bins), 0);
        std::size_t pairs = 0;
        for (std::size_t i = 0; i + tau < n; ++i) {
            const int a = bin[i], b = bin[i + tau];
            if (a < 0 || b < 0)
                continue;
            ++joint[static_cast<std::size_t>(a) * bins + b];
            ++first[static_cast<std::size_t>(a)];
            ++second[static_cast<std::size_t>(b)];
            ++pairs;
        }
        if (pairs < 2)
            return;
        const double total = static_cast<double>(pairs);
        double info = 0;
        for (int a = 0; a < bins; ++a)
            for (int b = 0; b < bins; ++b) {
                const std::size_t c = joint[static_cast<std::size_t>(a) * bins + b];
                if (c == 0)
                    continue;
                const double pab = c / total;
                info += pab * std::log2(pab * total * total /
                                        (static_cast<double>(first[static_cast<std::size_t>(a)]) *
                                         static_cast<double>(second[static_cast<std::size_t>(b)])));
            }
        result.values[tau] = std::max(0.0, info);
    });
    return result;
}

std::vector<double> autocorrelation(std::span<const double> x, int maxTau)
{
    if (maxTau < 0)
        throw std::invalid_argument("the largest delay must not be negative");
    std::vector<double> r(static_cast<std::size_t>(maxTau) + 1, 0.0);
    const std::size_t n = x.size();
    if (n == 0)
        return r;
    const double mean = std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(n);
    std::vector<double> d(n);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = x[i] - mean;
    double energy = 0;
    for (double v : d)
        energy += v * v;
    if (!(energy > 0) || !std::isfinite(energy))
        return r;
    forEachPiece(r.size(), [&](std::size_t tau) {
        if (tau >= n)
            return;
        double s = 0;
        for (std::size_t i = 0; i + tau < n; ++i)
            s += d[i] * d[i + tau];
        r[tau] = s / energy;
    });
    return r;
}

std::optional<int> firstMinimum(std::span<const double> curve)
{
    for (std::size_t t = 1; t + 1 < curve.size(); ++t)
        if (curve[t] < curve[t - 1] && curve[t] <= curve[t + 1])
            return static_cast<int>(t);
    return std::nullopt;
}

std::optional<int> firstZero(std::span<const double> curve)
{
    for (std::size_t t = 1; t < curve.size(); ++t)
        if (curve[t - 1] > 0 && curve[t] <= 0)
            return static_cast<int>(std::abs(curve[t]) < std::abs(curve[t - 1]) ? t : t - 1);
    return std::nullopt;
}

namespace {

// The delay vectors of a series as nanoflann's data source: point i has the
// coordinates x[i + d tau], d = 0..dimension - 1; nothing is copied.
struct DelayVectors {
    std::span<const double> x;
    std::size_t tau = 1;
    std::size_t dimension = 1;
    std::size_t count = 0;

    std::size_t kdtree_get_point_count() const { return count; }
    double kdtree_get_pt(std::size_t i, std::size_t d) const { return x[i + d * tau]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const
    {
        return false;
    }
};

// The nearest point outside a time window around the query (squared
// distances, as nanoflann's L2 metric gives them).
class NearestOutsideWindow {
public:
    using DistanceType = double;
    using IndexType = std::size_t;
    using CountType = std::size_t;

    NearestOutsideWindow(std::size_t self, std::size_t window) : self_(self), window_(window) {}
    std::size_t size() const { return found_ ? 1 : 0; }
    bool full() const { return found_; }
    bool addPoint(double distance, std::size_t index)
    {
        const std::size_t apart = index > self_ ? index - self_ : self_ - index;
        if (apart > window_ && (!found_ || distance < best_)) {
            best_ = distance;
            index_ = index;
            found_ = true;
        }
        return true;
    }
    double worstDist() const { return found_ ? best_ : std::numeric_limits<double>::max(); }
    std::size_t index() const { return index_; }
    double distance() const { return best_; }

private:
    std::size_t self_, window_;
    bool found_ = false;
    double best_ = std::numeric_limits<double>::max();
    std::size_t index_ = 0;
};

using DelayTree =
    nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, DelayVectors>, DelayVectors, -1,
                                        std::size_t>;

}  // namespace

std::vector<double> falseNearestNeighbours(std::span<const double> x, int tau,
                                           const FalseNeighbourOptions& options)
{
    if (tau < 1)
        throw std::invalid_argument("the delay must be at least 1 sample");
    if (options.maxDimension < 1)
        throw std::invalid_argument("the largest dimension must be at least 1");
    const std::size_t maxDim = static_cast<std::size_t>(options.maxDimension);
    std::vector<double> fractions(maxDim, 0.0);
    const std::size_t n = x.size();
    const std::size_t step = static_cast<std::size_t>(tau);
    // Every point counted needs its (maxDim + 1)th coordinate.
    if (n <= maxDim * step + 1)
        return fractions;
    const std::size_t count = n - maxDim * step;
    const std::size_t window = options.theiler < 0 ? step : static_cast<std::size_t>(options.theiler);

    double mean = 0;
    for (double v : x)
        mean += v;
    mean /= static_cast<double>(n);
    double var = 0;
    for (double v : x)
        var += (v - mean) * (v - mean);
    const double spread = std::sqrt(var / static_cast<double>(n));

    for (std::size_t m = 1; m <= maxDim; ++m) {
        DelayVectors points{x, step, m, count};
        DelayTree tree(static_cast<int>(m), points, nanoflann::KDTreeSingleIndexAdaptorParams(16));
        tree.buildIndex();
        const std::size_t pieces = std::min<std::size_t>(count, 64);
        std::vector<std::size_t> falseIn(pieces, 0), countedIn(pieces, 0);
        forEachPiece(pieces, [&](std::size_t p) {
            std::vector<double> query(m);
            const std::size_t from = count * p / pieces, to = count * (p + 1) / pieces;
            for (std::size_t i = from; i < to; ++i) {
                for (std::size_t d = 0; d < m; ++d)
                    query[d] = x[i + d * step];
                NearestOutsideWindow nearest(i, window);
                tree.findNeighbors(nearest, query.data(), nanoflann::SearchParams());
                if (!nearest.full())
                    continue;
                const double r2 = nearest.distance();
                if (!(r2 > 0))
                    continue;  // the same point again: no direction to fly apart in
                const std::size_t j = nearest.index();
                const double extra = std::abs(x[i + m * step] - x[j + m * step]);
                const double r = std::sqrt(r2);
                const bool isFalse = extra / r > options.rtol ||
                                     (spread > 0 && std::sqrt(r2 + extra * extra) / spread > options.atol);
                ++countedIn[p];
                if (isFalse)
                    ++falseIn[p];
            }
        });
        const std::size_t counted = std::accumulate(countedIn.begin(), countedIn.end(), std::size_t{0});
        const std::size_t found = std::accumulate(falseIn.begin(), falseIn.end(), std::size_t{0});
        fractions[m - 1] = counted ? static_cast<double>(found) / static_cast<double>(counted) : 0.0;
    }
    return fractions;
}

namespace {

// A root in [0, 1] of the cubic through (k, y_k), k = -1..2, by bisection
// (p(0) = y_0 and p(1) = y_1 lie on either side of zero, or y_1 is zero);
// nothing when they do not.
std::optional<double> cubicRoot(double ym, double y0, double y1, double y2)
{
    // Lagrange form on the nodes -1, 0, 1, 2.
    auto p = [&](double s) {
        return ym * (-s * (s - 1) * (s - 2) / 6) + y0 * ((s + 1) * (s - 1) * (s - 2) / 2) +
               y1 * (-(s + 1) * s * (s - 2) / 2) + y2 * ((s + 1) * s * (s - 1) / 6);
    };
    double a = 0, b = 1;
    double fa = y0, fb = y1;
    if ((fa < 0) == (fb < 0) && fb != 0)
        return std::nullopt;
    for (int k = 0; k < 60; ++k) {
        const double mid = 0.5 * (a + b);
        const double fm = p(mid);
        if ((fm < 0) == (fa < 0) && fm != 0) {
            a = mid;
            fa = fm;
        } else {
            b = mid;
            fb = fm;
        }
    }
    return 0.5 * (a + b);
}

}  // namespace

std::vector<Crossing> levelCrossings(std::span<const double> times, std::span<const double> x, double level,
                                     CrossingDirection direction)
{
    std::vector<Crossing> out;
    const std::size_t n = std::min(times.size(), x.size());
    auto usable = [&](std::size_t i) { return std::isfinite(x[i]) && std::isfinite(times[i]); };
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!usable(i) || !usable(i + 1))
            continue;
        const double a = x[i] - level, b = x[i + 1] - level;
        const bool up = a < 0 && b >= 0;
        const bool down = a >= 0 && b < 0;
        if (!(up || down))
            continue;
        if ((up && direction == CrossingDirection::Down) || (down && direction == CrossingDirection::Up))
            continue;
        double s = b == a ? 0 : -a / (b - a);  // the straight line
        if (i >= 1 && i + 2 < n && usable(i - 1) && usable(i + 2)) {
            if (auto root = cubicRoot(x[i - 1] - level, a, b, x[i + 2] - level))
                s = *root;
        }
        s = std::clamp(s, 0.0, 1.0);
        Crossing c;
        c.index = i;
        c.at = static_cast<double>(i) + s;
        c.time = times[i] + s * (times[i + 1] - times[i]);
        c.up = up;
        out.push_back(c);
    }
    return out;
}

std::vector<Extremum> localMaxima(std::span<const double> x)
{
    std::vector<Extremum> out;
    const std::size_t n = x.size();
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!(x[i] > x[i - 1]))
            continue;
        // A flat top: the first sample of it, when what follows the plateau falls.
        std::size_t j = i;
        while (j + 1 < n && x[j + 1] == x[i])
            ++j;
        if (j + 1 >= n || !(x[j + 1] < x[i]))
            continue;
        Extremum e;
        e.index = i;
        e.at = static_cast<double>(i);
        e.value = x[i];
        if (j == i) {
            // The top of the parabola through the three samples.
            const double ym = x[i - 1], y0 = x[i], yp = x[i + 1];
            const double denom = ym - 2 * y0 + yp;
            if (denom < 0) {
                const double s = 0.5 * (ym - yp) / denom;
                e.at = static_cast<double>(i) + s;
                e.value = y0 - 0.25 * (ym - yp) * s;
            }
        }
        out.push_back(e);
        i = j;
    }
    return out;
}

std::vector<ReturnPoint> maximaReturnMap(std::span<const Extremum> maxima)
{
    std::vector<ReturnPoint> out;
    for (std::size_t k = 0; k + 1 < maxima.size(); ++k)
        out.push_back({maxima[k].value, maxima[k + 1].value});
    return out;
}

std::vector<double> stroboscopicIndexes(std::span<const double> times, double period, double start)
{
    if (!(period > 0) || !std::isfinite(period))
        throw std::invalid_argument("the period must be positive");
    std::vector<double> out;
    if (times.empty() || !std::isfinite(start))
        return out;
    const double first = times.front(), last = times.back();
    // The first multiple at or after the first time.
    double k = std::ceil((first - start) / period);
    std::size_t i = 0;
    for (;; k += 1) {
        const double t = start + k * period;
        if (t > last)
            break;
        while (i + 1 < times.size() && times[i + 1] < t)
            ++i;
        if (i + 1 >= times.size()) {
            if (t == times[i])
                out.push_back(static_cast<double>(i));
            break;
        }
        const double span = times[i + 1] - times[i];
        const double s = span > 0 ? std::clamp((t - times[i]) / span, 0.0, 1.0) : 0.0;
        out.push_back(static_cast<double>(i) + s);
    }
    return out;
}

double valueAt(std::span<const double> x, double at)
{
    if (x.empty())
        return std::numeric_limits<double>::quiet_NaN();
    if (at <= 0)
        return x.front();
    const std::size_t i = static_cast<std::size_t>(at);
    if (i + 1 >= x.size())
        return x.back();
    const double s = at - static_cast<double>(i);
    return x[i] + s * (x[i + 1] - x[i]);
}

}  // namespace core
