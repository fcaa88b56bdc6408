/*
 * Builds trees of output path levels and checks their links, flags and rendered text. yoladdp adds
 * a level through a slot that holds the parent on entry and the new level on return, so repeated
 * calls with one slot go one level deeper each time. yolforp then renders a level as text, and
 * yolparp finds the visible level above it. Levels and texts in the OutputPaths tests come from
 * the fixture's pool and are released with it, so the tests free none of them singly.
 */
#include "yol/include/output_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "hostcm/strings.h"
#include "tests/yol/strings/string_store_fixture.h"
#include "yol/include/string_services.h"

#include "host/core/narrowing.h"

namespace {

class OutputPaths : public ::testing::Test {
 protected:
  void SetUp() override { pool_ = wmrpc(0, 4096, 0, nullptr); }
  void TearDown() override { xmpoold(pool_); }

  // Adds a level under *slot; the status of yoladdp.
  Status add(OutputPathNode** slot, std::string_view name, uint32_t flags = 0, int32_t count = 0,
             std::string_view label = {}, int64_t value2 = 0) {
    return yoladdp(slot, pool_, count, name.data(), size32(name.size()), 0, label.data(),
                   size32(label.size()), value2, flags);
  }
  // The slot is a local copy of the parent pointer, so a caller can add several children to one
  // parent. With a null parent the new level becomes a root.
  OutputPathNode* level(OutputPathNode* parent, std::string_view name, uint32_t flags = 0) {
    OutputPathNode* slot = parent;
    EXPECT_EQ(add(&slot, name, flags), 0) << name;
    return slot;
  }
  std::string render(OutputPathNode* node, int32_t form = pathform::names, char separator = '.',
                     int32_t* length_out = nullptr) {
    char* text = nullptr;
    int32_t length = 0;
    EXPECT_EQ(yolforp(node, pool_, form, separator, 0, nullptr, &text, &length), 0);
    if (length_out) *length_out = length;
    // A null text becomes "<null>", so a rendering that was not made differs from an empty one.
    return text ? std::string(text, static_cast<size_t>(length)) : "<null>";
  }

  Pool* pool_ = nullptr;
};

TEST_F(OutputPaths, NamesUpTo32CharactersAreKeptAndLongerOnesAreMadeButRefused) {
  const std::string name32(32, 'a'), name33(33, 'b');
  OutputPathNode* top = level(nullptr, "Proc");
  OutputPathNode* slot = top;
  // Trailing blanks are dropped before the length is judged: 35 characters go in, 32 remain, and
  // the name is accepted.
  EXPECT_EQ(add(&slot, name32 + "   "), 0);
  EXPECT_EQ(slot->name_length, 32);
  EXPECT_EQ(std::string(output_path_name(slot)), name32);

  slot = top;
  // The status alone does not tell whether a level was made: a name that is too long yields
  // bad_name and a level, a blank one yields bad_name and none.
  EXPECT_EQ(add(&slot, name33), pathstatus::bad_name);
  ASSERT_NE(slot, top);  // made and linked all the same
  EXPECT_EQ(std::string(output_path_name(slot)), name33);
  EXPECT_EQ(top->child, slot);

  slot = top;
  EXPECT_EQ(add(&slot, "    "), pathstatus::bad_name);
  EXPECT_EQ(slot, top);  // nothing made: the slot keeps the parent
  EXPECT_EQ(yoladdp(&slot, pool_, 0, "x", -1, 0, nullptr, 0, 0, 0), pathstatus::bad_name);
  EXPECT_EQ(slot, top);
}

TEST_F(OutputPaths, LinksKeepRootDepthAndTheCurrentChild) {
  OutputPathNode* top = level(nullptr, "Proc");
  EXPECT_EQ(top->root, top);
  EXPECT_EQ(top->depth, 1);
  EXPECT_EQ(top->ordinal, 1);
  EXPECT_NE(wzmis(top->stamp), 0);

  OutputPathNode* group = level(top, "Group");
  EXPECT_EQ(group->root, top);
  EXPECT_EQ(group->depth, 2);
  EXPECT_EQ(top->child, group);

  // A leaf does not become current: its parent's child is cleared; a later
  // directory sibling becomes the child again. A detached level leaves it alone.
  OutputPathNode* leaf = level(group, "Table", pathflag::leaf);
  EXPECT_EQ(leaf->parent, group);
  EXPECT_EQ(group->child, nullptr);
  OutputPathNode* sub = level(group, "Sub");
  EXPECT_EQ(group->child, sub);
  OutputPathNode* detached = level(group, "Aside", pathflag::detached);
  EXPECT_EQ(group->child, sub);
  EXPECT_EQ(detached->depth, 3);

  // A leaf renders only the directory levels above it.
  EXPECT_EQ(render(leaf), "Proc.Group.Sub");
}

TEST_F(OutputPaths, LabelledAndCountedBitsComeFromTheLevelOrItsAncestors) {
  OutputPathNode* slot = nullptr;
  ASSERT_EQ(add(&slot, "Proc", pathflag::labelled | pathflag::counted), 0);
  EXPECT_EQ(slot->flags & (pathflag::labelled | pathflag::counted), 0u);  // the caller's bits do not count
  OutputPathNode* top = slot;
  // The count of 2 sets the counted bit and the label sets the labelled bit. B below passes
  // neither and gets both from this level.
  ASSERT_EQ(add(&slot, "A", 0, 2, "The label"), 0);
  EXPECT_EQ(slot->flags & (pathflag::labelled | pathflag::counted), pathflag::labelled | pathflag::counted);
  EXPECT_EQ(std::string(output_path_label(slot)), "The label");
  ASSERT_EQ(add(&slot, "B"), 0);
  EXPECT_EQ(slot->flags & (pathflag::labelled | pathflag::counted), pathflag::labelled | pathflag::counted);
  slot = top;
  // C hangs under Proc, which has neither bit. A non-zero last value is enough for labelled
  // without any label text, while a count of 0 leaves counted off.
  ASSERT_EQ(add(&slot, "C", 0, 0, {}, 7), 0);
  EXPECT_EQ(slot->flags & (pathflag::labelled | pathflag::counted), pathflag::labelled);
}

TEST_F(OutputPaths, PlainNamesRenderAsTheyAreOthersAsNameLiterals) {
  // The plain names here start with a letter or underscore and go on with letters, digits or
  // underscores. The others are rendered as literals, such as '2x'n.
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {{"A", true}, {"_a1", true}, {"abc_9", true}, {"2x", false}, {"a-b", false}, {"a b", false}};
  for (const auto& c : cases) {
    OutputPathNode* node = level(nullptr, c.name);
    EXPECT_EQ(node->quoted, c.plain ? 0 : 1) << c.name;
    EXPECT_EQ(render(node), c.plain ? std::string(c.name) : "'" + std::string(c.name) + "'n") << c.name;
  }
}

TEST_F(OutputPaths, RenderingFormsSequencesAndHiddenLevels) {
  OutputPathNode* top = level(nullptr, "Proc");
  OutputPathNode* by = nullptr;
  {
    OutputPathNode* slot = top;
    ASSERT_EQ(add(&slot, "ByGroup1", 0, 0, "Sex='F'"), 0);
    by = slot;
  }
  OutputPathNode* table = level(by, "Table");
  // The sequence is set after the level was made, and rendering appends it to the name as "#10".
  table->sequence = 10;

  int32_t length = 0;
  EXPECT_EQ(render(table, pathform::names, '.', &length), "Proc.ByGroup1.Table#10");
  // Proc is 4, ByGroup1 is 8 and Table#10 is 8 characters; the two separators make it 22.
  EXPECT_EQ(length, 22);
  // A level with a label shows it in quotes, with each inner quote doubled. A level without one
  // falls back to its name.
  EXPECT_EQ(render(table, pathform::labels), "Proc.'Sex=''F'''.Table#10");
  EXPECT_EQ(render(table, pathform::rooted, '\\'), "\\Proc\\ByGroup1\\Table#10");

  // Hidden levels are skipped; a hidden last level leaves the separator before
  // it outside the length.
  by->flags |= pathflag::hidden;
  EXPECT_EQ(render(table), "Proc.Table#10");
  table->flags |= pathflag::hidden;
  EXPECT_EQ(render(table, pathform::names, '.', &length), "Proc");
  EXPECT_EQ(length, 4);

  // ByGroup1 is hidden by now, so the parent found for Table is Proc, one level further up.
  EXPECT_EQ(yolparp(table), top);
  EXPECT_EQ(yolparp(top), nullptr);
  EXPECT_EQ(yolparp(nullptr), nullptr);
}

TEST_F(OutputPaths, WithoutMemoryNothingIsMadeOrRendered) {
  OutputPathNode* top = level(nullptr, "Proc");
  OutputPathNode* slot = top;
  EXPECT_EQ(yoladdp(&slot, nullptr, 0, "A", 1, 0, nullptr, 0, 0, 0), st::out_of_memory);
  EXPECT_EQ(slot, top);
  // The pointer starts out non-null, so the check below proves that the failed call cleared it.
  char* text = reinterpret_cast<char*>(1);
  int32_t length = 0;
  EXPECT_EQ(yolforp(top, nullptr, pathform::names, '.', 0, nullptr, &text, &length), st::out_of_memory);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(length, -1);
}

using OutputPathTags = testing_support::StringStoreTest;

TEST_F(OutputPathTags, TagModeShowsTagsInAngleBrackets) {
  OutputPathNode* top = nullptr;
  ASSERT_EQ(yoladdp(&top, pool_, 0, "Proc", 4, 0, nullptr, 0, 0, 0), 0);
  OutputPathNode* table = top;
  ASSERT_EQ(yoladdp(&table, pool_, 0, "Table", 5, 0, nullptr, 0, 0, 0), 0);
  // The tag is a handle into the string store, so yolforp needs that same store to turn it back
  // into text. Table has no tag and keeps its name.
  top->tag = yolstxt(store_, "Means", 5);
  char* text = nullptr;
  int32_t length = 0;
  ASSERT_EQ(yolforp(table, pool_, pathform::names, '.', 1, store_, &text, &length), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "<Means>.Table");
  // Without a string manager tags are not shown.
  ASSERT_EQ(yolforp(table, pool_, pathform::names, '.', 1, nullptr, &text, &length), 0);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "Proc.Table");
}

}  // namespace
