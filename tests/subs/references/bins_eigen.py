#!/usr/bin/python3
"""Writes the reference tables of the bins, box and eigen tests from numpy and scipy.

Run it with Debian's python3-numpy and python3-scipy (scripts/install-deps
--checkers): ./bins_eigen.py writes box.tsv, eigen.tsv, ellipse.tsv and
histogram.tsv beside itself. The tables are committed; the tests need no Python.
Every row is whitespace-separated: its kind, then the fields its kind lists below.
"""
import os

import numpy as np
import scipy
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
RNG = np.random.default_rng(20261217)

# The box statistics' percentile definitions are numpy's quantile methods:
# 1 the weighted average at x(np), 2 the observation closest to np, 3 the
# empirical distribution function, 4 the weighted average at x((n+1)p), 5 the
# empirical distribution function averaged where np is whole.
METHODS = {1: "interpolated_inverted_cdf", 2: "closest_observation", 3: "inverted_cdf", 4: "weibull",
           5: "averaged_inverted_cdf"}


def header(out, fields):
    out.write("# Made by bins_eigen.py with numpy %s and scipy %s.\n" % (np.__version__, scipy.__version__))
    out.write("# %s\n" % fields)


def numbers(values):
    return " ".join(repr(float(v)) for v in values)


def box_table():
    with open(os.path.join(HERE, "box.tsv"), "w") as out:
        header(out, "quantile definition p n values... expected | moments n values... mean sd")
        for n in list(range(1, 13)) + [50, 101]:
            values = np.sort(np.round(RNG.normal(10, 3, n), 6))
            for p in [0.1, 0.25, 0.5, 0.75, 0.9]:
                for definition, method in METHODS.items():
                    # numpy's closest observation takes the even one at a tie
                    # (np - 1/2 whole); definition 2 rounds the tie up.
                    half = n * p - 0.5
                    if definition == 2 and abs(half - round(half)) < 1e-9:
                        continue
                    expected = np.quantile(values, p, method=method)
                    out.write("quantile %d %r %d %s %r\n" % (definition, p, n, numbers(values), float(expected)))
            if n >= 2:
                out.write("moments %d %s %r %r\n" % (n, numbers(values), float(np.mean(values)),
                                                     float(np.std(values, ddof=1))))


def packed(matrix):
    n = matrix.shape[0]
    return [matrix[i, j] for i in range(n) for j in range(i + 1)]


def eigen_table():
    with open(os.path.join(HERE, "eigen.tsv"), "w") as out:
        header(out, "eigen n packed lower triangle... eigenvalues largest first... vectors by column...")
        cases = [np.array([[2.0, 1.0], [1.0, 2.0]]), np.array([[4.0, -2.0], [-2.0, 1.0]]),
                 np.array([[1e-3, 5.0], [5.0, 1e3]])]
        for n in range(2, 9):
            for _ in range(3):
                a = RNG.normal(0, 1, (n, n))
                cases.append((a + a.T) / 2)
        # Well separated eigenvalues only: the vectors of close ones are not unique.
        for a in cases:
            w, v = np.linalg.eigh(a)
            order = np.argsort(-w)
            w, v = w[order], v[:, order]
            gaps = np.diff(-w)
            if len(gaps) and gaps.min() < 1e-3 * max(1.0, abs(w).max()):
                continue
            out.write("eigen %d %s %s %s\n" % (a.shape[0], numbers(packed(a)), numbers(w), numbers(v.T.ravel())))


def ellipse_table():
    with open(os.path.join(HERE, "ellipse.tsv"), "w") as out:
        header(out, "ellipse level prediction n xs... ys... mean_x mean_y first_axis second_axis slope")
        for n, level, prediction in [(3, 0.95, 0), (10, 0.95, 0), (10, 0.9, 1), (200, 0.99, 0), (57, 0.5, 1)]:
            x = RNG.normal(2, 1.5, n)
            y = 0.7 * x + RNG.normal(-1, 0.8, n)
            c = np.cov(np.vstack([x, y]), bias=True)  # divisor n
            w, v = np.linalg.eigh(c)
            f = stats.f.ppf(level, 2, n - 2)
            factor = f * 2 / (n - 2) * ((n + 1) if prediction else 1)
            first, second = np.sqrt(factor * w[1]), np.sqrt(factor * max(w[0], 0))
            slope = v[1, 1] / v[0, 1]
            out.write("ellipse %r %d %d %s %s %r %r %r %r %r\n" % (
                level, prediction, n, numbers(x), numbers(y), float(x.mean()), float(y.mean()), float(first),
                float(second), float(slope)))


def histogram_table():
    with open(os.path.join(HERE, "histogram.tsv"), "w") as out:
        header(out, "histogram lower width bins n values... counts...")
        for lower, width, bins, n in [(0.0, 1.0, 10, 1000), (-3.5, 0.25, 28, 5000), (100.0, 7.0, 6, 300)]:
            values = RNG.uniform(lower + 1e-6, lower + bins * width - 1e-6, n)
            edges = lower + width * np.arange(bins + 1)
            counts, _ = np.histogram(values, edges)
            out.write("histogram %r %r %d %d %s %s\n" % (lower, width, bins, n, numbers(values), numbers(counts)))


if __name__ == "__main__":
    box_table()
    eigen_table()
    ellipse_table()
    histogram_table()
