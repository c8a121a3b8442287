#!/usr/bin/python3
# The peers of bench_smoothers, timed on the same column: SciPy's smoothing
# spline (at a fixed lambda and with its own GCV) and Savitzky-Golay filter
# (value and first derivative, mode 'interp').
#   scipy_smoothers.py COLUMN LAMBDA WINDOW ORDER fixed|gcv|savgol...
# COLUMN holds the values as raw little-endian doubles. Prints one line per
# measurement asked for, "name seconds", the best of a few runs (one for GCV,
# which takes seconds from ten thousand values on).
import sys
import time

import numpy as np
from scipy.interpolate import make_smoothing_spline
from scipy.signal import savgol_filter


def best(f, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    y = np.fromfile(sys.argv[1], dtype="<f8")
    lam, window, order = float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    x = np.arange(len(y), dtype=float)

    def fixed():
        s = make_smoothing_spline(x, y, lam=lam)
        s(x), s(x, 1)

    def gcv():
        s = make_smoothing_spline(x, y)
        s(x), s(x, 1)

    def savgol():
        savgol_filter(y, window, order, deriv=0, mode="interp")
        savgol_filter(y, window, order, deriv=1, mode="interp")

    runs = {"fixed": (fixed, 3), "gcv": (gcv, 1), "savgol": (savgol, 5)}
    for what in sys.argv[5:]:
        f, count = runs[what]
        print("%s %.6f" % (what, best(f, count)), flush=True)

if __name__ == "__main__":
    main()
