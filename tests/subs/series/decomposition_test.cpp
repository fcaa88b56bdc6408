// Seasonal decomposition of the monthly fixture against numpy's classical
// decomposition (the 2 x 12 centred moving average, season figures centred to
// sum 0 or mean 1), the model chosen by signs and zeros, short series,
// log-additive refusals, the Hodrick-Prescott split and the option checks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/core/pools.h"
#include "subs/include/ztscd.h"
#include "subs/series/series_rows.h"

namespace {

// Checks seasonal decomposition and the choice among its models, against reference rows and small
// series worked by hand. Option sets come from wanting_all, or from choosing when the model is to
// be picked from a list; the Decomposition fixture passes them to ztscdi and keeps the answer in
// init. A successful init is followed by ztscdc, which fills the state that the tests then read.
// Option errors therefore show up in init, while faults in the data show up in the result of
// ztscdc.
DecompositionOptions wanting_all(uint8_t model) {
  DecompositionOptions o{};
  o.present = 1, o.model = model, o.variant = 1;
  o.want_tcc = o.want_sic = o.want_sc = o.want_tcs = o.want_ic = o.want_sa = o.want_pcsa = 1;
  o.want_deviation = 1;
  o.lambda = expr_missing();
  return o;
}

struct Decomposition {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  DecompositionState* state = nullptr;
  // Must stay declared after pool and state. Members are initialised in declaration order, and
  // this one's initialiser calls ztscdi, which uses pool and writes state; placed above state, the
  // pointer would be reset to null afterwards.
  int32_t init;
  Decomposition(int32_t season, const DecompositionOptions* o, uint8_t strict = 0, int64_t n = 0)
      : init(ztscdi(pool, n, strict, season, o, &state)) {}
  ~Decomposition() {
    // After a refused init the state is still null, so the refusal tests rely on ztscdt taking the
    // address of a null pointer.
    ztscdt(&state);
    xmpoold(pool);
  }
};

void expect_component(const double* got, const std::string& name, double tolerance) {
  const std::vector<double> want = series_rows::series(name);
  for (size_t i = 0; i < want.size(); ++i) {
    // Missing values have to match in position too. They are handled apart because a comparison
    // with NaN fails in EXPECT_NEAR even when both sides are missing.
    if (std::isnan(want[i])) {
      EXPECT_TRUE(std::isnan(got[i])) << name << " at " << i;
      continue;
    }
    // The tolerance is relative above 1 and absolute below it: with 1e-10, a wanted 200 may be off
    // by 2e-8 and a wanted 0.01 by 1e-10.
    EXPECT_NEAR(got[i], want[i], tolerance * std::max(1.0, std::fabs(want[i]))) << name << " at " << i;
  }
}

TEST(Decomposition, ComponentsMatchTheClassicalDecomposition) {
  const std::vector<double> x = series_rows::series("monthly");
  for (const auto& [model, name] : {std::pair{decomposition_model::additive, "additive"},
                                    std::pair{decomposition_model::multiplicative, "multiplicative"}}) {
    const DecompositionOptions o = wanting_all(model);
    Decomposition d(12, &o);
    ASSERT_EQ(d.init, 0);
    ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 48), 0);
    const std::string base = std::string("decomposition_") + name + "_";
    expect_component(d.state->tcc, base + "tcc", 1e-10);
    expect_component(d.state->sic, base + "sic", 1e-10);
    expect_component(d.state->sc, base + "sc", 1e-10);
    expect_component(d.state->ic, base + "ic", 1e-10);
    expect_component(d.state->sa, base + "sa", 1e-10);
    expect_component(d.state->tcs, base + "tcs", 1e-10);
    EXPECT_TRUE(std::isnan(d.state->pcsa[0]));
    // The change is a fraction of the previous value, not a percentage: 100 followed by 103 would
    // give 0.03. The first entry has no predecessor and is missing.
    EXPECT_NEAR(d.state->pcsa[1], (d.state->sa[1] - d.state->sa[0]) / d.state->sa[0], 1e-15);
    EXPECT_FALSE(std::isnan(d.state->deviation[0]));
  }
}

TEST(Decomposition, ModelTenChoosesBySignsAndZeros) {
  std::vector<double> x = series_rows::series("monthly");
  struct Case {
    double changed;
    int32_t model, model_class;
  } cases[] = {{5, decomposition_model::multiplicative, 1},
               {0, decomposition_model::pseudo_additive, 2},
               {-5, decomposition_model::additive, 0}};
  for (const Case& c : cases) {
    // One changed value is enough to move the choice: 5 keeps the multiplicative model, 0 rules it
    // out for the pseudo-additive one, and -5 leads to the additive one. Each round overwrites the
    // same element, so the cases do not build on each other.
    x[20] = c.changed;
    Decomposition d(12, nullptr);
    ASSERT_EQ(d.init, 0);
    ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 48), 0) << c.changed;
    EXPECT_EQ(d.state->effective_model, c.model);
    EXPECT_EQ(d.state->model_class, c.model_class);
  }
}

TEST(Decomposition, ThirtyMonthsLeaveSixMissingAtEachEnd) {
  const std::vector<double> x = series_rows::series("monthly");
  for (uint8_t model : {decomposition_model::additive, decomposition_model::multiplicative}) {
    const DecompositionOptions o = wanting_all(model);
    Decomposition d(12, &o);
    ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 30), 0);
    // The 2 x 12 average reaches six months to either side, so of 30 months only 6 to 23 have a
    // full window.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(std::isnan(d.state->tcc[i]), i < 6 || i >= 24) << i;
    double sum = 0;
    for (int i = 0; i < 12; ++i) sum += d.state->sc[i];
    // Twelve figures centred to mean 0 sum to 0; centred to mean 1 they sum to 12.
    EXPECT_NEAR(sum, model == decomposition_model::additive ? 0 : 12, 1e-12);
    // The comparison is exact: the same twelve figures repeat through the whole series, including
    // the ends where tcc is missing.
    for (int i = 12; i < 30; ++i) EXPECT_EQ(d.state->sc[i], d.state->sc[i - 12]);
  }
}

TEST(Decomposition, StrictWindowsAndShortSeries) {
  {  // Season 4, strict: every centred average touching the missing value is missing.
    std::vector<double> x = {5, 6, 7, 8, 5, 6, expr_missing(), 8, 5, 6, 7, 8, 5, 6, 7, 8};
    const DecompositionOptions o = wanting_all(decomposition_model::additive);
    Decomposition d(4, &o, 1);
    ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 16), 0);
    // For season 4 the window is i - 2 to i + 2, so the gap at index 6 spoils averages 4 to 8. The
    // loop skips the two positions at each end, whose windows run off the series.
    for (int i = 2; i < 14; ++i) EXPECT_EQ(std::isnan(d.state->tcc[i]), i >= 4 && i <= 8) << i;
  }
  {  // Season not shorter than the series: TCC the series, SC 0, warning 1.
    std::vector<double> x = {1, 2, 3, 4, 5};
    const DecompositionOptions o = wanting_all(decomposition_model::additive);
    Decomposition d(12, &o);
    ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 5), 0);
    // The run still answers 0; the shortfall is reported in warning.
    EXPECT_EQ(d.state->warning, 1);
    EXPECT_EQ(d.state->tcc[3], 4.0);
    EXPECT_EQ(d.state->sc[3], 0.0);
  }
}

TEST(Decomposition, RefusalsAndOptionChecks) {
  std::vector<double> x = series_rows::series("monthly");
  x[7] = 0;
  const DecompositionOptions log_model = wanting_all(decomposition_model::log_additive);
  {
    Decomposition d(12, &log_model);
    // The log-additive model passes init, since the options are valid; the zero, which has no
    // logarithm, is refused when the data is seen.
    EXPECT_EQ(ztscdc(d.state, x.data(), 0, 0, 48), -20);
  }
  {
    const std::vector<double> none(10, expr_missing());
    const DecompositionOptions o = wanting_all(decomposition_model::additive);
    Decomposition d(4, &o);
    EXPECT_EQ(ztscdc(d.state, none.data(), 0, 0, 10), -10);
  }
  // Each row spoils one setting and expects the code for it. Model 99 is refused here with -5,
  // although the Hodrick-Prescott test starts it with season 0 and want_tc as its one output.
  struct Case {
    int32_t season;
    uint8_t model, variant, criterion;
    double lambda;
    bool wants_tc;
    int32_t status;
  } cases[] = {
      {-1, 1, 1, 1, 0, false, -2}, {1, 1, 1, 1, 0, false, -2}, {12, 1, 3, 1, 0, false, -3},
      {12, 7, 1, 1, 0, false, -4}, {12, 99, 1, 1, 0, false, -5}, {12, 1, 1, 1, -1, true, -7},
      {12, 1, 1, 3, 0, false, -9},
  };
  for (const Case& c : cases) {
    DecompositionOptions o = wanting_all(c.model);
    o.variant = c.variant, o.criterion = c.criterion, o.want_tc = c.wants_tc, o.lambda = c.lambda;
    Decomposition d(c.season, &o);
    // The cast makes the message print a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(d.init, c.status) << int(c.model) << " " << c.season;
    EXPECT_EQ(d.state, nullptr);
  }
}

TEST(Decomposition, HodrickPrescottSplitOfTheTrendCycle) {
  const std::vector<double> x = series_rows::series("monthly");
  DecompositionOptions o = wanting_all(decomposition_model::additive);
  o.want_tc = o.want_cc = 1, o.lambda = 0;
  Decomposition d(12, &o);
  ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 48), 0);
  for (int i = 0; i < 48; ++i) {
    if (std::isnan(d.state->tcc[i])) {
      EXPECT_TRUE(std::isnan(d.state->tc[i]));
      continue;
    }
    // With lambda 0 roughness costs nothing, so the smoothest fit is the input itself and the
    // equality can be exact.
    EXPECT_EQ(d.state->tc[i], d.state->tcc[i]);
    EXPECT_EQ(d.state->cc[i], 0.0);  // lambda 0 leaves no cycle
  }
  // Model 99 with only TC: the filter's trend of the series itself.
  DecompositionOptions trend_only{};
  // Built from a zeroed struct and not from wanting_all, whose seasonal outputs would be asked for
  // as well.
  trend_only.present = 1, trend_only.model = decomposition_model::none, trend_only.want_tc = 1, trend_only.lambda = 1600;
  Decomposition t(0, &trend_only);
  ASSERT_EQ(t.init, 0);
  ASSERT_EQ(ztscdc(t.state, x.data(), 0, 0, 48), 0);
  const std::vector<double> want = series_rows::series("hp_monthly");
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(t.state->tc[i], want[size_t(i)], 1e-8 * std::fabs(want[size_t(i)]));
}

}  // namespace

namespace {

DecompositionOptions choosing(std::vector<uint8_t> candidates, uint8_t criterion) {
  DecompositionOptions o = wanting_all(decomposition_model::best);
  // std::copy does no bounds check, so the list must fit the candidates array.
  std::copy(candidates.begin(), candidates.end(), o.candidates);
  o.candidate_count = int32_t(candidates.size()), o.criterion = criterion;
  return o;
}

TEST(ModelSelection, TheSmallestCriterionWins) {
  const std::vector<double> x = series_rows::series("monthly");
  for (uint8_t criterion : {1, 2, 10, 11, 12, 13}) {
    const DecompositionOptions o = choosing({1, 2, 3, 4}, criterion);
    Decomposition d(12, &o);
    ASSERT_EQ(d.init, 0);
    ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 48), 0) << int(criterion);
    const double* c = d.state->criteria;
    // Position p in criteria belongs to model p + 1, because the candidates are exactly 1 to 4: a
    // minimum at position 2 means model 3. Missing values cannot be ordered, so best means
    // something only if the NaN check below holds.
    const int32_t best = int32_t(std::min_element(c, c + 4) - c);
    for (int p = 0; p < 4; ++p) EXPECT_FALSE(std::isnan(c[p])) << int(criterion) << " " << p;
    EXPECT_EQ(d.state->effective_model, best + 1) << int(criterion);
    EXPECT_EQ(d.state->model_class, best == 0 ? 0 : best == 3 ? 2 : 1);
    // The final decomposition is the winner's own.
    EXPECT_FALSE(std::isnan(d.state->sa[0]));
  }
}

TEST(ModelSelection, FailedCandidatesAndLists) {
  std::vector<double> x = series_rows::series("monthly");
  x[9] = 0;
  {  // The multiplicative candidate fails on the zero; its code is kept, additive wins.
    const DecompositionOptions o = choosing({2, 1}, 1);
    Decomposition d(12, &o);
    ASSERT_EQ(d.init, 0);
    ASSERT_EQ(ztscdc(d.state, x.data(), 0, 0, 48), 0);
    // One failed candidate does not fail the run: its code stays in first_failure, its criterion
    // is missing, and the remaining model is used.
    EXPECT_EQ(d.state->first_failure, -20);
    EXPECT_TRUE(std::isnan(d.state->criteria[1]));  // the list is kept in ascending order: 1, 2
    EXPECT_EQ(d.state->effective_model, decomposition_model::additive);
  }
  {  // A list of one is that model; a repeated entry is refused; criterion 99 fails the run.
    const DecompositionOptions one = choosing({4}, 1);
    Decomposition d(12, &one);
    // The single candidate is already settled at init, before any data is passed.
    EXPECT_EQ(d.state->model, decomposition_model::pseudo_additive);
    const DecompositionOptions twice = choosing({2, 2}, 1);
    Decomposition r(12, &twice);
    EXPECT_EQ(r.init, -8);
    const DecompositionOptions unscored = choosing({1, 2}, 99);
    Decomposition u(12, &unscored);
    ASSERT_EQ(u.init, 0);
    EXPECT_EQ(ztscdc(u.state, x.data(), 0, 0, 48), -99);
  }
}

TEST(ModelSelection, CorrelationAndStabilityMeasures) {
  double x[] = {1, 2, 3, 4};
  // Deviations from the mean 2.5 are -1.5, -0.5, 0.5 and 1.5. Their lag 1 products sum to 0.75 -
  // 0.25 + 0.75 = 1.25, and 1.25 over the sum of squares 5 is 0.25.
  EXPECT_DOUBLE_EQ(getcorr(x, 4, 0, 1), 0.25);
  double y[] = {1, 2, 4, 7, 11};
  EXPECT_DOUBLE_EQ(getcorr(y, 5, 1, 1), 0.25);  // differenced in place: 1, 2, 3, 4
  EXPECT_TRUE(std::isnan(y[0]));
  EXPECT_TRUE(std::isnan(getcorr(x, 4, 0, 5)));
  const double a[] = {2, 4, 6}, b[] = {1, 5, expr_missing()}, scale[] = {2, 2, 2};
  // The third pair is dropped for its missing value, leaving differences 1 and -1, which do not
  // cancel. Unscaled they give 1; divided by the scale 2 they give 0.5, and squared after that
  // 0.25. Criteria 10 and 12 agree here because 1 is its own square.
  EXPECT_DOUBLE_EQ(getcrit(a, b, scale, 3, 10), 1);
  EXPECT_DOUBLE_EQ(getcrit(a, b, scale, 3, 11), 0.5);
  EXPECT_DOUBLE_EQ(getcrit(a, b, scale, 3, 12), 1);
  EXPECT_DOUBLE_EQ(getcrit(a, b, scale, 3, 13), 0.25);
  EXPECT_TRUE(std::isnan(getcrit(a, b, scale, 3, 14)));
}

}  // namespace
