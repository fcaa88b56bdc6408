// The host's statement parser: one LL(1) engine driven by grammar text that each
// language owns. A grammar is read and checked once (`Grammar::load`); a parse
// runs on a descriptor (`parse_grammar`) statement by statement (`xsstmti`,
// `xsstmt`, `xsstmte`), firing the grammar's actions as the parser reaches them.
//
// ---- The grammar notation ----
//   # a comment runs to the end of the line
//   statement = @begin body ( ';' | %end ) @done ;     a rule: name "=" alternatives ";"
//   body      = 'TRACE' trace { trace }                 alternatives are separated by "|"
//             | 'GRAPHICS' [ 'ON' ] [ '/' %name ] ;
//   @begin    = 1 ;                                     a named action: kind
//   @done     = 5 (1, 16, -1) ;                         ... or kind (values, up to eight)
// - The first rule is the start rule: one statement. It must read at least one token.
// - 'WORD' or "WORD": a keyword, matched against a word token without regard to case.
//   ';' or '<=': special characters, matched exactly against one special token.
// - Token classes: %name (any word, keywords too), %number (any number), %integer (a
//   number written without fraction or exponent), %string (a quoted string),
//   %special (any special character), %end (the end of the input or of the step).
// - [ x ] is optional, { x } repeats zero or more times, ( x ) groups; each may hold
//   alternatives. A bare name refers to a rule, defined before or after its use.
// - @name fires a named action; @N or @N(v, ...) an action written in place. An action
//   fires when the parser reaches it, with the next token as the current token: an
//   action written before a terminal sees that terminal.
// - Keywords are more specific than %name, %integer than %number, special characters
//   than %special: where one alternative starts with 'FILE' and another with %name, the
//   word FILE takes the first. That is not a conflict.
// - Longer match: where a token can both start an alternative and follow an empty match
//   of its rule (an optional or repeated part followed by what may start it), the grammar
//   must say which wins. A "!" at the start of the alternative makes it take the token.
//   In   s = 'G' [! 'ON' ] rest ;  rest = 'ON' ';' | ';' ;   the optional part reads the
//   first ON; {! ... } repeats as long as it can. Without the mark the grammar is
//   rejected. Two alternatives that start with the same token are always a conflict:
//   factor out what they begin with.
//
// ---- Parsing ----
// The parser reads tokens through the descriptor's token function, or the tokenizer's
// own peek and take (`xttknx`); it never holds a token of its own between steps, so an
// action may read tokens, change tokenizer options or run a nested parse on the same
// tokenizer and the parser goes on from where the tokenizer then stands. A syntax error
// writes one ERROR line naming the token's line and column and what was expected,
// counts as a tokenizer error, sets the descriptor's status byte, skips to the ";" that
// ends the statement and resumes at the first symbol still wanted that reads it (the
// ";" itself, or a rule that starts with it); actions skipped over do not fire, those
// after it do, with the status byte set. Later errors of the same statement are not
// reported again. The parse of one statement keeps its stack to itself: parses on
// other descriptors, or nested ones on the same descriptor, do not disturb it.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/core/status.h"
#include "host/parsing/tokens.h"

namespace grammarst {
// The statement failed: a syntax error (reported) or an action set the status byte.
constexpr Status statement_failed = st::make(0x801F0101u);
// The descriptor holds no grammar.
constexpr Status no_grammar = st::make(0x801F0102u);
}  // namespace grammarst

// What an action hands the semantic code: its kind and values.
struct ActionRecord {
  static constexpr int32_t kMaxValues = 8;
  int16_t kind = 0;
  int16_t count = 0;
  int16_t values[kMaxValues] = {};
  // Values beyond the count read as 0.
  int16_t value(int32_t i) const { return i >= 0 && i < count ? values[i] : 0; }
};

namespace grammar_detail {
struct Tables;
}

// A grammar read from its text and checked: LL(1), every rule defined and used.
class Grammar {
 public:
  ~Grammar();
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;

  // Reads grammar text. On a fault answers null and sets `error` to lines that
  // name the grammar, the rule and the place of each fault.
  static std::unique_ptr<Grammar> load(std::string_view name, std::string_view text, std::string* error);

  const std::string& name() const;
  const grammar_detail::Tables& tables() const { return *tables_; }

 private:
  explicit Grammar(std::unique_ptr<grammar_detail::Tables> tables);
  std::unique_ptr<grammar_detail::Tables> tables_;
};

struct parse_grammar;
// Looks at the next token (look != 0) or takes it (look == 0); null means the end.
using TokenFunction = const Token* (*)(parse_grammar* descriptor, int32_t look);
// Called at every action with the current token and the action's record.
using SemanticFunction = Status (*)(parse_grammar* descriptor, const Token* token, const ActionRecord* action);

namespace parse_flags {
constexpr int16_t nested = 0x100;  // a nested parse runs on another descriptor
}

// The grammar descriptor of one parse. A plain value: copying it saves the state
// of the parse between statements, assigning it back restores it.
struct parse_grammar {
  const Grammar* grammar = nullptr;
  void* semantic_context = nullptr;        // the driver's, for the semantic code
  Tokenizer* tokenizer = nullptr;          // null: the host's current tokenizer
  TokenFunction token_function = nullptr;  // null: the tokenizer's own reader
  SemanticFunction semantic = nullptr;
  int16_t flags = 0;   // parse_flags
  uint8_t status = 0;  // nonzero: the current statement failed
  int32_t open = 0;    // statements in progress on this descriptor (nested ones count)
};

// Starts parsing on a descriptor: its token function (null for the tokenizer's
// own) and the callable that actions reach.
Status xsstmti(parse_grammar* descriptor, TokenFunction token_function, SemanticFunction semantic);
// Parses one statement of the start rule. Clears the status byte first; answers 0,
// or grammarst::statement_failed when the status byte is set at the end. A
// statement parsed inside an action of another on the same descriptor gives the
// outer statement its status byte back when it ends.
Status xsstmt(parse_grammar* descriptor);
// Ends parsing on a descriptor.
Status xsstmte(parse_grammar* descriptor);
