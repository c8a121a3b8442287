#include "charts/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace readout {

void Accumulator::Sum::add(double v)
{
    const double t = sum + v;
    if (std::fabs(sum) >= std::fabs(v))
        compensation += (sum - t) + v;
    else
        compensation += (v - t) + sum;
    sum = t;
}

void Accumulator::add(double v)
{
    if (count_ == 0) {
        min_ = max_ = v;
    } else {
        min_ = std::min(min_, v);
        max_ = std::max(max_, v);
    }
    ++count_;
    sum_.add(v);
    squares_.add(v * v);
}

std::optional<Statistics> Accumulator::result() const
{
    if (count_ == 0)
        return std::nullopt;
    Statistics s;
    s.count = static_cast<int>(std::min<long long>(count_, std::numeric_limits<int>::max()));
    s.min = min_;
    s.max = max_;
    const double n = static_cast<double>(count_);
    s.mean = sum_.value() / n;
    s.rms = std::sqrt(squares_.value() / n);
    return s;
}

std::optional<Statistics> statistics(std::span<const double> values)
{
    Accumulator a;
    for (double v : values)
        a.add(v);
    return a.result();
}

}  // namespace readout
