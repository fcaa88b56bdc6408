// The expression text of an event's conditions and EVAL commands (the names
// are listed in yolm/event_compile.h) and its compilation.
#include <cctype>
#include <string>

#include "host/parsing/expressions.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/include/yol_services.h"
#include "yolm/event_compile.h"

namespace yolm {
namespace {

constexpr int32_t kNotCompiled = 692;

bool runs_together(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '\''; }

// A text in the expression language's quotes: an inner quote is doubled, so
// that no quote inside the text can end it.
std::string expression_quoted(std::string_view text) {
  std::string out = "'";
  for (char ch : text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

// An index value as part of a name: letters and digits as they are, every
// other byte as "_" and two hex digits.
std::string name_part(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (std::isalnum(byte)) {
      out += ch;
    } else {
      out += '_';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

bool is_variable_argument(int32_t kind) {
  return (kind >= evarg::style_attribute && kind <= evarg::memory) || kind == evarg::stream ||
         kind == evarg::indexed;
}

std::string variable_name(const EventArgument& a, std::string_view text) {
  const std::string name(text);
  switch (a.kind) {
    case evarg::style_attribute: return "s_" + std::to_string(a.value);
    case evarg::event_variable: return "e_" + std::to_string(a.value);
    case evarg::name: return "M_" + name;
    case evarg::nmvar: return "N_" + name;
    case evarg::dynamic:
    case evarg::at_name: return "d_" + name;
    case evarg::memory: return "m_" + name;
    case evarg::stream: return "S_" + name;
    default: return "c_" + name + "_Ii_";  // evarg::indexed
  }
}

// The innermost open element: a call, a parenthesis or a condition function.
int32_t innermost(const EventCompileState& s) { return s.open.empty() ? 0 : s.open.back().kind; }

std::string expression_piece(const EventCompileState& s, const EventArgument& a, std::string_view text) {
  const int32_t inside = innermost(s);
  const bool listing = inside == evarg::any || inside == evarg::exists;
  switch (a.kind) {
    case evarg::quoted: return s.bracket_depth ? "k_" + name_part(text) : expression_quoted(text);
    case evarg::number: return s.bracket_depth ? "n_" + name_part(text) : std::string(text);
    case evarg::call: return std::string(text) + "(";
    case evarg::call_end:
    case evarg::close_paren: return ")";
    case evarg::open_paren: return "(";
    case evarg::operator_: return " " + std::string(text) + " ";
    case evarg::format: return std::string(text);
    case evarg::comma: return inside == evarg::any ? " | " : inside == evarg::exists ? " & " : ",";
    case evarg::cmp: return "(compare(";
    case evarg::any:
    case evarg::exists: return "(";
    case evarg::contains: return "index(";
    case evarg::function_end: return s.function == evarg::cmp ? ",'i') = 0) " : ") ";
    default: break;
  }
  if (!is_variable_argument(a.kind)) return {};
  return (listing ? "l" : "") + variable_name(a, text);
}

}  // namespace

void append_expression(EventCompileState& s, const EventArgument& a, std::string_view text) {
  const std::string p = expression_piece(s, a, text);
  if (p.empty()) return;
  if (s.bracket_depth > 0) {
    // An index is one item, joined to the name it follows.
    const bool first = s.expression.size() >= 4 && s.expression.compare(s.expression.size() - 4, 4, "_Ii_") == 0;
    if (!first || !(is_variable_argument(a.kind) || a.kind == evarg::quoted || a.kind == evarg::number))
      s.unusable_index = true;
    s.expression += p;
    return;
  }
  if (!s.expression.empty() && runs_together(s.expression.back()) && runs_together(p.front())) s.expression += ' ';
  s.expression += p;
}

Status compile_expression(Object* self, EventCompileState& s, bool eval, ExprNode** tree) {
  *tree = nullptr;
  const std::string text = std::move(s.expression);
  s.expression.clear();
  const bool trace = yolv::zbugi("tagset_where") != 0;
  if (trace) host_log(Severity::note, std::string(eval ? "Eval: " : "If: ") + text);
  const bool usable = !s.unusable_index;
  s.unusable_index = false;
  const Status status = usable ? xowrpars(self->pool, text.data(), size32(text.size()), tree)
                               : exprst::syntax;
  if (status_is(status, st::out_of_memory)) {
    xowrfret(*tree);
    *tree = nullptr;
    return status;
  }
  if (failed(status) || !*tree) {
    xowrfret(*tree);
    *tree = nullptr;
    xpmlog(kTemplateMessages, kNotCompiled, {"Unknown", text});
    return 0;
  }
  if (trace) xowrtrep(*tree);
  return 0;
}

}  // namespace yolm
