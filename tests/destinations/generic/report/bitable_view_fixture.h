// A report-model table for GENDOC.BITABLE_VIEW and its HTML subclass: the
// report-model cell view's table (tests/report/cell_view_fixture.h) with
// dimensions that hand over their crossings, a report table that carries the
// view's options, a recording document and adapter, and a report model
// (tests/support/report_model.h) behind the data's "GIXSHandle" and the
// session's report client.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/quvmrk.h"
#include "destinations/generic/report/bitable_view_internal.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "standins/report_crossing_gen.h"
#include "report/cell_view_fixture.h"
#include "support/report_model.h"
#include "yol/include/control_blocks.h"

namespace testing_support {
// Supplies the doubles around the view and records what the view sends them. The document, adapter
// and template doubles write into one shared trace, where values are made readable with the help
// of the current model. BitableTest first lays out crossings with columns_only or sex_by, then
// bitable() copies the options into a table and template, sets the data's scalars and sends the
// view its model. After that a test puts rows and compares the trace. The structures the objects
// point at are members of the fixture, so they stay in place for the whole test.
inline namespace bitable_fixture {

inline std::vector<std::string>& bitable_events() {
  static std::vector<std::string> e;
  return e;
}
// Returns a reference so that a fixture can set it and clear it again. It is null outside a
// fixture's life, and bitable_value checks for that before asking for a node.
inline FixtureModel*& bitable_model() {
  static FixtureModel* m = nullptr;
  return m;
}

inline std::string bitable_value(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte:
      // A capital letter shows as a quoted character and other bytes as numbers: 65 prints as 'A'
      // in quotes, 7 as 7.
      return it.v.b >= 'A' && it.v.b <= 'Z' ? std::string("'") + static_cast<char>(it.v.b) + "'" : std::to_string(it.v.b);
    case ty::i32: return std::to_string(it.v.i32);
    case ty::text: return "\"" + std::string(it.text_view()) + "\"";
    case ty::object: return it.v.obj ? "obj" : "null";
    case ty::v64: {
      // The model's table is tested before the nodes. After that a known node prints its label,
      // another non-null pointer "ref" and null "0", so no address, which would differ from run to
      // run, gets into a trace.
      if (bitable_model() && it.v.ptr == static_cast<const void*>(bitable_model()->table())) return "model";
      ModelNode* n = bitable_model() ? bitable_model()->node_of(it.v.ptr) : nullptr;
      return n ? n->label : it.v.ptr ? "ref" : "0";
    }
    default: return "type" + std::to_string(it.type);
  }
}

// One trace line: who, the selector's name and the items (id=value; a
// positional item shows as =value). Style objects show only in the cell
// tests that look at them.
inline Status bitable_record(const std::string& who, int32_t selector, int32_t count, AttributeItem* items) {
  std::string line = who + " " + std::string(wobsels(selector));
  // The items of cell_end are dropped, so its line is the same for each cell and can be counted by
  // plain comparison, as table_life does.
  if (selector != sel::cell_end)
    for (int32_t i = 0; i < count; ++i) {
      // A null style override is left out, so expected lines mention the override only when a
      // style is given.
      if (items[i].id == attr::override_style && items[i].type == ty::object && !items[i].v.obj) continue;
      line += " " + (items[i].id ? std::to_string(items[i].id) : std::string()) + "=" + bitable_value(items[i]);
    }
  bitable_events().push_back(line);
  // Recording succeeds whatever it was sent; the document and adapter doubles therefore accept the
  // events they are registered for.
  return 0;
}
inline Status bitable_doc_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items,
                                Callable*) {
  return bitable_record("doc", selector, count, items);
}
inline Status bitable_oda_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items,
                                Callable*) {
  return bitable_record("oda", selector, count, items);
}

// The level text of the delegate (1215): Sex 1 "F", 2 "M", 3 "X".
inline Status bitable_level_text(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // items[1] carries the level number and items[2] receives the text under the id it came with, so
  // fewer than three items cannot be answered.
  if (count < 3) return st::bad_item;
  static const char* const kLevels[] = {"?", "F", "M", "X"};
  const int64_t n = items[1].v.i64;
  // A number outside 1 to 3 falls back to entry 0: level 2 gives "M", level 4 gives "?". The texts
  // are static and so outlast the call.
  items[2] = item_text(items[2].id, kLevels[n >= 1 && n <= 3 ? n : 0]);
  return 0;
}

// A dimension: its positions (1110, 1093 as the cell view's crossing) and its crossings (1094).
struct DimensionFields {
  // Has to stay the first field, because add_bitable_classes declares position_count at offset 0.
  int32_t positions;
  int32_t reserved;
  // Not owned: the list belongs to the fixture or to table_life and has to outlive the dimension
  // object.
  const CrossingList* list;
};
inline Status bitable_dimension_crossings(Object* self, ClassRecord* context, int32_t, int32_t count,
                                          AttributeItem* items, Callable*) {
  // Fills in the crossing items and leaves other ids as they came. The caller gets the list
  // itself, not a copy.
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::crossing) it.v.ptr = const_cast<CrossingList*>(data_of<DimensionFields>(self, context)->list);
  return 0;
}

// The report table with the view's options.
struct BitableTableFields {
  // Has to come first: the class is copied from test.rpttable, and the attributes it brings along
  // keep their offsets within TableFields.
  TableFields table;
  int32_t row_layout;
  int32_t keep_blank_labels;
  int32_t page_break_as_body;
  int32_t continuation;
  void* missing_style;
  void* missing_text;
  void* row_flags;
  void* column_flags;
  void* box_text;
  void* box_style;
  void* table_style;
  void* element;
  void* data_style;  // the table's own, asked when the template gives none
};

// The report template as the view asks it (a double): by id, its class
// information and option (for the cell view), the units of heading entries
// (1081) and the data style record (1138) in its interface; style records by
// name (1128), recorded in the trace.
struct BitableTemplateFields {
  // First for the same reason as in BitableTableFields: what is inherited from test.rpttemplate
  // works on TemplateFields at the start of the instance.
  TemplateFields base;
  int32_t entry_units;
  const StyleRecord* data_style;
  const StyleRecord* after_caption;
};
inline Status bitable_template_export(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                                      Callable*) {
  const auto* f = data_of<BitableTemplateFields>(self, context);
  // Only the ids asked for are answered, each in the member of the union that its type uses; an
  // unknown id keeps the value the caller put there.
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::class_info) it.v.obj = f->base.class_info;
    if (it.id == attr::template_option) it.v.i32 = f->base.option;
    if (it.id == attr::heading_entry_units) it.v.i32 = f->entry_units;
    if (it.id == attr::item_cell_style) it.v.ptr = const_cast<StyleRecord*>(f->data_style);
  }
  return 0;
}
inline Status bitable_template_style(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable*) {
  // items[0] is the slot for the answer and items[1] the style's name, so both have to be there.
  if (count < 2) return st::bad_item;
  const auto* f = data_of<BitableTemplateFields>(self, context);
  // The trace starts at the second item, since the first is still an unfilled answer at this
  // point. A style request therefore shows only the name asked for.
  if (Status s = bitable_record("template", selector, count - 1, items + 1)) return s;
  // Any name but "AfterCaption" gets a null record with status 0, so the view sees a style that
  // does not exist rather than a failed call.
  items[0].v.ptr = items[1].text_view() == "AfterCaption" ? const_cast<StyleRecord*>(f->after_caption) : nullptr;
  return 0;
}

// A subclass of the view that shows the after-caption style its pre_table is given.
inline Status bitable_recording_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                          AttributeItem* items, Callable*) {
  // With fewer than two items, or a null second one, the trace says "none". The name is cut by its
  // stored length rather than by a terminator.
  const auto* after = count > 1 ? static_cast<const StyleRecord*>(items[1].v.ptr) : nullptr;
  bitable_events().push_back("view pre_table after=" +
                             (after ? std::string(after->name, static_cast<size_t>(after->name_length)) : "none"));
  // The call goes on to the parent of the class this method belongs to, so the real pre_table
  // still runs after the recording and its status is returned unchanged.
  return send_to(self, context->parent, selector, std::span<AttributeItem>(items, static_cast<size_t>(count)));
}

// The adapter's fields: its document (765) and table setting (371).
struct BitableOdaFields {
  Object* document;
  int32_t setting;
};

// Needs test.rpttable, test.rpttemplate and test.rptinfo to be registered already, since it copies
// their descriptions and extends them. LoopEnv calls add_report_classes first for this reason;
// BitableTest runs the cell view's set-up first.
inline void add_bitable_classes() {
  using F = BitableTableFields;
  auto field = [](int32_t id, size_t offset, int32_t type, int32_t extra = 0) {
    return AttributeDeclaration{id, static_cast<int32_t>(offset), attraccess::read_write, type, extra, 0, 0};
  };
  TestClass table = test_classes()["test.rpttable"];
  table.package = "TBIT";
  table.name = "TABLE";
  // The copy still has the smaller size of TableFields; without this the added option fields would
  // lie beyond the instance.
  table.instance_size = static_cast<int32_t>(sizeof(F));
  for (const AttributeDeclaration& a :
       {field(attr::row_layout, offsetof(F, row_layout), ty::i32),
        field(attr::keep_blank_labels, offsetof(F, keep_blank_labels), ty::flag, 7),
        field(attr::page_break_as_body, offsetof(F, page_break_as_body), ty::flag, 7),
        field(attr::continue_region, offsetof(F, continuation), ty::flag, 7),
        field(attr::missing_style, offsetof(F, missing_style), ty::v64),
        field(attr::missing_text, offsetof(F, missing_text), ty::handle),
        field(attr::row_level_flags, offsetof(F, row_flags), ty::v64),
        field(attr::column_level_flags, offsetof(F, column_flags), ty::v64),
        field(attr::box_text, offsetof(F, box_text), ty::handle),
        field(attr::box_style, offsetof(F, box_style), ty::v64),
        field(attr::style, offsetof(F, table_style), ty::v64),
        field(attr::kept_object, offsetof(F, element), ty::v64),
        field(attr::item_cell_style, offsetof(F, data_style), ty::v64)})
    table.attributes.push_back(a);
  add_test_class(table);
  TestClass templ = test_classes()["test.rpttemplate"];
  templ.package = "TBIT";
  templ.name = "TEMPLATE";
  templ.instance_size = static_cast<int32_t>(sizeof(BitableTemplateFields));
  // The export method is replaced in place rather than added, so the selector has a single entry,
  // the one that also answers the entry units and the data style.
  for (TestMethod& m : templ.methods)
    if (m.selector == sel::export_interface) m.fn = bitable_template_export;
  templ.methods.push_back({sel::make_style, bitable_template_style, 1});
  add_test_class(templ);
  // Adds no fields to the real view, only the recording pre_table. A test picks it by passing
  // "tbit" as the package to bitable().
  add_test_class({"TBIT", "BITABLE_VIEW", "GENDOC.BITABLE_VIEW", static_cast<int32_t>(sizeof(BitableViewData)),
                  {{sel::pre_table, bitable_recording_pre_table}}, {}});
  add_test_class({"TBIT", "DIM", "BASE.OBJECT", static_cast<int32_t>(sizeof(DimensionFields)),
                  {{sel::cross_positions, crossing_positions, 1}, {sel::dimension_crossings, bitable_dimension_crossings, 1}},
                  {{attr::position_count, 0, attraccess::read_write, ty::i32}}});
  // Keeps its name, unlike the copies above, so code that makes test.rptinfo gets the class with
  // the level-text method added.
  TestClass info = test_classes()["test.rptinfo"];
  info.methods.push_back({sel::output_class_level, bitable_level_text, 1});
  add_test_class(info);
  std::vector<TestMethod> doc;
  // The selectors the document double answers, all by the same recorder; the trace thus holds
  // table events in the order the view sends them.
  for (int32_t s : {sel::table_start, sel::table_end, sel::head_start, sel::head_end, sel::body_start, sel::body_end,
                    sel::row_start, sel::row_end, sel::cell_start, sel::cell_end, sel::format_caption})
    doc.push_back({s, bitable_doc_event});
  add_test_class({"TBIT", "DOC", "BASE.OBJECT", 0, doc, {}});
  add_test_class({"TBIT", "ODA", "BASE.OBJECT", static_cast<int32_t>(sizeof(BitableOdaFields)),
                  {{sel::gix_subelementlist, bitable_oda_event}},
                  {{attr::document_object, static_cast<int32_t>(offsetof(BitableOdaFields, document)),
                    attraccess::read_write, ty::object, 0, 0, 0},
                   {attr::ts, static_cast<int32_t>(offsetof(BitableOdaFields, setting)), attraccess::read_write,
                    ty::i32, 0, 0, 0}}});
}

// The record starts zeroed and the name is stored with its length. The name has to fit the
// record's name field, as the copy goes by the length of the text.
inline StyleRecord bitable_style(const char* name) {
  StyleRecord s{};
  s.name_length = static_cast<int16_t>(std::strlen(name));
  std::memcpy(s.name, name, static_cast<size_t>(s.name_length));
  return s;
}

// A crossing of one term.
struct OneTerm {
  CrossingTerm lead{}, term{};
  // Points at this object's own members, and crossing points at this array. A copied or moved
  // OneTerm would still refer to the terms of the old one, so objects have to stay where they were
  // built.
  const CrossingTerm* elements[2] = {&lead, &term};
  Crossing crossing{1, {}, elements};
};

class BitableTest : public CellViewTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because it provides the session, pool and strings used below.
    CellViewTest::SetUp();
    host_register_module("quvmrk", quvmrk);
    add_bitable_classes();
    bitable_events().clear();
    bitable_model() = &model_;
    block_ = yolggcb(session_->context);
    ASSERT_NE(block_, nullptr);
    const AttributeItem placement = item_ptr(attr::pool, pool_);
    AttributeItem extra[] = {item_ptr(attr::proxy_table, const_cast<void**>(model_.table())),
                             item_obj(attr::string_manager, strings_)};
    ASSERT_EQ(host_new_inst("BI", "GIXClient", &client_, &placement, 2, extra), 0);
    obj_ref_link(&block_->report_client, client_);
    table_element_ = model_.node("table");
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when an ASSERT in SetUp has failed, hence the tests for null.
    // The link is dropped before the client is deleted, and the base class, which owns the session
    // and pool, is torn down last.
    if (block_ && block_->report_client.object) obj_ref_unlink(&block_->report_client);
    if (client_) host_delete(client_);
    bitable_model() = nullptr;
    CellViewTest::TearDown();
  }

  // A text note placed at `position`, with elements inside it when given.
  ModelNode* note(const std::string& label, const std::string& position, std::vector<ModelNode*> inside = {}) {
    ModelNode* n = model_.node(label);
    n->set(117, 3, int32_t{1}).set(117, 4, position);
    if (!inside.empty()) n->set(118, 2, std::move(inside));
    notes_.push_back(n);
    // The whole list is set again on each call, so the notes reach the view in the order the test
    // made them. Call this before the rows are drawn.
    table_element_->set(117, 2, notes_);
    return n;
  }

  // Column crossings of one statistic term each, labelled as given; the
  // table with `rows` data rows' worth of crossings (no class levels).
  void columns_only(std::vector<std::string> labels) {
    statistic_columns(labels);
    // One default crossing per label and no class variable, so row_dim_ stays null and the table
    // gets no row dimension.
    build(std::vector<CrossingSpec>(labels.size()), size32(labels.size()), 0);
    finish_columns();
  }

  // Sex (a class variable with levels) in the rows; statistic columns.
  void sex_by(std::vector<std::string> labels) {
    // The row term is filled in before build and before the row dimension is made; its label,
    // variable and styles are what the view reads for the Sex headings.
    row_term_.lead.level_count = 1;
    row_term_.term.element_kind = crossing_element::term;
    row_term_.term.type = term_type::class_variable;
    row_term_.term.label = reinterpret_cast<int64_t>(text("Sex"));
    row_term_.term.variable = &sex_;
    row_term_.term.label_style = &header_;
    row_term_.term.value_style = &row_header_;
    statistic_columns(labels);
    const int32_t columns = size32(labels.size());
    build(std::vector<CrossingSpec>(labels.size(), CrossingSpec{{1}}), columns, 1, true);
    // The class value places the row, the crossing's turn the column.
    world().place = [this, columns](int32_t, const int64_t* indexes, int32_t* out) {
      out[0] = static_cast<int32_t>(indexes[0]) + 1;
      out[1] = placed_++ % columns + 1;
    };
    row_crossings_ = {&row_term_.crossing};
    // The list keeps the address of the vector's storage, so row_crossings_ must not grow after
    // this.
    row_list_ = {row_crossings_.data(), 1, 0};
    row_dim_ = make("tbit", "dim");
    *data_of<DimensionFields>(row_dim_, row_dim_->cls) = {1, 0, &row_list_};
    finish_columns();
  }

  // One column crossing of one statistic term per label.
  void statistic_columns(const std::vector<std::string>& labels) {
    // Sized once from empty before any address is taken, so the self-pointing OneTerm objects are
    // built in place and never moved.
    column_terms_.resize(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
      OneTerm& t = column_terms_[i];
      t.lead.level_count = 1;
      t.term.element_kind = crossing_element::term;
      t.term.type = term_type::statistic;
      t.term.label = reinterpret_cast<int64_t>(text(labels[i]));
      t.term.label_style = &header_;
    }
  }

  void finish_columns() {
    // Runs after statistic_columns has settled the terms and after build has made the records. It
    // appends, so a test calls it once, through columns_only or sex_by.
    for (OneTerm& t : column_terms_) column_crossings_.push_back(&t.crossing);
    column_list_ = {column_crossings_.data(), size32(column_crossings_.size()), 0};
    column_dim_ = make("tbit", "dim");
    *data_of<DimensionFields>(column_dim_, column_dim_->cls) = {size32(column_crossings_.size()), 0,
                                                                 &column_list_};
    // Width 6 with one decimal applies to all records, so the number text expected in a trace is
    // the same in each column.
    for (CrossingCell& c : records_) {
      c.format.width = 6;
      c.format.decimals = 1;
      c.style = data_style_;
    }
  }

  // The view, its document and adapter; the data's scalars.
  Object* bitable(const char* package = "gendoc", int32_t adapter_setting = 7) {
    // Options such as row_layout_, entry_units_ and continuation_ are copied into the objects
    // here, so a test has to set them, and lay out its crossings, before this call; later changes
    // to the members have no effect.
    doc_ = make("tbit", "doc");
    oda_ = make("tbit", "oda");
    *data_of<BitableOdaFields>(oda_, oda_->cls) = {doc_, adapter_setting};
    bit_table_ = make("tbit", "table");
    auto* f = data_of<BitableTableFields>(bit_table_, bit_table_->cls);
    // The table that build made is copied whole first, and its template and crossings are replaced
    // further down. In the other order the copy would overwrite them.
    f->table = *data_of<TableFields>(table_, table_->cls);
    template_ = make("tbit", "template");
    auto* t = data_of<BitableTemplateFields>(template_, template_->cls);
    t->base = *data_of<TemplateFields>(templ_, templ_->cls);
    t->entry_units = entry_units_;
    // The data style is given in exactly one place, the template or the table, so a test can tell
    // whether the view falls back to the table's own.
    t->data_style = data_style_in_table_ ? nullptr : &data_style_;
    if (data_style_in_table_) f->data_style = &data_style_;
    t->after_caption = &after_caption_;
    f->table.templ = template_;
    f->table.column_crossing = column_dim_;
    f->table.row_crossing = row_dim_;
    f->missing_style = &missing_;
    f->missing_text = text("n/a");
    f->box_text = text("Box");
    f->box_style = &box_;
    f->table_style = &table_style_;
    f->element = model_.ref(table_element_);
    f->page_break_as_body = page_break_as_body_;
    f->row_layout = row_layout_;
    f->continuation = continuation_;
    AttributeItem scalars[] = {name_item("GIXSHandle"), ref_item(const_cast<void**>(model_.table())), name_item("panel"),
                               item_i32(attr::scalar_value, 3)};
    // The scalars are set before the view gets its model, so they are already there whenever the
    // view asks for them.
    EXPECT_EQ(send(data_, sel::scalar_set, std::span<AttributeItem>(scalars)), 0);
    OutputInterface out{};
    out.output = make("base", "object");
    view_ = make(package, "bitable_view", {}, true);
    out.data = data_;
    out.templ = bit_table_;
    out.string_manager = strings_;
    // This hands the view its adapter, data and table; rows put into data_ before it would come
    // before the view had been set up.
    EXPECT_EQ(send(view_, sel::model, item_obj(attr::adapter_object, oda_), item_ptr(attr::output_interface, &out)), 0);
    return view_;
  }
  AttributeItem name_item(std::string_view name) {
    AttributeItem it = item_of(attr::scalar_name, ty::handle);
    it.v.ptr = text(name);
    return it;
  }
  static AttributeItem ref_item(void* p) {
    AttributeItem it = item_of(attr::scalar_value, ty::v64);
    it.v.ptr = p;
    return it;
  }
  void set_byte_scalar(std::string_view name, char value) {
    AttributeItem v = item_of(attr::scalar_value, ty::byte);
    v.v.b = static_cast<int8_t>(value);
    // The assertion leaves only this function, so the test itself goes on after a failure.
    ASSERT_EQ(send(data_, sel::scalar_set, name_item(name), v), 0);
  }

  // Returns a copy, so a trace taken at one point does not change as further events arrive.
  std::vector<std::string> events() const { return bitable_events(); }

  FixtureModel model_;
  SessionControlBlock* block_ = nullptr;
  Object* client_ = nullptr;
  ModelNode* table_element_ = nullptr;
  std::vector<ModelNode*> notes_;
  CrossingVariable sex_{0, 1, {}};
  OneTerm row_term_;
  std::vector<OneTerm> column_terms_;
  std::vector<const Crossing*> row_crossings_, column_crossings_;
  CrossingList row_list_{}, column_list_{};
  Object* row_dim_ = nullptr;
  Object* column_dim_ = nullptr;
  Object* doc_ = nullptr;
  Object* oda_ = nullptr;
  Object* bit_table_ = nullptr;
  // Counts placements across all rows; sex_by turns it into the column by remainder.
  int32_t placed_ = 0;
  int32_t page_break_as_body_ = 0;
  int32_t row_layout_ = 0;
  int32_t entry_units_ = 0;
  bool data_style_in_table_ = false;  // the template's interface leaves the data style out
  int32_t continuation_ = 0;
  Object* template_ = nullptr;
  StyleRecord data_style_ = bitable_style("Data"), missing_ = bitable_style("Missing"), header_ = bitable_style("Header"),
              row_header_ = bitable_style("RowHeader"), box_ = bitable_style("Box"),
              table_style_ = bitable_style("Table"), after_caption_ = bitable_style("AfterCaption");
};

}  // namespace bitable_fixture
}  // namespace testing_support
