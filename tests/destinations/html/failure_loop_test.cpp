// The allocation-failure loop over the HTML classes: the adapter and the
// document are made, used and deleted with their Nth pool allocation failing,
// until they get through (see support/failure_loop.h).
#include "graph_replay_double.h"
#include "html_fixture.h"
#include "support/destination_loop_env.h"

using namespace testing_support;

namespace {

// html_test::add_html_doubles registers the modules with the server double.
void prepare() { html_test::add_style_class(); }

const LoopFamily kFamily = {"html",
                            "THTM",
                            {{"html", "document"},
                             {"html", "oda"},
                             {"html", "env_mgr"},
                             {"html", "environment"},
                             {"collection", "list"},
                             {"yol", "stream_flatfile"}},
                            prepare,
                            html_test::add_html_doubles,
                            html_test::remove_html_doubles};

struct Env : DestinationLoopEnv {
  Env() : DestinationLoopEnv(kFamily) {}
};

Status document_life(Env& e) {
  return e.document_life("html", "d.html", {}, [](Object* doc) {
    Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
    if (!failed(r)) r = send(doc, sel::put_string, item_text(0, "a<b"), item_i32(attr::word_mode, -1));
    if (!failed(r)) r = send(doc, sel::font_start);
    if (!failed(r)) r = send(doc, sel::font_end);
    if (!failed(r)) r = send(doc, sel::doc_end);
    return r;
  });
}

Status adapter_life(Env& e) { return e.adapter_life("html", "b.html", {}); }

// An adapter with every kind of file, switching its body once.
Status adapter_files_life(Env& e) {
  const std::string toc = e.file("t.html"), pages = e.file("p.html"), frame = e.file("f.html"),
                    code = e.file("c.js");
  return e.adapter_life("html", "s.html",
                        {item_i32(attr::newfile, 2), item_text(attr::contents_path, toc),
                         item_text(attr::page_path, pages), item_text(attr::frame_path, frame),
                         item_text(attr::code_path, code)},
                        [](Object* oda) {
                          html_oda(oda)->page_has_output = 1;
                          return send(oda, sel::new_body, item_i32(0, 2));
                        });
}

// An adapter whose body gets a stored graph with two link regions (its map
// and image), then an applet with its load script.
Status graph_life(Env& e) {
  html_test::GraphReplayDouble replay;
  replay.spots = {{{1, 2, 3, 4}, "HREF=\"a.html\""}, {{5, 6, 7, 8}, "HREF=\"b.html\""}};
  const std::string images = e.dir.string();
  return e.adapter_life("html", "g.html", {item_text(attr::gpath_path, images)}, [](Object* oda) {
    Status s = send(oda, sel::set_attrs, item_text(attr::device, "PNG"));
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
