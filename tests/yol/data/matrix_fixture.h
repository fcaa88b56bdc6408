// The matrix tests' session: the data-object fixture plus a manager double
// (TEST.MANAGER) installed as the task's principal object. Its `new_inst`
// makes the class asked for and keeps it; `add_output` registers a recording
// reader on the table; `end_output` ends that reader's transfer.
#pragma once
#include <string>
#include <vector>

#include "data_fixture.h"
#include "yol/data/matrix_object.h"
#include "yol/strings/format_specs.h"
#include "yol/include/control_blocks.h"

namespace testing_support {

// Lets matrix tests run against a recording manager placed in the `principal` field of the
// procedure's control block. A table passes through three handlers: one creates the object and
// sets its attributes, the next attaches a reader and starts a transfer, the last ends the
// transfer and deletes the reader. They share this log, which tracks one open output at a time,
// and the tests read it afterwards.
struct ManagerLog {
  std::vector<Object*> made;            // every object `new_inst` made
  std::vector<std::string> templates;   // the template names of `add_output`
  int32_t ended = 0;                    // `end_output` calls
  Object* reader = nullptr;             // the reader of the last output
  Object* table = nullptr;
  TransferRecord* transfer = nullptr;
};

// A static in an inline function is one object for the whole program, so handlers and tests see
// the same log. It also outlives each test and must be reset.
inline ManagerLog& manager_log() {
  static ManagerLog log;
  return log;
}

inline Status manager_new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  AttributeItem placement = item_ptr(attr::pool, nullptr);
  // Starting at `count` means that without an `output_properties` marker `split + 1 < count` is
  // false and no attributes are set. With six items and the marker at 3, items 4 and 5 are passed
  // on.
  int32_t split = count;
  for (int32_t i = 3; i < count; ++i) {
    if (items[i].id == attr::pool) placement.v.ptr = items[i].v.ptr;
    if (items[i].id == attr::output_properties) {
      split = i;
      break;
    }
  }
  Object* o = nullptr;
  Status s = host_new_inst(items[0].text_view(), items[1].text_view(), &o, placement.v.ptr ? &placement : nullptr);
  if (failed(s)) return s;
  items[2].v.obj = o;
  // Logged before the attributes are set, so an object whose `set_attrs` fails is still listed.
  manager_log().made.push_back(o);
  if (split + 1 < count) return wobmth(o, nullptr, sel::set_attrs, count - split - 1, items + split + 1);
  return 0;
}

inline Status manager_add_output(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ManagerLog& log = manager_log();
  Object* table = nullptr;
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::data_object) table = items[i].v.obj;
    if (items[i].id == attr::template_name)
      log.templates.push_back(yolgstr_copy(yolgsm(), static_cast<StringHandle>(items[i].v.ptr)));
  }
  if (!table) return st::bad_item;
  Status s = host_new_inst("test", "reader", &log.reader, nullptr);
  if (failed(s)) return s;
  // `doubles_at` steps through the delivered bytes by this length, so it is recorded before the
  // transfer starts.
  AttributeItem row = item_of(attr::row_length, ty::i32);
  wobmth(table, nullptr, sel::get_attrs, 1, &row);
  recorder().row_length = row.v.i32;
  // The first item comes back filled with the transfer record; the other two name the reader and
  // the method that receives the rows.
  AttributeItem reg[3] = {item_of(attr::transfer, ty::pointer), item_obj(attr::positional, log.reader),
                          item_i32(attr::positional, sel::process_data)};
  s = wobmth(table, nullptr, sel::init_transfer, 3, reg);
  if (failed(s)) {
    // The caller gets no reader on failure, so it is deleted here, and the null keeps `end_output`
    // from deleting it again.
    host_delete(log.reader);
    log.reader = nullptr;
    return s;
  }
  log.table = table;
  log.transfer = static_cast<TransferRecord*>(reg[0].v.ptr);
  items[0].v.obj = log.reader;
  return s;
}

inline Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ManagerLog& log = manager_log();
  ++log.ended;
  // The transfer ends while its reader still exists; with no open output the call is only counted.
  if (log.table && log.transfer) {
    AttributeItem end = item_ptr(attr::positional, log.transfer);
    wobmth(log.table, nullptr, sel::term_transfer, 1, &end);
  }
  if (log.reader) host_delete(log.reader);
  log.reader = nullptr;
  log.table = nullptr;
  log.transfer = nullptr;
  return 0;
}

inline void add_manager_double() {
  add_test_class({"TEST",
                  "MANAGER",
                  "BASE.OBJECT",
                  16,
                  {{sel::new_inst, manager_new_inst, 1},
                   {sel::add_output, manager_add_output, 1},
                   {sel::end_output, manager_end_output, 1}},
                  {}});
}

class MatrixTest : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    manager_log() = ManagerLog{};
    add_manager_double();
    ASSERT_EQ(host_new_inst("test", "manager", &task_manager_, nullptr), 0);
    yolilcb(nullptr, tcbkind::procedure)->principal = task_manager_;
  }
  void TearDown() override {
    // Matrices go while the manager is still installed, and `principal` is cleared before the
    // manager is deleted, so the block never points to a dead object.
    for (Object* m : matrices_) host_delete(m);
    matrices_.clear();
    yolilcb(nullptr, tcbkind::procedure)->principal = nullptr;
    host_delete(task_manager_);
    DataTest::TearDown();
  }

  Object* matrix() {
    Object* m = nullptr;
    EXPECT_EQ(host_new_inst("yol", "matrix", &m, nullptr), 0);
    matrices_.push_back(m);
    return m;
  }
  // The table the last add_matrix made.
  static Object* table() { return manager_log().made.empty() ? nullptr : manager_log().made.back(); }
  static AttributeItem shape(std::string_view text) { return item_text(attr::shape, text); }
  // A table scalar as an int32 (0 when absent).
  int32_t scalar(Object* o, std::string_view name) {
    AttributeItem items[2] = {this->name(name, attr::scalar_name), item_of(attr::scalar_value, 0)};
    wobmth(o, nullptr, sel::scalar_get, 2, items);
    // A type still 0 means nothing was found, so an absent scalar and a stored 0 look the same to
    // the caller.
    return items[1].type == 0 ? 0 : data_item_int(items[1]);
  }
  std::string column_name(Object* o, int32_t number) {
    ColumnRecord* c = column(o, number);
    return c ? text(c->name) : std::string("<none>");
  }
  // The doubles of the recorded rows at a row offset.
  static std::vector<double> doubles_at(int32_t offset) {
    std::vector<double> out;
    for (const Delivery& d : recorder().calls)
      for (int32_t r = 0; r < d.rows; ++r) {
        double v = 0;
        // The offset counts bytes within a row: with rows of 24 bytes, row 2 at offset 8 starts at
        // byte 56. Copying avoids any alignment demand on the buffer.
        std::memcpy(&v, d.bytes.data() + int64_t{r} * recorder().row_length + offset, 8);
        out.push_back(v);
      }
    return out;
  }

  Object* task_manager_ = nullptr;
  std::vector<Object*> matrices_;
};

}  // namespace testing_support
