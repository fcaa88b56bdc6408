/*
 * Helpers that plots share: lists of distinct levels, checked reading of numbers from a row,
 * gradient fills and axis choice. add_level builds a list in order of first appearance, and
 * level_index later turns a value into its place there.
 */
#include "graphengine/plot_base.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include <utility>

namespace graph_engine {
namespace {
// Categories and groups a plot tells apart; later ones share the last style.
constexpr size_t kMostLevels = 256;
}  // namespace

// A new value beyond the limit is dropped silently; level_index then answers the last index, 255.
// An empty list gives 0, which is no valid element.
void add_level(std::vector<std::string>* levels, const std::string& v) {
  if (levels->size() < kMostLevels && std::find(levels->begin(), levels->end(), v) == levels->end())
    levels->push_back(v);
}

size_t level_index(const std::vector<std::string>& levels, const std::string& v) {
  const auto it = std::find(levels.begin(), levels.end(), v);
  return it == levels.end() ? (levels.empty() ? 0 : levels.size() - 1) : static_cast<size_t>(it - levels.begin());
}

bool number_of(const Row& row, const std::vector<Variable>& variables, int32_t var, double* out) {
  if (var < 0 || static_cast<size_t>(var) >= row.size() || row[var].missing || !variables[var].numeric) return false;
  *out = row[var].number;
  // A value that is not finite is refused after being stored, so *out counts only when the answer
  // is true.
  return std::isfinite(*out);
}

Gradient Gradient::unseen(const StyleScheme& style, std::string title) {
  Gradient g;
  g.ramp = ColourRamp::of(style.ramp_element());
  g.title = std::move(title);
  // Low above high marks a range that holds no value yet.
  g.low = 1;
  g.high = 0;
  return g;
}

void Gradient::fill(cairo_t* cr, double at) const {
  const Rgb c = ramp.at(at);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_fill(cr);
}

void PlotBase::use_axes(std::string_view xaxis, std::string_view yaxis) {
  // Checking the size first keeps strncasecmp within the view.
  on_x2_ = xaxis.size() == 2 && strncasecmp(xaxis.data(), "X2", 2) == 0;
  on_y2_ = yaxis.size() == 2 && strncasecmp(yaxis.data(), "Y2", 2) == 0;
}

bool PlotBase::value(const Row& row, int32_t var, double* out) const { return number_of(row, *variables_, var, out); }

std::string PlotBase::variable_title(int32_t var) const {
  if (var < 0 || !variables_ || static_cast<size_t>(var) >= variables_->size()) return {};
  const Variable& v = (*variables_)[var];
  return v.label.empty() ? v.name : v.label;
}

}  // namespace graph_engine
