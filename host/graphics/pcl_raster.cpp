// PCL 5 raster output (pcl_raster.h).
#include "host/core/narrowing.h"
#include "host/graphics/pcl_raster.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {
// A page becomes one string of printer commands and row data. pcl_page sends the settings and
// pass-through bytes, then takes each row through threshold_row, blank and pcl_pack_row, reusing
// one bit buffer. The caller adds pcl_reset around the pages.
constexpr char kEsc = '\x1b';
// The signed length byte sets this limit: 127 stands for 128 literal bytes and -127 for a run of
// 128.
constexpr int32_t kLongestRun = 128;

// command("*b", 2, 'M') gives ESC*b2M.
std::string command(const char* group, int32_t value, char final_byte) {
  std::string c(1, kEsc);
  c += group;
  c += std::to_string(value);
  c += final_byte;
  return c;
}

// The 2 mm of slack lets rounded sizes match, such as 216 by 279 for Letter.
bool near(double a, double b) { return std::fabs(a - b) < 2.0; }

// The row as bits, most significant first, 1 for black.
void threshold_row(const PclPage& page, int32_t y, std::vector<uint8_t>* bits) {
  // The loop only sets bits, so those of the previous row must be cleared first.
  std::fill(bits->begin(), bits->end(), 0);
  const auto* row = reinterpret_cast<const uint32_t*>(page.pixels + static_cast<size_t>(y) * page.stride);
  for (int32_t x = 0; x < page.width; ++x) {
    const uint32_t p = row[x];
    // The weights add up to 1000, keeping grey within 0 to 255: pure red gives 76 and prints
    // black, pure green 149 and stays white.
    const uint32_t grey = (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
    if (grey < 128) (*bits)[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
  }
}

bool blank(const std::vector<uint8_t>& bits) {
  for (uint8_t b : bits)
    if (b) return false;
  return true;
}
}  // namespace

std::string pcl_reset() { return std::string{kEsc, 'E'}; }

int32_t pcl_paper_code(double width_mm, double height_mm, bool* landscape) {
  *landscape = width_mm > height_mm;
  // Sizes are compared in portrait, so 297 by 210 still finds A4.
  const double w = *landscape ? height_mm : width_mm, h = *landscape ? width_mm : height_mm;
  static const struct {
    double w, h;
    int32_t code;
  } kPapers[] = {{215.9, 279.4, 2}, {215.9, 355.6, 3}, {210, 297, 26}, {297, 420, 27}, {184.15, 266.7, 1}};
  for (const auto& p : kPapers)
    if (near(w, p.w) && near(h, p.h)) return p.code;
  return 2;
}

// Runs and literals alternate, each behind its length byte. The bytes 01 02 03 03 become 01 01 02
// (two literals) and FF 03 (a run of two, 1 - 2 = -1).
std::string pcl_pack_row(const uint8_t* row, int32_t bytes) {
  std::string out;
  int32_t i = 0;
  while (i < bytes) {
    int32_t run = 1;
    while (i + run < bytes && run < kLongestRun && row[i + run] == row[i]) ++run;
    if (run >= 2) {
      out += static_cast<char>(static_cast<int8_t>(1 - run));
      out += static_cast<char>(row[i]);
      i += run;
      continue;
    }
    // Literal bytes up to the next run of two or more.
    int32_t n = 1;
    while (i + n < bytes && n < kLongestRun && !(i + n + 1 < bytes && row[i + n] == row[i + n + 1])) ++n;
    out += static_cast<char>(n - 1);
    out.append(reinterpret_cast<const char*>(row + i), static_cast<size_t>(n));
    i += n;
  }
  return out;
}

std::string pcl_page(const PclPage& page) {
  bool landscape = false;
  const int32_t paper = pcl_paper_code(page.width_mm, page.height_mm, &landscape);
  std::string out = command("&l", paper, 'A');
  out += command("&l", landscape ? 1 : 0, 'O');
  out += command("&l", 0, 'E');  // no top margin: the raster's rows are the page's
  out.append(page.pass_through);
  out += command("*t", page.resolution, 'R');
  // The raster starts at the cursor, so the cursor goes to the origin before the start command
  // below.
  out += command("*p", 0, 'X');
  out += command("*p", 0, 'Y');
  out += command("*r", page.width, 'S');
  out += command("*r", page.height, 'T');
  out += command("*r", 1, 'A');
  out += command("*b", 2, 'M');
  std::vector<uint8_t> bits(static_cast<size_t>((page.width + 7) / 8));
  for (int32_t y = 0; y < page.height; ++y) {
    threshold_row(page, y, &bits);
    // A blank row must still be sent, or the rows after it would move up.
    if (blank(bits)) {
      out += command("*b", 0, 'W');
      continue;
    }
    const std::string packed = pcl_pack_row(bits.data(), size32(bits.size()));
    // The count is that of the packed bytes, which follow at once.
    out += command("*b", size32(packed.size()), 'W');
    out += packed;
  }
  out += std::string{kEsc, '*', 'r', 'B'};
  out += '\f';
  return out;
}
