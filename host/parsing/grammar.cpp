/*
 * Numbers a grammar's terminals, finds which alternative a rule predicts for a token, and words
 * terminals and rules for messages. Loading reads the source into the tables, checks them, and
 * gives out a Grammar only when both steps succeed. One token can stand for two terminals, and
 * both prediction and matching take that list from the same routine, so they agree on what a token
 * is.
 */
#include "host/core/narrowing.h"
#include "host/parsing/grammar.h"

#include <algorithm>

#include "host/parsing/grammar_internal.h"

namespace grammar_detail {

// These six entries must stand in the order of the term:: numbers, since a terminal's number is
// its index in this list.
Tables::Tables() {
  terminals = {{TerminalKind::name, ""},   {TerminalKind::number, ""},      {TerminalKind::integer, ""},
               {TerminalKind::string, ""}, {TerminalKind::any_special, ""}, {TerminalKind::end, ""}};
}

// The size is taken before the push, so a new keyword gets the index of the entry added next: the
// first one added gets 6. A repeated keyword gets its earlier number. The text must be in upper
// case, as tokens are looked up by their upper-case form.
int32_t Tables::keyword(std::string_view upper_text) {
  auto [it, added] = keywords.try_emplace(std::string(upper_text), size32(terminals.size()));
  if (added) terminals.push_back({TerminalKind::keyword, std::string(upper_text)});
  return it->second;
}

// Specials draw from the same numbering as keywords but match their characters exactly.
int32_t Tables::special(std::string_view characters) {
  auto [it, added] = specials.try_emplace(std::string(characters), size32(terminals.size()));
  if (added) terminals.push_back({TerminalKind::special, std::string(characters)});
  return it->second;
}

// The binary search needs the rule's predictions sorted by ascending terminal number. Null means
// that the rule predicts nothing for this terminal.
const Prediction* Tables::predict(int32_t rule, int32_t terminal) const {
  const auto& p = rules[static_cast<size_t>(rule)].predict;
  auto it =
      std::lower_bound(p.begin(), p.end(), terminal, [](const Prediction& e, int32_t t) { return e.terminal < t; });
  return it != p.end() && it->terminal == terminal ? &*it : nullptr;
}

// The first hit wins, so a prediction for a keyword is preferred to one for any name, and the
// general terminal is tried only when the specific one predicts nothing.
const Prediction* Tables::predict(int32_t rule, const Token& token) const {
  int32_t found[2];
  const int32_t n = token_terminals(token, found);
  for (int32_t i = 0; i < n; ++i)
    if (const Prediction* p = predict(rule, found[i])) return p;
  return nullptr;
}

// Writes the specific terminal before the general one, an order that prediction relies on. No case
// writes more than two, which is the room callers give.
int32_t Tables::token_terminals(const Token& token, int32_t out[2]) const {
  int32_t n = 0;
  switch (token.kind) {
    case TokenKind::word: {
      // A name literal is the user's name, never a keyword.
      auto it = token.literal ? keywords.end() : keywords.find(token.upper());
      if (it != keywords.end()) out[n++] = it->second;
      // A keyword also counts as a name, so keywords are not reserved.
      out[n++] = term::name;
      break;
    }
    case TokenKind::number:
      // 12 read as an integer gives integer, then number; 1.5 gives number alone.
      if (token.integer) out[n++] = term::integer;
      out[n++] = term::number;
      break;
    case TokenKind::string:
      out[n++] = term::string;
      break;
    case TokenKind::special: {
      auto it = specials.find(token.text);
      if (it != specials.end()) out[n++] = it->second;
      out[n++] = term::any_special;
      break;
    }
    case TokenKind::end:
      out[n++] = term::end;
      break;
  }
  return n;
}

bool Tables::matches(int32_t terminal, const Token& token) const {
  int32_t found[2];
  int32_t n = token_terminals(token, found);
  // Only the first n entries are filled, so the search must end there.
  return std::find(found, found + n, terminal) != found + n;
}

std::string Tables::describe_terminal(int32_t terminal) const {
  const Terminal& t = terminals[static_cast<size_t>(terminal)];
  switch (t.kind) {
    case TerminalKind::name:
      return "a name";
    case TerminalKind::number:
      return "a number";
    case TerminalKind::integer:
      return "an integer";
    case TerminalKind::string:
      return "a quoted string";
    case TerminalKind::any_special:
      return "a special character";
    case TerminalKind::end:
      return "the end of the input";
    case TerminalKind::keyword:
    case TerminalKind::special:
      break;
  }
  return "\"" + t.text + "\"";
}

std::string Tables::describe_rule(int32_t rule) const {
  const Rule& r = rules[static_cast<size_t>(rule)];
  std::string named = "rule \"" + r.name + "\"";
  std::string where = " at line " + std::to_string(r.place.line) + " column " + std::to_string(r.place.column);
  switch (r.kind) {
    case RuleKind::named:
      return named + " (line " + std::to_string(r.place.line) + ")";
    case RuleKind::group:
      return "the group" + where + " in " + named;
    case RuleKind::optional:
      return "the optional part" + where + " in " + named;
    case RuleKind::repeated:
      return "the repeated part" + where + " in " + named;
  }
  return named;
}

}  // namespace grammar_detail

// ---- Grammar ----

Grammar::Grammar(std::unique_ptr<grammar_detail::Tables> tables) : tables_(std::move(tables)) {}
// Destroying the tables needs their complete type, which grammar_internal.h supplies here.
Grammar::~Grammar() = default;

const std::string& Grammar::name() const { return tables_->name; }

std::unique_ptr<Grammar> Grammar::load(std::string_view name, std::string_view text, std::string* error) {
  auto tables = std::make_unique<grammar_detail::Tables>();
  tables->name = std::string(name);
  std::vector<std::string> errors;
  // The check runs only on tables that were read without failure.
  bool ok =
      grammar_detail::read_grammar(text, tables.get(), &errors) && grammar_detail::check_grammar(tables.get(), &errors);
  if (!ok) {
    if (error) {
      error->clear();
      for (const std::string& e : errors) *error += "Grammar \"" + std::string(name) + "\": " + e + "\n";
    }
    return nullptr;
  }
  if (error) error->clear();
  return std::unique_ptr<Grammar>(new Grammar(std::move(tables)));
}
