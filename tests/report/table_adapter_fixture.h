// The report table adapter under test: the session's report client, a model
// of a relational table, and stand-ins for what the adapter's output passes
// through: an output manager and a server that write down each request, the
// staging destination and its document (which answer as the document
// destination and the document do: the document and the open output's entry,
// the stored output restored with the item its rows lie under), a data object
// that files every row it is given (the staging document keeps the first
// output's rows) and a table reader that gives the staged rows back.
#pragma once
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "table_model.h"
#include "host/datasets.h"
#include "host/document_engine.h"
#include "standins/report_classes.h"
#include "host/report_records.h"
#include "report/table_adapter.h"
#include "report/table_render.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"

namespace testing_support {

// The item handle the restored staging output names for its stored table.
inline constexpr IsHandle kStoredTableHandle = 0x5107;
inline namespace table_adapter_fixture {

// One row as the data object held it: each column's bytes (texts as their
// characters, handles as their texts, numbers as doubles).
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
  std::vector<std::string> trace;      // requests to the manager and the server, in order
  std::vector<std::vector<int16_t>> presentations;  // the item ids of each presentation request
  std::vector<FiledRow> staged, shown; // rows of the staging output and of the final output
  int32_t staging_outputs = 0;
  bool in_final = false;
  Object* data = nullptr;
  Object* strings = nullptr;
  uint32_t* options = nullptr;
  uint32_t options_at_staging = 0;
  // A request that fails: its trace text (the request itself is written down).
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
  // The stored table: the staging output's entry in the staging document, and
  // whether the staging destination keeps a document at all.
  std::string stored_path = "\\QuvReport\\RUN\\QuvReportTable#1";
  std::string stored_member = "QuvReportTable";
  bool keeps_entry = true;
  Object* staging = nullptr;  // the staging destination, which is its own document here
  // Called with the data object when the final output is added; the report
  // table is the output's template.
  std::function<void(Object*)> at_final;
  Object* report_table = nullptr;
  // Called when the final output ends, before the manager lets it go.
  std::function<void()> at_final_end;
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

inline Status noted(std::string line) {
  stage().trace.push_back(line);
  return stage().fail_at == line ? st::make(0x80008FFFu) : 0;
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

// The data object: BI.DATA, filing each row it is given.
inline Status filing_put(Object* self, ClassRecord* context, int32_t, int32_t n, AttributeItem* items, Callable*) {
  (stage().in_final ? stage().shown : stage().staged).push_back(file_row(self));
  if (stage().in_final) {
    AttributeItem range[] = {item_of(attr::first_crossing, ty::i32), item_of(attr::crossing_count, ty::i32)};
    send(self, sel::get_attrs, std::span<AttributeItem>(range));
    stage().shown_records.push_back({item_int(range[0]), item_int(range[1])});
  }
  return wobmth(self, context->parent, sel::put, n, items);
}

// The manager: makes objects through the class catalog and writes down the rest.
inline Status manager_new_inst(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  std::vector<AttributeItem> copy(items, items + n);
  for (AttributeItem& it : copy)
    if (it.id == attr::class_name && it.text_view() == "data") it = item_text(attr::class_name, "filingdata");
  Status s = wobmth(xobinit(nullptr), nullptr, sel::new_inst, n, copy.data());
  for (int32_t i = 0; i < n; ++i) items[i].v = copy[static_cast<size_t>(i)].v;
  if (!failed(s))
    for (const AttributeItem& it : copy)
      if (it.id == attr::class_name && it.text_view() == "filingdata") stage().data = copy[2].v.obj;
  return s;
}
inline Status manager_dest(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  std::string line = "dest";
  for (int32_t i = 0; i < n; ++i)
    line += items[i].type == ty::text ? " " + std::string(items[i].text_view()) : " leave_out";
  return noted(line);
}
inline Status manager_add_output(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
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
  Status s = noted(line);
  if (failed(s)) return s;
  return host_new_inst("test", "rptout", &items[0].v.obj, nullptr);
}
// The document the staging output is stored in: the staged rows become a data
// set under the entry's path (when the path is asked for), one variable per data column in order (texts
// and style texts as characters of the column's width, numbers as numbers).
inline Status store_staged_rows() {
  Object* data = stage().data;
  std::vector<ColumnRecord*> columns;
  for (ColumnRecord* c = data ? first_column(data) : nullptr; c; c = c->next) columns.push_back(c);
  Status s = xhlasn2("__DOCW", kDocumentEngine, stage().stored_path, 0);
  if (failed(s)) return s;
  MemberDescriptor member{};
  DsHandle ds = 0, transfer = 0;
  if (!failed(s)) s = host_member_descriptor("__DOCW", stage().stored_member, "DATA", &member);
  if (!failed(s)) s = xoopen(&ds, &member, ds_open::output);
  if (!failed(s)) s = xvputi(ds, static_cast<int32_t>(columns.size()), 0, &transfer);
  std::vector<std::string> names;
  std::vector<std::vector<char>> slots;
  for (ColumnRecord* c : columns) names.push_back(handle_text(c->name));
  for (size_t i = 0; i < columns.size() && !failed(s); ++i) {
    const bool number = columns[i]->type == coltype::number;
    slots.emplace_back(number ? 8 : 256, ' ');
    VariableDescriptor d{};
    xvnamei(&d);
    d.type = number ? ds_type::numeric : ds_type::character;
    d.length = number ? 8 : 256;
    d.name = names[i].data();
    d.name_length = static_cast<int16_t>(names[i].size());
    s = xvputd(transfer, &d, 0, slots.back().data(), static_cast<int32_t>(slots.back().size()));
  }
  if (!failed(s)) s = xvpute(transfer);
  for (const FiledRow& row : stage().staged) {
    size_t t = 0, k = 0;
    for (size_t i = 0; i < columns.size() && !failed(s); ++i) {
      std::vector<char>& slot = slots[i];
      if (columns[i]->type == coltype::number) {
        std::memcpy(slot.data(), &row.numbers[k++], 8);
      } else {
        std::fill(slot.begin(), slot.end(), ' ');
        const std::string& text = row.texts[t++];
        std::memcpy(slot.data(), text.data(), std::min(text.size(), slot.size()));
      }
    }
    if (!failed(s)) s = xyvput(transfer, 0);
    if (!failed(s)) s = xoadd(ds);
  }
  if (transfer) xvputt(transfer);
  if (ds) {
    const Status c = xoclose(ds, failed(s) ? ds_close::discard : 0);
    if (!failed(s)) s = c;
  }
  xhldas2("__DOCW");
  return s;
}

inline Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (stage().in_final && stage().at_final_end) stage().at_final_end();
  Status s = noted("end_output");
  if (n > 0) host_delete(items[0].v.obj);
  return s;
}
inline Status server_presentation(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Items in(n, items);
  auto& ids = stage().presentations.emplace_back();
  for (const AttributeItem& it : in) ids.push_back(it.id);
  if (AttributeItem* made = in.find(attr::result_object)) *made = item_obj(made->id, stage().staging);
  return noted(std::string("presentation ") + std::string(in.text(attr::keyword)) +
               (in.has(attr::close_it) ? " close" : " open"));
}
// The staging destination: its document (itself) and, while an output is
// open, its directory, the output's entry; the document keeps the rows the
// staging output was given when it is asked where.
inline Status staging_document(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs || !stage().keeps_entry) return st::attr_not_set;
  items[0] = item_obj(items[0].id, self);
  return 0;
}
inline Status staging_directory(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0] = item_text(items[0].id, stage().stored_path);
  if (Status stored = store_staged_rows(); failed(stored)) return stored;
  return noted("directory " + stage().stored_path);
}
// The document: the stored output is restored at its path, which stays open
// until it is released.
inline Status document_locate(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 2) return st::bad_item;
  Status s = noted("locate " + std::string(Items(n, items).text(attr::stored_table_path)));
  if (failed(s)) return s;
  items[0] = item_of(items[0].id, ty::v64);
  items[0].v.ptr = &stage();
  return host_new_inst("test", "rptstored", &items[1].v.obj, nullptr);
}
inline Status document_release(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 1 || items[0].v.ptr != &stage()) return st::bad_item;
  return noted("release path");
}
// The restored output: the item handle of its stored table (2414).
inline Status stored_item(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0].type = ty::pointer;
  items[0].v.i64 = static_cast<int64_t>(kStoredTableHandle);
  return 0;
}

// The table reader: gives back, row by row, what the staging output filed.
struct ReaderFields {
  Object* data;
  int32_t next_row;
};
// Attached as the document's helper is: the data object, the string manager
// and the item handle the restored output names (kStoredTableHandle here).
inline Status reader_attach(Object* self, ClassRecord* context, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 3 || items[0].type != ty::object || items[1].type != ty::object || items[2].type != ty::pointer ||
      stream_of(items[2]) != kStoredTableHandle)
    return st::bad_item;
  data_of<ReaderFields>(self, context)->data = items[0].v.obj;
  return noted("attach reader");
}
inline Status reader_rows(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0].type = ty::dbl;
  items[0].v.d = static_cast<double>(stage().staged.size());
  return 0;
}
inline Status reader_next(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ReaderFields* f = data_of<ReaderFields>(self, context);
  if (f->next_row >= static_cast<int32_t>(stage().staged.size())) return st::bad_item;
  const FiledRow& row = stage().staged[static_cast<size_t>(f->next_row++)];
  size_t t = 0, k = 0;
  for (ColumnRecord* c = first_column(f->data); c; c = c->next) {
    char* at = static_cast<char*>(c->source);
    if (c->type == coltype::number) {
      std::memcpy(at, &row.numbers[k++], sizeof(double));
    } else if (c->type == coltype::handle) {
      const std::string& text = row.texts[t++];
      StringHandle h = text.empty() ? nullptr : yolstxt(stage().strings, text.data(), static_cast<int32_t>(text.size()));
      std::memcpy(at, &h, sizeof h);
    } else {
      const std::string& text = row.texts[t++];
      std::memset(at, ' ', static_cast<size_t>(c->width));
      std::memcpy(at, text.data(), std::min(text.size(), static_cast<size_t>(c->width)));
    }
  }
  return 0;
}

// The adapter's stand-ins, as classes: the manager, the server, the output,
// the staging destination, the restored output, the table reader and the
// filing data object.
inline void add_table_adapter_doubles() {
    add_test_class({"TEST", "RPTMGR", "BASE.OBJECT", 16,
                    {{sel::new_inst, manager_new_inst, 1}, {sel::dest, manager_dest, 1},
                     {sel::add_output, manager_add_output, 1}, {sel::end_output, manager_end_output, 1}}, {}});
    add_test_class({"TEST", "RPTSERVER", "BASE.OBJECT", 16, {{sel::presentation, server_presentation, 1}}, {}});
    add_test_class({"TEST", "RPTOUT", "BASE.OBJECT", 16, {}, {}});
    add_test_class({"TEST", "RPTSTAGE", "BASE.OBJECT", 16,
                    {{sel::locate_document, document_locate, 1}, {sel::release_path, document_release, 1},
                     {attr::document_manager, staging_document, 3}, {attr::document_directory, staging_directory, 3}},
                    {{attr::document_manager, -1, attraccess::read_only, ty::object, 0, 0, 0},
                     {attr::document_directory, -1, attraccess::read_only, ty::text, 0, 0, 0}}});
    add_test_class({"TEST", "RPTSTORED", "BASE.OBJECT", 16, {{attr::item_store, stored_item, 3}},
                    {{attr::item_store, -1, attraccess::read_only, ty::pointer, 0, 0, 0}}});
    add_test_class({"YOL", "TABLE_HELPER", "BASE.OBJECT", static_cast<int32_t>(sizeof(ReaderFields)),
                    {{sel::attach, reader_attach, 1}, {sel::next, reader_next, 1}, {attr::stored_rows, reader_rows, 3}},
                    {{attr::stored_rows, -1, attraccess::read_only, ty::dbl, 0, 0, 0}}});
    ClassRecord* data = nullptr;
    EXPECT_EQ(host_find_class("BI", "DATA", &data), 0);
    if (!data) return;
    add_test_class({"BI", "FILINGDATA", "BI.DATA", data->layout->instance_size, {{sel::put, filing_put, 1}}, {}});
}

class TableAdapterTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    stage() = Stage{};
    stage().strings = strings_;
    add_table_adapter_doubles();
    manager_ = make("test", "rptmgr");
    stage().staging = make("test", "rptstage");
    server_ = make("test", "rptserver");
    SessionControlBlock* block = session_block();
    saved_server_ = block->server.object;
    block->server.object = server_;
    stage().options = block ? &block->options : nullptr;
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    if (SessionControlBlock* block = session_block()) block->server.object = saved_server_;
    ClientTest::TearDown();
  }

  SessionControlBlock* session_block() { return yolggcb(session_->context); }

  Object* adapter() {
    if (!adapter_) {
      const AttributeItem placement = item_ptr(attr::pool, pool_);
      AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                               item_obj(attr::report_client, client()), item_obj(attr::output_manager_of, manager_),
                               item_obj(attr::string_manager, strings_)};
      EXPECT_EQ(host_new_inst("BI", "Table_Adapter", &adapter_, &placement, 4, extra), 0);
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

  ModelNode* olap_table(const OlapSpec& spec) {
    ModelNode* element = model_.node("olap table");
    ModelNode* data = model_.node("olap data");
    ModelNode* model = model_.node("olap model");
    model->set(23, 11, data).set(23, 21, std::string("1"));
    element->set(96, 58, model).set(96, 55, std::string("Sales"));
    ModelNode* result = model_.node("olap result");
    std::vector<ModelNode*> rows;
    for (const auto& cells : spec.cells) rows.push_back(row_of(cells));
    result->set(30, 7, rows);
    data->set(21, 20, std::vector<ModelNode*>{result});
    std::map<std::string, ModelNode*> items;  // "Dimension:Level" -> level item
    std::vector<ModelNode*> dimensions;
    auto dimension = [&](const std::string& name, const std::vector<ModelNode*>& levels,
                         const std::vector<ModelNode*>& level_items) {
      ModelNode* d = model_.node(name);
      ModelNode* hierarchy = model_.node("hierarchy");
      ModelNode* item_holder = model_.node("level items");
      ModelNode* level_holder = model_.node("levels");
      item_holder->set(19, 15, level_items);
      level_holder->set(18, 17, levels);
      hierarchy->set(17, 4, item_holder).set(17, 7, level_holder);
      d->set(16, 21, name).set(16, 5, hierarchy);
      dimensions.push_back(d);
    };
    for (const OlapSpec::Dimension& dim : spec.dimensions) {
      std::vector<ModelNode*> levels, level_items;
      for (const auto& [name, type] : dim.levels) {
        ModelNode* level = model_.node(name);
        level->set(24, 42, name).set(24, 41, name + " label").set(24, 5, type);
        levels.push_back(level);
        ModelNode* item = model_.node(name + " item");
        item->set(26, 45, name);
        level_items.push_back(item);
        items[dim.name + ":" + name] = item;
      }
      dimension(dim.name, levels, level_items);
    }
    if (!spec.measures.empty()) {
      std::vector<ModelNode*> measures;
      for (const ColumnSpec& c : spec.measures) {
        ModelNode* m = model_.node(c.name);
        m->set(26, 45, c.name).set(26, 61, c.name + " label").set(26, 7, c.type);
        if (!c.encoding.empty()) m->set(26, 42, c.encoding);
        measures.push_back(m);
        items["Measures:" + c.name] = m;
      }
      dimension("Measures", {}, measures);
    }
    ModelNode* dims_holder = model_.node("dimensions");
    dims_holder->set(20, 5, dimensions);
    data->set(21, 4, dims_holder);
    std::vector<ModelNode*> axes;
    for (const OlapSpec::Axis& a : spec.axes) {
      std::vector<ModelNode*> tuples;
      for (const auto& members : a.tuples) {
        std::vector<ModelNode*> member_nodes;
        for (const std::string& text : members) {
          const size_t colon = text.find(':');
          const size_t equals = text.find('=');
          const std::string dim = text.substr(0, colon);
          const std::string level = text.substr(colon + 1, equals == std::string::npos ? std::string::npos : equals - colon - 1);
          ModelNode* member = model_.node(text);
          member->set(26, 60, dim);
          if (items.count(dim + ":" + level)) member->set(26, 25, items[dim + ":" + level]);
          if (equals != std::string::npos) {
            std::string caption = text.substr(equals + 1);
            const size_t bar = caption.find('|');
            if (bar != std::string::npos) {
              ModelNode* style = model_.node("member style");
              style->set(6, 18, caption.substr(bar + 1));
              member->set(26, 22, style);
              caption.resize(bar);
            }
            member->set(26, 17, caption).set(26, 42, std::string("Text"));
          }
          member_nodes.push_back(member);
        }
        ModelNode* tuple = model_.node("tuple");
        tuple->set(27, 5, member_nodes);
        tuples.push_back(tuple);
      }
      ModelNode* positions = model_.node("positions");
      positions->set(15, 15, tuples);
      ModelNode* axis = model_.node(a.name);
      if (!a.name.empty()) axis->set(14, 22, a.name);
      axis->set(14, 25, positions);
      axes.push_back(axis);
    }
    ModelNode* axes_holder = model_.node("axes");
    axes_holder->set(13, 5, axes);
    data->set(21, 16, axes_holder);
    return element;
  }

  // A fresh stage for another render in the same test.
  void reset_stage() {
    Stage fresh;
    fresh.strings = strings_;
    fresh.options = stage().options;
    fresh.staging = stage().staging;
    stage() = std::move(fresh);
  }

  Status render(ModelNode* element) {
    return send(adapter(), sel::render, item_ptr(0, model_.ref(element)));
  }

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
    }
  }

  Object* manager_ = nullptr;
  Object* server_ = nullptr;
  Object* saved_server_ = nullptr;
  Object* adapter_ = nullptr;
};

}  // namespace table_adapter_fixture
}  // namespace testing_support
