// The line-printer matrix printer: its layout on a 132-column line, widths,
// the small-value exponent form, p-values, shapes, paging of double-spaced
// rows, label widths, and the bounds it keeps on labels, titles and the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/services/print.h"
#include "host/services/print_file.h"
#include "host/services/print_line.h"
#include "selftest/zpmat.h"

namespace {

// Where the number that holds the first `c` of the line ends (1-based column).
int32_t field_end(const std::string& line, char c) {
  const size_t at = line.find(c);
  if (at == std::string::npos) return -1;
  const size_t end = line.find(' ', at);
  return size32(end == std::string::npos ? line.size() : end);
}

class Zpmat : public ::testing::Test {
 protected:
  void SetUp() override {
    host_print_capture(&printed_);
    host_print_line_size_override(132);
    ASSERT_EQ(host_option_set("NOCENTER", ""), 0);
  }
  void TearDown() override {
    xpoflsh(0);
    host_print_capture(nullptr);
    host_print_line_size_override(0);
    host_options_reset();
  }
  // A request over the values with the defaults zpmat gives.
  MatrixPrintRequest request(const std::vector<double>& v, int32_t rows, int32_t columns, char shape = 'r') {
    MatrixPrintRequest r{};
    r.rows = rows;
    r.columns = columns;
    r.values = v.data();
    r.shape = shape;
    r.format = 'f';
    return r;
  }
  // The printed lines; a new page's form feed is kept only when asked for
  // (an earlier case may have left a page pending).
  std::vector<std::string> lines(bool pages = false) const {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < printed_.size()) {
      size_t end = printed_.find('\n', start);
      out.push_back(printed_.substr(start, end - start));
      if (!pages && !out.back().empty() && out.back()[0] == '\f') out.back().erase(0, 1);
      start = end + 1;
    }
    return out;
  }
  std::string printed_;
};

struct LayoutCase {
  int32_t columns;
  int32_t width;      // given width, 0 chosen
  int32_t printed;    // the first panel's printed width
  int32_t value_at;   // where the first value's field ends
};

TEST_F(Zpmat, LayoutOnA132ColumnLine) {
  const LayoutCase cases[] = {
      {3, 0, 3 * 18, 18},     // w 12, pitch 18: the gap 2 and the full extra spacing 4
      {40, 0, 10 * 13, 13},   // four panels of ten, grown from 8 to w 11, pitch 13
      {1, 40, 38, 38},        // a width of 40 prints in 32 (pitch 34 + 4)
      {1, -10, 16, 16},       // -10 prints in 10
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.columns);
    printed_.clear();
    std::vector<double> v(static_cast<size_t>(c.columns), 7);
    MatrixPrintRequest r = request(v, 1, c.columns);
    r.width = c.width;
    ASSERT_EQ(zpmat2(&r), 0);
    EXPECT_EQ(r.out_width, c.printed);
    const std::vector<std::string> l = lines();
    const auto first = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.find('7') != s.npos; });
    ASSERT_NE(first, l.end()) << printed_;
    EXPECT_EQ(field_end(*first, '7'), c.value_at) << *first;
    const auto rows = std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.find('7') != s.npos; });
    EXPECT_EQ(rows, c.columns == 40 ? 4 : 1) << printed_;
  }
}

TEST_F(Zpmat, SmallValuesSwitchToTheExponentForm) {
  struct Case {
    int32_t width;
    const char* expected;
  } cases[] = {{12, "1.23450E-05"}, {7, "1.2E-05"}};
  for (const Case& c : cases) {
    printed_.clear();
    const std::vector<double> v = {0.0000123450, 0, 1000};
    const ZpmatLabels none{};
    ASSERT_EQ(zpmat(v.data(), 1, 3, 0, "rs", c.width, nullptr, none, nullptr, nullptr), 0);
    EXPECT_NE(printed_.find(c.expected), std::string::npos) << printed_;
    // Zero is never switched.
    EXPECT_EQ(printed_.find("0.0E"), std::string::npos) << printed_;
  }
  EXPECT_EQ(zpmsmal(12, 99), 0);
}

TEST_F(Zpmat, PValuesBelowTheirDecimalsReadAsABound) {
  const std::vector<double> v = {0.00001, 0.5};
  ASSERT_EQ(zpmat(v.data(), 1, 2, 0, "rp", 0, nullptr, ZpmatLabels{}, nullptr, nullptr), 0);
  EXPECT_NE(printed_.find("<.0001"), std::string::npos) << printed_;
  EXPECT_NE(printed_.find("0.5000"), std::string::npos) << printed_;
}

TEST_F(Zpmat, AnEmptyMatrixPrintsNothing) {
  const std::vector<double> v = {1};
  EXPECT_EQ(zpmat(v.data(), 0, 3, 0, "r", 0, nullptr, ZpmatLabels{}, nullptr, "Title"), 0);
  EXPECT_EQ(zpmat(v.data(), 3, 0, 0, "r", 0, nullptr, ZpmatLabels{}, nullptr, "Title"), 0);
  EXPECT_TRUE(printed_.empty()) << printed_;
}

TEST_F(Zpmat, ShapesGiveTheirZeros) {
  const std::vector<double> packed = {1, 2, 3, 4, 5, 6};  // lower triangle by rows
  const std::vector<double> diagonal = {7, 8, 9};
  struct Case {
    char shape;
    const std::vector<double>* v;
    std::array<double, 9> cells;
  } cases[] = {
      {'l', &packed, {1, 0, 0, 2, 3, 0, 4, 5, 6}},
      {'u', &packed, {1, 2, 4, 0, 3, 5, 0, 0, 6}},
      {'s', &packed, {1, 2, 4, 2, 3, 5, 4, 5, 6}},
      {'d', &diagonal, {7, 0, 0, 0, 8, 0, 0, 0, 9}},
  };
  for (const Case& c : cases) {
    MatrixPrintRequest r = request(*c.v, 3, 3, c.shape);
    for (int32_t i = 0; i < 3; ++i)
      for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(zpmval(&r, i, j), c.cells[static_cast<size_t>(i * 3 + j)]) << c.shape;
  }
  MatrixPrintRequest bad = request(diagonal, 3, 3, 'x');
  EXPECT_EQ(zpmval(&bad, 1, 1), 0);
}

// Double spacing on short pages: a blank line never ends a page, so no group
// starts on a page's last line, and every row is printed once.
TEST_F(Zpmat, DoubleSpacedGroupsNeverStartOnALastLine) {
  ASSERT_EQ(host_option_set("PAGESIZE", "15"), 0);
  std::vector<double> v(20);
  for (size_t i = 0; i < v.size(); ++i) v[i] = 100 + static_cast<double>(i);
  xppage();
  ASSERT_EQ(zpmat(v.data(), 20, 1, 0, "rd", 0, nullptr, ZpmatLabels{}, nullptr, "Double spaced"), 0);
  std::vector<std::vector<std::string>> pages;
  for (const std::string& l : lines(true)) {
    if (pages.empty() || (!l.empty() && l[0] == '\f')) pages.emplace_back();
    pages.back().push_back(l);
  }
  int rows = 0;
  for (const auto& page : pages) {
    EXPECT_LE(page.size(), 15u);
    EXPECT_FALSE(page.back().find_first_not_of(' ') == std::string::npos) << printed_;
    for (const std::string& l : page) rows += l.find("1") != std::string::npos && l.find("Double") == l.npos;
  }
  EXPECT_EQ(rows, 20) << printed_;
  EXPECT_GT(pages.size(), 2u);
}

// Column labels wider than the values widen the pitch; each value ends where
// its label ends.
TEST_F(Zpmat, LongColumnLabelsWidenThePitch) {
  static const char kLabels[] = "FirstLongLabel_SecondLongLabel";  // two labels of 15
  const std::vector<double> v = {1, 2};
  MatrixPrintRequest r = request(v, 1, 2);
  r.width = 6;
  r.column_labels = {kLabels, 15, 0};
  ASSERT_EQ(zpmat2(&r), 0);
  const std::vector<std::string> l = lines();
  ASSERT_GE(l.size(), 2u) << printed_;
  EXPECT_EQ(static_cast<int32_t>(l[0].find("FirstLongLabel_") + 15), field_end(l[1], '1')) << printed_;
  EXPECT_EQ(static_cast<int32_t>(l[0].find("SecondLongLabel") + 15), field_end(l[1], '2')) << printed_;
}

// Labels packed without a NUL and exactly as long as their count: nothing is
// read past them (the sanitizer sees any byte after), the right labels cut to
// the line; the widest widths never write past the line.
TEST_F(Zpmat, LabelsAndLineStayInBounds) {
  host_print_line_size_override(40);
  const std::array<char, 6> rows = {'a', 'a', 'b', 'b', 'c', 'c'};
  const std::array<char, 3> columns = {'X', 'Y', 'Z'};
  const std::array<char, 150> right = [] {
    std::array<char, 150> a{};
    a.fill('R');
    return a;
  }();
  std::vector<double> v(9, 123456789.0);
  ZpmatLabels labels{rows.data(), 2, 0, columns.data(), 1, 0, right.data(), 50, 0};
  ASSERT_EQ(zpmat(v.data(), 3, 3, 0, "r", 32, nullptr, labels, "Corner text wider than the line itself is", nullptr), 0);
  for (const std::string& l : lines()) EXPECT_LE(l.size(), 40u) << l;
  EXPECT_EQ(wzstmax(rows.data(), 2, 2, 3), 2);
  EXPECT_EQ(wzstmax(nullptr, 5, 0, 3), 5);
  EXPECT_EQ(wzstmax(rows.data(), 2, 2, 0), 0);
}

TEST_F(Zpmat, TitlesKeepTenLinesAndSixteenBitOffsets) {
  std::string many;
  for (int i = 0; i < 15; ++i) many += "#line " + std::to_string(i);
  EXPECT_EQ(zptiti(0x20000, many.c_str()), 11);
  EXPECT_EQ(zptiti(0x20000, nullptr), 0);
  // Parts beyond the 16-bit offsets are not kept: the title ends before them.
  const std::string huge = "#" + std::string(40000, ' ') + "#end";
  EXPECT_EQ(zptiti(0x20000, huge.c_str()), 1);
  EXPECT_EQ(zptitle("#One#Two"), 3);
  EXPECT_NE(printed_.find("One"), std::string::npos) << printed_;
}

TEST_F(Zpmat, SmallHelpers) {
  EXPECT_EQ(bound(1, 0, 5), 1);
  EXPECT_EQ(bound(1, 9, 5), 5);
  EXPECT_EQ(wzstopt("dbah", 4, "qbecpf", 6, 'f'), 'b');
  EXPECT_EQ(wzstopt("ah", 2, "qbecpf", 6, 'f'), 'f');
  EXPECT_EQ(zcenter(40), 1);  // centring off
  ASSERT_EQ(host_option_set("CENTER", ""), 0);
  EXPECT_EQ(zcenter(40), 47);
  EXPECT_EQ(zcenter(200), 1);
}

}  // namespace
