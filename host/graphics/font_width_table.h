// A font's width table (font_device.h has the device it stands in for).
#pragma once
#include <cstdint>

struct PrinterDevice;
struct DeviceFont;

// A font's table of the characters below 0x80: their advances and ink in
// font units and the scale to device units, so that a text of them is
// measured by summing its characters and rounding once, exactly as yugdtxs
// measures it, without asking the device for each text. Made once per font
// on first use and freed with it; null for a device that measures text its
// own way (its text-size entry is not the font device's) or a font whose
// characters cannot be read.
struct FontWidthTable {
  static constexpr int32_t kChars = 0x80;
  double units = 1;                // device units per font unit
  int64_t advance[kChars] = {};    // font units: a text's sum is rounded once
  // Ink above and below the baseline (positive down), already in device
  // units: the rounding keeps the order, so the highest character's rounded
  // ink is the rounded ink of the highest.
  int32_t above[kChars] = {};
  int32_t below[kChars] = {};
  // A number no other table of the process has had: what was measured with a
  // table can be remembered by it, and no later font's table is taken for it.
  uint64_t serial = 0;
  // The ten digits advance alike (most fonts' figures are tabular); their
  // highest ink above and below the baseline, in device units, and whether
  // every digit has that same ink. Texts whose digits differ only in which
  // digit they are then measure alike wherever the ink does not count.
  bool digits_advance_alike = false;
  bool digits_ink_alike = false;
  int32_t digits_above = 0;
  int32_t digits_below = 0;
  // The extent of a text as yugdtxs gives it; false (nothing written) when
  // the text holds a character the table does not.
  bool extent(const char* text, int32_t length, int32_t* ascent, int32_t* descent, int32_t* width) const;
};
const FontWidthTable* host_font_width_table(PrinterDevice* device, const DeviceFont* font);
