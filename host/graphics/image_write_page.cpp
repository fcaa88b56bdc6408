// The image library's page formats: the picture on cairo's PostScript surface
// at its resolution (72 points an inch), as PostScript or as encapsulated
// PostScript with an interchange preview (EPSI: the picture's grey levels as
// hexadecimal comment lines, after the header comments).
#include <cairo-ps.h>
#include <cairo.h>

#include <algorithm>
#include <string>

#include "host/graphics/image_writers.h"

namespace {
constexpr double kPointsAnInch = 72;
constexpr int32_t kScreenDpi = 96;
constexpr size_t kPreviewBytesALine = 120;  // 240 hexadecimal digits: under the 255 a comment line may hold

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// The picture as cairo draws it: an image surface over the pixels.
cairo_surface_t* picture_surface(const RasterImage& image) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int32_t y = 0; y < image.height; ++y)
    std::copy_n(&image.pixels[static_cast<size_t>(y) * image.width], image.width,
                reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride));
  cairo_surface_mark_dirty(s);
  return s;
}

// The preview: one byte of grey a pixel of the page, at one pixel a point.
std::string preview(const RasterImage& image, double scale) {
  const int32_t w = std::max(1, static_cast<int32_t>(image.width * scale + 0.5));
  const int32_t h = std::max(1, static_cast<int32_t>(image.height * scale + 0.5));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string lines;
  size_t count = 0;
  for (int32_t y = 0; y < h; ++y) {
    const int32_t sy = std::min(image.height - 1, static_cast<int32_t>(y / scale));
    for (int32_t x = 0; x < w; x += static_cast<int32_t>(kPreviewBytesALine)) {
      lines += "% ";
      for (int32_t k = x; k < std::min(w, x + static_cast<int32_t>(kPreviewBytesALine)); ++k) {
        const uint32_t g = raster_luminance(image.at(std::min(image.width - 1, static_cast<int32_t>(k / scale)), sy));
        lines += kHex[g >> 4];
        lines += kHex[g & 15];
      }
      lines += '\n';
      ++count;
    }
  }
  return "%%BeginPreview: " + std::to_string(w) + " " + std::to_string(h) + " 8 " + std::to_string(count) + "\n" +
         lines + "%%EndPreview\n";
}
}  // namespace

bool write_postscript_file(std::FILE* f, const RasterImage& image, bool eps_with_preview) {
  const double scale = kPointsAnInch / (image.dpi > 0 ? image.dpi : kScreenDpi);
  std::string text;
  cairo_surface_t* page =
      cairo_ps_surface_create_for_stream(append, &text, image.width * scale, image.height * scale);
  cairo_ps_surface_set_eps(page, eps_with_preview ? 1 : 0);
  cairo_surface_t* picture = picture_surface(image);
  cairo_t* cr = cairo_create(page);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  cairo_surface_destroy(picture);
  cairo_surface_finish(page);
  const bool ok = drawn && cairo_surface_status(page) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(page);
  if (!ok) return false;
  if (eps_with_preview) {
    const size_t end = text.find("%%EndComments\n");
    if (end == std::string::npos) return false;
    text.insert(end + 14, preview(image, scale));
  }
  return std::fwrite(text.data(), 1, text.size(), f) == text.size();
}
