/*
 * Keeps option values as text in one map shared by the whole process, keyed by the spellings in a
 * fixed table of known options. Setting a value goes through that table first, so an unlisted name
 * fails before the map is touched. Reading by name looks only in the map, while reading by number
 * finds the name in the table and then looks it up. An option that was never set, or was cleared
 * by a reset, gives the same failure as an unknown one.
 */
#include "host/options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace {
struct Known {
  const char* name;
  int32_t number;
};
constexpr Known kKnown[] = {
    {"DEBUG", option::debug},
    {"VALIDVARNAME", 0},
    {"TEXTURELOC", 0},
    {"LINESIZE", 0},
    {"PAGESIZE", 0},
    {"CENTER", 0},
    {"NOCENTER", 0},
    {"DATE", 0},
    {"NODATE", 0},
    {"NUMBER", 0},
    {"NONUMBER", 0},
};

std::map<std::string, std::string>& values() {
  static std::map<std::string, std::string> v;
  return v;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

const Known* find_known(std::string_view name) {
  std::string n = upper(name);
  for (const auto& k : kKnown)
    if (n == k.name) return &k;
  return nullptr;
}
}  // namespace

Status host_option_set(std::string_view name, std::string_view value) {
  const Known* k = find_known(name);
  if (!k) return st::make(0x8001B009u);
  values()[k->name] = std::string(value);
  return 0;
}

void host_options_reset() { values().clear(); }

Status xoptcgt(std::string_view name, std::string* value) {
  auto it = values().find(upper(name));
  if (it == values().end()) return st::make(0x8001B009u);
  if (value) *value = it->second;
  return 0;
}

Status xyrcgef(int32_t number, char* buffer, int32_t capacity, int32_t* length) {
  if (length) *length = 0;
  for (const auto& k : kKnown) {
    // Number 0 marks entries that can be read by name only, so asking for 0 matches none of them.
    if (k.number != number || number == 0) continue;
    auto it = values().find(k.name);
    if (it == values().end()) return st::make(0x8001B009u);
    int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(it->second.size()));
    // The bytes are cut to capacity and get no terminating zero; the caller goes by length.
    if (buffer && n > 0) std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
    if (length) *length = n;
    return 0;
  }
  return st::make(0x8001B009u);
}
