// A document made only from the event definition: a class that binds every
// `declared` event of the name table to one recording routine, and nothing
// else of its own. The base class answers the rest; a table and the content
// events sent as a view sends them reach it, each under its name.
#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/event_views.h"
#include "gendoc_fixture.h"

namespace {
using namespace testing_support;

std::vector<std::string>& heard() {
  static std::vector<std::string> h;
  return h;
}

Status hear(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem*, Callable*) {
  const ev::EventName* e = ev::event_name(selector);
  heard().emplace_back(e ? e->text : "?");
  return 0;
}

class EventDouble : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    heard().clear();
    // The double: `new` as the test package's document makes it, then every declared event.
    TestClass double_doc{"TDOC", "DOCUMENT", "GENDOC.DOCUMENT", static_cast<int32_t>(sizeof(DocumentData)),
                         {{sel::new_, doc_new_recorded, 0}},
                         {}};
    for (const ev::EventName& e : ev::event_names())
      if (e.bind == ev::BindAs::declared) double_doc.methods.push_back({e.selector, hear});
    add_test_class(double_doc);
    doc_ = document();
    ASSERT_NE(doc_, nullptr);
  }
  Object* doc_ = nullptr;
};

TEST_F(EventDouble, ReceivesATableAndTheContentEvents) {
  const std::vector<std::pair<int32_t, std::vector<AttributeItem>>> events = {
      {sel::doc_start, {}},
      {sel::table_start, {}},
      {sel::colspec_start, {}},
      {sel::colspec, {item_i32(0, 8), item_i32(0, 'L'), item_i32(0, 1)}},
      {sel::colspec_end, {item_i32(attr::columns, 1)}},
      {sel::body_start, {}},
      {sel::row_start, {}},
      {sel::cell_start, {item_text(attr::cell_text, "a")}},
      {sel::format_text, {item_text(0, "a")}},
      {sel::cell_end, {}},
      {sel::stacked_value_start, {item_i32(attr::first_stacked_value, 0)}},
      {sel::stacked_value_end, {item_i32(attr::last_stacked_value, 0)}},
      {sel::row_end, {}},
      {sel::body_end, {}},
      {sel::table_end, {}},
      {sel::paragraph, {}},
      {sel::line, {item_i32(attr::node_size, 2)}},
      {sel::image, {item_text(0, "a.png")}},
      {sel::href, {item_text(0, "here"), item_text(0, "a.html")}},
      {sel::put_string, {item_text(0, "text")}},
      {sel::doc_end, {}},
  };
  for (const auto& [selector, items] : events)
    EXPECT_EQ(send(doc_, selector, items), 0) << ev::event_name(selector)->text << "\n" << log_;
  // format_text once from the cell, once from the stacked value; break_line after that value.
  EXPECT_EQ(heard(), (std::vector<std::string>{"format_text", "format_text", "break_line", "paragraph", "line",
                                               "image", "href", "put_string"}));
  EXPECT_EQ(recorder().tables_made, 1);
}
}  // namespace
