#include "graphengine/axis_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "subs/include/zbin.h"

namespace graph_engine {
namespace {
constexpr double kNice[] = {1.0, 2.0, 2.5, 5.0};
constexpr int32_t kIntervals = 5;
constexpr int32_t kMostDecades = 12;

}  // namespace

std::string number_label(double v) {
  if (std::fabs(v) < 1e-12) v = 0;  // a tick that should be zero, not -1e-17
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

std::vector<double> nice_ticks(double low, double high) {
  ScaleRecord scale{};
  const int32_t k = zqscale(low, high, kIntervals, static_cast<int32_t>(std::size(kNice)), kNice, &scale, 'S', 'X');
  std::vector<double> out;
  if (k < 1 || !(scale.increment > 0)) {
    out = {low, high};
    return out;
  }
  for (int32_t i = 0; i <= k; ++i) out.push_back(scale.low + i * scale.increment);
  return out;
}

AxisScale AxisScale::numeric(const Range& range, bool log) {
  AxisScale a;
  const bool usable_log = log && range.min_positive < std::numeric_limits<double>::infinity();
  if (usable_log) {
    a.kind_ = Kind::log;
    double lo = std::floor(std::log10(range.min_positive));
    double hi = std::ceil(std::log10(std::max(range.max, range.min_positive)));
    if (hi <= lo) hi = lo + 1;
    a.low_ = std::pow(10.0, lo);
    a.high_ = std::pow(10.0, hi);
    const double step = std::max(1.0, std::ceil((hi - lo) / kMostDecades));
    for (double d = lo; d <= hi + 1e-9; d += step) {
      const double v = std::pow(10.0, d);
      a.ticks_.push_back({v, a.at(v), number_label(v)});
    }
    return a;
  }
  const double lo = range.empty() ? 0.0 : range.min, hi = range.empty() ? 1.0 : range.max;
  const std::vector<double> values = nice_ticks(lo, hi);
  a.low_ = values.front();
  a.high_ = values.back();
  if (!(a.high_ > a.low_)) a.high_ = a.low_ + 1;
  for (double v : values) a.ticks_.push_back({v, a.at(v), number_label(v)});
  return a;
}

AxisScale AxisScale::discrete(std::vector<std::string> levels) {
  AxisScale a;
  a.kind_ = Kind::discrete;
  a.levels_ = std::move(levels);
  for (size_t i = 0; i < a.levels_.size(); ++i)
    a.ticks_.push_back({static_cast<double>(i), a.at(a.levels_[i]), a.levels_[i]});
  return a;
}

double AxisScale::at(double value) const {
  if (kind_ == Kind::log) {
    if (!(value > 0)) return -1;
    return (std::log10(value) - std::log10(low_)) / (std::log10(high_) - std::log10(low_));
  }
  if (kind_ == Kind::discrete) {
    const double n = static_cast<double>(levels_.size());
    return n > 0 ? (value + 0.5) / n : 0.5;
  }
  return (value - low_) / (high_ - low_);
}

double AxisScale::at(const std::string& level) const {
  const auto it = std::find(levels_.begin(), levels_.end(), level);
  if (it == levels_.end()) return -1;
  return at(static_cast<double>(it - levels_.begin()));
}

}  // namespace graph_engine
