#include "graphengine/image_file.h"

#include <cairo-svg.h>
#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <strings.h>
#include <vector>

namespace graph_engine {
namespace {
constexpr double kInchesPerMetre = 39.37007874015748;
constexpr int kJpegQuality = 90;

// One row of the canvas as RGB bytes (the canvas is opaque).
void rgb_row(const uint8_t* argb, int width, uint8_t* out) {
  for (int x = 0; x < width; ++x) {
    uint32_t p;
    std::memcpy(&p, argb + 4 * x, 4);
    out[3 * x] = static_cast<uint8_t>(p >> 16);
    out[3 * x + 1] = static_cast<uint8_t>(p >> 8);
    out[3 * x + 2] = static_cast<uint8_t>(p);
  }
}

struct Canvas {
  const uint8_t* data;
  int width, height, stride;
};

bool write_png(std::FILE* f, const Canvas& c, int32_t dpi) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> row(static_cast<size_t>(c.width) * 3);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(c.width), static_cast<png_uint_32>(c.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto per_metre = static_cast<png_uint_32>(dpi * kInchesPerMetre + 0.5);
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < c.height; ++y) {
    rgb_row(c.data + static_cast<size_t>(y) * c.stride, c.width, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

bool write_jpeg(std::FILE* f, const Canvas& c, int32_t dpi) {
  jpeg_compress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  std::vector<uint8_t> row(static_cast<size_t>(c.width) * 3);
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = static_cast<JDIMENSION>(c.width);
  info.image_height = static_cast<JDIMENSION>(c.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  info.density_unit = 1;  // dots per inch
  info.X_density = info.Y_density = static_cast<UINT16>(dpi);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < c.height; ++y) {
    rgb_row(c.data + static_cast<size_t>(y) * c.stride, c.width, row.data());
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

void put16(std::FILE* f, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}
void put32(std::FILE* f, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

// A 24-bit bottom-up BMP with its 40-byte information header.
bool write_bmp(std::FILE* f, const Canvas& c, int32_t dpi) {
  const uint32_t row_bytes = (static_cast<uint32_t>(c.width) * 3 + 3) & ~3u;
  const uint32_t pixels = row_bytes * static_cast<uint32_t>(c.height);
  std::fwrite("BM", 1, 2, f);
  put32(f, 54 + pixels);
  put32(f, 0);
  put32(f, 54);
  put32(f, 40);
  put32(f, static_cast<uint32_t>(c.width));
  put32(f, static_cast<uint32_t>(c.height));
  put16(f, 1);
  put16(f, 24);
  put32(f, 0);
  put32(f, pixels);
  const auto per_metre = static_cast<uint32_t>(dpi * kInchesPerMetre + 0.5);
  put32(f, per_metre);
  put32(f, per_metre);
  put32(f, 0);
  put32(f, 0);
  std::vector<uint8_t> row(row_bytes, 0);
  for (int y = c.height; y-- > 0;) {
    rgb_row(c.data + static_cast<size_t>(y) * c.stride, c.width, row.data());
    for (int x = 0; x < c.width; ++x) std::swap(row[3 * x], row[3 * x + 2]);  // BMP keeps blue first
    std::fwrite(row.data(), 1, row_bytes, f);
  }
  return true;
}

bool ends_with(const std::string& s, const char* ext) {
  const size_t n = std::strlen(ext);
  return s.size() > n && strcasecmp(s.c_str() + s.size() - n, ext) == 0;
}
}  // namespace

ImageType image_type_of(const std::string& path) {
  if (ends_with(path, ".svg")) return ImageType::svg;
  if (ends_with(path, ".jpg") || ends_with(path, ".jpeg")) return ImageType::jpeg;
  if (ends_with(path, ".bmp")) return ImageType::bmp;
  return ImageType::png;
}

cairo_surface_t* open_canvas_for(const std::string& path, int32_t pw, int32_t ph) {
  if (image_type_of(path) != ImageType::svg) return cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
  cairo_surface_t* s = cairo_svg_surface_create(path.c_str(), pw, ph);
  cairo_svg_surface_restrict_to_version(s, CAIRO_SVG_VERSION_1_1);
  // a pixel of the canvas is a pixel of the page, as the PNG's are
  cairo_svg_surface_set_document_unit(s, CAIRO_SVG_UNIT_PX);
  return s;
}

void measure_text_as_pixels(cairo_t* cr) {
  if (cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE) return;
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_DEFAULT);
  cairo_set_font_options(cr, fo);
  cairo_font_options_destroy(fo);
}

namespace {
// The SVG surface writes as it goes: finishing it writes the rest.
bool finish_svg(cairo_surface_t* surface, const std::string& path, std::string* error) {
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return true;
  std::remove(path.c_str());
  *error = "the image " + path + " could not be written whole: " + cairo_status_to_string(cairo_surface_status(surface));
  return false;
}
}  // namespace

bool write_image(cairo_surface_t* surface, const std::string& path, int32_t dpi, std::string* error) {
  if (image_type_of(path) == ImageType::svg) return finish_svg(surface, path, error);
  cairo_surface_flush(surface);
  const Canvas c{cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
                 cairo_image_surface_get_height(surface), cairo_image_surface_get_stride(surface)};
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "the image " + path + " cannot be written: " + std::strerror(errno);
    return false;
  }
  bool ok = false;
  switch (image_type_of(path)) {
    case ImageType::png: ok = write_png(f, c, dpi); break;
    case ImageType::jpeg: ok = write_jpeg(f, c, dpi); break;
    case ImageType::bmp: ok = write_bmp(f, c, dpi); break;
    case ImageType::svg: break;
  }
  ok = ok && !std::ferror(f);
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::remove(path.c_str());
    *error = "the image " + path + " could not be written whole";
  }
  return ok;
}

}  // namespace graph_engine
