// The image library's writers of pixel files: PNG (libpng), JPEG/JFIF
// (libjpeg), BMP and DIB (by hand), TIFF (libtiff) and GIF (giflib, through
// the palette quantiser).
#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include <cstdarg>
#include <csetjmp>
#include <memory>

#include "host/graphics/image_palette.h"
#include "host/graphics/image_writers.h"

namespace {
// Each writer here turns a picture of 0x00RRGGBB words into one file format. PNG, JPEG, BMP and
// TIFF pull rows one at a time through row_bytes into a single reused buffer, while GIF first
// reduces the whole picture to a palette and sends rows of indices. PNG, JPEG and BMP write to a
// FILE the caller opens and closes; TIFF and GIF open and close the path themselves. Library
// failures come back as false, by longjmp from libpng and libjpeg and by return codes from libtiff
// and giflib.
constexpr double kInchesPerMetre = 39.37007874015748;
constexpr int32_t kScreenDpi = 96;
constexpr int kJpegQuality = 90;
constexpr int kPngLevel = 3;

// A zero or negative dpi counts as unset, so no density field is written as zero.
int32_t dpi_of(const RasterImage& image) { return image.dpi > 0 ? image.dpi : kScreenDpi; }
// 96 dots an inch make 3779.53 a metre; the added half rounds that to 3780 where the cast alone
// would cut it to 3779.
uint32_t per_metre(const RasterImage& image) { return static_cast<uint32_t>(dpi_of(image) * kInchesPerMetre + 0.5); }

// One row as bytes in the order given (0 red, 2 blue first).
void row_bytes(const RasterImage& image, int32_t y, bool blue_first, uint8_t* out) {
  for (int32_t x = 0; x < image.width; ++x) {
    const uint32_t p = image.at(x, y);
    // The narrowing casts drop the higher bits: 0x00102030 gives red 0x10, green 0x20, blue 0x30.
    const uint8_t r = static_cast<uint8_t>(p >> 16), g = static_cast<uint8_t>(p >> 8), b = static_cast<uint8_t>(p);
    out[3 * x] = blue_first ? b : r;
    out[3 * x + 1] = g;
    out[3 * x + 2] = blue_first ? r : b;
  }
}

// mgr must stay the first member: libjpeg only holds a pointer to it, and jpeg_fail casts that
// pointer back to the whole struct to reach jump.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// libjpeg requires that error_exit never returns, so control leaves for the setjmp in
// write_jpeg_file.
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpeg_quiet(j_common_ptr) {}

// Shifting makes the order low byte first on every host: 54 in four bytes is 36 00 00 00 in hex.
void put_le(std::FILE* f, uint32_t v, int bytes) {
  for (int k = 0; k < bytes; ++k) std::fputc(static_cast<int>((v >> (8 * k)) & 0xFF), f);
}

void tiff_quiet(const char*, const char*, va_list) {}
// A file that cannot be written is an answer, not a message.
void png_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_quiet(png_structp, png_const_charp) {}
}  // namespace

bool write_png_file(std::FILE* f, const RasterImage& image) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_fail, png_quiet);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // The row is built before setjmp, so a jump back skips no constructor and the early return still
  // frees it. png and info are also set by then and stay unchanged while rows are written, which
  // keeps their values defined after a jump.
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, per_metre(image), per_metre(image), PNG_RESOLUTION_METER);
  // Pictures drawn here are mostly flat colour: each row's difference from
  // the one above at zlib's level 3 is about a third of the time of the
  // default's trial of every filter at level 6, the file a tenth to a
  // quarter larger.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_level(png, kPngLevel);
  // Size, density, filter and compression level have to be set before this call, which writes the
  // chunks that precede the pixels.
  png_write_info(png, info);
  for (int32_t y = 0; y < image.height; ++y) {
    row_bytes(image, y, false, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool write_jpeg_file(std::FILE* f, const RasterImage& image) {
  jpeg_compress_struct info{};
  JpegError err{};
  // The error manager and the jump target come before jpeg_create_compress because creation itself
  // can fail; the zeroed info lets jpeg_destroy_compress run even then.
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.output_message = jpeg_quiet;
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also overwrite quality and
  // density, so those are set after.
  jpeg_set_defaults(&info);  // writes the JFIF marker
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  info.density_unit = 1;  // dots per inch
  info.X_density = info.Y_density = static_cast<UINT16>(dpi_of(image));
  jpeg_start_compress(&info, TRUE);
  for (int32_t y = 0; y < image.height; ++y) {
    row_bytes(image, y, false, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  // libjpeg raises an error here if fewer than image_height rows were written.
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

// A 24-bit bottom-up device-independent bitmap with its 40-byte header (BMP
// and DIB are the same file).
bool write_bmp_file(std::FILE* f, const RasterImage& image) {
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15, and (15 + 3) & ~3 gives
  // 16.
  const uint32_t stride = (static_cast<uint32_t>(image.width) * 3 + 3) & ~3u;
  const uint32_t size = stride * static_cast<uint32_t>(image.height);
  std::fwrite("BM", 1, 2, f);
  // File size, reserved, offset of the pixels (14 bytes of file header plus 40), header size,
  // width, height. The positive height is what marks the rows as bottom-up.
  for (uint32_t v : {54 + size, 0u, 54u, 40u, static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height)})
    put_le(f, v, 4);
  put_le(f, 1, 2);   // planes
  put_le(f, 24, 2);  // bits a pixel
  // No compression, the pixel bytes, both resolutions, then zero palette counts.
  for (uint32_t v : {0u, size, per_metre(image), per_metre(image), 0u, 0u}) put_le(f, v, 4);
  // row_bytes fills only width * 3 bytes, so the padding keeps the zeros set here.
  std::vector<uint8_t> row(stride, 0);
  for (int32_t y = image.height; y-- > 0;) {
    row_bytes(image, y, true, row.data());
    std::fwrite(row.data(), 1, stride, f);
  }
  // Failed writes are not seen here; write_whole finds them with ferror and the result of fclose.
  return true;
}

bool write_tiff_file(const std::string& path, const RasterImage& image) {
  // libtiff keeps these handlers for the whole process, so they stay in force after this file is
  // done.
  TIFFSetErrorHandler(tiff_quiet);
  TIFFSetWarningHandler(tiff_quiet);
  TIFF* t = TIFFOpen(path.c_str(), "w");
  if (!t) return false;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The library derives the strip size from the length of a scanline, so width, samples and bits
  // must already be set.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi_of(image)));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi_of(image)));
  std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3);
  bool ok = true;
  for (int32_t y = 0; ok && y < image.height; ++y) {
    row_bytes(image, y, false, row.data());
    ok = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  // TIFFClose returns nothing, so this flush is the last chance to learn of a failed write. It
  // stands left of the && to run even after a failed row.
  ok = TIFFFlush(t) == 1 && ok;
  TIFFClose(t);
  return ok;
}

bool write_gif_file(const std::string& path, const RasterImage& image) {
  const IndexedImage indexed = quantise_image(image);
  // A GIF colour table has a power of two entries: 5 colours take 3 bits and 8 entries, the spare
  // ones black. One colour still takes 1 bit.
  int bits = 1;
  while ((1u << bits) < indexed.palette.size()) ++bits;
  std::vector<GifColorType> colours(size_t{1} << bits, GifColorType{0, 0, 0});
  for (size_t k = 0; k < indexed.palette.size(); ++k) {
    const uint32_t c = indexed.palette[k];
    colours[k] = GifColorType{static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)};
  }
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (!gif) return false;
  ColorMapObject* map = GifMakeMapObject(1 << bits, colours.data());
  // The chain stops at the first failure, a null map included, and ok then skips the rows as well.
  bool ok = map && EGifPutScreenDesc(gif, image.width, image.height, bits, 0, map) == GIF_OK &&
            EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  std::vector<GifPixelType> row(static_cast<size_t>(image.width));
  for (int32_t y = 0; ok && y < image.height; ++y) {
    // EGifPutLine takes a writable pointer, so it gets a copy and the const indices stay as they
    // are.
    std::memcpy(row.data(), &indexed.indices[static_cast<size_t>(y) * image.width], row.size());
    ok = EGifPutLine(gif, row.data(), image.width) == GIF_OK;
  }
  GifFreeMapObject(map);
  // The close stands left of the && so that the file is closed whether or not the rows succeeded.
  return EGifCloseFile(gif, &error) == GIF_OK && ok;
}
