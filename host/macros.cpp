/*
 * Keeps a table of named text values for the process and replaces &name references in program text
 * with them. Names are checked and put in upper case both when stored and when looked up, so they
 * match without regard to case. The xjsym functions reach the same table for callers that pass
 * pointers with lengths, and answer with status codes. For substitution the text is first split
 * into regions: code and double-quoted regions are substituted, the others are copied as they
 * stand.
 */
#include "host/letter_case.h"
#include "host/macros.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/tokens.h"

namespace {
std::map<std::string, std::string, std::less<>>& symbols() {
  static std::map<std::string, std::string, std::less<>> table;
  return table;
}

bool name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

// A null pointer or a length of zero or less gives an empty view, which is refused as a name and
// kept as an empty text when it is a value.
std::string_view counted(const char* text, int32_t length) {
  return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

// Substitutes the references in one piece of text that may hold them.
void substitute_piece(std::string_view text, size_t base, std::string& out, std::vector<MacroReference>* unresolved) {
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '&' || i + 1 >= text.size() || !name_start(text[i + 1])) {
      out.push_back(text[i++]);
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && name_char(text[end])) ++end;
    std::string_view name = text.substr(i + 1, end - i - 1);
    // One dot ends the reference and is dropped: with LIB set to work, &lib..x gives work.x.
    if (end < text.size() && text[end] == '.') ++end;
    std::string value;
    if (macro_get(name, &value)) {
      out += value;
    } else {
      // The reference stays in the output with its dot; base + i is its offset in the whole text,
      // not in this piece.
      out.append(text.substr(i, end - i));
      if (unresolved) unresolved->push_back({upper_case(name), base + i});
    }
    // Scanning goes on behind the reference, so an & inside the value is not substituted again.
    i = end;
  }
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
  symbols()[upper_case(name)] = std::string(value);
  return 0;
}

bool macro_get(std::string_view name, std::string* value) {
  if (!macro_name_valid(name)) return false;
  auto it = symbols().find(upper_case(name));
  if (it == symbols().end()) return false;
  if (value) *value = it->second;
  return true;
}

void host_macros_reset() { symbols().clear(); }

std::string macro_substitute(std::string_view text, std::vector<MacroReference>* unresolved) {
  std::string out;
  out.reserve(text.size());
  for (const TextRegion& region : text_regions(text)) {
    std::string_view piece = text.substr(region.offset, region.length);
    if (region.kind == RegionKind::code || region.kind == RegionKind::double_quoted)
      substitute_piece(piece, region.offset, out, unresolved);
    else
      out.append(piece);
  }
  return out;
}

Status xjsympc(TokenAnchor*, const char* name, int32_t name_length, const char* value, int32_t value_length,
               int32_t) {
  return macro_put(counted(name, name_length), counted(value, value_length));
}

Status xjsymgc(TokenAnchor*, const char* name, int32_t name_length, char** value, int32_t* value_length, int32_t) {
  if (value) *value = nullptr;
  if (value_length) *value_length = 0;
  std::string found;
  if (!macro_get(counted(name, name_length), &found)) return macro::not_found;
  if (value) {
    // The copy belongs to the caller, who gives it back through xjsymfr; the extra byte holds the
    // terminator.
    char* copy = static_cast<char*>(std::malloc(found.size() + 1));
    if (!copy) return st::out_of_memory;
    std::memcpy(copy, found.data(), found.size());
    copy[found.size()] = 0;
    *value = copy;
  }
  if (value_length) *value_length = static_cast<int32_t>(found.size());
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
  // from_chars takes no leading plus sign, so it is skipped: " +12 " gives 12, while "12x" fails
  // because the parse must reach the end.
  if (*begin == '+') ++begin;
  double number = 0;
  auto result = std::from_chars(begin, end, number);
  if (result.ec != std::errc() || result.ptr != end) return macro::not_a_number;
  if (value) *value = number;
  return 0;
}
