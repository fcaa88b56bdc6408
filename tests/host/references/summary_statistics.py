#!/usr/bin/python3
"""Prints the reference tables of tests/host/stat_summary_test.cpp.

Run it with Debian's python3-numpy and python3-scipy; the tables it prints are
pasted into the test, which needs no Python. The unweighted values are checked
here against scipy's and numpy's own routines (skew, kurtosis, sem, the t test
and its interval, the averaged inverted-cdf percentiles); the weighted ones
follow the same formulas with each value's weight.
"""
import numpy as np
from scipy import stats
x = np.array([3.5, 1.25, 4.0, 1.25, 5.5, 9.0, 2.75, 6.5, 3.0, 5.0, 8.25, 0.5, 7.0])
w = np.array([1, 2, 0.5, 3, 1, 1.5, 2, 1, 0.25, 4, 1, 2, 1.0])
def refs(x, w=None):
    n = len(x)
    if w is None: w = np.ones(n)
    W = w.sum(); m = (w*x).sum()/W; css = (w*(x-m)**2).sum(); var = css/(n-1); s = np.sqrt(var)
    se = s/np.sqrt(W); t = m/se
    z = (x-m)/s
    skew = n/((n-1)*(n-2))*(w**1.5*z**3).sum()
    kurt = n*(n+1)/((n-1)*(n-2)*(n-3))*(w**2*z**4).sum() - 3*(n-1)**2/((n-2)*(n-3))
    q = stats.t.ppf(0.975, n-1)
    def pct(p):
        o = np.argsort(x, kind='stable'); xs = x[o]; ws = w[o]; c = np.cumsum(ws); tgt = p*W
        for i in range(n):
            if c[i] < tgt - 1e-12*W: continue
            if abs(c[i]-tgt) <= 1e-12*W and i+1 < n: return (xs[i]+xs[i+1])/2
            return xs[i]
    r = {1:n, 2:1, 3:x.min(), 4:x.max(), 5:x.max()-x.min(), 6:W, 8:(w*x).sum(), 13:m, 14:css, 15:(w*x*x).sum(),
         16:var, 17:s, 19:100*s/m, 20:se, 21:t, 22:2*stats.t.sf(abs(t), n-1), 24:m+q*se, 25:m-q*se, 28:skew, 29:kurt}
    for st,p in [(40,.01),(41,.05),(43,.25),(44,.5),(45,.75),(46,.9),(47,.95),(48,.99)]: r[st]=pct(p)
    r[39]=r[45]-r[43]
    return r
u = refs(x)
# independent checks of the unweighted values against scipy/numpy's own routines
assert abs(u[28]-stats.skew(x, bias=False))<1e-12 and abs(u[29]-stats.kurtosis(x, bias=False))<1e-12
assert abs(u[17]-np.std(x, ddof=1))<1e-12 and abs(u[20]-stats.sem(x))<1e-12
assert abs(u[22]-stats.ttest_1samp(x,0).pvalue)<1e-12
lo,hi = stats.t.interval(0.95, len(x)-1, loc=x.mean(), scale=stats.sem(x)); assert abs(lo-u[25])<1e-12 and abs(hi-u[24])<1e-12
for st,p in [(40,1),(41,5),(43,25),(44,50),(45,75),(46,90),(47,95),(48,99)]:
    assert u[st]==np.percentile(x,p,method='averaged_inverted_cdf'), st
wr = refs(x, w)
for name, r in (("kUnweighted", u), ("kWeighted", wr)):
    print("constexpr Expected %s[] = {" % name)
    print(",\n".join("    {%d, %.17g}" % (k, v) for k, v in sorted(r.items())) + "};")
