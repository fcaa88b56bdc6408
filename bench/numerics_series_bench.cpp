// Time-series routines over long series. ACF, PACF and the Ljung-Box
// statistic of 1,000,000 values with 50 lags (ztsscc) beside numpy's
// autocovariances by dot products with the Durbin-Levinson recursion and the
// Ljung-Box sum with scipy's chi-square tail (the peer's steps, as the
// statistics packages compute them), and beside a plain C++ loop computing the
// 50 autocovariances; the Hodrick-Prescott filter of 100,000 values beside
// scipy's sparse solve of the same system; the additive decomposition of
// 120,000 monthly values (ztscdc) beside numpy's classical decomposition (the
// 2 x 12 centred moving average by convolution, season means, the derived
// components) (Debian's python3, started by this benchmark, timing only its
// own calls). CPU time, best of three; the counters are ratios:
// `acf_vs_numpy`, `hp_vs_scipy`, `decomposition_vs_numpy` (goal: at most 1;
// -1 when Python cannot run), `acf_vs_plain` (goal: at most 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <vector>

#include "bench/python_timer.h"
#include "host/core/pools.h"
#include "subs/include/ztscd.h"
#include "subs/include/ztsmov.h"
#include "subs/include/ztsscov.h"

namespace numerics_series_bench {

constexpr int64_t kValues = 1000000, kHpValues = 100000, kMonths = 120000;
constexpr int32_t kLags = 50;

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
double best_of(F f) {
  double best = 1e300;
  for (int run = 0; run < 3; ++run) {
    const double start = cpu_seconds();
    f();
    best = std::min(best, cpu_seconds() - start);
  }
  return best;
}

// An AR(1) series with phi 0.5 driven by a fixed sequence of uniform draws.
std::vector<double> series(int64_t n) {
  std::vector<double> x(static_cast<size_t>(n));
  uint64_t s = 105;
  double previous = 0;
  for (int64_t i = 0; i < n; ++i) {
    s ^= s >> 33, s *= 0xff51afd7ed558ccdull, s ^= s >> 33;
    previous = 0.5 * previous + (double(s >> 11) * 0x1p-53 - 0.5);
    x[size_t(i)] = previous + 0.001 * double(i % 1000);
  }
  return x;
}

constexpr const char* kPythonTimer = R"(
import sys, time
import numpy as np
from scipy import sparse, stats
from scipy.sparse.linalg import spsolve
d = sys.argv[1]
x = np.fromfile(d + "/values", dtype=np.float64)
h = np.fromfile(d + "/hp", dtype=np.float64)
def acf_pacf_lb(x, nlags):
    n = len(x)
    c = x - x.mean()
    acov = np.array([np.dot(c[:n - k], c[k:]) for k in range(nlags + 1)]) / n
    r = acov / acov[0]
    phi = np.zeros(0)
    pacf = [1.0]
    for m in range(1, nlags + 1):
        k = (r[m] - np.dot(phi, r[m - 1:0:-1])) / (1 - np.dot(phi, r[1:m]))
        phi = np.append(phi - k * phi[::-1], k)
        pacf.append(k)
    q = np.cumsum(r[1:] ** 2 * n * (n + 2) / (n - np.arange(1, nlags + 1)))
    return stats.chi2.sf(q, np.arange(1, nlags + 1))
def hpfilter(x, lam):
    n = len(x)
    offsets = [0, 1, 2]
    data = np.array([[1.0] * n, [-2.0] * n, [1.0] * n])
    k = sparse.dia_matrix((data, offsets), shape=(n - 2, n))
    return spsolve(sparse.eye(n) + lam * k.T.dot(k), x)
m = np.fromfile(d + "/months", dtype=np.float64)
def decompose(x, s):
    n = len(x)
    w = np.r_[0.5, np.ones(s - 1), 0.5] / s
    tcc = np.full(n, np.nan)
    tcc[s // 2:n - s // 2] = np.convolve(x, w, mode="valid")
    sic = x - tcc
    means = np.nanmean(sic.reshape(-1, s), axis=0)
    sc = np.resize(means - means.mean(), n)
    ic = sic - sc
    sa = x - sc
    tcs = tcc + sc
    return ic, sa, tcs
for f, arg in [(acf_pacf_lb, (x, 50)), (hpfilter, (h, 1600.0)), (decompose, (m, 12))]:
    best = 1e300
    for run in range(3):
        start = time.process_time()
        f(*arg)
        best = min(best, time.process_time() - start)
    print(best)
)";

void BM_SeriesRoutines(benchmark::State& state) {
  const std::vector<double> x = series(kValues), hp(x.begin(), x.begin() + kHpValues);
  std::vector<double> months(x.begin(), x.begin() + kMonths);
  for (int64_t i = 0; i < kMonths; ++i) months[size_t(i)] += 100 + 3 * std::sin(double(i % 12));
  double ours = 0, plain = 0, filter = 0, decomposition = 0;
  for (auto _ : state) {
    Pool* pool = wmrpc(0, 1024, 0, nullptr);
    AutocorrelationOptions o{};
    for (int f : {0, 4, 5, 10, 22, 23}) o.flags[f] = 1;
    ours = best_of([&] {
      AutocorrelationState* s = nullptr;
      ztssci(pool, kLags, 1, &o, &s);
      ztsscc(s, x.data(), kValues, 0, kLags);
      benchmark::DoNotOptimize(s->white_noise_probability[kLags]);
      ztssct(&s);
    });
    xmpoold(pool);
    std::vector<double> cov(kLags + 1);
    plain = best_of([&] {
      double mean = 0;
      for (double v : x) mean += v;
      mean /= double(kValues);
      std::vector<double> c(x.size());
      for (size_t i = 0; i < x.size(); ++i) c[i] = x[i] - mean;
      for (int32_t k = 0; k <= kLags; ++k) {
        double sum = 0;
        for (size_t t = 0; t + size_t(k) < c.size(); ++t) sum += c[t] * c[t + size_t(k)];
        cov[size_t(k)] = sum / double(kValues);
      }
      benchmark::DoNotOptimize(cov.data());
    });
    std::vector<double> work(3 * kHpValues), trend(kHpValues), cycle(kHpValues);
    filter = best_of([&] { ztshpf(hp.data(), kHpValues, 1600, work.data(), trend.data(), cycle.data()); });
    DecompositionOptions d{};
    d.present = 1, d.model = decomposition_model::additive;
    d.want_tcc = d.want_sic = d.want_sc = d.want_tcs = d.want_ic = d.want_sa = 1;
    Pool* months_pool = wmrpc(0, 1024, 0, nullptr);
    DecompositionState* state = nullptr;
    ztscdi(months_pool, kMonths, 0, 12, &d, &state);
    decomposition = best_of([&] { ztscdc(state, months.data(), 0, 0, kMonths); });
    ztscdt(&state);
    xmpoold(months_pool);
  }
  const std::vector<double> peer =
      python_timer::run(kPythonTimer, {{"values", &x}, {"hp", &hp}, {"months", &months}}, 3);
  state.counters["acf_vs_numpy"] = peer.empty() ? -1.0 : ours / peer[0];
  state.counters["hp_vs_scipy"] = peer.empty() ? -1.0 : filter / peer[1];
  state.counters["decomposition_vs_numpy"] = peer.empty() ? -1.0 : decomposition / peer[2];
  state.counters["acf_vs_plain"] = ours / plain;
}
BENCHMARK(BM_SeriesRoutines)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace numerics_series_bench
