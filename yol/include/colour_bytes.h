// What the colour table gives for a name (getcolor): a first word it leaves
// alone, then the red, green and blue bytes.
#pragma once
#include <cstdint>

struct ColourBytes {
  uint64_t word;
  uint8_t red, green, blue;
};
