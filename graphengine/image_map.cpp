/*
 * Formats each mark as one area element and writes it out at once, keeping nothing but a count.
 * Without an open file, circle and rect do nothing.
 */
#include "graphengine/image_map.h"

#include <algorithm>
#include <cmath>

#include "hostcm/markup_escape.h"

namespace graph_engine {

bool ImageMap::open(const std::string& path) { return file_.open(path); }

// The pixel a point falls in.
int ImageMap::clamp_x(double v) const { return std::clamp(static_cast<int>(std::floor(v)), 0, std::max(width_ - 1, 0)); }
int ImageMap::clamp_y(double v) const {
  // Floor comes before the cast so that -0.4 goes to -1 and not to 0 by truncation. With a height
  // of 480, 480.0 gives 479. The inner max keeps the upper bound from falling below 0, which
  // std::clamp does not allow.
  return std::clamp(static_cast<int>(std::floor(v)), 0, std::max(height_ - 1, 0));
}

void ImageMap::area(std::string_view shape, const std::string& coords, std::string_view title) {
  const std::string t = markup_escaped(title);
  std::fprintf(file_.get(), "<area shape=\"%.*s\" coords=\"%s\" title=\"%s\" alt=\"%s\" nohref=\"nohref\">\n",
               static_cast<int>(shape.size()), shape.data(), coords.c_str(), t.c_str(), t.c_str());
  ++areas_;
}

void ImageMap::circle(double x, double y, double r, std::string_view title) {
  if (!file_.get()) return;
  // The radius is rounded but is at least 1, so a mark of radius 0.3 still has an area.
  area("circle",
       std::to_string(clamp_x(x)) + "," + std::to_string(clamp_y(y)) + "," +
           std::to_string(std::max(1, static_cast<int>(std::lround(r)))),
       title);
}

void ImageMap::rect(double x0, double y0, double x1, double y1, std::string_view title) {
  if (!file_.get()) return;
  // The corners may come in either order; they are sorted to left, top, right, bottom.
  area("rect",
       std::to_string(clamp_x(std::min(x0, x1))) + "," + std::to_string(clamp_y(std::min(y0, y1))) + "," +
           std::to_string(clamp_x(std::max(x0, x1))) + "," + std::to_string(clamp_y(std::max(y0, y1))),
       title);
}

bool ImageMap::close() { return file_.close(); }

}  // namespace graph_engine
