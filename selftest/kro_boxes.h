// The drawing routines of the printer case: frames of lines and of filled
// rectangles, and a text wrapped and justified in a box.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/core/status.h"

struct PrinterDevice;
struct DeviceFont;

namespace kro_opt {
constexpr int32_t no_size_check = 1;  // "nsz": the font height is not checked by measuring
constexpr int32_t few = 2;            // "few": lines of 20 characters, not measured
}  // namespace kro_opt

// Four sides of a rectangle inset by half the line width; 1 at the first failing call.
int32_t box_of_lines(PrinterDevice* easel, int32_t line_width, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Four filled rectangles of width w along the sides; 1 at the first failing call.
int32_t box_of_rects(PrinterDevice* easel, int32_t w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The text wrapped into the box less its margin, justified 'f' (full), 'r',
// 'c' or any other character (left); the OR of the host statuses.
Status box_of_text(PrinterDevice* easel, const DeviceFont* font, std::string_view text, int32_t margin, char just,
                   int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t options);
