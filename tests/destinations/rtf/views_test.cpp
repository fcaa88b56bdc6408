// The RTF views: a graph segment that cannot be written is reported with its
// entry, and the file goes on; a tree counts a table of the document.
#include <gtest/gtest.h>

#include <cstring>

#include "destinations/oda/include/grseg_view.h"
#include "destinations/oda/include/tree_view.h"
#include "host/pools.h"
#include "rtf_fixture.h"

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
