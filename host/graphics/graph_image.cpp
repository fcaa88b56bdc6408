// PNG images of replayed graph segments, written with libpng: a white image
// of the context's size with each element that is left drawn as the black
// outline of the rectangle over its points.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/graphics/graph_library.h"

namespace {
// Turns a segment into an RGB pixel buffer in memory, then writes that buffer out as a PNG.
// host_graph_write_png checks the size, has draw scale the elements and outline blacken their
// edges, and only then opens the file, so a refused size touches no file. The FILE handle belongs
// to a guard whose destructor closes it on each return path, libpng failures included.
struct PngFile {
  FILE* file = nullptr;
  ~PngFile() {
    if (file) std::fclose(file);
  }
};

// libpng requires that an error handler does not return; the jump lands at the setjmp in
// host_graph_write_png, which frees the structs.
void png_write_fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_write_quiet(png_structp, png_const_charp) {}

void outline(std::vector<uint8_t>& pixels, int32_t w, int32_t h, int32_t l, int32_t t, int32_t r, int32_t b) {
  auto dot = [&](int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x));
    pixels[at] = pixels[at + 1] = pixels[at + 2] = 0;
  };
  // Clipping the loop to the image means an edge from -1 to 100000 costs only w steps; dot still
  // drops a row that lies outside.
  for (int32_t x = std::max(l, 0); x <= std::min(r, w - 1); ++x) {
    dot(x, t);
    dot(x, b);
  }
  for (int32_t y = std::max(t, 0); y <= std::min(b, h - 1); ++y) {
    dot(l, y);
    dot(r, y);
  }
}

std::vector<uint8_t> draw(const GraphSegment& s, int32_t w, int32_t h) {
  std::vector<uint8_t> pixels(3 * static_cast<size_t>(w) * static_cast<size_t>(h), 255);
  if (s.width <= 0 || s.height <= 0) return pixels;
  const double fx = w / s.width, fy = h / s.height;
  // A stored point that is no number lies off the image, as one far outside it does.
  auto px = [](double v) { return v != v ? -1 : static_cast<int32_t>(std::clamp(v, -1.0, 100000.0)); };
  for (const GraphElement& e : s.elements) {
    if ((e.flags & gseg::deleted) || e.points.size() < 2) continue;
    double l = e.points[0], r = l, bt = e.points[1], tp = bt;
    for (size_t i = 2; i + 1 < e.points.size(); i += 2) {
      l = std::min(l, e.points[i]);
      r = std::max(r, e.points[i]);
      bt = std::min(bt, e.points[i + 1]);
      tp = std::max(tp, e.points[i + 1]);
    }
    // Stored y grows upwards but rows grow downwards, so the top row comes from the largest y:
    // with height 120 and h 480, fy is 4 and y 90 lands on row 120.
    outline(pixels, w, h, px(l * fx), px((s.height - tp) * fy), px(r * fx), px((s.height - bt) * fy));
  }
  return pixels;
}
}  // namespace

Status host_graph_write_png(const GraphSegment& segment, const GraphContext& context) {
  const int32_t w = context.image_width, h = context.image_height;
  // The cap holds the pixel buffer to 300,000,000 bytes at three per pixel.
  if (w < 1 || h < 1 || w > 10000 || h > 10000) return graph_st::image_failed;
  std::vector<uint8_t> pixels = draw(segment, w, h);
  PngFile out;
  out.file = std::fopen(context.image_file.c_str(), "wb");
  if (!out.file) return graph_st::image_failed;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_write_fail, png_write_quiet);
  if (!png) return graph_st::image_failed;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return graph_st::image_failed;
  }
  png_init_io(png, out.file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int32_t y = 0; y < h; ++y) png_write_row(png, pixels.data() + 3 * static_cast<size_t>(y) * static_cast<size_t>(w));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only here, so a full disk shows as a failed flush; the
  // guard's close reports nothing.
  return std::fflush(out.file) == 0 ? 0 : graph_st::image_failed;
}
