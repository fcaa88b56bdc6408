// A stored table replayed to HTML beside the live HTML run of the same table:
// 100,000 rows of eight columns (two texts, an integer, four doubles and a
// date) are stored in a document once (not timed); then, in CPU time, the
// table is written to an HTML body live by its procedure, and the stored one
// is replayed by the document procedure to a second body. The counter
// `ratio` is the replay's time over the live run's (goal: at most 1.5).
//
// Peak memory: store and replay at 100,000 and at 1,000,000 rows, each in a
// process of its own (this program again, started with the environment
// variable YOL_REPLAY_BENCH_ROWS); `peak_100k_kb`, `peak_1m_kb` and
// `peak_ratio` (goal: at most 1.5, as rows stream). With
// YOL_REPLAY_BENCH_KEEP set, the files stay in the temporary directory.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"

namespace document_replay_bench {
using namespace table_bench_rows;

constexpr char kRowsVariable[] = "YOL_REPLAY_BENCH_ROWS";
constexpr char kKeepVariable[] = "YOL_REPLAY_BENCH_KEEP";

std::filesystem::path folder() {
  return std::filesystem::temp_directory_path() / ("yol_replay_bench_" + std::to_string(::getpid()));
}

int32_t run_text(const std::string& name, const std::string& program, int64_t rows) {
  return run_session(name, program, "REPLAYBENCH", rows);
}

std::string library() { return "libname rb '" + folder().string() + "';\nYOL SELECT ALL;\n"; }

int32_t store(int64_t rows) {
  std::filesystem::create_directories(folder());
  return run_text("store.yol",
                  library() + "YOL DOCUMENT NAME=rb.table;\nproc replaybench;\nrun;\nYOL DOCUMENT CLOSE;\n", rows);
}

int32_t live(int64_t rows) {
  return run_text("live.yol",
                  library() + "YOL HTML BODY='" + (folder() / "live.html").string() +
                      "';\nproc replaybench;\nrun;\nYOL HTML CLOSE;\n",
                  rows);
}

int32_t replay() {
  return run_text("replay.yol",
                  library() + "YOL HTML BODY='" + (folder() / "replay.html").string() +
                      "';\nproc document name=rb.table;\nreplay;\nrun;\nYOL HTML CLOSE;\n",
                  0);
}

void clean() {
  if (!std::getenv(kKeepVariable)) std::filesystem::remove_all(folder());
}

// In a child: store and replay at that size, the peak on standard output.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv(kRowsVariable);
  if (!rows) return false;
  const int32_t failures = store(std::atoll(rows)) + replay();
  clean();
  std::printf("%ld\n", failures == 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_DocumentReplayToHtml(benchmark::State& state) {
  if (store(kRows) != 0) {
    state.SkipWithError("the table could not be stored");
    clean();
    return;
  }
  double live_s = 1e30, replay_s = 1e30;
  for (auto _ : state) {
    double t0 = cpu_seconds();
    const int32_t a = live(kRows);
    double t1 = cpu_seconds();
    const int32_t b = replay();
    double t2 = cpu_seconds();
    if (a != 0 || b != 0) {
      state.SkipWithError("a run failed (is the template common.basic_table installed?)");
      break;
    }
    live_s = std::min(live_s, t1 - t0);
    replay_s = std::min(replay_s, t2 - t1);
  }
  clean();
  if (live_s >= 1e30) return;
  state.counters["live_s"] = live_s;
  state.counters["replay_s"] = replay_s;
  state.counters["ratio"] = replay_s / live_s;
  const long small = bench_child::run_self(kRowsVariable, std::to_string(kRows));
  const long large = bench_child::run_self(kRowsVariable, std::to_string(int64_t{kRows} * 10));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_DocumentReplayToHtml)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace document_replay_bench
