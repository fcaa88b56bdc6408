// TEMPLATE.STGENTRY: a text entry of a title, a footnote or a legend: a
// plain string, a value, symbols, a label, a term of an equation, a
// concatenation or a repetition of entries. An entry writes its own events
// and then its children's, which share its attribute collection: the
// enclosing entry's attributes are in force when its first child writes, and
// each child empties the shared collection after its own events.
//
// Stored after the template part: 3366, the children, 614.
#include <iterator>
#include <string>
#include <string_view>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgoption.h"
#include "destinations/statgraph/stgstore.h"
#include "destinations/statgraph/stgvalue.h"
#include "host/classes/methods.h"

namespace {
// How an entry kind is written: its element, its first event, and whether
// an end follows its children.
enum class First { none, start, name_only, complete };
struct EntryKind {
  std::string_view element;
  First first;
  bool end;
};
// Indexed by the entry's kind, so a row's position is its meaning: kind 8 is StatTitle. The kind 1
// row has no element and sends no event; such an entry adds its attributes and lets its children
// write.
constexpr EntryKind kKinds[] = {
    {"StatConcatEntry", First::start, true},   {"", First::none, false},
    {"StatFootnote", First::start, true},      {"StatEntryLabel", First::start, false},
    {"StatRepeatEntry", First::name_only, true}, {"StatEntryString", First::complete, false},
    {"StatEntrySymbols", First::start, false}, {"StatETerm", First::complete, false},
    {"StatTitle", First::start, true},         {"StatEntryValues", First::start, false},
};
// Must match the rows above: 4 StatRepeatEntry, 5 StatEntryString, 7 StatETerm.
constexpr int32_t kRepeat = 4, kString = 5, kTerm = 7;

constexpr OptionAttribute kFonts[] = {
    {attr::font, Conv::style, "font"},
    {attr::fontfamily, Conv::style, "fontfamily"},
    {attr::fontsize, Conv::style, "fontsize"},
    {attr::fontstyle, Conv::style, "fontstyle"},
    {attr::fontweight, Conv::style, "fontweight"},
    {attr::format, Conv::text, "format"},
};

// A literal text: unquoted and, when not empty, cleaned.
Status literal_text(const ValueContext& c, int32_t mode, std::string_view stored, std::string* out) {
  *out = stg_unquote(stored);
  return stg_clean_string(c.document, mode, out);
}

// "textvalue" or "textvaluevar" from attribute 3424.
Status add_text_value(const ValueContext& c, int32_t kind, int32_t mode, const AttributeItem& value, Object* attributes) {
  if (value.status != 0 || !value.v.ptr) {
    // Without a value, string and term entries still carry an empty textvalue; the other kinds get
    // no attribute.
    return kind == kString || kind == kTerm ? stg_add_attribute(attributes, "textvalue", "") : 0;
  }
  const auto handle = static_cast<StringHandle>(value.v.ptr);
  const std::string stored = stg_text(c.strings, handle);
  std::string text;
  // A term gets a default entry in place of a lookup, so its text is not matched against names in
  // the dictionary.
  const DictionaryEntry e = kind == kTerm ? DictionaryEntry{} : stg_lookup(c.dictionary, c.strings, handle);
  Status s = 0;
  // Four ways on: a text the dictionary does not know is a literal, unquoted and cleaned; a known
  // name without a match adds nothing; a column goes out by name as textvaluevar; what is left is
  // replaced by its value, which is cleaned but not unquoted.
  if (!e.known) {
    s = literal_text(c, mode, stored, &text);
  } else if (!e.matched) {
    return 0;
  } else if (e.column) {
    return stg_add_attribute(attributes, "textvaluevar", stored);
  } else {
    text = e.value;
    s = stg_clean_string(c.document, mode, &text);
  }
  return failed(s) ? s : stg_add_attribute(attributes, "textvalue", text);
}

Status send_first(const ScriptCall& call, const EntryKind& k, Object* attributes) {
  switch (k.first) {
    case First::start: return stg_event(call, k.element, StgEvent::start, attributes);
    case First::complete: return stg_event(call, k.element, StgEvent::complete, attributes);
    // This event carries no attributes, so those gathered for a repetition stay in the collection
    // and are still there when its first child writes.
    case First::name_only: return stg_event(call, k.element, StgEvent::name_only, nullptr);
    case First::none: break;
  }
  return 0;
}

// Each child gets this entry's collection (as a derived attribute, never
// stored) for the time it writes.
Status write_children(const ScriptCall& call, Object* list, Object* attributes) {
  const int32_t n = stg_count(list);
  Status s = 0;
  for (int32_t i = 1; !failed(s) && i <= n; ++i) {
    AttributeItem child = item_obj_out(attr::node_value);
    if (failed(s = send(list, sel::get, item_i32(attr::position, i), child))) break;
    if (child.type != ty::object || !child.v.obj) continue;
    const auto shared = static_cast<int16_t>(-attr::entry_attributes);
    if (failed(s = send(child.v.obj, sel::set_attrs, item_obj(shared, attributes)))) break;
    // A fresh copy per child, because the call may write into the items it is given.
    std::array<AttributeItem, kScriptItems> items = call.items;
    s = send(child.v.obj, sel::script_out, std::span<AttributeItem>(items));
    // Taken back even when the child failed: the owning entry deletes the collection at the end,
    // and the child would keep a pointer to it. The child's failure outranks one from this call.
    const Status cleared = send(child.v.obj, sel::set_attrs, item_obj(shared, nullptr));
    if (!failed(s)) s = cleared;
  }
  return s;
}

// The text and fonts must be in the collection before the first event, which carries them; the
// finish event waits for the children so that theirs fall inside the element.
Status write_entry(Object* self, const ScriptCall& call, const ValueContext& c, int32_t kind, int32_t mode,
                   const AttributeItem& value, Object* attributes) {
  const bool known = kind >= 0 && kind < static_cast<int32_t>(std::size(kKinds));
  // An unknown kind, the -1 for a missing one included, writes neither itself nor its children,
  // and is not an error.
  if (!known) return 0;
  const EntryKind& k = kKinds[kind];
  Status s = add_text_value(c, kind, mode, value, attributes);
  uint8_t flags[kFlagAreaSize] = {};
  if (!failed(s)) s = stg_add_options(self, c, attributes, kFonts, flags);
  if (!failed(s)) s = send_first(call, k, attributes);
  if (!failed(s)) s = write_children(call, children_data(self)->children, attributes);
  if (!failed(s) && k.end) s = stg_event(call, k.element, StgEvent::finish, nullptr);
  return s;
}

Status entry_script(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  ScriptCall call;
  if (!stg_script_call(count, items, &call)) return stg_reported(st::too_few_items);
  const ValueContext c = stg_element_context(call);
  const int32_t mode = stg_clean_mode(call.document());
  uint8_t flags[kFlagAreaSize] = {};
  AttributeItem asked[3] = {item_of(attr::stg_kind, ty::i32), item_of(attr::textvalue, ty::handle),
                            item_obj_out(attr::entry_attributes)};
  Status s = stg_export(self, c, asked, flags);
  if (failed(s)) return stg_reported(s);
  const int32_t kind = asked[0].status == 0 ? item_int(asked[0]) : -1;
  Object* attributes = asked[2].status == 0 ? asked[2].v.obj : nullptr;
  // An entry that was handed a collection by its enclosing entry uses it; the outermost one makes
  // its own, and deletes it below.
  const bool owner = attributes == nullptr;
  if (owner && failed(s = stg_new_attributes(self->pool, &attributes))) return stg_reported(s);
  // Only the outermost entry runs the parent class's script, and a repetition leaves it out.
  if (owner && kind != kRepeat) s = stg_parent_script(self, context, call, attributes);
  if (!failed(s)) s = write_entry(self, call, c, kind, mode, asked[1], attributes);
  // Done after failures too. In a title with two strings the first string writes with the title's
  // attributes still in the collection and then empties it, so the second begins with none of
  // them.
  const Status emptied = send(attributes, sel::remove_all);
  if (!failed(s)) s = emptied;
  const Status deleted = owner ? host_delete(attributes) : 0;
  return failed(s) ? stg_reported(s) : deleted;
}
}  // namespace

Status stgntry(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, stg_kind_children_new, Bind::class_method},
      {sel::delete_, stg_children_delete, Bind::instance},
      {sel::persist_yourself, stg_children_persist, Bind::instance},
      {sel::restore_yourself, stg_children_restore, Bind::instance},
      {sel::add_child, stg_children_add, Bind::instance},
      {sel::script_out, entry_script, Bind::instance},
  };
  // Apart from script_out the methods are shared ones that work on ChildrenData, so the object's
  // data must be of that type.
  return setup_class(request,
                     {"TEMPLATE", "STGENTRY", "TEMPLATE.STGCOMPONENT", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(ChildrenData)), 1},
                     kMethods);
}
