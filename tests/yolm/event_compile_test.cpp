// The event compile side: command statements to the records of the start and
// finish lists, conditions and EVAL expressions compiled to host expressions,
// the bad-name and bad-expression messages, the listing of events and of one
// command, and the event section a compiled event writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/core/keywords.h"
#include "event_fixture.h"
#include "host/parsing/expressions.h"
#include "host/core/pools.h"
#include "yol/include/string_manager.h"

namespace {
using testing_support::EventTest;

class EventCompile : public EventTest {
 protected:
  // The arguments of a chain as "kind:text" words.
  std::string describe(const EventArgument* a) {
    std::string out;
    for (; a; a = a->next) {
      if (!out.empty()) out += ' ';
      out += std::to_string(a->kind) + ":" + (a->text ? text(a->text) : std::string());
      if (a->kind == evarg::event_variable || a->kind == evarg::style_attribute) out += "=" + std::to_string(a->value);
      if (a->kind == evarg::call) out += "#" + std::to_string(*a->call_count);
    }
    return out;
  }
  static std::string source_of(const ExprNode* tree) {
    std::string out;
    if (!tree) return "<none>";
    EXPECT_EQ(expr_source(tree, &out), 0);
    return out;
  }
  const EventCommand* first_command(Object* e) { return events(e)->start.first; }
  // An event defined from `text`, which compiles without a failed statement
  // (checked), and its first command.
  const EventCommand* compiled(const char* text, Object** event) {
    ParseControl control{};
    *event = define("event", text, &control);
    EXPECT_EQ(control.state, parse_state::ok) << log_;
    return *event ? first_command(*event) : nullptr;
  }
};

TEST_F(EventCompile, CommandsToRecords) {
  const struct {
    const char* text;
    int32_t type;
    const char* arguments;
    const char* condition;  // "type/negated/function: nodes", or "" for none
  } kCases[] = {
      {"put 'a' $b / if cmp($c, 'x');", evcmd::put, "1:a 8:b", "3/0/21: 21:cmp 8:c 17:, 1:x 20:"},
      {"putl label nl colwidth;", evcmd::putl, "3:label=4 0:nl 3:colwidth=18", ""},
      {"dynamic d; putq @d @other upcase($x, 1);", evcmd::putq, "6:d 7:other 12:upcase#2 8:x 17:, 11:1 13:", ""},
      {"set $list['k'] 'v' / ^ exists($a, $$s);", evcmd::set, "25:list 1:k 27:] 1:v", "1/1/23: 23:exists 8:a 17:, 10:s 20:"},
      {"unset all;", evcmd::unset, "9:all", ""},
      {"set $s '';", evcmd::set, "8:s 1:", ""},  // an empty text is a text, of the null handle
      {"putvars $vars 'x';", evcmd::putvars, "8:vars 1:x", ""},
      {"open $$s;", evcmd::open, "10:s", ""},
      {"flush /breakif any($a);", evcmd::flush, "", "5/0/22: 22:any 8:a 20:"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    Object* e = nullptr;
    const EventCommand* cmd = compiled(c.text, &e);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->type, c.type);
    EXPECT_EQ(describe(cmd->first), c.arguments);
    std::string condition;
    if (const EventCondition* k = cmd->condition)
      condition = std::to_string(k->type) + "/" + std::to_string(k->negated) + "/" + std::to_string(k->function) +
                  ": " + describe(k->first);
    EXPECT_EQ(condition, c.condition);
  }
  // A style attribute keyword names its slot in the formatting environment.
  const EventArgument* style = first_command(define("event", "put background;"))->first;
  EXPECT_EQ(style->kind, evarg::style_attribute);
  EXPECT_EQ(style->value, gen_fast_path(wobseli("BACKGROUND")));
  EXPECT_GT(style->value, 0);
}

TEST_F(EventCompile, ListsNamesAndPhases) {
  Object* e = define("event", "start: put 'a' nl; trigger cell_start finish; finish: put 'b'; block x; "
                              "dovars mem target; iterate $i; done;");
  ASSERT_NE(e, nullptr);
  const EventData* d = events(e);
  EXPECT_EQ(d->start.count, 2);
  EXPECT_EQ(d->start.given, 1);
  EXPECT_EQ(d->finish.count, 5);
  EXPECT_EQ(d->finish.given, 1);
  const EventCommand* trigger = d->start.first->next;
  EXPECT_EQ(trigger->type, evcmd::trigger);
  EXPECT_EQ(text(trigger->name), "cell_start");
  EXPECT_EQ(trigger->phase, 2);
  const EventCommand* dovars = d->finish.first->next->next;
  EXPECT_EQ(dovars->type, evcmd::dovars);
  EXPECT_EQ(dovars->variable_set, evset::memory);
  EXPECT_EQ(text(dovars->name), "target");
  EXPECT_EQ(text(dovars->next->name), "i");

  Object* plain = define("event", "put 'x';");
  EXPECT_EQ(events(plain)->start.given, 0);
  EXPECT_EQ(events(plain)->finish.given, 0);
}

TEST_F(EventCompile, ConditionsAndEvalCompileToHostExpressions) {
  Object* e = define("event", "eval $n $n + 1; put $x / if cmp($y, 'abc'); eval $t['k'] $m[2] * 3 / when ^ $n > 1;");
  ASSERT_NE(e, nullptr);
  const EventCommand* eval = first_command(e);
  EXPECT_EQ(source_of(eval->expression), "m_n + 1");
  EXPECT_EQ(eval->condition, nullptr);
  EXPECT_EQ(source_of(eval->next->condition->tree), "compare(m_y, 'abc', 'i') = 0");
  const EventCommand* indexed = eval->next->next;
  EXPECT_EQ(source_of(indexed->expression), "c_m_Ii_n_2 * 3");
  EXPECT_EQ(source_of(indexed->condition->tree), "not m_n > 1");
  EXPECT_EQ(log_, "");
}

// In an EVAL "/" divides unless a condition word follows it; inside
// parentheses and brackets it always divides. The comparison spellings with
// "=" first, the smaller-of (><, MIN) and larger-of (<>, MAX) operators, LIKE,
// BETWEEN, "?" and the comparisons cut by ":" reach the expression as the
// operators they are.
TEST_F(EventCompile, EvalDividesAndOperatorsOfTwoCharacters) {
  const struct {
    const char* text;
    const char* expression;  // the EVAL's tree, or the condition's for a PUT
    const char* condition;   // the EVAL's condition, "" for none
  } kCases[] = {
      {"eval $n $a / 2;", "m_a / 2", ""},
      {"eval $n $a / 2 / 4 + 1;", "m_a / 2 / 4 + 1", ""},
      {"eval $n $a / 2 /if $a > 1;", "m_a / 2", "m_a > 1"},
      {"eval $n $a / 2 / while ^ $a;", "m_a / 2", "not m_a"},
      {"eval $n ($a + 1) / 2 / when $a;", "(m_a + 1) / 2", "m_a"},
      {"eval $n $a / ($b / 2);", "m_a / (m_b / 2)", ""},
      {"eval $n $a >< 3;", "min(m_a, 3)", ""},
      {"eval $n $a <> 3 max $b;", "max(max(m_a, 3), m_b)", ""},
      {"eval $n $a min 3;", "min(m_a, 3)", ""},
      {"put 'x' / if $a =< 2;", "m_a <= 2", ""},
      {"put 'x' / if $a => 2;", "m_a >= 2", ""},
      {"put 'x' / if $a<=2 and $b>=3 and $c^=4;", "m_a <= 2 and m_b >= 3 and m_c ^= 4", ""},
      {"put 'x' / if ($a / 2) > 1;", "m_a / 2 > 1", ""},
      {"put 'x' / if cmp(substr($a, $b / 2), 'x');", "compare(substr(m_a, m_b / 2), 'x', 'i') = 0", ""},
      {"eval $n $a like 'x%';", "m_a like 'x%'", ""},
      {"eval $n $a not like 'x_' / if $a;", "not m_a like 'x_'", "m_a"},
      {"eval $n $a between 1 and $b + 1;", "m_a between 1 and m_b + 1", ""},
      {"put 'x' / if $a ? 'b' and $c =: 'd';", "m_a ? 'b' and m_c =: 'd'", ""},
      {"put 'x' / if $a ^=: 'b' or $a >=: $c;", "m_a ^=: 'b' or m_a >=: m_c", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    log_.clear();
    Object* e = nullptr;
    const EventCommand* cmd = compiled(c.text, &e);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(log_, "");
    if (cmd->type == evcmd::eval) {
      EXPECT_EQ(source_of(cmd->expression), c.expression);
      EXPECT_EQ(cmd->condition ? source_of(cmd->condition->tree) : std::string(), c.condition);
    } else {
      ASSERT_NE(cmd->condition, nullptr);
      EXPECT_EQ(source_of(cmd->condition->tree), c.expression);
    }
    // The listing reads back to the same command.
    const std::string listed = statements(e);
    EXPECT_EQ(statements(define("event", listed)), listed);
  }
  // A plain condition on an EVAL (a stream another writer made) lists as /if,
  // which runs alike, and not as a bare "/" the EVAL would read as division.
  Object* e = define("event", "eval $n $a /if $b;");
  ASSERT_NE(e, nullptr);
  const std::string with_if = statements(e);
  EXPECT_NE(with_if.find("eval $n $a /if $b;"), std::string::npos) << with_if;
  events(e)->start.first->condition->type = evcond::plain;
  EXPECT_EQ(statements(e), with_if);
}

// A quote inside a string stays inside it: the text cannot end the string
// early and add an operator of its own.
TEST_F(EventCompile, QuotedTextCannotLeaveItsString) {
  Object* e = define("event", "put 'y' / if $a = 'x'' or ''1' ;");
  ASSERT_NE(e, nullptr);
  const ExprNode* tree = first_command(e)->condition->tree;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->kind, exprkind::op_eq);
  EXPECT_EQ(source_of(tree), "m_a = 'x'' or ''1'");
  // Two strings side by side stay two (a blank keeps them apart), so the
  // expression does not compile instead of joining them.
  Object* two = define("event", "put 'y' / if 'a' 'b';");
  EXPECT_EQ(first_command(two)->condition->tree, nullptr);
}

TEST_F(EventCompile, BadNamesAndExpressions) {
  ParseControl control{};
  define("event", "put myname;", &control);
  EXPECT_NE(log_.find("The name myname in the expression is not a known variable."), std::string::npos) << log_;
  EXPECT_EQ(control.state, parse_state::failed);

  log_.clear();
  Object* e = define("event", "eval $n $n + ; put 'after';", &control);
  EXPECT_EQ(control.state, parse_state::ok) << log_;
  EXPECT_NE(log_.find("m_n +"), std::string::npos) << log_;
  EXPECT_NE(log_.find("cannot be compiled; the command is kept"), std::string::npos) << log_;
  const EventCommand* eval = first_command(e);
  EXPECT_EQ(eval->type, evcmd::eval);
  EXPECT_EQ(eval->expression, nullptr);
  EXPECT_EQ(events(e)->start.count, 2);

  // An index of more than one item does not compile.
  log_.clear();
  Object* index = define("event", "put 'x' / if $m[$i + 1] = 2;");
  EXPECT_EQ(first_command(index)->condition->tree, nullptr);
  EXPECT_NE(log_.find("cannot be compiled"), std::string::npos) << log_;

  log_.clear();
  define("event", "put 'a' / if ;", &control);
  EXPECT_NE(log_.find("ERROR"), std::string::npos) << log_;

  // DOVARS names the event it triggers: without it the statement is a syntax
  // error at the ";" and the definition fails, so no command without a name
  // is ever stored.
  log_.clear();
  define("event", "dovars $d;", &control);
  EXPECT_NE(log_.find("line 1 column 10"), std::string::npos) << log_;
  EXPECT_EQ(control.state, parse_state::failed);
}

// A text longer than the store keeps is refused at its statement with the
// limit, not taken for a lack of memory.
TEST_F(EventCompile, ATextLongerThanTheStoreKeepsNamesTheLimit) {
  ParseControl control{};
  define("event", ("put '" + std::string(5000, 'x') + "';").c_str(), &control);
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_NE(log_.find("line 1 column 5: The text of 5000 characters is longer than the 4079 characters a template "
                      "text may hold."),
            std::string::npos)
      << log_;
  EXPECT_EQ(log_.find("Out of memory"), std::string::npos) << log_;
}

TEST_F(EventCompile, ListingCompilesBack) {
  const char* kText =
      "mvar title; start: put '<p class=''x''>' nl; trigger cell finish / if exists($a, $b); "
      "do / while ^ cmp(label, 'x'); eval $n $n + 1; else; putvars event 'v'; done; "
      "finish: put $list['k'] title upcase($x) / when any(@d, $e); style=Data; end;";
  Object* e = define("event", kText);
  ASSERT_NE(e, nullptr);
  const std::string listed = statements(e);
  EXPECT_EQ(listed,
            "mvar title;\n"
            "start:\n"
            "   put '<p class=''x''>' NL;\n"
            "      trigger cell finish /if exists($a, $b);\n"
            "         do /while ^cmp(label, 'x');\n"
            "         eval $n $n + 1;\n"
            "         else;\n"
            "         putvars event 'v';\n"
            "      done;\n"
            "finish:\n"
            "   put $list['k'] title upcase($x) /when any(@d, $e);\n"
            "style = Data;\n");
  Object* again = define("event", listed);
  EXPECT_EQ(statements(again), listed);
  EXPECT_EQ(source_text(again), source_text(e));
}

// The listing lays out lines as the line writer does: an outdent at the
// margin stays at the margin (a nested definition's listing ends with more
// outdents than its own indents).
TEST_F(EventCompile, ListingOutdentsStopAtTheMargin) {
  words_ = {"#-4", "#-4", "a", "#-1", "#-3", "b", "#-1", "#-4", "#-4", "c", "#-1"};
  EXPECT_EQ(laid_out(), "a;\n   b;\nc;\n");
}

TEST_F(EventCompile, PrintCmdWritesOneLine) {
  Object* e = define("event", "put 'a' $b; trigger x start / if $c; flush;");
  ASSERT_NE(e, nullptr);
  const char* kWant[] = {"put 'a' $b", "trigger x start /if $c", "flush"};
  const EventCommand* c = first_command(e);
  for (const char* want : kWant) {
    GenString line{};
    AttributeItem items[2] = {item_ptr(attr::positional, const_cast<EventCommand*>(c)),
                              item_ptr(attr::positional, &line)};
    ASSERT_EQ(send(e, sel::print_cmd, std::span(items)), 0);
    EXPECT_EQ(std::string(line.text, static_cast<size_t>(line.length)), want);
    free_gen_string(e->pool, &line);
    c = c->next;
  }
}

TEST_F(EventCompile, SectionAsTheRunTimeReadsIt) {
  Object* e = define("event", "start: put 'a' $b / if cmp($c, 'x'); finish: trigger t finish; ndent;");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(persist(e, "event"), 0);
  Bytes want;
  base_start(want, e).i16(614);
  want.i16(613).i64(2);
  want.i16(440).i32(1).i32(1);
  want.i16(1603).i32(evcmd::put).i16(505).i32(2).i16(2689);
  want.i32(evarg::quoted).i16(0).i32(evarg::memory).i16(1);
  want.i16(120).i32(evcond::if_).i32(0).i32(5).i32(evarg::cmp).i16(2689);
  want.i32(evarg::cmp).i16(2).i32(evarg::memory).i16(3).i32(evarg::comma).i16(4).i32(evarg::quoted).i16(5);
  want.i32(evarg::function_end).i16(-1);
  want.i16(458).i32(2).i32(1);
  want.i16(1603).i32(evcmd::trigger).i16(543).i16(6).i32(2);
  want.i16(1603).i32(evcmd::ndent).i16(845);
  want.i16(614);
  EXPECT_EQ(stored("event"), want.b);
}

// The string manager is asked back to scan directives a bounded number of
// times; one that keeps refusing fails the parse instead of holding it.
TEST_F(EventCompile, RefusedScanSettingFailsTheParse) {
  static int refusals = 0;
  testing_support::TestClass refusing{
      "TEST", "REFUSING", "YOL.STRING_MANAGER", static_cast<int32_t>(sizeof(StringManagerData)),
      {{sel::set_attrs, [](Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) -> Status {
          ++refusals;
          return st::bad_item;
        }}},
      {}};
  testing_support::add_test_class(refusing);
  Object* manager = nullptr;
  ASSERT_EQ(host_new_inst("TEST", "REFUSING", &manager, nullptr), 0);
  Object* e = nullptr;
  AttributeItem with = item_obj(attr::string_manager, manager);
  ASSERT_EQ(host_new_inst("TEMPLATE", "event", &e, nullptr, 1, &with), 0);
  Tokenizer tokens("flush;");
  ParseControl control{};
  AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
  refusals = 0;
  EXPECT_EQ(send(e, sel::parse, std::span(items)), st::bad_item);
  EXPECT_EQ(refusals, 9);  // off once, then eight tries to turn it back on
  host_delete(e);
  host_delete(manager);
}

}  // namespace
