// Histogram bins and box statistics over a million values. zbin reads its
// values through a reader callback at 100,000 and at 1,000,000 values, beside
// numpy.histogram over the same values and the same edges (Debian's python3,
// started by this benchmark, timing only its own calls) and beside a plain C++
// loop binning the same values; zbox over 1,000,000 values in 10 groups beside
// numpy.percentile of each group. CPU time throughout; the counters are ratios:
// `bin_100k_vs_numpy`, `bin_1m_vs_numpy`, `box_vs_numpy` (goal: at most 1),
// `bin_vs_plain` (goal: at most 3), -1 for numpy when it cannot run. Each side
// is the best of three runs, so that a busy machine's interruptions fall out.
//
// Peak memory: zbin at 100,000 and at 1,000,000 values, each in a process of
// its own (this program again, with YOL_BINS_BENCH_VALUES set), its values made
// by the reader as it goes; `peak_ratio` (goal: at most 1.5, as values stream).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/python_timer.h"
#include "host/parsing/expressions.h"
#include "subs/include/zbin.h"
#include "subs/include/zbox.h"

namespace numerics_bins_bench {

constexpr int64_t kLarge = 1000000;

// A fixed sequence of roughly normal values: the sum of three uniform draws.
double value_at(int64_t i) {
  uint64_t s = uint64_t(i) * 0x9E3779B97F4A7C15ull + 12345;
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    s ^= s >> 33, s *= 0xff51afd7ed558ccdull, s ^= s >> 33;
    sum += double(s >> 11) * 0x1p-53;
  }
  return 10 * sum;
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

constexpr int kRuns = 3;

// The least CPU time of kRuns runs of f.
template <typename F>
double best_of(F f) {
  double best = 1e300;
  for (int run = 0; run < kRuns; ++run) {
    const double start = cpu_seconds();
    f();
    best = std::min(best, cpu_seconds() - start);
  }
  return best;
}

// The reader: from a vector, or made on the fly (the child's memory run).
struct Source {
  const std::vector<double>* values = nullptr;
  int64_t size = 0, next = 0;
};

int32_t read_values(BinRequest* r, double* values, double* weights, int32_t* count) {
  auto* s = static_cast<Source*>(r->context);
  if (s->next >= s->size) return bin_end;
  int32_t n = 0;
  (void)weights;  // unweighted: zbin reads no weights
  const int32_t n_max = static_cast<int32_t>(std::min<int64_t>(*count, s->size - s->next));
  if (s->values) {
    std::copy_n(s->values->data() + s->next, n_max, values);
    s->next += n_max, n = n_max;
  }
  for (; n < n_max; ++n, ++s->next) values[n] = value_at(s->next);
  *count = n;
  return 0;
}

int32_t rewind_values(BinRequest* r) {
  static_cast<Source*>(r->context)->next = 0;
  return 0;
}

BinRequest bin(Source* s) {
  BinRequest r{};
  r.reader = read_values, r.rewind = rewind_values, r.context = s;
  r.scale = bin_scale::count, r.count = expr_missing(), r.start = expr_missing(), r.width = expr_missing();
  zbin(&r);
  return r;
}

[[maybe_unused]] const bool g_child = [] {
  const char* size = std::getenv("YOL_BINS_BENCH_VALUES");
  if (!size) return false;
  Source s{nullptr, std::atoll(size)};
  BinRequest r = bin(&s);
  const long peak = r.nbins > 0 ? bench_child::peak_kb() : -1L;
  zbintrm(&r);
  std::printf("%ld\n", peak);
  std::fflush(stdout);
  std::_Exit(0);
}();

// The values grouped by key, as the box operator delivers them.
struct Grouped {
  const std::vector<double>* values;
  int64_t next = 0;
};

// Copies the rows a run of one key at a time, as a reader over stored columns
// would; numpy's side reads nothing, so the reader is kept cheap.
int32_t read_grouped(BoxRequest* r, double* keys, char*, double* values, double*, char*, int64_t* count) {
  auto* g = static_cast<Grouped*>(r->context);
  const int64_t size = int64_t(g->values->size());
  if (g->next >= size) return box_end;
  const int64_t group_size = size / 10;  // ten groups of consecutive values
  int64_t n = 0;
  while (n < *count && g->next < size) {
    const int64_t group_end = std::min(size, (g->next / group_size + 1) * group_size);
    const int64_t run = std::min(*count - n, group_end - g->next);
    std::fill(keys + n, keys + n + run, double(g->next / group_size));
    std::memcpy(values + n, g->values->data() + g->next, size_t(run) * sizeof(double));
    n += run, g->next += run;
  }
  *count = n;
  return 0;
}

constexpr const char* kNumpyTimer = R"(
import sys, time
import numpy as np
d = sys.argv[1]
v = np.fromfile(d + "/values", dtype=np.float64)
e = np.fromfile(d + "/edges", dtype=np.float64)
for n, (lower, width, k) in zip([100000, 1000000], e.reshape(2, 3)):
    edges = lower + width * np.arange(int(k) + 1)
    x = v[:n]
    best = 1e300
    for run in range(3):
        start = time.process_time()
        np.histogram(x, edges)
        best = min(best, time.process_time() - start)
    print(best)
groups = np.split(v, 10)
best = 1e300
for run in range(3):
    start = time.process_time()
    for g in groups:
        np.percentile(g, [25, 50, 75])
    best = min(best, time.process_time() - start)
print(best)
)";

void BM_BinsAndBoxes(benchmark::State& state) {
  std::vector<double> values(kLarge);
  for (int64_t i = 0; i < kLarge; ++i) values[size_t(i)] = value_at(i);
  const std::vector<double> small(values.begin(), values.begin() + kLarge / 10);
  const std::vector<double>& large = values;
  double ours_small = 0, ours_large = 0, plain = 0, box = 0;
  std::vector<double> edges;
  for (auto _ : state) {
    edges.clear();
    for (const std::vector<double>* v : {&small, &large}) {
      Source s{v, int64_t(v->size())};
      BinRequest r{};
      (v == &small ? ours_small : ours_large) = best_of([&] {
        zbintrm(&r);
        s.next = 0;
        r = bin(&s);
      });
      edges.insert(edges.end(), {r.first_lower, r.width, double(r.nbins)});
      if (v == &large) {
        // The plain loop: the same values into the same bins, read in place.
        std::vector<double> counts(size_t(r.nbins));
        plain = best_of([&] {
          for (double x : large) {
            const double t = std::floor((x - r.first_lower) / r.width);
            counts[size_t(std::min(std::max(t, 0.0), double(r.nbins - 1)))] += 1;
          }
          benchmark::DoNotOptimize(counts.data());
        });
      }
      zbintrm(&r);
    }
    box = best_of([&] {
      Grouped g{&large};
      BoxRequest b{};
      b.reader = read_grouped, b.context = &g, b.key_numeric = 1;
      zbox(&b);
      zboxtrm(&b);
    });
  }
  const std::vector<double> numpy = python_timer::run(kNumpyTimer, {{"values", &values}, {"edges", &edges}}, 3);
  state.counters["bin_100k_vs_numpy"] = numpy.empty() ? -1.0 : ours_small / numpy[0];
  state.counters["bin_1m_vs_numpy"] = numpy.empty() ? -1.0 : ours_large / numpy[1];
  state.counters["box_vs_numpy"] = numpy.empty() ? -1.0 : box / numpy[2];
  state.counters["bin_vs_plain"] = ours_large / plain;
  const long small_peak = bench_child::run_self("YOL_BINS_BENCH_VALUES", std::to_string(kLarge / 10));
  const long large_peak = bench_child::run_self("YOL_BINS_BENCH_VALUES", std::to_string(kLarge));
  state.counters["peak_ratio"] = small_peak > 0 && large_peak > 0 ? double(large_peak) / double(small_peak) : -1.0;
}
BENCHMARK(BM_BinsAndBoxes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace numerics_bins_bench
