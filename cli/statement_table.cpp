/*
 * Keeps handlers in two maps and finds them by exact word, or, for numbered statements, by the
 * word without its last digits. Adding turns the key to upper case but finding does not, so
 * callers must look up in upper case.
 */
#include "cli/statement_table.h"
#include "host/core/letter_case.h"

#include <limits>

namespace {
// The number at the end of a word, and where it starts; none when the word
// does not end in digits or is only digits.
std::optional<int32_t> trailing_number(std::string_view word, size_t* start) {
  size_t i = word.size();
  while (i > 0 && word[i - 1] >= '0' && word[i - 1] <= '9') --i;
  if (i == word.size() || i == 0) return std::nullopt;
  *start = i;
  int64_t n = 0;
  for (size_t k = i; k < word.size(); ++k) {
    n = n * 10 + (word[k] - '0');
    // Checked after each digit, so n cannot overflow: 99999999999 gives 2147483647.
    if (n > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(n);
}
}  // namespace

void StatementTable::add(std::string_view word, StatementHandler handler, bool numbered) {
  // Adding a word again replaces its handler.
  statements_[upper_case(word)] = Entry{std::move(handler), numbered};
}

void StatementTable::add_procedure(std::string_view name, ProcedureHandler handler) {
  procedures_[upper_case(name)] = std::move(handler);
}

StatementTable::Found StatementTable::find(std::string_view word) const {
  // The whole word is tried first, so an entry whose own name ends in digits wins over a numbered
  // one.
  if (auto it = statements_.find(word); it != statements_.end()) return {&it->second.handler, std::nullopt};
  size_t start = 0;
  std::optional<int32_t> number = trailing_number(word, &start);
  if (!number) return {};
  auto it = statements_.find(word.substr(0, start));
  if (it == statements_.end() || !it->second.numbered) return {};
  return {&it->second.handler, number};
}

const ProcedureHandler* StatementTable::find_procedure(std::string_view name) const {
  auto it = procedures_.find(name);
  return it == procedures_.end() ? nullptr : &it->second;
}
