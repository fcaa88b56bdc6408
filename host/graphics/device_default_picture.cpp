// The default picture (device_default_picture.h).
#include "host/graphics/device_default_picture.h"

#include <cairo.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {
namespace fs = std::filesystem;

// Draws a gray 32 by 32 pixel placeholder with cairo and hands out the path of its PNG file. The
// first call of host_default_picture builds the single PictureFile, whose constructor makes the
// directory and has draw fill it. Its destructor removes the directory again.
constexpr int kSide = 32;

struct PictureFile {
  std::string dir, file;
  PictureFile() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "yolpicture-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string. On failure both paths stay
    // empty.
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    const std::string path = (fs::path(dir) / "default.png").string();
    // dir is already set here, so the destructor also removes the directory of a failed drawing.
    if (draw(path)) file = path;
  }
  ~PictureFile() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  // A copy's destructor would delete the directory the other object still names.
  PictureFile(const PictureFile&) = delete;
  PictureFile& operator=(const PictureFile&) = delete;

  static bool draw(const std::string& path) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 2);
    // Inset by half the line width, so the frame covers pixels 0 to 2 and is not cut off.
    cairo_rectangle(cr, 1, 1, kSide - 2, kSide - 2);
    cairo_stroke(cr);
    // The question mark as strokes, so that no font is needed: a hook of an
    // arc, a short stem and a dot.
    cairo_set_line_width(cr, 3.5);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Runs from the left (10, 11) over the top to about (20.2, 15.2); the line then joins it to
    // the stem's end.
    cairo_arc(cr, 16, 11, 6, M_PI, 2.25 * M_PI);
    cairo_line_to(cr, 16, 19);
    cairo_stroke(cr);
    cairo_arc(cr, 16, 25, 2, 0, 2 * M_PI);
    cairo_fill(cr);
    // A cairo context keeps its first error, so one test covers all the drawing calls above.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS &&
                    cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return ok;
  }
};
}  // namespace

const std::string& host_default_picture() {
  static const PictureFile picture;
  return picture.file;
}
