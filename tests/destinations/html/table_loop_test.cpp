// The allocation-failure loop over the HTML table classes: a document writes
// a table (table, rows, cells: made, written and released) and the table view
// is made, counts a table and is deleted, with their Nth pool allocation
// failing, until they get through (see support/failure_loop.h).
#include <filesystem>

#include "destinations/generic/adapter/table_view_internal.h"
#include "html_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

using namespace testing_support;

namespace {

// Holds what both lives share: the style object, the captured log, the scratch directory and the
// output path that each life sets before it creates its document.
struct Env : SessionEnv {
  Env() {
    host_log_capture(&log);
    yolilcb(session->context, tcbkind::procedure);  // the task's string store
    html_test::add_style_class();
    real_server = html_test::add_html_doubles();
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("yol_html_table_loop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    EXPECT_EQ(host_new_inst("THTM", "STYLE", &style, nullptr, 0, nullptr), 0);
    // The classes are built before the loop: the loop is about the objects.
    ClassRecord* built = nullptr;
    for (auto [package, name] :
         {std::pair{"html", "document"}, {"html", "env_mgr"}, {"html", "environment"}, {"html", "table"},
          {"html", "trow"}, {"html", "tcell"}, {"html", "table_view"}, {"collection", "list"},
          {"yol", "stream_flatfile"}})
      EXPECT_EQ(host_find_class(package, name, &built), 0) << name;
  }
  // The log capture ends here while the string it points to still exists, since members are
  // destroyed only after this body. The value saved from add_html_doubles is handed back to undo
  // that call.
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

// Each send runs only if the one before it succeeded, and the first failing status is returned. No
// closing calls are made after a failure, so the document can come back with its table, row or
// cell still open.
Status write_table(Object* doc) {
  Status r = send(doc, sel::doc_start, item_text(attr::style, "Body"));
  if (!failed(r)) r = send(doc, sel::table_start, item_text(attr::style, "Table"));
  // Both items carry the same positional id, so only their order tells the 4 from the 'L'.
  if (!failed(r)) r = send(doc, sel::colspec, item_i32(attr::positional, 4), item_i32(attr::positional, 'L'));
  if (!failed(r)) r = send(doc, sel::body_start);
  // Both rows use one cell style, so the second cell can take up markup kept from the first; the
  // text holds a character that has to be escaped.
  for (int row = 0; row < 2 && !failed(r); ++row) {
    r = send(doc, sel::row_start);
    if (!failed(r)) r = send(doc, sel::cell_start, item_text(attr::cell_text, "a<b"), item_text(attr::style, "Data"));
    if (!failed(r)) r = send(doc, sel::cell_end);
    if (!failed(r)) r = send(doc, sel::row_end);
  }
  if (!failed(r)) r = send(doc, sel::body_end);
  if (!failed(r)) r = send(doc, sel::table_end);
  if (!failed(r)) r = send(doc, sel::doc_end);
  return r;
}

Status table_life(Env& e) {
  current = &e;
  e.file = (e.dir / "t.html").string();
  return object_life("html", "document", {item_obj(attr::style, e.style), item_text(attr::file_path, e.file)},
                     write_table);
}

// Teardown runs in reverse: the view with its pool first, then the document it pointed to. Every
// early return releases what exists by then.
Status view_life(Env& e) {
  current = &e;
  e.file = (e.dir / "v.html").string();
  Object* doc = nullptr;
  const AttributeItem made[] = {item_obj(attr::style, e.style), item_text(attr::file_path, e.file)};
  Status s = host_new_inst("html", "document", &doc, nullptr, 2, made);
  if (failed(s)) return s;
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  // A null pool carries no status of its own, so it is reported as out_of_memory.
  if (!pool) {
    host_delete(doc);
    return st::out_of_memory;
  }
  const AttributeItem placement = item_ptr(attr::pool, pool);
  Object* view = nullptr;
  s = host_new_inst("html", "table_view", &view, &placement);
  if (!failed(s) && view) {
    gen_table_view_data(view)->document = doc;
    s = send(view, sel::pre_table);
    // The document is unhooked before the view goes, because it is deleted separately below.
    gen_table_view_data(view)->document = nullptr;
    const Status gone = host_delete(view);  // the view drops its pool
    if (!failed(s)) s = gone;
  } else {
    // No view took the pool over, so it is freed here; success without a view also counts as
    // out_of_memory.
    xmpoold(pool);
    if (!failed(s)) s = st::out_of_memory;
  }
  Status d = host_delete(doc);
  // An earlier failure takes precedence over one from deleting the document.
  return failed(s) ? s : d;
}

const FailureCase<Env> kCases[] = {
    {"HTML.TABLE", table_life, nullptr, nullptr, false, true},
    {"HTML.TABLE_VIEW", view_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(HtmlTableLoop, Env, kCases);
}  // namespace
