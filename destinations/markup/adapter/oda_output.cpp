// MARKUP.ODA: one output object as tagset events on the body. `add_output`
// may start a new body and brackets the object with the `output` event
// (unless a by-group view writes it), `end_output` writes the text after it,
// finishes the event and flushes the files; `add_object`/`end_object` give
// nested objects their contents entries (at any depth); `element` writes the
// generic elements procedures send.
#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "destinations/markup/adapter/oda.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kTable = 580;
// Both limits are byte counts handed to handle_text, which cuts longer text instead of refusing
// it.
constexpr size_t kViewNameMax = 32;
constexpr size_t kOutputTextMax = 132;
// Compared with the adapter's newfile setting; kPerOutput is also what add_output passes to
// `new_body` to say which kind of split is being asked for.
constexpr int32_t kPerOutput = 2, kPerPage = 3;
constexpr std::string_view kByView = "BY_VIEW";

// A negative count becomes an empty span; cast straight to size_t, -1 would turn into an enormous
// length.
std::span<AttributeItem> given(int32_t count, AttributeItem* items) {
  return std::span(items, static_cast<size_t>(count > 0 ? count : 0));
}

// Item 0 has to carry a plain pointer. With no items, or an object in that place, the result is
// null, and the methods below then treat the output as one without view name, texts or notes.
const OutputInterface* interface_of(int32_t count, AttributeItem* items) {
  if (count < 1 || items[0].type == ty::object) return nullptr;
  return static_cast<const OutputInterface*>(items[0].v.ptr);
}

// The text is copied out, so callers need not care how long the string manager keeps its own. A
// null output, an empty handle, a failed lookup and a null text all give an empty string, so a
// caller cannot tell them apart from a text that is really empty. With max 32, a 40-byte name
// comes back as its first 32 bytes.
std::string handle_text(const OutputInterface* out, StringHandle handle, size_t max) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!out || !handle || failed(yolv::yolgstr(out->string_manager, handle, &text, &length)) || !text) return {};
  return std::string(text, std::min(static_cast<size_t>(length > 0 ? length : 0), max));
}

std::string view_name(const OutputInterface* out) {
  return out ? handle_text(out, out->view_name, kViewNameMax) : std::string();
}

std::string label(MarkupOdaData* d) {
  std::string l(d->entry_destination.view());
  return l.empty() ? std::string(d->oda.destination_name) : l;
}

// The entry flag of an object depth, the table grown as objects nest.
Status set_entry(Object* self, MarkupOdaData* d, int32_t depth, bool entry) {
  // Depth indexes the table directly, so capacity must exceed depth. From an empty table, depth 1
  // gives max(16, max(0, 2)) = 16 slots; reaching depth 16 then gives max(16, max(32, 17)) = 32.
  // The flag is what end_object reads to know whether this depth has an event to finish.
  if (depth >= d->object_capacity) {
    const int32_t capacity = std::max(16, std::max(d->object_capacity * 2, depth + 1));
    auto* grown = static_cast<uint8_t*>(pool_alloc(self->pool, capacity));
    if (!grown) return st::out_of_memory;
    if (d->object_entries) {
      // The old flags belong to objects that are still open, so they are copied before the old
      // table is released.
      std::memcpy(grown, d->object_entries, static_cast<size_t>(d->object_capacity));
      pool_free(self->pool, d->object_entries);
    }
    d->object_entries = grown;
    d->object_capacity = capacity;
  }
  d->object_entries[depth] = entry ? 1 : 0;
  return 0;
}

// "TRUE" or "FALSE", ignoring case and trailing blanks; anything else is no answer.
int32_t truth(const AttributeItem& it) {
  std::string word(it.text_view());
  while (!word.empty() && word.back() == ' ') word.pop_back();
  word = upper_case(word);
  return word == "TRUE" ? 1 : word == "FALSE" ? 0 : -1;
}

// Tag, attribute views and item pointers all refer to the caller's items, so the struct must not
// outlive the call that filled it.
struct ElementItems {
  std::string_view tag;
  const AttributeItem* event = nullptr;
  const AttributeItem* data = nullptr;
  int32_t finish = 0, empty = 0;
  std::vector<std::pair<std::string_view, std::string_view>> attributes;
};

// Names and values come in pairs; the two switches are TRUE or FALSE.
bool read_element(int32_t count, AttributeItem* items, ElementItems* e) {
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::element_attribute_name) {
      // The value must be the very next item. A name that comes last, or is followed by anything
      // else, fails the whole request before an event is written; a value without a name before it
      // matches no branch and is passed over.
      if (i + 1 >= count || items[i + 1].id != attr::element_attribute_value) return false;
      e->attributes.emplace_back(it.text_view(), items[i + 1].text_view());
      ++i;
    } else if (it.id == attr::finish || it.id == attr::control_options) {
      const int32_t t = truth(it);
      // An answer other than TRUE or FALSE, "yes" for instance, gives -1 and refuses the element
      // rather than falling back to a default.
      if (t < 0) return false;
      (it.id == attr::finish ? e->finish : e->empty) = t;
    } else if (it.id == attr::element_tag) {
      e->tag = it.text_view();
    } else if (it.id == attr::element_event) {
      e->event = &it;
    } else if (it.id == attr::text) {
      e->data = &it;
    }
  }
  return true;
}
}  // namespace

YOL_METHOD(mupoda_add_output) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  // Cleared before the parent runs: add_output_event sets it again, and the test at the end uses
  // it to see whether the event was already written for this object.
  d->output_event_sent = 0;
  // The body is changed first so that everything written for the object lands in the new file. A
  // failure is logged here with its cause and the destination's label, then replaced by
  // st::reported.
  if (Status s = send(self, sel::new_body, item_i32(0, kPerOutput)); failed(s)) {
    xprrlog(0, s);
    xpmlog(kTable, 512, {label(d)});
    return st::reported;
  }
  Status s = send_to(self, context->parent, sel::add_output, given(count, items));
  if (failed(s)) return s;
  const OutputInterface* out = interface_of(count, items);
  // `out` cannot be null in this branch, since a null output has an empty view name. A by-group
  // view only leaves its three texts on the adapter; no `output` event is opened, and end_output
  // takes the matching branch for the same view name.
  if (view_name(out) == kByView) {
    const std::pair<MupText, StringHandle> texts[] = {{MupText::by_label, out->label},
                                                      {MupText::by_name, out->name},
                                                      {MupText::by_contents, out->path_label}};
    for (const auto& [t, handle] : texts)
      if (failed(s = markup_oda_set_text(self, t, handle_text(out, handle, kOutputTextMax)))) return s;
    return 0;
  }
  // If add_output_event already ran while the parent handled the call, a second event would open
  // the object twice, while end_output finishes it once.
  if (d->output_event_sent) return s;
  return send(self, sel::add_output_event, given(count, items));
}

YOL_METHOD(mupoda_add_output_event) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  const OutputInterface* out = interface_of(count, items);
  // This opens the event that end_output finishes. The stack handling switch is 1 here and 0
  // there, so the two calls have to stay a pair.
  Status s = markup_body_event(d, {item_i32(0, mupevent::output), item_i32(attr::control, 0),
                            item_text(attr::label, out ? handle_text(out, out->label, kOutputTextMax) : ""),
                            item_text(attr::name, out ? handle_text(out, out->name, kOutputTextMax) : ""),
                            item_text(attr::third_text, out ? handle_text(out, out->path_label, kOutputTextMax) : ""),
                            item_i32(attr::event_current_style, 1), item_i32(attr::event_stack_handling, 1)});
  // Set only once the event has succeeded, so the flag never stands for an event that failed.
  if (!failed(s)) d->output_event_sent = 1;
  return s;
}

YOL_METHOD(mupoda_end_output) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  const OutputInterface* out = interface_of(count, items);
  if (view_name(out) == kByView) {
    // No by-group open means there is nothing to finish. The flag is cleared before the event is
    // sent, so a repeated end cannot send a second finish, even after a failure.
    if (!d->bygroup_open) return 0;
    d->bygroup_open = 0;
    return markup_body_event(d, {item_i32(0, mupevent::bygroup), item_i32(attr::finish, 1)});
  }
  Status s = 0;
  // The notes after the object are written while its `output` event is still open; without any, s
  // stays 0 and only the finish follows.
  if (out && out->second_notes.count > 0)
    s = send(self, sel::title, item_obj(attr::positional, out->string_manager),
             output_note_item(attr::positional, out->second_notes), item_i32(attr::write_now, 1),
             item_i32(attr::footnotes_flag, 1));
  if (failed(s)) return s;
  if (failed(s = markup_body_event(d, {item_i32(0, mupevent::output), item_i32(attr::finish, 1),
                                item_i32(attr::event_stack_handling, 0)})))
    return s;
  // The flush comes after the finish event so that the files hold the complete object. A file that
  // does not exist is skipped, and the first failed flush ends the loop.
  for (MarkupFile kind : {MarkupFile::body, MarkupFile::contents, MarkupFile::pages})
    if (Object* doc = markup_oda_file(d, kind); doc && failed(s = send(doc, sel::flush_buf))) return s;
  return 0;
}

YOL_METHOD(mupoda_add_object) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  std::string text, style;
  bool folder = false, link_only = false;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::label && items[i].type == ty::text) text = items[i].text_view();
    else if (items[i].id == attr::style && items[i].type == ty::text) style = items[i].text_view();
    else if (items[i].id == attr::has_children) folder = item_int(items[i]) != 0;
    else if (items[i].id == attr::link_only) link_only = item_int(items[i]) != 0;
  }
  // When files split by output or page, an unlabelled object still gets a contents entry under
  // this text. In the other modes the label stays empty and no entry is made.
  if (text.empty() && (d->newfile == kPerOutput || d->newfile == kPerPage)) text = "Continued";
  Status s = 0;
  if (!link_only) {
    // A pending reference number, left by setup's next_anchor, is used as it is (advance 0);
    // otherwise a new one is taken. Clearing the flag makes the next object take its own number.
    s = send(self, sel::make_ref, item_i32(attr::advance_number, d->references_started ? 0 : 1));
    d->references_started = 0;
    if (failed(s) || failed(s = markup_anchor_event(d))) return s;
  }
  std::string href;
  // The link is asked for after the anchor event, so it points at the anchor just made for this
  // object.
  if (failed(s = markup_reference(self, {item_i32(attr::file_label, 0), item_i32(attr::lookup_id, 1)}, &href)))
    return s;
  const std::string anchor = markup_doc_text(d->document, attr::reference_name);
  d->page_open = 1;
  // The depth rises for objects without an entry too, because end_object lowers it once for every
  // object.
  const int32_t depth = ++d->object_depth;
  if (text.empty()) return set_entry(self, d, depth, false);
  if (style.empty()) style = folder ? "ContentFolder" : "ContentItem";
  // Counts only objects with an entry. An unlabelled object inside a labelled one gives object
  // depth 2 but contents depth 1, so the tagset sees no gap in the levels.
  ++d->contents_depth;
  std::string link;
  if (failed(s = markup_link_text(d, style, &link))) return s;
  s = markup_body_event(d, {item_i32(0, folder ? mupevent::branch : mupevent::leaf), item_i32(attr::control, 0),
                            item_text(attr::style, style), item_text(attr::scalar_value, text),
                            item_text(attr::slot23_alias, href), item_text(attr::anchor, anchor),
                            item_text(attr::link_target, link), item_i32(attr::no_cache, 1),
                            item_i32(attr::contents_depth, d->contents_depth)});
  if (failed(s)) return s;
  // The flag is recorded only after the event went out, so end_object finishes no event that was
  // never started.
  return set_entry(self, d, depth, true);
}

// An end without its start leaves the depth at 0.
YOL_METHOD(mupoda_end_object) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  if (d->object_depth <= 0) return 0;
  bool folder = false;
  // The choice between branch and leaf is not remembered from add_object; the caller must send the
  // same has_children value at the end, or the finish goes to the other event.
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::has_children) folder = item_int(items[i]) != 0;
  // The capacity test comes first because the table may be missing or shorter than the depth.
  // Without a set flag only the object depth is lowered.
  if (d->object_depth < d->object_capacity && d->object_entries[d->object_depth]) {
    Status s = markup_body_event(d, {item_i32(0, folder ? mupevent::branch : mupevent::leaf), item_i32(attr::finish, 1),
                              item_i32(attr::contents_depth, d->contents_depth)});
    // Leaving here keeps both depths unchanged, so the object still counts as open after a failed
    // finish.
    if (failed(s)) return s;
    if (d->contents_depth > 0) --d->contents_depth;
  }
  --d->object_depth;
  return 0;
}

YOL_METHOD(mupoda_element) {
  TraceGuard trace(self, context, selector);
  MarkupOdaData* d = markup_oda(self);
  ElementItems e;
  if (!read_element(count, items, &e)) {
    wrmksub({label(d), std::to_string(selector)});
    return st::too_few_items;
  }
  // A named event replaces the generic sequence: the request's full item list is handed on as a
  // continuation and no generic tag events are written.
  if (e.event) {
    AttributeItem all = item_list(attr::continuation, items, static_cast<uint16_t>(count));
    return markup_body_event(d, {item_text(0, e.event->text_view()), all});
  }
  // Values and text go through the tagset's character map, as every value
  // a view sends does: a program's "<" or "&" must not break the file.
  const AttributeItem cleaned = item_i32(attr::event_clean_off, 0);
  Status s = 0;
  // An open with tag "p" and one attribute sends start tag, attribute, start tag again with
  // finish, and then the data if there is any. Without a tag the start is left out and only the
  // data can follow.
  if (selector == sel::element_open && !e.tag.empty()) {
    if (failed(s = markup_body_event(d, {item_i32(0, mupevent::start_generic_tag), item_text(attr::element_tag, e.tag)})))
      return s;
    for (const auto& [name, value] : e.attributes)
      if (failed(s = markup_body_event(d, {item_i32(0, mupevent::generic_attribute), cleaned,
                                           item_text(attr::element_attribute_name, name),
                                           item_text(attr::element_attribute_value, value)})))
        return s;
    // The second start event ends the start tag once the attributes are in: `empty` for an element
    // without content, `finish` otherwise. Sending it earlier would put the attributes outside the
    // tag.
    if (failed(s = markup_body_event(d, {item_i32(0, mupevent::start_generic_tag), item_text(attr::element_tag, e.tag),
                                  e.empty ? item_i32(attr::empty, 1) : item_i32(attr::finish, 1)})))
      return s;
  }
  if (e.data && failed(s = markup_body_event(d, {item_i32(0, mupevent::generic_data), cleaned, *e.data}))) return s;
  // With finish TRUE, one `element_open` call writes start, data and end together. A close call
  // also writes its data first, so text always precedes the end tag.
  if ((selector == sel::element_close || e.finish == 1) && !e.tag.empty())
    s = markup_body_event(d, {item_i32(0, mupevent::end_generic_tag), item_text(attr::element_tag, e.tag)});
  return s;
}
