// Reads grammar text into tables: rules with their alternatives, terminals,
// actions. Optional, repeated and grouped parts become rules of their own.
// The first fault of the notation ends the reading; names that stay undefined
// are reported together at the end.
#include <map>
#include <string>

#include "host/parsing/grammar_internal.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"

namespace grammar_detail {
namespace {

// read_part() compares its depth with this before opening a part, so 64 levels can be open and the
// 65th is refused. Parts are read by recursion, and the bound keeps deep nesting from using up the
// stack.
constexpr int32_t kMaxDepth = 64;  // nesting of [ ] { } ( )

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool starts_name(char c) { return is_letter(c) || c == '_'; }
bool continues_name(char c) { return starts_name(c) || is_digit(c); }
// Word characters as the tokenizer has them: bytes above 127 belong to words.
bool starts_word(char c) { return starts_name(c) || static_cast<unsigned char>(c) >= 0x80; }
bool continues_word(char c) { return starts_word(c) || is_digit(c); }

std::string at(Place p) { return "line " + std::to_string(p.line) + " column " + std::to_string(p.column); }

enum class Lex { end, name, quoted, token_class, action, number, punct };
// The item read ahead. For an action written by number, such as @12, `text` stays empty and
// `number` holds the kind; definition() and action_reference() tell the two forms of action apart
// by that empty text.
struct Item {
  Lex kind = Lex::end;
  std::string text;  // name, quoted text, class or action name (without % or @)
  int64_t number = 0;
  char punct = 0;
  Place place;
};

// Carries no data, because fault() has already stored the message when it throws this. read()
// catches it and answers false.
struct NotationFault {};

// A recursive-descent reader with one item of lookahead: item_ is the first item not yet consumed,
// and a method that accepts it moves on with advance(). Rules and actions are passed around as
// table indexes, since the vectors grow during reading and a reference into them may not outlive
// the next name or part.
class GrammarReader {
 public:
  GrammarReader(std::string_view text, Tables* tables, std::vector<std::string>* errors)
      : text_(text), t_(*tables), errors_(*errors) {}

  bool read() {
    try {
      advance();
      if (item_.kind == Lex::end) fault(item_.place, "the grammar has no rules");
      while (item_.kind != Lex::end) definition();
    } catch (const NotationFault&) {
      // The tables keep what was filled in before the fault. Undefined names are not looked for
      // here, as the unread text might still have defined them.
      return false;
    }
    return undefined_names();
  }

 private:
  // ---- Notation lexing ----
  char peek_char(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  // Needs pos_ to be inside the text, which callers establish by a bounds test or by peek_char(),
  // whose '\0' at the end matches neither a digit nor a quote. Columns count bytes, so a tab or
  // one byte of a longer character moves on by one.
  void skip_char() {
    if (text_[pos_++] == '\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
  }
  void skip_space() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // The line break that ends a "#" comment is left for the next turn of the outer loop, where
      // skip_char() counts the new line.
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') skip_char();
      } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        skip_char();
      } else {
        return;
      }
    }
  }
  std::string lex_name() {
    std::string s;
    while (pos_ < text_.size() && continues_name(text_[pos_])) {
      s.push_back(text_[pos_]);
      skip_char();
    }
    return s;
  }
  void lex_quoted() {
    const char quote = text_[pos_];
    skip_char();
    for (;;) {
      if (pos_ >= text_.size() || text_[pos_] == '\n') fault(item_.place, "the quoted text is not closed");
      if (text_[pos_] == quote) {
        // A doubled quote stands for one quote character. In 'a''b' the second quote is skipped,
        // the third is then found and stored as text, and the last has no quote after it, so the
        // result is a'b.
        skip_char();
        if (peek_char() != quote) return;
      }
      item_.text.push_back(text_[pos_]);
      skip_char();
    }
  }
  void lex_number() {
    bool negative = peek_char() == '-';
    if (negative) skip_char();
    if (!is_digit(peek_char())) fault(item_.place, "a number is expected after \"-\"");
    int64_t n = 0;
    while (is_digit(peek_char())) {
      // Once n has six digits, further digits are consumed but not added, so n cannot overflow.
      // 1234567 stops at 123456, which is still far outside the range checked_int16() accepts, so
      // the number is refused and not silently shortened into a valid one.
      if (n < 100000) n = n * 10 + (peek_char() - '0');
      skip_char();
    }
    item_.number = negative ? -n : n;
  }
  void advance() {
    skip_space();
    item_ = Item{};
    // Taken after the blanks and before the item itself, so a fault inside a quoted text or a
    // number points to where that item starts.
    item_.place = {line_, column_};
    if (pos_ >= text_.size()) return;
    const char c = text_[pos_];
    if (starts_name(c)) {
      item_.kind = Lex::name;
      item_.text = lex_name();
    } else if (c == '\'' || c == '"') {
      item_.kind = Lex::quoted;
      lex_quoted();
    } else if (c == '%' || c == '@') {
      skip_char();
      item_.kind = c == '%' ? Lex::token_class : Lex::action;
      // A digit must follow "@" directly for the numbered form, so a kind written in place cannot
      // be negative: @-1 is refused for want of a name. A named action can have a negative kind in
      // its definition.
      if (c == '@' && is_digit(peek_char())) {
        lex_number();
      } else {
        item_.text = lex_name();
        if (item_.text.empty()) fault(item_.place, std::string("a name is expected after \"") + c + "\"");
      }
    } else if (is_digit(c) || c == '-') {
      item_.kind = Lex::number;
      lex_number();
    } else if (std::string_view("=|[]{}();!,").find(c) != std::string_view::npos) {
      item_.kind = Lex::punct;
      item_.punct = c;
      skip_char();
    } else {
      fault(item_.place, std::string("unexpected character \"") + c + "\"");
    }
  }
  bool is_punct(char c) const { return item_.kind == Lex::punct && item_.punct == c; }
  void expect_punct(char c, std::string_view what) {
    if (!is_punct(c)) fault(item_.place, std::string("\"") + c + "\" is expected " + std::string(what));
    advance();
  }

  [[noreturn]] void fault(Place p, std::string_view text) {
    errors_.push_back(at(p) + ": " + std::string(text) + ".");
    throw NotationFault{};
  }

  // ---- Definitions ----
  void definition() {
    if (item_.kind == Lex::action && !item_.text.empty()) return action_definition();
    if (item_.kind != Lex::name) fault(item_.place, "a rule name or a named action is expected");
    const std::string name = item_.text;
    const Place place = item_.place;
    // If the name was used earlier, this gives the index handed out then, so symbols already
    // stored for it now lead to the rule defined here.
    const int32_t rule = rule_named(name, place);
    Rule& r = t_.rules[static_cast<size_t>(rule)];
    if (r.defined) fault(place, "rule \"" + name + "\" is defined twice");
    r.defined = true;
    r.place = place;
    advance();
    expect_punct('=', "after the rule name \"" + name + "\"");
    std::vector<Alternative> alternatives = read_alternatives(name, 0);
    // The rule is looked up again by index. Reading the body can append rules, for parts and for
    // names met for the first time, and that may move the vector and leave `r` dangling.
    t_.rules[static_cast<size_t>(rule)].alternatives = std::move(alternatives);
    expect_punct(';', "at the end of rule \"" + name + "\"");
  }

  void action_definition() {
    const std::string name = item_.text;
    const Place place = item_.place;
    const int32_t index = action_named(name, place);
    if (action_defined_[static_cast<size_t>(index)]) fault(place, "action \"@" + name + "\" is defined twice");
    advance();
    expect_punct('=', "after the action name \"@" + name + "\"");
    // read_record() takes the current item as the kind without looking at what it is, so the test
    // has to come first.
    if (item_.kind != Lex::number) fault(item_.place, "the action \"@" + name + "\" needs a kind number");
    t_.actions[static_cast<size_t>(index)] = read_record();
    action_defined_[static_cast<size_t>(index)] = true;
    expect_punct(';', "at the end of action \"@" + name + "\"");
  }

  // A kind number (the current item) and optional values in parentheses.
  ActionRecord read_record() {
    ActionRecord record;
    record.kind = checked_int16(item_);
    advance();
    if (!is_punct('(')) return record;
    advance();
    for (;;) {
      // Applies after "(" and after each comma, so both "5()" and "5(1,)" are faults; an action
      // without values is written with no parentheses.
      if (item_.kind != Lex::number) fault(item_.place, "an action value (a number) is expected");
      // Tested before the value is stored, so a surplus value is reported and not written past the
      // end of the array.
      if (record.count == ActionRecord::kMaxValues)
        fault(item_.place, "an action has at most " + std::to_string(ActionRecord::kMaxValues) + " values");
      record.values[record.count++] = checked_int16(item_);
      advance();
      if (is_punct(')')) break;
      expect_punct(',', "between action values");
    }
    advance();
    return record;
  }

  int16_t checked_int16(const Item& item) {
    if (item.number < -32768 || item.number > 32767) fault(item.place, "an action number must lie in -32768 to 32767");
    return static_cast<int16_t>(item.number);
  }

  // ---- Alternatives and elements ----
  std::vector<Alternative> read_alternatives(const std::string& named, int32_t depth) {
    // The result has at least one alternative, even if it is empty: "a = ;" gives one without
    // symbols, and "a = x | ;" gives x and an empty one.
    std::vector<Alternative> alternatives;
    alternatives.push_back(read_alternative(named, depth));
    while (is_punct('|')) {
      advance();
      alternatives.push_back(read_alternative(named, depth));
    }
    return alternatives;
  }

  Alternative read_alternative(const std::string& named, int32_t depth) {
    Alternative alt;
    alt.place = item_.place;
    // "!" is taken at the front of an alternative only. Further on it ends the alternative, and
    // the caller then reports it because it expects ";" or a closing bracket.
    if (is_punct('!')) {
      alt.longer = true;
      advance();
    }
    while (read_element(&alt, named, depth)) {
    }
    return alt;
  }

  // Appends the symbol for the current item and consumes it. On false nothing is consumed and
  // nothing reported: the caller decides whether the item may stand there. A forgotten ";" in "a =
  // b c = d;" therefore shows up as a fault at the second "=", after c was read as part of a.
  bool read_element(Alternative* alt, const std::string& named, int32_t depth) {
    const Place place = item_.place;
    switch (item_.kind) {
      case Lex::name:
        alt->symbols.push_back({SymbolKind::rule, rule_named(item_.text, place)});
        break;
      case Lex::quoted:
        alt->symbols.push_back({SymbolKind::terminal, quoted_terminal(item_.text, place)});
        break;
      case Lex::token_class:
        alt->symbols.push_back({SymbolKind::terminal, class_terminal(item_.text, place)});
        break;
      case Lex::action:
        alt->symbols.push_back({SymbolKind::action, action_reference(place)});
        return true;  // read_record or the name has moved on
      case Lex::punct:
        if (is_punct('[') || is_punct('{') || is_punct('(')) {
          alt->symbols.push_back({SymbolKind::rule, read_part(named, depth, place)});
          return true;
        }
        return false;
      default:
        return false;
    }
    advance();
    return true;
  }

  int32_t read_part(const std::string& named, int32_t depth, Place place) {
    if (depth >= kMaxDepth) fault(place, "parts are nested more than " + std::to_string(kMaxDepth) + " deep");
    // Copied now, because the advance() below replaces item_.
    const char open = item_.punct;
    const char close = open == '[' ? ']' : open == '{' ? '}' : ')';
    const RuleKind kind = open == '[' ? RuleKind::optional : open == '{' ? RuleKind::repeated : RuleKind::group;
    advance();
    // The part takes its slot before its contents are read, so nested parts get later indexes and
    // a repeated part can refer to itself. It borrows the name of the enclosing rule but is not
    // entered in rules_, so no text can refer to it by name.
    const int32_t rule = size32(t_.rules.size());
    t_.rules.push_back(Rule{named, kind, true, place, {}, {}});
    std::vector<Alternative> alternatives = read_alternatives(named, depth + 1);
    const Place end_place = item_.place;
    expect_punct(close, std::string("to close the \"") + open + "\" at " + at(place));
    // Repetition becomes right recursion: { x | y } turns into a rule R with the alternatives x R,
    // y R and, from the next step, an empty one that ends the loop.
    if (kind == RuleKind::repeated)
      for (Alternative& a : alternatives) a.symbols.push_back({SymbolKind::rule, rule});
    // The empty alternative comes after the written ones and takes the place of the closing
    // bracket. A group gets none, as its contents are required.
    if (kind != RuleKind::group) alternatives.push_back(Alternative{{}, false, end_place});
    t_.rules[static_cast<size_t>(rule)].alternatives = std::move(alternatives);
    return rule;
  }

  int32_t quoted_terminal(const std::string& text, Place place) {
    if (text.empty()) fault(place, "an empty quoted terminal");
    // A leading "%" counts as part of a word only if a word character follows: '%let' becomes the
    // keyword %LET, while '%' alone goes on to the test for special characters.
    bool word = starts_word(text[0]) || (text[0] == '%' && text.size() > 1 && starts_word(text[1]));
    for (size_t i = 1; word && i < text.size(); ++i) word = continues_word(text[i]);
    if (word) return t_.keyword(upper_case(text));
    // '<=' passes. '<=>' is too long, and '1' fails because a digit cannot start a keyword and is
    // not a special character either.
    bool special = text.size() <= 2;
    for (char c : text) special = special && !continues_word(c) && c != ' ' && c != '\t' && c != '\'' && c != '"';
    if (!special) fault(place, "'" + text + "' is neither a keyword nor one or two special characters");
    return t_.special(text);
  }

  int32_t class_terminal(const std::string& name, Place place) {
    static const std::map<std::string, int32_t> kClasses = {{"name", term::name},           {"number", term::number},
                                                            {"integer", term::integer},     {"string", term::string},
                                                            {"special", term::any_special}, {"end", term::end}};
    // The match is exact, so %Name is unknown although quoted keywords disregard case.
    auto it = kClasses.find(name);
    if (it == kClasses.end())
      fault(place, "unknown token class %" + name + " (known: %name %number %integer %string %special %end)");
    return it->second;
  }

  int32_t action_reference(Place place) {
    if (!item_.text.empty()) {
      int32_t index = action_named(item_.text, place);
      advance();
      return index;
    }
    // A numbered action gets a record of its own at each use, even if an equal one exists. It is
    // complete at once, so it is marked as defined, which also keeps action_defined_ as long as
    // the action table.
    const int32_t index = size32(t_.actions.size());
    t_.actions.push_back(read_record());
    action_defined_.push_back(true);
    return index;
  }

  // ---- Names ----
  int32_t rule_named(const std::string& name, Place place) {
    // The size is the index the new entry will have, so the rule must be appended before anything
    // else can grow the table. For a name already known the value is ignored.
    auto [it, added] = rules_.try_emplace(name, size32(t_.rules.size()));
    if (added) {
      t_.rules.push_back(Rule{name, RuleKind::named, false, place, {}, {}});
      rule_first_use_[name] = place;
    }
    return it->second;
  }

  int32_t action_named(const std::string& name, Place place) {
    auto [it, added] = actions_.try_emplace(name, size32(t_.actions.size()));
    if (added) {
      t_.actions.push_back(ActionRecord{});
      action_defined_.push_back(false);
      action_first_use_[name] = place;
    }
    return it->second;
  }

  bool undefined_names() {
    bool ok = true;
    // The map is walked in name order, so these messages come sorted by name and not by their
    // place in the text.
    for (const auto& [name, index] : rules_) {
      if (t_.rules[static_cast<size_t>(index)].defined) continue;
      errors_.push_back(at(rule_first_use_[name]) + ": rule \"" + name + "\" is used but never defined.");
      ok = false;
    }
    for (const auto& [name, index] : actions_) {
      if (action_defined_[static_cast<size_t>(index)]) continue;
      errors_.push_back(at(action_first_use_[name]) + ": action \"@" + name + "\" is used but never defined.");
      ok = false;
    }
    return ok;
  }

  std::string_view text_;
  size_t pos_ = 0;
  int32_t line_ = 1;
  int32_t column_ = 1;
  Item item_;
  Tables& t_;
  std::vector<std::string>& errors_;
  std::map<std::string, int32_t> rules_;
  std::map<std::string, Place> rule_first_use_;
  std::map<std::string, int32_t> actions_;
  std::map<std::string, Place> action_first_use_;
  // Runs parallel to t_.actions and is read with the same indexes, so the tables must arrive with
  // no actions in them.
  std::vector<bool> action_defined_;
};

}  // namespace

// Adds to `tables` and `errors` without clearing either. After false the tables may be partly
// filled.
bool read_grammar(std::string_view text, Tables* tables, std::vector<std::string>* errors) {
  return GrammarReader(text, tables, errors).read();
}

}  // namespace grammar_detail
