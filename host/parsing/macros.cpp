/*
 * Keeps one process-wide map from upper-cased names to values and splices those values into
 * statement text. macro_put() adds and changes entries, testing a running byte count against a
 * settable limit before it touches the map. macro_expand() cuts a text into regions, has the code
 * and double-quoted ones substituted, copies the others and stops at the first bound that is
 * passed. The remaining entry points turn pointers and lengths into views and call the same put
 * and get functions. The map and its byte count are plain shared state, so calls must not overlap.
 */
#include "host/parsing/macros.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/parsing/tokens.h"

namespace {
std::map<std::string, std::string, std::less<>>& symbols() {
  static std::map<std::string, std::string, std::less<>> table;
  return table;
}
// The sum of cost_of() over the entries in the map. Code that changes the map must change this
// too, or the limit test in macro_put() goes wrong.
size_t g_table_bytes = 0;
size_t g_table_limit = macro::kDefaultTableSize;

// A symbol AB with the value xyz costs 2 + 3 + 64 = 69 bytes.
size_t cost_of(std::string_view name, std::string_view value) { return name.size() + value.size() + macro::kSymbolCost; }

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

// A null pointer or a length of zero or less gives an empty view. As a name that is refused; as a
// value it sets the symbol to empty text.
std::string_view counted(const char* text, int32_t length) {
  return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

// Where an expansion stands: what it has substituted so far, and where it stopped.
struct Expansion {
  std::string& out;
  std::vector<MacroReference>* unresolved;
  size_t substituted = 0;
  size_t stopped_at = 0;
  Status status = 0;
};

// Adds a symbol's value unless it would pass a bound.
bool add_value(Expansion& e, const std::string& value, size_t offset) {
  // Counted before the tests, so the value that passes the bound is itself refused and nothing of
  // it reaches the output. If both bounds are passed, expansion_too_large is the one reported.
  e.substituted += value.size();
  if (e.substituted > macro::kMaxExpansion) e.status = macro::expansion_too_large;
  else if (e.out.size() + value.size() > macro::kMaxStatementLength) e.status = macro::statement_too_long;
  if (failed(e.status)) {
    e.stopped_at = offset;
    return false;
  }
  e.out += value;
  return true;
}

// Substitutes the references in one piece of text that may hold them.
bool substitute_piece(std::string_view text, size_t base, Expansion& e) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&' || i + 1 >= text.size() || !name_start(text[i + 1])) {
      e.out.push_back(text[i++]);
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && name_char(text[end])) ++end;
    std::string_view name = text.substr(i + 1, end - i - 1);
    // One period belongs to the reference. With LIB set to work, "&lib..t" loses the first period
    // and becomes "work.t".
    if (end < text.size() && text[end] == '.') ++end;
    // A name of more than 32 characters is not looked up and ends as unresolved. It is copied as
    // written, with its period.
    auto found = macro_name_valid(name) ? symbols().find(upper_case(name)) : symbols().end();
    if (found != symbols().end()) {
      if (!add_value(e, found->second, base + i)) return false;
    } else {
      e.out.append(text.substr(i, end - i));
      if (e.unresolved) e.unresolved->push_back({upper_case(name), base + i});
    }
    i = end;
  }
  return true;
}
}  // namespace

bool macro_name_valid(std::string_view name) {
  if (name.empty() || name.size() > macro::kMaxNameLength || !name_start(name[0])) return false;
  for (char c : name)
    if (!name_char(c)) return false;
  return true;
}

Status macro_put(std::string_view name, std::string_view value) {
  if (!macro_name_valid(name)) return macro::bad_name;
  if (value.size() > macro::kMaxValueLength) return macro::too_long;
  const std::string key = upper_case(name);
  auto it = symbols().find(key);
  const size_t old_cost = it == symbols().end() ? 0 : cost_of(key, it->second);
  const size_t new_cost = cost_of(key, value);
  // The limit is tested only when the entry grows, so a value can still be replaced by a shorter
  // one after the limit was set below what the table holds. Replacing a 10-byte value by a 4-byte
  // one passes in that state.
  if (new_cost > old_cost && g_table_bytes - old_cost + new_cost > g_table_limit) return macro::table_full;
  if (it == symbols().end()) symbols().emplace(key, std::string(value));
  else it->second = std::string(value);
  g_table_bytes = g_table_bytes - old_cost + new_cost;
  return 0;
}

void host_macros_set_limit(size_t bytes) { g_table_limit = bytes; }
size_t host_macros_limit() { return g_table_limit; }

bool macro_get(std::string_view name, std::string* value) {
  if (!macro_name_valid(name)) return false;
  auto it = symbols().find(upper_case(name));
  if (it == symbols().end()) return false;
  if (value) *value = it->second;
  return true;
}

void host_macros_reset() {
  symbols().clear();
  g_table_bytes = 0;
}

Status macro_expand(std::string_view text, std::string* out, std::vector<MacroReference>* unresolved,
                    size_t* stopped_at) {
  out->clear();
  if (text.size() > macro::kMaxStatementLength) {
    if (stopped_at) *stopped_at = 0;
    return macro::statement_too_long;
  }
  out->reserve(text.size());
  Expansion e{*out, unresolved};
  for (const TextRegion& region : text_regions(text)) {
    std::string_view piece = text.substr(region.offset, region.length);
    if (region.kind == RegionKind::code || region.kind == RegionKind::double_quoted) {
      // A false result means e.status and e.stopped_at are set, and the regions that follow are
      // not copied.
      if (!substitute_piece(piece, region.offset, e)) break;
    } else {
      out->append(piece);
    }
  }
  // Stays 0 when the whole text was expanded, so the status must be looked at first.
  if (stopped_at) *stopped_at = e.stopped_at;
  return e.status;
}

std::string macro_substitute(std::string_view text, std::vector<MacroReference>* unresolved) {
  std::string out;
  // Past a bound the text stays as written: the caller has no way to report it.
  if (failed(macro_expand(text, &out, unresolved, nullptr))) return std::string(text);
  return out;
}

Status xjsympc(TokenAnchor*, const char* name, int32_t name_length, const char* value, int32_t value_length,
               int32_t) {
  return macro_put(counted(name, name_length), counted(value, value_length));
}

Status xjsymgc(TokenAnchor*, const char* name, int32_t name_length, char** value, int32_t* value_length, int32_t) {
  // Cleared before the lookup, so the outputs are null and 0 on the failing returns as well.
  if (value) *value = nullptr;
  if (value_length) *value_length = 0;
  std::string found;
  if (!macro_get(counted(name, name_length), &found)) return macro::not_found;
  if (value) {
    // Allocated with malloc because xjsymfr() releases it with free. The extra byte holds the
    // terminator, which the reported length leaves out.
    char* copy = static_cast<char*>(std::malloc(found.size() + 1));
    if (!copy) return st::out_of_memory;
    std::memcpy(copy, found.data(), found.size());
    copy[found.size()] = 0;
    *value = copy;
  }
  if (value_length) *value_length = size32(found.size());
  return 0;
}

void xjsymfr(char* value) { std::free(value); }

Status xjsymgn(TokenAnchor*, const char* name, int32_t name_length, double* value, int32_t) {
  std::string found;
  if (!macro_get(counted(name, name_length), &found)) return macro::not_found;
  size_t first = found.find_first_not_of(" \t");
  size_t last = found.find_last_not_of(" \t");
  if (first == std::string::npos) return macro::not_a_number;
  const char* begin = found.data() + first;
  const char* end = found.data() + last + 1;
  // std::from_chars takes neither leading blanks nor a plus sign, so both are stepped over here.
  if (*begin == '+') ++begin;
  double number = 0;
  auto result = std::from_chars(begin, end, number);
  // The number must reach the end of the trimmed text: " 12 " is read as 12, but "12abc" is
  // refused and *value stays as it was.
  if (result.ec != std::errc() || result.ptr != end) return macro::not_a_number;
  if (value) *value = number;
  return 0;
}
