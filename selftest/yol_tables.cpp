// The table cases: a data object of four numeric types sent through the
// task's manager (table2), a one-column table of awkward doubles (table3,
// table4), the four-column table with columns 2 and 4 masked (table5), and a
// batch listing that two factoids interrupt (table6); and the four-column
// table in each of two by-groups (by1).
#include <array>
#include <string>

#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/services/print_file.h"
#include "selftest/say.h"
#include "selftest/yol_cases.h"
#include "selftest/yol_frame.h"

namespace {
using ItemList = std::vector<AttributeItem>;

// The cells a `put` copies into a new row.
struct Cells {
  double dbl = 0;
  int16_t sht = 0;
  int32_t i32 = 0;
  int64_t lng = 0;
};

double special_value() { return host_missing_value('.'); }

Status add_column(Object* data, std::string_view name, int32_t type, void* cell, ItemList more = {}) {
  ItemList items = {text_handle(attr::name, name), text_handle(attr::label, name), item_i32(attr::value_type, type),
                    item_ptr(attr::source, cell)};
  items.insert(items.end(), more.begin(), more.end());
  return send(data, sel::new_col, std::span<AttributeItem>(items));
}

// A data object named `name` made through the manager.
Status make_data(YolFrame& f, std::string_view name, Object** data) {
  Status s = f.make(f.manager, "yol", "data", data);
  if (failed(s)) return s;
  return send(*data, sel::set_attrs, text_handle(attr::name, name));
}

// Sends the data object through the manager: `init`, `add_output`, the rows
// `fill` puts, `term`, `end_output`.
template <class Fill>
Status send_table(YolFrame& f, Object* data, std::string_view path, ItemList more, Fill fill) {
  Status s = send(data, sel::init);
  ItemList add = {item_obj_out(0), item_obj(attr::data_object, data), text_handle(attr::template_name, path)};
  add.insert(add.end(), more.begin(), more.end());
  s = step(s, [&] { return send(f.manager, sel::add_output, std::span<AttributeItem>(add)); });
  s = step(s, fill);
  s = step(s, [&] { return send(data, sel::term); });
  return step(s, [&] { return add[0].v.obj ? send(f.manager, sel::end_output, item_obj(0, add[0].v.obj)) : 0; });
}

Status four_types(YolFrame& f, std::string_view path, ItemList more) {
  Cells c;
  Object* data = nullptr;
  Status s = make_data(f, "Test1", &data);
  const AttributeItem width = item_i32(attr::col_width, 12);
  s = step(s, [&] { return add_column(data, "_DBL_", 5, &c.dbl, {width, item_i32(attr::decimals, 3)}); });
  s = step(s, [&] { return add_column(data, "_SHT_", 2, &c.sht, {width}); });
  s = step(s, [&] { return add_column(data, "_INT_", 3, &c.i32, {width}); });
  s = step(s, [&] { return add_column(data, "_LNG_", 4, &c.lng, {width}); });
  const std::array<Cells, 4> rows = {{{special_value(), 666, 1, 3},
                                      {2.0, 3, 99, 666},
                                      {3.0, 12, 6, 5},
                                      {-123456789.0, -3, 7, 6}}};
  return step(s, [&] {
    return send_table(f, data, path, more, [&] {
      Status r = 0;
      for (const Cells& row : rows) {
        c = row;
        r = step(r, [&] { return send(data, sel::put); });
      }
      return r;
    });
  });
}

Status one_double(const CaseCall&, std::string_view name, std::string_view path) {
  YolFrame f;
  Status s = f.begin(false);
  if (s >= 0) {
    double cell = 0;
    Object* data = nullptr;
    s = make_data(f, name, &data);
    s = step(s, [&] { return add_column(data, "_DBL_", 5, &cell); });
    const std::array<double, 7> rows = {1.666666, 6.666666, special_value(), 2.0, 3.0, special_value(), -123456789.0};
    s = step(s, [&] {
      return send_table(f, data, path, {}, [&] {
        Status r = 0;
        for (double v : rows) {
          cell = v;
          r = step(r, [&] { return send(data, sel::put); });
        }
        return r;
      });
    });
  }
  log_final(s);
  return s;
}

// A title line after the last one in use: the leading item is positional and
// unread. Once all ten lines are in use (a case run again and again in one
// step) the title takes the last line instead of failing the case.
Status table_title(YolFrame& f, std::string_view text) {
  constexpr int32_t kLastTitleLine = 10;
  AttributeItem in_use = item_of(attr::title_line, ty::i16);
  if (Status s = send(f.manager, sel::get_attrs, in_use); failed(s)) return s;
  if (item_int(in_use) >= kLastTitleLine)
    return send(f.manager, sel::set_title, item_i32(0, 0), item_i32(attr::title_line, kLastTitleLine),
                item_i32(attr::separator, -1), text_handle(attr::text, text));
  return send(f.manager, sel::set_title, item_i32(0, 0), item_i32(attr::separator, -1), text_handle(attr::text, text));
}

// A factoid of three facts, written at its `term` and deleted.
Status factoid(YolFrame& f, std::string_view name, std::string_view label) {
  Object* fact = nullptr;
  Status s = f.make(f.manager, "yol", "factoid", &fact,
                    {text_handle(attr::template_name, "Common.Factoid"), item_i32(attr::separator, -1),
                     text_handle(attr::name, name), text_handle(attr::header_text, label),
                     byte_of(attr::label_just, 'l'), byte_of(attr::fact_separator, ':'),
                     byte_of(attr::value_just, 'r')});
  s = step(s, [&] {
    return send(fact, sel::add, text_handle(attr::label, "This is the Label"), text_handle(attr::scalar_value, "yup"));
  });
  s = step(s, [&] { return send(fact, sel::add, text_handle(attr::label, "Another Label"), item_double(attr::scalar_value, 42.666)); });
  s = step(s, [&] { return send(fact, sel::add, text_handle(attr::label, "Label"), item_i32(attr::scalar_value, 42)); });
  s = step(s, [&] { return send(fact, sel::term); });
  if (s >= 0) f.drop(fact);
  return s;
}

void batch_lines(int32_t from, int32_t to) {
  for (int32_t n = from; n <= to; ++n) xpsout("Batch line number: %d", n);
}
}  // namespace

Status yol_table2(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(false);
  s = step(s, [&] { return four_types(f, "yol.test.table2", {}); });
  log_final(s);
  return s;
}

Status yol_table3(const CaseCall& call) { return one_double(call, "Test1", "yol.test.table3"); }
Status yol_table4(const CaseCall& call) { return one_double(call, "Test4", "yol.test.table4"); }

// Two by-groups, each of the four-column table and named by its by-line,
// then the end of the groups.
Status yol_by1(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(false);
  for (const char* byline : {"Region=North", "Region=South"}) {
    s = step(s, [&] { return send(f.manager, sel::bygroup, item_text(attr::label, byline), item_i32(0, 1)); });
    s = step(s, [&] { return four_types(f, "yol.test.table2", {}); });
  }
  s = step(s, [&] { return send(f.manager, sel::bygroup, item_text(attr::label, ""), item_i32(0, 0)); });
  log_final(s);
  return s;
}

Status yol_table5(const CaseCall&) {
  static constexpr char kMask[] = {1, 0, 1, 0};
  YolFrame f;
  Status s = f.begin(false);
  s = step(s, [&] { return table_title(f, "Test of data mask. Same table as above. Columns 2 & 4 are masked."); });
  s = step(s, [&] {
    return four_types(f, "yol.test.table2", {item_text(attr::column_mask, std::string_view(kMask, sizeof kMask))});
  });
  log_final(s);
  return s;
}

Status yol_table6(const CaseCall&) {
  YolFrame f;
  Status s = f.begin(false);
  s = step(s, [&] { return table_title(f, "Test of Batch suspend."); });
  s = step(s, [&] { return send(f.manager, sel::batch_start, item_i32(attr::keep_open, 1)); });
  if (s >= 0) batch_lines(0, 9);
  s = step(s, [&] { return factoid(f, "SuspendFact1", "First suspend factoid"); });
  if (s >= 0) batch_lines(10, 19);
  s = step(s, [&] { return factoid(f, "SuspendFact2", "Second suspended factoid: OM_DEST"); });
  if (s >= 0) batch_lines(20, 24);
  s = step(s, [&] { return send(f.manager, sel::end_batch); });
  log_final(s);
  return s;
}
