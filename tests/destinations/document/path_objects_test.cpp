// The manager's path objects (add, remove, parse, free, dup), the same
// selectors through a document, and the manager's life: it goes only when no
// cached document and no path object uses it.
#include "destinations/document/manager/manager_internal.h"
#include "document_fixture.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

class DocstorePaths : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_EQ(yolv::docgdm(&manager_), 0);
  }
  OutputPathNode* parse(Object* to, const std::string& text, int32_t flags = 0, Status* status = nullptr) {
    AttributeItem items[] = {item_ptr(attr::positional, nullptr), item_text(attr::positional, text),
                             item_i32(attr::flags, flags)};
    Status s = send(to, sel::parse_path, std::span<AttributeItem>(items));
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << text;
    return static_cast<OutputPathNode*>(items[0].v.ptr);
  }
  Status free_path(Object* to, OutputPathNode* p) { return send(to, sel::free_path, item_ptr(attr::positional, p)); }
  static std::string name(const OutputPathNode* n) { return std::string(output_path_name(n), size_t(n->name_length)); }
  ManagerData* manager_data_of(Object* m) {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("yol", "doc_manager", &cls), 0);
    return manager_data(m, cls);
  }
  Object* manager_ = nullptr;
};

TEST_F(DocstorePaths, ParseAddRemoveDupAndFree) {
  OutputPathNode* root = parse(manager_, "\\");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->name_length, 0);
  EXPECT_EQ(root->depth, 1);
  EXPECT_EQ(root->child, nullptr);

  OutputPathNode* two = parse(manager_, "a\\b#3");
  ASSERT_NE(two, nullptr);
  EXPECT_EQ(name(two), "b");
  EXPECT_EQ(two->sequence, 3);
  EXPECT_EQ(two->depth, 2);
  EXPECT_EQ(name(two->parent), "a");

  // parse_path onto a given path appends its levels.
  AttributeItem onto[] = {item_ptr(attr::positional, root), item_text(attr::positional, "x\\y")};
  ASSERT_EQ(send(manager_, sel::parse_path, std::span<AttributeItem>(onto)), 0);
  auto* longer = static_cast<OutputPathNode*>(onto[0].v.ptr);
  EXPECT_EQ(name(longer), "y");
  EXPECT_EQ(longer->depth, 3);
  EXPECT_EQ(longer->root, root);

  // dup_path with 105 = 2: every node of the copy carries flag 2.
  AttributeItem dup[] = {item_ptr(attr::positional, nullptr), item_ptr(attr::positional, two),
                         item_i32(attr::flags, 2)};
  ASSERT_EQ(send(manager_, sel::dup_path, std::span<AttributeItem>(dup)), 0);
  auto* copy = static_cast<OutputPathNode*>(dup[0].v.ptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, two);
  for (OutputPathNode* n = copy->root; n; n = n->child) EXPECT_EQ(n->flags, 2u);
  EXPECT_EQ(copy->sequence, 3);

  // remove_path on a one-node path leaves it empty; once more is an error.
  OutputPathNode* one = parse(manager_, "z");
  AttributeItem rm[] = {item_ptr(attr::positional, one)};
  EXPECT_EQ(send(manager_, sel::remove_path, std::span<AttributeItem>(rm)), 0);
  EXPECT_EQ(rm[0].v.ptr, nullptr);
  EXPECT_EQ(send(manager_, sel::remove_path, std::span<AttributeItem>(rm)), st::make(0x8012200Eu));

  // After free_path an add whose name fits reuses the first freed node.
  ASSERT_EQ(free_path(manager_, copy), 0);
  AttributeItem add[] = {item_ptr(attr::positional, nullptr), item_text(attr::name, "c")};
  ASSERT_EQ(send(manager_, sel::add_path, std::span<AttributeItem>(add)), 0);
  EXPECT_EQ(add[0].v.ptr, copy->root);

  // Bad texts: a level with nothing before "#", a level over 32 characters.
  Status s = 0;
  OutputPathNode* partial = parse(manager_, "a\\#2", 0, &s);
  EXPECT_EQ(s, st::make(0x80122163u));
  ASSERT_NE(partial, nullptr);  // the path as far as it was built is the caller's
  EXPECT_EQ(free_path(manager_, partial), 0);
  parse(manager_, std::string(33, 'q'), 0, &s);
  EXPECT_EQ(s, st::make(0x80122006u));

  for (OutputPathNode* p : {longer, two, static_cast<OutputPathNode*>(add[0].v.ptr)}) EXPECT_EQ(free_path(manager_, p), 0);
}

// A path made through a document is the manager's: either frees it.
TEST_F(DocstorePaths, APathMadeByTheDocumentIsFreedThroughTheManager) {
  Object* d = document({item_text(attr::name, "Work.Paths"), item_i32(attr::access, 2)});
  OutputPathNode* p = parse(d, "\\a\\b");
  ASSERT_NE(p, nullptr);
  const int32_t out = manager_data_of(manager_)->paths_out;
  EXPECT_EQ(free_path(manager_, p), 0);
  EXPECT_EQ(manager_data_of(manager_)->paths_out, out - 1);
  OutputPathNode* q = parse(manager_, "\\c");
  EXPECT_EQ(free_path(d, q), 0);
  EXPECT_EQ(release(d), 0);
}

// The manager goes with its last user: not while a path object is held.
TEST_F(DocstorePaths, TheManagerStaysWhileAPathIsHeld) {
  Object* d = document({item_text(attr::name, "Work.Held"), item_i32(attr::access, 2)});
  Object* m = nullptr;
  ASSERT_EQ(yolv::docgdm(&m), 0);
  OutputPathNode* p = parse(m, "\\kept");
  EXPECT_EQ(release(d), 0);  // the last cached document goes
  Object* still = nullptr;
  ASSERT_EQ(yolv::docgdm(&still), 0);
  EXPECT_EQ(still, m);  // the path holds it
  EXPECT_EQ(name(p), "kept");
  EXPECT_EQ(free_path(m, p), 0);  // its last use: the manager goes
  Object* fresh = nullptr;
  ASSERT_EQ(yolv::docgdm(&fresh), 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(manager_data_of(fresh)->paths_out, 0);
  manager_ = fresh;
}

}  // namespace
}  // namespace document_test
