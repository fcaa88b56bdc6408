// The generic graph view through the allocation-failure loop: a view made in
// a pool of its own, bound to a data object of two columns, given two rows
// and the end, writing its description into the destination's current
// document (a recording double), then deleted; and a view that made two
// temporary files. After every injected failure nothing is left behind, no
// temporary file either (support/failure_loop.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/include/tagset_lookup.h"
#include "destinations/markup/quvxml.h"
#include "destinations/oda/quvoda.h"
#include "destinations/statgraph/quvstgr.h"
#include "destinations/statgraph/views/stgview.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/stores/libraries.h"
#include "host/parsing/tokens.h"
#include "statgraph_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "tests/destinations/markup/tagset_builder.h"
#include "yol/include/output_interface.h"
#include "yol/include/parser_driver.h"
#include "yol/include/string_services.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

Object* g_document = nullptr;  // the destination's current document
std::string g_image_folder;     // the destination's graphics path (the destinations' views)

Status answer_zero(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::document_object) items[i] = item_obj(items[i].id, g_document);
    else if (items[i].id == attr::gpath_path && !g_image_folder.empty()) items[i] = item_text(items[i].id, g_image_folder);
    else items[i].status = st::attr_not_set;
  }
  return 0;
}

struct ViewEnv;
Status make_data(ViewEnv& e, Object** data);

constexpr std::string_view kGraph = "layout overlay; scatterplot x=X y=Name; endlayout;";

struct ViewEnv : SessionEnv {
  explicit ViewEnv(std::string_view graph_source = kGraph) {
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
    Tokenizer tokens(graph_source);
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
    it.v.ptr = yolstxt(strings, text.data(), size32(text.size()));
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
  s = wobmth(*data, nullptr, sel::new_col, size32(x.size()), x.data());
  if (!failed(s)) s = wobmth(*data, nullptr, sel::new_col, size32(n.size()), n.data());
  if (!failed(s)) s = wobmth(*data, nullptr, sel::dsup_init, 0, nullptr);
  return s;
}

// A view in a pool of its own (which it drops when it goes), bound to the output.
Status make_view(ViewEnv& e, Object* data, Object** view, std::string_view package = "GENDOC") {
  Pool* pool = wmrpc(0, 0, 0, nullptr);
  if (!pool) return st::out_of_memory;
  AttributeItem placement = item_ptr(attr::pool, pool);
  Status s = host_new_inst(package, "StatGraphView", view, &placement);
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

// ---- The destinations' views ----
// Each draws through real markup documents running the shipped "statgraph"
// tagset (compiled into the attempt's store and found by the documents'
// tagset lookup), the graph image renderer and the engine; the destination's
// document is a double that shows PNG pictures and keeps nothing.

// The pictures handed to the destination's document: they are its own (the
// printer's document reads its picture when it draws the page, later).
std::vector<std::string>& pictures() {
  static std::vector<std::string> paths;
  return paths;
}
Status dest_document_image(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 0 && items[0].type == ty::text) pictures().emplace_back(items[0].text_view());
  return 0;
}

Status dest_document_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::image_types) items[i] = item_text(items[i].id, "png");
    else items[i].status = st::attr_not_set;
  }
  return 0;
}

// A path manager that restores nothing: the graph tagset has no parent.
Status no_path(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 3) items[3] = item_obj(attr::positional, nullptr);
  return st::class_not_found;
}

// The shipped tagset compiled and stored under "statgraph".
Status store_graph_tagset(IsHandle store, Object* strings) {
  Object* t = nullptr;
  AttributeItem manager = item_obj(attr::string_manager, strings);
  Status s = host_new_inst("template", "tagset", &t, nullptr, 1, &manager);
  if (failed(s)) return s;
  const std::string text = statgraph::shipped_tagset();
  Tokenizer tokens(text);
  ParseControl control{};
  AttributeItem parse[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
  s = send(t, sel::parse, std::span(parse));
  if (!failed(s) && control.state != parse_state::ok) s = st::bad_item;
  IsHandle dir = 0;
  if (!failed(s)) s = xysopen(store, &dir, "statgraph", 9, nullptr, is_kind::directory, is_access::write_new, nullptr);
  if (!failed(s)) {
    AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, strings)};
    s = send(t, sel::persist, std::span(items));
    const Status closed = xysclos(dir, 1);
    if (!failed(s)) s = closed;
  }
  host_delete(t);
  return s;
}

// The graph's temporary files (description, map, image) in the run's
// temporary folder: "stg" and a letter, six more, a point and the kind.
std::vector<std::string> temporary_files() {
  std::string folder = host_library_path("WORK");
  if (folder.empty()) folder = "/tmp";
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& f : std::filesystem::directory_iterator(folder, error)) {
    const std::string name = f.path().filename().string();
    if (name.rfind("stg", 0) == 0 && name.size() > 11 && name[10] == '.') found.push_back(f.path().string());
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct DestViewEnv : ViewEnv {
  DestViewEnv() : ViewEnv("layout overlay; scatterplot x=X y=X; endlayout;") {
    host_register_module("quvxml", quvxml);
    host_register_module("quvmrk", quvmrk);
    host_option_set("GENERIC", "");
    // A small picture: every allocation of the drawing is still reached, and
    // each of the loop's hundreds of attempts draws a few hundred pixels only.
    EXPECT_EQ(send(graph, sel::set_attrs, item_i32(attr::width, 64), item_i32(attr::height, 48)), 0);
    add_test_class({"TEST", "STGVDEST", "BASE.OBJECT", 8,
                    {{sel::get_attrs, dest_document_get},
                     {sel::event_out, answer_zero},
                     {sel::image, dest_document_image},
                     {sel::put_string, answer_zero},
                     {sel::center_start, answer_zero},
                     {sel::center_end, answer_zero},
                     {sel::env_start, answer_zero},
                     {sel::env_end, answer_zero},
                     {sel::flush_buf, answer_zero},
                     {sel::add_dependent, answer_zero},
                     {sel::remove_dependent, answer_zero}},
                    {}});
    // The session's server files the monospace view's picture.
    add_test_class({"TEST", "STGVSERVER", "BASE.OBJECT", 8, {{sel::event, answer_zero}}, {}});
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    EXPECT_EQ(host_new_inst("TEST", "STGVSERVER", &server, nullptr), 0);
    if (block) std::swap(block->server.object, server);
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{sel::restore, no_path}}, {}});
    EXPECT_EQ(host_new_inst("test", "paths", &paths, nullptr), 0);
    host_delete(g_document);
    EXPECT_EQ(host_new_inst("TEST", "STGVDEST", &g_document, nullptr), 0);
    EXPECT_EQ(xysopen(0, &store, "QUVUSER.STGVLOOP", 16, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    EXPECT_EQ(store_graph_tagset(store, strings), 0);
    markup_set_tagset_lookup([this](Object*, Object* manager, std::string_view name) -> Object* {
      return lower_case(name).ends_with("statgraph") ? restore_stored_tagset(store, "statgraph", manager, paths)
                                                     : nullptr;
    });
    g_image_folder = libraries.root().string();
    temporary_before = temporary_files();
  }
  ~DestViewEnv() {
    if (block) std::swap(block->server.object, server);
    host_delete(server);
    for (const std::string& p : pictures()) std::filesystem::remove(p);
    pictures().clear();
    markup_set_tagset_lookup({});
    g_image_folder.clear();
    if (store) xysclos(store, 1);
    host_delete(paths);
    host_options_reset();
  }

  TempLibraries libraries{"stgviewloop"};
  SessionControlBlock* block = nullptr;
  Object* server = nullptr;  // the session's own while the view's stands in
  Object* paths = nullptr;
  IsHandle store = 0;
  std::vector<std::string> temporary_before;
};

// A destination's view given two rows and the end: it writes the
// description, has it drawn and shows the picture, then goes.
Status dest_life(DestViewEnv& e, std::string_view package) {
  Object* data = e.next_data();
  Object* view = nullptr;
  Status s = make_view(e, data, &view, package);
  if (!failed(s)) s = rows(view, data);
  const Status deleted = view ? host_delete(view) : 0;
  return failed(s) ? s : deleted;
}

void no_temporary_left(DestViewEnv& e) {
  std::vector<std::string> left = temporary_files();
  std::erase_if(left, [](const std::string& f) {
    return std::find(pictures().begin(), pictures().end(), f) != pictures().end();
  });
  EXPECT_EQ(left, e.temporary_before) << "a temporary file of the graph stayed behind";
}

// A picture that cannot be made is left out with a warning and the page goes
// on, so a failure inside the drawing may answer success.
const FailureCase<DestViewEnv> kDestCases[] = {
    {"MARKUP.STATGRAPHVIEW", [](DestViewEnv& e) { return dest_life(e, "MARKUP"); }, no_temporary_left,
     no_temporary_left, false, true},
    {"HTML.STATGRAPHVIEW", [](DestViewEnv& e) { return dest_life(e, "HTML"); }, no_temporary_left, no_temporary_left,
     false, true},
    {"RTF.STATGRAPHVIEW", [](DestViewEnv& e) { return dest_life(e, "RTF"); }, no_temporary_left, no_temporary_left,
     false, true},
    {"PRINTER.STATGRAPHVIEW", [](DestViewEnv& e) { return dest_life(e, "PRINTER"); }, no_temporary_left,
     no_temporary_left, false, true},
    {"MONOSPACE.STATGRAPHVIEW", [](DestViewEnv& e) { return dest_life(e, "MONOSPACE"); }, no_temporary_left,
     no_temporary_left, false, true},
};
YOL_FAILURE_LOOP(DestinationGraphViewLoop, DestViewEnv, kDestCases);

}  // namespace
