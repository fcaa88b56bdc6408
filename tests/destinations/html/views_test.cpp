// The HTML tree, by-group, batch, null and report-element views: each is
// found in package HTML over its generic parent, and the tree view counts its
// table among the body's tables before writing it.
#include "destinations/oda/include/view.h"
#include "html_fixture.h"

namespace {
using namespace html_test;

using Views = HtmlTest;

TEST_F(Views, EachViewDerivesFromItsGenericParent) {
  for (const char* name : {"tree_view", "by_view", "batch_view", "null_view", "bielem_view"}) {
    SCOPED_TRACE(name);
    ClassRecord* cls = nullptr;
    ASSERT_EQ(host_find_class("html", name, &cls), 0) << log_;
    ASSERT_NE(cls, nullptr);
    ASSERT_NE(cls->parent, nullptr);
    std::string want = std::string("GENDOC.") + name;
    for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(cls->parent->layout->name, want);
  }
}

TEST_F(Views, TheTreeViewCountsItsTableInTheBody) {
  ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style())}), 0) << log_;
  ASSERT_NE(body(), nullptr);
  const int32_t before = genio_doc(body())->table_counter;
  Object* view = nullptr;
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view drops it
  ASSERT_EQ(host_new_inst("html", "tree_view", &view, &own_pool), 0) << log_;
  ASSERT_NE(view, nullptr);
  data_of<ViewData>(view, view->cls)->adapter = adapter_;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(send(view, sel::pre_table, {}), 0);
  EXPECT_EQ(genio_doc(body())->table_counter, before + 3);
  data_of<ViewData>(view, view->cls)->adapter = nullptr;
  EXPECT_EQ(send(view, sel::pre_table, {}), st::bad_item);
  host_delete(view);
}

}  // namespace
