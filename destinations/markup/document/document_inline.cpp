// MARKUP.DOCUMENT's inline selectors: lists, anchors, breaks, rules, image
// maps, images, links, paragraphs, verbatim and centred blocks, captions,
// associations, on-load blocks and stacked cells. Each sends one or a few
// tagset events; some first keep the generic state with the inherited
// method, and stacked cells become an inherited table of their own kind.
//
// Every start these selectors send is finished by its pair, so that the flag
// stack ends where it began: a list finishes the list it started, a rule is
// one empty element, and a caption that was started is finished whatever its
// position letter.
#include <span>
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/event_items.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/markup/document/document_files.h"

namespace {

// A negative count gives an empty span; cast straight to size_t it would become a huge length.
std::span<AttributeItem> all(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(count > 0 ? count : 0)};
}

// Sends one event with two groups of items: those the method makes itself, in own, and the
// caller's, passed on as they came. With no own items the event carries the caller's alone.
Status with_caller(Object* doc, EventSend call, int32_t count, AttributeItem* items,
                   std::initializer_list<AttributeItem> own = {}) {
  return markup_event(doc, call, own, count, items);
}

// An environment of the selector's own kind around the caller's items.
Status open_kind(Object* doc, int32_t kind, int32_t count, AttributeItem* items) {
  // The caller's items are not copied one by one: they hang as one continuation list behind the
  // element kind, so they must stay alive until the send returns.
  AttributeItem open[] = {item_i32(attr::element_kind, kind),
                          item_list(kContinueList, items, static_cast<uint16_t>(count > 0 ? count : 0))};
  return send(doc, sel::env_start, std::span(open));
}
// The kind must be the one given to open_kind; a list therefore closes with list_start, not with
// list_end.
Status close_kind(Object* doc, int32_t kind) { return send(doc, sel::env_end, item_i32(attr::element_kind, kind)); }

// Reads an item by its place, whatever its id. A place at or past the count gives an empty text,
// so callers need not check for missing items.
std::string_view first_text(int32_t count, AttributeItem* items, int32_t k = 0) {
  return k < count ? textout::item_text_of(items[k]) : std::string_view();
}

// The document's split result of a text (split_string with the split mode).
Status split(Object* doc, std::string_view text, int32_t mode, std::string* out) {
  // The result does not come back in the items of the call: split_string leaves it in the
  // document's clean buffer, from which it is copied into out. A null buffer counts as an empty
  // text, and on failure out stays as it was.
  AttributeItem call[] = {item_text(0, text), item_i32(attr::word_mode, mode)};
  Status s = send(doc, sel::split_string, std::span(call));
  if (failed(s)) return s;
  const MarkupDocData* d = markup_doc(doc);
  out->assign(d->clean.bytes ? d->clean.bytes : "", static_cast<size_t>(d->clean.bytes ? d->clean.fill : 0));
  return 0;
}

// The event of a selector that only starts, finishes or empties it with the
// caller's items appended.
int32_t plain_event(int32_t selector, EventMode* mode) {
  *mode = EventMode::start;
  // Mode and event are chosen together. The default takes every selector not listed and finishes a
  // centre block, so a further selector bound to the method below needs a case of its own here.
  switch (selector) {
    case sel::break_line:
      *mode = EventMode::empty;
      return docevent::breakline;
    case sel::line:
      *mode = EventMode::empty;
      return docevent::line;
    case sel::paragraph:
      *mode = EventMode::empty;
      return docevent::paragraph;
    case sel::map_start:
      return docevent::map;
    case sel::map_end:
      *mode = EventMode::finish;
      return docevent::map;
    case sel::pre_start:
      return docevent::verbatim;
    case sel::pre_end:
      *mode = EventMode::finish;
      return docevent::verbatim;
    case sel::center_start:
      return docevent::center;
    default:
      *mode = EventMode::finish;
      return docevent::center;
  }
}
}  // namespace

// One body serves several selectors, and the selector it was called with decides the event:
// break_line sends an empty breakline, while pre_start and pre_end send the start and the finish
// of the same verbatim event.
YOL_METHOD(mupdoc_plain_inline) {
  TraceGuard trace(self, context, selector);
  EventMode mode;
  const int32_t event = plain_event(selector, &mode);
  return with_caller(self, {event, mode}, count, items);
}

// The environment opens before the event starts, and the end method undoes the two in reverse
// order. If the environment cannot open, no event is started.
YOL_METHOD(mupdoc_list_start) {
  TraceGuard trace(self, context, selector);
  Status s = open_kind(self, sel::list_start, count, items);
  return failed(s) ? s : markup_event(self, {docevent::contents_list});
}

YOL_METHOD(mupdoc_list_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  Status s = markup_event(self, {docevent::contents_list, EventMode::finish});
  return failed(s) ? s : close_kind(self, sel::list_start);
}

// An entry has no end selector of its own in this group: its environment opens and closes within
// this one call, around a single empty event.
YOL_METHOD(mupdoc_list_entry) {
  TraceGuard trace(self, context, selector);
  Status s = open_kind(self, sel::list_entry, count, items);
  std::string text;
  if (!failed(s)) s = split(self, first_text(count, items), EventItems(count, items).i32(attr::word_mode, 0), &text);
  if (!failed(s)) s = with_caller(self, {docevent::list_entry, EventMode::empty}, count, items);
  return failed(s) ? s : close_kind(self, sel::list_entry);
}

// Only the first item is used, as the anchor's name; the caller's other items do not reach the
// event. Without items the name is empty.
YOL_METHOD(mupdoc_document_ref) {
  TraceGuard trace(self, context, selector);
  return markup_event(self, {docevent::anchor, EventMode::empty}, {item_text(attr::name, first_text(count, items))});
}

YOL_METHOD(mupdoc_area) {
  TraceGuard trace(self, context, selector);
  EventItems in(count, items);
  // The items change ids on the way to the tagset: href_text becomes url, transfer becomes
  // element_id and area_text becomes value. The area stays open after this event so that its
  // coordinates fall inside it.
  Status s = markup_event(
      self, {docevent::map_area},
      {item_text(attr::area_shape, in.text(attr::area_shape)), item_text(attr::url, in.text(attr::href_text)),
       item_text(attr::element_id, in.text(attr::transfer)), item_text(attr::event_target, in.text(attr::event_target)),
       item_text(attr::value, in.text(attr::area_text))});
  const auto* points = static_cast<const double*>(in.ptr(attr::points));
  // A null address or a negative count gives no coordinates, and the area is then just a start and
  // a finish.
  const int32_t n = points ? std::max(0, in.i32(attr::point_count, 0)) : 0;
  // Each point is two doubles in a row, so 3 points send 6 coordinate events. The doubling is done
  // in 64 bits because a large count would overflow 32.
  for (int64_t k = 0; k < 2 * int64_t{n} && !failed(s); ++k) {
    const double v = points[k];
    // Converting a double outside the int32_t range is undefined, so such values are held at the
    // limits and NaN, the one value unequal to itself, becomes 0. The rest lose their fraction
    // towards zero: 12.9 gives 12 and -3.7 gives -3.
    const int32_t whole = v != v               ? 0
                          : v >= 2147483647.0  ? 2147483647
                          : v <= -2147483648.0 ? -2147483647 - 1
                                               : static_cast<int32_t>(v);
    s = markup_event(self, {docevent::map_coordinate, EventMode::empty}, {item_i32(attr::coordinate, whole)});
  }
  return failed(s) ? s : markup_event(self, {docevent::map_area, EventMode::finish});
}

YOL_METHOD(mupdoc_image) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::image>(count, items);
  if (failed(in.status)) return in.status;
  const std::string base(markup_text(markup_doc(self), MarkupText::base_name));
  // The sizes go as style measures (a bare number): the environment reads
  // a whole measure record where a size is given by address.
  SizeRecord width{static_cast<double>(in.style_width.i32(0)), 0, 0, nullptr};
  SizeRecord height{static_cast<double>(in.height_alias.i32(0)), 0, 0, nullptr};
  // The address is the first item by place, which is how the graph method passes it. That method
  // also sends its description as transfer, and it goes out here as ref_id.
  std::vector<AttributeItem> sent = {item_i32(attr::empty, 1),
                                     item_i32(attr::event_current_style, 0),
                                     item_i32(attr::no_base_url, in.no_base_url.i32(0)),
                                     item_text(attr::url, first_text(count, items)),
                                     item_text(attr::name, in.name.text()),
                                     item_text(attr::base_url, base),
                                     item_text(attr::ref_id, in.transfer.text()),
                                     item_text(attr::alt_text, in.alt_text.text()),
                                     item_text(attr::map_name, in.map_name.text())};
  // A size that is missing or 0 is left out, not sent as zero: width 640 with height 0 sends
  // style_width alone. The items hold the addresses of the local records, which live until the
  // event has returned.
  if (width.value != 0) sent.push_back(item_ptr(attr::style_width, &width));
  if (height.value != 0) sent.push_back(item_ptr(attr::height_alias, &height));
  return markup_event(self, {docevent::image}, sent);
}

YOL_METHOD(mupdoc_href) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::href>(count, items);
  if (failed(in.status)) return in.status;
  // The text and the address by their places, whatever their ids.
  const std::string_view text = first_text(count, items), target = first_text(count, items, 1);
  Object* adapter = markup_doc(self)->adapter;
  // Without an adapter nothing can resolve the address, so target and text go out just as the
  // caller gave them, with no splitting.
  if (!adapter)
    return with_caller(self, {docevent::hyperlink, EventMode::empty}, count, items,
                       {item_text(attr::url, target), item_text(attr::value, text)});
  std::string room(512, '\0');
  AttributeItem out = item_of(0, ty::text);
  // The item lends the adapter a buffer of 512 bytes for its answer. The buffer has to outlive the
  // item, whose text is read only after the send.
  out.v.counted.cap = 512;
  out.p.ptr = room.data();
  // An absent anchor item counts as 1, while the two flags after it count as 0 when absent.
  Status s = send(adapter, sel::full_href, out, item_text(attr::file_path, target),
                  item_text(attr::ref_id, in.transfer.text()), item_i32(attr::anchor, in.anchor.i32(1)),
                  item_i32(attr::no_base_url, in.no_base_url.i32(0)), item_i32(attr::href_no_path, in.href_no_path.i32(0)));
  if (failed(s)) return s;
  const std::string link(out.text_view());
  std::string value;
  if (failed(s = split(self, text, in.word_mode.i32(0), &value))) return s;
  return with_caller(self, {docevent::hyperlink, EventMode::empty}, count, items,
                     {item_text(attr::url, link), item_text(attr::value, value)});
}

YOL_METHOD(mupdoc_onload_start) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  // This goes out before the on-load event starts, so what it writes comes ahead of that block; if
  // it fails, the block is not started.
  Status s = send(self, sel::fillin_window_onload_block);
  return failed(s) ? s : markup_event(self, {docevent::graph_onload});
}

YOL_METHOD(mupdoc_onload_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  return markup_event(self, {docevent::graph_onload, EventMode::finish});
}

YOL_METHOD(mupdoc_onload_block) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  // The count is the adapter's, not the caller's, and travels as text: 3 is sent as "3".
  const int32_t n = markup_adapter_int(self, attr::onload_count);
  return markup_event(self, {docevent::graph_fillin_block, EventMode::empty},
                      {item_text(attr::value, std::to_string(n))});
}

YOL_METHOD(mupdoc_association_start) {
  TraceGuard trace(self, context, selector);
  // The inherited method runs first, so the generic state is in place before the tagset sees the
  // event.
  Status s = send_to(self, context->parent, sel::association_start, all(count, items));
  return failed(s) ? s : with_caller(self, {docevent::association}, count, items);
}

YOL_METHOD(mupdoc_association_end) {
  TraceGuard trace(self, context, selector);
  // The flag is read before the inherited end runs, while it still describes the open association.
  // When it is not set, no finish is sent, but the inherited end is called all the same.
  Status s = gendoc_data(self)->in_association ? markup_event(self, {docevent::association, EventMode::finish}) : 0;
  return failed(s) ? s : send_to(self, context->parent, sel::association_end, all(count, items));
}

YOL_METHOD(mupdoc_caption_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::caption_start, all(count, items));
  // The letter is read after the inherited start has had its chance to set it. For 'B' no event is
  // started, and the end method skips its finish by the same test, so the pair stays balanced.
  const char letter = gendoc_data(self)->caption_position;
  if (failed(s) || letter == 'B') return s;
  return with_caller(self, {docevent::caption}, count, items, {item_text(attr::value_type, std::string(1, letter))});
}

YOL_METHOD(mupdoc_caption_end) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  // Both values are taken before the inherited end, which may change them; the tests below need
  // them as they were on entry.
  const int16_t ended = d->caption_ended;
  const char letter = d->caption_position;
  Status s = 0;
  if (letter != 'B')
    s = with_caller(self, {docevent::caption, EventMode::finish}, count, items,
                    {item_text(attr::value_type, std::string(1, letter))});
  if (failed(s) || failed(s = send_to(self, context->parent, sel::caption_end, all(count, items)))) return s;
  // For 'B' a flag that was 0 on entry is put back to 0, whatever the inherited end made of it. A
  // flag already set on entry is left as that method leaves it.
  if (letter == 'B' && ended == 0) d->caption_ended = 0;
  return 0;
}

// A stacked value is a row holding one cell, and both inherited starts get the same items. The end
// method closes the cell before the row.
YOL_METHOD(mupdoc_stacked_value_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::row_start, all(count, items));
  return failed(s) ? s : send_to(self, context->parent, sel::cell_start, all(count, items));
}

YOL_METHOD(mupdoc_stacked_value_end) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::cell_end, all(count, items));
  return failed(s) ? s : send_to(self, context->parent, sel::row_end, all(count, items));
}

YOL_METHOD(mupdoc_stacked_cell_start) {
  TraceGuard trace(self, context, selector);
  EventItems in(count, items);
  AttributeItem justification = item_of(attr::positional, ty::byte);
  // Without a horizontal_justify item the column is justified 'r'. The value is stored as a single
  // byte to match the item's type.
  justification.v.b =
      static_cast<int8_t>(in.has(attr::horizontal_justify) ? item_int(*in.find(attr::horizontal_justify)) : 'r');
  AttributeItem start[] = {item_i32(attr::table_kind, 2),
                           item_list(kContinueList, items, static_cast<uint16_t>(count > 0 ? count : 0))};
  // All three items carry the same positional id, so only their order tells them apart: width,
  // justification, value type.
  AttributeItem spec[] = {item_i32(attr::positional, in.i32(attr::column_width, 0)), justification,
                          item_i32(attr::positional, in.i32(attr::value_type, 0))};
  // The calls go to the parent class, in table order: table, a specification of one column, then
  // the body. The first failure stops the chain. Table and body stay open for the values and are
  // closed by the end method.
  Status s = send_to(self, context->parent, sel::table_start, std::span(start));
  if (!failed(s)) s = send_to(self, context->parent, sel::colspec_start, item_i32(attr::repeat_columns, 1));
  if (!failed(s)) s = send_to(self, context->parent, sel::colspec, std::span(spec));
  if (!failed(s)) s = send_to(self, context->parent, sel::colspec_end, item_i32(attr::columns, 1));
  return failed(s) ? s : send_to(self, context->parent, sel::body_start);
}

YOL_METHOD(mupdoc_stacked_cell_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  // Only body and table are left to close, the inner one first, since the start method already
  // ended the column specification.
  Status s = send_to(self, context->parent, sel::body_end);
  return failed(s) ? s : send_to(self, context->parent, sel::table_end);
}
