// The allocation-failure loop over the measured document: made on a file with
// a stored tagset, started (its colour table and page), written to, given a
// colour, a font and an image (the environment manager's numbering), and
// deleted, with its Nth pool allocation failing until it gets through (see
// support/failure_loop.h).
#include <cstring>
#include <filesystem>
#include <fstream>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/document/document.h"
#include "destinations/markup/quvxml.h"
#include "destinations/measured/document/environment.h"
#include "destinations/measured/quvmeas.h"
#include "destinations/oda/quvoda.h"
#include "host/core/options.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "tests/destinations/markup/server_double.h"
#include "tests/destinations/markup/tagset_builder.h"
#include "yol/include/output_paths.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

Status no_path(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 3) items[3] = item_obj(attr::positional, nullptr);
  return st::class_not_found;
}

struct Env : SessionEnv {
  Env() {
    host_register_module("quvxml", quvxml);
    host_register_module("quvyolm", quvyolm);
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    host_register_module("quvmeas", quvmeas);
    host_catalog_route("measured", "", "quvmeas");
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    manager = b ? b->string_manager : nullptr;
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{sel::restore, no_path}}, {}});
    EXPECT_EQ(host_new_inst("test", "paths", &paths, nullptr), 0);
    EXPECT_EQ(xysopen(0, &store, "QUVUSER.MLOOP", 13, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    TagsetBuilder t("T");
    StringList& str = t.strings();
    t.event({"doc", EventSection().start(2, 1).trigger(str("table"), 1).put({str("text")}).finish(1).bare(24).end()});
    t.event({"table", EventSection().start(1).command(0).count(1).args({{3, -1, 0}}).end(), "contents", "S"});
    EXPECT_EQ(store_tagset(store, manager, "T", t), 0);
    host_option_set("GENERIC", "");
    markup_set_tagset_lookup([this](Object*, Object* strings, std::string_view name) -> Object* {
      return name == "T" ? restore_stored_tagset(store, name, strings, paths) : nullptr;
    });
    // The classes are built before the loop: the loop is about the objects.
    ClassRecord* built = nullptr;
    for (const char* cls : {"document", "oda", "env_mgr", "environment", "font", "color", "table", "trow", "tcell",
                            "table_view", "tree_view", "grseg_view", "batch_view", "by_view", "null_view",
                            "rep_view", "print_view", "report_view", "freq_view"})
      EXPECT_EQ(host_find_class("measured", cls, &built), 0) << cls;
    EXPECT_EQ(host_find_class("yol", "stream_memory", &built), 0);
    const std::string base = std::filesystem::temp_directory_path() / ("yol_measloop_" + std::to_string(::getpid()));
    file = base + ".txt";
    picture = base + ".png";
    std::ofstream(picture, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8) << "data";
  }
  ~Env() {
    markup_set_tagset_lookup({});
    host_options_reset();
    if (store) xysclos(store, 1);
    host_delete(paths);
    std::filesystem::remove(file);
    std::filesystem::remove(picture);
  }
  TempLibraries libraries{"measuredloop"};
  Object* manager = nullptr;
  Object* paths = nullptr;
  IsHandle store = 0;
  std::string file, picture;
};

Status document_life(Env& e) {
  return object_life("measured", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [&e](Object* doc) {
                       Status s = send(doc, sel::doc_start);
                       if (!failed(s)) s = send(doc, sel::put_string, item_text(0, "abc"));
                       MeasuredDocData* d = meas_doc(doc);
                       if (!failed(s) && d) meas_colour_index(d, 1, 2, 3);
                       if (!failed(s) && d) meas_font_index(d, meas_font_entry("Arial"));
                       if (!failed(s) && d && meas_image_escape(d, e.picture).empty()) s = st::out_of_memory;
                       return failed(s) ? s : send(doc, sel::doc_end);
                     });
}

// A table with a head row and a cell spanning three body rows, rendered at
// its end: a failure anywhere leaves no span record and no row behind.
Status table_life(Env& e) {
  return object_life("measured", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       auto cell = [doc](std::string_view text, std::initializer_list<AttributeItem> more) {
                         std::vector<AttributeItem> items = {item_text(attr::cell_text, text)};
                         items.insert(items.end(), more.begin(), more.end());
                         Status s = send(doc, sel::cell_start, std::span(items));
                         return failed(s) ? s : send(doc, sel::cell_end);
                       };
                       auto row = [doc, &cell](std::initializer_list<std::string_view> texts, int32_t span) {
                         Status s = send(doc, sel::row_start);
                         bool first = true;
                         for (std::string_view t : texts) {
                           if (!failed(s)) s = first && span > 1 ? cell(t, {item_i32(attr::cell_row_span, span)})
                                                                 : cell(t, {});
                           first = false;
                         }
                         return failed(s) ? s : send(doc, sel::row_end);
                       };
                       Status s = send(doc, sel::doc_start);
                       if (!failed(s)) s = send(doc, sel::table_start);
                       if (!failed(s)) s = send(doc, sel::head_start);
                       if (!failed(s)) s = row({"H1", "H2"}, 1);
                       if (!failed(s)) s = send(doc, sel::head_end);
                       if (!failed(s)) s = send(doc, sel::body_start);
                       if (!failed(s)) s = row({"tall", "a{b}"}, 3);
                       if (!failed(s)) s = row({"c"}, 1);
                       if (!failed(s)) s = row({"d"}, 1);
                       if (!failed(s)) s = send(doc, sel::body_end);
                       const Status ended = send(doc, sel::table_end);
                       if (!failed(s)) s = ended;
                       return failed(s) ? s : send(doc, sel::doc_end);
                     });
}

// The adapter presented on a file with the tagset, then a page with its
// titles and footnotes, a by-line, a directory level and the state's
// presentation value: a failure anywhere leaves nothing of the adapter's.
struct AdapterEnv : Env {
  ServerDouble server;
};

Status adapter_life(AdapterEnv& e) {
  return object_life("measured", "oda", {}, [&e](Object* oda) {
    std::vector<AttributeItem> items = {item_ptr(0, nullptr), item_text(attr::file_path, e.file),
                                        item_text(attr::tagset, "T")};
    Status s = send(oda, sel::presentation, std::span(items));
    alignas(OutputPathNode) char level[sizeof(OutputPathNode) + 8] = {};
    auto* node = reinterpret_cast<OutputPathNode*>(level);
    node->name_length = 4;
    node->depth = 1;
    std::memcpy(output_path_name(node), "Proc", 4);
    if (!failed(s)) s = send(oda, sel::new_page, item_i32(attr::page_begin, 1));
    if (!failed(s)) s = send(oda, sel::byline, item_text(0, "Region=North"));
    if (!failed(s)) s = send(oda, sel::make_dir, item_ptr(0, node));
    if (!failed(s)) s = send(oda, sel::get_local);
    return failed(s) ? s : send(oda, sel::close_files);
  });
}

// Each view made in a pool of its own and deleted: a view over the output
// object's view drops its pool as it goes, the report view leaves its own.
Status views_life(Env&) {
  const struct {
    const char* name;
    bool drops_pool;
  } kViews[] = {{"table_view", true}, {"tree_view", true},  {"grseg_view", true},   {"batch_view", true},
                {"by_view", true},    {"null_view", true},  {"rep_view", true},     {"print_view", true},
                {"report_view", false}, {"freq_view", true}};
  for (const auto& view : kViews) {
    Pool* pool = wmrpc(0, 1024, 0, nullptr);
    if (!pool) return st::out_of_memory;
    Object* made = nullptr;
    const AttributeItem own_pool = item_ptr(attr::pool, pool);
    Status s = host_new_inst("measured", view.name, &made, &own_pool);
    if (!failed(s) && !made) s = st::out_of_memory;
    if (failed(s)) {
      xmpoold(pool);
      return s;
    }
    s = host_delete(made);
    if (!view.drops_pool) xmpoold(pool);
    if (failed(s)) return s;
  }
  return 0;
}

const FailureCase<AdapterEnv> kAdapterCases[] = {
    {"MEASURED.ODA", adapter_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(MeasuredAdapterLoop, AdapterEnv, kAdapterCases);

// Environments opened by style names around a table cell and a text: the
// environment manager makes each (MEASURED.ENVIRONMENT resolving it into
// the measured form, numbering its colours and fonts) and drops it at the end.
Status environment_life(Env& e) {
  return object_life("measured", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       Status s = send(doc, sel::doc_start);
                       if (!failed(s)) s = send(doc, sel::env_start, item_text(attr::style, "Body"));
                       if (!failed(s)) s = send(doc, sel::env_start, item_text(attr::style, "SystemTitle"));
                       if (!failed(s)) s = send(doc, sel::put_string, item_text(0, "t{i}tle"));
                       if (!failed(s)) s = send(doc, sel::env_end);
                       if (!failed(s)) s = send(doc, sel::table_start);
                       if (!failed(s)) s = send(doc, sel::body_start);
                       if (!failed(s)) s = send(doc, sel::row_start);
                       if (!failed(s)) s = send(doc, sel::cell_start, item_text(attr::cell_text, "c"), item_text(attr::style, "Data"));
                       if (!failed(s)) s = send(doc, sel::cell_end);
                       if (!failed(s)) s = send(doc, sel::row_end);
                       if (!failed(s)) s = send(doc, sel::body_end);
                       const Status ended = send(doc, sel::table_end);
                       if (!failed(s)) s = ended;
                       if (!failed(s)) s = send(doc, sel::env_end);
                       return failed(s) ? s : send(doc, sel::doc_end);
                     });
}

// The document's events answer nothing to its callers (a tagset that cannot
// run an event leaves it out), so a failure inside one is absorbed.
const FailureCase<Env> kCases[] = {
    {"MEASURED.DOC", document_life, nullptr, nullptr, true, true},
    {"MEASURED.TABLE", table_life, nullptr, nullptr, true, true},
    {"MEASURED.ENV_MGR and ENVIRONMENT", environment_life, nullptr, nullptr, true, true},
    {"MEASURED views", views_life},
};
YOL_FAILURE_LOOP(MeasuredLoop, Env, kCases);

}  // namespace
