// The image library the formatting engine draws images with, called through one
// dispatch entry by operation code. Images are PNG or JPEG files; preparing one
// reads its natural size in pixels (libpng, libjpeg). Every call is recorded,
// one entry per call, for tests; a library given a device draws the prepared
// image on it through the device's image entries (host/draw_device.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/status.h"

namespace imgop {
constexpr int32_t prepare = 2020;  // source → natural width and height
constexpr int32_t scale = 5008;    // to width and height
constexpr int32_t scale_fast = 9015;
constexpr int32_t position = 9011;  // x, y
constexpr int32_t draw = 9001;      // left, top, right, bottom, background
constexpr int32_t end = 9013;
constexpr int32_t monochrome = 5101;  // the prepared image drawn in black and white
constexpr int32_t gray = 5102;        // ... in shades of gray
}  // namespace imgop

// How a device draws an image's colours.
namespace imgtone {
constexpr int32_t colour = 0;
constexpr int32_t gray = 1;
constexpr int32_t monochrome = 2;
}  // namespace imgtone

namespace imgst {
constexpr Status unreadable = st::make(0x8001E201u);  // the source is no PNG or JPEG file
constexpr Status no_image = st::make(0x8001E202u);    // nothing prepared
constexpr Status unknown_op = st::make(0x8001E203u);
}  // namespace imgst

// The arguments and results of one call.
struct ImageCall {
  std::string source;  // prepare: the file
  int32_t natural_width = 0, natural_height = 0;  // prepare answers them
  int32_t width = 0, height = 0;                  // scale
  int32_t x = 0, y = 0;                           // position
  int32_t box[4] = {0, 0, 0, 0};                  // draw: left, top, right, bottom
  int32_t background = 0;
};

struct PrinterDevice;

// An image as a device draws it: its file, natural size and the size asked.
struct DeviceImage {
  std::string file;
  int32_t natural_width = 0, natural_height = 0;
  int32_t width = 0, height = 0;
  PrinterDevice* bound = nullptr;  // the device it is bound to (yugbime), for unbinding
  int32_t tone = imgtone::colour;
};

struct ImageLibrary {
  PrinterDevice* device = nullptr;  // draws here when set
  DeviceImage image;                // the one prepared
  bool prepared = false;
  bool fast_scaling = false;  // whether 9015 is supported (else it fails and callers use 5008)
  std::vector<std::pair<int32_t, ImageCall>> calls;  // what was asked, in order
};

// Runs one operation; negative on failure.
Status quvzimg(ImageLibrary* library, int32_t operation, ImageCall* call);
// The pixels of a PNG or JPEG file, row by row, each 0xAARRGGBB with the colour
// premultiplied by its alpha (as cairo's ARGB32 images take them).
Status host_image_pixels(const std::string& file, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels);
// Turns premultiplied ARGB pixels gray (the luminance of each, 30/59/11) or
// black and white (gray below half is black); colour leaves them as they are.
void host_image_tone(std::vector<uint32_t>* pixels, int32_t tone);
// The natural size of a PNG or JPEG file in pixels.
Status host_image_size(const std::string& file, int32_t* width, int32_t* height);
