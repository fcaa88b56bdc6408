// How every graph element writes itself into a graph description: see stgelem.h.
#include "destinations/statgraph/stgelem.h"

#include <string>
#include <vector>

#include "destinations/statgraph/stglist.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"
#include "yol/include/template_element.h"

namespace {
constexpr std::string_view kTrue = "true";
constexpr std::string_view kFalse = "false";
// Per-item status of export_interface for an attribute that is not there.
constexpr Status kNotPresent = 0x8030;
}  // namespace

// Copies the first five items into the call, so later changes to the caller's array do not reach
// it. On false the call is left untouched.
bool stg_script_call(int32_t count, const AttributeItem* items, ScriptCall* call) {
  if (count < kScriptItems || !items) return false;
  for (int32_t i = 0; i < kScriptItems; ++i) call->items[static_cast<size_t>(i)] = items[i];
  // A sixth item comes only from a class calling its parent; one that is not an object counts as
  // absent.
  call->attributes = count > kScriptItems && items[kScriptItems].type == ty::object ? items[kScriptItems].v.obj
                                                                                      : nullptr;
  return true;
}

Status stg_new_attributes(Pool* pool, Object** out) {
  AttributeItem placement = item_ptr(attr::pool, pool);
  return host_new_inst("collection", "AssociativeArray", out, &placement);
}

Status stg_add_attribute(Object* attributes, std::string_view name, std::string_view value) {
  return send(attributes, sel::add, item_text(attr::positional, name), item_text(attr::positional, value));
}

// Results are found by position in the request: item 0 holds the tables, item 1 the flag area,
// then the texts, then the extras. With three texts and two extras, the texts are items 2 to 4 and
// the extras items 5 and 6. Adding a fixed item in front means changing each "2 +" below.
Status stg_add_text_attributes(Object* element, const ScriptCall& call, Object* attributes,
                               std::span<const TextAttribute> texts, std::span<const FlagAttribute> flags,
                               std::span<AttributeItem> extra) {
  uint8_t area[kFlagAreaSize] = {};
  std::vector<AttributeItem> items;
  items.reserve(2 + texts.size() + extra.size());
  AttributeItem tables = call.tables();
  // The tables item is a copy, so giving it the positional id leaves the call's own item as it was
  // received.
  tables.id = attr::positional;
  items.push_back(tables);
  items.push_back(item_ptr(attr::positional, area));
  for (const TextAttribute& t : texts) items.push_back(item_of(t.id, ty::handle));
  items.insert(items.end(), extra.begin(), extra.end());
  Status s = send(element, sel::export_interface, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  // The extras go back to the caller before any text is added, so they are filled even when a
  // later addition fails.
  for (size_t i = 0; i < extra.size(); ++i) extra[i] = items[2 + texts.size() + i];
  for (size_t i = 0; i < texts.size(); ++i) {
    const AttributeItem& it = items[2 + i];
    if (it.status == kNotPresent || it.status != 0 || !it.v.ptr) continue;
    // A number the export gives as text is padded with blanks.
    std::string text = stg_text(call.strings(), static_cast<StringHandle>(it.v.ptr));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (failed(s = stg_add_attribute(attributes, texts[i].xml, text))) return s;
  }
  // Two bit areas work together: set_mask tells whether the element set a flag at all, the
  // exported area tells its value. A flag missing from the mask is left out rather than written as
  // "false", so an unset flag stays distinct from one switched off.
  const uint8_t* set = template_data(element)->set_mask;
  for (const FlagAttribute& f : flags) {
    if (!flag_bit(set, f.bit)) continue;
    if (failed(s = stg_add_attribute(attributes, f.xml, flag_bit(area, f.bit) ? kTrue : kFalse))) return s;
  }
  return 0;
}

// Only start and complete pass the attribute collection on; for name_only and finish the argument
// is ignored and may be null.
Status stg_event(const ScriptCall& call, std::string_view element, StgEvent kind, Object* attributes) {
  const AttributeItem name = item_text(attr::positional, element);
  switch (kind) {
    case StgEvent::start:
      return send(call.document(), sel::event_out, name, item_obj(attr::event_dynamic_values, attributes));
    case StgEvent::complete:
      return send(call.document(), sel::event_out, name, item_obj(attr::event_dynamic_values, attributes),
                  item_i32(attr::empty, 1));
    case StgEvent::name_only: return send(call.document(), sel::event_out, name);
    case StgEvent::finish: break;
  }
  return send(call.document(), sel::event_out, name, item_i32(attr::finish, 1));
}

// Stops at the first child that fails and answers its status. Entries that hold no object are
// skipped, and an empty list is a success.
Status stg_write_children(const ScriptCall& call, Object* list) {
  const int32_t n = stg_count(list);
  Status s = 0;
  for (int32_t i = 1; !failed(s) && i <= n; ++i) {
    AttributeItem child = item_obj_out(attr::node_value);
    s = send(list, sel::get, item_i32(attr::position, i), child);
    if (failed(s)) break;
    if (child.type != ty::object || !child.v.obj) continue;
    // Each child gets a fresh copy, because script_out takes a writable span and a change made by
    // one child would otherwise reach its siblings.
    std::array<AttributeItem, kScriptItems> items = call.items;
    s = send(child.v.obj, sel::script_out, std::span<AttributeItem>(items));
  }
  return s;
}

Status stg_parent_script(Object* element, ClassRecord* context, const ScriptCall& call, Object* attributes) {
  // Items 3 and 4 change places here: the parent finds the style context in 3 and the dictionary
  // in 4. The call itself keeps the element's order, so children written later still get the
  // dictionary in 3.
  AttributeItem items[kScriptItems + 1] = {call.items[0], call.items[1], call.items[2],
                                           call.items[4], call.items[3], item_obj(attr::positional, attributes)};
  return send_to(element, context->parent, sel::script_out, std::span<AttributeItem>(items));
}

Status stg_script_element(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, StgWriter write,
                          const void* extra) {
  TraceGuard trace(self, context, sel::script_out);
  ScriptCall call;
  if (!stg_script_call(count, items, &call)) return stg_reported(st::too_few_items);
  // The checks up to here return directly because no collection exists yet; once it is made, each
  // path must reach the host_delete below.
  Object* attributes = nullptr;
  Status s = stg_new_attributes(self->pool, &attributes);
  if (failed(s)) return stg_reported(s);
  // The parent runs first, so its attributes are already in the collection when write adds its
  // own, and a name added again by write replaces the parent's value. If the parent fails, write
  // is not called.
  s = stg_parent_script(self, context, call, attributes);
  if (!failed(s)) s = write(self, context, call, attributes, extra);
  const Status deleted = host_delete(attributes);
  // A failure of the parent or of write takes precedence; the status of the deletion is answered
  // only when both succeeded.
  return failed(s) ? stg_reported(s) : deleted;
}

// The length that came with the text decides how much is copied; a null pointer or a length of
// zero or less gives the empty string.
std::string stg_text(Object* strings, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

// The format pads on the right to 32 characters, so 0.5 arrives as "0.5" and 29 blanks and leaves
// as "0.5". A failed conversion gives the empty string.
std::string stg_number_text(Object* strings, double value) {
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(yolv::yolsfmt(strings, "%-32g", 5, &text, &length, value)) || !text || length <= 0) return {};
  std::string out(text, static_cast<size_t>(length));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

Status stg_reported(Status s) {
  // st::reported stands for a failure that has been logged already, so it passes through without a
  // second message.
  if (failed(s) && s != st::reported) xprrlog(0, s);
  return s;
}
