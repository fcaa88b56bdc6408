#!/usr/bin/python3
"""Writes the reference tables of the special-function tests from scipy.

Run it from anywhere with Debian's python3-scipy (scripts/install-deps
--checkers installs it): ./special_functions.py writes the *.tsv files beside
itself. The tables are committed, so the tests need no Python.

Each row is: routine, its arguments, the expected value, the tolerance.
A positive tolerance is relative (absolute when the expected value is 0), a
negative one absolute. Names are the test's own, not scipy's: the test holds
the routine each name stands for. A row whose tolerance is "fail" is one the
routine's algorithm cannot serve (its iteration limits are reached): the
routine must answer its failure status there, never a wrong value.
"""
import math
import os

import numpy as np
import scipy
from scipy import integrate, optimize, special, stats

HERE = os.path.dirname(os.path.abspath(__file__))
CLOSED = 1e-10      # closed forms
ITERATIVE = 1e-6    # quantiles, the log-scale families, integration


def write(name, rows, note=""):
    path = os.path.join(HERE, name + ".tsv")
    with open(path, "w") as out:
        out.write("# Made by special_functions.py with scipy %s and numpy %s.\n"
                  % (scipy.__version__, np.__version__))
        if note:
            out.write("# %s\n" % note)
        for row in rows:
            routine, args, expected, tolerance = row
            if tolerance == "fail":
                out.write("\t".join([routine] + [repr(float(a)) for a in args] + ["0.0", "fail"]) + "\n")
                continue
            if not np.isfinite(expected):
                raise ValueError("no finite reference for %r" % (row,))
            fields = [routine] + [repr(float(a)) for a in args] + [repr(float(expected)), repr(tolerance)]
            out.write("\t".join(fields) + "\n")


def normal_rows():
    rows = []
    for x in [0.0, 1e-20, 1e-8, 0.1, 0.46875, 0.5, 1.0, 2.0, 3.9, 4.0, 4.1, 6.0, 10.0, 26.0, -0.3, -1.5, -5.0]:
        rows.append(("erf", [x], special.erf(x), CLOSED))
    for x in [0.0, 0.1, 0.46875, 0.5, 1.0, 3.9, 4.0, 4.1, 6.0, 10.0, 20.0, 26.0, 26.5, -0.3, -1.5, -5.0, -30.0]:
        rows.append(("erfc", [x], special.erfc(x), CLOSED))
    # Past 26.55 erfc is subnormal: the routine answers 0 there, within 1e-300.
    for x in [27.0, 30.0, 38.0]:
        rows.append(("erfc", [x], special.erfc(x), -1e-300))
    for x in [0.0, 1e-10, 0.5, 1.0, 1.96, 3.0, 8.0, 9.0, -0.5, -1.96, -5.0, -10.0, -20.0, -35.0]:
        rows.append(("ndtr", [x], special.ndtr(x), CLOSED))
    for x in [-1e5, -1000.0, -40.0, -10.0, -5.0, -4.999, -1.0, 0.0, 0.5, 1.0, 4.999, 5.0, 10.0, 40.0]:
        rows.append(("log_ndtr", [x], special.log_ndtr(x), CLOSED))
        rows.append(("log_ndtr_upper", [x], special.log_ndtr(-x), CLOSED))
        rows.append(("log_npdf", [x], stats.norm.logpdf(x), CLOSED))
    for x in [-12.0, -3.0, 0.0, 2.0, 4.999, 5.0, 10.0, 100.0, 1e4]:
        rows.append(("mills", [x], math.sqrt(math.pi / 2) * special.erfcx(x / math.sqrt(2)), CLOSED))
    for p in [1e-300, 1e-100, 1e-20, 1.1e-16, 1e-16, 1e-10, 0.001, 0.01, 0.0100001, 0.2, 0.5, 0.8,
              0.975, 0.999, 1 - 1e-10]:
        rows.append(("ndtri", [p], special.ndtri(p), ITERATIVE))
    for x in [-0.5, -0.03125, -0.03, -1e-10, 1e-10, 0.01, 0.03125, 0.04, 1.0, 1e10]:
        rows.append(("log1p", [x], special.log1p(x), CLOSED))
    for a, b in [(0.0, 0.0), (1.0, 2.0), (-3.0, 5.0), (700.0, 710.0), (-745.0, -750.0), (10.0, -30.0)]:
        rows.append(("logaddexp", [a, b], np.logaddexp(a, b), CLOSED))
    for x in [0.1, 0.5, 1.0, 2.0, 5.0]:
        for shape in [0.5, 1.0, 4.0, 50.0, 400.0]:
            value = stats.invgauss.cdf(x, 1.0 / shape, scale=shape)
            if value > 1e-290:
                rows.append(("invgauss_cdf", [x, shape], value, CLOSED))
    write("normal", rows)


# Mixtures as flat rows: weights, means and deviations of two components.
MIXTURES = [
    ([0.3, 0.7], [-1.0, 2.0], [0.5, 1.5]),
    ([0.5, 0.5], [0.0, 0.0], [1.0, 3.0]),
    ([0.9, 0.1], [10.0, -4.0], [2.0, 0.25]),
]


def mixture_cdf(w, m, s, x):
    return sum(wi * stats.norm.cdf(x, mi, si) for wi, mi, si in zip(w, m, s))


def mixture_rows():
    rows = []
    for w, m, s in MIXTURES:
        args = w + m + s
        for x in [-6.0, -1.0, 0.0, 0.7, 3.0, 12.0]:
            logs = [math.log(wi) for wi in w]
            lf = special.logsumexp([l + stats.norm.logcdf(x, mi, si) for l, mi, si in zip(logs, m, s)])
            ls = special.logsumexp([l + stats.norm.logsf(x, mi, si) for l, mi, si in zip(logs, m, s)])
            ld = special.logsumexp([l + stats.norm.logpdf(x, mi, si) for l, mi, si in zip(logs, m, s)])
            rows.append(("mixture_log_cdf", args + [x], lf, CLOSED))
            rows.append(("mixture_log_sf", args + [x], ls, CLOSED))
            rows.append(("mixture_log_pdf", args + [x], ld, CLOSED))
        for p in [0.001, 0.1, 0.4, 0.5, 0.75, 0.999]:
            q = optimize.brentq(lambda x: mixture_cdf(w, m, s, x) - p, -100, 100, xtol=1e-14, rtol=1e-15)
            rows.append(("mixture_quantile", args + [p], q, ITERATIVE))
    write("mixture", rows, "Arguments: two weights, two means, two deviations, then x or p.")


# Integrands the test knows by name; each row gives the map's parameters.
def quadrature_rows():
    rows = []
    # Whole line: exp(-(x - c)^2 / (2 s^2)), centre c.
    for c, s in [(0.0, 1.0), (3.0, 0.1), (-2.0, 10.0)]:
        v, _ = integrate.quad(lambda x: math.exp(-(x - c) ** 2 / (2 * s * s)), -np.inf, np.inf, epsabs=0,
                              epsrel=1e-13)
        rows.append(("quad_gauss", [c, s], v, ITERATIVE))
    # Half line from `lower`: 1/(1 + x^2), and x^(k-1) e^-x.
    for lower in [0.0, 1.0, -3.0]:
        v, _ = integrate.quad(lambda x: 1 / (1 + x * x), lower, np.inf, epsabs=0, epsrel=1e-13)
        rows.append(("quad_cauchy", [lower], v, ITERATIVE))
    for k, lower in [(1.0, 0.0), (3.5, 0.5), (20.0, 30.0)]:
        v, _ = integrate.quad(lambda x: x ** (k - 1) * math.exp(-x), lower, np.inf, epsabs=0, epsrel=1e-13)
        rows.append(("quad_gamma", [k, lower], v, ITERATIVE))
    # Finite: x^e over [lower, upper] (e > -1), and -ln(x) over [0, 1].
    for e, lower, upper in [(0.5, 0.0, 1.0), (-0.5, 0.0, 4.0), (3.0, -1.0, 2.0)]:
        v, _ = integrate.quad(lambda x: abs(x) ** e, lower, upper, epsabs=0, epsrel=1e-13, points=[0.0]
                              if lower < 0 < upper else None)
        rows.append(("quad_power", [e, lower, upper], v, ITERATIVE))
    v, _ = integrate.quad(lambda x: -math.log(x), 0, 1, epsabs=0, epsrel=1e-13)
    rows.append(("quad_log", [], v, ITERATIVE))
    write("quadrature", rows)


# Where the series of the lower function needs more than its 2,000 terms (a
# shape of 1e8 at its centre) zigamma fails; the log family integrates instead.
GAMMA_SERIES_LIMIT = {(1e8, 1e8)}
# The quantile's start is 1 when the Wilson-Hilferty bracket is not positive,
# and 50 shrinkings by 0.7 reach only 1.8e-8: smaller quantiles fail.
GAMMA_QUANTILE_LIMIT = {(0.05, 1e-10), (0.05, 0.01), (1.0, 1e-10)}


def complement_tolerance(value):
    return max(CLOSED, 4.5e-16 / value)


def gamma_rows():
    rows = []
    for x in [1e-8, 1e-3, 0.1, 0.5, 1.0001, 1.5, 1.9999, 2.5, 3.0, 4.5, 7.3, 10.0, 14.99, 15.0, 15.5, 100.0,
              1e4, 1e8, 1e300, 0.9, 2.1]:
        rows.append(("gammaln", [x], special.gammaln(x), CLOSED))
    for x in [1e-8, 0.1, 0.5, 1.0, 2.0, 3.3, 19.99, 20.0, 100.0, 1e6, -0.5, -1.5, -2.3, -10.7, -99999.5]:
        rows.append(("digamma", [x], special.digamma(x), CLOSED))
    for x in [1e-4, 0.5, 1.0, 4.99, 5.5, 6.0, 25.0, 25.01, 100.0, 1e36, -0.5, -30.5, -2.2]:
        rows.append(("trigamma", [x], special.polygamma(1, x), CLOSED))
    pairs = []
    for a in [1e-8, 0.1, 0.5, 1.0, 2.0, 10.0, 100.0, 1e4, 1e8]:
        for f in [0.01, 0.5, 1.0, 1.5, 3.0]:
            pairs.append((a, a * f))
    pairs += [(0.5, 0.001), (0.5, 5.0), (3.0, 40.0), (0.3, 2.0), (1e9, 1e9), (1e9, 1e9 - 3e4), (1e9, 1e9 + 3e4),
              (1e9, 0.97e9), (5.0, 1000.0)]
    for a, x in pairs:
        p, q = special.gammainc(a, x), special.gammaincc(a, x)
        if (a, x) in GAMMA_SERIES_LIMIT:
            rows.append(("gammainc", [a, x], 0, "fail"))
        else:
            # zigamma computes one tail and takes the other as 1 minus it: that
            # one carries the absolute rounding of a difference from 1.
            m = a + 1 if a < 1 else a
            lower_side = x <= m or x <= 1
            if p > 1e-300:
                rows.append(("gammainc", [a, x], p, CLOSED if lower_side else complement_tolerance(p)))
            if q > 1e-300:
                rows.append(("gammaincc", [a, x], q, complement_tolerance(q) if lower_side else CLOSED))
        # scipy's log density cancels (a - 1) ln x against x and ln Gamma(a):
        # beyond shapes of 1e4 it loses more than the tolerance.
        if x > 0 and a <= 1e4:
            rows.append(("gamma_logpdf", [a, x], stats.gamma.logpdf(x, a), CLOSED))
        # The log of the larger tail from the smaller one, as a rounded p near 1 has no digits left.
        if 1e-300 < p < 1:
            rows.append(("gamma_log_lower", [a, x], math.log1p(-q) if p > 0.5 else math.log(p), ITERATIVE))
        if 1e-300 < q < 1:
            rows.append(("gamma_log_upper", [a, x], math.log1p(-p) if q > 0.5 else math.log(q), ITERATIVE))
    for a, x in [(2.0, 1.0), (0.5, 3.0), (50.0, 80.0), (0.01, 5.0)]:
        rows.append(("gamma_integrated_log_upper", [a, x], math.log(special.gammaincc(a, x)), ITERATIVE))
    for x, df in [(3.841458820694124, 1), (1.0, 2), (10.0, 3), (0.5, 10), (120.0, 100), (300.0, 100)]:
        rows.append(("chdtrc", [x, df], special.chdtrc(df, x), CLOSED))
    for a in [0.05, 1.0, 3.0, 100.0]:
        for p in [1e-10, 0.01, 0.5, 0.99, 0.9999999]:
            limit = (a, p) in GAMMA_QUANTILE_LIMIT
            rows.append(("gamma_quantile", [a, p], 0 if limit else special.gammaincinv(a, p),
                         "fail" if limit else ITERATIVE))
    write("gamma", rows)


def beta_rows():
    rows = []
    for a, b in [(1.0, 1.0), (0.5, 0.5), (2.0, 3.0), (1e-8, 1.0), (10.0, 20.0), (15.0, 0.1), (100.0, 200.0),
                 (1e8, 1e-3), (1e8, 1e8)]:
        rows.append(("betaln", [a, b], special.betaln(a, b), CLOSED))
    triples = []
    for a, b in [(0.5, 0.5), (1.0, 3.0), (2.0, 5.0), (0.1, 10.0), (30.0, 2.0), (100.0, 150.0), (1e-3, 1e-3),
                 (1e4, 2e4), (6000.0, 200.0)]:
        mean = a / (a + b)
        for x in [0.01, 0.3, mean, 0.7, 0.99]:
            triples.append((x, a, b))
    for x, a, b in triples:
        value = special.betainc(a, b, x)
        other = special.betainc(b, a, 1 - x)
        if value > 1e-300:
            rows.append(("betainc", [x, a, b], value, CLOSED))
            rows.append(("beta_log_lower", [x, a, b], math.log1p(-other) if value > 0.5 else math.log(value),
                         ITERATIVE))
        if other > 1e-300:
            rows.append(("beta_log_upper", [x, a, b], math.log1p(-value) if other > 0.5 else math.log(other),
                         ITERATIVE))
        rows.append(("beta_logpdf", [x, a, b], stats.beta.logpdf(x, a, b), CLOSED))
    for x, a, b in [(0.3, 2.0, 5.0), (0.8, 0.5, 0.5), (0.05, 3.0, 30.0)]:
        rows.append(("beta_integrated_log_lower", [x, a, b], math.log(special.betainc(a, b, x)), ITERATIVE))
    for alpha in [1e-10, 0.01, 0.3, 0.5, 0.9, 0.999]:
        for a, b in [(0.5, 0.5), (2.0, 2.0), (2.0, 5.0), (0.2, 3.0), (50.0, 40.0)]:
            rows.append(("betaincinv", [alpha, a, b], special.betaincinv(a, b, alpha), ITERATIVE))
            rows.append(("beta_quantile", [alpha, a, b], special.betaincinv(a, b, alpha), ITERATIVE))
    for p, d1, d2 in [(0.95, 2, 10), (0.95, 1, 1), (0.5, 3, 7), (0.99, 10, 100), (0.05, 5, 5), (0.999, 1, 2)]:
        rows.append(("fdtri", [p, d1, d2], special.fdtri(d1, d2, p), ITERATIVE))
    write("beta", rows)


if __name__ == "__main__":
    normal_rows()
    mixture_rows()
    quadrature_rows()
    gamma_rows()
    beta_rows()
