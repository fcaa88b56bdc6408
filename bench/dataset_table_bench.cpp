// A table kept as a data set end to end: 100,000 rows of eight columns (two
// texts, an integer, four doubles and a date) put by a procedure into a data
// object bound to "common.basic_table", through the output manager, the
// server and the OUTPUT destination (YOL OUTPUT Bench = "file"), beside a
// plain C++ writer of the same rows through the host's first face of the
// data sets (xvputi, xvputd, xyvput, xoadd: the variables bound to the
// caller's record, one observation per row) into the same folder. Each side
// is timed in CPU time; `ratio` is the destination's time over the plain
// writer's (goal: at most 2). A data set that does not hold the rows and
// the eight variables fails the program.
//
// Peak memory: the same run at 100,000 and at 1,000,000 rows, each in a
// process of its own (YOL_DS_BENCH_ROWS), `peak_ratio` (goal: at most 1.5:
// rows stream into the file, none are held).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/table_bench_rows.h"
#include "host/stores/datasets.h"
#include "host/core/log.h"

namespace dataset_table_bench {
using namespace table_bench_rows;

std::filesystem::path ds_file() {
  return std::filesystem::temp_directory_path() / ("yol_ds_bench_" + std::to_string(::getpid()) + ".ydat");
}

// One row as the plain writer binds it.
struct Record {
  char name[kText];
  char city[kText];
  double count;
  double values[4];
  double date;
};

VariableDescriptor variable(const char* name, int8_t type, int32_t length) {
  VariableDescriptor d;
  xvnamei(&d);
  d.name = name;
  d.name_length = static_cast<int16_t>(std::strlen(name));
  d.type = type;
  d.length = length;
  return d;
}

size_t plain_writer(const std::filesystem::path& path, int64_t rows) {
  std::filesystem::remove(path);
  DsHandle ds = 0, transfer = 0;
  if (failed(host_dataset_open_file(&ds, path.string()))) return 0;
  Record r{};
  xvputi(ds, 8, 0, &transfer);
  const char* numbers[] = {"count", "v1", "v2", "v3", "v4", "when"};
  double* slots[] = {&r.count, &r.values[0], &r.values[1], &r.values[2], &r.values[3], &r.date};
  VariableDescriptor name = variable("name", ds_type::character, kText), city = variable("city", ds_type::character, kText);
  xvputd(transfer, &name, 0, r.name, kText);
  xvputd(transfer, &city, 0, r.city, kText);
  for (int i = 0; i < 6; ++i) {
    VariableDescriptor d = variable(numbers[i], ds_type::numeric, 8);
    xvputd(transfer, &d, 0, slots[i], 8);
  }
  xvpute(transfer);
  auto batch = std::make_unique<Batch>();
  for (int64_t first = 0; first < rows; first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    for (int32_t i = 0; i < n; ++i) {
      std::memcpy(r.name, &batch->name[size_t(i) * kText], kText);
      std::memcpy(r.city, &batch->city[size_t(i) * kText], kText);
      r.count = batch->count[size_t(i)];
      for (int c = 0; c < 4; ++c) r.values[c] = batch->values[size_t(i)][size_t(c)];
      r.date = batch->date[size_t(i)];
      xyvput(transfer, 0);
      xoadd(ds);
    }
  }
  xvputt(transfer);
  xoclose(ds, 0);
  return static_cast<size_t>(rows);
}

// The observation and variable counts the file's tables hold, read with
// SQLite as any reader would; -1 when it cannot be read.
int64_t count_of(const std::filesystem::path& file, const char* sql) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

// The destination's run of `rows` rows into `file`: 0 when it ran cleanly
// and the data set holds the rows and the eight variables.
int32_t run_rows(const std::filesystem::path& file, int64_t rows) {
  std::filesystem::remove(file);
  std::string log;
  host_log_capture(&log);
  const int32_t failures = run_program("DSBENCH", "YOL OUTPUT Bench = ", "YOL OUTPUT CLOSE;", file, rows);
  host_log_capture(nullptr);
  const bool whole = failures == 0 && count_of(file, "SELECT observations FROM dataset") == rows &&
                     count_of(file, "SELECT count(*) FROM observations") == rows &&
                     count_of(file, "SELECT count(*) FROM variables") == 8;
  if (!whole)
    std::fprintf(stderr, "bench: %d failures; the data set holds %lld of %lld rows; the log:\n%s", failures,
                 static_cast<long long>(count_of(file, "SELECT count(*) FROM observations")), static_cast<long long>(rows),
                 log.c_str());
  return whole ? 0 : std::max(failures, 1);
}

constexpr EndToEnd kBench = {"YOL_DS_BENCH_ROWS", "YOL_DS_BENCH_KEEP", ds_file, run_rows, plain_writer, false};
[[maybe_unused]] const bool g_child = child_run(kBench);

void BM_DataSetTableEndToEnd(benchmark::State& state) { measure(state, kBench); }
BENCHMARK(BM_DataSetTableEndToEnd)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace dataset_table_bench
