// The host's report classes: what a report template and a crossing expression
// keep of what they are given, and their lives through the failure loop.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "standins/report_classes.h"
#include "standins/report_crossing_gen.h"
#include "host/services/report_records.h"
#include "host/core/tasks.h"
#include "support/failure_loop.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;

struct ReportEnv {
  ReportEnv() { session = host_session_begin("T"); }
  ~ReportEnv() {
    host_session_end(session);
    host_classes_reset();
  }
  Session* session = nullptr;
};

AttributeItem out_ref() { return item_of(attr::positional, ty::v64); }

// Two variables, a format, a style, and a lookup of each variable.
Status template_main(Object* t) {
  AttributeItem a = out_ref(), s = out_ref(), f = out_ref(), found = out_ref();
  Status st = send(t, sel::define_variable, item_text(0, "Region"), a, item_i32(attr::value_type, 2));
  if (!failed(st)) st = send(t, sel::define_variable, item_text(0, "s"), s);
  if (!failed(st)) {
    AttributeItem d = item_of(0, ty::i16), w = item_of(0, ty::i16);
    d.v.i16 = 2;
    w.v.i16 = 10;
    st = send(t, sel::make_format, d, w, item_text(0, "COMMA"), f);
  }
  if (!failed(st)) {
    Object* style = nullptr;
    st = host_new_inst("base", "object", &style, nullptr);
    AttributeItem made = out_ref();
    if (!failed(st)) st = send(t, sel::make_style, made, item_obj(attr::override_style, style));
    if (failed(st) && style) host_delete(style);  // the template keeps only what it took
  }
  if (!failed(st)) st = send(t, sel::find_variable, item_text(0, "Region"), found);
  if (!failed(st) && found.v.ptr != a.v.ptr) return st::bad_item;
  const auto* format = static_cast<const TemplateFormat*>(f.v.ptr);
  if (!failed(st) && (std::string(format->name) != "COMMA" || format->width != 10 || format->decimals != 2))
    return st::bad_item;
  return st;
}

// Header, nesting, two column terms with their attachments.
Status crossing_main(Object* x) {
  int v[3];
  Status s = send(x, sel::add_term, item_ptr(0, &v[0]), item_i32(attr::term_kind, 1));
  if (!failed(s)) s = send(x, sel::open_nesting, item_i32(0, 1));
  if (!failed(s)) s = send(x, sel::add_term, item_ptr(0, &v[1]), item_i32(attr::term_kind, 4), item_flag(attr::term_flag, 1));
  if (!failed(s)) s = send(x, sel::attach_label, item_text(0, " "));
  if (!failed(s)) s = send(x, sel::attach_style, item_ptr(0, &v[2]), item_i32(0, 5));
  if (!failed(s)) s = send(x, sel::add_term, item_ptr(0, &v[2]), item_i32(attr::term_kind, 4));
  if (!failed(s)) s = send(x, sel::close_nesting);
  return s;
}

// A table of two row positions and three column positions (the second with a
// format, the others in the default numeric form), under a header term on each axis.
Status table_main(Object* table) {
  Object* columns = nullptr;
  Object* rows = nullptr;
  Status s = host_new_inst("report", "crossingexpr", &columns, nullptr);
  if (!failed(s)) s = host_new_inst("report", "crossingexpr", &rows, nullptr);
  static TemplateVariable names[3] = {};
  static TemplateFormat format = {"COMMA", 10, 2};
  for (Object* x : {columns, rows})
    if (x && !failed(s)) s = send(x, sel::add_term, item_ptr(0, &names[0]), item_i32(attr::term_kind, 1));
  for (int i = 0; i < 3 && !failed(s); ++i) {
    names[i].name_handle = &names[i];
    s = send(columns, sel::add_term, item_ptr(0, &names[i]), item_i32(attr::term_kind, 4));
    if (!failed(s) && i == 1) s = send(columns, sel::attach_format, item_ptr(0, &format));
  }
  for (int i = 0; i < 2 && !failed(s); ++i) s = send(rows, sel::add_term, item_ptr(0, &names[i]), item_i32(attr::term_kind, 4));
  if (!failed(s)) s = send(table, sel::set_attrs, item_obj(attr::column_crossing, columns), item_obj(attr::row_crossing, rows));
  AttributeItem records = item_of(attr::crossing_records, ty::v64), count = item_of(attr::position_count, ty::i32);
  if (!failed(s)) s = send(table, sel::get_attrs, records, count);
  if (!failed(s)) {
    const auto* cells = static_cast<const CrossingCell*>(records.v.ptr);
    if (item_int(count) != 6 || !cells) s = st::bad_item;
    for (int i = 0; i < 6 && !failed(s); ++i) {
      const int c = i % 3;
      if (!cells[i].value || cells[i].value->name != reinterpret_cast<int64_t>(&names[c]) ||
          cells[i].format.width != (c == 1 ? 10 : 12) || cells[i].format.decimals != (c == 1 ? 2 : 99))
        s = st::bad_item;
    }
  }
  if (columns) host_delete(columns);
  if (rows) host_delete(rows);
  return s;
}

// What a report view reads of an axis: two groups under headers, the first
// with a labelled and a blank position, the second a class variable with a
// position nested in it.
StyleRecord named_style(std::string_view name) {
  StyleRecord r{};
  std::memcpy(r.name, name.data(), name.size());
  r.name_length = static_cast<int16_t>(name.size());
  return r;
}

struct Axis {
  TemplateVariable header{}, a{}, b{}, region{}, d{};
  TemplateStyle label = named_style("Table.Column.Label");
  TemplateStyle value = named_style("Table.Row.Cell");
  int label_text = 0, a_name = 0, b_name = 0, region_name = 0, d_name = 0;
  Axis() {
    a.name_handle = &a_name;
    a.label = &label_text;
    b.name_handle = &b_name;
    region.name_handle = &region_name;
    region.kind = 1;
    region.number = 2;
    d.name_handle = &d_name;
  }
};

Status axis_main(Object* x, Axis& v) {
  auto term = [&](TemplateVariable& var, int kind) {
    return send(x, sel::add_term, item_ptr(0, &var), item_i32(attr::term_kind, kind));
  };
  Status s = term(v.header, 1);
  if (!failed(s)) s = send(x, sel::open_nesting, item_i32(0, 1));
  if (!failed(s)) s = term(v.a, 4);
  if (!failed(s)) s = send(x, sel::attach_style, item_ptr(0, &v.label), item_i32(0, 5));
  if (!failed(s)) s = term(v.b, 4);
  if (!failed(s)) s = send(x, sel::attach_label, item_text(0, " "));
  if (!failed(s)) s = send(x, sel::close_nesting);
  if (!failed(s)) s = term(v.header, 1);
  if (!failed(s)) s = send(x, sel::open_nesting, item_i32(0, 1));
  if (!failed(s)) s = term(v.region, 1);
  if (!failed(s)) s = send(x, sel::attach_style, item_ptr(0, &v.value), item_i32(0, 2));
  if (!failed(s)) s = send(x, sel::open_nesting, item_i32(0, 1));
  if (!failed(s)) s = term(v.d, 4);
  return s;
}

Status crossings_of(Object* x, const CrossingList** out) {
  AttributeItem list = item_of(attr::crossing, ty::v64);
  Status s = send(x, sel::dimension_crossings, item_obj(attr::string_manager, nullptr), item_i32(attr::positional, -1), list);
  *out = static_cast<const CrossingList*>(list.v.ptr);
  return s;
}

Status axis_crossings_main(Object* x) {
  Axis v;
  Status s = axis_main(x, v);
  const CrossingList* list = nullptr;
  if (!failed(s)) s = crossings_of(x, &list);
  if (!failed(s) && (!list || list->count != 3)) s = st::bad_item;
  return s;
}

const FailureCase<ReportEnv> kCases[] = {
    {"REPORT.CROSSINGEXPR crossings", [](ReportEnv&) { return object_life("report", "crossingexpr", {}, axis_crossings_main); }},
    {"TEMPLATE.REPORT", [](ReportEnv&) { return object_life("template", "report", {}, template_main); }},
    {"REPORT.CROSSINGEXPR", [](ReportEnv&) { return object_life("report", "crossingexpr", {}, crossing_main); }},
    {"REPORT.TABLE",
     [](ReportEnv&) {
       return object_life("report", "table", {item_i32(attr::separator, -1), item_text(attr::view_class, "bitable_view"),
                                              item_i32(attr::break_direction, 3)},
                          table_main);
     }},
};
YOL_FAILURE_LOOP(ReportClassLoop, ReportEnv, kCases);

class ReportClasses : public ::testing::Test {
 protected:
  ReportEnv env_;
};

TEST_F(ReportClasses, CrossingKeepsTermsDepthsAndAttachments) {
  Object* x = nullptr;
  ASSERT_EQ(host_new_inst("report", "crossingexpr", &x, nullptr), 0);
  ASSERT_EQ(crossing_main(x), 0);
  ASSERT_EQ(crossing_term_count(x), 3);
  const ExpressionTerm* header = crossing_term(x, 0);
  const ExpressionTerm* first = crossing_term(x, 1);
  const ExpressionTerm* second = crossing_term(x, 2);
  EXPECT_EQ(header->kind, 1);
  EXPECT_EQ(header->depth, 0);
  EXPECT_EQ(first->depth, 1);
  EXPECT_EQ(first->flag, 1);
  EXPECT_EQ(first->blank_label, 1);
  EXPECT_NE(first->styles[5], nullptr);
  EXPECT_EQ(second->blank_label, 0);
  // Positions: the terms that name a column.
  AttributeItem positions = item_of(attr::positional, ty::i32);
  ASSERT_EQ(send(x, sel::cross_positions, positions), 0);
  EXPECT_EQ(item_int(positions), 2);
  // Nothing to close, nothing to attach to in a new expression, a role out of range: refused.
  EXPECT_NE(send(x, sel::close_nesting), 0);
  EXPECT_NE(send(x, sel::attach_style, item_ptr(0, x), item_i32(0, 6)), 0);
  Object* empty = nullptr;
  ASSERT_EQ(host_new_inst("report", "crossingexpr", &empty, nullptr), 0);
  EXPECT_NE(send(empty, sel::attach_label, item_text(0, " ")), 0);
  host_delete(empty);
  host_delete(x);
}

TEST_F(ReportClasses, TemplateFindsOnlyWhatItDefined) {
  Object* t = nullptr;
  ASSERT_EQ(host_new_inst("template", "report", &t, nullptr), 0);
  ASSERT_EQ(template_main(t), 0);
  AttributeItem found = out_ref();
  ASSERT_EQ(send(t, sel::find_variable, item_text(0, "Other"), found), 0);
  EXPECT_EQ(found.v.ptr, nullptr);
  AttributeItem header = item_of(attr::header_reference, ty::v64);
  ASSERT_EQ(send(t, sel::get_attrs, header), 0);
  EXPECT_NE(header.v.ptr, nullptr);
  host_delete(t);
}

// The crossings a view draws an axis with: one per position, each the
// header and class terms the position is nested in, then its own term.
TEST_F(ReportClasses, CrossingHandsEachPositionItsChainOfTerms) {
  Object* x = nullptr;
  ASSERT_EQ(host_new_inst("report", "crossingexpr", &x, nullptr), 0);
  Axis v;
  ASSERT_EQ(axis_main(x, v), 0);
  const CrossingList* list = nullptr;
  ASSERT_EQ(crossings_of(x, &list), 0);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 3);
  struct Want {
    std::vector<int16_t> types;
    int64_t last_label;
    int16_t levels;  // the last term's heading levels
  };
  const Want want[] = {
      {{term_type::other, term_type::analysis_variable}, reinterpret_cast<int64_t>(&v.label_text), 1},
      {{term_type::other, term_type::analysis_variable}, 0, 0},  // a blank label is none
      {{term_type::other, term_type::class_variable, term_type::analysis_variable},
       reinterpret_cast<int64_t>(&v.d_name), 1},  // without a label, the name
  };
  for (int i = 0; i < 3; ++i) {
    const Crossing& c = *list->crossings[i];
    ASSERT_EQ(c.term_count, static_cast<int16_t>(want[i].types.size())) << i;
    for (int k = 0; k < c.term_count; ++k) {
      EXPECT_EQ(c.elements[k + 1]->element_kind, crossing_element::term);
      EXPECT_EQ(c.elements[k + 1]->type, want[i].types[static_cast<size_t>(k)]) << i << "/" << k;
    }
    const CrossingTerm& last = *c.elements[c.term_count];
    EXPECT_EQ(last.label, want[i].last_label) << i;
    EXPECT_EQ(last.level_count, want[i].levels) << i;
  }
  const CrossingTerm& labelled = *list->crossings[0]->elements[2];
  ASSERT_NE(labelled.label_style, nullptr);
  EXPECT_EQ(std::string(labelled.label_style->name, static_cast<size_t>(labelled.label_style->name_length)),
            "Table.Column.Label");
  // The class variable: its level from its number, its values' style, no label row.
  const CrossingTerm& region = *list->crossings[2]->elements[2];
  ASSERT_NE(region.variable, nullptr);
  EXPECT_EQ(region.variable->level_index, 2);
  EXPECT_EQ(region.variable->name, reinterpret_cast<int64_t>(&v.region_name));
  EXPECT_EQ(region.label, 0);
  ASSERT_NE(region.value_style, nullptr);
  EXPECT_EQ(region.value_style->name_length, 14);
  // A term added later is in the next answer.
  ASSERT_EQ(send(x, sel::add_term, item_ptr(0, &v.a), item_i32(attr::term_kind, 4)), 0);
  ASSERT_EQ(crossings_of(x, &list), 0);
  EXPECT_EQ(list->count, 4);
  host_delete(x);
}

// An axis of header terms only is one crossing of them; an empty axis one
// crossing of no term: a view always has a position to draw.
TEST_F(ReportClasses, AxisWithoutPositionsIsOneCrossing) {
  for (int headers : {0, 1}) {
    Object* x = nullptr;
    ASSERT_EQ(host_new_inst("report", "crossingexpr", &x, nullptr), 0);
    TemplateVariable header{};
    if (headers) {
      ASSERT_EQ(send(x, sel::add_term, item_ptr(0, &header), item_i32(attr::term_kind, 1)), 0);
    }
    const CrossingList* list = nullptr;
    ASSERT_EQ(crossings_of(x, &list), 0);
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->crossings[0]->term_count, headers);
    AttributeItem positions = item_of(attr::position_count, ty::i32);
    ASSERT_EQ(send(x, sel::get_attrs, positions), 0);
    EXPECT_EQ(item_int(positions), list->count) << "as many crossings as the views count positions";
    host_delete(x);
  }
}

// The template hands itself to the table it takes (the views find it there);
// its variables carry no value dictionary of their own.
TEST_F(ReportClasses, TableAnswersItsTemplate) {
  Object* t = nullptr;
  Object* table = nullptr;
  ASSERT_EQ(host_new_inst("template", "report", &t, nullptr), 0);
  ASSERT_EQ(host_new_inst("report", "table", &table, nullptr, 1, std::array{item_i32(attr::separator, -1)}.data()), 0);
  ASSERT_EQ(send(t, sel::attach_report_table, item_obj(0, table)), 0);
  AttributeItem templ = item_obj_out(attr::template_name);
  ASSERT_EQ(send(table, sel::get_attrs, templ), 0);
  EXPECT_EQ(templ.v.obj, t);
  AttributeItem made = out_ref(), found = out_ref();
  ASSERT_EQ(send(t, sel::define_variable, item_text(0, "Region"), made), 0);
  ASSERT_EQ(send(t, sel::find_variable, item_text(0, "Region"), found), 0);
  ASSERT_NE(found.v.ptr, nullptr);
  EXPECT_EQ(static_cast<const TemplateVariable*>(found.v.ptr)->dictionary, nullptr);
  // The data cells' style record, as the template's export hands it to a view.
  TemplateStyle data_style = named_style("Data");
  ASSERT_EQ(send(t, sel::set_attrs, item_ptr(attr::item_cell_style, &data_style)), 0);
  AttributeItem exported = item_of(attr::item_cell_style, ty::v64);
  ASSERT_EQ(send(t, sel::export_interface, exported), 0);
  EXPECT_EQ(exported.v.ptr, &data_style);
  host_delete(table);
  host_delete(t);
}

}  // namespace
