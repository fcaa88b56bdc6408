// One axis of a data area: linear, log (base 10) or discrete (categories),
// its ends, its ticks and where a value falls along it.
#pragma once
#include <limits>
#include <string>
#include <vector>

namespace graph_engine {

// The values an axis must show, gathered in the first pass.
struct Range {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  double min_positive = std::numeric_limits<double>::infinity();
  void add(double v) {
    if (v < min) min = v;
    if (v > max) max = v;
    if (v > 0 && v < min_positive) min_positive = v;
  }
  void add(const Range& r) {
    if (r.min < min) min = r.min;
    if (r.max > max) max = r.max;
    if (r.min_positive < min_positive) min_positive = r.min_positive;
  }
  bool empty() const { return !(min <= max); }
};

struct Tick {
  double value;
  double at;  // 0 at the axis's low end, 1 at its high end
  std::string label;
};

// What an axis element asks of a numeric scale.
struct AxisOptions {
  bool log = false;
  bool integer = false;  // ticks on whole numbers only
  // How far, in tick intervals, the data's end may stay short of the next
  // tick for the axis still to reach that tick; beyond it the axis ends at
  // the data. 1 always reaches the tick, 0 only when the data does.
  double threshold_min = 1;
  double threshold_max = 1;
};

class AxisScale {
 public:
  enum class Kind { linear, log, discrete };
  // A numeric axis over `range` (0 to 1 when it is empty); a log axis over
  // a range with no positive value falls back to linear.
  static AxisScale numeric(const Range& range, const AxisOptions& options);
  // A category axis over these levels, in order.
  static AxisScale discrete(std::vector<std::string> levels);

  Kind kind() const { return kind_; }
  double low() const { return low_; }
  double high() const { return high_; }
  const std::vector<Tick>& ticks() const { return ticks_; }
  // Where a value falls, 0 at the low end, 1 at the high end (may lie outside).
  double at(double value) const;
  // Where a category falls (its band's middle), or -1 when it is not a level.
  double at(const std::string& level) const;
  // The width of one category's band, as a fraction of the axis (1 for a numeric axis).
  double band() const { return levels_.empty() ? 1.0 : 1.0 / static_cast<double>(levels_.size()); }

 private:
  Kind kind_ = Kind::linear;
  double low_ = 0, high_ = 1;
  std::vector<Tick> ticks_;
  std::vector<std::string> levels_;
};

// A value as a tick or a tip shows it ("%g"; a value that should be zero is 0).
std::string number_label(double v);

// The nice ticks zqscale gives for [low, high]: their values from the first
// to the last; the axis ends are the first and the last.
std::vector<double> nice_ticks(double low, double high);
// The same on whole numbers: a step below 1 or not whole is raised to the
// next whole step.
std::vector<double> whole_ticks(double low, double high);

}  // namespace graph_engine
