// A table with best formats through the allocation-failure loop: its rows
// spilled into a temporary store by the document store's table helper and
// replayed, with every pool allocation and then every item-store write
// failing in turn.
#include "data_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"

using namespace testing_support;

namespace {

// Sets up what one run needs. The recorder is shared static state, so it is reset first, and the
// reader's class must be registered before its instance is made. The destructor body deletes the
// reader while the session base still exists.
struct Env : SessionEnv {
  Env() {
    recorder() = Recorder{};
    add_test_class({"TEST", "READER", "BASE.OBJECT", 16, {{sel::process_data, reader_process, 1}}, {}});
    TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
    EXPECT_NE(block, nullptr);
    strings = block->string_manager;
    x = yolstxt(strings, "x", 1);
    yolstxt(strings, "E", 1);
    EXPECT_EQ(host_new_inst("test", "reader", &reader, nullptr), 0);
  }
  ~Env() { host_delete(reader); }
  TempLibraries libraries{"bestloop"};
  Object* strings = nullptr;
  Object* reader = nullptr;
  StringHandle x = nullptr;
  double values[5] = {1, 22.5, 333.25, 4, 5};
};

// Five rows at two a buffer do not fit one buffer, which forces the spill. Once a step fails the
// later ones are skipped and its status is returned, so the loop sees the first failure. The calls
// are cleared at the start because the total of 5 must come from this run alone.
Status spilled(Env& e, Object* o) {
  recorder().calls.clear();
  AttributeItem named = item_of(attr::name, ty::handle);
  named.v.ptr = e.x;
  Status s = send(o, sel::set_attrs, item_i32(attr::rows_per_buffer, 2));
  if (!failed(s)) s = send(o, sel::new_col, named, item_ptr(attr::source, e.values), item_i32(attr::best_formats, 1));
  if (!failed(s)) s = send(o, sel::dsup_init);
  AttributeItem reg[3] = {item_of(attr::transfer, ty::pointer), item_obj(attr::positional, e.reader),
                          item_i32(attr::positional, sel::process_data)};
  if (!failed(s)) s = send(o, sel::init_transfer, std::span<AttributeItem>(reg));
  if (failed(s)) return s;
  AttributeItem row = item_of(attr::row_length, ty::i32);
  send(o, sel::get_attrs, row);
  recorder().row_length = row.v.i32;
  if (!failed(s)) s = send(o, sel::put, item_i32(attr::row_count, 5));
  // The 0 keeps the object alive after term, so whoever made it can still delete it.
  if (!failed(s)) s = send(o, sel::term, item_i32(attr::delete_on_term, 0));
  if (failed(s)) return s;
  int32_t rows = 0;
  for (const Delivery& d : recorder().calls) rows += d.rows;
  EXPECT_EQ(rows, 5);
  return s;
}

const FailureCase<Env> kCases[] = {
    {"YOL.DATA best formats", [](Env& e) { return object_life("yol", "data", {}, [&e](Object* o) { return spilled(e, o); }); },
     nullptr, nullptr, false, true},
};

YOL_FAILURE_LOOP(BestFormatsLoop, Env, kCases);

}  // namespace
