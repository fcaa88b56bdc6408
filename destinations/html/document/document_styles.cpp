// The HTML style sheet: every style element of the destination's style as a
// CSS rule, embedded in the body's head or as a file of its own, and the
// current environment as inline class and style attributes. The property
// names, their spelling and their order are fixed: readers of the files
// compare them as they stand.
#include <cctype>
#include <string>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/html/document/document.h"
#include "destinations/html/document/html_text.h"
#include "destinations/html/document/html_writer.h"

namespace {
// Style attributes that never make a rule by themselves. The wrap multiplier
// (1858) is among them: it has no property, and every environment carries
// its default.
constexpr int32_t kNoRule[] = {694,  695,  696,  697, 698, 699, 700, 703, 704,  676,  679,  1827, 1859, 1860, 2297,
                               551,  2332, 673,  674, 702, 691, 681, 685, 687,  1798, 689,  1779, 1780, 1845, 3635,
                               1858, 692};

// other_rule_attribute treats an id that is not listed in kNoRule as making a rule, so an
// attribute without a CSS property has to be listed, or a style holding nothing else would still
// open a rule.
bool makes_no_rule(int32_t id) {
  for (int32_t n : kNoRule)
    if (n == id) return true;
  return false;
}

// A zero number and an empty text count as absent even when their slot is set, so a size of 0 does
// not make a rule.
bool slot_present(const AttributeItem& it) {
  if (!gen_slot_set(it)) return false;
  if (it.type == ty::text) return it.v.counted.len > 0 && it.p.text;
  if (it.type == ty::dbl) return it.v.d != 0;
  if (it.type == ty::byte) return it.v.b != 0;
  return gen_slot_int(it) != 0;
}

// Whether an attribute other than the justifications would make a rule.
bool other_rule_attribute(const AttributeItem* record) {
  // The scan starts at slot 1, and a null record answers false, as if the style had no attributes.
  for (int32_t k = 1; record && k <= kLastStyleSlot; ++k) {
    const AttributeItem& it = record[k];
    if (!slot_present(it)) continue;
    const int32_t id = it.id;
    // The justifications are left to the caller, which judges them by their words: a justification
    // whose letter is unknown is present in the record and still gives no property.
    if (id == attr::horizontal_justify || id == attr::vertical_justify || id == attr::vertical_alias) continue;
    if (!makes_no_rule(id)) return true;
  }
  return false;
}

// The cast to unsigned char matters because tolower is undefined for negative values, which a
// plain char above 0x7F can hold. An empty text gives '\0', which matches no justification letter.
char first_lower(const std::string& text) {
  return text.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
}

// 'd' gives the same word as 'r'. An unknown letter gives an empty view, which word() and
// has_justify both read as no property. The words are literals, so they can be queued without a
// copy.
std::string_view justify_word(char letter) {
  switch (letter) {
    case 'l': return "LEFT";
    case 'r':
    case 'd': return "RIGHT";
    case 'c': return "CENTER";
    default: return {};
  }
}

std::string_view vertical_word(char letter) {
  switch (letter) {
    case 't': return "TOP";
    case 'b': return "BOTTOM";
    case 'c': return "CENTER";
    default: return {};
  }
}

// One rule or one style attribute: the properties in their fixed order.
class StyleWriter {
 public:
  StyleWriter(Object* doc, HtmlWriter& w, bool inline_mode) : doc_(doc), w_(w), inline_(inline_mode) {}

  void properties(bool keep_justify, char justify, char vertical) {
    property(attr::font_face, " Font-Family: ");
    property(attr::font_size, " Font-Size:");
    property(attr::font_weight, " Font-weight:");
    property(attr::font_style, " Font-style:");
    property(attr::foreground_color, " Color:");
    property(attr::background_color, " BackGround-Color:");
    property(attr::background_image, " BackGround-Image:url(", ");");
    property(attr::margin_left, " Margin-Left:");
    property(attr::margin_right, " Margin-Right:");
    property(attr::margin_top, " Margin-Top:");
    property(attr::margin_bottom, " Margin-Bottom:");
    if (keep_justify) word(" Text-align:", justify_word(justify));
    word(" Vertical-align:", vertical_word(vertical));
    borders();
    property(attr::list_style_type, " List-Style-type:");
    first_of({attr::height_style, attr::height_alias, attr::height}, " Height:");
    first_of({attr::width, attr::width_alias_other, attr::style_width}, " Width:");
    if (!value(attr::inline_style).empty()) w_.put("", separator());
  }

  // An inline style stays on one line inside its attribute, while a style sheet ends the line
  // after each property.
  int32_t separator() const { return inline_ ? hflag::conv : hflag::line; }

 private:
  // Inline values stand inside the double quotes of style="...", so a quote in a value must become
  // an entity. In a style sheet there is no attribute to close and the value stays as it is.
  std::string value(int32_t id) const {
    const std::string v = html_style_value(doc_, id);
    return inline_ ? html_escape(v) : v;
  }
  void property(int32_t id, std::string_view name, std::string_view close = ";") {
    // The value is a local string that is gone before write() runs, so it is queued with copy();
    // the name and the closing text are literals and go in as views.
    const std::string v = value(id);
    if (v.empty()) return;
    w_.put(name, hflag::conv).copy(v).put(close, separator());
  }
  // The order of the ids is their priority: the first one with a value is written and the rest are
  // ignored, so the property appears at most once.
  void first_of(std::initializer_list<int32_t> ids, std::string_view name) {
    for (int32_t id : ids)
      if (!value(id).empty()) return property(id, name);
  }
  void word(std::string_view name, std::string_view word) {
    if (word.empty()) return;
    w_.put(name, hflag::conv).put(word, hflag::conv).put(";", separator());
  }
  void borders() {
    const std::string width = value(attr::border_width);
    const std::string right = value(attr::border_color_right);
    const std::string left = value(attr::border_color_left);
    // One side colour is enough to choose four separate borders, and border_color is then not
    // read. The left colour also serves the top and the right colour the bottom. With width 2,
    // left red and right blue, the left side reads " Border-left: 2 outset red;" and the bottom "
    // Border-bottom: 2 outset blue;".
    if (!right.empty() || !left.empty()) {
      const std::pair<std::string_view, const std::string*> sides[] = {
          {" Border-left: ", &left}, {" Border-top: ", &left}, {" Border-right: ", &right}, {" Border-bottom: ", &right}};
      for (const auto& [name, colour] : sides) {
        if (!width.empty()) w_.put(name, hflag::conv).copy(width);
        if (!colour->empty()) w_.put(" outset ", hflag::conv).copy(*colour);
        w_.put(";", separator());
      }
      return;
    }
    const std::string colour = value(attr::border_color);
    if (width.empty() && colour.empty()) return;
    w_.put(" Border:", hflag::conv);
    if (!width.empty()) w_.copy(width);
    if (!colour.empty()) w_.put(" outset ", hflag::conv).copy(colour);
    w_.put(";", separator());
  }

  Object* doc_;
  HtmlWriter& w_;
  bool inline_;
};
}  // namespace

Status htmdoc_write_styles(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  TraceGuard trace(self, context, selector);
  HtmlDocData* d = html_doc(self);
  const bool embedded = count > 0 && item_int(items[0]) != 0;
  HtmlWriter w(self);
  // The comment opened here and closed at the end hides the rules from browsers that do not know
  // STYLE. The other branch writes an HTTP header: the first empty text ends its line and the
  // second makes the blank line that ends the headers.
  if (embedded) w.put("<STYLE TYPE=\"text/css\">", hflag::line).put("<!-- ", hflag::line);
  else if (d->open_heading_option) w.put("Content-type: text/css", hflag::conv).put("", hflag::line).put("", hflag::line);
  // The opening has to leave the queue before the environment manager is called, or the rules
  // would come out ahead of it. write() empties the queue, so the same writer serves again for the
  // closing lines.
  Status s = w.write();
  if (failed(s)) return s;
  if (d->env_mgr && failed(s = send(d->env_mgr, sel::write_styles, item_obj(0, self)))) return s;
  if (!embedded) {
    d->non_page = 1;
    return 0;
  }
  return w.put("-->", hflag::line).put("</STYLE>", hflag::line).write();
}

Status htmdoc_write_style(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  // Inline mode needs a first item with id 0 and a nonzero value; any other call writes a style
  // sheet rule.
  const bool inline_mode = count > 0 && items[0].id == 0 && item_int(items[0]) != 0;
  const bool with_class = in.i32(attr::class_name, 0) != 0;
  const std::string name = html_style_value(self, attr::rule_name);
  const char justify = first_lower(html_style_value(self, attr::horizontal_justify));
  std::string vertical_text = html_style_value(self, attr::vertical_justify);
  if (vertical_text.empty()) vertical_text = html_style_value(self, attr::vertical_alias);
  const char vertical = first_lower(vertical_text);
  const bool data = name.size() == 4 && first_lower(name) == 'd' && std::tolower(name[1]) == 'a' &&
                    std::tolower(name[2]) == 't' && std::tolower(name[3]) == 'a';
  HtmlWriter w(self);
  bool keep_justify = true;
  if (inline_mode && with_class) {
    bool write_class = !name.empty();
    // The sheet gives the data style two rules, the class aligned left and plain TD aligned right.
    // A right-aligned data cell therefore needs neither class nor Text-align, and a left-aligned
    // one needs only the class. A centred one keeps both the class and an inline Text-align.
    if (data && (justify == 'r' || justify == 'd')) write_class = false, keep_justify = false;
    else if (data && justify == 'l') keep_justify = false;
    if (write_class) w.put(" class=", hflag::conv_quote).copy(html_escape(name), hflag::quote);
  }
  const bool has_justify = keep_justify && !justify_word(justify).empty();
  // Without a property to write, no rule or style attribute is opened. The write still matters
  // inline, where a class attribute may already be queued.
  if (!has_justify && vertical_word(vertical).empty() && !other_rule_attribute(genio_doc(self)->record))
    return w.write();
  StyleWriter sw(self, w, inline_mode);
  const int32_t passes = data && !inline_mode ? 2 : 1;
  for (int32_t pass = 1; pass <= passes; ++pass) {
    if (inline_mode) {
      w.put(" style=\"", hflag::conv);
    } else {
      // The second pass, made only for the data style in a sheet, repeats the same properties
      // under the TD selector.
      if (pass == 1) w.put(".", hflag::conv).copy(name);
      else w.put("TD", hflag::conv);
      if (!name.empty()) w.put("{", hflag::line);
    }
    sw.properties(keep_justify, justify, vertical);
    // This comes after the properties because the later of two equal declarations in a CSS rule
    // wins, so it overrides a Text-align taken from the style's own justification.
    if (data && !inline_mode) w.put(pass == 1 ? " Text-align: left;" : " Text-align: right;", hflag::line);
    w.put(inline_mode ? "\"" : "}", inline_mode ? hflag::conv : hflag::line);
  }
  return w.write();
}
