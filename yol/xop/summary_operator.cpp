// The summary statistics (codes 10 to 38): one number of a column, by the
// host's summary class over the source table read as a data set through the
// document data engine, set as a scalar of the level's result data object
// under the term's result name.
//
// Each call assigns a library of its own (a unique name), so that two tasks
// computing at once never replace each other's library.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "host/datasets.h"
#include "host/libraries.h"
#include "host/library_engine.h"
#include "host/methods.h"
#include "host/options.h"
#include "host/pools.h"
#include "host/summary_statistics.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/paths/document_paths.h"
#include "yol/xop/operators.h"

namespace {
constexpr char kEngine[] = "QUVEDOC ";
constexpr int32_t kAssignFlags = 0x9000;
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

// A library name no other call uses.
std::string unique_library() {
  static std::atomic<uint32_t> counter{0};
  char name[9];
  std::snprintf(name, sizeof name, "__X%05X", counter.fetch_add(1) & 0xFFFFF);
  return name;
}

// The source entry as the engine names it: the physical name of the
// directory above it, its member name and copy number.
struct EntryName {
  std::string physical, member;
  int32_t copy = 0;
};

Status entry_name(ExpOpData* d, EntryName* out) {
  auto* node = static_cast<const OutputPathNode*>(d->source_dir);
  if (!node) return st::bad_item;
  AttributeItem name = item_of(attr::name, ty::text);
  if (Status s = send(d->document, sel::get_attrs, name); failed(s)) return s;
  char* text = nullptr;
  int32_t length = 0;
  if (Status s = docforp(d->pool, node, '\\', nullptr, 0, &text, &length); failed(s)) return s;
  std::string path(text, size_t(std::max(length, 0)));
  pool_free(d->pool, text);
  if (path.empty() || path[0] != '\\') path.insert(0, "\\");
  const size_t last = path.rfind('\\');
  std::string member = path.substr(last + 1);
  const size_t hash = member.find('#');
  if (hash != std::string::npos) {
    out->copy = std::atoi(member.c_str() + hash + 1);
    member.resize(hash);
  }
  out->member = member;
  out->physical = "\\" + std::string(name.text_view()) + (last == 0 ? "\\" : path.substr(0, last));
  return 0;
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
  EntryName entry;
  if (Status s = entry_name(d, &entry); failed(s)) return s;
  const std::string library = unique_library();
  Status s = xhlasn2(library, kEngine, entry.physical, kAssignFlags);
  if (failed(s)) return s;
  MemberDescriptor name{};
  DsHandle ds = 0;
  double value = xop_missing_value();
  s = host_member_descriptor(library, entry.member, "DATA", &name);
  if (!failed(s))
    s = host_dataset_open_options(&ds, &name, ds_open::input, "DOC_SEQNO=" + std::to_string(entry.copy));
  std::string variable = yolgstr_copy(d->strings, c->name);
  if (variable.size() > kVariableLength) variable.resize(kVariableLength);
  int32_t number = 0;
  if (!failed(s)) s = xvfind(ds, variable.data(), static_cast<int32_t>(variable.size()), &number);
  if (!failed(s)) s = compute(ds, number, statistic_of(term->code), &value);
  if (ds) xoclose(ds, 0);
  xhldas2(library);
  if (failed(s)) return s;
  return send(d->result, sel::scalar_set, xop_handle(attr::scalar_name, term->result_name),
              item_double(attr::scalar_value, value));
}
