// The root module's lookup entry, the root adapter YOL.ODA and the root view
// YOL.VIEW, called through the class system with the real server and string
// store.
#include <gtest/gtest.h>

#include <algorithm>

#include "host/core/conditions.h"
#include "host/core/log.h"

#include "oda_fixture.h"
#include "support/class_request.h"

using namespace testing_support;

namespace {
// Asks the module's entry directly, without the class system, so the status is the module's own
// answer and no fallback to a root class can hide a refusal.
Status lookup(const char* package, const char* name) { return ask_entry(quvoda, package, name); }

// The names lie just beside the accepted one: "yolx" and "odax" are a character too long and "yo"
// is one too short, so comparing only a prefix would let one of them through.
TEST(QuvodaLookup, OdaOnlyInPackageYolAnythingElseIsRefusedWithTheModuleName) {
  for (auto [package, name] : {std::pair{"yolx", "oda"}, {"yo", "ODA"}, {"html", "oda"}, {"yol", "odax"},
                               {"yol", "manager"}}) {
    std::string log;
    host_log_capture(&log);
    EXPECT_EQ(lookup(package, name), st::class_not_found) << package << "." << name;
    // Capture ends inside the loop because the string it writes to is gone after this turn.
    host_log_capture(nullptr);
  }
  ClassRequest* none = nullptr;
  EXPECT_EQ(quvoda(0, &none), 0);  // initialisation does nothing
}

using Oda = OdaTest;

// The lookup ignores case, and the layout name shows which class was really found: asking for
// Html.VIEW gives YOL.VIEW.
TEST_F(Oda, OdaInYolAnyCaseAndViewsInAnyPackageAreFound) {
  ClassRecord* cls = nullptr;
  ASSERT_EQ(host_find_class("Yol", "ODA", &cls), 0);
  EXPECT_EQ(cls->layout->name, "YOL.ODA");
  ASSERT_EQ(host_find_class("Html", "VIEW", &cls), 0);  // no module claims it: the root view
  EXPECT_EQ(cls->layout->name, "YOL.VIEW");
}

TEST_F(Oda, NewRegistersWithTheServerUnderItsNameAndDeleteDisconnects) {
  Object* a = adapter("TEST", "First");
  ASSERT_NE(a, nullptr);
  const int64_t id = data_of<OdaData>(a, a->cls)->destination_number;
  EXPECT_NE(id, 0);
  // The destination name keeps the case it was given in.
  EXPECT_STREQ(data_of<OdaData>(a, a->cls)->destination_name, "First");
  EXPECT_STREQ(data_of<OdaData>(a, a->cls)->family_name, "TEST");
  // Taken off the fixture's list so that TearDown does not delete the adapter a second time.
  adapters_.clear();
  EXPECT_EQ(host_delete(a), 0);
}

TEST_F(Oda, RefreshAnswersNoRestartAndWithoutItemsFails) {
  Object* a = adapter("TEST");
  // The flag goes in as 1, so reading 0 afterwards proves that the method wrote its answer into
  // the item.
  AttributeItem restart = item_flag(0, 1);
  EXPECT_EQ(send(a, sel::refresh, restart), 0);
  EXPECT_EQ(restart.type, ty::flag);
  EXPECT_EQ(item_int(restart), 0);
  EXPECT_EQ(send(a, sel::refresh), st::bad_item);
}

// The server sends 525 again when an open destination's options change: only a
// list without entries is reset, so an exclusion list stays one.
TEST_F(Oda, PresentationResetsOnlyAListWithoutEntries) {
  // Both lists start with sense 1, empty_match 0 and each_match 1. Without entries these become 0,
  // 1 and 0; with one entry all three stay as they were.
  Object* a = adapter("TEST");
  SelectionEntry entry{};
  struct Case {
    SelectionEntry* first;
    int32_t sense, empty_match, each_match;
  } cases[] = {{nullptr, 0, 1, 0}, {&entry, 1, 0, 1}};
  for (const Case& c : cases) {
    SelectionList list{};
    list.first = c.first;
    list.sense = 1;
    list.empty_match = 0;
    list.each_match = 1;
    ASSERT_EQ(send(a, sel::presentation, item_ptr(0, &list)), 0);
    // The adapter holds the address of the caller's list, not a copy, and the resets below are
    // made in that same list.
    EXPECT_EQ(data_of<OdaData>(a, a->cls)->selection, &list);
    EXPECT_EQ(list.sense, c.sense) << (c.first ? "with entries" : "empty");
    EXPECT_EQ(list.empty_match, c.empty_match);
    EXPECT_EQ(list.each_match, c.each_match);
  }
}

// A view shares the output's pool for the MONOSPACE family or when it is a BY_VIEW; TEST with
// TABLE_VIEW or TREE_VIEW gets a pool of its own. The two TABLE_VIEW cases differ only in the
// family, and the three TEST cases only in the view name.
TEST_F(Oda, TheViewsPoolFollowsTheFamilyAndTheViewName) {
  struct Case {
    const char* family;
    const char* view;
    bool shared;
  } cases[] = {
      {"MONOSPACE", "TABLE_VIEW", true},
      {"TEST", "TABLE_VIEW", false},
      {"TEST", "BY_VIEW", true},
      {"TEST", "TREE_VIEW", false},
  };
  for (const Case& c : cases) {
    // Cleared on each turn so that the count of one view below covers this case alone.
    recorder() = Recorder{};
    Object* a = adapter(c.family, c.family);
    OutputInterface out = interface(c.view);
    ASSERT_EQ(add_output(a, out), 0) << c.family << " " << c.view;
    ASSERT_EQ(recorder().views.size(), 1u);
    Object* view = recorder().views[0];
    EXPECT_EQ(view->pool == output_pool_, c.shared) << c.family << " " << c.view;
    EXPECT_EQ(shared_pool(view), c.shared ? 1 : 0);
    // The family also serves as the package in which the view class is looked up.
    EXPECT_EQ(view->cls->layout->package, c.family);
    EXPECT_EQ(send(view, sel::end_output), 0);
  }
}

TEST_F(Oda, NoViewNameMeansNoViewAndStatusZero) {
  Object* a = adapter("TEST");
  OutputInterface out = interface("");
  EXPECT_EQ(add_output(a, out), 0);
  EXPECT_TRUE(recorder().views.empty());
}

// A view class neither the family nor the root module has: logged once,
// condition 1012, no view.
TEST_F(Oda, AFailedViewIsLoggedRaisedAndLeavesNothing) {
  Object* a = adapter("NOFAMILY");
  OutputInterface out = interface("NO_SUCH_VIEW");
  // Drops conditions raised earlier, since the comparison below expects 1012 to be the only one.
  host_step_conditions_clear();
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(add_output(a, out), st::make(0x80000000u));
  host_log_capture(nullptr);
  // Each log line ends in a newline, so one newline means one message.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_EQ(host_step_conditions(), std::vector<int32_t>{1012});
  EXPECT_TRUE(recorder().views.empty());
}

// The registered name has exactly 32 characters and the requested one has 41. The class is found
// only if the nine characters of "_AND_MORE" are dropped and nothing more.
TEST_F(Oda, AViewClassNameIsCutAt32Characters) {
  add_test_view("TEST", "V2345678901234567890123456789012");
  Object* a = adapter("TEST");
  OutputInterface out = interface("V2345678901234567890123456789012_AND_MORE");
  ASSERT_EQ(add_output(a, out), 0);
  ASSERT_EQ(recorder().views.size(), 1u);
  EXPECT_EQ(recorder().views[0]->cls->layout->name, "TEST.V2345678901234567890123456789012");
  send(recorder().views[0], sel::end_output);
}

// The road of one output object through a destination: the view reads every
// row, ends at 428, and the data object then deletes itself.
TEST_F(Oda, AViewReadsEveryRowAndTheDataObjectEndsWithIt) {
  Object* a = adapter("TEST");
  Object* d = data();
  OutputInterface out = interface("TABLE_VIEW", d);
  ASSERT_EQ(add_output(a, out), 0);
  ASSERT_EQ(recorder().views.size(), 1u);
  Object* view = recorder().views[0];
  EXPECT_NE(data_of<ViewData>(view, view->cls)->strings, nullptr);
  // The three rows are put and the data is terminated before the view ends. They arrive in a
  // single call, recorded as rows=3 final=1, and the view's delete comes after it.
  for (int32_t row = 0; row < 3; ++row) ASSERT_EQ(send(d, sel::put), 0);
  ASSERT_EQ(send(d, sel::term), 0);
  ASSERT_EQ(send(view, sel::end_output), 0);
  EXPECT_EQ(recorder().calls, (std::vector<std::string>{"adapter setup", "view 766 rows=3 final=1", "view delete"}));
}

TEST_F(Oda, StringSetSizeMinusOneSkipsTheStringSetButReadsTheRows) {
  // Set after SetUp has reset the recorder and before add_output, because the adapter's setup
  // reads it during that call.
  recorder().no_string_set = true;
  Object* a = adapter("TEST");
  Object* d = data();
  OutputInterface out = interface("TABLE_VIEW", d);
  ASSERT_EQ(add_output(a, out), 0);
  Object* view = recorder().views.at(0);
  EXPECT_EQ(data_of<ViewData>(view, view->cls)->strings, nullptr);
  // A transfer without a string set shows that only the strings were left out and reading rows was
  // still arranged.
  EXPECT_NE(data_of<ViewData>(view, view->cls)->transfer, nullptr);
  ASSERT_EQ(send(d, sel::term), 0);
  EXPECT_EQ(send(view, sel::end_output), 0);
}

// Neither view is ended by the test, so both recorded deletes can come only from deleting the
// adapter.
TEST_F(Oda, DeletingTheAdapterDeletesItsViewsFirst) {
  Object* a = adapter("TEST");
  OutputInterface first = interface("TABLE_VIEW");
  OutputInterface second = interface("TREE_VIEW");
  ASSERT_EQ(add_output(a, first), 0);
  ASSERT_EQ(add_output(a, second), 0);
  adapters_.clear();
  EXPECT_EQ(host_delete(a), 0);
  EXPECT_EQ(std::count(recorder().calls.begin(), recorder().calls.end(), "view delete"), 2);
}

// The manager tells an output object's dependents of its end with the
// object's interface: that output's view ends there (closing what it wrote
// while its data object and document still exist); another output's stays.
TEST_F(Oda, TheEndOfItsOutputObjectEndsAView) {
  Object* a = adapter("TEST");
  Object* other = nullptr;
  const AttributeItem in_pool = item_ptr(attr::pool, output_pool_);
  ASSERT_EQ(host_new_inst("base", "object", &other, &in_pool), 0);
  OutputInterface first = interface("TABLE_VIEW");
  OutputInterface second = interface("TREE_VIEW");
  // Both views hang on the same adapter and differ in their output object, so the adapter has to
  // match on the output to end the right one.
  second.output = other;
  ASSERT_EQ(add_output(a, first), 0);
  ASSERT_EQ(add_output(a, second), 0);
  // Plays the manager's part: it sends the output object a change whose first item is the
  // end_output selector and whose last is the interface of the output that ends.
  const auto ended = [&](Object* output, OutputInterface& out) {
    return send(output, sel::changed, item_i32(0, sel::end_output), item_i32(attr::notify_value, -1),
                item_ptr(attr::output_interface, &out));
  };
  ASSERT_EQ(ended(output_, first), 0);
  EXPECT_EQ(std::count(recorder().calls.begin(), recorder().calls.end(), "view delete"), 1);
  // Repeating the notice must succeed and leave the count at 1, as the first view is already gone
  // and the second belongs to the other output.
  ASSERT_EQ(ended(output_, first), 0);  // nothing left to end
  EXPECT_EQ(std::count(recorder().calls.begin(), recorder().calls.end(), "view delete"), 1);
  ASSERT_EQ(ended(other, second), 0);
  EXPECT_EQ(std::count(recorder().calls.begin(), recorder().calls.end(), "view delete"), 2);
  // The fixture does not know this object, and it lives in the output pool, so it must go before
  // TearDown drops that pool.
  host_delete(other);
}

// The view is created directly, not by an adapter, so no setup has linked it to anything. Unlink
// must still answer 0.
TEST_F(Oda, UnlinkOfAViewNeverSetUpTouchesNothing) {
  Object* view = nullptr;
  const AttributeItem own_pool = item_ptr(attr::pool, wmrpc(0, 1024, 0, nullptr));  // the view's delete drops it
  ASSERT_EQ(host_new_inst("test", "table_view", &view, &own_pool), 0);
  EXPECT_EQ(send(view, sel::unlink), 0);
  EXPECT_EQ(send(view, sel::update, item_obj(attr::adapter_object, nullptr), item_i32(0, 3)), 0);  // not a deletion
  // Here the first item is a name instead of the adapter object, and update refuses it with an
  // error status.
  EXPECT_EQ(send(view, sel::update, item_i32(attr::name, 0)), st::make(0x80122041u));
  EXPECT_EQ(send(view, sel::delete_), 0);
}
}  // namespace
