// The statistics of one analysis variable as "Stat"."Summary" gives them:
// moments, quantiles (the empirical distribution with averaging) and the
// one-sample t test of the mean, each by its statistic number. Weights
// multiply each value's share; the divisor of the variance is n - 1.
#pragma once
#include <cstdint>
#include <vector>

namespace summary_stat {
constexpr int32_t n = 1;
constexpr int32_t nmiss = 2;
constexpr int32_t min = 3;
constexpr int32_t max = 4;
constexpr int32_t range = 5;
constexpr int32_t sumwgt = 6;
constexpr int32_t sum = 8;
constexpr int32_t mean = 13;
constexpr int32_t css = 14;
constexpr int32_t uss = 15;
constexpr int32_t var = 16;
constexpr int32_t std = 17;
constexpr int32_t cv = 19;
constexpr int32_t stderr_ = 20;
constexpr int32_t t = 21;
constexpr int32_t probt = 22;
constexpr int32_t uclm = 24;
constexpr int32_t lclm = 25;
constexpr int32_t skew = 28;
constexpr int32_t kurt = 29;
constexpr int32_t first_quantile = 35;  // this number and above: the quantile statistics
constexpr int32_t qrange = 39;
constexpr int32_t p1 = 40;
constexpr int32_t p5 = 41;
constexpr int32_t q1 = 43;
constexpr int32_t median = 44;
constexpr int32_t q3 = 45;
constexpr int32_t p90 = 46;
constexpr int32_t p95 = 47;
constexpr int32_t p99 = 48;
}  // namespace summary_stat

// Whether the number names a statistic computed here.
bool summary_statistic_known(int32_t statistic);
bool summary_statistic_is_quantile(int32_t statistic);

// The values of one variable that enter its statistics. A missing value (any
// NaN) is left out and counted in `missing`; a value whose weight is missing
// or not positive is left out and not counted.
struct SummaryValues {
  std::vector<double> x;
  std::vector<double> w;  // empty: every weight 1
  int64_t missing = 0;
  bool sorted = false;    // x ascending (w along), once a weighted quantile asked for it
};
// Appends one observation (weight ignored when `weighted` is false).
void summary_add(SummaryValues* v, double x, double weight, bool weighted);
// Unweighted values taken whole: the missing ones leave x and are counted.
void summary_take(SummaryValues* v, std::vector<double> x);

// The statistic of the values, a NaN (the caller's missing value) when the
// data cannot give it: no values, a variance of fewer than two values, a
// skewness of fewer than three, a kurtosis of fewer than four, a zero mean for
// CV, a zero deviation for T and PROBT. A quantile may reorder the values
// (a selection without weights, a sort with them); the moments do not
// depend on their order.
double summary_statistic(int32_t statistic, SummaryValues* v);
// The statistic as a summary's output row holds it: the host's missing value
// where the data cannot give it.
double summary_output_value(int32_t statistic, SummaryValues* v);
