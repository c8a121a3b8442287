// Choosing the delay of a delay embedding, and the sections of a portrait.
//
// A delay embedding draws x(t) against x(t + tau) (and x(t + 2 tau)); a
// delay is good when the coordinates are as independent as they can be
// while still being near in time. Two criteria say where that is, and they
// often disagree: the first minimum of the mutual information of x(t) and
// x(t + tau) (nonlinear dependence), and the first zero of the
// autocorrelation (linear dependence only). The false-nearest-neighbour
// fraction then says how many delay coordinates unfold the motion: the
// share of nearest neighbours in m dimensions that fly apart when the
// (m + 1)th coordinate is added.
//
// The sections: the crossings of a level in a direction with interpolated
// times, the successive maxima (for the return map M_k -> M_k+1), and the
// values at the multiples of a period (stroboscopic sampling).
//
// Plain arithmetic on spans of values; times are in seconds, indexes are
// sample indexes (fractional where a point lies between samples).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace core {

// The mutual information I(tau) of x(t) and x(t + tau), tau = 0..maxTau,
// in bits, from a joint histogram of `bins` x `bins` equal cells over the
// range of x. values[tau]; fewer than two samples left at a delay give 0.
struct MutualInformation {
    int bins = 0;
    std::vector<double> values;
};
// The bin count used when none is asked for: 16, fewer for short series (at
// least about 5 samples per bin along one axis, at least 4 bins).
int defaultMutualInformationBins(std::size_t samples);
// Throws std::invalid_argument for bins < 2 or maxTau < 0.
MutualInformation mutualInformation(std::span<const double> x, int maxTau, int bins = 0);

// The autocorrelation r(tau) = sum (x_i - m)(x_i+tau - m) / sum (x_i - m)^2,
// tau = 0..maxTau (r(0) = 1; a constant series gives all zeros).
std::vector<double> autocorrelation(std::span<const double> x, int maxTau);

// The first local minimum of a curve at tau >= 1: the first tau with
// c[tau] < c[tau - 1] and c[tau] <= c[tau + 1]; none when the curve only
// falls or rises within its length.
std::optional<int> firstMinimum(std::span<const double> curve);
// The first delay tau >= 1 where the curve reaches zero from above: of the
// two delays around its first sign change (c[tau - 1] > 0 >= c[tau]), the one
// whose value is nearer zero; none when it stays positive.
std::optional<int> firstZero(std::span<const double> curve);

// The default delay range asked of the criteria: a quarter of the series, at
// most 500 samples.
int defaultMaxTau(std::size_t samples);

// False nearest neighbours (Kennel, Brown and Abarbanel) of the delay vectors
// (x_i, x_i+tau, ..., x_i+(m-1)tau) for m = 1..maxDimension: a neighbour is
// false when the next coordinate moves it more than rtol times its distance,
// or puts it more than atol standard deviations away. Neighbours are found
// with a k-d tree; those within `theiler` samples of the point in time are
// left out (they are near because they follow each other, not because the
// motion returns). The same points (those that have an (m + 1)th coordinate
// at the largest m) are counted at every m. fractions[m - 1].
struct FalseNeighbourOptions {
    int maxDimension = 10;
    double rtol = 15;
    double atol = 2;
    int theiler = -1;  // -1: the delay itself
};
std::vector<double> falseNearestNeighbours(std::span<const double> x, int tau,
                                           const FalseNeighbourOptions& options = {});

// Direction of a level crossing.
enum class CrossingDirection { Up, Down, Both };

// A crossing of a level between samples index and index + 1, at the
// fractional index `at` (index <= at <= index + 1) and its time.
struct Crossing {
    std::size_t index = 0;
    double at = 0;
    double time = 0;
    bool up = true;
};
// The crossings of `level` by x: up where x goes from below the level to at or
// above it, down the other way. The place between the two samples is found on
// the cubic through the four samples around them (the straight line at the
// ends of the series and next to a skipped row), so a
// smooth signal's crossings are found far finer than its sample step. times:
// one per value, increasing; rows with a NaN value or time are skipped.
std::vector<Crossing> levelCrossings(std::span<const double> times, std::span<const double> x, double level,
                                     CrossingDirection direction);

// A local maximum of x: the sample index, the fractional index and value of
// the parabola's top through it and its neighbours.
struct Extremum {
    std::size_t index = 0;
    double at = 0;
    double value = 0;
};
// Strict local maxima (a flat top counts once, at its first sample).
std::vector<Extremum> localMaxima(std::span<const double> x);
// The return map of successive maxima: (M_k, M_k+1) for k = 0..count - 2.
struct ReturnPoint {
    double current = 0;
    double next = 0;
};
std::vector<ReturnPoint> maximaReturnMap(std::span<const Extremum> maxima);

// The fractional indexes at times start + k period, k = 0, 1, ..., within
// [times.front(), times.back()] (times increasing). Throws
// std::invalid_argument for a period that is not positive and finite.
std::vector<double> stroboscopicIndexes(std::span<const double> times, double period, double start);

// x at a fractional index, linearly between its samples.
double valueAt(std::span<const double> x, double at);

}  // namespace core
