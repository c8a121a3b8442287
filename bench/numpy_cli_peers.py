#!/usr/bin/python3
# The peers of bench_core_cli, doing end to end what `quorvex smooth` does on
# the same text data file (a header line, one value per line): read the
# column, fit or interpolate, print "index<TAB>value<TAB>derivative" lines
# with 17 significant digits.
#   numpy_cli_peers.py lsm FILE DEGREE    numpy's least-squares polynomial
#                                         (Polynomial.fit, on a scaled abscissa)
#   numpy_cli_peers.py spline FILE        scipy's natural cubic spline, 50
#                                         samples per interval
# The lines go to standard output.
import sys

import numpy as np


def write(values, derivs):
    out = sys.stdout
    for i, (v, d) in enumerate(zip(values.tolist(), derivs.tolist())):
        out.write("%d\t%.17g\t%.17g\n" % (i, v, d))


def main():
    what, path = sys.argv[1], sys.argv[2]
    y = np.loadtxt(path, skiprows=1, dtype=float)
    x = np.arange(len(y), dtype=float)
    if what == "lsm":
        p = np.polynomial.Polynomial.fit(x, y, int(sys.argv[3]))
        write(p(x), p.deriv()(x))
    else:
        from scipy.interpolate import CubicSpline
        s = CubicSpline(x, y, bc_type="natural")
        t = np.concatenate([np.linspace(k, k + 1, 50, endpoint=False) for k in range(len(y) - 1)] + [x[-1:]])
        write(s(t), s(t, 1))


main()
