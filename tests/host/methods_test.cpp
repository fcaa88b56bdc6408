// The typed method layer: a class built from one table, the items view, send
// and the trace guard.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/tasks.h"

namespace {

std::vector<std::string>& lines() {
  static std::vector<std::string> l;
  return l;
}

void record_trace(Object*, const ClassRecord*, int32_t selector, const char* text) {
  lines().push_back(std::string(selector_name(selector)) + " " + text);
}

Status probe_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Items in(count, items);
  if (in.size() < 2) return st::bad_item;
  answer_i32(in[1], in.i32(attr::page_size, -1) + 1);
  return 0;
}

Status probe_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return call_fixed(self, context->parent, sel::new_, count, items);
}

constexpr Method kMethods[] = {
    {sel::new_, probe_new, Bind::class_method},
    {sel::add, probe_add, Bind::instance},
    {sel::parse, nullptr, Bind::declared, 1},
};
const char* const kModules[] = {"PROBE   ", "OTHER   "};

Status probe_setup(ClassRequest* request) {
  return setup_class(request, {"PROBE", "THING", "BASE.OBJECT", kModules, {}, 8}, kMethods);
}

Status probe_lookup(int32_t flag, ClassRequest** request) { return flag == 0 ? 0 : probe_setup(*request); }
// The module that would bind `parse`: it binds nothing.
Status other_lookup(int32_t, ClassRequest**) { return 0; }

class Methods : public ::testing::Test {
 protected:
  void SetUp() override {
    host_register_module("probe", probe_lookup);
    host_register_module("other", other_lookup);
    host_catalog_route("probe", "", "probe");
    session_ = host_session_begin("T");
    ASSERT_EQ(host_new_inst("PROBE", "THING", &thing_, nullptr), 0);
    lines().clear();
  }
  void TearDown() override {
    host_delete(thing_);
    host_session_end(session_);
    host_classes_reset();
  }
  Session* session_ = nullptr;
  Object* thing_ = nullptr;
};

TEST_F(Methods, OneTableDeclaresAndBindsAndADeclaredRowAnswersZeroUntilBound) {
  AttributeItem out = item_of(attr::positional, ty::i32);
  EXPECT_EQ(send(thing_, sel::add, item_i32(attr::page_size, 41), out), 0);
  EXPECT_EQ(out.v.i32, 42) << "an item passed as a variable is an out item";
  EXPECT_EQ(send(thing_, sel::add), st::bad_item) << "no items: count 0";
  EXPECT_EQ(send(thing_, sel::parse), 0) << "declared here, bound by another module";
  EXPECT_EQ(send(thing_, sel::merge), st::no_method);
}

TEST_F(Methods, SendOverAnArrayWorksOutTheCountAndAnswersInPlace) {
  AttributeItem items[] = {item_i32(attr::page_size, 1), item_of(attr::positional, ty::i32), item_i32(attr::positional, 7)};
  EXPECT_EQ(send(thing_, sel::add, items), 0);
  EXPECT_EQ(items[1].v.i32, 2);
  std::vector<AttributeItem> v = {item_text(attr::name, "x"), item_of(attr::positional, ty::i32)};
  EXPECT_EQ(send_to(thing_, thing_->cls, sel::add, v), 0);
  EXPECT_EQ(v[1].v.i32, 0) << "page size absent: the fallback -1, plus one";
}

TEST_F(Methods, TheGuardWritesEnteredAndExitedThroughTheInstalledWriter) {
  AttributeItem out = item_of(attr::positional, ty::i32);
  send(thing_, sel::add, item_i32(attr::positional, 0), out);
  EXPECT_TRUE(lines().empty()) << "no writer installed";
  set_method_trace(record_trace);
  send(thing_, sel::add, item_i32(attr::positional, 0), out);
  {
    TraceGuard gone(thing_, thing_->cls, sel::remove);
    gone.cancel();
  }
  {
    TraceGuard early(thing_, thing_->cls, sel::write);
    early.exit();  // once: going out of scope adds nothing
  }
  { TraceGuard none(nullptr, thing_->cls, sel::remove); }
  set_method_trace(nullptr);
  EXPECT_EQ(lines(), (std::vector<std::string>{"add Entered.", "add Exited.", "remove Entered.", "write Entered.",
                                           "write Exited."}));
}

// With a switch installed, an object is traced while its word's lowest bit
// is set: the word is found once, on entry, and read again on exit; an object
// the switch answers null for has no lines.
uint32_t g_switch_word = 0;
Object* g_switchless = nullptr;
const uint32_t* test_switch(Object* self, const ClassRecord*) { return self == g_switchless ? nullptr : &g_switch_word; }

TEST_F(Methods, TheSwitchDecidesEachLine) {
  set_method_trace(record_trace, test_switch);
  struct Case {
    uint32_t on_entry, on_exit;
    bool switchless;
    std::vector<std::string> expected;
  } cases[] = {
      {1, 1, false, {"remove Entered.", "remove Exited."}},
      {0, 0, false, {}},
      {3, 2, false, {"remove Entered."}},
      {0, 1, false, {"remove Exited."}},
      {1, 1, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.expected));
    lines().clear();
    g_switchless = c.switchless ? thing_ : nullptr;
    write_trace_word(&g_switch_word, c.on_entry);
    {
      TraceGuard guard(thing_, thing_->cls, sel::remove);
      write_trace_word(&g_switch_word, c.on_exit);
    }
    EXPECT_EQ(lines(), c.expected);
  }
  write_trace_word(&g_switch_word, 1);
  g_switchless = nullptr;
  lines().clear();
  trace_method_line(thing_, thing_->cls, sel::remove, "Exited.");
  EXPECT_EQ(lines(), std::vector<std::string>{"remove Exited."}) << "a single line asks the switch too";
  write_trace_word(&g_switch_word, 0);
  set_method_trace(nullptr);
}

// What a traced method reads on entry, for each installed writer and switch:
// no writer means no word (the switch is not asked), a writer alone a word
// that is always on, a null object never a word.
int g_switch_asked = 0;
const uint32_t* counting_switch(Object*, const ClassRecord*) {
  ++g_switch_asked;
  return &g_switch_word;
}

TEST_F(Methods, TheEntryWordFollowsTheInstalledHooks) {
  struct Case {
    MethodTraceFn write;
    MethodTraceSwitch on;
    bool null_object;
    const uint32_t* expected;
    int asked;
  } cases[] = {
      {nullptr, nullptr, false, nullptr, 0},
      {nullptr, counting_switch, false, nullptr, 0},
      {record_trace, nullptr, false, &kMethodAlwaysTraced, 0},
      {record_trace, counting_switch, false, &g_switch_word, 1},
      {record_trace, counting_switch, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "writer " << (c.write != nullptr) << " switch " << (c.on != nullptr));
    set_method_trace(c.write, c.on);
    g_switch_asked = 0;
    EXPECT_EQ(method_trace_switch(c.null_object ? nullptr : thing_, thing_->cls), c.expected);
    EXPECT_EQ(g_switch_asked, c.asked);
  }
  EXPECT_EQ(kMethodAlwaysTraced & 1u, 1u);
  set_method_trace(nullptr);
}

// The switch is asked only while some word is on: words written one after
// another (the same value twice, bits beside the lowest) keep the count true,
// and a method that began with none on still finds its word on exit.
TEST_F(Methods, TheSwitchIsAskedOnlyWhileAWordIsOn) {
  set_method_trace(record_trace, counting_switch);
  uint32_t other_word = 0;
  struct Step {
    uint32_t* word;
    uint32_t value;
    int asked;  // by one guarded method
    std::vector<std::string> expected;
  } steps[] = {
      {&g_switch_word, 0, 0, {}},
      {&g_switch_word, 6, 0, {}},  // bits beside the lowest switch nothing
      {&other_word, 1, 1, {}},     // another object's word is on: this one is asked, and off
      {&g_switch_word, 7, 1, {"remove Entered.", "remove Exited."}},
      {&g_switch_word, 1, 1, {"remove Entered.", "remove Exited."}},  // on again, counted once
      {&other_word, 0, 1, {"remove Entered.", "remove Exited."}},
      {&g_switch_word, 0, 0, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "word " << (step.word == &g_switch_word ? "own" : "other") << " = " << step.value);
    write_trace_word(step.word, step.value);
    lines().clear();
    g_switch_asked = 0;
    { TraceGuard guard(thing_, thing_->cls, sel::remove); }
    EXPECT_EQ(g_switch_asked, step.asked);
    EXPECT_EQ(lines(), step.expected);
  }
  // Switched on inside the method: only its exit is traced.
  lines().clear();
  {
    TraceGuard guard(thing_, thing_->cls, sel::remove);
    write_trace_word(&g_switch_word, 1);
  }
  EXPECT_EQ(lines(), std::vector<std::string>{"remove Exited."});
  write_trace_word(&g_switch_word, 0);
  set_method_trace(nullptr);
}

// A method that asked for its switch on entry and found none stays without
// lines, whatever is switched on inside it; one that skipped the switch
// finds its word on exit.
TEST_F(Methods, WhatTheEntryFoundDecidesTheExit) {
  uint32_t other_word = 0;  // another object's: while it is on, entries ask
  struct Case {
    MethodTraceFn write;  // installed on entry (with test_switch when set)
    bool switchless, other_on;
    std::vector<std::string> expected;
  } cases[] = {
      {nullptr, false, false, {}},
      {record_trace, true, true, {}},
      {record_trace, false, false, {"remove Exited."}},  // no word was on: the switch was skipped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "writer " << (c.write != nullptr) << " switchless " << c.switchless);
    set_method_trace(c.write, c.write ? test_switch : nullptr);
    write_trace_word(&other_word, c.other_on ? 1 : 0);
    g_switchless = c.switchless ? thing_ : nullptr;
    lines().clear();
    {
      TraceGuard guard(thing_, thing_->cls, sel::remove);
      g_switchless = nullptr;
      set_method_trace(record_trace, test_switch);
      write_trace_word(&g_switch_word, 1);
    }
    EXPECT_EQ(lines(), c.expected);
    write_trace_word(&g_switch_word, 0);
  }
  write_trace_word(&other_word, 0);
  set_method_trace(nullptr);
}

// Installing hooks settles at once whether methods may skip their switch: a
// writer alone, after a switch under which no word was on, traces every
// method again.
TEST_F(Methods, NewHooksSettleWhetherTheSwitchIsSkipped) {
  set_method_trace(record_trace, counting_switch);
  set_method_trace(record_trace);
  lines().clear();
  { TraceGuard guard(thing_, thing_->cls, sel::remove); }
  EXPECT_EQ(lines(), (std::vector<std::string>{"remove Entered.", "remove Exited."}));
  set_method_trace(nullptr);
}

TEST(ItemsView, TypedReadersTakeTheFirstItemWithTheIdOrTheFallback) {
  int marker = 0;
  AttributeItem items[] = {item_i64(attr::page_size, int64_t{1} << 40),
                           item_text(attr::name, "first"),
                           item_text(attr::name, "second"),
                           item_flag(attr::resolve, 1),
                           item_double(attr::before, 2.5),
                           item_ptr(attr::buffer, &marker),
                           item_of(attr::after, ty::byte)};
  items[6].v.b = -3;
  Items in(items);
  EXPECT_EQ(in.size(), 7);
  EXPECT_EQ(in.i32(attr::page_size), INT32_MAX) << "an int64 saturates";
  EXPECT_EQ(in.i64(attr::page_size), int64_t{1} << 40);
  EXPECT_EQ(in.text(attr::name), "first");
  EXPECT_EQ(in.text(attr::page_size, "none"), "none") << "not a text";
  EXPECT_TRUE(in.flag(attr::resolve));
  EXPECT_DOUBLE_EQ(in.dbl(attr::before), 2.5);
  EXPECT_EQ(in.ptr(attr::buffer), &marker);
  EXPECT_EQ(in.i32(attr::after), -3);
  EXPECT_EQ(in.obj(attr::name), nullptr);
  EXPECT_EQ(in.i32(attr::pool, 9), 9);
  EXPECT_FALSE(in.has(attr::pool));
  EXPECT_EQ(in.at(7), nullptr);
  int names = 0;
  for (const AttributeItem& it : in) names += it.id == attr::name;
  EXPECT_EQ(names, 2);
  EXPECT_TRUE(Items(3, nullptr).empty());
  EXPECT_TRUE(Items(-1, items).empty());
}

}  // namespace
