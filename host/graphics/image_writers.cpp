// The image library's writers by format name (host/graphics/image_writers.h).
#include "host/graphics/image_writers.h"

#include <cstdio>
#include <filesystem>

#include "host/graphics/image_module.h"
#include "host/core/letter_case.h"

namespace {
// A format name is looked up in a table, and the picture goes to the writer of the family found
// there. TIFF and GIF writers get the path, because their libraries open it; the other families
// share one FILE opened and closed in write_whole. Unknown names and empty pictures are refused
// before the disk is touched, and a failed write removes the path.
enum class Family { png, jpeg, bmp, tiff, gif, pbm, xbm, xpm, ps, epsi };

struct Format {
  const char* name;
  Family family;
};

// Names must be in capitals, since format_named compares them with the upper-cased request.
constexpr Format kFormats[] = {
    {"PNG", Family::png},   {"JPEG", Family::jpeg}, {"JFIF", Family::jpeg}, {"GIF", Family::gif},
    {"BMP", Family::bmp},   {"DIB", Family::bmp},   {"TIFF", Family::tiff}, {"PBM", Family::pbm},
    {"XBM", Family::xbm},   {"XPM", Family::xpm},   {"PS", Family::ps},     {"EPSI", Family::epsi},
};

const Format* format_named(std::string_view name) {
  const std::string upper = upper_case(name);
  for (const Format& f : kFormats)
    if (upper == f.name) return &f;
  return nullptr;
}

// The writers that take an open file.
bool write_stream(std::FILE* f, Family family, const RasterImage& image, const std::string& path) {
  // XBM and XPM name their C arrays after the file: "out/pic.xbm" gives "pic".
  const std::string stem = std::filesystem::path(path).stem().string();
  switch (family) {
    case Family::png: return write_png_file(f, image);
    case Family::jpeg: return write_jpeg_file(f, image);
    case Family::bmp: return write_bmp_file(f, image);
    case Family::pbm: return write_pbm_file(f, image);
    case Family::xbm: return write_xbm_file(f, image, stem);
    case Family::xpm: return write_xpm_file(f, image, stem);
    case Family::ps: return write_postscript_file(f, image, false);
    case Family::epsi: return write_postscript_file(f, image, true);
    // TIFF and GIF would end here, but write_whole has already handled them.
    default: return false;
  }
}

bool write_whole(Family family, const RasterImage& image, const std::string& path) {
  if (family == Family::tiff) return write_tiff_file(path, image);
  if (family == Family::gif) return write_gif_file(path, image);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  // ferror catches failed writes in the writers that return true without checking.
  bool ok = write_stream(f, family, image, path) && !std::ferror(f);
  // fclose comes first so that it runs even when ok is false; it also flushes, so a disk that
  // fills up at the end counts as failure.
  return (std::fclose(f) == 0) && ok;
}
}  // namespace

bool host_image_writes(std::string_view format) { return format_named(format) != nullptr; }

Status host_image_write(const RasterImage& image, std::string_view format, const std::string& path) {
  const Format* f = format_named(format);
  if (!f) return imgst::unknown_format;
  if (image.width < 1 || image.height < 1) return imgst::no_image;
  if (write_whole(f->family, image, path)) return 0;
  std::remove(path.c_str());
  return imgst::unwritable;
}
