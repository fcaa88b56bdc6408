// The manager's group requests (bygroup, group, bycast) over a recording
// manager: its add_output shows the by-group output at a test adapter's by
// view; the path levels come from a real directory under a procedure level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "destinations/oda/include/by_view.h"
#include "host/services/by_variables.h"
#include "host/stores/datasets.h"
#include "host/stores/libraries.h"
#include "support/class_builder.h"
#include "yol/output/manager/by_groups.h"

#include "oda_fixture.h"

using namespace testing_support;

namespace {

// The calls that reach the test handlers, in order. The three manager handlers and the adapter's
// bygroup handler each append one entry, and the tests compare the whole list, so an extra entry
// anywhere breaks their expectations. The vector lives as long as the process, hence the clear in
// SetUp.
std::vector<std::string>& events() {
  static std::vector<std::string> e;
  return e;
}
// The handlers below are plain functions that cannot see the fixture, so SetUp passes them the
// adapter, the output and the string manager through these globals.
Object* g_adapter = nullptr;
Object* g_output = nullptr;
Object* g_strings = nullptr;
// Holds each OutputInterface beyond the handler that filled it. SetUp reserves eight places: up to
// that number emplace_back moves nothing, so the addresses given to the adapter stay valid.
std::vector<OutputInterface> g_interfaces;

// Plays the manager's part in opening an output: items[0] is the caller's slot for the output,
// items[1] the data object, and the items from index 2 on are searched for the view name. The
// filled interface then goes to the real adapter, whose status is returned.
Status mgr_add_output(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  events().push_back("add_output");
  OutputInterface& out = g_interfaces.emplace_back();
  out.output = g_output;
  out.data = count > 1 ? items[1].v.obj : nullptr;
  out.string_manager = g_strings;
  out.scope_count = -1;
  for (int32_t i = 2; i < count; ++i)
    if (items[i].id == attr::view_name) out.view_name = static_cast<StringHandle>(items[i].v.ptr);
  items[0].v.obj = g_output;
  return send(g_adapter, sel::add_output, item_ptr(0, &out));
}
// Ends the views the recorder holds and then empties its list, so that a later end_output does not
// reach the same views again.
Status mgr_end_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  events().push_back("end_output");
  for (Object* v : recorder().views) send(v, sel::end_output);
  recorder().views.clear();
  return 0;
}
// Records the integer of the first item, or 0 when there is none; a request carrying 431 therefore
// appears as "changed 431".
Status mgr_changed(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  events().push_back("changed " + std::to_string(count > 0 ? item_int(items[0]) : 0));
  return 0;
}
// The text is fixed and not read from the items: it shows only that the bygroup selector reached
// the adapter.
Status adapter_bygroup(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  events().push_back("broadcast 431");
  return 0;
}
// The by-line of every row as the by view built it.
std::vector<std::string>& bylines() {
  static std::vector<std::string> b;
  return b;
}
// The parent runs first because the by-line is built there; reading byline_text earlier would give
// the previous group's line. A call whose second item is absent or not above zero adds nothing.
// The text is copied by its length, without relying on a terminator.
Status by_view_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  Status s = wobmth(self, context->parent, selector, count, items);
  const auto* d = data_of<ByViewData>(self, context);
  if (count > 1 && item_int(items[1]) > 0) bylines().emplace_back(d->byline_text, static_cast<size_t>(d->byline_length));
  return s;
}

class ByGroups : public OdaTest {
 protected:
  void SetUp() override {
    OdaTest::SetUp();
    events().clear();
    bylines().clear();
    g_interfaces.clear();
    g_interfaces.reserve(8);
    // The subclass is registered under BYG, the same name the adapter receives as its family
    // below; the two must agree for this by view to be the one used.
    add_test_class({"BYG", "BY_VIEW", "YOL.BY_VIEW", static_cast<int32_t>(sizeof(ByViewData)),
                    {{sel::process_data, by_view_process, 1}}, {}});
    add_test_class({"TEST", "BYODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, adapter_setup, 1}, {sel::bygroup, adapter_bygroup, 1}}, {}});
    add_test_class({"TEST", "BYMANAGER", "BASE.OBJECT", 16,
                    {{sel::add_output, mgr_add_output, 1}, {sel::end_output, mgr_end_output, 1}, {sel::changed, mgr_changed, 1}},
                    {}});
    AttributeItem name = item_text(attr::context_name, "BYG");
    ASSERT_EQ(host_new_inst("test", "byoda", &g_adapter, nullptr, 1, &name), 0);
    adapters_.push_back(g_adapter);
    ASSERT_EQ(send(g_adapter, sel::set_attrs, item_text(attr::adapter_family, "BYG")), 0);
    ASSERT_EQ(host_new_inst("test", "bymanager", &manager_, nullptr), 0);
    g_output = output_;
    g_strings = strings_;
    AttributeItem made[3] = {item_obj_out(0), item_obj(attr::string_manager, strings_),
                             item_ptr(attr::level_slot, &current_)};
    // The directory is given the address of current_ and moves that pointer itself. After the add
    // below, current_ is already the new "Proc" level, which is why procedure_ can be copied from
    // it.
    ASSERT_EQ(host_new_inst("yol", "directory", &directory_, nullptr, 2, &made[1]), 0);
    ASSERT_EQ(send(directory_, sel::add, item_text(attr::name, "Proc")), 0);
    procedure_ = current_;
    // The initializer is positional, so its order must follow the fields of ByGroupManager. Most
    // entries are addresses of fixture members: a request changes state_, current_ and
    // page_pending_ directly, and the tests read the results there.
    m_ = ByGroupManager{manager_, &state_, &by_level_, &run_level_, &current_, &page_pending_, 1, &directory_,
                        strings_, session_->context, block_->server.object, nullptr, nullptr};
  }
  // GoogleTest runs this even after a fatal failure in SetUp, so the level is deleted only if
  // current_ was set. The adapters go first, and their list is emptied so that no deleted pointer
  // remains in it.
  void TearDown() override {
    for (Object* a : adapters_) host_delete(a);
    adapters_.clear();
    if (current_) send(directory_, sel::delete_, item_ptr(0, procedure_));
    host_delete(manager_);
    OdaTest::TearDown();
  }
  // A null level becomes "(none)", so a failed expectation prints a readable name instead of
  // dereferencing null.
  static std::string level_name(const OutputPathNode* n) {
    return n ? std::string(output_path_name(n), static_cast<size_t>(n->name_length)) : "(none)";
  }
  // Sends the two-item form of the request: what the group is about (a label or a data set
  // handle), then 1 to start a group or 0 to end the series.
  Status bygroup(AttributeItem about, int32_t start) {
    AttributeItem items[2] = {about, item_i32(0, start)};
    return bygroup_request(m_, 2, items);
  }
  AttributeItem text(std::string_view s) { return item_text(attr::label, s); }

  Object* manager_ = nullptr;
  Object* directory_ = nullptr;
  OutputPathNode* current_ = nullptr;
  OutputPathNode* procedure_ = nullptr;
  OutputPathNode* by_level_ = nullptr;
  OutputPathNode* run_level_ = nullptr;
  int32_t page_pending_ = 0;
  ByGroupState state_{};
  ByGroupManager m_{};
};

TEST_F(ByGroups, ByLinesAsTextMakeOneLabelColumnAndReplacingLevels) {
  ASSERT_EQ(bygroup(text("A=x"), 1), 0);
  ASSERT_NE(state_.by_output, nullptr);
  EXPECT_EQ(level_name(current_), "ByGroup1");
  EXPECT_EQ(current_->parent, procedure_);
  EXPECT_EQ(std::string(output_path_label(current_), static_cast<size_t>(current_->label_length)), "A=x");
  ColumnRecord* label = nullptr;
  // get_attrs writes its answer into the item passed, so the column pointer is read from `first`
  // after the call.
  AttributeItem first = item_of(attr::first_column, ty::v64);
  ASSERT_EQ(send(state_.by_data, sel::get_attrs, first), 0);
  label = static_cast<ColumnRecord*>(first.v.ptr);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(yolgstr_copy(strings_, label->name), "LABEL");
  EXPECT_EQ(label->width, 256);
  EXPECT_EQ(label->next, nullptr);
  ASSERT_EQ(bygroup(text("A=y"), 1), 0);
  EXPECT_EQ(level_name(current_), "ByGroup2");
  EXPECT_EQ(current_->parent, procedure_);  // the second replaced the first
  ASSERT_EQ(bygroup(text(""), 0), 0);
  EXPECT_EQ(current_, procedure_);           // removed at the end
  EXPECT_EQ(state_.by_output, nullptr);
  EXPECT_EQ(events(), (std::vector<std::string>{"broadcast 431", "add_output", "end_output", "changed 431"}));
  EXPECT_EQ(page_pending_, 1);
}

TEST_F(ByGroups, WithoutEventsNothingIsBroadcastAndNoPageIsAsked) {
  // The requests match the start and end of the previous test; without by events the "broadcast
  // 431" and "changed 431" entries disappear, while the output is still opened and ended.
  m_.by_events = 0;
  ASSERT_EQ(bygroup(text("A=x"), 1), 0);
  ASSERT_EQ(bygroup(text(""), 0), 0);
  EXPECT_EQ(events(), (std::vector<std::string>{"add_output", "end_output"}));
  EXPECT_EQ(page_pending_, 0);
}

TEST_F(ByGroups, SuppressionMakesLaterRequestsNoOpsUntilLifted) {
  // A request holding only by_suppress opens no group; it just switches the suppression. While it
  // is on, both bygroup and bycast return 0 and leave by_output null, so success alone does not
  // prove that a group exists.
  AttributeItem off = item_i32(attr::by_suppress, 1);
  ASSERT_EQ(bygroup_request(m_, 1, &off), 0);
  ASSERT_EQ(bygroup(text("A=x"), 1), 0);
  AttributeItem cast = item_i32(0, 5);
  ASSERT_EQ(bycast_request(m_, 1, &cast), 0);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state_.by_output, nullptr);
  AttributeItem on = item_i32(attr::by_suppress, 0);
  ASSERT_EQ(bygroup_request(m_, 1, &on), 0);
  ASSERT_EQ(bygroup(text("A=x"), 1), 0);
  EXPECT_NE(state_.by_output, nullptr);
  ASSERT_EQ(bygroup(text(""), 0), 0);
}

// A data set of two BY variables: one output object, a row of two columns
// per group, read by the by view as "A=x B=3".
TEST_F(ByGroups, ADataSetsByVariablesGiveTheColumnsAndTheByLine) {
  MemberDescriptor member{};
  ASSERT_EQ(host_member_descriptor("", "bygroups", "DATA", &member), 0);
  DsHandle ds = 0;
  ASSERT_EQ(xoopen(&ds, &member, ds_open::output), 0);
  DsHandle t = 0;
  char a[8];
  double b = 0;
  ASSERT_EQ(xvputi(ds, 2, 0, &t), 0);
  VariableDescriptor va, vb;
  xvnamei(&va);
  va.type = ds_type::character, va.length = 8, va.name = "A", va.name_length = 1;
  xvnamei(&vb);
  vb.type = ds_type::numeric, vb.length = 8, vb.name = "B", vb.name_length = 1;
  ASSERT_EQ(xvputd(t, &va, 0, a, 8), 0);
  ASSERT_EQ(xvputd(t, &vb, 0, &b, 8), 0);
  ASSERT_EQ(xvpute(t), 0);
  const int32_t numbers[2] = {1, 2};
  void* values[2] = {a, &b};
  // The declaration keeps the addresses of a and b, not their values. Overwriting the two
  // variables is therefore enough to move to the next group, with no new declaration.
  ASSERT_EQ(host_by_declare(ds, numbers, values, 2), 0);
  AttributeItem set = item_i64(attr::positional, static_cast<int64_t>(ds));
  // Character values have a fixed width of eight, padded with blanks and without a terminator; the
  // by-line shows just "x".
  std::memcpy(a, "x       ", 8);
  b = 3;
  ASSERT_EQ(bygroup(set, 1), 0);
  std::memcpy(a, "y       ", 8);
  b = 4.5;
  ASSERT_EQ(bygroup(set, 1), 0);
  EXPECT_EQ(level_name(current_), "ByGroup2");
  EXPECT_EQ(std::string(output_path_label(current_), static_cast<size_t>(current_->label_length)), "A=y B=4.5");
  ASSERT_EQ(bygroup(set, 0), 0);
  EXPECT_EQ(bylines(), (std::vector<std::string>{"A=x B=3", "A=y B=4.5"}));
  // Two groups went through, but they are two rows of one output object, so add_output was called
  // once.
  EXPECT_EQ(std::count(events().begin(), events().end(), "add_output"), 1);
  // Withdraws the declaration before a and b go out of scope, since it refers to their storage.
  host_by_declare(ds, nullptr, nullptr, 0);
  EXPECT_EQ(xvputt(t), 0);
  EXPECT_EQ(xoclose(ds, 0), 0);
}

TEST_F(ByGroups, RunGroupsReplaceEachOtherAndNamedGroupsNest) {
  ASSERT_EQ(group_request(m_, sel::group, 0, nullptr), 0);
  EXPECT_EQ(level_name(current_), "RUN");
  // Kept for a comparison of addresses only: the next request replaces this level, so it must not
  // be read through afterwards.
  OutputPathNode* first = current_;
  ASSERT_EQ(group_request(m_, sel::group, 0, nullptr), 0);
  EXPECT_EQ(level_name(current_), "RUN");
  EXPECT_NE(current_, first);
  EXPECT_EQ(current_->parent, procedure_);
  AttributeItem named[3] = {item_text(attr::name, "Part"), item_text(attr::label, "The part"),
                            item_obj_out(attr::result_object)};
  // Nested groups go below the current level instead of replacing it. The path grows from Proc/RUN
  // to Proc/RUN/Part, and the request without items then adds a level with the default name GROUP
  // below Part.
  ASSERT_EQ(group_request(m_, sel::group_nested, 3, named), 0);
  EXPECT_EQ(level_name(current_), "Part");
  EXPECT_EQ(level_name(current_->parent), "RUN");
  EXPECT_EQ(named[2].v.obj, directory_);
  ASSERT_EQ(group_request(m_, sel::group_nested, 0, nullptr), 0);
  EXPECT_EQ(level_name(current_), "GROUP");
  EXPECT_EQ(level_name(current_->parent), "Part");
}

TEST_F(ByGroups, AGroupsScalarsNeedTheirKeyFirst) {
  AttributeItem key = item_of(attr::scalar_name, ty::handle);
  key.v.ptr = yolstxt(strings_, "x", 1);
  // The order matters: the scalar_name item sets the key under which the following scalar_value is
  // stored. The object owned by the new level then counts one element.
  AttributeItem keyed[2] = {key, item_i32(attr::scalar_value, 7)};
  ASSERT_EQ(group_request(m_, sel::group_nested, 2, keyed), 0);
  ASSERT_NE(current_, procedure_);
  ASSERT_NE(current_->owned, nullptr);
  AttributeItem count = item_of(attr::element_count, ty::i32);
  ASSERT_EQ(send(current_->owned, sel::get_attrs, count), 0);
  EXPECT_EQ(count.v.i32, 1);
  OutputPathNode* before = current_;
  // With no key before the value the request still returns 0, so only the unchanged current_ shows
  // that nothing was made.
  AttributeItem keyless = item_i32(attr::scalar_value, 7);
  EXPECT_EQ(group_request(m_, sel::group_nested, 1, &keyless), 0);
  EXPECT_EQ(current_, before);  // no level made
}

}  // namespace
