/*
 * Turns a data range or a list of categories into an axis: its ends, its labelled ticks, and a
 * mapping from a value to its fraction along the axis. The factories fix the kind and the ends
 * first, because at(), which they use to place the ticks, reads them. Linear ticks come from
 * zqscale by way of nice_ticks or whole_ticks, log ticks from powers of ten.
 */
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
  // Without a usable interval the two ends themselves serve as ticks, so callers can rely on
  // front() and back().
  if (k < 1 || !(scale.increment > 0)) {
    out = {low, high};
    return out;
  }
  for (int32_t i = 0; i <= k; ++i) out.push_back(scale.low + i * scale.increment);
  return out;
}

std::vector<double> whole_ticks(double low, double high) {
  std::vector<double> nice = nice_ticks(low, high);
  const double step = nice.size() > 1 ? nice[1] - nice[0] : 1;
  if (step >= 1 && std::floor(step) == step && std::floor(nice.front()) == nice.front()) return nice;
  // A step of 0.5 becomes 1 and 2.5 becomes 3; for 4 to 11 the latter gives 3, 6, 9, 12, starting
  // at the multiple at or below low.
  const double whole = std::max(1.0, std::ceil(step));
  std::vector<double> out{std::floor(low / whole) * whole};
  while (out.back() < high) out.push_back(out.back() + whole);
  if (out.size() < 2) out.push_back(out.back() + whole);
  return out;
}

AxisScale AxisScale::numeric(const Range& range, const AxisOptions& options) {
  AxisScale a;
  const bool usable_log = options.log && range.min_positive < std::numeric_limits<double>::infinity();
  if (usable_log) {
    a.kind_ = Kind::log;
    double lo = std::floor(std::log10(range.min_positive));
    double hi = std::ceil(std::log10(std::max(range.max, range.min_positive)));
    if (hi <= lo) hi = lo + 1;
    a.low_ = std::pow(10.0, lo);
    a.high_ = std::pow(10.0, hi);
    // Values from 3 to 250 run from 1 to 1000 with a tick per decade; 30 decades take ceil(30 /
    // 12) = 3 decades per tick.
    const double step = std::max(1.0, std::ceil((hi - lo) / kMostDecades));
    for (double d = lo; d <= hi + 1e-9; d += step) {
      const double v = std::pow(10.0, d);
      a.ticks_.push_back({v, a.at(v), number_label(v)});
    }
    return a;
  }
  const double lo = range.empty() ? 0.0 : range.min, hi = range.empty() ? 1.0 : range.max;
  std::vector<double> values = options.integer ? whole_ticks(lo, hi) : nice_ticks(lo, hi);
  a.low_ = values.front();
  a.high_ = values.back();
  // An end whose data stays short of its outer tick by more than the
  // threshold ends at the data, without that tick.
  const double step = values.size() > 1 ? values[1] - values[0] : 0;
  // With ticks 0, 20 and on to 100 and data from 3, a threshold of 0 drops tick 0 and starts the
  // axis at 3, while 1 keeps it. The size test leaves at least two ticks.
  if (values.size() > 2 && lo - values.front() > options.threshold_min * step) {
    values.erase(values.begin());
    a.low_ = lo;
  }
  if (values.size() > 2 && values.back() - hi > options.threshold_max * step) {
    values.pop_back();
    a.high_ = hi;
  }
  // Equal ends would make at() divide by zero.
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
    // The half puts a category in its band's middle: the first of 4 lands at 0.125.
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
