// A batch listing of 1,000,000 printed lines of 80 characters captured
// through the manager (batch start, the print capture, a batch table, the
// root batch view calling a format_row that counts bytes) beside a loop that
// appends the same lines to a std::vector<std::string>. Both run in the same
// process, each timed in CPU time and the best of the iterations kept; the
// counter `ratio` is the capture's time over the loop's (goal: at most 3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "destinations/oda/include/batch_view.h"
#include "destinations/oda/include/oda.h"
#include "destinations/oda/quvoda.h"
#include "host/classes/classes.h"
#include "host/services/print.h"
#include "host/core/tasks.h"
#include "tests/support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"

using namespace testing_support;

namespace {
constexpr int32_t kLines = 1000000;
constexpr int32_t kLineLength = 80;
// Both sides add to this total, so it has to be copied between the two runs for the capture's
// share to be told apart.
int64_t g_bytes = 0;

// Stands in for formatting a row. The length is the int32_t in the four bytes just before the
// text, copied with memcpy so that its alignment does not matter. The characters themselves are
// never read.
Status count_line(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  const BatchViewData* d = batch_view_data(self);
  int32_t length = 0;
  std::memcpy(&length, d->line_text - sizeof length, sizeof length);
  g_bytes += length;
  return 0;
}

// The view ends with its output.
Status end_with_output(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  // Returns straight after the delete, so nothing here touches the object again. Only the first
  // item is looked at.
  if (count > 0 && items[0].id == attr::output_interface) return send(self, sel::delete_);
  return wobmth(self, context->parent, selector, count, items);
}

Status statement_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return call_fixed(self, context->parent, sel::new_, count, items);
}

// Counts this thread only, so waiting and work on other threads are left out. Only the difference
// of two readings means anything.
double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The batch is started before the clock, but ended before the last reading, so the work done by
// end_batch counts as the capture's.
double run_capture(Object* manager, const std::string& line) {
  send(manager, sel::batch_start);
  const double start = cpu_seconds();
  for (int32_t i = 0; i < kLines; ++i) xpline(line.data(), kLineLength);
  send(manager, sel::end_batch);
  return cpu_seconds() - start;
}

// Nothing is reserved, so the vector's regrowth is timed, as is an allocation per 80-character
// string. The elapsed time is computed before the vector is destroyed, so freeing it is not.
double run_plain_loop(const std::string& line) {
  const double start = cpu_seconds();
  std::vector<std::string> lines;
  for (int32_t i = 0; i < kLines; ++i) lines.emplace_back(line.data(), kLineLength);
  for (const std::string& l : lines) g_bytes += static_cast<int64_t>(l.size());
  return cpu_seconds() - start;
}

void BM_batch_capture_against_plain_loop(benchmark::State& state) {
  host_register_module("quvyol", quvyol);
  host_register_module("quvoda", quvoda);
  add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {{sel::new_, statement_new, 0}}, {}});
  add_test_class({"HBENCH", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)), {}, {}});
  add_test_class({"HBENCH", "BATCH_VIEW", "YOL.BATCH_VIEW", static_cast<int32_t>(sizeof(BatchViewData)),
                  {{sel::format_row, count_line, 1}, {sel::update, end_with_output, 1}}, {}});
  // Process-wide setting, so the 0 after the session takes it back.
  host_print_line_size_override(kLineLength);
  Session* session = host_session_begin("BENCH");
  SessionControlBlock* block = yoltini(nullptr);
  Object* server = block ? block->server.object : nullptr;
  AttributeItem open[] = {item_text(attr::keyword, "HBENCH"), item_i64(attr::dest_id, 0)};
  if (server) send(server, sel::presentation, std::span<AttributeItem>(open));
  Object* manager = nullptr;
  host_new_inst("yol", "manager", &manager, nullptr);
  const std::string line(kLineLength, 'x');
  // Start values far above any real run. Without a manager the capture keeps 1e9, so the ratio
  // comes out huge rather than flattering.
  double capture_seconds = 1e9, loop_seconds = 1e9;
  int64_t captured = 0;
  for (auto _ : state) {
    g_bytes = 0;
    if (manager) capture_seconds = std::min(capture_seconds, run_capture(manager, line));
    // Taken before the loop adds its own bytes: 1,000,000 lines of 80 give 80,000,000.
    captured = g_bytes;
    loop_seconds = std::min(loop_seconds, run_plain_loop(line));
    benchmark::DoNotOptimize(g_bytes);
  }
  state.counters["captured_bytes"] = static_cast<double>(captured);
  // For example, 0.2 s over 1,000,000 lines is 200 ns per line.
  state.counters["capture_ns_per_line"] = capture_seconds / kLines * 1e9;
  state.counters["loop_ns_per_line"] = loop_seconds / kLines * 1e9;
  state.counters["ratio"] = loop_seconds > 0 ? capture_seconds / loop_seconds : 0;
  // The temporary array lives until the call returns, so its pointer stays valid throughout.
  if (manager) host_delete(manager, 1, std::array{item_flag(attr::delete_principal, 1)}.data());
  host_session_end(session);
  host_print_line_size_override(0);
  host_classes_reset();
  clear_test_classes();
}
// The reported time covers both sides together; compare them by the counters.
BENCHMARK(BM_batch_capture_against_plain_loop)->Iterations(3)->Unit(benchmark::kMillisecond);
}  // namespace
