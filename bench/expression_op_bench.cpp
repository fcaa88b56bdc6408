// The expression operator's level pass on the session's graph document,
// beside plain programs doing the same work on the same stored table. A
// table of three numeric columns (x, y, z) of 1,000,000 rows is stored in
// the graph document once (not timed); then, in CPU time, each case runs one
// level through `start_source` of YOL.EXP_OP, and its plain program reads
// the same stored table through YOL.TABLE_HELPER and stores what the level
// stores (the limit):
//   rows     NUMERATE(x), LAGS(y) and DSORT(z); the plain program writes the
//            row numbers, the lagged y and z in descending order (goal ≤ 3);
//   bins     BIN(x) into 30 given bins and NORMAL(x); the plain program
//            counts x into the same bins and writes the counts beside the
//            fitted normal density at the bins' midpoints (goal ≤ 3);
//   acf      ACF(y, NLags=50); the plain program reads y and computes the
//            same correlations with ztsscc (goal ≤ 3);
//   summary  MEAN(x) and P95(x) as scalars; the plain program reads x and
//            computes both, P95 by selection (goal ≤ 2).
// Counters `<case>_ratio` (the level's time over the plain program's),
// `<case>_level_s` and `<case>_plain_s`. The cases run in one session, with
// `YOL GRAPHICS ON` opening the graph document as a program does.
//
// Peak memory: the table stored and the rows and bins levels run at 100,000
// and at 1,000,000 rows, each in a process of its own (this program again,
// started with YOL_XOP_BENCH_ROWS); `peak_ratio` (goal: at most 1.5, as the
// level pass streams its rows and its sort spills to work files).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/table_bench_rows.h"
#include "subs/include/ztsscov.h"
#include "tests/destinations/document/graph_tables.h"
#include "yol/include/graph_terms.h"

#include "host/core/narrowing.h"

namespace expression_op_bench {
using namespace table_bench_rows;
using namespace testing_support::graphs;

constexpr char kRowsVariable[] = "YOL_XOP_BENCH_ROWS";
constexpr int64_t kLarge = 1000000;
constexpr double kBinWidth = 1.0;
constexpr int32_t kBins = 30;
constexpr int32_t kLags = 50;

// A fixed, roughly normal sequence in [0, 30): the sum of three uniform draws.
double value_at(int64_t i, uint64_t seed) {
  uint64_t s = uint64_t(i) * 0x9E3779B97F4A7C15ull + seed;
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    s ^= s >> 33, s *= 0xff51afd7ed558ccdull, s ^= s >> 33;
    sum += double(s >> 11) * 0x1p-53;
  }
  return 10 * sum;
}

// What the session gives the cases: the graph document, the names' string
// manager and a pool for the stored tables' templates.
struct Session {
  Object* document = nullptr;
  Object* strings = nullptr;
  Pool* pool = nullptr;
  std::string source;  // the stored table's path
  StringHandle name(std::string_view text) const {
    return yolv::yolstxt(strings, text.data(), size32(text.size()));
  }
};

// A function term: its result's name, its code and its arguments ("x" a
// column, "Opt=3" a number option).
struct Term {
  const char* name;
  int32_t code;
  std::vector<std::string> arguments;
};

// The columns of a stored table's entry.
int32_t column_count(Object* entry) {
  AttributeItem data = item_of(attr::data_object, ty::object);
  if (failed(send(entry, sel::get_attrs, data)) || !data.v.obj) return 0;
  AttributeItem first = item_of(attr::first_column, ty::v64);
  if (failed(send(data.v.obj, sel::get_attrs, first))) return 0;
  int32_t n = 0;
  for (auto* c = static_cast<const ColumnRecord*>(first.v.ptr); c; c = c->next) ++n;
  return n;
}

// The level of `terms` over the stored source; the table it stored is let go.
// A level that stores fewer than `columns` columns has failed a term (the
// level pass only warns of it), and the measure would be of less work.
Status run_level(const Session& s, const std::vector<Term>& terms, int32_t columns) {
  std::deque<std::vector<TermArgument>> arguments;
  std::deque<FuncInfo> records;
  Object* list = nullptr;
  Object* op = nullptr;
  Object* entry = nullptr;
  void* dir = nullptr;
  Status st = host_new_inst("Collection", "List", &list, nullptr);
  if (!failed(st)) st = host_new_inst("yol", "exp_op", &op, nullptr);
  for (const Term& t : terms) {
    if (failed(st)) break;
    auto& a = arguments.emplace_back();
    for (const std::string& text : t.arguments) {
      TermArgument arg{};
      const size_t equals = text.find('=');
      if (equals == std::string::npos) {
        arg.kind = termkind::column, arg.value.text = s.name(text);
      } else {
        arg.option_name = s.name(text.substr(0, equals));
        arg.kind = termkind::number, arg.value.number = std::stod(text.substr(equals + 1));
      }
      a.push_back(arg);
    }
    FuncInfo* f = &records.emplace_back(
        FuncInfo{t.code, s.name(t.name), 1, size32(a.size()), a.data(), nullptr, nullptr});
    st = send(list, sel::add, item_ptr(attr::positional, f));
  }
  if (!failed(st)) st = locate_stored(s.document, s.strings, s.pool, s.source, &entry, &dir);
  if (!failed(st)) {
    AttributeItem items[] = {item_obj(0, entry), path_record(dir), item_obj(0, list), item_i32(0, 1),
                             item_double(attr::stored_rows, -1)};
    st = send(op, sel::start_source, std::span<AttributeItem>(items));
    if (!failed(st) && items[0].v.obj != entry) {
      if (column_count(items[0].v.obj) < columns) st = st::bad_item;
      release_stored(s.document, s.pool, items[0].v.obj, items[1].v.ptr);
    }
  }
  release_stored(s.document, s.pool, entry, dir);
  for (Object* o : {op, list})
    if (o) host_delete(o);
  return st;
}

// ---- The plain programs ----

// The stored source's columns read through a table helper, each row handed to
// `row` as x, y and z.
Status read_source(const Session& s, const std::function<void(double, double, double)>& row) {
  Object* entry = nullptr;
  void* dir = nullptr;
  Status st = locate_stored(s.document, s.strings, s.pool, s.source, &entry, &dir);
  if (!failed(st))
    st = each_stored_row(
        entry, s.strings, s.pool, {"x", "y", "z"},
        [&](const ColumnRecord* first) {
          double v[3] = {};
          const ColumnRecord* c = first;
          for (int k = 0; k < 3 && c; ++k, c = c->next) std::memcpy(&v[k], c->source, sizeof v[k]);
          row(v[0], v[1], v[2]);
        },
        INT64_MAX);
  release_stored(s.document, s.pool, entry, dir);
  return st;
}

// Columns of numbers stored as a table of the graph document, as a level stores its own.
Status store_columns(const Session& s, const std::vector<std::string>& names,
                     const std::vector<std::vector<double>>& columns) {
  size_t next = 0;
  const std::string path = store_slot_table(s.document, s.strings, s.pool, "XopBenchPlain", names, [&](uint8_t* slots) {
    if (next == columns[0].size()) return false;
    for (size_t k = 0; k < columns.size(); ++k) std::memcpy(slots + k * 16, &columns[k][next], sizeof(double));
    ++next;
    return true;
  });
  return path.empty() ? st::bad_item : Status{0};
}

Status plain_rows(const Session& s) {
  std::vector<double> numbers, lagged, sorted;
  double previous = std::nan("");
  Status st = read_source(s, [&](double, double y, double z) {
    numbers.push_back(double(numbers.size() + 1));
    lagged.push_back(previous);
    previous = y;
    sorted.push_back(z);
  });
  std::sort(sorted.begin(), sorted.end(), std::greater<>());
  return failed(st) ? st : store_columns(s, {"n", "l", "d"}, {numbers, lagged, sorted});
}

Status plain_bins(const Session& s) {
  std::vector<double> counts(kBins), mids(kBins), density(kBins);
  double n = 0, sum = 0, squares = 0;
  Status st = read_source(s, [&](double x, double, double) {
    const double t = std::floor(x / kBinWidth);
    counts[size_t(std::clamp(t, 0.0, double(kBins - 1)))] += 1;
    n += 1, sum += x, squares += x * x;
  });
  const double mean = sum / n, sd = std::sqrt((squares - n * mean * mean) / (n - 1));
  for (int32_t k = 0; k < kBins; ++k) {
    mids[size_t(k)] = (k + 0.5) * kBinWidth;
    const double u = (mids[size_t(k)] - mean) / sd;
    density[size_t(k)] = 100 * kBinWidth * std::exp(-0.5 * u * u) / (sd * std::sqrt(2 * M_PI));
  }
  return failed(st) ? st : store_columns(s, {"m", "c", "f"}, {mids, counts, density});
}

Status plain_acf(const Session& s) {
  std::vector<double> y;
  Status st = read_source(s, [&](double, double value, double) { y.push_back(value); });
  AutocorrelationOptions options{};
  options.flags[acf_flag::present] = 1;
  options.flags[acf_flag::acf] = 1;
  AutocorrelationState* state = nullptr;
  if (!failed(st) && ztssci(s.pool, kLags, 1, &options, &state) != 0) st = st::bad_item;
  if (!failed(st) && ztsscc(state, y.data(), int64_t(y.size()), 0, kLags) < 0) st = st::bad_item;
  if (!failed(st)) st = store_columns(s, {"a"}, {std::vector<double>(state->acf.value, state->acf.value + kLags + 1)});
  if (state) ztssct(&state);
  return st;
}

Status plain_summary(const Session& s) {
  std::vector<double> x;
  double sum = 0;
  const Status st = read_source(s, [&](double value, double, double) {
    x.push_back(value);
    sum += value;
  });
  if (failed(st) || x.empty()) return failed(st) ? st : st::bad_item;
  const size_t k = size_t(std::ceil(0.95 * double(x.size()))) - 1;
  std::nth_element(x.begin(), x.begin() + long(k), x.end());
  benchmark::DoNotOptimize(sum / double(x.size()) + x[k]);
  return 0;
}

struct Case {
  const char* name;
  std::vector<Term> terms;
  int32_t columns;  // of the table the level stores: its results and the source's three
  Status (*plain)(const Session&);
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"rows",
       {{"N_X", opcode::numerate, {"x"}}, {"L_Y", opcode::lags, {"y"}}, {"D_Z", opcode::dsort, {"z"}}},
       6,
       plain_rows},
      {"bins",
       {{"B_X", opcode::bin, {"x", "Binstart=0", "Binwidth=1", "Nbins=30"}},
        {"F_X", opcode::first_fit + 7, {"x"}}},  // NORMAL
       7,
       plain_bins},
      {"acf", {{"A_Y", opcode::first_acf, {"y", "NLags=50"}}}, 4, plain_acf},
      {"summary", {{"M_X", opcode::mean, {"x"}}, {"P_X", opcode::p95, {"x"}}}, 3, plain_summary},
  };
  return all;
}

// ---- The session ----

// What the procedure does inside the session, set before the program runs.
std::function<Status(Session&)> g_work;

bool session_procedure(StatementContext&, Step&) {
  Session s;
  auto* block = static_cast<SessionControlBlock*>(host_current_session()->yol_block);
  s.document = graph_document(block);
  TaskControlBlock* task = yolv::yolilcb(host_current_context(), tcbkind::procedure);
  s.strings = task ? task->string_manager : nullptr;
  s.pool = wmrpc(0, 1024, 0, nullptr);
  g_status = s.document && s.strings && s.pool ? g_work(s) : st::bad_item;
  if (s.pool) xmpoold(s.pool);
  return !failed(g_status);
}

// Stores the source table of `rows` rows, then runs `work` in the same session.
int32_t in_session(int64_t rows, const std::function<Status(Session&)>& work) {
  g_work = [rows, &work](Session& s) {
    int64_t next = 0;
    s.source = store_slot_table(s.document, s.strings, s.pool, "XopBench", {"x", "y", "z"}, [&](uint8_t* slots) {
      if (next == rows) return false;
      const double v[3] = {value_at(next, 1), value_at(next, 2), value_at(next, 3)};
      for (int k = 0; k < 3; ++k) std::memcpy(slots + k * 16, &v[k], sizeof(double));
      ++next;
      return true;
    });
    return s.source.empty() ? st::bad_item : work(s);
  };
  return run_session("xopbench.yol", "YOL GRAPHICS ON;\nproc xopbench;\nrun;\nYOL GRAPHICS OFF;\n", "XOPBENCH", rows,
                     session_procedure);
}

// In a child: the rows and bins levels at that size, the peak on standard output.
[[maybe_unused]] const bool g_child = [] {
  const char* rows = std::getenv(kRowsVariable);
  if (!rows) return false;
  const int32_t failures = in_session(std::atoll(rows), [](Session& s) {
    Status st = run_level(s, cases()[0].terms, cases()[0].columns);
    return failed(st) ? st : run_level(s, cases()[1].terms, cases()[1].columns);
  });
  std::printf("%ld\n", failures == 0 ? bench_child::peak_kb() : -1L);
  std::fflush(stdout);
  std::_Exit(0);
}();

void BM_ExpressionOperatorLevel(benchmark::State& state) {
  std::vector<double> level(cases().size(), 1e30), plain(cases().size(), 1e30);
  for (auto _ : state) {
    const int32_t failures = in_session(kLarge, [&](Session& s) {
      for (size_t i = 0; i < cases().size(); ++i) {
        double t0 = cpu_seconds();
        if (Status st = run_level(s, cases()[i].terms, cases()[i].columns); failed(st)) return st;
        double t1 = cpu_seconds();
        if (Status st = cases()[i].plain(s); failed(st)) return st;
        double t2 = cpu_seconds();
        level[i] = std::min(level[i], t1 - t0);
        plain[i] = std::min(plain[i], t2 - t1);
      }
      return Status{0};
    });
    if (failures != 0) {
      state.SkipWithError("a level or a plain program failed");
      return;
    }
  }
  for (size_t i = 0; i < cases().size(); ++i) {
    const std::string name = cases()[i].name;
    state.counters[name + "_level_s"] = level[i];
    state.counters[name + "_plain_s"] = plain[i];
    state.counters[name + "_ratio"] = level[i] / plain[i];
  }
  const long small = bench_child::run_self(kRowsVariable, std::to_string(kLarge / 10));
  const long large = bench_child::run_self(kRowsVariable, std::to_string(kLarge));
  state.counters["peak_100k_kb"] = double(small);
  state.counters["peak_1m_kb"] = double(large);
  if (small > 0 && large > 0) state.counters["peak_ratio"] = double(large) / double(small);
}
BENCHMARK(BM_ExpressionOperatorLevel)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace expression_op_bench
