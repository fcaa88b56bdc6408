// Writing and reading back 100,000 members of 1 KB in one item store, beside
// the same blobs inserted into and selected from a plain SQLite table in the
// same run. Counter "ratio": item-store time over raw SQLite time (target: at
// most 2).
//
// And the peak memory of writing one member of 100,000 records and of
// 1,000,000 records, then reading each back record by record, each size in a
// process of its own. Counter "peak_ratio": the larger over the smaller
// (target: at most 1.5, members being streamed).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kMembers = 100000;
constexpr size_t kMemberSize = 1024;

std::string member_name(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "m%06d", i);
  return name;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Seconds of a run: writing, then reading back; negative on a failure.
struct Run {
  double write = -1;
  double read = -1;
  double total() const { return write < 0 || read < 0 ? -1 : write + read; }
};

// Writes every member in one transaction (the directory handle holds it) and
// reads each back whole.
Run run_itemstore(const std::vector<std::string>& names, const std::string& blob) {
  Run run;
  auto start = Clock::now();
  IsHandle store = 0, dir = 0;
  if (xysopen(0, &store, "BENCH.STORE", 11, nullptr, is_kind::store, is_access::write_new, nullptr) != 0 ||
      xysopen(store, &dir, "d", 1, nullptr, is_kind::directory, is_access::update, nullptr) != 0)
    return run;
  for (const std::string& name : names) {
    IsHandle m = 0;
    if (xysopen(dir, &m, name.data(), size32(name.size()), nullptr, is_kind::member,
                is_access::write_new, nullptr) != 0 ||
        xyswrit(m, "1024b", blob.data()) != 0 || xysclos(m, 0) != 0)
      return run;
  }
  if (xysclos(dir, 0) != 0) return run;
  run.write = seconds_since(start);
  start = Clock::now();
  if (xysopen(store, &dir, "d", 1, nullptr, is_kind::directory, is_access::read, nullptr) != 0) return run;
  int64_t bytes = 0;
  for (const std::string& name : names) {
    IsHandle m = 0;
    OpenRecord r{};
    if (xysopen(dir, &m, name.data(), size32(name.size()), nullptr, is_kind::member,
                is_access::read | is_access::whole, &r) != 0)
      return run;
    bytes += r.length;
    benchmark::DoNotOptimize(r.buffer[0]);
    xysclos(m, 0);
  }
  const double read = seconds_since(start);
  if (bytes == static_cast<int64_t>(names.size() * kMemberSize) && xysclos(store, 4) == 0) run.read = read;
  return run;
}

// The same blobs in a keyed table: one transaction of inserts, then a select
// per key.
Run run_raw_sqlite(const std::string& file, const std::vector<std::string>& names, const std::string& blob) {
  Run run;
  auto start = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* select = nullptr;
  bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
            sqlite3_exec(db, "CREATE TABLE t(name TEXT PRIMARY KEY, data BLOB NOT NULL); BEGIN", nullptr,
                         nullptr, nullptr) == SQLITE_OK &&
            sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2)", -1, &insert, nullptr) == SQLITE_OK;
  for (size_t i = 0; ok && i < names.size(); ++i) {
    sqlite3_bind_text(insert, 1, names[i].data(), static_cast<int>(names[i].size()), SQLITE_STATIC);
    sqlite3_bind_blob(insert, 2, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
  }
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
  run.write = seconds_since(start);
  start = Clock::now();
  ok = ok && sqlite3_prepare_v2(db, "SELECT data FROM t WHERE name = ?1", -1, &select, nullptr) == SQLITE_OK;
  int64_t bytes = 0;
  for (size_t i = 0; ok && i < names.size(); ++i) {
    sqlite3_bind_text(select, 1, names[i].data(), static_cast<int>(names[i].size()), SQLITE_STATIC);
    ok = sqlite3_step(select) == SQLITE_ROW;
    if (ok) {
      std::vector<uint8_t> copy(static_cast<const uint8_t*>(sqlite3_column_blob(select, 0)),
                                static_cast<const uint8_t*>(sqlite3_column_blob(select, 0)) +
                                    sqlite3_column_bytes(select, 0));
      bytes += static_cast<int64_t>(copy.size());
      benchmark::DoNotOptimize(copy.data());
    }
    sqlite3_reset(select);
  }
  sqlite3_finalize(insert);
  sqlite3_finalize(select);
  sqlite3_close(db);
  const double read = seconds_since(start);
  fs::remove(file);
  if (ok && bytes == static_cast<int64_t>(names.size() * kMemberSize)) run.read = read;
  return run;
}

void BM_itemstore_100k_members_vs_raw_sqlite(benchmark::State& state) {
  char pattern[] = "/tmp/yol-bench-XXXXXX";
  if (!mkdtemp(pattern) || host_library_assign("BENCH", pattern, false) != 0) {
    state.SkipWithError("no temporary library");
    return;
  }
  std::vector<std::string> names;
  for (int i = 0; i < kMembers; ++i) names.push_back(member_name(i));
  std::string blob(kMemberSize, '\0');
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 31 + 7);
  double store_total = 0, raw_total = 0;
  Run store_sum{0, 0}, raw_sum{0, 0};
  for (auto _ : state) {
    const Run raw = run_raw_sqlite(std::string(pattern) + "/raw.db", names, blob);
    const Run store = run_itemstore(names, blob);
    if (raw.total() < 0 || store.total() < 0) {
      state.SkipWithError("a run failed");
      break;
    }
    state.SetIterationTime(store.total());
    store_total += store.total();
    raw_total += raw.total();
    store_sum = {store_sum.write + store.write, store_sum.read + store.read};
    raw_sum = {raw_sum.write + raw.write, raw_sum.read + raw.read};
  }
  const auto average = benchmark::Counter::kAvgIterations;
  state.counters["store_s"] = benchmark::Counter(store_total, average);
  state.counters["raw_sqlite_s"] = benchmark::Counter(raw_total, average);
  state.counters["store_write_s"] = benchmark::Counter(store_sum.write, average);
  state.counters["store_read_s"] = benchmark::Counter(store_sum.read, average);
  state.counters["raw_write_s"] = benchmark::Counter(raw_sum.write, average);
  state.counters["raw_read_s"] = benchmark::Counter(raw_sum.read, average);
  state.counters["ratio"] = raw_total > 0 ? store_total / raw_total : 0;
  state.SetItemsProcessed(state.iterations() * kMembers);
  host_library_deassign("BENCH");
  fs::remove_all(pattern);
}
BENCHMARK(BM_itemstore_100k_members_vs_raw_sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// One table-like record: a row number, a value and a short text.
Status write_record(IsHandle m, int32_t i) {
  static const char text[] = "row text";
  return xyswrit(m, "i d *c", i, i * 0.25, 8, text);
}

// Writes one member of `records` records in a temporary library and reads it
// back record by record; true when every record came back as written.
bool member_round_trip(int64_t records) {
  char pattern[] = "/tmp/yol-bench-XXXXXX";
  if (!mkdtemp(pattern) || host_library_assign("BENCH", pattern, false) != 0) return false;
  IsHandle store = 0, m = 0;
  bool ok = xysopen(0, &store, "BENCH.ROWS", 10, nullptr, is_kind::store, is_access::write_new, nullptr) == 0 &&
            xysopen(store, &m, "table", 5, nullptr, is_kind::member, is_access::write_new, nullptr) == 0;
  for (int64_t i = 0; ok && i < records; ++i) ok = write_record(m, static_cast<int32_t>(i)) == 0;
  ok = ok && xysclos(m, 0) == 0 &&
       xysopen(store, &m, "table", 5, nullptr, is_kind::member, is_access::read, nullptr) == 0;
  int64_t read = 0;
  for (; ok; ++read) {
    int32_t n = 0, count = 0;
    double value = 0;
    char text[8];
    Status s = xysread(m, "i d i", &n, &value, &count);
    if (s != 0) {
      ok = s == is_st::end;
      break;
    }
    ok = n == read && value == read * 0.25 && count == 8 && xysread(m, "*c", count, text) == 0;
  }
  ok = ok && read == records && xysclos(m, 0) == 0;
  ok = xysclos(store, is_close::delete_store) == 0 && ok;
  host_library_deassign("BENCH");
  fs::remove_all(pattern);
  return ok;
}

// Started as a child with YOL_ITEMSTORE_BENCH_RECORDS: one round trip of that
// size, its peak memory on standard output, and nothing else.
[[maybe_unused]] const bool g_child = [] {
  const char* records = std::getenv("YOL_ITEMSTORE_BENCH_RECORDS");
  if (!records) return false;
  const bool ok = member_round_trip(std::atoll(records));
  std::printf("%ld\n", ok ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_itemstore_one_member_peak_memory(benchmark::State& state) {
  long small = -1, large = -1;
  for (auto _ : state) {
    small = bench_child::run_self("YOL_ITEMSTORE_BENCH_RECORDS", "100000");
    large = bench_child::run_self("YOL_ITEMSTORE_BENCH_RECORDS", "1000000");
    if (small <= 0 || large <= 0) {
      state.SkipWithError("a round trip failed");
      return;
    }
  }
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_itemstore_one_member_peak_memory)->Iterations(1)->Unit(benchmark::kMillisecond);
}  // namespace
