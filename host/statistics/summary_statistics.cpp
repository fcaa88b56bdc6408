// The statistics of one analysis variable (summary_statistics.h).
#include "host/statistics/summary_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <boost/math/distributions/students_t.hpp>

#include "host/formats/format_values.h"

namespace {
namespace ss = summary_stat;
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double kConfidence = 0.95;  // the two-sided limits of the mean
// Two cumulative weights this close (relative to the total) meet the
// quantile's target exactly: the average of two neighbours is taken.
constexpr double kWeightFuzz = 1e-12;

// The quantile statistics by their percent.
struct Percent {
  int32_t statistic;
  int32_t percent;
};
constexpr Percent kPercents[] = {{ss::p1, 1},  {ss::p5, 5},  {ss::q1, 25}, {ss::median, 50},
                                 {ss::q3, 75}, {ss::p90, 90}, {ss::p95, 95}, {ss::p99, 99}};
constexpr int32_t kMoments[] = {ss::n,   ss::nmiss, ss::min,     ss::max, ss::range, ss::sumwgt, ss::sum,
                                ss::mean, ss::css,  ss::uss,     ss::var, ss::std,   ss::cv,     ss::stderr_,
                                ss::t,   ss::probt, ss::uclm,    ss::lclm, ss::skew, ss::kurt};

double weight(const SummaryValues& v, size_t i) { return v.w.empty() ? 1.0 : v.w[i]; }

struct Moments {
  double n = 0, sumwgt = 0, sum = 0, mean = kNone, css = 0, uss = 0, min = kNone, max = kNone;
  double var = kNone, std = kNone;
};

// The moments a statistic needs: the extremes and the deviations from the
// mean only when asked for (each is a pass over the values, and each comes
// out the same whichever others are computed).
Moments moments(const SummaryValues& v, bool extremes, bool deviations) {
  Moments m;
  m.n = static_cast<double>(v.x.size());
  if (v.x.empty()) return m;
  if (extremes) {
    m.min = *std::min_element(v.x.begin(), v.x.end());
    m.max = *std::max_element(v.x.begin(), v.x.end());
  }
  for (size_t i = 0; i < v.x.size(); ++i) {
    m.sumwgt += weight(v, i);
    m.sum += weight(v, i) * v.x[i];
    m.uss += weight(v, i) * v.x[i] * v.x[i];
  }
  m.mean = m.sum / m.sumwgt;
  if (!deviations) return m;
  // The deviations from the mean in a second pass keep the variance exact
  // where the sums of squares would cancel.
  for (size_t i = 0; i < v.x.size(); ++i) m.css += weight(v, i) * (v.x[i] - m.mean) * (v.x[i] - m.mean);
  if (m.n >= 2) {
    m.var = m.css / (m.n - 1);
    m.std = std::sqrt(m.var);
  }
  return m;
}

// The sum over the values of w^(power/2) * ((x - mean) / std)^power.
double standardized_sum(const SummaryValues& v, const Moments& m, int power) {
  double total = 0;
  for (size_t i = 0; i < v.x.size(); ++i) {
    const double z = (v.x[i] - m.mean) / m.std;
    total += std::pow(weight(v, i), power / 2.0) * std::pow(z, power);
  }
  return total;
}

double skewness(const SummaryValues& v, const Moments& m) {
  if (m.n < 3 || !(m.std > 0)) return kNone;
  return m.n / ((m.n - 1) * (m.n - 2)) * standardized_sum(v, m, 3);
}

double kurtosis(const SummaryValues& v, const Moments& m) {
  if (m.n < 4 || !(m.std > 0)) return kNone;
  const double n = m.n;
  return n * (n + 1) / ((n - 1) * (n - 2) * (n - 3)) * standardized_sum(v, m, 4) -
         3 * (n - 1) * (n - 1) / ((n - 2) * (n - 3));
}

double standard_error(const Moments& m) { return m.n >= 2 ? m.std / std::sqrt(m.sumwgt) : kNone; }

// The t statistic's distribution on n - 1 degrees of freedom: the two-sided
// probability of |t| or the half-width factor of the confidence limits.
double t_statistic(const Moments& m) {
  const double se = standard_error(m);
  return se > 0 ? m.mean / se : kNone;
}
double t_probability(const Moments& m) {
  const double t = t_statistic(m);
  if (std::isnan(t)) return kNone;
  const boost::math::students_t distribution(m.n - 1);
  return 2 * boost::math::cdf(boost::math::complement(distribution, std::fabs(t)));
}
double confidence_limit(const Moments& m, double side) {
  const double se = standard_error(m);
  if (std::isnan(se)) return kNone;
  const boost::math::students_t distribution(m.n - 1);
  return m.mean + side * boost::math::quantile(distribution, 0.5 + kConfidence / 2) * se;
}

double moment(int32_t statistic, const SummaryValues& v) {
  const bool extremes = statistic == ss::min || statistic == ss::max || statistic == ss::range;
  const bool sums = statistic == ss::n || statistic == ss::nmiss || statistic == ss::sumwgt || statistic == ss::sum ||
                    statistic == ss::mean || statistic == ss::uss;
  const Moments m = moments(v, extremes, !extremes && !sums);
  switch (statistic) {
    case ss::n: return m.n;
    case ss::nmiss: return static_cast<double>(v.missing);
    case ss::min: return m.min;
    case ss::max: return m.max;
    case ss::range: return m.max - m.min;
    case ss::sumwgt: return m.sumwgt;
    case ss::sum: return v.x.empty() ? kNone : m.sum;
    case ss::mean: return m.mean;
    case ss::css: return v.x.empty() ? kNone : m.css;
    case ss::uss: return v.x.empty() ? kNone : m.uss;
    case ss::var: return m.var;
    case ss::std: return m.std;
    case ss::cv: return m.mean != 0 ? 100 * m.std / m.mean : kNone;
    case ss::stderr_: return standard_error(m);
    case ss::t: return t_statistic(m);
    case ss::probt: return t_probability(m);
    case ss::uclm: return confidence_limit(m, 1);
    case ss::lclm: return confidence_limit(m, -1);
    case ss::skew: return skewness(v, m);
    case ss::kurt: return kurtosis(v, m);
    default: return kNone;
  }
}

void sort_weighted(SummaryValues* v) {
  if (v->sorted) return;
  std::vector<size_t> order(v->x.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [v](size_t a, size_t b) { return v->x[a] < v->x[b]; });
  std::vector<double> x(order.size()), w(order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    x[i] = v->x[order[i]];
    w[i] = v->w[order[i]];
  }
  v->x.swap(x);
  v->w.swap(w);
  v->sorted = true;
}

// The k-th smallest value (from 0), by selection: the values are reordered.
double order_statistic(std::vector<double>& x, size_t k) {
  std::nth_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(k), x.end());
  return x[k];
}

// The empirical distribution function with averaging: the smallest value
// whose cumulative weight reaches the share, or the average of it and the
// next one when the share falls exactly on it. Without weights the share is
// found in whole numbers (n * percent / 100), so that no rounding moves it,
// and the values are selected rather than sorted.
double unweighted_quantile(std::vector<double>& x, int32_t percent) {
  const size_t n = x.size();
  const int64_t scaled = static_cast<int64_t>(n) * percent;
  const auto j = static_cast<size_t>(scaled / 100);
  if (scaled % 100 != 0 || j == 0) return order_statistic(x, std::min(j, n - 1));
  if (j >= n) return order_statistic(x, n - 1);
  const double upper = order_statistic(x, j);
  // After the selection every value before place j is at most x(j).
  const double lower = *std::max_element(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(j));
  return (lower + upper) / 2;
}

double quantile(SummaryValues* v, int32_t percent) {
  const size_t n = v->x.size();
  if (n == 0) return kNone;
  if (v->w.empty()) return unweighted_quantile(v->x, percent);
  sort_weighted(v);
  const double total = std::accumulate(v->w.begin(), v->w.end(), 0.0);
  const double target = total * percent / 100.0, fuzz = total * kWeightFuzz;
  double cumulative = 0;
  for (size_t i = 0; i < n; ++i) {
    cumulative += v->w[i];
    if (cumulative < target - fuzz) continue;
    if (std::fabs(cumulative - target) <= fuzz && i + 1 < n) return (v->x[i] + v->x[i + 1]) / 2;
    return v->x[i];
  }
  return v->x[n - 1];
}
}  // namespace

bool summary_statistic_is_quantile(int32_t statistic) {
  return statistic == ss::qrange ||
         std::any_of(std::begin(kPercents), std::end(kPercents), [&](const Percent& p) { return p.statistic == statistic; });
}

bool summary_statistic_known(int32_t statistic) {
  return summary_statistic_is_quantile(statistic) ||
         std::find(std::begin(kMoments), std::end(kMoments), statistic) != std::end(kMoments);
}

void summary_add(SummaryValues* v, double x, double weight, bool weighted) {
  if (std::isnan(x)) {
    ++v->missing;
    return;
  }
  if (weighted && !(weight > 0)) return;
  v->x.push_back(x);
  if (weighted) v->w.push_back(weight);
  v->sorted = false;
}

void summary_take(SummaryValues* v, std::vector<double> x) {
  const auto kept = std::remove_if(x.begin(), x.end(), [](double value) { return std::isnan(value); });
  v->missing += x.end() - kept;
  x.erase(kept, x.end());
  v->x = std::move(x);
  v->w.clear();
  v->sorted = false;
}

double summary_statistic(int32_t statistic, SummaryValues* v) {
  if (statistic == ss::qrange) {
    const double q1 = quantile(v, 25), q3 = quantile(v, 75);
    return q3 - q1;
  }
  for (const Percent& p : kPercents)
    if (p.statistic == statistic) return quantile(v, p.percent);
  return moment(statistic, *v);
}

double summary_output_value(int32_t statistic, SummaryValues* v) {
  const double value = summary_statistic(statistic, v);
  return std::isnan(value) ? host_missing_value('.') : value;
}
