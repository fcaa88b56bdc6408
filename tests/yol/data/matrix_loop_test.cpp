// YOL.MATRIX through the allocation-failure loop: new, a slice with keys,
// the table sent through a manager double, delete.
#include "matrix_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    manager_log() = ManagerLog{};
    recorder() = Recorder{};
    add_manager_double();
    add_test_class({"TEST", "READER", "BASE.OBJECT", 16, {{sel::process_data, reader_process, 1}}, {}});
    TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(host_new_inst("test", "manager", &manager, nullptr), 0);
    block->principal = manager;
    strings = block->string_manager;
    // Names made before the operation, so that only the matrix's own
    // allocations fail.
    rows[0] = yolstxt(strings, "a", 1);
    rows[1] = yolstxt(strings, "b", 1);
    for (const char* n : {"matrix", "rs", "csmin", "csmax", "cmwidth", "RowName", "id", "Col1", "Col2"})
      yolstxt(strings, n, static_cast<int32_t>(std::strlen(n)));
  }
  ~Env() {
    yolilcb(session->context, tcbkind::procedure)->principal = nullptr;
    host_delete(manager);
  }
  Object* manager = nullptr;
  Object* strings = nullptr;
  StringHandle rows[2] = {};
  double values[4] = {1, 2, 3, 4};
};

Status slices_and_table(Env& e, Object* m) {
  recorder().calls.clear();
  const int32_t ended = manager_log().ended;
  AttributeItem keys = item_ptr(attr::row_names, e.rows);
  keys.type = keytype::handles;
  Status s = send(m, sel::add_slice, item_ptr(attr::matrix_values, e.values), item_i32(attr::rows, 2),
                  item_i32(attr::columns, 2), keys);
  if (failed(s)) return s;
  AttributeItem tmpl = item_of(attr::positional, ty::handle);
  tmpl.v.ptr = yolstxt(e.strings, "matrix", 6);
  s = send(m, sel::add_matrix, tmpl);
  if (failed(s)) return s;
  // The table's first buffer gets smaller when it cannot be had (a failure
  // absorbed by design): the rows must still all arrive.
  int32_t rows = 0;
  for (const Delivery& d : recorder().calls) rows += d.rows;
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(manager_log().ended, ended + 1);
  return s;
}

const FailureCase<Env> kCases[] = {
    {"YOL.MATRIX", [](Env& e) { return object_life("yol", "matrix", {}, [&e](Object* m) { return slices_and_table(e, m); }); },
     nullptr, nullptr, false, true},
};

YOL_FAILURE_LOOP(MatrixLoop, Env, kCases);

}  // namespace
