// The group requests through the task's real output manager: by-groups as
// levels and a by-group output object, run groups, suppression.
#include <gtest/gtest.h>

#include <string>

#include "tests/yol/output/manager_fixture.h"

namespace testing_support::routing {
namespace {

using ManagerGroups = ManagerSession;

// Opens and closes by-groups and run groups on the session's manager, then reads the outcome from
// its output path. A request's effect shows in two places: `current_parent`, the node new output
// would hang under, and `by_state.by_output`, set while a by-group is open. The tests compare a
// node's name and its parent to tell a replaced level from a nested one.
std::string level_name(const OutputPathNode* n) {
  return n ? std::string(output_path_name(n), static_cast<size_t>(n->name_length)) : "(none)";
}

Status bygroup(Object* m, AttributeItem about, int32_t start) {
  return send(m, sel::bygroup, about, item_i32(0, start));
}

TEST_F(ManagerGroups, ByGroupsReplaceEachOtherUnderTheProcedureLevelAndEnd) {
  Object* m = manager();
  ASSERT_NE(m, nullptr);
  ManagerData* d = manager_data(m);
  ASSERT_EQ(bygroup(m, item_text(attr::label, "A=x B=3"), 1), 0);
  ASSERT_NE(d->by_state.by_output, nullptr);
  EXPECT_EQ(level_name(d->current_parent), "ByGroup1");
  // Kept so that the later checks can show the second by-group as a sibling of the first, and the
  // end request returning to this same node.
  OutputPathNode* procedure = d->current_parent->parent;
  ASSERT_NE(procedure, nullptr);
  EXPECT_EQ(std::string(output_path_label(d->current_parent), static_cast<size_t>(d->current_parent->label_length)),
            "A=x B=3");
  ASSERT_EQ(bygroup(m, item_text(attr::label, "A=y B=4"), 1), 0);
  EXPECT_EQ(level_name(d->current_parent), "ByGroup2");
  EXPECT_EQ(d->current_parent->parent, procedure);
  ASSERT_EQ(bygroup(m, item_text(attr::label, ""), 0), 0);
  EXPECT_EQ(d->by_state.by_output, nullptr);
  EXPECT_EQ(d->current_parent, procedure);
  EXPECT_TRUE(conditions().empty());
}

TEST_F(ManagerGroups, SuppressedByGroupsAndRunGroups) {
  Object* m = manager();
  ManagerData* d = manager_data(m);
  // Suppression lasts until the 0 sent below; a by-group asked for in between still succeeds but
  // opens no level.
  ASSERT_EQ(send(m, sel::bygroup, item_i32(attr::by_suppress, 1)), 0);
  ASSERT_EQ(bygroup(m, item_text(attr::label, "A=x"), 1), 0);
  EXPECT_EQ(d->by_state.by_output, nullptr);
  ASSERT_EQ(send(m, sel::bygroup, item_i32(attr::by_suppress, 0)), 0);
  ASSERT_EQ(send(m, sel::group), 0);
  EXPECT_EQ(level_name(d->current_parent), "RUN");
  OutputPathNode* above = d->current_parent->parent;
  ASSERT_EQ(send(m, sel::group), 0);  // the second run group replaces the first
  EXPECT_EQ(level_name(d->current_parent), "RUN");
  EXPECT_EQ(d->current_parent->parent, above);
  EXPECT_EQ(send(m, sel::bycast, item_i32(0, 1)), 0);
}

}  // namespace
}  // namespace testing_support::routing
