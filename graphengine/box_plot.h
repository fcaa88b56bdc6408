// StatBox: box plots from the statistic rows a BOX computation wrote, one
// row per statistic ("_ST": LOW, Q1, MEDIAN, Q3, HIGH, MEAN, STD, N, OUTLIER,
// FAROUTLIER, or their codes 0 to 9) with its value, per category of the x
// variable and group. The boxes are kept from the first pass (a few numbers
// each); the outliers are drawn as their rows stream by.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <utility>

#include "graphengine/marker_stamp.h"
#include "graphengine/plot_base.h"
#include "graphengine/plot_options.h"

namespace graph_engine {

class BoxPlot : public PlotBase {
 public:
  static std::unique_ptr<PlotBase> make(const ViewNode& node, const std::vector<Variable>& variables,
                                        size_t style_index, const StyleScheme& style, EngineLog& log,
                                        const std::string& file);
  void gather(const Row& row) override;
  void begin(const DrawTarget& target) override;
  void draw(const Row& row) override;
  void end() override {}
  std::vector<LegendEntry> legend_entries() const override;

 private:
  enum Stat { low, q1, median, q3, high, mean, sd, count, outlier, far_outlier, kStats, none = -1 };
  struct Stats {
    std::array<double, kStats> v{};
    std::array<bool, kStats> has{};
  };
  using Key = std::pair<size_t, size_t>;  // category, group
  BoxPlot() = default;
  int stat_of(const Row& row) const;
  Key key_of(const Row& row) const;
  // The box's middle and half width on the canvas.
  double centre(const Key& k) const;
  double half_width() const;
  Rgb colour(size_t group) const;
  void draw_box(const Key& k, const Stats& s);
  void draw_whisker(double cx, double from, double to, double half);
  void connect() const;

  int32_t x_ = -1, y_ = -1, stat_ = -1, group_ = -1, label_ = -1;
  bool notches_ = false, label_far_ = false;
  double box_width_ = 0.5;
  std::string cap_shape_, connect_, legend_label_;
  Rgb colour_;
  const StyleScheme* style_ = nullptr;
  FaultPlace fault_;
  std::vector<std::string> groups_;
  std::map<Key, Stats> boxes_;
  std::unique_ptr<MarkerStamp> stamp_;
};

}  // namespace graph_engine
