// Recognising colour names: table searches, the basic, display-manager,
// colour-naming-system and VORPELD names, and their colours.
#include <cmath>
#include <cstring>

#include "host/graphics/graphics.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/colours/colour_tables.h"
#include "yol/colours/colours.h"

using namespace colour_tables;

namespace {
// A digit's value is its position here. Lower-case letters are not in the list, so text must be
// upper-cased before gdcvhex reads it.
constexpr const char* kHexDigits = "0123456789ABCDEF";

void skip_blanks(const char** cursor, int32_t* remaining) {
  while (*remaining > 0 && **cursor == ' ') {
    ++*cursor;
    --*remaining;
  }
}

void set_rgb_bytes(ColourRecord* record, const uint8_t rgb[3]) {
  set_colour(record, colour_space::rgb, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
}

// A table word of the colour-naming system at the cursor: its code, or 0 (the
// cursor then only passes the blanks).
template <size_t Count, size_t Width>
int32_t cns_word(const char** cursor, int32_t* remaining, const char (&table)[Count][Width]) {
  auto count = static_cast<int32_t>(Count);
  int32_t i = ggclkup(cursor, remaining, &table[0][0], static_cast<int32_t>(Width), count);
  // ggclkup answers count + 1 when nothing matches; here that becomes 0, which means no word in
  // the packed code.
  return i > count ? 0 : i;
}

int32_t field(int32_t code, int shift) { return (code >> shift) & 0xF; }

// A value of a table indexed by word code; a code past the table counts as no word.
template <size_t N>
double by_code(const double (&values)[N], int32_t code) {
  // A negative code turns into a huge size_t and so takes values[0] as well.
  return static_cast<size_t>(code) < N ? values[code] : values[0];
}

// The hue of a colour-naming-system code: the hue word, mixed with a second
// hue word or pulled a quarter of the way towards the -ish word's hue.
double cns_hue(int32_t code) {
  int32_t ish = field(code, 8), first = field(code, 12), second = field(code, 16);
  double h = by_code(hue_values, first);
  if (second != 0 && first != 0) {
    // Blue lies at 0 and green at 240, so blue counts as 360 here: BLUE GREEN gives (360 + 240) /
    // 2 = 300, where 0 would give 120, the hue of red.
    if (first == kHueBlue && second == kHueGreen) h += 360;
    return 0.5 * h + 0.5 * by_code(hue_values, second);
  }
  if (ish != 0) {
    if (ish == kHuishGreenish && first == kHueBlue) h += 360;
    // The -ish words stand in the same order as the hue names, so hue_values serves both. GREENISH
    // BLUE gives 360 - 0.25 × 120 = 330.
    double o = by_code(hue_values, ish);
    if (ish == kHuishBluish && first == kHueGreen) o += 360;
    h -= 0.25 * (h - o);
    if (h < 0) h += 360;
  }
  return h;
}
}  // namespace

// The first entry that begins the text wins, so a longer word must stand before its own beginning,
// as GRAYISH does before GRAY. A match moves the cursor past the word; a failure passes the blanks
// only.
int32_t ggclkup(const char** cursor, int32_t* remaining, const char* table, int32_t width, int32_t count) {
  skip_blanks(cursor, remaining);
  for (int32_t i = 0; i < count; ++i) {
    const char* entry = table + static_cast<ptrdiff_t>(i) * width;
    int32_t letters = 0;
    while (letters < width && entry[letters] != 0) ++letters;
    // The length test comes before memcmp so that the comparison never reads past the remaining
    // text.
    if (letters == 0 || letters > *remaining || std::memcmp(entry, *cursor, static_cast<size_t>(letters)) != 0)
      continue;
    *cursor += letters;
    *remaining -= letters;
    return i + 1;
  }
  return count + 1;
}

// Binary search, so the rows must be in wzstcom's order. A miss gives -(insertion index) - 1: a
// key that belongs at index 3 gives -4, and an empty table gives -1. A negative width means
// zero-terminated entries, bounded by the stride.
int32_t zlkupc2(const char* key, int32_t length, const void* table, int32_t count, int32_t width, int32_t stride) {
  const auto* base = static_cast<const char*>(table);
  int32_t low = 0, high = count - 1, middle = 0, last = 0;
  while (low <= high) {
    middle = (low + high) / 2;
    const char* entry = base + static_cast<ptrdiff_t>(middle) * stride;
    int32_t entry_length = width >= 0 ? width : static_cast<int32_t>(strnlen(entry, static_cast<size_t>(stride)));
    last = wzstcom(key, length, entry, entry_length);
    if (last == 0) return middle;
    if (last < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return -(middle + (last > 0 ? 1 : 0)) - 1;
}

int64_t gdcvhex(const char* text, int32_t count) {
  int64_t value = 0;
  for (int32_t i = 0; i < count; ++i) {
    // strchr also finds the terminating zero, so a zero character is ruled out first; otherwise it
    // would count as 16.
    const char* at = text[i] != 0 ? std::strchr(kHexDigits, text[i]) : nullptr;
    if (!at) return -1;
    value = value * 16 + (at - kHexDigits);
  }
  return value;
}

int32_t is_BASIC_clr(const char* name, int32_t length, int32_t* index) {
  // Only the first seven characters take part, so CHARCOAL finds the row CHARCOA.
  int32_t i = zlkupc2(name, yol_min(length, 7), spcols.data(), kBasicCount, 7, sizeof(BasicColour));
  if (i < 0) return 0;
  *index = i;
  return 1;
}

void BASIC_id2clr(int32_t index, ColourRecord* record) {
  set_rgb_bytes(record, spcols[static_cast<size_t>(index)].rgb);
}

int32_t is_DM_clr(const char* name, int32_t length, int32_t* index) {
  int32_t i = zlkupc2(name, length, DMclrs.data(), kDmCount, 8, sizeof(DmColour));
  if (i < 0) return 0;
  *index = i;
  return 1;
}

void DM_id2clr(int32_t index, ColourRecord* record) {
  const DmColour& dm = DMclrs[static_cast<size_t>(index)];
  uint16_t rgb16[3] = {0, 0, 0};
  // A device that answers decides the colour with 16-bit components; otherwise the row's basic
  // colour is used, WHITE for SYSBACK.
  if (!failed(wuggdmc(host_current_context(), dm.device, rgb16))) {
    set_colour(record, colour_space::rgb, rgb16[0] / 65535.0, rgb16[1] / 65535.0, rgb16[2] / 65535.0);
    return;
  }
  BASIC_id2clr(dm.basic, record);
}

int32_t is_VORPELD_clr(const char* name, int32_t length, int32_t* position) {
  const char* cursor = name;
  int32_t remaining = length;
  // The prefix may be missing and then counts as 0; up to three hue words follow.
  int32_t p = ggclkup(&cursor, &remaining, &prefix[0][0], 4, kPrefixCount);
  if (p > kPrefixCount) p = 0;
  int32_t h[3] = {0, 0, 0};
  for (int32_t n = 0; n < 3; ++n) {
    const char* before = cursor;
    int32_t left = remaining;
    int32_t code = ggclkup(&cursor, &remaining, &hue[0][0], 4, kHueCount);
    if (code > kHueCount) {
      cursor = before;  // the blanks before a word that is not there stay
      remaining = left;
      break;
    }
    h[n] = code;
  }
  // The last word must end at a blank or at the end of the name: RED reads R, stops at E and is
  // refused.
  if (remaining > 0 && *cursor != ' ') return 0;
  // Each code fits four bits. VIR has prefix 13 and hue 9, so its bytes are 13 × 16 + 9 = 217 and
  // 0.
  const char code[2] = {static_cast<char>(p * 16 + h[0]), static_cast<char>(h[1] * 16 + h[2])};
  int32_t i = zlkupc2(code, 2, colcode.data(), kColcodeCount, 2, sizeof(ColcodeRow));
  if (i < 0 || !colcode_known[static_cast<size_t>(i)]) return 0;
  *position = i * static_cast<int32_t>(sizeof(ColcodeRow)) + 2;
  return 1;
}

// The position is a byte offset into the whole table, not a row index: row 5 gives 5 × 5 + 2 = 27,
// its red byte.
void VORPELD_id2clr(int32_t position, ColourRecord* record) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(colcode.data());
  set_rgb_bytes(record, bytes + position);
}

int32_t is_CNS_clr(char* name, int32_t length, int32_t* code) {
  for (int32_t i = 0; i < length; ++i)
    if (name[i] == '-' || name[i] == '_') name[i] = ' ';
  const char* cursor = name;
  int32_t remaining = length;
  int32_t lite = cns_word(&cursor, &remaining, lite_names);
  // Two spellings can share a code: VERY DARK and VERYDARK both give 2.
  if (lite != 0) lite = lite_codes[lite - 1];
  int32_t sat = cns_word(&cursor, &remaining, sat_names);
  int32_t ish = cns_word(&cursor, &remaining, huish_names);
  int32_t first = cns_word(&cursor, &remaining, hue_names);
  int32_t second = 0;
  if (ish == 0) second = cns_word(&cursor, &remaining, hue_names);
  // Four bits for each word: DARK BLUE GREEN packs to 0x71003, with 3 for DARK, 1 for BLUE and 7
  // for GREEN. field takes it apart by the same shifts.
  int32_t packed = lite | sat << 4 | ish << 8 | first << 12 | second << 16;
  // Without a hue or -ish word, only BLACK, WHITE or GRAY makes a colour; DARK alone does not.
  if (ish == 0 && first == 0 && second == 0 && lite != kLiteBlack && lite != kLiteWhite && sat != kSatGray)
    packed = 0;
  *code = packed;
  return packed != 0 ? 1 : 0;
}

void CNS_id2clr(int32_t code, ColourRecord* record) {
  // A missing word reads slot 0 of its table: full saturation, and 0.5 for lightness.
  double saturation = by_code(sat_values, field(code, 4));
  double lightness = by_code(lite_values, field(code, 0));
  if (saturation == 0) {
    record->type = colour_space::gray;
    record->c[0] = lightness;
    return;
  }
  record->type = colour_space::hls;
  record->c[0] = std::fmod(std::trunc(cns_hue(code)), 360.0);
  record->c[1] = lightness;
  record->c[2] = saturation;
  // The record leaves here as RGB, or as gray from the branch above, never as HLS.
  hls2rgb(record);
}
