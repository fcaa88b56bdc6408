// YOL.BY_VIEW through the allocation-failure loop: a by-group table (a text
// and a number column, every row delivered as it is put) shown through the by
// view of a test adapter; one group put, its by-line read, a title with
// references replaced, the view ended and the adapter deleted.
#include <string_view>
#include <vector>

#include "destinations/oda/include/by_view.h"
#include "oda_loop_env.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

struct Env : OdaLoopEnv {
  Env()
      : OdaLoopEnv(
            [] {
              add_test_class(
                  {"BYV", "BY_VIEW", "YOL.BY_VIEW", static_cast<int32_t>(sizeof(ByViewData)), {}, {}});
            },
            {"BY_VIEW", "A", "B"}) {}

  AttributeItem handle(int16_t id, std::string_view text) const {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle_of(text);
    return it;
  }

  const char* text = "x";
  double number = 3;
};

Status by_table(Env& e, Object* t) {
  Status s = send(t, sel::set_attrs, item_i32(attr::every_row, 1));
  AttributeItem a[] = {e.handle(attr::name, "A"), item_i32(attr::value_type, 17), item_i32(attr::length, 0),
                       item_ptr(attr::source_pointers, &e.text), item_i32(attr::stride, 0)};
  AttributeItem b[] = {e.handle(attr::name, "B"), item_i32(attr::value_type, 5), item_ptr(attr::source, &e.number),
                       item_i32(attr::stride, 0)};
  if (!failed(s)) s = send(t, sel::new_col, std::span(a));
  if (!failed(s)) s = send(t, sel::new_col, std::span(b));
  if (!failed(s)) s = send(t, sel::odo_init);
  return s;
}

Status one_group(Env& e, Object* table, Object* adapter) {
  Status s = send(adapter, sel::set_attrs, item_text(attr::adapter_family, "BYV"));
  if (failed(s)) return s;
  OutputInterface out{};
  out.output = e.output;
  out.data = table;
  out.string_manager = e.strings;
  out.scope_count = -1;
  out.view_name = yolstxt(e.strings, "BY_VIEW", 7);
  recorder().views.clear();
  s = send(adapter, sel::add_output, item_ptr(0, &out));
  if (failed(s)) return s;
  if (recorder().views.empty()) return st::out_of_memory;
  Object* view = recorder().views.back();
  s = send(table, sel::put);
  AttributeItem line = item_of(attr::byline, ty::text);
  if (!failed(s)) s = send(view, sel::get_attrs, line);
  if (!failed(s) && line.text_view() != "A=x B=3") s = st::out_of_memory;  // a group kept only in part
  char buffer[512] = "#BYVAL(b) of #BYVAR1.";
  AttributeItem title = item_text(0, std::string_view(buffer, 21));
  AttributeItem flag = item_flag(attr::substituted, 0);
  if (!failed(s)) s = send(view, sel::bytitle, title, flag);
  if (!failed(s) && std::string_view(buffer, static_cast<size_t>(title.v.counted.len)) != "3 of A") s = st::out_of_memory;
  Status ended = send(view, sel::end_output);
  return failed(s) ? s : ended;
}

Status by_view_life(Env& e) {
  Object* table = nullptr;
  Status s = host_new_inst("yol", "data", &table, nullptr);
  if (failed(s)) return s;
  s = by_table(e, table);
  if (!failed(s)) {
    s = object_life("test", "oda", {item_text(attr::context_name, "LOOP")},
                    [&e, table](Object* a) { return one_group(e, table, a); });
  }
  host_delete(table);  // the view has left it with the adapter
  return s;
}

const FailureCase<Env> kCases[] = {
    {"YOL.BY_VIEW", by_view_life},
};
YOL_FAILURE_LOOP(ByViewLoop, Env, kCases);

}  // namespace
