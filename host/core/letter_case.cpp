/*
 * Maps bytes through translation tables reached from the host's anchor, so letter case follows the
 * installed tables and not the C locale. Each casing function picks a fixed table number, and
 * table_of turns that number into an entry of the anchor's list.
 */
#include "host/core/letter_case.h"

#include "host/core/anchor.h"

namespace {
constexpr int32_t kUpperTable = 2;
constexpr int32_t kLowerTable = 1;
// Numbered table n is entry n + 2 of the anchor's list.
constexpr int32_t kFirstNumbered = 2;
constexpr int32_t kLastTable = 4;

const uint8_t* table_of(int32_t table) {
  const uint8_t* const* list = host_anchor()->translation;
  // Table 2 is list[4]. The range is tested before the list is indexed.
  return table >= 0 && table <= kLastTable && list ? list[table + kFirstNumbered] : nullptr;
}

std::string translated(int32_t table, std::string_view text) {
  std::string out(text);
  const uint8_t* map = table_of(table);
  // The unsigned cast keeps bytes from 0x80 up from becoming negative indexes.
  for (char& c : out) c = static_cast<char>(map[static_cast<uint8_t>(c)]);
  return out;
}
}  // namespace

Status host_translate(int32_t table, const void* source, void* destination, int32_t count) {
  const uint8_t* map = table_of(table);
  // Tested before the count, so a bad table number fails even when there is nothing to translate.
  if (!map) return st::bad_table;
  if (!source || !destination || count <= 0) return 0;
  const auto* from = static_cast<const uint8_t*>(source);
  auto* to = static_cast<uint8_t*>(destination);
  for (int32_t i = 0; i < count; ++i) to[i] = map[from[i]];
  return 0;
}

char upper_char(char c) { return static_cast<char>(table_of(kUpperTable)[static_cast<uint8_t>(c)]); }
char lower_char(char c) { return static_cast<char>(table_of(kLowerTable)[static_cast<uint8_t>(c)]); }
std::string upper_case(std::string_view text) { return translated(kUpperTable, text); }
std::string lower_case(std::string_view text) { return translated(kLowerTable, text); }
