// The generic graph view through the allocation-failure loop: a view made in
// a pool of its own, bound to a data object of two columns, given two rows
// and the end, writing its description into the destination's current
// document (a recording double), then deleted; and a view that made two
// temporary files. After every injected failure nothing is left behind, no
// temporary file either (support/failure_loop.h).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "destinations/oda/quvoda.h"
#include "destinations/statgraph/quvstgr.h"
#include "destinations/statgraph/views/stgview.h"
#include "host/core/pools.h"
#include "host/parsing/tokens.h"
#include "statgraph_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/output_interface.h"
#include "yol/include/parser_driver.h"
#include "yol/include/string_services.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

Object* g_document = nullptr;  // the destination's current document

Status answer_zero(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::document_object) items[i] = item_obj(items[i].id, g_document);
    else items[i].status = st::attr_not_set;
  }
  return 0;
}

struct ViewEnv;
Status make_data(ViewEnv& e, Object** data);

struct ViewEnv : SessionEnv {
  ViewEnv() {
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvstgr", quvstgr);
    host_register_module("quvoda", quvoda);
    statgraph::add_graph_doubles();
    add_test_class({"TEST", "STGVDOC", "BASE.OBJECT", 8,
                    {{sel::event_out, statgraph::record_event},
                     {sel::clean_string, statgraph::clean_event},
                     {sel::get_attrs, statgraph::document_attributes},
                     {sel::flush, answer_zero},
                     {sel::flush_buf, answer_zero},
                     {sel::env_start, answer_zero},
                     {sel::env_end, answer_zero}},
                    {}});
    add_test_class({"TEST", "STGVADAPTER", "BASE.OBJECT", 8,
                    {{sel::get_attrs, adapter_get},
                     {sel::set_attrs, answer_zero},
                     {sel::add_dependent, answer_zero},
                     {sel::remove_dependent, answer_zero}},
                    {}});
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    strings = b ? b->string_manager : nullptr;
    EXPECT_EQ(host_new_inst("TEST", "STGVDOC", &g_document, nullptr), 0);
    EXPECT_EQ(host_new_inst("TEST", "STGVADAPTER", &adapter, nullptr), 0);
    EXPECT_EQ(host_new_inst("TEST", "STGVADAPTER", &output, nullptr), 0);
    AttributeItem manager = item_obj(attr::string_manager, strings);
    EXPECT_EQ(host_new_inst("TEMPLATE", "StatGraph", &graph, nullptr, 1, &manager), 0);
    Tokenizer tokens("layout overlay; scatterplot x=X y=Name; endlayout;");
    ParseControl control{};
    AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
    EXPECT_EQ(send(graph, sel::parse, std::span(items)), 0);
    statgraph::recorded().clear();
    // The data object absorbs failures of its own: each attempt (and its
    // retry) takes one made before the failures are armed.
    // A reader registered and ended once leaves its transfer record in the
    // data object's free list, where the view's registration finds it.
    for (Object*& d : data) {
      EXPECT_EQ(make_data(*this, &d), 0);
      AttributeItem reg[3] = {item_of(attr::transfer, ty::pointer), item_obj(attr::reader, output),
                              item_i32(attr::callback, sel::process_data)};
      EXPECT_EQ(send(d, sel::init_transfer, std::span(reg)), 0);
      EXPECT_EQ(send(d, sel::term_transfer, item_ptr(attr::positional, reg[0].v.ptr)), 0);
    }
  }
  ~ViewEnv() {
    for (Object* d : data)
      if (d) host_delete(d);
    host_delete(graph);
    host_delete(output);
    host_delete(adapter);
    host_delete(g_document);
    g_document = nullptr;
    statgraph::recorded().clear();
  }
  AttributeItem name(std::string_view text) const {
    AttributeItem it = item_of(attr::name, ty::handle);
    it.v.ptr = yolstxt(strings, text.data(), static_cast<int32_t>(text.size()));
    return it;
  }

  Object* strings = nullptr;
  Object* adapter = nullptr;
  Object* output = nullptr;
  Object* graph = nullptr;
  double x = 0;
  const char* text = nullptr;
  std::vector<std::string> temp_files;
  Object* data[2] = {};
  int used = 0;
  Object* next_data() { return used < 2 ? data[used++] : nullptr; }
};

// A data object of two columns (X, Name), ready for rows.
Status make_data(ViewEnv& e, Object** data) {
  Status s = host_new_inst("yol", "data", data, nullptr);
  if (failed(s)) return s;
  std::vector<AttributeItem> x = {e.name("X"), item_i32(attr::value_type, coltype::number), item_ptr(attr::source, &e.x)};
  std::vector<AttributeItem> n = {e.name("Name"), item_i32(attr::value_type, coltype::zero_text), item_i32(attr::length, 8),
                                  item_ptr(attr::source_pointers, &e.text)};
  s = wobmth(*data, nullptr, sel::new_col, static_cast<int32_t>(x.size()), x.data());
  if (!failed(s)) s = wobmth(*data, nullptr, sel::new_col, static_cast<int32_t>(n.size()), n.data());
  if (!failed(s)) s = wobmth(*data, nullptr, sel::dsup_init, 0, nullptr);
  return s;
}

// A view in a pool of its own (which it drops when it goes), bound to the output.
Status make_view(ViewEnv& e, Object* data, Object** view) {
  Pool* pool = wmrpc(0, 0, 0, nullptr);
  if (!pool) return st::out_of_memory;
  AttributeItem placement = item_ptr(attr::pool, pool);
  Status s = host_new_inst("GENDOC", "StatGraphView", view, &placement);
  if (failed(s)) {
    xmpoold(pool);
    return s;
  }
  OutputInterface out{};
  out.output = e.output;
  out.data = data;
  out.templ = e.graph;
  out.string_manager = e.strings;
  return send(*view, sel::model, item_obj(attr::adapter_object, e.adapter), item_ptr(attr::output_interface, &out));
}

// Two rows and the end, delivered to the view as the data object delivers
// them (the data object's own buffers stay out of the count).
Status rows(Object* view, Object* data) {
  AttributeItem info[2] = {item_of(attr::row_length, ty::i32), item_of(attr::first_column, ty::pointer)};
  Status s = send(data, sel::get_attrs, std::span(info));
  const auto* x = static_cast<const ColumnRecord*>(info[1].v.ptr);
  if (failed(s) || !x || !x->next) return failed(s) ? s : st::bad_item;
  const ColumnRecord* name = x->next;
  const int32_t length = info[0].v.i32;
  std::vector<uint8_t> bytes(static_cast<size_t>(length) * 2, ' ');
  const char* texts[2] = {"a", "B&b"};
  for (int32_t r = 0; r < 2; ++r) {
    uint8_t* row = bytes.data() + static_cast<size_t>(r * length);
    const double value = 1.5 * r;
    const auto n = static_cast<int32_t>(std::strlen(texts[r]));
    std::memcpy(row + x->row_offset, &value, sizeof value);
    std::memcpy(row + name->row_offset - 4, &n, sizeof n);
    std::memcpy(row + name->row_offset, texts[r], static_cast<size_t>(n));
  }
  AttributeItem delivery[6] = {item_ptr(attr::positional, bytes.data()), item_i32(attr::positional, 2),
                               item_i32(attr::positional, finalcode::end), item_i32(attr::positional, -1),
                               item_i32(attr::positional, disposition::advance), item_list(attr::positional, nullptr, 0)};
  return send(view, sel::process_data, std::span(delivery));
}

Status view_life(ViewEnv& e) {
  Object* data = e.next_data();
  Object* view = nullptr;
  Status s = make_view(e, data, &view);
  if (!failed(s)) s = rows(view, data);
  const Status deleted = view ? host_delete(view) : 0;
  return failed(s) ? s : deleted;
}

// A view that made two temporary files, then went: the files go with it.
Status temp_life(ViewEnv& e) {
  Object* data = e.next_data();
  Object* view = nullptr;
  Status s = make_view(e, data, &view);
  std::string path, ref;
  for (const char* prefix : {"xml", "png"}) {
    if (failed(s)) break;
    s = stgview_make_temp(view, prefix, &path, &ref);
    if (!failed(s)) e.temp_files.push_back(path);
  }
  const Status deleted = view ? host_delete(view) : 0;
  return failed(s) ? s : deleted;
}

void no_temporary_file(ViewEnv& e) {
  for (const std::string& f : e.temp_files) EXPECT_FALSE(std::filesystem::exists(f)) << f;
}

const FailureCase<ViewEnv> kViewCases[] = {
    {"GENDOC.STGGRAPHVIEW", view_life, no_temporary_file, no_temporary_file},
    {"temporary files", temp_life, no_temporary_file, no_temporary_file},
};
YOL_FAILURE_LOOP(GraphViewLoop, ViewEnv, kViewCases);

}  // namespace
