// YOL.FACTOID over a recording manager: the table it builds (columns, widths,
// template scalars), the rows a reader receives, the group rules and the
// shared pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/core/keyed_values.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {

// Records the manager's output calls in order, so a test can check both that output was made and
// that it was ended once.
std::vector<std::string>& calls() {
  static std::vector<std::string> c;
  return c;
}
// While this is null, manager_add_output registers no reader, and no rows reach the recorder
// through it.
Object* g_reader = nullptr;
// The table last handed to add_output. It is borrowed: tests read it after term but leave deletion
// to its owner.
Object* g_table = nullptr;
OutputPathNode* g_level = nullptr;  // the manager's current level

// Creates nothing itself: the items go on unchanged to the object that xobinit(nullptr) answers,
// and its status comes back.
Status manager_new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return wobmth(xobinit(nullptr), nullptr, sel::new_inst, count, items);
}
// Plays the manager's part when a factoid terminates: it notes the table from items[1], registers
// the reader, and answers itself in items[0]. A failed registration is returned before items[0] is
// written.
Status manager_add_output(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  calls().push_back("add_output");
  if (count < 2 || !items[1].v.obj) return st::bad_item;
  g_table = items[1].v.obj;
  // The row length is fetched now because texts_of and numbers_of need it as the stride through
  // the delivered bytes.
  AttributeItem length = item_of(attr::row_length, ty::i32);
  wobmth(g_table, nullptr, sel::get_attrs, 1, &length);
  recorder().row_length = length.v.i32;
  if (g_reader) {
    // Tells the table which object receives its rows and that sel::process_data is the method to
    // call on it.
    AttributeItem reg[3] = {item_of(attr::transfer, ty::pointer), item_obj(attr::reader, g_reader),
                            item_i32(attr::callback, sel::process_data)};
    if (Status s = wobmth(g_table, nullptr, sel::init_transfer, 3, reg); failed(s)) return s;
  }
  items[0].v.obj = self;
  return 0;
}
// Answers only the current path node. Items with other ids stay as the caller left them, and the
// status is still 0.
Status manager_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::current_path_node) answer_ptr(it, g_level);
  return 0;
}
Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  calls().push_back("end_output");
  return 0;
}
void add_manager_class() {
  add_test_class({"TEST", "FACTMANAGER", "BASE.OBJECT", 16,
                  {{sel::new_inst, manager_new_inst, 1},
                   {sel::add_output, manager_add_output, 1},
                   {sel::end_output, manager_end_output, 1},
                   {sel::get_attrs, manager_get, 1}},
                  {}});
}

// Gives an independent reference for the shortest form by asking the shell's printf instead of
// formatting the number in this process.
std::string shell_g(double v) {
  char command[64];
  // Seventeen significant digits carry a double through text without loss, and %%g reaches the
  // shell as %g. For 0.5 the command is printf '%g' 0.5, which prints 0.5.
  std::snprintf(command, sizeof command, "printf '%%g' %.17g", v);
  std::string out;
  if (FILE* p = popen(command, "r")) {
    char b[64];
    while (std::fgets(b, sizeof b, p)) out += b;
    pclose(p);
  }
  return out;
}

class Factoid : public DataTest {
 protected:
  // The order matters: the classes are registered before their instances are made, and the manager
  // becomes the task's principal before a test makes a factoid, which is refused without one.
  void SetUp() override {
    DataTest::SetUp();
    calls().clear();
    g_table = nullptr;
    add_manager_class();
    ASSERT_EQ(host_new_inst("test", "factmanager", &manager_double_, nullptr), 0);
    ASSERT_EQ(host_new_inst("test", "reader", &g_reader, nullptr), 0);
    readers_.push_back(g_reader);
    task_ = yolilcb(host_current_context(), tcbkind::procedure);
    task_->principal = manager_double_;
  }
  // The principal is cleared before the manager is deleted, so the task does not keep a pointer to
  // a dead object while the base class tears down.
  void TearDown() override {
    task_->principal = nullptr;
    host_delete(manager_double_);
    g_reader = nullptr;
    DataTest::TearDown();
  }
  Object* factoid(std::vector<AttributeItem> items = {}) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "factoid", &o, nullptr, size32(items.size()), items.data()), 0);
    return o;
  }
  // Groups count from 1; a fact for group 0 is refused.
  Status fact(Object* f, std::string_view label, AttributeItem value, int32_t group = 1) {
    return send(f, sel::add, {name(label, attr::label), value, item_i32(attr::print_group, group)});
  }
  // The columns of the table made at term, by name.
  std::vector<std::string> column_names() {
    std::vector<std::string> out;
    // Column numbers start at 1, and the loop ends at the first number for which column() answers
    // null, so no count is needed.
    for (int32_t n = 1; ColumnRecord* c = column(g_table, n); ++n) out.push_back(text(c->name));
    return out;
  }
  ColumnRecord* named(std::string_view wanted) {
    for (int32_t n = 1; ColumnRecord* c = column(g_table, n); ++n)
      if (text(c->name) == wanted) return c;
    return nullptr;
  }
  // The texts of a counted column in every delivered row.
  std::vector<std::string> texts_of(std::string_view column_name) {
    std::vector<std::string> out;
    ColumnRecord* c = named(column_name);
    if (!c) return out;
    // Rows may be spread over several deliveries; the result joins them in the order they arrived.
    for (const Delivery& d : recorder().calls)
      for (int32_t r = 0; r < d.rows; ++r) {
        // Widened to 64 bits before multiplying, so a large row number times the row length cannot
        // overflow an int32_t.
        const uint8_t* row = d.bytes.data() + int64_t{r} * recorder().row_length;
        int32_t length = 0;
        // A counted text keeps its length in the four bytes just before row_offset, which points
        // at the first character: "42" is a length of 2 and then two characters. It is copied with
        // memcpy because the address need not be aligned.
        std::memcpy(&length, row + c->row_offset - 4, 4);
        out.emplace_back(reinterpret_cast<const char*>(row + c->row_offset), static_cast<size_t>(length));
      }
    return out;
  }
  std::vector<double> numbers_of(std::string_view column_name) {
    std::vector<double> out;
    ColumnRecord* c = named(column_name);
    // Testing c in the inner loop makes an absent column give an empty list rather than a null
    // dereference.
    for (const Delivery& d : recorder().calls)
      for (int32_t r = 0; c && r < d.rows; ++r) {
        double v = 0;
        std::memcpy(&v, d.bytes.data() + int64_t{r} * recorder().row_length + c->row_offset, 8);
        out.push_back(v);
      }
    return out;
  }
  std::string text(StringHandle h) { return h ? yolgstr_copy(manager_, h) : std::string(); }
  // Reads v.i32 without looking at the type, so use it only for scalars stored as 32-bit integers.
  int32_t column_scalar(ColumnRecord* c, std::string_view key) {
    AttributeItem v = yolscvl(c->scalars, h(key), false);
    return v.v.i32;
  }

  Object* manager_double_ = nullptr;
  TaskControlBlock* task_ = nullptr;
};

TEST_F(Factoid, NumbersWithoutAFormatAreWrittenAsIntegersAndAsShortestForm) {
  Object* f = factoid();
  ASSERT_EQ(fact(f, "Count", item_i32(attr::scalar_value, 42)), 0);
  ASSERT_EQ(fact(f, "Share", item_double(attr::scalar_value, 0.5)), 0);
  ASSERT_EQ(fact(f, "Big", item_i64(attr::scalar_value, 1234567890123)), 0);
  ASSERT_EQ(fact(f, "Text", item_text(attr::scalar_value, "as given")), 0);
  ASSERT_EQ(send(f, sel::term), 0);
  // The facts carry no format, so integers come out in full, even above 32 bits, and 0.5 follows
  // %g. A text passes through unchanged.
  EXPECT_EQ(texts_of("cValue1"), (std::vector<std::string>{"42", shell_g(0.5), "1234567890123", "as given"}));
  // Pins the reference itself, so the comparison above cannot succeed on some other output of the
  // shell.
  EXPECT_EQ(shell_g(0.5), "0.5");
  const std::vector<double> numbers = numbers_of("nValue1");
  // Four rows, not three: the text fact has a row in the numeric column as well.
  ASSERT_EQ(numbers.size(), 4u);
  EXPECT_EQ(numbers[0], 42);
  EXPECT_EQ(numbers[1], 0.5);
  EXPECT_EQ(calls(), (std::vector<std::string>{"add_output", "end_output"}));
  host_delete(f);
}

// A format named without a width (no ".") is that format at its default
// width; the spelled-out formats write numerals and words.
TEST_F(Factoid, AFormatNamedWithoutAPointIsReadAsTheFormat) {
  std::string log;
  // Capture starts before the factoid exists, so a complaint about a format at either add or term
  // would be in the log.
  host_log_capture(&log);
  Object* f = factoid();
  auto formatted = [&](std::string_view label, AttributeItem value, std::string_view format, int32_t width) {
    std::vector<AttributeItem> items = {name(label, attr::label), value, name(format, attr::format_name)};
    // A width of -1 leaves the item out, which is how the default width gets tested.
    if (width > 0) items.push_back(item_i32(attr::col_width, width));
    return send(f, sel::add, items);
  };
  ASSERT_EQ(formatted("2", item_i32(attr::scalar_value, 2), "ROMAN", -1), 0);
  ASSERT_EQ(formatted("1994", item_i32(attr::scalar_value, 1994), "roman", 10), 0);
  ASSERT_EQ(formatted("12", item_double(attr::scalar_value, 12), "words12.", -1), 0);
  ASSERT_EQ(formatted("12 Len=12", item_double(attr::scalar_value, 12), "WORDS", 12), 0);
  ASSERT_EQ(send(f, sel::term), 0);
  // 1994 is M, CM, XC, IV, that is 1000 + 900 + 90 + 4. The names work in either case, and the
  // width may come from the format ("words12."), from the col_width item, or from neither.
  EXPECT_EQ(texts_of("cValue1"), (std::vector<std::string>{"II", "MCMXCIV", "twelve", "twelve"}));
  // Ends the capture before log goes out of scope, since the host holds its address until then.
  host_log_capture(nullptr);
  EXPECT_EQ(log.find("cannot be read"), std::string::npos) << log;
  host_delete(f);
}

TEST_F(Factoid, ALabelWithASeparatorWidensItsColumnAndSetsTheTemplateScalars) {
  Object* f = factoid();
  AttributeItem colon = item_of(attr::fact_separator, ty::byte);
  colon.v.b = ':';
  ASSERT_EQ(send(f, sel::set_attrs, {colon}), 0);
  ASSERT_EQ(fact(f, std::string(25, 'L'), item_i32(attr::scalar_value, 1)), 0);
  ASSERT_EQ(fact(f, "short", item_i32(attr::scalar_value, 12345)), 0);
  ASSERT_EQ(send(f, sel::term), 0);
  ColumnRecord* label = named("Label1");
  ASSERT_NE(label, nullptr);
  // 25 letters and one separator make 26, which is both the declared width and "lmax". The shorter
  // label does not pull it down.
  EXPECT_EQ(label->declared_width, 26);
  EXPECT_EQ(column_scalar(label, "lmin"), 10);
  EXPECT_EQ(column_scalar(label, "lmax"), 26);
  ColumnRecord* value = named("cValue1");
  ASSERT_NE(value, nullptr);
  // The longest value, 12345, has five characters, and here both the lower and the upper value
  // width follow it.
  EXPECT_EQ(column_scalar(value, "wmin"), 5);
  EXPECT_EQ(column_scalar(value, "wmax"), 5);
  AttributeItem flag = item_of(attr::scalar_value, 0);
  ASSERT_EQ(send(g_table, sel::scalar_get, {name("___FACTOID___", attr::scalar_name), flag}), 0);
  host_delete(f);
}

TEST_F(Factoid, GroupsBecomeColumnSetsAndRowsRunToTheLongestGroup) {
  Object* f = factoid();
  for (int i = 1; i <= 3; ++i) ASSERT_EQ(fact(f, "a" + std::to_string(i), item_i32(attr::scalar_value, i)), 0);
  ASSERT_EQ(fact(f, "b1", item_i32(attr::scalar_value, 9), 2), 0);
  ASSERT_EQ(send(f, sel::term), 0);
  // Each group adds a label, a text and a number column, with the group number as suffix, and the
  // groups follow one another.
  EXPECT_EQ(column_names(), (std::vector<std::string>{"Label1", "cValue1", "nValue1", "Label2", "cValue2", "nValue2"}));
  EXPECT_EQ(texts_of("cValue1"), (std::vector<std::string>{"1", "2", "3"}));
  // Group 2 has one fact against three in group 1, so its last two rows are padded with empty
  // texts instead of ending the table early.
  EXPECT_EQ(texts_of("cValue2"), (std::vector<std::string>{"9", "", ""}));
  host_delete(f);
}

TEST_F(Factoid, TermWithoutFactsMakesNoOutput) {
  Object* f = factoid();
  EXPECT_EQ(send(f, sel::term), 0);
  // Success with no calls at all: an empty factoid must not even open an output.
  EXPECT_TRUE(calls().empty());
  host_delete(f);
}

// The name table holds five groups: a factoid of more is refused instead of
// reading past it; a fact for a group beyond the factoid's is refused.
TEST_F(Factoid, GroupsBeyondFiveAreRefused) {
  Object* f = nullptr;
  AttributeItem six = item_i32(attr::layout_columns, 6);
  // The refusal comes at creation, and the out pointer stays null, so there is nothing to delete.
  EXPECT_EQ(host_new_inst("yol", "factoid", &f, nullptr, 1, &six), st::bad_item);
  EXPECT_EQ(f, nullptr);
  f = factoid();
  EXPECT_EQ(fact(f, "x", item_i32(attr::scalar_value, 1), 6), st::bad_item);
  EXPECT_EQ(fact(f, "x", item_i32(attr::scalar_value, 1), 0), st::bad_item);
  EXPECT_EQ(send(f, sel::term), 0);
  // The refused facts left nothing behind, so term behaves as it does for an empty factoid.
  EXPECT_TRUE(calls().empty());
  host_delete(f);
}

// Deleting one factoid of the shared pool frees that one only: the other
// goes on working, and the pool goes with the last.
TEST_F(Factoid, DeletingAFactoidOfTheSharedPoolLeavesTheOthers) {
  g_reader = nullptr;  // no reader: the tables stay with their factoids
  Object* first = factoid({item_flag(attr::shared_pool, 1)});
  Object* second = factoid({item_flag(attr::shared_pool, 1)});
  // The rest of the test means something only if both factoids really share one pool.
  ASSERT_EQ(first->pool, second->pool);
  ASSERT_EQ(fact(first, "a", item_i32(attr::scalar_value, 1)), 0);
  ASSERT_EQ(send(first, sel::term), 0);
  EXPECT_EQ(host_delete(first), 0);
  // Long texts make the second factoid do real work after the first is gone, when a pool freed too
  // early would show.
  ASSERT_EQ(fact(second, std::string(100, 'b'), item_text(attr::scalar_value, std::string(200, 'v'))), 0);
  ASSERT_EQ(send(second, sel::term), 0);
  const int64_t before = pool_blocks_live();
  EXPECT_EQ(host_delete(second), 0);
  // Compares with the count taken just before, not with zero, because the session has pools of its
  // own.
  EXPECT_LT(pool_blocks_live(), before);
  Object* third = factoid({item_flag(attr::shared_pool, 1)});  // a new shared pool
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(host_delete(third), 0);
}

// A table given with item 504 is filled instead of a new one: its group
// columns read the facts, nothing of the factoid's own table is set on it, and
// it outlives the factoid. A table without a column the facts need is refused
// before any output.
TEST_F(Factoid, AGivenTableIsFilledInsteadOfANewOne) {
  // term is the status expected from sel::term; values is compared only when that is 0.
  struct Case {
    const char* what;
    std::vector<const char*> columns;
    Status term;
    std::vector<std::string> values;
  };
  const Case cases[] = {
      {"every column", {"Label1", "cValue1", "nValue1"}, 0, {"1", "two"}},
      {"with a Name column", {"Name1", "Label1", "cValue1", "nValue1"}, 0, {"1", "two"}},
      {"no value column", {"Label1", "nValue1"}, datastatus::no_column, {}},
  };
  for (const Case& c : cases) {
    calls().clear();
    recorder().calls.clear();
    g_table = nullptr;
    Object* given = nullptr;
    ASSERT_EQ(host_new_inst("yol", "data", &given, nullptr), 0);
    for (const char* column : c.columns) {
      const std::string_view n(column);
      // The type follows from the name's prefix. The test is case-sensitive, so "Name1" is a
      // handle column and not taken for an "nValue" one.
      const int32_t type = n.starts_with("cValue") ? coltype::counted : n.starts_with("nValue") ? coltype::number : coltype::handle;
      std::vector<AttributeItem> col = {name(n), item_i32(attr::value_type, type)};
      if (type == coltype::counted) col.push_back(item_i32(attr::length, 8));
      ASSERT_EQ(send(given, sel::new_col, col), 0) << c.what;
    }
    // Has to come after the last new_col and before the factoid terminates into the table.
    ASSERT_EQ(send(given, sel::odo_init), 0) << c.what;
    Object* f = factoid();
    ASSERT_EQ(fact(f, "One", item_i32(attr::scalar_value, 1)), 0);
    ASSERT_EQ(fact(f, "Two", item_text(attr::scalar_value, "two")), 0);
    AttributeItem into[2] = {item_obj(attr::data_object, given), item_flag(attr::route, 0)};
    EXPECT_EQ(::send(f, sel::term, std::span(into)), c.term) << c.what;
    if (c.term == 0) {
      EXPECT_EQ(g_table, given) << c.what;
      EXPECT_EQ(calls(), (std::vector<std::string>{"add_output", "end_output"})) << c.what;
      EXPECT_EQ(texts_of("cValue1"), c.values) << c.what;
      // The array is passed as a span so that the answer lands in flag[1]; a braced list would
      // hold copies.
      AttributeItem flag[2] = {name("___FACTOID___", attr::scalar_name), item_of(attr::scalar_value, ty::i32)};
      ASSERT_EQ(::send(given, sel::scalar_get, std::span(flag)), 0);
      EXPECT_EQ(flag[1].v.i32, 0) << c.what;  // no template scalars on the caller's table
    } else {
      EXPECT_TRUE(calls().empty()) << c.what;
    }
    // The factoid goes first. The table must then still answer, with its column count unchanged,
    // and the test deletes it as its owner.
    host_delete(f);
    AttributeItem columns = item_of(attr::column_count, ty::i32);
    EXPECT_EQ(::send(given, sel::get_attrs, columns), 0) << c.what;  // still alive
    EXPECT_EQ(columns.v.i32, size32(c.columns.size())) << c.what;
    host_delete(given);
  }
}

// Item 504 given as null: a new table in a pool of its own.
TEST_F(Factoid, ANullTableItemGivesTheTableItsOwnPool) {
  Object* f = factoid();
  ASSERT_EQ(fact(f, "One", item_i32(attr::scalar_value, 1)), 0);
  // The item is present but holds null, which is a different request from leaving it out.
  AttributeItem into[2] = {item_obj(attr::data_object, nullptr), item_flag(attr::route, 0)};
  ASSERT_EQ(::send(f, sel::term, std::span(into)), 0);
  ASSERT_NE(g_table, nullptr);
  EXPECT_NE(g_table->pool, f->pool);
  EXPECT_EQ(texts_of("cValue1"), std::vector<std::string>{"1"});
  host_delete(f);
}

// The factoid's own scalars reach the table with their types, beside the
// template's.
TEST_F(Factoid, TheFactoidsOwnScalarsAreCopiedToTheTable) {
  Object* f = factoid();
  // One call takes a flat list of name and value pairs, so every value must directly follow its
  // name.
  ASSERT_EQ(send(f, sel::scalar_set, {name("alpha", attr::scalar_name), item_i32(attr::scalar_value, 7),
                                      name("beta", attr::scalar_name), name("b value", attr::scalar_value),
                                      name("gamma", attr::scalar_name), item_double(attr::scalar_value, 2.5)}),
            0);
  ASSERT_EQ(fact(f, "One", item_i32(attr::scalar_value, 1)), 0);
  ASSERT_EQ(send(f, sel::term), 0);
  ASSERT_NE(g_table, nullptr);
  // The value slots ask with type 0 and come back with the stored type. "beta" was set from a
  // name() item, so it returns as a handle and needs the string manager to be read.
  AttributeItem got[6] = {name("alpha", attr::scalar_name), item_of(attr::scalar_value, 0),
                          name("beta", attr::scalar_name), item_of(attr::scalar_value, 0),
                          name("gamma", attr::scalar_name), item_of(attr::scalar_value, 0)};
  ASSERT_EQ(::send(g_table, sel::scalar_get, std::span(got)), 0);
  EXPECT_EQ(got[1].type, ty::i32);
  EXPECT_EQ(got[1].v.i32, 7);
  EXPECT_EQ(got[3].type, ty::handle);
  EXPECT_EQ(text(static_cast<StringHandle>(got[3].v.ptr)), "b value");
  EXPECT_EQ(got[5].type, ty::dbl);
  EXPECT_EQ(got[5].v.d, 2.5);
  AttributeItem flag[2] = {name("___FACTOID___", attr::scalar_name), item_of(attr::scalar_value, ty::i32)};
  ASSERT_EQ(::send(g_table, sel::scalar_get, std::span(flag)), 0);
  EXPECT_EQ(flag[1].v.i32, 1);
  host_delete(f);
}

// The factoid's own attribute 784 is the old way: it says so and answers 0.
TEST_F(Factoid, ItsOwnAttribute784WarnsThatItIsDeprecated) {
  Object* f = factoid();
  std::string log;
  host_log_capture(&log);
  AttributeItem path = item_of(attr::document_path, ty::handle);
  EXPECT_EQ(wobmth(f, nullptr, sel::get_attrs, 1, &path), 0);
  host_log_capture(nullptr);
  // rfind with position 0 can match only at the very start, so this is a prefix test. The newline
  // count below then shows that a single line was logged.
  EXPECT_EQ(log.rfind("WARNING:  This interface has been deprecated", 0), 0u) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  host_delete(f);
}

TEST_F(Factoid, WithoutAManagerNoFactoidIsMade) {
  // Only the task's link is cut; the manager itself lives on and is deleted in TearDown.
  task_->principal = nullptr;
  Object* f = nullptr;
  EXPECT_EQ(host_new_inst("yol", "factoid", &f, nullptr), st::make(0x80122002u));
}

// ---- The failure loop ----

struct Env : SessionEnv {
  // Sets up for the loop what the fixture sets up for a test: class, manager and principal. The
  // label handle is made once here and reused by both cases.
  Env() {
    EXPECT_NE(yoltini(nullptr), nullptr);
    add_manager_class();
    EXPECT_EQ(host_new_inst("test", "factmanager", &manager, nullptr), 0);
    task = yolilcb(host_current_context(), tcbkind::procedure);
    task->principal = manager;
    strings = task->string_manager;
    label = yolstxt(strings, "label", 5);
    // The task's name table, made before the loop.
    Object* f = nullptr;
    EXPECT_EQ(host_new_inst("yol", "factoid", &f, nullptr), 0);
    host_delete(f);
    // With no reader, the tables stay with their factoids and the loop exercises no delivery.
    g_reader = nullptr;
  }
  ~Env() {
    task->principal = nullptr;
    host_delete(manager);
  }
  Object* manager = nullptr;
  Object* strings = nullptr;
  TaskControlBlock* task = nullptr;
  StringHandle label = nullptr;
};

// Takes a factoid through its own scalar, facts in two groups, and term. Each step runs only if
// the one before succeeded, so the first failure is what the loop sees. The factoid is not deleted
// here; that is left to object_life.
Status facts(Env& e, Object* f) {
  AttributeItem label = item_of(attr::label, ty::handle);
  label.v.ptr = e.label;
  AttributeItem one[3] = {label, item_double(attr::scalar_value, 0.25), item_i32(attr::print_group, 1)};
  AttributeItem two[3] = {label, item_text(attr::scalar_value, "text"), item_i32(attr::print_group, 2)};
  AttributeItem own[2] = {label, item_i32(attr::scalar_value, 3)};  // a scalar of its own, copied at term
  // The label item doubles as the scalar's name once its id is changed.
  own[0].id = attr::scalar_name;
  Status s = wobmth(f, nullptr, sel::scalar_set, 2, own);
  if (!failed(s)) s = wobmth(f, nullptr, sel::add, 3, one);
  if (!failed(s)) s = wobmth(f, nullptr, sel::add, 3, two);
  if (!failed(s)) s = wobmth(f, nullptr, sel::term, 0, nullptr);
  return s;
}

// A factoid filling a table the caller made (504).
Status facts_into_given(Env& e) {
  Object* given = nullptr;
  Status s = host_new_inst("yol", "data", &given, nullptr);
  if (failed(s)) return s;
  for (const char* column : {"Label1", "cValue1", "nValue1"}) {
    const std::string_view n(column);
    // The first letter decides: "cValue1" is counted, "nValue1" numeric, and "Label1" with its
    // capital L a handle.
    const int32_t type = n[0] == 'c' ? coltype::counted : n[0] == 'n' ? coltype::number : coltype::handle;
    AttributeItem name = item_of(attr::name, ty::handle);
    name.v.ptr = yolstxt(e.strings, n.data(), size32(n.size()));
    // Once a step has failed the remaining sends are skipped, so s keeps the first failure to the
    // end.
    if (!failed(s)) s = send(given, sel::new_col, name, item_i32(attr::value_type, type), item_i32(attr::length, 8));
  }
  if (!failed(s)) s = send(given, sel::odo_init);
  if (!failed(s)) {
    // The factoid lives only inside this call, so it is finished with before the table it fills is
    // deleted below.
    s = object_life("yol", "factoid", {}, [&e, given](Object* f) {
      AttributeItem label = item_of(attr::label, ty::handle);
      label.v.ptr = e.label;
      Status r = send(f, sel::add, label, item_double(attr::scalar_value, 0.25));
      AttributeItem into[2] = {item_obj(attr::data_object, given), item_flag(attr::route, 0)};
      if (!failed(r)) r = send(f, sel::term, std::span(into));
      return r;
    });
  }
  // Every path after a successful creation comes through here, because later failures are carried
  // in s and not returned early. The table is the caller's and must be freed even when the factoid
  // failed.
  host_delete(given);
  return s;
}

// The first case lets term build a new table, the second fills one made by the caller, so failures
// are tried on both routes.
const FailureCase<Env> kCases[] = {
    {"YOL.FACTOID", [](Env& e) { return object_life("yol", "factoid", {}, [&e](Object* f) { return facts(e, f); }); },
     nullptr, nullptr, false, true},
    {"YOL.FACTOID given table", facts_into_given, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(FactoidLoop, Env, kCases);

}  // namespace
