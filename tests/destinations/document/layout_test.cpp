// A new document's frame, byte for byte: "_storetype_" with the root header
// and one record "i" 1, then "_sys_" and its six pools with the short header.
#include <cstdlib>
#include <cstring>

#include "destinations/document/document/store_layout.h"
#include "document_fixture.h"
#include "host/stores/library_names.h"

namespace document_test {
namespace {

using DocstoreLayout = DocumentTest;

// Numbers are stored most significant byte first, so bytes 2 and 3 holding 01 04 read as 0x104.
// Each byte not set here must be zero, because the tests compare all 120 bytes.
std::vector<uint8_t> root_golden() {
  std::vector<uint8_t> g(120, 0);
  g[2] = 0x01, g[3] = 0x04;  // app_data 0x104
  g[15] = 2;                 // version
  g[31] = 1;                 // serial: the last given out
  g[47] = 4;                 // version2
  return g;
}

// The field at bytes 16 to 19 holds 0x100, hence the 01 at index 18; the longer root header leaves
// the same bytes zero for an ordinary document.
std::vector<uint8_t> short_golden() {
  std::vector<uint8_t> g(40, 0);
  g[15] = 2;                 // version
  g[16 + 2] = 0x01;          // entry_type 0x100
  return g;
}

TEST_F(DocstoreLayout, ANewDocumentHoldsExactlyTheStoreTypeAndTheSevenSystemDirectories) {
  Object* d = document({item_text(attr::name, "Work.Doc1"), item_i32(attr::access, 2)});
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(name_of(d), "Work.Doc1");
  IsHandle s = open_store("WORK.DOC1");
  // Entries come back as name#copy, and comparing whole vectors fails on an extra entry or a
  // changed order as well as on a missing one.
  EXPECT_EQ(listing(s, ""), (std::vector<std::string>{"_storetype_#1", "_sys_#1"}));
  EXPECT_EQ(listing(s, "_sys_"), (std::vector<std::string>{"_systitles_#1", "_titles_#1", "_data_#1", "_bygroups_#1",
                                                           "_pages_#1", "_objs_#1"}));
  EXPECT_EQ(info_of(s, "_storetype_"), root_golden());
  for (const char* dir : {"_sys_", "_sys_\\_systitles_", "_sys_\\_titles_", "_sys_\\_data_", "_sys_\\_bygroups_",
                          "_sys_\\_pages_", "_sys_\\_objs_"})
    EXPECT_EQ(info_of(s, dir), short_golden()) << dir;
  EXPECT_EQ(info_of(s, ""), std::vector<uint8_t>(std::begin(kNewStoreData), std::end(kNewStoreData)));
  IsHandle m = 0;
  // The name is passed with its length, so 11 must change together with the text.
  ASSERT_EQ(xysopen(s, &m, "_storetype_", 11, nullptr, is_kind::member, is_access::read, nullptr), 0);
  // Starts at 0 so that a read which stores nothing cannot pass the check for 1.
  int32_t one = 0;
  EXPECT_EQ(xysread(m, "i", &one), 0);
  EXPECT_EQ(one, 1);
  // Reaching the end on the second read shows that the member has a single record.
  EXPECT_EQ(xysread(m, "i", &one), is_st::end);
  EXPECT_EQ(xysclos(s, 0), 0);
  // The store's own reader finds the file whole.
  const std::string file =
      libname::member_file(host_library_path("WORK"), "DOC1", libname::type_extension("ITEMSTOR"));
  // Where the shell finds no sqlite3 this check is skipped and the test can still pass.
  if (std::system("command -v sqlite3 >/dev/null 2>&1") == 0) {
    const std::string check = "test \"$(sqlite3 '" + file + "' 'PRAGMA integrity_check')\" = ok";
    EXPECT_EQ(std::system(check.c_str()), 0) << file;
  }
  EXPECT_EQ(release(d), 0);
}

TEST_F(DocstoreLayout, TheCreationNoticeCarriesTheRootHeader) {
  Object* d = document({item_text(attr::name, "Work.Doc2"), item_i32(attr::access, 2)});
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].kind, docnotice::created);
  EXPECT_EQ(notices()[0].document, "Work.Doc2");
  EXPECT_EQ(notices()[0].path, "\\");
  EXPECT_EQ(notices()[0].header, root_golden());
  EXPECT_EQ(release(d), 0);
  // Emptied so that the check below sees only what the second opening sends.
  notices().clear();
  // 2937: no notices.
  d = document({item_text(attr::name, "Work.Doc2"), item_i32(attr::access, 2), item_flag(attr::no_notices, 1)});
  EXPECT_TRUE(notices().empty());
  EXPECT_EQ(release(d), 0);
}

TEST_F(DocstoreLayout, ATemporaryDocumentMarksItsRootAsASystemItem) {
  Object* d = document({item_text(attr::name, "Work.Tmp1"), item_i32(attr::access, 2),
                        item_flag(attr::temporary_document, 1)});
  AttributeItem flag = item_of(attr::temporary_document, ty::flag);
  EXPECT_EQ(send(d, sel::get_attrs, flag), 0);
  EXPECT_EQ(flag.p.flag, 1);
  IsHandle s = open_store("WORK.TMP1");
  std::vector<uint8_t> golden = root_golden();
  // Only this byte differs from an ordinary document's root header.
  golden[18] = 0x01;  // entry_type 0x100
  EXPECT_EQ(info_of(s, "_storetype_"), golden);
  EXPECT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(release(d), 0);
}

}  // namespace
}  // namespace document_test
