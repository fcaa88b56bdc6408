// make_skey: the row and column keys of a matrix slice, as string handles.
// Keys come, by the first source given, from a prefix before the matrix's
// default keys, from handles given as they are, or from 34-byte entries, a
// name format, counted-text descriptors or a block of fixed-width texts.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/data/matrix_object.h"
#include "yol/include/string_services.h"

namespace {
constexpr int32_t kPrefixRoom = 30;
constexpr int32_t kPrefixedRoom = 40;
constexpr int32_t kFormattedRoom = 256;

Object* strings_of(Object* matrix) { return matrix_of(matrix)->strings; }

int32_t stripped(const char* text, int32_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length;
}

// One key from its text: blanks stripped, cut to 32767 (*cut set).
StringHandle key_from(Object* strings, const char* text, int32_t length, bool* cut) {
  length = stripped(text, length);
  if (length > kMaxKeyLength) length = kMaxKeyLength, *cut = true;
  return yolstxt(strings, length > 0 ? text : "", std::max(length, 0));
}

// The key at a position from the first positional source; *has is false when
// the spec has none of them.
Status positional_key(Object* matrix, const SliceKeySpec* k, int32_t position, int32_t total, StringHandle* out,
                      bool* cut) {
  Object* strings = strings_of(matrix);
  if (k->entries) {
    int16_t n = 0;
    const uint8_t* entry = k->entries + int64_t{position} * kKeyEntrySize;
    std::memcpy(&n, entry, 2);
    // An entry holds at most 32 characters: a longer length reads past it.
    if (n < 0 || n > kKeyEntryRoom) return st::bad_item;
    *out = key_from(strings, reinterpret_cast<const char*>(entry + 2), n, cut);
    return 0;
  }
  if (k->name_format) {
    char text[kFormattedRoom];
    // one_integer_format() checked the text when the spec was read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(text, sizeof text, k->name_format, total + position + 1);
#pragma GCC diagnostic pop
    *out = key_from(strings, text, std::clamp(n, 0, kFormattedRoom - 1), cut);
    return 0;
  }
  if (k->descriptors) {
    const uint8_t* d = k->descriptors + int64_t{position} * kKeyDescriptorSize;
    int16_t n = 0;
    const char* text = nullptr;
    std::memcpy(&n, d + 2, 2);
    std::memcpy(&text, d + 8, sizeof text);
    *out = text && n > 0 ? key_from(strings, text, n, cut) : yolstxt(strings, "", 0);
    return 0;
  }
  const auto* block = static_cast<const char*>(k->value);
  *out = key_from(strings, block + int64_t{position} * k->stride, k->element_width, cut);
  return 0;
}

bool has_positional(const SliceKeySpec* k) {
  return k->entries || k->name_format || k->descriptors || (k->value && k->element_width > 0);
}

// Prefix + the default key of the position, blanks stripped.
StringHandle prefixed_key(Object* matrix, const SliceKeySpec* k, StringHandle base) {
  char text[kPrefixedRoom];
  const int32_t p = std::min(k->prefix_length, kPrefixRoom);
  std::memcpy(text, k->prefix, static_cast<size_t>(p));
  std::string rest = base ? yolgstr_copy(strings_of(matrix), base) : std::string();
  const int32_t r = std::min(size32(rest.size()), kPrefixedRoom - p);
  std::memcpy(text + p, rest.data(), static_cast<size_t>(r));
  bool cut = false;
  return key_from(strings_of(matrix), text, p + r, &cut);
}
}  // namespace

bool one_integer_format(const char* text) {
  int conversions = 0;
  for (const char* c = text; *c; ++c) {
    if (*c != '%') continue;
    if (c[1] == '%') {
      ++c;
      continue;
    }
    ++c;
    while (*c && std::strchr("-+ 0", *c)) ++c;
    for (int digits = 0; *c >= '0' && *c <= '9'; ++c)
      if (++digits > 3) return false;
    if (*c != 'd' && *c != 'i') return false;
    ++conversions;
  }
  return conversions <= 1;
}

Status make_skey(Object* matrix, int32_t count, SliceKeySpec* k, bool row_keys, const StringHandle* defaults,
                 int32_t column_total) {
  Pool* pool = matrix->pool;
  const bool handles = k->value_type == keytype::handles || k->value_type == keytype::handles_alias;
  if (k->element_width <= 0 && k->value && !handles) k->element_width = 8;
  if (k->stride <= 0) k->stride = handles ? 8 : k->element_width;
  if (k->given_count < 0) k->given_count = count;
  if (k->name_format && !one_integer_format(k->name_format)) return st::bad_item;
  k->longest = 0;
  if (count <= 0) return 0;
  if (k->prefix && defaults) {
    auto* out = static_cast<StringHandle*>(pool_alloc(pool, int64_t{count} * 8));
    if (!out) return st::out_of_memory;
    for (int32_t i = 0; i < count; ++i) {
      out[i] = prefixed_key(matrix, k, defaults[i]);
      k->longest = std::max(k->longest, yolslen(out[i]));
    }
    k->result = out;
    return 0;
  }
  if (handles) {
    k->result = static_cast<StringHandle*>(const_cast<void*>(k->value));
    for (int32_t i = 0; k->result && i < count; ++i)
      if (k->result[i]) k->longest = std::max(k->longest, yolslen(k->result[i]));
    return 0;
  }
  if (!has_positional(k)) {
    // Row keys are absent; column keys are empty, so names fall back to "Col%d".
    k->result = nullptr;
    return 0;
  }
  auto* out = static_cast<StringHandle*>(pool_alloc(pool, int64_t{count} * 8));
  if (!out) return st::out_of_memory;
  bool cut = false;
  const bool counted = !k->name_format || k->entries;
  for (int32_t i = 0; i < count; ++i) {
    if (counted && i >= k->given_count) {
      out[i] = nullptr;
      k->longest = std::max(k->longest, 1);
      continue;
    }
    if (Status s = positional_key(matrix, k, i, column_total, &out[i], &cut); failed(s)) {
      pool_free(pool, out);
      return s;
    }
    k->longest = std::max(k->longest, out[i] ? yolslen(out[i]) : 0);
  }
  (void)row_keys;
  k->result = out;
  return cut ? matrixstatus::text_cut : 0;
}
