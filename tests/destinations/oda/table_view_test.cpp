// YOL.TABLE_VIEW through the class system: a "TEST" table view of one open
// test destination records the visible cells of every row it is handed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "table_view_fixture.h"

using namespace testing_support;

namespace {
using TableView = TableViewTest;

const std::vector<DataColumn> kThree = {{"name", 6, 4}, {"n", 3}, {"x", 5}};

std::vector<DefinedColumn> three_columns() { return {{"name", "name"}, {"n", "n"}, {"x", "x"}}; }

AttributeItem on(int16_t id) { return item_flag(id, 1); }

TEST_F(TableView, RowsReachFormatRowWithTheirCellsAndRowNumberPlusOne) {
  Object* t = table(three_columns());
  ASSERT_EQ(show(t, kThree, {{"ab", 1, 1.5}, {"cd", 22, -2.25}}), 0);
  EXPECT_EQ(recorded().rows,
            (std::vector<std::string>{"|ab  |           1|         1.5", "|cd  |          22|       -2.25"}))
      << log_;
  EXPECT_EQ(recorded().row_numbers, (std::vector<int32_t>{2, 3}));
}

TEST_F(TableView, ABatchOfNoRowsFormatsNothing) {
  Object* t = table(three_columns());
  ASSERT_EQ(show(t, kThree, {}), 0);
  EXPECT_TRUE(recorded().rows.empty());
  ASSERT_NE(table_of_view(), nullptr);
  EXPECT_EQ(table_of_view()->setup_state, 1);
}

// A destination that failed (and said so) takes no more rows: the view
// answers the data object that it took them, so the data goes on to the other
// destinations; the server drops this one at its next call.
TEST_F(TableView, AFailedDestinationTakesNoMoreRowsAndTheDataGoesOn) {
  Object* t = table(three_columns());
  recorded().refusal = st::reported;
  ASSERT_EQ(show(t, kThree, {{"ab", 1, 1.5}, {"cd", 22, -2.25}, {"ef", 3, 0.5}}), 0);
  EXPECT_EQ(recorded().refused, 1);
  EXPECT_TRUE(recorded().rows.empty());
}

// Without a column list the table shows nothing in this destination, and the
// output goes on.
TEST_F(TableView, ATemplateWithoutColumnListWritesMessage61AndShowsNothing) {
  Object* t = table({});
  ASSERT_EQ(show(t, kThree, {{"ab", 1, 1.5}}), 0);
  EXPECT_EQ(logged("M61"), 1) << log_;
  EXPECT_TRUE(recorded().rows.empty());
}

// Template-driven tables take the template's order; data-driven ones the
// data's, and show no data column that no definition names.
TEST_F(TableView, TemplateOrderVersusDataOrder) {
  struct Case {
    bool data_order;
    std::string row;
  } cases[] = {{false, "|   2|a"}, {true, "|a|   2"}};
  for (const Case& c : cases) {
    recorded() = RecordedRows{};
    std::vector<AttributeItem> attributes;
    if (c.data_order) attributes.push_back(on(attr::table_order_data));
    Object* t = table({{"two", "b", {item_i32(attr::col_width, 4)}}, {"one", "a"}}, attributes);
    ASSERT_EQ(show(t, {{"a", 6, 1}, {"b", 3}, {"c", 3}}, {{"a", 2, 3}}), 0);
    EXPECT_EQ(recorded().rows, std::vector<std::string>{c.row}) << c.data_order << log_;
    end_view();
  }
}

TEST_F(TableView, AGenericDefinitionMakesARecordForEveryDataColumnNamingIt) {
  Object* t = table({{"g", "", {item_i32(attr::col_width, 2)}, "", colkind::column}});
  ASSERT_EQ(show(t, {{"p", 3, 0, "g"}, {"q", 3, 0, "other"}, {"r", 3, 0, "g"}, {"s", 3, 0, "g"}}, {{1, 2, 3, 4}}), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"| 1| 3| 4"}) << log_;
  int32_t records = 0;
  for (ViewColumn* c = table_of_view()->columns_first; c; c = c->next) records += c->generic;
  EXPECT_EQ(records, 3);
}

TEST_F(TableView, AZeroByteOfTheColumnMaskDropsTheColumn) {
  mask_ = std::string("\1\0\1", 3);
  Object* t = table(three_columns());
  ASSERT_EQ(show(t, kThree, {{"ab", 1, 1.5}}), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|ab  |         1.5"});
}

TEST_F(TableView, TwoDefinitionsWithOneStackKeyMakeOneStackedColumn) {
  Object* t = table({{"name", "name", {}, "k"}, {"n", "n", {item_i32(attr::col_width, 3)}, "k"}, {"x", "x"}});
  ASSERT_EQ(show(t, kThree, {{"ab", 7, 2}}), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|ab  /  7|           2"});
  EXPECT_EQ(recorded().visible, 2);
  EXPECT_EQ(column("n")->position, 0);
  EXPECT_EQ(column("name")->position, 1);
}

// BEST strategies go to the data object with the width (10 by default) and,
// where they count, the decimals.
TEST_F(TableView, BestStrategiesAreSentToTheDataObject) {
  struct Case {
    const char* name;
    int32_t type;
    int32_t decimals;  // -1: not given
    int32_t width;     // -1: not given
    int32_t strategy;
    int32_t sent_decimals;  // -1: none sent
    int32_t sent_width;
  } cases[] = {
      {"min_max", 5, 2, 9, 4, 2, 9},   {"MIN_MAX", 5, -1, 9, 3, -1, 9}, {"MAX", 6, -1, 9, 0, -1, 9},
      {"Max_Abs", 5, 3, -1, 1, -1, 10}, {"COMPROMISE", 5, 1, 7, 5, 1, 7},
  };
  for (const Case& c : cases) {
    std::vector<AttributeItem> attributes{handle_item(attr::best_strategy, c.name)};
    if (c.decimals >= 0) attributes.push_back(item_i32(attr::decimals, c.decimals));
    if (c.width >= 0) attributes.push_back(item_i32(attr::col_width, c.width));
    Object* t = table({{"v", "v", attributes}});
    Object* d = open(t, {{"v", c.type, c.type == 6 ? 4 : 0}});
    ASSERT_NE(d, nullptr) << c.name;
    const ColumnRecord* data = table_of_view()->data_columns;
    EXPECT_EQ(column("v")->best_strategy, c.strategy) << c.name;
    EXPECT_EQ(data->best_method, c.strategy) << c.name;
    EXPECT_EQ(data->declared_decimals, c.sent_decimals) << c.name;
    EXPECT_EQ(data->declared_width, c.sent_width) << c.name;
    send(d, sel::term);
    end_view();
  }
}

TEST_F(TableView, JustificationIsUpperCasedOrTheTypesDefaultWithTheAlternativeBit) {
  struct Case {
    char given;  // 0: none
    int32_t type;
    char justification;
    uint8_t alternative;
  } cases[] = {{'r', 5, 'R', 0}, {'C', 6, 'C', 0}, {'X', 5, 'D', 1}, {'X', 6, 'L', 1},
               {0, 5, 'D', 1},   {0, 3, 'R', 1},   {0, 6, 'L', 1}};
  for (const Case& c : cases) {
    std::vector<AttributeItem> attributes;
    if (c.given) attributes.push_back(byte_item(attr::horizontal_justify, c.given));
    Object* t = table({{"v", "v", attributes}});
    ASSERT_EQ(show(t, {{"v", c.type, c.type == 6 ? 3 : 0}}, {}), 0);
    ASSERT_NE(column("v"), nullptr);
    EXPECT_EQ(column("v")->justification, c.justification) << c.given << " " << c.type;
    EXPECT_EQ(column("v")->alternative_justification, c.alternative) << c.given << " " << c.type;
    end_view();
  }
}

// A format of the wrong kind (60) or one that cannot be read (49) is
// reported, and the column keeps its type's default format.
TEST_F(TableView, AFormatOfTheWrongKindOrUnreadableIsReportedAndTheDefaultKept) {
  struct Case {
    const char* format;
    const char* message;
  } cases[] = {{"$8.", "M60 $8."}, {"8x.2", "M49 8x.2"}};
  host_message_define(580, 60, "M60 %1");
  for (const Case& c : cases) {
    recorded() = RecordedRows{};
    log_.clear();
    Object* t = table({{"v", "v", {handle_item(attr::format, c.format), item_i32(attr::col_width, 6)}}});
    ASSERT_EQ(show(t, {{"v", 5}}, {{2.5}}), 0);
    EXPECT_EQ(logged(c.message), 1) << c.format << log_;
    EXPECT_EQ(recorded().rows, std::vector<std::string>{"|   2.5"}) << c.format;
    end_view();
  }
}

// Fuzz turns small values into 0 but leaves a missing value alone.
TEST_F(TableView, FuzzZeroesSmallValuesButNeverAMissingOne) {
  Object* t = table({{"v", "v", {dbl_item(attr::fuzz, 0.001), item_i32(attr::col_width, 6)}}});
  ASSERT_EQ(show(t, {{"v", 5}}, {{-0.0004}, {expr_missing()}, {0.25}}), 0);
  EXPECT_EQ(recorded().rows, (std::vector<std::string>{"|     0", "|     .", "|  0.25"}));
}

TEST_F(TableView, TheFillCharacterFollowsTheText) {
  Object* t = table({{"v", "v", {byte_item(attr::fill_character, '.'), item_i32(attr::col_width, 10)}}});
  ASSERT_EQ(show(t, {{"v", 6, 10}}, {{"ab"}, {"abcdefghij"}}), 0);
  EXPECT_EQ(recorded().rows, (std::vector<std::string>{"|ab.       ", "|abcdefghij"}));
}

// Blank duplicates: each column on its own, or with the cascade a change in an
// earlier column shows the later ones again.
TEST_F(TableView, BlankDuplicatesWithAndWithoutTheCascade) {
  struct Case {
    bool cascade;
    std::vector<std::string> rows;
  } cases[] = {
      {false, {"| 1| 1", "||", "| 2|", "||"}},
      {true, {"| 1| 1", "||", "| 2| 1", "||"}},
  };
  for (const Case& c : cases) {
    recorded() = RecordedRows{};
    std::vector<AttributeItem> attributes;
    if (c.cascade) attributes.push_back(on(attr::table_classlevels));
    const std::vector<AttributeItem> blank{on(attr::col_blank_dups), item_i32(attr::col_width, 2)};
    Object* t = table({{"a", "a", blank}, {"b", "b", blank}}, attributes);
    ASSERT_EQ(show(t, {{"a", 3}, {"b", 3}}, {{1, 1}, {1, 1}, {2, 1}, {2, 1}}), 0);
    EXPECT_EQ(recorded().rows, c.rows) << c.cascade;
    end_view();
  }
}

// A column has no previous value before its first row: a missing first value
// is shown, and the next missing value of the same kind is blanked.
TEST_F(TableView, AMissingFirstValueIsShownAndTheSameMissingValueNextIsBlanked) {
  Object* t = table({{"a", "a", {on(attr::col_blank_dups), item_i32(attr::col_width, 2)}}});
  ASSERT_EQ(show(t, {{"a", 5}}, {{expr_missing()}, {expr_missing()}, {expr_missing('A')}, {expr_missing('A')}}), 0);
  EXPECT_EQ(recorded().rows, (std::vector<std::string>{"| .", "|", "| A", "|"}));
}

TEST_F(TableView, AColumnMergedIntoTheNextOneSharesItsCell) {
  Object* t = table({{"a", "a", {on(attr::col_merge), item_i32(attr::space, 1)}}, {"b", "b"}});
  ASSERT_EQ(show(t, {{"a", 6, 3}, {"b", 6, 4}}, {{"ab", "cd"}}), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|ab  cd  "});
  EXPECT_EQ(column("a")->merge_mark, mergemark::into_next);
  EXPECT_EQ(column("b")->merge_mark, 3 + 1 + 4);
  EXPECT_EQ(recorded().visible, 1);
}

TEST_F(TableView, SpanningLinesCoverTheVisibleColumnsTheyName) {
  struct Case {
    const char* first;
    const char* last;
    std::vector<std::string> lines;
  } cases[] = {
      {"c", "a", {"a..c:Top"}},
      {"b", "b", {}},  // b is hidden: the line covers no visible column
      {"b", "c", {"c..c:Top"}},
      {"", "", {"a..c:Top"}},
  };
  for (const Case& c : cases) {
    recorded() = RecordedRows{};
    Object* h = header("Top", c.first, c.last);
    Object* t = table({{"a", "a"}, {"b", "b", {item_flag(attr::printit, 0)}}, {"c", "c"}}, {}, {h});
    ASSERT_EQ(show(t, {{"a", 3}, {"b", 3}, {"c", 3}}, {{1, 2, 3}}), 0);
    EXPECT_EQ(recorded().headers, c.lines) << c.first << ".." << c.last;
    const ViewTable* v = table_of_view();
    EXPECT_EQ(v->header_lines.spanning, c.first[0] ? 0 : 1);
    end_view();
  }
}

TEST_F(TableView, AComputedColumnIsEvaluatedForEveryRow) {
  Object* t = table({{"n", "n", {item_i32(attr::col_width, 3)}}, {"twice", "", {item_i32(attr::col_width, 4)}, "", colkind::none, "n * 2 + _row_"}});
  ASSERT_EQ(show(t, {{"n", 3}}, {{1}, {5}}), 0);
  EXPECT_EQ(recorded().rows, (std::vector<std::string>{"|  1|   3", "|  5|  12"})) << log_;
}

TEST_F(TableView, NamesAColumnExpressionCannotUseDropTheColumn) {
  struct Case {
    const char* expression;
    const char* message;
    std::vector<std::string> rows;
  } cases[] = {
      {"nothing + 1", "M168", {"|  1"}},
      {"e + 1", "M169", {"|  1"}},  // itself, and it has no data
  };
  for (const Case& c : cases) {
    recorded() = RecordedRows{};
    log_.clear();
    Object* t = table({{"n", "n", {item_i32(attr::col_width, 3)}}, {"e", "", {}, "", colkind::none, c.expression}});
    ASSERT_EQ(show(t, {{"n", 3}}, {{1}}), 0);
    EXPECT_EQ(logged(c.message), 1) << c.expression << log_;
    EXPECT_EQ(recorded().rows, c.rows) << c.expression;
    end_view();
  }
}

// Two data columns whose expressions refer to each other: the inner
// reference takes the data value.
TEST_F(TableView, DataColumnsReferringToEachOtherUseTheDataValueInside) {
  const std::vector<AttributeItem> width{item_i32(attr::col_width, 4)};
  Object* t = table({{"a", "a", width, "", colkind::none, "b + 100"}, {"b", "b", width, "", colkind::none, "a * 2"}});
  ASSERT_EQ(show(t, {{"a", 3}, {"b", 3}}, {{1, 7}}), 0);
  EXPECT_EQ(logged("M170 b a"), 1) << log_;
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"| 102|   2"}) << log_;
}
}  // namespace

namespace {
// A translation list of (condition, text) rules, made with the list services.
struct Translations {
  ConditionalList list = nullptr;
  ~Translations() { yoldelf(&list, nullptr); }
};

TEST_F(TableView, TranslationsReplaceTheCellAndAnOverflowFillsItWithAsterisks) {
  Translations t;
  for (auto [condition, value] : {std::pair{"_val_ > 100", "'very large'"}, {"_val_ < 0", "'neg'"}}) {
    ExprNode* c = compile(condition);
    ExprNode* v = compile(value);
    expressions_.resize(expressions_.size() - 2);  // the list owns them now
    ASSERT_EQ(yolsetf(&t.list, output_pool_, c, v, nullptr, nullptr), 0);
  }
  Object* templ = table({{"v", "v", {item_ptr(-attr::first_list_attr, t.list), item_i32(attr::col_width, 4)}}});
  ASSERT_EQ(show(templ, {{"v", 5}}, {{500}, {-1}, {7}}), 0);
  EXPECT_EQ(recorded().rows, (std::vector<std::string>{"|****", "|neg ", "|   7"})) << log_;
}

// A subclass that writes values asks for raw values: every column stays, and
// a number's cell holds its 8 bytes.
TEST_F(TableView, RawValuesKeepEveryColumnAndTheValuesThemselves) {
  Object* t = table({{"n", "n", {item_flag(attr::printit, 0)}}, {"x", "x"}});
  ASSERT_EQ(show(t, {{"n", 3}, {"x", 5}}, {{4, 2.5}}, [](ViewTable& v) { v.raw_values = 1; }), 0);
  ASSERT_EQ(recorded().visible, 2);
  const ViewColumn* x = column("x");
  ASSERT_EQ(x->cell_length, 8);
  double value = 0;
  std::memcpy(&value, x->cell_text, 8);
  EXPECT_EQ(value, 2.5);
}

// With all_columns every data column gets a record, named by a definition or not.
TEST_F(TableView, AllColumnsGivesEveryDataColumnARecord) {
  Object* t = table({{"x", "x", {item_i32(attr::col_width, 4)}}});
  ASSERT_EQ(show(t, {{"n", 3}, {"x", 5}}, {{4, 2.5}}, [](ViewTable& v) { v.all_columns = 1; }), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|           4| 2.5"});
}

// Data-driven, a definition with an expression and no data column comes after
// the data columns.
TEST_F(TableView, DataDrivenComputedColumnsFollowTheDataColumns) {
  Object* t = table({{"c", "", {item_i32(attr::col_width, 3)}, "", colkind::none, "n + 1"},
                     {"n", "n", {item_i32(attr::col_width, 3)}}},
                    {item_flag(attr::table_order_data, 1)});
  ASSERT_EQ(show(t, {{"n", 3}}, {{4}}), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|  4|  5"}) << log_;
}

TEST_F(TableView, HeaderTextsResolveTheColumnsVariables) {
  Object* h = element("header", "hd", {handle_item(attr::text, "Col %(_dataname_)")});
  Object* t = table({{"v", "v", {item_obj(attr::header_text, h)}}});
  ASSERT_EQ(show(t, {{"v", 5}}, {}), 0);
  const ViewColumn* v = column("v");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(std::string(v->header_text ? v->header_text : "", static_cast<size_t>(v->header_length)), "Col v");
}
}  // namespace

namespace {
// The template's stack chaining joins the stacks of keys that follow each other.
TEST_F(TableView, ChainedStackKeysMakeOneStackUnlessTheLayoutIsPlain) {
  struct Case {
    bool plain;
    std::string row;
  } cases[] = {{false, "|1/2|3"}, {true, "|1|2|3"}};
  for (const Case& c : cases) {
    recorded() = RecordedRows{};
    NameListRecord chain{};
    chain.name = handle("ka");
    chain.second = handle("kb");
    const std::vector<AttributeItem> narrow{item_i32(attr::col_width, 1)};
    Object* t = table({{"a", "a", narrow, "ka"}, {"b", "b", narrow, "kb"}, {"c", "c", narrow}},
                      {item_ptr(-attr::stack_chains, name_list({chain}))});
    ASSERT_EQ(show(t, {{"a", 3}, {"b", 3}, {"c", 3}}, {{1, 2, 3}}, [&](ViewTable& v) { v.plain_layout = c.plain; }), 0);
    EXPECT_EQ(recorded().rows, std::vector<std::string>{c.row}) << c.plain;
    end_view();
  }
}

TEST_F(TableView, AMergeThatCannotBeMadeWritesMessage173AndShowsTheColumn) {
  struct Case {
    std::vector<DefinedColumn> columns;
  } cases[] = {
      {{{"a", "a", {on(attr::col_merge), on(attr::col_pre_merge), item_i32(attr::col_width, 1)}},
        {"b", "b", {item_i32(attr::col_width, 1)}}}},
      {{{"a", "a", {item_i32(attr::col_width, 1)}}, {"b", "b", {on(attr::col_merge), item_i32(attr::col_width, 1)}}}},
  };
  for (const Case& c : cases) {
    recorded() = RecordedRows{};
    log_.clear();
    ASSERT_EQ(show(table(c.columns), {{"a", 3}, {"b", 3}}, {{1, 2}}), 0);
    EXPECT_EQ(logged("M173"), 1) << log_;
    EXPECT_EQ(recorded().rows, std::vector<std::string>{"|1|2"});
    end_view();
  }
}

TEST_F(TableView, AControlColumnMustBeOneCharacterWide) {
  Object* t = table({{"n", "n"}}, {handle_item(attr::control_column, "n")});
  ASSERT_EQ(show(t, {{"n", 3}, {"c", 6, 1}}, {{1, "x"}}), 0);
  EXPECT_EQ(logged("M62"), 1) << log_;
  end_view();
  Object* u = table({{"n", "n"}}, {handle_item(attr::control_column, "c")});
  ASSERT_EQ(show(u, {{"n", 3}, {"c", 6, 1}}, {{1, "x"}}), 0);
  EXPECT_NE(table_of_view()->control_column, nullptr);
}
}  // namespace

namespace {
// With a destination style, each column takes its data style element: its
// template's own, else "DataFixed" or "Data"; a cell-style rule that holds
// names the element of that cell.
TEST_F(TableView, StyleElementsOfTheTableTheColumnsAndTheCells) {
  style_ = style({"Table", "Data", "DataFixed", "Special", "Hot"});
  ConditionalList hot = nullptr;
  ExprNode* condition = compile("_val_ > 10");
  expressions_.pop_back();  // the list owns it now
  ASSERT_EQ(yolsetf(&hot, output_pool_, condition, nullptr, handle("Hot"), nullptr), 0);
  Object* t = table({{"a", "a"}, {"b", "b", {item_flag(attr::col_fixed, 1)}},
                     {"c", "c", {handle_item(attr::style, "Special"), item_ptr(-attr::second_list_attr, hot)}}});
  ASSERT_EQ(show(t, {{"a", 3}, {"b", 3}, {"c", 3}}, {{1, 2, 30}}), 0);
  EXPECT_EQ(element_name(table_of_view()->table_style), "Table");
  EXPECT_EQ(element_name(column("a")->data_style), "Data");
  EXPECT_EQ(element_name(column("b")->data_style), "DataFixed");
  EXPECT_EQ(element_name(column("c")->data_style), "Special");
  EXPECT_EQ(element_name(column("c")->cell_style), "Hot") << log_;
  EXPECT_EQ(element_name(column("a")->cell_style), "Data");
  yoldelf(&hot, nullptr);
}
}  // namespace

namespace {
// A repeated line is made once for every visible column, in its variables.
TEST_F(TableView, ARepeatedLineIsMadeOnceForEveryVisibleColumn) {
  Object* h = header("Each", "a", "b", {item_flag(attr::title_repeat, 1)});
  Object* t = table({{"a", "a"}, {"b", "b"}}, {}, {h});
  ASSERT_EQ(show(t, {{"a", 3}, {"b", 3}}, {{1, 2}}), 0);
  EXPECT_EQ(recorded().headers, (std::vector<std::string>{"a..b:Each", "a..b:Each"}));
}

TEST_F(TableView, AColumnMergedIntoThePreviousOneFollowsItsText) {
  Object* t = table({{"a", "a", {item_i32(attr::col_width, 2)}},
                     {"b", "b", {item_flag(attr::col_pre_merge, 1), item_i32(attr::space_previous, 2)}}});
  ASSERT_EQ(show(t, {{"a", 6, 2}, {"b", 6, 3}}, {{"xy", "abc"}}), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|xy  abc"});
  EXPECT_EQ(column("b")->merge_mark, mergemark::into_previous);
}
}  // namespace

namespace {
// Texts through a character format, and string-handle values fetched into
// their own buffer.
TEST_F(TableView, CharacterFormatsAndStringHandleColumns) {
  Object* t = table({{"s", "s", {handle_item(attr::format, "$3.")}}, {"h", "h", {item_i32(attr::col_width, 5)}}});
  Object* d = open(t, {{"s", 6, 6}, {"h", 66}});
  ASSERT_NE(d, nullptr);
  StringHandle word = handle("hello world");
  std::memcpy(sources_[1].data(), &word, sizeof word);
  std::memcpy(sources_[0].data(), "abcdef", 6);
  ASSERT_EQ(send(d, sel::put), 0);
  ASSERT_EQ(send(d, sel::term), 0);
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|abc|hello"}) << log_;
}

// With the session's option 0x4000 a fixed column drops its template's width.
TEST_F(TableView, FixedColumnsTakeTheirNaturalWidthUnderOption4000) {
  block_->options |= 0x4000;
  Object* t = table({{"f", "f", {item_flag(attr::col_fixed, 1), item_i32(attr::col_width, 9)}},
                     {"g", "g", {item_i32(attr::col_width, 9)}}});
  ASSERT_EQ(show(t, {{"f", 6, 3}, {"g", 6, 3}}, {{"ab", "cd"}}), 0);
  block_->options &= ~0x4000u;
  EXPECT_EQ(recorded().rows, std::vector<std::string>{"|ab |cd       "});
}

// A view that shows one panel processes only that panel's columns.
TEST_F(TableView, OnlyThePanelAskedForIsProcessed) {
  Object* t = table({{"a", "a", {item_i32(attr::col_width, 1)}}, {"b", "b", {item_i32(attr::col_width, 1)}}});
  Object* d = open(t, {{"a", 3}, {"b", 3}});
  ASSERT_NE(d, nullptr);
  put(d, {1, 2});
  ViewTable* v = table_of_view();
  ASSERT_EQ(send(d, sel::flushit), 0);  // the first rows: the second set-up
  column("a")->panel = 1;
  column("b")->panel = 2;
  v->panel_number = 2;
  put(d, {3, 4});
  ASSERT_EQ(send(d, sel::term), 0);
  ASSERT_EQ(recorded().rows.size(), 2u);
  EXPECT_EQ(recorded().rows[1], "|1|4") << "a keeps the cell of the row before";
}
}  // namespace
