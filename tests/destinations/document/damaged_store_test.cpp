// A damaged document answers its status with an error naming the document,
// and nothing is written to it; other documents go on.
#include <sqlite3.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "destinations/document/document/store_layout.h"
#include "document_fixture.h"
#include "host/core/narrowing.h"
#include "host/stores/library_names.h"
#include "host/stores/sqlite_db.h"
#include "hostcm/entry_keys.h"

namespace document_test {
namespace {

// Puts damaged files where documents would be, then opens them as documents and checks the status,
// the missing object and the logged name. The damage is made below the document layer: through the
// item store, by SQL on the store's database, or by writing a plain file. Where a test compares
// the file's bytes before and after the attempts, it shows that a refused open changed nothing.
class DamagedStore : public DocumentTest {
 protected:
  static std::string file_of(const std::string& member) {
    return libname::member_file(host_library_path("WORK"), member, libname::type_extension("ITEMSTOR"));
  }
  // The document's name as the document spells it: "Work.Notype".
  static std::string spelled(std::string member) {
    // Starts at 1 to keep the first capital: "NOTYPE" becomes "Work.Notype". The cast to unsigned
    // char is needed because tolower is undefined for negative values.
    for (size_t i = 1; i < member.size(); ++i)
      member[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(member[i])));
    return "Work." + member;
  }
  static std::string bytes_of(const std::string& file) {
    // Binary mode keeps the bytes exact for comparison; a file that cannot be opened reads as an
    // empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // A store made with the item store alone, standing where a document would.
  static void make_store(const std::string& name, const std::function<void(IsHandle)>& fill) {
    IsHandle s = open_store(name, is_access::write_new);
    // A failed ASSERT inside fill returns from fill alone, so the store is still closed below.
    fill(s);
    EXPECT_EQ(xysclos(s, 0), 0);
  }
  // The header travels as the info given when the member is opened, and value is the member's
  // record. Without with_record the member exists with its header but holds no record.
  static void store_type(IsHandle s, const std::vector<uint8_t>& header, int32_t value, bool with_record = true) {
    OpenRecord r{};
    r.info = header.data();
    r.info_length = size32(header.size());
    IsHandle m = 0;
    ASSERT_EQ(xysopen(s, &m, kStoreTypeMember, 11, nullptr, is_kind::member, is_access::write_new, &r), 0);
    if (with_record) {
      ASSERT_EQ(xyswrit(m, "i", value), 0);
    }
    ASSERT_EQ(xysclos(m, 0), 0);
  }
  static std::vector<uint8_t> root_header(int64_t version2, size_t size = 120) {
    doc_entry_ext h = new_root_header(false);
    h.version2 = version2;
    // The header is encoded into a full 120 bytes and only then cut, so size 119 loses just the
    // last byte and leaves the rest well formed.
    std::vector<uint8_t> bytes(120);
    encode_doc_entry_ext(h, bytes.data());
    bytes.resize(size);
    return bytes;
  }
};

TEST_F(DamagedStore, EachDamageAnswersItsStatusNamingTheDocumentAndNothingIsWritten) {
  struct Case {
    const char* member;
    std::function<void(IsHandle)> fill;
    Status status;
  };
  // Each case spoils one thing: TYPETWO has a good header but type 2, VERSION3 has type 1 but
  // version 3, and SHORT has both right but a header one byte short. A missing type member, a
  // wrong type, a missing record and a directory in the member's place share one status.
  const Case cases[] = {
      {"NOTYPE", [](IsHandle) {}, st::make(0x801220B0u)},
      {"TYPETWO", [](IsHandle s) { store_type(s, root_header(4), 2); }, st::make(0x801220B0u)},
      {"TYPEEMPTY", [](IsHandle s) { store_type(s, root_header(4), 0, false); }, st::make(0x801220B0u)},
      {"TYPEDIR",
       [](IsHandle s) {
         IsHandle d = 0;
         ASSERT_EQ(xysopen(s, &d, kStoreTypeMember, 11, nullptr, is_kind::directory, is_access::update, nullptr), 0);
         ASSERT_EQ(xysclos(d, 0), 0);
       },
       st::make(0x801220B0u)},
      {"VERSION3", [](IsHandle s) { store_type(s, root_header(3), 1); }, st::make(0x801221A8u)},
      {"SHORT", [](IsHandle s) { store_type(s, root_header(4, 119), 1); }, st::make(0x801221C2u)},
  };
  // Held open across all the damaged opens, so the checks at the end can show that it was not
  // disturbed.
  Object* good = document({item_text(attr::name, "Work.Good"), item_i32(attr::access, 2)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    make_store(std::string("WORK.") + c.member, c.fill);
    // Taken once the store is closed and compared after all four modes, so a write by any one of
    // them is caught.
    const std::string before = bytes_of(file_of(c.member));
    for (int32_t mode : {1, 8, 10, 0}) {
      log_.clear();
      Status s = 0;
      std::string name = std::string("Work.") + c.member;
      Object* d = document({item_text(attr::name, name), item_i32(attr::access, mode)}, &s);
      EXPECT_EQ(s, c.status) << mode;
      EXPECT_EQ(d, nullptr);
      // The log must use the document's spelling, "Work.Notype", although the name passed in was
      // "Work.NOTYPE".
      EXPECT_NE(log_.find(spelled(c.member)), std::string::npos) << log_;
    }
    EXPECT_EQ(bytes_of(file_of(c.member)), before);
  }
  EXPECT_EQ(name_of(good), "Work.Good");  // the other document goes on
  EXPECT_EQ(release(good), 0);
}

TEST_F(DamagedStore, ARowThatFailsItsChecksumIsReportedForTheDocument) {
  // The document is released first, so that the SQL below works on a finished file. The inner
  // block then ends the direct connection before the document is opened again.
  EXPECT_EQ(release(document({item_text(attr::name, "Work.Crc"), item_i32(attr::access, 2)})), 0);
  {
    sqlite_db::Db db;
    ASSERT_EQ(sqlite_db::open(file_of("CRC"), SQLITE_OPEN_READWRITE, &db), SQLITE_OK);
    // The checksum itself changed, which its trigger does not follow: the row
    // no longer matches it, as after a tool that wrote it without the check.
    EXPECT_TRUE(sqlite_db::exec(db.get(), "UPDATE items SET crc = crc + 1 WHERE name = '_storetype_'"));
  }
  Status s = 0;
  log_.clear();
  Object* d = document({item_text(attr::name, "Work.Crc"), item_i32(attr::access, 8)}, &s);
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(d, nullptr);
  EXPECT_NE(log_.find("Work.Crc"), std::string::npos) << log_;
}

TEST_F(DamagedStore, AFileThatIsNoItemStoreIsAStoreOfAnotherKind) {
  // No store has been made in this test, so the library directory may not exist yet, and ofstream
  // does not create directories.
  std::filesystem::create_directories(host_library_path("WORK"));
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // its bytes are read.
  std::ofstream(file_of("OTHER")) << "not an item store, not even a database";
  const std::string before = bytes_of(file_of("OTHER"));
  // Mode 2, which makes new documents in the other tests, is included: it too must refuse the file
  // instead of replacing it.
  for (int32_t mode : {2, 8, 10}) {
    Status s = 0;
    Object* d = document({item_text(attr::name, "Work.Other"), item_i32(attr::access, mode)}, &s);
    EXPECT_EQ(s, st::make(0x8012218Bu)) << mode;
    EXPECT_EQ(d, nullptr);
  }
  EXPECT_EQ(bytes_of(file_of("OTHER")), before);  // never replaced
}

}  // namespace
}  // namespace document_test
