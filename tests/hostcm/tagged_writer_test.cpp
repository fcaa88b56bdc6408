#include "hostcm/tagged_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Bytes = std::vector<uint8_t>;

// The writer packs through the host's codec: the item store's codes (S among
// them) and its limits on formats hold for tagged streams too.
TEST(TaggedWriterPack, UsesTheItemStoresCodesAndFormatRules) {
  MemorySink sink;
  TaggedWriter w(sink);
  ASSERT_EQ(w.pack("c S s", 1, 2, 0x0304), 0);
  EXPECT_EQ(sink.bytes(), (Bytes{1, 2, 3, 4}));

  for (const char* format : {"", " ", "0c", "16777217c"}) {
    MemorySink empty;
    TaggedWriter v(empty);
    EXPECT_EQ(v.pack(format, "abc"), st::stream_not_written) << '"' << format << '"';
    EXPECT_TRUE(empty.bytes().empty());
  }
}

TEST(TaggedWriterPack, AFailedGroupStopsTheWriterAndKeepsTheGroupsBefore) {
  MemorySink sink;
  TaggedWriter w(sink);
  EXPECT_EQ(w.pack("s 2i", 7, nullptr), st::stream_not_written);
  EXPECT_EQ(sink.bytes(), (Bytes{0, 7}));
  EXPECT_EQ(w.i16(1), st::stream_not_written);
  EXPECT_EQ(sink.bytes(), (Bytes{0, 7}));
}
}  // namespace
