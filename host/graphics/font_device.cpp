// Fonts of a graphics device on fontconfig and FreeType, and the fixed-metrics
// test font (host/graphics/font_device.h says what a device answers).
#include "host/graphics/font_device.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <memory>
#include <new>
#include <string>

#include "host/core/assert.h"
#include "host/graphics/device_entries.h"
#include "host/graphics/font_width_table.h"
#include "host/graphics/printer_device.h"

// Metrics of one character in font units.
struct GlyphMetrics {
  int64_t advance, top, bottom;
};
constexpr int32_t kCachedChars = 256;

// The metrics of the first 256 code points, each read from the face once
// under the library lock. An entry is written only under that lock and marked
// known after it is complete, so a reader that sees the mark reads it without
// the lock: measuring text whose characters are all known takes no lock.
struct GlyphCache {
  GlyphMetrics metrics[kCachedChars] = {};
  std::atomic<bool> known[kCachedChars] = {};
};

struct DeviceFont {
  FontDescription description;  // as asked, then the found family and face name
  FT_Face face = nullptr;       // null for the test font
  double units = 0;             // device units per font unit
  mutable GlyphCache cache;
  std::string file;             // the face's font file and index in it
  int index = 0;
  // The width table, made on first use (host_font_width_table) and marked
  // made after it is complete: a reader that sees the mark takes no lock.
  mutable std::atomic<bool> table_made{false};
  mutable std::unique_ptr<FontWidthTable> table;
};

namespace {
constexpr int32_t kTestAdvance = 10;
constexpr int32_t kTestAscent = 8;
constexpr int32_t kTestDescent = 2;
constexpr int32_t kTestXHeight = 5;
constexpr char kTestName[] = "YOLTEST";
constexpr int32_t kStandardSize = 100;  // tenths of a point

// Device family ids and the faces that carry them.
constexpr const char* kFamilies[] = {
    nullptr,         "Nimbus Roman", "Nimbus Sans", "Nimbus Mono PS", "Standard Symbols PS", "URW Gothic",
    "URW Bookman",   "C059",         "P052",        "Z003",           "D050000L",            "DejaVu Sans",
};
constexpr int32_t kFamilyCount = static_cast<int32_t>(sizeof kFamilies / sizeof kFamilies[0]);

// One FreeType library and fontconfig for the process; faces are opened per font.
struct Libraries {
  std::mutex mutex;
  FT_Library ft = nullptr;
  bool ready = false;
  ~Libraries() {
    if (ft) FT_Done_FreeType(ft);
    if (ready) FcFini();
  }
};
Libraries& libraries() {
  static Libraries l;
  return l;
}
bool start_libraries() {
  Libraries& l = libraries();
  if (l.ready) return true;
  if (!FcInit() || FT_Init_FreeType(&l.ft) != 0) return false;
  l.ready = true;
  return true;
}

int32_t family_of_name(const char* name) {
  for (int32_t id = 1; id < kFamilyCount; ++id)
    if (FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(kFamilies[id]), reinterpret_cast<const FcChar8*>(name)) ==
        0)
      return id;
  return 0;
}

int weight_of(int64_t code) {
  if (code <= 0) return FC_WEIGHT_REGULAR;
  if (code <= 2) return FC_WEIGHT_LIGHT;
  if (code <= 7) return FC_WEIGHT_REGULAR;
  if (code <= 9) return FC_WEIGHT_BOLD;
  if (code <= 11) return FC_WEIGHT_EXTRABOLD;
  return FC_WEIGHT_BLACK;
}

int slant_of(int64_t code) { return code == 2 ? FC_SLANT_ITALIC : code == 3 ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN; }

int width_of(int64_t code) {
  switch (code) {
    case 1: return FC_WIDTH_CONDENSED;
    case 3: return FC_WIDTH_SEMIEXPANDED;
    case 4: return FC_WIDTH_EXPANDED;
    case 6: return FC_WIDTH_SEMICONDENSED;
    case 7: return FC_WIDTH_EXTRACONDENSED;
    default: return FC_WIDTH_NORMAL;
  }
}

// The family name a request asks fontconfig for.
std::string wanted_family(const FontDescription& r) {
  if (r.words[fontword::charset] == kSymbolCharset) return kFamilies[4];
  if (r.face[0]) return std::string(r.face, strnlen(r.face, kFaceNameRoom));
  const int64_t id = r.words[fontword::family];
  return kFamilies[id > 0 && id < kFamilyCount ? id : kStandardFamily];
}

struct Found {
  std::string file;
  int index = 0;
  std::string family;
};

bool match(const FontDescription& r, Found* found) {
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  const std::string family = wanted_family(r);
  int weight = weight_of(r.words[fontword::weight]);
  int slant = slant_of(r.words[fontword::style]);
  if (r.words[fontword::style_word] == kBoldVariant) weight = FC_WEIGHT_BOLD;
  if (r.words[fontword::style_word] == kItalicVariant) slant = FC_SLANT_ITALIC;
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, weight);
  FcPatternAddInteger(pattern, FC_SLANT, slant);
  FcPatternAddInteger(pattern, FC_WIDTH, width_of(r.words[fontword::width]));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* best = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!best) return false;
  FcChar8* file = nullptr;
  FcChar8* name = nullptr;
  bool ok = FcPatternGetString(best, FC_FILE, 0, &file) == FcResultMatch &&
            FcPatternGetString(best, FC_FAMILY, 0, &name) == FcResultMatch;
  if (ok) {
    found->file = reinterpret_cast<const char*>(file);
    found->family = reinterpret_cast<const char*>(name);
    if (FcPatternGetInteger(best, FC_INDEX, 0, &found->index) != FcResultMatch) found->index = 0;
  }
  FcPatternDestroy(best);
  return ok;
}

void set_face_name(FontDescription* d, const char* name) {
  std::memset(d->face, 0, sizeof d->face);
  std::strncpy(d->face, name, kFaceNameRoom - 1);
}

// Device units of a value in font units, rounded to the nearest: the one
// rounding of a measure, whether the device or a width table sums it.
int32_t scaled(double units, double font_units) {
  const double v = std::floor(font_units * units + 0.5);
  if (std::isnan(v) || v > 2147483647.0) return 2147483647;
  if (v < -2147483647.0) return -2147483647;
  return static_cast<int32_t>(v);
}
int32_t scaled(const DeviceFont* f, double font_units) { return scaled(f->units, font_units); }

// The next character of a UTF-8 text; a byte that starts no valid sequence is Latin-1.
uint32_t next_char(const unsigned char* t, int32_t n, int32_t* i) {
  const unsigned char c = t[*i];
  const int32_t more = c >= 0xF0 && c < 0xF5 ? 3 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xC2 && c < 0xE0 ? 1 : 0;
  if (more == 0 || *i + more >= n) {
    ++*i;
    return c;
  }
  uint32_t code = c & (0x3F >> more);
  for (int32_t k = 1; k <= more; ++k) {
    if ((t[*i + k] & 0xC0) != 0x80) {
      ++*i;
      return c;
    }
    code = (code << 6) | (t[*i + k] & 0x3F);
  }
  *i += more + 1;
  return code;
}

struct Ink {
  int64_t advance = 0;
  int64_t top = 0;     // highest point above the baseline, font units
  int64_t bottom = 0;  // lowest point below it (positive down)
};

// A cached character's metrics, without the lock; false when not read yet.
bool cached_glyph(const DeviceFont* f, uint32_t code, GlyphMetrics* out) {
  if (code >= kCachedChars || !f->cache.known[code].load(std::memory_order_acquire)) return false;
  *out = f->cache.metrics[code];
  return true;
}

// Under the library lock.
bool glyph(const DeviceFont* f, uint32_t code, GlyphMetrics* out) {
  if (cached_glyph(f, code, out)) return true;
  const FT_UInt index = FT_Get_Char_Index(f->face, code);
  if (FT_Load_Glyph(f->face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return false;
  const FT_Glyph_Metrics& m = f->face->glyph->metrics;
  *out = GlyphMetrics{m.horiAdvance, m.horiBearingY, m.height - m.horiBearingY};
  if (code < kCachedChars) {
    f->cache.metrics[code] = *out;
    f->cache.known[code].store(true, std::memory_order_release);
  }
  return true;
}

void add_ink(Ink* ink, const GlyphMetrics& m) {
  ink->advance += m.advance;
  if (m.top > ink->top) ink->top = m.top;
  if (m.bottom > ink->bottom) ink->bottom = m.bottom;
}

// The ink of a text whose characters are all cached, without the lock; false
// (and `ink` untouched) when one is not.
bool measure_cached(const DeviceFont* f, const char* text, int32_t length, Ink* ink) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  Ink sum;
  for (int32_t i = 0; i < length;) {
    GlyphMetrics m{};
    if (!cached_glyph(f, t[i] < 0x80 ? t[i++] : next_char(t, length, &i), &m)) return false;
    add_ink(&sum, m);
  }
  *ink = sum;
  return true;
}

// Under the library lock.
bool measure_face(const DeviceFont* f, const char* text, int32_t length, Ink* ink) {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  for (int32_t i = 0; i < length;) {
    GlyphMetrics m{};
    if (!glyph(f, next_char(t, length, &i), &m)) return false;
    add_ink(ink, m);
  }
  return true;
}

// measure_face, taking the lock only when a character is not cached yet.
bool measure(const DeviceFont* f, const char* text, int32_t length, Ink* ink) {
  if (measure_cached(f, text, length, ink)) return true;
  std::lock_guard lock(libraries().mutex);
  return measure_face(f, text, length, ink);
}

int32_t count_chars(const char* text, int32_t length) {
  int32_t n = 0;
  for (int32_t i = 0; i < length; ++n) next_char(reinterpret_cast<const unsigned char*>(text), length, &i);
  return n;
}

// How the table's digits compare (FontWidthTable says why it matters).
void describe_digits(FontWidthTable* t) {
  const auto zero = static_cast<size_t>('0');
  t->digits_advance_alike = t->digits_ink_alike = true;
  for (size_t c = zero; c <= static_cast<size_t>('9'); ++c) {
    t->digits_advance_alike = t->digits_advance_alike && t->advance[c] == t->advance[zero];
    t->digits_ink_alike = t->digits_ink_alike && t->above[c] == t->above[zero] && t->below[c] == t->below[zero];
    t->digits_above = std::max(t->digits_above, t->above[c]);
    t->digits_below = std::max(t->digits_below, t->below[c]);
  }
}

// The table of a font: the test font's fixed metrics at a scale of 1, or
// the face's, read under the library lock; null when one cannot be read.
std::unique_ptr<FontWidthTable> make_table(const DeviceFont* f) {
  auto t = std::make_unique<FontWidthTable>();
  t->units = f->face ? f->units : 1;
  for (int32_t c = 0; c < FontWidthTable::kChars; ++c) {
    GlyphMetrics m{kTestAdvance, kTestAscent, kTestDescent};
    if (f->face) {
      std::lock_guard lock(libraries().mutex);
      if (!glyph(f, static_cast<uint32_t>(c), &m)) return nullptr;
    }
    t->advance[c] = m.advance;
    // The ink of a text starts at the baseline (no character reaches below 0).
    t->above[c] = std::max(0, scaled(t->units, static_cast<double>(m.top)));
    t->below[c] = std::max(0, scaled(t->units, static_cast<double>(m.bottom)));
  }
  describe_digits(t.get());
  static std::atomic<uint64_t> tables{0};
  t->serial = ++tables;
  return t;
}
}  // namespace

bool FontWidthTable::extent(const char* text, int32_t length, int32_t* ascent, int32_t* descent,
                            int32_t* width) const {
  if (length < 0 || (!text && length > 0)) return false;
  int64_t sum = 0;
  int32_t high = 0, low = 0;
  for (int32_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= kChars) return false;
    sum += advance[c];
    high = std::max(high, above[c]);
    low = std::max(low, below[c]);
  }
  *width = scaled(units, static_cast<double>(sum));
  *ascent = high;
  *descent = low;
  return true;
}

const FontWidthTable* host_font_width_table(PrinterDevice* device, const DeviceFont* font) {
  if (!device || !font || device->driver.dtxs != font_dtxs) return nullptr;
  // Asked for every text measured: no lock once the table is there (the
  // library lock is taken while it is made, so another one guards that).
  if (font->table_made.load(std::memory_order_acquire)) return font->table.get();
  static std::mutex making;
  std::lock_guard lock(making);
  if (!font->table_made.load(std::memory_order_relaxed)) {
    font->table = make_table(font);
    font->table_made.store(true, std::memory_order_release);
  }
  return font->table.get();
}

int32_t host_device_resolution(const PrinterDevice* device) {
  return device ? static_cast<int32_t>(device->d.ppmm_x * 25.4 + 0.5) : 0;
}

Status font_dgtf(PrinterDevice* device, const FontDescription* request, DeviceFont** out) {
  if (!device || !request || !out) return st::bad_item;
  *out = nullptr;
  auto* f = new (std::nothrow) DeviceFont;
  if (!f) return st::out_of_memory;
  f->description = *request;
  if (device->d.fixed_metrics) {
    set_face_name(&f->description, kTestName);
    *out = f;
    return 0;
  }
  std::lock_guard lock(libraries().mutex);
  Found found;
  if (!start_libraries() || !match(*request, &found) ||
      FT_New_Face(libraries().ft, found.file.c_str(), found.index, &f->face) != 0) {
    delete f;
    return fontst::no_font;
  }
  const double points = static_cast<double>(request->words[fontword::size]) / 10;
  f->units = points / 72.27 * host_device_resolution(device) / f->face->units_per_EM;
  f->file = found.file;
  f->index = found.index;
  f->description.words[fontword::family] = family_of_name(found.family.c_str());
  set_face_name(&f->description, found.family.c_str());
  *out = f;
  return 0;
}

Status font_dqft(PrinterDevice* device, const DeviceFont* font, FontDescription* out) {
  if (!device || !font || !out) return st::bad_item;
  *out = font->description;
  return 0;
}

void font_dfrf(PrinterDevice*, DeviceFont* font) {
  if (!font) return;
  if (font->face) {
    std::lock_guard lock(libraries().mutex);
    FT_Done_Face(font->face);
  }
  delete font;
}

Status font_dtxs(PrinterDevice* device, const DeviceFont* font, const char* text, int32_t length, int32_t* ascent,
               int32_t* descent, int32_t* width) {
  if (!device || !font || (!text && length > 0) || length < 0) return st::bad_item;
  if (!font->face) {
    *width = kTestAdvance * count_chars(text, length);
    *ascent = length > 0 ? kTestAscent : 0;
    *descent = length > 0 ? kTestDescent : 0;
    return 0;
  }
  Ink ink;
  if (!measure(font, text, length, &ink)) return fontst::bad_font;
  *width = scaled(font, static_cast<double>(ink.advance));
  *ascent = scaled(font, static_cast<double>(ink.top));
  *descent = scaled(font, static_cast<double>(ink.bottom));
  return 0;
}

Status font_qfat(PrinterDevice* device, const DeviceFont* font, int32_t code, int32_t* value) {
  if (!device || !font || !value) return st::bad_item;
  if (code != kLineHeightAttribute || !font->face || font->face->height <= 0) return fontst::no_attribute;
  *value = scaled(font, font->face->height);
  return 0;
}

Status font_dqch(PrinterDevice* device, const DeviceFont* font, int32_t character, int32_t* width, int32_t* height) {
  if (!device || !font || !width || !height) return st::bad_item;
  if (!font->face) {
    *width = kTestAdvance;
    *height = character == 'x' ? kTestXHeight : kTestAscent;
    return 0;
  }
  char one[4];
  int32_t n = 0;
  if (character < 0x80) {
    one[n++] = static_cast<char>(character);
  } else {
    one[n++] = static_cast<char>(0xC0 | ((character >> 6) & 0x1F));
    one[n++] = static_cast<char>(0x80 | (character & 0x3F));
  }
  Ink ink;
  if (!measure(font, one, n, &ink)) return fontst::bad_font;
  *width = scaled(font, static_cast<double>(ink.advance));
  *height = scaled(font, static_cast<double>(ink.top));
  return 0;
}

Status yugstat(const PrinterDevice* device, FontDescription* standard, int32_t colours[2]) {
  if (!device || !standard) return st::bad_item;
  std::memset(standard, 0, sizeof *standard);
  standard->words[fontword::family] = kStandardFamily;
  standard->words[fontword::size] = kStandardSize;
  standard->words[fontword::weight] = 4;
  standard->words[fontword::style] = 1;
  standard->words[fontword::width] = 2;
  if (colours) {
    colours[0] = device->d.colours[0];
    colours[1] = device->d.colours[1];
  }
  return 0;
}

Status host_font_glyphs(const DeviceFont* font, const char* text, int32_t length, GlyphRun* run) {
  if (!font || !run || length < 0 || (!text && length > 0)) return st::bad_item;
  run->glyphs.clear();
  run->file.clear();
  if (!font->face) return 0;
  run->file = font->file;
  run->index = font->index;
  run->em = font->units * font->face->units_per_EM;
  std::lock_guard lock(libraries().mutex);
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  int64_t advance = 0;
  for (int32_t i = 0; i < length;) {
    const uint32_t code = next_char(t, length, &i);
    GlyphMetrics m{};
    if (!glyph(font, code, &m)) return fontst::bad_font;
    run->glyphs.push_back({FT_Get_Char_Index(font->face, code), static_cast<double>(advance) * font->units});
    advance += m.advance;
  }
  return 0;
}
