// The allocation-failure loop over the HTML views this module adds: a stored
// graph, a report table of two pages and an output of a quiet kind, each
// through an open HTML adapter, with their Nth pool allocation failing until
// they get through (see support/failure_loop.h).
#include <filesystem>

#include "gap/gap.h"
#include "host/graphics/graphics_control.h"
#include "html_views_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    host_log_capture(&log);
    manager = yolilcb(session->context, tcbkind::procedure)->string_manager;
    html_test::add_style_class();
    real_server = html_test::add_html_doubles();
    dir = std::filesystem::temp_directory_path() / ("yol_html_views_loop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    body = (dir / "v.html").string();
    EXPECT_EQ(host_new_inst("THTM", "STYLE", &style, nullptr, 0, nullptr), 0);
    // The classes are built before the loop: the loop is about the objects.
    ClassRecord* built = nullptr;
    for (const char* name : {"document", "oda", "env_mgr", "environment", "grseg_view", "report_view", "rep_view",
                             "table", "trow", "tcell"})
      EXPECT_EQ(host_find_class("html", name, &built), 0) << name;
    for (auto [package, name] : {std::pair{"collection", "list"}, {"yol", "stream_flatfile"}, {"gendoc", "report_node"}})
      EXPECT_EQ(host_find_class(package, name, &built), 0) << name;
    EXPECT_NE(gzcomget(), nullptr);
    // The graphics sub-libraries, once started, stay for the task.
    GraphContext* graphics = nullptr;
    EXPECT_EQ(ggznew("", &graphics), 0);
    if (graphics && !ggxget(nullptr)) {
      EXPECT_EQ(ggsload(graphics, 1), 0);
    }
    ggzfree(graphics);
    output_pool = wmrpc(0, 1024, 0, nullptr);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool);
    EXPECT_EQ(host_new_inst("base", "object", &output, &in_pool), 0);
    // A stored graph and the data object that names it.
    const auto graphs = libraries.root() / "g";
    std::filesystem::create_directories(graphs);
    EXPECT_EQ(host_library_assign("GLIB", graphs.string(), false), 0);
    GraphSegment segment;
    segment.name = "PIE";
    EXPECT_EQ(host_grseg_write("GLIB", "GSEG", segment), 0);
    AttributeItem made[] = {item_i32(attr::separator, 0), handle_item(attr::name, "GRSEG")};
    EXPECT_EQ(host_new_inst("yol", "dsuper", &graph, nullptr, 2, made), 0);
    for (const auto& [name, value] : {std::pair{"libname", "GLIB"}, {"memname", "GSEG"}, {"entry", "PIE"}})
      EXPECT_EQ(send(graph, sel::scalar_set, handle_item(attr::scalar_name, name), item_text(attr::scalar_value, value)), 0);
    EXPECT_EQ(send(graph, sel::scalar_set, handle_item(attr::scalar_name, "BORDER"), item_i32(attr::scalar_value, 0)), 0);
    // The session's string store keeps what it is given: the names are made before the loop.
    for (const char* name : {"GRSEG_VIEW", "REP_VIEW", "n"}) handle_item(0, name);
  }
  ~Env() {
    host_delete(graph);
    host_delete(output);
    xmpoold(output_pool);
    host_delete(style);
    host_log_capture(nullptr);
    html_test::remove_html_doubles(real_server);
    std::filesystem::remove_all(dir);
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  AttributeItem handle_item(int16_t id, const char* text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = yolstxt(manager, text, static_cast<int32_t>(std::strlen(text)));
    return it;
  }
  Status present(Object* oda) {
    SelectionList selection{};
    Status s = send(oda, sel::presentation, item_ptr(0, &selection), item_text(attr::file_path, body),
                    item_text(attr::gpath_path, dir.string()), item_obj(attr::style, style));
    if (!failed(s))
      s = send(oda, sel::set_attrs, item_text(attr::device, "PNG"), item_text(attr::adapter_family, "HTML"));
    return s;
  }
  OutputInterface interface(const char* view, Object* data_object) {
    OutputInterface out{};
    out.output = output;
    out.data = data_object;
    out.string_manager = manager;
    out.scope_count = -1;
    out.view_name = static_cast<StringHandle>(handle_item(0, view).v.ptr);
    return out;
  }
  // An output of the view kind over the data object, added and ended.
  Status show(Object* oda, const char* view, Object* data_object) {
    OutputInterface out = interface(view, data_object);
    Status s = send(oda, sel::add_output, item_ptr(0, &out));
    Status e = send(oda, sel::end_output, item_ptr(0, &out));
    return failed(s) ? s : e;
  }

  TempLibraries libraries{"htmlviewsloop"};
  Object* manager = nullptr;
  Object* style = nullptr;
  Object* real_server = nullptr;
  Object* output = nullptr;
  Object* graph = nullptr;
  Pool* output_pool = nullptr;
  std::filesystem::path dir;
  std::string body;
  std::string log;
};

Env* current = nullptr;

Status graph_life(Env& e) {
  current = &e;
  html_test::GraphReplayDouble replay;
  return object_life("html", "oda", {}, [](Object* oda) {
    Status s = current->present(oda);
    return failed(s) ? s : current->show(oda, "GRSEG_VIEW", current->graph);
  });
}

// Two pages into one body: the second is kept apart by line breaks.
Status report_life(Env& e) {
  current = &e;
  return object_life("html", "oda", {}, [](Object* oda) {
    Status s = current->present(oda);
    if (failed(s)) return s;
    html_test::ReportTable t;
    if (failed(s = t.make(oda, html_oda(oda)->body, true))) return s;
    t.state().options.page_break_as_body = 1;
    if (!failed(s)) s = t.page();
    if (!failed(s)) s = t.page();
    return s;
  });
}

// A quiet view over a data object of one row; the data object ends with its
// last reader.
Status quiet_life(Env& e) {
  current = &e;
  return object_life("html", "oda", {}, [](Object* oda) {
    Status s = current->present(oda);
    if (failed(s)) return s;
    Object* data = nullptr;
    if (failed(s = host_new_inst("yol", "data", &data, nullptr))) return s;
    int32_t cell = 1;
    s = send(data, sel::new_col, current->handle_item(attr::name, "n"), item_i32(attr::value_type, 3),
             item_ptr(attr::source, &cell));
    if (!failed(s)) s = send(data, sel::odo_init);
    OutputInterface out = current->interface("REP_VIEW", data);
    Status added = failed(s) ? s : send(oda, sel::add_output, item_ptr(0, &out));
    if (failed(added)) {
      host_delete(data);  // no reader to end it
      return added;
    }
    s = send(data, sel::put);
    Status ended = send(data, sel::term);
    Status closed = send(oda, sel::end_output, item_ptr(0, &out));
    for (Status st : {ended, closed})
      if (!failed(s) && failed(st)) s = st;
    return s;
  });
}
// The adapter's files absorb some failures (see failure_loop_test.cpp). The
// report's cells keep their font markup in their style's environment, which
// outlives the adapter: a failure after a cell leaves that cache behind.
const FailureCase<Env> kCases[] = {
    {"HTML.GRSEG_VIEW", graph_life, nullptr, nullptr, false, true},
    {"HTML.REPORT_VIEW", report_life, nullptr, nullptr, true, true},
    {"HTML.REP_VIEW over GENDOC.REP_VIEW", quiet_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(HtmlViewsLoop, Env, kCases);
}  // namespace
