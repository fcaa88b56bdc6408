// The RTF document's work store: members joined in their order, once.
#include <gtest/gtest.h>

#include <string>

#include "destinations/rtf/document/work_store.h"
#include "string_sink.h"

namespace {

using rtf_test::StringSink;

TEST(RtfWorkStore, JoinsTheMembersInOrderOnce) {
  RtfWorkStore store;
  ASSERT_EQ(store.open(), 0);
  // The puts come out of file order, but join writes fonts, colors, styles and then body. It
  // closes each of the first three with a brace, so "{\colortbl;" comes out as "{\colortbl;}",
  // while the body must bring its own last brace.
  ASSERT_EQ(store.put(RtfWorkStore::body, "{\\info}"), 0);
  ASSERT_EQ(store.put(RtfWorkStore::colors, "{\\colortbl;"), 0);
  ASSERT_EQ(store.put(RtfWorkStore::fonts, "{\\rtf1{\\fonttbl"), 0);
  ASSERT_EQ(store.put(RtfWorkStore::fonts, "{\\f0 Arial;}"), 0);
  ASSERT_EQ(store.put(RtfWorkStore::styles, "{\\stylesheet"), 0);
  ASSERT_EQ(store.put(RtfWorkStore::body, ""), 0);
  ASSERT_EQ(store.put(RtfWorkStore::body, "x}"), 0);
  StringSink out;
  ASSERT_EQ(store.join(out), 0);
  const std::string joined = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;}{\\stylesheet}{\\info}x}";
  EXPECT_EQ(out.bytes, joined);
  EXPECT_FALSE(store.is_open());
  ASSERT_EQ(store.join(out), 0);  // a second end writes nothing
  EXPECT_EQ(out.bytes, joined);
  // Join has closed the store, so a later put answers a negative status.
  EXPECT_LT(store.put(RtfWorkStore::body, "late"), 0);
}

}  // namespace
