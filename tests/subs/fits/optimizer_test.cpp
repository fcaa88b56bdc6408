// The bounded and constrained Newton minimiser: quadratics with solutions on
// and off their bounds, a bounded Rosenbrock problem against scipy's L-BFGS-B,
// the ridge walked on an indefinite Hessian, a bound released, general rows.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "subs/bins/table_rows.h"
#include "subs/include/znewdrv.h"

namespace {

// A problem in n parameters: f, its gradient and packed Hessian at x.
struct Problem {
  int64_t n = 2;
  std::function<double(const double*)> f;
  std::function<void(const double*, double*, double*)> derivatives;
  double tolerance = 1e-10;
  int32_t releases = 0;  // convergence tests that named a bound to release
  OptSettings settings{};
  OptWorkspace space{};
  std::vector<double> work;
};

double value_of(void* c, int32_t) {
  auto* p = static_cast<Problem*>(c);
  return p->f(p->space.x);
}
void derivatives_of(void* c) {
  auto* p = static_cast<Problem*>(c);
  p->derivatives(p->space.x, p->space.gradient, p->space.hessian);
}
int32_t converged(void* c) {
  auto* p = static_cast<Problem*>(c);
  double t;
  const int32_t verdict = znewconv(&p->settings, &p->space, p->tolerance, &t);
  if (verdict < 0) ++p->releases;
  return verdict;
}

struct Outcome {
  int32_t result;
  double ridge;
};

Outcome minimise_bounded(Problem* p, std::vector<double>* x, std::vector<double> lower, std::vector<double> upper) {
  p->settings = OptSettings{};
  p->settings.n = p->n, p->settings.bounds_form = 1, p->settings.use_defaults = 1;
  p->settings.iteration_limit = 0;  // filled by the defaults
  p->work.assign(size_t(znewwork(&p->settings) / 8), 0.0);
  p->space = OptWorkspace{};
  p->space.x = x->data(), p->space.lower = lower.data(), p->space.upper = upper.data();
  p->space.work = p->work.data();
  Outcome o{};
  o.result = znewrap(p, &p->space, &p->settings, &o.ridge, value_of, derivatives_of, converged);
  return o;
}

// 1 + (x - 1)^2 + (y - 2)^2 + (x - 1)(y - 2): the free minimum at (1, 2).
Problem coupled_quadratic() {
  Problem p;
  p.f = [](const double* v) {
    const double a = v[0] - 1, b = v[1] - 2;
    return 1 + a * a + b * b + a * b;
  };
  p.derivatives = [](const double* v, double* g, double* h) {
    const double a = v[0] - 1, b = v[1] - 2;
    g[0] = 2 * a + b, g[1] = 2 * b + a;
    h[0] = 2, h[1] = 1, h[2] = 2;
  };
  return p;
}

TEST(Optimizer, BoundedQuadraticOnAndOffItsBounds) {
  struct Case {
    std::vector<double> lower, upper, start, solution;
  } cases[] = {
      {{-5, -5}, {5, 5}, {0, 0}, {1, 2}},           // inside
      {{-5, -5}, {0.5, 5}, {0, 0}, {0.5, 2.25}},    // x held at its upper bound
      {{-5, 3}, {5, 5}, {0, 4}, {0.5, 3}},          // y held at its lower bound
      {{-5, 3}, {0, 5}, {-1, 4}, {0, 3}},           // both held
      {{1, 2}, {4, 4}, {1, 2}, {1, 2}},             // the start on the bounds and at the minimum
  };
  for (const Case& c : cases) {
    Problem p = coupled_quadratic();
    std::vector<double> x = c.start;
    const Outcome o = minimise_bounded(&p, &x, c.lower, c.upper);
    EXPECT_EQ(o.result, opt_result::converged);
    EXPECT_NEAR(x[0], c.solution[0], 1e-9);
    EXPECT_NEAR(x[1], c.solution[1], 1e-9);
  }
}

TEST(Optimizer, InfeasibleStartIsRefused) {
  Problem p = coupled_quadratic();
  std::vector<double> x = {6, 0};
  EXPECT_EQ(minimise_bounded(&p, &x, {-5, -5}, {5, 5}).result, opt_result::infeasible_start);
}

Problem rosenbrock() {
  Problem p;
  p.f = [](const double* v) { return 100 * std::pow(v[1] - v[0] * v[0], 2) + std::pow(1 - v[0], 2); };
  p.derivatives = [](const double* v, double* g, double* h) {
    const double x = v[0], y = v[1];
    g[0] = -400 * x * (y - x * x) - 2 * (1 - x), g[1] = 200 * (y - x * x);
    h[0] = 1200 * x * x - 400 * y + 2, h[1] = -400 * x, h[2] = 200;
  };
  return p;
}

TEST(Optimizer, BoundedRosenbrockMatchesLbfgsb) {
  const auto rows = table_rows::read("fits.tsv", "rosenbrock");
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& r : rows) {
    Problem p = rosenbrock();
    std::vector<double> x = {r[0], r[1]};
    const Outcome o = minimise_bounded(&p, &x, {r[2], r[4]}, {r[3], r[5]});
    EXPECT_EQ(o.result, opt_result::converged);
    EXPECT_NEAR(x[0], r[6], 1e-6);
    EXPECT_NEAR(x[1], r[7], 1e-6);
  }
}

TEST(Optimizer, IndefiniteHessianWalksTheRidge) {
  // 1 + x^2 - 2 y^2 on [-1, 1]^2: the ridge grows 0.3125, 1.25, 5 before the
  // factor holds; y then runs to its bound, where the projected Hessian is positive.
  Problem p;
  p.f = [](const double* v) { return 1 + v[0] * v[0] - 2 * v[1] * v[1]; };
  p.derivatives = [](const double* v, double* g, double* h) {
    g[0] = 2 * v[0], g[1] = -4 * v[1];
    h[0] = 2, h[1] = 0, h[2] = -4;
  };
  std::vector<double> x = {0.5, 0.5};
  const Outcome o = minimise_bounded(&p, &x, {-1, -1}, {1, 1});
  EXPECT_EQ(o.result, opt_result::converged);
  EXPECT_EQ(o.ridge, 5.0);
  EXPECT_NEAR(x[0], 0, 1e-9);
  EXPECT_EQ(x[1], 1.0);
}

TEST(Optimizer, RidgeBeyondItsLimitAnswersThree) {
  // -I in 100 dimensions needs a ridge above 505 of the Hessian's scaled norm:
  // 1280 is the first step of the sequence past it, beyond the limit of 1024.
  Problem p;
  p.n = 100;
  p.f = [](const double* v) {
    double s = 0;
    for (int i = 0; i < 100; ++i) s += v[i] * v[i];
    return 1 - 0.5 * s;
  };
  p.derivatives = [](const double* v, double* g, double* h) {
    for (int i = 0; i < 100; ++i) {
      g[i] = -v[i];
      for (int j = 0; j <= i; ++j) *h++ = i == j ? -1.0 : 0.0;
    }
  };
  std::vector<double> x(100, 0.0);
  EXPECT_EQ(minimise_bounded(&p, &x, std::vector<double>(100, -1), std::vector<double>(100, 1)).result,
            opt_result::ridge_limit);
}

TEST(Optimizer, ZeroGradientAtTheStart) {
  // At the origin: converged at once, or 4 when the Hessian there is indefinite.
  struct Case {
    double y_curvature;
    int32_t result;
  } cases[] = {{2, opt_result::converged}, {-2, opt_result::not_positive_definite}};
  for (const Case& c : cases) {
    Problem p;
    const double k = c.y_curvature;
    p.f = [k](const double* v) { return 1 + v[0] * v[0] + 0.5 * k * v[1] * v[1]; };
    p.derivatives = [k](const double* v, double* g, double* h) {
      g[0] = 2 * v[0], g[1] = k * v[1];
      h[0] = 2, h[1] = 0, h[2] = k;
    };
    std::vector<double> x = {0, 0};
    EXPECT_EQ(minimise_bounded(&p, &x, {-1, -1}, {1, 1}).result, c.result) << k;
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);
  }
}

TEST(Optimizer, BoundWhoseMultiplierTurnsNegativeIsReleased) {
  // x^4/4 - x y + 2 (y - 0.2)^2 from (0.1, 1): the first step runs x onto its
  // upper bound 0.9 while y is large; as y falls the bound's multiplier turns
  // and x comes back to the free minimum x^3 = 0.2 + x/4.
  Problem p;
  p.f = [](const double* v) { return std::pow(v[0], 4) / 4 - v[0] * v[1] + 2 * std::pow(v[1] - 0.2, 2); };
  p.derivatives = [](const double* v, double* g, double* h) {
    g[0] = std::pow(v[0], 3) - v[1], g[1] = -v[0] + 4 * (v[1] - 0.2);
    h[0] = 3 * v[0] * v[0], h[1] = -1, h[2] = 4;
  };
  std::vector<double> x = {0.1, 1};
  const Outcome o = minimise_bounded(&p, &x, {-2, -2}, {0.9, 2});
  EXPECT_EQ(o.result, opt_result::converged);
  EXPECT_GE(p.releases, 1);
  EXPECT_LT(x[0], 0.9);
  EXPECT_NEAR(std::pow(x[0], 3), 0.2 + x[0] / 4, 1e-9);
  EXPECT_NEAR(x[1], 0.2 + x[0] / 4, 1e-9);
}

TEST(Optimizer, MinimumOfValueZeroConverges) {
  // The relative test has no scale at f = 0: it measures g' H^-1 g itself there.
  Problem p = coupled_quadratic();
  p.f = [](const double* v) {
    const double a = v[0] - 1, b = v[1] - 2;
    return a * a + b * b + a * b;
  };
  std::vector<double> x = {0, 0};
  EXPECT_EQ(minimise_bounded(&p, &x, {-5, -5}, {5, 5}).result, opt_result::converged);
  EXPECT_NEAR(x[0], 1, 1e-9);
  EXPECT_NEAR(x[1], 2, 1e-9);
}

TEST(Optimizer, GeneralRowsEqualityAndInequality) {
  // 1 + (x - 1)^2 + (y - 2)^2 under x + y = 1, under x + y >= 4 (active at the
  // solution) and under x - y >= -5 (inactive); an infeasible start answers 5.
  struct Case {
    int64_t equalities, inequalities;
    std::vector<double> rows, rhs, start, solution;
    int32_t result;
  } cases[] = {
      {1, 0, {1, 1}, {1}, {0.5, 0.5}, {0, 1}, opt_result::converged},
      {0, 1, {1, 1}, {4}, {3, 3}, {1.5, 2.5}, opt_result::converged},
      {0, 1, {1, -1}, {-5}, {0, 0}, {1, 2}, opt_result::converged},
      {1, 1, {1, -1, 1, 1}, {0, 5}, {3, 3}, {2.5, 2.5}, opt_result::converged},
      {1, 0, {1, 1}, {1}, {0, 0}, {}, opt_result::infeasible_start},
  };
  for (const Case& c : cases) {
    Problem p;
    p.f = [](const double* v) { return 1 + std::pow(v[0] - 1, 2) + std::pow(v[1] - 2, 2); };
    p.derivatives = [](const double* v, double* g, double* h) {
      g[0] = 2 * (v[0] - 1), g[1] = 2 * (v[1] - 2);
      h[0] = 2, h[1] = 0, h[2] = 2;
    };
    p.settings.n = 2, p.settings.equalities = c.equalities, p.settings.inequalities = c.inequalities;
    p.settings.use_defaults = 1;
    p.work.assign(size_t(znewwork(&p.settings) / 8), 0.0);
    std::vector<double> x = c.start, rows = c.rows, rhs = c.rhs;
    p.space.x = x.data(), p.space.rows = rows.data(), p.space.rhs = rhs.data(), p.space.work = p.work.data();
    double ridge;
    EXPECT_EQ(znewrap(&p, &p.space, &p.settings, &ridge, value_of, derivatives_of, converged), c.result);
    if (c.result != opt_result::converged) continue;
    EXPECT_NEAR(x[0], c.solution[0], 1e-9);
    EXPECT_NEAR(x[1], c.solution[1], 1e-9);
  }
}

TEST(Optimizer, PackedRoutines) {
  // [[4, 2, 2], [2, 5, 3], [2, 3, 6]] = L L' with L = [[2], [1, 2], [1, 1, 2]].
  double a[6] = {4, 2, 5, 2, 3, 6};
  for (int k = 0; k < 3; ++k) zchol(k, a, 0);
  const double l[6] = {2, 1, 2, 1, 1, 2};
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(a[i], l[i]);
  // A x = (8, 10, 11) has x = (1, 1, 1)... as L y = b, L' x = y.
  double v[3] = {8, 10, 11};
  zchol2(3, a, v);
  zbaksub(3, a, v);
  for (double e : v) EXPECT_NEAR(e, 1, 1e-15);
  // A singular row: its pivot is returned and its diagonal left 0.
  double s[3] = {1, 1, 1};
  zchol(0, s, 0);
  EXPECT_NEAR(zchol(1, s, 1e-12), 0, 1e-15);
  EXPECT_EQ(s[2], 0.0);
  // Packed to square and back.
  double square[9];
  zmmovsr(a, square, 3);
  EXPECT_EQ(square[1], 1.0);
  EXPECT_EQ(square[3], 1.0);
  double back[3];
  zmmovrs(square, back, 1, 3, 3);  // the trailing 2 x 2 block
  EXPECT_EQ(back[0], 2.0);
  EXPECT_EQ(back[1], 1.0);
  EXPECT_EQ(back[2], 2.0);
  // A reflection zeroing a column below its diagonal, then applied to it again.
  double m[4] = {3, 4, 0, 0}, vec[4] = {0, 0, 0, 0}, norm;
  zhh1(m, vec, &norm, 0, 2, 2);
  EXPECT_NEAR(std::fabs(m[0]), 5, 1e-15);
  EXPECT_EQ(m[1], 0.0);
  double c[2] = {3, 4};
  zhh2(c, 1, vec, 0, norm, 2, 2);
  EXPECT_NEAR(std::fabs(c[0]), 5, 1e-14);
  EXPECT_NEAR(c[1], 0, 1e-14);
}

}  // namespace
