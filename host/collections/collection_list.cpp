// COLLECTION.LIST: see host/collections/collection_list.h.
#include "host/collections/collection_list.h"

#include <cstring>
#include <string_view>

#include "host/classes/methods.h"
#include "host/collections/collection_pool.h"
#include "host/core/ids.h"
#include "host/core/ids_graphs.h"
#include "host/collections/collection_set.h"
#include "host/core/narrowing.h"

namespace {
// A line of a listing (its control and text), or a value kept as its item.
struct Entry {
  using allocator_type = std::pmr::polymorphic_allocator<char>;
  // The vector's polymorphic allocator appends itself to the arguments of `emplace_back`, so
  // `emplace_back(control, text)` ends up here and the text is copied into the list's pool. Each
  // constructor needs the trailing allocator for this.
  Entry(int32_t c, std::string_view t, const allocator_type& alloc) : control(c), text(t, alloc) {}
  Entry(const AttributeItem& v, const allocator_type& alloc) : control(kValue), text(alloc), item(v) {
    item.status = 0;
  }
  // Used when the vector grows and moves its entries; with the same allocator the text's buffer is
  // taken over and not copied.
  Entry(Entry&& other, const allocator_type& alloc)
      : control(other.control), text(std::move(other.text), alloc), item(other.item) {}
  // `erase` needs this to shift later entries down. Declaring it also removes the implicit copy
  // operations, so entries can only be moved.
  Entry& operator=(Entry&& other) {
    control = other.control;
    text = std::move(other.text);
    item = other.item;
    return *this;
  }

  static constexpr int32_t kValue = 0;  // no listing control is 0
  int32_t control;
  std::pmr::string text;
  AttributeItem item{};
};

// The order of the members matters: `entries` allocates from `resource`, so the resource must be
// built first and destroyed last.
struct Lines {
  explicit Lines(Pool* pool) : resource(pool), entries(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<Entry> entries;
};

struct ListData {
  Lines* lines;
};

// Guards the rule that control 0 marks a value: a caller's control of 0 is refused here, so a
// listing entry can't be mistaken for one.
bool known_control(int32_t c) {
  return c == listctl::line || c == listctl::fragment || c == listctl::open_level || c == listctl::close_level;
}

Lines* lines_of(Object* self, ClassRecord* context) { return self ? data_of<ListData>(self, context)->lines : nullptr; }

// Text and int32 belong to the listing protocol, so a lone item of either type is never stored as
// a value.
bool listing_item(const AttributeItem& it) { return it.type == ty::text || it.type == ty::i32; }

// Keeps the item as given, with its status cleared; anything it points at is not duplicated here.
Status add_value(Lines* lines, const AttributeItem& value) {
  try {
    lines->entries.emplace_back(value);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

// The element's item: a value as it was added, a line as its counted text.
AttributeItem element_item(const Entry& e) {
  if (e.control == Entry::kValue) return e.item;
  AttributeItem it = item_text(attr::positional, e.text);
  return it;
}

Status list_add(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Lines* lines = lines_of(self, context);
  if (!lines || count < 1 || !items) return st::bad_item;
  // A single item of another type, such as an object, is a value. In a call with two items such a
  // type is refused below.
  if (count == 1 && !listing_item(items[0])) return add_value(lines, items[0]);
  const AttributeItem* text = nullptr;
  int32_t control = listctl::line;
  // The two items may come in either order, and items after the second are ignored. Text "abc"
  // with -5 is stored as a fragment, "abc" alone takes the default -2, and a lone -3 opens a level
  // with empty text.
  for (int32_t i = 0; i < count && i < 2; ++i) {
    if (items[i].type == ty::text) text = &items[i];
    else if (items[i].type == ty::i32) control = items[i].v.i32;
    else return st::bad_item;
  }
  // A null text pointer is accepted only with length 0, which gives an empty text; otherwise the
  // copy would read through null.
  if (!known_control(control) || (text && !text->p.text && text->v.counted.len)) return st::bad_item;
  try {
    lines->entries.emplace_back(control, text ? text->text_view() : std::string_view());
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

Status list_get(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Lines* lines = lines_of(self, context);
  Items in(count, items);
  AttributeItem* out = in.find(attr::node_value);
  if (!lines || !in.has(attr::position) || !out) return st::bad_item;
  const int32_t position = in.i32(attr::position);
  // Positions are 1-based here, unlike the index of `collection_list_element`: with three entries
  // 1 to 3 are valid, and position 1 reads `entries[0]`. Entries of every kind count, including
  // level controls.
  if (position < 1 || static_cast<size_t>(position) > lines->entries.size()) {
    out->status = st::assoc_absent;
    return st::assoc_absent;
  }
  *out = element_item(lines->entries[static_cast<size_t>(position - 1)]);
  out->status = 0;
  return 0;
}

// Compares the type and the raw bytes of both unions, ignoring id and status. Objects therefore
// match by pointer, not by content.
bool same_value(const AttributeItem& a, const AttributeItem& b) {
  return a.type == b.type && std::memcmp(&a.v, &b.v, sizeof a.v) == 0 && std::memcmp(&a.p, &b.p, sizeof a.p) == 0;
}

Status list_remove(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Lines* lines = lines_of(self, context);
  if (!lines || count < 1 || !items) return st::bad_item;
  auto& entries = lines->entries;
  auto at = entries.end();
  // The id of the first item picks the mode: a 1-based position can remove any entry, while any
  // other id searches by value and skips listing lines.
  if (items[0].id == attr::position) {
    const int32_t position = item_int(items[0]);
    if (position >= 1 && static_cast<size_t>(position) <= entries.size()) at = entries.begin() + (position - 1);
  } else {
    // Stops at the first match, so of several equal values one call removes only the earliest.
    for (auto it = entries.begin(); it != entries.end() && at == entries.end(); ++it)
      if (it->control == Entry::kValue && same_value(it->item, items[0])) at = it;
  }
  if (at == entries.end()) return st::assoc_absent;
  entries.erase(at);
  return 0;
}

Status list_copy_into(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Lines* from = lines_of(self, context);
  Object* target = count > 0 && items && items[0].type == ty::object ? items[0].v.obj : nullptr;
  if (!from || !collection_list_is(target)) return st::bad_item;
  Lines* to = data_of<ListData>(target, target->cls)->lines;
  // Copying a list into itself succeeds without change; appending to the vector being walked would
  // invalidate the loop's iterators.
  if (!to || to == from) return to ? 0 : st::bad_item;
  try {
    // Entries are appended after what the target holds. If memory runs out midway, those already
    // appended stay there.
    for (const Entry& e : from->entries) {
      if (e.control == Entry::kValue) to->entries.emplace_back(e.item);
      else to->entries.emplace_back(e.control, std::string_view(e.text));
    }
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

// 170: every element through the caller's copy routine. The elements are
// taken one by one by position, so a routine that adds to this same list
// ends with the elements there were.
Status list_apply(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Lines* lines = lines_of(self, context);
  Items in(count, items);
  AttributeItem* callback = in.find(attr::copy_callback);
  Callable* routine = callback ? static_cast<Callable*>(callback->v.ptr) : nullptr;
  void* pool = nullptr;
  Object* target = nullptr;
  // Both arguments come under the same id and are told apart by type: an object is the target,
  // anything else carries the pool pointer. If one kind is repeated, the last wins.
  for (const AttributeItem& it : in) {
    if (it.id != attr::copy_argument) continue;
    if (it.type == ty::object) target = it.v.obj;
    else pool = it.v.ptr;
  }
  if (!lines || !routine || !routine->code || !pool || !target) return st::bad_item;
  const size_t n = lines->entries.size();
  // The second bound covers a routine that removes entries. The entry is looked up by index on
  // each pass because additions may move the vector's storage.
  for (size_t i = 0; i < n && i < lines->entries.size(); ++i) {
    AttributeItem call[3] = {element_item(lines->entries[i]), item_ptr(attr::copy_argument, pool),
                             item_obj(attr::copy_argument, target)};
    // The first failure ends the walk and is returned, leaving later elements unvisited.
    if (Status s = routine->code(nullptr, nullptr, routine->selector, 3, call, routine); failed(s)) return s;
  }
  return 0;
}

Status list_count(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  // Clears the full 64 bits first so that no old upper bytes remain beside the 32-bit count.
  items[0].v.i64 = 0;
  items[0].v.i32 = collection_list_count(self);
  items[0].status = 0;
  return 0;
}

Status list_new_iter(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!lines_of(self, context) || count < 1 || !items) return st::bad_item;
  return collection_new_iterator(self, &items[0]);
}

Status list_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  // Turns the first item into an empty object result, keeping its id, before the parent class
  // fills it in.
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  // The entries' storage comes from the new object's own pool, so it can be made only after the
  // parent has created the object.
  Lines* lines = collection_make<Lines>(obj->pool);
  if (!lines) {
    // Deletes through the object's actual class, not `context`, so that a derived class's delete
    // runs too; the result is then nulled so the caller holds no dead pointer.
    call_fixed(obj, obj->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  data_of<ListData>(obj, context)->lines = lines;
  return s;
}

Status list_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  auto* d = data_of<ListData>(self, context);
  // Must precede the parent's delete, since both the pool pointer and the list data are read from
  // the object.
  collection_drop(self->pool, d->lines);
  d->lines = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

const AttributeDeclaration kAttributes[] = {{attr::element_count, -1, attraccess::read_only, ty::i32, 0, 0, 0}};
const char* const kModules[] = {"HOST    "};
}  // namespace

// Follows the parent chain, so instances of derived classes count as lists; null gives false.
bool collection_list_is(const Object* o) {
  for (const ClassRecord* c = o ? o->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "COLLECTION.LIST") return true;
  return false;
}

int32_t collection_list_count(Object* list) {
  const Lines* lines = collection_list_is(list) ? data_of<ListData>(list, list->cls)->lines : nullptr;
  return lines ? size32(lines->entries.size()) : 0;
}

// The index is 0-based, as the iterator's position is; out of range, `out` is left untouched.
bool collection_list_element(Object* list, int32_t index, AttributeItem* out) {
  const Lines* lines = collection_list_is(list) ? data_of<ListData>(list, list->cls)->lines : nullptr;
  if (!lines || index < 0 || static_cast<size_t>(index) >= lines->entries.size()) return false;
  *out = element_item(lines->entries[static_cast<size_t>(index)]);
  return true;
}

Status collection_list_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, list_new, Bind::class_method},
      {sel::delete_, list_delete, Bind::instance},
      {sel::add, list_add, Bind::instance},
      {sel::get, list_get, Bind::instance},
      {sel::remove, list_remove, Bind::instance},
      {sel::copy_into, list_copy_into, Bind::instance},
      {sel::apply, list_apply, Bind::instance},
      {sel::new_iter, list_new_iter, Bind::instance},
      {attr::element_count, list_count, Bind::accessor},
  };
  return setup_class(request, {"COLLECTION", "LIST", "BASE.OBJECT", kModules, kAttributes, sizeof(ListData)},
                     kMethods);
}

Status collection_list_lines(Object* list, std::vector<std::string>* out) {
  if (!collection_list_is(list) || !out) return st::bad_item;
  const Lines* lines = data_of<ListData>(list, list->cls)->lines;
  // Earlier contents are dropped even when the list turns out to have no storage, which counts as
  // an empty listing.
  out->clear();
  if (!lines) return 0;
  int32_t depth = 0;
  std::string pending;
  // Indents by the depth at completion, not at the first fragment: fragment "a", open level, line
  // "b" gives "a b" behind two blanks. The joining blank is added only when both parts have text.
  auto finish = [&](std::string_view text) {
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += pending;
    if (!pending.empty() && !text.empty()) line += ' ';
    line += text;
    out->push_back(std::move(line));
    pending.clear();
  };
  for (const Entry& e : lines->entries) {
    if (e.control == Entry::kValue) continue;  // values are no lines
    switch (e.control) {
      case listctl::fragment:
        if (!pending.empty()) pending += ' ';
        pending += e.text;
        break;
      case listctl::open_level: ++depth; break;
      // A close without a matching open keeps the depth at 0, as a negative depth would turn into
      // a huge indentation size.
      case listctl::close_level: depth = depth > 0 ? depth - 1 : 0; break;
      // Only complete lines get here: `list_add` admits four controls, three are handled above,
      // and values were skipped.
      default: finish(e.text); break;
    }
  }
  if (!pending.empty()) finish({});
  return 0;
}
