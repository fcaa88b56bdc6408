// HTML.TCELL: one cell of an HTML table: the TD start tag with the cell
// style's attributes, its font markup, a link around the text, the style's
// texts and images before and after the content, the cell text cleaned by the
// document (so that data text is always escaped), and the end tag.
#include <charconv>
#include <span>
#include <string>

#include "destinations/generic/tables/tcell_data.h"
#include "destinations/html/document.h"
#include "destinations/html/html_classes.h"
#include "destinations/html/html_table_markup.h"
#include "destinations/html/html_text.h"
#include "destinations/html/html_writer.h"
#include "destinations/generic/text/text_items.h"
#include "host/methods.h"

namespace {

#define METHOD(name)                                                                                  \
  Status name([[maybe_unused]] Object* self, [[maybe_unused]] ClassRecord* context,                 \
              [[maybe_unused]] int32_t selector, [[maybe_unused]] int32_t count,                     \
              [[maybe_unused]] AttributeItem* items, Callable*)

// A negative count gives an empty span; cast directly to size_t it would become a huge length.
std::span<AttributeItem> all(int32_t count, AttributeItem* items) {
  return {items, static_cast<size_t>(count > 0 ? count : 0)};
}

// from_chars leaves n at 0 when the value is empty, does not start with a number or overflows, so
// a missing attribute and a zero look alike. "-1" gives -1 and "12px" gives 12.
int32_t style_int(Object* doc, int16_t id) {
  const std::string v = html_style_value(doc, id);
  int32_t n = 0;
  std::from_chars(v.data(), v.data() + v.size(), n);
  return n;
}

// What the cell's items and style decide before anything is written.
struct CellPlan {
  bool preformatted = false;
  int32_t blank_switch = 0;
  bool has_text = false;
  std::string_view text;
  bool raw = false;      // 818: written without cleaning
  int32_t text_flags = 0;  // 821
  bool no_wrap = false;    // 1605
};

int32_t item_int_of(int32_t count, AttributeItem* items, int16_t id, int32_t absent) {
  const AttributeItem* it = textout::find_item(count, items, id, 0);
  return it ? static_cast<int32_t>(textout::item_value(*it)) : absent;
}

CellPlan plan(Object* doc, int32_t count, AttributeItem* items) {
  CellPlan p;
  const int32_t keep = style_int(doc, attr::keep_blanks);
  p.preformatted = keep >= 1;
  // A keep-blanks value of -1 turns the blank switch on without reading the blank mode; a value of
  // 1 or more also asks for <PRE>.
  p.blank_switch = keep == -1 ? 1 : style_int(doc, attr::blank_mode);
  // An item of another type counts as no text, and cell_start then writes no content for it.
  if (const AttributeItem* t = textout::find_item(count, items, attr::cell_text, 0); t && t->type == ty::text) {
    p.has_text = true;
    p.text = textout::item_text_of(*t);
  }
  p.raw = item_int_of(count, items, attr::control, 0) != 0;
  p.text_flags = item_int_of(count, items, attr::end_line, 0);
  p.no_wrap = item_int_of(count, items, attr::no_wrap, 0) != 0;
  return p;
}

// A minus sign, then blanks, then a digit: a negative number whose sign must
// stay on the digits' line.
bool signed_number(std::string_view text) {
  // "-  5" and " -5" qualify, while "-x", "-.5" and a lone "-" do not.
  const size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos || text[start] != '-') return false;
  const size_t digit = text.find_first_not_of(' ', start + 1);
  return digit != std::string_view::npos && text[digit] >= '0' && text[digit] <= '9';
}

bool blanks_only(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// The cell text as it is written: cleaned by the document (its clean buffer),
// or as received when the caller asks for it raw.
Status cell_text(Object* doc, CellPlan& p, int32_t width, std::string* out) {
  // An empty text is handled as one blank, so it takes the blanks-only path below and goes through
  // the document even when raw was asked for.
  std::string_view text = p.text.empty() ? std::string_view(" ") : p.text;
  // This changes the plan, so cell_text has to run before start_tag, which writes nowrap from it.
  if (signed_number(text)) p.no_wrap = true;
  if (p.raw && !blanks_only(text)) {
    out->assign(text);
    return 0;
  }
  // A text of blanks gets blank mode 1 whatever the style says.
  const int32_t blank = blanks_only(text) ? 1 : (p.blank_switch || p.preformatted ? 1 : 0);
  AttributeItem call[] = {item_text(0, text), item_i32(attr::width, width), item_i32(attr::clear_first, 1),
                          item_i32(attr::blank_mode, blank)};
  Status s = send(doc, sel::clean_string, std::span(call));
  if (failed(s)) return s;
  const GenioDocData* d = genio_doc(doc);
  // The result is copied because the clean buffer belongs to the document and the cell's text is
  // written only after several more calls to it.
  out->assign(d->clean.bytes ? d->clean.bytes : "", static_cast<size_t>(d->clean.bytes ? d->clean.fill : 0));
  return 0;
}

std::string alignment(Object* doc) {
  std::string text;
  const std::string h = html_style_value(doc, attr::horizontal_justify);
  // Setting bit 0x20 lowers an ASCII letter, so 'R' (0x52) matches 'r' (0x72). An empty value
  // gives 0, which matches no case.
  switch (h.empty() ? 0 : h[0] | 0x20) {
    case 'l': text = " ALIGN=LEFT"; break;
    case 'r':
    case 'd': text = " ALIGN=RIGHT"; break;
    case 'c': text = " ALIGN=CENTER"; break;
    default: break;
  }
  const std::string v = html_style_value(doc, attr::vertical_justify);
  switch (v.empty() ? 0 : v[0] | 0x20) {
    case 't': text += " VALIGN=TOP"; break;
    case 'b': text += " VALIGN=BOTTOM"; break;
    case 'c': text += " VALIGN=CENTER"; break;
    default: break;
  }
  return text;
}

// These attributes are written in both modes. kClass and kPresentation are used only without a
// style sheet, and are kept apart because the alignment goes between them.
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

Status image(Object* doc, int16_t id) {
  const std::string ref = html_style_value(doc, id);
  if (ref.empty()) return 0;
  return send(doc, sel::image, item_text(0, ref), item_i32(attr::no_base_url, 1));
}

// The TD start tag, up to and including its ">" (and "<PRE>").
Status start_tag(Object* doc, const GenCellData* c, const CellPlan& p) {
  const bool css = html_doc(doc)->css != 0;
  HtmlWriter w(doc);
  w.put(" <TD", hflag::conv);
  // A span of 1 is what HTML assumes anyway, so only 2 and up are written. The text is a
  // temporary, hence the copy.
  if (c->span >= 2) w.copy(" COLSPAN=" + std::to_string(c->span));
  if (c->row_span >= 2) w.copy(" ROWSPAN=" + std::to_string(c->row_span));
  htmlattr::put(w, doc, kLeading);
  Status s = 0;
  if (css) {
    // The queue is written first because write_style puts out its text through a writer of its
    // own; left waiting, "<TD" would follow its attributes. The two items ask for inline mode and
    // for the class attribute.
    if (failed(s = w.write()) || failed(s = send(doc, sel::write_style, item_i32(0, 1), item_i32(attr::class_name, 1))))
      return s;
  } else {
    htmlattr::put(w, doc, kClass);
    w.copy(alignment(doc));
    htmlattr::put(w, doc, kPresentation);
  }
  if (p.no_wrap) w.put(" nowrap", hflag::conv);
  w.put(">", hflag::conv);
  if (p.preformatted) w.put("<PRE>", hflag::line);
  return w.write();
}

METHOD(cell_start) {
  TraceGuard trace(self, context, selector);
  // The inherited start runs first, and the cell data is read only after it has succeeded.
  Status s = send_to(self, context->parent, sel::cell_start, all(count, items));
  if (failed(s)) return s;
  const GenCellData* c = gencell_data(self);
  Object* doc = c->document;
  if (!doc) return st::bad_item;
  CellPlan p = plan(doc, count, items);
  std::string text;
  // The text is prepared before the tag because its sign can turn on nowrap, but it is written
  // last, after the font markup, the link and the style's leading texts and image.
  if (p.has_text && failed(s = cell_text(doc, p, gencell_given_width(c), &text))) return s;
  if (failed(s = start_tag(doc, c, p))) return s;
  if (!html_doc(doc)->css && failed(s = send(doc, sel::font_start))) return s;
  const std::string url = html_style_value(doc, attr::url);
  const std::string target = html_style_value(doc, attr::link_target);
  HtmlWriter w(doc);
  if (!url.empty()) w.put("<a href=", hflag::conv_quote).copy(html_escape(url), hflag::quote);
  if (!target.empty()) w.put(" Target=", hflag::conv_quote).copy(html_escape(target), hflag::quote);
  if (!url.empty()) w.put(">", hflag::conv);
  if (failed(s = w.write())) return s;
  // The length of the link is kept on the document so that cell_end knows whether an <a> is open.
  // It is set for a cell without a link too, since a value left from an earlier cell would close a
  // link that was never opened.
  if (failed(s = send(doc, sel::set_attrs, item_i32(attr::kept_2783, static_cast<int32_t>(url.size()))))) return s;
  w.put("", wflag::line_start | wflag::convert).copy(html_style_value(doc, attr::prehtml));
  // The queue is written before the image is sent, so that the style's leading HTML stays ahead of
  // it.
  if (failed(s = w.write()) || failed(s = image(doc, attr::preimage))) return s;
  w.copy(html_style_value(doc, attr::pretext));
  if (!text.empty()) w.copy(std::move(text), p.text_flags);
  return w.write();
}

// Closes in the reverse order of cell_start: trailing texts and image, link, font markup, <PRE>,
// TD. The inherited end comes last, once the markup is out.
METHOD(cell_end) {
  TraceGuard trace(self, context, selector);
  Object* doc = gencell_data(self)->document;
  if (!doc) return st::bad_item;
  HtmlWriter w(doc);
  const bool after = html_style_present(doc, attr::posttext) || html_style_present(doc, attr::postimage) ||
                     html_style_present(doc, attr::posthtml);
  // Many browsers draw an empty cell without its borders, so a cell with no content and nothing
  // from the style to follow gets a non-breaking space.
  if (!genio_doc(doc)->written && !after) w.put("&nbsp;", hflag::conv);
  w.copy(html_style_value(doc, attr::posttext));
  Status s = w.write();
  if (failed(s) || failed(s = image(doc, attr::postimage))) return s;
  w.copy(html_style_value(doc, attr::posthtml));
  AttributeItem link = item_of(attr::kept_2783, ty::i32);
  // get_attrs fills in the link length that cell_start stored; nonzero means a link is open.
  if (failed(s = send(doc, sel::get_attrs, link))) return s;
  if (item_int(link) != 0) w.put("</a>", hflag::conv);
  if (failed(s = w.write())) return s;
  if (!html_doc(doc)->css && failed(s = send(doc, sel::font_end))) return s;
  // The style is read again here, so the same style must be current as at cell_start for <PRE> and
  // </PRE> to pair up.
  if (style_int(doc, attr::keep_blanks) >= 1) w.put("</PRE>", hflag::line);
  if (failed(s = w.put("</TD>", hflag::line).write())) return s;
  return send_to(self, context->parent, sel::cell_end, all(count, items));
}

constexpr Method kMethods[] = {
    {sel::cell_start, cell_start, Bind::instance},
    {sel::cell_end, cell_end, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// The class adds no data of its own, so its instance size is taken from the parent's layout; the
// parent must therefore be found before setup.
Status htmtcell(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("genio", "tcell", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"HTML", "TCELL", "GENIO.TCELL", kModules, {}, parent->layout->instance_size}, kMethods);
}
