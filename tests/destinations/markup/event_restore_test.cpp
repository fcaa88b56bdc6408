// Stored events restored inside their tagsets: the versions of the stream,
// the damage a stream can carry, and what `resolve` binds (style, target
// file, trigger targets, the control flow).
#include <gtest/gtest.h>

#include "destinations/generic/include/gendoc/env_record.h"
#include "tests/destinations/markup/markup_fixture.h"

using namespace testing_support;

namespace {

// Each call stores a tagset under the same name "T". With a status pointer the caller judges the
// result itself, which the damage cases need; without one the restore is expected to succeed.
class EventRestore : public MarkupStoreTest {
 protected:
  // Stores and restores a tagset "T" holding one event "e"; the event's data.
  EventData* one_event(const EventSection& section, Status* status = nullptr, const std::string& extra_text = "") {
    TagsetBuilder t("T");
    // The text is the string that index 0 names in the sections below; an empty one adds no
    // string.
    if (!extra_text.empty()) t.strings()(extra_text);
    t.event({"e", section});
    store("T", t);
    // Starts as a failure, so a restore that does not report a status is noticed.
    Status s = -1;
    Object* tagset = restore("T", 0, &s);
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << log_;
    return tagset ? data_of_event(tagset, "e") : nullptr;
  }
};

TEST_F(EventRestore, VersionsOfTheStream) {
  // Without 613 the stream is of the current version: slots are stored as slots.
  EventSection current;
  // In an argument the first number is the kind (2 a slot, 3 a variable) and the third its value,
  // so this is slot 5.
  current.start(1).command(0).count(1).args({{2, -1, 5}}).end();
  EventData* d = one_event(current);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->start.count, 1);
  EXPECT_EQ(d->start.first->first->value, 5);

  // The first version names style attributes by id, and keeps a condition's
  // function in its type. (The id of slot 1 is the environment record's.)
  const int16_t slot_one = gen_slot_id(1);
  // The old stream below stores this id, so the case means something only if slot 1 has one.
  ASSERT_GT(slot_one, 0);
  EventSection old;
  old.version(1).start(2, 1);
  // Both values are attribute ids here: the id of slot 1 is turned back into 1, and 4000, which
  // belongs to no slot, becomes 9999, the value for unknown.
  old.command(0).count(2).args({{2, -1, slot_one}, {2, -1, 4000}});
  // The old condition type 2 is expected to come apart into the type if_ and the function any.
  old.command(20).plain().old_condition(2, 1, 1).args({{3, -1, 0}});
  old.end();
  d = one_event(old);
  ASSERT_NE(d, nullptr);
  const std::vector<EventCommand*> c = commands(d->start);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0]->first->value, 1);
  EXPECT_EQ(c[0]->first->next->value, 9999);
  ASSERT_NE(c[1]->condition, nullptr);
  EXPECT_EQ(c[1]->condition->type, evcond::if_);
  EXPECT_EQ(c[1]->condition->function, evarg::any);
  EXPECT_EQ(c[1]->condition->negated, 1);
  EXPECT_EQ(c[1]->condition->first->kind, evarg::event_variable);
  EXPECT_EQ(d->start.given, 1);
}

TEST_F(EventRestore, ListsAndTheirDeclaredSections) {
  EventSection s;
  // Neither section passes the second argument that marks it as declared, so given stays 0 in
  // both. The empty finish list must have no first command.
  s.version(2).start(1).put({0}).finish(0).end();
  EventData* d = one_event(s, nullptr, "text");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->start.count, 1);
  EXPECT_EQ(d->start.given, 0);  // plain commands only: no START: or FINISH:
  EXPECT_EQ(d->finish.given, 0);
  EXPECT_EQ(d->finish.count, 0);
  EXPECT_EQ(d->finish.first, nullptr);
  EXPECT_EQ(text_of(d->start.first->first->text), "text");
  Object* tagset = cache_["T"];
  // The numbers start at -1 so that an item begin_end does not fill shows up. Items 2 and 3 are
  // compared with the start list, 4 and 5 with the empty finish list; the 8 in item 6 is also the
  // target file expected below for an event that names none.
  AttributeItem out[7] = {item_i32(0, -1), item_i32(0, -1), item_i32(0, -1), item_ptr(0, nullptr),
                          item_i32(0, -1), item_ptr(0, nullptr), item_i32(0, -1)};
  ASSERT_EQ(send(event_of(tagset, "e"), sel::begin_end, out), 0);
  EXPECT_EQ(out[2].v.i32, 1);
  EXPECT_EQ(out[3].v.ptr, d->start.first);
  EXPECT_EQ(out[4].v.i32, 0);
  EXPECT_EQ(out[5].v.ptr, nullptr);
  EXPECT_EQ(out[6].v.i32, 8);
}

TEST_F(EventRestore, DamagedStreamsAreUnreadableAndNamedOnce) {
  struct Case {
    const char* what;
    EventSection section;
  };
  std::vector<Case> cases;
  // The section is copied into the case, so it outlives this call.
  auto add = [&](const char* what, std::function<void(EventSection&)> f) {
    EventSection s;
    f(s);
    cases.push_back({what, s});
  };
  add("more commands than announced", [](EventSection& s) { s.start(1).put({0}).put({0}).end(); });
  add("fewer commands than announced", [](EventSection& s) { s.start(2).put({0}).end(); });
  add("a negative count", [](EventSection& s) { s.start(-1).end(); });
  add("a count beyond the member", [](EventSection& s) { s.start(1).command(0).count(100000).end(); });
  add("a text outside the strings", [](EventSection& s) { s.start(1).put({50}).end(); });
  // 167 is the first number past the range; 166 is accepted in VariablesAndSlotsMayBeUnknown.
  add("a variable outside 0-166", [](EventSection& s) { s.start(1).command(0).count(1).args({{3, -1, 167}}).end(); });
  add("a slot outside 1-107", [](EventSection& s) { s.start(1).command(0).count(1).args({{2, -1, 108}}).end(); });
  add("an unknown command", [](EventSection& s) { s.start(1).command(29).plain().end(); });
  add("an unknown argument", [](EventSection& s) { s.start(1).command(0).count(1).args({{29, -1}}).end(); });
  add("an unknown condition", [](EventSection& s) { s.start(1).bare(20).condition(7, 0, 0, 1).args({}).end(); });
  // Type 3 is the valid /if used in ControlFlowLinks, so the function 9 is what must be refused.
  add("an unknown function", [](EventSection& s) { s.start(1).bare(20).condition(3, 0, 0, 9).args({}).end(); });
  add("arguments never announced", [](EventSection& s) { s.start(1).bare(5).args({{1, 0}}).end(); });
  // String 0 exists, so the missing start list is the one thing wrong.
  add("a command outside a list", [](EventSection& s) { s.put({0}).end(); });
  add("an unknown tag", [](EventSection& s) { s.start(0).raw([](Bytes& b) { b.i16(999); }).end(); });
  for (Case& c : cases) {
    // All cases use the names T and e, so messages left from the case before would spoil the count
    // of one below.
    log_.clear();
    cache_.clear();
    Status s = 0;
    one_event(c.section, &s, "text");
    EXPECT_EQ(s, st::stream_unreadable) << c.what;
    EXPECT_EQ(logged("The stored event e of the tagset T cannot be read"), 1) << c.what << "\n" << log_;
  }
  // The store's other tagsets stay usable.
  TagsetBuilder good("Good");
  good.event({"e", EventSection().start(0).end()});
  store("Good", good);
  Status s = -1;
  restore("Good", 0, &s);
  EXPECT_EQ(s, 0) << log_;
}

TEST_F(EventRestore, VariablesAndSlotsMayBeUnknown) {
  EventSection s;
  // 9999 and -1 pass as unknown although they lie outside the ranges, and 166 is the highest
  // variable.
  s.start(1).command(0).count(3).args({{3, -1, 9999}, {2, -1, -1}, {3, -1, 166}}).end();
  EventData* d = one_event(s);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->start.first->first->value, 9999);
  EXPECT_EQ(d->start.first->last->value, 166);
}

// Only the host's pure functions are offered; the engine's `resolve` runs
// macro text and is not among them.
TEST_F(EventRestore, OnlyPureFunctionsAreOfferedToTagsets) {
  EventSection s;
  // The function is named by string 0, so the same section serves twice and the extra text alone
  // picks UpCase or resolve.
  s.start(1).command(evcmd::putlog).count(2).args({{12, 0, 1}, {13, -1}}).end();  // a PUTLOG calling a function
  EventData* d = one_event(s, nullptr, "UpCase");
  ASSERT_NE(d, nullptr);
  const FunctionCall* bound = d->start.first->first->function;
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->argument_count, 1);
  EXPECT_EQ(bound->minimum, 1);
  EXPECT_EQ(bound->maximum, 1);
  EXPECT_EQ(log_, "");
  d = one_event(s, nullptr, "resolve");
  ASSERT_NE(d, nullptr);
  // An unavailable function does not fail the restore: the command stays, with no function bound,
  // and the log tells it.
  EXPECT_EQ(d->start.first->first->function, nullptr);
  EXPECT_EQ(logged("The function resolve is not available to tagsets"), 1) << log_;
}

class EventResolve : public MarkupStoreTest {};

TEST_F(EventResolve, TargetFileStyleAndFlag) {
  TagsetBuilder t("T");
  t.event({"framed", EventSection().start(0).end(), "Frame", "Sheet", true});
  // A file name that is not known ends as 8, just like no name at all.
  t.event({"odd", EventSection().start(0).end(), "BODYX"});
  t.event({"plain", EventSection().start(0).end()});
  store("T", t);
  Object* tagset = restore("T");
  ASSERT_NE(tagset, nullptr);
  EXPECT_EQ(data_of_event(tagset, "framed")->target_file, 4);
  EXPECT_EQ(text_of(data_of_event(tagset, "framed")->style), "Sheet");
  EXPECT_EQ(data_of_event(tagset, "framed")->style_flag, 1);
  EXPECT_EQ(data_of_event(tagset, "odd")->target_file, 8);
  EXPECT_EQ(data_of_event(tagset, "plain")->target_file, 8);
  EXPECT_EQ(data_of_event(tagset, "plain")->style, nullptr);
  EXPECT_EQ(data_of_event(tagset, "plain")->style_flag, 0);
}

TEST_F(EventResolve, TriggersBindTheirTargets) {
  TagsetBuilder t("T");
  StringList& str = t.strings();
  EventSection doc;
  // "table" is triggered here but added to the tagset after "doc", so targets can be bound only
  // once all events have been read.
  doc.start(3).trigger(str("table"), 1).trigger(str("missing")).command(19).dovars(1, str("table")).end();
  t.event({"doc", doc});
  t.event({"table", EventSection().start(1, 1).put({str("x")}).finish(1).put({str("y")}).end(), "contents", "S"});
  store("T", t);
  // Must be set before the restore, since the note about the missing event is written while the
  // triggers are bound.
  host_option_set("DEBUG", "tagset_debug");
  Object* tagset = restore("T");
  ASSERT_NE(tagset, nullptr);
  const std::vector<EventCommand*> c = commands(data_of_event(tagset, "doc")->start);
  ASSERT_EQ(c.size(), 3u);
  const EventData* table = data_of_event(tagset, "table");
  EXPECT_EQ(c[0]->target, event_of(tagset, "table"));
  EXPECT_EQ(c[0]->phase, 1);
  // The command points at the target's own lists rather than at copies, so it depends on the
  // "table" event staying alive.
  EXPECT_EQ(c[0]->start_target, table->start.first);
  EXPECT_EQ(c[0]->start_target_count, 1);
  EXPECT_EQ(c[0]->finish_target, table->finish.first);
  EXPECT_EQ(c[0]->finish_target_count, 1);
  // Comes from the second argument of start(1, 1), which declares the section; the 2 below comes
  // from "contents".
  EXPECT_EQ(c[0]->target_has_sections, 1);
  EXPECT_EQ(c[0]->target_file, 2);
  EXPECT_EQ(text_of(c[0]->target_style), "S");
  // A trigger of an event the tagset lacks binds nothing; the debug word notes it.
  EXPECT_EQ(c[1]->target, nullptr);
  EXPECT_EQ(c[1]->start_target, nullptr);
  EXPECT_EQ(logged("The event doc triggers missing"), 1) << log_;
  EXPECT_EQ(c[2]->target, event_of(tagset, "table"));
  EXPECT_EQ(c[2]->variable_set, 1);
}

TEST_F(EventResolve, ControlFlowLinks) {
  TagsetBuilder t("T");
  EventSection s;
  auto test_var = [](EventSection& e, int32_t kind) { e.condition(kind, 0, 1, 1).args({{3, -1, 0}}); };
  // Must equal the number of commands listed below, or the stream counts as damaged.
  s.start(12);
  s.bare(20); test_var(s, 3);  //  0 do /if
  s.put({-1});                 //  1
  s.bare(21); test_var(s, 3);  //  2 else /if
  s.bare(20); test_var(s, 6);  //  3   do /while
  s.bare(28);                  //  4     continue
  s.put({-1}); test_var(s, 5); //  5     put /breakif
  s.bare(27);                  //  6     stop
  s.bare(24);                  //  7   done
  s.bare(21);                  //  8 else
  s.bare(5);                   //  9   break
  s.bare(24);                  // 10 done
  s.put({-1});                 // 11
  s.end();
  t.event({"e", s});
  store("T", t);
  Object* tagset = restore("T");
  ASSERT_NE(tagset, nullptr);
  const std::vector<EventCommand*> c = commands(data_of_event(tagset, "e")->start);
  ASSERT_EQ(c.size(), 12u);
  // The jump of a do or else is where control goes when its test fails: 0 to the else at 2, then 2
  // to 8. The back links chain each else to the branch before it, 8 to 2 to 0, while the loop at 3
  // points to its done at 7, which jumps back to 3. Stop goes to that done, but both breaks go to
  // 11, the last command, even the one inside the loop.
  struct Link {
    int from;
    int jump;  // -1 none
    int back;
  } links[] = {{0, 2, -1}, {1, -1, -1}, {2, 8, 0}, {3, 7, 7}, {4, 3, -1}, {5, 11, -1},
               {6, 7, -1}, {7, 3, -1}, {8, 10, 2}, {9, 11, -1}, {10, -1, -1}, {11, -1, -1}};
  for (const Link& l : links) {
    EXPECT_EQ(c[l.from]->jump, l.jump < 0 ? nullptr : c[l.jump]) << l.from;
    EXPECT_EQ(c[l.from]->back, l.back < 0 ? nullptr : c[l.back]) << l.from;
  }
  // A restored event must start with its run marks cleared; commands without a condition have no
  // break mark to check.
  for (EventCommand* x : c) {
    EXPECT_EQ(x->taken, 0);
    if (x->condition) {
      EXPECT_EQ(x->condition->break_hit, 0);
    }
  }
}

}  // namespace
