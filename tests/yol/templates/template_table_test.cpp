// The table template's name lists: entries resolved by name among the
// table's attached children or by reference through the template-store path
// manager (a test double here), and the checks on what comes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "tests/yol/templates/template_kinds_fixture.h"
#include "yol/include/string_services.h"
#include "yol/include/template_table.h"

using namespace testing_support;

namespace {

// TEST.PATHS: `restore` (163) makes a new template of g_class whose name
// (attribute 138) is "ref_" and the requested name.
std::string g_class = "column";
std::vector<std::string> g_requested;
std::vector<Object*> g_made;

Status paths_restore(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 4) return st::bad_item;
  const std::string name = yolgstr_copy(items[1].v.obj, static_cast<StringHandle>(items[0].v.ptr));
  g_requested.push_back(name);
  AttributeItem manager = item_obj(attr::string_manager, items[1].v.obj);
  Object* element = nullptr;
  if (Status s = host_new_inst("template", g_class, &element, nullptr, 1, &manager); failed(s)) return s;
  g_made.push_back(element);
  AttributeItem own = item_of(attr::name, ty::handle);
  own.v.ptr = yolstxt(items[1].v.obj, ("ref_" + name).c_str(), -1);
  send(element, sel::set_attrs, own);
  items[3] = item_obj(attr::positional, element);
  return 0;
}

class TemplateTable : public TemplateKindsTest {
 protected:
  void SetUp() override {
    TemplateKindsTest::SetUp();
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{163, paths_restore}}, {}});
    ASSERT_EQ(host_new_inst("test", "paths", &paths_, nullptr), 0);
    host_message_define(580, 45, "The template %1 is not of the class the list expects.");
  }
  void TearDown() override {
    for (Object* o : g_made) host_delete(o);
    g_made.clear();
    g_requested.clear();
    g_class = "column";
    host_delete(paths_);
    TemplateKindsTest::TearDown();
  }
  // The table's list of a table attribute, as the attribute gives it.
  static const TableNameList* list(Object* table, int16_t attribute) {
    Status s = 0;
    AttributeItem it = TemplateKindsTest::attribute(table, attribute, ty::v64, &s);
    return s == 0 ? static_cast<const TableNameList*>(it.v.ptr) : nullptr;
  }
  std::string text_or_empty(StringHandle h) { return h ? text(h) : std::string(); }

  Object* paths_ = nullptr;
};

TEST_F(TemplateTable, ColumnListByNameAndByReferenceInStreamOrder) {
  // Strings: 0 "cola" (attached child), 1 "colb" (by reference).
  StringTable* t = strings({"cola", "colb"});
  Bytes def;
  base_head(def).i16(628).i32(0).i32(0).i32(1).i16(144);
  def.i16(0).i16(66).i16(0).i16(0).i16(-1);       // entry "cola", link flag 0, class code -1: a column
  base_section(def, {26}).i16(613).i64(1).i16(614);  // the child: flag 26 on, no label
  def.i16(614);                                    // end of the table's base section
  def.i16(613).i64(1).i16(376).i16(2);
  def.i16(0).i16(0).i16(0);                        // "cola" by name
  def.i16(0).i16(1).i16(1);                        // "colb" by reference
  def.i16(614);

  Object* table = make("table");
  ASSERT_EQ(restore(table, def, t, paths_), 0);
  const TableNameList* columns = list(table, 605);
  ASSERT_NE(columns, nullptr);
  ASSERT_EQ(columns->record_count, 2);
  EXPECT_EQ(columns->raw_count, 2);
  const NameListRecord& by_name = columns->records[0];
  const NameListRecord& by_ref = columns->records[1];

  ASSERT_NE(by_name.element, nullptr);
  EXPECT_EQ(by_name.element->cls->layout->name, "TEMPLATE.COLUMN");
  EXPECT_EQ(by_name.by_reference, 0);
  EXPECT_EQ(text(by_name.name), "cola");
  EXPECT_EQ(by_name.column_kind, colkind::column);
  EXPECT_EQ(by_name.label, nullptr) << "a kind-1 column without label keeps none";

  ASSERT_EQ(g_made.size(), 1u);
  EXPECT_EQ(g_requested, std::vector<std::string>{"colb"});
  EXPECT_EQ(by_ref.element, g_made[0]);
  EXPECT_EQ(by_ref.by_reference, 1);
  EXPECT_EQ(text(by_ref.name), "ref_colb") << "a column by reference gives its own name";
  EXPECT_EQ(by_ref.column_kind, colkind::computed) << "a new column has flag 51 on";
  EXPECT_EQ(text_or_empty(by_ref.label), "ref_colb") << "without a label the name serves";
  host_delete(table);
}

TEST_F(TemplateTable, ElementsByReferenceMustHaveTheListsClass) {
  struct Case {
    int16_t tag;
    int16_t attribute;
    const char* made;
    bool kept;
  };
  const Case cases[] = {
      {1371, 606, "column", false},  // a row list naming a column
      {599, 608, "title", false},    // the list without a class takes nothing by reference
      {267, 603, "title", true},
      {376, 605, "column", true},
  };
  for (const auto& c : cases) {
    g_class = c.made;
    Bytes def;
    base_section(def).i16(613).i64(1).i16(c.tag).i16(1).i16(0).i16(1).i16(0).i16(614);
    Object* table = make("table");
    std::string log;
    host_log_capture(&log);
    Status s = restore(table, def, strings({"r1"}), paths_);
    host_log_capture(nullptr);
    ASSERT_EQ(s, 0) << c.tag;
    const TableNameList* l = list(table, c.attribute);
    ASSERT_NE(l, nullptr) << c.tag;
    ASSERT_EQ(l->record_count, 1) << c.tag;
    EXPECT_EQ(l->records[0].element != nullptr, c.kept) << c.tag;
    const bool refused = log.find("The template r1 is not of the class the list expects.") != std::string::npos;
    EXPECT_EQ(refused, !c.kept) << c.tag << ": " << log;
    host_delete(table);
  }
}

TEST_F(TemplateTable, DamagedListsAreUnreadable) {
  struct Case {
    const char* what;
    std::vector<int32_t> payload;  // int16 values after the list tag 1371
  };
  const Case cases[] = {
      {"a negative count", {-1}},
      {"more entries than the member holds", {3, 0, 0, 0}},
      {"a has-second-text flag of 2", {1, 2, 0, 0, 0}},
      {"a string index outside the table", {1, 0, 0, 7}},
  };
  for (const auto& c : cases) {
    Bytes def;
    base_section(def).i16(613).i64(1).i16(1371);
    for (int32_t v : c.payload) def.i16(v);
    def.i16(614);
    Object* table = make("table");
    EXPECT_EQ(restore(table, def, strings({"r1"}), paths_), st::stream_unreadable) << c.what;
    host_delete(table);
  }
}

}  // namespace
