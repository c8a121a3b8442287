#!/usr/bin/python3
# The peer of bench_render: matplotlib plots the same column to the same size.
#   matplotlib_render.py COLUMN.txt OUT_FOLDER
# COLUMN.txt: a header line, then one value per line (the file the benchmark
# renders). Prints "name seconds" lines, the best of three runs each:
#   load   reading the text file into an array
#   png    plot + savefig to a 1600 x 1000 PNG (16 x 10 inches at 100 dpi)
#   svg    the same to SVG
#   total  load + plot + PNG, as one command does it
# and "svg_bytes N", the size of the SVG written.
import os
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402


def best(f, runs=3):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return min(times)


def load(path):
    with open(path, "rb") as f:
        f.readline()
        return np.array(f.read().split(), dtype=float)


def plot(y, out):
    fig = plt.figure(figsize=(16, 10), dpi=100)
    plt.plot(y, linewidth=1, color="red")
    fig.savefig(out, dpi=100)
    plt.close(fig)


def main():
    path, folder = sys.argv[1], sys.argv[2]
    y = load(path)
    png = os.path.join(folder, "peer.png")
    svg = os.path.join(folder, "peer.svg")
    print("load %.6f" % best(lambda: load(path)))
    print("png %.6f" % best(lambda: plot(y, png)))
    print("svg %.6f" % best(lambda: plot(y, svg)))
    print("total %.6f" % best(lambda: plot(load(path), png)))
    print("svg_bytes %d" % os.path.getsize(svg))


if __name__ == "__main__":
    main()
