// yoltyl: the style names of every template store of the session's libraries.
#include "yol/styles/style_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/collections/collection_set.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "yol/stores/os_manager.h"

namespace {
constexpr char kStylesFolder[] = "\\Styles";
constexpr char kStoreMemberType[] = "ITEMSTOR";

std::string trimmed(const char* field, size_t size) {
  std::string s(field, size);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A template store carries the marker as its information block; a store
// without one is a template store when its member "_storetype_" says so.
bool is_template_store(IsHandle store, const OpenRecord& record) {
  if (record.info && record.info_length > 0)
    return record.info_length >= 4 && std::memcmp(record.info, kTemplateStoreMarker, 4) == 0;
  OpenRecord member{};
  IsHandle m = 0;
  if (failed(xysopen(store, &m, kStoreTypeMember, sizeof kStoreTypeMember - 1, nullptr, is_kind::member,
                     is_access::read | is_access::whole, &member)))
    return false;
  int32_t value = 0;
  const bool marked = member.length >= 4 && !failed(xysread(m, "i", &value)) && value == kTemplateStoreType;
  xysclos(m, 0);
  return marked;
}

// The entries of the store's styles folder into the set. *opened: the status
// of opening the folder (a store without one has nothing to give: 0).
Status gather_styles(IsHandle store, Object* set, Status* opened) {
  IsHandle folder = 0;
  Status s = xysopen(store, &folder, kStylesFolder, sizeof kStylesFolder - 1, nullptr, is_kind::directory,
                     is_access::read, nullptr);
  *opened = status_is(s, is_st::not_found) ? 0 : s;
  if (failed(s)) return 0;
  DirectoryRecord record;
  Status added = 0;
  while (!failed(added) && itemstore_next_entry(folder, &record) == 0) {
    if (record.name_length == 0) continue;
    AttributeItem name =
        item_text(attr::positional, std::string_view(record.name, std::min<size_t>(record.name_length, sizeof record.name)));
    added = send(set, sel::add, name);
  }
  xysclos(folder, 0);
  return added;
}

// One item store of a library. *opened: the status of the last open.
Status look_into(const std::string& path, Object* set, Status* opened) {
  OpenRecord record{};
  IsHandle store = 0;
  *opened = xysopen(0, &store, path.data(), size32(path.size()), nullptr, is_kind::store, is_access::read,
                    &record);
  if (failed(*opened)) return 0;
  Status s = is_template_store(store, record) ? gather_styles(store, set, opened) : 0;
  xysclos(store, 0);
  return s;
}

// Every item store of every library. *opened: the status of the last open.
Status walk_libraries(Object* set, Status* opened) {
  LibraryInfo library{};
  std::memset(library.name, ' ', sizeof library.name);
  while (xhlnxt2(&library) == 0) {
    const std::string name = trimmed(library.name, sizeof library.name);
    std::vector<std::string> members;
    if (xdname2(name, kStoreMemberType, &members) != 0) continue;
    for (const std::string& member : members)
      if (Status s = look_into(name + "." + member, set, opened); failed(s)) return s;
  }
  return 0;
}

Status attribute(Object* object, AttributeItem* item) { return send(object, sel::get_attrs, *item); }

// A zero-terminated copy of a text from the pool; null when out of memory.
const char* copy_of(Pool* pool, std::string_view text) {
  auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(text.size()) + 1));
  if (copy) std::memcpy(copy, text.data(), text.size());
  return copy;
}

// The set's elements, in the iterator's order, into the array.
Status copy_names(Object* set, Pool* pool, StyleName* names, int32_t count) {
  AttributeItem made = item_obj_out(attr::positional);
  Status s = send(set, sel::new_iter, made);
  if (failed(s)) return s;
  Object* iterator = made.v.obj;
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    AttributeItem at_end = item_of(attr::at_end, ty::i32);
    AttributeItem current = item_of(attr::current, ty::text);
    if (failed(s = attribute(iterator, &at_end)) || at_end.v.i32 != 0) break;
    if (failed(s = attribute(iterator, &current))) break;
    const std::string_view text = current.text_view().substr(0, INT16_MAX);
    names[i] = {static_cast<int16_t>(text.size()), copy_of(pool, text)};
    if (!names[i].name) s = st::out_of_memory;
    if (!failed(s)) s = send(iterator, sel::next);
  }
  host_delete(iterator);
  return status_is(s, st::iter_end) ? 0 : s;
}

// The array of the set's names from the pool.
Status result_of(Object* set, Pool* pool, StyleName** names, int32_t* count) {
  AttributeItem total = item_of(attr::element_count, ty::i32);
  Status s = attribute(set, &total);
  if (failed(s) || total.v.i32 <= 0) return s;
  auto* array = static_cast<StyleName*>(pool_alloc(pool, int64_t{total.v.i32} * sizeof(StyleName)));
  if (!array) return st::out_of_memory;
  s = copy_names(set, pool, array, total.v.i32);
  if (failed(s)) return s;
  *names = array;
  *count = total.v.i32;
  return 0;
}
}  // namespace

Status yoltyl(TaskContext* context, StyleName** names, int32_t* count) {
  if (!names || !count) return st::bad_item;
  *names = nullptr;
  *count = 0;
  if (!context) context = host_current_context();
  if (!context) return st::bad_item;
  Object* set = nullptr;
  AttributeItem placement = item_ptr(attr::task_context, context);
  const AttributeItem options[] = {item_i32(attr::collection_flags, 0)};
  Status s = host_new_inst("Collection", "Set", &set, &placement, 1, options);
  if (failed(s)) return s;
  Status opened = 0;
  s = walk_libraries(set, &opened);
  if (!failed(s)) s = result_of(set, context->pool, names, count);
  host_delete(set);
  return failed(s) ? s : opened;
}
