// TEMPLATE.TABLE: a table template with its six name lists. The reader takes
// the lists' raw entries from the table section and resolves each entry once:
// by name among the table's attached objects, or by reference through the
// template-store path manager. Column entries also take what the table needs
// of their column: its expression, its label and its kind.
#include "yol/include/template_table.h"

#include <cstdint>
#include <string>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "yol/core/setups.h"
#include "yol/include/string_services.h"
#include "yol/templates/template_interface.h"
#include "yol/templates/template_kinds.h"

namespace {
// The declarations record of a table restored for editing.
constexpr int32_t kEditDeclarationsSize = 176;
constexpr int32_t kMaxLabel = 32;
constexpr int32_t kLabelNameMode = 4;
constexpr int16_t kLabel = 268;
constexpr int16_t kColumnFlag = 26;     // column kind 1
constexpr int16_t kComputedFlag = 51;   // column kind 2
constexpr int32_t kWrongClassMessage = 45;
// Smallest stored entry: has-second-text, by-reference and the name index.
constexpr int32_t kMinEntryBytes = 6;

// The first raw entry of a list (the one after the last), or null.
RawNameEntry* first_raw(const TableNameList& list) { return list.raw_last ? list.raw_last->next : nullptr; }

void append_raw(TableNameList& list, RawNameEntry* entry) {
  entry->next = list.raw_last ? list.raw_last->next : entry;
  if (list.raw_last) list.raw_last->next = entry;
  list.raw_last = entry;
  ++list.raw_count;
}

// A stored flag: 0 or 1, anything else is damage.
Status read_switch(TaggedCursor& cursor, int32_t* value) {
  int16_t v = 0;
  if (Status s = cursor.read_i16(&v); s != 0) return s;
  if (v != 0 && v != 1) return st::stream_unreadable;
  *value = v;
  return 0;
}

Status read_handle(const KindRestore& r, StringHandle* handle) {
  int16_t index = 0;
  if (Status s = r.cursor->read_i16(&index); s != 0) return s;
  return yolrstr(r.table, handle, index);
}

Status read_raw_entry(Pool* pool, const KindRestore& r, TableNameList& list) {
  int32_t has_second = 0, by_reference = 0;
  StringHandle name = nullptr, second = nullptr;
  Status s = read_switch(*r.cursor, &has_second);
  if (s == 0) s = read_switch(*r.cursor, &by_reference);
  if (s == 0) s = read_handle(r, &name);
  if (s == 0 && has_second) s = read_handle(r, &second);
  if (failed(s)) return s;
  auto* entry = static_cast<RawNameEntry*>(pool_alloc(pool, sizeof(RawNameEntry)));
  if (!entry) return st::out_of_memory;
  entry->name = name;
  entry->second = second;
  entry->by_reference = by_reference;
  append_raw(list, entry);
  return 0;
}

std::string text_of(Object* manager, StringHandle handle) { return yolgstr_copy(manager, handle); }

// Restores an element named by reference along the template path. A failure is
// logged and leaves no element; an element of another class than the list
// expects is refused with message 45.
Object* restore_by_reference(const KindRestore& r, const NameListKind& kind, StringHandle name) {
  AttributeItem items[4] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, r.table->owner), item_obj(attr::positional, r.cache),
                            item_obj_out(attr::positional)};
  items[0].v.ptr = name;
  Status s = send(r.path_manager, sel::restore, items);
  if (failed(s)) {
    xprrlog(0, s);
    return nullptr;
  }
  Object* element = items[3].v.obj;
  if (!element) return nullptr;
  const std::string& cls = element->cls->layout->class_name;
  if (!kind.expected_class || cls != kind.expected_class) {
    xpmlog(580, kWrongClassMessage, {text_of(r.table->owner, name)});
    return nullptr;
  }
  return element;
}

Object* attached(Object* self, StringHandle name) {
  const ElementEntry* entry = template_find_object(template_data(self), name);
  return entry ? entry->inline_area.reference.object : nullptr;
}

// What a column element tells the table: expression, label, kind and, for a
// column by reference, its name. Then the label is made a name, or the column
// without one takes its name as label unless its kind is 1.
Status resolve_column(Object* self, NameListRecord& rec) {
  StringHandle column_name = nullptr;
  if (rec.element) {
    uint8_t flags[kFlagAreaSize] = {};
    AttributeItem items[5] = {item_of(attr::positional, kObjectArrayType), item_ptr(attr::positional, flags), item_of(kLabel, ty::handle),
                              item_of(attr::name, ty::handle), item_of(attr::expression, ty::pointer)};
    Status s = send(rec.element, sel::export_interface, std::span(items, 5));
    if (failed(s)) return s;
    if (items[4].status == 0) rec.expression = static_cast<ExprNode*>(items[4].v.ptr);
    rec.column_kind = flag_bit(flags, kColumnFlag)     ? colkind::column
                      : flag_bit(flags, kComputedFlag) ? colkind::computed
                                                       : colkind::none;
    if (items[2].status == 0) rec.label = static_cast<StringHandle>(items[2].v.ptr);
    if (items[3].status == 0) column_name = static_cast<StringHandle>(items[3].v.ptr);
    if (rec.by_reference && column_name) rec.name = column_name;
  }
  if (rec.label) {
    NameNode* registry = nullptr;  // not registered: the label is only made a valid name
    return yoluniq(template_data(self)->string_manager, template_pool(self), &registry, &rec.label, kMaxLabel,
                   kLabelNameMode, uniqueness::no_register);
  }
  if (rec.column_kind != colkind::column) rec.label = column_name ? column_name : rec.name;
  return 0;
}

// Builds one record per raw entry, in list order, and hands the list to the
// table as its attribute. Without memory for the records the list has none.
Status build_records(Object* self, const KindRestore& r, int32_t which) {
  TableNameList& list = table_data(self)->lists[which];
  const NameListKind& kind = kTableNameLists[which];
  list.records = static_cast<NameListRecord*>(
      pool_alloc(template_pool(self), static_cast<int64_t>(list.raw_count) * sizeof(NameListRecord)));
  int16_t built = 0;
  RawNameEntry* raw = first_raw(list);
  for (; list.records && built < list.raw_count; ++built, raw = raw->next) {
    NameListRecord& rec = list.records[built];
    rec.name = raw->name;
    rec.second = raw->second;
    rec.by_reference = static_cast<uint8_t>(raw->by_reference);
    rec.element = raw->by_reference ? restore_by_reference(r, kind, raw->name) : attached(self, raw->name);
    if (which == kColumnList)
      if (Status s = resolve_column(self, rec); failed(s)) return s;
  }
  list.record_count = built;
  return kind_set_attrs(self, {item_ptr(static_cast<int16_t>(-kind.attribute), &list)});
}

// One list tag: its raw entries, then, the first time only, its records.
Status read_list(Object* self, const KindRestore& r, int32_t which) {
  TableNameList& list = table_data(self)->lists[which];
  int16_t count = 0;
  if (Status s = r.cursor->read_i16(&count); s != 0) return s;
  if (count == 0) return 0;
  if (count < 0 || count > r.cursor->remaining() / kMinEntryBytes || list.raw_count + count > INT16_MAX)
    return st::stream_unreadable;
  Pool* pool = template_pool(self);
  for (int16_t i = 0; i < count; ++i)
    if (Status s = read_raw_entry(pool, r, list); failed(s)) return s;
  return list.record_count > 0 ? 0 : build_records(self, r, which);
}

int32_t list_of_tag(int16_t tag) {
  for (int32_t i = 0; i < kTableNameListCount; ++i)
    if (kTableNameLists[i].tag == tag) return i;
  return -1;
}

Status table_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return kind_new(self, context, count, items, [](Object* table, Status) {
    Status s = kind_set_view(table, "TABLE_VIEW");
    if (!failed(s)) kind_switch_on(table, {6, 17, 21});
    return s;
  });
}

Status table_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                     Callable*) {
  return kind_restore(self, context, count, items, kEditDeclarationsSize,
                      [self](int16_t tag, const KindRestore& r) -> Status {
                        const int32_t which = list_of_tag(tag);
                        return which < 0 ? st::stream_unreadable : read_list(self, r, which);
                      });
}

constexpr KindFlag kFlags[] = {
    {582, 18}, {583, 17}, {584, 46}, {256, 3},  {255, 4},  {249, 6},  {585, 21}, {573, 15}, {254, 22},
    {587, 25}, {588, 44}, {589, 52}, {590, 20}, {591, 23}, {592, 58}, {593, 27}, {594, 19}, {2241, 64},
};
constexpr auto kAttributes = kind_flag_declarations(kFlags);

}  // namespace

Status yolttab(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, table_new, Bind::class_method},
      {sel::restore_yourself, table_restore, Bind::instance},
      {sel::parse, nullptr, Bind::declared, 1},
      {sel::semantics, nullptr, Bind::declared, 1},
      {sel::is_link, nullptr, Bind::declared, 1},
      {sel::init_var, nullptr, Bind::declared, 1},
      {sel::query, nullptr, Bind::declared, 1},
      {sel::source, nullptr, Bind::declared, 1},
      {sel::persist_yourself, nullptr, Bind::declared, 1},
      // export_interface forwards to the parent's routine
  };
  return setup_class(request,
      {"TEMPLATE", "TABLE", "TEMPLATE.TEMPLATE", kTemplateKindModules, kAttributes, sizeof(TableData), 1}, kMethods);
}
