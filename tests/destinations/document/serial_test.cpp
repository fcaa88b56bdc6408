// The serial counter is written through as it advances: a process that ends
// without releasing its document never causes a serial to be given twice.
#include "destinations/document/document/document_internal.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_support.h"
#include "document_fixture.h"
#include "support/crash_child.h"

namespace document_test {
namespace {

using DocumentSerial = DocumentTest;

int64_t root_serial() {
  IsHandle s = 0;
  EXPECT_EQ(xysopen(0, &s, "WORK.SERIAL", 11, nullptr, is_kind::store, is_access::read, nullptr), 0);
  doc_entry_ext root{};
  EXPECT_EQ(get_header(s, nullptr, 0, 0, &root), 0);
  xysclos(s, 0);
  return root.serial;
}

Status serials(Object* d, int count, int64_t* last) {
  IsHandle s = 0;
  Status st = xysopen(0, &s, "WORK.SERIAL", 11, nullptr, is_kind::store, is_access::update, nullptr);
  for (int i = 0; i < count && !failed(st); ++i) st = next_serial(data(d), s, last);
  xysclos(s, 0);
  return st;
}

TEST_F(DocumentSerial, EachSerialIsInTheRootHeaderAsSoonAsItIsGiven) {
  Object* d = document({item_text(attr::name, "Work.Serial"), item_i32(attr::access, 2)});
  EXPECT_EQ(root_serial(), 1);
  int64_t last = 0;
  ASSERT_EQ(serials(d, 3, &last), 0);
  EXPECT_EQ(last, 4);
  EXPECT_EQ(root_serial(), 4);
  EXPECT_EQ(release(d), 0);
}

TEST_F(DocumentSerial, AfterAKilledWriterNoSerialIsGivenAgain) {
  Object* d = document({item_text(attr::name, "Work.Serial"), item_i32(attr::access, 2)});
  testing_support::kill_while_writing([d] {
    int64_t last = 0;
    return serials(d, 5, &last) == 0 && last == 6;
  });
  EXPECT_EQ(root_serial(), 6);
  // The document object of this process never read the counter: it reads it now.
  int64_t next = 0;
  ASSERT_EQ(serials(d, 1, &next), 0);
  EXPECT_EQ(next, 7);
  EXPECT_EQ(release(d), 0);
}

// A root whose counter cannot go up (at the top of its range, or below zero)
// is damaged: no serial is given, and none wraps round to one given before.
TEST_F(DocumentSerial, ACounterThatCannotGoUpIsDamage) {
  for (const int64_t stored : {INT64_MAX, int64_t{-5}}) {
    Object* d = document({item_text(attr::name, "Work.Serial"), item_i32(attr::access, 2)});
    IsHandle s = open_store("WORK.SERIAL", is_access::update);
    ASSERT_EQ(put_serial(data(d), s, nullptr, 0, 0, stored), 0);
    ASSERT_EQ(xysclos(s, 0), 0);
    int64_t next = 0;
    EXPECT_EQ(serials(d, 1, &next), docst::damaged) << stored;
    EXPECT_EQ(root_serial(), stored);
    EXPECT_EQ(release(d), 0);
  }
}

}  // namespace
}  // namespace document_test
