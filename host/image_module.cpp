// The image library (host/image_module.h): sizes from libpng and libjpeg.
#include "host/image_module.h"

#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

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
  // A libpng error in the block below jumps back here with 1 and skips the block; ok is then still
  // false, and the destroy call below runs either way.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, f);
    // The signature has already been read from f, so libpng must be told to go on after those 8
    // bytes.
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    *width = static_cast<int32_t>(png_get_image_width(png, info));
    *height = static_cast<int32_t>(png_get_image_height(png, info));
    ok = *width > 0 && *height > 0;
  }
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  return ok;
}

struct JpegError {
  // Must stay the first member: jpeg_fail casts the library's pointer to it back to the whole
  // JpegError.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void jpeg_fail(j_common_ptr c) { std::longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

bool jpeg_size(FILE* f, int32_t* width, int32_t* height) {
  // Zeroed, so that jpeg_destroy_decompress finds no memory manager to free if creating the object
  // itself fails.
  jpeg_decompress_struct d{};
  JpegError error{};
  d.err = jpeg_std_error(&error.base);
  // Set after jpeg_std_error, which fills in every handler; its own error_exit ends the process.
  error.base.error_exit = jpeg_fail;
  error.base.output_message = jpeg_quiet;
  if (setjmp(error.jump) != 0) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_stdio_src(&d, f);
  jpeg_read_header(&d, TRUE);
  *width = static_cast<int32_t>(d.image_width);
  *height = static_cast<int32_t>(d.image_height);
  jpeg_destroy_decompress(&d);
  return *width > 0 && *height > 0;
}
}  // namespace

Status host_image_size(const std::string& file, int32_t* width, int32_t* height) {
  File f(std::fopen(file.c_str(), "rb"));
  if (!f) return imgst::unreadable;
  if (png_size(f.get(), width, height)) return 0;
  // png_size has moved the read position, and jpeg_size needs the file from its first byte.
  std::rewind(f.get());
  if (jpeg_size(f.get(), width, height)) return 0;
  return imgst::unreadable;
}

Status quvzimg(ImageLibrary* library, int32_t operation, ImageCall* call) {
  if (!library || !call) return st::bad_item;
  Status s = 0;
  switch (operation) {
    case imgop::prepare:
      s = host_image_size(call->source, &call->natural_width, &call->natural_height);
      // A failed prepare also drops an earlier image: scale, position and draw then answer
      // no_image until a prepare succeeds.
      library->prepared = s == 0;
      break;
    case imgop::scale_fast:
      if (!library->fast_scaling) s = imgst::unknown_op;
      else if (!library->prepared) s = imgst::no_image;
      break;
    case imgop::scale:
    case imgop::position:
    case imgop::draw:
      if (!library->prepared) s = imgst::no_image;
      break;
    case imgop::end: break;
    default: s = imgst::unknown_op;
  }
  // Recorded after the switch, so a prepare's entry holds the sizes it found. Failed and unknown
  // operations are recorded too; null arguments return earlier.
  library->calls.emplace_back(operation, *call);
  return s;
}
