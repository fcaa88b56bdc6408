// DATASTEP.SAXPARSER and XMLPRSR.MAP: the reader's events in a form a
// program walks. `nextevent` names the next event; one method per kind of
// event answers its data in the caller's items. The two classes differ only
// in `characters`. Texts point into the library's record (valid until the
// next `nextevent`) or into the object's name buffer; a missing text is " ".
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "xml/xml_objects.h"

namespace {
// State shared by both classes. The parent's nextevent leaves the event's code and record in
// reader; the methods here read them and do not move the reader themselves.
struct EventData {
  XmlReaderData reader;
  const XmlAttribute* cursor;  // the attribute last handed out by nextattr
  char* name_buffer;
  int32_t name_size;
};

// The event names, indexed by the reader's event code.
struct ActionInfo {
  const char* name;
  int32_t length;
};
// sizeof counts the closing NUL, hence the minus 1: "UNKNOWN" gives 7.
#define ACTION(text) {text, sizeof(text) - 1}
// The reader's event code is used directly as the index, so the order here must match the codes:
// index 1 is STARTELEMENT and index 5 ENDDOCUMENT. A new code needs its entry at the same place.
constexpr ActionInfo kActions[kXmlEventCount] = {
    ACTION("UNKNOWN"),       ACTION("STARTELEMENT"),          ACTION("ENDELEMENT"),
    ACTION("CHARACTERS"),    ACTION("STARTDOCUMENT"),         ACTION("ENDDOCUMENT"),
    ACTION("PROCESSINGINSTRUCTION"), ACTION("DECLARATION"),   ACTION("IGNORABLEWHITESPACE"),
    ACTION("STARTPREFIXMAPPING"),    ACTION("ENDPREFIXMAPPING"), ACTION("SETDOCUMENTLOCATOR"),
    ACTION("SKIPPEDENTITY")};
#undef ACTION
const ActionInfo* const xml_sax_actn_info = kActions;
const ActionInfo* const xml_map_actn_info = kActions;

ClassRecord* g_sax = nullptr;
// Compared with the calling context to tell the two classes apart in shared methods.
ClassRecord* g_map = nullptr;

EventData* event_data(Object* self, ClassRecord* context) { return data_of<EventData>(self, context); }

void answer_text(AttributeItem& it, std::string_view text) {
  answer_typed(it, ty::text);
  if (text.empty()) text = " ";
  // The length is cut at 65535. Without the limit a text of 70000 bytes would wrap to 4464.
  it.v.counted.len = static_cast<uint16_t>(std::min<size_t>(text.size(), 0xFFFF));
  // Only the pointer is stored, so the text must outlive the call; the blank used for an empty
  // text is a literal and does.
  it.p.text = text.data();
}

std::string_view text_of(const XmlText* t) { return t ? t->view() : std::string_view{}; }

// The record of the current event when it is of the kind asked, else null.
template <class R>
const R* current(EventData* d, int32_t kind) {
  // The kind is read through R before the record's type is proven, so the record types must keep
  // it at the same place.
  const auto* r = static_cast<const R*>(d->reader.record);
  return r && r->kind == kind ? r : nullptr;
}

const XmlNamespace* reference_of(const XmlElement* e) { return e->ns ? e->ns : e->declared; }

Status unknown_item(ClassRecord* context, int32_t selector) {
  xobmksb(context, selector);
  return st::too_few_items;
}

// Every item of the call must be one the method serves.
bool items_known(int32_t count, AttributeItem* items, std::initializer_list<int16_t> ids) {
  // Checked before anything is filled, so a refused call leaves the caller's items unchanged. An
  // empty list passes.
  for (const AttributeItem& it : Items(count, items))
    if (std::find(ids.begin(), ids.end(), it.id) == ids.end()) return false;
  return true;
}

Status next_event(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (count != 1 || !items) return unknown_item(context, selector);
  EventData* d = event_data(self, context);
  // The parent class moves the reader on; only after that do current and record describe the new
  // event. The name is answered whatever status comes back, and that status is returned.
  const Status s = send_to(self, context->parent, sel::nextevent);
  const ActionInfo* table = context == g_map ? xml_map_actn_info : xml_sax_actn_info;
  const ActionInfo& a = table[d->reader.current];
  answer_text(items[0], std::string_view(a.name, static_cast<size_t>(a.length)));
  // An attribute of the former event must not be followed into the new record.
  d->cursor = nullptr;
  return s;
}

// Hands out one attribute per call: 0 with data, 1 at the end or when the element has none, and 0
// with the items untouched when the current event has no element record.
Status next_attribute(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  if (count < 1 || !items ||
      !items_known(count, items, {attr::value, attr::namespace_text, attr::local_name, attr::qualified_name}))
    return unknown_item(context, selector);
  EventData* d = event_data(self, context);
  const XmlElement* e = current<XmlElement>(d, xmlkind::element);
  if (!e) return 0;
  if (!e->first) return 1;
  // After the last attribute the walk ends once, then starts again.
  const XmlAttribute* a = d->cursor ? (d->cursor == e->first->last ? nullptr : d->cursor->next) : e->first;
  // With two attributes the calls give the first, the second, 1, then the first again: the stored
  // null makes the next call start over.
  d->cursor = a;
  if (!a) return 1;
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::value) answer_text(it, text_of(a->value));
    else if (it.id == attr::namespace_text) answer_text(it, a->ns ? text_of(a->ns->prefix) : "");
    else if (it.id == attr::local_name) answer_text(it, text_of(a->local));
    else answer_text(it, " ");
  }
  return 0;
}

Status document_locator(Object*, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  return items_known(count, items, {attr::locator}) ? 0 : unknown_item(context, selector);
}

// The end event accepts just the prefix. Mapping events carry a copy of the element's record,
// which is why the kind asked for is element.
Status prefix_mapping(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  const bool start = selector == sel::start_prefix_mapping;
  if (!items_known(count, items, start ? std::initializer_list<int16_t>{attr::prefix, attr::namespace_name}
                                       : std::initializer_list<int16_t>{attr::prefix}))
    return unknown_item(context, selector);
  const XmlElement* e = current<XmlElement>(event_data(self, context), xmlkind::element);
  if (!e) return 0;
  const XmlNamespace* ns = reference_of(e);
  for (AttributeItem& it : Items(count, items))
    answer_text(it, ns ? text_of(it.id == attr::prefix ? ns->prefix : ns->uri) : "");
  return 0;
}

// The qualified name in the name buffer: "prefix:local", or the local name
// alone without a prefix.
Status qualified_name(Object* self, EventData* d, const XmlElement* e, std::string_view* out) {
  const XmlNamespace* ns = reference_of(e);
  // A namespace that is merely declared on the element gives it no prefix.
  const std::string_view prefix = e->ns ? text_of(ns->prefix) : std::string_view{};
  const std::string_view local = text_of(e->local);
  // One byte is counted for the colon even when there is no prefix. Prefix "a" and local "item"
  // need 1 + 1 + 4 = 6 and give "a:item".
  const size_t need = prefix.size() + 1 + local.size();
  if (!d->name_buffer || static_cast<size_t>(d->name_size) < need) {
    if (d->name_buffer) pool_free(self->pool, d->name_buffer);
    // At least 256 bytes, so names up to that size reuse the buffer without another allocation.
    // The old content is not copied, as the name is written anew each time.
    const int32_t size = static_cast<int32_t>(std::max<size_t>(256, need));
    d->name_buffer = static_cast<char*>(pool_alloc(self->pool, size));
    d->name_size = d->name_buffer ? size : 0;
    if (!d->name_buffer) return xmlst::no_copy;
  }
  size_t n = 0;
  if (!prefix.empty()) {
    std::memcpy(d->name_buffer, prefix.data(), prefix.size());
    d->name_buffer[prefix.size()] = ':';
    n = prefix.size() + 1;
  }
  std::memcpy(d->name_buffer + n, local.data(), local.size());
  *out = std::string_view(d->name_buffer, n + local.size());
  return 0;
}

// Serves start and end events alike, because both carry an element record. If the current event
// has none, the items stay untouched and the answer is 0.
Status element(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  if (!items_known(count, items, {attr::namespace_text, attr::local_name, attr::qualified_name}))
    return unknown_item(context, selector);
  EventData* d = event_data(self, context);
  const XmlElement* e = current<XmlElement>(d, xmlkind::element);
  if (!e) return 0;
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::namespace_text) {
      answer_text(it, e->ns ? text_of(e->ns->uri) : "");
    } else if (it.id == attr::local_name) {
      answer_text(it, text_of(e->local));
    } else {
      std::string_view name;
      if (failed(qualified_name(self, d, e, &name))) {
        xobmksb(context, selector);
        return xmlst::no_copy;
      }
      answer_text(it, name);
    }
  }
  return 0;
}

Status skipped_entity(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  if (!items_known(count, items, {attr::name})) return unknown_item(context, selector);
  // The text comes from a comment record; with another kind of record the call does nothing and
  // answers 0.
  const XmlTextRecord* r = current<XmlTextRecord>(event_data(self, context), xmlkind::comment);
  if (!r) return 0;
  for (AttributeItem& it : Items(count, items)) answer_text(it, text_of(r->text));
  return 0;
}

Status instruction(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  if (!items_known(count, items, {attr::event_target, attr::bytes})) return unknown_item(context, selector);
  const XmlInstruction* r = current<XmlInstruction>(event_data(self, context), xmlkind::instruction);
  if (!r) return 0;
  for (AttributeItem& it : Items(count, items)) answer_text(it, text_of(it.id == attr::bytes ? r->data : r->target));
  return 0;
}

Status characters(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  if (!items_known(count, items, {attr::into_set, attr::length, attr::region_start}))
    return unknown_item(context, selector);
  const XmlTextRecord* r = current<XmlTextRecord>(event_data(self, context), xmlkind::character_data);
  if (!r) return 0;
  // For the text abc, MAP answers abc, length 3 and start 1. SAXPARSER fills the length only when
  // the item comes in as a 32-bit integer and leaves the start as it was.
  const bool map = context == g_map;
  const std::string_view text = text_of(r->text);
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::into_set) answer_text(it, text);
    else if (it.id == attr::length && (map || it.type == ty::i32)) answer_i32(it, size32(text.size()));
    else if (it.id == attr::region_start && map) answer_i32(it, 1);
  }
  return 0;
}

Status events_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  EventData* d = event_data(self, context);
  // Freed before the parent's delete, while the object and its pool can still be used.
  if (d->name_buffer) pool_free(self->pool, d->name_buffer);
  d->name_buffer = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// Paired selectors share one method; prefix_mapping alone looks at the selector to tell start from
// end.
constexpr Method kMethods[] = {
    {sel::delete_, events_delete, Bind::instance},
    {sel::nextevent, next_event, Bind::instance},
    {sel::nextattr, next_attribute, Bind::instance},
    {sel::set_document_locator, document_locator, Bind::instance},
    {sel::start_prefix_mapping, prefix_mapping, Bind::instance},
    {sel::end_prefix_mapping, prefix_mapping, Bind::instance},
    {sel::element_start, element, Bind::instance},
    {sel::element_end, element, Bind::instance},
    {sel::skipped_entity, skipped_entity, Bind::instance},
    {sel::processing_instruction, instruction, Bind::instance},
    {sel::characters, characters, Bind::instance},
    {sel::characters_also, characters, Bind::instance},
};
const char* const kModules[] = {"QUVDSI  "};
// Both classes are set up with this size, since their objects hold the same state.
constexpr int32_t kSize = static_cast<int32_t>(sizeof(EventData));
}  // namespace

Status xmlsax(ClassRequest* request) {
  const Status s = setup_class(request, {"DATASTEP", "SAXPARSER", "XMLOBJECT.XMLPRSR", kModules, {}, kSize}, kMethods);
  if (!failed(s)) g_sax = request->result;
  return s;
}

Status xmlmap(ClassRequest* request) {
  const Status s = setup_class(request, {"XMLPRSR", "MAP", "XMLOBJECT.XMLPRSR", kModules, {}, kSize}, kMethods);
  if (!failed(s)) g_map = request->result;
  return s;
}
