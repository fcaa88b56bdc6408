/*
 * Holds the table of built-in formats and translates between written formats, names and handles.
 * zspltfm splits a text such as "COMMA12.2" into name, width and decimals; xfrname looks a name up
 * and answers its limits and handle; host_format and xfrshow lead from a handle back to the row or
 * its name. A handle is computed from the row's place, so the order of the rows is part of what
 * callers rely on. Letter tests and upper-casing read the tables of host_anchor().
 */
#include "host/formats/format_names.h"

#include <array>
#include <cstring>
#include <iterator>

#include "host/core/anchor.h"

namespace {
// Names must be in upper case, since lookups upper-case the wanted name and compare bytes. xfrname
// copies the limits into int16_t slots, so 32767 is the largest width that fits.
constexpr HostFormat kFormats[] = {
    {"F", fmtkind::numeric, 1, 12, 32, 0, 31, FormatStyle::fixed},
    {"BEST", fmtkind::numeric, 1, 12, 32, 0, 0, FormatStyle::best},
    {"E", fmtkind::numeric, 7, 12, 32, -1, 24, FormatStyle::exponent},
    {"COMMA", fmtkind::numeric, 1, 6, 32, 0, 31, FormatStyle::comma},
    {"DOLLAR", fmtkind::numeric, 2, 6, 32, 0, 31, FormatStyle::dollar},
    {"PERCENT", fmtkind::numeric, 4, 6, 32, 0, 29, FormatStyle::percent},
    {"Z", fmtkind::numeric, 1, 1, 32, 0, 31, FormatStyle::zeros},
    {"HEX", fmtkind::numeric, 1, 8, 16, 0, 0, FormatStyle::hex},
    {"PVALUE", fmtkind::numeric, 3, 6, 32, 4, 30, FormatStyle::pvalue},
    {"DATETIME", fmtkind::numeric, 7, 16, 40, 0, 0, FormatStyle::datetime},
    {"MDYAMPM", fmtkind::numeric, 8, 19, 40, 0, 0, FormatStyle::mdyampm},
    {"SIZEKMG", fmtkind::numeric, 2, 9, 32, 0, 9, FormatStyle::sizekmg},
    {"$", fmtkind::character, 1, 8, 32767, 0, 0, FormatStyle::chars},
    {"$CHAR", fmtkind::character, 1, 8, 32767, 0, 0, FormatStyle::chars},
    {"$UPCASE", fmtkind::character, 1, 8, 32767, 0, 0, FormatStyle::upcase},
    {"$HEX", fmtkind::character, 1, 4, 32767, 0, 0, FormatStyle::char_hex},
    // Appended: a format's handle is its place, and stored handles must keep naming it.
    {"DATE", fmtkind::numeric, 5, 7, 9, 0, 0, FormatStyle::date},
    {"TIME", fmtkind::numeric, 2, 8, 20, 0, 0, FormatStyle::time},
    {"ROMAN", fmtkind::numeric, 2, 6, 32, 0, 0, FormatStyle::roman},
    {"WORDS", fmtkind::numeric, 5, 10, 32767, 0, 0, FormatStyle::words},
};
constexpr int64_t kFormatCount = static_cast<int64_t>(std::size(kFormats));
// Five digits give at most 99999, so the sum in read_number cannot overflow.
constexpr int32_t kMaxDigits = 5;

// Place 0 gives 100 and place 2 gives 300. host_format undoes this with a division, so 300 to 399
// all lead to place 2.
int64_t handle_of(int64_t place) { return (place + 1) * 100; }

bool is_letter(unsigned char c) {
  return (host_anchor()->char_class[c] & (charclass::upper | charclass::lower)) != 0;
}
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_name_char(unsigned char c) { return is_letter(c) || is_digit(c) || c == '_'; }

// Reads at most kMaxDigits digits at text[*i]; -1 when there are none; false
// when there are more.
bool read_number(const char* text, int32_t length, int32_t* i, int32_t* out) {
  *out = -1;
  int32_t digits = 0, value = 0;
  for (; *i < length && is_digit(static_cast<unsigned char>(text[*i])); ++*i) {
    // A sixth digit fails the whole read, and out keeps its -1.
    if (++digits > kMaxDigits) return false;
    value = value * 10 + (text[*i] - '0');
  }
  if (digits > 0) *out = value;
  return true;
}

// Upper-cased name without trailing blanks, in a 32-byte field; false when longer.
bool normalise(const char* name, int32_t length, char (&field)[kFormatNameLength], int32_t* used) {
  while (length > 0 && name[length - 1] == ' ') --length;
  if (length > kFormatNameLength) return false;
  // Only the first used bytes are set and no null is added, so the field must be compared by
  // length.
  for (int32_t i = 0; i < length; ++i) field[i] = static_cast<char>(host_anchor()->upper[static_cast<uint8_t>(name[i])]);
  *used = length;
  return true;
}
}  // namespace

const HostFormat* host_format(int64_t handle) {
  // This also refuses the -1 that xfrname leaves when nothing is found; without it, handles 0 to
  // 99 would index the row before the table.
  if (handle < 100) return nullptr;
  const int64_t place = handle / 100 - 1;  // kind 0: the built-in formats
  return place < kFormatCount ? &kFormats[place] : nullptr;
}

Status zspltfm(const char* text, int32_t length, char* name, int32_t* width, int32_t* decimals) {
  // The outputs are reset before any check, so a refused text leaves -1 and blanks. The name
  // buffer must have room for kFormatNameLength characters.
  if (width) *width = -1;
  if (decimals) *decimals = -1;
  if (name) std::memset(name, ' ', kFormatNameLength);
  if (!text || length < 0) return fmtst::bad_spec;
  while (length > 0 && text[length - 1] == ' ') --length;
  int32_t i = 0;
  if (i < length && text[i] == '$') ++i;
  int32_t end = i;  // end of the name and its width digits
  // A name starts with a letter or underscore. In "8.2" the name stays empty and the 8 is read as
  // the width.
  if (end < length && (is_letter(static_cast<unsigned char>(text[end])) || text[end] == '_'))
    while (end < length && is_name_char(static_cast<unsigned char>(text[end]))) ++end;
  // Digits that end the word belong to the width, those inside it to the name: "COMMA12.2" has end
  // 7 and name_end 5, giving width 12, while "A1B2." keeps "A1B" and width 2.
  int32_t name_end = end;
  while (name_end > i && is_digit(static_cast<unsigned char>(text[name_end - 1]))) --name_end;
  // The width: the digits that end the name, or that stand in its place.
  int32_t w = -1, d = -1, k = name_end;
  if (!read_number(text, length, &k, &w) || k < end) return fmtst::bad_spec;
  // The point is required even without decimals: "F8." gives width 8 and decimals -1, but "F8" is
  // refused.
  if (k >= length || text[k] != '.') return fmtst::bad_spec;
  ++k;
  if (!read_number(text, length, &k, &d) || k != length) return fmtst::bad_spec;
  if (name_end > kFormatNameLength) return fmtst::bad_spec;
  // The name is copied in the case it was written, with its "$"; xfrname does the upper-casing.
  if (name) std::memcpy(name, text, static_cast<size_t>(name_end));
  if (width) *width = w;
  if (decimals) *decimals = d;
  return 0;
}

Status xfrname(TaskContext*, const char* name, int32_t length, int32_t kind, int16_t* info, int64_t* handle) {
  if (handle) *handle = -1;
  if (info) std::memset(info, 0, sizeof(int16_t) * fmtinfo::kCount);
  if (kind != kFormatLookup || !name || length < 0) return fmtst::not_found;
  char field[kFormatNameLength];
  int32_t used = 0;
  if (!normalise(name, length, field, &used)) return fmtst::not_found;
  // An empty or blank name means F, so the empty name split from "8.2" can be looked up as it is.
  // A lone "$" is not empty and finds its own row.
  const char* wanted = used == 0 ? "F" : nullptr;
  for (int64_t place = 0; place < kFormatCount; ++place) {
    const HostFormat& f = kFormats[place];
    const bool same = wanted ? std::strcmp(f.name, wanted) == 0
                             : std::strlen(f.name) == static_cast<size_t>(used) &&
                                   std::memcmp(f.name, field, static_cast<size_t>(used)) == 0;
    if (!same) continue;
    if (info) {
      info[fmtinfo::kKind] = f.kind;
      info[fmtinfo::kMinWidth] = f.min_width;
      info[fmtinfo::kDefaultWidth] = f.default_width;
      info[fmtinfo::kMaxWidth] = f.max_width;
      info[fmtinfo::kMaxDecimals] = f.max_decimals;
      info[fmtinfo::kDefaultDecimals] = f.default_decimals;
    }
    if (handle) *handle = handle_of(place);
    return 0;
  }
  return fmtst::not_found;
}

const char* xfrshow(TaskContext*, int64_t handle) {
  // The padded names are built once, at the first call, and live to the end of the run, so the
  // returned pointers stay valid. They carry no terminating null: readers must take
  // kFormatNameLength characters.
  static const auto names = [] {
    std::array<std::array<char, kFormatNameLength>, std::size(kFormats)> all{};
    for (size_t k = 0; k < all.size(); ++k) {
      all[k].fill(' ');
      std::memcpy(all[k].data(), kFormats[k].name, std::strlen(kFormats[k].name));
    }
    return all;
  }();
  const HostFormat* f = host_format(handle);
  return f ? names[static_cast<size_t>(f - kFormats)].data() : nullptr;
}
