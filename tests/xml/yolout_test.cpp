// DATASTEP.YOLOUT against the real manager and server: the data events its
// table requests send (heard by a recorder subscribed as a null view
// subscribes a document), the broadcasts the recording destination "REC"
// hears, and the parts the object keeps (groups, outputs, the manager's chain).
#include <string>
#include <vector>

#include "tests/yol/output/manager_fixture.h"
#include "xml/get_size.h"
#include "xml/item_walk.h"
#include "xml/quvdsi.h"
#include "xml/yolout_data.h"
#include "yolm/quvyolm.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}

std::string value_of(const AttributeItem& it) {
  if (it.type == ty::text) return std::string(it.text_view());
  if (it.type == ty::byte) return std::string(1, static_cast<char>(it.v.b));
  if (it.type == ty::object) return it.v.obj ? "obj" : "none";
  return std::to_string(item_int(it));
}

// A table event as the document would hear it: its name, and for a cell the
// items of its list as "id=value".
Status record_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  std::string line(wobsels(selector));
  for (const AttributeItem& it : std::span(items, static_cast<size_t>(count))) {
    if (it.id != kContinueList || it.type != ty::list) continue;
    line += "(";
    for (const AttributeItem& inner : std::span(it.p.items, it.v.counted.len))
      line += std::to_string(inner.id) + "=" + value_of(inner) + " ";
    line.back() = ')';
  }
  events().push_back(line);
  return 0;
}

constexpr int32_t kTableEvents[] = {sel::table_start, sel::table_end, sel::head_start, sel::head_end,
                                    sel::body_start,  sel::body_end,  sel::foot_start, sel::foot_end,
                                    sel::row_start,   sel::row_end,   sel::cell_start, sel::cell_end,
                                    sel::format_cell, sel::paragraph_end};

struct Request {
  int32_t selector;
  std::vector<AttributeItem> items;
};

class Yolout : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    host_register_module("quvdsi", quvdsi);
    host_register_module("quvyolm", quvyolm);
    host_catalog_route("datastep", "", "quvdsi");
    events().clear();
    std::vector<TestMethod> methods;
    for (int32_t s : kTableEvents) methods.push_back({s, record_event, 1});
    add_test_class({"TREC", "DOC", "BASE.OBJECT", 8, methods, {}});
    std::vector<TestMethod> adapter = {{sel::new_, adapter_new, 0}, {sel::delete_, adapter_delete, 1},
                                       {sel::set_attrs, adapter_set, 1}};
    for (int32_t s : {sel::add_output, sel::end_output, sel::init, sel::term, sel::directory_start, sel::dirf,
                      sel::presentation, sel::page, sel::title, sel::paragraph_start, sel::paragraph_end,
                      sel::format_text, sel::new_page, sel::layout_start, sel::layout_end, sel::region, sel::image,
                      sel::href})
      adapter.push_back({s, adapter_call, 1});
    add_test_class({"REC", "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(AdapterData)), adapter, {}});
    open("REC");
    ASSERT_EQ(host_new_inst("datastep", "yolout", &out_, nullptr), 0) << log_;
    ASSERT_EQ(host_new_inst("trec", "doc", &doc_, nullptr), 0);
    ASSERT_EQ(send(yolout_data(out_)->data, sel::add_dependent, item_obj(0, doc_),
                   item_i32(attr::aspect, attr::document_object), item_i32(attr::hears_events, 1)),
              0);
    recorder().calls.clear();
  }
  void TearDown() override {
    if (out_) host_delete(out_);
    host_delete(doc_);
    ManagerSession::TearDown();
  }
  Status ask(int32_t selector, std::vector<AttributeItem> items = {}) {
    return send(out_, selector, std::span<AttributeItem>(items));
  }
  void run(const std::vector<Request>& requests) {
    for (const Request& r : requests) EXPECT_EQ(ask(r.selector, r.items), 0) << wobsels(r.selector) << "\n" << log_;
  }
  // What the recording destination heard, as selector names (the
  // procedure's own start, levels and end left out).
  std::vector<std::string> heard() {
    std::vector<std::string> out;
    for (const std::string& c : recorder().calls) {
      const size_t at = c.find(' ');
      const std::string rest = c.substr(at + 1);
      const std::string name(wobsels(std::stoi(rest.substr(0, rest.find(' ')))));
      if (name != "init" && name != "directory_start" && name != "dirf" && name != "term") out.push_back(name);
    }
    return out;
  }
  static AttributeItem t(int16_t id, std::string_view text) { return item_text(id, text); }

  Object* out_ = nullptr;
  Object* doc_ = nullptr;
};

using V = std::vector<std::string>;
const Request kTable{sel::table_start, {}};
const Request kTableEnd{sel::table_end, {}};
Request row(std::string_view letter) { return {sel::row_start, {item_text(attr::section_letter, letter)}}; }

// Sections follow the rows' letters; the section states outlive a table.
TEST_F(Yolout, RowLettersOpenTheSections) {
  const struct {
    const char* name;
    std::vector<Request> requests;
    V events;
  } cases[] = {
      {"H opens the head once per object",
       {kTable, row("H"), kTableEnd, kTable, row("H"), kTableEnd},
       {"table_start", "head_start", "row_start", "row_end", "head_end", "table_end", "table_start", "row_start",
        "row_end", "table_end"}},
      {"F with the head open: body_start, body_end, foot_start",
       {kTable, row("h"), row("F"), kTableEnd},
       {"table_start", "head_start", "row_start", "row_end", "head_end", "body_start", "body_end", "foot_start",
        "row_start", "row_end", "foot_end", "table_end"}},
      {"B only with the head open; no letter no section",
       {kTable, row("B"), row(""), kTableEnd},
       {"table_start", "row_start", "row_end", "row_start", "row_end", "table_end"}},
      {"rows and cells outside a table do nothing",
       {row("H"), {sel::format_cell, {t(attr::text, "x")}}, {sel::row_end, {}}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    run(c.requests);
    EXPECT_EQ(events(), c.events);
  }
}

// A cell's items: the section's name first, the text (577) behind it as 153,
// flags of 2378 letters accumulated, spans renamed, the rest zero items.
TEST_F(Yolout, CellItemsAreTranslated) {
  run({kTable,
       row("H"),
       {sel::format_cell, {t(attr::text, "Name"), item_double(attr::row_span, 2.9)}},
       row("B"),
       {sel::cell_start,
        {t(attr::word_mode, "Wrap"), t(attr::text, "Ann"), t(attr::edges_given, "tb"), t(attr::edges_given, "x"),
         item_double(attr::name, 1)}},
       {sel::cell_end, {}},
       kTableEnd});
  EXPECT_EQ(events(), (V{"table_start", "head_start", "row_start", "format_cell(380=header 153=Name 843=2)",
                         "row_end", "head_end", "body_start", "row_start",
                         "cell_start(380=data 396=W 153=Ann 2378=201326592 2378=469762048 0=0)", "cell_end",
                         "row_end", "body_end", "table_end"}));
}

// The output a table opens by itself ends with it; one opened by add_output
// ends only by end_output, by a new add_output, or with the object.
TEST_F(Yolout, OutputsOpenAndEndWithTheirOwner) {
  run({kTable, kTableEnd, {sel::end_output, {}}});
  EXPECT_EQ(heard(), (V{"add_output", "end_output"}));
  recorder().calls.clear();
  run({{sel::add_output, {t(attr::name, "First")}}, kTable, row("B"), {sel::add_output, {}}});
  EXPECT_EQ(heard(), (V{"add_output", "end_output", "add_output"}));
  EXPECT_EQ(events().back(), "table_end");
  recorder().calls.clear();
  // The object's end ends the output it still holds: its rows reach the destinations.
  run({kTable, row("B")});
  ASSERT_EQ(host_delete(out_), 0);
  out_ = nullptr;
  EXPECT_EQ(heard(), (V{"end_output"}));
}

TEST_F(Yolout, RequestsThatDoNothingAnswerZero) {
  run({kTable, {sel::note, {t(attr::text, "inside")}}, kTableEnd, {sel::close_dir, {}}, {sel::end_output, {}}});
  EXPECT_EQ(heard(), (V{"add_output", "end_output"}));
  EXPECT_EQ(yolout_process(out_, yolout_class(), sel::dump, 0, nullptr, nullptr), 0);
  EXPECT_NE(log_.find("WARNING: Unknown method: dump"), std::string::npos) << log_;
}

// Groups are a stack: the second open_dir keeps the first, close_dir closes
// the innermost, the object's end closes what is left.
TEST_F(Yolout, GroupsNestAndCloseInOrder) {
  run({{sel::open_dir, {t(attr::name, "outer")}}, {sel::open_dir, {t(attr::name, "inner")}}, {sel::close_dir, {}}});
  EXPECT_EQ(yolout_data(out_)->group_depth, 1);
  ASSERT_EQ(host_delete(out_), 0);
  out_ = nullptr;
  EXPECT_EQ(recorder().levels, (V{"+Xproc", "+outer", "+inner", "-inner", "-outer", "-Xproc"}));
}

// Paragraphs and texts go to every destination; a paragraph is closed the way
// it was opened, by a broadcast (here by the table's end).
TEST_F(Yolout, StreamRequestsAreBroadcast) {
  run({{sel::paragraph_start, {t(attr::text, "p")}}, kTable, kTableEnd,
       {sel::format_text, {t(attr::text, "a"), t(attr::text, "b")}}, {sel::page, {}}});
  EXPECT_EQ(heard(), (V{"paragraph_start", "add_output", "paragraph_end", "end_output", "paragraph_start",
                        "format_text", "format_text", "paragraph_end", "new_page"}));
}

// Size lists against their declared counts: a mismatch is reported and the
// list left out.
TEST_F(Yolout, LayoutSizeListsMustMatchTheirCounts) {
  const struct {
    std::vector<AttributeItem> items;
    const char* message;
  } cases[] = {
      {{item_double(attr::layout_columns, 2), t(attr::grid_column_widths, "1in")}, "column widths do not match"},
      {{item_double(attr::layout_rows, 1), t(attr::grid_row_heights, "1in"), t(attr::grid_row_heights, "2in")},
       "row heights do not match"},
      {{item_double(attr::layout_rows, 1), t(attr::grid_row_heights, "2cm"), t(attr::column_width, "5in")}, nullptr},
  };
  for (const auto& c : cases) {
    log_.clear();
    EXPECT_EQ(ask(sel::layout_start_sized, c.items), 0);
    if (c.message) EXPECT_NE(log_.find(c.message), std::string::npos) << log_;
    else EXPECT_EQ(log_.find("do not match"), std::string::npos) << log_;
  }
}

TEST_F(Yolout, AStyleThatDoesNotParseIsLeftOut) {
  run({kTable, row("B"), {sel::format_cell, {t(attr::text, "x"), t(attr::override_style, "color=")}}, kTableEnd});
  EXPECT_NE(log_.find("NOTE: Error occurred in: color="), std::string::npos) << log_;
  EXPECT_EQ(events()[2], "format_cell(380=data 153=x 1830=none)");
}

// The manager keeps a chain of its data-step objects; each leaves it when deleted.
TEST_F(Yolout, TheManagerChainsItsObjects) {
  Object* second = nullptr;
  ASSERT_EQ(host_new_inst("datastep", "yolout", &second, nullptr), 0);
  Object* m = yolout_data(out_)->manager;
  EXPECT_EQ(manager_data(m)->datastep_head, second);
  EXPECT_EQ(yolout_data(second)->next, out_);
  ASSERT_EQ(host_delete(out_), 0);
  out_ = nullptr;
  EXPECT_EQ(manager_data(m)->datastep_head, second);
  EXPECT_EQ(yolout_data(second)->next, nullptr);
  ASSERT_EQ(host_delete(second), 0);
}

TEST(GetSize, ReadsNumberAndUnit) {
  const struct {
    const char* text;
    double value;
    int32_t unit;
  } cases[] = {{"12PT", 12, size_unit::pt}, {"50%", 50, size_unit::percent}, {"3pct", 3, size_unit::percent},
               {"2spx", 2, size_unit::spx}, {"1.5e2in", 150, size_unit::in}, {"+5pt", 0, size_unit::none},
               {"", 0, size_unit::none},    {"4", 4, size_unit::none},        {"7x", 7, size_unit::none},
               {"2.5cm", 2.5, size_unit::cm}, {"1-2mm", 0, size_unit::mm},    {"3e", 3, size_unit::none}};
  for (const auto& c : cases) {
    const SizeRecord r = get_size(c.text, nullptr);
    EXPECT_EQ(r.value, c.value) << c.text;
    EXPECT_EQ(r.unit, c.unit) << c.text;
  }
}

TEST(ItemWalk, ContinuationsAreFollowedButNeverInALoop) {
  AttributeItem second[2] = {item_i32(2, 0), item_i32(3, 0)};
  AttributeItem first[2] = {item_i32(1, 0), item_list(kContinueList, second, 2)};
  second[1] = item_list(kContinueList, first, 2);  // back to the first list
  std::vector<int16_t> seen;
  walk_items(2, first, [&](AttributeItem& it) { seen.push_back(it.id); });
  EXPECT_EQ(seen, (std::vector<int16_t>{1, 2}));
  EXPECT_EQ(item_as_i32(item_double(0, 1e12)), 2147483647);
  EXPECT_EQ(item_as_i32(item_double(0, -1e12)), -2147483647 - 1);
  EXPECT_EQ(item_as_i32(item_double(0, -2.9)), -2);
}
}  // namespace
