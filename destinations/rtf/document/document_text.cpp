// RTF.DOCUMENT's text events: strings, styled text, paragraph marks, line
// breaks and links go into the cell being built, else into the body;
// paragraphs and captions outside a table are tables of one cell. RTF has no
// special characters for the text-output document's cleaning: the RTF
// writers escape what they write themselves. Also the engine's marks and
// inline functions.
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/rtf/document/document.h"
#include "destinations/generic/include/gendoc/document.h"
#include "destinations/rtf/tables/rtf_table.h"
#include "host/classes/methods.h"

#include "host/core/narrowing.h"

using textout::item_text_of;

YOL_METHOD(rtfdoc_put_string) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (d->failed) return st::reported;
  // A cell being built takes the text; the row writes it with the cell.
  if (d->cell) return send(d->cell, sel::put_string, rtf_items(count, items));
  if (count < 1 || !d->charset) return st::bad_item;
  const auto in = ev::read<ev::put_string>(count, items);
  if (failed(in.status)) return in.status;
  RtfDocSink body(self, rtftarget::body);
  // The engine's marks (line splits, hard blanks) become RTF; the rest is
  // escaped and written as it stands. The text is read by its place,
  // whatever its id.
  if (failed(fart(body, *d->charset, item_text_of(items[0]), true, rtfesc::escape))) return st::reported;
  return in.end_line.flag() ? body.put("", wflag::line_end) : 0;
}

YOL_METHOD(rtfdoc_paragraph) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  RtfDocSink body(self, rtftarget::body);
  Status s = body.put("{\\par}", wflag::convert);
  return failed(s) ? s : body.flush();
}

namespace {
constexpr char kSplitMark[] = {kRtfEscape, 'n'};

// A paragraph or a caption written as a table of one row and one cell.
Status one_cell_table(Object* self, std::span<AttributeItem> given) {
  Status s = send(self, sel::table_start, given);
  if (!failed(s)) rtf_table_full_width(gendoc_data(self)->table);
  if (!failed(s)) s = send(self, sel::row_start);
  if (!failed(s)) s = send(self, sel::format_cell, given);
  if (!failed(s)) s = send(self, sel::row_end);
  if (!failed(s)) s = send(self, sel::table_end);
  return s;
}

}  // namespace

YOL_METHOD(rtfdoc_break_line) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  RtfDocData* d = rtf_doc(self);
  if (d->cell) return send(d->cell, sel::put_string, item_text(0, std::string_view(kSplitMark, 2)));
  RtfDocSink body(self, rtftarget::body);
  Status s = body.put("{\\line}", wflag::convert);
  return failed(s) ? s : body.flush();
}

// Styled text goes into the cell being built, else into the body.
YOL_METHOD(rtfdoc_format_text) {
  TraceGuard trace(self, context, selector);
  return send(self, sel::put_string, rtf_items(count, items));
}

// A paragraph outside a table is a table of one cell; inside a cell its
// text is the cell's.
YOL_METHOD(rtfdoc_paragraph_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, rtf_items(count, items));
  if (failed(s) || count <= 0) return s;
  const auto in = ev::read<ev::paragraph_start>(count, items);
  if (failed(in.status)) return in.status;
  const std::string_view text = in.cell_text.text();
  if (text.empty()) return s;
  if (rtf_doc(self)->cell) return send(self, sel::format_text, item_text(0, text));
  return one_cell_table(self, rtf_items(count, items));
}

// A caption above its table ("T") is a table of one cell; others write
// nothing here.
YOL_METHOD(rtfdoc_caption_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, rtf_items(count, items));
  if (failed(s) || count <= 0) return s;
  const auto in = ev::read<ev::caption_start>(count, items);
  if (failed(in.status)) return in.status;
  if (rtf_doc(self)->caption_position != 'T' || in.cell_text.text().empty()) return s;
  return one_cell_table(self, rtf_items(count, items));
}

// The contents entries of the output's levels go before its first table.
YOL_METHOD(rtfdoc_table_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, rtf_items(count, items));
  if (failed(s) || !rtf_doc(self)->adapter) return s;
  return send(rtf_doc(self)->adapter, sel::make_tocentry);
}

// A link: a HYPERLINK field in the body; inside a cell the display text is
// the cell's and the cell is written as the link when it ends.
YOL_METHOD(rtfdoc_href) {
  TraceGuard trace(self, context, selector);
  RtfDocData* d = rtf_doc(self);
  if (count < 2 || !d->charset) return st::bad_item;
  const auto in = ev::read<ev::href>(count, items);
  if (failed(in.status)) return in.status;
  // The text and the address by their places, whatever their ids.
  const std::string_view display = textout::item_text_of(items[0]);
  const std::string_view target = textout::item_text_of(items[1]);
  const bool without_base = in.no_base_url.flag();
  if (d->cell) {
    if (!d->link) d->link = new RtfCellLink;
    *d->link = RtfCellLink{d->cell, std::string(target), without_base};
    return send(d->cell, sel::put_string, item_text(0, display));
  }
  RtfDocSink body(self, rtftarget::body);
  Status s = url_rtf(body, *d->charset, display, target, without_base, false, rtfesc::escape);
  return failed(s) ? s : body.flush();
}

YOL_METHOD(rtfdoc_no_specials) {
  TraceGuard trace(self, context, selector);
  (void)self, (void)count;
  Items in(count, items);
  if (auto* record = static_cast<SpecialChars*>(in.ptr(attr::special_chars))) record->count = 0;
  return 0;
}

// The marks the formatting engine puts where it splits a line and where a
// blank must not break; the text writers turn them into "{\line}" and "\~".
YOL_METHOD(rtfdoc_get_mark) {
  TraceGuard trace(self, context, selector);
  (void)self;
  if (count < 1) return 0;
  static constexpr char kSplit[] = {kRtfEscape, 'n'};
  static constexpr char kSpace[] = {kRtfEscape, '_'};
  items[0] = item_text(0, std::string_view(selector == sel::get_split ? kSplit : kSpace, 2));
  return 0;
}

// The stream is opened by the parent: nothing of the page globals waits on it.
YOL_METHOD(rtfdoc_doc_is_open) {
  TraceGuard trace(self, context, selector);
  (void)self, (void)count, (void)items;
  return 0;
}

// An inline function becomes the escape sequence the text writers know, or
// its name as text; the engine's formatted string receives it unchanged.
YOL_METHOD(rtfdoc_format_function) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  auto* result = static_cast<GenString*>(in.ptr(attr::function_result));
  if (!result) return 0;
  const std::string text = rtf_inline_function(in.text(attr::function_name), in.text(attr::function_argument));
  set_gen_string(nullptr, self->pool, result, text.data(), size32(text.size()), kNoSplit,
                 genflag::formatted);
  return 0;
}
