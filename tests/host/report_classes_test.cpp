// The host's report classes: what a report template and a crossing expression
// keep of what they are given, and their lives through the failure loop.
#include <gtest/gtest.h>

#include <string>

#include "host/classes.h"
#include "host/ids.h"
#include "host/methods.h"
#include "host/pools.h"
#include "host/report_classes.h"
#include "host/report_records.h"
#include "host/tasks.h"
#include "support/failure_loop.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;

// Keeps one session open around whatever runs inside it. The session ends before the classes are
// reset, so objects made in it have to be deleted earlier still.
struct ReportEnv {
  ReportEnv() { session = host_session_begin("T"); }
  ~ReportEnv() {
    host_session_end(session);
    host_classes_reset();
  }
  Session* session = nullptr;
};

// An empty 64-bit item for a method to write its result into; send changes the item passed, so the
// caller reads v.ptr afterwards.
AttributeItem out_ref() { return item_of(attr::positional, ty::v64); }

// Two variables, a format, a style, and a lookup of each variable.
Status template_main(Object* t) {
  // Each step runs only while the status is good, so the first failure is what the caller gets
  // back. The failure loop depends on that to see an error from any step.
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
    // Until make_style succeeds the style belongs to this function and is deleted here; afterwards
    // the template holds it, and deleting it here as well would free it twice.
    Object* style = nullptr;
    st = host_new_inst("base", "object", &style, nullptr);
    AttributeItem made = out_ref();
    if (!failed(st)) st = send(t, sel::make_style, made, item_obj(attr::override_style, style));
    if (failed(st) && style) host_delete(style);  // the template keeps only what it took
  }
  if (!failed(st)) st = send(t, sel::find_variable, item_text(0, "Region"), found);
  // Compares addresses, not contents: the lookup must return the very record that the definition
  // returned.
  if (!failed(st) && found.v.ptr != a.v.ptr) return st::bad_item;
  const auto* format = static_cast<const TemplateFormat*>(f.v.ptr);
  if (!failed(st) && (std::string(format->name) != "COMMA" || format->width != 10 || format->decimals != 2))
    return st::bad_item;
  return st;
}

// Header, nesting, two column terms with their attachments.
Status crossing_main(Object* x) {
  // Only the addresses of v are used, as distinct non-null pointers. The array is gone once this
  // returns, so a caller may test a pointer kept from here against null but must not follow it.
  int v[3];
  Status s = send(x, sel::add_term, item_ptr(0, &v[0]), item_i32(attr::term_kind, 1));
  if (!failed(s)) s = send(x, sel::open_nesting, item_i32(0, 1));
  if (!failed(s)) s = send(x, sel::add_term, item_ptr(0, &v[1]), item_i32(attr::term_kind, 4), item_flag(attr::term_flag, 1));
  // Attachments go to the term added last, so the label and the style below belong to the first
  // column term and leave the second one bare.
  if (!failed(s)) s = send(x, sel::attach_label, item_text(0, " "));
  if (!failed(s)) s = send(x, sel::attach_style, item_ptr(0, &v[2]), item_i32(0, 5));
  if (!failed(s)) s = send(x, sel::add_term, item_ptr(0, &v[2]), item_i32(attr::term_kind, 4));
  if (!failed(s)) s = send(x, sel::close_nesting);
  return s;
}

// A table of two row positions and three column positions (the second with a
// format), under a header term on each axis.
Status table_main(Object* table) {
  Object* columns = nullptr;
  Object* rows = nullptr;
  Status s = host_new_inst("report", "crossingexpr", &columns, nullptr);
  if (!failed(s)) s = host_new_inst("report", "crossingexpr", &rows, nullptr);
  // Static, so that the addresses given to the crossings stay valid after this function returns,
  // while the table is still alive.
  static TemplateVariable names[3] = {};
  static TemplateFormat format = {"COMMA", 10, 2};
  for (Object* x : {columns, rows})
    if (x && !failed(s)) s = send(x, sel::add_term, item_ptr(0, &names[0]), item_i32(attr::term_kind, 1));
  for (int i = 0; i < 3 && !failed(s); ++i) {
    // Each variable's handle is its own address, which lets the check below tell from a cell alone
    // which column it came from.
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
    // 2 row positions times 3 column positions make 6 cells; the header terms of kind 1 add none.
    if (item_int(count) != 6 || !cells) s = st::bad_item;
    for (int i = 0; i < 6 && !failed(s); ++i) {
      // Cells run row by row. Cell 4 gives 4 % 3 = 1, the second column, so it must carry width 10
      // and 2 decimals, while cell 3 in column 0 has zeros for both.
      const int c = i % 3;
      if (!cells[i].value || cells[i].value->name != reinterpret_cast<int64_t>(&names[c]) ||
          cells[i].format.width != (c == 1 ? 10 : 0) || cells[i].format.decimals != (c == 1 ? 2 : 0))
        s = st::bad_item;
    }
  }
  // The crossings remain this function's to delete after the table has used them, on the failure
  // path too; a pointer that was never filled is still null and is skipped.
  if (columns) host_delete(columns);
  if (rows) host_delete(rows);
  return s;
}

// Each entry pairs a class with the function that exercises it; the table also gets attributes at
// creation, which the other two do without.
const FailureCase<ReportEnv> kCases[] = {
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
  // As a fixture member it opens the session before the test body and closes it after, so the
  // tests delete their objects themselves before they end.
  ReportEnv env_;
};

// Reads back what crossing_main put in: the header at depth 0, then two terms added after
// open_nesting at depth 1.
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
  // Of the three terms, the two of kind 4 count as positions and the header of kind 1 does not.
  ASSERT_EQ(send(x, sel::cross_positions, positions), 0);
  EXPECT_EQ(item_int(positions), 2);
  // Nothing to close, nothing to attach to in a new expression, a role out of range: refused.
  EXPECT_NE(send(x, sel::close_nesting), 0);
  // Role 5 was accepted in crossing_main, so 6 is the first one past the end.
  EXPECT_NE(send(x, sel::attach_style, item_ptr(0, x), item_i32(0, 6)), 0);
  Object* empty = nullptr;
  ASSERT_EQ(host_new_inst("report", "crossingexpr", &empty, nullptr), 0);
  EXPECT_NE(send(empty, sel::attach_label, item_text(0, " ")), 0);
  host_delete(empty);
  host_delete(x);
}

// Looking up an unknown name is not an error: the send succeeds and leaves a null pointer, so
// callers have to test the pointer as well as the status.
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

}  // namespace
