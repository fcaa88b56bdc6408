// Template names as item paths, the item record of a template store's levels,
// and the check value of shipped templates.
#include <cstring>

#include "host/core/big_endian.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/string_manager.h"
#include "yol/stores/template_lookup.h"

namespace {
constexpr uint32_t kPolynomial = 0x04C11DB7u;

uint32_t crc_without_table(uint32_t crc, const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Each byte enters at the top of the register, so bit 31 decides whether a shift also applies
    // the polynomial.
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
  }
  return crc;
}

Status bad_name(std::string_view name) {
  wrmksub({std::string(name)});
  return lib_st::bad_name;
}
}  // namespace

void encode_item_record(uint32_t check_value, int32_t kind, uint8_t out[kItemRecordSize]) {
  std::memset(out, 0, kItemRecordSize);
  be::store32(out, check_value);
  be::store64(out + 8, kind == itemkind::folder ? 0 : 2);
  be::store32(out + 16, static_cast<uint32_t>(kind));
}

int32_t item_record_kind(const uint8_t* record, int32_t length, int32_t host_kind) {
  if (!record || length <= 4) return host_kind;
  // Lengths 5 to 19 end before the kind field at 16 to 19 is complete, so the answer is 0, which
  // is neither kind.
  if (length < 20) return 0;
  return static_cast<int32_t>(be::load32(record + 16));
}

bool item_record_check_value(const uint8_t* record, int32_t length, uint32_t* value) {
  // On false, the caller's value is left as it was.
  if (!record || length < 4) return false;
  *value = be::load32(record);
  return true;
}

uint32_t template_check_value(const uint32_t* table, std::string_view name) {
  // Only one dot goes, so ".a.b" and "a.b" give the same value.
  if (!name.empty() && name.front() == '.') name.remove_prefix(1);
  std::string text(name);
  wztxxlt(0, text.data(), text.data(), size32(text.size()));
  text += kCheckSuffix;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  if (!table) return crc_without_table(0xFFFFFFFFu, bytes, text.size());
  return string_crc(table, 0xFFFFFFFFu, bytes, size32(text.size()));
}

Status template_item_path(std::string_view name, char separator, std::string* path) {
  std::string_view levels = name;
  if (!levels.empty() && levels.front() == separator) levels.remove_prefix(1);
  // The loop below only sees a separator that follows another, so a trailing one, as in "a.", must
  // be caught here.
  if (levels.empty() || levels.back() == separator) return bad_name(name);
  path->assign(levels);
  // Starting as a separator makes the loop refuse a second leading one, as in "..a".
  char previous = separator;
  for (char& c : *path) {
    if (c == '\0' || (c == '\\' && separator != '\\') || (c == separator && previous == separator))
      return bad_name(name);
    // Taken before the rewrite: otherwise "a..b" would leave "\" here and its empty level would
    // pass.
    previous = c;
    if (c == separator) c = '\\';
  }
  return 0;
}
