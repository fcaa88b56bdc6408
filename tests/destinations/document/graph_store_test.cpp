// The document in the forms the graph road and the report table use it: a
// path extended by name, an output entry made and left open for a writer
// below it (2417 = 0), the output stored on the open path, the path closed
// and shortened; then the stored output restored by its path text with the
// path left open for its reader and closed by the reader. Paths come as the
// 64-bit value items those callers hand them in.
#include "host/core/pools.h"
#include "tree_fixture.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

using DocstoreGraphStore = TreeTest;

AttributeItem record(void* path) {
  AttributeItem it = item_of(attr::positional, ty::v64);
  it.v.ptr = path;
  return it;
}

TEST_F(DocstoreGraphStore, ATableIsStoredOnAnOpenEntryAndReadBack) {
  AttributeItem parse[] = {record(nullptr), item_text(attr::positional, "Road")};
  ASSERT_EQ(send(d_, sel::find_document_path, std::span<AttributeItem>(parse)), 0) << log_;
  auto* path = static_cast<OutputPathNode*>(parse[0].v.ptr);
  ASSERT_NE(path, nullptr);
  AttributeItem label = item_of(attr::label, ty::handle);
  label.v.ptr = yolv::yolstxt(strings_, "Scatter", 7);
  AttributeItem made[] = {record(path),          item_i32(attr::positional, 2),      item_i32(attr::positional, 4097),
                          item_obj(attr::positional, nullptr), item_flag(attr::close_made, 0), label};
  ASSERT_EQ(send(d_, sel::make_dir, std::span<AttributeItem>(made)), 0) << log_;
  // The entry stays open: a writer puts its table below it.
  ASSERT_NE(path->results_dir, 0u);
  IsHandle data = 0;
  ASSERT_EQ(xysopen(path->results_dir, &data, "_data_", 6, nullptr, is_kind::directory, is_access::write_new, nullptr),
            0);
  OutputInterface out{};
  out.output = stored(7);
  out.string_manager = strings_;
  ASSERT_EQ(send(d_, sel::make_output, record(path), item_ptr(attr::positional, &out)), 0) << log_;
  ASSERT_EQ(send(d_, sel::release_path, record(path)), 0);
  AttributeItem shortened = record(path);
  ASSERT_EQ(send(d_, sel::remove_path, shortened), 0);
  EXPECT_EQ(shortened.v.ptr, nullptr);

  // Everything was kept: the entry with its label and the table below it.
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(label_of(s, "Road"), "Scatter");
  const doc_entry_ext h = header(s, "Road");
  EXPECT_EQ(h.type_flags, 2);
  EXPECT_EQ(h.app_data, 4097);
  EXPECT_GT(h.keys[0], 0);
  StoreInfo info{};
  EXPECT_EQ(xysinfo(s, &info, "Road\\_data_", 11, 0, is_info::kind), 0);
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"Road#1"}));
  xysclos(s, 0);

  // The reader restores it by its path text and closes the path it gets.
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  AttributeItem restore[] = {record(nullptr), item_obj_out(attr::positional), item_text(attr::stored_table_path, "\\Road"),
                             item_ptr(attr::template_pool, pool), item_obj(attr::string_manager, strings_)};
  ASSERT_EQ(send(d_, sel::locate_document, std::span<AttributeItem>(restore)), 0) << log_;
  ASSERT_NE(restore[1].v.obj, nullptr);
  EXPECT_EQ(*value_of(restore[1].v.obj), 7);
  ASSERT_NE(restore[0].v.ptr, nullptr);
  auto* open = static_cast<OutputPathNode*>(restore[0].v.ptr);
  EXPECT_NE(open->results_dir, 0u);
  EXPECT_EQ(send(d_, sel::release_path, record(open)), 0);
  host_delete(restore[1].v.obj);
  xmpoold(pool);
}

// A writer's failure after the entry was made and left open: the release
// still closes everything, and a new entry can be made.
TEST_F(DocstoreGraphStore, AnOpenEntryIsReleasedAfterAFailedStore) {
  AttributeItem parse[] = {record(nullptr), item_text(attr::positional, "Road")};
  ASSERT_EQ(send(d_, sel::find_document_path, std::span<AttributeItem>(parse)), 0) << log_;
  auto* path = static_cast<OutputPathNode*>(parse[0].v.ptr);
  AttributeItem made[] = {record(path), item_i32(attr::positional, 2), item_i32(attr::positional, 4097),
                          item_obj(attr::positional, nullptr), item_flag(attr::close_made, 0)};
  ASSERT_EQ(send(d_, sel::make_dir, std::span<AttributeItem>(made)), 0) << log_;
  // make_output without an output is refused, and what the open entry held
  // goes with it: its release answers the store's failure for the handles of
  // the undone work, and closes them.
  EXPECT_EQ(send(d_, sel::make_output, record(path), item_ptr(attr::positional, nullptr)), st::bad_item);
  EXPECT_TRUE(failed(send(d_, sel::release_path, record(path))));
  AttributeItem shortened = record(path);
  EXPECT_EQ(send(d_, sel::remove_path, shortened), 0);
  EXPECT_EQ(dir("\\After"), 0) << log_;
  IsHandle store = open_store("WORK.TREE");
  EXPECT_EQ(order(store, "", false), (std::vector<std::string>{"After#1"}));
  xysclos(store, 0);
}

}  // namespace
}  // namespace document_test
