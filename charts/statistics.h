// The statistics of a span of values (count, minimum, maximum, mean, RMS),
// given one by one in constant memory: what the cursors of a time chart show
// of the samples between them.
#pragma once

#include <optional>
#include <span>

namespace readout {

struct Statistics {
    int count = 0;
    double min = 0, max = 0, mean = 0, rms = 0;
};
// The statistics of values given one by one, in constant memory. Sums are
// compensated (Neumaier), so the mean of a few exact values is exact.
class Accumulator {
public:
    void add(double v);
    // Nothing when no value was added.
    std::optional<Statistics> result() const;

private:
    struct Sum {
        double sum = 0, compensation = 0;
        void add(double v);
        double value() const { return sum + compensation; }
    };
    long long count_ = 0;
    double min_ = 0, max_ = 0;
    Sum sum_, squares_;
};
// The statistics of the values; nothing for none.
std::optional<Statistics> statistics(std::span<const double> values);

}  // namespace readout
