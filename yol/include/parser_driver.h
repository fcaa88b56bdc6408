// yolprse, the statement parser driver: runs the host's statement parser over a language's
// grammar statement after statement, until the input, an end word or the caller
// stops it; hands every action to the language's semantic code (the parsing
// object's `semantics`, or a plain function); supports parses nested inside an
// action of another parse on the same tokenizer; and leaves the tokenizer's
// settings, token characters and limits as it found them.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/parsing/grammar.h"

// The driver sends sel::semantics (six items: see yolsem) and sel::init_var
// (item 0: the parse's associative array) to the parsing object.
namespace prse {
// Flag bit 31 of yolprse: ":" is no token character, tokenizer option 4 is set.
constexpr uint32_t no_colon = 0x80000000u;
// The key under which a published object is added to the associative array.
constexpr const char* published_key = "^P_S_T^";
}  // namespace prse

namespace parse_state {
constexpr int32_t ok = 0;
constexpr int32_t warning = 1;
constexpr int32_t failed = 2;  // a statement failed
constexpr int32_t stop = 3;    // stop parsing
}  // namespace parse_state

// One control record serves a whole nest of parses; the caller owns it, zeroed.
struct ParseControl {
  parse_grammar* current = nullptr;  // the innermost parse in progress; null outside
  int32_t state = parse_state::ok;
  // An inner parse met the end of the input: the outer parses stop too.
  int32_t stop = 0;
  // The end word and ";" follow, read ahead by an inner parse: the outer parse
  // parses that statement next.
  int32_t end_seen = 0;
  Object* path_manager = nullptr;  // the template-store path manager, for definition compilers
};

// What the driver builds for one parse and the descriptor's semantic context points to.
struct SemanticContext {
  ParseControl* control = nullptr;
  void* user = nullptr;
  Object* object = nullptr;
  Object* array = nullptr;  // the parse's associative array (with a parsing object)
  SemanticFunction plain = nullptr;
};

// Runs a parse. `object` or `plain` receives the actions; `tokenizer` null takes
// the host's current one; `token_function` null reads the tokenizer itself;
// `publish`, when given, is added to the associative array under "^P_S_T^";
// `options` holds `option_count` int16 entries, pairs (option, value);
// `end_length` 0 means the end word "END", -1 no end word; `equals_token` nonzero
// makes "=" a token character. The outcome is in `control`.
void yolprse(Object* object, Tokenizer* tokenizer, parse_grammar* descriptor, SemanticFunction plain,
             TokenFunction token_function, void* user, Object* publish, int32_t option_count, const int16_t* options,
             int32_t end_length, const char* end_word, uint32_t flags, ParseControl* control, int32_t equals_token);

// The tokenizer's current warning limit and error limit.
int32_t tokenwarn(Tokenizer* tokenizer);
int32_t tokenerr(Tokenizer* tokenizer);

// The callable the driver gives the parser: sends `semantics` (262) to the parsing
// object with {7: descriptor}, {7: token}, {7: action record}, {12: associative
// array}, {17: user value}, {7: control record} (its status is not used), or calls
// the plain function with (descriptor, token, action record).
Status yolsem(parse_grammar* descriptor, const Token* token, const ActionRecord* action);
