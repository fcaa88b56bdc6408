// RTF.DOCUMENT: the file assembled from its members, written under a
// temporary name until it is complete, numbered files, fixed-text mode.
#include <gtest/gtest.h>

#include "../../support/crash_child.h"
#include "host/options.h"
#include "rtf_fixture.h"

namespace {
using rtf_test::read_file;
using rtf_test::RtfTest;
namespace fs = std::filesystem;

TEST_F(RtfTest, TheFileIsItsMembersInOrderAndTheTextEscaped) {
  const std::string file = write_file("out.rtf", "a{b}c\\d Z\xc3\xbcrich \xe6\x9d\xb1");
  ASSERT_FALSE(file.empty()) << log_;
  EXPECT_EQ(file.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033", 0), 0u) << file;
  const size_t fonts = file.find("{\\fonttbl"), colours = file.find("{\\colortbl;"),
               styles = file.find("{\\stylesheet"), info = file.find("{\\info");
  EXPECT_TRUE(fonts < colours && colours < styles && styles < info) << file;
  EXPECT_NE(file.find("{\\colortbl;\n\\red0\\green0\\blue0;\n\\red0\\green0\\blue255;"), std::string::npos) << file;
  EXPECT_NE(file.find("\\red192\\green192\\blue192;\n}"), std::string::npos) << file;
  EXPECT_NE(file.find("a\\{b\\}c\\\\d Z\\'fcrich \\u26481?"), std::string::npos) << file;
  EXPECT_NE(file.find("\\paperw"), std::string::npos);
  EXPECT_EQ(file.back(), '\n');
  EXPECT_EQ(file.substr(file.size() - 2), "}\n");
  for (unsigned char c : file) EXPECT_LT(c, 0x80);
  EXPECT_FALSE(fs::exists(dir_ / "out.rtf.part"));
}

TEST_F(RtfTest, EndedTwiceWritesOnce) {
  Object* doc = rtf_document("twice.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  EXPECT_EQ(send(doc, sel::doc_end), 0);
  EXPECT_EQ(send(doc, sel::doc_end), 0);
  EXPECT_EQ(send(doc, sel::close), 0);
  EXPECT_EQ(host_delete(doc), 0);
  const std::string file = read_file(dir_ / "twice.rtf");
  EXPECT_EQ(file.find("{\\rtf1"), file.rfind("{\\rtf1"));
  EXPECT_EQ(file.find("{\\info"), file.rfind("{\\info"));
}

TEST_F(RtfTest, FixedTextModeWritesTheSameBytesTwice) {
  ASSERT_EQ(host_option_set("GENERIC", ""), 0);
  const std::string first = write_file("one.rtf", "x");
  const std::string second = write_file("two.rtf", "x");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.find("\\creatim"), std::string::npos);
  EXPECT_NE(first.find("{\\title V# Quv System Output}"), std::string::npos) << first;
  host_options_reset();
  EXPECT_NE(write_file("three.rtf", "x").find("{\\creatim\\yr"), std::string::npos);
}

// A document never completed leaves nothing under the target's name,
// whether it is deleted or its process is killed while it writes.
TEST_F(RtfTest, AnUnfinishedFileLeavesNoTarget) {
  Object* doc = rtf_document("gone.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  EXPECT_EQ(host_delete(doc), 0);
  EXPECT_FALSE(fs::exists(dir_ / "gone.rtf"));
  EXPECT_FALSE(fs::exists(dir_ / "gone.rtf.part"));

  testing_support::kill_while_writing([&] {
    Object* d = rtf_document("killed.rtf");
    if (!d || failed(send(d, sel::doc_start, {item_text(attr::style, "Body")}))) return false;
    if (failed(send(d, sel::put_string, {item_text(0, std::string(20000, 'x'))}))) return false;
    return !failed(send(d, sel::flush_buf, {item_i32(attr::everything, 1)}));
  });
  EXPECT_FALSE(fs::exists(dir_ / "killed.rtf"));
}

TEST_F(RtfTest, TheNextNumberedFile) {
  Object* doc = rtf_document("out.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  ASSERT_EQ(send(doc, sel::renew, {item_i32(attr::stride, 1)}), 0) << log_;
  ASSERT_EQ(send(doc, sel::renew, {item_i32(attr::stride, 1)}), 0) << log_;
  EXPECT_EQ(send(doc, sel::doc_end), 0);
  EXPECT_EQ(send(doc, sel::close), 0);
  EXPECT_EQ(host_delete(doc), 0);
  for (const char* name : {"out.rtf", "out1.rtf", "out2.rtf"}) {
    const std::string file = read_file(dir_ / name);
    EXPECT_EQ(file.rfind("{\\rtf1", 0), 0u) << name;
    EXPECT_EQ(file.substr(file.size() - 2), "}\n") << name;
  }
}

TEST_F(RtfTest, TheNoticeRecord) {
  const auto r = rtf_notice_record(527, "a.rtf");
  ASSERT_EQ(r.size(), 62u);
  int64_t total = 0, counted = 0;
  int32_t kind = 0;
  std::memcpy(&total, r.data(), 8);
  std::memcpy(&counted, r.data() + 8, 8);
  std::memcpy(&kind, r.data() + 40, 4);
  EXPECT_EQ(total, 62);
  EXPECT_EQ(counted, 6);
  EXPECT_EQ(kind, 527);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + 56), "a.rtf");
}

}  // namespace
