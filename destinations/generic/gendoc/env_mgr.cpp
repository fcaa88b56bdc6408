// GENDOC.ENV_MGR: the set-up, creation and deletion of the environment
// manager, its attributes, the run end, fonts, colours and the style sheet.
// The bracket operations (`env_start`, `env_end`) and the cache are in
// env_brackets.cpp.
#include "destinations/generic/include/gendoc/env_mgr.h"

#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/gendoc/default_colours.h"
#include "destinations/generic/gendoc/env_mgr_internal.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/classes/attribute_rows.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/anchor.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"

namespace {
// Passed as the page_size of a string manager the environment manager builds for itself; it plays
// no part when an adapter supplies one.
constexpr int64_t kStringManagerSize = 8192;

// ---- new ----
struct NewItems {
  // Fields whose item is absent keep these defaults, so a manager made without a style simply has
  // a null one and mgr_write_styles then does nothing.
  Object* style = nullptr;
  Object* adapter = nullptr;
  Object* fonts = nullptr;
  Object* colours = nullptr;
  int32_t style_flag = 0;
  PageGlobals* globals = nullptr;
};

// Item 0 is the slot that receives the new object, so reading starts at item 1. The caller must
// pass a count of at least 1; with exactly 1 there is nothing to walk and all defaults stand.
NewItems read_new_items(int32_t count, AttributeItem* items) {
  NewItems n;
  gen_each_item(count - 1, items + 1, [&](AttributeItem& it) {
    switch (it.id) {
      case attr::style:
        // An item of another type is ignored and leaves the style null.
        if (it.type == ty::object) n.style = it.v.obj;
        break;
      case attr::adapter: n.adapter = it.v.obj; break;
      case attr::font_table: n.fonts = it.v.obj; break;
      case attr::colour_table: n.colours = it.v.obj; break;
      case attr::style_flag: n.style_flag = gen_item_int(it); break;
      case attr::page_globals: n.globals = static_cast<PageGlobals*>(it.v.ptr); break;
      default: break;
    }
  });
  return n;
}

// Either borrows the adapter's string manager or builds one. Only a built one is also recorded in
// owned_string_manager, which is the pointer mgr_delete frees; a borrowed one stays with the
// adapter.
Status take_string_manager(Object* obj, EnvMgrData* m, Object* adapter) {
  if (adapter) {
    AttributeItem ask = item_obj_out(attr::string_manager);
    Status s = send(adapter, sel::get_attrs, ask);
    if (failed(s)) return s;
    m->string_manager = ask.v.obj;
    return 0;
  }
  AttributeItem size = item_i64(attr::page_size, kStringManagerSize);
  // The string manager is placed in the same pool as the manager object itself.
  AttributeItem pool = item_ptr(attr::pool, obj->pool);
  Status s = host_new_inst("yol", "string_manager", &m->string_manager, &pool, 1, &size);
  m->owned_string_manager = m->string_manager;
  return s;
}

// A scratch environment the manager fills from a style (no `resolve`).
Status make_scratch(Object* obj, EnvMgrData* m, Object** env, AttributeItem** record) {
  // The string manager and page globals are read from the manager here, so both must be set before
  // this runs.
  AttributeItem extra[4] = {item_obj(attr::manager, obj), item_obj(attr::env_string_manager, m->string_manager),
                            item_i32(attr::no_resolve, 1), item_ptr(attr::page_globals, m->globals)};
  AttributeItem pool = item_ptr(attr::pool, obj->pool);
  Status s = envmgr_new_object(obj, "environment", env, &pool, 4, extra);
  *record = *env ? genenv_data(*env)->specified : nullptr;
  return s;
}

// Order matters: the globals and the string manager have to be in place before the two scratch
// environments, which are created with them. The first failure stops the later steps and is
// returned. The globals are stored directly, not through set_globals, so no default font is made
// in this step.
Status build(Object* obj, EnvMgrData* m, const NewItems& n) {
  m->globals = n.globals;
  m->adapter = n.adapter;
  m->style = n.style;
  m->style_flag = n.style_flag;
  m->fonts = n.fonts;
  m->colours = n.colours;
  Status s = take_string_manager(obj, m, n.adapter);
  if (!failed(s)) s = make_scratch(obj, m, &m->base_environment, &m->base_record);
  if (!failed(s)) s = make_scratch(obj, m, &m->override_environment, &m->override_record);
  return s;
}

// The parent creates the object and leaves it in item 0; the manager's own parts are then built on
// top of it.
Status mgr_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  // The values are copied out before the parent call, so build does not depend on what that call
  // leaves in the item array.
  const NewItems n = read_new_items(count, items);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  TraceGuard trace(obj, context, sel::new_);
  Status b = build(obj, envmgr_data(obj), n);
  if (failed(b)) {
    // The guard's scope lasts until the return, which comes after the object has been deleted, so
    // it is cancelled first.
    trace.cancel();
    // A half-built manager is taken down through mgr_delete, so every member freed there must be
    // either null or valid at whatever point build stopped. Item 0 is then cleared so that the
    // caller does not keep a dead pointer.
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return b;
  }
  return s;
}

// ---- delete ----
Status mgr_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  {
    // The inner block ends the trace before the parent's delete runs, because the guard refers to
    // the object being deleted.
    TraceGuard trace(self, context, sel::delete_);
    EnvMgrData* m = envmgr_data(self);
    // Brackets still open are closed first, while the environments and string manager they may use
    // still exist. The guard bounds the loop at kEnvStackDepth + 2 passes, so an env_end that
    // fails to clear current_record cannot hang the deletion.
    for (int32_t guard = 0; m->current_record && guard <= kEnvStackDepth + 1; ++guard)
      send(self, sel::env_end);
    envmgr_empty_cache(m);
    host_delete(m->base_environment);
    host_delete(m->override_environment);
    m->base_environment = m->override_environment = nullptr;
    // The records point into the scratch environments just deleted, so they are cleared along with
    // them.
    m->base_record = m->override_record = nullptr;
    // A string manager given later (attribute 866) belongs to whoever gave it.
    host_delete(m->owned_string_manager);
    m->owned_string_manager = nullptr;
    m->string_manager = nullptr;
  }
  // The parent comes last, since nothing here may touch the object's data once it has run.
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// Drops only the cache; the scratch environments and the string manager stay until mgr_delete.
Status mgr_end_run(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, sel::end_run);
  envmgr_empty_cache(envmgr_data(self));
  return 0;
}

// ---- fonts and colours ----
Status find_or_make(Object* self, Object* table, std::string_view key, const char* cls, AttributeItem* make_items,
                    int32_t make_count, Object** out) {
  *out = nullptr;
  // A manager that was given no font or colour table cannot serve the request at all, since the
  // table is what keeps the object.
  if (!table) return st::bad_item;
  AttributeItem get[2] = {item_text(0, key), item_obj_out(0)};
  Status s = send(table, sel::get, std::span(get, 2));
  // A failed lookup, an item of another type and a null object all count as a miss and lead to a
  // new object being made.
  if (!failed(s) && get[1].type == ty::object && get[1].v.obj) {
    *out = get[1].v.obj;
    return 0;
  }
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  s = envmgr_new_object(self, cls, out, &pool, make_count, make_items);
  if (failed(s)) return s;
  // Adding under the key used for the lookup lets the next request with equal bytes get this same
  // object.
  AttributeItem add[2] = {item_text(0, key), item_obj(0, *out)};
  s = send(table, sel::add, std::span(add, 2));
  if (failed(s)) {
    // Not in the table, it would be owned by no one.
    host_delete(*out);
    *out = nullptr;
  }
  return s;
}

// Item 0 is the list of colours, item 1 a zero-based index into it, and item 2 receives the colour
// object.
Status mgr_get_color(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, sel::get_color);
  if (count < 3 || items[0].type != ty::list || !items[0].p.items) return st::bad_item;
  const int32_t index = gen_item_int(items[1]);
  // Cleared before the lookup, so the early returns below hand back null rather than an old value;
  // the item's id is kept.
  items[2] = item_obj(items[2].id, nullptr);
  // An index outside the list is not an error. With 4 entries, 0 to 3 are looked up, while 4 or -1
  // gives status 0 and a null colour.
  if (index < 0 || index >= items[0].v.counted.len) return 0;
  const AttributeItem& spec = items[0].p.items[index];
  if (!spec.type || !spec.v.ptr) return 0;
  // The key is the 4 bytes at offsets 8 to 11 of the record the entry points to, so entries that
  // agree there share one colour object.
  const std::string_view key(static_cast<const char*>(spec.v.ptr) + 8, 4);
  EnvMgrData* m = envmgr_data(self);
  AttributeItem make[2] = {item_ptr(attr::page_globals, m->globals), spec};
  // The entry was copied into the array, so changing its id leaves the caller's list as it was.
  make[1].id = attr::colour_spec;
  Object* colour = nullptr;
  Status s = find_or_make(self, m->colours, key, "color", make, 2, &colour);
  items[2].v.obj = colour;
  return s;
}

// The key of a font: family, the size record's value and unit, style, weight and stretch.
std::string font_key(const AttributeItem* record) {
  // The key is binary and may hold zero bytes, so it must be handled by length. A 5-byte family
  // with a size gives 5 + 12 + 3 * 4 = 29 bytes; without a size it is 17.
  std::string key;
  const AttributeItem& family = record[envslot::font_family];
  if (family.type == ty::text) key.append(family.text_view());
  const AttributeItem& size = record[envslot::font_size];
  if (size.type && size.v.ptr && (size.type == ty::v64 || size.type == ty::pointer))
    key.append(static_cast<const char*>(size.v.ptr), 12);
  for (int32_t slot : {envslot::font_style, envslot::font_weight, envslot::font_stretch}) {
    // An unset slot adds a zero of the same width, so it yields the same key as a slot set to 0.
    const int32_t v = record[slot].type ? gen_slot_int(record[slot]) : 0;
    key.append(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return key;
}

Status mgr_get_font(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, sel::get_font);
  // Slots are indexed directly below and in font_key, so a list shorter than a full record is
  // refused.
  if (count < 2 || items[0].type != ty::list || !items[0].p.items || items[0].v.counted.len < kEnvSlots)
    return st::bad_item;
  AttributeItem* record = items[0].p.items;
  EnvMgrData* m = envmgr_data(self);
  AttributeItem make[2] = {item_ptr(attr::page_globals, m->globals), gen_record_item(attr::font_record, record)};
  Object* font = nullptr;
  // The key is a temporary that lives until this call ends, which covers both the lookup and the
  // add.
  Status s = find_or_make(self, m->fonts, font_key(record), "font", make, 2, &font);
  items[1] = item_obj(items[1].id, font);
  return s;
}

// ---- write_styles ----
Pool* session_pool(EnvMgrData* m) {
  // Each link of the chain can be null; the global pool is used when no session pool can be
  // reached.
  if (m->session && m->session->host_session && m->session->host_session->pool) return m->session->host_session->pool;
  return host_anchor()->global_pool;
}

// Opens a bracket for one style element, writes its rule and closes the bracket. The bracket is
// sent to the document, but the result is read from this manager's current_record.
Status write_one(Object* self, EnvMgrData* m, Object* document, Object* element) {
  AttributeItem open[2] = {item_i32(attr::raw, 1), item_obj(attr::style, element)};
  Status s = send(document, sel::env_start, std::span(open, 2));
  if (failed(s)) return s;
  AttributeItem* record = m->current_record;
  // An element marked this way is opened and closed without writing a rule.
  const bool skipped = record && gen_slot_int(record[envslot::not_in_sheet]) == 1;
  if (record && !skipped) {
    AttributeItem& name = record[envslot::rule_name];
    // A rule needs a name; when the record has none, it is filled in place from the element,
    // keeping the slot's id if that is not zero.
    if (name.type != ty::text || name.v.counted.len == 0 || !name.p.text) {
      const std::string_view text = envmgr_element_name(self, m, element);
      const int16_t id = name.id ? name.id : attr::rule_name;
      name = item_text(id, text);
    }
    AttributeItem zero = item_i32(0, 0);
    s = send(document, sel::write_style, zero);
  }
  // Sent even when the write failed, so that the bracket never stays open. The write's error takes
  // precedence over one from env_end.
  Status e = send(document, sel::env_end);
  return failed(s) ? s : e;
}

Status mgr_write_styles(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, sel::write_styles);
  EnvMgrData* m = envmgr_data(self);
  Object* document = count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
  if (!m->style || !document) return 0;
  AttributeItem list = item_of(0, 26);
  Status s = send(m->style, sel::object_list, list);
  if (failed(s)) return s;
  auto* elements = static_cast<Object**>(list.p.ptr);
  for (int32_t i = 0; elements && i < list.v.counted.len; ++i)
    if (elements[i]) s = write_one(self, m, document, elements[i]);
  // The style hands the array over to the caller, so it is freed here, once every element has been
  // written; the elements themselves are not deleted.
  if (elements) pool_free(session_pool(m), elements);
  return s;
}

// ---- attributes ----
// New page globals give the document its default font, kept under the empty
// key, and the device's default colours.
Status default_font(Object* self, EnvMgrData* m) {
  AttributeItem make = item_ptr(attr::page_globals, m->globals);
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  Object* font = nullptr;
  Status s = envmgr_new_object(self, "font", &font, &pool, 1, &make);
  if (failed(s)) return s;
  AttributeItem add[2] = {item_text(0, {}), item_obj(0, font)};
  // Without a font table nothing could hold the font, so this counts as a failure and the font is
  // deleted below.
  s = m->fonts ? send(m->fonts, sel::add, std::span(add, 2)) : st::bad_item;
  if (failed(s)) {
    host_delete(font);  // the font table does not hold it
    return s;
  }
  // Reached only once the font is in the table, so a failure above leaves the default colours
  // unmade.
  make_default_colours(self, m->globals);
  return 0;
}

// Setting the page globals loads the default font; a manager without it keeps none.
Status set_globals(Object* self, EnvMgrData& m, AttributeItem& it) {
  // Stored before default_font is called, because that function reads the globals from the
  // manager. A null pointer just clears them and makes no font.
  m.globals = static_cast<PageGlobals*>(it.v.ptr);
  if (!m.globals) return 0;
  const Status s = default_font(self, &m);
  if (failed(s)) m.globals = nullptr;  // the caller keeps no record this manager could use
  return s;
}

// One table drives both reading and setting of attributes. The environment and resolved rows have
// only a read expression; resolved gives an empty item while no bracket is open.
constexpr AttributeRow<EnvMgrData> kRows[] = {
    YOL_ATTR_ROW(page_globals, ty::pointer, it = item_ptr(it.id, d.globals), set_globals),
    YOL_ATTR_OBJ(style, d.style),
    YOL_ATTR_ROW(env_string_manager, ty::object, it = item_obj(it.id, d.string_manager),
                 [](Object*, EnvMgrData& m, AttributeItem& it) -> Status {
                   // Only the pointer in use changes. owned_string_manager keeps the one built at
                   // creation, so mgr_delete still frees that and never this one.
                   m.string_manager = it.v.obj;
                   return 0;
                 }),
    YOL_ATTR_READ(environment, ty::object, item_obj(id, d.current)),
    YOL_ATTR_READ(resolved, ty::list, d.current_record ? gen_record_item(id, d.current_record) : item_of(id, 0)),
    YOL_ATTR_ROW(style_flag, ty::i32, it = item_i32(it.id, d.style_flag),
                 [](Object*, EnvMgrData& m, AttributeItem& it) -> Status {
                   m.style_flag = gen_item_int(it);
                   return 0;
                 }),
};
// Derived from kRows, so the declared attributes and the accessor that serves them cannot drift
// apart.
constexpr auto kDeclared = attribute_declarations(kRows);
constexpr auto& kAttributes = kDeclared.rows;
constexpr Method kMethods[] = {
    {sel::new_, mgr_new, Bind::class_method},
    {sel::delete_, mgr_delete, Bind::instance},
    {sel::env_start, envmgr_env_start, Bind::instance},
    {sel::env_end, envmgr_env_end, Bind::instance},
    {sel::write_styles, mgr_write_styles, Bind::instance},
    {sel::get_color, mgr_get_color, Bind::instance},
    {sel::get_font, mgr_get_font, Bind::instance},
    {sel::end_run, mgr_end_run, Bind::instance},
};
constexpr auto kTable = with_accessors(kMethods, kAttributes, row_accessor<EnvMgrData, kRows, envmgr_data>);
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

void envmgr_set_table_start(Object* manager, bool on) {
  if (!manager) return;
  EnvMgrData* m = envmgr_data(manager);
  m->table_start = on ? 1 : 0;
  // The flag is mirrored into the page globals, when there are any, so that code holding only
  // those sees the same value.
  if (m->globals) m->globals->table_start = m->table_start;
}

bool envmgr_table_start(Object* manager) { return manager && envmgr_data(manager)->table_start != 0; }

Status envmgr_new_object(Object* self, const char* cls, Object** out, const AttributeItem* placement, int32_t count,
                         const AttributeItem* items) {
  // The package comes from the object's own class, so helper classes such as "font" or
  // "environment" are looked up in the package the manager belongs to.
  const ClassLayout* layout = self->cls->layout;
  return host_new_inst(layout->package, cls, out, placement, count, items);
}

Status envmgr(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "ENV_MGR", "YOL.YOL", kModules, kAttributes, static_cast<int32_t>(sizeof(EnvMgrData)),
                      1},
                     kTable);
}
