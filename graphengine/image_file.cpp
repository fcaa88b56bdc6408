/*
 * Picks a canvas by the file's extension and turns the finished drawing into that file. Pixel
 * types share one RGB24 surface, whose rows are copied into a RasterImage and encoded by the
 * host's writer. An SVG surface writes to the path itself, so write_image only finishes it. Both
 * steps work out the type from the path and must be given the same one.
 */
#include "graphengine/image_file.h"

#include <cairo-svg.h>
#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/graphics/image_writers.h"

namespace graph_engine {
namespace {
bool ends_with(const std::string& s, const char* ext) {
  const size_t n = std::strlen(ext);
  // The name must be longer than the extension, so a path that is just ".svg" does not match and
  // becomes a PNG.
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
  // On failure cairo returns a surface in an error state, not null, so the caller learns of it
  // from the status.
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
  // Finishing comes before the status check because errors in writing the remaining output show
  // only then; nothing can be drawn on the surface afterwards.
  cairo_surface_finish(surface);
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return true;
  std::remove(path.c_str());
  *error = "the image " + path + " could not be written whole: " + cairo_status_to_string(cairo_surface_status(surface));
  return false;
}
}  // namespace

bool write_image(cairo_surface_t* surface, const std::string& path, int32_t dpi, std::string* error) {
  const ImageType type = image_type_of(path);
  if (type == ImageType::svg) return finish_svg(surface, path, error);
  // Completes pending drawing before the pixels are read directly from memory.
  cairo_surface_flush(surface);
  // the canvas is opaque: its pixels are the picture's as they stand
  RasterImage image;
  image.width = cairo_image_surface_get_width(surface);
  image.height = cairo_image_surface_get_height(surface);
  image.dpi = dpi;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < image.height; ++y) {
    uint32_t* row = &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)];
    // Copied row by row because the stride may be larger than width * 4, while the target rows are
    // packed.
    std::memcpy(row, data + static_cast<size_t>(y) * static_cast<size_t>(stride), static_cast<size_t>(image.width) * 4);
    // RGB24 leaves the top byte undefined, so it is set to full alpha: 0x00112233 becomes
    // 0xFF112233.
    for (int32_t x = 0; x < image.width; ++x) row[x] |= 0xFF000000u;
  }
  const char* format = type == ImageType::jpeg ? "JPEG" : type == ImageType::bmp ? "BMP" : "PNG";
  if (host_image_write(image, format, path) == 0) return true;
  *error = "the image " + path + " cannot be written whole: " + std::strerror(errno);
  return false;
}

}  // namespace graph_engine
