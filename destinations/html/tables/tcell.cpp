// HTML.TCELL: one cell of an HTML table: the TD start tag with the cell
// style's attributes, its font markup, a link around the text, the style's
// texts and images before and after the content, the cell text cleaned by the
// document (so that data text is always escaped), and the end tag.
#include <charconv>
#include <iterator>
#include <optional>
#include <cstring>
#include <span>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/text/cell_clean.h"
#include "destinations/html/document/document.h"
#include "destinations/html/tables/cell_keep.h"
#include "destinations/html/classes.h"
#include "destinations/html/tables/table_markup.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"
#include "destinations/generic/include/text/text_items.h"
#include "host/core/assert.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"

namespace {

std::span<AttributeItem> all(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(count > 0 ? count : 0)};
}

int32_t style_int(Object* doc, int16_t id) {
  StyleRoom room;
  const std::string_view v = html_style_view(doc, id, room);
  int32_t n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

constexpr int16_t kValueIds[htmlcell::kValues] = {attr::url,       attr::link_target, attr::prehtml,
                                                  attr::pretext,   attr::posttext,    attr::posthtml};

// The style values a cell reads: those its environment keeps, or each read
// when the markup needs it (a document method may come between two reads).
struct CellStyle {
  // The rooms are left as they are: a value read is made in its room first.
  CellStyle(Object* document, htmlcell::CellKeep* kept_style) : doc(document), kept(kept_style) {}
  Object* doc;
  htmlcell::CellKeep* kept;
  StyleRoom rooms[htmlcell::kValues];

  std::string_view text(htmlcell::Value v) {
    return kept ? kept->values[v] : html_style_view(doc, kValueIds[v], rooms[v]);
  }
  int32_t keep_blanks() { return kept ? kept->keep_blanks : style_int(doc, attr::keep_blanks); }
  int32_t blank_mode() { return kept ? kept->blank_mode : style_int(doc, attr::blank_mode); }
};

// What the cell's items and style decide before anything is written.
struct CellPlan {
  bool preformatted = false;
  int32_t blank_switch = 0;
  bool has_text = false;
  std::string_view text;
  bool raw = false;      // 818: written without cleaning
  int32_t text_flags = 0;  // 821
  bool no_wrap = false;    // 1605
  int32_t split_code = 0;  // 396
  bool percent = false;    // 917
  bool value_text = false; // a data value (the cell carries its formatted value)
};

// The cell's items as a text document's reader finds them: the relay's
// record when its chain is plain, else read again following each
// continuation where it stands.
const ev::cell_start& cell_items(CellRecord& local, int32_t count, AttributeItem* items) {
  if (const CellRecord* rec = CellRecord::of(count, items); rec && rec->plain()) return rec->in;
  local.read_in_place(count, items);
  return local.in;
}

int32_t int_of(const AttributeItem* it) { return it ? static_cast<int32_t>(textout::item_value(*it)) : 0; }

CellPlan plan(CellStyle& style, int32_t count, AttributeItem* items) {
  CellPlan p;
  const int32_t keep = style.keep_blanks();
  p.preformatted = keep >= 1;
  p.blank_switch = keep == -1 ? 1 : style.blank_mode();
  CellRecord local;
  const ev::cell_start& in = cell_items(local, count, items);
  if (const AttributeItem* t = in.cell_text.item(); t && t->type == ty::text) {
    p.has_text = true;
    p.text = textout::item_text_of(*t);
  }
  p.raw = int_of(in.control.item()) != 0;
  p.text_flags = int_of(in.end_line.item());
  p.no_wrap = int_of(in.no_wrap.item()) != 0;
  p.split_code = int_of(in.text_flags.item());
  p.percent = int_of(in.print_directives.item()) != 0;
  p.value_text = in.formatted_value.item() != nullptr;
  return p;
}

// The cell text as it is written: as received, or cleaned or split by the
// document when the markup cell's rule says so (copied into `cleaned`, made
// only then); an empty text is one blank.
Status cell_text(Object* doc, CellPlan& p, int32_t width, std::optional<std::string>* cleaned, std::string_view* out) {
  const std::string_view text = p.text.empty() ? std::string_view(" ") : p.text;
  if (genio_cell_negative(text)) p.no_wrap = true;
  const CellValueRule rule{width, p.split_code, p.percent, p.blank_switch != 0 || p.preformatted, p.raw, p.value_text};
  std::string_view written;
  Status s = genio_cell_value(doc, text, rule, &written);
  if (failed(s)) return s;
  *out = text;
  if (written.data() == text.data()) return 0;
  cleaned->emplace(written);
  *out = **cleaned;
  return 0;
}

// The font markup of a cell's style, made by the document's font_start and
// font_end for the first cell of an environment and kept there (resolved
// slots 113 and 114) for every later cell with it. A text is kept only when
// the document flushed nothing while making it, so that the bytes it added to
// its buffer are the whole markup.
struct FontKeep {
  Object* environment = nullptr;
  AttributeItem* start = nullptr;
  AttributeItem* end = nullptr;
  AttributeItem* cell = nullptr;  // the cell style kept (below)
};

FontKeep font_keep(Object* doc) {
  AttributeItem* record = genio_doc(doc)->record;
  if (!record || record[envslot::self].type != ty::object || !record[envslot::self].v.obj) return {};
  return {record[envslot::self].v.obj, &record[envslot::cell_start_text], &record[envslot::cell_end_text],
          &record[envslot::cell_keep]};
}

void forget(AttributeItem* slot) {
  const int16_t id = slot->id;
  *slot = AttributeItem{};
  slot->id = id;
}

// Copies `text` into the environment's pool and keeps it in the slot; a copy
// that cannot be made leaves the slot empty (the next cell makes the markup).
void keep(Object* environment, AttributeItem* slot, std::string_view text) {
  forget(slot);
  if (text.size() > 0xFFFF) return;
  char* bytes = static_cast<char*>(pool_alloc(environment->pool, static_cast<int64_t>(text.size()) + 1));
  if (!bytes) return;
  if (!text.empty()) std::memcpy(bytes, text.data(), text.size());
  *slot = item_text(slot->id, std::string_view(bytes, text.size()));
}

// Where the document's buffer stands, to read back what a method added.
struct BufferMark {
  TextBuffer* buffer;
  int32_t fill;
  int32_t flushes;
};

BufferMark mark(GenioDocData* d) {
  TextBuffer* b = d->capture_on ? &d->capture : &d->output;
  return {b, b->fill, d->flush_count};
}

// The text added since the mark, or false when a flush came in between.
bool made_since(GenioDocData* d, const BufferMark& m, std::string_view* made) {
  TextBuffer* b = d->capture_on ? &d->capture : &d->output;
  if (d->flush_count != m.flushes || b != m.buffer || b->fill < m.fill) return false;
  *made = std::string_view(b->bytes + m.fill, static_cast<size_t>(b->fill - m.fill));
  return true;
}

// Sends a font method; `made` is the text it added to the document's buffer,
// or false when a flush came in between.
Status font_call(Object* doc, int32_t selector, std::string_view* made, bool* whole) {
  GenioDocData* d = genio_doc(doc);
  const BufferMark before = mark(d);
  Status s = send(doc, selector);
  if (failed(s)) return s;
  *whole = made_since(d, before, made);
  return 0;
}

// The font markup joins the writer's queue when the environment keeps it;
// otherwise the queue is written and the document's method makes it.
Status font_start(Object* doc, HtmlWriter& w) {
  const FontKeep k = font_keep(doc);
  if (k.start && gen_slot_set(*k.start)) {
    w.put(k.start->text_view());
    return 0;
  }
  Status s = w.write();
  std::string_view made;
  bool whole = false;
  if (!failed(s)) s = font_call(doc, sel::font_start, &made, &whole);
  if (failed(s) || !k.start) return s;
  if (whole) keep(k.environment, k.start, made);
  else forget(k.start);
  return 0;
}

Status font_end(Object* doc, HtmlWriter& w) {
  const FontKeep k = font_keep(doc);
  if (k.end && gen_slot_set(*k.end)) {
    w.put(k.end->text_view());
    return 0;
  }
  Status s = w.write();
  std::string_view made;
  bool whole = false;
  if (!failed(s)) s = font_call(doc, sel::font_end, &made, &whole);
  if (failed(s) || !k.start) return s;
  if (whole && gen_slot_set(*k.start)) keep(k.environment, k.end, made);
  else forget(k.start);
  return 0;
}

// The alignment texts, queued as two pieces (either may be empty).
void put_alignment(HtmlWriter& w, Object* doc) {
  StyleRoom rooms[2];
  const std::string_view h = html_style_view(doc, attr::horizontal_justify, rooms[0]);
  switch (h.empty() ? 0 : h[0] | 0x20) {
    case 'l': w.put(" ALIGN=LEFT"); break;
    case 'r':
    case 'd': w.put(" ALIGN=RIGHT"); break;
    case 'c': w.put(" ALIGN=CENTER"); break;
    default: break;
  }
  const std::string_view v = html_style_view(doc, attr::vertical_justify, rooms[1]);
  switch (v.empty() ? 0 : v[0] | 0x20) {
    case 't': w.put(" VALIGN=TOP"); break;
    case 'b': w.put(" VALIGN=BOTTOM"); break;
    case 'c': w.put(" VALIGN=CENTER"); break;
    default: break;
  }
}

constexpr htmlattr::Spec kLeading[] = {
    {attr::extra_attributes, " ", false}, {attr::flyover, " title=", true}, {attr::element_id, " id=", true},
    {attr::rules, " rules=", false},      {attr::frame, " frame=", false},
};
constexpr htmlattr::Spec kClass = {attr::rule_name, " class=", true};
constexpr htmlattr::Spec kPresentation[] = {
    {attr::height_style, " HEIGHT=", false},        {attr::column_width, " WIDTH=", false},
    {attr::background_color, " bgcolor=", true},     {attr::background_image, " background=", true},
    {attr::border_color, " bordercolor=", true},     {attr::border_color_left, " bordercolorlight=", true},
    {attr::border_color_right, " bordercolordark=", true}, {attr::inline_style, " style=", true},
};

// The style's image before or after the text, after what the writer holds.
Status image(Object* doc, int16_t id, HtmlWriter& w) {
  StyleRoom room;
  const std::string_view ref = html_style_view(doc, id, room);
  if (ref.empty()) return 0;
  Status s = w.write();
  if (failed(s)) return s;
  return send(doc, sel::image, item_text(0, ref), item_i32(attr::no_base_url, 1));
}

// The start tag's attributes that come from the style alone: with a style
// sheet, what the document's write_style gives for a cell; written.
Status write_style_attributes(Object* doc, HtmlWriter& w) {
  htmlattr::put(w, doc, kLeading);
  Status s = 0;
  if (html_doc(doc)->css) {
    if (failed(s = w.write())) return s;
    return send(doc, sel::write_style, item_i32(0, 1), item_i32(attr::class_name, 1));
  }
  htmlattr::put(w, doc, kClass);
  put_alignment(w, doc);
  htmlattr::put(w, doc, kPresentation);
  return w.write();
}

char presentation_mode(Object* doc) { return html_doc(doc)->css ? '1' : '0'; }

// The cell style the environment keeps for the document's presentation mode, or
// null. Always inline: both ends of every cell ask it.
[[gnu::always_inline]] inline htmlcell::CellKeep* kept_cell(Object* doc) {
  const FontKeep k = font_keep(doc);
  if (!k.cell || k.cell->type != ty::pointer || !k.cell->v.ptr) return nullptr;
  auto* kept = static_cast<htmlcell::CellKeep*>(k.cell->v.ptr);
  return kept->mode == presentation_mode(doc) ? kept : nullptr;
}

// Keeps the cell style in the environment: the tag attributes just written
// and the style's values, copied into the environment's pool. A style with an
// image before or after the text is not kept (the document writes the image
// between the pieces), nor is a tag holding a line end (the document's line
// bookkeeping stays its own); a copy that cannot be made keeps nothing.
void keep_cell(Object* doc, std::string_view tag) {
  const FontKeep k = font_keep(doc);
  if (!k.cell) return;
  forget(k.cell);
  if (tag.find_first_of("\r\n") != std::string_view::npos || html_style_present(doc, attr::preimage) ||
      html_style_present(doc, attr::postimage))
    return;
  CellStyle read(doc, nullptr);
  std::string_view values[htmlcell::kValues];
  size_t bytes = tag.size();
  for (int32_t v = 0; v < htmlcell::kValues; ++v) bytes += (values[v] = read.text(htmlcell::Value(v))).size();
  auto* kept = static_cast<htmlcell::CellKeep*>(
      pool_alloc(k.environment->pool, static_cast<int64_t>(sizeof(htmlcell::CellKeep) + bytes)));
  if (!kept) return;
  char* at = reinterpret_cast<char*>(kept + 1);
  const auto copy = [&](std::string_view text) {
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    const std::string_view copied(at, text.size());
    at += text.size();
    return copied;
  };
  kept->mode = presentation_mode(doc);
  kept->keep_blanks = read.keep_blanks();
  kept->blank_mode = read.blank_mode();
  kept->tag = copy(tag);
  for (int32_t v = 0; v < htmlcell::kValues; ++v) kept->values[v] = copy(values[v]);
  YOL_ASSERT(at == reinterpret_cast<char*>(kept + 1) + bytes);  // the copies fill what was measured
  kept->joinable = kept->keep_blanks < 1 && kept->values[htmlcell::url].empty() &&
                   kept->values[htmlcell::target].empty();
  kept->joined = nullptr;
  *k.cell = item_ptr(k.cell->id, kept);
}

// The font markup the environment keeps for the cell's style (none in a
// style sheet's mode); false while it keeps none yet.
bool kept_font(Object* doc, std::string_view* start, std::string_view* end) {
  *start = *end = {};
  if (html_doc(doc)->css) return true;
  const FontKeep k = font_keep(doc);
  if (!k.start || !gen_slot_set(*k.start) || !gen_slot_set(*k.end)) return false;
  *start = k.start->text_view();
  *end = k.end->text_view();
  return true;
}

bool same_text(std::string_view a, std::string_view b) { return a.data() == b.data() && a.size() == b.size(); }

// Copies the joined pieces into the environment's pool; null when it cannot.
const htmlcell::JoinedMarkup* keep_joined(Object* environment, const htmlcell::JoinedMarkup& pieces) {
  const std::string_view texts[] = {pieces.open, pieces.middle, pieces.before, pieces.close};
  size_t bytes = 0;
  for (std::string_view t : texts) bytes += t.size();
  auto* kept = static_cast<htmlcell::JoinedMarkup*>(
      pool_alloc(environment->pool, static_cast<int64_t>(sizeof(htmlcell::JoinedMarkup) + bytes)));
  if (!kept) return nullptr;
  char* at = reinterpret_cast<char*>(kept + 1);
  std::string_view copied[std::size(texts)];
  for (size_t i = 0; i < std::size(texts); ++i) {
    if (!texts[i].empty()) std::memcpy(at, texts[i].data(), texts[i].size());
    copied[i] = std::string_view(at, texts[i].size());
    at += texts[i].size();
  }
  YOL_ASSERT(at == reinterpret_cast<char*>(kept + 1) + bytes);
  const std::string_view tag(copied[0].data(), copied[0].size() + copied[1].size());
  *kept = {pieces.font_start, pieces.font_end, copied[0], copied[1], tag, copied[2], copied[3], pieces.texts_after};
  return kept;
}

// Joins the kept style's markup with the font markup given; null when the
// copy cannot be made. Apart from joined(), so that the strings it builds once
// cost the cells that find it made nothing.
[[gnu::noinline]] const htmlcell::JoinedMarkup* join(Object* doc, const htmlcell::CellKeep& kept,
                                                      std::string_view font_start, std::string_view font_end) {
  using namespace htmlcell;
  const std::string open = " <TD" + std::string(kept.tag);
  const std::string middle = ">" + std::string(font_start);
  const std::string before = std::string(kept.values[pre_html]) + std::string(kept.values[pre_text]);
  const std::string close =
      std::string(kept.values[post_text]) + std::string(kept.values[post_html]) + std::string(font_end) + "</TD>";
  const bool after = !kept.values[post_text].empty() || !kept.values[post_html].empty();
  return keep_joined(font_keep(doc).environment, {font_start, font_end, open, middle, {}, before, close, after});
}

// Whether a kept font slot holds the very text that was joined (a slot
// holding no bytes is taken as changed, and looked at again).
bool holds(const AttributeItem& slot, std::string_view joined_text) {
  return slot.p.text == joined_text.data() && slot.v.counted.len == joined_text.size() && gen_slot_set(slot);
}

// The kept style's markup joined (see JoinedMarkup), made the first time a
// cell can use it; null for a style with a link or preformatted text, in a
// document that converts what it writes, or before the font markup is kept.
[[gnu::noinline]] const htmlcell::JoinedMarkup* join_kept(Object* doc, htmlcell::CellKeep* kept) {
  if (genio_doc(doc)->transcode || !kept->joinable) return nullptr;
  std::string_view font_start, font_end;
  if (!kept_font(doc, &font_start, &font_end)) return nullptr;
  if (!kept->joined || !same_text(kept->joined->font_start, font_start) || !same_text(kept->joined->font_end, font_end))
    kept->joined = join(doc, *kept, font_start, font_end);
  return kept->joined;
}

// join_kept(), with what a cell nearly always finds checked first: the
// style's markup joined before, with the font markup the environment still
// keeps (none in a style sheet's mode). A style is joined only when it can
// be, so that it needs no look again.
[[gnu::always_inline]] inline const htmlcell::JoinedMarkup* joined(Object* doc, htmlcell::CellKeep* kept) {
  const htmlcell::JoinedMarkup* j = kept->joined;
  const GenioDocData* d = genio_doc(doc);
  if (!j || d->transcode || !d->record) return join_kept(doc, kept);
  const bool same_fonts = html_doc(doc)->css ? !j->font_start.data() && !j->font_end.data()
                                             : holds(d->record[envslot::cell_start_text], j->font_start) &&
                                                   holds(d->record[envslot::cell_end_text], j->font_end);
  return same_fonts ? j : join_kept(doc, kept);
}

// A cell with its style's markup joined: the pieces around its text, queued.
// The line starts where the texts before the content start (as the pieces
// of an unjoined cell have it).
HtmlWriter& put_joined(HtmlWriter& w, const htmlcell::JoinedMarkup& j, const CellPlan& p, std::string_view text) {
  if (p.no_wrap) w.put(j.open).put(" nowrap", hflag::conv).put(j.middle);
  else w.put(j.tag);
  if (!j.before.empty() || text.empty()) {
    w.put(j.before, wflag::line_start | wflag::convert);
    if (!text.empty()) w.put(text, p.text_flags);
    return w;
  }
  return w.put(text, p.text_flags | wflag::line_start);
}

// The style's attributes join the writer's queue as the environment keeps
// them; otherwise they are written and `made` is what they added to the
// document's buffer (false after a flush).
Status style_attributes(Object* doc, const htmlcell::CellKeep* kept, HtmlWriter& w, std::string_view* made,
                        bool* whole) {
  if (kept) {
    w.put(kept->tag);
    return 0;
  }
  Status s = w.write();
  if (failed(s)) return s;
  GenioDocData* d = genio_doc(doc);
  const BufferMark before = mark(d);
  if (failed(s = write_style_attributes(doc, w))) return s;
  *whole = made_since(d, before, made);
  return 0;
}

// The TD start tag, up to and including its ">" (and "<PRE>"), queued.
Status start_tag(Object* doc, const GenCellData* c, const CellPlan& p, const htmlcell::CellKeep* kept, HtmlWriter& w,
                 std::string* made_tag, bool* whole) {
  w.put(" <TD", hflag::conv);
  if (c->span >= 2) w.copy(" COLSPAN=" + std::to_string(c->span));
  if (c->row_span >= 2) w.copy(" ROWSPAN=" + std::to_string(c->row_span));
  std::string_view made;
  Status s = style_attributes(doc, kept, w, &made, whole);
  if (failed(s)) return s;
  if (*whole) made_tag->assign(made);
  if (p.no_wrap) w.put(" nowrap", hflag::conv);
  w.put(">", hflag::conv);
  if (p.preformatted) w.put("<PRE>", hflag::line);
  return 0;
}

// A cell's markup is queued in one writer and written in as few calls as the
// document methods between the pieces allow (a table writes millions). The
// first cell of an environment keeps what its style gives for the later ones.
YOL_METHOD(cell_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, sel::cell_start, all(count, items));
  if (failed(s)) return s;
  const GenCellData* c = gencell_data(self);
  Object* doc = c->document;
  if (!doc) return st::bad_item;
  CellStyle style(doc, kept_cell(doc));
  CellPlan p = plan(style, count, items);
  std::optional<std::string> cleaned;
  std::string_view text;
  if (p.has_text && failed(s = cell_text(doc, p, gencell_given_width(c), &cleaned, &text))) return s;
  if (const htmlcell::JoinedMarkup* j = style.kept && c->span < 2 && c->row_span < 2 ? joined(doc, style.kept) : nullptr) {
    genio_doc(doc)->references_started = 0;  // no link
    HtmlWriter w(doc, HtmlWriter::Mode::direct);
    return put_joined(w, *j, p, text).write();
  }
  HtmlWriter w(doc);
  std::string made_tag;
  bool whole = false;
  if (failed(s = start_tag(doc, c, p, style.kept, w, &made_tag, &whole))) return s;
  if (!html_doc(doc)->css && failed(s = font_start(doc, w))) return s;
  const std::string_view url = style.text(htmlcell::url);
  const std::string_view target = style.text(htmlcell::target);
  if (!url.empty()) w.put("<a href=", hflag::conv_quote).copy_escaped(url, hflag::quote);
  if (!target.empty()) w.put(" Target=", hflag::conv_quote).copy_escaped(target, hflag::quote);
  if (!url.empty()) w.put(">", hflag::conv);
  // The link's length, read back by cell_end (the document's 2783).
  genio_doc(doc)->references_started = size32(url.size());
  w.put("", wflag::line_start | wflag::convert).put(style.text(htmlcell::pre_html));
  if (!style.kept && failed(s = image(doc, attr::preimage, w))) return s;
  w.put(style.text(htmlcell::pre_text));
  if (!text.empty()) w.put(text, p.text_flags);
  if (failed(s = w.write())) return s;
  if (!style.kept && whole) keep_cell(doc, made_tag);
  return 0;
}

YOL_METHOD(cell_end) {
  TraceGuard trace(self, context, selector);
  Object* doc = gencell_data(self)->document;
  if (!doc) return st::bad_item;
  htmlcell::CellKeep* kept = kept_cell(doc);
  if (const htmlcell::JoinedMarkup* j = kept && genio_doc(doc)->references_started == 0 ? joined(doc, kept) : nullptr) {
    HtmlWriter w(doc, HtmlWriter::Mode::direct);
    if (!genio_doc(doc)->written && !j->texts_after) w.put("&nbsp;", hflag::conv);
    Status s = w.put(j->close, hflag::line).write();
    return failed(s) ? s : send_to(self, context->parent, sel::cell_end, all(count, items));
  }
  HtmlWriter w(doc);
  CellStyle style(doc, kept);
  const std::string_view post_text = style.text(htmlcell::post_text);
  const std::string_view post_html = style.text(htmlcell::post_html);
  const bool image_after = !style.kept && html_style_present(doc, attr::postimage);
  const bool after = !post_text.empty() || image_after || !post_html.empty();
  if (!genio_doc(doc)->written && !after) w.put("&nbsp;", hflag::conv);
  w.put(post_text);
  Status s = style.kept ? 0 : image(doc, attr::postimage, w);
  if (failed(s)) return s;
  w.put(post_html);
  if (genio_doc(doc)->references_started != 0) w.put("</a>", hflag::conv);
  if (!html_doc(doc)->css && failed(s = font_end(doc, w))) return s;
  if (style.keep_blanks() >= 1) w.put("</PRE>", hflag::line);
  if (failed(s = w.put("</TD>", hflag::line).write())) return s;
  return send_to(self, context->parent, sel::cell_end, all(count, items));
}

constexpr Method kMethods[] = {
    {sel::cell_start, cell_start, Bind::instance},
    {sel::cell_end, cell_end, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status htmtcell(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", "tcell", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"HTML", "TCELL", "GENIO.TCELL", kModules, {}, parent->layout->instance_size}, kMethods);
}
