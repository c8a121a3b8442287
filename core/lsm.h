// Least-squares polynomial smoothing on the abscissa 0, 1, ..., n-1.
#pragma once

#include "qvx/qvx.h"

#include <span>

namespace core {

struct LsmResult {
    TArray values;        // the fitted polynomial at x = 0 .. n-1
    TArray derivs;        // its derivative per unit of index
    double valuesMax = 0; // Maxa(values, n)
    double derivsMax = 0; // Maxa(derivs, n)
};

// Fits the least-squares polynomial of degree m (1..10; other m are held to that
// range) to the values y on the abscissa 0 .. n-1. With n <= m the degree drops
// to n - 1, so the curve passes through every value; n = 1 gives the value
// itself and derivative 0; n = 0 gives empty arrays. The fit is computed in the
// discrete orthogonal polynomials of the scaled abscissa, around the column's
// mean, so it stays exact to about 1e-15 of the column's variation for any
// length, degree and offset. Any finite column gives finite results: near the
// largest double the column is fitted in units of a power of two, and a value
// or slope beyond the largest double is held at it.
LsmResult mnk(const TArray& y, int m);
// The same into r, reusing its arrays' storage: a caller that smooths again and
// again allocates only when a column grows.
void mnk(const TArray& y, int m, LsmResult& r);

// The same on the abscissa x (one strictly increasing finite value per value,
// see abscissa.h; BadSmoothingParameter otherwise): values at x_k and
// derivatives per unit of x. The fit is made in Legendre's polynomials of x
// scaled onto [-1, 1], whose normal equations stay nearly diagonal for samples
// spread over the span, solved with Eigen (and refined once when the samples
// crowd so that they are not).
void mnk(const TArray& y, std::span<const double> x, int m, LsmResult& r);

}  // namespace core
