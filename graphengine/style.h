// Colours and the style scheme: the description's "CXrrggbb" colours and the
// data styles GraphData1..n that plots and groups cycle through.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "graphengine/view_tree.h"

namespace graph_engine {

struct Rgb {
  double r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// "CXrrggbb" with each pair hexadecimal, zero-filled or blank-padded
// ("CXFF 0 A"); false when the text is not a colour.
bool parse_colour(std::string_view text, Rgb* out);

// The byte value of a colour channel, as the picture holds it.
inline uint8_t channel_byte(double c) { return static_cast<uint8_t>(c <= 0 ? 0 : c >= 1 ? 255 : c * 255 + 0.5); }

class StyleScheme {
 public:
  // The scheme's data styles when the description gives their colours, else
  // the engine's own cycle.
  explicit StyleScheme(const ViewNode* scheme);
  // The colour of data style n (0-based), cycling.
  Rgb data_colour(size_t n) const { return data_[n % data_.size()]; }
  Rgb background() const { return background_; }
  Rgb wall() const { return wall_; }
  Rgb text() const { return text_; }
  Rgb axis() const { return axis_; }
  // The scheme's three-colour ramp element, or null (a ColourRamp reads it).
  const ViewNode* ramp_element() const { return ramp_; }

 private:
  std::vector<Rgb> data_;
  Rgb background_{1, 1, 1};
  Rgb wall_{1, 1, 1};
  Rgb text_{0, 0, 0};
  Rgb axis_{0.2, 0.2, 0.2};
  const ViewNode* ramp_ = nullptr;
};

// A colour named in an element's option, else `fallback`.
Rgb option_colour(const ViewNode& node, std::string_view key, Rgb fallback);

}  // namespace graph_engine
