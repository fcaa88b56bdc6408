// The path objects of YOL.DOC_MANAGER: every document path of the session is
// built from the manager's pool and its nodes go back to the manager's free
// list, from which the next paths take them first. Each path handed out counts
// as one use of the manager until it is given back (free_path, or remove_path
// of its last element). Two tasks on threads of their own may use the
// session's manager at once (a copy from one document into another while
// another task copies the other way), so the pool and the free list are taken
// under one lock.
#include <cstdint>
#include <mutex>

#include "destinations/document/manager/manager_internal.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"

namespace {
// Recursive: releasing an unused manager may give paths back on the same thread.
std::recursive_mutex& path_lock() {
  static std::recursive_mutex lock;
  return lock;
}

bool is_path_item(const AttributeItem* it) { return it && (it->type == ty::pointer || it->type == ty::v64); }

// Item 0 of every path method: the path, as a pointer item or the 64-bit
// value type callers of other modules hand paths in.
OutputPathNode* path_item(Items in) {
  AttributeItem* it = in.at(0);
  return is_path_item(it) ? static_cast<OutputPathNode*>(it->v.ptr) : nullptr;
}

void answer_path(AttributeItem* items, OutputPathNode* path) { answer_ptr(items[0], path); }

// The flags of attribute 105 among the items from `first` on; 0 when absent.
bool flags_from(Items in, int32_t first, uint32_t* flags) {
  for (int32_t i = first; i < in.size(); ++i)
    if (in[i].id == attr::flags) {
      *flags = static_cast<uint32_t>(item_int(in[i]));
      return true;
    }
  *flags = 0;
  return false;
}

// A path that came into being or went away changes the manager's users.
void count_path(ManagerData* d, const OutputPathNode* before, const OutputPathNode* after) {
  if (!before && after) ++d->paths_out;
  if (before && !after && d->paths_out > 0) --d->paths_out;
}

// Appends every element of `from` (from its first node) to *last.
Status append_elements(ManagerData* d, const OutputPathNode* from, OutputPathNode** last) {
  for (const OutputPathNode* n = from ? from->root : nullptr; n; n = n->child) {
    Status s = yolv::docaddp(d->pool, n->name_length ? output_path_name(n) : nullptr, n->name_length, n->sequence,
                             n->flags, last, &d->free_list);
    if (failed(s)) return s;
  }
  return 0;
}
}  // namespace

Status man_add_path(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const std::lock_guard<std::recursive_mutex> hold(path_lock());
  Items in(count, items);
  if (in.empty()) return st::bad_item;
  ManagerData* d = manager_data(self, context);
  OutputPathNode* const given = path_item(in);
  OutputPathNode* last = given;
  const std::string_view name = in.text(attr::name);
  const bool named = in.has(attr::name);
  Status s = yolv::docaddp(d->pool, named ? name.data() : nullptr, size32(name.size()),
                           in.i32(attr::number, 0), static_cast<uint32_t>(in.i32(attr::flags, 0)), &last,
                           &d->free_list);
  answer_path(items, last);
  count_path(d, given, last);
  return s;
}

Status man_remove_path(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const std::lock_guard<std::recursive_mutex> hold(path_lock());
  Items in(count, items);
  if (in.empty()) return st::bad_item;
  ManagerData* d = manager_data(self, context);
  OutputPathNode* const given = path_item(in);
  OutputPathNode* last = given;
  Status s = yolv::docremp(&last, &d->free_list);
  answer_path(items, last);
  count_path(d, given, last);
  if (!failed(s) && !last) return release_if_unused(self, context);
  return s;
}

// parse_path: the text's levels are appended to the given path, or make a new one.
Status man_parse_path(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const std::lock_guard<std::recursive_mutex> hold(path_lock());
  Items in(count, items);
  if (in.size() < 2 || in[1].type != ty::text) return st::bad_item;
  ManagerData* d = manager_data(self, context);
  OutputPathNode* const given = path_item(in);
  uint32_t flags = 0;
  flags_from(in, 2, &flags);
  const std::string_view text = in[1].text_view();
  OutputPathNode* parsed = nullptr;
  Status s = yolv::docparp(d->pool, text.data(), size32(text.size()), flags, &parsed, &d->free_list);
  OutputPathNode* last = given;
  if (!given) {
    last = parsed;
  } else if (parsed) {
    Status a = append_elements(d, parsed, &last);
    yolv::docfrep(parsed, &d->free_list);
    if (!failed(s)) s = a;
  }
  answer_path(items, last);
  count_path(d, given, last);
  return s;
}

Status man_free_path(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const std::lock_guard<std::recursive_mutex> hold(path_lock());
  Items in(count, items);
  if (in.empty()) return st::bad_item;
  ManagerData* d = manager_data(self, context);
  OutputPathNode* path = path_item(in);
  if (!path) return 0;
  yolv::docfrep(path, &d->free_list);
  count_path(d, path, nullptr);
  return release_if_unused(self, context);
}

Status man_dup_path(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const std::lock_guard<std::recursive_mutex> hold(path_lock());
  Items in(count, items);
  if (in.size() < 2 || !is_path_item(in.at(1))) return st::bad_item;
  ManagerData* d = manager_data(self, context);
  OutputPathNode* copy = nullptr;
  Status s = yolv::docdupp(d->pool, static_cast<OutputPathNode*>(in[1].v.ptr), &copy, &d->free_list);
  if (failed(s)) {
    if (copy) yolv::docfrep(copy, &d->free_list);
    return s;
  }
  uint32_t flags = 0;
  if (flags_from(in, 2, &flags))
    for (OutputPathNode* n = copy ? copy->root : nullptr; n; n = n->child) n->flags = flags;
  answer_path(items, copy);
  count_path(d, nullptr, copy);
  return s;
}
