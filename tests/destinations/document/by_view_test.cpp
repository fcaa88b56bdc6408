// The document destination's by-group view: every output stored within a
// by-group refers to a copy of the group's values of its own (the store's
// by-group pool: "l" 4, then each number as "d" and each text counted); the
// values' description is stored once; after a group with no values, outputs
// refer to none.
#include "views_fixture.h"

namespace document_test {
namespace {

// "l" 4, the number, then the text trimmed.
std::pair<double, std::string> values_in(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 20) return {-1, "<" + std::to_string(bytes.size()) + " bytes>"};
  if (be32(bytes, 4) != 4) return {-1, "<version " + std::to_string(be32(bytes, 4)) + ">"};
  uint64_t bits = 0;
  for (size_t i = 8; i < 16; ++i) bits = bits << 8 | bytes[i];
  double x = 0;
  std::memcpy(&x, &bits, sizeof x);
  const int32_t length = be32(bytes, 16);
  if (length < 0 || size_t(20 + length) != bytes.size()) return {x, "<length " + std::to_string(length) + ">"};
  std::string g(bytes.begin() + 20, bytes.end());
  g.erase(g.find_last_not_of(' ') + 1);
  return {x, g};
}

TEST_F(DocumentViews, EachOutputOfAGroupGetsItsOwnCopyOfTheValues) {
  OutputPathNode* procedure = level(nullptr, "Means");
  OutputInterface by{};
  ASSERT_EQ(add(by, "BY_VIEW", procedure, groups()), 0) << log_;
  x_ = 1.5;
  std::memcpy(t_, "A   ", 4);
  ASSERT_EQ(send(by.data, sel::put), 0);
  ASSERT_EQ(send(by.data, sel::flushit), 0);
  const char* outputs[] = {"First", "Second", "After"};
  for (const char* name : outputs) {
    if (name == outputs[2]) {
      ASSERT_EQ(send(by.data, sel::term, item_i32(attr::group_end, 1)), 0);  // the group ends
    }
    OutputInterface out{};
    ASSERT_EQ(add(out, "TABLE_VIEW", output_level(procedure, name), table()), 0) << log_;
    ASSERT_EQ(put(out.data, {{1, "a"}}), 0) << log_;
    ASSERT_EQ(end(out), 0) << log_;
  }
  ASSERT_EQ(end(by), 0) << log_;

  IsHandle s = open_store("WORK.VIEWS");
  doc_entry_ext h[3];
  for (int i = 0; i < 3; ++i) h[i] = header_of(s, pooled(s, std::string("Means#1\\") + outputs[i] + "#1"));
  EXPECT_GT(h[0].keys[9], 0);
  EXPECT_GT(h[1].keys[9], 0);
  EXPECT_NE(h[0].keys[9], h[1].keys[9]);
  EXPECT_GT(h[0].keys[8], 0);
  EXPECT_EQ(h[0].keys[8], h[1].keys[8]) << "the description is stored once";
  EXPECT_EQ(h[2].keys[9], 0) << "no group, no values";
  EXPECT_EQ(h[2].keys[8], 0);
  for (int i = 0; i < 2; ++i) {
    const std::string copy = "_sys_\\_bygroups_\\_buffers_#" + std::to_string(h[i].keys[9]);
    EXPECT_EQ(values_in(member_bytes(s, copy)), std::make_pair(1.5, std::string("A"))) << copy;
  }
  xysclos(s, 0);
}

}  // namespace
}  // namespace document_test
