// Distribution fits over a million values. NORMAL and KERNEL fits read their
// values through the reader callback at 100,000 and at 1,000,000 values,
// beside scipy.stats.norm.fit plus norm.pdf on the curve's 200 points and
// beside scipy.stats.gaussian_kde at the same bandwidth evaluated on a 512-point
// grid (Debian's python3, started by this benchmark, timing only its own
// calls); the beta shapes of 1,000,000 values in (0, 1) (their mean logs and
// zbtamle) beside scipy.stats.beta.fit with the location and scale held. CPU
// time throughout; the counters are ratios (goal: at most 1; -1 when scipy
// cannot run): `normal_100k_vs_scipy`, `normal_1m_vs_scipy`,
// `kernel_100k_vs_scipy`, `kernel_1m_vs_scipy`, `beta_vs_scipy`. Each of our
// sides and scipy's normal fit is the best of three runs; gaussian_kde runs
// once (it takes seconds).
//
// Peak memory: the NORMAL fit at 100,000 and at 1,000,000 values, each in a
// process of its own (this program again, with YOL_FIT_BENCH_VALUES set), its
// values made by the reader as it goes; `normal_peak_ratio` (goal: at most
// 1.5, as the normal fit streams; KERNEL and BETA keep their values).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/python_timer.h"
#include "host/parsing/expressions.h"
#include "subs/include/zbtamle.h"
#include "subs/include/zfit.h"

namespace numerics_fit_bench {

constexpr int64_t kLarge = 1000000;

uint64_t mix(uint64_t s) {
  s ^= s >> 33, s *= 0xff51afd7ed558ccdull, s ^= s >> 33;
  return s;
}

// A fixed sequence of roughly normal values: the sum of three uniform draws.
double value_at(int64_t i) {
  uint64_t s = uint64_t(i) * 0x9E3779B97F4A7C15ull + 104;
  double sum = 0;
  for (int k = 0; k < 3; ++k) sum += double((s = mix(s)) >> 11) * 0x1p-53;
  return 10 * sum;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

template <typename F>
double best_of(int runs, F f) {
  double best = 1e300;
  for (int run = 0; run < runs; ++run) {
    const double start = cpu_seconds();
    f();
    best = std::min(best, cpu_seconds() - start);
  }
  return best;
}

struct Source {
  const std::vector<double>* values = nullptr;
  int64_t size = 0, next = 0;
};

int32_t read_values(FitRequest* r, double* values, int32_t* count) {
  auto* s = static_cast<Source*>(r->context);
  if (s->next >= s->size) return fit_end;
  const int32_t n = static_cast<int32_t>(std::min<int64_t>(*count, s->size - s->next));
  if (s->values) std::copy_n(s->values->data() + s->next, n, values), s->next += n;
  else
    for (int32_t i = 0; i < n; ++i, ++s->next) values[i] = value_at(s->next);
  *count = n;
  return 0;
}

int32_t rewind_values(FitRequest* r) {
  static_cast<Source*>(r->context)->next = 0;
  return 0;
}

// A fit of the source; the request keeps its points until zfittrm.
FitRequest fit(Source* s, int32_t type) {
  FitRequest r{};
  const double miss = expr_missing();
  r.reader = read_values, r.rewind = rewind_values, r.context = s, r.type = type;
  r.location = r.scale = r.shape_1 = r.shape_2 = miss;
  r.lower_bound = r.upper_bound = r.count = r.points = miss;
  r.bin_width = 1, r.y_scale = fit_scale::count, r.kernel = fit_kernel::normal;
  s->next = 0;
  zfit(&r);
  return r;
}

[[maybe_unused]] const bool g_child = [] {
  const char* size = std::getenv("YOL_FIT_BENCH_VALUES");
  if (!size) return false;
  Source s{nullptr, std::atoll(size)};
  FitRequest r = fit(&s, fit_type::normal);
  const long peak = r.points > 0 ? bench_child::peak_kb() : -1L;
  zfittrm(&r);
  std::printf("%ld\n", peak);
  std::fflush(stdout);
  std::_Exit(0);
}();

constexpr const char* kScipyTimer = R"(
import sys, time
import numpy as np
from scipy import stats
d = sys.argv[1]
v = np.fromfile(d + "/values", dtype=np.float64)
u = np.fromfile(d + "/unit", dtype=np.float64)
bw = np.fromfile(d + "/bandwidths", dtype=np.float64)
for n in [100000, 1000000]:
    x = v[:n]
    best = 1e300
    for run in range(3):
        start = time.process_time()
        mu, sd = stats.norm.fit(x)
        stats.norm.pdf(np.linspace(mu - 3 * sd, mu + 3 * sd, 200), mu, sd)
        best = min(best, time.process_time() - start)
    print(best)
for n, lam in zip([100000, 1000000], bw):
    x = v[:n]
    start = time.process_time()
    kde = stats.gaussian_kde(x, bw_method=lam / np.std(x, ddof=1))
    kde(np.linspace(x.min() - 3 * lam, x.max() + 3 * lam, 512))
    print(time.process_time() - start)
best = 1e300
for run in range(3):
    start = time.process_time()
    stats.beta.fit(u, floc=0, fscale=1)
    best = min(best, time.process_time() - start)
print(best)
)";

void BM_DistributionFits(benchmark::State& state) {
  std::vector<double> values(kLarge), unit(kLarge);
  for (int64_t i = 0; i < kLarge; ++i) {
    values[size_t(i)] = value_at(i);
    unit[size_t(i)] = (value_at(i + kLarge) + 0.5) / 31;  // inside (0, 1)
  }
  const std::vector<double> small(values.begin(), values.begin() + kLarge / 10);
  const std::vector<double>& large = values;
  double normal[2] = {}, kernel[2] = {}, beta = 0;
  std::vector<double> bandwidths;
  for (auto _ : state) {
    bandwidths.clear();
    int k = 0;
    for (const std::vector<double>* v : {&small, &large}) {
      Source s{v, int64_t(v->size())};
      normal[k] = best_of(3, [&] {
        FitRequest r = fit(&s, fit_type::normal);
        zfittrm(&r);
      });
      FitRequest last{};
      kernel[k] = best_of(3, [&] {
        zfittrm(&last);
        last = fit(&s, fit_type::kernel);
      });
      bandwidths.push_back(0.78520352 * (last.quantiles[5] - last.quantiles[3]) / std::pow(double(v->size()), 0.2));
      zfittrm(&last);
      ++k;
    }
    beta = best_of(3, [&] {
      double m1 = 0, m2 = 0;
      for (double x : unit) m1 += std::log(x), m2 += std::log1p(-x);
      double alpha = expr_missing(), b, residual;
      zbtamle(-m1 / double(kLarge), -m2 / double(kLarge), &alpha, &b, 1e-12, &residual);
      benchmark::DoNotOptimize(b);
    });
  }
  const std::vector<double> scipy =
      python_timer::run(kScipyTimer, {{"values", &values}, {"unit", &unit}, {"bandwidths", &bandwidths}}, 5);
  auto ratio = [&](double ours, size_t i) { return scipy.empty() ? -1.0 : ours / scipy[i]; };
  state.counters["normal_100k_vs_scipy"] = ratio(normal[0], 0);
  state.counters["normal_1m_vs_scipy"] = ratio(normal[1], 1);
  state.counters["kernel_100k_vs_scipy"] = ratio(kernel[0], 2);
  state.counters["kernel_1m_vs_scipy"] = ratio(kernel[1], 3);
  state.counters["beta_vs_scipy"] = ratio(beta, 4);
  const long small_peak = bench_child::run_self("YOL_FIT_BENCH_VALUES", std::to_string(kLarge / 10));
  const long large_peak = bench_child::run_self("YOL_FIT_BENCH_VALUES", std::to_string(kLarge));
  state.counters["normal_peak_ratio"] =
      small_peak > 0 && large_peak > 0 ? double(large_peak) / double(small_peak) : -1.0;
}
BENCHMARK(BM_DistributionFits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace numerics_fit_bench
