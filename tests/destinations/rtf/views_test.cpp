// The RTF views: a graph segment that cannot be written is reported with its
// entry, and the file goes on; a tree counts a table of the document; a
// frequency table gets its header rows.
#include <gtest/gtest.h>

#include <cstring>

#include "destinations/oda/include/grseg_view.h"
#include "destinations/oda/include/tree_view.h"
#include "host/core/pools.h"
#include "rtf_fixture.h"
#include "standins/freq_view.h"

namespace {
using rtf_test::RtfTest;

TEST_F(RtfTest, AGraphThatCannotBeWrittenIsReportedByItsEntry) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("g.rtf"))}), 0) << log_;
  Object* view = nullptr;
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
  ASSERT_EQ(host_new_inst("rtf", "grseg_view", &view, &own_pool), 0) << log_;
  ASSERT_EQ(view->cls->layout->name, "RTF.GRSEG_VIEW");
  auto* g = data_of<GrsegViewData>(view, view->cls);
  g->view.adapter = adapter_;
  std::strcpy(g->libname, "NOLIB");
  std::strcpy(g->memname, "GSEG");
  std::strcpy(g->entry, "PIE");
  EXPECT_EQ(send(view, sel::format_row), 0) << log_;
  EXPECT_NE(log_.find("WARNING"), std::string::npos) << log_;
  EXPECT_NE(log_.find("NOLIB.GSEG.PIE"), std::string::npos) << log_;
  host_delete(view);
}

}  // namespace

namespace {
using rtf_test::RtfTest;
TEST_F(RtfTest, EveryBatchViewWritesARowPerLine) {
  Object* view = nullptr;
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
  ASSERT_EQ(host_new_inst("rtf", "batch_view", &view, &own_pool), 0) << log_;
  AttributeItem rows = item_of(attr::one_row_per_line, ty::i32);
  ASSERT_EQ(wobmth(view, nullptr, sel::get_attrs, 1, &rows), 0);
  EXPECT_EQ(item_int(rows), 1);
  host_delete(view);
}
}  // namespace

namespace {
using rtf_test::RtfTest;
// A tree is counted among the document's tables before it is written.
TEST_F(RtfTest, ATreeCountsATableOfTheDocument) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("t.rtf"))}), 0) << log_;
  AttributeItem document = item_obj_out(attr::document_object);
  ASSERT_EQ(::send(adapter_, sel::get_attrs, document), 0) << log_;
  ASSERT_NE(document.v.obj, nullptr);
  const auto counter = [&] {
    AttributeItem c = item_of(attr::table_counter, ty::i32);
    EXPECT_EQ(::send(document.v.obj, sel::get_attrs, c), 0) << log_;
    return item_int(c);
  };
  Object* view = nullptr;
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
  ASSERT_EQ(host_new_inst("rtf", "tree_view", &view, &own_pool), 0) << log_;
  data_of<TreeViewData>(view, view->cls)->view.adapter = adapter_;
  const int32_t before = counter();
  EXPECT_EQ(send(view, sel::pre_table), 0) << log_;
  EXPECT_EQ(send(view, sel::pre_table), 0) << log_;
  EXPECT_EQ(counter() - before, 2);
  data_of<TreeViewData>(view, view->cls)->view.adapter = nullptr;  // no document: a status, not a crash
  EXPECT_TRUE(failed(send(view, sel::pre_table)));
  host_delete(view);
}
}  // namespace

namespace {
using rtf_test::count_of;
using rtf_test::RtfTest;

struct Crosstab {
  CrosstabText age_values[3] = {{2, "20"}, {2, "30"}, {3, "40 "}};
  CrosstabText region_values[2] = {{5, "North"}, {7, "South  "}};
  CrosstabVariable variables[3] = {
      {{3, "Sex"}, {6, "Gender"}, nullptr, 0},
      {{3, "Age"}, {}, age_values, 3},
      {{6, "Region"}, {}, region_values, 2},
  };
  int32_t controls[1] = {2};
  int32_t control_values[1] = {1};
  CrosstabRecord record() {
    CrosstabRecord r;
    r.title = 1;
    r.variables = variables;
    r.variable_count = 3;
    r.column_values = 3;
    r.column_span = 3;
    r.in_order = 1;
    return r;
  }
};

// A frequency table's header rows: its title (a second row with the
// controlling variables in a three-way table), the two variables' headings
// and the column values; an empty two-way table says it has no observations.
TEST_F(RtfTest, AFrequencyViewWritesTheHeaderRowsOfItsTable) {
  Crosstab x;
  CrosstabRecord two_way = x.record();
  CrosstabRecord three_way = x.record();
  three_way.dimensions = 3;
  three_way.table_number = 12;
  three_way.control_count = 1;
  three_way.controls = x.controls;
  three_way.control_values = x.control_values;
  const struct {
    const char* name;
    const CrosstabRecord* record;
    double total;
    std::vector<std::string> present, absent;
  } cases[] = {
      {"empty.rtf", &two_way, 0, {"Table of Sex by Age", "Frequency = 0"}, {"Controlling", "Total"}},
      {"three.rtf", &three_way, 25,
       {"Table 12 of Sex by Age", "Controlling for", "\\~Region=South", "{Sex(Gender)", "{Age\\cell}", "{Total\\cell}",
        "{Counts\\cell}", "{20\\cell}", "{40\\cell}", "\\clvmgf"},
       {"Frequency = 0"}},
  };
  for (const auto& c : cases) {
    const std::string rtf = written(c.name, [&] {
      AttributeItem document = item_obj_out(attr::document_object);
      ASSERT_EQ(::send(adapter_, sel::get_attrs, document), 0) << log_;
      Object* view = nullptr;
      const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
      ASSERT_EQ(host_new_inst("rtf", "freq_view", &view, &own_pool), 0) << log_;
      ASSERT_EQ(view->cls->layout->name, "RTF.FREQ_VIEW");
      EXPECT_EQ(freq_view_crosstab(view, {document.v.obj, nullptr, c.total, "Counts"}, c.record), 0) << log_;
      EXPECT_EQ(::send(document.v.obj, sel::table_end), 0) << log_;
      // Without a record the view has nothing to write: a status.
      EXPECT_TRUE(failed(send(view, sel::pre_table, {item_text(0, "Counts")})));
      host_delete(view);
    });
    for (const std::string& p : c.present) EXPECT_EQ(count_of(rtf, p), 1) << c.name << ": " << p << "\n" << rtf;
    for (const std::string& a : c.absent) EXPECT_EQ(count_of(rtf, a), 0) << c.name << ": " << a << "\n" << rtf;
  }
}
}  // namespace
