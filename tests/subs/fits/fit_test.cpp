// Distribution fits: parameters against scipy's fits with the same fixed
// location, curves against scipy's densities, the grid and its peak point,
// the y scales, the faults of the parameterless types and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "host/core/pools.h"
#include "subs/bins/table_rows.h"
#include "subs/fits/fit_source.h"
#include "subs/include/zfit.h"

namespace {

using fit_source::Column;

constexpr double kH = 0.5;  // the reference curves' bin width

std::vector<double> row_of(const std::string& kind, int type) {
  if (type == fit_type::weibull2) type = fit_type::weibull;  // the same fit under its second name
  for (const auto& r : table_rows::read("fits.tsv", kind))
    if (int(r[0]) == type) return std::vector<double>(r.begin() + 1, r.end());
  return {};
}

struct Fitted {
  int32_t status;
  FitRequest r;
  std::vector<double> x, y;
};

template <typename Setup>
Fitted fit(Column* c, int32_t type, Setup setup) {
  Fitted f{};
  f.r = fit_source::request(c, type);
  setup(f.r);
  f.status = zfit(&f.r);
  for (int64_t i = 0; i < int64_t(f.r.points); ++i) {
    f.x.push_back(f.r.point_array[2 * i]);
    f.y.push_back(f.r.point_array[2 * i + 1]);
  }
  zfittrm(&f.r);
  return f;
}

bool is_missing(double v) { return std::isnan(v); }
// Parameter i of a reference row (missing past the parameters the type has).
double param(const std::vector<double>& p, size_t i) { return i < p.size() ? p[i] : expr_missing(); }

// The types of the reference table; which parameters the fit is given (the
// location where scipy's fit held it, and the beta and Johnson widths).
struct TypeCase {
  int32_t type;
  const char* name;
  bool location_given, scale_given;
};
const TypeCase kTypes[] = {
    {fit_type::normal, "normal", false, false},       {fit_type::exponential, "exponential", false, false},
    {fit_type::lognormal, "lognormal", true, false},  {fit_type::weibull, "weibull", true, false},
    {fit_type::weibull2, "weibull2", true, false},    {fit_type::gamma, "gamma", true, false},          {fit_type::beta, "beta", true, true},
    {fit_type::johnson_sb, "sb", true, true},         {fit_type::johnson_su, "su", true, true},
};

TEST(Fit, ParametersMatchScipyWithTheSameFixedLocation) {
  for (const TypeCase& t : kTypes) {
    Column c{row_of("sample", t.type)};
    const std::vector<double> want = row_of("fit", t.type);
    ASSERT_GE(want.size(), 2u) << t.name;
    const Fitted f = fit(&c, t.type, [&](FitRequest& r) {
      if (t.location_given) r.location = want[0];
      if (t.scale_given) r.scale = want[1];
    });
    ASSERT_EQ(f.status, 0) << t.name;
    const double got[4] = {f.r.location, f.r.scale, f.r.shape_1, f.r.shape_2};
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_NEAR(got[i], want[i], 1e-6 * std::max(1.0, std::fabs(want[i]))) << t.name << " " << i;
    }
    // The curve spans the distribution's bulk: never the collapsed point x = 0.
    EXPECT_GE(f.x.size(), 200u) << t.name;
    EXPECT_LT(f.x.front(), f.x.back()) << t.name;
    for (double y : f.y) EXPECT_FALSE(std::isnan(y)) << t.name;
  }
}

TEST(Fit, CurvesMatchScipyDensitiesTimesNH) {
  // Every parameter given, the histogram's bounds [L, U] holding the bulk: the
  // curve is the grid L .. U in 21 points (and the peak between two of them).
  for (const TypeCase& t : kTypes) {
    Column c{row_of("sample", t.type)};
    const std::vector<double> p = row_of("fit", t.type), curve = row_of("curve", t.type);
    const double lower = curve[0], upper = curve[1];
    const Fitted f = fit(&c, t.type, [&](FitRequest& r) {
      r.location = p[0], r.scale = p[1], r.shape_1 = param(p, 2), r.shape_2 = param(p, 3);
      r.lower_bound = lower, r.upper_bound = upper, r.bin_width = kH, r.points = 21;
    });
    ASSERT_EQ(f.status, 0) << t.name;
    ASSERT_GE(f.x.size(), 21u) << t.name;
    ASSERT_LE(f.x.size(), 22u) << t.name;
    size_t k = 0;
    double height = 0;
    for (size_t i = 2; i < curve.size(); i += 2) height = std::max(height, curve[i + 1]);
    for (size_t i = 0; i < f.x.size() && k < 21; ++i) {
      const double want_x = curve[2 + 2 * k], want_y = curve[3 + 2 * k];
      if (std::fabs(f.x[i] - want_x) > 1e-12 * std::max(1.0, std::fabs(want_x))) continue;  // the peak point
      EXPECT_NEAR(f.y[i], want_y, 1e-10 * std::max(std::fabs(want_y), 1e-3 * height)) << t.name << " x=" << want_x;
      ++k;
    }
    EXPECT_EQ(k, 21u) << t.name;
  }
}

double normal_mean_at(const Fitted& f) { return f.r.mean; }

TEST(Fit, NormalWithMuAndSigmaGivenReadsNoStandardDeviation) {
  // With the count known as well nothing is read; the curve spans mu +- 3
  // sigma and the histogram's bins, whichever reaches further.
  struct Case {
    double lower, upper, start, end;
  } cases[] = {{4, 6, 2, 8}, {0, 12, 0, 12}, {3, 9, 2, 9}};
  for (const Case& k : cases) {
    Column c{{4.0, 5.0, 6.0}};
    const Fitted f = fit(&c, fit_type::normal, [&](FitRequest& r) {
      r.location = 5, r.scale = 1, r.count = 3, r.lower_bound = k.lower, r.upper_bound = k.upper;
    });
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(c.reads, 0);
    EXPECT_EQ(f.x.front(), k.start);
    EXPECT_EQ(f.x.back(), k.end);
  }
  // With the count unknown one pass counts the values and no second one runs.
  Column c{{4.0, 5.0, 6.0, 7.0}};
  const Fitted f = fit(&c, fit_type::normal, [](FitRequest& r) { r.location = 5, r.scale = 1; });
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(c.rewinds, 1);
  EXPECT_TRUE(is_missing(f.r.sd));
  EXPECT_EQ(normal_mean_at(f), 5.5);
}

TEST(Fit, PeakBetweenGridPointsAddsOnePoint) {
  struct Case {
    double mu;
    double points;
    size_t written;
  } cases[] = {{0.05, 200, 201}, {0.0, 201, 201}, {0.0, 200, 201}};
  for (const Case& k : cases) {
    Column c{{-1.0, 1.0}};
    const Fitted f = fit(&c, fit_type::normal, [&](FitRequest& r) {
      r.location = k.mu, r.scale = 1, r.lower_bound = -5, r.upper_bound = 5, r.points = k.points;
    });
    ASSERT_EQ(f.status, 0);
    EXPECT_EQ(f.x.size(), k.written) << k.mu << " " << k.points;
    EXPECT_TRUE(std::is_sorted(f.x.begin(), f.x.end()));
    EXPECT_EQ(*std::max_element(f.y.begin(), f.y.end()), f.y[size_t(std::find(f.x.begin(), f.x.end(), k.mu) - f.x.begin())]);
  }
}

TEST(Fit, BetaWithoutAModeHasNoPeakPoint) {
  // Shapes not both above 1: no highest point is inserted (never a point at x = -1).
  Column c{{0.1, 0.2, 0.4, 0.7}};
  const Fitted f = fit(&c, fit_type::beta, [](FitRequest& r) {
    r.location = 0, r.scale = 1, r.shape_1 = 0.8, r.shape_2 = 2;
    r.lower_bound = -1.5, r.upper_bound = 1.5, r.points = 20;
  });
  ASSERT_EQ(f.status, 0);
  EXPECT_EQ(f.x.size(), 20u);
  for (double x : f.x) EXPECT_NE(x, -1.0);
}

TEST(Fit, YScalesMatchTheHistogramsArea) {
  // The curve's area is N h for counts, 100 h for percent and h for proportions
  // (the normal is drawn to 4 sigma, so up to its tails' 6e-5).
  struct Case {
    int32_t scale;
    double area;
  } cases[] = {{fit_scale::count, 40 * 0.25}, {fit_scale::percent, 100 * 0.25}, {fit_scale::proportion, 0.25}, {7, 25}};
  for (const Case& k : cases) {
    Column c{std::vector<double>(40, 0.0)};
    const Fitted f = fit(&c, fit_type::normal, [&](FitRequest& r) {
      r.location = 0, r.scale = 2, r.y_scale = k.scale, r.bin_width = 0.25, r.points = 2001;
      r.lower_bound = -8, r.upper_bound = 8;
    });
    ASSERT_EQ(f.status, 0);
    double area = 0;
    for (size_t i = 1; i < f.x.size(); ++i) area += 0.5 * (f.y[i] + f.y[i - 1]) * (f.x[i] - f.x[i - 1]);
    EXPECT_NEAR(area, k.area, 1e-4 * k.area) << k.scale;
  }
}

TEST(Fit, FullBetaFitReachesScipysLikelihood) {
  Column c{table_rows::read("fits.tsv", "beta_full_sample").at(0)};
  const std::vector<double> want = table_rows::read("fits.tsv", "beta_full").at(0);
  const Fitted f = fit(&c, fit_type::beta, [](FitRequest&) {});
  ASSERT_EQ(f.status, 0);
  const double a = f.r.shape_1, b = f.r.shape_2, theta = f.r.location, sigma = f.r.scale;
  double nll = 0;
  for (double x : c.values) {
    const double u = (x - theta) / sigma;
    nll -= (a - 1) * std::log(u) + (b - 1) * std::log(1 - u) - std::log(sigma) - (std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b));
  }
  EXPECT_LE(nll, want[0] + 1e-6 * std::fabs(want[0]));
  EXPECT_LT(theta, *std::min_element(c.values.begin(), c.values.end()));
  EXPECT_GT(theta + sigma, *std::max_element(c.values.begin(), c.values.end()));
}

TEST(Fit, JohnsonDefaultsSpanTheData) {
  // Without location and scale: SB's bounds hug the data's range, SU sits on
  // its mean and standard deviation; both draw a curve over the data.
  for (int32_t type : {fit_type::johnson_sb, fit_type::johnson_su}) {
    Column c{row_of("sample", fit_type::johnson_sb)};
    const Fitted f = fit(&c, type, [](FitRequest&) {});
    ASSERT_EQ(f.status, 0) << type;
    EXPECT_LE(f.x.front(), f.r.minimum) << type;
    EXPECT_GE(f.x.back(), f.r.maximum) << type;
    EXPECT_GT(f.r.shape_1, 0) << type;
    for (double y : f.y) EXPECT_TRUE(std::isfinite(y)) << type;
  }
}

TEST(Fit, BadInputGivesTheTypesStatusAndNoCurve) {
  struct Case {
    const char* what;
    int32_t type;
    std::vector<double> values;
    double location, scale;
    int32_t status;
  } cases[] = {
      {"constant column, normal", fit_type::normal, {3, 3, 3, 3}, NAN, NAN, 1},
      {"constant column, exponential", fit_type::exponential, {3, 3, 3}, NAN, NAN, 1},
      {"constant column, weibull", fit_type::weibull, {3, 3, 3}, NAN, NAN, 1},
      {"constant column, Johnson SB", fit_type::johnson_sb, {3, 3, 3}, NAN, NAN, 1},
      {"negative value, lognormal", fit_type::lognormal, {1, 2, -1, 3}, NAN, NAN, 1},
      {"value on the threshold, gamma", fit_type::gamma, {1, 2, 0, 3}, NAN, NAN, 1},
      {"value outside the beta bounds", fit_type::beta, {0.2, 0.5, 1.5}, 0, 1, 1},
      {"value outside the Johnson SB bounds", fit_type::johnson_sb, {0.2, 0.5, 1.5}, 0, 1, 1},
      {"one value", fit_type::normal, {5}, NAN, NAN, 1},
      {"no value", fit_type::kernel, {}, NAN, NAN, 1},
      {"only missing values", fit_type::normal, {NAN, NAN, NAN}, NAN, NAN, 1},
      {"unknown type", 10, {1, 2, 3}, NAN, NAN, 1},
  };
  const int64_t live = pool_blocks_live();
  for (const Case& k : cases) {
    Column c{k.values};
    const Fitted f = fit(&c, k.type, [&](FitRequest& r) {
      if (!std::isnan(k.location)) r.location = k.location;
      if (!std::isnan(k.scale)) r.scale = k.scale;
    });
    EXPECT_EQ(f.status, k.status) << k.what;
    EXPECT_EQ(f.x.size(), 0u) << k.what;
  }
  EXPECT_EQ(pool_blocks_live(), live);
}

TEST(Fit, ReaderFailureStopsTheFit) {
  Column c{{1, 2, 3}};
  FitRequest r = fit_source::request(&c, fit_type::normal);
  r.reader = [](FitRequest*, double*, int32_t*) -> int32_t { return 77; };
  EXPECT_EQ(zfit(&r), 77);
  EXPECT_EQ(r.points, 0);
  zfittrm(&r);
}

}  // namespace
