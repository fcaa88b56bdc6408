// Report.CrossingGen: the crossings it is given, in order, then done; a list
// that does not fit is refused before anything is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "standins/report_crossing_gen.h"
#include "host/core/tasks.h"
#include "support/failure_loop.h"

namespace {
// Drives Report.CrossingGen from creation through repeated `next` calls. make_gen hands it a list
// by address, and walk collects its answers until it says done; the last case puts one creation
// and one call through the failure loop. Each plain test declares a HostEnv first, because the
// session must be open before a generator is made and end after it is deleted. The environment
// cannot be copied, since a copy would end the same session a second time.
struct HostEnv {
  HostEnv() : session(host_session_begin("T")) {}
  ~HostEnv() {
    host_session_end(session);
    host_classes_reset();
  }
  HostEnv(const HostEnv&) = delete;
  HostEnv& operator=(const HostEnv&) = delete;
  Session* session;
};

Status make_gen(const CrossingList* list, Object** out) {
  // The cast is there only because the item carries a non-const pointer. A null list passes
  // through as well, so that the refusal shows in the status.
  AttributeItem given = item_ptr(attr::positional, const_cast<CrossingList*>(list));
  return host_new_inst("Report", "CrossingGen", out, nullptr, 1, &given);
}

// next until done: the crossings answered, in order.
std::vector<const Crossing*> walk(Object* gen) {
  std::vector<const Crossing*> out;
  // Ten rounds are well above the two crossings used here; the bound turns a generator that never
  // finishes into a failure instead of a hang.
  for (int guard = 0; guard < 10; ++guard) {
    // Both items are made anew in each round, so an answer left from the round before cannot pass
    // for a new one.
    AttributeItem done = item_i32(attr::positional, -1);
    AttributeItem crossing = item_ptr(attr::crossing, nullptr);
    EXPECT_EQ(send(gen, sel::next, done, crossing), 0);
    if (done.v.i32 == 1) {
      EXPECT_EQ(crossing.v.ptr, nullptr);
      return out;
    }
    out.push_back(static_cast<const Crossing*>(crossing.v.ptr));
  }
  ADD_FAILURE() << "never done";
  return out;
}

TEST(ReportCrossingGen, AnswersEachCrossingOnceThenDone) {
  HostEnv env;
  Crossing a{}, b{};
  const Crossing* const two[] = {&a, &b};
  struct Case {
    const char* name;
    CrossingList list;
    std::vector<const Crossing*> expected;
  } cases[] = {
      {"two crossings", {two, 2, 0}, {&a, &b}},
      {"no crossing", {nullptr, 0, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* gen = nullptr;
    ASSERT_EQ(make_gen(&c.list, &gen), 0);
    EXPECT_EQ(walk(gen), c.expected);
    // The second walk gets done = 1 on its first call, so a finished generator does not start
    // over.
    EXPECT_EQ(walk(gen), std::vector<const Crossing*>{}) << "stays done";
    host_delete(gen);
  }
}

TEST(ReportCrossingGen, RefusesListsThatDoNotFitWithOneLogLine) {
  HostEnv env;
  Crossing a{};
  // The first entry is good on purpose: the hole is reached only by the second `next`.
  const Crossing* const holed[] = {&a, nullptr};
  // A count of -1 with a real array and a count of 3 without one are both refused at creation,
  // whereas the list with a hole has a fitting count and array and is accepted there.
  const CrossingList negative{holed, -1, 0}, absent_array{nullptr, 3, 0}, holed_list{holed, 2, 0};
  for (const CrossingList* list : {&negative, &absent_array}) {
    std::string log;
    host_log_capture(&log);
    Object* gen = nullptr;
    EXPECT_EQ(make_gen(list, &gen), st::bad_item);
    EXPECT_EQ(gen, nullptr);
    host_log_capture(nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  }
  Object* gen = nullptr;
  EXPECT_EQ(make_gen(nullptr, &gen), st::bad_item);
  ASSERT_EQ(make_gen(&holed_list, &gen), 0);
  AttributeItem done = item_i32(attr::positional, -1);
  AttributeItem crossing = item_ptr(attr::crossing, nullptr);
  EXPECT_EQ(send(gen, sel::next, done, crossing), 0);
  EXPECT_EQ(send(gen, sel::next, done, crossing), st::bad_item) << "an absent crossing is refused";
  host_delete(gen);
}

using testing_support::FailureCase;
// At namespace scope, so the lambdas below can use the list without capturing it.
const Crossing kOne{};
const Crossing* const kOneList[] = {&kOne};
const CrossingList kList{kOneList, 1, 0};
const FailureCase<HostEnv> kCases[] = {
    {"REPORT.CROSSINGGEN",
     [](HostEnv&) {
       AttributeItem given = item_ptr(attr::positional, const_cast<CrossingList*>(&kList));
       return testing_support::object_life("Report", "CrossingGen", {given}, [](Object* gen) {
         // Only the done item is sent; the crossing itself is not asked for.
         AttributeItem done = item_i32(attr::positional, 0);
         return send(gen, sel::next, done);
       });
     }},
};
YOL_FAILURE_LOOP(CrossingGenLoop, HostEnv, kCases);
}  // namespace
