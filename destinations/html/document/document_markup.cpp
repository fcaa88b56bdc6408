// HTML text markup: line breaks, rules, paragraphs and blocks, font tags on
// a font stack or spans with inline style, styled texts, links, style values
// around content, inline functions, cells, captions and associations, and the
// three pieces of text cleaning (split text, space text, entity table).
#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"
#include "destinations/generic/include/gendoc/event_views.h"
#include "host/classes/methods.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "destinations/generic/include/gendoc/gen_string.h"

namespace {
// Bytes offered to the adapter for a resolved link.
constexpr int32_t kHrefRoom = 512;
// Entries in the first allocation of the font stack, which doubles each time it is full.
constexpr int32_t kFontStackStart = 50;

// The entity table: user and data text cannot open a tag or an entity, nor
// leave a quoted value. The blank comes last: it is left out unless asked for.
constexpr std::pair<char, std::string_view> kEntities[] = {
    {'>', "&gt;"},     {'<', "&lt;"},   {'\x01', "&#169;"}, {'\x02', "&#174;"},
    {'\x04', "&#153;"}, {'&', "&amp;"}, {'"', "&quot;"},    {' ', "&nbsp;"},
};

// The clean buffer as it stands.
std::string_view clean_text(Object* self) {
  // The view points into the document's own buffer, which the next split may refill; copy it if it
  // has to last beyond that. A buffer not yet allocated reads as empty.
  const GenioDocData* d = genio_doc(self);
  return {d->clean.bytes ? d->clean.bytes : "", static_cast<size_t>(d->clean.bytes ? d->clean.fill : 0)};
}

// Returns only a status; the cleaned text is then read through the function above.
Status split(Object* self, std::string_view text, int32_t mode, int32_t blank = 0, int32_t directives = 0) {
  AttributeItem call[] = {item_text(0, text), item_i32(attr::word_mode, mode), item_i32(attr::blank_mode, blank),
                          item_i32(attr::print_directives, directives)};
  return send(self, sel::split_string, std::span(call));
}

// Pushes one entry and grows the stack when full: 50 entries, then 100, then 200. The pointer and
// capacity change only after the allocation succeeded, so a failure leaves the old stack in use.
bool push_font(Object* self, HtmlDocData* d, int32_t bits) {
  if (d->font_depth == d->font_capacity) {
    const int32_t capacity = d->font_capacity ? d->font_capacity * 2 : kFontStackStart;
    // Computed in 64 bits, so the byte count does not overflow where the entry count still fits.
    const int64_t bytes = int64_t{capacity} * int64_t{sizeof(int32_t)};
    auto* grown = static_cast<int32_t*>(d->fonts ? xmrealc(self->pool, d->fonts, bytes) : pool_alloc(self->pool, bytes));
    if (!grown) return false;
    d->fonts = grown;
    d->font_capacity = capacity;
  }
  d->fonts[d->font_depth++] = bits;
  return true;
}

// Opens an environment for a styled text with the caller's items after it.
Status open_text_environment(Object* self, int32_t kind, int32_t raw, int32_t count, AttributeItem* items) {
  // As the nested list comes last, leaving it out for an empty call only takes a shorter span.
  AttributeItem call[] = {item_i32(attr::element_kind, kind), item_i32(attr::raw, raw),
                          item_list(kContinueList, items, static_cast<uint16_t>(count > 0 ? count : 0))};
  return send(self, sel::env_start, std::span(call, count > 0 ? 3 : 2));
}

Status close_text_environment(Object* self, int32_t kind) {
  return send(self, sel::env_end, item_i32(attr::element_kind, kind));
}

// Callers use this between the start of a tag and its closing bracket, so they must write out
// their pending markup first.
Status inline_style(Object* self) { return send(self, sel::write_style, item_i32(0, 1)); }

// The captured text without the byte that starts formatting commands: the
// caller's formatted string reads a byte 3 as the start of one.
std::string clean_capture(const HtmlDocData* d) {
  std::string text(d->capture.bytes ? d->capture.bytes : "", static_cast<size_t>(d->capture.fill));
  std::erase(text, '\x03');
  return text;
}

}  // namespace

YOL_METHOD(htmdoc_break_line) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  return HtmlWriter(self).put("<br> ", hflag::line).write();
}

YOL_METHOD(htmdoc_line) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::line>(count, items);
  if (failed(in.status)) return in.status;
  const int32_t size = in.node_size.i32();
  HtmlWriter w(self);
  w.put("<HR", hflag::conv);
  // A size of 0 means none was asked for, and the attribute is left out.
  if (size) w.put(" SIZE=", hflag::conv).copy(std::to_string(size));
  return w.put(">", hflag::line).write();
}

YOL_METHOD(htmdoc_fixed_tag) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  // One method serves several selectors; those not named in the switch get the paragraph tag.
  std::string_view tag = "<P>";
  switch (selector) {
    case sel::pre_start: tag = "<PRE>"; break;
    case sel::pre_end: tag = "</PRE>"; break;
    case sel::center_start: tag = "<CENTER>"; break;
    case sel::center_end: tag = "</CENTER>"; break;
    default: break;
  }
  return HtmlWriter(self).put(tag, hflag::line).write();
}

namespace {
// The font start markup of the current environment, unconverted; its stack bits.
int32_t font_markup(Object* self, std::string* out) {
  // Each value has a room of its own because all the views are in use together.
  StyleRoom rooms[5];
  const std::string_view face = html_style_view(self, attr::font_face, rooms[0]);
  const std::string_view size = html_style_view(self, attr::font_size, rooms[1]);
  const std::string_view colour = html_style_view(self, attr::foreground_color, rooms[2]);
  int32_t bits = 0;
  // One font tag carries whichever of the three values are set. With a face and a colour but no
  // size it has two attributes; with none of them there is no tag and no font bit.
  if (!face.empty() || !size.empty() || !colour.empty()) {
    out->append("<font ");
    for (const auto& [name, value] : {std::pair{" face=\"", face}, {" size=\"", size}, {" color=\"", colour}}) {
      if (value.empty()) continue;
      out->append(name);
      html_escape_into(*out, value);
      out->push_back('"');
    }
    out->push_back('>');
    bits |= fontbit::font;
  }
  const std::string_view weight = html_style_view(self, attr::font_weight, rooms[3]);
  const std::string_view style = html_style_view(self, attr::font_style, rooms[4]);
  // Only the first letter decides: "bold" and "Bolder" count, "700" does not. Likewise "italic"
  // counts and "oblique" does not.
  if (!weight.empty() && (weight[0] == 'b' || weight[0] == 'B')) out->append("<b>"), bits |= fontbit::bold;
  if (!style.empty() && (style[0] == 'i' || style[0] == 'I')) out->append("<i>"), bits |= fontbit::italic;
  // The underline needs only to be present; its value is not looked at.
  if (html_style_present(self, attr::underline)) out->append("<u>"), bits |= fontbit::underline;
  return bits;
}

// The closing tags of one font stack entry, innermost first.
void font_end_markup(int32_t bits, HtmlWriter& w) {
  // The tags were opened as font, bold, italic, underline, so they are closed in the reverse order
  // to nest properly.
  if (bits & fontbit::underline) w.put("</u>", hflag::conv);
  if (bits & fontbit::italic) w.put("</i>", hflag::conv);
  if (bits & fontbit::bold) w.put("</b>", hflag::conv);
  if (bits & fontbit::font) w.put("</font>", hflag::conv);
}
}  // namespace

// Starts the body font and keeps its markup and bits, so that the two functions below can close it
// around an outermost table and open it again. With CSS there are no font tags and nothing is
// kept.
Status html_body_font_start(Object* self) {
  HtmlDocData* d = html_doc(self);
  Status s = send(self, sel::font_start);
  if (failed(s) || d->css) return s;
  std::string markup;
  d->body_font_bits = font_markup(self, &markup);
  return textout::owned_set(self->pool, &d->body_font, markup);
}

Status html_body_font_close(Object* self) {
  HtmlDocData* d = html_doc(self);
  // The depth is raised on every call, whatever the other tests say, to pair with the lowering in
  // the reopen function. The font is closed only for the outermost table, and only when the body
  // font is the single stack entry: a nested table finds a depth of 1 and returns at once.
  if (d->table_depth++ != 0 || d->css || d->font_depth != 1 || d->fonts[0] != d->body_font_bits ||
      d->body_font_bits == 0)
    return 0;
  HtmlWriter w(self);
  // Only the tags are written; the stack entry stays, because the saved markup will open the same
  // font again.
  font_end_markup(d->body_font_bits, w);
  d->body_font_closed = 1;
  return w.put("", hflag::line).write();
}

Status html_body_font_reopen(Object* self) {
  HtmlDocData* d = html_doc(self);
  if (d->table_depth > 0) --d->table_depth;
  // Inner tables stop here, and so does an outermost table for which nothing was closed.
  if (d->table_depth != 0 || !d->body_font_closed) return 0;
  d->body_font_closed = 0;
  return HtmlWriter(self).put(textout::owned_view(d->body_font), hflag::line).write();
}

YOL_METHOD(htmdoc_font_start) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  HtmlDocData* d = html_doc(self);
  // The end method tests the same flag, so with CSS neither of them touches the stack.
  if (d->css) return 0;
  std::string markup;
  const int32_t bits = font_markup(self, &markup);
  Status s = HtmlWriter(self).put(markup, hflag::conv).write();
  if (failed(s)) return s;
  // An entry is pushed even when no tag was written; its bits are then 0, and the matching end
  // pops it and writes nothing.
  return push_font(self, d, bits) ? 0 : st::out_of_memory;
}

YOL_METHOD(htmdoc_font_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  HtmlDocData* d = html_doc(self);
  if (d->css) return 0;
  // An end without a start is noted and otherwise ignored, so the page goes on.
  if (d->font_depth == 0) {
    xebug("YOL: Font stack underflow");
    return 0;
  }
  HtmlWriter w(self);
  font_end_markup(d->fonts[--d->font_depth], w);
  return w.write();
}

YOL_METHOD(htmdoc_format_text) {
  TraceGuard trace(self, context, selector);
  HtmlDocData* d = html_doc(self);
  const auto in = ev::read<ev::format_text>(count, items);
  if (failed(in.status)) return in.status;
  const int32_t mode = in.word_mode.i32();
  const int32_t saved = d->css;
  // With the flag raised, whatever is sent from here on takes the CSS way, so this text gets a
  // span even in a document that uses font tags.
  d->css = 1;
  Status s = open_text_environment(self, sel::format_text, 1, count, items);
  if (failed(s)) return s;
  const std::string_view text = count > 0 ? items[0].text_view() : std::string_view{};
  // An empty text is not split, and the clean buffer then still holds an earlier text; that is why
  // the text is tested again before the buffer is written.
  if (!text.empty() && failed(s = split(self, text, mode))) return s;
  HtmlWriter w(self);
  w.put("<span ", hflag::conv);
  // The opening of the span must be out before write_style adds its attribute to it.
  if (failed(s = w.write()) || failed(s = inline_style(self))) return s;
  w.put(">");
  const std::string url = html_style_value(self, attr::url);
  const std::string target = html_style_value(self, attr::link_target);
  // Anchors cannot nest in HTML, so one left open is closed before this text opens its own.
  // Without a link of its own the open anchor is left alone.
  if (!url.empty() && d->open_anchor) {
    w.put("</a>");
    d->open_anchor = 0;
  }
  if (!url.empty()) {
    w.put(" <a href=", hflag::conv_quote).copy(html_escape(url), hflag::quote);
    if (!target.empty()) w.put(" Target=", hflag::conv_quote).copy(html_escape(target), hflag::quote);
    w.put(">");
  }
  if (!text.empty()) w.copy(std::string(clean_text(self)));
  if (!url.empty()) w.put("</a>");
  w.put("</span>");
  if (failed(s = w.write()) || failed(s = close_text_environment(self, sel::format_text))) return s;
  d->css = saved;
  return 0;
}

YOL_METHOD(htmdoc_format_text_start) {
  TraceGuard trace(self, context, selector);
  HtmlDocData* d = html_doc(self);
  Items in(count, items);
  Status s = open_text_environment(self, sel::format_text_start, d->css, count, items);
  if (failed(s)) return s;
  // The text is found by its id here, whereas the method above takes whatever comes first.
  const AttributeItem* text = in.find(attr::cell_text);
  const bool given = text && !text->text_view().empty();
  if (given && failed(s = split(self, text->text_view(), in.i32(attr::word_mode, 0)))) return s;
  // Without CSS the start is handed to the font stack, which the end method pops again.
  if (!d->css) return send(self, sel::font_start);
  HtmlWriter w(self);
  if (failed(s = w.put("<span ", hflag::conv).write()) || failed(s = inline_style(self))) return s;
  w.put(">", hflag::conv);
  if (given) w.copy(std::string(clean_text(self)));
  return w.write();
}

YOL_METHOD(htmdoc_format_text_end) {
  TraceGuard trace(self, context, selector);
  (void)count, (void)items;
  // The choice must match the one made at the start: a span with CSS, a font stack entry without.
  Status s = html_doc(self)->css ? HtmlWriter(self).put("</span>", hflag::conv).write() : send(self, sel::font_end);
  if (failed(s)) return s;
  return close_text_environment(self, sel::format_text_end);
}

// The adapter resolves the link, the split cleans the label, and the anchor is then written in
// steps with the environment's pretext and posttext inside it.
YOL_METHOD(htmdoc_href) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::href>(count, items);
  if (failed(in.status)) return in.status;
  const std::string_view label = in.label.text();
  const std::string_view link = in.link.text();
  // The adapter is given this buffer and its size through the first item of the request.
  std::string resolved(kHrefRoom, '\0');
  AttributeItem out = item_of(0, ty::text);
  out.v.counted.cap = kHrefRoom;
  out.p.ptr = resolved.data();
  // Without a link of its own the entry points into the body file (its URL or name).
  std::vector<AttributeItem> ask = {out};
  if (!link.empty()) ask.push_back(item_text(attr::file_path, link));
  // The caller's own item is passed on, so its type and value reach the adapter unchanged.
  if (in.transfer) ask.push_back(*in.transfer.item());
  // The anchor number is 1 when the caller gives none.
  ask.push_back(item_i32(attr::anchor, in.anchor.i32(1)));
  ask.push_back(item_i32(attr::no_base_url, in.no_base_url.i32()));
  ask.push_back(item_i32(attr::href_no_path, in.href_no_path.i32()));
  Status s = send(html_adapter(self), sel::full_href, std::span(ask));
  if (failed(s)) return s;
  // The answer is read from the vector, not from the local item, since the vector holds a copy of
  // it.
  const std::string href(ask[0].text_view());
  if (failed(s = split(self, label, in.word_mode.i32(), in.blank_mode.i32(), in.print_directives.i32())))
    return s;
  // Copied out because the clean buffer is shared and the label is written only after another
  // send.
  const std::string cleaned(clean_text(self));
  HtmlWriter w(self);
  // Percent-encoding comes first and escaping last, as the escaping is for the quotes around the
  // finished link.
  w.put("<A HREF=\"", hflag::conv).copy(html_escape(html_href_encode(href)));
  const std::string_view target = in.event_target.text();
  // This piece starts with the quote that ends the link; the next one ends whichever value is
  // still open.
  if (!target.empty()) w.put("\" TARGET=\"", hflag::conv).copy(html_escape(target));
  w.put("\">", hflag::conv);
  // The writer is emptied before each send, so that the style text lands after the tag and before
  // the label.
  if (failed(s = w.write()) || failed(s = send(self, sel::put_style_item, item_i32(0, attr::pretext)))) return s;
  if (failed(s = w.copy(cleaned).write())) return s;
  if (failed(s = send(self, sel::put_style_item, item_i32(0, attr::posttext)))) return s;
  return w.put("</a>", hflag::line).write();
}

// Has two uses: with a cell text item in the call the style value is handed back in that item and
// nothing is written; without one its text goes to the page.
YOL_METHOD(htmdoc_put_style_item) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return 0;
  const int32_t id = item_int(items[0]);
  AttributeItem* record = genio_doc(self)->record;
  AttributeItem* value = record ? gen_slot_item(record, id) : nullptr;
  // An unset value is no error, and the caller's item is then left untouched.
  if (!value || !gen_slot_set(*value)) return 0;
  if (AttributeItem* out = Items(count, items).find(attr::cell_text)) {
    *out = *value;
    // The copy brought the style attribute's id along; the caller's item gets its own id back.
    out->id = attr::cell_text;
    return 0;
  }
  const std::string text = html_style_value(self, id);
  return text.empty() ? 0 : HtmlWriter(self).put(text).write();
}

YOL_METHOD(htmdoc_put_pre_post) {
  TraceGuard trace(self, context, selector);
  // A first item other than 0 asks for the opening half, HTML then image; otherwise the closing
  // half runs in mirrored order, image then HTML.
  const bool before = count > 0 && item_int(items[0]) != 0;
  const auto image = [&](int16_t id) -> Status {
    const std::string ref = html_style_value(self, id);
    if (ref.empty()) return 0;
    // The reference is used as it stands, without the document's base URL in front.
    return send(self, sel::image, item_text(0, ref), item_i32(attr::no_base_url, 1));
  };
  Status s = 0;
  if (before) {
    if (failed(s = HtmlWriter(self).copy(html_style_value(self, attr::prehtml)).write())) return s;
    return image(attr::preimage);
  }
  if (failed(s = image(attr::postimage))) return s;
  return HtmlWriter(self).copy(html_style_value(self, attr::posthtml)).write();
}

YOL_METHOD(htmdoc_format_cell) {
  TraceGuard trace(self, context, selector);
  const auto in = ev::read<ev::format_cell>(count, items);
  if (failed(in.status)) return in.status;
  const int32_t heading = in.heading_cell.i32();
  // The cell start receives all the caller's items, while the cell end is told only whether this
  // is a heading cell.
  Status s = send(self, sel::cell_start, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  if (failed(s)) return s;
  return send(self, sel::cell_end, item_i32(attr::heading_cell, heading));
}

YOL_METHOD(htmdoc_get_split) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return 0;
  // The answer replaces the caller's first item in place and keeps its id; the text is a literal,
  // which lives as long as the program.
  items[0] = item_text(items[0].id, "<br>");
  return 0;
}

YOL_METHOD(htmdoc_get_space) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return 0;
  items[0] = item_text(items[0].id, "&nbsp;");
  return 0;
}

YOL_METHOD(htmdoc_get_special_chars) {
  TraceGuard trace(self, context, selector);
  (void)self;
  Items in(count, items);
  auto* record = static_cast<SpecialChars*>(in.ptr(attr::special_chars));
  if (!record) return 0;
  const bool blank = in.i32(attr::blank_mode, 0) != 0;
  // Counting starts at zero, so a record used before is refilled rather than extended: 8 entries
  // with the blank, 7 without.
  record->count = 0;
  for (const auto& [c, text] : kEntities) {
    if (c == ' ' && !blank) continue;
    record->chars[record->count] = static_cast<uint8_t>(c);
    Replacement& r = record->replacements[record->count++];
    // The room is cleared first, so the bytes after the text are zero; the length leaves them out,
    // as in 4 for the greater-than entity.
    std::memset(r.text, 0, sizeof r.text);
    std::memcpy(r.text, text.data(), text.size());
    r.length = size32(text.size());
  }
  return 0;
}

// Renders an inline function through the capture buffer, which grows with what
// it holds, into the caller's formatted string.
YOL_METHOD(htmdoc_format_function) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  HtmlDocData* d = html_doc(self);
  const std::string_view name = in.text(attr::function_name);
  const std::string_view argument = in.text(attr::function_argument);
  // A span can be spread over two calls: state 0 writes the opening tag, the style and the
  // argument, any other state the argument and the closing tag.
  const bool finish = in.i32(attr::function_state, 0) != 0;
  // Capture is on before the first write, and the fill of 0 drops what an earlier function left in
  // the buffer.
  d->capture_on = 1;
  d->capture.fill = 0;
  HtmlWriter w(self);
  Status s = 0;
  if (name == "span") {
    if (!finish) {
      s = w.put("<span", hflag::conv).write();
      if (!failed(s)) s = inline_style(self);
      w.put(">");
    }
    w.put(argument);
    if (finish) w.put("</span>", hflag::conv);
  } else if (name == "super") {
    w.put("<sup>", hflag::conv).put(argument).put("</sup>", hflag::conv);
  } else if (name == "sub") {
    w.put("<sub>", hflag::conv).put(argument).put("</sub>", hflag::conv);
  } else {
    // A name not known here gives its argument without a tag around it.
    w.put(argument);
  }
  if (!failed(s)) s = w.write();
  // Switched off before the status is looked at, so a failed function does not leave later output
  // going to the buffer.
  d->capture_on = 0;
  if (failed(s)) return s;
  auto* result = static_cast<GenString*>(in.ptr(attr::function_result));
  // Without a place for the result the function still runs and succeeds, and its text is dropped.
  if (!result) return 0;
  return textout::fill_gen_string(self->pool, result, clean_capture(d));
}

// Builds a table without rules or frame around the association. The row opened last stays open for
// the caption and the content, and is closed by the end method.
YOL_METHOD(htmdoc_association_start) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  std::vector<AttributeItem> table = {item_text(attr::rules, "none"), item_text(attr::frame, "void")};
  // The caller's items follow the two defaults.
  for (int32_t i = 0; i < count; ++i) table.push_back(items[i]);
  if (failed(s = send(self, sel::table_start, std::span(table)))) return s;
  return send(self, sel::row_start);
}

YOL_METHOD(htmdoc_association_end) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  // The association flag is read before the parent class runs, which here comes last.
  if (d->in_association) {
    // A cell is open only when a caption has ended, because the caption end opens one for the
    // content that follows it.
    Status s = d->caption_ended ? send(self, sel::cell_end) : 0;
    if (!failed(s)) s = send(self, sel::row_end);
    if (!failed(s)) s = send(self, sel::table_end);
    if (failed(s)) return s;
  }
  return wobmth(self, context->parent, selector, count, items);
}

YOL_METHOD(htmdoc_caption_start) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  // The parent class runs first, and the position is read after it. A caption at the bottom gets
  // no cell of its own here.
  if (failed(s) || gendoc_data(self)->caption_position == 'B') return s;
  return send(self, sel::cell_start, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

YOL_METHOD(htmdoc_caption_end) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = gendoc_data(self);
  const std::span<AttributeItem> given(items, static_cast<size_t>(count > 0 ? count : 0));
  Status s = 0;
  // A caption on top closes its cell and its row, and the content gets a cell in a new row. One on
  // the left closes only its cell, and the content goes into the next cell of the same row.
  if (d->caption_position == 'T') {
    s = send(self, sel::cell_end);
    if (!failed(s)) s = send(self, sel::row_end);
    if (!failed(s)) s = send(self, sel::row_start);
    if (!failed(s)) s = send(self, sel::cell_start, given);
  } else if (d->caption_position == 'L') {
    s = send(self, sel::cell_end);
    if (!failed(s)) s = send(self, sel::cell_start, given);
  }
  if (failed(s)) return s;
  // Kept from before the parent class runs, since that call may change the flag.
  const int16_t was_done = d->caption_ended;
  s = wobmth(self, context->parent, selector, count, items);
  // For a bottom caption no content cell was opened here, so a flag that was 0 goes back to 0;
  // otherwise the association end would close a cell on its account.
  if (d->caption_position == 'B' && !was_done) d->caption_ended = 0;
  return s;
}
