// RTF.ODA's navigation: bookmark names from the anchor, contents entries of
// the output's levels written before the next table.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "rtf_fixture.h"
#include "yol/include/output_paths.h"

#include "host/core/narrowing.h"

namespace {
using rtf_test::read_file;
using rtf_test::RtfTest;

using rtf_test::count_of;

TEST(RtfContents, TheEntryText) {
  struct Case {
    std::string text;
    int32_t level;
    std::string want;
  } cases[] = {
      {"Print", 1, "{\\tc\\v Print \\tcf67 \\tcl1 }"},
      {"a{b}\\c", 2, "{\\tc\\v a\\{b\\}\\\\c \\tcf67 \\tcl2 }"},  // the text cannot end the group
      {"deep", 12, "{\\tc\\v deep \\tcf67 \\tcl9 }"},
      {std::string(300, 'x'), 1, "{\\tc\\v " + std::string(256, 'x') + " \\tcf67 \\tcl1 }"},
  };
  for (const Case& c : cases) EXPECT_EQ(rtf_contents_entry(c.text, c.level), c.want) << c.text.substr(0, 10);
}

// A directory level as the output paths make it: the name (and label)
// behind the node.
struct Level {
  std::vector<char> bytes;
  OutputPathNode* node() { return reinterpret_cast<OutputPathNode*>(bytes.data()); }
  Level(std::string_view name, int32_t id, int16_t depth, uint32_t flags = 0)
      : bytes(sizeof(OutputPathNode) + name.size() + 2, 0) {
    OutputPathNode* n = node();
    n->name_length = size32(name.size());
    n->level_id = id;
    n->depth = depth;
    n->flags = flags;
    std::memcpy(output_path_name(n), name.data(), name.size());
  }
};

class RtfContentsTest : public RtfTest {
 protected:
  std::string anchor() {
    AttributeItem it = item_text(0, "");
    EXPECT_EQ(::send(adapter_, sel::get_anchor, it), 0);
    return std::string(it.text_view());
  }
  std::string finish(const std::string& name) {
    EXPECT_EQ(host_delete(adapter_), 0);
    adapter_ = nullptr;
    return read_file(dir_ / name);
  }
};

TEST_F(RtfContentsTest, BookmarksCountOnFromTheAnchor) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("marks.rtf"))}), 0) << log_;
  for (int i = 0; i < 11; ++i) ASSERT_EQ(send(adapter_, sel::add_object), 0) << log_;
  EXPECT_EQ(send(adapter_, sel::end_object), 0);  // nothing at an output's end
  EXPECT_EQ(anchor(), "IDX11");
  const std::string file = finish("marks.rtf");
  EXPECT_EQ(count_of(file, "{\\*\\bkmkstart IDX}{\\*\\bkmkend IDX}"), 1) << file;
  EXPECT_EQ(count_of(file, "{\\*\\bkmkstart IDX9}"), 1) << file;
  EXPECT_EQ(count_of(file, "{\\*\\bkmkstart IDX10}{\\*\\bkmkend IDX10}"), 1) << file;
  EXPECT_EQ(count_of(file, "\\bkmkstart"), 11) << file;

  // 38 letters and 99: the name keeps 40 characters when the counter grows.
  const std::string letters(38, 'a');
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("long.rtf")),
                     item_text(attr::anchor, letters + "99")}),
            0)
      << log_;
  EXPECT_EQ(anchor(), letters + "99");
  ASSERT_EQ(send(adapter_, sel::add_object), 0);
  EXPECT_EQ(anchor(), letters.substr(1) + "100");
  finish("long.rtf");
}

// Each level once; every entry waits for the next table, none is dropped;
// hidden levels have none.
TEST_F(RtfContentsTest, LevelsGiveEntriesBeforeTheNextTable) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("toc.rtf"))}), 0) << log_;
  std::vector<Level> levels;
  for (int i = 0; i < 11; ++i) levels.emplace_back("Level" + std::to_string(i), 100 + i, static_cast<int16_t>(i + 1));
  levels.emplace_back("Hidden", 200, 1, pathflag::hidden);
  for (Level& l : levels) ASSERT_EQ(send(adapter_, sel::make_dir, {item_ptr(0, l.node())}), 0) << log_;
  ASSERT_EQ(send(adapter_, sel::make_dir, {item_ptr(0, levels[0].node())}), 0);  // entered once
  Object* doc = rtf_oda(adapter_)->document;
  ASSERT_EQ(send(doc, sel::paragraph_start, {item_text(attr::cell_text, "after")}), 0) << log_;
  ASSERT_EQ(send(doc, sel::paragraph_end), 0);
  const std::string file = finish("toc.rtf");
  EXPECT_EQ(count_of(file, "{\\tc\\v "), 11) << file;
  EXPECT_EQ(count_of(file, "{\\tc\\v Level0 \\tcf67 \\tcl1 }\n"), 1) << file;
  EXPECT_EQ(count_of(file, "{\\tc\\v Level10 \\tcf67 \\tcl9 }\n"), 1) << file;
  EXPECT_EQ(file.find("Hidden"), std::string::npos) << file;
  EXPECT_LT(file.find("{\\tc\\v Level10"), file.find("after")) << file;
}

// The server hears of each shown level once, with the bookmark that leads to it.
TEST_F(RtfContentsTest, TheServerHearsOfEachLevelWithItsBookmark) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("ev.rtf"))}), 0) << log_;
  rtf_test::server_events().clear();
  Level shown("Shown", 300, 1), hidden("Hidden", 301, 1, pathflag::hidden);
  ASSERT_EQ(send(adapter_, sel::make_dir, {item_ptr(0, shown.node())}), 0) << log_;
  ASSERT_EQ(send(adapter_, sel::make_dir, {item_ptr(0, hidden.node())}), 0) << log_;
  ASSERT_EQ(send(adapter_, sel::make_dir, {item_ptr(0, shown.node())}), 0) << log_;
  EXPECT_EQ(rtf_test::server_events(), std::vector<std::string>{"5 IDX"});
  finish("ev.rtf");
}

// Contents asked for: the first file starts with a contents page, a section
// of its own with a TOC field, and the first output's section follows it.
TEST_F(RtfContentsTest, AContentsPageStartsTheFirstFile) {
  ASSERT_EQ(present({item_obj(attr::style, rtf_style_), item_text(attr::file_path, path("cp.rtf"))}), 0) << log_;
  static_cast<PageGlobals*>(rtf_oda(adapter_)->page_globals)->flags |= pgopt::contents;
  ASSERT_EQ(send(adapter_, sel::new_page, {item_i32(attr::page_begin, 1), item_i32(attr::first_page, 1)}), 0) << log_;
  ASSERT_EQ(send(adapter_, sel::new_page, {item_i32(attr::page_begin, 1), item_i32(attr::page_again, 1)}), 0) << log_;
  const std::string file = finish("cp.rtf");
  const std::string field = "{\\field\\fldedit{\\*\\fldinst {\\fs24 TOC \\tcf67 \\\\h }}}";
  ASSERT_EQ(count_of(file, field), 1) << file;
  EXPECT_EQ(count_of(file, "\\sect\\sectd"), 2) << "the contents page's section ends at the first output's\n" << file;
  EXPECT_LT(file.find(field), file.find("\\sect\\sectd")) << file;
}

}  // namespace
