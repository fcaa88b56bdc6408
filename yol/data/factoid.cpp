// YOL.FACTOID: a list of facts (a label and a value, optionally a name and a
// format) as a table output, without the procedure declaring columns. `add`
// files each fact into one of up to five column groups; `term` builds a
// YOL.DATA with Name/Label/cValue/nValue columns per group, sets the template
// scalars the factoid template reads, adds the output, puts one row per fact
// position and ends the output.
//
// Factoids of a task may share one pool (item 1864): deleting one frees its
// own blocks only, and the pool goes with the last of them.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/core/setups.h"
#include "yol/data/data_object.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/output/objects/document_path.h"

namespace {
constexpr Status kNoManager = st::make(0x80122002u);
// Also the default group count when the caller gives none. factoid_new refuses a larger count, so
// an index below group_count stays inside NameTable::columns.
constexpr int32_t kMostGroups = 5;          // the name table holds five groups
constexpr int32_t kMostRowsPerBuffer = 100;
constexpr int32_t kDefaultWidth = 12;
// Used when neither an item nor the format spec gives decimals. It goes to the formatter as it
// stands, without passing through limited().
constexpr int32_t kBestDecimals = 99;
constexpr int32_t kFormatText = 50;
constexpr int32_t kMessages = 580;
constexpr int32_t kUnknownFormat = 49;
constexpr char kSharedPool[] = "YOL_FACTOID_POOL";
constexpr int32_t kTaskScope = 1;

// The names a factoid's table uses.
struct NameTable {
  // Indexed by Scalar, so the enum, kScalarNames and this array must keep the same order and the
  // same twelve entries.
  StringHandle scalars[12];  // spill ... lmax
  StringHandle columns[kMostGroups][4];  // Name, Label, cValue, nValue per group
};
enum Scalar { spill, separator, label_just, value_just, ts, newpage, contents, header_text, wmin, wmax, lmin, lmax };
constexpr const char* kScalarNames[12] = {"spill", "separator", "label_just", "value_just", "ts", "newpage",
                                          "contents", "header_text", "wmin", "wmax", "lmin", "lmax"};
// make_names fills in the group index plus one, so the group at index 0 owns Name1, Label1,
// cValue1 and nValue1. A table handed to term must carry its columns under these names.
constexpr const char* kColumnNames[4] = {"Name%d", "Label%d", "cValue%d", "nValue%d"};

// The task's shared factoid pool and how many factoids live in it.
struct SharedPool {
  // The pool the factoids live in. This record itself is allocated from the task's pool, so it can
  // still be read and freed after the shared pool has gone.
  Pool* pool;
  int32_t users;
};

// The form in which a cValue column reads its text, hence the size check below. The text is
// length-counted and copy_text adds no terminating zero, so it must not be handed to C string
// functions.
struct Counted {
  int16_t capacity;
  int16_t length;
  int32_t pad;
  const char* text;
};
static_assert(sizeof(Counted) == 16);

// One fact, chained in the order of the add calls. The record and its value text are blocks of the
// factoid's pool and are freed by free_facts. Name and label are string handles taken as the
// caller gave them, and nothing here releases them.
struct FactRecord {
  FactRecord* next;
  StringHandle name;
  int32_t name_length;
  StringHandle label;
  int32_t label_length;
  Counted value;
  int32_t numeric;
  double number;
};

// One column group: the chain of its facts and four redirectable pointers. The table's columns are
// bound to the addresses of these pointers, and put_rows points them at another fact before each
// row, so the groups array must not move or be freed while a table still reads from it.
struct FactGroup {
  FactRecord* first;
  FactRecord* last;
  // Where the table's columns read the current fact's values.
  const StringHandle* name;
  const StringHandle* label;
  const Counted* value;
  const double* number;
};

// The parent's data comes first, because the inherited DSUPER methods work on the same block. New
// fields belong after it.
struct FactoidData : DsuperData {
  int32_t factoid_kept_flag;
  int32_t spill;        // 366
  int32_t newpage;      // 372
  int32_t contents;     // 295
  int32_t ts;           // 371
  int32_t fact_count;
  StringHandle template_name;  // 339
  StringHandle header;         // 267
  NameTable* names;
  uint8_t separator;   // 367
  uint8_t label_just;  // 368
  uint8_t value_just;  // 369
  Object* manager;
  Object* strings;
  int32_t group_count;   // 373
  // Index of the highest group that has received a fact. Loops run up to and including it, so a
  // group skipped by the caller still gets its columns: facts in groups 1 and 3 give 2 here, and
  // group 2 appears with blank values.
  int32_t highest;       // 0-based
  FactGroup* groups;
  SharedPool* shared;    // the task's shared pool when the factoid lives in it
  int32_t route;         // 2640
  ObjectRef table;       // the table made at term
};

FactoidData* data(Object* self) { return reinterpret_cast<FactoidData*>(reinterpret_cast<char*>(self) + sizeof(Object)); }

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// ---- The name table and the task's shared pool ----

// The names are handles of the string manager the factoid writes with, which
// goes with its output manager: a table kept past it (for the task) would
// hand a later factoid names that are gone, so each factoid makes its own.
NameTable* make_names(Object* strings, Pool* pool) {
  // Allocated from the factoid's pool and freed in factoid_delete. A null answer makes factoid_new
  // undo the whole object.
  auto* t = static_cast<NameTable*>(pool_alloc(pool, sizeof(NameTable)));
  if (!t) return nullptr;
  for (int i = 0; i < 12; ++i) t->scalars[i] = yolstxt(strings, kScalarNames[i], static_cast<int32_t>(std::strlen(kScalarNames[i])));
  for (int g = 0; g < kMostGroups; ++g)
    for (int c = 0; c < 4; ++c) t->columns[g][c] = yolstxs(strings, kColumnNames[c], -1, g + 1);
  return t;
}

// Finds the pool record through a task-scoped name whose value is the record's address. With make
// set, a missing record is created with no users yet; factoid_new adds the user once its object
// exists.
SharedPool* task_shared_pool(TaskContext* task, bool make) {
  int64_t kept = 0;
  if (!failed(xytngl(task, kTaskScope, kSharedPool, sizeof kSharedPool - 1, &kept)) && kept)
    return reinterpret_cast<SharedPool*>(kept);
  if (!make || !task) return nullptr;
  auto* shared = static_cast<SharedPool*>(pool_alloc(task->pool, sizeof(SharedPool)));
  if (!shared) return nullptr;
  // The name is set after the pool has been made, so a lookup does not find a record without a
  // pool. If the pool cannot be made, the record is given back and the caller gets null.
  shared->pool = wmrpc(kDataPoolSize, kDataPoolExtent, 0, task);
  if (!shared->pool) {
    pool_free(task->pool, shared);
    return nullptr;
  }
  xytnsl(task, kTaskScope, kSharedPool, sizeof kSharedPool - 1, reinterpret_cast<intptr_t>(shared));
  return shared;
}

// Drops one user. With two factoids the first delete leaves the count at 1 and the pool in place;
// the second brings it to 0, and then the pool, the name and the record go. Clearing the name
// makes a later factoid create a fresh pool instead of finding a dead address.
void release_shared(TaskContext* task, SharedPool* shared) {
  if (--shared->users > 0) return;
  xmpoold(shared->pool);
  xytnsl(task, kTaskScope, kSharedPool, sizeof kSharedPool - 1, 0);
  pool_free(task->pool, shared);
}

// ---- new and delete ----

Status factoid_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  if (count < 1) return st::bad_item;
  Items in(count, items);
  const int32_t groups = in.has(attr::layout_columns) ? in.i32(attr::layout_columns) : kMostGroups;
  // The name table has five groups: more would read past it.
  if (groups < 1 || groups > kMostGroups) return st::bad_item;
  TaskContext* task = host_current_context();
  TaskControlBlock* block = yolilcb(task, tcbkind::procedure);
  if (!block || !block->principal) return kNoManager;
  // Only factoids that ask for it live in the task's shared pool.
  SharedPool* shared = in.flag(attr::shared_pool) ? task_shared_pool(task, true) : nullptr;
  // The factoid chooses its own placement, so the caller's pool, task and sharing items are
  // blanked before the parent sees them. This happens in the caller's array and must follow the
  // reading of the sharing flag. Item 0 is skipped because it receives the new object.
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::pool || items[i].id == attr::task_context || items[i].id == attr::shared_pool) items[i].id = 0;
  items[0] = item_obj_out(items[0].id);
  Status s = 0;
  if (shared) {
    // The caller's array has no room for the extra pool item, so the parent gets a longer copy.
    // The parent answers the object in the copy's item 0, which is why that item is copied back.
    std::vector<AttributeItem> placed(items, items + count);
    placed.push_back(item_ptr(attr::pool, shared->pool));
    s = call_fixed(self, context->parent, sel::new_, count + 1, placed.data());
    items[0] = placed[0];
  } else {
    s = data_new_in_own_pool(self, context, count, items);
  }
  Object* o = items[0].v.obj;
  if (failed(s) || !o) return failed(s) ? s : datastatus::no_memory;
  TraceGuard trace(o, context, selector);
  FactoidData* d = data(o);
  d->manager = block->principal;
  d->strings = block->string_manager;
  // Recorded and counted before the allocations below, because their failure path sends delete,
  // which reads this field and gives the user back through release_shared.
  d->shared = shared;
  if (shared) ++shared->users;
  d->spill = 1;
  d->ts = -1;
  d->contents = 1;
  d->label_just = 'l';
  d->value_just = 'r';
  d->group_count = groups;
  d->name = static_cast<StringHandle>(in.ptr(attr::name));
  d->label = static_cast<StringHandle>(in.ptr(attr::label));
  d->third_text = static_cast<StringHandle>(in.ptr(attr::third_text));
  d->template_name = static_cast<StringHandle>(in.ptr(attr::template_name));
  d->names = make_names(d->strings, o->pool);
  // factoid_add and free_facts read first and last before anything here sets them, so this relies
  // on the block arriving zeroed. The same holds for the value text of a new FactRecord.
  d->groups = static_cast<FactGroup*>(pool_alloc(o->pool, sizeof(FactGroup) * groups));
  if (!d->names || !d->groups) {
    const Status failure = d->names ? datastatus::no_memory : st::out_of_memory;
    // The trace guard names the object about to be deleted, so it must be cancelled first.
    // factoid_delete copes with a missing name table or groups array, and the out item is cleared
    // so the caller does not keep a dead object.
    trace.cancel();
    send(o, sel::delete_);
    items[0].v.obj = nullptr;
    return failure;
  }
  return s;
}

// Frees records and value texts and empties the chains, so calling it again does nothing. Both
// term and delete call it. fact_count and highest keep their values, which is why term also looks
// at the chains themselves.
void free_facts(Object* self, FactoidData* d) {
  if (!d->groups) return;
  for (int32_t g = 0; g < d->group_count; ++g) {
    for (FactRecord* f = d->groups[g].first; f;) {
      FactRecord* next = f->next;
      if (f->value.text) pool_free(self->pool, const_cast<char*>(f->value.text));
      pool_free(self->pool, f);
      f = next;
    }
    d->groups[g].first = d->groups[g].last = nullptr;
  }
}

Status factoid_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  FactoidData* d = data(self);
  {
    // The inner block ends the trace while the object still exists; the parent's delete comes
    // after it.
    TraceGuard trace(self, context, selector);
    // This reference is linked only in build_table, so a table the caller passed to term is not
    // deleted here. The table goes before the groups array, since its columns are bound to
    // pointers inside that array.
    if (Object* table = d->table.object) host_delete(table);
    obj_ref_unlink(&d->table);
    free_facts(self, d);
    if (d->groups) pool_free(self->pool, d->groups);
    d->groups = nullptr;
    if (d->names) pool_free(self->pool, d->names);
    d->names = nullptr;
  }
  // Both are read out now because the object's data must not be touched after the parent's delete,
  // and the pool that held it can be released only then.
  Pool* pool = self->pool;
  SharedPool* shared = d->shared;
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  // In the shared pool only this factoid's blocks went; the pool goes with the last.
  if (shared) release_shared(host_current_context(), shared);
  else xmpoold(pool);
  return s;
}

// ---- add ----

Status copy_text(Object* self, FactRecord* f, std::string_view text) {
  // The new copy is made before the old text is freed, so a failed allocation leaves the fact's
  // earlier value in place. Empty text is stored as a null pointer with length 0, with no
  // allocation.
  char* copy = text.empty() ? nullptr : static_cast<char*>(pool_alloc(self->pool, static_cast<int64_t>(text.size()), 0));
  if (!text.empty() && !copy) return st::out_of_memory;
  if (copy) std::memcpy(copy, text.data(), text.size());
  if (f->value.text) pool_free(self->pool, const_cast<char*>(f->value.text));
  f->value = Counted{static_cast<int16_t>(text.size()), static_cast<int16_t>(text.size()), 0, copy};
  return 0;
}

// What the format items of one add call ask for; -1 means not given. A width of 0 counts as given,
// so the number goes through formatted(), which then falls back to the default width of 12.
struct FactFormat {
  std::string spec;
  int64_t handle = 0;
  int32_t width = -1;
  int32_t decimals = -1;
  bool given() const { return !spec.empty() || handle || width >= 0 || decimals >= 0; }
};

std::string trimmed(std::string_view s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

// Caps the decimals at the session's limit, where a negative limit means none. From 70 to 89 the
// last digit alone is capped: with limit 3, 75 becomes 70 + 3 = 73, while a plain 5 becomes 3.
// Values outside 0 to 32 and 70 to 89 pass unchanged.
int32_t limited(int32_t decimals, int32_t limit) {
  if (limit < 0) return decimals;
  if (decimals >= 0 && decimals <= 32) return std::min(decimals, limit);
  if ((decimals >= 70 && decimals <= 79) || (decimals >= 80 && decimals <= 89))
    return decimals / 10 * 10 + std::min(decimals % 10, limit);
  return decimals;
}

// The text of a number with the fact's format, width and decimals.
std::string formatted(FactoidData* d, double value, FactFormat& f) {
  int16_t info[fmtinfo::kCount] = {};
  if (!f.spec.empty()) {
    char name[33] = {};
    int32_t width = -1, decimals = -1;
    // A bare name ("ROMAN") is the format at its default width.
    const std::string spec = f.spec.find('.') == std::string::npos ? f.spec + '.' : f.spec;
    if (failed(zspltfm(spec.data(), size32(spec.size()), name, &width, &decimals)) ||
        failed(xfrname(host_current_context(), name, 32, kFormatLookup, info, &f.handle))) {
      // An unusable format name is logged and does not fail the add. The handle is zeroed, also
      // one given by its own item, and the number is printed by zfmt.
      xpmlog(kMessages, kUnknownFormat, {f.spec});
      f.handle = 0;
    }
    // Width and decimals given as items win over those in the spec: a spec with width 8 and 2
    // decimals plus a width item of 10 prints with width 10 and 2 decimals.
    if (f.width < 0) f.width = width;
    if (f.decimals < 0) f.decimals = decimals;
  }
  int32_t width = f.width > 0 ? f.width : kDefaultWidth;
  // A width below the format's minimum is replaced by its default width, not by the minimum: asked
  // for 3 with minimum 5 and default 8, the field is 8 wide. The info is filled by the name
  // lookup, so for a format given by handle alone it stays zero and this test does not apply.
  if (f.handle && info[fmtinfo::kMinWidth] > width) width = info[fmtinfo::kDefaultWidth];
  const SessionControlBlock* b = d->session;
  const int32_t decimals = f.decimals < 0 ? kBestDecimals : limited(f.decimals, b ? b->decimals_limit : -1);
  char field[64];
  FormatRequest q;
  // The width may not exceed the local buffer, so at most 64 characters are written.
  q.width = std::min<int32_t>(width, sizeof field);
  q.decimals = decimals;
  q.value = &value;
  q.out = field;
  q.out_length = q.width;
  q.context = host_current_context();
  // A failed formatting answers empty text, not an error; the fact still keeps its number for the
  // nValue column.
  if (failed(f.handle ? xffmt(f.handle, &q) : zfmt(&q))) return {};
  return trimmed(std::string_view(field, static_cast<size_t>(q.width)));
}

// Used for numbers without any format. With "%g" a double shows six significant digits, so
// 1234567.0 becomes 1.23457e+06, while the full value stays in FactRecord::number.
std::string printed(const char* format, auto value) {
  char b[64];
  std::snprintf(b, sizeof b, format, value);
  return b;
}

// Works in two steps because items may come in any order: the loop collects them, and the value is
// converted afterwards, when its format is known. If several value items are passed, the last one
// counts.
Status read_fact(Object* self, FactoidData* d, Items in, FactRecord* f, int32_t* group) {
  FactFormat format;
  const AttributeItem* value = nullptr;
  for (AttributeItem& it : in) {
    switch (it.id) {
      case attr::name:
      case attr::label: {
        const auto h = static_cast<StringHandle>(it.v.ptr);
        const int32_t length = h ? yolslen(h) : 0;
        (it.id == attr::name ? f->name : f->label) = h;
        (it.id == attr::name ? f->name_length : f->label_length) = length;
        break;
      }
      case attr::scalar_value: value = &it; break;
      case attr::value_text: {
        value = &it;
        break;
      }
      case attr::format_name: format.spec = yolgstr_copy(d->strings, static_cast<StringHandle>(it.v.ptr)).substr(0, kFormatText); break;
      case attr::format_handle: format.handle = it.v.i64; break;
      case attr::col_width: format.width = item_int(it); break;
      case attr::decimals: format.decimals = item_int(it); break;
      case attr::print_group: *group = item_int(it); break;
      default: break;
    }
  }
  // Groups are numbered from 1 for the caller. This check comes before any value is copied, and
  // factoid_add relies on it when it indexes the groups array.
  if (*group < 1 || *group > d->group_count) return st::bad_item;
  // A fact without a value is accepted: it has a label, an empty text and the missing number.
  if (!value) return 0;
  const AttributeItem& v = *value;
  // Text given by handle is copied into the factoid's pool. It does not count as numeric, even if
  // it holds digits.
  if (v.id == attr::value_text || v.type == ty::handle) {
    return copy_text(self, f, yolgstr_copy(d->strings, static_cast<StringHandle>(v.v.ptr)));
  }
  switch (v.type) {
    case ty::byte: return copy_text(self, f, std::string(1, static_cast<char>(v.v.b)));
    case ty::text: return copy_text(self, f, v.text_view());
    case ty::i16:
    case ty::i32:
    case ty::flag:
    case ty::i64: {
      // The integer is kept beside its double: the unformatted text is printed from the integer,
      // so digits beyond 2 to the 53rd stay exact, while the formatted text comes from the double.
      const int64_t n = v.type == ty::i64 ? v.v.i64 : item_int(v);
      f->number = static_cast<double>(n);
      f->numeric = 1;
      if (!format.given()) return copy_text(self, f, printed("%lld", static_cast<long long>(n)));
      return copy_text(self, f, formatted(d, f->number, format));
    }
    case ty::dbl:
      f->number = v.v.d;
      f->numeric = 1;
      return copy_text(self, f, format.given() ? formatted(d, v.v.d, format) : printed("%g", v.v.d));
    default: return 0;
  }
}

Status factoid_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  FactoidData* d = data(self);
  ++d->fact_count;
  auto* f = static_cast<FactRecord*>(pool_alloc(self->pool, sizeof(FactRecord)));
  if (!f) return datastatus::no_memory;
  const uint64_t missing = 0xFFFFFE0000000000ull;
  // The bits are copied, since assigning the integer would convert its value instead. As a double
  // this pattern is a NaN; it stays in place for facts whose value is not numeric.
  std::memcpy(&f->number, &missing, 8);
  int32_t group = 1;
  Status s = read_fact(self, d, Items(count, items), f, &group);
  // Only this status discards the record. After another failure, such as no memory for the text,
  // the group is known to be in range, so the fact is still chained with empty text and the
  // failure is answered.
  if (status_is(s, st::bad_item)) {
    if (f->value.text) pool_free(self->pool, const_cast<char*>(f->value.text));
    pool_free(self->pool, f);
    return s;
  }
  FactGroup& g = d->groups[group - 1];
  (g.last ? g.last->next : g.first) = f;
  g.last = f;
  d->highest = std::max(d->highest, group - 1);
  return s;
}

// ---- term ----

struct Widths {
  // The widest texts of a group. shortest starts at -1 to mean no fact seen yet, so that a real
  // length of 0 can be the minimum; numeric is the widest text among numeric facts.
  int32_t name = 0, label = 0, value = 0, shortest = -1, numeric = 0, rows = 0;
};

Widths measure(const FactoidData* d, const FactGroup& g) {
  Widths w;
  for (const FactRecord* f = g.first; f; f = f->next) {
    ++w.rows;
    w.name = std::max(w.name, f->name_length);
    // Room for the separator is added only where there is a label: "Mean" with a separator counts
    // 5, an empty label 0.
    const int32_t label = f->label_length + (d->separator && f->label_length ? 1 : 0);
    w.label = std::max(w.label, label);
    w.value = std::max<int32_t>(w.value, f->value.length);
    w.shortest = w.shortest < 0 ? f->value.length : std::min<int32_t>(w.shortest, f->value.length);
    if (f->numeric) w.numeric = std::max<int32_t>(w.numeric, f->value.length);
  }
  if (w.shortest < 0) w.shortest = 0;
  return w;
}

AttributeItem scalar_key(const FactoidData* d, Scalar s) { return handle_item(attr::scalar_name, d->names->scalars[s]); }

Status group_columns(Object* table, FactoidData* d, int32_t g, const Widths& w) {
  FactGroup& group = d->groups[g];
  StringHandle* names = d->names->columns[g];
  Status s = 0;
  // The Name column exists only when some fact of the group has a name, unlike the other three.
  if (w.name > 0)
    s = send(table, sel::new_col, item_i32(attr::value_type, coltype::handle), handle_item(attr::name, names[0]),
             item_i32(attr::col_width, w.name), item_ptr(attr::source_pointers, &group.name), item_i32(attr::stride, 0));
  // Labels narrower than 20 must fit whole; wider ones may shrink to 40 percent. A width of 19
  // gives 19, 20 gives 8 and 30 gives 12.
  const int32_t lmin = w.label < 20 ? w.label : w.label * 4 / 10;
  if (!failed(s))
    s = send(table, sel::new_col, item_i32(attr::value_type, coltype::handle), handle_item(attr::name, names[1]),
             item_i32(attr::col_width, w.label), scalar_key(d, Scalar::lmin),
             item_i32(attr::scalar_value, lmin), scalar_key(d, Scalar::lmax), item_i32(attr::scalar_value, w.label),
             item_ptr(attr::source_pointers, &group.label), item_i32(attr::stride, 0));
  // The minimum width keeps the widest number whole while longer text may shrink. For the values
  // "Yes", "12.5" and a text of 14 characters, shortest is 3 and numeric 4, so wmin is 4 and wmax
  // 14.
  if (!failed(s))
    s = send(table, sel::new_col, item_i32(attr::value_type, coltype::counted), handle_item(attr::name, names[2]),
             item_i32(attr::length, w.value), scalar_key(d, Scalar::wmin),
             item_i32(attr::scalar_value, std::max(w.shortest, w.numeric)), scalar_key(d, Scalar::wmax),
             item_i32(attr::scalar_value, w.value), item_ptr(attr::source_pointers, &group.value),
             item_i32(attr::stride, 0));
  if (!failed(s))
    s = send(table, sel::new_col, item_i32(attr::value_type, coltype::number), handle_item(attr::name, names[3]),
             item_ptr(attr::source_pointers, &group.number), item_i32(attr::stride, 0));
  return s;
}

char lower(uint8_t c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

Status template_scalars(Object* table, FactoidData* d) {
  // The lowered letters are written back to the factoid, so its attributes read in lower case
  // afterwards. A caller may therefore give 'R' or 'r'.
  d->label_just = static_cast<uint8_t>(lower(d->label_just));
  d->value_just = static_cast<uint8_t>(lower(d->value_just));
  AttributeItem sep = item_of(attr::scalar_value, ty::byte);
  sep.v.b = static_cast<int8_t>(d->separator);
  AttributeItem lj = item_of(attr::scalar_value, ty::byte);
  lj.v.b = static_cast<int8_t>(d->label_just);
  AttributeItem vj = item_of(attr::scalar_value, ty::byte);
  vj.v.b = static_cast<int8_t>(d->value_just);
  // Names and values alternate and each value must directly follow its name, so entries are added
  // or removed in pairs.
  AttributeItem set[] = {scalar_key(d, Scalar::spill), item_flag(attr::scalar_value, d->spill ? 1 : 0),
                         scalar_key(d, Scalar::separator), sep,
                         scalar_key(d, Scalar::label_just), lj,
                         scalar_key(d, Scalar::value_just), vj,
                         scalar_key(d, Scalar::ts), item_i32(attr::scalar_value, d->ts),
                         scalar_key(d, Scalar::newpage), item_flag(attr::scalar_value, d->newpage != 0),
                         scalar_key(d, Scalar::contents), item_flag(attr::scalar_value, d->contents != 0),
                         scalar_key(d, Scalar::header_text), handle_item(attr::scalar_value, d->header),
                         handle_item(attr::scalar_name, yolstxt(d->strings, "___FACTOID___", 13)),
                         item_i32(attr::scalar_value, 1)};
  return send(table, sel::scalar_set, std::span(set));
}

// The factoid's own scalars go to the table as they are, each with its own
// type: the template may read any of them.
Status copy_own_scalars(Object* table, const FactoidData* d) {
  AttributeItem size = item_of(attr::element_count, ty::i32);
  // No scalar collection, a failed size query and an empty collection are treated alike: there is
  // nothing to copy.
  if (!d->scalars || failed(send(d->scalars, sel::get_attrs, size)) || size.v.i32 == 0) return 0;
  AttributeItem iter = item_obj_out(attr::positional);
  Status s = send(d->scalars, sel::new_iter, iter);
  if (failed(s)) return s;
  for (;;) {
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::entry_value, 0)};
    if (failed(s = send(iter.v.obj, sel::get_attrs, at)) || at[0].v.i32) break;
    // The answered key and value are relabelled as a name and value pair and sent on in place,
    // which keeps the value's own type. The items are built anew each round, so no type is carried
    // over from the entry before.
    at[1].id = attr::scalar_name;
    at[2].id = attr::scalar_value;
    if (failed(s = send(table, sel::scalar_set, std::span(at + 1, 2)))) break;
    if (failed(s = send(iter.v.obj, sel::next))) break;
  }
  // Each way out of the loop comes through here, so the iterator is deleted after a failure too.
  host_delete(iter.v.obj);
  return failed(s) ? s : Status{0};
}

// A table the caller made (item 504): each used group's columns read the
// factoid's values. The Name column may be missing: its answer is not looked at.
Status bind_given_table(Object* table, FactoidData* d) {
  for (int32_t g = 0; g <= d->highest; ++g) {
    FactGroup& group = d->groups[g];
    StringHandle* names = d->names->columns[g];
    // The order must match kColumnNames, because index k picks both the column's name and its
    // source.
    const void* sources[4] = {&group.name, &group.label, &group.value, &group.number};
    for (int k = 0; k < 4; ++k) {
      const Status s = send(table, sel::set_col, handle_item(attr::column_name, names[k]),
                            item_ptr(attr::source_pointers, const_cast<void*>(sources[k])), item_i32(attr::stride, 0));
      if (k > 0 && failed(s)) return s;
    }
  }
  return 0;
}

// A new table, in the pool given (null: a pool of its own); it goes with the
// factoid all the same.
Status build_table(FactoidData* d, Pool* pool, Object** out) {
  AttributeItem made = item_obj_out(attr::result_object);
  Status s = send(d->manager, sel::new_inst, item_text(attr::class_package, "yol"), item_text(attr::class_name, "data"),
                  made, item_ptr(attr::pool, pool));
  if (failed(s)) return s;
  if (!made.v.obj) return st::out_of_memory;
  Object* table = made.v.obj;
  // Linked right after it is made, so that factoid_delete still removes the table if a later step
  // here fails.
  obj_ref_link(&d->table, table);
  *out = table;
  if (!d->label) d->label = d->header;
  s = send(table, sel::set_attrs, handle_item(attr::name, d->name), handle_item(attr::label, d->label),
           handle_item(attr::third_text, d->third_text));
  // The factoid's own scalars are sent first and the template's after them, so for a name in both
  // sets the template's value is the last one sent.
  if (!failed(s)) s = copy_own_scalars(table, d);
  if (!failed(s)) s = template_scalars(table, d);
  int32_t rows = 0;
  for (int32_t g = 0; g <= d->highest && !failed(s); ++g) {
    const Widths w = measure(d, d->groups[g]);
    rows = std::max(rows, w.rows);
    s = group_columns(table, d, g, w);
  }
  // The longest group decides, up to 100: groups of 3 and 7 facts give 7, a group of 250 gives
  // 100. The loop above must have measured each group first.
  if (!failed(s)) s = send(table, sel::set_attrs, item_i32(attr::rows_per_buffer, std::min(rows, kMostRowsPerBuffer)));
  if (!failed(s)) s = send(table, sel::init);
  return s;
}

Status put_rows(Object* table, FactoidData* d) {
  // Static because the group pointers outlive this call. Once the rows run out, the last pass
  // leaves them all pointing here, so they do not refer to the facts that term frees next.
  static const StringHandle kNoHandle = nullptr;
  static const Counted kNoText{};
  static const double kZero = 0;
  // One cursor per group, all moved on together, so a row holds the facts at the same position.
  // With 3 facts in group 1 and 1 in group 2 there are three rows, and rows two and three have
  // blank texts and the number 0 for group 2.
  std::vector<FactRecord*> at(static_cast<size_t>(d->highest + 1));
  for (int32_t g = 0; g <= d->highest; ++g) at[static_cast<size_t>(g)] = d->groups[g].first;
  for (;;) {
    bool any = false;
    for (int32_t g = 0; g <= d->highest; ++g) {
      FactGroup& group = d->groups[g];
      const FactRecord* f = at[static_cast<size_t>(g)];
      any = any || f;
      group.name = f ? &f->name : &kNoHandle;
      group.label = f ? &f->label : &kNoHandle;
      group.value = f ? &f->value : &kNoText;
      group.number = f ? &f->number : &kZero;
    }
    if (!any) return 0;
    if (Status s = send(table, sel::put); failed(s)) return s;
    for (auto& f : at)
      if (f) f = f->next;
  }
}

// Every item 784 the caller passed to term answers the output's document
// path: the manager's current level and the factoid's name, as the session's
// graph document keeps it (null without one).
Status document_paths(Object* self, FactoidData* d, Items items) {
  for (AttributeItem& it : items) {
    if (it.id != attr::document_path) continue;
    // Cleared before anything can fail or be skipped, so the caller finds a null handle unless a
    // path is really made.
    it = handle_item(attr::document_path, nullptr);
    AttributeItem level = item_ptr(attr::current_path_node, nullptr);
    if (Status s = send(d->manager, sel::get_attrs, level); failed(s)) return s;
    if (!level.v.ptr) continue;
    Status s = 0;
    const std::string name = d->name ? yolgstr_copy(d->strings, d->name, &s) : std::string();
    if (failed(s)) return s;
    StringHandle path = nullptr;
    s = yol_document_path(yolggcb(nullptr), static_cast<OutputPathNode*>(level.v.ptr), name, d->strings,
                          host_current_context(), self->pool, &path);
    if (failed(s)) return s;
    it.v.ptr = path;
  }
  return 0;
}

Status factoid_term(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  FactoidData* d = data(self);
  if (!d->groups || d->fact_count == 0) return 0;
  bool any = false;
  // The count alone is not enough: it includes adds that were refused, and it stays up after an
  // earlier term has consumed the facts. Without a fact in some chain no output is made.
  for (int32_t g = 0; g <= d->highest; ++g) any = any || d->groups[g].first;
  if (!any) return 0;
  // Item 504 first of at least two: the table to fill (null: a new table in
  // a pool of its own); the items after it go on to add_output.
  const bool given = count >= 2 && items[0].id == attr::data_object;
  // The item may also hold null, which asks for a new table in a pool of its own. Without the
  // item, the new table is placed in the factoid's pool.
  Object* table = given ? items[0].v.obj : nullptr;
  if (given) {
    ++items;
    --count;
  }
  const Status made = table ? bind_given_table(table, d) : build_table(d, given ? nullptr : self->pool, &table);
  if (failed(made)) return made;
  AttributeItem output = item_obj_out(attr::positional);
  Status s = send(d->manager, sel::add_output, output, item_obj(attr::positional, table),
                  handle_item(attr::template_name, d->template_name), item_ptr(attr::pool, self->pool),
                  item_flag(attr::route, d->route), item_list(attr::continuation, items, static_cast<uint16_t>(count)));
  // Up to this point a failure leaves the facts in their chains; they are then freed by delete.
  if (failed(s)) return s;
  s = put_rows(table, d);
  if (!failed(s)) s = document_paths(self, d, Items(count, items));
  if (!failed(s)) s = send(table, sel::term, item_i32(attr::group_end_second, 1));
  // Sent even when a row or the path failed, because the output has been added by now and must be
  // ended. The earlier failure takes precedence in the answer.
  const Status ended = send(d->manager, sel::end_output, item_obj(attr::keep_pool, output.v.obj));
  free_facts(self, d);  // the facts are consumed
  return failed(s) ? s : ended;
}

// The old way to the document path: answers nothing and says so.
Status factoid_setget(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || items[0].id != attr::document_path) return 0;
  host_log_warning(" This interface has been deprecated: pass item 784 to term for the document path.");
  return 0;
}

constexpr int32_t kRw = attraccess::read_write;
#define AT(field) field_offset<FactoidData>(&FactoidData::field)
// Attributes stored directly in FactoidData. The document path has offset -1 because it has no
// field; reading it goes to factoid_setget through the accessor binding below.
const AttributeDeclaration kAttributes[] = {
    {attr::template_name, AT(template_name), kRw, ty::handle, 0, 0, 0},
    {attr::header_text, AT(header), kRw, ty::handle, 0, 0, 0},
    {attr::spill, AT(spill), kRw, ty::i32, 0, 0, 0},
    {attr::fact_separator, AT(separator), kRw, ty::byte, 0, 0, 0},
    {attr::label_just, AT(label_just), kRw, ty::byte, 0, 0, 0},
    {attr::value_just, AT(value_just), kRw, ty::byte, 0, 0, 0},
    {attr::factoid_kept_flag, AT(factoid_kept_flag), kRw, ty::i32, 0, 0, 0},
    {attr::ts, AT(ts), kRw, ty::i32, 0, 0, 0},
    {attr::newpage, AT(newpage), kRw, ty::i32, 0, 0, 0},
    {attr::contents, AT(contents), kRw, ty::i32, 0, 0, 0},
    {attr::route, AT(route), kRw, ty::i32, 0, 0, 0},
    {attr::document_path, -1, attraccess::read_only, ty::handle, 0, 0, 0},
};
#undef AT
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yolfact(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, factoid_new, Bind::class_method},
      {sel::delete_, factoid_delete, Bind::instance},
      {sel::add, factoid_add, Bind::instance},
      {sel::term, factoid_term, Bind::instance},
      {attr::document_path, factoid_setget, Bind::accessor},
  };
  // Naming DSUPER as the parent is what makes the context->parent calls in new and delete reach
  // it. The instance size covers the parent's data as well, since FactoidData begins with it.
  return setup_class(request, {"YOL", "FACTOID", "YOL.DSUPER", kModules, kAttributes, sizeof(FactoidData)},
                     kMethods);
}
