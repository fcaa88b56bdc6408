// Line breaking: 1 MB of words broken into lines of 6.5 inches (at 300 units
// per inch, the standard font at 10 points) with next_line, beside a plain
// greedy loop in the same run that measures the same candidate stretches (the
// text from the line's start to each blank) with direct yugdtxs calls. The
// counter "ratio" is next_line's time over the greedy loop's, both in the
// thread's CPU time, so that a busy machine does not tilt it.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <string>

#include "destinations/generic/include/engine/fonts.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/graphics/printer_device.h"

namespace {
constexpr int32_t kBytes = 1 << 20;
constexpr int32_t kWidth = 1950;  // 6.5 inches at 300

std::string words() {
  std::string text;
  uint32_t seed = 12345;
  while (size32(text.size()) < kBytes) {
    seed = seed * 1103515245u + 12345u;
    const int32_t letters = 2 + static_cast<int32_t>((seed >> 16) % 9);
    for (int32_t k = 0; k < letters; ++k) {
      seed = seed * 1103515245u + 12345u;
      text.push_back(static_cast<char>('a' + (seed >> 16) % 26));
    }
    text.push_back(' ');
  }
  return text;
}

struct Globals {
  Globals() {
    host_printer_describe(PrinterDescription{});
    yuggpre(0, &device);
    pool = wmrpc(40960, 10240, 0, nullptr);
    g = static_cast<PageGlobals*>(pool_alloc(pool, sizeof(PageGlobals)));
    g->pool = pool;
    g->res_x = g->res_y = g->res_mean = 300;
    g->scale_x = g->scale_y = 1;
    g->relative_size = 100;
    g->measuring_device = g->drawing_device = device;
    g->minipages[0].width = kWidth;
    g->minipages[0].height = 3000;
    font = default_font_of(g, nullptr);
  }
  ~Globals() {
    engine_release(g);
    yuggcls(device);
    xmpoold(pool);
  }
  PrinterDevice* device = nullptr;
  Pool* pool = nullptr;
  PageGlobals* g = nullptr;
  FontData* font = nullptr;
};

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int64_t engine_lines(Globals& s, const std::string& text) {
  int64_t lines = 0;
  int32_t position = 0;
  const auto n = size32(text.size());
  while (position < n) {
    LineBox box{};
    int32_t lead = 0, flags = 0;
    next_line(s.g, text.data(), n, kWidth, nullptr, &position, &lead, &box, &flags);
    ++lines;
  }
  return lines;
}

int64_t greedy_lines(Globals& s, const std::string& text) {
  int64_t lines = 0;
  const auto n = size32(text.size());
  int32_t start = 0;
  while (start < n) {
    while (start < n && text[start] == ' ') ++start;
    int32_t end = start, i = start;
    while (i < n) {
      while (i < n && text[i] != ' ') ++i;
      int32_t a = 0, d = 0, w = 0;
      yugdtxs(s.device, s.font->handle, text.data() + start, i - start, &a, &d, &w);
      if (w > kWidth) break;
      end = i;
      if (i < n) ++i;
    }
    if (end == start) end = i;
    start = end;
    ++lines;
  }
  return lines;
}

void BM_next_line_over_greedy(benchmark::State& state) {
  const std::string text = words();
  Globals s;
  double engine = 0, greedy = 0;
  int64_t engine_count = 0, greedy_count = 0;
  for (auto _ : state) {
    const double t0 = cpu_seconds();
    engine_count = engine_lines(s, text);
    const double t1 = cpu_seconds();
    greedy_count = greedy_lines(s, text);
    const double t2 = cpu_seconds();
    engine += t1 - t0;
    greedy += t2 - t1;
  }
  state.counters["engine_ms"] = 1000 * engine / static_cast<double>(state.iterations());
  state.counters["greedy_ms"] = 1000 * greedy / static_cast<double>(state.iterations());
  state.counters["lines"] = static_cast<double>(engine_count);
  state.counters["greedy_lines"] = static_cast<double>(greedy_count);
  state.counters["ratio"] = engine / greedy;
}
BENCHMARK(BM_next_line_over_greedy)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
