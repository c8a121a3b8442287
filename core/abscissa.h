// The abscissa of samples that are not evenly spaced (their times), as the
// smoothers take it: one finite value per sample, strictly increasing. The
// smoothers work on it in units of its mean step, s_k = (x_k - x_0) / h with
// h = (x_{n-1} - x_0) / (n - 1), so that an evenly spaced record has s_k = k
// (the index the evenly spaced functions use) and the smoothing spline's
// lambda means the same at any rate; derivatives are then taken per unit of x.
#pragma once

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>

namespace core {

// A smoothing parameter or a column the smoother cannot work with; what()
// says which and why, in words a user can act on.
class BadSmoothingParameter : public std::invalid_argument {
public:
    explicit BadSmoothingParameter(const std::string& message) : std::invalid_argument(message) {}
};

// Refuses with BadSmoothingParameter an abscissa of another length than n, or
// with a value that is not finite or not above the one before (naming the
// sample, counted from 1).
void checkAbscissa(std::span<const double> x, std::size_t n);

// The mean step (x_{n-1} - x_0) / (n - 1); 1 for fewer than two values.
double meanStep(std::span<const double> x);

}  // namespace core
