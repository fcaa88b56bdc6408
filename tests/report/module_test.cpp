// The report-model module's entry, BI.DATA's delegation and BI.VIEW's retry
// after making room.
#include "report/include/bi_view.h"
#include "report_fixture.h"

using namespace testing_support;

namespace {
// Checks how the module hands out its classes, how a data object passes class-level questions to a
// delegate, and how a view repeats a call that ran short of memory. The entry is called directly
// through ask(); the other tests register small classes whose methods are the free functions
// below. Those functions have no fixture to write to, so they keep what they saw in the static
// records behind asked() and script(). These records outlive a test and have to be reset before
// each use.
class ModuleTest : public ReportTest {};

Status ask(const char* package, const char* name) {
  ClassRequest r{};
  r.class_name = name;
  r.class_length = static_cast<int32_t>(std::strlen(name));
  r.package_name = package;
  r.package_length = static_cast<int32_t>(std::strlen(package));
  ClassRequest* p = &r;
  Status s = quvyolbi(1, &p);
  // A success that brings no class record is turned into an error, so a test that sees 0 also
  // knows that a class came back.
  if (!failed(s) && !r.result) return st::attr_not_set;
  return s;
}

TEST_F(ModuleTest, EntryComparesTheClassNameAloneWithItsLength) {
  // The package plays no part: "any", "x" and an empty one all find their class, and case is
  // ignored. CellCltnX is one letter too long and CellCltnIterato one too short, so neither a
  // prefix of a known name nor an extension of one may match.
  struct Case {
    const char* package;
    const char* name;
    bool found;
  } cases[] = {
      {"bi", "CellCltn", true},       {"any", "CELLCLTN", true},     {"", "cellcltniterator", true},
      {"yol", "Data", true},          {"BI", "view", true},          {"bi", "CellCltnX", false},
      {"bi", "Cell", false},          {"bi", "CellCltnIterato", false}, {"bi", "GIXClient", true},
      {"bi", "Table_Adapter", true},  {"x", "graph_adapter", true},  {"bi", "Element_Adapter", true},
  };
  for (const Case& c : cases) {
    const Status s = ask(c.package, c.name);
    if (c.found) {
      EXPECT_EQ(s, 0) << c.package << "." << c.name;
    } else {
      EXPECT_EQ(s, st::class_not_found) << c.name;
      // The message repeats the name just as it was asked for, with its case kept.
      EXPECT_EQ(host_status_text(s), std::string("Class ") + c.name + " was not found in module QUVYOLBI.");
    }
  }
  EXPECT_EQ(quvyolbi(0, nullptr), 0) << "the host's call at load time";
  // A count of one with a null request must not be followed. It is answered as a class not found,
  // and the message has null.load where the name would stand.
  ClassRequest* none = nullptr;
  EXPECT_EQ(quvyolbi(1, &none), st::class_not_found);
  EXPECT_EQ(host_status_text(st::class_not_found), "Class null.load was not found in module QUVYOLBI.");
  ClassRecord* cls = nullptr;
  ASSERT_EQ(host_find_class("bi", "view", &cls), 0);
  EXPECT_EQ(cls->layout->name, "BI.VIEW") << "the report view, not the root view every package has";
}

// A class-level delegate that records what it was asked.
struct Asked {
  int32_t selector = 0;
  int32_t count = 0;
};
Asked& asked() {
  static Asked a;
  return a;
}
// Answers in place of a real delegate. It keeps the id of the second item and sets its value to
// 42, provided there is a second item. The status 0x123 is neither 0 nor an error used elsewhere
// in the test, so seeing it at the caller proves that the delegate's own status was passed on.
Status delegate_answer(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  asked() = {selector, count};
  if (count > 1) items[1] = item_i32(items[1].id, 42);
  return 0x123;
}

TEST_F(ModuleTest, DataHandsClassLevelQuestionsToItsDelegate) {
  asked() = {};
  std::vector<TestMethod> methods;
  for (int32_t selector : {sel::class_level, sel::class_level_value, sel::class_level_extra, sel::output_class_level})
    methods.push_back({selector, delegate_answer, 1});
  add_test_class({"TEST", "CLASSINFO", "BASE.OBJECT", 16, methods, {}});
  Object* data = make("bi", "data");
  ASSERT_NE(data, nullptr);
  for (int32_t selector : {sel::class_level, sel::class_level_value, sel::class_level_extra, sel::output_class_level}) {
    // With no delegate set, each of the four questions fails with this status and does not quietly
    // succeed.
    EXPECT_EQ(send(data, selector, item_i32(0, 1)), st::make(0x8012200Eu)) << selector;
  }
  Object* info = make("test", "classinfo");
  ASSERT_EQ(send(data, sel::set_attrs, item_obj(attr::delegate, info), item_i32(attr::first_crossing, 6),
                 item_i32(attr::crossing_count, 4)),
            0);
  for (int32_t selector : {sel::class_level, sel::class_level_value, sel::class_level_extra, sel::output_class_level}) {
    AttributeItem out = item_of(0, ty::i32);
    // The item in the middle is the one the delegate fills in. The count of 3 shows that the items
    // arrive as sent, with none added or removed.
    EXPECT_EQ(send(data, selector, item_i32(0, 2), out, item_i32(0, 3)), 0x123);
    EXPECT_EQ(asked().selector, selector);
    EXPECT_EQ(asked().count, 3);
    EXPECT_EQ(out.v.i32, 42) << "answers come back through the items";
  }
  AttributeItem range[3] = {item_of(attr::first_crossing, ty::i32), item_of(attr::crossing_count, ty::i32),
                            item_of(attr::delegate, ty::object)};
  ASSERT_EQ(send(data, sel::get_attrs, std::span<AttributeItem>(range)), 0);
  EXPECT_EQ(range[0].v.i32, 6);
  EXPECT_EQ(range[1].v.i32, 4);
  EXPECT_EQ(range[2].v.obj, info);
  EXPECT_EQ(send(data, sel::make_room), 0) << "a report table's data answers make_room";
  // The table data object below works as before.
  AttributeItem column[3] = {item_i32(attr::value_type, 5), item_i32(attr::length, 8), item_of(attr::name, ty::handle)};
  // One column of length 8 is defined, so after dsup_init the row length must be 8 too. This shows
  // that setting a delegate leaves the column handling underneath intact.
  column[2].v.ptr = text("x");
  ASSERT_EQ(send(data, sel::new_col, std::span<AttributeItem>(column)), 0);
  ASSERT_EQ(send(data, sel::dsup_init), 0);
  AttributeItem length = item_of(attr::row_length, ty::i32);
  ASSERT_EQ(send(data, sel::get_attrs, length), 0);
  EXPECT_EQ(length.v.i32, 8);
}

// fail_over: a callee answering scripted statuses and a data object whose
// make_room answers one.
struct Script {
  // Statuses that callee returns one after the other. Once they run out it returns 0, so a call
  // too many looks like a success and is caught by the count in calls.
  std::vector<Status> answers;
  int calls = 0;
  int32_t last_count = -1;
  Status room = 0;
  int rooms = 0;
};
Script& script() {
  static Script s;
  return s;
}
Status callee(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem*, Callable*) {
  Script& s = script();
  s.last_count = count;
  const Status answer = s.calls < static_cast<int>(s.answers.size()) ? s.answers[static_cast<size_t>(s.calls)] : 0;
  ++s.calls;
  return answer;
}
Status room(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ++script().rooms;
  return script().room;
}

// fail_over takes the selector and the target as its first two items and passes on the rest. Four
// items are sent, so callee must see a count of 2, on the retry as well as on the first call.
TEST_F(ModuleTest, FailOverRetriesOnceAfterMakingRoom) {
  add_test_class({"TEST", "CALLEE", "BASE.OBJECT", 16, {{sel::next_cell, callee, 1}}, {}});
  add_test_class({"TEST", "SOURCE", "BASE.OBJECT", 16, {{sel::make_room, room, 1}}, {}});
  Object* view = make("bi", "view", {}, true);
  Object* target = make("test", "callee");
  Object* source = make("test", "source");
  ASSERT_TRUE(view && target && source);
  auto* d = data_of<BiViewData>(view, view->cls);
  // fail_over asks the data object in the view's interface copy to make room, so the test puts its
  // own there by hand.
  d->view.interface_copy.data = source;
  // Room is made only after a shortage, and the target is then called once more. The masked
  // shortage shows that the second answer, 5, is returned as it is. If make_room fails, its status
  // replaces the callee's and there is no second call. In the last case the 0 in third place is
  // never reached: the second out_of_memory is final.
  struct Case {
    const char* what;
    std::vector<Status> answers;
    Status room;
    Status want;
    int calls;
    int rooms;
  } cases[] = {
      {"success", {0}, 0, 0, 1, 0},
      {"not a shortage", {st::stream_unreadable}, 0, st::stream_unreadable, 1, 0},
      {"shortage, room, retry", {st::make(0x8000801Eu), 0}, 0, 0, 2, 1},
      {"masked shortage", {st::make(0x80467818u), 5}, 0, 5, 2, 1},
      {"make_room fails", {st::make(0x8000801Eu)}, st::make(0x80000803u), st::make(0x80000803u), 1, 1},
      {"one retry only", {st::out_of_memory, st::out_of_memory, 0}, 0, st::out_of_memory, 2, 1},
  };
  for (const Case& c : cases) {
    // Resets the counters along with the answers, since the record still holds the previous case.
    script() = {c.answers, 0, -1, c.room, 0};
    EXPECT_EQ(send(view, sel::fail_over, item_i32(0, sel::next_cell), item_obj(0, target), item_i32(0, 1),
                   item_i32(0, 2)),
              c.want)
        << c.what;
    EXPECT_EQ(script().calls, c.calls) << c.what;
    EXPECT_EQ(script().rooms, c.rooms) << c.what;
    EXPECT_EQ(script().last_count, 2) << c.what;
  }
  // Over a report table's data object the retry goes ahead.
  Object* data = make("bi", "data");
  d->view.interface_copy.data = data;
  script() = {{st::make(0x8000801Eu), 0}, 0, -1, 0, 0};
  EXPECT_EQ(send(view, sel::fail_over, item_i32(0, sel::next_cell), item_obj(0, target)), 0);
  EXPECT_EQ(script().calls, 2);
  // Takes out the pointer that was set by hand, so the view no longer refers to the data object
  // when the fixture is torn down.
  d->view.interface_copy.data = nullptr;
}
}  // namespace
