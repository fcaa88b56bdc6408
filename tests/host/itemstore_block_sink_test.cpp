// Values gathered into blocks before they reach a member: the member holds
// the bytes xyswrit would have written for the same values, whatever the
// blocks' borders; a sink that cannot write answers its failure from then on.
#include <cstring>
#include <string>

#include "host/stores/itemstore_block_sink.h"
#include "itemstore_fixture.h"

namespace {

class ItemStoreBlockSink : public ItemStoreTest {};

// Enough values of every size, with counted texts between them, to cross
// several blocks; the member starts with one byte, so the first values are
// aligned from the member's first byte, not the block's.
TEST_F(ItemStoreBlockSink, AMemberHoldsWhatXyswritWouldHaveWritten) {
  IsHandle s = open_store("QUVUSER.SINK", is_access::write_new);
  IsHandle by_value = open(s, "by_value", is_kind::member, is_access::write_new);
  IsHandle by_block = open(s, "by_block", is_kind::member, is_access::write_new);
  ASSERT_EQ(xyswrit(by_value, "c", 7), 0);
  ASSERT_EQ(xyswrit(by_block, "c", 7), 0);
  MemberBlockSink sink;
  ASSERT_EQ(sink.start(by_block), 0);
  EXPECT_EQ(sink.size(), 1);
  const std::string text = "a text of some length";
  for (int32_t i = 0; i < 20000; ++i) {
    const uint8_t b = uint8_t(i);
    const int16_t h = int16_t(-i);
    const int32_t w = i * 65537;
    const int64_t l = int64_t(i) << 40;
    const double d = i / 3.0;
    const int32_t n = i % int32_t(text.size());
    ASSERT_EQ(xyswrit(by_value, "c s i l d *c", int{b}, int{h}, w, l, d, n, text.data()), 0);
    for (auto [value, size] : {std::pair<const void*, int32_t>{&b, 1}, {&h, 2}, {&w, 4}, {&l, 8}, {&d, 8}})
      ASSERT_EQ(sink.value(value, size), 0);
    ASSERT_EQ(sink.counted_bytes(text.data(), n), 0);
  }
  ASSERT_EQ(sink.flush(), 0);
  int64_t written = 0;
  ASSERT_EQ(itemstore_written(by_block, &written), 0);
  EXPECT_EQ(written, sink.size());
  EXPECT_GT(written, 4 * int64_t(MemberBlockSink::kBlock));
  ASSERT_EQ(xysclos(by_value, 0), 0);
  ASSERT_EQ(xysclos(by_block, 0), 0);
  const std::string expected = read_member(s, "by_value");
  EXPECT_EQ(read_member(s, "by_block"), expected);
  ASSERT_EQ(xysclos(s, 0), 0);
}

// A handle the sink cannot write answers at the start; a member whose handle
// went away answers at the flush, and every later call answers the same.
TEST_F(ItemStoreBlockSink, AFailureIsAnsweredAndKept) {
  IsHandle s = open_store("QUVUSER.SINKFAIL", is_access::write_new);
  ASSERT_EQ(write_member(s, "old", "kept"), 0);
  IsHandle r = open(s, "old", is_kind::member, is_access::read);
  MemberBlockSink sink;
  EXPECT_EQ(sink.start(r), is_st::access);
  EXPECT_EQ(sink.value("x", 1), is_st::access);
  ASSERT_EQ(xysclos(r, 0), 0);

  IsHandle w = open(s, "new", is_kind::member, is_access::write_new);
  ASSERT_EQ(sink.start(w), 0);
  const double d = 1.5;
  ASSERT_EQ(sink.value(&d, 8), 0);
  EXPECT_EQ(sink.value(&d, 3), is_st::bad_request);
  ASSERT_EQ(xysclos(w, 0), 0);
  EXPECT_EQ(sink.flush(), is_st::bad_handle);
  EXPECT_EQ(sink.value(&d, 8), is_st::bad_handle);
  EXPECT_EQ(sink.counted_bytes("ab", 2), is_st::bad_handle);
  EXPECT_EQ(sink.flush(), is_st::bad_handle);
  EXPECT_EQ(read_member(s, "new"), "") << "nothing reached the member";
  ASSERT_EQ(xysclos(s, 0), 0);
}

}  // namespace
