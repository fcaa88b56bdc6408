// The records of the line engine that other parts of the formatting engine and
// the paginated destinations read: the font record (attribute 626 of a font
// object), the line box, the three-field extent of a measured line and the
// image record that an "I:" reference names. One definition each; the page
// globals (page_globals.h) hold the default font and the minipage stack.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/graphics/font_device.h"

// A font as the engine measures with it.
struct FontData {
  DeviceFont* handle;        // the device font
  DeviceFont* variants[3];   // symbol, second and third variants; null until derived
  int32_t line_height;
  int32_t zero_width;        // of "0"
  int32_t em_width;          // of "M"
  int32_t blank_width;
  int32_t ascent;
  int32_t descent;
  int32_t x_height;          // of "x"
  int32_t max_extent;        // the largest character extent
  int32_t device_value;
  int32_t not_owned;         // the device font belongs to the page globals' default
  GenString name;            // the device font name
  int32_t family_index;      // -1 unknown
  int32_t device_family;
  int32_t variant;           // 1 or 2 for the special family results
  FontDescription request;   // what the device was asked for
};

// Words of a line box: the measured extent of a line or of stacked lines.
namespace lbox {
constexpr int32_t width = 0;
constexpr int32_t min_width = 1;  // widest stretch between two breaks of score above 4
constexpr int32_t ascent = 2;
constexpr int32_t depth = 3;
constexpr int32_t first_baseline = 10;
constexpr int32_t last_baseline = 11;
constexpr int32_t justify = 12;      // a table cell's vertical justification letter
constexpr int32_t flags = 13;
constexpr int32_t tallest = 15;
constexpr int32_t words = 16;
}  // namespace lbox

// Line-box flags read by get_leading.
namespace lboxflag {
constexpr int32_t clamp_top = 0x4;
constexpr int32_t clamp_bottom = 0x8;
constexpr int32_t keep_leading = 0x100;
constexpr int32_t compute_leading = 0x200000;
constexpr int32_t no_leading = 0x10000000;
}  // namespace lboxflag

struct LineBox {
  int32_t w[lbox::words];
};

// What measure_line answers.
struct LineExtent {
  int32_t ascent;
  int32_t depth;
  int32_t width;
};

// An image in the flow of text.
struct ImageRecord {
  int32_t width, height;                  // when the image has no natural size
  int32_t requested_width, requested_height;  // 0: not given
  int32_t natural_width, natural_height;  // pixels at 150 per inch
  int32_t has_natural_size;
  int32_t scale_mode;  // 1 stretch, 2 fit keeping the aspect, 3 width from the box, 4 height, 5 tile
  const char* source;  // the file handed to the image library (zero-terminated)
};
