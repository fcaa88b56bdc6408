// The image library (host/graphics/image_module.h): sizes from libpng and libjpeg.
#include "host/graphics/image_module.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "host/graphics/draw_device.h"
#include "host/core/faults.h"
#include "host/graphics/image_writers.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/graphics/raster_image.h"

namespace {
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A file that is no image is an answer, not a message: the readers stay silent.
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}

bool png_size(FILE* f, int32_t* width, int32_t* height) {
  png_byte signature[8];
  if (std::fread(signature, 1, 8, f) != 8 || png_sig_cmp(signature, 0, 8) != 0) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // png_fail jumps back to this setjmp on a libpng error, so ok is still false and the cleanup
  // below runs on success and failure alike.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    // The signature check has already consumed eight bytes of the file, so libpng must be told not
    // to look for them again.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    *width = static_cast<int32_t>(png_get_image_width(png, info));
    *height = static_cast<int32_t>(png_get_image_height(png, info));
    ok = *width > 0 && *height > 0;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

// base has to stay the first member: libjpeg hands back a pointer to it, and jpeg_fail casts that
// to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this leaves through the setjmp in jpeg_pixels.
void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

bool jpeg_pixels(FILE* f, int32_t* width, int32_t* height, std::vector<uint32_t>* out);
bool jpeg_size(FILE* f, int32_t* width, int32_t* height) { return jpeg_pixels(f, width, height, nullptr); }
// Reads a whole PNG as 8-bit RGBA rows.
bool png_pixels(FILE* f, int32_t* width, int32_t* height, std::vector<uint32_t>* out, int32_t* dpi) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  bool ok = false;
  // Both buffers are declared before setjmp so that a jump out of libpng passes over no destructor
  // and they are released on return.
  std::vector<png_byte> data;
  std::vector<png_bytep> rows;
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_uint_32 x_res = 0, y_res = 0;
    int unit = 0;
    // Only a density in pixels per metre is converted: 2835 a metre divided by 39.37 inches gives
    // 72. In other cases *dpi keeps the 0 that host_image_pixels stored.
    if (dpi && png_get_pHYs(png, info, &x_res, &y_res, &unit) && unit == PNG_RESOLUTION_METER)
      *dpi = static_cast<int32_t>(std::lround(x_res / 39.37007874015748));
    // These transformations bring palette, low-depth, 16-bit and grey files to four bytes a pixel,
    // which the w * h * 4 buffer relies on. The 0xFF filler goes only to images without alpha, and
    // png_read_update_info must follow so that the row layout reflects them.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const auto w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    data.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 r = 0; r < h; ++r) rows[r] = data.data() + static_cast<size_t>(r) * w * 4;
    png_read_image(png, rows.data());
    out->resize(static_cast<size_t>(w) * h);
    for (size_t k = 0; k < out->size(); ++k) {
      const png_byte* p = &data[k * 4];
      const uint32_t a = p[3];
      // Premultiplies with rounding: a channel of 200 at alpha 128 gives (25600 + 127) / 255 =
      // 100.
      auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      (*out)[k] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
    }
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    ok = w > 0 && h > 0;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

// The pixels of a JPEG file; with no `out` only its size.
bool jpeg_pixels(FILE* f, int32_t* width, int32_t* height, std::vector<uint32_t>* out) {
  jpeg_decompress_struct d{};
  JpegError error{};
  d.err = jpeg_std_error(&error.base);
  error.base.error_exit = jpeg_fail;
  error.base.output_message = jpeg_quiet;
  std::vector<JSAMPLE> row;
  // Set before the decompressor is created, so a failure there lands here too; d was zeroed above,
  // which lets the destroy call cope with a partly built object.
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  if (!out) {  // the size alone
    *width = static_cast<int32_t>(d.image_width);
    *height = static_cast<int32_t>(d.image_height);
    jpeg_destroy_decompress(&d);
    return *width > 0 && *height > 0;
  }
  // Set after the header, which fills in the defaults, and before decompression starts. It fixes
  // three samples a pixel, as the row buffer assumes; a conversion libjpeg cannot make ends in
  // jpeg_fail.
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  const auto w = d.output_width, h = d.output_height;
  out->resize(static_cast<size_t>(w) * h);
  row.resize(static_cast<size_t>(w) * 3);
  while (d.output_scanline < h) {
    JSAMPROW rows[1] = {row.data()};
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    const auto y = d.output_scanline;
    jpeg_read_scanlines(&d, rows, 1);
    for (JDIMENSION x = 0; x < w; ++x)
      (*out)[static_cast<size_t>(y) * w + x] =
          0xFF000000u | (uint32_t{row[x * 3]} << 16) | (uint32_t{row[x * 3 + 1]} << 8) | row[x * 3 + 2];
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return w > 0 && h > 0;
}

// Draws the prepared image on the library's device, scaled into the box.
Status draw_on_device(ImageLibrary* library, const ImageCall& call) {
  // Without a device, drawing succeeds and does nothing; the call is still recorded by quvzimg.
  if (!library->device) return 0;
  DeviceImage& image = library->image;
  const int32_t w = call.box[2] - call.box[0], h = call.box[3] - call.box[1];
  image.width = w;
  image.height = h;
  // Binds, draws and unbinds. The unbinding runs even after a failure, and its own status is
  // reported only when the earlier steps succeeded.
  Status s = yugbime(library->device, &image);
  if (!failed(s)) s = yugwime(&image, 0, 0, library->device, call.box[0], call.box[1], w, h, 0);
  Status u = yuguime(&image);
  return failed(s) ? s : u;
}

// The value of KEY=value among blank-separated options (the key in any
// case); empty when it is not there.
std::string option_value(std::string_view options, std::string_view key) {
  // The key is matched on an upper-case copy, but the value is cut from the original text and
  // keeps its case. With "FORMAT=png DPI=300" and key "dpi", the second word starts at 11 and ends
  // at 18, so the 3 characters after "DPI=" are returned.
  const std::string upper = upper_case(options), want = upper_case(key) + "=";
  size_t at = 0;
  while (at < upper.size()) {
    const size_t start = upper.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = std::min(upper.find(' ', start), upper.size());
    if (upper.compare(start, want.size(), want) == 0) return std::string(options.substr(start + want.size(), end - start - want.size()));
    at = end;
  }
  return {};
}

// What an allocation of the library costs when memory runs out (the failure
// loop makes it run out).
bool out_of_memory() { return faults::next_fails(faults::Site::pool_allocation); }

Status new_image(ImageLibrary* library, ImageCall* call) {
  if (upper_case(call->keyword) != "NEW_IID") return imgst::bad_option;
  if (out_of_memory()) return st::out_of_memory;
  auto image = std::make_unique<RasterImage>();
  library->rasters.push_back(image.release());
  // The new size is the id, so the first image gets 1 and make_current subtracts 1 to find it.
  // Removing an entry from rasters would shift the later ids.
  call->image_id = size32(library->rasters.size());
  return 0;
}

Status make_current(ImageLibrary* library, const ImageCall& call) {
  if (call.image_id < 1 || static_cast<size_t>(call.image_id) > library->rasters.size()) return imgst::no_image;
  library->current = library->rasters[static_cast<size_t>(call.image_id) - 1];
  return 0;
}

// Reads a PNG or JPEG file into the current image, laid over white.
Status read_image(ImageLibrary* library, const ImageCall& call) {
  if (!library->current) return imgst::no_image;
  const std::string format = upper_case(option_value(call.options, "FORMAT"));
  // The format is only checked against the accepted names, and leaving it out is allowed;
  // host_image_pixels picks the decoder from the file's first bytes.
  if (!format.empty() && format != "AUTODET" && format != "PNG" && format != "JPEG") return imgst::bad_option;
  if (out_of_memory()) return st::out_of_memory;
  // Decoded into a local image, so a failed read leaves the current image as it was.
  RasterImage read;
  const Status s = host_image_pixels(call.source, &read.width, &read.height, &read.pixels, &read.dpi);
  if (failed(s)) return s;
  for (uint32_t& p : read.pixels) {
    // With premultiplied colour, laying over white just adds 255 - alpha to each channel.
    // Half-transparent red, 0x80800000, has 127 added and becomes 0xFFFF7F7F. A channel never
    // exceeds its alpha, so the sum stays within 255.
    const uint32_t under = 255 - (p >> 24);
    p = 0xFF000000u | ((((p >> 16) & 0xFF) + under) << 16) | ((((p >> 8) & 0xFF) + under) << 8) | ((p & 0xFF) + under);
  }
  *library->current = std::move(read);
  return 0;
}

Status set_value(ImageLibrary* library, const ImageCall& call) {
  // The negated range test also rejects NaN. Two is the least because gray_ramp divides by steps -
  // 1.
  if (upper_case(call.keyword) != "GRAYRAMP" || !(call.value >= 2 && call.value <= 256)) return imgst::bad_option;
  library->gray_steps = static_cast<int32_t>(call.value);
  return 0;
}

// The current image in the ramp's grey steps.
void gray_ramp(RasterImage* image, int32_t steps) {
  for (uint32_t& p : image->pixels) {
    // Rounds the luminance to the nearest step and spreads the steps over 0 to 255. With 4 steps,
    // luminance 100 gives (300 + 127) / 255 = step 1, which becomes grey 85.
    const uint32_t step = (raster_luminance(p) * static_cast<uint32_t>(steps - 1) + 127) / 255;
    const uint32_t g = step * 255 / static_cast<uint32_t>(steps - 1);
    p = 0xFF000000u | (g << 16) | (g << 8) | g;
  }
}

Status write_image(ImageLibrary* library, const ImageCall& call) {
  if (!library->current || library->current->pixels.empty()) return imgst::no_image;
  const std::string format = option_value(call.options, "FORMAT");
  if (!host_image_writes(format)) return imgst::unknown_format;
  const std::string dpi = option_value(call.options, "DPI");
  if (!dpi.empty()) {
    // Text without a leading number parses as 0 and is refused by the range check.
    const long v = std::strtol(dpi.c_str(), nullptr, 10);
    if (v < 1 || v > 65535) return imgst::bad_option;
    // The resolution is stored in the image itself, so it also applies to later writes that name
    // no DPI, even if this write fails.
    library->current->dpi = static_cast<int32_t>(v);
  }
  if (out_of_memory()) return st::out_of_memory;
  return host_image_write(*library->current, format, call.source);
}
}  // namespace

ImageLibrary::ImageLibrary() = default;
ImageLibrary::~ImageLibrary() {
  // The library owns the images in rasters; current only points at one of them and must not be
  // deleted separately.
  for (RasterImage* r : rasters) delete r;
}

Status host_image_pixels(const std::string& file, int32_t* width, int32_t* height, std::vector<uint32_t>* pixels,
                         int32_t* dpi) {
  // Cleared first, so an unreadable file, a JPEG or a PNG without a usable density answers 0.
  if (dpi) *dpi = 0;
  File f(std::fopen(file.c_str(), "rb"));
  if (!f) return imgst::unreadable;
  png_byte signature[8];
  const bool png = std::fread(signature, 1, 8, f.get()) == 8 && png_sig_cmp(signature, 0, 8) == 0;
  // png_pixels does not tell libpng about consumed signature bytes, so both decoders must start at
  // the beginning of the file.
  std::rewind(f.get());
  if (png ? png_pixels(f.get(), width, height, pixels, dpi) : jpeg_pixels(f.get(), width, height, pixels)) return 0;
  return imgst::unreadable;
}

Status host_image_size(const std::string& file, int32_t* width, int32_t* height) {
  File f(std::fopen(file.c_str(), "rb"));
  if (!f) return imgst::unreadable;
  if (png_size(f.get(), width, height)) return 0;
  // png_size has already read from the file, so the JPEG attempt has to start over.
  std::rewind(f.get());
  if (jpeg_size(f.get(), width, height)) return 0;
  return imgst::unreadable;
}

void host_image_tone(std::vector<uint32_t>* pixels, int32_t tone) {
  if (tone == imgtone::colour) return;
  for (uint32_t& p : *pixels) {
    const uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    uint32_t level = (30 * r + 59 * g + 11 * b) / 100;  // premultiplied: at most a
    // Half is measured against the pixel's own alpha: at alpha 128 a level of 64 becomes 128,
    // white at that alpha, and 63 becomes 0.
    if (tone == imgtone::monochrome) level = 2 * level >= a ? a : 0;
    p = (a << 24) | (level << 16) | (level << 8) | level;
  }
}

Status quvzimg(ImageLibrary* library, int32_t operation, ImageCall* call) {
  if (!library || !call) return st::bad_item;
  Status s = 0;
  switch (operation) {
    case imgop::prepare:
      // An id without a source selects a converted image and leaves the prepared file alone; with
      // a source, the id is ignored.
      if (call->source.empty() && call->image_id != 0) {
        s = make_current(library, *call);
        break;
      }
      s = host_image_size(call->source, &call->natural_width, &call->natural_height);
      // A failed prepare also cancels the earlier one, so a later draw answers no_image.
      // Rebuilding the image resets its tone to colour.
      library->prepared = s == 0;
      library->image = DeviceImage{call->source, call->natural_width, call->natural_height, 0, 0, nullptr};
      break;
    case imgop::scale_fast:
      if (!library->fast_scaling) s = imgst::unknown_op;
      else if (!library->prepared) s = imgst::no_image;
      break;
    case imgop::scale:
    case imgop::position:
      if (!library->prepared) s = imgst::no_image;
      break;
    case imgop::draw:
      s = library->prepared ? draw_on_device(library, *call) : imgst::no_image;
      break;
    case imgop::gray:
      // A current image has its pixels changed in place. Without one, the operation falls through
      // and only sets the tone of the prepared image.
      if (library->current) {
        gray_ramp(library->current, library->gray_steps);
        break;
      }
      [[fallthrough]];
    case imgop::monochrome:
      if (!library->prepared) s = imgst::no_image;
      else library->image.tone = operation == imgop::gray ? imgtone::gray : imgtone::monochrome;
      break;
    case imgop::end: break;
    case imgop::new_image: s = new_image(library, call); break;
    case imgop::read: s = read_image(library, *call); break;
    case imgop::set_value: s = set_value(library, *call); break;
    case imgop::write: s = write_image(library, *call); break;
    default: s = imgst::unknown_op;
  }
  // Recorded after the operation, so the entry holds its answers such as sizes and ids; failed and
  // unknown operations are recorded too.
  library->calls.emplace_back(operation, *call);
  return s;
}
