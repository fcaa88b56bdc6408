// Conversions between the colour spaces, in place on a ColourRecord.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/core/messages.h"
#include "yol/colours/colours.h"

namespace {
// Equal within a few hundred units in the last place of the larger value.
bool same(double a, double b) { return std::fabs(a - b) <= std::max(std::fabs(a), std::fabs(b)) * 500 * DBL_EPSILON; }
// The tolerance is relative to the larger value, so against 0 only 0 itself passes, however small
// the other value is.
bool zero(double a) { return same(a, 0.0); }

// A hue as whole degrees, reduced modulo 360 the way integer division does
// (the sign of the hue stays); a hue that is no number counts as 0.
int32_t whole_degrees(double hue) {
  // Converting an infinity or NaN to int32_t is undefined; for finite hues, fmod before the cast
  // keeps the value in range.
  if (!std::isfinite(hue)) return 0;
  return static_cast<int32_t>(std::fmod(std::trunc(hue), 360.0));
}

// The raw hue of an RGB colour (red 0, green 120, blue 240), in degrees.
double raw_hue(double red, double green, double blue, double max, double min) {
  // max must differ from min, or the divisions below are by zero; both callers test for that
  // first.
  double delta = max - min;
  double h;
  if (red == max)
    h = (green - blue) / delta;
  else if (green == max)
    h = 2 + (blue - red) / delta;
  else
    h = 4 + (red - green) / delta;
  h *= 60;
  // Colours between magenta and red come out negative: (1, 0, 0.5) gives -30 and so 330.
  return h < 0 ? h + 360 : h;
}
}  // namespace

// c[3] is left alone, so cmyk callers must fill the black component themselves.
void set_colour(ColourRecord* record, int32_t type, double a, double b, double c) {
  record->type = type;
  record->c[0] = a;
  record->c[1] = b;
  record->c[2] = c;
}

// In the byte form the three bytes lie at the start of c[0]'s storage; c[0] is then not a usable
// number.
std::array<uint8_t, 3> colour_bytes(const ColourRecord& record) {
  std::array<uint8_t, 3> bytes{};
  std::memcpy(bytes.data(), &record.c[0], bytes.size());
  return bytes;
}

void set_colour_bytes(ColourRecord* record, uint8_t red, uint8_t green, uint8_t blue) {
  const uint8_t bytes[3] = {red, green, blue};
  // Clears the bytes of the double that the three colour bytes do not cover.
  record->c[0] = 0;
  std::memcpy(&record->c[0], bytes, sizeof bytes);
}

void gray2rgb(ColourRecord* record) {
  double g = record->c[0];
  set_colour(record, colour_space::rgb, g, g, g);
}

void rgb2gray(ColourRecord* record, const char* name, int32_t length) {
  double red = record->c[0], green = record->c[1], blue = record->c[2];
  // The weights add up to 1, so the small addition would take white past 1 without the limit. Pure
  // green gives 0.5905.
  double gray = std::min(1.0, 0.3 * red + 0.59 * green + 0.11 * blue + 0.0005);
  record->type = colour_space::gray;
  record->c[0] = gray;
  // The message goes out only for a named colour whose components differ, that is, when the
  // conversion loses something.
  if (name && length > 0 && !(same(red, green) && same(green, blue))) {
    int level = static_cast<int>(std::clamp(gray, 0.0, 1.0) * 255);
    xpmlog(249, 121, {std::string(name, static_cast<size_t>(length)), std::to_string(level)});
  }
}

// One component by its hue: it rises from m1 to m2 up to 60, stays at m2 to 180, falls back by 240
// and then stays at m1. A single wrap is enough because hls2rgb passes only -239 to 479.
double rgb(double m1, double m2, double hue) {
  if (hue > 360)
    hue -= 360;
  else if (hue < 0)
    hue += 360;
  if (hue < 60) return m1 + (m2 - m1) * hue / 60;
  if (hue < 180) return m2;
  if (hue < 240) return m1 + (m2 - m1) * (240 - hue) / 60;
  return m1;
}

void hls2rgb(ColourRecord* record) {
  double l = record->c[1], s = record->c[2];
  if (zero(s)) {
    set_colour(record, colour_space::rgb, l, l, l);
    return;
  }
  // m2 is the largest component and m1 the smallest, with l halfway between: l = 0.25 and s = 1
  // give 0.5 and 0.
  double m2 = l <= 0.5 ? l + s * l : l + s * (1 - l);
  double m1 = 2 * l - m2;
  // HLS hues here start at blue, with red at 120 and green at 240; adding 240 turns them back to
  // red at 0. Red gives h0 = 0, so only the red component gets m2.
  double h0 = (whole_degrees(record->c[0]) + 240) % 360;
  set_colour(record, colour_space::rgb, rgb(m1, m2, h0 + 120), rgb(m1, m2, h0), rgb(m1, m2, h0 - 120));
}

void rgb2hls(ColourRecord* record) {
  double red = record->c[0], green = record->c[1], blue = record->c[2];
  double max = std::max({red, green, blue}), min = std::min({red, green, blue});
  double l = (max + min) / 2, s = 0;
  int32_t raw = 0;
  // Equal components skip both divisions, which would be 0 / 0 for black and white; such a gray
  // gets saturation 0 and hue 120.
  if (!same(max, min)) {
    s = l <= 0.5 ? (max - min) / (max + min) : (max - min) / (2 - max - min);
    raw = whole_degrees(raw_hue(red, green, blue, max, min));
  }
  set_colour(record, colour_space::hls, (raw + 120) % 360, l, s);
}

void hsv2rgb(ColourRecord* record) {
  double s = record->c[1], v = record->c[2];
  if (zero(s)) {
    set_colour(record, colour_space::rgb, v, v, v);
    return;
  }
  double h = record->c[0] / 60;
  double i = std::floor(h);
  double f = h - i;
  // p is the lowest component, q falls and t rises within a sector. Hue 90 with s = v = 1 gives i
  // = 1, f = 0.5 and the colour (0.5, 1, 0).
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // A hue below 0 or from 360 up gives middle gray; the negated test catches NaN too, before the
  // cast to int.
  if (!(i >= 0 && i <= 5)) {
    set_colour(record, colour_space::rgb, 0.5, 0.5, 0.5);
    return;
  }
  switch (static_cast<int>(i)) {
    case 0: set_colour(record, colour_space::rgb, v, t, p); break;
    case 1: set_colour(record, colour_space::rgb, q, v, p); break;
    case 2: set_colour(record, colour_space::rgb, p, v, t); break;
    case 3: set_colour(record, colour_space::rgb, p, q, v); break;
    case 4: set_colour(record, colour_space::rgb, t, p, v); break;
    default: set_colour(record, colour_space::rgb, v, p, q); break;
  }
}

void rgb2hsv(ColourRecord* record) {
  double red = record->c[0], green = record->c[1], blue = record->c[2];
  double max = std::max({red, green, blue}), min = std::min({red, green, blue});
  double s = zero(max) ? 0 : (max - min) / max;
  // Saturation 0 means max equals min, where raw_hue would divide by zero.
  double h = zero(s) ? 0 : raw_hue(red, green, blue, max, min);
  set_colour(record, colour_space::hsv, whole_degrees(h), s, max);
}

void cmyk2rgb(ColourRecord* record) {
  double k = record->c[3];
  // Black is added to each ink and the sum is limited to 1: cyan 0.7 with black 0.5 gives red 0.
  set_colour(record, colour_space::rgb, 1 - std::min(1.0, record->c[0] + k), 1 - std::min(1.0, record->c[1] + k),
       1 - std::min(1.0, record->c[2] + k));
}

void cmyk2cmy(ColourRecord* record) {
  double k = record->c[3];
  set_colour(record, colour_space::cmy, std::min(1.0, record->c[0] + k), std::min(1.0, record->c[1] + k),
       std::min(1.0, record->c[2] + k));
}

void rgb2cmy(ColourRecord* record) {
  set_colour(record, colour_space::cmy, 1 - record->c[0], 1 - record->c[1], 1 - record->c[2]);
}

void rgb2cmyk(ColourRecord* record) {
  rgb2cmy(record);
  // black_generation is the share of the common ink that moves to black: with 1, (0.2, 0.5, 0.6)
  // becomes (0, 0.3, 0.4) and black 0.2; with 0, black stays 0.
  double black = std::min({record->c[0], record->c[1], record->c[2]}) * record->black_generation;
  set_colour(record, colour_space::cmyk, record->c[0] - black, record->c[1] - black, record->c[2] - black);
  record->c[3] = black;
}
