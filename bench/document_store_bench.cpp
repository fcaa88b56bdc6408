// A table stored live by the document destination beside plain SQLite
// inserts of the same rows: 100,000 rows of eight columns (two texts, an
// integer, four doubles and a date) go from the procedure through the data
// object, the manager, the server and the document destination into a
// document; then the same rows are inserted into an eight-column SQLite
// table, one prepared INSERT a row in one transaction. The counter `ratio` is
// the store's CPU time over the inserts' (goal: at most 2).
//
// Peak memory: the store at 100,000 and at 1,000,000 rows, each in a process
// of its own (this program again, started with the environment variable
// YOL_STORE_BENCH_ROWS); `peak_100k_kb`, `peak_1m_kb` and `peak_ratio` (goal:
// at most 1.5, as rows stream into the store). With YOL_STORE_BENCH_KEEP set,
// the files stay in the temporary directory.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"

namespace document_store_bench {
using namespace table_bench_rows;

constexpr char kRowsVariable[] = "YOL_STORE_BENCH_ROWS";
constexpr char kKeepVariable[] = "YOL_STORE_BENCH_KEEP";

std::filesystem::path folder() {
  return std::filesystem::temp_directory_path() / ("yol_store_bench_" + std::to_string(::getpid()));
}

// The procedure's table of `rows` rows stored in a new document.
int32_t store(int64_t rows) {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);
#endif
  std::filesystem::create_directories(folder());
  g_rows = rows;
  g_status = 0;
  StatementTable table = standard_statements();
  table.add_procedure("STOREBENCH", bench_procedure);
  const std::string program = "libname sb '" + folder().string() +
                              "';\nYOL SELECT ALL;\nYOL DOCUMENT NAME=sb.table;\nproc storebench;\nrun;\n"
                              "YOL DOCUMENT CLOSE;\n";
  const int32_t failures = run_program_text("store.yol", program, table);
  return failures != 0 || failed(g_status) ? std::max(failures, 1) : 0;
}

// The same rows inserted into a plain SQLite table; the rows inserted.
int64_t plain(int64_t rows) {
  std::filesystem::create_directories(folder());
  const std::string file = (folder() / "plain.sqlite").string();
  std::filesystem::remove(file);
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db,
                         "CREATE TABLE t(name TEXT, city TEXT, count INTEGER, v1 REAL, v2 REAL, v3 REAL, v4 REAL, "
                         "date REAL); BEGIN",
                         nullptr, nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", -1, &insert, nullptr) ==
                SQLITE_OK;
  auto batch = std::make_unique<Batch>();
  int64_t done = 0;
  for (int64_t first = 0; ok && first < rows; first += kBatch) {
    batch->fill(first);
    for (int32_t i = 0; ok && i < kBatch && first + i < rows; ++i, ++done) {
      const size_t k = size_t(i);
      sqlite3_bind_text(insert, 1, &batch->name[k * kText], kText, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, &batch->city[k * kText], kText, SQLITE_STATIC);
      sqlite3_bind_int(insert, 3, batch->count[k]);
      for (int c = 0; c < 4; ++c) sqlite3_bind_double(insert, 4 + c, batch->values[k][size_t(c)]);
      sqlite3_bind_double(insert, 8, batch->date[k]);
      ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
  }
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_finalize(insert);
  sqlite3_close(db);
  return ok ? done : -1;
}

void clean() {
  if (!std::getenv(kKeepVariable)) std::filesystem::remove_all(folder());
}

// In a child: the store at that size, the peak on standard output.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv(kRowsVariable);
  if (!rows) return false;
  const int32_t failures = store(std::atoll(rows));
  clean();
  std::printf("%ld\n", failures == 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_DocumentStoreAgainstSqliteInserts(benchmark::State& state) {
  double store_s = 1e30, plain_s = 1e30;
  for (auto _ : state) {
    double t0 = cpu_seconds();
    const int32_t failures = store(kRows);
    double t1 = cpu_seconds();
    const int64_t inserted = plain(kRows);
    double t2 = cpu_seconds();
    clean();
    if (failures != 0 || inserted != kRows) {
      state.SkipWithError("a run failed (is the template common.basic_table installed?)");
      break;
    }
    store_s = std::min(store_s, t1 - t0);
    plain_s = std::min(plain_s, t2 - t1);
  }
  if (store_s >= 1e30 || plain_s <= 0) return;
  state.counters["store_s"] = store_s;
  state.counters["sqlite_s"] = plain_s;
  state.counters["ratio"] = store_s / plain_s;
  const long small = bench_child::run_self(kRowsVariable, std::to_string(kRows));
  const long large = bench_child::run_self(kRowsVariable, std::to_string(int64_t{kRows} * 10));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_DocumentStoreAgainstSqliteInserts)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace document_store_bench
