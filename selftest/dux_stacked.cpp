// The stacked-matrix cases: matrix objects built by hand, slice by slice,
// with name records, label patterns and prefixes, a cell callback and
// character slices; and the matrices of the matrix language with a batch of
// plain printed lines through the manager.
#include <array>
#include <cstdio>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/services/print_file.h"
#include "host/services/print_line.h"
#include "selftest/dux_cases.h"
#include "selftest/dux_cells.h"
#include "selftest/dux_frame.h"
#include "yol/include/yol_services.h"

namespace {
using Slices = std::vector<ItemList>;

AttributeItem values_of(const double* v) { return typed_ptr(attr::matrix_values, duxty::doubles, v); }
AttributeItem letters(std::string_view text) { return item_text(attr::shape, text); }
AttributeItem pattern(int16_t id, const char* text) { return typed_ptr(id, duxty::chars, text); }
AttributeItem n_by(int16_t id, int32_t n) { return item_i32(id, n); }
AttributeItem title_of(std::string_view text) { return text_handle(attr::header_text, text); }
AttributeItem named(std::string_view text) { return text_handle(attr::name, text); }
AttributeItem label_of(std::string_view text) { return text_handle(attr::label, text); }
AttributeItem stacked() { return text_handle(attr::template_name, "Common.StackedMatrix"); }
AttributeItem numbered(std::string_view templ) { return text_handle(attr::template_name, templ); }

// One matrix object: its slices, `add_matrix`, and its deletion, whose status
// is the table's. A failing slice or output leaves the object to the frame.
Status stacked_matrix(DuxFrame& f, const Slices& slices, const ItemList& output) {
  Object* m = nullptr;
  Status s = f.make(f.factory, "matrix", {}, &m);
  // Without an object there is nothing to add slices to or to drop, so a failed make ends the
  // table before m is used.
  if (failed(s)) return s;
  // Slices go in by list order, and the output call must come after the last of them. The loop
  // does not break on a failure; it hands s through step for the remaining slices.
  for (const ItemList& slice : slices) s = step(s, [&] { return call_items(m, sel::add_slice, slice); });
  s = step(s, [&] { return call_items(m, sel::add_matrix, output); });
  return step(s, [&] { return f.drop(m); });
}

// Element i is first + step * i: run_of(25, 101, 1) gives 101 to 125. Inside this function the
// parameter step hides the helper of that name that chains statuses.
std::vector<double> run_of(int32_t count, double first, double step) {
  std::vector<double> v(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) v[static_cast<size_t>(i)] = first + step * i;
  return v;
}
}  // namespace

// Builds seven stacked tables, 6a to 6g, with two to six slices each, and brings in character
// cells at the end. The values, records and handles are made before the frame and passed by
// address, so they must last until the final table is done.
Status dux_add_matrix6(const CaseCall&) {
  const std::vector<double> a = run_of(25, 1010, 10), b = run_of(25, 101, 1), c = run_of(25, 1, 1);
  NameRecord rows[5], columns[5], cells[25];
  name_records(rows, 5, "Row {%d}", 1);
  name_records(columns, 5, "Column_%d", 1);
  std::array<StringHandle, 25> cell_handles{};
  // r and k count from 1 because the texts do; the index takes 1 off both. Row 2, column 3 goes to
  // 5 + 2 = 7, as R2_C3 in the record and as R2*C3 in the handle's format.
  for (int r = 1; r <= 5; ++r)
    for (int k = 1; k <= 5; ++k) {
      char text[16];
      const int n = std::snprintf(text, sizeof text, "R%d_C%d", r, k);
      NameRecord& e = cells[(r - 1) * 5 + (k - 1)];
      // The record is reset first because the copy below writes just n characters and no NUL; the
      // length tells where the text ends.
      e = NameRecord{};
      e.length = static_cast<int16_t>(n);
      std::copy(text, text + n, e.text);
      cell_handles[static_cast<size_t>((r - 1) * 5 + (k - 1))] = yolv::yoltxts("R%d*C%d", -1, r, k);
    }
  // Table6f points one slice at the second entry, 2, and another at the start of the array, 4, so
  // the order of the two numbers matters.
  const int32_t four_two[2] = {4, 2};
  return run_dux_case([&](DuxFrame& f) {
    const AttributeItem col_names = typed_ptr(attr::column_key_entries, duxty::records, columns);
    const AttributeItem row_names = typed_ptr(attr::row_key_entries, duxty::records, rows);
    const AttributeItem cols = pattern(attr::column_key_format, "COL%d"), rws = pattern(attr::row_key_format, "ROW%d");
    const auto size = [](int32_t n, int32_t m) { return ItemList{n_by(attr::rows, n), n_by(attr::columns, m)}; };
    const auto join = [](ItemList x, const ItemList& y) {
      x.insert(x.end(), y.begin(), y.end());
      return x;
    };
    // Nine values per slice: 101 to 109, then 1010 to 1090. The first slice uses three of the five
    // name records; the second has a prefix in place of column names. The constant's value is a
    // number here and a text in Table6b.
    Status s = stacked_matrix(
        f,
        {join(join({values_of(b.data())}, size(3, 3)), {col_names, row_names, letters("cb")}),
         join(join({values_of(a.data())}, size(3, 3)), {item_text(attr::column_key_prefix, "Hi"), rws, letters("rb")})},
        {stacked(), named("Table6a"), label_of("Label of 6a"), title_of("a 3x3 two-stacked matrix col,row (no fakerow)"),
         item_flag(attr::newpage, 1), item_i32(attr::column_width, 6), text_handle(attr::constant_name, "Extra1"),
         item_double(attr::constant_value, 666.789)});
    s = step(s, [&] {
      return stacked_matrix(
          f,
          {join(join({values_of(b.data())}, size(5, 5)), {col_names, row_names, letters("cb")}),
           join(join({values_of(a.data())}, size(5, 5)), {cols, rws, letters("rb")})},
          {stacked(), named("Table6b"), label_of("Label of 6b"), title_of("a 5x5 two-stacked matrix col,row (no fakerow)"),
           item_flag(attr::newpage, 0), item_i32(attr::column_width, 7), text_handle(attr::constant_name, "Extra2"),
           item_text(attr::constant_value, "EatThis")});
    });
    // Diagonal slices take five values each: 1 to 5, then 11 to 15 from c.data() + 10. A full
    // shape would run the second slice ten values past the end of c. Both constants use the same
    // ids, so each name stands right before its own value.
    s = step(s, [&] {
      return stacked_matrix(
          f,
          {join(join({values_of(c.data())}, size(5, 5)), {col_names, row_names, letters("db")}),
           join(join({values_of(c.data() + 10)}, size(5, 5)), {cols, rws, letters("db")})},
          {stacked(), named("Table6c"), title_of("a 5x5 two-stacked matrix diag,diag (fakerow)"),
           item_i32(attr::column_width, 7), text_handle(attr::constant_name, "Extra1"),
           item_double(attr::constant_value, 666.789), text_handle(attr::constant_name, "Extra2"),
           item_text(attr::constant_value, "EatThis")});
    });
    s = step(s, [&] {
      return stacked_matrix(
          f,
          {join(join({values_of(c.data())}, size(5, 5)), {col_names, row_names, letters("db")}),
           join(join({values_of(a.data())}, size(5, 5)), {cols, rws, letters("rb")}),
           join(join({values_of(b.data())}, size(5, 5)), {cols, rws, letters("cb")})},
          {stacked(), named("Table6d"), title_of("a 5x5 three-stacked matrix from diag,row,col"), item_flag(attr::newpage, 1),
           item_i32(attr::column_width, 9)});
    });
    // Twelve values per slice. The second slice sends no sizes or titles, so the first is the one
    // place where 2 by 6 is stated.
    s = step(s, [&] {
      return stacked_matrix(
          f,
          {join(join({values_of(a.data())}, size(2, 6)), {cols, rws, letters("rf"), item_i32(attr::matrix_decimals, 6)}),
           {values_of(b.data()), letters("cp"), item_i32(attr::matrix_decimals, 4)}},
          {stacked(), named("Table6e"), title_of("a 2x6 two-stacked matrix of a tasting panel's scores"),
           item_flag(attr::newpage, 1), item_i32(attr::column_width, 9)});
    });
    // The 6 matches the column count of the 2 by 6 slices below. ratio is passed by address and
    // must stay alive until Table6f is done.
    dux::RatioContext ratio{6, a.data(), b.data()};
    // Six slices over 2 by 6 cells: a twice, b three times, then getcell6 with both in its
    // context. Sizes and patterns stand in the first slice alone. The third and the last slice
    // take their decimals through pointers into four_two.
    s = step(s, [&] {
      return stacked_matrix(
          f,
          {join(join({values_of(a.data())}, size(2, 6)), {cols, rws, letters("rb")}),
           {values_of(a.data()), letters("rf")},
           {values_of(b.data()), letters("rf"), typed_ptr(attr::matrix_decimals, duxty::int32s, &four_two[1])},
           {values_of(b.data()), letters("cb")},
           {values_of(b.data()), letters("cp")},
           {typed_ptr(attr::cell_function, duxty::callback, reinterpret_cast<const void*>(&dux::getcell6)),
            typed_ptr(attr::cell_argument, duxty::records, &ratio), letters("fp"),
            typed_ptr(attr::matrix_decimals, duxty::int32s, four_two)}},
          {stacked(), named("Table6f"), title_of("a 5x5 three-stacked matrix from row,col,fnc"), item_flag(attr::newpage, 1),
           item_i32(attr::column_width, 9), item_i32(attr::csmin, 1), item_i32(attr::csmax, 1)});
    });
    // Five slices change the kind of cell along the way: name records, numbers twice, handles,
    // then one block of text. The patterns cCOL, kCOL and tCOL keep the character slices apart in
    // the output.
    return step(s, [&] {
      // Two characters per cell: 25 cells take 50 of the 52 letters, from AB to wx, and leave yz
      // over. A wider cell would need a longer block.
      static const char kBlock[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
      return stacked_matrix(
          f,
          {join(join({typed_ptr(attr::cell_entries, duxty::records, cells)}, size(5, 5)),
                {pattern(attr::column_key_format, "cCOL%d"), pattern(attr::row_key_format, "rROW%d"), letters("c")}),
           join(join({values_of(b.data())}, size(5, 5)), {col_names, row_names, letters("cb")}),
           join(join({values_of(a.data())}, size(5, 5)), {cols, rws, letters("rb")}),
           join(join({typed_ptr(attr::cell_handles, duxty::handles, cell_handles.data())}, size(5, 5)),
                {pattern(attr::column_key_format, "kCOL%d"), pattern(attr::row_key_format, "kROW%d"), letters("c")}),
           join(join({typed_ptr(attr::cell_block, duxty::chars, kBlock), item_i32(attr::cell_width, 2)}, size(5, 5)),
                {pattern(attr::column_key_format, "tCOL%d"), pattern(attr::row_key_format, "tROW%d"), letters("c")})},
          {stacked(), named("Table6g"), title_of("some character data too"), item_i32(attr::column_width, 7),
           text_handle(attr::scalar_name, "newpage"), item_flag(attr::scalar_value, 1)});
    });
  });
}

// Stacks the same two 3 by 3 slices twice, to set a prefix on the second slice alone against a
// prefix on both. The second slice has no name records in either table.
Status dux_add_matrix7(const CaseCall&) {
  const std::vector<double> a = run_of(25, 1010, 10), b = run_of(25, 101, 1);
  NameRecord rows[5], columns[5];
  name_records(rows, 5, "Row%d", 1);
  name_records(columns, 5, "Col%d", 1);
  return run_dux_case([&](DuxFrame& f) {
    const AttributeItem col_names = typed_ptr(attr::column_key_entries, duxty::records, columns);
    const AttributeItem row_names = typed_ptr(attr::row_key_entries, duxty::records, rows);
    const AttributeItem r3 = n_by(attr::rows, 3), c3 = n_by(attr::columns, 3);
    const AttributeItem second = item_text(attr::column_key_prefix, "slice2_");
    Status s = stacked_matrix(f,
                              {{values_of(b.data()), r3, c3, col_names, row_names, letters("cb")},
                               {values_of(a.data()), r3, c3, second, letters("rb")}},
                              {stacked(), named("Table7a"), label_of("Label of 7a"),
                               title_of("a 3x3 two-stacked matrix col,row with pfx"), item_flag(attr::newpage, 1),
                               item_i32(attr::column_width, 6)});
    // Column names and a prefix meet in one slice here; in Table7a no slice has both.
    return step(s, [&] {
      return stacked_matrix(f,
                            {{values_of(b.data()), r3, c3, col_names, item_text(attr::column_key_prefix, "slice1_"),
                              row_names, letters("cb")},
                             {values_of(a.data()), r3, c3, second, letters("rb")}},
                            {stacked(), named("Table7b"), label_of("Label of 7b"),
                             title_of("a 3x3 two-stacked matrix col,row with pfx"), item_i32(attr::column_width, 6)});
    });
  });
}

// Makes three matrices, prints plain lines inside a batch of the manager, then makes a fourth
// matrix. The print selection lasts from one call to the next, so the order of the xpselec calls
// matters.
Status dux_add_matriximl(const CaseCall&) {
  static constexpr double kValues[9] = {1, 2, 3, 0.1, 0.2, 0.3, 0.01, 0.02, 0.03};
  // Nine entries of five characters, padded with blanks, so threefour is two entries. Table_iml_3
  // takes all 45 characters as cells and Table_iml_4 takes some as titles; a lost blank would
  // shift each entry after it.
  static const char kCells[] = "one  two  threefour five six  sevenagt  nine ";
  return run_dux_case([&](DuxFrame& f) {
    const ItemList numbers = {values_of(kValues), n_by(attr::rows, 3), n_by(attr::columns, 3),
                              pattern(attr::column_key_format, "COL%d"), pattern(attr::row_key_format, "ROW%d")};
    const auto with = [](ItemList x, const ItemList& y) {
      x.insert(x.end(), y.begin(), y.end());
      return x;
    };
    Status s = stacked_matrix(f, {with(numbers, {letters("cb")})},
                              {numbered("yol.test.matnum"), named("Table_iml_1"), label_of("Label of matriximl 1"),
                               item_i32(attr::column_width, 7), item_flag(attr::newpage, 1),
                               text_handle(attr::row_label_2, "IML1")});
    s = step(s, [&] {
      return stacked_matrix(f, {with(numbers, {letters("c")})},
                            {numbered("yol.test.matnum"), named("Table_iml_2"), label_of("Label of matriximl 2"),
                             item_double(attr::fuzz, 0.25), text_handle(attr::format, "DOLLAR9.3"),
                             text_handle(attr::row_label_2, "IML2")});
    });
    s = step(s, [&] {
      return stacked_matrix(
          f,
          {{typed_ptr(attr::cell_block, duxty::chars, kCells), item_i32(attr::cell_width, 5), n_by(attr::rows, 3),
            n_by(attr::columns, 3), pattern(attr::column_key_format, "C%d"), pattern(attr::row_key_format, "R%d"),
            letters("c")}},
          {numbered("yol.test.matchar"), named("Table_iml_3"), label_of("Label of matriximl 3"),
           item_i32(attr::column_width, 10), text_handle(attr::row_label_2, "IML3")});
    });
    // Returns before the print selection is touched, so a failed matrix starts no batch.
    if (failed(s)) return s;
    // Plain printing inside a batch: the procedure output, then the log.
    xpselec(0, 2);
    s = call_items(f.manager, sel::batch_start, {named("Table_iml_4"), label_of("Label of matriximl 4")});
    if (failed(s)) return s;
    xpsout("%s", "");
    xpsout("This  is  old style   printing... Blank lines before & after.");
    xpsout("----  --  --- -----   ---------------------------------------");
    xpsout("%s", "");
    xpslog("NOTE: This should go to the Log.");
    // From here xpsout aims at the log, as its message says, while xpsprn is meant for the output
    // whatever is selected.
    xpselec(0, 1);
    xpsout("NOTE: This should go to the Log too.");
    xpsprn("NOTE: This should go to the Output.");
    // The status is kept and not returned at once, because the selection has to be set back below
    // even when the batch ends badly.
    s = send(f.manager, sel::end_batch);
    // Later steps print where they expect to: the procedure output.
    xpselec(0, 0);
    if (failed(s)) return s;
    // Takes titles from kCells: columns from its start, rows from offset 15, where four begins.
    // Both counts are 2 for a 3 by 3 matrix, so the texts given are one and two for the columns,
    // four and five for the rows, and the third of each has none.
    return stacked_matrix(f,
                          {{values_of(kValues), n_by(attr::rows, 3), n_by(attr::columns, 3),
                            typed_ptr(attr::column_names, duxty::chars, kCells), item_i32(attr::column_key_width, 5),
                            item_i32(attr::column_key_count, 2), typed_ptr(attr::row_names, duxty::chars, kCells + 15),
                            item_i32(attr::row_key_width, 5), item_i32(attr::row_key_count, 2), letters("c")}},
                          {numbered("yol.test.matnum"), named("Table_iml_4"), label_of("Label of matriximl 4"),
                           text_handle(attr::row_label_2, "IML4")});
  });
}
