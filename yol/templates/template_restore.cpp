// `restore` of TEMPLATE.TEMPLATE: reads one stored element from its directory
// in a template store. The directory holds "_def_", the element's tagged
// stream, and "_strings_", the strings its indexes name; the element's own
// class reads the stream (`restore_yourself`), so every class level reads its
// own section.
#include <cstdint>

#include "host/stores/itemstore.h"
#include "host/core/ids.h"
#include "yol/include/string_tables.h"
#include "yol/templates/template_internal.h"

namespace {
constexpr char kDefinition[] = "_def_";
constexpr char kStrings[] = "_strings_";

Object* object_item(int32_t count, const AttributeItem* items, int32_t i) {
  return i < count ? items[i].v.obj : nullptr;
}

Status open_strings(Object* manager, IsHandle directory, StringTable** table) {
  AttributeItem items[4] = {item_ptr(attr::positional, nullptr), item_stream(attr::positional, directory), item_text(attr::positional, kStrings),
                            item_i32(attr::positional, tblmode::read)};
  Status s = send(manager, sel::string_table, items);
  *table = static_cast<StringTable*>(items[0].v.ptr);
  if (!failed(s) && !*table) s = st::stream_unreadable;
  return s;
}

void release_strings(Object* manager, StringTable* table) {
  AttributeItem release = item_ptr(attr::positional, table);
  send(manager, sel::del_string_table, release);
}

// Opens "_def_" whole and sends the element its own reader.
Status read_definition(Object* self, IsHandle directory, StringTable* table, Object* path_manager,
                       const AttributeItem& cache) {
  OpenRecord record{};
  record.memory_hook = reinterpret_cast<uintptr_t>(template_pool(self));
  IsHandle member = 0;
  Status s = xysopen(directory, &member, kDefinition, static_cast<int32_t>(sizeof kDefinition - 1), nullptr,
                     is_kind::member, is_access::read | is_access::whole, &record);
  if (failed(s)) return s;
  TaggedCursor cursor(record.buffer, record.length);
  AttributeItem items[4] = {item_ptr(attr::positional, &cursor), item_ptr(attr::positional, table), item_obj(attr::positional, path_manager),
                            item_obj(cache.id, cache.v.obj)};
  s = send(self, sel::restore_yourself, items);
  xysclos(member, 1);
  return s;
}
}  // namespace

Status template_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  TemplateData* d = template_data(self);
  if (count < 1) return template_read_failure(st::bad_item);
  if (!d->string_manager) d->string_manager = object_item(count, items, 1);
  if (!d->string_manager) return template_read_failure(st::no_task_block);
  const IsHandle directory = stream_of(items[0]);
  const AttributeItem cache = count > 3 ? items[3] : item_obj(attr::positional, nullptr);
  StringTable* table = nullptr;
  Status s = open_strings(d->string_manager, directory, &table);
  if (!failed(s)) {
    s = read_definition(self, directory, table, object_item(count, items, 2), cache);
    release_strings(d->string_manager, table);
  }
  return failed(s) ? template_read_failure(s) : s;
}
