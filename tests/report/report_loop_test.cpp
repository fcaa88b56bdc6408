// The report-model classes through the allocation-failure loop: a cell
// collection that files cells, rolls them out, files more and is walked by an
// iterator (the walk's reset merges the two); the report data object and the
// report view, each with its own main method.
#include "report/bi_view.h"
#include "report_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    host_register_module("quvyolbi", quvyolbi);
    host_register_module("quvoda", quvoda);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    for (const char* t : {"alpha", "beta", "gamma"}) texts.push_back(yolstxt(strings, t, 5));
    pool = wmrpc(0, 1024, 0, session->context);
  }
  ~Env() { xmpoold(pool); }
  Object* strings = nullptr;
  std::vector<StringHandle> texts;
  Pool* pool = nullptr;
};

Status file(Env& e, Object* cells, int32_t from, int32_t to) {
  for (int32_t i = from; i < to; ++i) {
    AttributeItem items[5] = {item_i32(0, i % 3 - 2), item_i32(0, i), item_i32(0, 0), item_of(0, ty::v64),
                              item_of(attr::key_present, ty::flag)};
    Status s = send(cells, sel::get_or_add, std::span<AttributeItem>(items));
    if (failed(s)) return s;
    auto* cell = static_cast<CellRecord*>(items[3].v.ptr);
    if (!items[4].p.flag) {
      cell->value = item_of(0, ty::handle);
      cell->value.v.ptr = e.texts[static_cast<size_t>(i) % e.texts.size()];
      cell->text = e.texts[0];
    }
  }
  return 0;
}

Status walk_all(Env& e, Object* cells) {
  Object* it = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, e.pool);
  const AttributeItem collection = item_obj(attr::positional, cells);
  Status s = host_new_inst("bi", "cellcltniterator", &it, &placement, 1, &collection);
  if (failed(s)) return s;
  s = send(it, sel::reset);
  int32_t seen = 0;
  while (!failed(s)) {
    AttributeItem next = item_of(0, ty::v64);
    s = send(it, sel::next, next);
    if (failed(s) || !next.v.ptr) break;
    ++seen;
  }
  const Status deleted = host_delete(it);
  if (!failed(s) && seen != 30) s = st::stream_unreadable;
  return failed(s) ? s : deleted;
}

Status spill_and_walk(Env& e, Object* cells) {
  Status s = file(e, cells, 0, 20);
  if (!failed(s)) s = send(cells, sel::make_room);
  if (!failed(s)) s = file(e, cells, 10, 30);
  if (!failed(s)) s = walk_all(e, cells);
  return s;
}

Status data_main(Object* data) {
  Status s = send(data, sel::set_attrs, item_i32(attr::first_crossing, 1), item_i32(attr::crossing_count, 2));
  if (!failed(s)) s = send(data, sel::make_room);
  return s;
}

const FailureCase<Env> kCases[] = {
    {"BI.CELLCLTN and its iterator",
     [](Env& e) {
       const AttributeItem placement = item_ptr(attr::pool, e.pool);
       return object_life("bi", "cellcltn", {item_obj(attr::string_manager, e.strings)},
                          [&e](Object* cells) { return spill_and_walk(e, cells); }, &placement);
     }},
    {"BI.DATA", [](Env&) { return object_life("bi", "data", {}, data_main); }},
};
YOL_FAILURE_LOOP(ReportLoop, Env, kCases);

}  // namespace
