// The image library's writers: one picture written as a file of a format by
// name (PNG; JPEG and JFIF; GIF; BMP and DIB; TIFF; PBM, XBM and XPM; PS and
// EPSI). A writer that fails leaves no file behind.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "host/graphics/raster_image.h"
#include "host/core/status.h"

// Whether the library writes the format (the name in any case).
bool host_image_writes(std::string_view format);
// Writes the picture; imgst::unknown_format for a format it does not write,
// imgst::unwritable when the file cannot be written whole (nothing is left).
Status host_image_write(const RasterImage& image, std::string_view format, const std::string& path);

// The writers of each family, each to an open file (image_write_raster.cpp,
// image_write_text.cpp, image_write_page.cpp); false when the file is not whole.
bool write_png_file(std::FILE* f, const RasterImage& image);
bool write_jpeg_file(std::FILE* f, const RasterImage& image);
bool write_bmp_file(std::FILE* f, const RasterImage& image);
bool write_tiff_file(const std::string& path, const RasterImage& image);
bool write_gif_file(const std::string& path, const RasterImage& image);
bool write_pbm_file(std::FILE* f, const RasterImage& image);
bool write_xbm_file(std::FILE* f, const RasterImage& image, const std::string& name);
bool write_xpm_file(std::FILE* f, const RasterImage& image, const std::string& name);
bool write_postscript_file(std::FILE* f, const RasterImage& image, bool eps_with_preview);
