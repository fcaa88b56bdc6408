// The allocation-failure loop over the tagset and event classes: a stored
// tagset with a parent and events is restored (its events read and resolved)
// and deleted with its Nth pool allocation failing, until it gets through
// (see support/failure_loop.h).
#include <filesystem>

#include "destinations/generic/include/generic_module.h"
#include "destinations/markup/document/document.h"
#include "destinations/markup/quvxml.h"
#include "destinations/markup/views/batch_listing.h"
#include "destinations/oda/quvoda.h"
#include "host/core/options.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "destinations/oda/include/freq_view.h"
#include "host/core/pools.h"
#include "tests/destinations/markup/crosstab_fixture.h"
#include "tests/destinations/markup/report_fixture.h"
#include "tests/destinations/markup/server_double.h"
#include "tests/destinations/markup/tagset_builder.h"
#include "yolm/quvyolm.h"

using namespace testing_support;

namespace {

// A path manager that restores nothing: the parent stays missing.
Status no_path(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 3) items[3] = item_obj(attr::positional, nullptr);
  return st::class_not_found;
}

struct TagsetEnv : SessionEnv {
  TagsetEnv() {
    host_register_module("quvxml", quvxml);
    host_register_module("quvyolm", quvyolm);
    TaskControlBlock* b = yolilcb(session->context, tcbkind::procedure);
    manager = b ? b->string_manager : nullptr;
    EXPECT_NE(manager, nullptr);
    add_test_class({"TEST", "PATHS", "BASE.OBJECT", 0, {{sel::restore, no_path}}, {}});
    EXPECT_EQ(host_new_inst("test", "paths", &paths, nullptr), 0);
    EXPECT_EQ(xysopen(0, &store, "QUVUSER.LOOP", 12, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
    TagsetBuilder t("T", "Base");
    StringList& str = t.strings();
    t.event({"doc", EventSection().start(2, 1).trigger(str("table"), 1).put({str("text")}).finish(1).bare(24).end()});
    t.event({"table", EventSection().start(1).command(0).count(1).args({{3, -1, 0}}).end(), "contents", "S"});
    EXPECT_EQ(store_tagset(store, manager, "T", t), 0);
    TagsetBuilder latex("L");
    latex.output_type("latex");
    EXPECT_EQ(store_tagset(store, manager, "L", latex), 0);
  }
  ~TagsetEnv() {
    if (store) xysclos(store, 1);
    host_delete(paths);
  }

  TempLibraries libraries{"markuploop"};
  Object* manager = nullptr;
  Object* paths = nullptr;
  IsHandle store = 0;
};

Status tagset_life(TagsetEnv& e) {
  return object_life("template", "tagset", {item_obj(attr::string_manager, e.manager)}, [&](Object* o) {
    IsHandle dir = 0;
    Status s = xysopen(e.store, &dir, "T", 1, nullptr, is_kind::directory, is_access::read, nullptr);
    if (failed(s)) return s;
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, e.manager),
                              item_obj(attr::positional, e.paths), item_obj(attr::positional, nullptr)};
    s = send(o, sel::restore, items);
    xysclos(dir, 1);
    return s;
  });
}

// A markup document made without an adapter on a file: its tagset found
// through the lookup (restored with the document's own string manager), an
// event run, and the document deleted with what it owns.
struct DocumentEnv : TagsetEnv {
  DocumentEnv() {
    host_register_module("quvmrk", quvmrk);
    host_option_set("GENERIC", "");
    markup_set_tagset_lookup([this](Object*, Object* strings, std::string_view name) -> Object* {
      return name == "T" || name == "L" ? restore_stored_tagset(store, name, strings, paths) : nullptr;
    });
    file = (std::filesystem::temp_directory_path() / ("yol_mupdoc_loop_" + std::to_string(::getpid()) + ".xml")).string();
  }
  ~DocumentEnv() {
    markup_set_tagset_lookup({});
    host_options_reset();
    std::filesystem::remove(file);
  }
  std::string file;
};

Status document_life(DocumentEnv& e) {
  return object_life("markup", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       AttributeItem start = item_text(0, "doc");
                       Status s = wobmth(doc, nullptr, sel::event_out, 1, &start);
                       AttributeItem finish[] = {item_text(0, "doc"), item_i32(attr::finish, 1)};
                       return failed(s) ? s : wobmth(doc, nullptr, sel::event_out, 2, finish);
                     });
}

// The document's file events around a table of two rows (a row span, a
// column span, a raw double): the markup table, row and cell, and the
// environments the brackets open (MARKUP.ENVIRONMENT resolving each).
Status table_life(DocumentEnv& e) {
  return object_life("markup", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       double raw = 2.5;
                       Status s = send(doc, sel::doc_start);
                       if (!failed(s)) s = send(doc, sel::env_start, item_text(attr::style, "Body"));
                       if (!failed(s)) s = send(doc, sel::table_start);
                       for (int32_t i = 0; i < 2 && !failed(s); ++i)
                         s = send(doc, sel::colspec, item_i32(attr::positional, 4));
                       if (!failed(s)) s = send(doc, sel::body_start);
                       for (int32_t row = 0; row < 2 && !failed(s); ++row) {
                         s = send(doc, sel::row_start);
                         if (!failed(s) && row == 0)
                           s = send(doc, sel::cell_start, item_text(attr::cell_text, "a"), item_i32(attr::cell_row_span, 2));
                         if (!failed(s) && row == 0) s = send(doc, sel::cell_end);
                         if (!failed(s))
                           s = send(doc, sel::cell_start, item_text(attr::cell_text, " x<y "), item_i32(attr::value_type, 5),
                                    item_ptr(attr::raw_value, &raw), item_i32(attr::raw_length, 8),
                                    item_i32(attr::cell_col_span, row + 1));
                         if (!failed(s)) s = send(doc, sel::cell_end);
                         if (!failed(s)) s = send(doc, sel::row_end);
                       }
                       if (!failed(s)) s = send(doc, sel::body_end);
                       if (!failed(s)) s = send(doc, sel::table_end);
                       if (!failed(s)) s = send(doc, sel::env_end);
                       return failed(s) ? s : send(doc, sel::doc_end);
                     });
}

// A crosstab written as a cube by the frequency view on a document in cube
// mode: the view's strings and texts, the format writer it may make, the
// document's events; a failure anywhere leaves the cube unwritten.
Object* g_cube_document = nullptr;
Status cube_adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::document_object) items[i].v.obj = g_cube_document;
  return 0;
}

Status freq_cube_life(DocumentEnv& e) {
  CrosstabFixture x;
  x.options.bytes[0] = cubeopt::expected | cubeopt::cell_chi_square;
  current_crosstab() = &x;
  add_crosstab_template_class();
  add_test_class({"TXTAB", "ADAPTER", "BASE.OBJECT", 0, {{sel::get_attrs, cube_adapter_get}}, {}});
  Object *templ = nullptr, *adapter = nullptr;
  Status s = host_new_inst("txtab", "template", &templ, nullptr);
  if (!failed(s)) s = host_new_inst("txtab", "adapter", &adapter, nullptr);
  const Status life = failed(s) ? s : object_life("markup", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)}, [&](Object* doc) {
    g_cube_document = doc;
    Status t = send(doc, sel::set_attrs, item_i32(attr::hierarchical_data_field, 1));
    Object* view = nullptr;
    Pool* pool = failed(t) ? nullptr : wmrpc(0, 1024, 0, nullptr);
    const AttributeItem own_pool = item_ptr(attr::pool, pool);  // the view drops it
    if (!pool) return failed(t) ? t : st::out_of_memory;
    if (failed(t = host_new_inst("markup", "freq_view", &view, &own_pool))) {
      xmpoold(pool);
      return t;
    }
    FreqViewData* d = data_of<FreqViewData>(view, view->cls);
    d->view.adapter = adapter;
    d->view.interface_copy.templ = templ;
    d->view.interface_copy.string_manager = e.manager;
    OutputInterface out = d->view.interface_copy;
    t = send(view, sel::setup, item_i32(0, 0), item_ptr(attr::output_interface, &out));
    d->view.adapter = nullptr;
    const Status gone = host_delete(view);
    return failed(t) ? t : gone;
  });
  host_delete(adapter);
  host_delete(templ);
  current_crosstab() = nullptr;
  g_cube_document = nullptr;
  return life;
}

// A report table's page written as a cube: the view set up, its headings
// grown, the page written and the view deleted.
Status report_cube_life(DocumentEnv& e) {
  add_report_adapter_class();
  return object_life("markup", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [&](Object* doc) {
                       Status t = send(doc, sel::set_attrs, item_i32(attr::hierarchical_data_field, 1));
                       if (failed(t)) return t;
                       ReportTable table;
                       if (failed(t = table.make(doc, true, false))) return t;
                       t = table.page();
                       const Status gone = host_delete(table.view);
                       table.view = nullptr;
                       return failed(t) ? t : gone;
                     });
}

// A LaTeX document's environments (LATEX.ENV_MGR, ENVIRONMENT, FONT and
// COLOR) made, resolved and ended around a line.
Status latex_life(DocumentEnv& e) {
  return object_life("markup", "document", {item_text(attr::tagset, "L"), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       Status s = send(doc, sel::env_start, item_text(attr::style, "Body"));
                       if (!failed(s)) s = send(doc, sel::line);
                       return failed(s) ? s : send(doc, sel::env_end);
                     });
}

// An applet graph begun and ended (the events it leaves open are kept with
// the document between the two), and a listing of two lines.
Status graph_and_listing_life(DocumentEnv& e) {
  return object_life("markup", "document", {item_text(attr::tagset, "T"), item_text(attr::file_path, e.file)},
                     [](Object* doc) {
                       Status s = send(doc, sel::begin_create_graph, item_text(attr::device, "JAVA"),
                                       item_i32(attr::width, 10), item_text(attr::parameter_name, "P"),
                                       item_text(attr::value, "v"));
                       if (!failed(s)) s = send(doc, sel::end_create_graph, item_i32(attr::max_observations, 5));
                       BatchListingState listing{};
                       for (const char* line : {"a", "b"})
                         if (!failed(s)) s = markup_batch_line(&listing, nullptr, doc, 'd', ' ', line);
                       return failed(s) ? s : markup_batch_end(&listing, doc);
                     });
}

const FailureCase<DocumentEnv> kDocumentCases[] = {
    // A string the tagset's restore cannot store is read as empty (the string
    // store absorbs it); every block the document made goes with it.
    {"MARKUP.DOCUMENT", document_life, nullptr, nullptr, false, true},
    {"MARKUP.TABLE, TROW, TCELL and ENVIRONMENT", table_life, nullptr, nullptr, false, true},
    // The cube's name stays in the task's string store.
    {"MARKUP.FREQ_VIEW in cube mode", freq_cube_life, nullptr, nullptr, true, true},
    {"MARKUP.REPORT_VIEW in cube mode", report_cube_life, nullptr, nullptr, true, true},
    {"LATEX.ENVIRONMENT, ENV_MGR, FONT and COLOR", latex_life, nullptr, nullptr, false, true},
    {"MARKUP.DOCUMENT graph objects and listing", graph_and_listing_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(MarkupDocumentLoop, DocumentEnv, kDocumentCases);

// The adapter made, given a device name, its files closed and deleted:
// every block new made (the style list, the dictionaries, the event table)
// goes with it, also when new fails half-way.
struct AdapterEnv : SessionEnv {
  AdapterEnv() {
    yolilcb(session->context, tcbkind::procedure);
    host_register_module("quvmrk", quvmrk);
    host_register_module("quvoda", quvoda);
    host_register_module("quvxml", quvxml);
    EXPECT_TRUE(server.ready());
    ClassRecord* built = nullptr;
    for (auto [package, name] : {std::pair{"markup", "oda"}, {"collection", "list"}, {"collection", "associativearray"}})
      EXPECT_EQ(host_find_class(package, name, &built), 0) << name;
  }
  ServerDouble server;
};

Status adapter_life(AdapterEnv&) {
  return object_life("markup", "oda", {}, [](Object* oda) {
    Status s = send(oda, sel::set_attrs, item_text(attr::device, "PNG"));
    return failed(s) ? s : send(oda, sel::close_files);
  });
}

const FailureCase<AdapterEnv> kAdapterCases[] = {
    {"MARKUP.ODA", adapter_life, nullptr, nullptr, false, false},
};
YOL_FAILURE_LOOP(MarkupAdapterLoop, AdapterEnv, kAdapterCases);

const FailureCase<TagsetEnv> kCases[] = {
    // The strings a restore names stay in the task's string store.
    {"TEMPLATE.TAGSET and EVENT", tagset_life, nullptr, nullptr, true},
};
YOL_FAILURE_LOOP(MarkupLoop, TagsetEnv, kCases);

}  // namespace
