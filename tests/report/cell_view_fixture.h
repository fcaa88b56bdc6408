// A report table for BI.CELL_VIEW: a BI.DATA with a class-level column, a
// value column and its text companion; fixture classes for the report table,
// its template, its crossings, the class information delegate and a value
// dictionary; the report service; and a view class derived from BI.CELL_VIEW
// whose output_page walks the cells and records where each one lands.
#pragma once
#include <functional>
#include <map>

#include "host/core/narrowing.h"
#include "host/services/report_expression.h"
#include "host/services/report_service.h"
#include "report/include/cell_view.h"
#include "host/services/report_records.h"
#include "report_fixture.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"

namespace testing_support {
// The test classes' methods are plain functions with no captured state, so they meet the test body
// in world(). A test calls build, may then adjust the table, and calls view, put for each row and
// end. While the data ends, the view under test calls back into these methods, which take their
// answers from world() and leave what they saw in world().page for the expectations.
inline namespace cell_view_fixture {

// A cell as output_page found it.
struct Landed {
  int32_t row;     // index in the row map
  int32_t column;  // index in the column map
  int32_t index;   // current cell index
  double value;
  std::string text;
  bool operator==(const Landed&) const = default;
};
// GoogleTest finds this by argument-dependent lookup when a comparison fails. The cell {0, 1, 1,
// 1, "x"} prints as [0,1 #1]=1/x.
inline void PrintTo(const Landed& l, std::ostream* os) {
  *os << "[" << l.row << "," << l.column << " #" << l.index << "]=" << l.value << "/" << l.text;
}

// Maps, positions and headings are replaced by each output_page call, while calls and cells add up
// over calls until world() is reset.
struct Page {
  int calls = 0;
  std::vector<Landed> cells;
  std::vector<int32_t> row_map, column_map, row_positions, column_positions;
  int32_t row_headings = 0, column_headings = 0, stack_depth = 0;
  // Stays -1 as long as output_page has not run, which no real cell index can be confused with.
  int32_t index_after_end = -1;
  bool null_after_end = false;
  Status answer = 0;  // what output_page answers after walking the cells (a destination's failure)
};

struct World {
  Page page;
  // Makes page_level ask for room after each cell, so that the data cells spill even for a small
  // table.
  bool roll_out_every_cell = false;
  int process_levels = 0;
  // Class-level answers of the delegate.
  std::string level_name = "cls";
  int32_t level_width = 4;
  int64_t level_values = 3;
  std::vector<std::string> level_bytes;  // what 1216 read at the value's address
  std::map<std::string, int32_t> dictionary;  // used when non-empty
  TemplateVariable variable{};                // what the template answers: it refers to the dictionary
  // Plays the report service's placing: it gets the entry count and the level indexes and writes
  // one number per entry to out. Tests with a row axis see e = 2, those without see e = 1.
  std::function<void(int32_t e, const int64_t* indexes, int32_t* out)> place;
  // info_level makes its strings here, so a test that resets world() itself must set this again
  // before building.
  Object* strings = nullptr;
};
inline World& world() {
  static World w;
  return w;
}

// Instance data of TEST.RPTTABLE. add_report_classes publishes each field by its offset, and build
// fills the struct with a braced list in declaration order, so a reordering here has to be
// repeated there.
struct TableFields {
  Object* templ;
  Object* row_crossing;
  void* row_headers;
  Object* column_crossing;
  void* column_headers;
  int32_t record_count;
  void* records;
  int32_t levels_across_first;
  int32_t levels_across_second;
};
// The attribute position_count is registered at offset 0, so this field has to stay first.
struct CrossingFields {
  int32_t positions;
};
// No attribute is registered for these fields; tests write them through data_of, and the two
// template methods below read them.
struct TemplateFields {
  Object* class_info;
  int32_t option;
  Object* dictionary;
};

inline Status page_output(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  auto* d = data_of<CellViewData>(self, context);
  Page& p = world().page;
  ++p.calls;
  // Copies, because the arrays belong to the view and the tests compare them after output_page has
  // returned.
  p.row_map.assign(d->row_map, d->row_map + d->rows_mapped);
  p.column_map.assign(d->column_map, d->column_map + d->columns_mapped);
  p.row_positions.assign(d->row_positions, d->row_positions + d->rows_mapped);
  p.column_positions.assign(d->column_positions, d->column_positions + d->columns_mapped);
  p.row_headings = d->row_headings;
  p.column_headings = d->column_headings;
  p.stack_depth = d->stack_depth;
  Status s = 0;
  // next_cell changes the same CellViewData that d points to, so current is read afresh on each
  // pass. A table without cells starts with a null current and records nothing.
  while (d->current && !failed(s)) {
    Status t = 0;
    std::string text = d->current->text ? yolgstr_copy(d->base.view.interface_copy.string_manager, d->current->text, &t)
                                        : std::string();
    p.cells.push_back({d->current_row, d->current_column, d->current_index, d->current->value.v.d, text});
    // TEST.CELL_VIEW has no next_cell of its own, so this runs the one inherited from
    // BI.CELL_VIEW.
    s = send(self, sel::next_cell);
  }
  p.index_after_end = d->current_index;
  p.null_after_end = d->current == nullptr;
  // A failure of the walk itself wins over the answer the test asked for.
  return failed(s) ? s : p.answer;
}

// Takes the place of the inherited process_level and counts the cells filed: two rows with three
// crossings each give 6.
inline Status page_level(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ++world().process_levels;
  return world().roll_out_every_cell ? send(self, sel::make_room) : 0;
}

inline Status info_level(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  World& w = world();
  // Items are matched by id, so their order does not matter, and an item with another id is left
  // as it came.
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::name) {
      it.type = ty::handle;
      it.v.ptr = yolstxt(w.strings, w.level_name.data(), size32(w.level_name.size()));
    } else if (it.id == attr::max_length) {
      it = item_i32(it.id, w.level_width);
    } else if (it.id == attr::scalar_value) {
      it = item_i64(it.id, w.level_values);
    }
  }
  return 0;
}

// 1216: the value's number is its first byte less 'a', plus 1.
inline Status info_level_value(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Item 2 carries the value's address and item 1 takes the number.
  if (count < 3) return st::bad_item;
  const char* at = static_cast<const char*>(items[2].v.ptr);
  // Reads exactly level_width bytes with no stop at a zero, so the recorded string shows the
  // padding too: "b" at width 8 arrives as b and seven blanks.
  world().level_bytes.emplace_back(at, static_cast<size_t>(world().level_width));
  // Numbers start at 1: 'a' gives 1 and 'b' gives 2. The index passed on to place is one lower.
  items[1] = item_i64(items[1].id, at[0] - 'a' + 1);
  return 0;
}

// Item 0 is the key and item 1 takes the number, counted from 1. For an unknown key the answer is
// assoc_absent, and the view then files no cell for that row.
inline Status dictionary_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return st::bad_item;
  auto it = world().dictionary.find(std::string(items[0].text_view()));
  if (it == world().dictionary.end()) return st::assoc_absent;
  items[1] = item_i32(items[1].id, it->second);
  return 0;
}

// Registered for both reading and setting element_count, so the selector tells the two apart and
// setting is refused.
inline Status dictionary_size(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0] = item_i32(items[0].id, size32(world().dictionary.size()));
  return 0;
}

// The class information object's level count.
inline Status info_levels(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0] = item_i32(items[0].id, 1);
  return 0;
}

// Answers in items 2 and 3. The class information is null when build was called with no class
// levels.
inline Status template_export(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                              Callable*) {
  auto* f = data_of<TemplateFields>(self, context);
  if (count < 4) return st::bad_item;
  items[2] = item_obj(items[2].id, f->class_info);
  items[3] = item_i32(items[3].id, f->option);
  return 0;
}

// Hands out the address of world().variable, which is static and so outlives the call. Without a
// dictionary it answers assoc_absent, and the data object numbers the level values instead.
inline Status template_variable(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                                Callable*) {
  auto* f = data_of<TemplateFields>(self, context);
  if (count < 2 || !f->dictionary) return st::assoc_absent;
  world().variable.dictionary = f->dictionary;
  items[1].v.ptr = &world().variable;
  return 0;
}

// The answer in item 4 is fixed and does not follow the positions field.
inline Status crossing_positions(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 5) return st::bad_item;
  items[4] = item_i32(items[4].id, 9);
  return 0;
}

// The service hook is a bare function pointer and cannot hold a capturing lambda, so this forwards
// to the std::function in world(). With no place set it answers no_method, so a test whose
// crossings have class levels must set one.
inline Status fixture_rptxyz(Object* const*, int32_t count, int32_t, const int64_t* indexes, const int64_t*,
                             int32_t* out) {
  if (!world().place) return st::no_method;
  world().place(count, indexes, out);
  return 0;
}

// Has to run before build or view, since make looks these classes up by name.
inline void add_report_classes() {
  using F = TableFields;
  add_test_class({"TEST", "RPTTABLE", "BASE.OBJECT", static_cast<int32_t>(sizeof(TableFields)), {},
                  {{attr::template_name, static_cast<int32_t>(offsetof(F, templ)), attraccess::read_write, ty::object},
                   {attr::row_crossing, static_cast<int32_t>(offsetof(F, row_crossing)), attraccess::read_write, ty::object},
                   {attr::row_headers, static_cast<int32_t>(offsetof(F, row_headers)), attraccess::read_write, ty::v64},
                   {attr::column_crossing, static_cast<int32_t>(offsetof(F, column_crossing)), attraccess::read_write, ty::object},
                   {attr::column_headers, static_cast<int32_t>(offsetof(F, column_headers)), attraccess::read_write, ty::v64},
                   {attr::position_count, static_cast<int32_t>(offsetof(F, record_count)), attraccess::read_write, ty::i32},
                   {attr::crossing_records, static_cast<int32_t>(offsetof(F, records)), attraccess::read_write, ty::v64},
                   {attr::levels_across_first, static_cast<int32_t>(offsetof(F, levels_across_first)), attraccess::read_write, ty::i32},
                   {attr::levels_across_second, static_cast<int32_t>(offsetof(F, levels_across_second)), attraccess::read_write, ty::i32}}});
  add_test_class({"TEST", "CROSSING", "BASE.OBJECT", static_cast<int32_t>(sizeof(CrossingFields)),
                  {{sel::cross_positions, crossing_positions, 1}},
                  {{attr::position_count, 0, attraccess::read_write, ty::i32}}});
  add_test_class({"TEST", "RPTTEMPLATE", "BASE.OBJECT", static_cast<int32_t>(sizeof(TemplateFields)),
                  {{sel::export_interface, template_export, 1}, {sel::find_variable, template_variable, 1}}, {}});
  // element_count has no field behind it; the method registered under the same id supplies the
  // value.
  add_test_class({"TEST", "RPTINFO", "BASE.OBJECT", 16,
                  {{sel::class_level, info_level, 1}, {sel::class_level_value, info_level_value, 1},
                   {attr::element_count, info_levels, 3}},
                  {{attr::element_count, -1, attraccess::read_only, ty::i32}}});
  add_test_class({"TEST", "RPTDICT", "BASE.OBJECT", 16,
                  {{sel::get, dictionary_get, 1}, {attr::element_count, dictionary_size, 3}},
                  {{attr::element_count, -1, attraccess::read_only, ty::i32}}});
  // Adds no data of its own, so data_of gives the plain CellViewData. Only the two methods named
  // here are replaced; the rest is the code under test.
  add_test_class({"TEST", "CELL_VIEW", "BI.CELL_VIEW", static_cast<int32_t>(sizeof(CellViewData)),
                  {{sel::output_page, page_output, 1}, {sel::process_level, page_level, 1}}, {}});
  host_set_rptxyz(fixture_rptxyz);
}

// One crossing: its class levels and whether it has a value.
struct CrossingSpec {
  // An empty list means the crossing has no class level; {1} names class level 1.
  std::vector<int16_t> levels;
  // A flagged crossing files no cell. If all are flagged, the page is still made, with one row
  // heading and no cells.
  bool no_value = false;
};

// One row of the table's data.
struct Row {
  std::string cls;
  double value;
  std::string text;
};

class CellViewTest : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // Clears what an earlier test left. The string manager is set afterwards because the reset
    // nulls it.
    world() = World{};
    world().strings = strings_;
    add_report_classes();
  }
  void TearDown() override {
    // The hook is global to the process and would otherwise stay set for later tests.
    host_set_rptxyz(nullptr);
    ReportTest::TearDown();
  }

  // Builds the table: `columns` column positions, crossings in record order,
  // class levels (0 or 1), and the report objects.
  void build(std::vector<CrossingSpec> crossings, int32_t columns, int32_t class_levels, bool row_axis = false,
             int32_t levels_across_first = 0, int32_t levels_across_second = 0) {
    // Kept in a member because the values point into the level lists, and the records point to the
    // values. None of these vectors may be resized once the pointers are taken.
    specs_ = std::move(crossings);
    const int64_t name = reinterpret_cast<int64_t>(text("v"));
    records_.assign(specs_.size(), CrossingCell{});
    values_.assign(specs_.size(), CrossingValue{});
    for (size_t i = 0; i < specs_.size(); ++i) {
      values_[i].name = name;
      values_[i].no_value = specs_[i].no_value ? 1 : 0;
      values_[i].level_columns = specs_[i].levels.data();
      values_[i].level_column_count = size32(specs_[i].levels.size());
      records_[i].value = &values_[i];
    }
    // Crossings run row by row, so two crossings in two columns make one row position. The column
    // count must not be zero and should divide the number of crossings.
    const int32_t row_positions = size32(specs_.size()) / columns;
    headers_.assign(specs_.size(), nullptr);
    data_ = make("bi", "data");
    info_ = make("test", "rptinfo");
    templ_ = make("test", "rpttemplate");
    table_ = make("test", "rpttable");
    column_crossing_ = make("test", "crossing");
    data_of<CrossingFields>(column_crossing_, column_crossing_->cls)->positions = columns;
    // Without a row axis row_crossing_ stays null, and the view then reports zero row positions.
    if (row_axis) {
      row_crossing_ = make("test", "crossing");
      data_of<CrossingFields>(row_crossing_, row_crossing_->cls)->positions = row_positions;
    }
    auto* t = data_of<TemplateFields>(templ_, templ_->cls);
    t->class_info = class_levels ? info_ : nullptr;
    auto* f = data_of<TableFields>(table_, table_->cls);
    *f = {templ_, row_crossing_, headers_.data(), column_crossing_, headers_.data(),
          size32(records_.size()), records_.data(), levels_across_first, levels_across_second};
    // Covers all records. A test may narrow or shift the range before view; first 1 with count 2
    // in a table of two runs past the end, and end answers bad_item.
    ASSERT_EQ(send(data_, sel::set_attrs, item_obj(attr::delegate, info_), item_i32(attr::first_crossing, 0),
                   item_i32(attr::crossing_count, size32(records_.size()))),
              0);
    // The class-level column "cls" (text, 2 wide: its level is 4 wide), right before the value column.
    add_column("cls", {item_i32(attr::value_type, coltype::zero_text), item_i32(attr::length, 2),
                       item_ptr(attr::source, cls_)});
    // The value column is a double unless a test asks for another type.
    void* source = value_type_ == coltype::i32 ? static_cast<void*>(&whole_)
                   : value_type_ == coltype::byte ? static_cast<void*>(&letter_)
                                                  : static_cast<void*>(&number_);
    // The source is the address of a member that put fills, so value_type_ has to be chosen before
    // build.
    add_column("v", {item_i32(attr::value_type, value_type_), item_ptr(attr::source, source)});
    add_column("v_style", {item_i32(attr::value_type, coltype::handle), item_ptr(attr::source, &style_)});
    // Comes after the last column has been added.
    ASSERT_EQ(send(data_, sel::dsup_init), 0);
  }
  void add_column(std::string_view name, std::vector<AttributeItem> items) {
    AttributeItem n = item_of(attr::name, ty::handle);
    n.v.ptr = text(name);
    items.insert(items.begin(), n);
    ASSERT_EQ(send(data_, sel::new_col, std::span<AttributeItem>(items)), 0) << name;
  }
  // Called between build and view, so the view finds the setting when it gets its model.
  void transpose() {
    AttributeItem name = item_of(attr::scalar_name, ty::handle);
    name.v.ptr = text("transpose");
    ASSERT_EQ(send(data_, sel::scalar_set, name, item_flag(attr::scalar_value, 1)), 0);
  }
  // The view of the table (a subclass of the cell view).
  Object* view() {
    // Lives only until this method returns; page_output later takes the string manager from the
    // view's own interface_copy.
    OutputInterface out{};
    out.output = make("base", "object");  // made first: it goes after the view
    view_ = make("test", "cell_view", {}, true);
    out.data = data_;
    out.templ = table_;
    out.string_manager = strings_;
    // The view reads the table here: a dictionary set before this call already shows in
    // level_counts right after it.
    EXPECT_EQ(send(view_, sel::model, item_ptr(attr::output_interface, &out)), 0);
    return view_;
  }
  Status put(const Row& r) {
    // Clearing first keeps bytes of a longer earlier value out of a shorter one. At most seven
    // characters are copied, so a zero always ends the text.
    std::memset(cls_, 0, sizeof cls_);
    std::memcpy(cls_, r.cls.data(), std::min(r.cls.size(), sizeof cls_ - 1));
    // All three possible sources are filled, but only the one build chose for value_type_ is the
    // column's source.
    number_ = r.value;
    whole_ = static_cast<int32_t>(r.value);
    letter_ = r.text.empty() ? ' ' : r.text[0];
    // Empty text becomes a null handle, which page_output records as an empty string.
    style_ = r.text.empty() ? nullptr : text(r.text);
    return send(data_, sel::put);
  }
  // delete_on_term 0 keeps the data object alive, so a test can put more rows afterwards. Ending a
  // group makes no page; its cells wait and appear with the page of the complete data, so one row
  // before and one after give two cells.
  Status end(bool group = false) {
    if (group) return send(data_, sel::term, item_i32(attr::group_end, 1), item_i32(attr::delete_on_term, 0));
    return send(data_, sel::term, item_i32(attr::delete_on_term, 0));
  }
  // Valid only after view() has made view_.
  CellViewData* view_data() { return data_of<CellViewData>(view_, view_->cls); }

  std::vector<CrossingSpec> specs_;
  std::vector<CrossingCell> records_;
  std::vector<Object*> headers_;
  std::vector<CrossingValue> values_;
  Object* data_ = nullptr;
  Object* info_ = nullptr;
  Object* templ_ = nullptr;
  Object* table_ = nullptr;
  Object* row_crossing_ = nullptr;
  Object* column_crossing_ = nullptr;
  Object* view_ = nullptr;
  char cls_[8] = {};
  double number_ = 0;
  int32_t value_type_ = coltype::number;  // of the value column: number, i32 or byte
  int32_t whole_ = 0;
  char letter_ = ' ';
  StringHandle style_ = nullptr;
};

}  // namespace cell_view_fixture
}  // namespace testing_support
