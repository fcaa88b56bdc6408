// BI.TABLE_ADAPTER on multidimensional models and on tables with groups: the
// level and measure columns, the crossings the query axes make, the rows
// staged record by record and read back a record group at a time.
#include <cmath>

#include "host/stores/datasets.h"
#include "host/stores/libraries.h"

#include "table_adapter_fixture.h"

namespace testing_support {
namespace {

// Base64 of the little-endian doubles 1.5 and -2.25 (Python: struct.pack('<d', v)).
constexpr char kOneAndAHalf[] = "AAAAAAAA+D8=";
constexpr char kMinusTwoAndAQuarter[] = "AAAAAAAAAsA=";

OlapSpec regions_by_measures() {
  OlapSpec spec;
  spec.dimensions = {{"Region", {{"Region", "String"}}}};
  spec.measures = {{"Sales", "Numeric", "Base64", ""}, {"Units", "Numeric", "Text", ""}};
  spec.axes = {{"ROWS", {{"Region:Region=North"}, {"Region:Region=South"}}},
               {"COLUMNS", {{"Measures:Sales"}, {"Measures:Units"}}}};
  spec.cells = {{{"", kOneAndAHalf}, {"", "3"}}, {{"", kMinusTwoAndAQuarter}, {"", "4"}}};
  return spec;
}

bool missing(double v) { return std::isnan(v); }

TEST_F(TableAdapterTest, MultidimensionalTableStagesRowsRecordByRecord) {
  ASSERT_EQ(render(olap_table(regions_by_measures())), 0) << ::testing::PrintToString(stage().trace);
  const std::vector<std::string> trace = {"presentation DOCUMENT open",
                                          "dest DOCUMENT",
                                          "add_output Base.Document.Table",
                                          "directory \\Xproc#1\\QuvReportTable#1",
                                          "end_output",
                                          "dest",
                                          "dest MONOSPACE leave_out",
                                          // the class level's values, read from the stored table
                                          "locate \\Xproc#1\\QuvReportTable#1",
                                          "release path",
                                          "add_output report table Sales",
                                          "locate \\Xproc#1\\QuvReportTable#1",
                                          "release path",
                                          "end_output",
                                          "presentation DOCUMENT close"};
  EXPECT_EQ(stage().trace, trace);
  EXPECT_EQ(stage().names,
            (std::vector<std::string>{"Region", "Region_style", "Sales", "Sales_style", "Units", "Units_style"}));
  EXPECT_EQ(stage().row_terms, (std::vector<std::string>{"Region class"}));
  EXPECT_EQ(stage().column_terms, (std::vector<std::string>{"Sales", "Units"}));
  // Two records (Sales, Units), each with a row per region, in record order;
  // each row carries its region and its own cell only.
  ASSERT_EQ(stage().staged.size(), 4u);
  const char* regions[] = {"North", "South", "North", "South"};
  const double sales[] = {1.5, -2.25};
  const double units[] = {3, 4};
  for (size_t i = 0; i < 4; ++i) {
    const FiledRow& row = stage().staged[i];
    ASSERT_EQ(row.texts.size(), 4u) << i;
    EXPECT_EQ(row.texts[0], regions[i]) << i;
    ASSERT_EQ(row.numbers.size(), 2u) << i;
    if (i < 2) {
      EXPECT_EQ(row.numbers[0], sales[i]) << i;
      EXPECT_TRUE(missing(row.numbers[1])) << i;
    } else {
      EXPECT_TRUE(missing(row.numbers[0])) << i;
      EXPECT_EQ(row.numbers[1], units[i - 2]) << i;
    }
  }
  EXPECT_EQ(stage().shown, stage().staged);
  EXPECT_EQ(stage().rows_written, (std::vector<int32_t>{2, 2}));
  const std::vector<std::pair<int32_t, int32_t>> records = {{0, 1}, {0, 1}, {1, 1}, {1, 1}};
  EXPECT_EQ(stage().shown_records, records);
  EXPECT_EQ(stage().widths[0], 5);  // "North", not the model's 256
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
  EXPECT_EQ(model_.live_globals(), 0);
}

// The class levels are computed on the stored table: the data object's
// delegate knows each level's name, its values in order and a value's place.
TEST_F(TableAdapterTest, ClassLevelsComeFromTheStoredTable) {
  OlapSpec spec = regions_by_measures();
  spec.dimensions.push_back({"Time", {{"Year", "Numeric"}}});
  spec.axes = {{"ROWS", {{"Region:Region=South", "Time:Year=2025"}, {"Region:Region=North", "Time:Year=2024"},
                         {"Region:Region=South", "Time:Year=2024"}}},
               {"COLUMNS", {{"Measures:Units"}}}};
  spec.cells = {{{"", "1"}}, {{"", "2"}}, {{"", "3"}}};
  struct Level {
    std::string name;
    int32_t width = 0;
    int64_t values = 0;
  };
  std::vector<Level> levels;
  std::vector<int64_t> places;
  stage().at_final = [&](Object* data) {
    AttributeItem delegate = item_of(attr::delegate, ty::object);
    ASSERT_EQ(send(data, sel::get_attrs, delegate), 0);
    AttributeItem count = item_of(attr::element_count, ty::i32);
    ASSERT_EQ(send(delegate.v.obj, sel::get_attrs, count), 0);
    for (int32_t j = 1; j <= item_int(count); ++j) {
      AttributeItem name = item_of(attr::name, ty::handle), width = item_of(attr::max_length, ty::i32);
      AttributeItem property = item_of(attr::scalar_name, ty::handle), values = item_of(attr::scalar_value, ty::i64);
      property.v.ptr = text("NUM_LEVELS");
      ASSERT_EQ(send(data, sel::class_level, item_i32(attr::positional, j), name, width, property, values), 0);
      levels.push_back({handle_text(name.v.ptr), item_int(width), values.v.i64});
    }
    std::string south = "South";
    south.resize(5, ' ');
    const double years[] = {2024, 2025, 1999};
    AttributeItem place = item_of(attr::positional, ty::i64);
    ASSERT_EQ(send(data, sel::class_level_value, item_i64(attr::positional, 1), place,
                   item_ptr(attr::value_address, south.data())), 0);
    places.push_back(place.v.i64);
    for (const double& y : years) {
      ASSERT_EQ(send(data, sel::class_level_value, item_i64(attr::positional, 2), place,
                     item_ptr(attr::value_address, const_cast<double*>(&y))), 0);
      places.push_back(place.v.i64);
    }
  };
  ASSERT_EQ(render(olap_table(spec)), 0) << ::testing::PrintToString(stage().trace);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].name, "Region");
  EXPECT_EQ(levels[0].width, 5);  // the stored column is as wide as its longest value
  EXPECT_EQ(levels[0].values, 2);  // North, South
  EXPECT_EQ(levels[1].name, "Year");
  EXPECT_EQ(levels[1].width, 8);
  EXPECT_EQ(levels[1].values, 2);  // 2024, 2025
  EXPECT_EQ(places, (std::vector<int64_t>{2, 1, 2, 0}));
  EXPECT_EQ(stage().row_terms, (std::vector<std::string>{"Region class", "Year class@1"}));
  EXPECT_EQ(host_datasets_open_handles(), 0);
  EXPECT_TRUE(open_documents().empty()) << ::testing::PrintToString(open_documents());
}

// The stored table is read back from the staging document: a staging
// destination that keeps no document fails the render (class levels and the
// final rows both need the table), which still closes what it opened.
TEST_F(TableAdapterTest, AStagingDestinationWithoutADocumentFails) {
  for (bool relational : {false, true}) {
    reset_stage();
    stage().keeps_entry = false;
    ModelNode* element = relational ? table({{"Region", "String", "", ""}}, {{{"", "North"}}})
                                    : olap_table(regions_by_measures());
    EXPECT_EQ(render(element), st::attr_not_set) << relational;
    const auto& t = stage().trace;
    EXPECT_EQ(std::count(t.begin(), t.end(), "presentation DOCUMENT close"), 1) << relational;
    EXPECT_EQ(t.back(), "presentation DOCUMENT close") << relational;
    // Nothing was stored, so nothing is looked for.
    EXPECT_EQ(std::count_if(t.begin(), t.end(), [](const std::string& l) { return l.rfind("locate", 0) == 0; }), 0)
        << relational;
    EXPECT_EQ(model_.frame_depth(), 0) << relational;
  }
}

// Which crossing each axis fills, and with what terms.
TEST_F(TableAdapterTest, QueryAxesMakeClassAndMeasureTerms) {
  struct Case {
    const char* name;
    std::vector<OlapSpec::Axis> axes;
    std::vector<std::string> rows, columns;
  };
  const Case cases[] = {
      {"measures down the rows",
       {{"Rows", {{"Measures:Sales"}, {"Measures:Units"}}}, {"Columns", {{"Region:Region=North"}, {"Region:Region=South"}}}},
       {"Sales", "Units"},
       {"Region class"}},
      {"the slicer's measure",
       {{"COLUMNS", {{"Region:Region=North"}}}, {"SLICER", {{"Measures:Units"}}}},
       {},
       {"Region class", "Units"}},
      {"no measure anywhere: the first",
       {{"COLUMNS", {{"Region:Region=North"}}}},
       {},
       {"Region class", "Sales"}},
      {"an axis without a name is a column axis",
       {{"", {{"Region:Region=North"}}}, {"rows", {{"Measures:Sales"}}}},
       {"Sales"},
       {"Region class"}},
      {"levels nest in the longest tuple's order",
       {{"ROWS", {{"Measures:Sales"}}},
        {"COLUMNS", {{"Region:Region=N"}, {"Region:City=A", "Region:Region=N"}}}},
       {"Sales"},
       {"City class", "Region class@1"}},
      {"empty tuples: one blank term",
       {{"COLUMNS", {{}, {}}}, {"ROWS", {{"Measures:Sales"}}}},
       {"Sales"},
       {"header blank"}},
      {"a member of no known dimension names no term",
       {{"COLUMNS", {{"Nowhere:Region=N"}}}, {"ROWS", {{"Measures:Units"}}}},
       {"Units"},
       {}},
  };
  for (const Case& c : cases) {
    reset_stage();
    OlapSpec spec = regions_by_measures();
    spec.dimensions[0].levels.push_back({"City", "String"});
    spec.axes = c.axes;
    ASSERT_EQ(render(olap_table(spec)), 0) << c.name;
    EXPECT_EQ(stage().row_terms, c.rows) << c.name;
    EXPECT_EQ(stage().column_terms, c.columns) << c.name;
    EXPECT_EQ(model_.frame_depth(), 0) << c.name;
    EXPECT_EQ(model_.misuses(), 0) << c.name;
  }
}

TEST_F(TableAdapterTest, LevelValuesTakeCaptionsEncodingsAndStyles) {
  OlapSpec spec;
  spec.dimensions = {{"Time", {{"Year", "Numeric"}}}, {"Region", {{"Region", "String"}}}};
  spec.measures = {{"Sales", "Numeric", "Text", ""}};
  spec.axes = {{"COLUMNS", {{"Time:Year=2024", "Region:Region=North|bold{color=blue}"}, {"Time:Year=x", "Region:Region"}}},
               {"ROWS", {{"Measures:Sales"}}}};
  spec.cells = {{{"", "7"}, {"", "", "", true}}};
  ASSERT_EQ(render(olap_table(spec)), 0) << ::testing::PrintToString(stage().trace);
  ASSERT_EQ(stage().staged.size(), 2u);
  const FiledRow& first = stage().staged[0];
  // Texts: Year_style, Region, Region_style, Sales_style; numbers: Year, Sales.
  EXPECT_EQ(first.texts, (std::vector<std::string>{"", "North", "{color=blue}", ""}));
  EXPECT_EQ(first.numbers, (std::vector<double>{2024, 7}));
  const FiledRow& second = stage().staged[1];
  EXPECT_EQ(second.texts[1], "");            // a member without a caption
  EXPECT_TRUE(missing(second.numbers[0]));  // "x" is no number
  EXPECT_TRUE(missing(second.numbers[1]));  // a cell without a value
}

// Every group opens a level of its crossing under a heading term.
TEST_F(TableAdapterTest, ColumnAndRowGroupsOpenCrossingLevels) {
  auto groups = [this](std::vector<std::vector<std::string>> members, bool rows) {
    std::vector<ModelNode*> nodes;
    for (const auto& names : members) {
      std::vector<ModelNode*> items;
      for (const std::string& n : names) {
        ModelNode* item = model_.node(n);
        item->set(91, 13, n);
        items.push_back(item);
      }
      ModelNode* holder = model_.node("items");
      holder->set(rows ? 89 : 86, 36, items);
      ModelNode* group = model_.node("group");
      group->set(rows ? 95 : 92, rows ? 24 : 21, holder);
      nodes.push_back(group);
    }
    ModelNode* holder = model_.node("groups");
    holder->set(90, 3, nodes);
    return holder;
  };
  ModelNode* element = table({{"Region", "String", "", ""}, {"Amount", "Numeric", "Text", ""}, {"Count", "Numeric", "Text", ""}},
                             {{{"", "North"}, {"", "1"}, {"", "2"}}});
  element->set(96, 61, groups({{"Region"}, {"Amount", "Count"}}, false));
  element->set(96, 40, groups({{"Region"}}, true));
  ASSERT_EQ(render(element), 0) << ::testing::PrintToString(stage().trace);
  EXPECT_EQ(stage().column_terms, (std::vector<std::string>{"header", "Region@1", "header", "Amount@1", "Count@1"}));
  EXPECT_EQ(stage().row_terms, (std::vector<std::string>{"header", "Region@1"}));
  EXPECT_EQ(stage().staged.size(), 1u);
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

// A local frame that cannot be opened anywhere in a multidimensional render:
// the staging destination, once open, is closed and the routing restored.
TEST_F(TableAdapterTest, MultidimensionalFailedFrameStillCleansUp) {
  expect_failed_frames_clean_up([&] { return olap_table(regions_by_measures()); }, 400);
}

}  // namespace
}  // namespace testing_support
