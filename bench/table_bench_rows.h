// The table the end-to-end table benchmarks write: batches of rows of eight
// columns (two texts, an integer, four doubles and a date) that a procedure
// puts into a data object bound to "common.basic_table", through the output
// manager; and what their plain writers and checks share.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "cli/command.h"
#include "cli/global_statements.h"
#include "cli/statement.h"
#include "cli/statement_table.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

namespace table_bench_rows {
constexpr int32_t kRows = 100000;
constexpr int32_t kBatch = 1000;  // rows put at a time: the procedure's buffers stay this size
constexpr int32_t kText = 8;

// One batch of rows as the procedure keeps them, column by column.
struct Batch {
  std::array<char, kBatch * kText> name{}, city{};
  std::array<int32_t, kBatch> count{};
  std::array<std::array<double, 4>, kBatch> values{};
  std::array<double, kBatch> date{};

  void fill(int64_t first) {
    for (int32_t i = 0; i < kBatch; ++i) {
      const int64_t r = first + i;
      char text[16];
      std::snprintf(text, sizeof text, "n%07d", static_cast<int>(r % 10000000));
      std::memcpy(&name[size_t(i) * kText], text, kText);
      std::memcpy(&city[size_t(i) * kText], (r % 3 == 0) ? "Oslo<&> " : "Rome    ", kText);
      count[size_t(i)] = static_cast<int32_t>(r);
      for (int c = 0; c < 4; ++c) values[size_t(i)][size_t(c)] = double(r) * (c + 1) / 7.0;
      date[size_t(i)] = double(20000 + r % 3000);
    }
  }
};

inline AttributeItem handle(int16_t id, std::string_view text) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = yolv::yoltxt(text.data(), size32(text.size()));
  return it;
}

inline Status new_object(Object* on, std::string_view package, std::string_view cls, Object** out) {
  AttributeItem items[] = {item_text(attr::class_package, package), item_text(attr::class_name, cls),
                           item_obj_out(attr::result_object)};
  Status s = send(on, sel::new_inst, std::span(items));
  *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

// The procedure: one table of `rows` rows through the manager.
inline Status put_table(int64_t rows) {
  Object* factory = xobinit(host_current_context());
  Object* manager = nullptr;
  Object* data = nullptr;
  Status s = new_object(factory, "yol", "manager", &manager);
  if (!failed(s)) s = new_object(manager, "yol", "data", &data);
  if (!failed(s)) s = send(data, sel::set_attrs, handle(attr::name, "Bench"));  // the output is named after it
  if (failed(s)) return s;
  auto batch = std::make_unique<Batch>();
  const auto column = [&](std::string_view name, std::vector<AttributeItem> items) {
    items.insert(items.begin(), handle(attr::name, name));
    return failed(s) ? s : (s = send(data, sel::new_col, std::span<AttributeItem>(items)));
  };
  const AttributeItem character = handle(attr::template_name, "character");
  const AttributeItem numeric = handle(attr::template_name, "numeric");
  column("name", {item_i32(attr::value_type, 6), item_i32(attr::length, kText), item_ptr(attr::source, batch->name.data()),
                  character});
  column("city", {item_i32(attr::value_type, 6), item_i32(attr::length, kText), item_ptr(attr::source, batch->city.data()),
                  character});
  column("count", {item_i32(attr::value_type, 3), item_ptr(attr::source, batch->count.data()), numeric});
  for (int c = 0; c < 4; ++c)
    column("v" + std::to_string(c + 1),
           {item_i32(attr::value_type, 5), item_i32(attr::decimals, 2), item_ptr(attr::source, &batch->values[0][c]),
            item_i32(attr::stride, static_cast<int32_t>(sizeof batch->values[0])), numeric});
  // The date goes as its day number: the host's formats do not read date formats by name yet.
  column("when", {item_i32(attr::value_type, 5), item_ptr(attr::source, batch->date.data()), numeric});
  if (!failed(s)) s = send(data, sel::dsup_init);
  AttributeItem add[] = {item_obj_out(0), item_obj(attr::data_object, data),
                         item_text(attr::template_name, "common.basic_table")};
  if (!failed(s)) s = send(manager, sel::add_output, std::span<AttributeItem>(add));
  for (int64_t first = 0; first < rows && !failed(s); first += kBatch) {
    batch->fill(first);
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(kBatch, rows - first));
    s = send(data, sel::put, item_i32(attr::row_count, n));
  }
  if (!failed(s)) s = send(data, sel::term);
  if (add[0].v.obj) {
    const Status e = send(manager, sel::end_output, item_obj(0, add[0].v.obj));
    if (!failed(s)) s = e;
  }
  return s;
}

// A number in at most twelve places: as many decimals as fit beside the
// digits of its rounded whole part, trailing zeros and a bare point dropped.
inline void append_number(std::string& out, double v) {
  constexpr int kWidth = 12;
  char buffer[48];
  const double whole = v < 0 ? -v : v;
  const auto fixed = [&](int places) {
    return std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, places).ptr;
  };
  const int digits = int(fixed(0) - buffer);
  int decimals = std::max(0, std::min(kWidth - digits - 1, 15 - digits));
  char* end = fixed(decimals);
  while (decimals > 0 && end - buffer > kWidth) end = fixed(--decimals);
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  if (v < 0) out += '-';
  out.append(buffer, end);
}

inline std::string file_text(const std::filesystem::path& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// Whether the destination's file holds the plain writer's bytes as they
// stand: the ratio compares like with like only then.
inline bool same_table(const std::filesystem::path& body, const std::filesystem::path& plain) {
  const std::string page = file_text(body);
  const std::string table = file_text(plain);
  return !table.empty() && page.find(table) != std::string::npos;
}

inline double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The rows the procedure puts, and how it ended.
inline int64_t g_rows = kRows;
inline Status g_status = 0;

inline bool bench_procedure(StatementContext&, Step&) {
  g_status = put_table(g_rows);
  return !failed(g_status);
}

// The session of a benchmark: the program text `program` (its file named
// `name`) run as the yol command runs it, with the statements of the
// language and the procedure `procedure` answered by `handler` (by default
// the one that puts `rows` rows through the manager). 0 when every statement
// and the procedure ran cleanly; the handler's own failure goes to g_status.
inline int32_t run_session(const std::string& name, const std::string& program, std::string_view procedure,
                           int64_t rows, ProcedureHandler handler = bench_procedure) {
#ifdef YOL_BENCH_HELP_DIR
  setenv("YOL_HELP", YOL_BENCH_HELP_DIR, 0);  // the shipped templates, as the yol command finds them
#endif
  g_rows = rows;
  g_status = 0;
  StatementTable table = standard_statements();
  table.add_procedure(std::string(procedure), std::move(handler));
  const int32_t failures = run_program_text(name, program, table);
  return failures != 0 || failed(g_status) ? std::max(failures, 1) : 0;
}

// A program that opens the destination on `file` (`open` is the statement up
// to the file's quoted name), runs the procedure over `rows` rows and closes
// it: 0 when every statement and the procedure ran cleanly.
inline int32_t run_program(std::string_view procedure, std::string_view open, std::string_view close,
                           const std::filesystem::path& file, int64_t rows) {
  const std::string program = "YOL SELECT ALL;\n" + std::string(open) + "'" + file.string() + "';\nproc " +
                              std::string(procedure) + ";\nrun;\n" + std::string(close) + "\n";
  return run_session(std::string(procedure) + ".yol", program, procedure, rows);
}

// One end-to-end table benchmark: the destination's run of `rows` rows into
// a file (0 when it ran cleanly) and the plain writer of the same bytes.
struct EndToEnd {
  const char* rows_variable;  // set in a child: one run at that size
  const char* keep_variable;  // set: the files stay to be looked at
  std::filesystem::path (*file)();
  int32_t (*run)(const std::filesystem::path& file, int64_t rows);
  size_t (*plain)(const std::filesystem::path& file, int64_t rows);
  // The file holds the plain writer's bytes: a run whose file does not fails
  // the benchmark program. False where the two files cannot share bytes.
  bool same_bytes = true;
};

// The rows of a measured run: kRows, or YOL_BENCH_CHECK_ROWS for a quick run
// (`make bench-check`: the byte checks in CI, without the peak runs).
inline int64_t measured_rows() {
  const char* rows = std::getenv("YOL_BENCH_CHECK_ROWS");
  return rows ? std::max<int64_t>(1, std::atoll(rows)) : kRows;
}
inline bool quick_check() { return std::getenv("YOL_BENCH_CHECK_ROWS") != nullptr; }

// The benchmarks that failed a check; bench_main.cpp makes the program's
// exit status of it.
inline int g_failed_checks = 0;
// `which` names the benchmark (its rows variable) in the message.
inline void fail_check(benchmark::State& state, const char* which, const char* why) {
  ++g_failed_checks;
  std::fprintf(stderr, "bench: %s: %s\n", which, why);
  state.SkipWithError(why);
}

// In a child started with the rows variable: one run at that size, its peak
// memory on standard output, and the process ends. False in the parent.
// With YOL_BENCH_PLAIN also set the child runs the plain writer instead, so
// that a profiler can count its work per row the same way.
inline bool child_run(const EndToEnd& e) {
  const char* rows = std::getenv(e.rows_variable);
  if (!rows) return false;
  const std::filesystem::path file = e.file();
  int32_t failures = 0;
  if (std::getenv("YOL_BENCH_PLAIN"))
    benchmark::DoNotOptimize(e.plain(file, std::atoll(rows)));
  else
    failures = e.run(file, std::atoll(rows));
  if (!std::getenv(e.keep_variable)) std::filesystem::remove(file);
  std::printf("%ld\n", failures == 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}

// The destination against the plain writer in CPU time (`ratio`), whether the
// file holds the plain bytes (`same_table`; a file that does not fails the
// program), and the peaks at kRows and ten times as many rows, each in a
// process of its own (`peak_ratio`).
inline void measure(benchmark::State& state, const EndToEnd& e) {
  const std::filesystem::path file = e.file();
  const std::filesystem::path plain = file.string() + ".plain";
  const int64_t rows = measured_rows();
  double destination = 1e30, writer = 1e30;
  for (auto _ : state) {
    double t0 = cpu_seconds();
    const int32_t failures = e.run(file, rows);
    double t1 = cpu_seconds();
    if (failures != 0) {
      fail_check(state, e.rows_variable, "the run failed (is the template common.basic_table installed?)");
      break;
    }
    destination = std::min(destination, t1 - t0);
    t0 = cpu_seconds();
    benchmark::DoNotOptimize(e.plain(plain, rows));
    t1 = cpu_seconds();
    writer = std::min(writer, t1 - t0);
  }
  const bool same = destination < 1e30 && same_table(file, plain);
  if (!std::getenv(e.keep_variable)) {
    std::filesystem::remove(file);
    std::filesystem::remove(plain);
  }
  if (writer <= 0 || destination >= 1e30) return;
  if (e.same_bytes && !same) {
    fail_check(state, e.rows_variable, "the destination's file does not hold the plain writer's bytes");
    return;
  }
  state.counters["destination_s"] = destination;
  state.counters["plain_s"] = writer;
  state.counters["ratio"] = destination / writer;
  if (e.same_bytes) state.counters["same_table"] = 1;
  if (quick_check()) return;
  const long small = bench_child::run_self(e.rows_variable, std::to_string(kRows));
  const long large = bench_child::run_self(e.rows_variable, std::to_string(int64_t{kRows} * 10));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
}  // namespace table_bench_rows
