/*
 * Tests yolprse, which reads statements from a tokenizer by a grammar and passes each action to a
 * semantic function or to a parsing object. Results come back through a ParseControl, which nested
 * parses share with the outer one, and through what the semantic code recorded. The parse changes
 * the tokenizer's settings while it runs and must put them back whichever way it ends. The tests
 * cover end words, failed statements, settings, nesting and the array given to a parsing object.
 */
#include "yol/include/parser_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"

namespace {

using testing_support::add_test_class;

// ---- What the semantic code saw ----

struct Seen {
  int16_t kind;
  std::string token;
  std::string characters;  // the tokenizer's token characters at the time
  int32_t option4 = 0;
  int32_t option5 = 0;
  int32_t option31 = 0;
  int32_t option32 = 0;
  int32_t warnings = 0;
  int32_t errors = 0;
};

// The semantic function is a plain function with no link to the fixture, so its records go to this
// shared list. It has to be cleared before each parse that is checked by itself.
std::vector<Seen>& seen() {
  static std::vector<Seen> s;
  return s;
}

ParseControl* control_of(parse_grammar* d) { return static_cast<SemanticContext*>(d->semantic_context)->control; }

// The tokenizer's settings are read while the action runs, because they are restored by the time
// yolprse returns. The end token is written as "<end>" so that it cannot be taken for a word of
// the input.
Seen observe(parse_grammar* d, const Token* token, const ActionRecord* action) {
  Tokenizer* t = d->tokenizer;
  return {action->kind,          token->kind == TokenKind::end ? "<end>" : token->text,
          t->token_characters(), t->option(4),
          t->option(5),          t->option(31),
          t->option(32),         t->warning_limit(),
          t->error_limit()};
}

// Kinds: 1 a statement begins; 2 stop the parse (state 3); 3 read ahead four tokens.
Status plain(parse_grammar* d, const Token* token, const ActionRecord* action) {
  seen().push_back(observe(d, token, action));
  // Setting the state does not break off the current statement: its ";" is still read, and the
  // parse ends before the next statement.
  if (action->kind == 2) control_of(d)->state = parse_state::stop;
  if (action->kind == 3) xttkpk(d->tokenizer, 4);
  return 0;
}

std::unique_ptr<Grammar> load(std::string_view text) {
  std::string error;
  auto g = Grammar::load("test", text, &error);
  EXPECT_TRUE(g) << error;
  return g;
}

// A statement: names up to ";". STOP ends the parse, PEEK reads ahead.
constexpr std::string_view kNames = R"(
  s = @1 %name { %name } ';' | 'STOP' @2 ';' | 'PEEK' ';' @3 ;
)";

class Yolprse : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    host_log_capture(&log_);
    seen().clear();
    names_ = load(kNames);
    // The descriptor holds a bare pointer, so names_ has to outlive the parses that use it.
    descriptor_.grammar = names_.get();
  }
  void TearDown() override {
    host_log_capture(nullptr);
    host_session_end(session_);
    host_classes_reset();
    testing_support::clear_test_classes();
  }

  // The defaults mean no end word, no flags and no option list. An end_length of 0 selects the
  // word END, and a positive one gives the length of end_word.
  void parse(Tokenizer* tokens, int32_t end_length = -1, const char* end_word = nullptr, uint32_t flags = 0,
             int32_t equals = 0, const int16_t* options = nullptr, int32_t option_count = 0) {
    yolprse(nullptr, tokens, &descriptor_, plain, nullptr, nullptr, nullptr, option_count, options, end_length,
            end_word, flags, &control_, equals);
  }
  // Action 1 stands in front of %name in the grammar and sees the token about to be taken, so each
  // entry is the first name of a statement.
  std::vector<std::string> statements() const {
    std::vector<std::string> out;
    for (const Seen& s : seen())
      if (s.kind == 1) out.push_back(s.token);
    return out;
  }

  Session* session_ = nullptr;
  std::string log_;
  std::unique_ptr<Grammar> names_;
  parse_grammar descriptor_;
  ParseControl control_;
};

TEST_F(Yolprse, StateThreeOrNoSemanticCodeDoesNothing) {
  Tokenizer tokens("A; B;");
  control_.state = parse_state::stop;
  parse(&tokens);
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(tokens.peek().text, "A");

  control_.state = parse_state::ok;
  // With neither a function nor an object to receive the actions, the parse sets the stop state
  // itself and reads nothing.
  yolprse(nullptr, &tokens, &descriptor_, nullptr, nullptr, nullptr, nullptr, 0, nullptr, -1, nullptr, 0, &control_, 0);
  EXPECT_EQ(control_.state, parse_state::stop);
  EXPECT_TRUE(seen().empty());
}

TEST_F(Yolprse, TheEndWordAndSemicolonStopTheParseBeforeThem) {
  struct Case {
    const char* input;
    int32_t end_length;
    const char* end_word;
    std::vector<std::string> statements;
    int32_t end_seen;
    const char* next;  // what the tokenizer holds next
  };
  // The end word counts when a ";" follows it, and both stay unread for the caller. In "A; END x;
  // B;" the x after END makes it an ordinary name, so three statements are seen. In the last case
  // the word is FINI with length 4, and STOP2 is a single name that does not match the keyword
  // STOP.
  const Case cases[] = {
      {"A; B; END; C;", 0, nullptr, {"A", "B"}, 1, "END"},
      {"A; END x; B;", 0, nullptr, {"A", "END", "B"}, 0, ""},  // not followed by ";": a statement
      {"A; end; B;", 0, nullptr, {"A"}, 1, "end"},             // a word in any case
      {"A; END; B;", -1, nullptr, {"A", "END", "B"}, 0, ""},   // no end word
      {"A; STOP2; FINI; B;", 4, "FINI", {"A", "STOP2"}, 1, "FINI"},
  };
  for (const Case& c : cases) {
    seen().clear();
    control_ = ParseControl{};
    Tokenizer tokens(c.input);
    parse(&tokens, c.end_length, c.end_word);
    EXPECT_EQ(statements(), c.statements) << c.input;
    EXPECT_EQ(control_.end_seen, c.end_seen) << c.input;
    EXPECT_EQ(tokens.peek().text, c.next) << c.input;
    EXPECT_EQ(control_.stop, 0) << c.input;  // no outer parse: the end leaves it alone
    EXPECT_EQ(control_.state, parse_state::ok) << c.input;
    EXPECT_EQ(control_.current, nullptr);
  }
}

TEST_F(Yolprse, FailedStatementsRaiseTheStateAndTheParseGoesOn) {
  // The number in the second statement fits no alternative, so that statement fails and reading
  // goes on after its ";". The state first becomes failed, then STOP raises it to stop.
  Tokenizer tokens("A; 12; B; STOP; C;");
  parse(&tokens);
  EXPECT_EQ(statements(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(control_.state, parse_state::stop);  // STOP set it; C was never read
  EXPECT_EQ(tokens.peek().text, "C");
  EXPECT_NE(log_.find("ERROR: Syntax error at line 1 column 4: found \"12\""), std::string::npos) << log_;

  seen().clear();
  control_ = ParseControl{};
  Tokenizer more("12; A;");
  parse(&more);
  // The good statement after the bad one does not lower the state again.
  EXPECT_EQ(control_.state, parse_state::failed);
  EXPECT_EQ(statements(), (std::vector<std::string>{"A"}));
}

// A token function that never takes a token: the end, whatever the tokenizer holds.
const Token* never_takes(parse_grammar*, int32_t) {
  static const Token end;
  return &end;
}

// The token function reports the end while the tokenizer still holds "A; B;". Each round would
// leave the input where it was, so without the check for progress the parse would loop forever.
TEST_F(Yolprse, AStatementThatReadsNothingStopsTheParse) {
  Tokenizer tokens("A; B;");
  yolprse(nullptr, &tokens, &descriptor_, plain, never_takes, nullptr, nullptr, 0, nullptr, -1, nullptr, 0, &control_,
          0);
  EXPECT_EQ(control_.state, parse_state::stop);
  EXPECT_NE(log_.find("ERROR: The statement parser read no token; the parse stops."), std::string::npos) << log_;
}

// ---- The tokenizer during and after a parse ----

TEST_F(Yolprse, TheTokenizerIsSetForTheParseAndRestoredAfterIt) {
  struct Case {
    uint32_t flags;
    int32_t equals;
    const char* characters;
    int32_t option4;
    const char* input;  // a clean parse, a failing one, one stopped by the semantic code
  };
  const Case cases[] = {
      {0, 0, "+{[:", 0, "A;"},
      {0, 1, "+{[:=", 0, "A; 12; B;"},
      {prse::no_colon, 1, "+{[", 1, "A; STOP; B;"},
  };
  // The list holds pairs of option number and value: 5 gets 9, 32 gets 3 and 31 gets 0. The count
  // passed below is therefore 6, the number of elements and not of pairs.
  const int16_t options[] = {5, 9, 32, 3, 31, 0};
  for (const Case& c : cases) {
    seen().clear();
    control_ = ParseControl{};
    Tokenizer tokens(c.input);
    // Each setting gets a value that the parse itself would not choose, so a missing restore shows
    // up afterwards.
    tokens.set_token_characters("x");
    tokens.set_warning_limit(7);
    tokens.set_error_limit(5000);
    tokens.set_option(5, 2);
    tokens.set_option(31, 6);
    tokens.set_option(32, 7);
    parse(&tokens, -1, nullptr, c.flags, c.equals, options, 6);
    ASSERT_FALSE(seen().empty());
    const Seen& s = seen().front();
    // An equals value of 1 adds "=" to the characters that stand alone. The no_colon flag leaves
    // out ":" and also "=", even though equals is 1 in that case, and turns option 4 on.
    EXPECT_EQ(s.characters, c.characters) << c.input;
    EXPECT_EQ(s.option4, c.option4) << c.input;
    EXPECT_EQ(s.option5, 9) << c.input;     // from the option list
    EXPECT_EQ(s.option31, 1) << c.input;    // always on for the parse
    EXPECT_EQ(s.option32, 7) << c.input;    // kept, whatever the list said
    EXPECT_EQ(s.warnings, 512) << c.input;  // raised
    EXPECT_EQ(s.errors, 5000) << c.input;   // already above 4000
    EXPECT_EQ(tokens.token_characters(), "x") << c.input;
    EXPECT_EQ(tokens.warning_limit(), 7) << c.input;
    EXPECT_EQ(tokens.error_limit(), 5000) << c.input;
    EXPECT_EQ(tokens.option(4), 0) << c.input;
    EXPECT_EQ(tokens.option(5), 2) << c.input;
    EXPECT_EQ(tokens.option(31), 6) << c.input;
    EXPECT_EQ(tokens.option(32), 7) << c.input;
    // The parse saved the settings once and took them back once. Were a save left over, this extra
    // restore would succeed and a later one would bring back the wrong settings.
    EXPECT_TRUE(status_is(tokens.restore_settings(), tokst::nothing_saved)) << c.input;
  }
}

TEST_F(Yolprse, TokensReadAheadUnderTheParseSettingsAreReadAgainAfterIt) {
  // PEEK reads "END ; x <" "=" ahead while "=" stands alone; afterwards "<=" is one token.
  Tokenizer tokens("PEEK; END; x <= 1");
  // An end_length of 0 makes END the end word, so the parse stops in the middle of the tokens it
  // has read ahead. They have to be given back to the tokenizer, or "<" and "=" would stay split.
  parse(&tokens, 0, nullptr, 0, 1);
  EXPECT_EQ(control_.end_seen, 1);
  for (const char* expected : {"END", ";", "x", "<=", "1"}) EXPECT_EQ(tokens.next().text, expected);
}

TEST_F(Yolprse, ReadsTheHostsCurrentTokenizerWhenGivenNone) {
  Tokenizer tokens("A; B;");
  // The host keeps only a pointer to this local tokenizer, so the previous one is put back before
  // the second half, which needs the host to have none.
  Tokenizer* previous = host_set_tokenizer(&tokens);
  parse(nullptr);
  host_set_tokenizer(previous);
  EXPECT_EQ(statements(), (std::vector<std::string>{"A", "B"}));

  control_ = ParseControl{};
  parse(nullptr);  // no tokenizer at all
  EXPECT_EQ(control_.state, parse_state::stop);
  EXPECT_NE(log_.find("ERROR: The statement parser has no tokenizer to read from."), std::string::npos);
}

// ---- Nested parses ----

constexpr std::string_view kOuter = R"(
  outer = 'DEFINE' %name ';' @10 | 'END' ';' @11 | %name ';' @12 ;
)";
// The action comes before %name, so the semantic code is called with the name as its token, giving
// "item b" and not "item ITEM".
constexpr std::string_view kInner = R"(
  inner = 'ITEM' @20 %name ';' ;
)";

struct Nest {
  std::unique_ptr<Grammar> inner;
  parse_grammar* outer_descriptor = nullptr;
  std::vector<std::string> log;
};
// The semantic functions reach the running test through this pointer. Each test points it at a
// local object and sets it back to null before that object goes away.
Nest* nest = nullptr;

// While the inner parse runs, the outer descriptor must carry the nested flag and the control must
// name the inner descriptor as current. If either is wrong the log entry gets a suffix and the
// comparison fails.
Status inner_semantics(parse_grammar* d, const Token* token, const ActionRecord*) {
  const bool marked = nest->outer_descriptor->flags & parse_flags::nested;
  const bool innermost = control_of(d)->current == d;
  nest->log.push_back("item " + token->text + (marked && innermost ? "" : " (not nested)"));
  return 0;
}

Status outer_semantics(parse_grammar* d, const Token* token, const ActionRecord* action) {
  switch (action->kind) {
    case 10: {
      // The action follows the ";" and already has the next token in hand, here ITEM. The inner
      // parse has to begin with that token, not with the one behind it.
      nest->log.push_back("define, current " + token->text);
      nest->outer_descriptor = d;
      parse_grammar inner;
      inner.grammar = nest->inner.get();
      // The inner parse shares the outer tokenizer and control, and its end_length of 0 makes END
      // its end word.
      yolprse(nullptr, d->tokenizer, &inner, inner_semantics, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr, 0,
              control_of(d), 0);
      // Checked straight after the inner call, since the outer parse depends on being current
      // again before it reads on.
      const bool cleared = !(d->flags & parse_flags::nested) && control_of(d)->current == d;
      nest->log.push_back(cleared ? "back" : "back, still marked");
      break;
    }
    case 11:
      nest->log.push_back("end");
      break;
    default:
      nest->log.push_back("statement");
      break;
  }
  return 0;
}

TEST_F(Yolprse, ANestedParseHandsTheEndWordBackToTheOuterParse) {
  Nest n;
  nest = &n;
  n.inner = load(kInner);
  auto outer = load(kOuter);
  parse_grammar d;
  d.grammar = outer.get();
  Tokenizer tokens("DEFINE a; ITEM b; ITEM c; END; X;");
  yolprse(nullptr, &tokens, &d, outer_semantics, nullptr, nullptr, nullptr, 0, nullptr, -1, nullptr, 0, &control_, 0);
  // The inner parse takes the two ITEM statements and leaves "END;" unread. The outer parse has no
  // end word, so it reads END through its own grammar as action 11 and then goes on to X.
  EXPECT_EQ(n.log, (std::vector<std::string>{"define, current ITEM", "item b", "item c", "back", "end", "statement"}));
  EXPECT_EQ(control_.end_seen, 0);
  EXPECT_EQ(control_.stop, 0);
  EXPECT_EQ(control_.current, nullptr);
  EXPECT_EQ(control_.state, parse_state::ok);
  nest = nullptr;
}

TEST_F(Yolprse, AnInnerParseThatMeetsTheEndStopsTheOuterOnes) {
  Nest n;
  nest = &n;
  n.inner = load(kInner);
  auto outer = load(kOuter);
  parse_grammar d;
  d.grammar = outer.get();
  Tokenizer tokens("DEFINE a; ITEM b;");
  yolprse(nullptr, &tokens, &d, outer_semantics, nullptr, nullptr, nullptr, 0, nullptr, -1, nullptr, 0, &control_, 0);
  EXPECT_EQ(n.log, (std::vector<std::string>{"define, current ITEM", "item b", "back"}));
  // The input runs out inside the inner parse. The stop mark tells the outer parse not to look for
  // another statement, so the log ends with "back".
  EXPECT_EQ(control_.stop, 1);
  EXPECT_EQ(control_.current, nullptr);
  nest = nullptr;
}

// ---- A parsing object ----

struct ObjectSeen {
  Object* init_array = nullptr;
  int init_calls = 0;
  std::vector<std::vector<uint16_t>> types;
  std::vector<std::string> tokens;
  std::vector<int16_t> kinds;
  // Starts true and is combined with each action's check, so one wrong value in any action keeps
  // it false.
  bool values_match = true;
  Object* published = nullptr;
};
ObjectSeen* object_seen = nullptr;
void* expected_user = nullptr;
ParseControl* expected_control = nullptr;

// The array handed over before the first action is noted here, so that later actions can be
// checked against the same object.
Status parser_init_var(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  ++object_seen->init_calls;
  if (n == 1 && items[0].type == ty::object) object_seen->init_array = items[0].v.obj;
  return 0;
}

Status parser_semantics(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n != 6) return st::bad_item;
  std::vector<uint16_t> types;
  for (int32_t i = 0; i < n; ++i) types.push_back(items[i].type);
  object_seen->types.push_back(types);
  // The descriptor, the token and the action record arrive as 64-bit integers that hold addresses,
  // so they are turned back into pointers. The array follows as an object, the caller's data as a
  // pointer and the control again as an integer.
  auto* d = reinterpret_cast<parse_grammar*>(static_cast<intptr_t>(items[0].v.i64));
  auto* token = reinterpret_cast<const Token*>(static_cast<intptr_t>(items[1].v.i64));
  auto* action = reinterpret_cast<const ActionRecord*>(static_cast<intptr_t>(items[2].v.i64));
  object_seen->tokens.push_back(token->text);
  object_seen->kinds.push_back(action->kind);
  object_seen->values_match =
      object_seen->values_match && items[3].v.obj == object_seen->init_array && items[4].v.ptr == expected_user &&
      static_cast<intptr_t>(items[5].v.i64) == reinterpret_cast<intptr_t>(expected_control) && d->tokenizer != nullptr;
  // The published object is looked up during the action, because the array that holds it is gone
  // once the parse returns.
  AttributeItem get[2] = {item_text(attr::positional, prse::published_key), item_obj_out(attr::positional)};
  if (!failed(send(items[3].v.obj, sel::get, get))) object_seen->published = get[1].v.obj;
  return 0;
}

class YolprseObject : public Yolprse {
 protected:
  void SetUp() override {
    Yolprse::SetUp();
    add_test_class({"TEST",
                    "PARSER",
                    "BASE.OBJECT",
                    0,
                    {{sel::semantics, parser_semantics, 1}, {sel::init_var, parser_init_var, 1}},
                    {}});
    // The parser gets a pool of its own. The array for the parse is taken from the object's pool,
    // so this pool's byte count shows whether it was released.
    pool_ = wmrpc(0, 0, 0, host_current_context());
    AttributeItem placement = item_ptr(attr::pool, pool_);
    ASSERT_EQ(host_new_inst("test", "parser", &parser_, &placement), 0);
    object_seen = &seen_;
    expected_user = &user_;
    expected_control = &control_;
  }
  void TearDown() override {
    // The parser lives in the pool, so it is deleted first and the pool after it; the base
    // teardown ends the session last.
    host_delete(parser_);
    xmpoold(pool_);
    object_seen = nullptr;
    Yolprse::TearDown();
  }
  void parse_object(Tokenizer* tokens, Object* publish) {
    yolprse(parser_, tokens, &descriptor_, nullptr, nullptr, &user_, publish, 0, nullptr, -1, nullptr, 0, &control_, 0);
  }

  Pool* pool_ = nullptr;
  Object* parser_ = nullptr;
  int user_ = 0;
  ObjectSeen seen_;
};

TEST_F(YolprseObject, TheObjectGetsTheArrayThenEveryActionAsSixItems) {
  Object* published = nullptr;
  ASSERT_EQ(host_new_inst("test", "parser", &published, nullptr), 0);
  // Taken when the parser already exists, so the comparison at the end covers just what the parse
  // took from the pool.
  const int64_t before = pool_->live_bytes;
  Tokenizer tokens("A b; C;");
  parse_object(&tokens, published);
  EXPECT_EQ(seen_.init_calls, 1);
  EXPECT_NE(seen_.init_array, nullptr);
  EXPECT_EQ(seen_.kinds, (std::vector<int16_t>{1, 1}));
  EXPECT_EQ(seen_.tokens, (std::vector<std::string>{"A", "C"}));
  for (const auto& types : seen_.types)
    EXPECT_EQ(types, (std::vector<uint16_t>{ty::v64, ty::v64, ty::v64, ty::object, ty::pointer, ty::v64}));
  EXPECT_TRUE(seen_.values_match);
  EXPECT_EQ(seen_.published, published);
  EXPECT_EQ(pool_->live_bytes, before);  // the array came from the object's pool and is gone
  host_delete(published);
}

// The associative array as a double that fails on request.
enum class ArrayFault { on_new, on_add };
ArrayFault array_fault = ArrayFault::on_new;
int array_deletes = 0;

// For the on_add fault the call goes on to the parent class, so a real object exists by the time
// the add fails and has to be deleted again.
Status array_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (array_fault == ArrayFault::on_new) return st::out_of_memory;
  return call_fixed(self, ctx->parent, sel::new_, n, items);
}
Status array_add(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return st::out_of_memory; }
Status array_delete(Object* self, ClassRecord* ctx, int32_t, int32_t, AttributeItem*, Callable*) {
  ++array_deletes;
  return call_fixed(self, ctx->parent, sel::delete_, 0, nullptr);
}

TEST_F(YolprseObject, FailuresToPrepareTheArrayAreLoggedOnceAndStop) {
  // The double is registered under the class name of the real associative array, so yolprse
  // creates the double without knowing it.
  add_test_class({"COLLECTION",
                  "ASSOCIATIVEARRAY",
                  "BASE.OBJECT",
                  0,
                  {{sel::new_, array_new, 0}, {sel::add, array_add, 1}, {sel::delete_, array_delete, 1}},
                  {}});
  for (ArrayFault fault : {ArrayFault::on_new, ArrayFault::on_add}) {
    array_fault = fault;
    array_deletes = 0;
    control_ = ParseControl{};
    seen_ = ObjectSeen{};
    log_.clear();
    Tokenizer tokens("A;");
    parse_object(&tokens, parser_);
    EXPECT_EQ(control_.state, parse_state::stop);
    EXPECT_TRUE(seen_.kinds.empty());
    // The parse gave up before reading, so the first token is still there.
    EXPECT_EQ(tokens.peek().text, "A");
    // Each log message ends in a newline, so one newline means that the failure was reported once
    // and not again by a caller further up.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), '\n'), 1) << log_;
    // When the creation fails there is nothing to delete. When the add fails the array has been
    // built, and it must be deleted exactly once.
    EXPECT_EQ(array_deletes, fault == ArrayFault::on_add ? 1 : 0);
  }
}

}  // namespace
