// Fonts and text measurement of a graphics device, on fontconfig (which face a
// request gets) and FreeType (its metrics). The formatting engine asks a device
// for a font by a description (family, size in tenths of a point, weight,
// style and width codes, or a face name), measures text in it and draws with it.
//
// Lengths are device units at the device's own resolution (its pixels per
// millimetre times 25.4, rounded). A size in tenths of a point becomes units
// with 72.27 points to the inch, exactly as the engine converted it, so that a
// width measured here matches the width the engine computed for the size.
// Glyph metrics are read unhinted in font units and scaled once per query.
//
// Families: the engine's standard family numbers 1 to 10 map to the faces of
// Debian's fonts-urw-base35 (times, helvetica, courier, symbol, avant garde,
// bookman, new century schoolbook, palatino, zapf chancery, zapf dingbats);
// the device's standard font is DejaVu Sans of fonts-dejavu-core (family 11).
//
// A device opened with `fixed_metrics` in its description measures with a test
// font instead: every character 10 units wide, ascent 8, descent 2, x-height
// 5, no line-height attribute; its name is "YOLTEST" and it takes the family of
// the request, so tables of measured text do not depend on font files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/status.h"

struct PrinterDevice;
struct DeviceFont;

namespace fontst {
constexpr Status no_font = st::make(0x8001E101u);       // no face answers the request
constexpr Status no_attribute = st::make(0x8001E102u);  // the font has no such attribute
constexpr Status bad_font = st::make(0x8001E103u);      // the font cannot be read
}  // namespace fontst

// Words of a font description (yugdgtf takes one, yugdqft gives one).
namespace fontword {
constexpr int32_t family = 0;       // device family id (0: none asked; then the face name)
constexpr int32_t size = 1;         // tenths of a point
constexpr int32_t weight = 2;       // device weight code (4 normal, 8 and up bold)
constexpr int32_t style = 3;        // 1 upright, 2 italic, 3 oblique
constexpr int32_t width = 4;        // 2 normal; 1, 6, 7 narrower; 3, 4 wider
constexpr int32_t charset = 5;      // 4: the symbol character set
constexpr int32_t after_charset = 6;   // this and the next are cleared for a variant
constexpr int32_t style_word = 8;   // a variant: 1 bold, 43 italic
constexpr int32_t count = 11;
}  // namespace fontword

constexpr int32_t kSymbolCharset = 4;
constexpr int32_t kBoldVariant = 1;
constexpr int32_t kItalicVariant = 43;
constexpr int32_t kStandardFamily = 11;  // DejaVu Sans
constexpr int32_t kFaceNameRoom = 64;

struct FontDescription {
  int64_t words[fontword::count];
  char face[kFaceNameRoom];  // the face name wanted (request) or found (answer), zero-terminated
};

// Gets the font a description asks for: fontconfig's best match for the
// family (or the face name) with the weight, slant and width. The font found
// may be of another family: the caller compares (yugdqft). fontst::no_font
// when no face can be opened.
Status yugdgtf(PrinterDevice* device, const FontDescription* request, DeviceFont** out);
// The description of a font: the request it was made from with the family id
// and face name of the face that was found (family 0 when the face is none of
// the device's families).
Status yugdqft(PrinterDevice* device, const DeviceFont* font, FontDescription* out);
// Frees a font (null is ignored).
void yugdfrf(PrinterDevice* device, DeviceFont* font);
// The extent of a text (UTF-8; a byte that is not is taken as Latin-1):
// ascent and descent of its ink, width the sum of its advances.
Status yugdtxs(PrinterDevice* device, const DeviceFont* font, const char* text, int32_t length, int32_t* ascent,
               int32_t* descent, int32_t* width);
// A font attribute. Code 11: the line height (ascender, descender and line
// gap of the face); fontst::no_attribute when the font has none.
constexpr int32_t kLineHeightAttribute = 11;
Status yugqfat(PrinterDevice* device, const DeviceFont* font, int32_t code, int32_t* value);
// One character's advance and its height above the baseline.
Status yugdqch(PrinterDevice* device, const DeviceFont* font, int32_t character, int32_t* width, int32_t* height);

// The device state as fonts need it: the standard font description (DejaVu
// Sans at 10 points, or the test font) and the two default colours
// (foreground, background). (printer_device.h's yugstat answers the colour mode.)
Status yugstat(const PrinterDevice* device, FontDescription* standard, int32_t colours[2]);

// The text box of a text at the origin of its baseline: four corners (x, y),
// clockwise from the top-left.
Status yugqtbp(PrinterDevice* device, const DeviceFont* font, const char* text, int32_t length, int32_t polygon[8]);

// How a device draws a text in a font: the font file and face index, the em
// size in device units and, per character, the glyph and its x from the
// start, summed from the same advances the width is measured with. No file
// for the test font.
struct GlyphRun {
  struct Glyph {
    uint32_t index;
    double x;
  };
  std::string file;
  int index = 0;
  double em = 0;
  std::vector<Glyph> glyphs;
};
Status host_font_glyphs(const DeviceFont* font, const char* text, int32_t length, GlyphRun* run);

// The device's resolution in units per inch.
int32_t host_device_resolution(const PrinterDevice* device);
