// A stored table replayed to HTML as a scatter plot (REPLAY with TEMPLATE=
// naming a graph template: the graph description written, the picture drawn
// and the img element written by the HTML destination's graph view) beside
// the same stored table replayed to HTML as a table. 100,000 rows of eight
// columns are stored in a document once (not timed); then, in CPU time, the
// table is replayed, and the graph of two of its columns. The counter
// `ratio` is the graph's time over the table's (goal: at most 1).
//
// Peak memory: store and replay the graph at 100,000 and at 1,000,000 rows,
// each in a process of its own (this program again, started with the
// environment variable YOL_GRAPH_VIEWS_BENCH_ROWS); `peak_100k_kb`,
// `peak_1m_kb` and `peak_ratio` (goal: at most 1.5, as the rows stream into
// the description and the engine reads it twice without keeping it).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"

namespace graph_views_bench {
using namespace table_bench_rows;

constexpr char kRowsVariable[] = "YOL_GRAPH_VIEWS_BENCH_ROWS";

std::filesystem::path folder() {
  return std::filesystem::temp_directory_path() / ("yol_graph_views_bench_" + std::to_string(::getpid()));
}

int32_t run_text(const std::string& name, const std::string& program, int64_t rows) {
  return run_session(name, program, "GRAPHVIEWSBENCH", rows);
}

std::string library() { return "libname gv '" + folder().string() + "';\nYOL SELECT ALL;\n"; }

// The table stored, and the scatter plot of two of its columns defined.
int32_t store(int64_t rows) {
  std::filesystem::create_directories(folder());
  return run_text("store.yol",
                  library() +
                      "YOL DOCUMENT NAME=gv.table;\nproc graphviewsbench;\nrun;\nYOL DOCUMENT CLOSE;\n"
                      "proc template;\n  define statgraph bench.scatter;\n"
                      "    layout overlay; scatterplot x=v1 y=v2; endlayout;\n  end;\nrun;\n",
                  rows);
}

int32_t replay(const std::string& page, const std::string& options) {
  return run_text("replay.yol",
                  library() + "YOL HTML BODY='" + (folder() / page).string() +
                      "' GPATH='" + folder().string() + "';\nproc document name=gv.table;\nreplay" + options +
                      ";\nrun;\nYOL HTML CLOSE;\n",
                  0);
}

int32_t table() { return replay("table.html", ""); }
int32_t graph() { return replay("graph.html", " \\GRAPHVIEWSBENCH#1\\Bench#1 / TEMPLATE=bench.scatter"); }

void clean() { std::filesystem::remove_all(folder()); }

// In a child: store and draw at that size, the peak on standard output.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv(kRowsVariable);
  if (!rows) return false;
  const int32_t failures = store(std::atoll(rows)) + graph();
  bool drawn = false;
  for (const auto& f : std::filesystem::directory_iterator(folder()))
    drawn = drawn || f.path().filename().string().rfind("Bench", 0) == 0;
  clean();
  std::printf("%ld\n", failures == 0 && drawn ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_GraphReplayToHtml(benchmark::State& state) {
  if (store(kRows) != 0) {
    state.SkipWithError("the table could not be stored");
    clean();
    return;
  }
  double table_s = 1e30, graph_s = 1e30;
  for (auto _ : state) {
    double t0 = cpu_seconds();
    const int32_t a = table();
    double t1 = cpu_seconds();
    const int32_t b = graph();
    double t2 = cpu_seconds();
    if (a != 0 || b != 0) {
      state.SkipWithError("a replay failed");
      break;
    }
    table_s = std::min(table_s, t1 - t0);
    graph_s = std::min(graph_s, t2 - t1);
  }
  clean();
  if (table_s >= 1e30) return;
  state.counters["table_s"] = table_s;
  state.counters["graph_s"] = graph_s;
  state.counters["ratio"] = graph_s / table_s;
  const long small = bench_child::run_self(kRowsVariable, std::to_string(kRows));
  const long large = bench_child::run_self(kRowsVariable, std::to_string(int64_t{kRows} * 10));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_GraphReplayToHtml)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace graph_views_bench
