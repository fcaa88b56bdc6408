// The document entry header codec: a new document's root header, byte for byte.
#include "hostcm/entry_keys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace entry_keys_codec_test {

TEST(EntryHeaderCodec, ANewDocumentsRootHeaderMatchesItsGolden) {
  doc_entry_ext root{};
  root.app_data = 0x104;
  root.version = 2;
  root.serial = 1;
  root.version2 = 4;
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(root, bytes);
  // Starting from all zeros makes the comparison cover the bytes not set below as well:
  // encode_doc_entry_ext has to write zero there. The multi-byte value is big-endian, so 0x104
  // puts 0x01 in byte 2 and 0x04 in byte 3.
  uint8_t golden[kDocEntryHeaderSize] = {};
  golden[2] = 0x01, golden[3] = 0x04;  // app_data
  golden[15] = 2;                      // version
  golden[31] = 1;                      // serial
  golden[47] = 4;                      // version2
  EXPECT_EQ(std::memcmp(bytes, golden, sizeof golden), 0);
  doc_entry_ext back{};
  decode_doc_entry_ext(bytes, &back);
  EXPECT_EQ(back.version2, 4);
  EXPECT_EQ(back.serial, 1);
  EXPECT_EQ(back.app_data, 0x104);
}

TEST(EntryHeaderCodec, KeysSitFromByte56) {
  uint8_t bytes[kDocEntryHeaderSize] = {};
  set_doc_entry_key(bytes, 0, 0x01020304);
  // Each key takes four bytes, so key 15 starts at 56 + 15 * 4 = 116. Storing -1 sets the top bit,
  // which shows that the sign survives.
  set_doc_entry_key(bytes, 15, -1);
  EXPECT_EQ(bytes[56], 1);
  EXPECT_EQ(bytes[59], 4);
  EXPECT_EQ(bytes[116], 0xFF);
  EXPECT_EQ(doc_entry_key(bytes, 15), -1);
  EXPECT_EQ(doc_entry_key(bytes, 0), 0x01020304);
}

}  // namespace entry_keys_codec_test
