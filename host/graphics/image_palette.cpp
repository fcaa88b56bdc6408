// The palette quantiser (host/graphics/image_palette.h).
#include "host/graphics/image_palette.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {
constexpr int kBins = 1 << 15;  // 5 bits of red, green and blue

// Keeps the top five bits of each channel, red highest: 0xFF8040 gives 31, 16 and 8, packed as
// 0x7E08.
int bin_of(uint32_t p) { return static_cast<int>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F)); }
// Channel 0 is red, 1 green and 2 blue, each from 0 to 31.
int channel(int bin, int c) { return (bin >> (10 - 5 * c)) & 0x1F; }

// The exact colours, when there are few enough.
bool exact_palette(const RasterImage& image, size_t most, IndexedImage* out) {
  std::unordered_map<uint32_t, uint8_t> seen;
  out->indices.resize(image.pixels.size());
  for (size_t k = 0; k < image.pixels.size(); ++k) {
    const uint32_t c = image.pixels[k] & 0xFFFFFF;
    auto [at, added] = seen.try_emplace(c, static_cast<uint8_t>(seen.size()));
    if (added) {
      // The caller keeps most at 256 or below, so an accepted index fits its byte. Giving up here
      // leaves out partly filled, and quantise_image discards it.
      if (seen.size() > most) return false;
      out->palette.push_back(c);
    }
    out->indices[k] = at->second;
  }
  return true;
}

// The counts decide where boxes are cut; the sums of the full 8-bit channels let a palette entry
// be a true average, not a bin's rounded colour.
struct Histogram {
  std::vector<uint32_t> count = std::vector<uint32_t>(kBins, 0);
  std::vector<std::array<uint64_t, 3>> sum = std::vector<std::array<uint64_t, 3>>(kBins, {0, 0, 0});
};

// A box of bins: the ones it holds, and their pixels.
struct Box {
  std::vector<int> bins;
  uint64_t pixels = 0;
  int widest = 0, span = 0;  // the channel it spans most, and by how much
};

void measure(Box* b, const Histogram& h) {
  b->pixels = 0;
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  for (int bin : b->bins) {
    b->pixels += h.count[bin];
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], channel(bin, c));
      hi[c] = std::max(hi[c], channel(bin, c));
    }
  }
  // On equal spans the earlier channel wins, red before green before blue.
  b->widest = 0;
  for (int c = 1; c < 3; ++c)
    if (hi[c] - lo[c] > hi[b->widest] - lo[b->widest]) b->widest = c;
  b->span = hi[b->widest] - lo[b->widest];
}

// Splits the box at the median pixel along its widest channel.
Box split(Box* b, const Histogram& h) {
  const int c = b->widest;
  std::sort(b->bins.begin(), b->bins.end(), [c](int x, int y) { return channel(x, c) < channel(y, c); });
  uint64_t seen = 0;
  // Needs at least two bins. Starting at 1 and capping at size - 1 leaves neither half empty:
  // counts 10, 1, 1 cut after the first bin, while 1, 1, 10 run to the end and are capped to 2.
  size_t cut = 1;
  for (; cut < b->bins.size(); ++cut) {
    seen += h.count[b->bins[cut - 1]];
    if (2 * seen >= b->pixels) break;
  }
  cut = std::min(cut, b->bins.size() - 1);
  Box other;
  other.bins.assign(b->bins.begin() + static_cast<std::ptrdiff_t>(cut), b->bins.end());
  b->bins.resize(cut);
  measure(b, h);
  measure(&other, h);
  return other;
}

void median_cut(const RasterImage& image, size_t most, IndexedImage* out) {
  Histogram h;
  for (uint32_t p : image.pixels) {
    const int bin = bin_of(p);
    ++h.count[bin];
    h.sum[bin][0] += (p >> 16) & 0xFF;
    h.sum[bin][1] += (p >> 8) & 0xFF;
    h.sum[bin][2] += p & 0xFF;
  }
  std::vector<Box> boxes(1);
  for (int bin = 0; bin < kBins; ++bin)
    if (h.count[bin]) boxes[0].bins.push_back(bin);
  measure(&boxes[0], h);
  while (boxes.size() < most) {
    // A box with a single bin ranks as -1, below any that can be split, so if one comes out on top
    // there is nothing left to cut and the palette stays smaller than most.
    auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
      return (a.bins.size() > 1 ? a.span : -1) < (b.bins.size() > 1 ? b.span : -1);
    });
    if (widest->bins.size() < 2) break;
    Box other = split(&*widest, h);
    boxes.push_back(std::move(other));
  }
  std::vector<int16_t> index_of(kBins, -1);
  for (const Box& b : boxes) {
    uint64_t s[3] = {0, 0, 0};
    for (int bin : b.bins)
      for (int c = 0; c < 3; ++c) s[c] += h.sum[bin][c];
    const uint64_t n = std::max<uint64_t>(b.pixels, 1);
    out->palette.push_back(static_cast<uint32_t>(((s[0] / n) << 16) | ((s[1] / n) << 8) | (s[2] / n)));
    for (int bin : b.bins) index_of[bin] = static_cast<int16_t>(out->palette.size() - 1);
  }
  out->indices.resize(image.pixels.size());
  // Every pixel's bin was counted above and belongs to exactly one box, so the -1 filler is never
  // looked up.
  for (size_t k = 0; k < image.pixels.size(); ++k) out->indices[k] = static_cast<uint8_t>(index_of[bin_of(image.pixels[k])]);
}
}  // namespace

IndexedImage quantise_image(const RasterImage& image, size_t most_colours) {
  // The upper limit keeps each index within one byte.
  most_colours = std::clamp<size_t>(most_colours, 2, 256);
  IndexedImage out;
  if (exact_palette(image, most_colours, &out)) return out;
  // median_cut appends to the palette, so the colours left by the abandoned exact attempt must go
  // first.
  out = IndexedImage{};
  median_cut(image, most_colours, &out);
  return out;
}
