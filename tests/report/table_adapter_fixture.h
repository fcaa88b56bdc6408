// The report table adapter under test on the session's own classes: the real
// server and output manager, the document destination as the staging
// destination, the real document restoring the staged output and the real
// table helper reading its rows back, "Base.Document.Table" restored through
// the session's template path from a store compiled from the shipped source.
// Thin observers stand between the adapter and the real objects: each writes
// down the request (and can refuse it, for the tests of a failing step) and
// hands it on unchanged, and the data object is the real one with its `put`
// watched, so the rows staged and the rows shown can be compared.
#pragma once
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "destinations/document/quvdoc.h"
#include "host/core/narrowing.h"
#include "host/stores/itemstore_handles.h"
#include "host/services/report_records.h"
#include "report/table_adapter.h"
#include "report/table_render.h"
#include "shipped/shipped_store.h"
#include "standins/report_classes.h"
#include "support/temp_libraries.h"
#include "table_model.h"
#include "templates/quvtempl.h"
#include "tests/yol/output/manager_fixture.h"
#include "tests/yol/output/reading_destination.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"
#include "yolm/quvyolm.h"

namespace testing_support {
inline namespace table_adapter_fixture {

// One row as the data object held it at `put`: each column's bytes (texts as
// their characters, handles as their texts, numbers as doubles).
struct FiledRow {
  std::vector<std::string> texts;
  std::vector<double> numbers;
  // Missing values compare by their bits.
  bool operator==(const FiledRow& o) const {
    return texts == o.texts && numbers.size() == o.numbers.size() &&
           std::memcmp(numbers.data(), o.numbers.data(), numbers.size() * sizeof(double)) == 0;
  }
};
inline void PrintTo(const FiledRow& r, std::ostream* os) {
  for (const auto& t : r.texts) *os << "'" << t << "' ";
  for (double d : r.numbers) *os << d << " ";
}

struct Stage {
  std::vector<std::string> trace;      // requests to the manager, the server and the document, in order
  std::vector<std::vector<int16_t>> presentations;  // the item ids of each presentation request
  std::vector<FiledRow> staged, shown; // rows of the staging output and of the final output
  int32_t staging_outputs = 0;
  bool in_final = false;
  Object* strings = nullptr;
  uint32_t* options = nullptr;
  uint32_t options_at_staging = 0;
  // A request that is refused: the start of its trace text (the request is
  // written down; a request that takes something is not handed on, one that
  // lets something go is handed on first).
  std::string fail_at;
  std::vector<int32_t> widths;          // the data object's column widths at the final output
  std::vector<std::string> names;       // and its column names
  // The report table at the final output: its crossings' terms, break direction and major order.
  std::vector<std::string> column_terms, row_terms;
  int32_t break_direction = -1, major_order = -1;
  bool table_style = false;
  std::string format_text;  // the report table's last formatted text
  // The crossing records each row of the final output was put for: (first, count).
  std::vector<std::pair<int32_t, int32_t>> shown_records;
  std::vector<int32_t> rows_written;  // per crossing record, at the final output
  // The staging output's entry in the staging document, as the destination answered it.
  std::string stored_path;
  // Whether the staging destination is let to answer its document.
  bool keeps_entry = true;
  // Called with the data object when the final output is added; the report
  // table is the output's template.
  std::function<void(Object*)> at_final;
  Object* report_table = nullptr;
  // Called when the final output ends, before the manager lets it go.
  std::function<void()> at_final_end;
  Object* real_manager = nullptr;
};
inline Stage& stage() {
  static Stage s;
  return s;
}

inline std::string handle_text(void* h) {
  if (!h) return {};
  Status s = 0;
  return yolgstr_copy(stage().strings, static_cast<StringHandle>(h), &s);
}

// A crossing's terms: the variable's name, " blank" for a blank label and the
// format ("f=NAMEw.d") of a term that has one.
inline std::vector<std::string> describe(Object* crossing) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < crossing_term_count(crossing); ++i) {
    const ExpressionTerm* t = crossing_term(crossing, i);
    const auto* v = static_cast<const TemplateVariable*>(t->variable);
    // Header terms name the template's header variable; other kind-1 terms are class levels.
    const bool header = !v || (!v->name_handle && std::string_view(v->name) == "_header_");
    std::string line = header ? std::string("header") : v->name_handle ? handle_text(v->name_handle) : v->name;
    if (t->kind == 1 && !header) line += " class";
    if (t->depth > 0) line += "@" + std::to_string(t->depth);
    if (t->blank_label) line += " blank";
    if (const auto* f = static_cast<const TemplateFormat*>(t->format))
      line += " f=" + std::string(f->name) + std::to_string(f->width) + "." + std::to_string(f->decimals);
    out.push_back(line);
  }
  return out;
}

inline void look_at_table(Object* table) {
  AttributeItem a[] = {item_of(attr::column_crossing, ty::object), item_of(attr::row_crossing, ty::object),
                       item_of(attr::break_direction, ty::i32), item_of(attr::major_order, ty::i32),
                       item_of(attr::style, ty::v64), item_of(attr::format_text, ty::handle)};
  send(table, sel::get_attrs, std::span<AttributeItem>(a));
  stage().column_terms = describe(a[0].v.obj);
  stage().row_terms = describe(a[1].v.obj);
  stage().break_direction = item_int(a[2]);
  stage().major_order = item_int(a[3]);
  stage().table_style = a[4].v.ptr != nullptr;
  stage().format_text = handle_text(a[5].v.ptr);
  AttributeItem records[] = {item_of(attr::crossing_records, ty::v64), item_of(attr::position_count, ty::i32)};
  send(table, sel::get_attrs, std::span<AttributeItem>(records));
  const auto* cells = static_cast<const CrossingCell*>(records[0].v.ptr);
  for (int32_t i = 0; cells && i < item_int(records[1]); ++i) stage().rows_written.push_back(cells[i].rows_written);
}

// Writes the request down; a request whose text starts with `fail_at` is refused.
inline Status noted(std::string line) {
  stage().trace.push_back(line);
  const bool refused = !stage().fail_at.empty() && line.rfind(stage().fail_at, 0) == 0;
  return refused ? st::make(0x80008FFFu) : 0;
}

// A request that lets something go is handed on first and refused after: a
// release that answers a failure has still let go.
inline Status let_go(Status handed_on, std::string line) {
  const Status s = noted(std::move(line));
  return failed(s) ? s : handed_on;
}

inline ColumnRecord* first_column(Object* data) {
  AttributeItem first = item_of(attr::first_column, ty::v64);
  send(data, sel::get_attrs, first);
  return static_cast<ColumnRecord*>(first.v.ptr);
}

inline FiledRow file_row(Object* data) {
  FiledRow row;
  for (ColumnRecord* c = first_column(data); c; c = c->next) {
    const char* at = static_cast<const char*>(c->source);
    if (!at) continue;
    if (c->type == coltype::number) {
      double v = 0;
      std::memcpy(&v, at, sizeof v);
      row.numbers.push_back(v);
    } else if (c->type == coltype::handle) {
      void* h = nullptr;
      std::memcpy(&h, at, sizeof h);
      row.texts.push_back(handle_text(h));
    } else {
      // Compared without the zero byte or the blanks that end it in the column.
      std::string text(at, strnlen(at, static_cast<size_t>(c->width)));
      text.erase(text.find_last_not_of(' ') + 1);
      row.texts.push_back(text);
    }
  }
  return row;
}

// An observer's own field: the real object it hands requests to, by
// reference (the server drops a destination whose delivery failed).
struct Observed {
  ObjectRef real;
};
inline Status hand_on(Object* self, ClassRecord* context, int32_t selector, int32_t n, AttributeItem* items) {
  Object* real = data_of<Observed>(self, context)->real.object;
  if (!real) return st::attr_not_set;  // as the object that went would: it answers nothing
  return send(real, selector, std::span<AttributeItem>(items, static_cast<size_t>(n)));
}
// An observer of `real`, made in `pool` the first time a class's observer is
// asked for and pointed at the new real object after that (a render's own
// staging destination and document are gone by the next render).
inline std::map<std::string, Object*>& observers() {
  static std::map<std::string, Object*> made;
  return made;
}
inline Object* observer(const char* cls, Object* real, Pool* pool) {
  Object*& o = observers()[cls];
  const AttributeItem placement = item_ptr(attr::pool, pool);
  if (!o && (failed(host_new_inst("TEST", cls, &o, &placement)) || !o)) return nullptr;
  ClassRecord* context = nullptr;
  host_find_class("TEST", cls, &context);
  ObjectRef& ref = data_of<Observed>(o, context)->real;
  if (ref.object) obj_ref_unlink(&ref);
  if (real) obj_ref_link(&ref, real);
  return o;
}

// The data object: the real BI.DATA, its rows written down as they are put.
inline Status filing_put(Object* self, ClassRecord* context, int32_t, int32_t n, AttributeItem* items, Callable*) {
  (stage().in_final ? stage().shown : stage().staged).push_back(file_row(self));
  if (stage().in_final) {
    AttributeItem range[] = {item_of(attr::first_crossing, ty::i32), item_of(attr::crossing_count, ty::i32)};
    send(self, sel::get_attrs, std::span<AttributeItem>(range));
    stage().shown_records.push_back({item_int(range[0]), item_int(range[1])});
  }
  return wobmth(self, context->parent, sel::put, n, items);
}

// The output manager: the adapter's data object is made as the watched one;
// the routing and the outputs are written down and handed on.
inline Status manager_new_inst(Object* self, ClassRecord* context, int32_t selector, int32_t n, AttributeItem* items,
                               Callable*) {
  for (int32_t i = 0; i < n; ++i)
    if (items[i].id == attr::class_name && items[i].text_view() == "data") items[i] = item_text(attr::class_name, "filingdata");
  return hand_on(self, context, selector, n, items);
}
inline Status manager_dest(Object* self, ClassRecord* context, int32_t selector, int32_t n, AttributeItem* items,
                           Callable*) {
  std::string line = "dest";
  for (int32_t i = 0; i < n; ++i)
    line += items[i].type == ty::text ? " " + std::string(items[i].text_view()) : " leave_out";
  if (Status s = noted(line); failed(s)) return s;
  return hand_on(self, context, selector, n, items);
}
inline Status manager_add_output(Object* self, ClassRecord* context, int32_t selector, int32_t n,
                                 AttributeItem* items, Callable*) {
  Items in(n, items);
  const AttributeItem* templ = in.find(attr::template_name);
  std::string line = "add_output";
  if (templ && templ->type == ty::handle) {
    line += " " + handle_text(templ->v.ptr);
    stage().options_at_staging = stage().options ? *stage().options : 0;
    ++stage().staging_outputs;
  } else {
    line += " report table " + handle_text(in.ptr(attr::label));
    stage().in_final = true;
    look_at_table(in.obj(attr::template_name));
    for (ColumnRecord* c = first_column(in.obj(attr::data_object)); c; c = c->next) {
      stage().widths.push_back(c->width);
      stage().names.push_back(handle_text(c->name));
    }
    stage().report_table = in.obj(attr::template_name);
    if (stage().at_final) stage().at_final(in.obj(attr::data_object));
  }
  if (Status s = noted(line); failed(s)) return s;
  return hand_on(self, context, selector, n, items);
}
inline Status manager_end_output(Object* self, ClassRecord* context, int32_t selector, int32_t n,
                                 AttributeItem* items, Callable*) {
  if (stage().in_final && stage().at_final_end) stage().at_final_end();
  return let_go(hand_on(self, context, selector, n, items), "end_output");
}

// The document the staging destination keeps: the stored output located at
// its path, and the path let go.
inline Status document_locate(Object* self, ClassRecord* context, int32_t selector, int32_t n, AttributeItem* items,
                              Callable*) {
  if (Status s = noted("locate " + std::string(Items(n, items).text(attr::stored_table_path))); failed(s)) return s;
  return hand_on(self, context, selector, n, items);
}
inline Status document_release(Object* self, ClassRecord* context, int32_t selector, int32_t n,
                               AttributeItem* items, Callable*) {
  return let_go(hand_on(self, context, selector, n, items), "release path");
}

// The staging destination: its document (behind an observer) and, while the
// output is open, the output's entry.
inline Status staging_get(Object* self, ClassRecord* context, int32_t selector, int32_t n, AttributeItem* items,
                          Callable*) {
  Items in(n, items);
  if (in.find(attr::document_manager) && !stage().keeps_entry) return st::attr_not_set;
  Status s = hand_on(self, context, selector, n, items);
  if (failed(s)) return s;
  if (AttributeItem* doc = in.find(attr::document_manager); doc && doc->type == ty::object && doc->v.obj) {
    Object* watched = observer("RPTDOC", doc->v.obj, self->pool);
    if (!watched) return st::out_of_memory;
    doc->v.obj = watched;
  }
  if (const AttributeItem* dir = in.find(attr::document_directory); dir && dir->type == ty::text) {
    stage().stored_path = std::string(dir->text_view());
    return noted("directory " + stage().stored_path);
  }
  return 0;
}

// The server: presentation requests written down and handed to the real
// server; the staging destination it makes comes back behind an observer.
inline Status server_presentation(Object* self, ClassRecord* context, int32_t selector, int32_t n,
                                  AttributeItem* items, Callable*) {
  Items in(n, items);
  auto& ids = stage().presentations.emplace_back();
  for (const AttributeItem& it : in) ids.push_back(it.id);
  const std::string line = "presentation " + std::string(in.text(attr::keyword));
  if (in.has(attr::close_it)) return let_go(wobmth(self, context->parent, selector, n, items), line + " close");
  Status s = noted(line + " open");
  if (failed(s) || failed(s = wobmth(self, context->parent, selector, n, items))) return s;
  if (AttributeItem* made = in.find(attr::result_object); made && made->type == ty::object && made->v.obj) {
    Object* watched = observer("RPTSTAGE", made->v.obj, self->pool);
    if (!watched) return st::out_of_memory;
    made->v.obj = watched;
  }
  return 0;
}

// The observers, as classes; the server's is a subclass of the real server
// that the session's server is switched to for the test.
inline void add_table_adapter_observers() {
  const int32_t observed = static_cast<int32_t>(sizeof(Observed));
  add_test_class({"TEST", "RPTMGR", "BASE.OBJECT", observed,
                  {{sel::new_inst, manager_new_inst, 1}, {sel::dest, manager_dest, 1},
                   {sel::add_output, manager_add_output, 1}, {sel::end_output, manager_end_output, 1}}, {}});
  add_test_class({"TEST", "RPTSTAGE", "BASE.OBJECT", observed, {{sel::get_attrs, staging_get, 1}}, {}});
  add_test_class({"TEST", "RPTDOC", "BASE.OBJECT", observed,
                  {{sel::locate_document, document_locate, 1}, {sel::release_path, document_release, 1}}, {}});
  ClassRecord* server = nullptr;
  EXPECT_EQ(host_find_class("YOL", "SERVER", &server), 0);
  if (server)
    add_test_class({"TEST", "RPTSERVER", "YOL.SERVER", server->layout->instance_size,
                    {{sel::presentation, server_presentation, 1}}, {}});
  ClassRecord* data = nullptr;
  EXPECT_EQ(host_find_class("BI", "DATA", &data), 0);
  if (data)
    add_test_class({"BI", "FILINGDATA", "BI.DATA", data->layout->instance_size, {{sel::put, filing_put, 1}}, {}});
}

// The observers go before the objects they watch.
inline void drop_observers() {
  for (auto& [cls, o] : observers()) {
    ClassRecord* context = nullptr;
    host_find_class("TEST", cls, &context);
    ObjectRef& ref = data_of<Observed>(o, context)->real;
    if (ref.object) obj_ref_unlink(&ref);
    host_delete(o);
  }
  observers().clear();
}

inline void register_report_modules() {
  host_register_module("quvyol", quvyol);
  host_register_module("quvyolm", quvyolm);
  host_register_module("quvtempl", quvtempl);
  host_register_module("quvyolbi", quvyolbi);
  host_register_module("quvoda", quvoda);
  host_register_module("quvdoc", quvdoc);
}

// The stores open in the process, as "LIBRARY.MEMBER", but the template
// store (which the session's template path keeps open once it has restored a
// template).
inline std::vector<std::string> open_documents() {
  std::vector<std::string> names;
  for (const auto& [file, store] : open_stores())
    if (store->library != "QUVHELP") names.push_back(store->library + "." + store->member);
  return names;
}

class TableAdapterTest : public routing::ManagerSession {
 protected:
  TableAdapterTest() { recorded_packages_ = {"MONO"}; }
  void SetUp() override {
    register_report_modules();
    const std::filesystem::path source = std::filesystem::path(YOL_SOURCE_DIR) / "shipped/templates/tables.tpl";
    ASSERT_EQ(shipped::write_store({source}, libraries_.root() / "help"), "");
    ManagerSession::SetUp();
    register_report_modules();
    routing::reading() = routing::ReadingState{};
    routing::add_reading_adapter("HTML");
    open("HTML");
    style_sets().clear();
    stage() = Stage{};
    strings_ = strings();
    stage().strings = strings_;
    stage().options = &block_->options;
    observers().clear();
    add_table_adapter_observers();
    ClassRecord* watched = nullptr;
    ASSERT_EQ(host_find_class("TEST", "RPTSERVER", &watched), 0);
    real_server_class_ = server_->cls;
    server_->cls = watched;
    stage().real_manager = manager();
    manager_ = observer("RPTMGR", stage().real_manager, pool_);
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    if (client_) host_delete(client_);
    client_ = nullptr;
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) host_delete(*it);
    made_.clear();
    drop_observers();
    if (real_server_class_) server_->cls = real_server_class_;
    ManagerSession::TearDown();
    routing::reading() = routing::ReadingState{};
    stage() = Stage{};
  }

  // The session's client, bound to the model.
  Object* client() {
    if (!client_) {
      const AttributeItem placement = item_ptr(attr::pool, pool_);
      AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                               item_obj(attr::string_manager, strings_)};
      EXPECT_EQ(host_new_inst("BI", "GIXClient", &client_, &placement, 2, extra), 0) << log_;
    }
    return client_;
  }
  // A view drops its pool when it goes: it gets one of its own.
  Object* make(const char* package, const char* cls, std::vector<AttributeItem> extra = {}, bool own_pool = false) {
    return make_kept(package, cls, std::move(extra), own_pool ? wmrpc(0, 1024, 0, session_->context) : pool_, &made_);
  }
  void forget(Object* o) { std::erase(made_, o); }
  SessionControlBlock* session_block() { return yolggcb(session_->context); }
  StringHandle text(std::string_view t) { return yolstxt(strings_, t.data(), size32(t.size())); }

  Object* adapter() {
    if (!adapter_) {
      const AttributeItem placement = item_ptr(attr::pool, pool_);
      AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                               item_obj(attr::report_client, client()), item_obj(attr::output_manager_of, manager_),
                               item_obj(attr::string_manager, strings_)};
      EXPECT_EQ(host_new_inst("BI", "Table_Adapter", &adapter_, &placement, 4, extra), 0) << log_;
    }
    return adapter_;
  }
  TableAdapterData* adapter_data() {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("BI", "TABLE_ADAPTER", &cls), 0);
    return table_adapter_data(adapter(), cls);
  }

  // A relational table: its columns and rows of cells.
  ModelNode* table(const std::vector<ColumnSpec>& columns, const std::vector<std::vector<CellSpec>>& rows,
                   std::string kind = "2D") {
    return relational_table(model_, columns, rows, std::move(kind));
  }
  ModelNode* row_of(const std::vector<CellSpec>& cells) { return model_row(model_, cells); }

  ModelNode* olap_table(const OlapSpec& spec) { return olap_model(model_, spec); }

  // A fresh stage for another render in the same test.
  void reset_stage() {
    Stage fresh;
    fresh.strings = strings_;
    fresh.options = stage().options;
    fresh.real_manager = stage().real_manager;
    stage() = std::move(fresh);
  }

  Status render(ModelNode* element) { return send(adapter(), sel::render, item_ptr(0, model_.ref(element))); }

  Object* report_table() { return adapter_data()->report_table; }

  // Fails the opening of the nth local frame for nth = 1, 2, ... until a
  // render of `make()`'s element gets through; each failed render must close
  // the staging destination it opened, restore the routing and leave no frame.
  void expect_failed_frames_clean_up(const std::function<ModelNode*()>& make, int32_t most) {
    Status s = -1;
    for (int32_t nth = 1; failed(s); ++nth) {
      ASSERT_LT(nth, most) << "no render got through";
      reset_stage();
      model_.fail_frame(nth);
      s = render(make());
      model_.fail_frame(0);
      const auto& t = stage().trace;
      const bool opened = std::count(t.begin(), t.end(), "presentation DOCUMENT open") == 1;
      EXPECT_EQ(std::count(t.begin(), t.end(), "presentation DOCUMENT close"), opened ? 1 : 0) << nth;
      auto last = std::find_if(t.rbegin(), t.rend(), [](const std::string& l) { return l.rfind("dest", 0) == 0; });
      if (opened) {
        ASSERT_NE(last, t.rend()) << nth;
        EXPECT_EQ(*last, "dest MONOSPACE leave_out") << nth;
      }
      EXPECT_EQ(model_.frame_depth(), 0) << nth;
      EXPECT_EQ(model_.misuses(), 0) << nth;
      EXPECT_TRUE(open_documents().empty()) << nth << ::testing::PrintToString(open_documents());
    }
  }

  TempLibraries libraries_{"adapter", TempLibraries::Help::present};
  FixtureModel model_;
  Object* strings_ = nullptr;
  Object* client_ = nullptr;
  Object* manager_ = nullptr;
  Object* adapter_ = nullptr;
  ClassRecord* real_server_class_ = nullptr;
  std::vector<Object*> made_;
};

}  // namespace table_adapter_fixture
}  // namespace testing_support
