// The style scheme's three-colour ramp: a value's fraction from 0 to 1 runs
// from the start colour through the neutral one to the end colour.
#pragma once
#include "graphengine/style.h"

namespace graph_engine {

class ColourRamp {
 public:
  ColourRamp() = default;
  ColourRamp(Rgb start, Rgb neutral, Rgb end) : start_(start), neutral_(neutral), end_(end) {}
  // The ramp's colours when the scheme's element names them ("startcolor",
  // "neutralcolor", "endcolor"), else the engine's own.
  static ColourRamp of(const ViewNode* element);
  Rgb at(double fraction) const;
  Rgb start() const { return start_; }
  Rgb neutral() const { return neutral_; }
  Rgb end() const { return end_; }

 private:
  Rgb start_{0x2C / 255.0, 0x5A / 255.0, 0xA0 / 255.0};
  Rgb neutral_{0xF0 / 255.0, 0xE6 / 255.0, 0x8C / 255.0};
  Rgb end_{0xB2 / 255.0, 0x22 / 255.0, 0x22 / 255.0};
};

}  // namespace graph_engine
