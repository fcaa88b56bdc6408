// The graphics control block of a task: the graphics options that
// destinations read when they place a graph (device names, the layout flag,
// the image size in pixels and the background colour). It is made on first
// use in the current task's context and lives as long as that context.
#pragma once
#include <cstdint>

namespace gcb {
constexpr uint8_t layout_table = 0x20;  // graphs stand in a one-cell layout table
// The same bit as markup reads it: a border round the graph.
constexpr uint8_t border = layout_table;
}  // namespace gcb

struct GraphicsControlBlock {
  char device[8];         // blank padded
  char target_device[8];  // blank padded
  uint8_t options;        // gcb:: bits
  uint8_t width_set;      // width_pixels was given
  uint8_t height_set;     // height_pixels was given
  uint8_t reserved;
  int32_t width_pixels;
  int32_t height_pixels;
  char background[8];     // colour name, blank padded; blank means none
  char border_colour[8];  // colour name of the border, blank padded; blank means white
};

// The current task's block, found or made; null when there is no current
// task context or no memory for it.
GraphicsControlBlock* gzcomget();
