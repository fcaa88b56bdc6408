// "Stat"."Summary": the values of a report table's class levels, read from
// the stored table. It is made on an open data set (782) and a dictionary of
// the table's data columns (each column's number under its name, the stored
// table's variables in the same order); `add_class_level` (1167) names a
// level's variable by number, `start_source` (323) forgets what was computed
// and `compute_summary` (1203) reads every observation once, keeping each
// level's distinct values in order (ascending; descending with 73).
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory_resource>
#include <string>
#include <vector>

#include "host/associative_array.h"
#include "host/collection_pool.h"
#include "host/datasets.h"
#include "host/format_values.h"
#include "host/methods.h"
#include "standins/report_classes.h"

namespace {
constexpr int32_t kNumberBytes = 8;
constexpr int32_t kNumberField = 12;  // the default numeric form: BEST12.
constexpr int32_t kBestForm = 99;
// More class levels than a crossing can nest is a caller's fault.
constexpr int32_t kMostLevels = 64;

// One class level. Its distinct values are the count entries from index first on, in the store
// that character selects; both fields are 0 until compute has run.
struct Level {
  int32_t variable;     // in the data set, from 1
  void* name;           // the data column's name handle
  bool character;
  int32_t width;
  bool descending;
  size_t first, count;  // its values in Parts::numbers or Parts::texts
};

// The resource stands first because the vectors allocate from it: members are destroyed in reverse
// order, so the vectors give their memory back while it still exists.
struct Parts {
  explicit Parts(Pool* pool) : resource(pool), levels(&resource), numbers(&resource), texts(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<Level> levels;
  std::pmr::vector<double> numbers;
  std::pmr::vector<std::pmr::string> texts;
};

struct SummaryData {
  Parts* parts;
  DsHandle data_set;   // 782: the caller's, not closed here
  Object* columns;     // the column dictionary: the caller's
  int32_t computed;
};

// For the plain functions at the end, which get no class context from a method call.
SummaryData* data(Object* self) { return data_of<SummaryData>(self, self->cls); }

Status summary_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Items in(count - 1, items + 1);
  const AttributeItem* set = in.find(attr::data_set);
  // The data set handle is checked before the parent makes the object, so a refusal leaves nothing
  // to undo.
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
    // An object without its parts cannot serve any method, so it is deleted, and the out item is
    // cleared to keep the caller from using it.
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  return s;
}

Status summary_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  SummaryData* d = data_of<SummaryData>(self, context);
  // The parts go before the parent's delete, while the object and its pool can still be read.
  collection_drop(self->pool, d->parts);
  d->parts = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// The name under which the column dictionary keeps data column `number`.
void* column_name(Object* columns, int32_t number) {
  AttributeItem key{}, value{};
  // The dictionary is keyed by name, so finding a number means walking its entries; the first
  // match wins.
  for (int32_t i = 0; assoc_array_entry(columns, i, &key, &value); ++i)
    if (key.type == ty::handle && item_int(value) == number) return key.v.ptr;
  return nullptr;
}

// 1167: {0} the variable's number, {0} and {499} (1 each), {73} descending.
Status add_level(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  SummaryData* d = data_of<SummaryData>(self, context);
  if (static_cast<int32_t>(d->parts->levels.size()) >= kMostLevels) return st::bad_item;
  const int64_t number = items[0].v.i64;
  // The range is checked on the 64-bit value, before the narrowing to 32 bits could turn a huge
  // number into a valid one.
  if (number < 1 || number > ds_limit::variables) return st::bad_item;
  VariableDescriptor v{};
  Status s = xvname(d->data_set, static_cast<int32_t>(number), &v);
  if (failed(s)) return s;
  Level level{};
  level.variable = static_cast<int32_t>(number);
  level.name = d->columns ? column_name(d->columns, level.variable) : nullptr;
  level.character = v.type == ds_type::character;
  // compute copies a whole double out of a numeric slot, so that width is 8 whatever length the
  // descriptor gives.
  level.width = level.character ? v.length : kNumberBytes;
  level.descending = Items(count - 1, items + 1).flag(attr::descending_order);
  try {
    d->parts->levels.push_back(level);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

Status start(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  SummaryData* d = data_of<SummaryData>(self, context);
  d->parts->numbers.clear();
  d->parts->texts.clear();
  // The levels themselves stay; only their ranges are reset, since they pointed into the stores
  // just cleared. Lookups find no values until the next compute, which appends to those stores.
  for (Level& l : d->parts->levels) l.first = l.count = 0;
  d->computed = 0;
  return 0;
}

// Numbers in order, missing values (NaNs, by their bits) before every number.
bool before(double a, double b) {
  // A plain < is false both ways between a NaN and any number, which would break the ordering
  // std::sort requires. Comparing bits also keeps missing values with different bits distinct.
  const bool ma = std::isnan(a), mb = std::isnan(b);
  if (ma != mb) return ma;
  if (ma) return std::bit_cast<uint64_t>(a) < std::bit_cast<uint64_t>(b);
  return a < b;
}
// Equality follows from the sort order, so NaNs with the same bits count as one value, which ==
// would deny.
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
        // A sorted copy, since std::unique removes only neighbouring duplicates. Texts compare
        // without regard to any locale.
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
        // The range starts where the store ends now. With 4 numbers kept by earlier levels, the
        // input 3, 1, 3 becomes 1, 3 at indexes 4 and 5: first is 4, count is 2.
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
    // Each slot gets its full size before its address is given to the reader, and is not resized
    // afterwards: every xyvget writes through that address.
    slots[k].assign(static_cast<size_t>(p->levels[k].width), ' ');
    VariableDescriptor v{};
    xvnamei(&v);
    v.number = p->levels[k].variable;
    s = xvgetd(reader, &v, 0, slots[k].data(), p->levels[k].width);
  }
  if (!failed(s)) s = xvgete(reader);
  // Each turn moves the data set to its next observation, then has the reader fill all slots from
  // it. Any nonzero status ends the loop.
  while (!failed(s) && (s = xoget(d->data_set)) == 0) {
    if (failed(s = xyvget(reader, 0))) break;
    for (size_t k = 0; k < n; ++k) {
      if (p->levels[k].character) {
        // The text is copied because the next observation overwrites the slot, and trimmed so that
        // padding does not make two values differ.
        texts[k].emplace_back(trimmed(std::string_view(slots[k].data(), slots[k].size())));
      } else {
        double v = 0;
        std::memcpy(&v, slots[k].data(), sizeof v);
        numbers[k].push_back(v);
      }
    }
  }
  // Running out of observations is the normal way to finish, not a failure.
  if (s == ds_st::end) s = 0;
  // The reader is closed after a failure too, but its closing status counts only if the reading
  // succeeded, so the first error is the one reported.
  if (reader) {
    const Status t = xvgett(reader);
    if (!failed(s)) s = t;
  }
  if (failed(s)) return s;
  // Values reach the parts only after the whole read succeeded; a read that fails leaves them as
  // they were.
  if (failed(s = keep_values(p, numbers, texts))) return s;
  d->computed = 1;
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, summary_new, Bind::class_method},
    {sel::delete_, summary_delete, Bind::instance},
    {sel::add_class_level, add_level, Bind::instance},
    {sel::start_source, start, Bind::instance},
    {sel::compute_summary, compute, Bind::instance},
};
const char* const kModules[] = {"STANDINS"};

// Levels are numbered from 1 here. Null covers an absent summary and a number out of range, so
// callers need one check. The pointer holds only until another level is added, which may move the
// vector.
const Level* level_of(Object* summary, int32_t j) {
  if (!summary) return nullptr;
  const Parts* p = data(summary)->parts;
  if (!p || j < 1 || j > static_cast<int32_t>(p->levels.size())) return nullptr;
  return &p->levels[static_cast<size_t>(j - 1)];
}
}  // namespace

Status summary_setup(ClassRequest* request) {
  return setup_class(request, {"STAT", "SUMMARY", "BASE.OBJECT", kModules, {}, sizeof(SummaryData)}, kMethods);
}

int32_t summary_level_count(Object* summary) {
  const Parts* p = summary ? data(summary)->parts : nullptr;
  return p ? static_cast<int32_t>(p->levels.size()) : 0;
}

// Answers false and leaves out untouched when there is no such level. The value count is 0 before
// compute.
bool summary_level(Object* summary, int32_t j, SummaryLevel* out) {
  const Level* l = level_of(summary, j);
  if (!l) return false;
  *out = {l->name, l->width, l->character, static_cast<int64_t>(l->count)};
  return true;
}

// The place of a value among its level's distinct values, from 1, or 0 if it is not there. The
// value must hold as many bytes as the level's width: padded text without a terminator, or a raw
// double. Places follow the kept order, so in a descending level 30, 20, 10 the value 20 answers
// 2.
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

// The reverse of summary_value_number: from a place to its text. False means an unknown level, a
// place outside 1 to count, or a failed format.
bool summary_value_text(Object* summary, int32_t j, int64_t number, std::string* out) {
  const Level* l = level_of(summary, j);
  if (!l || number < 1 || static_cast<size_t>(number) > l->count) return false;
  const Parts* p = data(summary)->parts;
  // With first 4, place 2 is read at index 5.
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
  // The field has no terminator, so the view takes its length explicitly.
  std::string_view text(field, kNumberField);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  out->assign(trimmed(text));
  return true;
}

// 0 can stand for no such level because add_level refuses variable numbers below 1.
int32_t summary_level_variable(Object* summary, int32_t j) {
  const Level* l = level_of(summary, j);
  return l ? l->variable : 0;
}
