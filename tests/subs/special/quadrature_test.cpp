// The integrator's limits: the first level's reach, the evaluation limit, the
// level limit, and its failures.
#include <gtest/gtest.h>

#include <cmath>

#include "subs/include/zhrdys.h"

namespace {

struct Counted {
  int64_t calls = 0;
  double zero_at = std::nan("");  // the integrand is 0 there
  bool fail = false;
  static int32_t call(double x, void* context, double* value) {
    auto* c = static_cast<Counted*>(context);
    ++c->calls;
    *value = x == c->zero_at ? 0.0 : std::exp(-x * x);
    return c->fail ? 1 : 0;
  }
};

QuadratureRequest whole_line(Counted* c, double step, int32_t mode, int32_t levels, int32_t limit) {
  QuadratureRequest q{};
  q.map_kind = quadrature_map::whole_line, q.initial_step = step, q.tolerance = 1e-8;
  q.convergence = mode, q.max_levels = levels, q.evaluation_limit = limit;
  q.integrand = Counted::call, q.context = c;
  return q;
}

// With a step so small that each direction takes all its 10,001 first-level
// terms, the directions keep the count 10,000; the accumulated counts reach
// 10,000, 30,000 and 70,000 over the first three halvings, so with the least
// evaluation limit the third fails, and with a limit of 70,000 the fourth.
// Mode 2 never converges, so only the limits end the integration.
TEST(Quadrature, EvaluationAndLevelLimits) {
  struct Case {
    int32_t levels, limit;
    int64_t calls;
  } cases[] = {
      // the first level (centre and 2 x 10,001), then 2 x 10,001, 2 x 20,001, ...
      {30, 0, 1 + 20002 + 20002 + 40002},
      {30, 32767, 1 + 20002 + 20002 + 40002},
      {30, 70000, 1 + 20002 + 20002 + 40002 + 80002},
      {2, 1000000, 1 + 20002 + 20002 + 40002},
      {0, 1000000, 1 + 20002},
  };
  for (const Case& c : cases) {
    Counted counted;
    QuadratureRequest q = whole_line(&counted, 1e-6, 2, c.levels, c.limit);
    double result = 7;
    EXPECT_EQ(zhrdys(&q, &result), 1);
    EXPECT_EQ(result, 7.0);  // written only on success
    EXPECT_EQ(counted.calls, c.calls) << c.levels << " " << c.limit;
  }
  // Modes 0 and 1 converge on the same request.
  for (int32_t mode : {0, 1}) {
    Counted counted;
    QuadratureRequest q = whole_line(&counted, 0.5, mode, 30, 0);
    double result;
    ASSERT_EQ(zhrdys(&q, &result), 0) << mode;
    EXPECT_NEAR(result, std::sqrt(M_PI), 1e-12);
    EXPECT_LT(q.achieved, 1e-4);
  }
}

TEST(Quadrature, Failures) {
  double result;
  Counted zero;
  zero.zero_at = 0.0;  // the centre term vanishes
  QuadratureRequest q = whole_line(&zero, 0.5, 1, 30, 0);
  EXPECT_EQ(zhrdys(&q, &result), 1);
  EXPECT_EQ(zero.calls, 1);
  Counted failing;
  failing.fail = true;
  q = whole_line(&failing, 0.5, 1, 30, 0);
  EXPECT_EQ(zhrdys(&q, &result), 1);
  q = whole_line(&failing, 0.5, 1, 30, 0);
  q.integrand = nullptr;
  EXPECT_EQ(zhrdys(&q, &result), 1);
  for (double tolerance : {0.0, -1.0, std::nan("")}) {
    Counted c;
    q = whole_line(&c, 0.5, 1, 30, 0);
    q.tolerance = tolerance;
    EXPECT_EQ(zhrdys(&q, &result), 1) << tolerance;
    EXPECT_EQ(c.calls, 0);
  }
}

// A half-line map whose centre is at or below the lower limit starts its
// geometric abscissae from the initial step.
TEST(Quadrature, HalfLineCentreBelowTheLimit) {
  for (double centre : {-5.0, 2.0}) {
    Counted c;
    QuadratureRequest q{};
    q.map_kind = quadrature_map::half_line, q.lower = 2.0, q.centre = centre, q.initial_step = 0.75;
    q.tolerance = 1e-12, q.convergence = 1, q.max_levels = 30;
    q.integrand = Counted::call, q.context = &c;
    double result;
    ASSERT_EQ(zhrdys(&q, &result), 0);
    EXPECT_EQ(q.centre, 0.75);
    EXPECT_NEAR(result, std::sqrt(M_PI) / 2 * std::erfc(2.0), 1e-12);
  }
}

// The running scale: an integrand of e^(-t) t^999 reports values relative to
// a power of e that it raises as it goes; the sums follow it.
struct Scaled {
  QuadratureRequest* q;
  static int32_t call(double t, void* context, double* value) {
    QuadratureRequest* q = static_cast<Scaled*>(context)->q;
    const double log_value = 999 * std::log(t) - t;
    if (log_value > q->integrand_scale) q->integrand_scale = static_cast<int32_t>(log_value);
    *value = std::exp(log_value - q->integrand_scale);
    return 0;
  }
};

TEST(Quadrature, RunningScale) {
  QuadratureRequest q{};
  Scaled s{&q};
  q.map_kind = quadrature_map::half_line, q.lower = 0, q.centre = 999, q.initial_step = 0.1;
  q.tolerance = 1e-13, q.convergence = 1, q.max_levels = 30, q.base = std::exp(1.0), q.running_scale = 1;
  q.sum_scale = q.integrand_scale = quadrature_scale_start;
  q.integrand = Scaled::call, q.context = &s;
  double result;
  ASSERT_EQ(zhrdys(&q, &result), 0);
  // The integral is 999!, far beyond the largest double.
  EXPECT_NEAR(std::log(result) + q.integrand_scale, std::lgamma(1000.0), 1e-9 * std::lgamma(1000.0));
}

}  // namespace
