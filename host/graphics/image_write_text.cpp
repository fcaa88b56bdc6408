// The image library's hand-written formats: PBM (binary, black where the
// luminance is below half), XBM (the same bits as C source) and XPM (C source
// with a palette of at most 256 colours).
#include <cctype>
#include <string>

#include "host/graphics/image_palette.h"
#include "host/graphics/image_writers.h"

namespace {
constexpr uint32_t kHalf = 128;
constexpr int kXbmBytesALine = 12;
// The characters that name an XPM colour: no quote, no backslash.
constexpr char kXpmCodes[] = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+@";
constexpr size_t kXpmCodeCount = sizeof kXpmCodes - 1;

bool black(const RasterImage& image, int32_t x, int32_t y) { return raster_luminance(image.at(x, y)) < kHalf; }

// The bits of one row, eight pixels a byte, leftmost pixel first in the high
// bit (PBM) or the low bit (XBM).
std::vector<uint8_t> bit_row(const RasterImage& image, int32_t y, bool low_first) {
  std::vector<uint8_t> bits(static_cast<size_t>((image.width + 7) / 8), 0);
  for (int32_t x = 0; x < image.width; ++x)
    if (black(image, x, y)) bits[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(low_first ? 1u << (x % 8) : 0x80u >> (x % 8));
  return bits;
}

// A C identifier from a file's name: letters, digits and underscores.
std::string c_name(const std::string& name) {
  std::string out;
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out.insert(out.begin(), '_');
  return out;
}

std::string xpm_code(size_t index, int width) {
  std::string code;
  for (int k = 0; k < width; ++k, index /= kXpmCodeCount) code += kXpmCodes[index % kXpmCodeCount];
  return code;
}
}  // namespace

bool write_pbm_file(std::FILE* f, const RasterImage& image) {
  std::fprintf(f, "P4\n%d %d\n", image.width, image.height);
  for (int32_t y = 0; y < image.height; ++y) {
    const std::vector<uint8_t> bits = bit_row(image, y, false);
    std::fwrite(bits.data(), 1, bits.size(), f);
  }
  return true;
}

bool write_xbm_file(std::FILE* f, const RasterImage& image, const std::string& name) {
  const std::string id = c_name(name);
  std::fprintf(f, "#define %s_width %d\n#define %s_height %d\nstatic unsigned char %s_bits[] = {", id.c_str(),
               image.width, id.c_str(), image.height, id.c_str());
  size_t written = 0;
  for (int32_t y = 0; y < image.height; ++y)
    for (uint8_t b : bit_row(image, y, true)) {
      std::fprintf(f, "%s%s0x%02x", written ? "," : "", written % kXbmBytesALine == 0 ? "\n  " : " ", b);
      ++written;
    }
  std::fputs("};\n", f);
  return true;
}

bool write_xpm_file(std::FILE* f, const RasterImage& image, const std::string& name) {
  const IndexedImage indexed = quantise_image(image);
  const int width = indexed.palette.size() <= kXpmCodeCount ? 1 : 2;
  std::fprintf(f, "/* XPM */\nstatic char *%s[] = {\n\"%d %d %zu %d\",\n", c_name(name).c_str(), image.width,
               image.height, indexed.palette.size(), width);
  for (size_t k = 0; k < indexed.palette.size(); ++k)
    std::fprintf(f, "\"%s c #%06X\",\n", xpm_code(k, width).c_str(), indexed.palette[k]);
  std::string line;
  for (int32_t y = 0; y < image.height; ++y) {
    line = "\"";
    for (int32_t x = 0; x < image.width; ++x) line += xpm_code(indexed.indices[static_cast<size_t>(y) * image.width + x], width);
    line += y + 1 < image.height ? "\",\n" : "\"\n";
    std::fputs(line.c_str(), f);
  }
  std::fputs("};\n", f);
  return true;
}
