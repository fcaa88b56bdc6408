// BI.TABLE_ADAPTER: binding the model classes, the format a column gets, the
// numbers the model encodes, the release of header objects, and the render of
// a relational table through staging to its final output.
#include <bit>
#include <cmath>

#include "host/graphics/graph_library.h"
#include "table_adapter_fixture.h"

namespace testing_support {
namespace {

TEST(TableFormat, ChoiceForColumnAndName) {
  struct Case {
    const char* name;
    FormatColumn column;
    SplitFormat split;
    bool made;
    const char* chosen;
    int32_t width, decimals;
  };
  const FormatColumn text{true, -1, -1}, number{false, -1, -1};
  const Case cases[] = {
      {"$", text, {}, true, "$", 12, 98},                        // "$" alone stays unsplit
      {"", number, {}, true, "", 12, 3},                         // decimals unset: 3
      {"", {false, 40, 9}, {}, true, "BEST", 9, 0},              // above 32: BEST
      {"", {false, -4, -1}, {}, true, "E", 12, 4},               // negative: E, negated
      {"", {false, 2, -1}, {}, true, "", 12, 2},
      {"$", number, {}, false, "", 0, 0},                        // kinds that do not fit
      {"COMMA", text, {}, false, "", 0, 0},
      {"", text, {}, false, "", 0, 0},
      {"COMMA10.2", number, {"COMMA", 10, 2, 6, -1}, true, "COMMA", 10, 2},
      {"DOLLAR", number, {"DOLLAR", -1, -1, 6, 2}, true, "DOLLAR", 6, 2},  // the format's own defaults
      {"DOLLAR", {false, 1, 8}, {"DOLLAR", -1, -1, 6, 2}, true, "DOLLAR", 8, 1},  // the column's win
      {"F", {false, 50, -1}, {"F", -1, -1, -1, -1}, true, "F", 12, 0},
      {"$CHAR", text, {"$CHAR", -1, -1, -1, -1}, true, "$CHAR", 12, 0},
  };
  for (const Case& c : cases) {
    const FormatChoice got = choose_format(c.name, c.column, &c.split);
    EXPECT_EQ(got.made, c.made) << c.name;
    if (!c.made || !got.made) continue;
    EXPECT_EQ(got.name, c.chosen) << c.name;
    EXPECT_EQ(got.width, c.width) << c.name;
    EXPECT_EQ(got.decimals, c.decimals) << c.name;
  }
}

// Expected values from Python: base64.b64encode(struct.pack('<d', v)).
TEST(TableValues, EncodedNumbers) {
  struct Case {
    ValueEncoding encoding;
    const char* text;
    Decoded result;
    double value;
  };
  const Case cases[] = {
      {ValueEncoding::base64, "AAAAAAAA+D8=", Decoded::read, 1.5},
      {ValueEncoding::base64, "AAAAAAAAAsA=", Decoded::read, -2.25},
      {ValueEncoding::base64, "nHUAiDzkN34=", Decoded::read, 1e300},
      {ValueEncoding::base64, "mpmZmZmZuT8=", Decoded::read, 0.1},
      {ValueEncoding::base64, "MTIzNDU2Nw==", Decoded::wrong_length, 0},  // 7 bytes
      {ValueEncoding::base64, "MTIzNDU2Nzg5", Decoded::wrong_length, 0},  // 9 bytes
      {ValueEncoding::text, " 12.5 ", Decoded::read, 12.5},
      {ValueEncoding::text, "-3e2", Decoded::read, -300},
      {ValueEncoding::text, "12abc", Decoded::unreadable, 0},
      {ValueEncoding::other, "12", Decoded::unreadable, 0},
  };
  for (const Case& c : cases) {
    double v = -7;
    EXPECT_EQ(decode_numeric(c.encoding, c.text, &v), c.result) << c.text;
    EXPECT_EQ(v, c.result == Decoded::read ? c.value : -7) << c.text;
  }
  EXPECT_EQ(value_encoding("Base64"), ValueEncoding::base64);
  EXPECT_EQ(value_encoding("Text"), ValueEncoding::text);
  EXPECT_EQ(value_encoding("base64"), ValueEncoding::other);
}

TEST(TableValues, CharacterValuesCutAndPadded) {
  char column[6];
  EXPECT_EQ(put_character_value("abcdefgh", column, 6), 6);
  EXPECT_EQ(std::string(column, 6), "abcdef");
  EXPECT_EQ(put_character_value("ab", column, 6), 2);
  EXPECT_EQ(std::string(column, 6), std::string("ab\0   ", 6)) << "the value's own length is taken";
  EXPECT_EQ(put_character_value("", column, 6), 0);
  EXPECT_EQ(std::string(column, 6), std::string("\0     ", 6));
}

TEST_F(TableAdapterTest, InitStopsAtFirstUnboundClassAndReleasesAll) {
  model_.fail_bind(26);
  Object* made = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, pool_);
  AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                           item_obj(attr::report_client, client()), item_obj(attr::string_manager, strings_)};
  EXPECT_EQ(host_new_inst("BI", "Table_Adapter", &made, &placement, 3, extra), st::make(0x80000000u));
  EXPECT_EQ(made, nullptr);
  std::vector<int32_t> bound, released;
  for (auto [slot, entry] : model_.binds()) (entry == 0 ? bound : released).push_back(slot);
  // Bound up to the failing class (the client's own binds came first).
  const std::vector<int32_t> tried(std::begin(kTableProxies), std::find(std::begin(kTableProxies), std::end(kTableProxies), 26) + 1);
  ASSERT_GE(bound.size(), tried.size());
  EXPECT_EQ(std::vector<int32_t>(bound.end() - static_cast<long>(tried.size()), bound.end()), tried);
  EXPECT_EQ(released, std::vector<int32_t>(std::begin(kTableProxiesReleased), std::end(kTableProxiesReleased)));
}

// A crossing expression's headers: one group of two entries, and a third entry
// right behind them that is not the group's.
struct GeneratorWorld {
  HeaderEntry entries[3];
  HeaderGroup group{2, entries};
  int calls = 0;
};
GeneratorWorld& generator_world() {
  static GeneratorWorld w;
  return w;
}
Status generator_next(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 2) return st::bad_item;
  GeneratorWorld& w = generator_world();
  items[0] = item_i32(items[0].id, w.calls++ == 0 ? 0 : 1);
  items[1].v.ptr = w.calls == 1 ? &w.group : nullptr;
  return 0;
}

TEST_F(TableAdapterTest, DeleteRichTextVisitsExactlyTheGroupsEntries) {
  add_test_class({"TEST", "HEADERS", "BASE.OBJECT", 16, {{sel::next, generator_next, 1}}, {}});
  GeneratorWorld& w = generator_world();
  w = GeneratorWorld{};
  w.group.entries = w.entries;
  ModelNode* header = model_.node("header");
  for (HeaderEntry& e : w.entries) {
    e.header = Model(model_.table()).global(model_.ref(header));
    e.attached = make("base", "object");
    forget(e.attached);
  }
  Object* behind = w.entries[2].attached;
  EXPECT_EQ(table_delete_rich_text(adapter_data(), make("test", "headers")), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(w.entries[i].header, nullptr);
    EXPECT_EQ(w.entries[i].attached, nullptr);
  }
  EXPECT_NE(w.entries[2].header, nullptr);
  EXPECT_EQ(w.entries[2].attached, behind);
  EXPECT_EQ(model_.live_globals(), 1);
  host_delete(behind);
}

// Three columns: a text, a number in Base64 and a number as text.
std::vector<ColumnSpec> three_columns() {
  return {{"Region", "String", "", ""}, {"Amount", "Numeric", "Base64", "COMMA10.2"}, {"Count", "Numeric", "Text", ""}};
}

TEST_F(TableAdapterTest, RelationalTableStagesAndShowsItsRows) {
  ModelNode* element = table(three_columns(),
                             {{{"", "North", "{color=red}"}, {"", "AAAAAAAA+D8="}, {"", "3"}},
                              {{"", "Southwest"}, {"", "MTIzNDU2Nw=="}, {"", "", "", true}}});
  ASSERT_EQ(render(element), 0) << ::testing::PrintToString(stage().trace);
  const std::vector<std::string> trace = {"presentation DOCUMENT open",
                                          "dest DOCUMENT",
                                          "add_output Base.Document.Table",
                                          "directory \\Xproc#1\\QuvReportTable#1",
                                          "end_output",
                                          "dest",
                                          "dest MONOSPACE leave_out",
                                          "add_output report table Sales",
                                          "locate \\Xproc#1\\QuvReportTable#1",
                                          "release path",
                                          "end_output",
                                          "presentation DOCUMENT close"};
  EXPECT_EQ(stage().trace, trace);
  // The staging destination opens as an internal document of the render's
  // task, kept open for the one output, and closes by its identity once its
  // stored table has been read back.
  const std::vector<std::vector<int16_t>> presentations = {
      {attr::keyword, attr::identity, attr::internal, attr::keep_open, attr::task_context, attr::result_object},
      {attr::keyword, attr::identity, attr::close_it}};
  EXPECT_EQ(stage().presentations, presentations);
  ASSERT_EQ(stage().staged.size(), 2u);
  EXPECT_EQ(stage().shown, stage().staged);
  // Value and style columns in turn; the 7-byte Base64 value stays missing.
  const FiledRow& first = stage().staged[0];
  ASSERT_EQ(first.texts.size(), 4u);
  EXPECT_EQ(first.texts[0], "North");
  EXPECT_EQ(first.texts[1], "{color=red}");
  EXPECT_EQ(first.numbers, (std::vector<double>{1.5, 3}));
  const FiledRow& second = stage().staged[1];
  EXPECT_TRUE(std::isnan(second.numbers[0]));
  EXPECT_TRUE(std::isnan(second.numbers[1]));
  // The text column is as wide as its longest value.
  ASSERT_EQ(stage().widths.size(), 6u);
  EXPECT_EQ(stage().widths[0], 9);
  EXPECT_EQ(stage().column_terms, (std::vector<std::string>{"Region", "Amount f=COMMA10.2", "Count"}));
  EXPECT_TRUE(stage().row_terms.empty());
  EXPECT_EQ(stage().break_direction, 3);
  EXPECT_EQ(stage().major_order, 1);  // no row crossing
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

TEST_F(TableAdapterTest, StyleColumnNamesStayUnique) {
  ModelNode* element = table({{"A", "String", "", ""}, {"A_style", "String", "", ""}, {"A", "Numeric", "Text", ""}},
                             {{{"", "x"}, {"", "y"}, {"", "1"}}});
  ASSERT_EQ(render(element), 0);
  const std::vector<std::string>& names = stage().names;
  ASSERT_EQ(names.size(), 6u);
  for (size_t i = 0; i < names.size(); ++i)
    for (size_t k = i + 1; k < names.size(); ++k) EXPECT_NE(names[i], names[k]);
  EXPECT_EQ(names[0], "A");
  EXPECT_EQ(names[1].rfind("A_style", 0), 0u);
}

// The adapter lives as long as the session: a render keeps nothing (the
// nodes of the names it made unique and what the staging document restored
// for reading back included). The server keeps a few blocks for the internal
// destinations it opened and closed, render or not: that much is allowed.
TEST_F(TableAdapterTest, RendersKeepNothingBehind) {
  auto once = [this] {
    reset_stage();
    return render(table(three_columns(), {{{"", "North"}, {"", "AAAAAAAA+D8="}, {"", "3"}}}));
  };
  for (int warm = 0; warm < 2; ++warm) ASSERT_EQ(once(), 0);  // classes built, texts in the string store
  const int64_t blocks = pool_blocks_live();
  constexpr int kRenders = 4;
  for (int i = 0; i < kRenders; ++i) ASSERT_EQ(once(), 0) << i;
  // Each render restored some 25 blocks of the staged output: none may stay.
  EXPECT_LE(pool_blocks_live() - blocks, 4 * kRenders);
}

// Each render has the host install the report service; whether the host can
// changes nothing of the render.
TEST_F(TableAdapterTest, RenderInstallsTheReportServiceWhateverTheHostSays) {
  for (const bool refused : {false, true}) {
    host_graph_clear_installs();
    if (refused) host_graph_fail_install("QUVRPT");
    reset_stage();
    EXPECT_EQ(render(table(three_columns(), {{{"", "North"}, {"", "AAAAAAAA+D8="}, {"", "3"}}})), 0) << refused;
    EXPECT_EQ(stage().shown.size(), 1u) << refused;
    EXPECT_EQ(host_graph_installs(), std::vector<std::string>(refused ? 0 : 1, "QUVRPT")) << refused;
  }
  host_graph_clear_installs();
}

TEST_F(TableAdapterTest, TableWithoutRowsGivesNoOutput) {
  ModelNode* element = table(three_columns(), {});
  EXPECT_EQ(render(element), 0);
  EXPECT_TRUE(stage().trace.empty());
  EXPECT_EQ(model_.frame_depth(), 0);
}

// Whichever step fails after the staging destination opened, it is closed,
// the routing leaves out only the listing, and the session's option bit is
// what it was before.
TEST_F(TableAdapterTest, EveryFailureClosesStagingAndRestoresRouting) {
  const char* failing[] = {"dest DOCUMENT", "add_output Base.Document.Table", "end_output", "add_output report table Sales",
                           "locate", "release path"};
  for (const char* step : failing) {
    for (uint32_t before : {0u, kReportStagingOption}) {
      stage().trace.clear();
      stage().fail_at = step;
      *stage().options = (*stage().options & ~kReportStagingOption) | before;
      ModelNode* element = table(three_columns(), {{{"", "North"}, {"", "AAAAAAAA+D8="}, {"", "3"}}});
      EXPECT_NE(render(element), 0) << step << " " << before;
      const auto& t = stage().trace;
      EXPECT_EQ(std::count(t.begin(), t.end(), "presentation DOCUMENT close"), 1) << step;
      auto last = std::find_if(t.rbegin(), t.rend(), [](const std::string& l) { return l.rfind("dest", 0) == 0; });
      ASSERT_NE(last, t.rend()) << step;
      EXPECT_EQ(*last, "dest MONOSPACE leave_out") << step;
      ASSERT_NE(last + 1, t.rend()) << step;
      EXPECT_EQ(*(last + 1), "dest") << step;
      EXPECT_EQ(*stage().options & kReportStagingOption, before) << step;
      EXPECT_EQ(model_.frame_depth(), 0) << step;
      EXPECT_TRUE(open_documents().empty()) << step << ::testing::PrintToString(open_documents());
      stage().staged.clear();
      stage().shown.clear();
      stage().in_final = false;
    }
  }
}

TEST_F(TableAdapterTest, StagingBitSetOnlyWhileStagingOutputIsAdded) {
  *stage().options &= ~kReportStagingOption;
  ASSERT_EQ(render(table(three_columns(), {{{"", "x"}, {"", "AAAAAAAA+D8="}, {"", "1"}}})), 0);
  EXPECT_EQ(stage().options_at_staging & kReportStagingOption, kReportStagingOption);
  EXPECT_EQ(*stage().options & kReportStagingOption, 0u);
}

TEST_F(TableAdapterTest, FormattedNumberIsMissingAndItsTextGoesToTheTable) {
  ModelNode* element = table({{"Amount", "Numeric", "Text", ""}}, {{{"1,234.50", "1234.5"}}});
  ASSERT_EQ(render(element), 0);
  ASSERT_EQ(stage().staged.size(), 1u);
  EXPECT_TRUE(std::isnan(stage().staged[0].numbers[0]));
  EXPECT_EQ(stage().format_text, "1,234.50");
}

// A local frame that cannot be opened, wherever in the render: once the
// staging destination is open it is closed again and the routing restored.
TEST_F(TableAdapterTest, FailedFrameOpenStillCleansUp) {
  expect_failed_frames_clean_up(
      [&] { return table(three_columns(), {{{"", "North"}, {"", "AAAAAAAA+D8="}, {"", "3"}}}); }, 200);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

TEST_F(TableAdapterTest, BreakDirectionAndTableStyleFromTheModel) {
  struct Case {
    const char* text;
    int32_t direction;
  };
  const Case cases[] = {{"none", 0}, {"down", 1}, {"across", 2}, {"both", 3}, {"sideways", 3}};
  for (const Case& c : cases) {
    ModelNode* element = table(three_columns(), {{{"", "x"}, {"", "AAAAAAAA+D8="}, {"", "1"}}});
    element->set(96, 71, std::string(c.text));
    ASSERT_EQ(render(element), 0) << c.text;
    EXPECT_EQ(stage().break_direction, c.direction) << c.text;
    EXPECT_FALSE(stage().table_style) << c.text;  // no style properties: no table style
  }
  // Rules "none": the table's style has no frame and no rules (the style
  // as a recording double, from here on).
  add_test_class({"TEMPLATE", "STYLE", "BASE.OBJECT", 16,
                  {{sel::new_, style_new, 0}, {sel::set_property, style_set_property, 1},
                   {sel::set_style, style_set_style, 1}},
                  {{attr::tmpl_kind, 0, attraccess::read_write, ty::i32, 0, 0, 0}}});
  style_sets().clear();
  ModelNode* element = table(three_columns(), {{{"", "x"}, {"", "AAAAAAAA+D8="}, {"", "1"}}});
  ModelNode* style = model_.node("table style");
  style->set(6, 25, NodeFn([this](std::span<const ModelValue> args) {
    return model_ref(!args.empty() && args[0].i32 == 8 ? model_.new_text("none") : nullptr);
  }));
  element->set(96, 21, style);
  ASSERT_EQ(render(element), 0);
  EXPECT_TRUE(stage().table_style);
  EXPECT_EQ(style_sets(), (StyleSets{{attr::frame, "void"}, {attr::rules, "none"}}));
}

TEST_F(TableAdapterTest, RowItemsAloneAreTransposedToColumns) {
  ModelNode* element = table(three_columns(), {{{"", "x"}, {"", "AAAAAAAA+D8="}, {"", "1"}}});
  ModelNode* holder = model_.node("row items");
  ModelNode* item = model_.node("row item");
  item->set(91, 13, std::string("Count"));
  holder->set(89, 36, std::vector<ModelNode*>{item});
  element->set(96, 43, holder);
  ASSERT_EQ(render(element), 0);
  EXPECT_EQ(stage().column_terms, (std::vector<std::string>{"Count"}));
  EXPECT_TRUE(stage().row_terms.empty());
  EXPECT_EQ(model_.live_globals(), 0);
}

}  // namespace
}  // namespace testing_support
