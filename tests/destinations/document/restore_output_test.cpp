// Stored outputs and notes rebuilt for a caller: the object comes back with
// its state, the wrong kind of entry is refused with nothing left open.
#include "yol/include/yol_services.h"
#include "tree_fixture.h"

namespace document_test {
namespace {

using DocstoreRestoreObjects = TreeTest;

// The value must survive a round trip through the store, and the path handed back must be closed
// by the caller before the document is changed again.
TEST_F(DocstoreRestoreObjects, AStoredOutputComesBackWithItsState) {
  ASSERT_EQ(output("\\A"), 0) << log_;
  // Entry B is made first, then make_output stores the object in it.
  ASSERT_EQ(make("\\B", 2, 1, {}), 0);
  Object* kept = stored(42);
  AttributeItem store[] = {item_text(attr::positional, "\\B"), item_obj(attr::positional, kept)};
  ASSERT_EQ(send(d_, sel::make_output, std::span<AttributeItem>(store)), 0) << log_;

  // Item 0 is both input and output: it goes in as the path text and comes back as a pointer to
  // the open path node, so the text is gone after the call.
  AttributeItem items[] = {item_text(attr::positional, "\\B"), item_obj_out(attr::positional),
                           item_obj_out(attr::document)};
  ASSERT_EQ(send(d_, sel::restore_output, std::span<AttributeItem>(items)), 0) << log_;
  ASSERT_NE(items[1].v.obj, nullptr);
  made_.push_back(items[1].v.obj);
  // A different object from the one stored, so the 42 checked next was read back from the document
  // and not from the instance still in memory.
  EXPECT_NE(items[1].v.obj, kept);
  EXPECT_EQ(*value_of(items[1].v.obj), 42);
  EXPECT_EQ(items[2].v.obj, d_);
  // The entry's path stays open for the caller, who closes it.
  ASSERT_EQ(items[0].type, ty::v64);
  auto* path = static_cast<OutputPathNode*>(items[0].v.ptr);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(std::string(output_path_name(path), size_t(path->name_length)), "B");
  // A nonzero directory handle at the root shows that the path is still open.
  EXPECT_NE(path->root->container_dir, 0u);
  EXPECT_EQ(send(d_, sel::close_dir, items[0]), 0);

  // The path text of 2423 stands in for item 0.
  AttributeItem by_text[] = {item_text(attr::positional, "\\Nowhere"), item_obj_out(attr::positional),
                             item_text(attr::stored_table_path, "\\A")};
  // No entry Nowhere was made, so success means the path A was used instead.
  ASSERT_EQ(send(d_, sel::restore_output, std::span<AttributeItem>(by_text)), 0) << log_;
  made_.push_back(by_text[1].v.obj);
  // Closed here too, since the directory made next needs the document free of open paths.
  EXPECT_EQ(send(d_, sel::close_dir, by_text[0]), 0);
  // Nothing stays open: the document can still be changed.
  EXPECT_EQ(dir("\\After"), 0) << log_;
}

TEST_F(DocstoreRestoreObjects, TheWrongKindOfEntryIsRefusedWithNothingOpen) {
  ASSERT_EQ(dir("\\D"), 0);
  // D is a directory, N a note inside it and O an output, so each selector below meets a directory
  // and an entry of the other kind.
  ASSERT_EQ(make("\\D\\N", 2, 2, {}), 0);
  ASSERT_EQ(note("\\D\\N"), 0) << log_;
  ASSERT_EQ(output("\\O"), 0) << log_;
  const struct {
    int32_t selector;
    const char* path;
    Status status;
  } cases[] = {
      {sel::restore_output, "\\D\\N", st::make(0x801221BBu)},
      {sel::restore_output, "\\D", st::make(0x801221BBu)},
      {sel::restore_note, "\\O", st::make(0x801221BAu)},
      {sel::restore_note, "\\D", st::make(0x801221BAu)},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the path found in the log comes from this refusal and not from an
    // earlier one.
    log_.clear();
    AttributeItem items[] = {item_text(attr::positional, c.path), item_obj_out(attr::positional)};
    EXPECT_EQ(send(d_, c.selector, std::span<AttributeItem>(items)), c.status) << c.path;
    EXPECT_EQ(items[1].v.obj, nullptr) << c.path;
    // The + 1 skips the leading backslash: \D\N is looked for as D\N.
    EXPECT_NE(log_.find(c.path + 1), std::string::npos) << c.path << ": " << log_;
  }
  // Nothing was left open: the document can still be changed and released.
  EXPECT_EQ(dir("\\After"), 0) << log_;
}

TEST_F(DocstoreRestoreObjects, AStoredNoteComesBackWithItsLabel) {
  Object* kept = stored(7);
  AttributeItem items[] = {item_text(attr::positional, "\\N"), item_obj(attr::positional, strings_),
                           item_obj(attr::positional, kept), item_i32(attr::note_kind, 3),
                           item_text(attr::label, "A remark")};
  ASSERT_EQ(send(d_, sel::make_note, std::span<AttributeItem>(items)), 0) << log_;
  AttributeItem out[] = {item_text(attr::positional, "\\N"), item_obj_out(attr::positional),
                         item_obj(attr::string_manager, strings_)};
  ASSERT_EQ(send(d_, sel::restore_note, std::span<AttributeItem>(out)), 0) << log_;
  ASSERT_NE(out[1].v.obj, nullptr);
  made_.push_back(out[1].v.obj);
  EXPECT_EQ(*value_of(out[1].v.obj), 7);
  // The class record is needed to locate the StoredData part of the restored instance, where the
  // label is held.
  ClassRecord* cls = nullptr;
  ASSERT_EQ(host_find_class("test", "stored", &cls), 0);
  EXPECT_STREQ(data_of<StoredData>(out[1].v.obj, cls)->label, "A remark");
}

}  // namespace
}  // namespace document_test
