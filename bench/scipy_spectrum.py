#!/usr/bin/python3
# The peers of bench_spectrum, timed on the same signal:
#   scipy_spectrum.py SIGNAL RATE fft|welch|fit...
# SIGNAL holds the samples as raw little-endian doubles. fft: numpy.fft.rfft
# of the Hann-windowed record scaled to amplitudes (what the amplitude
# spectrum computes); welch: scipy.signal.welch with 1,024-sample Hann
# segments, 50 % overlap, the mean removed from each (its defaults but the
# segment); fit: scipy.optimize.curve_fit of A e^(-s t) cos(2 pi f t + phi) + c
# (its own numerical Jacobian, as a user calls it) from the rfft's peak, the
# amplitude, decay and offset of a rough look (the start is no part of the
# time). Prints "name seconds" per measurement, the best of a few runs.
import sys
import time

import numpy as np
from scipy.optimize import curve_fit
from scipy.signal import welch


def best(f, runs):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    x = np.fromfile(sys.argv[1], dtype="<f8")
    rate = float(sys.argv[2])
    n = len(x)
    t = np.arange(n) / rate

    def fft():
        w = np.hanning(n + 1)[:-1]
        a = np.abs(np.fft.rfft((x - x.mean()) * w)) * 2 / w.sum()
        return a

    def spectrum_welch():
        return welch(x, fs=rate, window="hann", nperseg=1024, noverlap=512, detrend="constant")

    def model(t, a, s, f, phi, c):
        return a * np.exp(-s * t) * np.cos(2 * np.pi * f * t + phi) + c

    spectrum = np.abs(np.fft.rfft(x - x.mean()))
    f0 = np.argmax(spectrum[1:]) + 1
    p0 = [np.max(np.abs(x - x.mean())), 1.0 / (t[-1] / 4), f0 * rate / n, 0.0, x.mean()]

    def fit():
        return curve_fit(model, t, x, p0=p0)

    runs = {"fft": (fft, 3), "welch": (spectrum_welch, 3), "fit": (fit, 1)}
    for what in sys.argv[3:]:
        f, count = runs[what]
        print("%s %.6f" % (what, best(f, count)), flush=True)


if __name__ == "__main__":
    main()
