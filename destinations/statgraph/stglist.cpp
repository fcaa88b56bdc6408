// The stored forms of a graph template's collections and records: see stglist.h.
#include "destinations/statgraph/stglist.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "host/parsing/expressions.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "hostcm/member_sink.h"
#include "destinations/statgraph/stgelem.h"
#include "yol/include/yol_services.h"

namespace {
// The fewest bytes a stored entry can take: a count beyond them is damage.
constexpr int64_t kSmallestElement = 2;
constexpr int64_t kSmallestArgument = 8;

AttributeItem handle_item(StringHandle h) {
  AttributeItem it = item_of(attr::positional, ty::handle);
  it.v.ptr = h;
  return it;
}

Status save_handle(const StgWriteTarget& t, StringHandle h) {
  const AttributeItem it = handle_item(h);
  return yolv::yolstpb(t.member, &it, t.table);
}

// A bag that must hold a string handle (a null one included).
Status read_handle(const StgReadSource& r, StringHandle* out) {
  AttributeItem it = item_of(attr::positional, 0);
  Status s = yolv::yolrspb(r.cursor, &it, r.pool, r.table, r.parent, r.context, nullptr);
  *out = nullptr;
  if (s != 0) return s;
  // The type is checked before the pointer is used: a number in this place would otherwise be
  // taken for a string handle.
  if (it.type != ty::handle) return st::stream_unreadable;
  *out = static_cast<StringHandle>(it.v.ptr);
  return 0;
}

// A count of elements that each take at least `smallest` bytes.
Status read_count(TaggedCursor* cursor, int64_t smallest, int32_t* count) {
  Status s = cursor->read_i32(count);
  if (s != 0) return s;
  // The product is formed in 64 bits, so a huge count cannot wrap round to a small one. With 10
  // bytes left and a smallest size of 2, a count of 5 passes and 6 is refused. The check runs
  // before the callers loop or allocate by the count.
  if (*count < 0 || *count * smallest > cursor->remaining()) return st::stream_unreadable;
  return 0;
}

// Every (key, value) pair of an array, read through an iterator.
Status array_entries(Object* array, std::vector<std::pair<AttributeItem, AttributeItem>>* out) {
  const int32_t n = stg_count(array);
  if (n == 0) return 0;
  AttributeItem iter = item_obj_out(attr::positional);
  Status s = send(array, sel::new_iter, iter);
  if (failed(s)) return s;
  // A new iterator already stands on the first entry, so next is sent only between entries: for n
  // = 3 it goes out after entries 0 and 1. Key and value are read with two calls, and a pair is
  // kept only when both succeeded.
  for (int32_t i = 0; i < n && !failed(s); ++i) {
    AttributeItem key = item_of(attr::current_key, ty::handle);
    AttributeItem value = item_of(attr::current_value, 0);
    s = send(iter.v.obj, sel::get_attrs, key);
    if (!failed(s)) s = send(iter.v.obj, sel::get_attrs, value);
    if (!failed(s)) out->emplace_back(key, value);
    if (!failed(s) && i + 1 < n) s = send(iter.v.obj, sel::next);
  }
  // Reached after a failed read as well, so the iterator is released on both ways out of the loop.
  host_delete(iter.v.obj);
  return failed(s) ? s : 0;
}

// An object a failed read left in an item is nobody's: deleted here.
Status settle_item(Status s, AttributeItem* value) {
  if (s != 0 && value->type == ty::object && value->v.obj) {
    host_delete(value->v.obj);
    value->v.obj = nullptr;
  }
  return s;
}

// The text serves only for ordering; the key itself is stored in its own type. Integer keys
// therefore sort as texts: 10 comes before 9, since "10" is less than "9".
std::string key_text(const StgWriteTarget& t, const AttributeItem& key) {
  if (key.type == ty::text) return std::string(key.text_view());
  if (key.type == ty::handle) return stg_text(t.strings, static_cast<StringHandle>(key.v.ptr));
  return std::to_string(key.v.i64);
}

// The array is copied byte for byte, so string handles in it are shared with the source. Null
// means either no arguments or no memory; the caller tells the two apart by the source's count.
TermArgument* copy_arguments(Pool* pool, const FuncInfo& from) {
  if (from.argument_count <= 0 || !from.arguments) return nullptr;
  const auto bytes = static_cast<int64_t>(sizeof(TermArgument)) * from.argument_count;
  auto* out = static_cast<TermArgument*>(pool_alloc(pool, bytes));
  if (out) std::memcpy(out, from.arguments, static_cast<size_t>(bytes));
  return out;
}

// The three items that a list's apply hands to both copy routines, taken apart by copy_call: the
// source record, the pool for the copy and the list that receives it.
struct CopyCall {
  void* record = nullptr;
  Pool* pool = nullptr;
  Object* target = nullptr;
};

bool copy_call(int32_t count, AttributeItem* items, CopyCall* c) {
  if (count < 3 || !items) return false;
  c->record = items[0].v.ptr;
  c->pool = static_cast<Pool*>(items[1].v.ptr);
  c->target = items[2].v.obj;
  return c->record && c->pool && c->target;
}
}  // namespace

int32_t stg_count(Object* collection) {
  if (!collection) return 0;
  AttributeItem n = item_of(attr::element_count, ty::i32);
  // A failed query gives 0 as a null collection does, so callers loop zero times instead of
  // handling a status.
  return failed(send(collection, sel::get_attrs, n)) ? 0 : n.v.i32;
}

Status stg_persist_list(const StgWriteTarget& t, Object* list, StgSaver saver) {
  const int32_t n = stg_count(list);
  Status s = MemberWriter(t.member).i32(n);
  // List positions start at 1. A send status that is nonzero but no failure is replaced by the
  // saver's; the saver's own status stops the loop whenever it is not 0.
  for (int32_t i = 1; s == 0 && i <= n; ++i) {
    AttributeItem pos = item_i32(attr::position, i);
    AttributeItem value = item_of(attr::node_value, 0);
    s = send(list, sel::get, pos, value);
    s = failed(s) ? s : saver(t, value);
  }
  return s;
}

Status stg_persist_array(const StgWriteTarget& t, Object* array, StgSaver saver) {
  std::vector<std::pair<AttributeItem, AttributeItem>> entries;
  Status s = array_entries(array, &entries);
  if (failed(s)) return s;
  std::vector<std::pair<std::string, size_t>> order;
  // Sorts pairs of key text and index rather than the entries. Keys read as b, a give (b,0),
  // (a,1), sorted to (a,1), (b,0), so entry 1 is stored first. Equal texts fall back to the index
  // and keep the iterator's order.
  for (size_t i = 0; i < entries.size(); ++i) order.emplace_back(key_text(t, entries[i].first), i);
  std::stable_sort(order.begin(), order.end());
  s = MemberWriter(t.member).i32(size32(entries.size()));
  for (size_t i = 0; s == 0 && i < order.size(); ++i) {
    auto [key, value] = entries[order[i].second];
    key.id = attr::positional;  // the iterator gives it under its own id
    s = yolv::yolstpb(t.member, &key, t.table);
    if (s == 0) s = saver(t, value);
  }
  return s;
}

Status stg_restore_list(const StgReadSource& r, Object* list, StgReader reader) {
  int32_t n = 0;
  Status s = read_count(r.cursor, kSmallestElement, &n);
  for (int32_t i = 0; s == 0 && i < n; ++i) {
    AttributeItem value = item_of(attr::positional, 0);
    s = reader(r, &value);
    if (s == 0) s = send(list, sel::add, value);
    // Settled after the add, not just after the read, so an object the list refused is deleted
    // too.
    s = settle_item(s, &value);
  }
  return s;
}

Status stg_restore_array(const StgReadSource& r, Object* array, StgReader reader) {
  int32_t n = 0;
  Status s = read_count(r.cursor, kSmallestElement, &n);
  for (int32_t i = 0; s == 0 && i < n; ++i) {
    AttributeItem key = item_of(attr::positional, 0);
    AttributeItem value = item_of(attr::positional, 0);
    // Key first, then value, the order in which stg_persist_array writes them; the stored order of
    // entries is also the order of the adds.
    s = yolv::yolrspb(r.cursor, &key, r.pool, r.table, r.parent, r.context, nullptr);
    if (s == 0) s = reader(r, &value);
    if (s == 0) s = send(array, sel::add, key, value);
    s = settle_item(s, &value);
  }
  return s;
}

Status stg_save_bag(const StgWriteTarget& t, const AttributeItem& value) {
  return yolv::yolstpb(t.member, &value, t.table);
}

Status stg_restore_bag(const StgReadSource& r, AttributeItem* value) {
  return yolv::yolrspb(r.cursor, value, r.pool, r.table, r.parent, r.context, nullptr);
}

Status stg_save_data_term(const StgWriteTarget& t, const AttributeItem& value) {
  const auto* term = static_cast<const DataTerm*>(value.v.ptr);
  if (!term) return st::stream_not_written;
  MemberWriter w(t.member);
  w.i32(term->kind);
  w.i16(term->registered);
  return w.i32(term->reserved);
}

Status stg_restore_data_term(const StgReadSource& r, AttributeItem* value) {
  auto* term = static_cast<DataTerm*>(pool_alloc(r.pool, sizeof(DataTerm)));
  if (!term) return st::out_of_memory;
  Status s = r.cursor->read_i32(&term->kind);
  if (s == 0) s = r.cursor->read_i16(&term->registered);
  if (s == 0) s = r.cursor->read_i32(&term->reserved);
  if (s != 0) {
    pool_free(r.pool, term);
    return s;
  }
  term->uses = 1;
  *value = item_ptr(attr::positional, term);
  return 0;
}

Status stg_save_func_info(const StgWriteTarget& t, const AttributeItem& value) {
  const auto* f = static_cast<const FuncInfo*>(value.v.ptr);
  // Tested before the first write: the count would otherwise reach the member without the
  // arguments it promises.
  if (!f || f->argument_count < 0 || (f->argument_count > 0 && !f->arguments)) return st::stream_not_written;
  MemberWriter w(t.member);
  Status s = w.i32(f->code);
  if (s == 0) s = save_handle(t, f->result_name);
  if (s == 0) s = w.i32(f->level);
  if (s == 0) s = w.i32(f->argument_count);
  for (int32_t i = 0; s == 0 && i < f->argument_count; ++i) {
    const TermArgument& a = f->arguments[i];
    s = save_handle(t, a.option_name);
    if (s == 0) s = w.i32(a.kind);
    // The kind is stored just before the value because the reader needs it to choose between a
    // double and a text bag.
    if (s == 0) s = a.kind == termkind::number ? w.f64(a.value.number) : save_handle(t, a.value.text);
  }
  return s == 0 ? save_handle(t, f->label) : s;
}

Status stg_restore_func_info(const StgReadSource& r, AttributeItem* value) {
  auto* f = static_cast<FuncInfo*>(pool_alloc(r.pool, sizeof(FuncInfo)));
  if (!f) return st::out_of_memory;
  Status s = r.cursor->read_i32(&f->code);
  if (s == 0) s = read_handle(r, &f->result_name);
  if (s == 0) s = r.cursor->read_i32(&f->level);
  // The bound also limits the allocation below: with 40 bytes left at most 5 arguments are
  // accepted.
  if (s == 0) s = read_count(r.cursor, kSmallestArgument, &f->argument_count);
  if (s == 0 && f->argument_count > 0) {
    const auto bytes = static_cast<int64_t>(sizeof(TermArgument)) * f->argument_count;
    f->arguments = static_cast<TermArgument*>(pool_alloc(r.pool, bytes));
    if (!f->arguments) s = st::out_of_memory;
  }
  for (int32_t i = 0; s == 0 && i < f->argument_count; ++i) {
    TermArgument& a = f->arguments[i];
    s = read_handle(r, &a.option_name);
    if (s == 0) s = r.cursor->read_i32(&a.kind);
    if (s == 0) s = a.kind == termkind::number ? r.cursor->read_double(&a.value.number) : read_handle(r, &a.value.text);
  }
  if (s == 0) s = read_handle(r, &f->label);
  if (s != 0) {
    // The argument array is a separate allocation, so it must go before the record that holds its
    // pointer.
    pool_free(r.pool, f->arguments);
    pool_free(r.pool, f);
    return s;
  }
  *value = item_ptr(attr::positional, f);
  return 0;
}

// Every part is checked: a name or level that did not reach the member must
// fail the template's persist, not leave a record the reader misaligns on.
Status stg_save_expr_info(const StgWriteTarget& t, const AttributeItem& value) {
  const auto* e = static_cast<const ExprInfo*>(value.v.ptr);
  if (!e) return st::stream_not_written;
  Status s = save_handle(t, e->result_name);
  if (s == 0) s = MemberWriter(t.member).i32(e->level);
  if (s == 0) s = written(yolv::yolsw(e->tree, t.pool, t.member, t.table, 1));
  return s == 0 ? save_handle(t, e->source) : s;
}

Status stg_restore_expr_info(const StgReadSource& r, AttributeItem* value) {
  auto* e = static_cast<ExprInfo*>(pool_alloc(r.pool, sizeof(ExprInfo)));
  if (!e) return st::out_of_memory;
  Status s = read_handle(r, &e->result_name);
  if (s == 0) s = r.cursor->read_i32(&e->level);
  if (s == 0) s = yolv::yolrw(&e->tree, r.pool, r.cursor, r.table, 1);
  if (s == 0) s = read_handle(r, &e->source);
  if (s != 0) {
    // The tree may already be built when the source text fails to read; the record holds the
    // pointer to it, so it is released first.
    xowrfret(e->tree);
    pool_free(r.pool, e);
    return s;
  }
  *value = item_ptr(attr::positional, e);
  return 0;
}

Status stg_copy_func_info(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  CopyCall c;
  if (!copy_call(count, items, &c)) return st::bad_item;
  const auto* from = static_cast<const FuncInfo*>(c.record);
  auto* f = static_cast<FuncInfo*>(pool_alloc(c.pool, sizeof(FuncInfo)));
  if (!f) return st::out_of_memory;
  *f = *from;
  // The stage pointer stays with the source; stg_save_func_info does not store it either. The
  // remaining plain fields, string handles included, come from the assignment above.
  f->stage = nullptr;
  // Replaces the array pointer taken over by the assignment, which would leave both records
  // sharing one array.
  f->arguments = copy_arguments(c.pool, *from);
  if (from->argument_count > 0 && from->arguments && !f->arguments) {
    pool_free(c.pool, f);
    return st::out_of_memory;
  }
  return send(c.target, sel::add, item_ptr(attr::positional, f));
}

Status stg_copy_expr_info(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  CopyCall c;
  if (!copy_call(count, items, &c)) return st::bad_item;
  const auto* from = static_cast<const ExprInfo*>(c.record);
  auto* e = static_cast<ExprInfo*>(pool_alloc(c.pool, sizeof(ExprInfo)));
  if (!e) return st::out_of_memory;
  *e = *from;
  // Cleared before the copy, so that the new record does not go on pointing at the source's tree
  // should the copying fail. A source without a tree counts as success with a null tree.
  e->tree = nullptr;
  Status s = from->tree ? xowrcpyt(c.pool, from->tree, &e->tree) : 0;
  if (failed(s)) {
    pool_free(c.pool, e);
    return s;
  }
  return send(c.target, sel::add, item_ptr(attr::positional, e));
}
