// The summary statistics (codes 10 to 38): one number of a column, by the
// host's summary class over the source table read as a data set through the
// document data engine, set as a scalar of the level's result data object
// under the term's result name.
//
// The source is read as a data set through source_dataset.h.
#include <cmath>
#include <iterator>
#include <string>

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

// The statistic of variable `number` of the open data set, by the summary class.
Status compute(DsHandle ds, int32_t number, int32_t statistic, double* value) {
  AttributeItem set = item_of(attr::data_set, ty::v64);
  set.v.i64 = static_cast<int64_t>(ds);
  Object* summary = nullptr;
  Status s = host_new_inst("stat", "summary", &summary, nullptr, 1, &set);
  if (failed(s)) return s;
  const bool quantile = summary_statistic_is_quantile(statistic);
  AttributeItem w = item_of(attr::positional, ty::i64);
  s = send(summary, quantile ? sel::new_quantiles : sel::new_moments, w);
  if (!failed(s)) s = send(summary, quantile ? sel::quantiles_to_output : sel::moments_to_output, i64(1), i64(w.v.i64));
  AttributeItem add[] = {i64(w.v.i64), i64(number), item_of(attr::positional, ty::i64)};
  if (!failed(s)) s = send(summary, quantile ? sel::add_quantile_variable : sel::add_moment_variable, std::span<AttributeItem>(add));
  if (!failed(s))
    s = send(summary, quantile ? sel::output_quantile : sel::output_moment, i64(w.v.i64), i64(statistic),
             i64(add[2].v.i64), i64(0));
  // No threads below two processors.
  const int64_t threads = option_number("CPUCOUNT", 1) < 2 ? 0 : option_number("THREADS", 0);
  if (!failed(s)) s = send(summary, sel::summary_threads, item_i32(attr::positional, static_cast<int32_t>(threads)));
  if (!failed(s)) s = send(summary, sel::start_source);
  if (!failed(s)) s = send(summary, sel::summary_value, i64(1), item_ptr(attr::positional, value));
  host_delete(summary);
  return s;
}
}  // namespace

Status xop_summary(Object*, ExpOpData* d, FuncInfo* term) {
  const ColumnRecord* c = xop_column_argument(term);
  if (!c) return kXopNoColumn;
  XopDataSet set;
  Status s = xop_open_source(d, &set);
  double value = xop_missing_value();
  std::string variable = yolgstr_copy(d->strings, c->name);
  if (variable.size() > kVariableLength) variable.resize(kVariableLength);
  int32_t number = 0;
  if (!failed(s)) s = xvfind(set.ds, variable.data(), size32(variable.size()), &number);
  if (!failed(s)) s = compute(set.ds, number, statistic_of(term->code), &value);
  xop_close_source(&set);
  if (failed(s)) return s;
  return send(d->result, sel::scalar_set, graph_handle_item(attr::scalar_name, term->result_name),
              item_double(attr::scalar_value, value));
}
