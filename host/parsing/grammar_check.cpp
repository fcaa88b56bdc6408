// Checks a grammar read from text and builds its prediction tables: every rule
// used and able to finish, no left recursion, a start rule that reads a token,
// and one alternative for each token a rule can meet (LL(1)), where the "!" mark
// settles a token that can both start an alternative and follow an empty match.
#include <algorithm>
#include <map>
#include <string>

#include "host/parsing/grammar_internal.h"

namespace grammar_detail {
namespace {

// Works in place on the tables it is given and appends each fault to the caller's list. The passes
// build on each other: which rules can match nothing decides how far the recursion search and
// FIRST look into an alternative, FIRST feeds FOLLOW, and both feed the predictions stored in each
// rule. Facts about rules that refer to each other are found by repeating a pass until a round
// changes nothing, which ends because flags and terminal sets only grow. Structural faults stop
// the check before any terminal set is built.
class TerminalSet {
 public:
  // One bit per terminal, rounded up to whole words: 70 terminals take two. Indexes are not
  // checked, so sets that meet in add_all must be made with the same count.
  explicit TerminalSet(size_t count = 0) : words_((count + 63) / 64, 0) {}
  bool has(int32_t t) const { return (words_[static_cast<size_t>(t) / 64] >> (t % 64)) & 1u; }
  bool add(int32_t t) {
    uint64_t& w = words_[static_cast<size_t>(t) / 64];
    const uint64_t bit = uint64_t{1} << (t % 64);
    const bool added = !(w & bit);
    w |= bit;
    return added;
  }
  // The answer tells whether this set grew; the loops in find_first and find_follow stop on it.
  bool add_all(const TerminalSet& other) {
    bool changed = false;
    for (size_t i = 0; i < words_.size(); ++i) {
      const uint64_t merged = words_[i] | other.words_[i];
      changed = changed || merged != words_[i];
      words_[i] = merged;
    }
    return changed;
  }
  std::vector<int32_t> members() const {
    std::vector<int32_t> out;
    for (size_t i = 0; i < words_.size() * 64; ++i)
      if (has(static_cast<int32_t>(i))) out.push_back(static_cast<int32_t>(i));
    return out;
  }

 private:
  std::vector<uint64_t> words_;
};

std::string at(Place p) { return "line " + std::to_string(p.line) + " column " + std::to_string(p.column); }

class GrammarChecker {
 public:
  GrammarChecker(Tables* tables, std::vector<std::string>* errors)
      : t_(*tables), errors_(*errors), count_(tables->rules.size()) {}

  // Needs at least one rule, since rule 0 is read without a test. find_nullable must run before
  // find_left_recursion, which looks past rules that match nothing.
  bool check() {
    const size_t before = errors_.size();
    find_unused();
    find_nullable();
    find_unfinishable();
    find_left_recursion();
    if (errors_.size() != before) return false;  // the tables would only repeat these faults
    // Does not return here, so conflicts are reported in the same run as this fault.
    if (nullable_[0])
      error(t_.rules[0].place,
            "the start rule \"" + t_.rules[0].name + "\" can match nothing; a statement must read at least one token");
    find_first();
    find_follow();
    for (size_t r = 0; r < count_; ++r) build_prediction(static_cast<int32_t>(r));
    return errors_.size() == before;
  }

 private:
  const Rule& rule(int32_t r) const { return t_.rules[static_cast<size_t>(r)]; }
  void error(Place place, const std::string& text) { errors_.push_back(at(place) + ": " + text + "."); }

  // An action reads no token, so it never stops a sequence from being empty. For a rule the answer
  // is only as complete as nullable_ is at that moment.
  bool symbol_nullable(const Symbol& s) const {
    return s.kind == SymbolKind::action || (s.kind == SymbolKind::rule && nullable_[static_cast<size_t>(s.index)]);
  }
  // True for an alternative with no symbols.
  bool sequence_nullable(const std::vector<Symbol>& symbols) const {
    return std::all_of(symbols.begin(), symbols.end(), [this](const Symbol& s) { return symbol_nullable(s); });
  }

  // A short label for a rule in a chain: its name, or its name and the part's line.
  std::string label(int32_t r) const {
    const Rule& x = rule(r);
    if (x.kind == RuleKind::named) return x.name;
    return x.name + "[part at " + at(x.place) + "]";
  }

  // Walks from the start rule, so a rule named only by itself or by other unreached rules is
  // reported too. Unreached parts are left out, as they carry the name of the rule they belong to.
  void find_unused() {
    std::vector<bool> reached(count_, false);
    std::vector<int32_t> work = {0};
    reached[0] = true;
    while (!work.empty()) {
      const int32_t r = work.back();
      work.pop_back();
      for (const Alternative& a : rule(r).alternatives)
        for (const Symbol& s : a.symbols)
          if (s.kind == SymbolKind::rule && !reached[static_cast<size_t>(s.index)]) {
            // Marked when queued rather than when taken, so a recursive grammar queues each rule
            // once and the walk ends.
            reached[static_cast<size_t>(s.index)] = true;
            work.push_back(s.index);
          }
    }
    for (size_t r = 0; r < count_; ++r)
      if (!reached[r] && t_.rules[r].kind == RuleKind::named)
        error(t_.rules[r].place, "rule \"" + t_.rules[r].name + "\" is defined but never used");
  }

  // Repeats because a rule may depend on a later one. If rule 0 holds just rule 1, and rule 1 just
  // an action, round one marks rule 1, round two marks rule 0 and round three changes nothing.
  void find_nullable() {
    nullable_.assign(count_, false);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t r = 0; r < count_; ++r) {
        if (nullable_[r]) continue;
        for (const Alternative& a : t_.rules[r].alternatives)
          if (sequence_nullable(a.symbols)) {
            nullable_[r] = changed = true;
            break;
          }
      }
    }
  }

  // A rule whose every alternative needs the rule itself again can never finish.
  void find_unfinishable() {
    // Terminals and actions count as finished from the outset. With list = 'A' list ; the flag is
    // never set, while a second alternative 'B' sets it. A rule without alternatives stays unset
    // as well.
    std::vector<bool> finishes(count_, false);
    auto symbol_finishes = [&](const Symbol& s) {
      return s.kind != SymbolKind::rule || finishes[static_cast<size_t>(s.index)];
    };
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t r = 0; r < count_; ++r) {
        if (finishes[r]) continue;
        for (const Alternative& a : t_.rules[r].alternatives)
          if (std::all_of(a.symbols.begin(), a.symbols.end(), symbol_finishes)) {
            finishes[r] = changed = true;
            break;
          }
      }
    }
    for (size_t r = 0; r < count_; ++r)
      if (!finishes[r])
        error(t_.rules[r].place,
              t_.describe_rule(static_cast<int32_t>(r)) + " can never finish: every alternative needs the rule again");
  }

  // Rules an alternative can begin with, before it reads any token.
  std::vector<int32_t> leading_rules(int32_t r) const {
    std::vector<int32_t> out;
    for (const Alternative& a : rule(r).alternatives)
      for (const Symbol& s : a.symbols) {
        if (s.kind == SymbolKind::action) continue;
        if (s.kind == SymbolKind::terminal) break;
        out.push_back(s.index);
        // A rule that can match nothing lets the next symbol lead too: x = [ 'A' ] y ; yields both
        // the optional part and y.
        if (!nullable_[static_cast<size_t>(s.index)]) break;
      }
    return out;
  }

  void find_left_recursion() {
    std::vector<int8_t> state(count_, 0);  // 0 new, 1 on the path, 2 done
    std::vector<int32_t> path;
    // Starts from every rule not yet done, so a cycle is found wherever it lies.
    for (size_t r = 0; r < count_; ++r)
      if (state[r] == 0) visit(static_cast<int32_t>(r), &state, &path);
  }

  void visit(int32_t r, std::vector<int8_t>* state, std::vector<int32_t>* path) {
    (*state)[static_cast<size_t>(r)] = 1;
    path->push_back(r);
    for (int32_t next : leading_rules(r)) {
      // State 1 means the rule is still open on the path, so this step closes a cycle. Rules in
      // state 2 are not entered again.
      if ((*state)[static_cast<size_t>(next)] == 1) {
        report_cycle(next, *path);
      } else if ((*state)[static_cast<size_t>(next)] == 0) {
        visit(next, state, path);
      }
    }
    // The path and state 1 must change together: report_cycle looks up the rule on the path and
    // relies on finding it.
    path->pop_back();
    (*state)[static_cast<size_t>(r)] = 2;
  }

  void report_cycle(int32_t first, const std::vector<int32_t>& path) {
    // What precedes this entry merely leads to the cycle and is left out of the message.
    auto from = std::find(path.begin(), path.end(), first);
    // A repeated part that leads straight back to itself got past its body without a token, so the
    // message speaks of the body instead of left recursion.
    if (from + 1 == path.end() && rule(first).kind == RuleKind::repeated) {
      error(rule(first).place,
            t_.describe_rule(first) + " can repeat without reading a token: its body can match nothing");
      return;
    }
    // For a = b 'X' ; b = a 'Y' ; the chain reads a -> b -> a.
    std::string chain;
    for (auto it = from; it != path.end(); ++it) chain += label(*it) + " -> ";
    chain += label(first);
    error(rule(first).place, t_.describe_rule(first) + " is left-recursive (" + chain +
                                 "): an LL(1) parser cannot read it; write the repetition with { }");
  }

  // FIRST of a symbol sequence from position `from`, and whether the rest can match nothing.
  bool sequence_first(const std::vector<Symbol>& symbols, size_t from, TerminalSet* out) const {
    // Adds to `out` without clearing it. For [ 'A' ] 'B' it collects A and B and answers false;
    // past the last symbol it adds nothing and answers true.
    for (size_t i = from; i < symbols.size(); ++i) {
      const Symbol& s = symbols[i];
      if (s.kind == SymbolKind::action) continue;
      if (s.kind == SymbolKind::terminal) {
        out->add(s.index);
        return false;
      }
      out->add_all(first_[static_cast<size_t>(s.index)]);
      if (!nullable_[static_cast<size_t>(s.index)]) return false;
    }
    return true;
  }

  void find_first() {
    first_.assign(count_, TerminalSet(t_.terminals.size()));
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t r = 0; r < count_; ++r)
        for (const Alternative& a : t_.rules[r].alternatives) {
          TerminalSet f(t_.terminals.size());
          sequence_first(a.symbols, 0, &f);
          // add_all stands before the "||" so that it runs even when an earlier rule already
          // changed.
          changed = first_[r].add_all(f) || changed;
        }
    }
  }

  // A statement is followed by the next statement or by the end of the input.
  void find_follow() {
    follow_.assign(count_, TerminalSet(t_.terminals.size()));
    // Because statements follow one another, an optional part at the end of a statement can
    // conflict with the token that starts the next one.
    follow_[0].add_all(first_[0]);
    follow_[0].add(term::end);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t r = 0; r < count_; ++r)
        for (const Alternative& a : t_.rules[r].alternatives)
          for (size_t i = 0; i < a.symbols.size(); ++i) {
            const Symbol& s = a.symbols[i];
            if (s.kind != SymbolKind::rule) continue;
            TerminalSet rest(t_.terminals.size());
            TerminalSet& target = follow_[static_cast<size_t>(s.index)];
            // When all that comes after the symbol can be empty, whatever follows the rule follows
            // the symbol too: in r = 'A' x [ 'B' ] ; x is followed by B and by all that follows r.
            if (sequence_first(a.symbols, i + 1, &rest)) changed = target.add_all(follow_[r]) || changed;
            changed = target.add_all(rest) || changed;
          }
    }
  }

  void build_prediction(int32_t r) {
    const Rule& x = rule(r);
    const size_t n = x.alternatives.size();
    std::vector<TerminalSet> firsts(n, TerminalSet(t_.terminals.size()));
    int32_t empty = -1;
    for (size_t i = 0; i < n; ++i) {
      // Fills the alternative's FIRST set either way; only an alternative that can match nothing
      // goes on to the test below.
      if (!sequence_first(x.alternatives[i].symbols, 0, &firsts[i])) continue;
      if (empty >= 0) {
        error(x.alternatives[i].place, "LL(1) conflict in " + t_.describe_rule(r) +
                                           ": two alternatives can match nothing (at " +
                                           at(x.alternatives[static_cast<size_t>(empty)].place) + " and here)");
      } else {
        empty = static_cast<int32_t>(i);
      }
    }
    // The map's order gives `predict` the sorting by terminal that Rule asks for.
    std::map<int32_t, Prediction> chosen;
    for (size_t i = 0; i < n; ++i)
      for (int32_t t : firsts[i].members()) {
        // Clashes are found by terminal index, so a keyword and %name do not collide here; the
        // choice between them is left to the lookup by token. On a clash the earlier alternative
        // keeps the entry.
        auto [it, added] = chosen.try_emplace(t, Prediction{t, static_cast<int32_t>(i), false});
        if (!added) report_shared_start(r, t, it->second.alternative, static_cast<int32_t>(i));
      }
    if (empty >= 0)
      for (int32_t t : follow_[static_cast<size_t>(r)].members()) {
        // In [! 'ON' ] followed by 'ON' or ';', ON already belongs to the marked alternative and
        // keeps its entry, while ';' gets the empty one with the flag set. The parser's recovery
        // uses that flag to pass over rules that would not read the token.
        auto [it, added] = chosen.try_emplace(t, Prediction{t, empty, true});
        const int32_t a = it->second.alternative;
        // No conflict when the token already leads to the alternative that can be empty: the
        // choice is the same in both cases.
        if (!added && a != empty && !x.alternatives[static_cast<size_t>(a)].longer) report_longer_match(r, t, a);
      }
    auto& predict = t_.rules[static_cast<size_t>(r)].predict;
    predict.clear();
    for (const auto& entry : chosen) predict.push_back(entry.second);
  }

  // `a` is the alternative that already holds the token and `b` the later one, where the message
  // is placed.
  void report_shared_start(int32_t r, int32_t t, int32_t a, int32_t b) {
    const Rule& x = rule(r);
    error(x.alternatives[static_cast<size_t>(b)].place, "LL(1) conflict in " + t_.describe_rule(r) + ": " +
                                                            t_.describe_terminal(t) + " starts two alternatives (at " +
                                                            at(x.alternatives[static_cast<size_t>(a)].place) +
                                                            " and here); factor out what they begin with");
  }

  void report_longer_match(int32_t r, int32_t t, int32_t a) {
    const Rule& x = rule(r);
    const std::string token = t_.describe_terminal(t);
    std::string text = "LL(1) conflict in " + t_.describe_rule(r) + ": " + token;
    // Parts are told which bracket to mark; named rules and groups are given the place of the
    // alternative that needs the mark.
    if (x.kind == RuleKind::optional || x.kind == RuleKind::repeated) {
      const char* open = x.kind == RuleKind::optional ? "[!" : "{!";
      text += " can both start the part and follow it; write \"" + std::string(open) + "\" to prefer the longer match";
    } else {
      text += " can both start the alternative at " + at(x.alternatives[static_cast<size_t>(a)].place) +
              " and follow an empty match of the rule; write \"!\" at the start of that alternative "
              "to prefer the longer match";
    }
    error(x.place, text);
  }

  Tables& t_;
  std::vector<std::string>& errors_;
  // Taken once at construction and used to size the per-rule vectors, so no rule may be added
  // during the check.
  size_t count_;
  std::vector<bool> nullable_;
  // Indexed by rule: the terminals that can begin it, and below those that can come right after
  // it.
  std::vector<TerminalSet> first_;
  std::vector<TerminalSet> follow_;
};

}  // namespace

// Faults already in the list do not affect the answer, which counts only new ones. After false the
// predictions may be unfilled or hold one side of a conflict, so the tables must not be used for
// parsing.
bool check_grammar(Tables* tables, std::vector<std::string>* errors) { return GrammarChecker(tables, errors).check(); }

}  // namespace grammar_detail
