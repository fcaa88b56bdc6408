// RTF.ODA's new_title: procedure titles and note lines as one-row tables of
// the document. A procedure title is a "ProcTitle" (or "ProcTitleFixed")
// cell; a note line that carries a severity marker ("%z", "%1z" to "%4z")
// becomes a banner cell ("ErrorBanner", "WarnBanner" ...) beside its content
// cell, the marker taken out. At most ten lines are written, blank ones not
// counted. Kind 2 writes the procedure titles kept by the parent at a page
// start (in the header, so that every page shows them).
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/rtf/adapter/oda.h"
#include "destinations/rtf/adapter/oda_writer.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/rtf/document/rtf_environment.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kMostLines = 10;
constexpr size_t kTitleData = 14;
constexpr int32_t kNotes = kRtfNoteLines;

// One title line as its object exports it.
struct TitleLine {
  std::string text;
  char justify = 0;      // 273, upper case; 0 none
  char align = 0;        // 2343, upper case; 0 none
  bool fixed = false;    // bit 0 of the title data: a fixed-pitch line
  int32_t blank_before = -1;  // 371; -1 not set
  int32_t rule = -1;          // 2234; -1 not set
  bool rule_on_blank = false;  // 580
  int32_t value = 0;           // 619
};

char upper(uint8_t c) { return c ? static_cast<char>(upper_char(static_cast<char>(c))) : 0; }

int32_t set_or(const AttributeItem& it, int32_t absent) { return it.status > 0 ? absent : item_int(it); }

Status read_line(Object* strings, Object* title, TitleLine* out) {
  uint8_t data[kTitleData] = {};
  AttributeItem ask[] = {item_text(attr::positional, ""),     item_ptr(attr::positional, data),
                         item_of(attr::horizontal_justify, ty::byte), item_of(attr::text_align, ty::byte),
                         item_of(attr::text, ty::handle),     item_i32(attr::ts, 0),
                         item_i32(attr::row_positioned, 0),   item_of(attr::line_character, ty::byte),
                         item_i32(attr::page_setting_2, 0)};
  Status s = send(title, sel::export_interface, std::span(ask));
  if (failed(s)) return s;
  out->justify = upper(ask[2].v.b);
  out->align = upper(ask[3].v.b);
  out->fixed = (data[0] & 1) != 0;
  out->blank_before = set_or(ask[5], -1);
  out->rule = set_or(ask[6], -1);
  out->rule_on_blank = ask[7].status <= 0 && ask[7].v.b != 0;
  out->value = set_or(ask[8], 0);
  if (!strings || !ask[4].v.ptr) return 0;
  // The text as it was given: its print directives stay for the banners.
  AttributeItem get[] = {item_of(attr::string_handle, ty::handle), item_of(attr::objects, ty::list),
                         item_i32(attr::resolve, 0), item_of(attr::buffer, ty::text)};
  get[0].v.ptr = ask[4].v.ptr;
  get[1].v.counted.len = 0xFFFF;  // no data sources
  if (!failed(send(strings, sel::get_string, std::span(get)))) out->text = get[3].text_view();
  return 0;
}

bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

AttributeItem byte_item(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = value;
  return it;
}

// The line's placing letters, each when set.
void placing(const TitleLine& l, std::vector<AttributeItem>& items) {
  if (l.justify) items.push_back(byte_item(attr::horizontal_justify, l.justify));
  if (l.align) items.push_back(byte_item(attr::text_align, l.align));
}

std::string_view plain_style(const TitleLine& l) { return l.fixed ? "ProcTitleFixed" : "ProcTitle"; }

Status one_row(Object* doc, std::vector<AttributeItem> table, const std::vector<std::vector<AttributeItem>>& cells) {
  Status s = send(doc, sel::table_start, std::span(table));
  if (!failed(s)) s = send(doc, sel::row_start);
  for (std::vector<AttributeItem> cell : cells)
    if (!failed(s)) s = send(doc, sel::format_cell, std::span(cell));
  if (!failed(s)) s = send(doc, sel::row_end);
  if (!failed(s)) s = send(doc, sel::table_end);
  return s;
}

Status title_line(Object* doc, const TitleLine& l) {
  std::vector<AttributeItem> table = {item_text(attr::style, "TitleAndNoteContainer")};
  placing(l, table);
  std::vector<AttributeItem> cell = {item_text(attr::style, plain_style(l)), item_text(attr::into_set, l.text),
                                     item_i32(attr::keep_blanks, l.fixed ? 1 : 0), item_i32(attr::scan_directives, 1)};
  placing(l, cell);
  return one_row(doc, table, {cell});
}

// A severity marker, its banner and content styles, and the message of the
// host's label table that names the severity in the banner cell (the styles
// give the banner no text of their own).
struct Marker {
  std::string_view text, banner, content;
  int32_t label;
};
constexpr int32_t kLabelTable = 205;
// Searched in this order; the first found wins.
constexpr Marker kMarkers[] = {{"%4z", "FatalBanner", "FatalContent", 98},
                               {"%1z", "ErrorBanner", "ErrorContent", 95},
                               {"%z", "ErrorBanner", "ErrorContent", 95},
                               {"%2z", "WarnBanner", "WarnContent", 97},
                               {"%3z", "NoteBanner", "NoteContent", 96}};

std::string label_of(const Marker& m) {
  const char* text = nullptr;
  int32_t length = 0;
  if (failed(wkread(kLabelTable, m.label, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, static_cast<size_t>(length));
}

// The marker of a note line and where it stands; a marker after a second
// percent sign is text.
const Marker* marker_of(std::string_view text, size_t* at) {
  for (const Marker& m : kMarkers) {
    for (size_t p = text.find(m.text); p != std::string_view::npos; p = text.find(m.text, p + 1)) {
      if (p > 0 && text[p - 1] == '%') continue;
      *at = p;
      return &m;
    }
  }
  return nullptr;
}

Status note_line(Object* doc, const TitleLine& l) {
  size_t at = 0;
  const Marker* m = marker_of(l.text, &at);
  std::string rest = l.text;
  if (m) rest.erase(at, m->text.size());
  std::vector<AttributeItem> table = {item_text(attr::style, "TitleAndNoteContainer"),
                                      item_i32(attr::page_setting_2, l.value)};
  placing(l, table);
  std::vector<std::vector<AttributeItem>> cells;
  const std::string label = m ? label_of(*m) : std::string();
  if (m)
    cells.push_back({byte_item(attr::vertical_align, 'T'), item_text(attr::style, m->banner),
                     item_text(attr::into_set, label), byte_item(attr::text_align, 'L')});
  const char align = m ? 'L' : l.justify ? l.justify : l.align ? l.align : 'A';
  cells.push_back({item_text(attr::style, m ? m->content : plain_style(l)), item_i32(attr::keep_blanks, l.fixed ? 1 : 0),
                   item_text(attr::into_set, rest), item_i32(attr::print_directives, 1),
                   item_i32(attr::scan_directives, 1), byte_item(attr::text_align, align)});
  return one_row(doc, table, cells);
}

// The blank lines before a note line: its own count, the first line's only
// unless the notes follow the titles (2418), where an unset count takes the
// adapter's.
Status blank_before(RtfOdaData* d, const TitleLine& l, bool first, bool after_titles) {
  int32_t n = l.blank_before;
  if (!after_titles) {
    if (!first) n = 0;
    else if (n == -1) n = 1;
  } else if (n == -1) {
    n = d->page_setting_1;
  }
  if (d->blank_lines_mode == 0 && n > 0) {
    RtfOdaWriter w(d);
    rtfoda_blank_lines(d, w, n);
    if (Status s = w.flush(); failed(s)) return s;
  }
  d->blank_lines_mode = after_titles ? 1 : 0;
  return 0;
}

Status rule_line(RtfOdaData* d) {
  RtfOdaWriter w(d);
  w.put("\\pard\\brdrt\\brdrs\\brdrw15{\\par}\\pard", 3);
  return w.flush();
}

struct TitleCall {
  Object* strings;
  Object* const* list;
  int32_t count;
  int32_t kind;
  bool after_titles;  // 2418
  bool paragraph;     // 2419
};

TitleCall read_call(RtfOdaData* d, Items in) {
  TitleCall c{d->title_strings, d->title_slots, d->title_slot_count, 0, false, false};
  if (Object* strings = in.obj(attr::string_manager)) c.strings = strings;
  if (const AttributeItem* list = in.find(attr::title_slots); list && list->type == kObjectArrayType) {
    c.list = static_cast<Object* const*>(list->p.ptr);
    c.count = c.list ? list->v.counted.len : 0;
  }
  c.kind = in.i32(attr::write_now);
  c.after_titles = in.flag(attr::titles_flag);
  c.paragraph = in.flag(attr::footnotes_flag);
  return c;
}

Status paragraph_mark(RtfOdaData* d) {
  RtfOdaWriter w(d);
  w.put("\\par", 2);
  return w.flush();
}

Status write_lines(RtfOdaData* d, const TitleCall& c, int32_t* lines) {
  int32_t& written = *lines;
  for (int32_t i = 0; i < c.count && written < kMostLines; ++i) {
    if (!c.list[i]) continue;
    TitleLine l;
    Status s = read_line(c.strings, c.list[i], &l);
    if (failed(s)) return s;
    if (c.kind != kNotes) {
      if (blank(l.text)) continue;
      s = title_line(d->document, l);
    } else {
      if (failed(s = blank_before(d, l, i == 0, c.after_titles))) return s;
      if (blank(l.text)) {
        if (l.rule_on_blank && l.rule != 0) s = rule_line(d);
        if (failed(s)) return s;
        continue;
      }
      s = note_line(d->document, l);
    }
    if (failed(s)) return s;
    ++written;
  }
  return 0;
}
}  // namespace

// Kind 0 (or no items): the procedure titles; 1: note lines; 2: the
// procedure titles of a page start.
Status rtfoda_new_title(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  if (!d->document) return 0;
  const TitleCall c = read_call(d, Items(count, items));
  if (c.paragraph && failed(paragraph_mark(d))) return st::reported;
  int32_t written = 0;
  Status s = write_lines(d, c, &written);
  if (failed(s)) return s;
  if (c.kind != kNotes && written > 0) return paragraph_mark(d);
  return 0;
}

bool rtfoda_has_procedure_titles(const RtfOdaData* d) {
  for (int32_t i = 0; i < d->title_slot_count; ++i)
    if (d->title_slots[i]) return true;
  return false;
}

namespace {
std::string_view style_text(AttributeItem* record, int32_t id) {
  const AttributeItem* slot = gen_slot_item(record, id);
  return slot && slot->type == ty::text ? slot->text_view() : std::string_view{};
}

// The paragraph words of a style in RTF terms: bold, italic, underline,
// background, alignment, font, size and colour.
std::string paragraph_words(const RtfEnvRecord* e) {
  if (!e) return "\\ql";
  std::string w = e->bold ? "\\b" : "\\b0";
  w += e->italic ? "\\i" : "\\i0";
  if (e->underline) w += "\\ul";
  if (e->background) w += rtf_format("\\chcbpat%d", e->background);
  const char align = e->align ? static_cast<char>(e->align | 0x20) : 'l';
  w += rtf_format("\\q%c", align == 'c' || align == 'r' || align == 'j' ? align : 'l');
  if (e->font_index > 0) w += rtf_format("\\f%d", e->font_index);
  if (e->font_half_points > 0) w += rtf_format("\\fs%d", e->font_half_points);
  if (e->foreground > 0) w += rtf_format("\\cf%d", e->foreground);
  return w;
}
}  // namespace

// A style's text before (694) or after (695) what it styles, as a paragraph
// of its own in the style's font, alignment and colours; the text's inline
// functions are written as RTF. Any other id writes both around nothing.
Status rtfoda_put_style_item(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                             AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  RtfOdaData* d = rtf_oda(self);
  if (count < 2 || !d->document || !rtf_doc(d->document)->charset) return 0;
  const int32_t id = item_int(items[0]);
  auto* record = static_cast<AttributeItem*>(items[1].v.ptr);
  if (!record || gen_fast_path(id) == 0) return 0;
  const std::string_view own = style_text(record, id);
  if (own.empty()) return 0;
  const bool before = id == attr::pretext, after = id == attr::posttext;
  Object* env = record[envslot::self].type == ty::object ? record[envslot::self].v.obj : nullptr;
  RtfOdaWriter w(d);
  w.put("\\pard", 2);
  if (!before && !after) w.put("\\par", 2);
  w.put(paragraph_words(rtf_env_record(env)), 0).put("{", 2);
  Status s = w.flush();
  if (failed(s)) return s;
  const RtfCharset& charset = *rtf_doc(d->document)->charset;
  if (!after) s = fart(*w.sink(), charset, style_text(record, attr::pretext), false, rtfesc::escape);
  if (!failed(s) && !before) s = fart(*w.sink(), charset, style_text(record, attr::posttext), false, rtfesc::escape);
  if (failed(s)) return st::reported;
  w.put("}", 2).put("\\par", 2).put("", 3);
  return w.flush();
}
