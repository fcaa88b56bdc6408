// TEMPLATE.STYLE: one attribute text made a typed value. Each attribute id has
// one text form: a dimension (number and unit), a colour name, a text, a
// switch word, a justification letter, or a font weight, style or width word.
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/colours/colours.h"
#include "yol/include/string_services.h"
#include "yol/styles/style_internal.h"

namespace {
// Turns the text of one attribute into a typed record and reports the type an id would give. The
// id picks a form from a table, and a shared template then sends the text to the parser for that
// form, which sets the record's type and value. Two entry points feed that template and differ in
// how a colour name is looked up and in whether the caller's text is rewritten. Both answer 0 for
// a text that was taken and 1 for one that was not. The record's id has to be set before either is
// called, since nothing else selects the form.
enum class Form { unknown, dimension, colour, text, flagged_text, on_off, justify, weight, style, width, font };

// Both ends are inclusive: {668, 670} covers 668, 669 and 670, and a single id repeats itself as
// first and last.
struct Range {
  int32_t first, last;
  Form form;
};

// Sorted by first id.
constexpr Range kForms[] = {
    {104, 104, Form::dimension},       {269, 269, Form::text},           {273, 274, Form::justify},
    {427, 427, Form::colour},          {551, 551, Form::text},           {626, 626, Form::font},
    {666, 666, Form::colour},          {667, 667, Form::dimension},      {668, 670, Form::colour},
    {673, 675, Form::dimension},       {676, 676, Form::flagged_text},   {678, 678, Form::text},
    {679, 679, Form::flagged_text},    {681, 681, Form::on_off},         {683, 684, Form::dimension},
    {685, 685, Form::on_off},          {686, 686, Form::dimension},      {687, 687, Form::on_off},
    {689, 689, Form::on_off},          {690, 690, Form::dimension},      {691, 691, Form::on_off},
    {694, 700, Form::text},            {702, 702, Form::justify},        {703, 704, Form::text},
    {791, 791, Form::text},            {809, 809, Form::text},           {871, 871, Form::flagged_text},
    {872, 872, Form::dimension},       {873, 873, Form::width},          {874, 874, Form::weight},
    {875, 875, Form::style},           {954, 954, Form::dimension},      {984, 984, Form::text},
    {1445, 1445, Form::flagged_text},  {1581, 1581, Form::dimension},    {1716, 1716, Form::dimension},
    {1779, 1780, Form::on_off},        {1781, 1782, Form::colour},       {1798, 1798, Form::on_off},
    {1799, 1802, Form::dimension},     {1827, 1827, Form::text},         {1845, 1845, Form::on_off},
    {1858, 1858, Form::dimension},     {1859, 1862, Form::text},         {1987, 1987, Form::colour},
    {1989, 1989, Form::dimension},  // a length the report client parses (page margins, grid sizes)
    {2034, 2034, Form::colour},        {2079, 2079, Form::dimension},    {2198, 2198, Form::dimension},
    {2296, 2297, Form::text},          {2332, 2332, Form::text},         {2343, 2343, Form::justify},
    {2394, 2394, Form::on_off},        {2634, 2634, Form::justify},      {2891, 2891, Form::colour},
    {2892, 2892, Form::text},          {2893, 2893, Form::dimension},    {2924, 2924, Form::text},
    {2925, 2926, Form::colour},        {2927, 2927, Form::dimension},    {2928, 2928, Form::on_off},
    {2930, 2930, Form::text},          {3189, 3189, Form::text},         {3200, 3201, Form::colour},
    {3372, 3372, Form::on_off},        {3373, 3373, Form::dimension},    {3374, 3374, Form::colour},
    {3434, 3434, Form::text},          {3577, 3580, Form::colour},       {3581, 3584, Form::flagged_text},
    {3585, 3588, Form::dimension},     {3635, 3635, Form::on_off},       {3682, 3682, Form::flagged_text},
};

// The service form knows no text form for this switch.
constexpr int32_t kNotAServiceAttribute = 2928;

// Texts longer than this are not understood: a value text lives in the
// string store, whose texts are at most this long.
constexpr int32_t kLongestText = 32767;
// The number of a dimension: at most this many characters.
constexpr size_t kLongestNumber = 31;
// Messages show at most this much of a text that was not understood.
constexpr size_t kShownText = 200;

// A linear scan in which the first range holding the id wins, so ranges must not overlap. An id in
// a gap, such as 677 between 676 and 678, gives unknown.
Form form_of(int32_t id) {
  for (const Range& r : kForms)
    if (id >= r.first && id <= r.last) return r.form;
  return Form::unknown;
}

struct Word {
  const char* text;
  int32_t value;
};
// "AUTO" is a third state, stored as -1, so a reader of the number must not treat every nonzero
// value as on.
constexpr Word kSwitchWords[] = {{"1", 1},   {"ON", 1},  {"YES", 1},   {"TRUE", 1},  {"0", 0},
                                 {"NO", 0},  {"OFF", 0}, {"FALSE", 0}, {"AUTO", -1}};
// Several words may share a value: "MEDIUM" and "NORMAL" both give 0, so the word given cannot be
// recovered from the number.
constexpr Word kWeights[] = {{"EXTRA_LIGHT", 1}, {"LIGHT", 2}, {"DEMI_LIGHT", 3}, {"MEDIUM", 0}, {"NORMAL", 0},
                             {"DEMI_BOLD", 4},   {"BOLD", 5},  {"EXTRA_BOLD", 6}, {"BLACK", 7}};
constexpr Word kStyles[] = {{"NORMAL", 0}, {"ROMAN", 0}, {"ITALIC", 1}, {"SLANT", 2}};
constexpr Word kWidths[] = {{"NORMAL", 0}, {"EXTRA_COMPRESSED", 1}, {"COMPRESSED", 2},
                            {"NARROW", 3}, {"WIDE", 4},             {"EXPANDED", 5}};
constexpr Word kUnits[] = {{"PT", styunit::pt}, {"IN", styunit::in}, {"CM", styunit::cm},
                           {"PX", styunit::px}, {"MM", styunit::mm}, {"EX", styunit::ex},
                           {"EM", styunit::em}, {"PC", styunit::pc}, {"WT", styunit::wt},
                           {"SPX", styunit::spx}, {"%", styunit::percent}};

// Leaves *value alone when nothing matches, so a caller's initial value survives a failed search.
template <size_t N>
bool find_word(const Word (&table)[N], std::string_view text, int32_t* value) {
  for (const Word& w : table) {
    const int32_t n = wzstlen(w.text);
    // The lengths are compared first, so a word that merely begins the text, such as "PT" in
    // "PTX", does not match.
    if (n == size32(text.size()) && wzsteqn(w.text, n, text.data(), n) == 1) {
      *value = w.value;
      return true;
    }
  }
  return false;
}

// Runs of blanks squeezed to one, trailing blanks dropped, one leading blank skipped.
std::string normalise(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The loop lets one leading blank through because it keeps a blank while the result is empty.
  // For "  A   B " the loop gives " A B ", the trailing blank is popped, and this step leaves "A
  // B". A text of blanks alone is already empty here.
  if (!out.empty() && out.front() == ' ') out.erase(0, 1);
  return out;
}

// Logs the refusal and returns 1, so a parser's caller can hand the result straight back as its
// own failure code.
int32_t not_understood(int32_t id, std::string_view shown) {
  xpmlog(kStyleMessages, 217, {style_attribute_name(id), std::string(shown.substr(0, kShownText))});
  return 1;
}

// Accepts the characters only if they form one complete number; the caller has already limited
// them to digits, "." and "-".
bool parse_number(std::string_view digits, double* value) {
  bool any_digit = false;
  for (char c : digits) any_digit |= c >= '0' && c <= '9';
  // A lone "-" or "." has no digit and is refused here. The length limit also guards the copy
  // below: 31 characters and the closing zero exactly fill the buffer.
  if (!any_digit || digits.size() > kLongestNumber) return false;
  char buffer[kLongestNumber + 1];
  // The view is a slice of a longer text with no zero at its end, and strtod needs one to know
  // where to stop.
  std::memcpy(buffer, digits.data(), digits.size());
  buffer[digits.size()] = 0;
  char* end = nullptr;
  *value = std::strtod(buffer, &end);
  // strtod stops at the first character it cannot use, so "1.2.3" ends after "1.2" and "1-2" after
  // "1"; both are refused because characters remain.
  return end == buffer + digits.size();
}

bool parse_dimension(Object* manager, StyleAttribute* r, const std::string& s) {
  r->type = stytype::dimension;
  if (s == "*") {
    r->value.dimension.value = kDimensionStar;
    r->value.dimension.unit = styunit::none;
    return true;
  }
  const char first = s[0];
  // A leading "+" is not accepted, nor is a unit without a number.
  if (!((first >= '0' && first <= '9') || first == '-' || first == '.')) return false;
  // Letters end the scan, so an exponent is never read as part of the number: "2EM" is 2 with unit
  // "EM", and "1E5" fails because "E5" is no unit.
  size_t j = 0;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.' || s[j] == '-')) ++j;
  double value = 0;
  if (!parse_number(std::string_view(s).substr(0, j), &value)) return false;
  std::string_view unit = std::string_view(s).substr(j);
  if (!unit.empty() && unit.front() == ' ') unit.remove_prefix(1);
  // A number with no unit is valid and keeps this code; only a unit that is present but not in the
  // table fails.
  int32_t code = styunit::none;
  if (!unit.empty() && !find_word(kUnits, unit, &code)) return false;
  r->value.dimension.value = value;
  r->value.dimension.unit = code;
  // The number is also kept as written, without its unit, next to the converted double.
  r->value.dimension.number = yolstxt(manager, s.data(), static_cast<int32_t>(j));
  return true;
}

void fill_colour(StyleColour* c, const ColourBytes& bytes) {
  c->red = bytes.red;
  c->green = bytes.green;
  c->blue = bytes.blue;
  c->kind = kColourGiven;
  style_colour_text(c);
}

void unknown_colour(StyleColour* c) {
  c->red = c->green = c->blue = 0;
  c->kind = kColourUnknown;
  c->text[0] = 0;
}

// An unknown name is not a failure: the record keeps the name, its colour is marked unknown and
// the result is still true. The stored name is the normalised text, while the lookup may use
// another spelling of it.
bool parse_colour(Object* manager, StyleAttribute* r, const std::string& s, std::string_view lookup) {
  r->type = stytype::colour;
  r->value.colour.name = yolstxt(manager, s.data(), size32(s.size()));
  if (!style_lookup_colour(lookup.data(), size32(lookup.size()), &r->value.colour))
    unknown_colour(&r->value.colour);
  return true;
}

// Works on the text as given, so leading and repeated blanks stay and only the length is cut by
// wzstrip. A blank or empty text succeeds with a null text.
bool parse_plain_text(Object* manager, StyleAttribute* r, std::string_view text, uint8_t flag) {
  r->type = stytype::text;
  const int32_t n = wzstrip(text.data(), size32(text.size()));
  r->value.text.text = n > 0 ? yolstxt(manager, text.data(), n) : nullptr;
  r->value.text.flag = flag;
  return true;
}

bool parse_word(StyleAttribute* r, const std::string& s, Form form) {
  int32_t value = 0;
  switch (form) {
    case Form::on_off:
      r->type = stytype::on_off;
      if (!find_word(kSwitchWords, s, &value)) return false;
      r->value.number = value;
      return true;
    case Form::justify: {
      r->type = stytype::justify;
      // Only the first letter decides, so "center" and "C" both store 'C'; the stored number is
      // the character code of the upper-case letter.
      char c = s[0];
      style_upper(&c, &c, 1);
      // strchr also finds the closing zero of its list, so a zero character needs its own test to
      // be refused.
      if (!std::strchr("BCLMRT", c) || c == 0) return false;
      r->value.number = c;
      return true;
    }
    case Form::weight:
      r->type = stytype::weight;
      if (!find_word(kWeights, s, &value)) return false;
      r->value.font.weight = value;
      return true;
    case Form::style:
      r->type = stytype::style;
      if (!find_word(kStyles, s, &value)) return false;
      r->value.font.style = value;
      return true;
    case Form::width:
      r->type = stytype::width;
      if (!find_word(kWidths, s, &value)) return false;
      r->value.font.width = value;
      return true;
    default:
      return false;
  }
}

// The steps both forms share; `colour_lookup` turns the normalised colour
// name into the text looked up.
template <class ColourLookup>
int32_t parse(Object* manager, StyleAttribute* r, std::string_view text, Form form, ColourLookup colour_lookup) {
  if (form == Form::unknown) {
    xebug("YOL: Unknown style attribute: %s", style_attribute_name(r->id).c_str());
    return 1;
  }
  if (form == Form::font) {
    xpmlog(kStyleMessages, 218, {});
    return not_understood(r->id, normalise(text.substr(0, kShownText)));
  }
  // Checked before normalising, so blanks that would have been squeezed away count towards the
  // limit.
  if (text.size() > static_cast<size_t>(kLongestText)) return not_understood(r->id, text);
  // Plain texts leave before normalising because their inner blanks matter. An empty text is
  // therefore accepted here, while the forms below refuse one.
  if (form == Form::text || form == Form::flagged_text)
    return parse_plain_text(manager, r, text, form == Form::flagged_text ? 1 : 0) ? 0 : 1;
  const std::string s = normalise(text);
  // The dimension and word parsers look at the first character, so an empty text must stop here.
  if (s.empty()) return not_understood(r->id, s);
  bool ok = false;
  // In the colour branch the string made by colour_lookup is a temporary that lives until the
  // parse_colour call ends, so parse_colour must not keep the view it receives.
  if (form == Form::dimension) ok = parse_dimension(manager, r, s);
  else if (form == Form::colour) ok = parse_colour(manager, r, s, colour_lookup(s));
  else ok = parse_word(r, s, form);
  return ok ? 0 : not_understood(r->id, s);
}
}  // namespace

// Answers 0 for an id with no text form. Plain and flagged texts share one type; the flag in the
// parsed record tells them apart.
int32_t style_text_type(int32_t id) {
  switch (form_of(id)) {
    case Form::dimension: return stytype::dimension;
    case Form::colour: return stytype::colour;
    case Form::text:
    case Form::flagged_text: return stytype::text;
    case Form::on_off: return stytype::on_off;
    case Form::justify: return stytype::justify;
    case Form::weight: return stytype::weight;
    case Form::style: return stytype::style;
    case Form::width: return stytype::width;
    case Form::font: return stytype::font;
    default: return 0;
  }
}

// Writes "#RRGGBB" and a closing zero, eight characters in all. Each byte gives its high four bits
// and then its low four: red 255, green 128, blue 0 becomes "#FF8000".
void style_colour_text(StyleColour* c) {
  static const char kDigits[] = "0123456789ABCDEF";
  const uint8_t bytes[3] = {c->red, c->green, c->blue};
  c->text[0] = '#';
  for (int i = 0; i < 3; ++i) {
    c->text[1 + 2 * i] = kDigits[bytes[i] >> 4];
    c->text[2 + 2 * i] = kDigits[bytes[i] & 15];
  }
  c->text[7] = 0;
}

// Leaves the colour untouched when it returns false, so the caller has to mark it unknown itself.
bool style_lookup_colour(const char* name, int32_t length, StyleColour* colour) {
  if (!name || length <= 0) return false;
  ColourBytes bytes{};
  if (getcolor(name, length, &bytes) != colour_form::none) {
    fill_colour(colour, bytes);
    return true;
  }
  // A "DMS" name is tried as the display-manager name "DM" and the rest.
  if (length > 3 && length <= kLongestColourName && wzsteqn(name, 3, "DMS", 3) == 1) {
    // The length test above keeps this buffer large enough, as only length - 1 characters are
    // written: "DMSRED" (6) becomes "DMRED" (5).
    char other[kLongestColourName];
    other[0] = 'D';
    other[1] = 'M';
    style_upper(name + 3, other + 2, length - 3);
    if (getcolor(other, length - 1, &bytes) != colour_form::none) {
      fill_colour(colour, bytes);
      return true;
    }
  }
  return false;
}

// A null text or a length of zero or less is parsed as an empty text, which succeeds for the text
// forms only.
int32_t style_parse_text(Object* manager, StyleAttribute* record, const char* text, int32_t length) {
  const std::string_view t(text ? text : "", text && length > 0 ? static_cast<size_t>(length) : 0);
  return parse(manager, record, t, form_of(record->id), [](const std::string& s) { return s; });
}

// The caller's text must be writable, because for a colour its characters are changed in place
// over the full given length. A refused text is left as it was.
int32_t style_parse_service(Object* manager, StyleAttribute* record, char* text, int32_t length) {
  const int32_t n = text && length > 0 ? length : 0;
  const Form form = record->id == kNotAServiceAttribute ? Form::unknown : form_of(record->id);
  const int32_t result = parse(manager, record, std::string_view(text ? text : "", static_cast<size_t>(n)), form,
                               [](const std::string& s) {
                                 // Works on a copy because the normalised name, blanks included,
                                 // is what the record stores: "LIGHT BLUE" is stored so but looked
                                 // up as "LIGHT_BLUE".
                                 std::string lookup = s;
                                 for (char& c : lookup)
                                   if (c == ' ') c = '_';
                                 return lookup;
                               });
  // Colour names travel with "_" in place of blanks; the caller's text keeps
  // them when the colour was found, and gets blanks back (for every "_") when not.
  if (form == Form::colour && result == 0 && n > 0)
    wzstrnc(text, n, record->value.colour.kind == kColourUnknown ? ' ' : '_',
            record->value.colour.kind == kColourUnknown ? '_' : ' ');
  return result;
}
