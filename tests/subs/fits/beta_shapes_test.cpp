// Beta shapes from the two mean logs, against scipy's beta.fit with the
// location and scale held at 0 and 1.
#include <gtest/gtest.h>

#include <cmath>

#include "host/parsing/expressions.h"
#include "subs/bins/table_rows.h"
#include "subs/include/zbtamle.h"
#include "subs/include/zigamma.h"

namespace {

double psi(double x) {
  double p;
  zdigama(x, &p);
  return p;
}

TEST(BetaShapes, MatchScipyOnThreeSamples) {
  const auto rows = table_rows::read("fits.tsv", "beta_shapes");
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) {
    double alpha = expr_missing(), beta, residual;
    ASSERT_EQ(zbtamle(r[0], r[1], &alpha, &beta, 1e-12, &residual), 0);
    EXPECT_NEAR(alpha, r[2], 1e-6 * r[2]);
    EXPECT_NEAR(beta, r[3], 1e-6 * r[3]);
    EXPECT_LT(residual, 1e-12);
  }
}

TEST(BetaShapes, SymmetricCases) {
  struct Case {
    double a;
    int32_t status;
    double shape;
  } cases[] = {
      {1.0, 0, 1.0},                           // the uniform, straight from the table
      {psi(5) - psi(2.5), 0, 2.5},             // between two table shapes
      {0.6, 1, 0},                             // below the last symmetric mean: no solution
  };
  for (const Case& c : cases) {
    double alpha = expr_missing(), beta = 0, residual;
    EXPECT_EQ(zbtamle(c.a, c.a, &alpha, &beta, 1e-12, &residual), c.status) << c.a;
    if (c.status != 0) continue;
    EXPECT_NEAR(alpha, c.shape, 1e-5) << c.a;
    EXPECT_EQ(alpha, beta);
  }
}

TEST(BetaShapes, GivenAlphaSolvesBetaAlone) {
  for (double alpha : {0.5, 2.0, 30.0}) {
    const double b = psi(alpha + 3.0) - psi(3.0);  // beta = 3 solves it
    double a_in = alpha, beta, residual;
    ASSERT_EQ(zbtamle(1.0, b, &a_in, &beta, 1e-12, &residual), 0);
    EXPECT_NEAR(psi(alpha + beta) - psi(beta), b, 1e-12);
    EXPECT_NEAR(beta, 3.0, 1e-9);
  }
}

TEST(BetaShapes, UnusableArgumentsFail) {
  double alpha = expr_missing(), beta, residual;
  EXPECT_EQ(zbtamle(-1, 1, &alpha, &beta, 1e-12, &residual), 1);
  EXPECT_EQ(zbtamle(expr_missing(), 1, &alpha, &beta, 1e-12, &residual), 1);
}

}  // namespace
