// A filled circle's coverage, drawn once by cairo at 4 by 4 sub-pixel
// positions and then blended straight into the canvas for each point: a
// million markers cost a million small blends, not a million cairo paths.
// On a vector canvas (SVG) the circle is drawn once per colour into a
// recording and each point places that recording, so the file names the
// circle once and holds one short reference a point.
#pragma once
#include <cairo.h>

#include <cstdint>
#include <map>
#include <vector>

#include "graphengine/style.h"

namespace graph_engine {

class MarkerStamp {
 public:
  MarkerStamp(double radius, bool antialias);
  ~MarkerStamp();
  MarkerStamp(const MarkerStamp&) = delete;
  MarkerStamp& operator=(const MarkerStamp&) = delete;
  // Blends the marker centred on (x, y) in colour c into the canvas.
  void paint(cairo_surface_t* canvas, double x, double y, Rgb c) const;
  double radius() const { return radius_; }

 private:
  static constexpr int kPhases = 4;
  double radius_;
  int size_;                           // the coverage square's side in pixels
  std::vector<uint8_t> coverage_;      // kPhases * kPhases squares of size_ * size_
  // The vector canvas's own context and the circle recorded in each colour.
  mutable cairo_t* vector_ = nullptr;
  mutable std::map<uint32_t, cairo_surface_t*> recorded_;

  void place(cairo_surface_t* canvas, double x, double y, Rgb c) const;
};

}  // namespace graph_engine
