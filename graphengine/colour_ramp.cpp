/*
 * Blends a start, a neutral and an end colour into one ramp, taking a scheme element's colours
 * where it gives them.
 */
#include "graphengine/colour_ramp.h"

#include <algorithm>
#include <cmath>

namespace graph_engine {
namespace {
Rgb mix(Rgb a, Rgb b, double f) { return Rgb{a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f}; }
}  // namespace

ColourRamp ColourRamp::of(const ViewNode* element) {
  ColourRamp r;
  if (!element) return r;
  r.start_ = option_colour(*element, "startcolor", r.start_);
  r.neutral_ = option_colour(*element, "neutralcolor", r.neutral_);
  r.end_ = option_colour(*element, "endcolor", r.end_);
  return r;
}

Rgb ColourRamp::at(double fraction) const {
  // A NaN or infinite fraction becomes 0, the start colour; 0.25 mixes start and neutral half and
  // half.
  const double f = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  return f <= 0.5 ? mix(start_, neutral_, f * 2) : mix(neutral_, end_, (f - 0.5) * 2);
}

}  // namespace graph_engine
