// Option values of graph elements as description texts: see stgvalue.h.
#include "destinations/statgraph/stgvalue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <iterator>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/style_element.h"
#include "yol/include/yol_services.h"

namespace {
// The key under which a dynamic-variable table keeps the table it falls back to.
constexpr std::string_view kParentLink = "^P_S_T^";
// Bounds the walk along parent links, so tables linked in a circle end as "not held" instead of
// looping forever.
constexpr int kMaxParentDepth = 256;
constexpr int32_t kColumnKinds = 1;  // kinds above it are data columns

AttributeItem handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

StringHandle new_text(Object* strings, std::string_view text) {
  return yolv::yolstxt(strings, text.data(), size32(text.size()));
}

// How a style reference reads its attribute.
enum class Take { colour, record_text, text, font_face, font_weight, font_style, font_size };
// One row per name a reference may ask for. The four FONT_ rows share one attribute, and `take`
// picks the part of the font record that becomes the text.
struct Reference {
  std::string_view name;
  int16_t attribute;
  Take take;
};
// Tried in this order: the first whose name starts with the asked part wins.
constexpr Reference kReferences[] = {
    {"BACKGROUND", attr::background_color, Take::colour},
    {"FOREGROUND", attr::foreground_color, Take::colour},
    {"CONTRASTCOLOR", attr::contrast_color, Take::colour},
    {"LINECOLOR", attr::linecolor, Take::colour},
    {"STARTCOLOR", attr::start_color, Take::colour},
    {"NEUTRALCOLOR", attr::neutral_color, Take::colour},
    {"ENDCOLOR", attr::end_color, Take::colour},
    {"MARKERCOLOR", attr::markercolor, Take::colour},
    {"LINESTYLE", attr::line_style, Take::record_text},
    {"LINETHICKNESS", attr::linethickness, Take::record_text},
    {"MARKERSIZE", attr::markersize, Take::record_text},
    {"TRANSPARENCY", attr::transparency, Take::record_text},
    {"MARKERSYMBOL", attr::markersymbol, Take::text},
    {"FONT_FACE", attr::font, Take::font_face},
    {"FONT_WEIGHT", attr::font, Take::font_weight},
    {"FONT_STYLE", attr::font, Take::font_style},
    {"FONT_SIZE", attr::font, Take::font_size},
};
// Indexed by the unit number of a font record, so the order of the entries is data: unit 1 gives
// "pt", unit 5 gives "%".
constexpr std::string_view kUnitNames[] = {"", "pt", "in", "cm", "px", "%", "mm", "spx", "ex", "em", "pc", "wt"};

// `part` may be a shortened name but must already be upper case. "LINE" finds LINECOLOR and
// "MARKERS" finds MARKERSIZE, because those rows come first; reordering the table changes what
// short names mean.
const Reference* find_reference(std::string_view part) {
  // Every name starts with the empty text, so without this test "element:" would resolve to
  // BACKGROUND.
  if (part.empty()) return nullptr;
  for (const Reference& r : kReferences)
    if (r.name.starts_with(part)) return &r;
  return nullptr;
}

std::string upper(std::string text) {
  // toupper is undefined for negative values, so each char is widened as unsigned first.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string number_text(double value) {
  char buffer[40];
  // %g keeps six significant digits and drops trailing zeros: 12.0 becomes "12", 1234567 becomes
  // "1.23457e+06".
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

// The text of a value record, as a handle of the string manager.
StringHandle record_handle(Object* strings, const StyleAttribute& r) {
  // Text, colour names and written numbers come back as the handle the record already holds; the
  // other cases make a new text. A type without a text gives null, which the caller passes on as
  // "nothing found".
  switch (r.type) {
    case stytype::text: return r.value.text.text;
    case stytype::dimension:
      // The handle of the number wins; the numeric value is formatted only when there is none.
      if (r.value.dimension.number) return r.value.dimension.number;
      return new_text(strings, number_text(r.value.dimension.value));
    case stytype::colour: return r.value.colour.name;
    case stytype::on_off:
    case stytype::weight:
    case stytype::style:
    case stytype::width: return new_text(strings, std::to_string(r.value.number));
    default: return nullptr;
  }
}

StringHandle colour_handle(Object* strings, const StyleAttribute& r) {
  if (r.type != stytype::colour) return nullptr;
  const StyleColour& c = r.value.colour;
  // Without a name handle the colour stands in the record's own character array. That array may be
  // full with no terminator, so strnlen stops at its size.
  std::string name = c.name ? stg_text(strings, c.name) : std::string(c.text, strnlen(c.text, sizeof c.text));
  return name.empty() ? nullptr : new_text(strings, upper(std::move(name)));
}

StringHandle font_handle(Object* strings, const StyleAttribute& r, Take take) {
  if (r.type != stytype::font) return nullptr;
  const StyleFont& f = r.value.font;
  // An empty entry is a weight number that has no word: 1, 3 and 4 give null, just as a number
  // outside the table does.
  static constexpr std::array<std::string_view, 6> kWeights = {"NORMAL", "", "LIGHT", "", "", "BOLD"};
  static constexpr std::array<std::string_view, 3> kStyles = {"NORMAL", "ITALIC", "OBLIQUE"};
  switch (take) {
    case Take::font_face: return f.face;
    case Take::font_weight:
      if (f.weight < 0 || f.weight >= size32(kWeights.size()) || kWeights[f.weight].empty())
        return nullptr;
      return new_text(strings, kWeights[f.weight]);
    case Take::font_style:
      if (f.style < 0 || f.style >= size32(kStyles.size())) return nullptr;
      return new_text(strings, kStyles[f.style]);
    case Take::font_size: {
      // A size of zero or less counts as not set.
      if (f.size <= 0) return nullptr;
      // A unit number outside the table is dropped and the bare number kept: size 9.5 with unit 1
      // gives "9.5pt", with unit 40 just "9.5".
      const bool unit = f.unit >= 0 && f.unit < static_cast<int32_t>(std::size(kUnitNames));
      return new_text(strings, number_text(f.size) + std::string(unit ? kUnitNames[f.unit] : ""));
    }
    default: return nullptr;
  }
}

// get (175) by a key; the status of the lookup.
Status get_value(Object* table, const AttributeItem& key, AttributeItem* out) {
  // The method answers in the second item. Working on a local pair leaves the caller's key
  // untouched, but `out` is overwritten even when the lookup fails, so the status must be tested
  // before `out` is used.
  AttributeItem items[2] = {key, item_of(attr::value, 0)};
  Status s = send(table, sel::get, std::span<AttributeItem>(items));
  *out = items[1];
  return s;
}

// The value a table (or a table it falls back to) holds under the name.
bool dynamic_value(Object* table, StringHandle name, AttributeItem* out) {
  // The nearest table wins: a parent is asked only when the lookup here returns a nonzero status.
  // When the result is false, `out` holds only what the last failed lookup left.
  for (int depth = 0; table && depth < kMaxParentDepth; ++depth) {
    const Status s = get_value(table, handle_item(attr::string_handle, name), out);
    if (s == 0) {
      // A list stands for its first element. An empty list becomes an item of type 0 and still
      // counts as found, so it hides any value in a parent.
      if (out->type == ty::list) *out = out->p.items && out->v.counted.len > 0 ? out->p.items[0] : item_of(0, 0);
      return true;
    }
    AttributeItem parent;
    if (get_value(table, item_text(attr::string_handle, kParentLink), &parent) != 0 || parent.type != ty::object)
      return false;
    table = parent.v.obj;
  }
  return false;
}
}  // namespace

// The flags are filled in step by step, and each early return leaves the later ones false. A known
// name without a usable term thus has `known` alone.
DictionaryEntry stg_lookup(Object* dictionary, Object* strings, StringHandle name) {
  DictionaryEntry e;
  if (!dictionary || !name) return e;
  AttributeItem value;
  if (get_value(dictionary, handle_item(attr::string_handle, name), &value) != 0) return e;
  e.known = true;
  const auto* term = value.type == ty::pointer ? static_cast<const DataTerm*>(value.v.ptr) : nullptr;
  if (!term || term->unmatched) return e;
  e.matched = true;
  // Kind 0 is a text constant, kind 1 a numeric constant, and higher kinds are columns, which
  // never get a value here.
  e.column = term->kind > kColumnKinds;
  const AttributeItem& c = term->constant;
  // Kind and item type must agree. A kind 1 term whose constant is not a double stays matched but
  // has no value.
  if (term->kind == 1 && c.type == ty::dbl) {
    e.value = stg_number_text(strings, c.v.d);
    e.has_value = true;
  } else if (term->kind == 0 && c.type == ty::handle) {
    e.value = stg_text(strings, static_cast<StringHandle>(c.v.ptr));
    e.has_value = true;
  } else if (term->kind == 0 && c.type == ty::text) {
    e.value = std::string(c.text_view());
    e.has_value = true;
  }
  return e;
}

bool stg_dynamic_value(Object* table, StringHandle name, AttributeItem* out) { return dynamic_value(table, name, out); }

// A null dictionary, a null name and an unmatched name all give false, since the entry then keeps
// its defaults.
bool stg_is_column(Object* dictionary, StringHandle name) { return stg_lookup(dictionary, nullptr, name).column; }

Status stg_dynamic_name(const AttributeItem& tables, Object*, StringHandle name, StringHandle* out) {
  *out = name;
  auto* const* list = static_cast<Object* const*>(tables.p.ptr);
  // Any other item type, or a null array, counts as no tables, and the name comes back as its own
  // text.
  const uint16_t n = tables.type == 26 && list ? tables.v.counted.len : 0;
  for (uint16_t i = 0; i < n; ++i) {
    AttributeItem value;
    if (!dynamic_value(list[i], name, &value)) continue;
    // The first table that holds the name decides. A value of the wrong type ends the search here,
    // and later tables are not tried.
    if (value.type != ty::handle) return stgstatus::internal_error;
    *out = static_cast<StringHandle>(value.v.ptr);
    return 0;
  }
  return 0;
}

Status stg_style_ref_to_value(Object* style, Object* strings, StringHandle value, StringHandle* result) {
  *result = nullptr;
  // Only this copy is upper-cased, for matching; a value without a colon goes back as its original
  // handle with its case intact.
  const std::string text = upper(stg_text(strings, value));
  const size_t colon = text.find(':');
  if (colon == std::string::npos) {
    *result = value;
    return 0;
  }
  // The first colon splits the text. In "GraphData1:LINECOLOR" it is at index 10, so the element
  // name is the first 10 characters and the attribute starts at 11.
  const Reference* ref = find_reference(std::string_view(text).substr(colon + 1));
  if (!ref || !style) return 0;
  Object* element = yolv::yolgstl(style, strings, nullptr, text.data(), static_cast<int32_t>(colon));
  if (!element) return 0;
  // For Take::text the element is asked for the text itself; for the other takes it is asked for a
  // pointer to a value record, read further down.
  AttributeItem ask[2] = {item_ptr(0, nullptr), item_of(ref->attribute, ref->take == Take::text ? ty::text : ty::v64)};
  Status s = send(element, sel::export_style, std::span<AttributeItem>(ask));
  if (failed(s)) return s;
  // The call can succeed while the single attribute is refused. That means "not set" and gives
  // null without failure, whereas a failed call is passed on above.
  if (ask[1].status != 0) return 0;
  if (ref->take == Take::text) {
    if (!ask[1].text_view().empty()) *result = new_text(strings, ask[1].text_view());
    return 0;
  }
  const auto* record = static_cast<const StyleAttribute*>(ask[1].v.ptr);
  if (!record) return 0;
  switch (ref->take) {
    case Take::colour: *result = colour_handle(strings, *record); break;
    case Take::record_text: *result = record_handle(strings, *record); break;
    // Only the four font takes get here, as Take::text has already returned.
    default: *result = font_handle(strings, *record, ref->take); break;
  }
  return 0;
}

int32_t stg_clean_mode(Object* document) {
  AttributeItem mode = item_of(attr::value_type, ty::i32);
  // Any trouble gives 0, which stg_clean_string treats as a single cleaning, so a document that
  // cannot answer does not make a label fail.
  if (!document || failed(send(document, sel::get_attrs, mode)) || mode.status != 0) return 0;
  return item_int(mode);
}

namespace {
// Cleaning takes two calls: the first hands over the text, the second reads the result back from
// the document's clean_text attribute. They must stay in this order. If either call fails, `text`
// is unchanged; if only the attribute is refused, it becomes empty.
Status clean_once(Object* document, std::string* text) {
  Status s = send(document, sel::clean_string, item_text(attr::positional, *text), item_i32(attr::clear_first, 1));
  if (failed(s)) return s;
  AttributeItem clean = item_of(attr::clean_text, ty::text);
  s = send(document, sel::get_attrs, clean);
  if (failed(s)) return s;
  *text = clean.status == 0 ? std::string(clean.text_view()) : std::string();
  return 0;
}
}  // namespace

Status stg_clean_string(Object* document, int32_t mode, std::string* text) {
  if (text->empty() || !document) return 0;
  Status s = clean_once(document, text);
  if (failed(s) || mode != 1) return s;
  // The limit applies to the result of the first cleaning, not to the input: 256 bytes go on, 257
  // fail, and `text` then holds the once-cleaned form.
  if (text->size() > kCleanTwiceLimit) return stgstatus::internal_error;
  return clean_once(document, text);
}

// Text that does not start with a quote is returned unchanged. Otherwise the first and last
// characters go, so 'it''s' becomes it's, and a lone quote becomes empty.
std::string stg_unquote(std::string_view stored) {
  if (stored.empty() || (stored[0] != '"' && stored[0] != '\'')) return std::string(stored);
  const char quote = stored[0];
  std::string_view inner = stored.substr(1);
  if (!inner.empty()) inner.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < inner.size(); ++i) {
    out += inner[i];
    // Skips the second of a doubled pair. Only the enclosing kind of quote is halved; the other
    // kind is copied as it stands.
    if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
  }
  return out;
}

Status stg_label(Object* document, std::string_view stored, std::string* out) {
  *out = stg_unquote(stored);
  return stg_clean_string(document, stg_clean_mode(document), out);
}

Status stg_item_text(Object* strings, const AttributeItem& item, size_t size, std::string* out) {
  double number = 0;
  // Text types fill `out` directly, while numeric types only set `number` and are formatted
  // together below. An unknown type returns with `out` untouched.
  switch (item.type) {
    case ty::byte: *out = std::string(1, static_cast<char>(item.v.b)); break;
    case ty::text: *out = std::string(item.text_view()); break;
    case 6: *out = item.v.ptr ? std::string(static_cast<const char*>(item.v.ptr)) : std::string(); break;
    case ty::handle: *out = stg_text(strings, static_cast<StringHandle>(item.v.ptr)); break;
    case ty::i16: number = item.v.i16; break;
    case ty::i32: number = item.v.i32; break;
    case ty::i64: number = static_cast<double>(item.v.i64); break;
    case ty::dbl: number = item.v.d; break;
    case ty::flag: number = item.p.flag ? 1 : 0; break;
    default: return stgstatus::no_text_form;
  }
  const bool numeric = item.type == ty::i16 || item.type == ty::i32 || item.type == ty::i64 ||
                       item.type == ty::dbl || item.type == ty::flag;
  // A missing value must be caught before formatting; it becomes its single missing-value
  // character.
  if (numeric) *out = wzmis(number) ? std::string(1, host_missing_char(number)) : stg_number_text(strings, number);
  if (out->size() > size) out->resize(size);
  return 0;
}

std::string stg_colour_text(uint8_t red, uint8_t green, uint8_t blue) {
  // Two letters, six digits and the terminator fill the nine bytes exactly: 255, 0, 128 gives
  // "CXFF0080".
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "CX%02X%02X%02X", red, green, blue);
  return buffer;
}
