// The special functions over one fixed vector of a million inputs each: Phi,
// Phi^-1, ln Gamma, P(a, x), I_x(a, b) and the F quantile; beside scipy.special's
// vectorised functions on the same vectors (Debian's python3 with scipy,
// started by this benchmark, timing only its own calls), and beside a plain
// C++ loop over the standard library's erfc and lgamma where one exists.
// Every side is timed in CPU time; the counters are ratios only:
// `<routine>_vs_scipy` (goal: at most 1) and `<routine>_vs_plain` (goal: at
// most 3). Without python3-scipy (scripts/install-deps --checkers installs it)
// the scipy ratios are -1.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/python_timer.h"
#include "subs/include/zibeta.h"
#include "subs/include/zigamma.h"
#include "subs/include/zprbnrm.h"

namespace special_functions_bench {

constexpr size_t kCount = 1000000;

// The inputs: a fixed pseudo-random sequence, the same in every run.
struct Inputs {
  std::vector<double> x, p, g, a, ax, bx, ba, bb, fp, f1, f2;
  Inputs() {
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (auto* v : {&x, &p, &g, &a, &ax, &bx, &ba, &bb, &fp, &f1, &f2}) v->resize(kCount);
    for (size_t i = 0; i < kCount; ++i) {
      x[i] = -8.0 + 16.0 * unit(random);
      p[i] = std::pow(10.0, -12.0 * unit(random)) * (i % 2 ? 1.0 : 0.5);  // tails and centre
      g[i] = 0.1 + 100.0 * unit(random);
      a[i] = 0.5 + 50.0 * unit(random);
      ax[i] = a[i] * (0.2 + 1.6 * unit(random));
      ba[i] = 0.5 + 20.0 * unit(random);
      bb[i] = 0.5 + 20.0 * unit(random);
      bx[i] = 0.01 + 0.98 * unit(random);
      fp[i] = 0.5 + 0.499 * unit(random);
      f1[i] = 1.0 + std::floor(30.0 * unit(random));
      f2[i] = 1.0 + std::floor(100.0 * unit(random));
    }
  }
};

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU time of one pass of f over the inputs; the sum keeps the work.
double timed(const std::function<double(size_t)>& f) {
  const double start = cpu_seconds();
  double sum = 0;
  for (size_t i = 0; i < kCount; ++i) sum += f(i);
  benchmark::DoNotOptimize(sum);
  return cpu_seconds() - start;
}

constexpr const char* kScipyTimer = R"(
import sys, time
import numpy as np
from scipy import special
d = sys.argv[1]
v = {n: np.fromfile(d + "/" + n, dtype=np.float64) for n in
     ["x", "p", "g", "a", "ax", "bx", "ba", "bb", "fp", "f1", "f2"]}
calls = [lambda: special.ndtr(v["x"]), lambda: special.ndtri(v["p"]), lambda: special.gammaln(v["g"]),
         lambda: special.gammainc(v["a"], v["ax"]), lambda: special.betainc(v["ba"], v["bb"], v["bx"]),
         lambda: special.fdtri(v["f1"], v["f2"], v["fp"])]
for call in calls:
    start = time.process_time()
    call()
    print(time.process_time() - start)
)";

// scipy's CPU seconds for the six routines, or empty when scipy cannot run.
std::vector<double> scipy_seconds(const Inputs& in) {
  return python_timer::run(kScipyTimer,
                           {{"x", &in.x},   {"p", &in.p},   {"g", &in.g},   {"a", &in.a},
                            {"ax", &in.ax}, {"bx", &in.bx}, {"ba", &in.ba}, {"bb", &in.bb},
                            {"fp", &in.fp}, {"f1", &in.f1}, {"f2", &in.f2}},
                           6);
}

void BM_SpecialFunctions(benchmark::State& state) {
  static const Inputs in;
  std::array<double, 6> ours{};
  double plain_phi = 0, plain_lgamma = 0;
  for (auto _ : state) {
    ours[0] = timed([](size_t i) { return zprbnrm(in.x[i]); });
    ours[1] = timed([](size_t i) { return zprobit(in.p[i]); });
    ours[2] = timed([](size_t i) { return zlgamma(in.g[i]); });
    ours[3] = timed([](size_t i) {
      double p, q, d;
      zigamma(in.ax[i], in.a[i], &p, &q, &d);
      return p;
    });
    ours[4] = timed([](size_t i) {
      double v, d;
      zibeta(in.bx[i], in.ba[i], in.bb[i], &v, &d);
      return v;
    });
    ours[5] = timed([](size_t i) {
      double f;
      zqf(in.fp[i], in.f1[i], in.f2[i], &f);
      return f;
    });
    plain_phi = timed([](size_t i) { return 0.5 * std::erfc(-in.x[i] * 0.7071067811865476); });
    plain_lgamma = timed([](size_t i) { return std::lgamma(in.g[i]); });
  }
  const std::vector<double> scipy = scipy_seconds(in);
  const char* names[6] = {"phi", "probit", "lgamma", "igamma", "ibeta", "fquantile"};
  for (size_t k = 0; k < 6; ++k)
    state.counters[std::string(names[k]) + "_vs_scipy"] = scipy.empty() ? -1.0 : ours[k] / scipy[k];
  state.counters["phi_vs_plain"] = ours[0] / plain_phi;
  state.counters["lgamma_vs_plain"] = ours[2] / plain_lgamma;
}
BENCHMARK(BM_SpecialFunctions)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace special_functions_bench
