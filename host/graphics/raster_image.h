// An opaque picture in memory, as the image library converts it: pixels row
// by row, each 0xFFRRGGBB, and the resolution it was drawn at.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct RasterImage {
  int32_t width = 0, height = 0;
  int32_t dpi = 0;  // 0: none given (written as 96)
  std::vector<uint32_t> pixels;

  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// The luminance of a pixel, 0 black to 255 white (30/59/11).
inline uint32_t raster_luminance(uint32_t p) {
  return (30 * ((p >> 16) & 0xFF) + 59 * ((p >> 8) & 0xFF) + 11 * (p & 0xFF)) / 100;
}
