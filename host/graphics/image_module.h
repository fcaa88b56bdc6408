// The image library the formatting engine draws images with and the graph
// image renderer converts the graph engine's bitmaps with, called through one
// dispatch entry by operation code. Images are PNG or JPEG files; preparing one
// reads its natural size in pixels (libpng, libjpeg). Every call is recorded,
// one entry per call, for tests; a library given a device draws the prepared
// image on it through the device's image entries (host/graphics/draw_device.h).
//
// Converting: 3010 "NEW_IID" makes an image and answers its id, 2020 with that
// id makes it current, 4010 reads a PNG or JPEG file into it ("FORMAT=AUTODET"),
// 4501 "GRAYRAMP" sets the number of grey steps that 5102 turns it into, and
// 4020 writes it under a name in the options' "FORMAT=" (and "DPI=").
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/status.h"

namespace imgop {
constexpr int32_t prepare = 2020;  // source → natural width and height
constexpr int32_t scale = 5008;    // to width and height
constexpr int32_t scale_fast = 9015;
constexpr int32_t position = 9011;  // x, y
constexpr int32_t draw = 9001;      // left, top, right, bottom, background
constexpr int32_t end = 9013;
constexpr int32_t monochrome = 5101;  // the prepared image drawn in black and white
constexpr int32_t gray = 5102;        // ... in shades of gray
constexpr int32_t new_image = 3010;   // "NEW_IID" → a new image's id
constexpr int32_t read = 4010;        // file, options → the current image's pixels
constexpr int32_t set_value = 4501;   // a setting by name ("GRAYRAMP") and its number
constexpr int32_t write = 4020;       // file, options → the current image written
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
constexpr Status unwritable = st::make(0x8001E204u);     // the target cannot be written whole
constexpr Status unknown_format = st::make(0x8001E205u); // a format the library does not write
constexpr Status bad_option = st::make(0x8001E206u);     // a keyword or option it does not know
}  // namespace imgst

// The arguments and results of one call.
struct ImageCall {
  std::string source;  // prepare: the file
  int32_t natural_width = 0, natural_height = 0;  // prepare answers them
  int32_t width = 0, height = 0;                  // scale
  int32_t x = 0, y = 0;                           // position
  int32_t box[4] = {0, 0, 0, 0};                  // draw: left, top, right, bottom
  int32_t background = 0;
  std::string keyword;  // new_image "NEW_IID"; set_value "GRAYRAMP"
  std::string options;  // read "FORMAT=AUTODET"; write "FORMAT=<type>[ DPI=<n>]"
  int32_t image_id = 0; // new_image answers it; prepare with no source makes it current
  double value = 0;     // set_value's number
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

struct RasterImage;

struct ImageLibrary {
  ImageLibrary();
  ~ImageLibrary();
  ImageLibrary(const ImageLibrary&) = delete;
  ImageLibrary& operator=(const ImageLibrary&) = delete;
  PrinterDevice* device = nullptr;  // draws here when set
  DeviceImage image;                // the one prepared
  bool prepared = false;
  bool fast_scaling = false;  // whether 9015 is supported (else it fails and callers use 5008)
  std::vector<std::pair<int32_t, ImageCall>> calls;  // what was asked, in order
  std::vector<RasterImage*> rasters;  // the images made by new_image; id k is rasters[k - 1]
  RasterImage* current = nullptr;     // the one made current by prepare with an id
  int32_t gray_steps = 256;           // set by set_value "GRAYRAMP"
};

// Runs one operation; negative on failure.
Status quvzimg(ImageLibrary* library, int32_t operation, ImageCall* call);
// The pixels of a PNG or JPEG file, row by row, each 0xAARRGGBB with the colour
// premultiplied by its alpha (as cairo's ARGB32 images take them); `dpi`, when
// given, receives the file's resolution (0 when it names none).
Status host_image_pixels(const std::string& file, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels,
                         int32_t* dpi = nullptr);
// Turns premultiplied ARGB pixels gray (the luminance of each, 30/59/11) or
// black and white (gray below half is black); colour leaves them as they are.
void host_image_tone(std::vector<uint32_t>* pixels, int32_t tone);
// The natural size of a PNG or JPEG file in pixels.
Status host_image_size(const std::string& file, int32_t* width, int32_t* height);
