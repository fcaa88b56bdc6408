// "Stat"."Summary" (stat_summary.h): the statistics of analysis variables
// and the distinct values of class levels, both read from the open data set
// the object is made on. The data set stays the caller's.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory_resource>
#include <string>
#include <vector>

#include "host/collections/associative_array.h"
#include "host/classes/class_installers.h"
#include "host/collections/collection_pool.h"
#include "host/stores/datasets.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/statistics/stat_summary.h"
#include "host/statistics/summary_statistics.h"

namespace {
constexpr int32_t kNumberBytes = 8;
constexpr int32_t kNumberField = 12;  // the default numeric form: BEST12.
constexpr int32_t kBestForm = 99;
// More class levels than a crossing can nest is a caller's fault.
constexpr int32_t kMostLevels = 64;

struct Level {
  int32_t variable;     // in the data set, from 1
  void* name;           // the data column's name handle
  bool character;
  int32_t width;
  bool descending;
  size_t first, count;  // its values in Parts::numbers or Parts::texts
};

// One statistic of an analysis variable: asked for (1153, 1163) or sent to
// the analysis's output block (1193, 1194).
struct Request {
  int32_t statistic;
  int32_t variable;  // the analysis's variable handle, from 1
};

// A moment or quantile analysis (its handle is its place, from 1).
struct Analysis {
  explicit Analysis(std::pmr::memory_resource* r) : variables(r), requests(r), outputs(r) {}
  bool quantiles = false;
  int32_t output = 0;  // its output block; 0 none
  int32_t weight = 0;  // the weight variable's number; 0 none
  std::pmr::vector<int32_t> variables;  // data-set variable numbers, by handle
  std::pmr::vector<Request> requests;
  std::pmr::vector<Request> outputs;
};

struct Parts {
  explicit Parts(Pool* pool)
      : resource(pool), levels(&resource), numbers(&resource), texts(&resource), analyses(&resource), values(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<Level> levels;
  std::pmr::vector<double> numbers;
  std::pmr::vector<std::pmr::string> texts;
  std::pmr::vector<Analysis> analyses;
  std::pmr::vector<double> values;  // the output block's row, once computed
};

struct SummaryData {
  Parts* parts;
  DsHandle data_set;   // 782: the caller's, not closed here
  Object* columns;     // the column dictionary: the caller's
  int32_t computed;
  int32_t threads;     // 1097: how many threads it may use (it computes in the caller's)
  int32_t output_rows; // 1205/1206: the output row still to read (1 or 0)
  bool computed_statistics;
};

SummaryData* data(Object* self) { return data_of<SummaryData>(self, self->cls); }

Status summary_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Items in(count - 1, items + 1);
  const AttributeItem* set = in.find(attr::data_set);
  if (!set || set->v.i64 == 0) return st::bad_item;
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  SummaryData* d = data_of<SummaryData>(made, context);
  d->data_set = static_cast<DsHandle>(set->v.i64);
  for (const AttributeItem& it : in)
    if (it.id == attr::positional && it.type == ty::object) d->columns = it.v.obj;
  if (!(d->parts = collection_make<Parts>(made->pool))) {
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  return s;
}

Status summary_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  SummaryData* d = data_of<SummaryData>(self, context);
  collection_drop(self->pool, d->parts);
  d->parts = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// The name under which the column dictionary keeps data column `number`.
void* column_name(Object* columns, int32_t number) {
  AttributeItem key{}, value{};
  for (int32_t i = 0; assoc_array_entry(columns, i, &key, &value); ++i)
    if (key.type == ty::handle && item_int(value) == number) return key.v.ptr;
  return nullptr;
}

// 1167: {0} the variable's number, {0} and {499} (1 each), {73} descending.
Status add_level(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  SummaryData* d = data_of<SummaryData>(self, context);
  if (size32(d->parts->levels.size()) >= kMostLevels) return st::bad_item;
  const int64_t number = items[0].v.i64;
  if (number < 1 || number > ds_limit::variables) return st::bad_item;
  VariableDescriptor v{};
  Status s = xvname(d->data_set, static_cast<int32_t>(number), &v);
  if (failed(s)) return s;
  Level level{};
  level.variable = static_cast<int32_t>(number);
  level.name = d->columns ? column_name(d->columns, level.variable) : nullptr;
  level.character = v.type == ds_type::character;
  level.width = level.character ? v.length : kNumberBytes;
  level.descending = Items(count - 1, items + 1).flag(attr::descending_order);
  try {
    d->parts->levels.push_back(level);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

Status compute_statistics(SummaryData* d);

// 323: forgets the class levels' values and computes the statistics that
// the analyses send to their output blocks.
Status start(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  d->parts->numbers.clear();
  d->parts->texts.clear();
  for (Level& l : d->parts->levels) l.first = l.count = 0;
  d->computed = 0;
  d->computed_statistics = false;
  if (d->parts->analyses.empty()) return 0;
  try {
    if (Status s = compute_statistics(d); failed(s)) return s;
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  d->computed_statistics = true;
  return 0;
}

// Numbers in order, missing values (NaNs, by their bits) before every number.
bool before(double a, double b) {
  const bool ma = std::isnan(a), mb = std::isnan(b);
  if (ma != mb) return ma;
  if (ma) return std::bit_cast<uint64_t>(a) < std::bit_cast<uint64_t>(b);
  return a < b;
}
bool same(double a, double b) { return !before(a, b) && !before(b, a); }

std::string_view trimmed(std::string_view t) {
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

// Each level's distinct values, in order, appended to the parts.
Status keep_values(Parts* p, const std::vector<std::vector<double>>& numbers,
                   const std::vector<std::vector<std::string>>& texts) {
  try {
    for (size_t k = 0; k < p->levels.size(); ++k) {
      Level& l = p->levels[k];
      if (l.character) {
        std::vector<std::string> v = texts[k];
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        if (l.descending) std::reverse(v.begin(), v.end());
        l.first = p->texts.size();
        l.count = v.size();
        for (const std::string& t : v) p->texts.emplace_back(t);
      } else {
        std::vector<double> v = numbers[k];
        std::sort(v.begin(), v.end(), before);
        v.erase(std::unique(v.begin(), v.end(), same), v.end());
        if (l.descending) std::reverse(v.begin(), v.end());
        l.first = p->numbers.size();
        l.count = v.size();
        p->numbers.insert(p->numbers.end(), v.begin(), v.end());
      }
    }
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

// 1203: reads the data set once.
Status compute(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  Parts* p = d->parts;
  const size_t n = p->levels.size();
  std::vector<std::vector<char>> slots(n);
  std::vector<std::vector<double>> numbers(n);
  std::vector<std::vector<std::string>> texts(n);
  DsHandle reader = 0;
  Status s = xvgeti(d->data_set, static_cast<int32_t>(n), 0, &reader);
  for (size_t k = 0; k < n && !failed(s); ++k) {
    slots[k].assign(static_cast<size_t>(p->levels[k].width), ' ');
    VariableDescriptor v{};
    xvnamei(&v);
    v.number = p->levels[k].variable;
    s = xvgetd(reader, &v, 0, slots[k].data(), p->levels[k].width);
  }
  if (!failed(s)) s = xvgete(reader);
  while (!failed(s) && (s = xoget(d->data_set)) == 0) {
    if (failed(s = xyvget(reader, 0))) break;
    for (size_t k = 0; k < n; ++k) {
      if (p->levels[k].character) {
        texts[k].emplace_back(trimmed(std::string_view(slots[k].data(), slots[k].size())));
      } else {
        double v = 0;
        std::memcpy(&v, slots[k].data(), sizeof v);
        numbers[k].push_back(v);
      }
    }
  }
  if (s == ds_st::end) s = 0;
  if (reader) {
    const Status t = xvgett(reader);
    if (!failed(s)) s = t;
  }
  if (failed(s)) return s;
  if (failed(s = keep_values(p, numbers, texts))) return s;
  d->computed = 1;
  return 0;
}

// ---- Analyses ----

// The analysis a handle item names (its value, from 1), null when none.
Analysis* analysis_of(SummaryData* d, const AttributeItem* handle) {
  if (!handle) return nullptr;
  const int32_t w = item_int(*handle);
  if (w < 1 || w > size32(d->parts->analyses.size())) return nullptr;
  return &d->parts->analyses[static_cast<size_t>(w - 1)];
}

Status new_analysis(SummaryData* d, bool quantiles, int32_t count, AttributeItem* items) {
  if (count < 1 || !items) return st::bad_item;
  try {
    d->parts->analyses.emplace_back(&d->parts->resource).quantiles = quantiles;
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  answer_i64(items[0], static_cast<int64_t>(d->parts->analyses.size()));
  return 0;
}
Status new_moments(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return new_analysis(data_of<SummaryData>(self, context), false, count, items);
}
Status new_quantiles(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return new_analysis(data_of<SummaryData>(self, context), true, count, items);
}

// 1178, 1180: {output block}, {analysis}.
Status to_output(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  Analysis* a = analysis_of(data_of<SummaryData>(self, context), in.at(1));
  if (!a || item_int(in[0]) < 1) return st::bad_item;
  a->output = item_int(in[0]);
  return 0;
}

// 1154: {analysis}, {option}: the options of a moment analysis are its own
// defaults (divisor n - 1); only the analysis is checked.
Status moment_option(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  return analysis_of(data_of<SummaryData>(self, context), in.at(0)) ? 0 : st::bad_item;
}

// A numeric variable of the data set by number.
Status numeric_variable(SummaryData* d, int32_t number) {
  if (number < 1 || number > ds_limit::variables) return st::bad_item;
  VariableDescriptor v{};
  if (Status s = xvname(d->data_set, number, &v); failed(s)) return s;
  return v.type == ds_type::numeric ? 0 : st::bad_item;
}

// 1150, 1162: {analysis}, {variable number}, {out: its handle}, and
// optionally {4240: the weight variable's number} for the whole analysis.
Status add_variable(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  Items in(count, items);
  Analysis* a = analysis_of(d, in.at(0));
  if (!a || count < 3) return st::bad_item;
  const int32_t number = item_int(in[1]);
  Status s = numeric_variable(d, number);
  const AttributeItem* weight = in.find(attr::weight_variable);
  if (!failed(s) && weight) s = numeric_variable(d, item_int(*weight));
  if (failed(s)) return s;
  try {
    a->variables.push_back(number);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  if (weight) a->weight = item_int(*weight);
  answer_i64(in[2], static_cast<int64_t>(a->variables.size()));
  return 0;
}

// The request {analysis}, {statistic}, then the variable's handle (1152 or
// the third item), checked against the analysis's kind.
Status read_request(SummaryData* d, Items in, Analysis** a, Request* r) {
  *a = analysis_of(d, in.at(0));
  const AttributeItem* v = in.find(attr::statistic_variable);
  if (!v) v = in.at(2);
  if (!*a || !v) return st::bad_item;
  r->statistic = item_int(in[1]);
  r->variable = item_int(*v);
  if (!summary_statistic_known(r->statistic) || summary_statistic_is_quantile(r->statistic) != (*a)->quantiles)
    return st::bad_item;
  return r->variable >= 1 && r->variable <= size32((*a)->variables.size()) ? 0 : st::bad_item;
}

Status add_request(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  Analysis* a = nullptr;
  Request r{};
  if (Status s = read_request(data_of<SummaryData>(self, context), Items(count, items), &a, &r); failed(s)) return s;
  const bool output = selector == sel::output_moment || selector == sel::output_quantile;
  if (output && a->output < 1) return st::bad_item;
  try {
    (output ? a->outputs : a->requests).push_back(r);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

// 1164: {out: status}: forgets every analysis.
Status clear_analyses(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  d->parts->analyses.clear();
  d->parts->values.clear();
  d->output_rows = 0;
  if (count > 0 && items) answer_i64(items[0], 0);
  return 0;
}

// 1202: {output block}, {0}: output blocks come with the analyses sent to them.
Status open_output(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return count > 0 && items && item_int(items[0]) >= 1 ? 0 : st::bad_item;
}

// 1097: {threads}.
Status set_threads(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items || item_int(items[0]) < 0) return st::bad_item;
  data_of<SummaryData>(self, context)->threads = item_int(items[0]);
  return 0;
}

// The data-set variables the analyses read (each once), in first use.
std::vector<int32_t> analysis_variables(const Parts* p) {
  std::vector<int32_t> numbers;
  auto note = [&numbers](int32_t n) {
    if (n > 0 && std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
  };
  for (const Analysis& a : p->analyses) {
    for (int32_t v : a.variables) note(v);
    note(a.weight);
  }
  return numbers;
}

// Reads the variables' columns in one pass: column k of `columns` holds
// variable numbers[k] of every observation.
Status read_columns(SummaryData* d, const std::vector<int32_t>& numbers, std::vector<std::vector<double>>* columns) {
  std::vector<double> slots(numbers.size());
  columns->assign(numbers.size(), {});
  DsHandle reader = 0;
  Status s = xvgeti(d->data_set, size32(numbers.size()), 0, &reader);
  for (size_t k = 0; k < numbers.size() && !failed(s); ++k) {
    VariableDescriptor v{};
    xvnamei(&v);
    v.number = numbers[k];
    s = xvgetd(reader, &v, 0, &slots[k], kNumberBytes);
  }
  if (!failed(s)) s = xvgete(reader);
  while (!failed(s) && (s = xoget(d->data_set)) == 0) {
    if (failed(s = xyvget(reader, 0))) break;
    for (size_t k = 0; k < numbers.size(); ++k) (*columns)[k].push_back(slots[k]);
  }
  if (s == ds_st::end) s = 0;
  if (reader) {
    const Status t = xvgett(reader);
    if (!failed(s)) s = t;
  }
  return s;
}

size_t place_of(const std::vector<int32_t>& numbers, int32_t n) {
  return static_cast<size_t>(std::find(numbers.begin(), numbers.end(), n) - numbers.begin());
}

// The output row: every analysis's output statistics, in the order sent.
// Throws std::bad_alloc when memory runs out.
Status compute_statistics(SummaryData* d) {
  Parts* p = d->parts;
  const std::vector<int32_t> numbers = analysis_variables(p);
  std::vector<std::vector<double>> columns;
  if (Status s = read_columns(d, numbers, &columns); failed(s)) return s;
  p->values.clear();
  // A column read for one statistic only is handed over rather than copied.
  std::vector<int32_t> uses(numbers.size());
  for (const Analysis& a : p->analyses)
    for (const Request& r : a.outputs) ++uses[place_of(numbers, a.variables[static_cast<size_t>(r.variable - 1)])];
  for (const Analysis& a : p->analyses) {
    const std::vector<double>* weights = a.weight ? &columns[place_of(numbers, a.weight)] : nullptr;
    for (const Request& r : a.outputs) {
      const size_t place = place_of(numbers, a.variables[static_cast<size_t>(r.variable - 1)]);
      std::vector<double>& x = columns[place];
      SummaryValues v;
      if (!weights) {
        summary_take(&v, --uses[place] == 0 ? std::move(x) : x);
      } else {
        for (size_t i = 0; i < x.size(); ++i) summary_add(&v, x[i], (*weights)[i], true);
      }
      p->values.push_back(summary_output_value(r.statistic, &v));
    }
  }
  d->output_rows = 0;
  return 0;
}

// 1205: {output block}, {0}: its one row is ready to be read.
Status start_output(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  if (count < 1 || !items || item_int(items[0]) < 1) return st::bad_item;
  d->output_rows = d->computed_statistics ? 1 : 0;
  return 0;
}

// 1206: {output block}, {out: rows read (1, or 0 past the row)}.
Status next_output_row(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  if (count < 1 || !items || item_int(items[0]) < 1) return st::bad_item;
  if (count > 1) answer_i32(items[1], d->output_rows);
  d->output_rows = 0;
  return 0;
}

// 1211: {output block}, {address}: the row's statistics, one double each in
// the order they were sent to the block, written at the address.
Status output_value(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  Items in(count, items);
  const AttributeItem* at = in.at(1);
  if (!at || !at->v.ptr || item_int(in[0]) < 1) return st::bad_item;
  if (!d->computed_statistics) return st::attr_not_set;
  std::memcpy(at->v.ptr, d->parts->values.data(), d->parts->values.size() * sizeof(double));
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, summary_new, Bind::class_method},
    {sel::delete_, summary_delete, Bind::instance},
    {sel::add_class_level, add_level, Bind::instance},
    {sel::start_source, start, Bind::instance},
    {sel::compute_summary, compute, Bind::instance},
    {sel::new_moments, new_moments, Bind::instance},
    {sel::new_quantiles, new_quantiles, Bind::instance},
    {sel::moments_to_output, to_output, Bind::instance},
    {sel::quantiles_to_output, to_output, Bind::instance},
    {sel::moment_option, moment_option, Bind::instance},
    {sel::add_moment_variable, add_variable, Bind::instance},
    {sel::add_quantile_variable, add_variable, Bind::instance},
    {sel::request_moment, add_request, Bind::instance},
    {sel::request_quantile, add_request, Bind::instance},
    {sel::output_moment, add_request, Bind::instance},
    {sel::output_quantile, add_request, Bind::instance},
    {sel::clear_analyses, clear_analyses, Bind::instance},
    {sel::open_summary_output, open_output, Bind::instance},
    {sel::summary_threads, set_threads, Bind::instance},
    {sel::start_summary_output, start_output, Bind::instance},
    {sel::next_summary_row, next_output_row, Bind::instance},
    {sel::summary_value, output_value, Bind::instance},
};
const char* const kModules[] = {"HOST    "};

const Level* level_of(Object* summary, int32_t j) {
  if (!summary) return nullptr;
  const Parts* p = data(summary)->parts;
  if (!p || j < 1 || j > size32(p->levels.size())) return nullptr;
  return &p->levels[static_cast<size_t>(j - 1)];
}
}  // namespace

namespace {
constexpr char kModule[] = "hoststat";

Status stat_lookup(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = *request;
  if (class_request_is(r, "stat", "summary")) return stat_summary_setup(r);
  wrmksub({std::string(r->class_name, static_cast<size_t>(r->class_length)), "HOSTSTAT"});
  return st::class_not_found;
}

void stat_install() {
  host_register_module(kModule, stat_lookup);
  host_catalog_route("stat", "", kModule);
}
const ClassInstallerAtLoad kInstaller{stat_install};
}  // namespace

Status stat_summary_setup(ClassRequest* request) {
  return setup_class(request, {"STAT", "SUMMARY", "BASE.OBJECT", kModules, {}, sizeof(SummaryData)}, kMethods);
}

int32_t summary_level_count(Object* summary) {
  const Parts* p = summary ? data(summary)->parts : nullptr;
  return p ? size32(p->levels.size()) : 0;
}

bool summary_level(Object* summary, int32_t j, SummaryLevel* out) {
  const Level* l = level_of(summary, j);
  if (!l) return false;
  *out = {l->name, l->width, l->character, static_cast<int64_t>(l->count)};
  return true;
}

int64_t summary_value_number(Object* summary, int32_t j, const void* value) {
  const Level* l = level_of(summary, j);
  if (!l || !value) return 0;
  const Parts* p = data(summary)->parts;
  for (size_t i = 0; i < l->count; ++i) {
    if (l->character) {
      const std::string_view wanted = trimmed(std::string_view(static_cast<const char*>(value), static_cast<size_t>(l->width)));
      if (p->texts[l->first + i] == wanted) return static_cast<int64_t>(i) + 1;
    } else {
      double v = 0;
      std::memcpy(&v, value, sizeof v);
      if (same(p->numbers[l->first + i], v)) return static_cast<int64_t>(i) + 1;
    }
  }
  return 0;
}

bool summary_value_text(Object* summary, int32_t j, int64_t number, std::string* out) {
  const Level* l = level_of(summary, j);
  if (!l || number < 1 || static_cast<size_t>(number) > l->count) return false;
  const Parts* p = data(summary)->parts;
  const size_t at = l->first + static_cast<size_t>(number - 1);
  if (l->character) {
    out->assign(p->texts[at]);
    return true;
  }
  // A number shows in the default numeric form, without its field's blanks.
  char field[kNumberField];
  FormatRequest request;
  request.width = kNumberField;
  request.decimals = kBestForm;
  request.value = &p->numbers[at];
  request.out = field;
  request.out_length = kNumberField;
  if (failed(zfmt(&request))) return false;
  std::string_view text(field, kNumberField);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  out->assign(trimmed(text));
  return true;
}

int32_t summary_level_variable(Object* summary, int32_t j) {
  const Level* l = level_of(summary, j);
  return l ? l->variable : 0;
}
