// Style translation: the report model's CSS-like style rules become the
// attributes of a style object. Serves resolveStyle, resolveStyleByName and
// setStyleProperty.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/letter_case.h"
#include "host/core/messages.h"
#include "report/bi_client.h"
#include "report/client_style.h"
#include "report/style_properties.h"

namespace {
// Report-model operations (class proxy, entry).
constexpr int32_t kStyle = 6, kRuleText = 18, kValue = 5, kInheritFrom = 40, kInheritWhileApplying = 41,
                  kSubStyles = 11, kStyleName = 32;
constexpr int32_t kSheet = 8, kStyleOfName = 31;
constexpr int32_t kView = 33, kViewStyle = 14, kViewProperty = 48, kViewParent = 50;

constexpr Status kMalformed = st::make(0x80000000u);
constexpr int32_t kMessages = 580, kRuleNotClosed = 213;
constexpr int32_t kMostNameParts = 4;
constexpr uint16_t kEmptyValue = ty::object;  // an attribute record with no value

bool same(std::string_view a, std::string_view b) { return upper_case(a) == upper_case(b); }

// Sends a record that carries only an id and the no-value type, so the attribute is set to nothing
// instead of to a text. The record lives on this stack frame and ends with the function.
Status set_empty(Object* style, int32_t id) {
  StyleAttribute record{};
  record.id = id;
  record.type = kEmptyValue;
  AttributeItem one = item_ptr(attr::positional, &record);
  one.type = ty::v64;
  return send(style, sel::set_style, one);
}

Status set_text(Object* style, int32_t id, std::string_view value) {
  return send(style, sel::set_property, item_text(static_cast<int16_t>(id), value));
}

// Relies on the side-specific width ids being consecutive from top to right; an id inserted into
// that range would be treated as a border width too. The margin test below depends on its own
// range in the same way.
bool is_border_width(int32_t id) {
  return id == attr::border_width || (id >= attr::border_top_width && id <= attr::border_right_width);
}
bool is_margin(int32_t id) { return id == attr::margin || (id >= attr::margin_left && id <= attr::margin_bottom); }

// A value that is the number zero, with or without a unit ("0", "0.0", "0pt").
bool zero_length(std::string_view value) {
  // strtod needs a terminated string, which a view does not promise, hence the copy.
  const std::string text(value);
  char* end = nullptr;
  const double n = std::strtod(text.c_str(), &end);
  // Text without a leading number also yields 0, but leaves end at the start, so "abc" is refused
  // while "0pt" passes with end at "pt".
  return end != text.c_str() && n == 0;
}

// The first ancestor view element whose background is a colour.
bool inherited_background(const Model& m, ModelRef element, std::string* colour) {
  ModelRef cls = m.find_class(kViewElementClass);
  const ModelRef name = m.new_text("backgroundColor");
  // Starts at the parent, not at the element itself, and stops at the first ancestor that is not a
  // view element. Ancestors with an empty or transparent background are passed over.
  for (ModelRef e = m.ref(kView, kViewParent, element); e && m.is_instance(e, cls); e = m.ref(kView, kViewParent, e)) {
    std::string c = m.text(kView, kViewProperty, e, {model_ref(name)});
    if (!c.empty() && !same(c, "transparent")) {
      *colour = std::move(c);
      return true;
    }
  }
  return false;
}

// The order of the tests matters: the keywords for all attributes come first, then the rules tied
// to one kind of id, and only what is left reaches the "px" rewrite or is passed on unchanged.
Status translate_value(ClientData* d, Object* style, int32_t id, std::string_view value, ModelRef element) {
  const Model m = client_model(d);
  if (same(value, "none") || same(value, "auto")) return set_empty(style, id);
  // Leaves the attribute untouched and reports success. Rule lines that say "inherit" are resolved
  // in translate_rules before they get here.
  if (same(value, "inherit")) return 0;
  if (id == attr::font_size) {
    if (same(value, "small")) return set_text(style, id, "2");
    if (same(value, "medium")) return set_text(style, id, "3");
    if (same(value, "large")) return set_text(style, id, "4");
  }
  if (id == attr::background_color && same(value, "transparent")) {
    std::string colour;
    // Without an element, or when no ancestor has a colour, the background is set to no value.
    if (element && inherited_background(m, element, &colour)) return set_text(style, id, colour);
    return set_empty(style, id);
  }
  // Widths are settled completely in this block: the three keywords become point sizes, and a
  // different text sets nothing and returns success without reaching the "px" rewrite.
  if (is_border_width(id)) {
    if (same(value, "thin")) return set_text(style, id, ".25pt");
    if (same(value, "medium")) return set_text(style, id, ".75pt");
    if (same(value, "thick")) return set_text(style, id, "3pt");
    return 0;
  }
  if (is_margin(id) && zero_length(value)) return 0;
  // "12px" becomes "12spx". The length test keeps substr in range and lets a bare "px" fall
  // through unchanged.
  if (value.size() >= 3 && same(value.substr(value.size() - 2), "px"))
    return set_text(style, id, std::string(value.substr(0, value.size() - 2)) + "spx");
  return set_text(style, id, value);
}

// The new object is placed in the given pool, or in the client's own pool when the caller has
// none.
Status new_style(Object* self, Pool* pool, Object** out) {
  const AttributeItem placement = item_ptr(attr::pool, pool ? pool : self->pool);
  AttributeItem extra[] = {item_i32(attr::separator, -1), item_i32(attr::tmpl_kind, 3)};
  return host_new_inst("Template", "Style", out, &placement, static_cast<int32_t>(std::size(extra)), extra);
}

// The lines of a rule text after its "{", up to a line that starts with "}".
struct RuleLine {
  std::string_view name, value;
};
// Cuts the text into name=value lines. For "{\nfont=3\n}" the scan skips the newline to "f", takes
// the name "font" and the value "3", moves past the next newline, meets "}" and returns true. The
// views point into `text`, which must outlive `lines`.
bool parse_rule(std::string_view text, std::vector<RuleLine>* lines) {
  size_t p = text.find('{') + 1;
  for (;;) {
    // Running out of text before "}" returns false, but the lines collected so far stay in the
    // vector and the caller still applies them.
    if (p >= text.size()) return false;
    if (text[p] == '}') return true;
    while (p < text.size() && !std::isalpha(static_cast<unsigned char>(text[p]))) ++p;
    const size_t equals = text.find('=', p);
    if (p >= text.size() || equals == std::string_view::npos) return false;
    const size_t start = equals + 1;
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string_view::npos ? text.size() : newline;
    lines->push_back({text.substr(p, equals - p), text.substr(start, end - start)});
    // A last line without a newline takes the rest of the text, and the next pass then ends at the
    // size test above.
    p = newline == std::string_view::npos ? text.size() : newline + 1;
  }
}

struct Translation {
  ModelRef model_style;     // or null with a rule text
  std::string_view text;    // used without a model style
  // Set for lookups by name: the model style's inheritable properties are written before its own
  // rule lines.
  bool apply_inherited;
  Pool* pool;
  ModelRef element;         // for inherited colours
};

// The rule text comes from the model style when there is one, otherwise from the Translation.
// *style is created only when it is null and there is a rule to translate, and it stays set if a
// later step fails.
Status translate_rules(ClientData* d, Object* self, const Translation& t, Object** style) {
  const Model m = client_model(d);
  // Keeps the model's text alive, because `text` and the parsed lines are only views into it.
  std::string owned;
  std::string_view text = t.text;
  if (t.model_style) {
    owned = m.text(kStyle, kRuleText, t.model_style);
    text = owned;
  }
  const size_t brace = text.find('{');
  // A rule needs at least four characters from its brace on; "{\n}" has three, so it counts as
  // empty and succeeds without creating a style.
  if (text.empty() || brace == std::string_view::npos || text.size() - brace < 4) return 0;
  Status s = 0;
  if (!*style && failed(s = new_style(self, t.pool, style))) return s;
  // This pass must stay ahead of the rule lines, so that the style's own settings are sent after
  // the inherited ones.
  if (t.apply_inherited && t.model_style) {
    for (const StyleProperty& p : style_properties()) {
      if (!p.id || !p.inherited) continue;
      bool present = false;
      const std::string value = m.text(kStyle, kValue, t.model_style, {model_i32(p.ordinal)}, &present);
      if (present && failed(s = client_translate_attribute(d, *style, p.id, value, t.element))) return s;
    }
  }
  std::vector<RuleLine> lines;
  const bool closed = parse_rule(text, &lines);
  for (const RuleLine& line : lines) {
    const StyleProperty* p = find_style_property(line.name);
    // Names missing from the property table are skipped without an error.
    if (!p) continue;
    if (same(line.value, "inherit")) {
      ModelRef from = m.ref(kStyle, t.apply_inherited ? kInheritWhileApplying : kInheritFrom, t.model_style);
      bool present = false;
      const std::string value = m.text(kStyle, kValue, from, {model_i32(p->ordinal)}, &present);
      // When the source style or its value is missing, the attribute is left unset and the loop
      // goes on.
      if (from && present) s = client_translate_attribute(d, *style, p->id, value, t.element);
    } else {
      s = client_translate_attribute(d, *style, p->id, line.value, t.element);
    }
    if (failed(s)) return s;
  }
  // Checked after the lines have been applied, so an unclosed rule returns an error while the
  // attributes before the break are already on the style.
  if (!closed) {
    xpmlog(kMessages, kRuleNotClosed);
    return kMalformed;
  }
  return 0;
}

// Translates inside a local frame of its own.
Status translate(ClientData* d, Object* self, const Translation& t, Object** style) {
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  s = translate_rules(d, self, t, style);
  // Runs after success and failure alike, so the model references made during the translation are
  // released either way.
  client_pop_to(d, depth);
  return s;
}

// The parts of a dotted name, empty ones skipped; false beyond four parts.
bool name_parts(std::string_view name, std::vector<std::string_view>* parts) {
  // "a..b" gives "a" and "b": the second pass finds a dot at its own start and adds nothing. An
  // empty name gives no parts and still returns true.
  size_t start = 0;
  while (start <= name.size()) {
    size_t dot = name.find('.', start);
    if (dot == std::string_view::npos) dot = name.size();
    if (dot > start) parts->push_back(name.substr(start, dot - start));
    start = dot + 1;
  }
  return parts->size() <= static_cast<size_t>(kMostNameParts);
}

// The model style a dotted name leads to, or null when a part finds none.
ModelRef style_of_name(const ClientData* d, const std::vector<std::string_view>& parts) {
  // Opens no frame of its own. The caller must hold one, since the returned reference has to stay
  // valid until the style is translated.
  const Model m = client_model(d);
  ModelRef found = nullptr;
  for (std::string_view part : parts) {
    if (!found) {
      found = m.ref(kSheet, kStyleOfName, d->style_sheet, {model_ref(m.new_text(part))});
      continue;
    }
    ModelRef subs = m.as_array(m.ref(kStyle, kSubStyles, found));
    ModelRef next = nullptr;
    for (int32_t i = 0, n = m.length(subs); i < n && !next; ++i) {
      ModelRef sub = m.element(subs, i);
      const std::string name = m.text(kStyle, kStyleName, sub);
      // Comparing the lengths first spares the case conversion for names that cannot match. The
      // first match ends the loop.
      if (name.size() == part.size() && same(name, part)) next = sub;
    }
    if (!next) return nullptr;
    found = next;
  }
  return found;
}
}  // namespace

Status client_translate_attribute(ClientData* d, Object* style, int32_t id, std::string_view value, ModelRef element) {
  // A zero id, an empty value or a null style is a successful no-op, so callers need not filter
  // these. Otherwise each attribute gets its own frame, which keeps references from piling up over
  // a long rule.
  if (id == 0 || value.empty() || !style) return 0;
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  s = translate_value(d, style, id, value, element);
  client_pop_to(d, depth);
  return s;
}

Status client_translate_style(Object* self, ClientData* d, ModelRef model_style, ModelRef element, Object** style) {
  return translate(d, self, {model_style, {}, false, nullptr, element}, style);
}

// Items: {0, 7} an element or {0, 20} a rule text; {0, 12} the style object
// (null: a new one), answered as {1830, 12}; optional {118} a pool.
Status client_resolve_style(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                            Callable*) {
  if (count < 2 || !items) return st::bad_item;
  ClientData* d = client_data(self, context);
  Items in(count, items);
  Pool* pool = static_cast<Pool*>(in.ptr(attr::pool));
  // Read before the item is overwritten at the end. With nothing to translate, the caller gets
  // this same object back.
  Object* style = items[1].v.obj;
  Status s = 0;
  if (items[0].type == ty::v64) {
    ModelRef element = items[0].v.ptr;
    ModelRef model_style = element ? client_model(d).ref(kView, kViewStyle, element) : nullptr;
    if (model_style) s = translate(d, self, {model_style, {}, false, pool, element}, &style);
  } else if (items[0].type == ty::text) {
    s = translate(d, self, {nullptr, items[0].text_view(), false, pool, nullptr}, &style);
  }
  // Written even when the translation failed, so a style created before the failure still reaches
  // the caller.
  items[1] = item_obj(attr::override_style, style);
  return s;
}

// Items: {0, 20} a dotted name of up to four parts; {0, 12 out} the style
// object, null when the name leads to no style.
Status client_resolve_style_by_name(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                                    Callable*) {
  if (count < 2 || !items || items[0].type != ty::text) return st::bad_item;
  ClientData* d = client_data(self, context);
  // Cleared before the name is checked, so a refused name leaves null here and not the caller's
  // old value.
  items[1] = item_obj(0, nullptr);
  std::vector<std::string_view> parts;
  if (!name_parts(items[0].text_view(), &parts)) return st::bad_item;
  // This outer frame keeps the found style's reference valid while translate opens and closes its
  // own frame inside it.
  int32_t depth = 0;
  Status s = client_push_frame(d, 0, &depth);
  if (failed(s)) return s;
  Object* style = nullptr;
  if (ModelRef found = style_of_name(d, parts)) s = translate(d, self, {found, {}, true, nullptr, nullptr}, &style);
  items[1].v.obj = style;
  client_pop_to(d, depth);
  return s;
}

// Items: {0, 12} a style object, then {id, 20} value texts.
Status client_set_style_property(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                                 Callable*) {
  if (count < 2 || !items) return 0;
  ClientData* d = client_data(self, context);
  Object* style = items[0].v.obj;
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].type != ty::text) continue;
    // No element is passed, so a transparent background becomes an attribute with no value. The
    // first failure ends the loop and earlier properties stay set.
    Status s = client_translate_attribute(d, style, items[i].id, items[i].text_view(), nullptr);
    if (failed(s)) return s;
  }
  return 0;
}
