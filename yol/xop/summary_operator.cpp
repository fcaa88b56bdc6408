// The summary statistics (codes 10 to 38): one number of a column, by the
// host's summary class over the source table read as a data set through the
// document data engine, set as a scalar of the level's result data object
// under the term's result name. The summary terms of a level share one
// summary and so one read of the source, which they all need whole.
//
// Where the data set is the source table column for column, it is not read
// as one: the summary class takes the terms as for its own read (so each
// term fails or stands as there), and their columns are read through the
// level's own reader, whose pass the source spool keeps for the row loop,
// and computed by the class's own routine, which gives the numbers its read
// would give. Reading the data set cost a decode of every row besides the
// level's own passes.
//
// The source is read as a data set through source_dataset.h.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "host/stores/datasets.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/statistics/summary_statistics.h"
#include "yol/include/string_services.h"
#include "yol/xop/operators.h"
#include "yol/xop/source_dataset.h"

namespace {
constexpr size_t kVariableLength = 32;

// The summary class's statistic of a code, 0 for none.
int32_t statistic_of(int32_t code) {
  static constexpr int32_t kStatistics[] = {
      summary_stat::css,  summary_stat::cv,     summary_stat::kurt, summary_stat::lclm,   summary_stat::max,
      summary_stat::mean, summary_stat::min,    summary_stat::n,        summary_stat::nmiss,  summary_stat::p1,
      summary_stat::p5,   summary_stat::q1,     summary_stat::median,   summary_stat::q3,     summary_stat::p90,
      summary_stat::p95,  summary_stat::p99,    summary_stat::probt,    summary_stat::qrange, summary_stat::range,
      summary_stat::skew, summary_stat::std, summary_stat::stderr_, summary_stat::sum,    summary_stat::sumwgt,
      summary_stat::t,    summary_stat::uclm,   summary_stat::uss,      summary_stat::var};
  static_assert(std::size(kStatistics) == opcode::last_summary - opcode::first_summary + 1);
  if (code < opcode::first_summary || code > opcode::last_summary) return 0;
  return kStatistics[code - opcode::first_summary];
}

int64_t option_number(std::string_view name, int64_t otherwise) {
  int64_t value = 0;
  return failed(xyrngef(name, &value)) ? otherwise : value;
}

AttributeItem i64(int64_t v) { return item_i64(attr::positional, v); }

// A summary term of the level: its variable in the data set and, once
// computed, its place in the summary's output row; `status` its own failure.
struct Wanted {
  FuncInfo* term;
  int32_t statistic;
  int32_t number = 0;
  int64_t place = -1;
  Status status = 0;
};

// A moment or quantile analysis of the summary, made at its first term, sent to output block 1.
Status analysis(Object* summary, bool quantile, int64_t* handle) {
  if (*handle) return 0;
  AttributeItem w = item_of(attr::positional, ty::i64);
  Status s = send(summary, quantile ? sel::new_quantiles : sel::new_moments, w);
  if (!failed(s)) s = send(summary, quantile ? sel::quantiles_to_output : sel::moments_to_output, i64(1), i64(w.v.i64));
  if (!failed(s)) *handle = w.v.i64;
  return s;
}

// One term's variable and statistic sent to its analysis; its failure is its own.
void add_term(Object* summary, Wanted& w, int64_t* moments, int64_t* quantiles) {
  const bool quantile = summary_statistic_is_quantile(w.statistic);
  int64_t* handle = quantile ? quantiles : moments;
  Status s = analysis(summary, quantile, handle);
  AttributeItem add[] = {i64(*handle), i64(w.number), item_of(attr::positional, ty::i64)};
  if (!failed(s))
    s = send(summary, quantile ? sel::add_quantile_variable : sel::add_moment_variable, std::span<AttributeItem>(add));
  if (!failed(s))
    s = send(summary, quantile ? sel::output_quantile : sel::output_moment, i64(*handle), i64(w.statistic),
             i64(add[2].v.i64), i64(0));
  w.status = s;
}

// A summary over the open data set with each term's variable and statistic
// sent to it (a term it refuses keeps its status); `cells` the statistics
// its output row will hold. The output row holds every analysis's
// statistics, the analyses in the order made, each's in the order sent.
Status make_summary(DsHandle ds, std::vector<Wanted>* wanted, Object** summary, int64_t* cells) {
  AttributeItem set = item_of(attr::data_set, ty::v64);
  set.v.i64 = static_cast<int64_t>(ds);
  if (Status s = host_new_inst("stat", "summary", summary, nullptr, 1, &set); failed(s)) return s;
  int64_t handles[2] = {0, 0};  // the moment and the quantile analysis, by the order made
  int64_t sent[2] = {0, 0};
  for (Wanted& w : *wanted) {
    if (failed(w.status)) continue;
    const int kind = summary_statistic_is_quantile(w.statistic) ? 1 : 0;
    add_term(*summary, w, &handles[0], &handles[1]);
    if (!failed(w.status)) w.place = sent[kind]++;
  }
  // The analysis made second has its statistics after the first's.
  const int second = handles[0] && handles[1] && handles[0] > handles[1] ? 0 : 1;
  for (Wanted& w : *wanted)
    if (w.place >= 0 && (summary_statistic_is_quantile(w.statistic) ? 1 : 0) == second) w.place += sent[1 - second];
  *cells = sent[0] + sent[1];
  return 0;
}

// The statistics of the terms by one summary over the open data set, in
// one read of it.
Status compute(DsHandle ds, std::vector<Wanted>* wanted, std::vector<double>* row) {
  Object* summary = nullptr;
  int64_t cells = 0;
  Status s = make_summary(ds, wanted, &summary, &cells);
  if (failed(s)) return s;
  // No threads below two processors.
  const int64_t threads = option_number("CPUCOUNT", 1) < 2 ? 0 : option_number("THREADS", 0);
  row->assign(size_t(cells), xop_missing_value());
  if (!row->empty()) {
    s = send(summary, sel::summary_threads, item_i32(attr::positional, static_cast<int32_t>(threads)));
    if (!failed(s)) s = send(summary, sel::start_source);
    if (!failed(s)) s = send(summary, sel::summary_value, i64(1), item_ptr(attr::positional, row->data()));
  }
  host_delete(summary);
  return s;
}

// The terms' variables found in the data set (names cut to 32).
void find_variables(ExpOpData* d, DsHandle ds, std::vector<Wanted>* wanted) {
  for (Wanted& w : *wanted) {
    std::string variable = yolgstr_copy(d->strings, xop_column_argument(w.term)->name);
    if (variable.size() > kVariableLength) variable.resize(kVariableLength);
    w.status = xvfind(ds, variable.data(), size32(variable.size()), &w.number);
  }
}

// The terms' variables found, then computed.
Status compute_terms(ExpOpData* d, DsHandle ds, std::vector<Wanted>* wanted, std::vector<double>* row) {
  find_variables(d, ds, wanted);
  return compute(ds, wanted, row);
}

// The level's summary terms computed together; on a failure of the whole
// each term again alone, so one term's fault is never another's.
Status summaries(ExpOpData* d, std::vector<Wanted>* wanted) {
  XopDataSet set;
  std::vector<double> row;
  Status s = xop_open_source(d, &set);
  if (!failed(s)) s = compute_terms(d, set.ds, wanted, &row);
  xop_close_source(&set);
  if (!failed(s)) {
    for (Wanted& w : *wanted)
      if (w.place >= 0)
        w.status = send(d->result, sel::scalar_set, graph_handle_item(attr::scalar_name, w.term->result_name),
                        item_double(attr::scalar_value, row[size_t(w.place)]));
    return 0;
  }
  if (wanted->size() == 1) return s;
  for (Wanted& w : *wanted) {
    std::vector<Wanted> one = {Wanted{w.term, w.statistic}};
    const Status alone = summaries(d, &one);
    w.status = failed(alone) ? alone : one[0].status;
  }
  return 0;
}

// A column's place among the source's, from 1; 0 when it is not one.
int32_t source_place(const ExpOpData* d, const ColumnRecord* c) {
  int32_t i = 0;
  for (const ColumnRecord* s = d->source_columns; s && i < d->source_column_count; s = s->next, ++i)
    if (s == c) return i + 1;
  return 0;
}

// A column the data engine gives as the reader does: integers become the
// same doubles, and a double of 8 bytes is passed on bit for bit.
bool reads_alike(const ColumnRecord* c) {
  return c->type == coltype::i16 || c->type == coltype::i32 || c->type == coltype::i64 ||
         (c->type == coltype::number && c->width == 8);
}

// Whether the open data set is the source table column for column: the
// source's rows, one variable per source column in order, and each term
// the summary took on the variable of its own column.
bool same_table(const ExpOpData* d, DsHandle ds, const std::vector<Wanted>& wanted) {
  DataSetInfo rows, variables;
  if (failed(xoinfo(ds, ds_info::observations, &rows)) || failed(xoinfo(ds, ds_info::variables, &variables)))
    return false;
  if (d->source_rows == INT64_MAX || rows.value != d->source_rows || variables.value != d->source_column_count)
    return false;
  for (const Wanted& w : wanted) {
    const ColumnRecord* c = xop_column_argument(w.term);
    if (w.place >= 0 && (w.number != source_place(d, c) || !reads_alike(c))) return false;
  }
  return true;
}

// Whether the summary would read the source table as it is (same_table):
// the terms then carry the summary's own statuses, as for its read.
bool reads_as_source(ExpOpData* d, std::vector<Wanted>* wanted) {
  XopDataSet set;
  Object* summary = nullptr;
  int64_t cells = 0;
  bool alike = !failed(xop_open_source(d, &set));
  if (alike) find_variables(d, set.ds, wanted);
  alike = alike && !failed(make_summary(set.ds, wanted, &summary, &cells)) && same_table(d, set.ds, *wanted);
  if (summary) host_delete(summary);
  xop_close_source(&set);
  if (!alike)
    for (Wanted& w : *wanted) w = Wanted{w.term, w.statistic};
  return alike;
}

// The terms the summary took, computed by its routine from their columns
// read through the level's reader; one term's failure is its own.
void from_reader(ExpOpData* d, std::vector<Wanted>* wanted) {
  std::vector<const ColumnRecord*> columns;
  std::vector<size_t> column_of(wanted->size()), uses;
  for (size_t i = 0; i < wanted->size(); ++i) {
    if ((*wanted)[i].place < 0) continue;
    const ColumnRecord* c = xop_column_argument((*wanted)[i].term);
    column_of[i] = size_t(std::find(columns.begin(), columns.end(), c) - columns.begin());
    if (column_of[i] == columns.size()) columns.push_back(c), uses.push_back(0);
    ++uses[column_of[i]];
  }
  std::vector<std::vector<double>> series;
  Status s = st::out_of_memory;
  try {
    s = xop_read_series(d, columns, d->source_rows, &series);
  } catch (const std::bad_alloc&) {
  }
  for (size_t i = 0; i < wanted->size(); ++i) {
    Wanted& w = (*wanted)[i];
    if (w.place < 0) continue;
    w.status = s;
    if (failed(s)) continue;
    try {
      // A column that one term reads is handed over, as the summary does.
      std::vector<double>& x = series[column_of[i]];
      SummaryValues v;
      summary_take(&v, --uses[column_of[i]] == 0 ? std::move(x) : x);
      w.status = send(d->result, sel::scalar_set, graph_handle_item(attr::scalar_name, w.term->result_name),
                      item_double(attr::scalar_value, summary_output_value(w.statistic, &v)));
    } catch (const std::bad_alloc&) {
      w.status = st::out_of_memory;
    }
  }
}
}  // namespace

Status xop_summary(Object*, ExpOpData*, FuncInfo* term) {
  const ColumnRecord* c = xop_column_argument(term);
  if (!xop_numeric(c)) return kXopNoColumn;
  term->stage->work = term;  // computed with the level's other summaries (xop_summaries)
  return 0;
}

void xop_summaries(ExpOpData* d, void (*warn)(ExpOpData*, const FuncInfo*, Status)) {
  std::vector<Wanted> wanted;
  for (OperatorStage* stage = d->first_stage; stage; stage = stage->next)
    if (stage->work && stage->code >= opcode::first_summary && stage->code <= opcode::last_summary) {
      auto* term = static_cast<FuncInfo*>(stage->work);
      wanted.push_back(Wanted{term, statistic_of(term->code)});
      stage->work = nullptr;
    }
  if (wanted.empty()) return;
  Status s = 0;
  if (reads_as_source(d, &wanted)) from_reader(d, &wanted);
  else s = summaries(d, &wanted);
  for (const Wanted& w : wanted)
    if (failed(s) || failed(w.status)) warn(d, w.term, failed(s) ? s : w.status);
}
