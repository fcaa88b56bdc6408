// What a report table's staging reads back on the real destination: while
// the staging output is open, the destination answers its document and the
// output's own entry (with the copy numbers the document chose); after the
// output ends, the document restores the stored output at that entry, and the
// table helper reads that output's rows — not those of an earlier copy of
// the same name — from the item the restored output names.
#include <array>

#include "views_fixture.h"

namespace document_test {
namespace {

struct StagedData {
  YolData base;
  int64_t store;  // the item its rows lie under (2414)
};

Status staged_restore(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  int32_t empty = 0;
  if (n < 1 || !items[0].v.ptr) return st::bad_item;
  return static_cast<TaggedCursor*>(items[0].v.ptr)->read_i32(&empty);
}
Status staged_store(Object* self, ClassRecord* ctx, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  StagedData* d = data_of<StagedData>(self, ctx);
  if (selector == sel::set_attrs) d->store = static_cast<int64_t>(stream_of(items[0]));
  else items[0] = item_stream(items[0].id, static_cast<IsHandle>(d->store));
  return 0;
}

class ReportStaging : public DocumentViews {
 protected:
  void SetUp() override {
    DocumentViews::SetUp();
    testing_support::add_test_class({"TDOC", "STAGED", "TDOC.OUTPUT", static_cast<int32_t>(sizeof(StagedData)),
                                     {{sel::restore_yourself, staged_restore, 1}, {attr::item_store, staged_store, 3}},
                                     {{attr::item_store, -1, attraccess::read_write, ty::pointer, 0, 0, 0}}});
  }
  // A staging output of the rows: the destination's place is read while it is open.
  void stage(OutputPathNode* procedure, const Rows& rows, Object** document, std::string* entry) {
    Object* output = nullptr;
    const AttributeItem in_pool = item_ptr(attr::pool, pool_);
    ASSERT_EQ(host_new_inst("tdoc", "staged", &output, &in_pool), 0);
    objects_.push_back(output);
    OutputInterface out{};
    out.output = output;
    out.data = table();
    out.string_manager = strings_;
    out.scope_count = -1;
    out.path_node = output_level(procedure, "QuvReportTable");
    out.view_name = yolstxt(strings_, "TABLE_VIEW", 10);
    ASSERT_EQ(send(adapter_, sel::add_output, item_ptr(0, &out)), 0) << log_;
    ASSERT_EQ(put(out.data, rows), 0) << log_;
    AttributeItem place[] = {item_obj_out(attr::document_manager), item_of(attr::document_directory, ty::text)};
    ASSERT_EQ(send(adapter_, sel::get_attrs, std::span<AttributeItem>(place)), 0) << log_;
    *document = place[0].v.obj;
    entry->assign(place[1].text_view());
    ASSERT_EQ(end(out), 0) << log_;
  }
};

TEST_F(ReportStaging, TheOpenOutputsEntryIsRestoredAndItsRowsReadBack) {
  OutputPathNode* procedure = level(nullptr, "QuvReport");
  Object* document = nullptr;
  std::string first, second;
  stage(procedure, {{1, "old"}}, &document, &first);
  stage(procedure, {{7, "ab"}, {-1, "xyz"}}, &document, &second);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(first, "\\QuvReport#1\\QuvReportTable#1");
  EXPECT_EQ(second, "\\QuvReport#1\\QuvReportTable#2");

  AttributeItem restore[] = {item_of(0, ty::v64), item_obj_out(0), item_text(attr::stored_table_path, second),
                             item_ptr(attr::template_pool, pool_), item_obj(attr::string_manager, strings_)};
  ASSERT_EQ(send(document, sel::locate_document, std::span<AttributeItem>(restore)), 0) << log_;
  Object* restored = restore[1].v.obj;
  ASSERT_NE(restored, nullptr);
  AttributeItem store = item_of(attr::item_store, ty::pointer);
  ASSERT_EQ(send(restored, sel::get_attrs, store), 0);
  Object* reader = table();
  Object* helper = nullptr;
  ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper, nullptr), 0);
  ASSERT_EQ(send(helper, sel::attach, item_obj(0, reader), item_obj(0, strings_), item_stream(0, stream_of(store))), 0)
      << log_;
  AttributeItem rows = item_of(attr::stored_rows, ty::dbl);
  ASSERT_EQ(send(helper, sel::get_attrs, rows), 0);
  EXPECT_EQ(rows.v.d, 2.0);
  Rows got;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(send(helper, sel::next), 0) << log_;
    std::string t(t_, sizeof t_);
    t.erase(t.find_last_not_of(' ') + 1);
    got.emplace_back(n_, t);
  }
  EXPECT_EQ(got, (Rows{{7, "ab"}, {-1, "xyz"}}));
  // Released as the render releases them: the helper, the restored output, the path.
  EXPECT_EQ(host_delete(helper), 0);
  EXPECT_EQ(host_delete(restored, 1, std::array{item_ptr(attr::keep_pool, pool_)}.data()), 0);
  EXPECT_EQ(send(document, sel::release_path, restore[0]), 0) << log_;
  host_delete(reader);
}

}  // namespace
}  // namespace document_test
