// The matrix cases through the manager: each hands whole matrices to the
// manager's `add_matrix`, which makes the matrix object, gives it the slice
// and lets it write the output. Together they cover the storage shapes, a
// cell callback, titles as label records, handles and fixed-width texts,
// name records and patterns, value widths, split and spacing controls, and a
// diagonal matrix of 50 rows; add_matrix3 also prints one on the procedure
// output with the line-printer matrix printer.
#include <array>
#include <cstdio>
#include <cstring>

#include "host/classes/methods.h"
#include "host/services/print.h"
#include "selftest/dux_cases.h"
#include "selftest/dux_cells.h"
#include "selftest/dux_frame.h"
#include "selftest/zpmat.h"
#include "yol/include/yol_services.h"

namespace {
// A label record: the text's length twice, then its address.
struct LabelRecord {
  // The counts leave out the closing NUL. dux_add_matrix fills both from one snprintf result: 13
  // for a row title, 9 for a column title.
  int16_t length;
  int16_t length_again;
  const char* text;
};
// Two 2-byte counts, 4 bytes of padding and an 8-byte pointer make 16. The records reach the
// manager as a bare address, so their layout matters; a build with 4-byte pointers stops here.
static_assert(sizeof(LabelRecord) == 16);

AttributeItem templ(int16_t id, std::string_view name) { return text_handle(id, name); }
// Just an address goes in, with no count: the rows, columns and shape items have to match the
// length of the array behind v, and the array must live through the call.
AttributeItem values(const double* v) { return typed_ptr(attr::matrix_values, duxty::doubles, v); }
AttributeItem shape(std::string_view letters) { return item_text(attr::shape, letters); }
AttributeItem header(std::string_view text) { return text_handle(attr::header_text, text); }
AttributeItem name(std::string_view text) { return text_handle(attr::name, text); }
AttributeItem chars(int16_t id, const char* text) { return typed_ptr(id, duxty::chars, text); }
AttributeItem records(int16_t id, const void* p) { return typed_ptr(id, duxty::records, p); }

// One table: the template item first, then the case's items in their order.
Status add_matrix(DuxFrame& f, AttributeItem first, ItemList items) {
  // items is taken by value, so putting the template in front does not touch the lists that
  // several tables share; the other items move back by one and keep their order.
  items.insert(items.begin(), first);
  return call_items(f.manager, sel::add_matrix, std::move(items));
}


// Seven by seven, row by row: 10 r + c / 100.
std::array<double, 49> seven_by_seven() {
  std::array<double, 49> v{};
  // Cell (r, c) lands at index 7 r + c, both counted from 0: row 2, column 3 is index 17 and holds
  // 20.03. Each value thus shows its own place, and a transposed table is easy to spot.
  for (int r = 0; r < 7; ++r)
    for (int c = 0; c < 7; ++c) v[static_cast<size_t>(r * 7 + c)] = 10.0 * r + c / 100.0;
  return v;
}

// count must not be negative, as the cast to size_t would make it huge; zero gives an empty
// vector. series(5, 1010, 10) gives 1010, 1020, 1030, 1040 and 1050.
std::vector<double> series(int32_t count, double first, double step) {
  std::vector<double> v(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) v[static_cast<size_t>(i)] = first + step * i;
  return v;
}
}  // namespace

// Sends one 7 by 7 matrix five times: row-wise, column-wise, then with titles handed over as label
// records, as handles and as fixed-width text. What the items point at is local to the callback,
// so all five tables must be finished inside it.
Status dux_add_matrix(const CaseCall&) {
  return run_dux_case([](DuxFrame& f) {
    constexpr int kN = 7;
    // The titles' texts, each followed by a NUL: rows (13 + 1) first, then columns (9 + 1).
    char buffer[kN * 14 + kN * 10 + 1] = {};
    std::array<LabelRecord, kN> row_records{}, column_records{};
    std::array<StringHandle, kN> row_handles{}, column_handles{};
    char* at = buffer;
    for (int i = 0; i < kN; ++i) {
      row_handles[i] = yolv::yoltxts("..<Row 00%d>..", -1, i);
      // The size of buffer and the widths in Table4 rest on i being one digit; a two-digit row
      // would take 14 characters and shift each title after it.
      const int n = std::snprintf(at, 20, "..<Row 00%d>..", i);
      row_records[i] = {static_cast<int16_t>(n), static_cast<int16_t>(n), at};
      // n leaves out the NUL, so n + 1 starts the next title behind it. The row titles begin at 0,
      // 14, 28 and so on, which is the stride Table4 states.
      at += n + 1;
    }
    // Taken between the loops, when at has passed the seven rows, so the column titles start at
    // offset 98. Table4 needs this address, and at itself moves on.
    const char* column_block = at;
    for (int i = 0; i < kN; ++i) {
      column_handles[i] = yolv::yoltxts("Column00%d", -1, i);
      const int n = std::snprintf(at, 20, "Column00%d", i);
      column_records[i] = {static_cast<int16_t>(n), static_cast<int16_t>(n), at};
      at += n + 1;
    }
    const auto v = seven_by_seven();
    const AttributeItem first = templ(0, "Common.Matrix");
    const AttributeItem rows = item_i32(attr::rows, kN), cols = item_i32(attr::columns, kN);
    const AttributeItem ul = item_flag(attr::ul, 1), csmax = item_i32(attr::csmax, 2);
    Status s = add_matrix(f, first,
                          {name("Table1"), values(v.data()), rows, cols, shape("rb"), item_i32(attr::column_width, 6),
                           header("A Matrix row-wise, OA_WIDTH=7")});
    s = step(s, [&] {
      return add_matrix(f, first,
                        {name("Table2"), values(v.data()), rows, cols, shape("cb"), item_i32(attr::column_width, 7), ul,
                         header("Same Matrix col-wise, OA_WIDTH=8"), csmax});
    });
    const AttributeItem w6 = item_i32(attr::column_width, 6);
    s = step(s, [&] {
      return add_matrix(f, first,
                        {name("Table3"), values(v.data()), rows, records(attr::row_keys, row_records.data()), cols,
                         records(attr::column_keys, column_records.data()), shape("cb"), w6, ul,
                         header("Same Matrix, with xobaps row/col titles"), csmax});
    });
    s = step(s, [&] {
      return add_matrix(f, first,
                        {name("Table3_1"), values(v.data()), rows,
                         typed_ptr(attr::row_names, duxty::handles, row_handles.data()), cols,
                         typed_ptr(attr::column_names, duxty::handles, column_handles.data()), shape("cb"), w6, ul,
                         header("Same Matrix, with lng row/col titles"), csmax});
    });
    // Fixed-width titles need a width and a stride: 13 of each 14 bytes are text for the rows, 9
    // of each 10 for the columns, which steps over the NULs. A row stride of 13 would start the
    // second title on a NUL.
    return step(s, [&] {
      return add_matrix(f, first,
                        {name("Table4"), values(v.data()), rows, chars(attr::row_names, buffer),
                         item_i32(attr::row_key_width, 13), item_i32(attr::row_key_stride, 14), cols,
                         chars(attr::column_names, column_block), item_i32(attr::column_key_width, 9),
                         item_i32(attr::column_key_stride, 10), shape("cb"), w6, ul, item_flag(attr::ol, 1),
                         header("Same Matrix, with array row/col titles"), csmax});
    });
  });
}

// Runs the cell callback first, plain and then reciprocal, goes on to the shapes s, l, u and d
// with stored values and varying titles, and ends with d cut down to 3 by 3.
Status dux_add_matrix2(const CaseCall&) {
  // Five characters per title with nothing between them. Seven columns take the first 35
  // characters, Col_A to Col_G; the text from Col_H on lies past their end.
  static const char kColumns[] = "Col_ACol_BCol_CCol_DCol_ECol_FCol_GCol_H_Col_J";
  // Five characters of text and two dots per title, hence width 5 and stride 7: row 2, counted
  // from 0, starts at offset 14 and reads Three.
  static const char kRows[] = "One  ..Two  ..Three..Four ..Five ..Six  ..Seven";
  const auto v = seven_by_seven();
  return run_dux_case([&](DuxFrame& f) {
    dux::CellContext context{v.data(), 7, 0};
    const AttributeItem first = templ(0, "Common.Matrix");
    // The cast drops the signature, so the compiler cannot check getcell against its caller: a
    // change to its parameters has to be made at both ends.
    const AttributeItem fn = typed_ptr(attr::cell_function, duxty::callback, reinterpret_cast<const void*>(&dux::getcell));
    const AttributeItem arg = records(attr::cell_argument, &context);
    const AttributeItem r7 = item_i32(attr::rows, 7), c7 = item_i32(attr::columns, 7);
    const AttributeItem r3 = item_i32(attr::rows, 3), c3 = item_i32(attr::columns, 3);
    const AttributeItem w6 = item_i32(attr::column_width, 6), csmax = item_i32(attr::csmax, 2);
    const ItemList col_titles = {chars(attr::column_names, kColumns), item_i32(attr::column_key_width, 5)};
    const ItemList row_titles = {chars(attr::row_names, kRows), item_i32(attr::row_key_width, 5),
                                 item_i32(attr::row_key_stride, 7)};
    // Takes a by value and appends b, so the shared title lists stay whole for the next table.
    // Items come out in the order in which the nested calls write them.
    const auto with = [](ItemList a, const ItemList& b) {
      a.insert(a.end(), b.begin(), b.end());
      return a;
    };
    Status s = add_matrix(f, first, {name("Table1"), fn, arg, r7, c7, shape("fb"), w6, csmax, header("A Functional Matrix")});
    // arg was built from the address of context, so no new item is needed for the change. It has
    // to come after Table1, which shows the plain cells, and before Table2.
    context.reciprocal = 1;
    s = step(s, [&] {
      return add_matrix(f, first,
                        with(with({name("Table2"), fn, arg, r7, c7}, col_titles),
                             with(row_titles, {text_handle(attr::row_label_2, "Corner Text"), shape("fb"), w6, csmax,
                                               header("A Functional Reciprocal Matrix")})));
    });
    s = step(s, [&] {
      return add_matrix(f, first,
                        with(with({name("Table3"), values(v.data()), r7, c7}, col_titles),
                             {shape("sb"), w6, csmax, header("A Matrix of shape 's'")}));
    });
    s = step(s, [&] {
      return add_matrix(f, first,
                        with(with({name("Table4"), values(v.data()), r7, c7}, row_titles),
                             {text_handle(attr::row_label_2, "Corner Text"), shape("lb"), w6, csmax,
                              header("A Matrix of shape 'l' - No Col Titles")}));
    });
    s = step(s, [&] {
      return add_matrix(f, first,
                        with(with({name("Table5"), values(v.data()), r7, c7}, col_titles),
                             {shape("ub"), w6, csmax, header("A Matrix of shape 'u'")}));
    });
    // There is no corner text here because no row_label_2 item is sent. The 3 by 3 table after it
    // sends the item without setting a text, which covers the other way to have none.
    s = step(s, [&] {
      return add_matrix(f, first,
                        with(with(with({name("Table6"), values(v.data()), r7, c7}, col_titles), row_titles),
                             {shape("db"), w6, csmax, header("A Matrix of shape 'd'. Corner Text is NULL")}));
    });
    s = step(s, [&] {
      AttributeItem null_corner = item_of(attr::row_label_2, ty::handle);
      return add_matrix(f, first,
                        with(with(with({name("Table6"), values(v.data()), r3, c3}, col_titles), row_titles),
                             {null_corner, shape("db"), w6, csmax,
                              header("A 3x3 Matrix of shape 'd'. Corner Text is NULL. The Title is Long")}));
    });
    return step(s, [&] {
      return add_matrix(f, first,
                        with(with(with({name("Table7"), values(v.data()), r3, c3}, col_titles), row_titles),
                             {shape("db"), w6, item_i32(attr::csmax, 3), item_i32(attr::space, 2),
                              item_i32(attr::spill, 1),
                              header("A 3x3 Matrix of shape 'd'. The Title is Long. Don't Split. 2 Spaces.")}));
    });
  });
}

// Four diagonal tables go through the manager; then zpmat prints the same values and labels
// directly, so the two printers can be compared on one input.
Status dux_add_matrix3(const CaseCall&) {
  static const char kColumns[] = "ABCDEFGHIJKLMNOPQRS";
  static const char kRows[] = "rArBrCrDrErFrGrHrIrJrKrLrMrNrOrPrQrRrS";
  static const char kRight[] =
      "Lab ALab BLab CLab DLab ELab FLab GLab HLab ILab JLab KLab LLab MLab NLab OLab PLab QLab RLab S";
  // Shape d takes one value per row, so 15 doubles, 101000 to 115000, serve a 15 by 15 matrix. A
  // full shape of that size would need 225.
  const std::vector<double> v = series(15, 101000, 1000);
  return run_dux_case([&](DuxFrame& f) {
    const AttributeItem first = templ(0, "Common.Matrix");
    const ItemList titles = {chars(attr::column_names, kColumns), item_i32(attr::column_key_width, 1),
                             chars(attr::row_names, kRows), item_i32(attr::row_key_width, 2)};
    // n gives both rows and columns and must not exceed 15, the length of v. The shared titles go
    // in ahead of the table's own items.
    const auto table = [&](std::string_view table_name, int32_t n, ItemList more) {
      ItemList items = {name(table_name), values(v.data()), item_i32(attr::rows, n), item_i32(attr::columns, n)};
      items.insert(items.end(), titles.begin(), titles.end());
      items.insert(items.end(), more.begin(), more.end());
      return add_matrix(f, first, std::move(items));
    };
    const ItemList right = {chars(attr::row_names_2, kRight), item_i32(attr::row_key_width_2, 5)};
    const auto with_right = [&](ItemList more) {
      ItemList items = right;
      items.insert(items.end(), more.begin(), more.end());
      return items;
    };
    const AttributeItem w8 = item_i32(attr::column_width, 8), space1 = item_i32(attr::space, 1);
    Status s = table("Table0", 3,
                     {shape("db"), w8, item_i32(attr::csmax, 3), space1, item_i32(attr::spill, 1),
                      item_i32(attr::transfer, 1), header("A 3x3 Matrix shaped 'd'. Split Table. Spill Title.")});
    s = step(s, [&] {
      return table("Table1", 15,
                   {shape("db"), w8, item_i32(attr::csmax, 2), space1, item_i32(attr::transfer, 1),
                    header("A 15x15 Matrix shaped 'd'. The Title is Long. Split Table. Not Title.")});
    });
    s = step(s, [&] {
      return table("Table2", 15,
                   with_right({shape("dbah"), w8, item_flag(attr::newpage, 1), item_i32(attr::csmax, 2), space1,
                               header("A 15x15 table with Row Labels Too")}));
    });
    // The title holds the same '*' that the split item names, between Labels and Too; Table2 has
    // neither.
    s = step(s, [&] {
      return table("Table3", 15,
                   with_right({shape("dbah"), w8, item_flag(attr::newpage, 1), byte_of(attr::split, '*'),
                               item_i32(attr::csmax, 2), space1,
                               header("A 15x15 table with Row Labels*Too. Split title.")}));
    });
    // The printing below does not go through step, so a failed table has to end the case here or
    // the matrix would still be printed after it.
    if (failed(s)) return s;
    xppage();
    ZpmatLabels labels{kRows, 2, 0, kColumns, 1, 0, kRight, 5, 0};
    zpmat(v.data(), 15, 15, 0, "dbah", 8, nullptr, labels, nullptr, "ZPMAT: A 15x15 table with Row Labels Too");
    return s;
  });
}

Status dux_add_matrix4(const CaseCall&) {
  // Five titles of three characters, used for rows and columns alike: A__, ___, A_B, A_C and B_C.
  static const char kTitles[] = "A_____A_BA_CB_C";
  const std::vector<double> v = series(5, 1010, 10);
  return run_dux_case([&](DuxFrame& f) {
    // before goes in ahead of csmax and after goes last, so a table can place its width and split
    // items on either side of the fixed ones.
    const auto table = [&](int16_t template_id, std::string_view table_name, ItemList before, ItemList after) {
      ItemList items = {name(table_name), values(v.data()), item_i32(attr::rows, 5), item_i32(attr::columns, 5),
                        chars(attr::column_names, kTitles), item_i32(attr::column_key_width, 3),
                        chars(attr::row_names, kTitles), item_i32(attr::row_key_width, 3), shape("db")};
      items.insert(items.end(), before.begin(), before.end());
      items.insert(items.end(), {item_i32(attr::csmax, 2), item_i32(attr::space, 1), item_i32(attr::spill, 1)});
      items.insert(items.end(), after.begin(), after.end());
      return add_matrix(f, templ(template_id, "Common.Matrix"), std::move(items));
    };
    // A split item holding the byte 0 is a different input from no split item: Table1 sends none,
    // and the tables after it send this one.
    const AttributeItem no_split = byte_of(attr::split, 0);
    Status s = table(attr::template_name, "Table1", {item_i32(attr::column_width, 7)},
                     {text_handle(attr::row_label_2, "Corner"),
                      header("The test table's author: Dashes in heading 2. Eaten cuz no OA_SPLIT.")});
    s = step(s, [&] {
      return table(0, "Table2", {item_i32(attr::column_width, 7)},
                   {no_split, header("The test table's author: Dashes in heading 2. Don't Split.")});
    });
    s = step(s, [&] {
      return table(0, "Table3", {item_i32(attr::column_width, -9), no_split},
                   {header("The test table's author: Don't split colnames/rownames OA_WIDTH=-9")});
    });
    s = step(s, [&] {
      return table(0, "Table4", {item_i32(attr::column_width, 0), no_split},
                   {item_flag(attr::newpage, 1), header("The test table's author: Don't split colnames/rownames OA_WIDTH=0")});
    });
    s = step(s, [&] {
      return table(0, "Table4a", {item_i32(attr::column_width, 0), no_split},
                   {item_i32(attr::ts, 3), header("The same table as Table4 with 3 TOP_SPACE lines")});
    });
    return step(s, [&] {
      return table(0, "Table4b", {item_i32(attr::column_width, 0), no_split},
                   {item_i32(attr::ts, 5), header("The same table as Table4 with 5 TOP_SPACE lines")});
    });
  });
}

// Titles come from name records in the first two tables and from patterns in the other three.
Status dux_add_matrix5(const CaseCall&) {
  const std::vector<double> v = series(50, 1010, 10);
  // Each array holds five entries and is passed without a count, so it suits the tables with n =
  // 5. The records are filled before the frame starts, since the callback just takes their
  // addresses.
  NameRecord rows[5], columns[5], variables[5];
  name_records(rows, 5, "Row {%d}", 0);
  name_records(columns, 5, "Column_%d", 0);
  name_records(variables, 5, "_var_%d_", 0);
  return run_dux_case([&](DuxFrame& f) {
    const auto table = [&](std::string_view template_name, std::string_view table_name, int32_t n, ItemList more) {
      ItemList items = {name(table_name), values(v.data()), item_i32(attr::rows, n), item_i32(attr::columns, n)};
      items.insert(items.end(), more.begin(), more.end());
      return add_matrix(f, templ(attr::template_name, template_name), std::move(items));
    };
    const AttributeItem col_names = records(attr::column_key_entries, columns);
    const AttributeItem row_names = records(attr::row_key_entries, rows);
    const AttributeItem star = byte_of(attr::csplit, '*'), w9 = item_i32(attr::column_width, 9);
    Status s = table("Base.Test.Matrix3H", "Table5a", 5, {col_names, row_names, shape("db"), header("names from u_snames")});
    s = step(s, [&] {
      return table("Common.Matrix", "Table5b", 5,
                   {col_names, row_names, records(attr::column_key_entries_2, variables), shape("db"),
                    header("names from u_snames, with varnames")});
    });
    s = step(s, [&] {
      return table("Common.Matrix", "Table5c", 5,
                   {chars(attr::column_key_format, "__Col%d__"), chars(attr::row_key_format, "Row of Number [%d]"),
                    shape("db"), star, w9, header("row pic and col pic")});
    });
    // Fifty rows would run past the five name records, so the titles come from patterns. The
    // values are used up to the last one, 1500.
    s = step(s, [&] {
      return table("Common.Matrix", "Table5d", 50,
                   {chars(attr::column_key_format, "COL%d"), chars(attr::row_key_format, "ROW%d"), shape("db"), star, w9,
                    header("a 50x50 matrix"), item_flag(attr::newpage, 1)});
    });
    // The column pattern has no %d, unlike the row pattern, so a column's number has no place in
    // it.
    return step(s, [&] {
      return table("Common.Matrix", "LongNames", 5,
                   {chars(attr::column_key_format, "LongNamedColumn"), chars(attr::row_key_format, "Row of Number [%d]"),
                    shape("db"), star, w9, header("Long Name Matrix")});
    });
  });
}
