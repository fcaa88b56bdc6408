// The "-layout" file: where the scene put its data areas, ticks and legend
// swatches, one line each ("area x y w h", "wall x y w h", "tick X value pixel",
// "value X pixel width text", "label X text", "swatch x y w h label", "ramp x y w h low high",
// "header x y w h text"), so a picture can be checked by its properties.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "graphengine/written_file.h"

namespace graph_engine {

class LayoutRecord {
 public:
  LayoutRecord() = default;
  LayoutRecord(const LayoutRecord&) = delete;
  LayoutRecord& operator=(const LayoutRecord&) = delete;
  bool open(const std::string& path);
  // A data area: where its axes' ends fall; its wall around it.
  void area(double x, double y, double w, double h);
  void wall(double x, double y, double w, double h);
  // An axis by its letter: X, Y, and U (X2, above) and R (Y2, on the right).
  void tick(char axis, double value, double pixel);
  // A tick value as drawn: its tick's pixel, its width in pixels and its text.
  void value(char axis, double pixel, double width, std::string_view text);
  // An axis's label as drawn.
  void label(char axis, std::string_view text);
  void swatch(double x, double y, double w, double h, std::string_view label);
  // A lattice's header or sidebar text and its strip.
  void header(double x, double y, double w, double h, std::string_view text);
  // A gradient legend's ramp and the values at its ends.
  void ramp(double x, double y, double w, double h, double low, double high);
  bool close();

 private:
  WrittenFile file_;
};

}  // namespace graph_engine
