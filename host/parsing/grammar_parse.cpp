// The statement parser: a table-driven LL(1) parse of one statement of the start
// rule, with its stack of its own. Tokens are looked at afresh at every step, so
// what an action does to the token stream is seen at once.
#include <algorithm>
#include <string>
#include <vector>

#include "host/parsing/grammar_internal.h"
#include "host/core/log.h"
#include "host/parsing/source_name.h"

namespace {
std::string& source_name() {
  static std::string name;
  return name;
}
}  // namespace

void host_set_source_name(std::string_view name) { source_name() = std::string(name); }
const std::string& host_source_name() { return source_name(); }

namespace {
using namespace grammar_detail;

constexpr size_t kMaxStack = 65536;  // symbols waiting on the stack of one statement
constexpr size_t kMaxExpected = 6;  // alternatives named in one message
constexpr size_t kMaxShown = 40;     // characters of a token quoted in a message

const Token& end_token() {
  static const Token token;
  return token;
}

std::string shown(std::string_view text) {
  if (text.size() <= kMaxShown) return std::string(text);
  return std::string(text.substr(0, kMaxShown)) + "...";
}

std::string describe_token(const Token& token) {
  switch (token.kind) {
    case TokenKind::end:
      return "the end of the input";
    case TokenKind::string: {
      const char q = token.quote ? token.quote : '\'';
      return "the quoted string " + std::string(1, q) + shown(token.text) + std::string(1, q);
    }
    default:
      return "\"" + shown(token.text) + "\"";
  }
}

class StatementParser {
 public:
  explicit StatementParser(parse_grammar* descriptor) : d_(descriptor), t_(descriptor->grammar->tables()) {}

  Status run() {
    const uint8_t outer_status = d_->status;
    const bool nested = d_->open++ > 0;
    d_->status = 0;
    stack_.push_back({SymbolKind::rule, 0});
    while (!stack_.empty()) {
      const Symbol s = stack_.back();
      stack_.pop_back();
      switch (s.kind) {
        case SymbolKind::action:
          fire(s.index);
          break;
        case SymbolKind::terminal:
          match(s.index);
          break;
        case SymbolKind::rule:
          expand(s.index);
          break;
      }
    }
    const Status result = d_->status ? grammarst::statement_failed : 0;
    --d_->open;
    if (nested) d_->status = outer_status;
    return result;
  }

 private:
  const Token& look() {
    const Token* t = d_->token_function ? d_->token_function(d_, 1) : xttknx(d_->tokenizer, 1);
    return t ? *t : end_token();
  }
  void take() {
    if (d_->token_function)
      d_->token_function(d_, 0);
    else
      xttknx(d_->tokenizer, 0);
  }

  void fire(int32_t action) {
    if (!d_->semantic) return;
    // A copy: the action may read on and the token stays as it was.
    const Token current = look();
    d_->semantic(d_, &current, &t_.actions[static_cast<size_t>(action)]);
  }

  void match(int32_t terminal) {
    const Token& token = look();
    if (t_.matches(terminal, token)) {
      take();
      return;
    }
    fail(token, {terminal}, "");
  }

  void expand(int32_t rule) {
    const Token& token = look();
    const Prediction* p = t_.predict(rule, token);
    if (!p) {
      std::vector<int32_t> expected;
      for (const Prediction& e : t_.rules[static_cast<size_t>(rule)].predict) expected.push_back(e.terminal);
      fail(token, expected, "");
      return;
    }
    const auto& symbols = t_.rules[static_cast<size_t>(rule)].alternatives[static_cast<size_t>(p->alternative)].symbols;
    if (stack_.size() + symbols.size() > kMaxStack) {
      fail(token, {}, "the statement is nested too deeply");
      return;
    }
    stack_.insert(stack_.end(), symbols.rbegin(), symbols.rend());
  }

  // Reports the first error of the statement, then skips to its ";".
  void fail(const Token& token, const std::vector<int32_t>& expected, std::string_view reason) {
    if (!reported_) {
      reported_ = true;
      report(token, expected, reason);
      if (Tokenizer* t = d_->tokenizer ? d_->tokenizer : xtanch()->tokenizer) t->count_error();
    }
    if (!d_->status) d_->status = 1;
    recover();
  }

  // "Syntax error at line L column C: ...", or, when the text comes from a
  // named file, "FILE line L: Syntax error at column C: ..." like the
  // program's other errors.
  void report(const Token& token, const std::vector<int32_t>& expected, std::string_view reason) const {
    const std::string& file = host_source_name();
    std::string text = "Syntax error";
    if (token.position != 0 && !file.empty())
      text = file + " line " + std::to_string(position_line(token.position)) + ": Syntax error at column " +
             std::to_string(position_column(token.position));
    else if (token.position != 0)
      text += " at line " + std::to_string(position_line(token.position)) + " column " +
              std::to_string(position_column(token.position));
    text += ": ";
    if (!reason.empty()) {
      text += std::string(reason) + " at " + describe_token(token) + ".";
    } else {
      text += "found " + describe_token(token) + " where " + expectation(expected) + " is expected.";
    }
    host_log_error(text);
  }

  // "\";\"", or "one of \"CLOSE\", \"FILE\" or a name": keywords and special
  // characters in order, then token classes.
  std::string expectation(std::vector<int32_t> expected) const {
    std::sort(expected.begin(), expected.end(), [this](int32_t a, int32_t b) {
      const bool ca = a < term::class_count, cb = b < term::class_count;
      if (ca != cb) return cb;
      return ca ? a < b : t_.terminals[static_cast<size_t>(a)].text < t_.terminals[static_cast<size_t>(b)].text;
    });
    if (expected.empty()) return "nothing";
    if (expected.size() == 1) return t_.describe_terminal(expected[0]);
    const size_t shown = std::min(expected.size(), kMaxExpected);
    std::string list = "one of ";
    for (size_t i = 0; i + 1 < shown; ++i) list += (i ? ", " : "") + t_.describe_terminal(expected[i]);
    if (shown < expected.size()) return list + ", " + t_.describe_terminal(expected[shown - 1]) + ", …";
    return list + " or " + t_.describe_terminal(expected[shown - 1]);
  }

  // Skips the tokens up to the ";" that ends the statement (or the end of the
  // input), then drops what the stack still wanted up to a symbol that reads that
  // token. When none does, the ";" is taken and the statement ends.
  void recover() {
    for (;;) {
      const Token& token = look();
      if (token.kind == TokenKind::end || token.is_special(";")) break;
      take();
    }
    const Token& token = look();
    while (!stack_.empty()) {
      const Symbol s = stack_.back();
      if (s.kind == SymbolKind::terminal && t_.matches(s.index, token)) return;
      if (s.kind == SymbolKind::rule) {
        const Prediction* p = t_.predict(s.index, token);
        if (p && !p->empty) return;
      }
      stack_.pop_back();
    }
    if (token.is_special(";")) take();
  }

  parse_grammar* d_;
  const Tables& t_;
  std::vector<Symbol> stack_;
  bool reported_ = false;
};

}  // namespace

Status xsstmti(parse_grammar* descriptor, TokenFunction token_function, SemanticFunction semantic) {
  if (!descriptor || !descriptor->grammar) return grammarst::no_grammar;
  descriptor->token_function = token_function;
  descriptor->semantic = semantic;
  descriptor->status = 0;
  return 0;
}

Status xsstmt(parse_grammar* descriptor) {
  if (!descriptor || !descriptor->grammar) return grammarst::no_grammar;
  return StatementParser(descriptor).run();
}

Status xsstmte(parse_grammar* descriptor) {
  if (!descriptor) return grammarst::no_grammar;
  descriptor->token_function = nullptr;
  descriptor->semantic = nullptr;
  return 0;
}
