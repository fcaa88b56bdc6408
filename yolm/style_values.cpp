// The value actions of the style languages (kinds 13 to 28): each fills the
// value record of the setting being read from the token taken last.
#include <cstdio>
#include <string>

#include "host/parsing/expressions.h"
#include "host/core/keywords.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/colour_bytes.h"
#include "yol/include/yol_services.h"
#include "yolm/style_compile.h"

namespace yolm {
namespace {

// Each action turns the token in s->taken into part of s->record, the one value record that the
// handlers share. style_value_action chooses a handler by the action's kind, and many handlers
// then choose a variant by c.arg(0). Names grow over several actions: bare_name starts s->words,
// name_word extends it, and a later action reads the joined text as a colour, variable, function
// or format. The record's type says which member of its value counts, and font parts can be filled
// before that type is set.
constexpr int32_t kFormatNotAllowed = 215;
constexpr int32_t kReferenceNotAllowed = 216;
constexpr int32_t kExpressionNotCompiled = 165;
// With this argument font_word sets only the record's type and leaves the stored weight, style or
// width as it is.
constexpr int16_t kValue = 999;  // weight, style or width: the value itself

// Without an override context a style definition is being read, and references are allowed there.
bool references_allowed(const StyleCompileState* s) { return !s->over || s->over->references; }

// Changes only the letters a to z, so the result does not depend on the locale and other bytes
// stay as they are.
std::string upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

// The colour bytes of a name the colour table knows, and their text.
bool known_colour(std::string_view name, StyleColour* colour) {
  ColourBytes bytes{};
  // A copy, because its underscores become blanks for the second lookup.
  std::string text(name);
  // A result of 0 is a miss. name_word joins words with "_", so "light_blue" is tried as it stands
  // and then as "light blue".
  if (yolv::getcolor(text.data(), size32(text.size()), &bytes) == 0) {
    for (char& ch : text)
      if (ch == '_') ch = ' ';
    if (yolv::getcolor(text.data(), size32(text.size()), &bytes) == 0) return false;
  }
  // Reached only after a hit, so a miss leaves the caller's colour untouched.
  colour->red = bytes.red;
  colour->green = bytes.green;
  colour->blue = bytes.blue;
  // Red 255, green 128 and blue 0 give "#FF8000".
  std::snprintf(colour->text, sizeof colour->text, "#%02X%02X%02X", bytes.red, bytes.green, bytes.blue);
  return true;
}

// A function of the word that opened it, in a style definition or an override.
int32_t function_of(const std::string& word, bool in_override) {
  const std::string w = upper(word);
  if (w == "SYMGET") return stysub::symget;
  if (w == "RESOLVE") return stysub::resolve;
  if (w == "EXPRESSION") return stysub::expression;
  if (w == "DYNAMIC") return stysub::dynamic;
  if (w == "REGISTRY") return stysub::registry;
  // Any other word is itself the value, and its sub-kind depends on where it was written.
  return in_override ? stysub::other : stysub::reference;
}

Status refuse(int32_t number, std::string_view text) {
  xpmlog(kTemplateMessages, number, {std::string(text)});
  return st::reported;
}

// A reference's argument: a quoted text (an attribute name, or a function's
// text) or an attribute keyword.
Status argument(const SemanticCall& c, StyleCompileState* s) {
  const Token& arg = s->taken;
  // Tested before the record is touched. With the words "fonts" and the argument "x", the message
  // shows "fonts(x)".
  if (!references_allowed(s)) return refuse(kReferenceNotAllowed, s->words + "(" + arg.text + ")");
  StyleFunction& f = s->record.value.function;
  s->record.type = stytype::function;
  // Variant 2 is the attribute keyword, kept as a numeric id in ref_id instead of a text.
  if (c.arg(0) == 2) {
    f.sub_kind = s->over ? stysub::other : stysub::reference;
    f.value = text_handle(c.self, s->words);
    // The id must not be 0: the writer takes 0 to mean that the attribute is given by ref_name.
    f.ref_id = yolv::styalias(wobseli(arg.text));
    if (f.ref_id == 0) return refuse(kReferenceNotAllowed, s->words + "(" + arg.text + ")");
    return f.value ? 0 : st::out_of_memory;
  }
  f.sub_kind = function_of(s->words, s->over != nullptr);
  // Here the opening word is the value and the argument names the attribute. For SYMGET and its
  // like the sub-kind already tells the word, so the argument becomes the value.
  if (f.sub_kind == stysub::reference || f.sub_kind == stysub::other) {
    f.value = text_handle(c.self, s->words);
    f.ref_name = text_handle(c.self, arg.text);
    return f.value && f.ref_name ? 0 : st::out_of_memory;
  }
  f.value = text_handle(c.self, arg.text);
  if (!f.value) return text_refused(c, arg.text);
  if (f.sub_kind != stysub::expression) return 0;
  // The tree is kept beside its source text; the writer needs it, as a null tree makes its
  // expression record fail.
  if (failed(xowrpars(c.self->pool, arg.text.data(), size32(arg.text.size()), &f.expression)))
    return refuse(kExpressionNotCompiled, arg.text);
  return 0;
}

// A declared variable named alone: SYMGET of it (MVAR, NMVAR) or DYNAMIC.
bool variable_value(const SemanticCall& c, StyleCompileState* s) {
  // A name joined from several words is not looked up as a variable. Each return of false leaves
  // the record unchanged, so the caller can go on to another reading.
  if (s->word_count != 1 || !references_allowed(s) || !c.dictionary) return false;
  const int32_t kind = dictionary_kind(c.dictionary, s->words);
  if (kind != varkind::mvar && kind != varkind::nmvar && kind != varkind::dynamic) return false;
  s->record.type = stytype::function;
  s->record.value.function.sub_kind = kind == varkind::dynamic ? stysub::dynamic : stysub::symget;
  s->record.value.function.value = text_handle(c.self, s->words);
  // True says only that the name is a variable; the text may still have failed, so callers test
  // function.value.
  return true;
}

Status colour_name(const SemanticCall& c, StyleCompileState* s) {
  // Variables come first, so a declared variable that shares a colour's name wins over the colour.
  if (variable_value(c, s)) return s->record.value.function.value ? 0 : st::out_of_memory;
  StyleColour& colour = s->record.value.colour;
  s->record.type = stytype::colour;
  colour.kind = known_colour(s->words, &colour) ? kColourGiven : kColourUnknown;
  // Kept as written (a destination may know the name), but said.
  if (colour.kind == kColourUnknown)
    host_log_warning("The colour " + s->words + " is not known; it is passed on by its name.");
  colour.name = text_handle(c.self, s->words);
  return colour.name ? 0 : st::out_of_memory;
}

Status bare_name(const SemanticCall& c, StyleCompileState* s) {
  switch (c.arg(0)) {
    case 1:
      // Restarts the name. The count must be reset with it, since variable_value accepts a single
      // word only.
      s->words = s->taken.text;
      s->word_count = 1;
      return 0;
    case 2: return colour_name(c, s);
    default:
      if (variable_value(c, s)) return s->record.value.function.value ? 0 : st::out_of_memory;
      // variable_value also returns false when references are barred, so that case ends here with
      // the message.
      if (!references_allowed(s)) return refuse(kReferenceNotAllowed, s->words);
      s->record.type = stytype::function;
      s->record.value.function.sub_kind = s->over ? stysub::other : stysub::reference;
      s->record.value.function.value = text_handle(c.self, s->words);
      return s->record.value.function.value ? 0 : st::out_of_memory;
  }
}

Status name_word(StyleCompileState* s) {
  const std::string& word = s->taken.text;
  // The 1 is for the joining underscore: 10 characters held and a word of 4 need 15. A refused
  // word leaves the name as it was.
  if (s->words.size() + word.size() + 1 > StyleCompileState::kWordLimit) {
    host_log_error("The name " + s->words + "_" + word + " is longer than 512 characters.");
    return st::reported;
  }
  s->words += "_" + word;
  ++s->word_count;
  return 0;
}

// A device colour: its code, and the bytes of its name (a DMS name as DM).
Status device_colour(const SemanticCall& c, StyleCompileState* s) {
  StyleColour& colour = s->record.value.colour;
  s->record.type = stytype::colour;
  colour.kind = static_cast<uint8_t>(c.arg(0));
  const std::string name = s->taken.text;
  const std::string u = upper(name);
  // The whole name is tried first; if that misses, "DMSRED" is looked up as "DMRED". When both
  // miss, the colour keeps its kind and name, and its bytes are not set here.
  if (!known_colour(u, &colour) && u.size() > 3 && u.compare(0, 3, "DMS") == 0) known_colour("DM" + u.substr(3), &colour);
  colour.name = text_handle(c.self, name);
  return colour.name ? 0 : st::out_of_memory;
}

Status text(const SemanticCall& c, StyleCompileState* s) {
  s->record.type = stytype::text;
  // 0 marks a quoted string and 1 any other token; the writer stores this flag with the text.
  s->record.value.text.flag = s->taken.kind == TokenKind::string ? 0 : 1;
  s->record.value.text.text = text_handle(c.self, s->taken.text);
  return s->record.value.text.text ? 0 : text_refused(c, s->taken.text);
}

Status number(const SemanticCall& c, StyleCompileState* s) {
  const Token& t = s->taken;
  switch (c.arg(0)) {
    case 1:
      s->record.type = stytype::dimension;
      // The number and its spelling are both kept, and the writer stores both.
      s->record.value.dimension.value = t.number;
      s->record.value.dimension.number = text_handle(c.self, t.text);
      return s->record.value.dimension.number ? 0 : st::out_of_memory;
    case 2:
      s->record.type = stytype::dimension;
      s->record.value.dimension.value = kDimensionStar;
      return 0;
    default:
      // A font size leaves the type alone; font_part sets it with variant 2.
      s->record.value.font.size = t.number;
      s->record.value.font.second = text_handle(c.self, t.text);
      return s->record.value.font.second ? 0 : st::out_of_memory;
  }
}

Status font_part(const SemanticCall& c, StyleCompileState* s) {
  if (c.arg(0) == 2) {
    s->record.type = stytype::font;
    return 0;
  }
  s->record.value.font.face = text_handle(c.self, s->taken.text);
  return s->record.value.font.face ? 0 : text_refused(c, s->taken.text);
}

Status font_word(const SemanticCall& c, StyleCompileState* s) {
  const int16_t n = c.arg(0);
  const int32_t kind = c.action->kind;
  // Any other argument is a code for one font member, picked by the action's kind, and the type is
  // not changed.
  if (n == kValue) {
    s->record.type = kind == styact::weight ? stytype::weight : kind == styact::font_style ? stytype::style : stytype::width;
    return 0;
  }
  (kind == styact::weight ? s->record.value.font.weight : kind == styact::font_style ? s->record.value.font.style : s->record.value.font.width) = n;
  return 0;
}

Status on_off(StyleCompileState* s) {
  const Token& t = s->taken;
  s->record.type = stytype::on_off;
  if (t.kind == TokenKind::number) {
    // Any number but 0 counts as on, so 5 is stored as 1.
    s->record.value.number = t.number != 0;
    return 0;
  }
  const std::string u = upper(t.text);
  // AUTO gives -1, the listed words give 1, and any other word, such as OFF, gives 0.
  s->record.value.number = u == "AUTO" ? -1 : (u == "ON" || u == "YES" || u == "TRUE" || u == "_ON_" || u == "_YES_");
  return 0;
}

Status format(const SemanticCall& c, StyleCompileState* s) {
  if (c.arg(0) == 1) {
    // Only remembered here; the variant that builds the name uses it up.
    s->dollar = true;
    return 0;
  }
  // With the dollar flag set, the words "char8" become "$char8.".
  const std::string name = (s->dollar ? "$" : "") + s->words + ".";
  // Cleared before the override test, so a refused format does not pass its "$" on to the next
  // one.
  s->dollar = false;
  if (s->over && !s->over->formats) return refuse(kFormatNotAllowed, name);
  s->record.type = stytype::formatted;
  s->record.value.format = text_handle(c.self, name);
  return s->record.value.format ? 0 : st::out_of_memory;
}
}  // namespace

Status style_value_action(const SemanticCall& c, StyleCompileState* s) {
  switch (c.action->kind) {
    case styact::undefine: s->record.type = stytype::none; return 0;
    case styact::name_word: return name_word(s);
    case styact::argument: return argument(c, s);
    case styact::bare_name: return bare_name(c, s);
    case styact::text: return text(c, s);
    case styact::device_colour: return device_colour(c, s);
    // The type decides where the unit goes, so a dimension must have its type set before this
    // action runs. Any other type sends the unit to the font.
    case styact::unit:
      (s->record.type == stytype::dimension ? s->record.value.dimension.unit : s->record.value.font.unit) = c.arg(0);
      return 0;
    case styact::weight:
    case styact::font_style:
    case styact::font_width: return font_word(c, s);
    case styact::font: return font_part(c, s);
    case styact::number: return number(c, s);
    case styact::on_off: return on_off(s);
    case styact::justify: {
      // Only the first letter counts, stored as the code of its capital: "center" gives 'C', 67.
      // An empty text gives a blank, 32.
      const char first = s->taken.text.empty() ? ' ' : s->taken.text[0];
      s->record.type = stytype::justify;
      s->record.value.number = first >= 'a' && first <= 'z' ? first - 'a' + 'A' : first;
      return 0;
    }
    case styact::format: return format(c, s);
    // The writer stores this mark as a byte in the record's head.
    case styact::modifier: s->record.local = 1; return 0;
    default: return 0;
  }
}

}  // namespace yolm
