#!/usr/bin/python3
"""Writes series.tsv, the reference table of the time-series tests, from numpy.

Run it with Debian's python3-numpy (scripts/install-deps --checkers): ./series.py
writes series.tsv beside itself. The table is committed; the tests need no
Python. Every row is whitespace-separated: its kind, then its numbers; a
missing value is written as the word nan and read back as the missing value.
"""
import os

import numpy as np
from scipy import stats

HERE = os.path.dirname(os.path.abspath(__file__))
RNG = np.random.default_rng(105)


def numbers(values):
    return " ".join("nan" if np.isnan(v) else repr(float(v)) for v in values)


def monthly():
    """n = 48, s = 12: a trend, a season and a fixed noise."""
    t = np.arange(48)
    season = np.array([-3, -2, 0, 1, 3, 5, 6, 4, 2, 0, -2, -4], float)
    return np.round(100 + 0.5 * t + np.tile(season, 4) + RNG.normal(0, 0.7, 48), 6)


def ar1():
    """n = 200, phi = 0.5."""
    e = RNG.normal(0, 1, 200)
    x = np.zeros(200)
    for i in range(1, 200):
        x[i] = 0.5 * x[i - 1] + e[i]
    return np.round(x, 8)


def hodrick_prescott(x, lam):
    """(I + lam D'D) trend = x, D the second differences, solved densely."""
    n = len(x)
    d = np.zeros((n - 2, n))
    for i in range(n - 2):
        d[i, i:i + 3] = [1, -2, 1]
    return np.linalg.solve(np.eye(n) + lam * d.T @ d, x)


def windows(x, k, lead):
    """Each position's window values (NaN where missing), cut at the ends."""
    lag = k - lead - 1
    return [x[max(0, t - lag):min(len(x), t + lead + 1)] for t in range(len(x))]


def window_rows(out, x):
    for k, lead in [(5, 2), (4, 1), (12, 5)]:
        ws = windows(x, k, lead)
        present = [w[~np.isnan(w)] for w in ws]
        complete = [not np.isnan(w).any() for w in ws]
        mean0 = [p.mean() if len(p) else np.nan for p in present]
        mean1 = [m if c else np.nan for m, c in zip(mean0, complete)]
        var0 = [p.var(ddof=1) if len(p) > 1 else np.nan for p in present]
        median0 = [np.median(p) if len(p) else np.nan for p in present]
        range0 = [np.ptp(p) if len(p) else np.nan for p in present]
        full = [p.sum() * min(k, len(x)) / len(p) if len(p) else np.nan for p in present]
        for name, values in [("mean0", mean0), ("mean1", mean1), ("var0", var0), ("median0", median0),
                             ("range0", range0), ("fullsum0", full)]:
            out.write("window_%s %d %d %s\n" % (name, k, lead, numbers(values)))


def correlation_rows(out, x, nlags):
    """ACF (denominator N), Bartlett errors, PACF by Durbin-Levinson, Ljung-Box."""
    n = len(x)
    d = x - x.mean()
    c = np.array([np.dot(d[:n - k], d[k:]) / n for k in range(nlags + 1)])
    r = c / c[0]
    se = np.array([0.0, 1 / np.sqrt(n)] + [np.sqrt(1 + 2 * np.sum(r[1:k] ** 2)) / np.sqrt(n)
                                           for k in range(2, nlags + 1)])
    pacf = [1.0]
    phi = np.zeros(0)
    for m in range(1, nlags + 1):
        k = (r[m] - np.dot(phi, r[m - 1:0:-1])) / (1 - np.dot(phi, r[1:m]))
        phi = np.append(phi - k * phi[::-1], k)
        pacf.append(k)
    q = np.cumsum([r[k] ** 2 * n * (n + 2) / (n - k) for k in range(1, nlags + 1)])
    p = stats.chi2.sf(q, np.arange(1, nlags + 1))
    out.write("acf_cov %s\n" % numbers(c))
    out.write("acf %s\n" % numbers(r))
    out.write("acf_se %s\n" % numbers(se))
    out.write("pacf %s\n" % numbers(pacf))
    out.write("ljung_box %s\n" % numbers(q))
    out.write("ljung_box_p %s\n" % numbers(p))


def decomposition_rows(out, x, s):
    """Classical decomposition: the 2 x s centred moving average, season means
    of the seasonal-irregular centred to sum 0 (additive) or mean 1
    (multiplicative), repeated; the irregular, the adjusted series and the
    trend-cycle-seasonal."""
    n = len(x)
    w = np.r_[0.5, np.ones(s - 1), 0.5] / s
    tcc = np.full(n, np.nan)
    h = s // 2
    tcc[h:n - h] = np.convolve(x, w, mode="valid")
    for name, multiplicative in [("additive", False), ("multiplicative", True)]:
        sic = x / tcc if multiplicative else x - tcc
        means = np.array([np.nanmean(sic[j::s]) for j in range(s)])
        means = means / means.mean() if multiplicative else means - means.mean()
        sc = np.resize(means, n)
        ic = sic / sc if multiplicative else sic - sc
        sa = x / sc if multiplicative else x - sc
        tcs = tcc * sc if multiplicative else tcc + sc
        for part, values in [("tcc", tcc), ("sic", sic), ("sc", sc), ("ic", ic), ("sa", sa), ("tcs", tcs)]:
            out.write("decomposition_%s_%s %s\n" % (name, part, numbers(values)))


def main():
    x = monthly()
    y = ar1()
    gappy = x.copy()
    gappy[[3, 17, 18]] = np.nan
    with open(os.path.join(HERE, "series.tsv"), "w") as out:
        out.write("# Made by series.py with numpy %s.\n" % np.__version__)
        out.write("# monthly x... | ar1 x... | gappy x... | hp_monthly trend... (lambda 1600) | hp_ar1 trend... | "
                  "window_<statistic> k lead values... (of gappy; 0: present values, 1: complete windows) | "
                  "acf_cov, acf, acf_se, pacf (lags 0..10), ljung_box, ljung_box_p (lags 1..10) of ar1 | "
                  "decomposition_<model>_<component> values... (monthly, season 12)\n")
        out.write("monthly %s\n" % numbers(x))
        out.write("ar1 %s\n" % numbers(y))
        out.write("gappy %s\n" % numbers(gappy))
        out.write("hp_monthly %s\n" % numbers(hodrick_prescott(x, 1600)))
        out.write("hp_ar1 %s\n" % numbers(hodrick_prescott(y, 1600)))
        window_rows(out, gappy)
        correlation_rows(out, y, 10)
        decomposition_rows(out, x, 12)


if __name__ == "__main__":
    main()
