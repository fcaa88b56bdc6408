// YOL.DIRECTORY: levels added under the owner's current level and removed
// again, each announced to the open destinations (start 529, end 530).
#include <gtest/gtest.h>

#include "tests/yol/output/routing_fixture.h"
#include "yol/include/string_services.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
using Strings = std::vector<std::string>;

class Directory : public RoutingSession {
 protected:
  void SetUp() override {
    RoutingSession::SetUp();
    AttributeItem extra[] = {item_obj(attr::string_manager, nullptr), item_ptr(attr::level_slot, &current_)};
    ASSERT_EQ(host_new_inst("yol", "directory", &dir_, nullptr, 2, extra), 0);
    html_ = open("HTML");
    recorder().calls.clear();
  }
  OutputPathNode* add(const char* name, std::vector<AttributeItem> more = {}) {
    more.insert(more.begin(), item_text(attr::name, name));
    Status s = send(dir_, sel::add, std::span<AttributeItem>(more));
    EXPECT_EQ(s, 0) << host_status_text(s);
    return current_;
  }

  Object* dir_ = nullptr;
  OutputPathNode* current_ = nullptr;
  int64_t html_ = 0;
};

TEST_F(Directory, LevelsAreAnnouncedAndClosedDeepestFirst) {
  OutputPathNode* proc = add("Proc");
  OutputPathNode* group = add("Group");
  add("Inner");
  EXPECT_EQ(recorder().levels, Strings({"+Proc", "+Group", "+Inner"}));
  EXPECT_EQ(proc->level_id + 2, current_->level_id);
  EXPECT_EQ(group->child, current_);
  // 233 two levels up closes the two levels below it, the deeper first.
  recorder().levels.clear();
  OutputPathNode* next = add("Next", {item_ptr(attr::under_level, proc)});
  EXPECT_EQ(recorder().levels, Strings({"-Inner", "-Group", "+Next"}));
  EXPECT_EQ(next->parent, proc);
  EXPECT_EQ(proc->child, next);
  // A leaf does not become current and clears its parent's child.
  OutputPathNode* leaf_parent = current_;
  add("Table", {item_flag(attr::dir_leaf, 1)});
  EXPECT_EQ(current_, leaf_parent);
  EXPECT_EQ(leaf_parent->child, nullptr);
}

TEST_F(Directory, DeleteWithoutItemsAtTheTopRemovesTheLevelAndTheDirectory) {
  add("Proc");
  add("Group");
  EXPECT_EQ(send(dir_, sel::delete_), 0);  // the current level only: the directory stays
  EXPECT_EQ(current_->name_length, 4);
  recorder().levels.clear();
  ObjectRef alive{};
  obj_ref_link(&alive, dir_);
  EXPECT_EQ(send(dir_, sel::delete_), 0);
  EXPECT_EQ(current_, nullptr);
  EXPECT_EQ(recorder().levels, Strings({"-Proc"}));
  EXPECT_EQ(alive.object, nullptr) << "the directory went with its last level";
}

TEST_F(Directory, ABlankNameChangesNothingAndALongNameIsKeptWhole) {
  OutputPathNode* proc = add("Proc");
  EXPECT_EQ(send(dir_, sel::add, item_text(attr::name, "   ")), pathstatus::bad_name);
  EXPECT_EQ(current_, proc);
  const std::string long_name(33, 'x');
  EXPECT_EQ(send(dir_, sel::add, item_text(attr::name, long_name)), pathstatus::bad_name);
  EXPECT_EQ(current_->name_length, 33);
  EXPECT_EQ(current_->parent, proc);
  EXPECT_EQ(calls(sel::directory_start).size(), 2u);
}

// A level's tag is a copy of the text given, unique among the tags of the
// directory's levels and at most 32 characters long.
TEST_F(Directory, TagsAreCopiesUniqueAmongTheDirectorysLevels) {
  auto tag_of = [](const OutputPathNode* level) {
    const char* text = nullptr;
    int32_t length = 0;
    if (!level->tag || failed(yolgstr(nullptr, level->tag, &text, &length)) || !text) return std::string("?");
    return std::string(text, static_cast<size_t>(length));
  };
  StringHandle given = yolstxt(nullptr, "Sales", 5);
  const OutputPathNode* proc = add("Proc", {item_text(attr::tag, "Sales")});
  AttributeItem as_handle = item_of(attr::tag, ty::handle);
  as_handle.v.ptr = given;
  const OutputPathNode* group = add("Group", {as_handle});
  const OutputPathNode* inner = add("Inner", {item_text(attr::tag, std::string(40, 't'))});
  EXPECT_EQ(tag_of(proc), "Sales");
  EXPECT_NE(group->tag, given) << "a copy";
  EXPECT_NE(tag_of(group), "Sales");
  EXPECT_EQ(tag_of(group).substr(0, 5), "Sales");
  EXPECT_EQ(tag_of(inner).size(), 32u);
  EXPECT_EQ(recorder().levels, Strings({"+Proc", "+Group", "+Inner"}));
  // A null or empty tag is none.
  AttributeItem none = item_of(attr::tag, ty::handle);
  EXPECT_EQ(add("Null", {none})->tag, nullptr);
  EXPECT_EQ(add("Empty", {item_text(attr::tag, "")})->tag, nullptr);
  // The last level's delete takes the directory and its tags with it.
  while (current_) ASSERT_EQ(send(dir_, sel::delete_), 0);
}

TEST_F(Directory, ADetachedLevelLeavesTheCurrentPathAndAnswersItsNode) {
  OutputPathNode* proc = add("Proc");
  AttributeItem out = item_ptr(attr::level_out, proc);
  ASSERT_EQ(send(dir_, sel::add, item_text(attr::name, "Side"), item_flag(attr::keep_open, 1), item_i32(attr::route, 1), out),
            0);
  auto* side = static_cast<OutputPathNode*>(out.v.ptr);
  ASSERT_NE(side, proc);
  EXPECT_EQ(side->parent, proc);
  EXPECT_EQ(side->route, 1);
  EXPECT_EQ(current_, proc);
  EXPECT_EQ(proc->child, nullptr);
  EXPECT_EQ(send(dir_, sel::delete_, item_ptr(0, side)), 0);
  EXPECT_EQ(current_, proc);  // the removed level's parent
}
}  // namespace
