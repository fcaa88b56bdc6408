// Histogram bins and nice scales.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

#include "host/parsing/expressions.h"
#include "subs/include/zbin.h"
#include "table_rows.h"

namespace {

// A column read through the request's reader, in the chunks zbin asks for.
struct Column {
  std::vector<double> values, weights;
  size_t next = 0;
  int32_t fail_with = 0;  // a status the reader answers instead of values
  bool end_code = true;   // false: the reader never answers the end code
  int32_t reads = 0;
};

int32_t read_column(BinRequest* r, double* values, double* weights, int32_t* count) {
  auto* c = static_cast<Column*>(r->context);
  ++c->reads;
  if (c->fail_with) return c->fail_with;
  if (c->next >= c->values.size() && c->end_code) return bin_end;
  int32_t n = 0;
  for (; n < *count && c->next < c->values.size(); ++n, ++c->next) {
    values[n] = c->values[c->next];
    weights[n] = c->weights.empty() ? 1.0 : c->weights[c->next];
  }
  if (!c->end_code && n == 0) {  // a source that only knows its row count: it repeats its last row
    values[0] = c->values.back(), weights[0] = 1, n = 1;
  }
  *count = n;
  return 0;
}

int32_t rewind_column(BinRequest* r) {
  static_cast<Column*>(r->context)->next = 0;
  return 0;
}

struct Binned {
  int32_t status;
  BinRequest r;
  std::vector<double> counts;
};

Binned bin(Column& c, int8_t xvalues, int8_t boundary, int8_t scale = bin_scale::count, double start = NAN,
           double width = NAN, int32_t nbins = 0) {
  c.next = 0;
  Binned b{};
  b.r.reader = read_column, b.r.rewind = rewind_column, b.r.context = &c;
  b.r.xvalues = xvalues, b.r.boundary = boundary, b.r.scale = scale, b.r.weighted = !c.weights.empty();
  b.r.count = expr_missing(), b.r.start = std::isnan(start) ? expr_missing() : start;
  b.r.width = std::isnan(width) ? expr_missing() : width, b.r.nbins = nbins;
  b.status = zbin(&b.r);
  if (b.status == 0) b.counts.assign(b.r.counts, b.r.counts + b.r.nbins);
  zbintrm(&b.r);
  return b;
}

// Bins with LEFTPOINTS over [lower, lower + k w) kept as the caller gave them
// count as numpy.histogram counts over the same edges.
TEST(Bins, CountsMatchNumpyHistogram) {
  const auto rows = table_rows::read("histogram.tsv", "histogram");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const double lower = row[0], width = row[1];
    const int32_t k = int32_t(row[2]);
    const size_t n = size_t(row[3]);
    Column c;
    c.values.assign(row.begin() + 4, row.begin() + 4 + long(n));
    const Binned b = bin(c, bin_xvalues::left, bin_boundary::upper, bin_scale::count, lower, width, k);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(b.r.first_lower, lower);
    EXPECT_EQ(b.r.width, width);
    EXPECT_EQ(std::vector<double>(row.begin() + 4 + long(n), row.end()), b.counts) << lower;
  }
}

TEST(Bins, EdgeCases) {
  // All values equal: three bins under MIDPOINTS, two under LEFTPOINTS.
  Column equal{{4, 4, 4, 4}};
  Binned mid = bin(equal, bin_xvalues::mid, bin_boundary::upper);
  EXPECT_EQ(mid.r.nbins, 3);
  EXPECT_EQ(mid.r.start, 0.0);  // the first midpoint one width (4) below the value
  EXPECT_EQ(mid.counts, (std::vector<double>{0, 4, 0}));
  Binned left = bin(equal, bin_xvalues::left, bin_boundary::upper);
  EXPECT_EQ(left.r.nbins, 2);
  EXPECT_EQ(left.r.start, 2.0);  // half a width below the value
  EXPECT_EQ(left.counts, (std::vector<double>{4, 0}));

  // 1 lies on the interior edge of [0, 1) [1, 2): LOWER puts it below, UPPER above;
  // the extremes 0 and 2 on the outer edges stay in the first and the last bin.
  Column edges{{0, 0.5, 1, 1.5, 2}};
  Binned lower = bin(edges, bin_xvalues::left, bin_boundary::lower, bin_scale::count, 0, 1, 2);
  EXPECT_EQ(lower.counts, (std::vector<double>{3, 2}));
  Binned upper = bin(edges, bin_xvalues::left, bin_boundary::upper, bin_scale::count, 0, 1, 2);
  EXPECT_EQ(upper.counts, (std::vector<double>{2, 3}));

  // Bins the caller gave that do not cover the data fall back to the automatic
  // choice: one bin from 0 takes half the range (an exact count of 0 intervals
  // leaves zqscale's half-range increment).
  Column wide{{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}};
  Binned narrow = bin(wide, bin_xvalues::left, bin_boundary::upper, bin_scale::count, 0, NAN, 1);
  double out[2];
  const int32_t automatic = zhist2(11, 0, 100, out);
  EXPECT_EQ(narrow.r.nbins, automatic);
  EXPECT_EQ(narrow.r.width, out[1]);
  EXPECT_EQ(std::accumulate(narrow.counts.begin(), narrow.counts.end(), 0.0), 11.0);
}

TEST(Bins, ScalesSumToTheirTotal) {
  Column weighted{{1, 2, 2.5, 7, 9}, {2, 0.5, 1, 3, 1.5}};
  for (int8_t scale : {bin_scale::percent, bin_scale::proportion}) {
    Binned b = bin(weighted, bin_xvalues::mid, bin_boundary::upper, scale);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(b.r.count, 8.0);
    EXPECT_NEAR(std::accumulate(b.counts.begin(), b.counts.end(), 0.0),
                scale == bin_scale::percent ? 100.0 : 1.0, 1e-12);
  }
  Binned other = bin(weighted, bin_xvalues::mid, bin_boundary::upper, 9);
  EXPECT_EQ(other.r.scale, bin_scale::percent);
}

TEST(Bins, SourcesThatEndOrFail) {
  // A source that knows its row count is read that far even without the end code.
  Column counted{{1, 2, 3, 4, 5}};
  counted.end_code = false;
  Binned b{};
  b.r.reader = read_column, b.r.rewind = rewind_column, b.r.context = &counted;
  b.r.count = 5, b.r.start = b.r.width = expr_missing();
  ASSERT_EQ(zbin(&b.r), 0);
  EXPECT_EQ(b.r.count, 5.0);
  zbintrm(&b.r);
  // A reader failure ends the passes with its status.
  Column failing{{1, 2}};
  failing.fail_with = -7;
  EXPECT_EQ(bin(failing, bin_xvalues::mid, bin_boundary::upper).status, -7);
  EXPECT_EQ(failing.reads, 1);
  // No usable value: no bins.
  Column missing{{expr_missing(), expr_missing('A'), std::nan("")}};
  Binned none = bin(missing, bin_xvalues::mid, bin_boundary::upper);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.r.nbins, 0);
  Column empty{};
  EXPECT_EQ(bin(empty, bin_xvalues::mid, bin_boundary::upper).status, 1);
}

// Unusable options are chosen anew: a width of 0 or below, no bins, a start
// that is missing.
TEST(Bins, UnusableOptions) {
  Column c{{3, 1, 4, 1, 5, 9, 2, 6}};
  const Binned chosen = bin(c, bin_xvalues::mid, bin_boundary::upper);
  for (double width : {0.0, -2.0}) {
    const Binned b = bin(c, bin_xvalues::mid, bin_boundary::upper, bin_scale::count, NAN, width, 0);
    ASSERT_EQ(b.status, 0);
    EXPECT_EQ(b.counts, chosen.counts) << width;
    EXPECT_EQ(b.r.width, chosen.r.width);
  }
}

// A start above the minimum without a width: the nice scale from the start
// leaves the minimum below the first bin, and the width is widened to the
// smallest nice width whose first bin reaches it.
TEST(Bins, StartWithoutWidthIsWidenedToCoverTheData) {
  Column c{{0.2, 3, 5, 12, 40, 77, 99}};
  const Binned b = bin(c, bin_xvalues::mid, bin_boundary::upper, bin_scale::count, 10, NAN, 0);
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(b.r.start, 10.0);
  EXPECT_EQ(b.r.width, 20.0);  // (10 - 0.2) / 0.5 = 19.6, up to the nice 20
  EXPECT_LE(b.r.first_lower, 0.2);
  EXPECT_GE(b.r.last_upper, 99.0);
  EXPECT_EQ(std::accumulate(b.counts.begin(), b.counts.end(), 0.0), 7.0);
}

TEST(Bins, Hist) {
  double out[2];
  // A total weight of at most 0.5 is the empty range: one bin at the low end.
  for (double n : {0.0, 0.3, 0.5}) {
    EXPECT_EQ(zhist(n, 2, 8, out), 1) << n;
    EXPECT_EQ(out[0], 2.0);
    EXPECT_EQ(out[1], 2.0);
  }
  EXPECT_EQ(zhist(10, 0, 0, out), 1);
  EXPECT_EQ(out[1], 1.0);
  // 100 values over [0, 1]: k = ceil(200^(1/3)) = 6; the raw width (1 - 1/6) / 5
  // = 0.1667 rounds down to the nice 0.15; midpoints 0.075 to 0.975, 7 bins.
  EXPECT_EQ(zhist(100, 0, 1, out), 7);
  EXPECT_NEAR(out[0], 0.075, 1e-15);
  EXPECT_NEAR(out[1], 0.15, 1e-15);
  // Boundaries: 1/6 rounds down to 0.15, from 0 to 1.05.
  EXPECT_EQ(zhist2(100, 0, 1, out), 7);
  EXPECT_NEAR(out[0], 0.0, 1e-15);
  EXPECT_NEAR(out[1], 0.15, 1e-15);
}

// Worked by hand from the rule: the raw interval (high - low) / intervals, its
// power of ten d, the first nice number whose upper threshold sqrt(n_i n_i+1)
// exceeds raw / d, then the ends rounded outward to multiples of it.
TEST(Scale, NiceScales) {
  const double nice5[5] = {1, 2, 2.5, 5, 10};
  ScaleRecord r;
  // 0 to 1 in about 5: increment 0.2, ends 0 and 1, 5 intervals.
  EXPECT_EQ(zqscale(0, 1, 5, 5, nice5, &r, 'S', 'X'), 5);
  EXPECT_NEAR(r.increment, 0.2, 1e-15);
  EXPECT_EQ(r.low, 0.0);
  EXPECT_NEAR(r.high, 1.0, 1e-15);
  // -3.2 to 7.9 in about 5: raw 2.22, d 1; 2.22 < sqrt(2 x 2.5) = 2.236: increment 2;
  // ends floor(-1.6) = -2 and ceil(3.95) = 4 steps: -4 to 8, 6 intervals.
  EXPECT_EQ(zqscale(-3.2, 7.9, 5, 5, nice5, &r, 'S', 'X'), 6);
  EXPECT_EQ(r.increment, 2.0);
  EXPECT_EQ(r.low, -4.0);
  EXPECT_EQ(r.high, 8.0);
  // 1e12 wide in about 4: raw 2.5e11, d 1e11; 2.5 < sqrt(2.5 x 5) = 3.54: 2.5e11.
  EXPECT_EQ(zqscale(0, 1e12, 4, 5, nice5, &r, 'S', 'X'), 4);
  EXPECT_EQ(r.increment, 2.5e11);
  EXPECT_EQ(r.high, 1e12);
  // Negative: -7 to -2 in about 5: raw 1, increment 1.
  EXPECT_EQ(zqscale(-7, -2, 5, 5, nice5, &r, 'S', 'X'), 5);
  EXPECT_EQ(r.increment, 1.0);
  EXPECT_EQ(r.low, -7.0);
  EXPECT_EQ(r.high, -2.0);
  // 1e-9 wide about 1: raw 2e-10, d 1e-10; 2 < 2.236: increment 2e-10 and 5
  // intervals from 1 to 1 + 1e-9.
  EXPECT_EQ(zqscale(1, 1 + 1e-9, 5, 5, nice5, &r, 'S', 'X'), 5);
  EXPECT_NEAR(r.increment, 2e-10, 1e-24);
  // Equal ends: a range of 1 on each side of the value (|value| = 3), 2 x 3 wide:
  // [0, 6] with raw 1.2, increment 1.
  EXPECT_EQ(zqscale(3, 3, 5, 5, nice5, &r, 'S', 'X'), 6);
  EXPECT_EQ(r.increment, 1.0);
  EXPECT_EQ(r.low, 0.0);
  EXPECT_EQ(r.high, 6.0);
  // Anchored at the low end: 0.3 to 2 in about 4: raw 0.425, increment 0.5;
  // 0.3 kept, 4 intervals to 2.3.
  EXPECT_EQ(zqscale(0.3, 2, 4, 5, nice5, &r, 'S', 'L'), 4);
  EXPECT_EQ(r.low, 0.3);
  EXPECT_NEAR(r.high, 2.3, 1e-15);
  // Exactly 4 intervals (-4): 0 to 1 gives 0.25 steps.
  EXPECT_EQ(zqscale(0, 1, -4, 5, nice5, &r, 'S', 'X'), 4);
  EXPECT_EQ(r.increment, 0.25);
  EXPECT_EQ(r.high, 1.0);
  // Refusals.
  EXPECT_EQ(zqscale(0, 1, 0, 5, nice5, &r, 'S', 'X'), -1);
  const double bad[2] = {0.5, 2};
  EXPECT_EQ(zqscale(0, 1, 5, 2, bad, &r, 'S', 'X'), -2);
  EXPECT_EQ(zqscale(0, 1, 5, 0, nice5, &r, 'S', 'X'), -2);
}

}  // namespace
