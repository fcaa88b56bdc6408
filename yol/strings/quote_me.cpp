/*
 * Builds the quoted form of a text in a separate string, then puts it back into the caller's
 * buffer once it is known to fit. The kind picks one of two builders, both of which double the
 * quote character they use.
 */
#include "yol/strings/quote_me.h"

#include <cstring>
#include <string>
#include <string_view>

#include "host/core/narrowing.h"

namespace {
bool needs_macro_quoting(std::string_view text) { return text.find_first_of("&%") != std::string_view::npos; }

// The macro form keeps "&" and "%" from being resolved when the code runs:
// %nrstr("...") with every "%", "(" and ")" marked by a "%".
std::string quote_macro(std::string_view text) {
  // With "&" or "%" present, a%b(c) becomes %nrstr("a%%b%(c%)"); without them f(x) is only put in
  // double quotes.
  bool macro = needs_macro_quoting(text);
  std::string out = macro ? "%nrstr(\"" : "\"";
  for (char ch : text) {
    if (ch == '"') out += '"';
    else if (macro && (ch == '%' || ch == '(' || ch == ')')) out += '%';
    out += ch;
  }
  out += macro ? "\")" : "\"";
  return out;
}

std::string quote_single(std::string_view text, bool name_literal) {
  std::string out = "'";
  for (char ch : text) {
    // The text it's becomes 'it''s', with an n after it for a name literal.
    if (ch == '\'') out += '\'';
    out += ch;
  }
  out += name_literal ? "'n" : "'";
  return out;
}
}  // namespace

int32_t quote_me(char* buffer, int32_t length, int32_t kind, int32_t count, int32_t capacity) {
  if (!buffer || length < 0 || count < 0 || count > length || capacity < 0) return -1;
  if (kind != quote_kind::macro && kind != quote_kind::single && kind != quote_kind::name_literal) return -1;
  if (count == 0) count = length;
  std::string_view part(buffer, static_cast<size_t>(count));
  std::string quoted =
      kind == quote_kind::macro ? quote_macro(part) : quote_single(part, kind == quote_kind::name_literal);
  size_t rest = static_cast<size_t>(length - count);
  if (quoted.size() + rest > static_cast<size_t>(capacity)) return -1;
  // The tail moves first, because the longer quoted text would overwrite it; source and target may
  // overlap, hence memmove.
  std::memmove(buffer + quoted.size(), buffer + count, rest);
  std::memcpy(buffer, quoted.data(), quoted.size());
  return size32(quoted.size());
}
