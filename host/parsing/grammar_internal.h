// The tables of a loaded grammar, shared by its reader, its checker and the
// statement parser. Optional, repeated and grouped parts become rules of their
// own that remember the named rule and the place they were written.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/parsing/grammar.h"

namespace grammar_detail {

enum class SymbolKind : uint8_t { terminal, rule, action };
struct Symbol {
  SymbolKind kind;
  int32_t index;
};

enum class TerminalKind : uint8_t { name, number, integer, string, any_special, end, keyword, special };
struct Terminal {
  TerminalKind kind;
  std::string text;  // a keyword in upper case, or the special characters
};

// The token classes come first, in this order, in every grammar.
namespace term {
constexpr int32_t name = 0;
constexpr int32_t number = 1;
constexpr int32_t integer = 2;
constexpr int32_t string = 3;
constexpr int32_t any_special = 4;
constexpr int32_t end = 5;
constexpr int32_t class_count = 6;
}  // namespace term

struct Place {
  int32_t line = 0;
  int32_t column = 0;
};

struct Alternative {
  std::vector<Symbol> symbols;
  bool longer = false;  // marked "!": takes the tokens it shares with an empty match
  Place place;
};

// The alternative a rule takes on a terminal; `empty` when the terminal only
// follows an empty match of the rule.
struct Prediction {
  int32_t terminal;
  int32_t alternative;
  bool empty;
};

enum class RuleKind : uint8_t { named, group, optional, repeated };
struct Rule {
  std::string name;  // the named rule it belongs to
  RuleKind kind = RuleKind::named;
  bool defined = false;
  Place place;
  std::vector<Alternative> alternatives;
  std::vector<Prediction> predict;  // sorted by terminal
};

struct Tables {
  std::string name;
  std::vector<Terminal> terminals;
  std::unordered_map<std::string, int32_t> keywords;  // upper-case text -> terminal
  std::unordered_map<std::string, int32_t> specials;  // characters -> terminal
  std::vector<Rule> rules;                            // rule 0 is the start rule
  std::vector<ActionRecord> actions;

  Tables();
  int32_t keyword(std::string_view upper_text);
  int32_t special(std::string_view characters);
  // What a rule takes on a terminal, or null.
  const Prediction* predict(int32_t rule, int32_t terminal) const;
  // What a rule takes on a token, trying its terminals most specific first, or null.
  const Prediction* predict(int32_t rule, const Token& token) const;
  // The terminals a token is, most specific first (at most two).
  int32_t token_terminals(const Token& token, int32_t out[2]) const;
  bool matches(int32_t terminal, const Token& token) const;
  // For messages: "FILE" in quotes, or "a name" ...; "rule \"x\"" or "the optional part ...".
  std::string describe_terminal(int32_t terminal) const;
  std::string describe_rule(int32_t rule) const;
};

// The tables read from grammar text, before their check. Faults go to `errors`.
bool read_grammar(std::string_view text, Tables* tables, std::vector<std::string>* errors);
// Checks the tables and fills the prediction of every rule.
bool check_grammar(Tables* tables, std::vector<std::string>* errors);

}  // namespace grammar_detail
