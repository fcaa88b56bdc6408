// The data objects through the allocation-failure loop: each class's new, its
// main methods and its delete, with every allocation failing in turn.
#include <vector>

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "host/stores/itemstore.h"
#include "yol/include/string_tables.h"
#include "yol/data/data_object.h"
#include "yol/include/string_services.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    EXPECT_NE(yoltini(nullptr), nullptr);
    pool = wmrpc(0, 4096, 0, session->context);
    AttributeItem placement = item_ptr(attr::pool, pool);
    EXPECT_EQ(host_new_inst("yol", "string_manager", &strings, &placement), 0);
    n = yolstxt(strings, "n", 1);
    s = yolstxt(strings, "s", 1);
  }
  ~Env() {
    if (strings) host_delete(strings);
    xmpoold(pool);
  }
  // Names made before the operation, so that only the data objects' own
  // allocations fail.
  static AttributeItem name(int16_t id, StringHandle handle) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle;
    return it;
  }

  Pool* pool = nullptr;
  Object* strings = nullptr;
  StringHandle n = nullptr;
  StringHandle s = nullptr;
  const char* text = "a text copied into the object's pool";
};

// Scalars set and read back.
Status scalars(Env& e, Object* o) {
  if (Status s = send(o, sel::scalar_set, e.name(attr::scalar_name, e.n), item_i32(attr::scalar_value, 3)); failed(s))
    return s;
  AttributeItem value = item_of(attr::scalar_value, ty::i32);
  Status s = send(o, sel::scalar_get, e.name(attr::scalar_name, e.n), value);
  EXPECT_TRUE(failed(s) || value.v.i32 == 3);
  return s;
}

// Two columns, the layout fixed with a one-row buffer (so that no smaller
// buffer can stand in for a failed one), three rows put, the data ended.
Status table(Env& e, Object* o) {
  Status s = send(o, sel::set_attrs, item_obj(attr::string_manager, e.strings), item_i32(attr::buffer_size, 16));
  if (!failed(s)) s = send(o, sel::new_col, e.name(attr::name, e.n), item_i32(attr::value_type, 3),
                           item_i32(attr::counter, 1));
  if (!failed(s)) s = send(o, sel::new_col, e.name(attr::name, e.s), item_i32(attr::value_type, 17),
                           item_i32(attr::length, 0), item_ptr(attr::source_pointers, &e.text),
                           item_i32(attr::stride, 0));
  if (!failed(s)) s = scalars(e, o);
  if (!failed(s)) s = send(o, sel::odo_init);
  if (!failed(s)) s = send(o, sel::put, item_i32(attr::row_count, 3));
  if (!failed(s)) s = send(o, sel::term, item_i32(attr::delete_on_term, 0));
  return s;
}

// A store that holds one copy written before the operation.
struct StoreEnv : Env {
  StoreEnv() {
    EXPECT_EQ(xysopen(0, &store, "QUVUSER.LOOP", 12, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
    EXPECT_EQ(scalars(*this, o), 0);
    AttributeItem out = item_of(attr::positional, 0);
    EXPECT_EQ(send(o, sel::persist, item_ptr(attr::positional, this), item_stream(attr::positional, store), item_obj(attr::positional, strings), out), 0);
    earlier = out.v.i32;
    host_delete(o);
  }
  ~StoreEnv() { xysclos(store, 1); }

  TempLibraries libraries{"dataloop"};
  IsHandle store = 0;
  int32_t earlier = 0;
};

// A data object written into a new copy of the store.
Status persisted(StoreEnv& e) {
  return object_life("yol", "data", {}, [&e](Object* o) {
    Status s = scalars(e, o);
    AttributeItem out = item_of(attr::positional, 0);
    if (!failed(s)) s = send(o, sel::persist, item_ptr(attr::positional, o), item_stream(attr::positional, e.store), item_obj(attr::positional, e.strings), out);
    EXPECT_TRUE(failed(s) || out.v.i32 > e.earlier);
    return s;
  });
}

// The copy written before is still whole.
void earlier_copy_readable(StoreEnv& e) {
  Object* o = nullptr;
  ASSERT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
  EXPECT_EQ(send(o, sel::restore, item_stream(attr::positional, e.store), item_i32(attr::positional, e.earlier), item_obj(attr::positional, e.strings)), 0);
  AttributeItem value = item_of(attr::scalar_value, ty::i32);
  EXPECT_EQ(send(o, sel::scalar_get, Env::name(attr::scalar_name, e.n), value), 0);
  EXPECT_EQ(value.v.i32, 3);
  host_delete(o);
}

const FailureCase<StoreEnv> kStored[] = {
    {"YOL.DATA persisted", persisted, earlier_copy_readable},
};

YOL_FAILURE_LOOP(DataStoreLoop, StoreEnv, kStored);

const FailureCase<Env> kCases[] = {
    // name        operation
    {"YOL.DSUPER", [](Env& e) { return object_life("yol", "dsuper", {}, [&e](Object* o) { return scalars(e, o); }); }},
    {"YOL.DATA", [](Env& e) { return object_life("yol", "data", {}, [&e](Object* o) { return table(e, o); }); }},
};

YOL_FAILURE_LOOP(DataLoop, Env, kCases);

}  // namespace
