#include "core/abscissa.h"

#include <cmath>

namespace core {

void checkAbscissa(std::span<const double> x, std::size_t n)
{
    if (x.size() != n)
        throw BadSmoothingParameter("the column has " + std::to_string(n) + " values but " + std::to_string(x.size()) +
                                    " times");
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(x[i]))
            throw BadSmoothingParameter("the time of sample " + std::to_string(i + 1) + " is not a number");
        if (i > 0 && !(x[i] > x[i - 1]))
            throw BadSmoothingParameter("the time of sample " + std::to_string(i + 1) +
                                        " is not after the one before it");
    }
}

double meanStep(std::span<const double> x)
{
    if (x.size() < 2)
        return 1.0;
    return (x.back() - x.front()) / static_cast<double>(x.size() - 1);
}

}  // namespace core
