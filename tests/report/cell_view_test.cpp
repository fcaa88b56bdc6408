// BI.CELL_VIEW: rows into keyed cells, stacking, headings, maps, value
// dictionaries, transposition, end states, next_cell, key overflow and the
// same cells whether or not the data cells spill.
#include <random>

#include "cell_view_fixture.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {
// Without class levels: row number x crossing counter.
TEST_F(CellViewTest, RowsBecomeCellsRowByRow) {
  build({{}, {}, {}}, 3, 0);
  view();
  ASSERT_EQ(put({"a", 1, "x"}), 0);
  ASSERT_EQ(put({"b", 2, ""}), 0);
  ASSERT_EQ(end(), 0);
  const Page& p = world().page;
  EXPECT_EQ(p.calls, 1);
  EXPECT_EQ(view_data()->base.row_crossing, nullptr);
  EXPECT_EQ(view_data()->base.row_positions, 0) << "no row axis";
  EXPECT_EQ(p.row_map, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(p.column_map, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(p.column_positions, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(p.cells, (std::vector<Landed>{{0, 0, 0, 1, "x"}, {0, 1, 1, 1, "x"}, {0, 2, 2, 1, "x"},
                                          {1, 0, 3, 2, ""}, {1, 1, 4, 2, ""}, {1, 2, 5, 2, ""}}));
  EXPECT_EQ(world().process_levels, 6);
  EXPECT_TRUE(p.null_after_end) << "next_cell after the last cell";
  EXPECT_EQ(p.index_after_end, 5) << "the index stays where the last cell was";
}

TEST_F(CellViewTest, TransposedRowsBecomeColumns) {
  build({{}, {}}, 2, 0);
  transpose();
  view();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(put({"a", 2, ""}), 0);
  ASSERT_EQ(put({"a", 3, ""}), 0);
  ASSERT_EQ(end(), 0);
  const Page& p = world().page;
  EXPECT_EQ(p.row_map, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(p.column_map, (std::vector<int32_t>{1, 2, 3}));
  ASSERT_EQ(p.cells.size(), 6u);
  EXPECT_EQ(p.cells[0], (Landed{0, 0, 0, 1, ""}));
  EXPECT_EQ(p.cells[1], (Landed{0, 1, 1, 2, ""}));
  EXPECT_EQ(p.cells[5], (Landed{1, 2, 5, 3, ""}));
}

TEST_F(CellViewTest, ATableWithoutCellsStillHasOneRow) {
  build({{{}, true}, {{}, true}}, 2, 0);
  view();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(world().page.calls, 1);
  EXPECT_EQ(world().page.row_headings, 1);
  EXPECT_EQ(world().page.column_headings, 0);
  EXPECT_TRUE(world().page.cells.empty());
  EXPECT_EQ(world().process_levels, 0);
}

TEST_F(CellViewTest, OnlyTheCompleteDataFinishesTheTable) {
  build({{}}, 1, 0);
  view();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  ASSERT_EQ(end(true), 0);
  EXPECT_EQ(world().page.calls, 0) << "end state 2 ends a group only";
  EXPECT_EQ(view_data()->base.record_count, 0) << "the next delivery fetches its range again";
  ASSERT_EQ(put({"a", 2, ""}), 0);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(world().page.calls, 1);
  EXPECT_EQ(world().page.cells.size(), 2u);
}

// A destination that failed a page and said so takes no more: the data
// object hears that the rows went well, so the other destinations get them.
TEST_F(CellViewTest, ADestinationThatFailedAndSaidSoTakesNoMorePages) {
  build({{}}, 1, 0);
  view();
  world().page.answer = st::reported;
  ASSERT_EQ(put({"a", 1, ""}), 0);
  EXPECT_EQ(end(), 0) << "the data goes on to the other destinations";
  EXPECT_EQ(world().page.calls, 1);
  EXPECT_EQ(view_data()->refused, 1);
  // A later delivery of complete data (end state 1) makes no page for it.
  AttributeItem complete[] = {item_ptr(0, nullptr), item_i32(0, 0), item_i32(0, 1)};
  EXPECT_EQ(send(view_, sel::process_data, std::span<AttributeItem>(complete)), 0);
  EXPECT_EQ(world().page.calls, 1) << "no second page for the failed destination";
}

// With one class level the report service places every crossing of a row on
// the same cell: the values stack.
struct StackCase {
  const char* what;
  int32_t levels_across_first;
  std::vector<int32_t> row_map, column_map;
  std::vector<Landed> cells;
};

class CellViewStacking : public CellViewTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(CellViewStacking, TwoValuesOnOneCellStack) {
  const StackCase& c = GetParam();
  build({{{1}}, {{1}}}, 2, 1, false, c.levels_across_first, 1);
  world().place = [](int32_t e, const int64_t* indexes, int32_t* out) {
    ASSERT_EQ(e, 1);
    out[0] = 5;  // X; Y stays 1 without a row axis
    (void)indexes;
  };
  view();
  ASSERT_EQ(put({"a", 1, "one"}), 0);
  ASSERT_EQ(end(), 0);
  const Page& p = world().page;
  EXPECT_EQ(p.stack_depth, 2);
  EXPECT_EQ(p.row_map, c.row_map);
  EXPECT_EQ(p.column_map, c.column_map);
  EXPECT_EQ(p.cells, c.cells);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, CellViewStacking,
    ::testing::Values(
        // Levels across columns (3051 = 0): the second value is an extra column.
        StackCase{"across columns", 0, {1}, {10, 11}, {{0, 0, 0, 1, "one"}, {0, 1, 1, 1, "one"}}},
        // Down rows: row key Y x 2 + 1 for stack level 1, the same column.
        StackCase{"down rows", 1, {2, 3}, {5}, {{0, 0, 0, 1, "one"}, {1, 0, 1, 1, "one"}}}),
    [](const auto& info) { return info.param.levels_across_first ? "DownRows" : "AcrossColumns"; });

TEST_F(CellViewTest, DictionaryDecidesTheLevelIndex) {
  build({{{1}}}, 1, 1);
  world().dictionary = {{"ab", 2}, {"cd", 1}};
  data_of<TemplateFields>(templ_, templ_->cls)->dictionary = make("test", "rptdict");
  std::vector<int64_t> seen;
  world().place = [&seen](int32_t, const int64_t* indexes, int32_t* out) {
    seen.push_back(indexes[0]);
    out[0] = size32(seen.size());
  };
  view();
  EXPECT_EQ(view_data()->level_counts[1], 2) << "the dictionary's size replaces the data object's count";
  ASSERT_EQ(put({"ab", 1, ""}), 0);
  ASSERT_EQ(put({"zz", 2, ""}), 0);  // absent: no cell
  ASSERT_EQ(put({"", 3, ""}), 0);    // empty: the first value
  ASSERT_EQ(put({"cd", 4, ""}), 0);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(seen, (std::vector<int64_t>{1, 0, 0}));
  EXPECT_EQ(world().page.cells.size(), 3u);
  EXPECT_EQ(world().process_levels, 3);
}

// Without a dictionary the data object numbers the value: it reads the level's
// width, a blank-filled copy, and the row's next column keeps its value.
TEST_F(CellViewTest, ShortTextLevelValuesAreFilledInACopy) {
  build({{{1}}}, 1, 1);
  world().level_width = 8;  // reaches into the value column's place in the row
  world().place = [](int32_t, const int64_t* indexes, int32_t* out) { out[0] = static_cast<int32_t>(indexes[0]) + 1; };
  view();
  ASSERT_EQ(put({"b", 7.5, ""}), 0);
  ASSERT_EQ(put({"ab", 8.5, ""}), 0);
  ASSERT_EQ(end(), 0);
  EXPECT_EQ(world().level_bytes, (std::vector<std::string>{"b       ", "ab      "}));
  ASSERT_EQ(world().page.cells.size(), 2u);
  EXPECT_EQ(world().page.cells[0].value, 8.5) << "\"ab\" is the first value";
  EXPECT_EQ(world().page.cells[1].value, 7.5);
  EXPECT_EQ(world().page.column_map, (std::vector<int32_t>{1, 2}));
}

// A row axis gives two position headers to the report service; a row value
// of 2^30 with two stack levels down the rows makes a row key that does not fit.
TEST_F(CellViewTest, KeysThatDoNotFit32BitsAreRefused) {
  build({{{1}}, {{1}}}, 2, 1, true, 1, 1);
  world().place = [](int32_t e, const int64_t*, int32_t* out) {
    ASSERT_EQ(e, 2);
    out[0] = 1 << 30;
    out[1] = 5;
  };
  view();
  EXPECT_EQ(view_data()->base.row_positions, 1);
  EXPECT_EQ(view_data()->base.column_positions, 2);
  ASSERT_EQ(put({"a", 1, ""}), 0);
  EXPECT_EQ(end(), st::no_fit);
  EXPECT_EQ(world().page.calls, 0);
}

TEST_F(CellViewTest, RecordRangesOutsideTheTableAreRefused) {
  build({{}, {}}, 2, 0);
  ASSERT_EQ(send(data_, sel::set_attrs, item_i32(attr::first_crossing, 1), item_i32(attr::crossing_count, 2)), 0);
  view();
  ASSERT_EQ(put({"a", 1, ""}), 0);
  EXPECT_EQ(end(), st::bad_item);
  EXPECT_EQ(world().page.calls, 0);
}

// One scrambled table gives the same cells in the same order whether the
// data cells stay in memory or roll out after every cell filed.
TEST_F(CellViewTest, SpillingChangesNoCell) {
  std::vector<std::vector<Landed>> pages;
  for (bool spill : {false, true}) {
    world() = World{};
    world().strings = strings_;
    world().roll_out_every_cell = spill;
    std::mt19937 rng(42);
    std::uniform_int_distribution<int32_t> any(1, 6);
    // Three crossings a row, placed by the report service on a few cells, so
    // that values stack and stored keys come back.
    build({{{1}}, {{1}}, {{1}}}, 3, 1, false, 0, 1);
    world().place = [&rng, &any](int32_t, const int64_t*, int32_t* out) { out[0] = any(rng); };
    view();
    for (int r = 0; r < 12; ++r) ASSERT_EQ(put({"c", r * 10.0, r % 3 ? "t" + std::to_string(r) : ""}), 0);
    ASSERT_EQ(end(), 0);
    pages.push_back(world().page.cells);
    EXPECT_EQ(world().page.cells.size(), 36u) << (spill ? "spilled" : "in memory");
    if (spill) {
      EXPECT_EQ(data_of<CellCollectionData>(view_data()->data_cells, view_data()->data_cells->cls)->spilled, 1);
    }
    EXPECT_GT(world().page.stack_depth, 1);
  }
  EXPECT_EQ(pages[1], pages[0]);
}
}  // namespace
