// TEST.YOLTEST through the allocation-failure loop: its new, its registration
// as a reader of a data object with a delivery of rows, and its delete, with
// every allocation failing in turn.
#include "host/classes/methods.h"
#include "selftest/quvyolte.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    host_register_module("quvyolte", quvyolte);
    Object* strings = yolgsm_for_tests();
    name = strings ? yolstxt(strings, "n", 1) : nullptr;
  }
  static Object* yolgsm_for_tests() {
    TaskControlBlock* b = yolilcb(nullptr, tcbkind::procedure);
    return b ? b->string_manager : nullptr;
  }
  StringHandle name = nullptr;
  int32_t values[3] = {1, 2, 3};
};

// A data object of one column read by the test reader with a row limit: the
// reader registers, takes rows and asks for a rewind.
Status read_rows(Env& e, Object* reader) {
  Object* data = nullptr;
  Status s = host_new_inst("yol", "data", &data, nullptr);
  if (failed(s)) return s;
  AttributeItem name = item_of(attr::name, ty::handle);
  name.v.ptr = e.name;
  // A one-row buffer, so that no smaller buffer can stand in for a failed one.
  s = send(data, sel::set_attrs, item_i32(attr::buffer_size, 8));
  if (!failed(s)) s = send(data, sel::new_col, name, item_i32(attr::value_type, 3), item_ptr(attr::source, e.values));
  if (!failed(s)) s = send(data, sel::odo_init);
  if (!failed(s)) s = send(reader, sel::data_setup, item_obj(0, data), item_i32(attr::keep_rows, 2));
  if (!failed(s)) s = send(data, sel::put, item_i32(attr::row_count, 3));
  if (!failed(s)) s = send(data, sel::term, item_i32(attr::delete_on_term, 0));
  host_delete(data);
  return s;
}

const FailureCase<Env> kCases[] = {
    {"TEST.YOLTEST", [](Env& e) { return object_life("test", "yoltest", {}, [&e](Object* o) { return read_rows(e, o); }); }},
};

YOL_FAILURE_LOOP(SelftestLoop, Env, kCases);

}  // namespace
