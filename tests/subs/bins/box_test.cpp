// Box-plot statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/parsing/expressions.h"
#include "host/formats/format_names.h"
#include "subs/include/zbox.h"
#include "table_rows.h"

namespace {

TEST(Box, PercentileDefinitionsAreNumpysQuantiles) {
  const auto rows = table_rows::read("box.tsv", "quantile");
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    const int32_t definition = int32_t(row[0]);
    const double p = row[1];
    const int64_t n = int64_t(row[2]);
    const double expected = row.back();
    EXPECT_NEAR(percentile(p, row.data() + 3, n, definition), expected, 1e-10 * std::fabs(expected))
        << "definition " << definition << " p " << p << " n " << n;
  }
  // Definition 5 averages x(2) and x(3) when n p is whole; definition 3 takes x(2).
  const double x[4] = {1, 2, 3, 4};
  EXPECT_EQ(percentile(0.5, x, 4, 5), 2.5);
  EXPECT_EQ(percentile(0.5, x, 4, 3), 2.0);
}

// The rows of one column, in the reader's chunks; keys numeric or 2 bytes.
struct Rows {
  std::vector<double> keys, values, labels;
  std::vector<std::string> texts;  // character keys
  size_t next = 0;
  int32_t fail_with = 0;
};

int32_t read_rows(BoxRequest* r, double* keys, char* texts, double* values, double* labels, char*, int64_t* count) {
  auto* rows = static_cast<Rows*>(r->context);
  if (rows->fail_with) return rows->fail_with;
  if (rows->next >= rows->values.size()) return box_end;
  int64_t n = 0;
  for (; n < *count && rows->next < rows->values.size(); ++n, ++rows->next) {
    if (!rows->keys.empty()) keys[n] = rows->keys[rows->next];
    if (!rows->texts.empty()) std::memcpy(texts + n * r->key_length, rows->texts[rows->next].data(), 2);
    values[n] = rows->values[rows->next];
    if (!rows->labels.empty()) labels[n] = rows->labels[rows->next];
  }
  *count = n;
  return 0;
}

struct Result {
  int32_t status;
  std::vector<int32_t> codes;
  std::vector<double> values, keys, labels;
  std::vector<std::string> texts;
};

Result box(Rows& rows, BoxRequest r) {
  r.reader = read_rows, r.context = &rows;
  Result out{zbox(&r)};
  for (int64_t i = 0; i < r.rows; ++i) {
    out.codes.push_back(r.codes[i]);
    out.values.push_back(r.values[i]);
    if (r.keys) out.keys.push_back(r.keys[i]);
    if (r.labels) out.labels.push_back(r.labels[i]);
    if (r.character_keys) out.texts.emplace_back(r.character_keys + i * r.key_length, size_t(r.key_length));
  }
  zboxtrm(&r);
  return out;
}

TEST(Box, MomentsMatchNumpy) {
  for (const auto& row : table_rows::read("box.tsv", "moments")) {
    const size_t n = size_t(row[0]);
    Rows rows;
    rows.values.assign(row.begin() + 1, row.begin() + 1 + long(n));
    BoxRequest r{};
    r.extreme = 1;
    const Result out = box(rows, r);
    ASSERT_EQ(out.status, 0);
    EXPECT_NEAR(out.values[box_code::mean], row[n + 1], 1e-10 * std::fabs(row[n + 1]));
    EXPECT_NEAR(out.values[box_code::sd], row[n + 2], 1e-10 * row[n + 2]);
    EXPECT_EQ(out.values[box_code::n], double(n));
  }
}

// From 16 values on the quartiles come by selection: the same as percentile
// over the sorted values, under every definition.
TEST(Box, SelectedQuartilesEqualSortedOnes) {
  for (const auto& row : table_rows::read("box.tsv", "moments")) {
    const size_t n = size_t(row[0]);
    if (n < 16) continue;
    std::vector<double> sorted(row.begin() + 1, row.begin() + 1 + long(n));
    Rows rows;
    rows.values = sorted;
    std::swap(rows.values[0], rows.values[n / 2]);  // arrival order is not sorted order
    std::sort(sorted.begin(), sorted.end());
    for (int32_t definition = 1; definition <= 5; ++definition) {
      rows.next = 0;
      BoxRequest r{};
      r.definition = definition;
      const Result out = box(rows, r);
      for (int32_t code : {box_code::q1, box_code::median, box_code::q3}) {
        const double p = code == box_code::q1 ? 0.25 : code == box_code::median ? 0.5 : 0.75;
        EXPECT_EQ(out.values[size_t(code)], percentile(p, sorted.data(), int64_t(n), definition))
            << "n " << n << " definition " << definition << " code " << code;
      }
    }
  }
}

// Large groups are narrowed by a sample before they are partitioned, and
// from 32,768 values each quartile is selected in a window of values the
// sample sets (with many equal values the windows meet, and the group is
// selected whole): the quartiles still equal percentile over the sorted
// values, whatever order the values come in and however many are equal.
TEST(Box, SampledSelectionEqualsSorting) {
  const auto random_order = [](size_t i) { return double((i * 2654435761u) % 100003) / 7.0; };
  const std::vector<std::pair<const char*, double (*)(size_t)>> orders = {
      {"random", random_order},
      {"ascending", [](size_t i) { return double(i); }},
      {"descending", [](size_t i) { return -double(i); }},
      {"seven values", [](size_t i) { return double((i * 31) % 7); }},
      {"all equal", [](size_t) { return 2.5; }},
  };
  for (const size_t n : {601u, 1000u, 4097u, 30001u, 32768u, 70001u}) {
    for (const auto& [name, value] : orders) {
      Rows rows;
      for (size_t i = 0; i < n; ++i) rows.values.push_back(value(i));
      std::vector<double> sorted = rows.values;
      std::sort(sorted.begin(), sorted.end());
      for (int32_t definition = 1; definition <= 5; ++definition) {
        rows.next = 0;
        BoxRequest r{};
        r.definition = definition;
        const Result out = box(rows, r);
        ASSERT_EQ(out.status, 0);
        for (int32_t code : {box_code::q1, box_code::median, box_code::q3}) {
          const double p = code == box_code::q1 ? 0.25 : code == box_code::median ? 0.5 : 0.75;
          EXPECT_EQ(out.values[size_t(code)], percentile(p, sorted.data(), int64_t(n), definition))
              << name << " n " << n << " definition " << definition << " code " << code;
        }
        EXPECT_EQ(out.values[size_t(box_code::n)], double(n));
      }
    }
  }
}

TEST(Box, SingleValue) {
  Rows rows{{}, {7.5}};
  const Result out = box(rows, BoxRequest{});
  ASSERT_EQ(out.codes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  for (int32_t code : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(out.values[size_t(code)], 7.5);
  EXPECT_TRUE(expr_is_missing(out.values[box_code::sd]));
  EXPECT_EQ(out.values[box_code::n], 1.0);
}

// Q1 = 2, Q3 = 4 (definition 5), IQR 2: fences at -1 and 7, far fences at -4 and 10.
// -1 lies on the fence: it is the whisker, not an outlier.
TEST(Box, OutliersAndLabels) {
  Rows rows{{}, {-1, 2, 2, 3, 4, 4, 8, 11, -6}, {10, 20, 30, 40, 50, 60, 70, 80, 90}};
  BoxRequest r{};
  r.label_present = 1, r.label_numeric = 1;
  const Result out = box(rows, r);
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(out.codes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 9, 9, 8}));
  EXPECT_EQ(out.values[box_code::lower_whisker], -1.0);
  EXPECT_EQ(out.values[box_code::upper_whisker], 4.0);
  EXPECT_EQ(std::vector<double>(out.values.begin() + 8, out.values.end()), (std::vector<double>{-6, 11, 8}));
  EXPECT_EQ(std::vector<double>(out.labels.begin() + 8, out.labels.end()), (std::vector<double>{90, 80, 70}));
  EXPECT_TRUE(expr_is_missing(out.labels[0]));
  // With labelfar only the far outliers keep their labels.
  rows.next = 0;
  r.labelfar = 1;
  const Result far = box(rows, r);
  EXPECT_EQ(far.labels[8], 90.0);
  EXPECT_TRUE(expr_is_missing(far.labels[10]));
  // Extreme: whiskers to the ends, no outliers.
  rows.next = 0;
  r.extreme = 1;
  const Result extreme = box(rows, r);
  EXPECT_EQ(extreme.codes.size(), 8u);
  EXPECT_EQ(extreme.values[box_code::lower_whisker], -6.0);
  EXPECT_EQ(extreme.values[box_code::upper_whisker], 11.0);
}

TEST(Box, GroupsAreRunsOfEqualKeys) {
  Rows rows{};
  rows.texts = {"A ", "A ", "B ", "A "};
  rows.values = {1, 2, 3, 4};
  BoxRequest r{};
  r.key_length = 2;
  const Result out = box(rows, r);
  ASSERT_EQ(out.codes.size(), 24u);
  EXPECT_EQ(out.texts[0], "A ");
  EXPECT_EQ(out.texts[8], "B ");
  EXPECT_EQ(out.texts[16], "A ");
  EXPECT_EQ(out.values[box_code::n], 2.0);
  EXPECT_EQ(out.values[16 + box_code::mean], 4.0);
  // A group whose values are all missing still closes with N = 0 when another
  // key follows; the last group gives no rows without a value.
  Rows numeric{{1, 2, 2, 3}, {expr_missing(), 5, 6, expr_missing()}};
  BoxRequest n{};
  n.key_numeric = 1;
  const Result groups = box(numeric, n);
  ASSERT_EQ(groups.codes.size(), 16u);
  EXPECT_EQ(groups.values[box_code::n], 0.0);
  EXPECT_TRUE(expr_is_missing(groups.values[box_code::median]));
  EXPECT_EQ(groups.keys[8], 2.0);
  EXPECT_EQ(groups.values[8 + box_code::median], 5.5);
}

// Two numeric keys that format alike (1.04 and 1.01 through F3.1 as " 1.0") form one group.
TEST(Box, FormattedKeysGroupOnTheirText) {
  int64_t handle;
  ASSERT_EQ(xfrname(nullptr, "F", 1, kFormatLookup, nullptr, &handle), 0);
  Rows rows{{1.04, 1.01, 2.0}, {1, 2, 3}};
  BoxRequest r{};
  r.key_numeric = 1, r.key_formatted = 1, r.format = handle, r.format_width = 4;
  const Result out = box(rows, r);
  ASSERT_EQ(out.codes.size(), 16u);
  EXPECT_EQ(out.values[box_code::n], 2.0);
  EXPECT_EQ(out.keys[0], 1.04);
}

TEST(Box, ReaderFailureStops) {
  Rows rows{{}, {1, 2}};
  rows.fail_with = -3;
  EXPECT_EQ(box(rows, BoxRequest{}).status, -3);
  Rows none{};
  const Result empty = box(none, BoxRequest{});
  EXPECT_EQ(empty.status, 0);
  EXPECT_TRUE(empty.codes.empty());
}

}  // namespace
