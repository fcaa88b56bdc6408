// The canvas the engine draws on and the image file it becomes: PNG (with its
// resolution), or JPEG or BMP when the file's name ends so, all from a pixel
// canvas; or SVG, drawn as vectors on cairo's SVG surface straight into the
// file.
#pragma once
#include <cairo.h>

#include <string>

namespace graph_engine {

enum class ImageType { png, jpeg, bmp, svg };

// The type a file name asks for (its extension, in either case); PNG otherwise.
ImageType image_type_of(const std::string& path);

// The canvas for the image file, pw by ph pixels (points for SVG); check its
// status.
cairo_surface_t* open_canvas_for(const std::string& path, int32_t pw, int32_t ph);

// Text on a vector canvas measured as on the pixel canvas (whole-pixel
// advances), so a graph is laid out alike in every type and the maps agree.
void measure_text_as_pixels(cairo_t* cr);

// False with `error` set when the file cannot be written; a half-written
// file is removed.
bool write_image(cairo_surface_t* surface, const std::string& path, int32_t dpi, std::string* error);

}  // namespace graph_engine
