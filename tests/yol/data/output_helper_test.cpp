// YOL.OUTPUT_HELPER over a recording manager: the output objects it adds and
// ends, and the rows the data object delivers to a reader the manager's
// add_output registers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/control_blocks.h"

using namespace testing_support;

namespace {

// The log outlives a test because it is a function-local static, so both SetUp and the Env
// constructor clear it. The manager's methods append to it in call order, and the tests compare
// the whole sequence.
std::vector<std::string>& log_of_calls() {
  static std::vector<std::string> l;
  return l;
}
// Must be set before the first row is put, because manager_add_output passes it on as the reader
// of the transfer.
Object* g_reader = nullptr;
// Doubles as the flag that the reader is registered: while it is set, manager_add_output does not
// send init_transfer again.
TransferRecord* g_transfer = nullptr;
// The data object that issued g_transfer. Kept because term_transfer has to go to that same object
// after the helper is gone.
Object* g_data = nullptr;

// Passes the item list on unchanged to the object xobinit answers, and hands its status back.
Status manager_new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return wobmth(xobinit(nullptr), nullptr, sel::new_inst, count, items);
}
// The first call registers g_reader with the data object it is given; later calls only log and
// answer an output. Two outputs in one test therefore deliver to the same reader through one
// transfer.
Status manager_add_output(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Logged before the checks, so a call that ends in an error appears in the log too.
  log_of_calls().push_back("add_output");
  Items in(count, items);
  Object* data = in.obj(attr::data_object);
  if (!data) return st::bad_item;
  if (!g_transfer) {
    AttributeItem record = item_of(attr::transfer, ty::pointer);
    Status s = send(data, sel::init_transfer, record, item_obj(attr::reader, g_reader),
                    item_i32(attr::callback, sel::process_data));
    // Leaving here keeps g_transfer null, so the clean-up does not end a transfer that was never
    // started.
    if (failed(s)) return s;
    g_transfer = static_cast<TransferRecord*>(record.v.ptr);
    g_data = data;
  }
  items[0].v.obj = self;  // any object stands for the output
  return 0;
}
// Only logs. The transfer stays registered past the end of an output, which lets the next one use
// it again.
Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  log_of_calls().push_back("end_output");
  return 0;
}

void add_manager_class() {
  add_test_class({"TEST", "HELPERMANAGER", "BASE.OBJECT", 16,
                  {{sel::new_inst, manager_new_inst, 1},
                   {sel::add_output, manager_add_output, 1},
                   {sel::end_output, manager_end_output, 1}},
                  {}});
}

// Sets up a task whose principal is the recording manager, which a helper needs in order to be
// made. Rows go from value_ through the helper and its data object to the reader, whose recorder
// the tests inspect.
class OutputHelper : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    log_of_calls().clear();
    // A pointer left from an earlier test would make manager_add_output skip registering this
    // test's reader.
    g_transfer = nullptr;
    g_data = nullptr;
    add_manager_class();
    ASSERT_EQ(host_new_inst("test", "helpermanager", &manager_double_, nullptr), 0);
    ASSERT_EQ(host_new_inst("test", "reader", &g_reader, nullptr), 0);
    readers_.push_back(g_reader);
    task_ = yolilcb(host_current_context(), tcbkind::procedure);
    ASSERT_NE(task_, nullptr);
    task_->principal = manager_double_;
  }
  void TearDown() override {
    // The reader leaves: the terminated data object goes with it.
    if (g_transfer) send(g_data, sel::term_transfer, {item_ptr(attr::positional, g_transfer)});
    // Cleared before the manager is deleted, so the task block does not keep a pointer to a
    // deleted object.
    task_->principal = nullptr;
    host_delete(manager_double_);
    DataTest::TearDown();
  }
  // A helper that makes its data object "t" with one int32 column.
  Object* helper() {
    recorder().row_length = 8;  // one int32 column
    Object* o = nullptr;
    AttributeItem given[2] = {name("t"), name("tmpl", attr::template_name)};
    EXPECT_EQ(host_new_inst("yol", "output_helper", &o, nullptr, 2, given), 0);
    if (!o) return nullptr;
    // The column is bound to the address of value_, not to a value, so the fixture member must
    // outlive the helper. The temporary vector lives until the call returns.
    EXPECT_EQ(wobmth(o, nullptr, sel::new_col, 3,
                     std::vector<AttributeItem>{name("n"), item_i32(attr::value_type, 3), item_ptr(attr::source, &value_)}
                         .data()),
              0);
    return o;
  }
  // The put call carries no items: the row's value is whatever value_ holds at that moment, so it
  // is stored first.
  Status put(Object* o, int32_t v) {
    value_ = v;
    return wobmth(o, nullptr, sel::put, 0, nullptr);
  }
  // The calls and deliveries in order.
  std::vector<std::string> story() const {
    std::vector<std::string> out = log_of_calls();
    return out;
  }
  // Each pair is the row count and the code of one reader call: {2, 2} is two rows at the end of a
  // by group, {1, 1} one row at the final end.
  std::vector<std::pair<int32_t, int32_t>> deliveries() const {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (const Delivery& d : recorder().calls) out.emplace_back(d.rows, d.code);
    return out;
  }

  Object* manager_double_ = nullptr;
  TaskControlBlock* task_ = nullptr;
  int32_t value_ = 0;
};

TEST_F(OutputHelper, ThreeRowsMakeOneOutputOfThreeRows) {
  Object* h = helper();
  ASSERT_NE(h, nullptr);
  for (int32_t v : {1, 2, 3}) ASSERT_EQ(put(h, v), 0);
  // Deleting the helper is what ends the output here, so the log and the deliveries are checked
  // only afterwards.
  EXPECT_EQ(host_delete(h), 0);
  EXPECT_EQ(log_of_calls(), (std::vector<std::string>{"add_output", "end_output"}));
  EXPECT_EQ(deliveries(), (std::vector<std::pair<int32_t, int32_t>>{{3, 1}}));
}

TEST_F(OutputHelper, AByGroupEndsTheOutputAndTheNextRowOpensAnother) {
  Object* h = helper();
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(put(h, 1), 0);
  ASSERT_EQ(put(h, 2), 0);
  ASSERT_EQ(wobmth(h, nullptr, sel::bygroup, 0, nullptr), 0);
  // Checked before the third put to show that the by group itself delivers the two waiting rows,
  // without waiting for the delete.
  EXPECT_EQ(deliveries(), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}}));
  ASSERT_EQ(put(h, 3), 0);
  EXPECT_EQ(host_delete(h), 0);
  EXPECT_EQ(log_of_calls(), (std::vector<std::string>{"add_output", "end_output", "add_output", "end_output"}));
  EXPECT_EQ(deliveries(), (std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {1, 1}}));
  EXPECT_EQ(ints_at(0), (std::vector<int32_t>{1, 2, 3}));
}

// An output is opened by the first row, not by making the helper, so neither the by group nor the
// delete has one to end.
TEST_F(OutputHelper, AByGroupBeforeAnyRowDoesNothing) {
  Object* h = helper();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(wobmth(h, nullptr, sel::bygroup, 0, nullptr), 0);
  EXPECT_TRUE(log_of_calls().empty());
  EXPECT_EQ(host_delete(h), 0);
  EXPECT_TRUE(log_of_calls().empty());
}

TEST_F(OutputHelper, AGivenDataObjectIsUsedAndNotInitialisedAgain) {
  Object* data = make_data();
  // The column is declared on the data object itself, bound to value_, so put(h, 7) works without
  // a new_col on the helper.
  ASSERT_EQ(send(data, sel::new_col, {name("n"), item_i32(attr::value_type, 3), item_ptr(attr::source, &value_)}), 0);
  ASSERT_EQ(init(data), 0);
  Object* h = nullptr;
  AttributeItem given = item_obj(attr::data_object, data);
  ASSERT_EQ(host_new_inst("yol", "output_helper", &h, nullptr, 1, &given), 0);
  ASSERT_EQ(put(h, 7), 0);
  EXPECT_EQ(host_delete(h), 0);
  EXPECT_EQ(ints_at(0), std::vector<int32_t>{7});
}

TEST_F(OutputHelper, WithoutAManagerNoHelperIsMade) {
  // Undoes the last step of SetUp; TearDown still deletes the manager through manager_double_.
  task_->principal = nullptr;
  Object* h = nullptr;
  EXPECT_EQ(host_new_inst("yol", "output_helper", &h, nullptr), st::make(0x80122002u));
  EXPECT_EQ(h, nullptr);
}

// ---- The failure loop ----

struct Env : SessionEnv {
  Env() {
    EXPECT_NE(yoltini(nullptr), nullptr);
    add_manager_class();
    log_of_calls().clear();
    g_transfer = nullptr;
    EXPECT_EQ(host_new_inst("test", "helpermanager", &manager, nullptr), 0);
    // The loop does not use the DataTest fixture, so the reader class has to be registered here
    // before a reader can be made.
    add_test_class({"TEST", "READER", "BASE.OBJECT", 16, {{sel::process_data, reader_process, 1}}, {}});
    EXPECT_EQ(host_new_inst("test", "reader", &g_reader, nullptr), 0);
    task = yolilcb(host_current_context(), tcbkind::procedure);
    task->principal = manager;
    strings = task->string_manager;
    // Both names are made up front, so helper_life uses ready handles and interns no text itself.
    n = yolstxt(strings, "n", 1);
    t = yolstxt(strings, "t", 1);
  }
  ~Env() {
    task->principal = nullptr;
    host_delete(g_reader);
    host_delete(manager);
  }
  Object* manager = nullptr;
  Object* strings = nullptr;
  TaskControlBlock* task = nullptr;
  StringHandle n = nullptr;
  StringHandle t = nullptr;
  int32_t value = 0;
};

// The first failing step skips the rest, and its status is what the life reports. The by group
// between the two puts takes the run through a second output, opened while the reader is already
// registered.
Status helper_life(Env& e) {
  g_transfer = nullptr;
  g_data = nullptr;
  AttributeItem name = item_of(attr::name, ty::handle);
  name.v.ptr = e.t;
  Status s = object_life("yol", "output_helper", {name}, [&e](Object* h) {
    AttributeItem column = item_of(attr::name, ty::handle);
    column.v.ptr = e.n;
    AttributeItem col[3] = {column, item_i32(attr::value_type, 3), item_ptr(attr::source, &e.value)};
    Status s = wobmth(h, nullptr, sel::new_col, 3, col);
    if (!failed(s)) s = wobmth(h, nullptr, sel::put, 0, nullptr);
    if (!failed(s)) s = wobmth(h, nullptr, sel::bygroup, 0, nullptr);
    if (!failed(s)) s = wobmth(h, nullptr, sel::put, 0, nullptr);
    return s;
  });
  // The reader leaves: the terminated data object goes with it.
  if (g_transfer) send(g_data, sel::term_transfer, item_ptr(attr::positional, g_transfer));
  // The status of term_transfer is not looked at, so the clean-up cannot hide how the helper's
  // life ended.
  return s;
}

const FailureCase<Env> kCases[] = {
    // The data object's first buffer halves when it cannot be had.
    {"YOL.OUTPUT_HELPER", helper_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(OutputHelperLoop, Env, kCases);

}  // namespace
