// Writing and reading back 100,000 members of 1 KB in one item store, beside
// the same blobs inserted into and selected from a plain SQLite table in the
// same run. Counter "ratio": item-store time over raw SQLite time (target: at
// most 2).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/itemstore.h"
#include "host/libraries.h"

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

// Writes every member in one transaction (the directory handle holds it) and
// reads each back whole. Answers the seconds taken, or -1 on a failure.
double run_itemstore(const std::vector<std::string>& names, const std::string& blob) {
  auto start = Clock::now();
  IsHandle store = 0, dir = 0;
  if (xysopen(0, &store, "BENCH.STORE", 11, nullptr, is_kind::store, is_access::write_new, nullptr) != 0 ||
      xysopen(store, &dir, "d", 1, nullptr, is_kind::directory, is_access::update, nullptr) != 0)
    return -1;
  for (const std::string& name : names) {
    IsHandle m = 0;
    if (xysopen(dir, &m, name.data(), static_cast<int32_t>(name.size()), nullptr, is_kind::member,
                is_access::write_new, nullptr) != 0 ||
        xyswrit(m, "1024b", blob.data()) != 0 || xysclos(m, 0) != 0)
      return -1;
  }
  if (xysclos(dir, 0) != 0) return -1;
  if (xysopen(store, &dir, "d", 1, nullptr, is_kind::directory, is_access::read, nullptr) != 0) return -1;
  int64_t bytes = 0;
  for (const std::string& name : names) {
    IsHandle m = 0;
    OpenRecord r{};
    if (xysopen(dir, &m, name.data(), static_cast<int32_t>(name.size()), nullptr, is_kind::member,
                is_access::read | is_access::whole, &r) != 0)
      return -1;
    bytes += r.length;
    benchmark::DoNotOptimize(r.buffer[0]);
    xysclos(m, 0);
  }
  double elapsed = seconds_since(start);
  if (bytes != static_cast<int64_t>(names.size() * kMemberSize) || xysclos(store, 4) != 0) return -1;
  return elapsed;
}

// The same blobs in a keyed table: one transaction of inserts, then a select
// per key.
double run_raw_sqlite(const std::string& file, const std::vector<std::string>& names, const std::string& blob) {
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
  ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db, "SELECT data FROM t WHERE name = ?1", -1, &select, nullptr) == SQLITE_OK;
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
  double elapsed = seconds_since(start);
  fs::remove(file);
  return ok && bytes == static_cast<int64_t>(names.size() * kMemberSize) ? elapsed : -1;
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
  for (auto _ : state) {
    double raw = run_raw_sqlite(std::string(pattern) + "/raw.db", names, blob);
    double store = run_itemstore(names, blob);
    if (raw < 0 || store < 0) {
      state.SkipWithError("a run failed");
      break;
    }
    state.SetIterationTime(store);
    store_total += store;
    raw_total += raw;
  }
  state.counters["store_s"] = benchmark::Counter(store_total, benchmark::Counter::kAvgIterations);
  state.counters["raw_sqlite_s"] = benchmark::Counter(raw_total, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = raw_total > 0 ? store_total / raw_total : 0;
  state.SetItemsProcessed(state.iterations() * kMembers);
  host_library_deassign("BENCH");
  fs::remove_all(pattern);
}
BENCHMARK(BM_itemstore_100k_members_vs_raw_sqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
