// A member's bytes are its records laid end to end, however they were written:
// many small records read back byte-equal to the same bytes written whole,
// and record by record as they were written.
#include <string>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "itemstore_fixture.h"

namespace {

using ItemStoreRecords = ItemStoreTest;

TEST_F(ItemStoreRecords, AMemberWrittenInManyRecordsEqualsOneWrittenWhole) {
  IsHandle s = open_store("QUVUSER.RECS", is_access::update);
  constexpr int32_t kRows = 20000;
  IsHandle m = open(s, "rows", is_kind::member, is_access::write_new);
  for (int32_t i = 0; i < kRows; ++i) {
    const std::string text = "row " + std::to_string(i);
    ASSERT_EQ(xyswrit(m, "i d *c b", i, i * 0.5, size32(text.size()), text.data(), i & 0x7F), 0);
  }
  ASSERT_EQ(xysclos(m, 0), 0);
  const std::string bytes = read_member(s, "rows");
  ASSERT_EQ(write_member(s, "whole", bytes), 0);
  EXPECT_EQ(read_member(s, "whole"), bytes);
  m = open(s, "whole", is_kind::member, is_access::read);
  for (int32_t i = 0; i < kRows; ++i) {
    int32_t n = -1, length = -1;
    double d = -1;
    ASSERT_EQ(xysread(m, "i d i", &n, &d, &length), 0);
    std::string text(static_cast<size_t>(length), '\0');
    int8_t b = -1;
    ASSERT_EQ(xysread(m, "*c b", length, text.data(), &b), 0);
    ASSERT_EQ(n, i);
    ASSERT_EQ(d, i * 0.5);
    ASSERT_EQ(text, "row " + std::to_string(i));
    ASSERT_EQ(b, i & 0x7F);
  }
  int32_t past = 0;
  EXPECT_EQ(xysread(m, "i", &past), is_st::end);
  EXPECT_EQ(xysclos(s, 0), 0);
}

}  // namespace
