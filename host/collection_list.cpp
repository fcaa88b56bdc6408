// COLLECTION.LIST: see host/collection_list.h.
#include "host/collection_list.h"

#include <string_view>

#include "host/methods.h"
#include "host/collection_pool.h"
#include "host/ids.h"

namespace {
// The allocator_type and the trailing allocator parameters let the pmr vector hand its own
// resource to each entry, so the texts live in the same resource as the vector. The second
// constructor serves when the vector grows and moves its entries.
struct Entry {
  using allocator_type = std::pmr::polymorphic_allocator<char>;
  Entry(int32_t c, std::string_view t, const allocator_type& alloc) : control(c), text(t, alloc) {}
  Entry(Entry&& other, const allocator_type& alloc) : control(other.control), text(std::move(other.text), alloc) {}

  int32_t control;
  std::pmr::string text;
};

struct Lines {
  // The resource has to be declared before the entries: it is then built first and destroyed last,
  // after the entries have given their memory back.
  explicit Lines(Pool* pool) : resource(pool), entries(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<Entry> entries;
};

struct ListData {
  Lines* lines;
};

bool known_control(int32_t c) {
  return c == listctl::line || c == listctl::fragment || c == listctl::open_level || c == listctl::close_level;
}

// Takes a text and a control code in either order, told apart by type and not by id. Items past
// the second are ignored, a missing control means a plain line, and of two items of the same type
// the later one wins.
Status list_add(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Lines* lines = self ? data_of<ListData>(self, context)->lines : nullptr;
  if (!lines || count < 1 || !items) return st::bad_item;
  const AttributeItem* text = nullptr;
  int32_t control = listctl::line;
  for (int32_t i = 0; i < count && i < 2; ++i) {
    if (items[i].type == ty::text) text = &items[i];
    else if (items[i].type == ty::i32) control = items[i].v.i32;
    else return st::bad_item;
  }
  // A null text pointer passes only with length 0, where it stands for an empty text.
  if (!known_control(control) || (text && !text->p.text && text->v.counted.len)) return st::bad_item;
  try {
    // The entry copies the text, so the caller's buffer need not outlive the call.
    lines->entries.emplace_back(control, text ? text->text_view() : std::string_view());
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

Status list_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  // Item 0 is the out item for the new object; it is reset, keeping its id, before the parent's
  // `new` fills it.
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  Lines* lines = collection_make<Lines>(obj->pool);
  if (!lines) {
    // Deletion starts at the object's own class so that the whole chain runs, and the item is then
    // cleared so that the caller is not left with a pointer to a deleted object.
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
  // The lines go before the parent's delete, while the object's data and pool can still be
  // reached.
  collection_drop(self->pool, d->lines);
  d->lines = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

bool is_list(const Object* o) {
  for (const ClassRecord* c = o ? o->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "COLLECTION.LIST") return true;
  return false;
}

const char* const kModules[] = {"HOST    "};
}  // namespace

Status collection_list_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, list_new, Bind::class_method},
      {sel::delete_, list_delete, Bind::instance},
      {sel::add, list_add, Bind::instance},
  };
  return setup_class(request, {"COLLECTION", "LIST", "BASE.OBJECT", kModules, {}, sizeof(ListData)}, kMethods);
}

// Lays the entries out as indented lines. Open level, fragment "a", fragment "b", line "c" gives
// one line, "a b c" behind two blanks.
Status collection_list_lines(Object* list, std::vector<std::string>* out) {
  if (!is_list(list) || !out) return st::bad_item;
  const Lines* lines = data_of<ListData>(list, list->cls)->lines;
  out->clear();
  if (!lines) return 0;
  int32_t depth = 0;
  std::string pending;
  auto finish = [&](std::string_view text) {
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += pending;
    if (!pending.empty() && !text.empty()) line += ' ';
    line += text;
    out->push_back(std::move(line));
    pending.clear();
  };
  for (const Entry& e : lines->entries) {
    switch (e.control) {
      case listctl::fragment:
        if (!pending.empty()) pending += ' ';
        pending += e.text;
        break;
      // A level change does not end pending fragments; they take the depth in force when their
      // line is finished.
      case listctl::open_level: ++depth; break;
      // A close without an open leaves the depth at 0, which keeps the indent from going negative.
      case listctl::close_level: depth = depth > 0 ? depth - 1 : 0; break;
      default: finish(e.text); break;
    }
  }
  // Fragments with no line after them still come out as a last line of their own.
  if (!pending.empty()) finish({});
  return 0;
}
