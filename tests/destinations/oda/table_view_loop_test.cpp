// YOL.TABLE_VIEW through the allocation-failure loop: one table output shown
// through a TEST table view of a test destination (the view's new, both
// set-up passes, process_data with two rows, and its delete at the end of the
// output), with every allocation failing in turn.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/failure_loop.h"
#include "table_view_fixture.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {

struct Env {
  Env() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvoda", quvoda);
    host_register_module("quvyolm", no_compiler);
    session = host_session_begin("T");
    recorder() = Recorder{};
    recorded() = RecordedRows{};
    before_setup() = nullptr;
    add_double("STATEMENT");
    add_test_class({"TEST", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, adapter_setup, 1}}, {}});
    add_test_class({"TEST", "TABLE_VIEW", "YOL.TABLE_VIEW", static_cast<int32_t>(sizeof(TableViewData)),
                    {{sel::format_row, record_row, 1}}, {}});
    EXPECT_NE(yoltini(nullptr), nullptr);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    view = text("TABLE_VIEW");
    output_pool = wmrpc(0, 1024, 0, session->context);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool);
    EXPECT_EQ(host_new_inst("base", "object", &output, &in_pool), 0);
    make_template();
    // The server keeps the record of a disconnected destination for the next
    // one: one adapter before the loop, so that only the loop's own blocks count.
    Object* first = nullptr;
    const AttributeItem name = item_text(attr::context_name, "FIRST");
    EXPECT_EQ(host_new_inst("test", "oda", &first, nullptr, 1, &name), 0);
    host_delete(first);
  }
  ~Env() {
    xowrfret(records.size() > 2 ? records[2].expression : nullptr);
    host_delete(table);
    for (Object* c : columns) host_delete(c);
    host_delete(output);
    xmpoold(output_pool);
    host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  StringHandle text(std::string_view t) { return yolstxt(strings, t.data(), size32(t.size())); }
  AttributeItem handle_item(int16_t id, std::string_view t) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = text(t);
    return it;
  }
  Object* element(std::string_view cls, std::string_view name, std::vector<AttributeItem> attributes) {
    Object* o = nullptr;
    const AttributeItem manager = item_obj(attr::string_manager, strings);
    EXPECT_EQ(host_new_inst("template", cls, &o, nullptr, 1, &manager), 0);
    attributes.push_back(handle_item(attr::name, name));
    if (o) wobmth(o, nullptr, sel::set_attrs, size32(attributes.size()), attributes.data());
    return o;
  }
  // A text column with blank duplicates, a numeric one in BEST and one
  // computed from it.
  void make_template() {
    columns.push_back(element("column", "g", {item_flag(attr::col_blank_dups, 1), item_i32(attr::col_width, 4)}));
    columns.push_back(element("column", "x", {handle_item(attr::best_strategy, "MAX")}));
    columns.push_back(element("column", "c", {item_i32(attr::col_width, 4)}));
    const char* names[] = {"g", "x", "c"};
    for (size_t i = 0; i < columns.size(); ++i) {
      NameListRecord r{};
      r.element = columns[i];
      r.name = text(names[i]);
      r.label = i < 2 ? r.name : nullptr;
      records.push_back(r);
    }
    const char twice[] = "x * 2 + _row_ - _row_";
    EXPECT_EQ(xowrpars(output_pool, twice, static_cast<int32_t>(sizeof twice - 1), &records[2].expression), 0);
    mark_names(records[2].expression);
    list.raw_count = list.record_count = static_cast<int16_t>(records.size());
    list.records = records.data();
    table = element("table", "t", {item_ptr(-attr::column_definitions, &list)});
  }

  Session* session = nullptr;
  Object* strings = nullptr;
  StringHandle view = nullptr;
  Pool* output_pool = nullptr;
  Object* output = nullptr;
  std::vector<Object*> columns;
  std::vector<NameListRecord> records;
  TableNameList list{};
  Object* table = nullptr;
  char g[4] = {};
  double x = 0;
};

Status put(Object* d, Env& e, const char* g, double x) {
  std::memset(e.g, 0, sizeof e.g);
  std::memcpy(e.g, g, std::strlen(g));
  e.x = x;
  return send(d, sel::put);
}

Status data_object(Env& e, Object** out) {
  Status s = host_new_inst("yol", "data", out, nullptr);
  if (failed(s)) return s;
  AttributeItem g = item_of(attr::name, ty::handle), x = item_of(attr::name, ty::handle);
  g.v.ptr = e.text("g");
  x.v.ptr = e.text("x");
  s = send(*out, sel::new_col, g, item_i32(attr::value_type, 6), item_i32(attr::length, 4), item_ptr(attr::source, e.g));
  if (!failed(s)) s = send(*out, sel::new_col, x, item_i32(attr::value_type, 5), item_ptr(attr::source, &e.x));
  if (!failed(s)) s = send(*out, sel::odo_init);
  if (failed(s)) host_delete(*out);
  return s;
}

// The rows as the view must show them; anything less is a failure it absorbed.
Status shown_whole() {
  const std::vector<std::string> whole{"|ab  |       1.5|   3", "||        -2|  -4"};
  if (recorded().rows == whole) return 0;
  for (const std::string& r : recorded().rows) std::fprintf(stderr, "row [%s]\n", r.c_str());
  return st::out_of_memory;
}

Status show_table(Env& e, Object* adapter) {
  recorder().views.clear();
  recorded() = RecordedRows{};
  Status s = send(adapter, sel::set_attrs, item_text(attr::adapter_family, "TEST"));
  if (failed(s)) return s;
  Object* d = nullptr;
  if ((s = data_object(e, &d)) != 0) return s;
  OutputInterface out{};
  out.output = e.output;
  out.data = d;
  out.templ = e.table;
  out.string_manager = e.strings;
  out.view_name = e.view;
  out.scope_count = -1;
  s = send(adapter, sel::add_output, item_ptr(0, &out));
  if (failed(s) || recorder().views.empty()) {
    host_delete(d);
    return failed(s) ? s : st::out_of_memory;
  }
  // A view whose second set-up fails deletes itself: the reference is
  // cleared then.
  ObjectRef view{};
  obj_ref_link(&view, recorder().views.back());
  s = put(d, e, "ab", 1.5);
  if (!failed(s)) s = put(d, e, "ab", -2);
  // The data object ends itself at a term its readers took; one that could
  // not deliver its rows is deleted after the view lets go of it.
  ObjectRef data{};
  obj_ref_link(&data, d);
  Status ended = failed(s) ? 0 : send(d, sel::term);
  if (Object* v = view.object) {
    obj_ref_unlink(&view);
    send(v, sel::end_output);
  }
  if (Object* left = data.object) {
    obj_ref_unlink(&data);
    host_delete(left);
  }
  if (failed(s)) return s;
  if (failed(ended)) return ended;
  return shown_whole();
}

const FailureCase<Env> kCases[] = {
    {"YOL.TABLE_VIEW",
     [](Env& e) {
       return object_life("test", "oda", {item_text(attr::context_name, "LOOP")},
                          [&e](Object* a) { return show_table(e, a); });
     },
     nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(TableViewLoop, Env, kCases);

}  // namespace
