// The font an axis writes its tick values in: "valuefontfamily",
// "valuefontsize" (points, as "8pt" or "8", or pixels, as "12px"),
// "valuefontweight" ("bold") and "valuefontstyle" ("italic"). What the axis
// does not give is the engine's own.
#pragma once
#include <cairo.h>

#include <string>

#include "graphengine/view_tree.h"

namespace graph_engine {

class TickFont {
 public:
  TickFont() = default;
  explicit TickFont(const ViewNode& axis);
  // The size in pixels at 96 dpi, or `fallback` when the axis gives none.
  double size(double fallback) const { return size_ > 0 ? size_ : fallback; }
  // Sets the canvas's font for the tick values (the caller saves and
  // restores the canvas around them); `fallback` is the engine's size.
  void select(cairo_t* cr, double fallback, double scale) const;

 private:
  std::string family_;
  double size_ = 0;
  bool bold_ = false, italic_ = false;
};

}  // namespace graph_engine
