// Writes the drawn canvas to the image file: PNG (with its resolution), or
// JPEG or BMP when the file's name ends so.
#pragma once
#include <cairo.h>

#include <string>

namespace graph_engine {

enum class ImageType { png, jpeg, bmp };

// The type a file name asks for (its extension, in either case); PNG otherwise.
ImageType image_type_of(const std::string& path);

// False with `error` set when the file cannot be written; a half-written
// file is removed.
bool write_image(cairo_surface_t* surface, const std::string& path, int32_t dpi, std::string* error);

}  // namespace graph_engine
