// MARKUP.DOCUMENT and its tagset: the lookup by name with its fall-backs,
// the settings copied from the tagset, get_file_code (asked while the file
// opens), reset_tagset, get_special_chars, and the stores a document owns or
// borrows.
#include <span>
#include <string>

#include "destinations/markup/document/document.h"
#include "destinations/markup/document/output_type.h"
#include "destinations/markup/document/special_chars.h"
#include "destinations/markup/document/tagset_choice.h"
#include "host/collections/associative_array.h"
#include "host/services/format_submission.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/include/template_element.h"
#include "yol/include/yol_services.h"

namespace {
constexpr std::string_view kFallback = "Tagsets.default";
// The first binding and reset_tagset use differently named sub-contexts, so their users are
// counted apart.
constexpr std::string_view kTagContext = "__YOL_TAGSET";
constexpr std::string_view kResetContext = "_S_TAGS";
constexpr std::string_view kExpressionContext = "_S_TRWH";
constexpr int32_t kContextSize = 1024;
constexpr int32_t kFlagBytes = 16;

// A function-local static is built at its first use, so a lookup can be set even while other
// static objects are still being initialised.
TagsetLookup& lookup_hook() {
  static TagsetLookup hook;
  return hook;
}

// The tagset's settings a document reads.
struct Settings {
  // items[1] points here, so the export writes the flags straight into this array. 16 bytes hold
  // 128 bits; the highest flag read in this code is 106.
  uint8_t flags[kFlagBytes] = {};
  AttributeItem items[14];
  Status status = 0;
  // The first two places are the general items of the export interface and the named attributes
  // follow. Since items[1] holds the address of this object's flags, a copied Settings would still
  // point to the flags of the one it was copied from.
  Settings() {
    items[0] = item_i32(0, 0);
    items[1] = item_ptr(0, flags);
    const std::pair<int16_t, uint16_t> asked[] = {
        {attr::indent_step, ty::i32},     {attr::output_type, ty::handle},    {attr::image_types, ty::handle},
        {attr::breaktext_ratio, ty::dbl}, {attr::breaktext_length, ty::i32},  {attr::breaktext_width, ty::i32},
        {attr::begin_well_formed, ty::handle}, {attr::end_well_formed, ty::handle}, {attr::tagset_split, ty::handle},
        {attr::tagset_space, ty::handle}, {attr::default_event, ty::handle}, {attr::tagset_map, ty::handle}};
    // The twelve attributes fill items[2] to items[13], which is exactly the array. Another
    // attribute needs a longer array as well as a new entry in the list.
    for (size_t i = 0; i < std::size(asked); ++i) items[i + 2] = item_of(asked[i].first, asked[i].second);
  }
  // Only an item whose status is 0 counts as answered. Null tells the caller to keep the value the
  // document already has.
  const AttributeItem* find(int16_t id) const {
    for (const AttributeItem& it : items)
      if (it.id == id && it.status == 0) return &it;
    return nullptr;
  }
  bool flag(int32_t n) const { return flag_bit(flags, n); }
};

// No tagset counts as success: the items stay as constructed and the flags stay zero.
Status export_from(Object* tagset, Settings* s) {
  if (!tagset) return 0;
  s->status = send(tagset, sel::export_interface, std::span(s->items));
  return s->status;
}

// The export answers texts as handles, which only the string manager can turn into characters. A
// setting not answered, a null handle or a document without strings all give an empty text.
std::string text_of(MarkupDocData* d, const Settings& s, int16_t id) {
  const AttributeItem* it = s.find(id);
  if (!it || !it->v.ptr || !d->strings) return {};
  return markup_handle_text(d->strings, it->v.ptr);
}

// The output type lower-cased: the file code and the content flags.
void take_output_type(Object* self, const std::string& type, bool content) {
  MarkupDocData* d = markup_doc(self);
  const OutputKind kind = output_kind(type);
  d->file_code = kind.file_code;
  d->byte_rule = byte_rule_of(type);
  // get_file_code passes false, so content_flags is left alone while the file opens; the full
  // export passes true.
  if (content) d->content_flags = kind.content_flags;
}

// Numbers replace the document's values only where the tagset answered them, but the flag fields
// are always rewritten, to 0 as well. The lower-cased output type ends up in stream_option, where
// markup_export_settings reads it back.
Status take_settings(Object* self, const Settings& s) {
  MarkupDocData* d = markup_doc(self);
  if (const AttributeItem* indent = s.find(attr::indent_step)) d->indent_step = indent->v.i32;
  if (const AttributeItem* w = s.find(attr::breaktext_width)) d->break_width = w->v.i32;
  if (const AttributeItem* l = s.find(attr::breaktext_length)) d->break_length = l->v.i32;
  if (const AttributeItem* r = s.find(attr::breaktext_ratio)) d->break_ratio = r->v.d;
  d->stacked_columns_field = s.flag(23) ? 1 : 0;
  d->embedded_stylesheet = s.flag(75) ? 1 : 0;
  d->hierarchical_data_field = s.flag(77) ? 1 : 0;
  d->ext_graph_instance = s.flag(105) ? 1 : 0;
  // A pure-style tagset asks the environments for no inline style.
  d->env_setting = s.flag(74) ? 0 : 1;
  // The environment manager is told after env_setting has been worked out, since it receives that
  // value. If it fails, stream_option keeps its earlier text.
  if (d->env_mgr) {
    if (Status st = send(d->env_mgr, sel::set_attrs, item_i32(attr::style_flag, d->env_setting)); failed(st)) return st;
  }
  const std::string type = lower_case(text_of(d, s, attr::output_type));
  return textout::owned_set(self->pool, &d->stream_option, type);
}

// The named sub-contexts are found by name, so documents share them: each
// counts its use in the context, and the last one to go ends it.
constexpr std::string_view kUsers = "__MARKUP_DOCUMENTS";

// Opens the named context under the current one and adds one user. The count starts from 0 here
// and the status of the read is not looked at, so a first document stores 1 and a second one 2.
Status use_context(std::string_view name, TaskContext** out) {
  TaskContext* parent = host_current_context();
  if (!parent) return st::no_task_block;
  Status s = xytrcrt(parent, name.data(), size32(name.size()), kContextSize, out);
  if (failed(s)) return s;
  int64_t users = 0;
  xytngl(*out, 1, kUsers.data(), size32(kUsers.size()), &users);
  return xytnsl(*out, 1, kUsers.data(), size32(kUsers.size()), users + 1);
}

// Reverses one use_context. The handle is checked before the count is read from it; with 2 users
// the count goes back to 1, and with 1 or none the context is deleted.
void release_context(TaskContext* context) {
  if (!xytrhdl(context)) return;
  int64_t users = 0;
  xytngl(context, 1, kUsers.data(), size32(kUsers.size()), &users);
  if (users > 1) xytnsl(context, 1, kUsers.data(), size32(kUsers.size()), users - 1);
  else xytrdel(context);
}

// The tag sub-context and, without an adapter, the tagset's own string manager.
Status prepare_lookup(Object* self, std::string_view context_name) {
  MarkupDocData* d = markup_doc(self);
  Status s = 0;
  // A context that is already there is neither opened nor counted again. The ownership bit is set
  // only once the use has been counted, so markup_free_stores gives back one use for one taken.
  if (!d->tag_context) {
    if (failed(s = use_context(context_name, &d->tag_context))) return s;
    d->owns |= markup_owns::tag_context;
  }
  // Strings handed in by a caller are used as they are and never marked as owned, so they are not
  // deleted with the document.
  if (d->strings || d->adapter) return 0;
  // In the document's pool: the tag sub-context may outlive or predate it.
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  if (failed(s = host_new_inst("yol", "string_manager", &d->strings, &pool))) return s;
  d->owns |= markup_owns::strings;
  return 0;
}

// Runs in a fixed order: context and strings first, because the lookup is given d->strings, then
// the choice, then the name, then the tagset. When even the fall-back finds nothing, the name has
// already been changed to the fall-back's.
Status bind_by_name(Object* self, std::string_view given, std::string_view context_name) {
  MarkupDocData* d = markup_doc(self);
  if (Status s = prepare_lookup(self, context_name); failed(s)) return s;
  const TagsetChoice c = choose_tagset(
      [&](std::string_view name) { return markup_lookup_tagset(self, d->strings, name); }, given, kFallback);
  // The document keeps the name it was asked for, unless it fell back.
  if (c.name == kFallback) {
    if (Status s = markup_set_text(self, MarkupText::tagset_name, kFallback); failed(s)) return s;
  }
  if (!c.tagset) return st::reported;
  d->tagset = c.tagset;
  // With an adapter the tagset found is not marked as owned, so markup_free_stores only forgets
  // it.
  if (!d->adapter) d->owns |= markup_owns::tagset;
  return 0;
}

// Makes the call state if there is none and points it at the table inside itself. That pointer is
// good only as long as d->calls lives, so the state must not be moved or copied while in use.
Status own_table(MarkupDocData* d) {
  if (!d->calls) d->calls = new (std::nothrow) EventCallState;
  if (!d->calls) return st::out_of_memory;
  d->calls->table = &d->calls->own_table;
  d->event_count = d->calls->own_table.count();
  return 0;
}

Status make_dictionary(Object* self, Object** out) {
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  return host_new_inst("collection", "associativearray", out, &pool);
}

// Deletes the objects a dictionary holds but not the dictionary. Values of other types and null
// objects are passed over, and so is `keep`, which the caller deletes itself.
void delete_object_values(Object* dictionary, Object* keep) {
  const int32_t n = assoc_array_count(dictionary);
  for (int32_t i = 0; i < n; ++i) {
    AttributeItem key{}, value{};
    if (assoc_array_entry(dictionary, i, &key, &value) && value.type == ty::object && value.v.obj &&
        value.v.obj != keep)
      host_delete(value.v.obj);
  }
}

// The item is built anew at each call, so a caller can use one item for several questions; its
// earlier value must be read out first.
Status get_from_adapter(Object* adapter, int16_t id, uint16_t type, AttributeItem* out) {
  *out = item_of(id, type);
  return send(adapter, sel::get_attrs, std::span(out, 1));
}
}  // namespace

// An empty lookup brings back the session's own one, since markup_lookup_tagset tests the hook
// before calling it.
void markup_set_tagset_lookup(TagsetLookup lookup) { lookup_hook() = std::move(lookup); }

Object* markup_lookup_tagset(Object* document, Object* strings, std::string_view name) {
  if (lookup_hook()) return lookup_hook()(document, strings, name);
  // Without a session block the lookup still goes ahead, with a null server.
  SessionControlBlock* b = yolv::yolggcb(host_current_context());
  Object* server = b ? b->server.object : nullptr;
  return yolv::yolgtag(server, document, strings, name.data(), size32(name.size()));
}

Status markup_bind_tagset(Object* self, std::string_view name) { return bind_by_name(self, name, kTagContext); }

// Asks the bound tagset once and copies its answers. With `full` false only the numbers, flags and
// output type are taken; a full export adds the file code, content flags, split, space and
// raw-text markers.
Status markup_export_settings(Object* self, bool full) {
  MarkupDocData* d = markup_doc(self);
  Settings s;
  Status st = export_from(d->tagset, &s);
  if (failed(st)) return st;
  if (failed(st = take_settings(self, s))) return st;
  if (!full) return 0;
  // Must come after take_settings, which has just stored the lower-cased output type in
  // stream_option.
  take_output_type(self, std::string(textout::owned_view(d->stream_option)), true);
  const std::pair<MarkupText, int16_t> texts[] = {{MarkupText::split, attr::tagset_split},
                                                  {MarkupText::space, attr::tagset_space},
                                                  {MarkupText::raw_open, attr::begin_well_formed},
                                                  {MarkupText::raw_close, attr::end_well_formed}};
  for (const auto& [t, id] : texts)
    if (failed(st = markup_set_text(self, t, text_of(d, s, id)))) return st;
  // The image types go through the document's own set_attrs selector, so that their handling stays
  // in one place.
  return send(self, sel::set_attrs, item_text(attr::image_types, text_of(d, s, attr::image_types)));
}

// Builds the stores of a document that borrows none from an adapter. After a failure the caller
// still has to reach markup_free_stores, which frees what the ownership bits and pointers show was
// made.
Status markup_own_stores(Object* self) {
  MarkupDocData* d = markup_doc(self);
  Status s = own_table(d);
  // Owned from the first one made, so that a failure frees those made before.
  d->owns |= markup_owns::dictionaries;
  // A failure, also that of own_table, stops further dictionaries from being made but is returned
  // only after the loop.
  for (Object** dict : {&d->memory, &d->iterations, &d->streams, &d->options})
    if (!failed(s)) s = make_dictionary(self, dict);
  if (failed(s)) return s;
  // The options are also filed inside the memory dictionary, under the key "options". This second
  // reference is why markup_free_stores tells delete_object_values to keep them.
  if (failed(s = send(d->memory, sel::add, item_text(0, "options"), item_obj(0, d->options)))) return s;
  // An expression context set beforehand is left uncounted and unowned, and no submission is
  // started in it here.
  if (d->expression_context) return 0;
  if (failed(s = use_context(kExpressionContext, &d->expression_context))) return s;
  // Marked before xalinit runs, so the counted use is given back even if the submission cannot be
  // started.
  d->owns |= markup_owns::expression_context;
  return xalinit(d->expression_context, &d->submission);
}

// Takes over the adapter's event table and dictionaries without setting an ownership bit:
// markup_free_stores then only clears the pointers, and the adapter's objects have to last as long
// as the document uses them. The call state is still the document's own.
Status markup_borrow_stores(Object* self) {
  MarkupDocData* d = markup_doc(self);
  if (!d->calls) d->calls = new (std::nothrow) EventCallState;
  if (!d->calls) return st::out_of_memory;
  AttributeItem it{};
  Status s = get_from_adapter(d->adapter, attr::adapter_event_table, ty::pointer, &it);
  if (failed(s)) return s;
  d->calls->table = static_cast<EventTable*>(it.v.ptr);
  if (failed(s = get_from_adapter(d->adapter, attr::adapter_event_count, ty::i32, &it))) return s;
  d->event_count = it.v.i32;
  const std::pair<int16_t, Object**> stores[] = {{attr::adapter_iterations, &d->iterations},
                                                 {attr::adapter_memory, &d->memory},
                                                 {attr::event_options, &d->options},
                                                 {attr::adapter_streams, &d->streams}};
  for (const auto& [id, field] : stores) {
    if (failed(s = get_from_adapter(d->adapter, id, ty::object, &it))) return s;
    *field = it.v.obj;
  }
  return 0;
}

// Frees by ownership bit and clears each pointer and finally the bits, so a second call finds
// nothing left to free.
void markup_free_stores(Object* self) {
  MarkupDocData* d = markup_doc(self);
  if (d->owns & markup_owns::dictionaries) {
    // The held objects go first, while the dictionaries that lead to them still exist. The options
    // are reachable through memory too; without the exception they would be deleted here and again
    // in the loop below.
    for (Object* dict : {d->memory, d->iterations, d->streams})
      if (dict) delete_object_values(dict, d->options);
    for (Object* dict : {d->memory, d->iterations, d->streams, d->options})
      if (dict) host_delete(dict);
  }
  d->memory = d->iterations = d->streams = d->options = nullptr;
  // The call state belongs to the document in both cases. A borrowed table is only pointed to, so
  // it stays.
  delete d->calls;
  d->calls = nullptr;
  if (d->owns & markup_owns::tagset) host_delete(d->tagset);
  d->tagset = nullptr;
  if (d->owns & markup_owns::strings) host_delete(d->strings);
  d->strings = nullptr;
  // The submission ends before its expression context is released, because xalinit set it up in
  // that context.
  if (d->submission) xalterm(d->submission);
  d->submission = nullptr;
  if (d->owns & markup_owns::expression_context) release_context(d->expression_context);
  if (d->owns & markup_owns::tag_context) release_context(d->tag_context);
  d->expression_context = d->tag_context = nullptr;
  if (d->format_list) yolv::yoldfmt(self->pool, static_cast<Object*>(d->format_list));
  d->format_list = nullptr;
  d->owns = 0;
}

// Answers the file code, binding a tagset first if the document has none. Strings and tagset from
// the items are taken only where the document has none, and are not marked as owned.
YOL_METHOD(mupdoc_get_file_code) {
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  std::string_view name;
  Object* strings = nullptr;
  Object* tagset = nullptr;
  // Without a file_code item the answer goes into the first item.
  int32_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::tagset) name = textout::item_text_of(it);
    if (it.id == attr::string_manager && it.type == ty::object) strings = it.v.obj;
    if (it.id == attr::tagset_object && it.type == ty::object) tagset = it.v.obj;
    if (it.id == attr::file_code) at = i;
  }
  // Set before any binding, so that prepare_lookup finds these strings and does not make a manager
  // of its own.
  if (!d->strings) d->strings = strings;
  Status s = 0;
  if (!d->tagset && tagset) d->tagset = tagset;
  if (!d->tagset && failed(s = markup_bind_tagset(self, name))) return s;
  // A file code that is already set is answered directly, without asking the tagset again.
  if (d->file_code == 0) {
    Settings set;
    if (failed(s = export_from(d->tagset, &set))) return s;
    if (const AttributeItem* indent = set.find(attr::indent_step)) d->indent_step = indent->v.i32;
    d->stream_utf16_option = set.flag(106) ? 1 : 0;
    take_output_type(self, lower_case(text_of(d, set, attr::output_type)), false);
  }
  // Written last, because `name` views the text of an item and that may be the very item replaced
  // here.
  if (count > 0) items[at] = item_i32(attr::file_code, d->file_code);
  return 0;
}

// Serves only a document with an adapter. The tagset comes from the caller's object, else from the
// caller's name, else from the adapter; a tagset already bound stays in place.
YOL_METHOD(mupdoc_reset_tagset) {
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  if (!d->adapter) return 0;
  const AttributeItem* name_item = textout::find_item(count, items, attr::tagset);
  const AttributeItem* strings_item = textout::find_item(count, items, attr::string_manager);
  const AttributeItem* table_item = textout::find_item(count, items, attr::adapter_event_table);
  const AttributeItem* tagset_item = textout::find_item(count, items, attr::tagset_object);
  std::string name(name_item ? textout::item_text_of(*name_item) : std::string_view{});
  Object* strings = strings_item && strings_item->type == ty::object ? strings_item->v.obj : nullptr;
  Object* tagset = tagset_item && tagset_item->type == ty::object ? tagset_item->v.obj : nullptr;
  Status s = 0;
  // The caller named nothing, so the adapter supplies name, tagset, strings and event table
  // together. Its strings replace those the caller sent.
  if (!tagset && name.empty()) {
    AttributeItem ask[] = {item_of(attr::tagset_name, ty::text), item_of(attr::tagset_object, ty::object),
                           item_of(attr::adapter_tagset_strings, ty::object),
                           item_of(attr::adapter_event_table, ty::pointer), item_of(attr::adapter_event_count, ty::i32)};
    if (failed(s = send(d->adapter, sel::get_attrs, std::span(ask)))) return s;
    name = std::string(textout::item_text_of(ask[0]));
    tagset = ask[1].v.obj;
    strings = ask[2].v.obj;
    // own_table is called for the state it creates; the table it sets is replaced by the adapter's
    // on the next line.
    if (!d->calls && failed(s = own_table(d))) return s;
    d->calls->table = static_cast<EventTable*>(ask[3].v.ptr);
    d->event_count = ask[4].v.i32;
  }
  if (failed(s = markup_set_text(self, MarkupText::tagset_name, name))) return s;
  if (!d->strings) d->strings = strings;
  // A tagset given as an object is borrowed. Only a name leads to a lookup, and the name has been
  // stored before it so that a fall-back can overwrite it.
  if (!d->tagset) {
    if (tagset) d->tagset = tagset;
    else if (failed(s = bind_by_name(self, name, kResetContext))) return s;
  }
  if (!d->calls || !d->calls->table) {
    if (failed(s = own_table(d))) return s;
    if (table_item) {
      // A caller that hands its own table but none: numbered events find nothing.
      d->calls->table = nullptr;
      d->event_count = 0;
    }
  }
  // Not a full export: the content flags, the split and space texts and the raw-text markers stay
  // as they were.
  return markup_export_settings(self, false);
}

YOL_METHOD(mupdoc_get_special_chars) {
  TraceGuard trace(self, context, selector);
  MarkupDocData* d = markup_doc(self);
  // The record is looked for by its id, and failing that the first item is taken if it is a
  // pointer. With neither there is nothing to fill, and the call succeeds.
  auto* record = static_cast<SpecialChars*>(Items(count, items).ptr(attr::special_chars));
  if (!record && count > 0 && items[0].type == ty::pointer) record = static_cast<SpecialChars*>(items[0].v.ptr);
  if (!record) return 0;
  const bool blank = Items(count, items).i32(attr::blank_mode, 0) != 0;
  // The lambda below reads these by place, 2 to 7, so a changed order here must be followed there.
  AttributeItem ask[] = {item_i32(0, 0), item_ptr(0, nullptr),
                         item_of(attr::copyright_text, ty::handle), item_of(attr::registered_text, ty::handle),
                         item_of(attr::trademark_text, ty::handle), item_of(attr::tagset_map, ty::handle),
                         item_of(attr::tagset_mapsub, ty::handle), item_of(attr::tagset_space, ty::handle)};
  if (d->tagset) {
    if (Status s = send(d->tagset, sel::export_interface, std::span(ask)); failed(s)) return s;
  }
  auto text = [&](int32_t i) {
    return ask[i].status == 0 && ask[i].v.ptr && d->strings
               ? markup_handle_text(d->strings, ask[i].v.ptr)
               : std::string();
  };
  const std::string copyright = text(2), registered = text(3), trademark = text(4), map = text(5),
                    mapsub = text(6), space = text(7);
  SpecialCharSet set;
  Status s = special_char_set({map, mapsub, copyright, registered, trademark, space}, blank, &set);
  // Cleared before the status is tested, so a failure leaves an empty record and not the
  // replacements of an earlier tagset.
  special_chars_clear(self->pool, record);
  if (failed(s)) return s;
  // The two lists run in step: chars[i] is replaced by replacements[i]. The cast keeps characters
  // above 127 from turning negative where char is signed.
  for (size_t i = 0; i < set.chars.size() && !failed(s); ++i)
    s = special_chars_add(self->pool, record, static_cast<uint8_t>(set.chars[i]), set.replacements[i]);
  // A record filled halfway is emptied, so the caller gets the whole set or nothing.
  if (failed(s)) special_chars_clear(self->pool, record);
  return s;
}
