// MARKUP.ODA: small routines the output-flow methods share (events on the
// body, a document's attributes, references, link texts).
#include <span>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/text/text_items.h"
#include "destinations/markup/adapter/oda.h"
#include "yol/include/tagset_vocabulary.h"

// Converts typed attribute items into plain values and sends small events and link queries to the
// body document. The readers answer an empty string, zero or the caller's fallback when an item or
// object is missing or a send fails, so a caller cannot tell a failed read from an empty value.
// The senders return a status, and with no body they succeed without sending. An anchor event
// takes its name from the body itself and then goes back to it through `markup_body_event`.
int64_t markup_number(int32_t count, AttributeItem* items, int16_t id, int64_t fallback) {
  const AttributeItem* it = textout::find_item(count, items, id);
  return it ? textout::item_value(*it) : fallback;
}

std::string markup_string(Object* strings, const void* handle) {
  if (!strings || !handle) return {};
  AttributeItem get[] = {item_of(attr::string_handle, ty::handle), item_of(attr::objects, ty::list),
                         item_i32(attr::resolve, 0), item_of(attr::buffer, ty::text)};
  get[0].v.ptr = const_cast<void*>(handle);
  get[1].v.counted.len = 0xFFFF;  // no data sources
  if (failed(send(strings, sel::get_string, std::span(get)))) return {};
  return std::string(get[3].text_view());
}

std::string markup_doc_text(Object* document, int16_t id) {
  AttributeItem it = item_of(id, ty::text);
  if (!document || failed(send(document, sel::get_attrs, it)) || it.status != 0) return {};
  return std::string(it.text_view());
}

int32_t markup_doc_int(Object* document, int16_t id) {
  AttributeItem it = item_of(id, ty::i32);
  if (!document || failed(send(document, sel::get_attrs, it)) || it.status != 0) return 0;
  return item_int(it);
}

Status markup_body_event(MarkupOdaData* d, std::vector<AttributeItem> items) {
  if (!d->document) return 0;
  return send(d->document, sel::event_out, std::span(items));
}

Status markup_anchor_event(MarkupOdaData* d) {
  return markup_body_event(d, {item_i32(0, tev::anchor), item_i32(attr::empty, 1),
                               item_text(attr::name, markup_doc_text(d->document, attr::reference_name))});
}

Status markup_reference(Object* self, std::vector<AttributeItem> items, std::string* out) {
  // The empty text at the front is the slot `full_href` answers in, so it must stay item 0.
  // `items` is taken by value, and the insertion leaves the caller's list alone.
  items.insert(items.begin(), item_text(0, ""));
  Status s = send(self, sel::full_href, std::span(items));
  if (failed(s)) return s;
  *out = items[0].text_view();
  return 0;
}

Status markup_link_text(MarkupOdaData* d, std::string_view style, std::string* out) {
  *out = "body";
  if (!d->document) return 0;
  // The second item starts with type 0, so the list test below shows whether the document filled
  // it in. Otherwise `*out` keeps "body".
  AttributeItem ask[] = {item_text(attr::style, style), item_of(attr::resolved, 0)};
  Status s = send(d->document, sel::env_start, std::span<AttributeItem>(ask));
  if (failed(s)) return s;
  if (ask[1].type == ty::list && ask[1].p.items)
    if (const AttributeItem* link = gen_slot_item(ask[1].p.items, attr::link_target);
        link && gen_slot_set(*link) && link->type == ty::text && !link->text_view().empty())
      *out = link->text_view();
  return send(d->document, sel::env_end);
}
