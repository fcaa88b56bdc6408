// The allocation-failure loop over the HTML classes: the adapter and the
// document are made, used and deleted with their Nth pool allocation failing,
// until they get through (see support/failure_loop.h).
#include <filesystem>

#include "graph_replay_double.h"
#include "host/graphics_control.h"
#include "html_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

using namespace testing_support;

namespace {

struct Env : SessionEnv {
  Env() {
    host_log_capture(&log);
    yolilcb(session->context, tcbkind::procedure);  // the task's string store
    html_test::add_style_class();
    real_server = html_test::add_html_doubles();
    dir = std::filesystem::temp_directory_path() / ("yol_html_loop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_EQ(host_new_inst("THTM", "STYLE", &style, nullptr, 0, nullptr), 0);
    // The classes are built before the loop: the loop is about the objects.
    ClassRecord* built = nullptr;
    for (auto [package, name] : {std::pair{"html", "document"}, {"html", "oda"}, {"html", "env_mgr"},
                                 {"html", "environment"}, {"collection", "list"}, {"yol", "stream_flatfile"}})
      EXPECT_EQ(host_find_class(package, name, &built), 0) << name;
    // The task's graphics control block lives as long as the task, like the classes.
    EXPECT_NE(gzcomget(), nullptr);
  }
  ~Env() {
    host_delete(style);
    host_log_capture(nullptr);
    html_test::remove_html_doubles(real_server);
    std::filesystem::remove_all(dir);
  }
  Object* style = nullptr;
  std::string file;
  Object* real_server = nullptr;
  std::filesystem::path dir;
  std::string log;
};

Env* current = nullptr;

Status document_life(Env& e) {
  current = &e;
  e.file = (e.dir / "d.html").string();
  return object_life("html", "document", {item_obj(attr::style, e.style), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
                       if (!failed(r)) r = send(doc, sel::put_string, item_text(0, "a<b"), item_i32(attr::word_mode, -1));
                       if (!failed(r)) r = send(doc, sel::font_start);
                       if (!failed(r)) r = send(doc, sel::font_end);
                       if (!failed(r)) r = send(doc, sel::doc_end);
                       return r;
                     });
}

Status adapter_life(Env& e) {
  current = &e;
  return object_life("html", "oda", {}, [](Object* oda) {
    SelectionList selection{};
    const std::string body = (current->dir / "b.html").string();
    return send(oda, sel::presentation, item_ptr(0, &selection), item_text(attr::file_path, body),
                item_obj(attr::style, current->style));
  });
}

// An adapter with every kind of file, switching its body once.
Status adapter_files_life(Env& e) {
  current = &e;
  return object_life("html", "oda", {}, [](Object* oda) {
    SelectionList selection{};
    const auto file = [](const char* name) { return (current->dir / name).string(); };
    const std::string body = file("s.html"), toc = file("t.html"), pages = file("p.html"), frame = file("f.html"),
                      code = file("c.js");
    Status s = send(oda, sel::presentation, item_ptr(0, &selection), item_text(attr::file_path, body),
                    item_i32(attr::newfile, 2), item_text(attr::contents_path, toc), item_text(attr::page_path, pages),
                    item_text(attr::frame_path, frame), item_text(attr::code_path, code),
                    item_obj(attr::style, current->style));
    if (failed(s)) return s;
    html_oda(oda)->page_has_output = 1;
    return send(oda, sel::new_body, item_i32(0, 2));
  });
}

// An adapter whose body gets a stored graph with two link regions (its map
// and image), then an applet with its load script.
Status graph_life(Env& e) {
  current = &e;
  html_test::GraphReplayDouble replay;
  replay.spots = {{{1, 2, 3, 4}, "HREF=\"a.html\""}, {{5, 6, 7, 8}, "HREF=\"b.html\""}};
  return object_life("html", "oda", {}, [](Object* oda) {
    SelectionList selection{};
    const std::string body = (current->dir / "g.html").string(), images = current->dir.string();
    Status s = send(oda, sel::presentation, item_ptr(0, &selection), item_text(attr::file_path, body),
                    item_text(attr::gpath_path, images), item_obj(attr::style, current->style));
    if (!failed(s)) s = send(oda, sel::set_attrs, item_text(attr::device, "PNG"));
    Object* doc = html_oda(oda)->body;
    if (!failed(s)) s = send(doc, sel::grseg, item_text(attr::grseg_name, "WORK.GSEG.PLOT"));
    if (!failed(s)) s = send(oda, sel::set_attrs, item_text(attr::device, "JAVA"));
    if (!failed(s)) s = send(doc, sel::create_graph, item_text(attr::applet_code, "G"), item_text(attr::parameter_name, "P"),
                             item_text(0, "V"));
    if (!failed(s)) s = send(doc, sel::OnLoad_Object_Start);
    if (!failed(s)) s = send(doc, sel::OnLoad_Object_End);
    return s;
  });
}

// The rows absorb some failures: the text-output level's open keeps the
// stream's file name (527) without answering a failure to copy it.
const FailureCase<Env> kCases[] = {
    {"HTML.DOCUMENT", document_life, nullptr, nullptr, false, true},
    {"HTML.ODA", adapter_life, nullptr, nullptr, false, true},
    {"HTML.ODA with every file", adapter_files_life, nullptr, nullptr, false, true},
    {"HTML.DOCUMENT graphs", graph_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(HtmlLoop, Env, kCases);
}  // namespace
