// The symmetric eigen solver, the vector kernels under it, and the ellipse.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/parsing/expressions.h"
#include "host/core/vector_math.h"
#include "subs/include/zeigen2.h"
#include "table_rows.h"

namespace {

// Every expected value is worked by hand from x and y. The calls on z build on one another, so
// inserting, removing or moving one changes the expected values after it.
TEST(VectorKernels, AgainstPlainArithmetic) {
  const double x[5] = {1, -7, 3, 7, 2}, y[5] = {2, 1, 0, -1, 4};
  EXPECT_EQ(zinner(x, y, 5), 2 - 7 - 7 + 8);
  EXPECT_EQ(zvsum(x, 5), 6.0);
  EXPECT_EQ(zinner(x, y, 0), 0.0);
  double v;
  EXPECT_EQ(zvamxj(x, 5, 1, &v), 1);  // the first of equal magnitudes
  EXPECT_EQ(v, -7.0);
  // A step of 2 visits x[0], x[2] and x[4]. The answer 1 counts visited elements, so it means
  // x[2], not x[1].
  EXPECT_EQ(zvamxj(x, 3, 2, &v), 1);  // among 1, 3, 2
  EXPECT_EQ(v, 3.0);
  // Two elements 3 apart: x[0] = 1 and x[3] = 7.
  EXPECT_EQ(zvenorm(x, 2, 3), std::sqrt(1.0 + 49));
  // Squaring 3e200 directly would give 9e400, beyond the range of a double.
  EXPECT_DOUBLE_EQ(zvenorm(std::vector<double>{3e200, 4e200}.data(), 2, 1), 5e200);  // no overflow
  EXPECT_EQ(zvdotj1(x, 2, y, 3), 1 * 2 + 3 * 1 + 2 * 0);
  double z[5] = {1, 1, 1, 1, 1};
  // z becomes 1 + 2x = {3, -13, 7, 15, 5}.
  zvaxpy(5, 2, x, z);
  EXPECT_EQ(z[1], -13.0);
  zvxayj1(z, 2, -1, y, 3);  // z[0] -= 2, z[2] -= 1, z[4] -= 0
  EXPECT_EQ(z[0], 1.0);
  EXPECT_EQ(z[2], 6.0);
  // This one overwrites instead of adding: z[0] = 3 * y[0] = 6 and z[2] = 3 * y[1] = 3, whatever
  // they held before.
  zvxay1j(y, 3, z, 2, 2);
  EXPECT_EQ(z[0], 6.0);
  EXPECT_EQ(z[2], 3.0);
  zvscl11(z, 0.5, 5);
  EXPECT_EQ(z[0], 3.0);
  // z is replaced by x + 2y, so z[3] = 7 + 2 * -1 = 5.
  zvz111(x, 2, y, z, 5);
  EXPECT_EQ(z[3], 5.0);
  // Packed symmetric [[1, 2, 4], [2, 3, 5], [4, 5, 6]]: a11; a21 a22; a31 a32 a33.
  double packed[6] = {1, 2, 3, 4, 5, 6};
  const double u[3] = {1, 10, 100};
  // Powers of ten keep each matrix element visible in the sum. Row 0 continues past the diagonal
  // through the elements below it, packed[1] = 2 and packed[3] = 4.
  EXPECT_EQ(zvdots1(packed, 3, 0, u), 1 + 20 + 400);
  EXPECT_EQ(zvdots1(packed, 3, 1, u), 2 + 30 + 500);
  // Adds 2u to the two stored elements: 2 + 2 * 1 = 4 and 3 + 2 * 10 = 23.
  zvxay11(packed, 1, 2, u);  // row 1 holds a21 a22
  EXPECT_EQ(packed[1], 4.0);
  EXPECT_EQ(packed[2], 23.0);
}

// w holds the eigenvalues; z holds the vectors end to end, vector i starting at i * n.
struct Solved {
  int32_t status;
  std::vector<double> w, z;
};

// m is the number of vectors wanted. z has room for all n whatever m is, and packed is taken by
// value, so the caller's matrix stays as it was.
Solved solve(int32_t n, std::vector<double> packed, int32_t m) {
  Solved s{0, std::vector<double>(size_t(n)), std::vector<double>(size_t(n) * size_t(n))};
  std::vector<double> work(size_t(zeigen2_work_size(n)));
  s.status = zeigen2(n, packed.data(), s.w.data(), m, s.z.data(), work.data());
  return s;
}

// A row holds n, the n(n+1)/2 packed elements, n eigenvalues, then n vectors of n components; for
// n = 3 that is 1 + 6 + 3 + 9 numbers.
TEST(Eigen, AgainstNumpy) {
  const auto rows = table_rows::read("eigen.tsv", "eigen");
  ASSERT_GT(rows.size(), 10u);
  for (const auto& row : rows) {
    const int32_t n = int32_t(row[0]);
    const size_t packed = size_t(n) * size_t(n + 1) / 2;
    const Solved s = solve(n, std::vector<double>(row.begin() + 1, row.begin() + 1 + long(packed)), n);
    ASSERT_LE(s.status, 0) << n;
    const double* w = row.data() + 1 + packed;
    const double* v = w + n;
    // The tolerance follows the largest magnitude, since an eigenvalue near 0 cannot be held to a
    // relative error of its own.
    double scale = 0;
    for (int32_t i = 0; i < n; ++i) scale = std::max(scale, std::fabs(w[i]));
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NEAR(s.w[size_t(i)], w[i], 1e-10 * scale) << "n " << n << " value " << i;
      // Vectors agree up to sign: |u . v| = 1.
      const double dot = zinner(s.z.data() + i * n, v + i * n, n);
      EXPECT_NEAR(std::fabs(dot), 1.0, 1e-9) << "n " << n << " vector " << i;
    }
  }
}

TEST(Eigen, SmallCases) {
  // [[2, 1], [1, 2]] has eigenvalues 3 and 1, expected largest first.
  Solved s = solve(2, {2, 1, 2}, 2);
  ASSERT_EQ(s.status, 0);
  EXPECT_NEAR(s.w[0], 3.0, 1e-15);
  EXPECT_NEAR(s.w[1], 1.0, 1e-15);
  EXPECT_NEAR(s.z[0], std::sqrt(0.5), 1e-15);  // oriented: components summing to a positive
  EXPECT_NEAR(s.z[1], std::sqrt(0.5), 1e-15);
  // The identity: one group of two equal eigenvalues, its vectors the axes.
  s = solve(3, {1, 0, 1, 0, 0, 1}, 3);
  ASSERT_EQ(s.status, 0);
  EXPECT_EQ(s.w, (std::vector<double>{1, 1, 1}));
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t i = 0; i < 3; ++i) EXPECT_NEAR(std::fabs(s.z[size_t(j * 3 + i)]), i == j ? 1.0 : 0.0, 1e-15);
  // Eigenvalues only.
  s = solve(2, {4, -2, 1}, 0);
  // [[4, -2], [-2, 1]] has trace 5 and determinant 0, hence eigenvalues 5 and 0.
  EXPECT_EQ(s.status, 0);
  EXPECT_NEAR(s.w[0], 5.0, 1e-14);
  EXPECT_NEAR(s.w[1], 0.0, 1e-14);
  // Bad arguments.
  double a[3] = {1, 0, 1}, w[2], z[4], work[64];
  // In turn: an order of 0, more vectors than the order, and vectors wanted with nowhere to put
  // them.
  EXPECT_EQ(zeigen2(0, a, w, 0, z, work), eigen_status::bad_arguments);
  EXPECT_EQ(zeigen2(2, a, w, 3, z, work), eigen_status::bad_arguments);
  EXPECT_EQ(zeigen2(2, a, w, 2, nullptr, work), eigen_status::bad_arguments);
}

struct Cloud {
  std::vector<double> x, y;
  size_t next = 0;
  int32_t fail_with = 0;
  int32_t calls = 0;
};

// A short last chunk is returned with status 0; the end code comes only on the following call. The
// bound is taken from x alone, so y must be at least as long.
int32_t read_cloud(EllipseRequest* r, double* x, double* y, int32_t* count) {
  auto* c = static_cast<Cloud*>(r->context);
  ++c->calls;
  if (c->fail_with) return c->fail_with;
  if (c->next >= c->x.size()) return ellipse_end;
  int32_t n = 0;
  for (; n < *count && c->next < c->x.size(); ++n, ++c->next) x[n] = c->x[c->next], y[n] = c->y[c->next];
  *count = n;
  return 0;
}

// The request keeps a pointer to c, which must outlive it. Nothing rewinds c, so each run needs a
// fresh Cloud.
EllipseRequest ellipse(Cloud& c, double level, int32_t prediction) {
  EllipseRequest r{};
  r.source = read_cloud, r.context = &c, r.level = level, r.prediction = prediction;
  return r;
}

// A row holds level, prediction, n, the x values, the y values, then both means, both axes and the
// slope.
TEST(Ellipse, AgainstNumpyAndScipy) {
  const auto rows = table_rows::read("ellipse.tsv", "ellipse");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const size_t n = size_t(row[2]);
    Cloud c{std::vector<double>(row.begin() + 3, row.begin() + 3 + long(n)),
            std::vector<double>(row.begin() + 3 + long(n), row.begin() + 3 + 2 * long(n))};
    EllipseRequest r = ellipse(c, row[0], int32_t(row[1]));
    ASSERT_EQ(zcnfell(&r), 0) << n;
    const double* expected = row.data() + 3 + 2 * n;
    EXPECT_NEAR(r.mean_x, expected[0], 1e-12 * std::fabs(expected[0]));
    EXPECT_NEAR(r.mean_y, expected[1], 1e-12 * std::fabs(expected[1]));
    // The F quantile is iterative: its tolerance governs the axes.
    EXPECT_NEAR(r.first_axis, expected[2], 1e-6 * expected[2]) << n;
    EXPECT_NEAR(r.second_axis, expected[3], 1e-6 * expected[3]) << n;
    EXPECT_NEAR(r.slope, expected[4], 1e-10 * std::fabs(expected[4])) << n;
    EXPECT_NEAR(r.angle, std::atan(expected[4]), 1e-10);
  }
}

TEST(Ellipse, EdgeCases) {
  // Collinear points: the second axis is 0.
  Cloud line{{0, 1, 2, 3, 4}, {1, 3, 5, 7, 9}};
  EllipseRequest r = ellipse(line, 0.95, 0);
  ASSERT_EQ(zcnfell(&r), 0);
  EXPECT_NEAR(r.second_axis, 0.0, 1e-7);
  EXPECT_NEAR(r.slope, 2.0, 1e-12);
  // Points with a missing coordinate are skipped: two usable points are too few.
  Cloud gaps{{0, 1, expr_missing(), 3}, {1, expr_missing(), 5, 7}};
  r = ellipse(gaps, 0.95, 0);
  EXPECT_EQ(zcnfell(&r), ellipse_status::refused);
  // A level of 1 (or 0) is refused; a missing level is 0.95.
  for (double level : {1.0, 0.0, 1.5}) {
    // Copying only the coordinates starts next at 0, so the refusal comes from the level and not
    // from an exhausted source.
    Cloud c{line.x, line.y};
    r = ellipse(c, level, 0);
    EXPECT_EQ(zcnfell(&r), ellipse_status::refused) << level;
  }
  Cloud c95{line.x, line.y}, cmissing{line.x, line.y};
  r = ellipse(c95, 0.95, 0);
  ASSERT_EQ(zcnfell(&r), 0);
  // Besides the missing level, the prediction value 7 is expected to come back as 0, with the same
  // first axis as the plain run.
  EllipseRequest m = ellipse(cmissing, expr_missing(), 7);
  ASSERT_EQ(zcnfell(&m), 0);
  EXPECT_EQ(m.first_axis, r.first_axis);
  EXPECT_EQ(m.prediction, 0);
  // A failing source stops the ellipse with its status, after one call.
  Cloud failing{{1, 2, 3}, {1, 2, 4}};
  failing.fail_with = 5;
  r = ellipse(failing, 0.95, 0);
  EXPECT_EQ(zcnfell(&r), 5);
  EXPECT_EQ(failing.calls, 1);
}

}  // namespace
