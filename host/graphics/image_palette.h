// A palette of at most 256 colours for a picture, and each pixel's index in
// it: the colours themselves when there are few enough, else median cut over
// a histogram of 5 bits a channel (GIF and XPM write through it).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/graphics/raster_image.h"

struct IndexedImage {
  std::vector<uint32_t> palette;  // 0x00RRGGBB, at most 256
  std::vector<uint8_t> indices;   // one a pixel, row by row
};

IndexedImage quantise_image(const RasterImage& image, size_t most_colours = 256);
