// YOL.DOCUMENT's new: naming, sharing by name through the manager, and making
// names unique.
#include "document_fixture.h"

#include <cctype>

namespace document_test {
namespace {

using DocumentNew = DocumentTest;

TEST_F(DocumentNew, WithoutItemsItIsTheDefaultLibrarysNewDocument) {
  Object* d = document({});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(name_of(d), "Work.Newdocument");
  EXPECT_FALSE(store_exists("WORK.NEWDOCUMENT"));  // no mode: nothing opened
  EXPECT_EQ(release(d), 0);
}

// While some object's tracing is on, `new` of a document and of its manager
// (class methods, whose `self` is the class's own object) reads no instance
// trace switch from that object: it has none, and was read past its end.
TEST_F(DocumentNew, ADocumentIsMadeWhileTracingIsOn) {
  uint32_t word = 0;
  write_trace_word(&word, 1);
  Object* d = document({item_text(attr::name, "Work.Traced")});
  write_trace_word(&word, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(release(d), 0);
}

TEST_F(DocumentNew, NamesAreSpelledWithAFirstCapital) {
  struct Case {
    std::vector<AttributeItem> items;
    const char* name;
  };
  const Case cases[] = {
      {{item_text(attr::name, "WORK.MYDOC")}, "Work.Mydoc"},
      {{item_text(attr::name, "mydoc")}, "Work.Mydoc"},
      {{item_text(attr::library, "work"), item_text(attr::member, "ab_C")}, "Work.Ab_c"},
      {{item_text(attr::member, "x1")}, "Work.X1"},
      {{item_text(attr::library, "work")}, "Work.Newdocument"},
  };
  for (const Case& c : cases) {
    Object* d = document(c.items);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(name_of(d), c.name);
    EXPECT_EQ(release(d), 0);
  }
}

TEST_F(DocumentNew, BadNamesAreArgumentErrorsNamingTheItem) {
  struct Case {
    std::vector<AttributeItem> items;
    Status status;
    const char* in_log;
  };
  const std::string long_member(33, 'a');
  const Case cases[] = {
      {{item_text(attr::name, "Work.A"), item_text(attr::library, "WORK")}, st::make(0x80008021u), "library"},
      {{item_text(attr::name, "Work.A"), item_text(attr::member, "B")}, st::make(0x80008021u), "member"},
      {{item_text(attr::name, "Nolib.A")}, st::make(0x80122004u), "Nolib"},
      {{item_text(attr::name, "Work.1a")}, st::make(0x80122004u), "1a"},
      {{item_text(attr::name, "Work.a\\b")}, st::make(0x80122004u), "a\\b"},
      {{item_text(attr::library, "Work"), item_text(attr::member, long_member)}, st::make(0x80122004u), "member"},
      {{item_text(attr::library, "bad lib"), item_text(attr::member, "x")}, st::make(0x80122004u), "library"},
  };
  for (const Case& c : cases) {
    log_.clear();
    Status s = 0;
    Object* d = document(c.items, &s);
    EXPECT_EQ(s, c.status) << c.in_log;
    EXPECT_EQ(d, nullptr);
    EXPECT_NE(log_.find(c.in_log), std::string::npos) << log_;
  }
}

TEST_F(DocumentNew, TheSameNameTwiceIsOneObjectWithTwoUsers) {
  Object* a = document({item_text(attr::name, "Work.Shared"), item_i32(attr::access, 2)});
  Object* b = document({item_text(attr::name, "work.shared")});
  EXPECT_EQ(a, b);
  EXPECT_EQ(release(b), 0);
  EXPECT_EQ(name_of(a), "Work.Shared");  // still held by the first
  EXPECT_EQ(release(a), 0);
  // Released: the next new makes another object, over the same store.
  Object* c = document({item_text(attr::name, "Work.Shared"), item_i32(attr::access, 8)});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(release(c), 0);
}

TEST_F(DocumentNew, ReopenWhenFoundOpensTheCachedDocumentAgain) {
  Object* a = document({item_text(attr::name, "Work.Again"), item_i32(attr::access, 2)});
  notices().clear();
  Object* b = document({item_text(attr::name, "Work.Again"), item_i32(attr::access, 2), item_flag(attr::reopen, 1)});
  EXPECT_EQ(a, b);
  ASSERT_EQ(notices().size(), 2u);  // replaced: deleted, then created
  EXPECT_EQ(release(b), 0);
  EXPECT_EQ(release(a), 0);
}

// A temporary document (2640) without a member name takes the name its store
// makes for itself; 427 asks for the default member name instead.
TEST_F(DocumentNew, ATemporaryDocumentWithoutAMemberIsNamedByItsStore) {
  Object* a = document({item_flag(attr::temporary_document, 1), item_i32(attr::access, 2)});
  Object* b = document({item_flag(attr::temporary_document, 1), item_i32(attr::access, 10)});
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  const std::string first = name_of(a), second = name_of(b);
  EXPECT_EQ(first.rfind("Work._t", 0), 0u) << first;
  EXPECT_NE(first, second);
  std::string upper = first;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(store_exists(upper));
  // Shared by that name from now on.
  Object* again = document({item_text(attr::name, first)});
  EXPECT_EQ(again, a);
  EXPECT_EQ(release(again), 0);
  Object* named = document({item_flag(attr::temporary_document, 1), item_flag(attr::default_member, 1)});
  EXPECT_EQ(name_of(named), "Work.Newdocument");
  Status s = 0;
  EXPECT_EQ(document({item_flag(attr::temporary_document, 1), item_i32(attr::access, 8)}, &s), nullptr);
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(document({item_flag(attr::temporary_document, 1), item_text(attr::library, "QUVUSER")}, &s), nullptr);
  EXPECT_EQ(s, st::make(0x80122004u));
  for (Object* d : {a, b, named}) EXPECT_EQ(release(d), 0);
}

// 664 makes the name unique: a name held by a cached document or by a store
// on disk (never opened in this session) is not taken again.
TEST_F(DocumentNew, MakingTheNameUniqueSkipsCachedDocumentsAndExistingStores) {
  Object* cached = document({item_text(attr::name, "Work.Doc8"), item_i32(attr::access, 2)});
  for (const char* stored : {"Work.Doc7", "Work.Doc", "Work.Doc1", "Work.Page"}) {
    Object* d = document({item_text(attr::name, stored), item_i32(attr::access, 2)});
    EXPECT_EQ(release(d), 0);
  }
  struct Case {
    const char* asked;
    const char* given;
  };
  const Case cases[] = {
      {"Doc7", "Work.Doc9"},    // 7 a store, 8 cached
      {"Doc", "Work.Doc2"},     // no number: from 1; "Doc" and "Doc1" are stores
      {"Free", "Work.Free"},    // not taken: as asked
      {"Page", "Work.Page1"},
      {"Doc10", "Work.Doc10"},
  };
  for (const Case& c : cases) {
    Object* d = document({item_text(attr::name, c.asked), item_flag(attr::uniqueness, 1), item_i32(attr::access, 2)});
    ASSERT_NE(d, nullptr) << c.asked;
    EXPECT_EQ(name_of(d), c.given) << c.asked;
    EXPECT_EQ(release(d), 0);
  }
  // The stores that were there still hold what they held: nothing was replaced.
  EXPECT_TRUE(store_exists("WORK.DOC7"));
  EXPECT_EQ(release(cached), 0);
}

}  // namespace
}  // namespace document_test
