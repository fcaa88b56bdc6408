// The host's summary class and the sort driver over a million rows.
//
// Summary: MEAN and P95 of a variable of a 1,000,000-row data set through
// "Stat"."Summary" (one object per statistic, as the expression operator asks
// them), beside a plain C++ program reading the same data set twice with the
// host's reader: a sum for the mean, the values and nth_element for the
// percentile. CPU time, best of three; `summary_vs_plain` (goal: at most 2).
//
// Sort: zsort of 16-byte records (a byte-comparable key and the position) at
// 100,000 and 1,000,000 records, beside std::stable_sort of the same records
// in memory (`sort_vs_in_memory`, for information); peak memory of each size
// in a process of its own (this program again, with YOL_SORT_BENCH_RECORDS
// set): `sort_peak_ratio` (goal: at most 1.5, as runs go to work files).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "host/classes/classes.h"
#include "host/stores/datasets.h"
#include "host/core/ids.h"
#include "host/stores/libraries.h"
#include "host/classes/methods.h"
#include "host/statistics/summary_statistics.h"
#include "host/core/tasks.h"
#include "subs/include/zsort.h"

namespace summary_sort_bench {

using table_bench_rows::cpu_seconds;

constexpr int64_t kRows = 1000000;
constexpr int kRuns = 3;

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

double value_at(int64_t i) {
  uint64_t s = uint64_t(i) * 0x9E3779B97F4A7C15ull + 12345;
  s ^= s >> 33, s *= 0xff51afd7ed558ccdull, s ^= s >> 33;
  return double(s >> 11) * 0x1p-53 * 100;
}

// ---- Summary ----

std::filesystem::path work() {
  return std::filesystem::temp_directory_path() / ("yol_summary_bench_" + std::to_string(::getpid()));
}

bool write_values() {
  std::filesystem::create_directories(work());
  if (failed(host_library_assign("SUMBENCH", work().string(), false))) return false;
  MemberDescriptor name{};
  DsHandle ds = 0, transfer = 0;
  if (failed(host_member_descriptor("SUMBENCH", "VALUES", "DATA", &name)) || failed(xoopen(&ds, &name, ds_open::output)))
    return false;
  double x = 0;
  VariableDescriptor d;
  xvnamei(&d);
  d.name = "x";
  d.name_length = 1;
  d.type = ds_type::numeric;
  d.length = 8;
  Status s = xvputi(ds, 1, 0, &transfer);
  if (!failed(s)) s = xvputd(transfer, &d, 0, &x, 8);
  if (!failed(s)) s = xvpute(transfer);
  for (int64_t r = 0; r < kRows && !failed(s); ++r) {
    x = value_at(r);
    s = xyvput(transfer, 0);
    if (!failed(s)) s = xoadd(ds);
  }
  if (transfer) xvputt(transfer);
  return !failed(xoclose(ds, failed(s) ? ds_close::discard : 0)) && !failed(s);
}

DsHandle open_values() {
  MemberDescriptor name{};
  DsHandle ds = 0;
  if (failed(host_member_descriptor("SUMBENCH", "VALUES", "DATA", &name)) || failed(xoopen(&ds, &name, ds_open::input)))
    return 0;
  return ds;
}

AttributeItem i64(int64_t v) { return item_i64(attr::positional, v); }

// One statistic of x through the summary class.
double through_summary(int32_t statistic) {
  DsHandle ds = open_values();
  AttributeItem set = item_of(attr::data_set, ty::v64);
  set.v.i64 = static_cast<int64_t>(ds);
  Object* summary = nullptr;
  double value = std::nan("");
  if (failed(host_new_inst("stat", "summary", &summary, nullptr, 1, &set))) return value;
  const bool quantile = summary_statistic_is_quantile(statistic);
  AttributeItem w = item_of(attr::positional, ty::i64);
  send(summary, quantile ? sel::new_quantiles : sel::new_moments, w);
  send(summary, quantile ? sel::quantiles_to_output : sel::moments_to_output, i64(1), i64(w.v.i64));
  AttributeItem add[] = {i64(w.v.i64), i64(1), item_of(attr::positional, ty::i64)};
  send(summary, quantile ? sel::add_quantile_variable : sel::add_moment_variable, std::span<AttributeItem>(add));
  send(summary, quantile ? sel::output_quantile : sel::output_moment, i64(w.v.i64), i64(statistic), i64(add[2].v.i64),
       i64(0));
  send(summary, sel::start_source);
  send(summary, sel::summary_value, i64(1), item_ptr(attr::positional, &value));
  host_delete(summary);
  xoclose(ds, 0);
  return value;
}

// The plain program: the host's reader, one pass per statistic.
template <typename F>
void read_plain(F each) {
  DsHandle ds = open_values(), reader = 0;
  double x = 0;
  VariableDescriptor d;
  xvnamei(&d);
  d.number = 1;
  if (!failed(xvgeti(ds, 1, 0, &reader)) && !failed(xvgetd(reader, &d, 0, &x, 8)) && !failed(xvgete(reader)))
    while (xoget(ds) == 0 && !failed(xyvget(reader, 0))) each(x);
  if (reader) xvgett(reader);
  xoclose(ds, 0);
}

void BM_SummaryMeanAndP95(benchmark::State& state) {
  Session* session = host_session_begin("BENCH");
  const bool written = write_values();
  double ours = 0, plain = 0, mean = 0, p95 = 0, plain_mean = 0, plain_p95 = 0;
  for (auto _ : state) {
    ours = best_of([&] {
      mean = through_summary(summary_stat::mean);
      p95 = through_summary(summary_stat::p95);
    });
    plain = best_of([&] {
      double sum = 0;
      int64_t n = 0;
      read_plain([&](double x) { sum += x, ++n; });
      plain_mean = sum / double(n);
      std::vector<double> all;
      read_plain([&](double x) { all.push_back(x); });
      // P95 by the same definition: n * 0.95 is whole here, so the average
      // of the two values around it.
      const size_t j = all.size() * 95 / 100;
      std::nth_element(all.begin(), all.begin() + long(j), all.end());
      const double upper = all[j];
      const double lower = *std::max_element(all.begin(), all.begin() + long(j));
      plain_p95 = (lower + upper) / 2;
    });
  }
  state.counters["summary_vs_plain"] = written && plain > 0 ? ours / plain : -1.0;
  state.counters["same_answers"] = mean == plain_mean && p95 == plain_p95 ? 1 : 0;
  host_libraries_end();
  host_session_end(session);
  std::filesystem::remove_all(work());
}
BENCHMARK(BM_SummaryMeanAndP95)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Sort ----

struct Records {
  int64_t count = 0, next = 0, checksum = 0;
  double previous = -1;
  bool ordered = true;
};

int32_t sort_start(SortRequest* r) {
  r->record_length = 16;
  r->key_length = 8;
  return 0;
}
int32_t sort_get(SortRequest* r, uint8_t* record) {
  auto* s = static_cast<Records*>(r->context);
  if (s->next == s->count) return sortst::end;
  // A positive double's bits, big-endian, compare as the numbers do.
  const uint64_t bits = std::bit_cast<uint64_t>(value_at(s->next));
  for (int i = 0; i < 8; ++i) record[i] = uint8_t(bits >> (56 - 8 * i));
  std::memcpy(record + 8, &s->next, 8);
  ++s->next;
  return 0;
}
int32_t sort_put(SortRequest* r, const uint8_t* record) {
  auto* s = static_cast<Records*>(r->context);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = bits << 8 | record[i];
  const double v = std::bit_cast<double>(bits);
  s->ordered = s->ordered && v >= s->previous;
  s->previous = v;
  ++s->checksum;
  return 0;
}

bool sort_records(int64_t count) {
  Records s;
  s.count = count;
  SortRequest r;
  r.start = sort_start;
  r.get = sort_get;
  r.put = sort_put;
  r.context = &s;
  return zsort(&r) == 0 && s.ordered && s.checksum == count;
}

[[maybe_unused]] const bool g_child = [] {
  const char* size = std::getenv("YOL_SORT_BENCH_RECORDS");
  if (!size) return false;
  const long peak = sort_records(std::atoll(size)) ? bench_child::peak_kb() : -1L;
  std::printf("%ld\n", peak);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_SortRecords(benchmark::State& state) {
  double ours = 0, in_memory = 0;
  bool ok = true;
  for (auto _ : state) {
    ours = best_of([&] { ok = sort_records(kRows) && ok; });
    in_memory = best_of([&] {
      std::vector<std::pair<double, int64_t>> records(kRows);
      for (int64_t i = 0; i < kRows; ++i) records[size_t(i)] = {value_at(i), i};
      std::stable_sort(records.begin(), records.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      benchmark::DoNotOptimize(records.data());
    });
  }
  const long small = bench_child::run_self("YOL_SORT_BENCH_RECORDS", std::to_string(kRows / 10));
  const long large = bench_child::run_self("YOL_SORT_BENCH_RECORDS", std::to_string(kRows));
  state.counters["sort_vs_in_memory"] = ok && in_memory > 0 ? ours / in_memory : -1.0;
  state.counters["sort_peak_ratio"] = small > 0 && large > 0 ? double(large) / double(small) : -1.0;
}
BENCHMARK(BM_SortRecords)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace summary_sort_bench
