// RTF.DOCUMENT: the file assembled from its members, written under a
// temporary name until it is complete, numbered files, fixed-text mode.
#include <gtest/gtest.h>

#include "../../support/crash_child.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/core/options.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "rtf_fixture.h"

namespace {
using rtf_test::read_file;
using rtf_test::RtfTest;
namespace fs = std::filesystem;

TEST_F(RtfTest, TheFileIsItsMembersInOrderAndTheTextEscaped) {
  const std::string file = write_file("out.rtf", "a{b}c\\d Z\xc3\xbcrich \xe6\x9d\xb1");
  ASSERT_FALSE(file.empty()) << log_;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(file.rfind("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\\deflang1033\\deflangfe1033", 0), 0u) << file;
  const size_t fonts = file.find("{\\fonttbl"), colours = file.find("{\\colortbl;"),
               styles = file.find("{\\stylesheet"), info = file.find("{\\info");
  EXPECT_TRUE(fonts < colours && colours < styles && styles < info) << file;
  // The bare semicolon after \colortbl is an empty entry at index 0, so black has index 1 and blue
  // index 2.
  EXPECT_NE(file.find("{\\colortbl;\n\\red0\\green0\\blue0;\n\\red0\\green0\\blue255;"), std::string::npos) << file;
  // The closing brace right after the last fixed colour shows that this style added no colours of
  // its own.
  EXPECT_NE(file.find("\\red192\\green192\\blue192;\n}"), std::string::npos) << file;
  EXPECT_NE(file.find("a\\{b\\}c\\\\d Z\\'fcrich \\u26481?"), std::string::npos) << file;
  EXPECT_NE(file.find("\\paperw"), std::string::npos);
  EXPECT_EQ(file.back(), '\n');
  EXPECT_EQ(file.substr(file.size() - 2), "}\n");
  // The bytes are taken as unsigned char because a signed char would make bytes of 0x80 and above
  // negative, and they would pass the comparison.
  for (unsigned char c : file) EXPECT_LT(c, 0x80);
  // The temporary name is the full target name with ".part" added, and completing the file must
  // leave nothing under it.
  EXPECT_FALSE(fs::exists(dir_ / "out.rtf.part"));
}

// Two ends, a close and the deletion are four chances to write the closing part again. The first
// and the last position of a text agree only if it does not occur twice, which is how the head and
// the info group are checked.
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

// With GENERIC set, the creation time is left out and the title is a fixed text. Two files written
// one after the other can then be compared byte for byte, even if the clock moves on between them.
TEST_F(RtfTest, FixedTextModeWritesTheSameBytesTwice) {
  ASSERT_EQ(host_option_set("GENERIC", ""), 0);
  const std::string first = write_file("one.rtf", "x");
  const std::string second = write_file("two.rtf", "x");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.find("\\creatim"), std::string::npos);
  EXPECT_NE(first.find("{\\title V# Quv System Output}"), std::string::npos) << first;
  // The reset must come before the third file: it brings the creation time back, which shows that
  // the option alone took it away.
  host_options_reset();
  EXPECT_NE(write_file("three.rtf", "x").find("{\\creatim\\yr"), std::string::npos);
}

// A document never completed leaves nothing under the target's name,
// whether it is deleted or its process is killed while it writes.
TEST_F(RtfTest, AnUnfinishedFileLeavesNoTarget) {
  Object* doc = rtf_document("gone.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  // Neither doc_end nor close was sent, so deletion has to drop the begun file, the temporary one
  // included, instead of completing it.
  EXPECT_EQ(host_delete(doc), 0);
  EXPECT_FALSE(fs::exists(dir_ / "gone.rtf"));
  EXPECT_FALSE(fs::exists(dir_ / "gone.rtf.part"));

  // The callback answers true only if the start, the text and the flush all went through, so a
  // step that failed is not mistaken for a writer at work.
  testing_support::kill_while_writing([&] {
    Object* d = rtf_document("killed.rtf");
    if (!d || failed(send(d, sel::doc_start, {item_text(attr::style, "Body")}))) return false;
    if (failed(send(d, sel::put_string, {item_text(0, std::string(20000, 'x'))}))) return false;
    // The 20000 characters are flushed explicitly, so that the writing is well under way although
    // the document is never ended.
    return !failed(send(d, sel::flush_buf, {item_i32(attr::everything, 1)}));
  });
  // Just the target name is checked here: a killed process gets no chance to remove its temporary
  // file.
  EXPECT_FALSE(fs::exists(dir_ / "killed.rtf"));
}

// Each renew with a stride of 1 completes the current file and goes on in one whose number is one
// higher: out.rtf, then out1.rtf, then out2.rtf. The loop looks at both ends of each file, because
// a switch that skipped the closing brace would still leave a file with a proper head.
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

// Each new file makes its page globals anew (from the options as they stand
// then); the record of the file before is given up, so that a shared
// measuring record keeps one use per document.
TEST_F(RtfTest, ANewFileTakesNewPageGlobals) {
  Object* doc = rtf_document("again.rtf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0) << log_;
  ASSERT_NE(rtf_doc(doc)->globals, nullptr);
  const int32_t first_uses = rtf_doc(doc)->globals->uses;
  ASSERT_EQ(send(doc, sel::renew, {item_i32(attr::stride, 1)}), 0) << log_;
  ASSERT_NE(rtf_doc(doc)->globals, nullptr);
  EXPECT_EQ(rtf_doc(doc)->globals->uses, first_uses);
  EXPECT_EQ(send(doc, sel::doc_end), 0);
  EXPECT_EQ(send(doc, sel::close), 0);
  EXPECT_EQ(host_delete(doc), 0);
  // The page is Letter in twips, 1440 to the inch: 8.5 inches give 12240 and 11 inches give 15840.
  // The second file must state it as well, from the globals made for it.
  for (const char* name : {"again.rtf", "again1.rtf"})
    EXPECT_NE(read_file(dir_ / name).find("\\paperw12240\\paperh15840"), std::string::npos) << name;
}

TEST_F(RtfTest, TheNoticeRecord) {
  const auto r = rtf_notice_record(527, "a.rtf");
  // The name starts at 0x30, which is 48, and "a.rtf" takes six bytes with its terminator, which
  // is the counted length. The total of 62 therefore leaves eight more bytes behind the name.
  ASSERT_EQ(r.size(), 62u);
  // The places a listener reads: 32-bit total and counted length, the stream code at 0x20, the name at 0x30.
  int32_t total = 0, counted = 0, kind = 0;
  // The numbers are copied out with memcpy, since the record is plain bytes and need not be
  // aligned for a 32-bit read.
  std::memcpy(&total, r.data(), 4);
  std::memcpy(&counted, r.data() + 4, 4);
  std::memcpy(&kind, r.data() + 0x20, 4);
  EXPECT_EQ(total, 62);
  EXPECT_EQ(counted, 6);
  EXPECT_EQ(kind, 527);
  // The string is built up to the first zero byte, so this also proves that the name is
  // terminated.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + 0x30), "a.rtf");
}

TEST_F(RtfTest, TheSkipFlagAndTheLandscapeFlagAreAttributes) {
  Object* doc = rtf_document("attrs.rtf");
  ASSERT_NE(doc, nullptr);
  for (int16_t id : {attr::doc_start_skip, attr::landscape}) {
    AttributeItem it = item_of(id, ty::i32);
    // The global send is named explicitly because it takes the item itself, so the document's
    // answer can be read from it afterwards.
    ASSERT_EQ(::send(doc, sel::get_attrs, it), 0) << id;
    EXPECT_EQ(item_int(it), 0) << id;
    ASSERT_EQ(send(doc, sel::set_attrs, {item_i32(id, 1)}), 0) << id;
    // A fresh item is used for the second reading, so that the 1 has to come from the document.
    it = item_of(id, ty::i32);
    ASSERT_EQ(::send(doc, sel::get_attrs, it), 0) << id;
    EXPECT_EQ(item_int(it), 1) << id;
  }
  // The set skip flag makes the next start only clear it.
  EXPECT_EQ(send(doc, sel::doc_start, {item_text(attr::style, "Body")}), 0);
  AttributeItem skip = item_of(attr::doc_start_skip, ty::i32);
  ASSERT_EQ(::send(doc, sel::get_attrs, skip), 0);
  EXPECT_EQ(item_int(skip), 0);
  EXPECT_EQ(host_delete(doc), 0);
}

// The engine's marks and inline functions: what the text writers read back.
TEST_F(RtfTest, MarksAndInlineFunctions) {
  Object* doc = rtf_document("marks.rtf");
  ASSERT_NE(doc, nullptr);
  AttributeItem split = item_text(0, "");
  ASSERT_EQ(::send(doc, sel::get_split, split), 0);
  // The length is given explicitly and the mark is compared as exactly two bytes, the control byte
  // 3 and a letter.
  EXPECT_EQ(split.text_view(), std::string_view("\x03n", 2));
  AttributeItem space = item_text(0, "");
  ASSERT_EQ(::send(doc, sel::get_space, space), 0);
  EXPECT_EQ(space.text_view(), std::string_view("\x03_", 2));
  struct Case {
    std::string name, argument, want;
  } cases[] = {
      {"super", "2", "\x03" "5RSUPER2 \x03" "11RSUPERSUBOFF"},
      {"pageof", "", "\x03RSYM_PAGEOF"},
      {"unknown", "x", "unknown"},
  };
  // The wanted text of "super" is written in pieces because a hexadecimal escape takes in all
  // hexadecimal digits after it: "\x03" directly followed by 5 would be read as one larger value.
  // A function the document does not know comes back as its bare name, without the argument "x".
  for (const Case& c : cases) {
    GenString result{};
    ASSERT_EQ(send(doc, sel::format_function,
                   {item_text(attr::function_name, c.name), item_text(attr::function_argument, c.argument),
                    item_ptr(attr::function_result, &result)}),
              0);
    // The text is taken by its length, not up to a terminator.
    EXPECT_EQ(std::string(result.text, static_cast<size_t>(result.length)), c.want) << c.name;
    // The result goes back to the pool of the document that filled it, once per round, before the
    // next round starts with an empty one.
    free_gen_string(doc->pool, &result);
  }
  EXPECT_EQ(send(doc, sel::doc_is_open), 0);
  EXPECT_EQ(host_delete(doc), 0);
}

// A folder that cannot take the file is reported under the name the user
// gave, not the temporary one the document writes first.
TEST_F(RtfTest, AnUnopenableFileIsNamedAsGiven) {
  Object* doc = nullptr;
  AttributeItem make[] = {item_obj(attr::style, style_), item_text(attr::file_path, path("nodir/a.rtf"))};
  EXPECT_NE(host_new_inst("rtf", "document", &doc, nullptr, 2, make), 0);
  EXPECT_NE(log_.find("nodir/a.rtf could not be opened: No such file or directory."), std::string::npos) << log_;
  EXPECT_EQ(log_.find(".part"), std::string::npos) << log_;
  // The failed creation may or may not have handed back an instance, so it is deleted only if
  // there is one.
  if (doc) host_delete(doc);
}

}  // namespace
