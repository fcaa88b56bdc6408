// The headings a crossing implies: its heading levels in each dimension and
// the entries of one cell, with the counts the tabulation hands over checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/report/heading_entries.h"
#include "host/core/log.h"

namespace {
// Labels by handle: 1 "Sex", 2 blank, 3 "Mean", 4 "Height"; names 11, 12.
const std::map<int64_t, std::string> kLabels = {{1, "Sex"}, {2, "   "}, {3, "Mean "}, {4, "Height"}};
const LabelText kText = [](int64_t h) -> std::string_view {
  auto it = kLabels.find(h);
  return it == kLabels.end() ? std::string_view() : std::string_view(it->second);
};

const CrossingVariable kSexVar{11, 1, {}};
const CrossingVariable kBlankVar{12, 2, {}};
const CrossingVariable kNoLevels{13, 0, {}};
const StyleRecord kLabelStyle{}, kValueStyle{};

CrossingTerm term(int16_t type, int64_t label, const CrossingVariable* v = nullptr) {
  CrossingTerm t{};
  t.element_kind = crossing_element::term;
  t.type = type;
  t.label = label;
  t.variable = v;
  t.label_style = &kLabelStyle;
  t.value_style = &kValueStyle;
  return t;
}

struct Fixture {
  CrossingTerm lead{}, sex = term(term_type::class_variable, 1, &kSexVar),
                      blank_class = term(term_type::class_variable, 2, &kBlankVar),
                      mean = term(term_type::statistic, 3), height = term(term_type::analysis_variable, 4),
                      blank_stat = term(term_type::statistic, 2), skipped = term(5, 4),
                      unlevelled = term(term_type::class_variable, 1, &kNoLevels), op{};
  std::list<std::vector<const CrossingTerm*>> kept;  // each crossing's elements, alive with the fixture
  Crossing crossing(std::vector<const CrossingTerm*> terms) {
    std::vector<const CrossingTerm*>& elements = kept.emplace_back(1, &lead);
    elements.insert(elements.end(), terms.begin(), terms.end());
    return Crossing{static_cast<int16_t>(terms.size()), {}, elements.data()};
  }
};

TEST(ReportHeadingLevels, ByDimensionAndBlankLabels) {
  Fixture f;
  const struct {
    const char* name;
    std::vector<const CrossingTerm*> terms;
    int32_t column, row, row_keeping_blanks;
  } cases[] = {
      {"class with label and levels", {&f.sex}, 2, 1, 1},
      {"class with blank label and levels", {&f.blank_class}, 1, 1, 1},
      {"class without levels", {&f.unlevelled}, 1, 1, 1},
      {"statistic and analysis", {&f.height, &f.mean}, 2, 2, 2},
      {"blank statistic", {&f.blank_stat}, 0, 0, 1},
      {"type 5 is skipped", {&f.skipped}, 0, 0, 0},
      {"all of them", {&f.sex, &f.blank_class, &f.height, &f.blank_stat}, 4, 3, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Crossing crossing = f.crossing(c.terms);
    int32_t levels = -1;
    ASSERT_EQ(report_heading_levels(crossing, HeadingDirection::column, true, kText, &levels), 0);
    EXPECT_EQ(levels, c.column) << "column (keeping blanks changes nothing there)";
    ASSERT_EQ(report_heading_levels(crossing, HeadingDirection::row, false, kText, &levels), 0);
    EXPECT_EQ(levels, c.row) << "row";
    ASSERT_EQ(report_heading_levels(crossing, HeadingDirection::row, true, kText, &levels), 0);
    EXPECT_EQ(levels, c.row_keeping_blanks) << "row keeping blank labels";
  }
}

// One line per entry: kind, label (or level number), level index, term
// position, operator position, placeholder, flags.
std::string lines(const std::vector<HeadingRecord>& entries, int32_t count) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    const HeadingRecord& e = entries[static_cast<size_t>(i)];
    out += std::to_string(e.kind) + " " + std::to_string(e.label) + " " + std::to_string(e.level_index) + " " +
           std::to_string(e.term_position) + " " + std::to_string(e.operator_position) + " " +
           std::to_string(e.placeholder) + " " + std::to_string(e.flags) + (e.style == &kValueStyle ? " v" : "") +
           "\n";
  }
  return out;
}

TEST(ReportHeadingEntries, LabelsLevelsAndPlaceholdersByDirection) {
  Fixture f;
  f.op.element_kind = crossing_element::operator_;
  const CrossingTerm* op_terms[] = {&f.mean, &f.height};
  f.op.operator_terms = op_terms;
  f.op.operator_term_count = 2;
  const int64_t levels[] = {7, 3};
  const struct {
    const char* name;
    std::vector<const CrossingTerm*> terms;
    HeadingDirection direction;
    std::string entries;
    int32_t placeholders;
  } cases[] = {
      {"column: a label then its level", {&f.sex, &f.mean}, HeadingDirection::column,
       "2 1 1 1 0 0 0\n1 7 1 1 0 0 0 v\n2 3 0 2 0 0 0\n", 0},
      {"row: the label before levels is a placeholder", {&f.sex}, HeadingDirection::row,
       "2 1 1 1 0 1 0\n1 7 1 1 0 0 0 v\n", 1},
      {"a blank label keeps the name and is counted once", {&f.blank_class}, HeadingDirection::row,
       "2 12 2 1 0 1 1\n1 3 2 1 0 0 0 v\n", 1},
      {"after an operator: the place in its terms", {&f.op, &f.height}, HeadingDirection::column,
       "2 4 0 2 2 0 0\n", 0},
      {"skipped types and operators give none", {&f.skipped, &f.op}, HeadingDirection::column, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Crossing crossing = f.crossing(c.terms);
    std::vector<HeadingRecord> out(6);
    out[5].kind = 9;  // cleared first
    HeadingEntries got;
    ASSERT_EQ(report_heading_entries(crossing, c.direction, 4, levels, kText, out, &got), 0);
    EXPECT_EQ(lines(out, got.count), c.entries);
    EXPECT_EQ(got.placeholders, c.placeholders);
    EXPECT_EQ(out[5].kind, 0u);
    for (int32_t i = 0; i < got.count; ++i) EXPECT_EQ(out[static_cast<size_t>(i)].crossing_index, 4);
  }
}

TEST(ReportHeadingEntries, CountsThatDoNotFitFailWithOneLogLine) {
  Fixture f;
  const int64_t one_level[] = {7};
  const CrossingVariable far_level{11, 5, {}};
  CrossingTerm far = term(term_type::class_variable, 1, &far_level);
  std::vector<const CrossingTerm*> holed = {&f.lead, nullptr};
  const struct {
    const char* name;
    Crossing crossing;
    size_t room;
  } cases[] = {
      {"negative term count", {-1, {}, nullptr}, 4},
      {"no elements", {2, {}, nullptr}, 4},
      {"an absent element", {1, {}, holed.data()}, 4},
      {"level index past the cell's levels", f.crossing({&far}), 4},
      {"more entries than room", f.crossing({&f.sex, &f.mean}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string log;
    host_log_capture(&log);
    std::vector<HeadingRecord> out(c.room);
    HeadingEntries got;
    EXPECT_EQ(report_heading_entries(c.crossing, HeadingDirection::column, -1, one_level, kText, out, &got),
              st::bad_item);
    host_log_capture(nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
}
}  // namespace
