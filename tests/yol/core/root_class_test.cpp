/*
 * Checks how objects of the root class are tied to the session block, how method tracing is
 * switched through that tie, and how the module's class lookup answers. An object can be made only
 * once yoltini has set up the session block. Tracing is then turned on by writing the block's
 * trace mask, which existing objects see at once. The trace tests capture the log around the
 * traced call and compare whole lines.
 */
#include <gtest/gtest.h>

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "support/yol_session.h"
#include "yol/include/yol_object.h"
#include "yol/core/tracing.h"

using namespace testing_support;

namespace {
using RootClass = YolSession;

// yoltini is deliberately not called here. The object is placed in a pool of the test's own, so
// its live byte count shows that the failed creation gave back whatever it had allocated.
TEST_F(RootClass, NewWithoutSessionBlockFailsAndLeavesNothing) {
  Pool* pool = wmrpc(0, 1024, 0, session_->context);
  AttributeItem placement = item_ptr(attr::pool, pool);
  Object* o = nullptr;
  EXPECT_EQ(host_new_inst("yol", "yol", &o, &placement), st::no_session_block);
  EXPECT_EQ(o, nullptr);
  EXPECT_EQ(pool->live_bytes, 0);
  xmpoold(pool);
}

TEST_F(RootClass, NewTiesTheObjectToItsSession) {
  with_doubles();
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  Object* o = nullptr;
  ASSERT_EQ(host_new_inst("yol", "YOL", &o, nullptr), 0);
  auto* d = data_of<YolData>(o, o->cls);
  // The object holds a pointer to the session block and not a copy of its switches, which is why
  // the mask written below changes the answer for an object that already exists. The casts are
  // there because the two pointer types differ.
  EXPECT_EQ(static_cast<void*>(d->trace), static_cast<void*>(b));
  EXPECT_EQ(d->options, &b->options);
  EXPECT_EQ(d->session, b);
  EXPECT_FALSE(yol_tracing(o, o->cls));
  write_trace_word(&b->trace_mask, b->trace_mask | trace::methods);
  EXPECT_TRUE(yol_tracing(o, o->cls));
  host_delete(o);
}

TEST_F(RootClass, TheOneTraceGuardWritesForObjectsOfItsClassesWhenTheSessionTraces) {
  with_doubles();
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  Object* o = nullptr;
  Object* set = nullptr;
  ASSERT_EQ(host_new_inst("yol", "YOL", &o, nullptr), 0);
  ASSERT_EQ(host_new_inst("collection", "set", &set, nullptr), 0);
  auto traced = [&](Object* self) {
    std::string log;
    host_log_capture(&log);
    { TraceGuard trace(self, self->cls, sel::add); }
    host_log_capture(nullptr);
    return log;
  };
  EXPECT_EQ(traced(o), "");
  write_trace_word(&b->trace_mask, b->trace_mask | trace::methods);
  EXPECT_EQ(traced(o), "YOL: OBJ(YOL.YOL) OM_add(164) : Entered.\nYOL: OBJ(YOL.YOL) OM_add(164) : Exited.\n");
  EXPECT_EQ(traced(set), "") << "not an object of the main module's classes";
  host_delete(set);
  host_delete(o);
}

// Whether a class descends from YOL.YOL is kept with the class, and holds only
// for the YOL.YOL it was found for: once the root is built again, objects of the
// old class carry no switch the trace may trust.
TEST_F(RootClass, AClassKeepsItsTraceAnswerOnlyUntilTheRootIsBuiltAgain) {
  with_doubles();
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  write_trace_word(&b->trace_mask, b->trace_mask | trace::methods);
  Object* o = nullptr;
  ASSERT_EQ(host_new_inst("yol", "YOL", &o, nullptr), 0);
  EXPECT_NE(method_trace_switch(o, o->cls), nullptr);
  EXPECT_NE(method_trace_switch(o, o->cls), nullptr) << "asked again, from the class's kept answer";
  ClassRequest r{};
  r.class_name = "YOL";
  r.class_length = 3;
  r.package_name = "YOL";
  r.package_length = 3;
  ClassRequest* rp = &r;
  // Asking for the class again builds a second root class record. The old object keeps its old
  // class, whose kept answer must then no longer count.
  ASSERT_EQ(quvyol(1, &rp), 0);
  ASSERT_NE(r.result, o->cls) << "a second YOL.YOL";
  EXPECT_EQ(method_trace_switch(o, o->cls), nullptr) << "the old class no longer descends from the root";
  host_delete(o);
}

TEST_F(RootClass, LookupNamesMatchIgnoringCaseAtExactLength) {
  struct Case {
    const char* package;
    const char* cls;
    bool found;
  } cases[] = {
      {"yol", "yol", true},       {"YOL", "Yol", true},        {"yol", "yolx", false},
      {"yol", "yo", false},       {"template", "notes", false}, {"nopkg", "yol", false},
  };
  // The length is passed apart from the text, and both a longer name, yolx, and a shorter one, yo,
  // must miss. The failure text repeats the class name as the caller spelled it.
  for (const auto& c : cases) {
    ClassRequest r{};
    r.class_name = c.cls;
    r.class_length = static_cast<int32_t>(std::strlen(c.cls));
    r.package_name = c.package;
    r.package_length = static_cast<int32_t>(std::strlen(c.package));
    ClassRequest* rp = &r;
    Status s = quvyol(1, &rp);
    EXPECT_EQ(!failed(s), c.found) << c.package << "." << c.cls;
    if (!c.found) {
      EXPECT_TRUE(status_is(s, st::class_not_found));
      EXPECT_EQ(host_status_text(s), std::string("Class ") + c.cls + " was not found in module QUVYOL.");
    }
  }
  // A count of 0 succeeds without the request array being looked at, so null is allowed there.
  EXPECT_EQ(quvyol(0, nullptr), 0);
}

struct TraceCase {
  bool with_class;
  int task;  // 0 none, 1 current, 2 another
  int32_t selector;
  const char* text;
  const char* expected;
};

TEST_F(RootClass, TraceLinesByteForByte) {
  ClassRecord* yolcls = nullptr;
  ASSERT_EQ(host_find_class("yol", "yol", &yolcls), 0);
  Task* other = host_task_begin(session_, "PROC2");
  // A selector without a known name, such as 4023, leaves the name empty but keeps the number.
  // With no text the line ends in the blank after its last part, and a task other than the current
  // one is shown as current->other.
  const TraceCase cases[] = {
      {false, 0, 0, nullptr, "YOL: "},
      {true, 0, 3, "Entered.", "YOL: OBJ(YOL.YOL) OM_new(3) : Entered."},
      {false, 1, 0, nullptr, "YOL: TASK(MAIN) "},
      {false, 2, 4, nullptr, "YOL: TASK(MAIN->PROC2) OM_delete(4) "},
      {false, 0, 0, "plain", "YOL: : plain"},
      {true, 0, 4023, nullptr, "YOL: OBJ(YOL.YOL) OM_(4023) "},
  };
  for (const auto& c : cases) {
    std::string log;
    host_log_capture(&log);
    const Task* task = c.task == 0 ? nullptr : c.task == 1 ? host_current_task() : other;
    // The text goes through "%s" so that a percent sign in it would not be taken as a format.
    if (c.text)
      yoltrce(c.with_class ? yolcls->layout : nullptr, task, c.selector, "%s", c.text);
    else
      yoltrce(c.with_class ? yolcls->layout : nullptr, task, c.selector, nullptr);
    host_log_capture(nullptr);
    EXPECT_EQ(log, std::string(c.expected) + "\n");
  }
}
}  // namespace
