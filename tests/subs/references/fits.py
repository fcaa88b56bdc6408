#!/usr/bin/python3
"""Writes fits.tsv, the reference table of the fit, kernel, beta-shape and optimizer tests, from scipy.

Run it with Debian's python3-numpy and python3-scipy (scripts/install-deps
--checkers): ./fits.py writes fits.tsv beside itself. The table is committed;
the tests need no Python. Every row is whitespace-separated: its kind, then
the fields its kind lists below.
"""
import os

import numpy as np
import scipy
from scipy import optimize, stats

HERE = os.path.dirname(os.path.abspath(__file__))
RNG = np.random.default_rng(104)
N = 300
H = 0.5  # the histogram's bin width the curves are scaled to
POINTS = 21


def numbers(values):
    return " ".join(repr(float(v)) for v in values)


def tight(func, x0, args=(), disp=0):
    """scipy's fit with a minimiser run to the limit of double precision."""
    return optimize.fmin(func, x0, args=args, xtol=1e-13, ftol=1e-15, maxiter=40000, maxfun=80000, disp=0)


def r10(values):
    """Samples are written with ten decimals, and fitted as written."""
    return np.round(values, 10)


def above(x, theta):
    return x > theta + abs(theta) * 1e-7


def below(x, top):
    return x < top - abs(top) * 1e-7


# Each type: a sample, the scipy fit with the location held as the fit holds it,
# the parameters in the request's order (location, scale, shape 1, shape 2),
# the curve's density with the domain each curve is drawn on, and the range
# [L, U] of the curve test, wide enough to hold the fitted bulk.
def normal_case():
    x = r10(RNG.normal(10, 2, N))
    mu, s = stats.norm.fit(x)
    sd = s * np.sqrt(N / (N - 1))  # the fit's standard deviation divides by N - 1
    pdf = lambda t: stats.norm.pdf(t, mu, sd) if abs((t - mu) / sd) <= 4 else 0.0
    return x, [mu, sd, np.nan, np.nan], pdf, mu - 3.5 * sd, mu + 3.5 * sd


def exponential_case():
    x = r10(RNG.exponential(3, N) + 1)
    loc, scale = stats.expon.fit(x)
    pdf = lambda t: stats.expon.pdf(t, loc, scale) if 0 < (t - loc) / scale <= 708.3964185 else 0.0
    return x, [loc, scale, np.nan, np.nan], pdf, loc, stats.expon.ppf(0.9999, loc, scale)


def lognormal_case():
    x = r10(RNG.lognormal(1, 0.5, N))
    s, loc, scale = stats.lognorm.fit(x, floc=0)
    zeta = np.log(scale)

    def pdf(t):
        if not above(t, 0) or abs((np.log(t) - zeta) / s) > 5:
            return 0.0
        return stats.lognorm.pdf(t, s, 0, scale)
    return x, [0, s, zeta, np.nan], pdf, 0, stats.lognorm.ppf(0.9999, s, 0, scale)


def weibull_case():
    x = r10(stats.weibull_min.rvs(1.8, 0, 4, size=N, random_state=RNG))
    c, loc, scale = stats.weibull_min.fit(x, floc=0, optimizer=tight)

    def pdf(t):
        if not above(t, 0) or (t / scale) ** c > 10:
            return 0.0
        return stats.weibull_min.pdf(t, c, 0, scale)
    return x, [0, scale, c, np.nan], pdf, 0, stats.weibull_min.ppf(0.9999, c, 0, scale)


def gamma_case():
    x = r10(RNG.gamma(3, 2, N))
    a, loc, scale = stats.gamma.fit(x, floc=0)

    def pdf(t):
        if not above(t, 0):
            return 0.0
        return stats.gamma.pdf(t, a, 0, scale)
    upper = max(stats.gamma.ppf(0.9999, a, 0, scale), scale * (a + 3.5 * np.sqrt(a)))
    return x, [0, scale, a, np.nan], pdf, 0, upper


def beta_case():
    theta, sigma = 2.0, 5.0
    x = r10(theta + sigma * RNG.beta(2.5, 4, N))
    a, b, loc, scale = stats.beta.fit(x, floc=theta, fscale=sigma)

    def pdf(t):
        if not (above(t, theta) and below(t, theta + sigma)):
            return 0.0
        return stats.beta.pdf(t, a, b, theta, sigma)
    return x, [theta, sigma, a, b], pdf, theta, theta + sigma


def sb_case():
    theta, sigma = -1.0, 4.0
    x = r10(stats.johnsonsb.rvs(0.5, 1.5, theta, sigma, size=N, random_state=RNG))
    g, d, loc, scale = stats.johnsonsb.fit(x, floc=theta, fscale=sigma, optimizer=tight)

    def pdf(t):
        if not (above(t, theta) and below(t, theta + sigma)):
            return 0.0
        return stats.johnsonsb.pdf(t, g, d, theta, sigma)
    return x, [theta, sigma, d, g], pdf, theta, theta + sigma


def su_case():
    theta, sigma = 3.0, 2.0
    x = r10(stats.johnsonsu.rvs(-0.7, 2.0, theta, sigma, size=N, random_state=RNG))
    g, d, loc, scale = stats.johnsonsu.fit(x, floc=theta, fscale=sigma, optimizer=tight)
    pdf = lambda t: stats.johnsonsu.pdf(t, g, d, theta, sigma)
    return x, [theta, sigma, d, g], pdf, stats.johnsonsu.ppf(1e-4, g, d, theta, sigma), \
        stats.johnsonsu.ppf(0.9999, g, d, theta, sigma)


CASES = [(0, normal_case), (1, exponential_case), (2, lognormal_case), (3, weibull_case), (5, gamma_case),
         (6, beta_case), (7, sb_case), (8, su_case)]


def fit_rows(out):
    for kind, case in CASES:
        x, params, pdf, lo, hi = case()
        out.write("sample %d %s\n" % (kind, numbers(x)))
        out.write("fit %d %s\n" % (kind, numbers([v for v in params if not np.isnan(v)])))
        grid = np.linspace(lo, hi, POINTS)
        grid[-1] = hi
        ys = [pdf(t) * N * H for t in grid]
        out.write("curve %d %r %r %s\n" % (kind, float(lo), float(hi), numbers(np.column_stack([grid, ys]).ravel())))


def kernel_rows(out):
    """gaussian_kde at the kernel fit's bandwidth on the grid points of its curve."""
    x = np.round(RNG.normal(0, 1, 500) * 1.5 + 4, 10)
    n = len(x)
    q1, q3 = np.percentile(x, [25, 75], method="averaged_inverted_cdf")
    lam = 0.78520352 * (q3 - q1) / n ** 0.2
    lo_x, hi_x = x.min(), x.max()
    r = hi_x - lo_x
    p = r / 2
    wide = p < 3 * lam
    m = 512 if wide else 256
    a = lo_x - p - (r if wide else 0)
    b = hi_x + p + (r if wide else 0)
    spacing = 2 * r / 256
    steps = min(int(np.ceil(2.5 * lam / spacing)), 191 if wide else 63)
    d = (b - a) / m
    grid = a + d * np.arange(m)
    keep = (grid >= lo_x - steps * spacing - 1e-9 * d) & (grid <= hi_x + steps * spacing + 1e-9 * d)
    kde = stats.gaussian_kde(x, bw_method=lam / np.std(x, ddof=1))
    out.write("kernel_sample %s\n" % numbers(x))
    out.write("kernel_bandwidth %r\n" % float(lam))
    out.write("kernel_curve %s\n" % numbers(np.column_stack([grid[keep], kde(grid[keep])]).ravel()))


def beta_shape_rows(out):
    """zbtamle's arguments (negated mean logs) and scipy's shapes for three samples."""
    for a, b, n in [(0.7, 2.0, 400), (3.0, 1.2, 400), (12.0, 9.0, 1000)]:
        u = RNG.beta(a, b, n)
        fa, fb, _, _ = stats.beta.fit(u, floc=0, fscale=1)
        out.write("beta_shapes %r %r %r %r\n" % (float(-np.mean(np.log(u))), float(-np.mean(np.log1p(-u))),
                                                 float(fa), float(fb)))


def beta_full_rows(out):
    """A four-parameter beta fit: scipy's negative log-likelihood at its fit."""
    x = np.round(1 + 3 * RNG.beta(2.0, 3.0, 400), 10)
    a, b, loc, scale = stats.beta.fit(x)
    nll = -np.sum(stats.beta.logpdf(x, a, b, loc, scale))
    out.write("beta_full_sample %s\n" % numbers(x))
    out.write("beta_full %r %r %r %r %r\n" % (float(nll), float(a), float(b), float(loc), float(scale)))


def rosenbrock_rows(out):
    """A bounded Rosenbrock problem by L-BFGS-B."""
    f = lambda v: 100 * (v[1] - v[0] ** 2) ** 2 + (1 - v[0]) ** 2
    g = lambda v: np.array([-400 * v[0] * (v[1] - v[0] ** 2) - 2 * (1 - v[0]), 200 * (v[1] - v[0] ** 2)])
    for start, bounds in [([-1.2, 1.0], [(-1.5, 0.5), (-0.5, 2.0)]), ([0.3, 1.5], [(-2.0, 2.0), (1.5, 3.0)])]:
        r = optimize.minimize(f, start, jac=g, method="L-BFGS-B", bounds=bounds,
                              options={"ftol": 1e-16, "gtol": 1e-14, "maxiter": 10000})
        out.write("rosenbrock %s %s %s\n" % (numbers(start), numbers(np.ravel(bounds)), numbers(r.x)))


def main():
    with open(os.path.join(HERE, "fits.tsv"), "w") as out:
        out.write("# Made by fits.py with numpy %s and scipy %s.\n" % (np.__version__, scipy.__version__))
        out.write("# sample type values... | fit type location scale [shape1 [shape2]] | "
                  "curve type L U x y ... (pdf x N x H, N = %d, H = %r) | kernel_sample values... | "
                  "kernel_bandwidth lambda | kernel_curve x density ... | beta_shapes a b alpha beta | "
                  "beta_full_sample values... | beta_full nll alpha beta loc scale | "
                  "rosenbrock start2 bounds4 solution2\n" % (N, H))
        fit_rows(out)
        kernel_rows(out)
        beta_shape_rows(out)
        beta_full_rows(out)
        rosenbrock_rows(out)


if __name__ == "__main__":
    main()
