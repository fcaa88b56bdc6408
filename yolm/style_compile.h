// TEMPLATE.STYLE, compile side: what its parse, its inline override parse
// (`parse_over`), its token function and its semantic actions share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/parsing/grammar.h"
#include "host/parsing/tokens.h"
#include "yol/include/style_element.h"
#include "yolm/compile.h"

namespace yolm {

ClassGrammar yoltylg();  // the statements of a style definition
ClassGrammar yoltlog();  // an inline override list

// What an override list may hold, as its caller said.
struct OverrideContext {
  std::string closing;           // the text that ends the list ("]" or "}")
  bool formats = false;          // format values allowed
  bool references = false;       // references and functions allowed
  std::vector<int32_t> forbidden;  // attribute ids the list may not set
};

// The working record of a style parse.
struct StyleCompileState : ClassScratch {
  static constexpr size_t kWordLimit = 512;

  StyleAttribute record{};     // the value being built
  std::string words;           // name words of a colour or reference, joined by "_"
  int32_t word_count = 0;
  bool dollar = false;         // the format being read began with "$"
  bool ignore = false;         // the current setting is not used
  bool failed = false;         // an action failed the parse
  Object* element = nullptr;   // the element the settings go to
  const OverrideContext* over = nullptr;  // set while an override list is read
  Token peeked;                // the token function's shaped tokens
  Token taken;
};

// The style fields of a TEMPLATE.STYLE object (reached through its class).
inline StyleData* style_fields(Object* o) { return static_cast<StyleData*>(obj_data(o, o->cls)); }

// The style's working record, made when missing (null without memory).
StyleCompileState* style_state(Object* style);

// The token function of both languages: the closing text of an override list
// ends the input; otherwise the tokens are shaped (`ctokit`): "#" and the
// names or numbers written on at once are one name; a word directly followed
// by "(" is a name (never a keyword) unless it names a function; LIGHT or
// MEDIUM before a name is a name.
const Token* style_tokens(parse_grammar* descriptor, int32_t look);

// The value actions (kinds 13 to 28) and the statement actions (29).
Status style_value_action(const SemanticCall& c, StyleCompileState* s);
Status style_statement_action(const SemanticCall& c, StyleCompileState* s);

// Action kinds of the style languages.
namespace styact {
constexpr int16_t undefine = 13;
constexpr int16_t name_word = 14;
constexpr int16_t argument = 15;
constexpr int16_t bare_name = 16;
constexpr int16_t text = 17;
constexpr int16_t device_colour = 18;
constexpr int16_t unit = 19;
constexpr int16_t weight = 20;
constexpr int16_t font_style = 21;
constexpr int16_t font_width = 22;
constexpr int16_t font = 23;
constexpr int16_t number = 24;
constexpr int16_t on_off = 25;
constexpr int16_t justify = 26;
constexpr int16_t format = 27;
constexpr int16_t modifier = 28;
constexpr int16_t statement = 29;
}  // namespace styact

}  // namespace yolm
