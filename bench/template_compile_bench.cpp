// Compiling template source through the template procedure into a fresh
// store, as make_shipped does at build time:
//   - a generated source (a style of N elements with six settings each and a
//     table of N columns, each with its own definition) at N and at 4N in one
//     run: `ratio` is the 4N time over the N time (goal: at most 4.5, compile
//     time linear in the size of the source);
//   - the whole shipped library (shipped/templates/*.tpl): `shipped_s` (goal:
//     under 2 seconds in the Release build).
// Times are CPU seconds, the best of the iterations. Peak memory: each size
// compiled again in a process of its own (this program, started with
// YOL_COMPILE_BENCH_N), which reports its peak resident size: `peak_n_kb` and
// `peak_4n_kb`.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child_process.h"
#include "host/core/log.h"
#include "shipped/shipped_store.h"

namespace template_compile_bench {
namespace fs = std::filesystem;

constexpr int kElements = 500;  // N

std::string generated_source(int n) {
  std::string text = "define style bench.Style;\n";
  for (int i = 0; i < n; ++i) {
    text += "  style E" + std::to_string(i) + (i ? " from E" + std::to_string(i - 1) : std::string()) + " /\n";
    text += "    font_face = \"Arial, Helvetica, sans-serif\"\n    font_size = " + std::to_string(8 + i % 6) +
            "pt\n    font_weight = bold\n    foreground = #10" + std::to_string(10 + i % 90) +
            "30\n    background = #FFFFFF\n    cellpadding = " + std::to_string(i % 9) + "px;\n";
  }
  text += "end;\n\ndefine table bench.Table;\n  column";
  for (int i = 0; i < n; ++i) text += " c" + std::to_string(i);
  text += ";\n";
  for (int i = 0; i < n; ++i)
    text += "  define column c" + std::to_string(i) + ";\n    generic;\n    header = _label_;\n  end;\n";
  return text + "end;\n";
}

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

fs::path scratch(const std::string& what) {
  return fs::temp_directory_path() / ("yol_compile_bench_" + std::to_string(::getpid()) + "_" + what);
}

// Compiles the files into a fresh store in a scratch folder; the CPU seconds
// it took, or -1 when it failed (the reason on standard error).
double compile(const std::vector<fs::path>& files) {
  const fs::path help = scratch("help");
  std::FILE* sink = std::fopen("/dev/null", "w");
  host_log_set_stream(sink);  // the notes of every stored item
  const double t0 = cpu_seconds();
  const std::string problem = shipped::write_store(files, help);
  const double t1 = cpu_seconds();
  host_log_set_stream(nullptr);
  if (sink) std::fclose(sink);
  std::error_code ec;
  fs::remove_all(help, ec);
  if (!problem.empty()) std::fprintf(stderr, "template_compile_bench: %s\n", problem.c_str());
  return problem.empty() ? t1 - t0 : -1;
}

fs::path source_of(int n) {
  const fs::path file = scratch(std::to_string(n) + ".tpl");
  std::ofstream(file, std::ios::binary) << generated_source(n);
  return file;
}

double compile_generated(int n) {
  const fs::path file = source_of(n);
  const double seconds = compile({file});
  fs::remove(file);
  return seconds;
}

// Started as a child with YOL_COMPILE_BENCH_N: one compile at that size, its
// peak memory on standard output, and nothing else.
[[maybe_unused]] const bool g_child = [] {
  const char* n = std::getenv("YOL_COMPILE_BENCH_N");
  if (!n) return false;
  const double seconds = compile_generated(std::atoi(n));
  std::printf("%ld\n", seconds >= 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_TemplateCompile(benchmark::State& state) {
  double small = 1e30, large = 1e30, library = 1e30;
  const auto shipped_files = shipped::source_files(fs::path(YOL_BENCH_SOURCE_DIR) / "shipped/templates");
  for (auto _ : state) {
    const double s = compile_generated(kElements);
    const double l = compile_generated(4 * kElements);
    const double w = shipped_files.empty() ? -1 : compile(shipped_files);
    if (s < 0 || l < 0 || w < 0) {
      state.SkipWithError("a compile failed (its reason is on standard error)");
      return;
    }
    small = std::min(small, s);
    large = std::min(large, l);
    library = std::min(library, w);
  }
  state.counters["n"] = kElements;
  state.counters["n_s"] = small;
  state.counters["n4_s"] = large;
  state.counters["ratio"] = large / small;
  state.counters["shipped_s"] = library;
  state.counters["peak_n_kb"] = double(bench_child::run_self("YOL_COMPILE_BENCH_N", std::to_string(kElements)));
  state.counters["peak_4n_kb"] = double(bench_child::run_self("YOL_COMPILE_BENCH_N", std::to_string(4 * kElements)));
}
BENCHMARK(BM_TemplateCompile)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace template_compile_bench
