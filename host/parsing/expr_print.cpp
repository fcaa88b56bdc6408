// Printing a tree back as source, and reporting its nodes to the log.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/parsing/expr_internal.h"
#include "host/parsing/expressions.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"

using namespace expr;

namespace {
// Turns an expression tree back into source text, and writes a tree's nodes to the log. For
// source, a Printer walks the tree and collects tokens, each noting whether a blank precedes it,
// with parentheses only where precedence calls for them. The tokens are then joined into words and
// packed into pieces, which are returned as one string or as a linked list allocated from a pool.
// The log path does not use the Printer: it walks the nodes itself and notes a missing or too deep
// node in place instead of failing.
struct PrintToken {
  std::string text;
  bool blank;  // a blank comes before it in the source
};

// The shortest decimal that reads back as the same double.
std::string number_source(double value) {
  // A missing value or an infinity has no decimal digits; number_text gives a period, followed by
  // the letter or underscore of a special missing value.
  if (expr_is_missing(value) || !std::isfinite(value)) return number_text(value);
  // Catches negative zero too, which the format below would print as -0.
  if (value == 0) return "0";
  char buffer[40];
  // Doubles below this bound hold whole numbers exactly. Without this case 1000000 would come out
  // of the loop below as 1e+06.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {  // whole numbers in full
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  // 0.125 is tried as 0.1 and 0.12 before 0.125 reads back equal at precision 3. Seventeen
  // significant digits suffice for any finite double, so the last try succeeds.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

std::string quoted(const ExprNode* node) {
  std::string out = "'";
  for (int32_t i = 0; i < node->length; ++i) {
    // A quote inside the text is doubled, so it's is printed as 'it''s'.
    if (node->text[i] == '\'') out += '\'';
    out += node->text[i];
  }
  return out + "'";
}

// Collects the tokens of one walk. print decides on parentheses, bare chooses a method by the
// operator's form, and that method calls print for each operand with the loosest precedence its
// place allows.
class Printer {
 public:
  // A node that binds looser than min_precedence is put in parentheses: the sum in (a + b) * c is
  // printed with the level of the product as its minimum, and falls below it.
  Status print(const ExprNode* node, int32_t min_precedence, bool blank, int32_t depth) {
    if (!node) return fail(exprst::malformed, "An expression operator lacks an operand.");
    if (depth > kExprMaxDepth) return fail(exprst::too_deep, "The expression is nested too deeply.");
    int32_t p = precedence(node);
    if (p >= min_precedence) return bare(node, blank, depth);
    emit("(", blank);
    // The opening parenthesis has already taken the blank, so the node's first token is joined to
    // it.
    Status s = bare(node, false, depth);
    emit(")", false);
    return s;
  }

  const std::vector<PrintToken>& tokens() const { return tokens_; }

 private:
  void emit(std::string text, bool blank) { tokens_.push_back({std::move(text), blank}); }

  static int32_t precedence(const ExprNode* node) {
    if (exprkind::is_operator(node->kind)) {
      const OpInfo* op = op_info(node->kind);
      // A kind without a table entry passes as primary here, and bare then reports it.
      return op ? op->precedence : prec::primary;
    }
    // A negative constant prints with its minus, so it binds like one.
    if (node->kind == exprkind::number && node->name_length == 0 && !expr_is_missing(node->number) &&
        std::signbit(node->number) && node->number != 0)
      return prec::neg;
    return prec::primary;
  }

  Status bare(const ExprNode* node, bool blank, int32_t depth) {
    if (!exprkind::is_operator(node->kind)) return leaf(node, blank);
    const OpInfo* op = op_info(node->kind);
    // The form methods fetch operands by fixed index, so the count is checked before any of them
    // runs.
    if (!op || !operand_count_fits(*op, node->count))
      return fail(exprst::malformed, "Expression operator of kind " + std::to_string(node->kind) + " is not valid.");
    switch (op->form) {
      case Form::binary: return binary(node, *op, blank, depth);
      case Form::prefix: return prefix(node, *op, blank, depth);
      case Form::in: return in_list(node, blank, depth);
      case Form::between: return between(node, blank, depth);
      case Form::call: break;
    }
    // Name and parenthesis form one token, so a cut between pieces cannot separate them. For
    // fn_call the name comes from the node, not from the table.
    emit((node->kind == exprkind::fn_call ? node_name(node) : std::string(op->symbol)) + "(", blank);
    Status s = list(node, 0, depth);
    emit(")", false);
    return s;
  }

  Status binary(const ExprNode* node, const OpInfo& op, bool blank, int32_t depth) {
    // ** binds to the right, and its right side may carry a leading minus;
    // every other operator binds to the left.
    bool power = node->kind == exprkind::op_pow;
    int32_t left_min = power ? prec::primary : op.precedence;
    // One level tighter on the right keeps the grouping: a - (b - c) keeps its parentheses, while
    // (a - b) - c is printed as a - b - c. On the left of ** a negative constant needs them, as in
    // (-2) ** 2.
    int32_t right_min = power ? prec::neg : op.precedence + 1;
    Status s = print(operand(node, 0), left_min, blank, depth + 1);
    if (failed(s)) return s;
    emit(op.symbol, true);
    return print(operand(node, 1), right_min, true, depth + 1);
  }

  Status prefix(const ExprNode* node, const OpInfo& op, bool blank, int32_t depth) {
    bool minus = node->kind == exprkind::op_neg;
    emit(op.symbol, blank);
    // A minus is joined to its operand, as in -x, while the other prefix operator is set apart, as
    // in not x.
    return print(operand(node, 0), op.precedence, !minus, depth + 1);
  }

  Status in_list(const ExprNode* node, bool blank, int32_t depth) {
    // Operand 0 is the value looked for and the rest are the list. A comparison used as that value
    // gets parentheses, because it binds looser than concat.
    Status s = print(operand(node, 0), prec::concat, blank, depth + 1);
    if (failed(s)) return s;
    emit("in", true);
    emit("(", true);
    s = list(node, 1, depth);
    emit(")", false);
    return s;
  }

  // x between low and high: the bounds bind tighter than the AND between them.
  Status between(const ExprNode* node, bool blank, int32_t depth) {
    Status s = print(operand(node, 0), prec::compare, blank, depth + 1);
    if (!failed(s)) {
      emit("between", true);
      s = print(operand(node, 1), prec::concat, true, depth + 1);
    }
    if (!failed(s)) {
      emit("and", true);
      s = print(operand(node, 2), prec::concat, true, depth + 1);
    }
    return s;
  }

  // Operands from `first` on, separated by ", "; the "(" is already out.
  Status list(const ExprNode* node, int32_t first, int32_t depth) {
    // With no operands the loop prints nothing and a call reads f(). Commas already separate the
    // items, so any precedence is accepted without parentheses.
    for (int32_t i = first; i < node->count; ++i) {
      if (i > first) emit(",", false);
      // The first item is joined to the "(".
      Status s = print(operand(node, i), prec::any, i > first, depth + 1);
      if (failed(s)) return s;
    }
    return 0;
  }

  Status leaf(const ExprNode* node, bool blank) {
    // A resolved leaf is printed by the name it kept, not by the value bound to it. Row values and
    // callbacks can only be printed this way; without a name they fall to the default case and
    // fail.
    if (node->name_length > 0 && node->kind != exprkind::string_ref) {
      emit(node_name(node), blank);
      return 0;
    }
    switch (node->kind) {
      case exprkind::number: emit(number_source(node->number), blank); return 0;
      case exprkind::text: emit(quoted(node), blank); return 0;
      case exprkind::current: emit("_value_", blank); return 0;
      case exprkind::string_ref:
        return fail(exprst::unbound_reference, "The expression still refers to a string table.");
      default:
        return fail(exprst::malformed, "Expression node of kind " + std::to_string(node->kind) + " cannot be printed.");
    }
  }

  std::vector<PrintToken> tokens_;
};

Status print_tokens(const ExprNode* tree, std::vector<PrintToken>* tokens) {
  if (!tree) return st::bad_item;
  Printer printer;
  Status s = printer.print(tree, prec::any, false, 0);
  // The caller's tokens are replaced only on success, so a half-printed tree is never handed out.
  if (!failed(s)) *tokens = printer.tokens();
  return s;
}

// Packs the tokens into pieces, cutting only where a blank stands: tokens
// joined without a blank ("max(", "delta", ",") stay in one piece.
std::vector<std::string> pieces(const std::vector<PrintToken>& tokens, int32_t first_width, int32_t width) {
  std::vector<std::string> words;
  for (const PrintToken& t : tokens) {
    if (t.blank || words.empty())
      words.push_back(t.text);
    else
      words.back() += t.text;
  }
  // Starting with one empty piece means the result has at least one element, which expr_source
  // relies on when it takes the front.
  std::vector<std::string> out(1);
  for (const std::string& word : words) {
    std::string& piece = out.back();
    // A limit of zero or less turns cutting off. With limit 10, words of 4 and 4 characters make 9
    // with their blank; a further word of 2 would make 12 and starts a new piece.
    int32_t limit = out.size() == 1 ? first_width : width;
    // The first word of a piece is taken whatever its size, so a single long word can exceed the
    // limit.
    if (piece.empty()) {
      piece = word;
    } else if (limit > 0 && piece.size() + 1 + word.size() > static_cast<size_t>(limit)) {
      // Adding to the vector may move its strings and leave piece dangling; it is not used again
      // before the next word fetches it anew.
      out.push_back(word);
    } else {
      piece += ' ';
      piece += word;
    }
  }
  return out;
}

// Writes one log line for the node, indented two blanks a level, then its operands below it.
void describe(const ExprNode* node, int32_t depth) {
  std::string line(static_cast<size_t>(2 * depth), ' ');
  if (!node) {
    host_log_write(line + "(no node)");
    return;
  }
  if (depth > kExprMaxDepth) {
    host_log_write(line + "(nested too deeply)");
    return;
  }
  const OpInfo* op = exprkind::is_operator(node->kind) ? op_info(node->kind) : nullptr;
  switch (node->kind) {
    case exprkind::name: line += "name " + node_name(node) + " mark " + std::to_string(node->resolution); break;
    case exprkind::number: line += "number " + number_source(node->number); break;
    case exprkind::text: line += "text " + quoted(node); break;
    case exprkind::string_ref: line += "string reference " + std::to_string(node->string_index); break;
    case exprkind::current: line += "current value type " + std::to_string(node->count); break;
    case exprkind::row_value:
      line += "row value " + node_name(node) + " at " + std::to_string(node->offset) + " layout " +
              std::to_string(node->count);
      break;
    case exprkind::callback: line += "callback " + node_name(node); break;
    default:
      line += op ? std::string("operator ") + op->symbol : "kind " + std::to_string(node->kind);
      break;
  }
  host_log_write(line + " result " + std::to_string(node->result));
  // Leaves may use count for a value type or layout, so only a kind with an operator entry is
  // descended into.
  if (op)
    for (int32_t i = 0; i < node->count; ++i) describe(operand(node, i), depth + 1);
}
}  // namespace

Status expr_source(const ExprNode* tree, std::string* source) {
  if (!source) return st::bad_item;
  std::vector<PrintToken> tokens;
  // On failure the caller's string is left as it was.
  Status s = print_tokens(tree, &tokens);
  if (failed(s)) return s;
  *source = pieces(tokens, 0, 0).front();
  return 0;
}

Status xowrsod(Pool* work, const ExprNode* tree, int32_t first_width, int32_t width, ExprText** list) {
  if (!work || !list) return st::bad_item;
  *list = nullptr;
  std::vector<PrintToken> tokens;
  Status s = print_tokens(tree, &tokens);
  if (failed(s)) return s;
  ExprText** tail = list;
  for (const std::string& piece : pieces(tokens, first_width, width)) {
    // Header, characters and terminator share one block: a piece of 9 characters takes
    // sizeof(ExprText) + 10 bytes.
    auto* text = static_cast<ExprText*>(pool_alloc(work, static_cast<int64_t>(sizeof(ExprText) + piece.size() + 1)));
    if (!text) return st::out_of_memory;
    // Adding 1 to the pointer steps over the whole header, to the first byte behind it.
    text->text = reinterpret_cast<char*>(text + 1);
    text->length = size32(piece.size());
    std::memcpy(text->text, piece.c_str(), piece.size() + 1);
    *tail = text;
    tail = &text->next;
  }
  return 0;
}

Status xowrsyq(Pool* work, const ExprNode* tree, int32_t first_width, int32_t width, ExprText** list) {
  return xowrsod(work, tree, first_width, width, list);
}

Status xowrtrep(const ExprNode* tree) {
  if (!tree) return st::bad_item;
  host_log_write("Expression tree:");
  describe(tree, 1);
  return 0;
}
