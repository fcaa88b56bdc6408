// YOL.MATRIX: slices of every storage shape, their keys and formats, and the
// table `add_matrix` sends through the task's manager.
#include <cstring>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "matrix_fixture.h"
#include "yol/output/manager/manager_matrix.h"

using namespace testing_support;

namespace {

// Checks how a matrix turns its slices into one table. `add_slice` takes values, a cell function
// or a text block together with shape and keys; `add_matrix` then builds the table and sends it
// through the manager double. The tests look at column records on the table itself and at cell
// values in the rows the recorder received. Refused input is checked from both sides: the status
// returned, and the absence of a slice or table afterwards.
class Matrix : public MatrixTest {};

// Each shape's cells as the table's rows show them: a 3 x 3 matrix whose
// columns read straight from the storage (r, c) or from the packed forms.
TEST_F(Matrix, ShapesGiveTheDocumentedCells) {
  // Row order finds cell (r, c) at r * 3 + c and column order at c * 3 + r, so cell (0, 1) is 2
  // under "r" but 4 under "c".
  const std::vector<double> full = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Cell (r, c) with c <= r sits at r * (r + 1) / 2 + c: cell (2, 1) is index 4, value 5. "l"
  // shows that triangle with zeros above it, "u" its transpose, and "s" mirrors it to both sides.
  const std::vector<double> packed = {1, 2, 3, 4, 5, 6};  // rows 0, 1, 2 of a triangle
  const std::vector<double> diagonal = {7, 8, 9};
  struct Case {
    const char* shape;
    const double* values;
    std::vector<double> rows;  // row by row
  } cases[] = {
      {"r", full.data(), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"c", full.data(), {1, 4, 7, 2, 5, 8, 3, 6, 9}},
      {"l", packed.data(), {1, 0, 0, 2, 3, 0, 4, 5, 6}},
      {"u", packed.data(), {1, 2, 4, 0, 3, 5, 0, 0, 6}},
      {"s", packed.data(), {1, 2, 4, 2, 3, 5, 4, 5, 6}},
      {"d", diagonal.data(), {7, 0, 0, 0, 8, 0, 0, 0, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    // Both records outlive a pass. Without the reset `doubles_at` would also return the rows of
    // earlier shapes, and `ended` would go past 1.
    recorder() = Recorder{};
    manager_log() = ManagerLog{};
    Object* m = matrix();
    ASSERT_EQ(send(m, sel::add_slice,
                   {item_ptr(attr::matrix_values, const_cast<double*>(c.values)), item_i32(attr::rows, 3),
                    item_i32(attr::columns, 3), shape(c.shape)}),
              0);
    ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), 0);
    std::vector<double> cells;
    for (int32_t col = 1; col <= 3; ++col) EXPECT_EQ(column_name(table(), col), "Col" + std::to_string(col));
    const std::vector<double> a = doubles_at(column(table(), 1)->row_offset);
    const std::vector<double> b = doubles_at(column(table(), 2)->row_offset);
    const std::vector<double> d = doubles_at(column(table(), 3)->row_offset);
    ASSERT_EQ(a.size(), 3u);
    // The values were gathered per column; taking one from each in turn restores the row order in
    // which the cases are written.
    for (size_t r = 0; r < 3; ++r) cells.insert(cells.end(), {a[r], b[r], d[r]});
    EXPECT_EQ(cells, c.rows);
    EXPECT_EQ(manager_log().templates, std::vector<std::string>{"matrix"});
    EXPECT_EQ(manager_log().ended, 1);
  }
}

// Indexes are zero-based and each cell has its own value, so swapped arguments would show: row 1,
// column 0 gives 20, while row 0, column 1 gives 11. The argument points to the test's call
// counter.
double product(void* argument, int32_t row, int32_t column) {
  ++*static_cast<int32_t*>(argument);
  return (row + 1) * 10.0 + column;
}

// A function slice is refilled row by row from its cell function.
TEST_F(Matrix, FunctionSliceIsRefilledRowByRow) {
  int32_t calls = 0;
  Object* m = matrix();
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::cell_function, reinterpret_cast<void*>(&product)), item_ptr(attr::cell_argument, &calls),
                  item_i32(attr::rows, 2), item_i32(attr::columns, 2), shape("f")}),
            0);
  // The refusal comes before any table is made and leaves the slice usable, as the next
  // `add_matrix` on the same matrix shows.
  ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional), item_i32(attr::matrix_decimals, 1)}),
            st::make(0x8000802Cu));  // 393 belongs to add_slice, not add_matrix
  ASSERT_TRUE(manager_log().made.empty());
  ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), 0);
  EXPECT_EQ(doubles_at(column(table(), 1)->row_offset), (std::vector<double>{10, 20}));
  EXPECT_EQ(doubles_at(column(table(), 2)->row_offset), (std::vector<double>{11, 21}));
  // Four cells need at least four calls; the bound leaves open whether a cell is asked for more
  // than once.
  EXPECT_GE(calls, 4);
}

// Two 2 x 3 slices without keys: six columns Col1..Col6, the first slice's
// under template "matrix", the second's under "matrix2".
TEST_F(Matrix, TwoSlicesSideBySide) {
  const double a[6] = {1, 2, 3, 4, 5, 6}, b[6] = {7, 8, 9, 10, 11, 12};
  Object* m = matrix();
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::matrix_values, const_cast<double*>(a)), item_i32(attr::rows, 2),
                  item_i32(attr::columns, 3)}),
            0);
  // No rows or columns are sent here, so the six columns expected below hold only if the second
  // slice takes over the 2 x 3 of the first.
  ASSERT_EQ(send(m, sel::add_slice, {item_ptr(attr::matrix_values, const_cast<double*>(b))}), 0);
  ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), 0);
  Object* t = table();
  EXPECT_EQ(attribute(t, attr::column_count), 6);
  for (int32_t i = 1; i <= 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(column_name(t, i), "Col" + std::to_string(i));
    EXPECT_EQ(text(column(t, i)->template_name), i <= 3 ? "matrix" : "matrix2");
  }
  // Column 4 is the first column of the second slice, which in row order is b[0] and b[3].
  EXPECT_EQ(doubles_at(column(t, 4)->row_offset), (std::vector<double>{7, 10}));
  // Slices placed side by side share their rows, so the count stays 2 instead of growing to 4.
  EXPECT_EQ(scalar(t, "rs"), 2);
}

// Option letters: "rc" decimals per column, "rb" the format BEST, "r" one
// decimals value for the whole slice.
TEST_F(Matrix, OptionLettersChooseTheFormat) {
  // In row order the first column holds 0.5 and 1.125, the second 123.25 and 2.
  const double values[4] = {0.5, 123.25, 1.125, 2};
  struct Case {
    const char* options;
    bool per_column;
    const char* format;
  } cases[] = {{"rc", true, nullptr}, {"rb", false, "BEST"}, {"r", false, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Object* m = matrix();
    ASSERT_EQ(send(m, sel::add_slice,
                   {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 2),
                    item_i32(attr::columns, 2), shape(c.options)}),
              0);
    ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional), item_i32(attr::column_width, 8)}), 0);
    ColumnRecord* first = column(table(), 1);
    ColumnRecord* second = column(table(), 2);
    EXPECT_EQ(first->format_width, 8);
    if (c.format) {
      EXPECT_EQ(text(first->format_name), c.format);
      EXPECT_EQ(first->decimals, -1);  // BEST chooses its own
    } else {
      EXPECT_EQ(first->format_name, nullptr);
      EXPECT_GE(first->decimals, 0);
      // The first column's largest value (1.125) leaves room for more decimals
      // than the second's (123.25) only when each column counts for itself.
      if (c.per_column) EXPECT_GT(first->decimals, second->decimals);
      else EXPECT_EQ(first->decimals, second->decimals);
    }
  }
}

TEST_F(Matrix, GivenDecimalsServeTheSlice) {
  const double values[2] = {1, 2};
  const int32_t per_column[2] = {3, 1};
  Object* m = matrix();
  // The pointer leads to one count per column, which is why the columns below get 3 and 1. The
  // type is replaced after `item_ptr` has built the item.
  AttributeItem decimals = item_ptr(attr::matrix_decimals, const_cast<int32_t*>(per_column));
  decimals.type = 9;
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 1),
                  item_i32(attr::columns, 2), shape("rc"), decimals}),
            0);
  ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), 0);
  EXPECT_EQ(column(table(), 1)->decimals, 3);
  EXPECT_EQ(column(table(), 2)->decimals, 1);
}

// The width scalars: 278 negative gives its magnitude and "cmxwidth" 12.
TEST_F(Matrix, WidthScalars) {
  const double values[1] = {1};
  struct Case {
    std::vector<AttributeItem> items;
    // Without a width item `cmwidth` is 12. An expected `cmxwidth` of 0 also fits a scalar that
    // was never set, since `scalar` returns 0 for both.
    int32_t cmwidth, cmxwidth;
  } cases[] = {
      {{item_i32(attr::column_width, -10)}, 10, 12},
      {{item_i32(attr::column_width, 9)}, 9, 0},
      {{}, 12, 0},
  };
  for (Case& c : cases) {
    Object* m = matrix();
    ASSERT_EQ(send(m, sel::add_slice,
                   {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 1),
                    item_i32(attr::columns, 1)}),
              0);
    // The template name goes in front of the case's own items, the place it has in the other
    // `add_matrix` calls.
    c.items.insert(c.items.begin(), name("matrix", attr::positional));
    ASSERT_EQ(send(m, sel::add_matrix, c.items), 0);
    EXPECT_EQ(scalar(table(), "cmwidth"), c.cmwidth);
    EXPECT_EQ(scalar(table(), "cmxwidth"), c.cmxwidth);
    // These two do not depend on the width item: they are the same in all three cases.
    EXPECT_EQ(scalar(table(), "csmin"), 2);
    EXPECT_EQ(scalar(table(), "csmax"), 6);
  }
}

// No output: item 421 = 0, or a matrix without slices.
TEST_F(Matrix, NoTableWithoutOutputOrSlices) {
  const double values[1] = {1};
  Object* empty = matrix();
  EXPECT_EQ(send(empty, sel::add_matrix, {name("matrix", attr::positional)}), 0);
  Object* m = matrix();
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 1),
                  item_i32(attr::columns, 1)}),
            0);
  EXPECT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional), item_i32(attr::make_output, 0)}), 0);
  // Nothing resets the log between the two requests, so this one check covers both matrices.
  EXPECT_TRUE(manager_log().made.empty());
  EXPECT_EQ(manager_log().ended, 0);
}

// Slices of different shapes are logged and refused; the process goes on.
TEST_F(Matrix, DifferentShapesAreRefused) {
  const double values[6] = {1, 2, 3, 4, 5, 6};
  std::string log;
  host_log_capture(&log);
  host_debug_log(true);
  Object* m = matrix();
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 2),
                  item_i32(attr::columns, 3)}),
            0);
  // 2 x 3 and 3 x 2 both hold six cells and each slice is accepted by itself; the mismatch is only
  // reported when `add_matrix` brings them together.
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 3),
                  item_i32(attr::columns, 2)}),
            0);
  EXPECT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), st::make(0x8012213Fu));
  host_debug_log(false);
  // The capture writes into a local string, so it is switched off before that string is read and
  // goes out of scope.
  host_log_capture(nullptr);
  EXPECT_NE(log.find("ERROR: YOL.MATRIX: slices have different shapes."), std::string::npos) << log;
  EXPECT_TRUE(manager_log().made.empty());
}

// A refused slice leaves nothing behind: the matrix still has no slice.
TEST_F(Matrix, RefusedSliceLeavesNothing) {
  const double values[4] = {1, 2, 3, 4};
  // An entry is a two-byte length followed by its text. Only the first length is set, to 33, one
  // more than an entry can hold.
  uint8_t long_entry[2 * kKeyEntrySize] = {};
  const int16_t too_long = 33;
  std::memcpy(long_entry, &too_long, 2);
  struct Case {
    const char* what;
    std::vector<AttributeItem> items;
    Status status;
  } cases[] = {
      {"unknown shape", {shape("x")}, st::make(0x80000000u)},
      {"cell texts of a packed shape", {shape("l"), item_ptr(attr::cell_block, const_cast<char*>("ab")), item_i32(attr::cell_width, 1)},
       st::make(0x80000000u)},
      {"key entry over 32", {item_ptr(attr::row_key_entries, long_entry)}, st::bad_item},
      {"unknown item", {item_i32(attr::csmin, 1)}, st::make(0x8000802Cu)},
      {"name format with a text conversion", {item_ptr(attr::column_key_format, const_cast<char*>("%s"))}, st::bad_item},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object* m = matrix();
    // The valid items follow the case's own, so a refusal can only come from the item under test
    // or from how it combines with these.
    c.items.push_back(item_ptr(attr::matrix_values, const_cast<double*>(values)));
    c.items.push_back(item_i32(attr::rows, 2));
    c.items.push_back(item_i32(attr::columns, 2));
    EXPECT_EQ(send(m, sel::add_slice, c.items), c.status);
    // A slice left linked after the refusal would make the `add_matrix` below send a table.
    EXPECT_EQ(matrix_of(m)->first_slice, nullptr);
    EXPECT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), 0);
  }
  EXPECT_TRUE(manager_log().made.empty());
}

// Keys: row keys as handles make RowName (with "id"), column keys as 34-byte
// entries name the columns; a given count leaves the rest to "Col%d".
TEST_F(Matrix, KeysNameRowsAndColumns) {
  const double values[6] = {1, 2, 3, 4, 5, 6};
  StringHandle rows[2] = {h("first"), h("second")};
  uint8_t entries[3 * kKeyEntrySize] = {};
  // Writes the length into the first two bytes of entry i and the text right after it, without a
  // terminator. With 34-byte entries, entry 1 has its length at byte 34 and its text at byte 36.
  auto entry = [&](int i, const char* text) {
    const int16_t n = static_cast<int16_t>(std::strlen(text));
    std::memcpy(entries + i * kKeyEntrySize, &n, 2);
    std::memcpy(entries + i * kKeyEntrySize + 2, text, static_cast<size_t>(n));
  };
  // The length of 7 includes the two trailing blanks, yet the column is expected as "Alpha", so
  // blanks at the end of a key are dropped.
  entry(0, "Alpha  ");
  entry(1, "Beta");
  // Filled in but outside the given count of 2, so this name must not reach the table.
  entry(2, "Gamma");
  AttributeItem row_handles = item_ptr(attr::row_names, rows);
  // The item type tells what the pointer leads to, here an array of string handles instead of key
  // entries.
  row_handles.type = keytype::handles;
  Object* m = matrix();
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 2),
                  item_i32(attr::columns, 3), row_handles, item_ptr(attr::column_key_entries, entries),
                  item_i32(attr::column_key_count, 2)}),
            0);
  EXPECT_EQ(matrix_of(m)->first_slice->row_keys.result, rows);  // handles are used as given
  ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional), name("Rows", attr::row_label)}), 0);
  Object* t = table();
  EXPECT_EQ(column_name(t, 1), "RowName");
  EXPECT_EQ(text(column(t, 1)->label), "Rows");
  // Equals the length of "second", the longer of the two row keys.
  EXPECT_EQ(column(t, 1)->format_width, 6);
  EXPECT_EQ(column_name(t, 2), "Alpha");
  EXPECT_EQ(column_name(t, 3), "Beta");
  // Row keys take table column 1 and shift the data columns by one. The default name still counts
  // matrix columns, so table column 4 is "Col3".
  EXPECT_EQ(column_name(t, 4), "Col3");
  // The first two items select the column and the scalar; the third comes back with the value.
  AttributeItem id[3] = {item_i32(attr::column_number, 1), name("id", attr::scalar_name),
                         item_of(attr::scalar_value, 0)};
  EXPECT_EQ(wobmth(t, nullptr, sel::col_info, 3, id), 0);
  EXPECT_EQ(data_item_int(id[2]), 1);
  std::vector<std::string> names;
  for (const Delivery& d : recorder().calls)
    for (int32_t r = 0; r < d.rows; ++r) {
      StringHandle handle = nullptr;
      // The row holds the handle itself, eight bytes, and not the text, which is looked up
      // afterwards.
      std::memcpy(&handle, d.bytes.data() + int64_t{r} * recorder().row_length + column(t, 1)->row_offset, 8);
      names.push_back(text(handle));
    }
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second"}));
}

// A name format with one integer conversion numbers the keys from the column
// total on; a second slice goes on counting.
TEST_F(Matrix, NameFormatNumbersColumns) {
  const double values[2] = {1, 2};
  Object* m = matrix();
  // Both slices use the same format: the first gets V01 and V02, the second V03 and V04. Numbering
  // that restarted per slice would repeat V01.
  for (int k = 0; k < 2; ++k)
    ASSERT_EQ(send(m, sel::add_slice,
                   {item_ptr(attr::matrix_values, const_cast<double*>(values)), item_i32(attr::rows, 1),
                    item_i32(attr::columns, 2), item_ptr(attr::column_key_format, const_cast<char*>("V%02d"))}),
              0);
  ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), 0);
  EXPECT_EQ(column_name(table(), 1), "V01");
  EXPECT_EQ(column_name(table(), 4), "V04");
}

// The manager's request: slice and table items sorted out of one list.
TEST_F(Matrix, ManagerRequestMakesOneSliceAndItsTable) {
  const double values[4] = {1, 2, 3, 4};
  std::vector<AttributeItem> items = {name("matrix", attr::positional), name("Results"),
                                      item_ptr(attr::matrix_values, const_cast<double*>(values)),
                                      item_i32(attr::rows, 2), item_i32(attr::columns, 2), shape("rb"),
                                      item_i32(attr::column_width, 7)};
  ASSERT_EQ(matrix_request(size32(items.size()), items.data()), 0);
  ASSERT_EQ(manager_log().ended, 1);
  // Without row keys the first matrix column opens the row, so offset 0 reads it directly: 1 and
  // 3.
  EXPECT_EQ(doubles_at(0), (std::vector<double>{1, 3}));
  EXPECT_EQ(manager_log().templates, std::vector<std::string>{"matrix"});
  // An item of neither list fails the table and nothing is sent.
  items.push_back(item_i32(attr::stored_copy, 1));
  // `data()` is taken again because `push_back` may have moved the items.
  EXPECT_EQ(matrix_request(size32(items.size()), items.data()), st::make(0x8000802Cu));
  EXPECT_EQ(manager_log().ended, 1);
}

// A prefix goes before the first slice's own column keys; cell texts of a
// fixed-width block become a handle column per matrix column.
TEST_F(Matrix, PrefixedKeysAndCellTexts) {
  // Cell (r, c) starts at byte (r * 2 + c) * 4, so cell (1, 0) is at byte 8, "ef". The padding
  // blanks do not appear in the expected texts.
  const char block[] = "ab  cd  ef  gh  ";  // 2 x 2 cells of width 4
  uint8_t entries[2 * kKeyEntrySize] = {};
  for (int i = 0; i < 2; ++i) {
    const int16_t n = 1;
    std::memcpy(entries + i * kKeyEntrySize, &n, 2);
    entries[i * kKeyEntrySize + 2] = static_cast<uint8_t>('X' + i);
  }
  Object* m = matrix();
  ASSERT_EQ(send(m, sel::add_slice,
                 {item_ptr(attr::cell_block, const_cast<char*>(block)), item_i32(attr::cell_width, 4),
                  item_i32(attr::rows, 2), item_i32(attr::columns, 2), item_ptr(attr::column_key_entries, entries),
                  item_text(attr::column_key_prefix, "Est_")}),
            0);
  ASSERT_EQ(send(m, sel::add_matrix, {name("matrix", attr::positional)}), 0);
  Object* t = table();
  EXPECT_EQ(column_name(t, 1), "Est_X");
  EXPECT_EQ(column_name(t, 2), "Est_Y");
  EXPECT_EQ(column(t, 1)->type, coltype::handle);
  std::vector<std::string> cells;
  // Collected one column after the other, which is why "ef" from the second row comes before "cd"
  // from the first.
  for (int32_t col = 1; col <= 2; ++col)
    for (const Delivery& d : recorder().calls)
      for (int32_t r = 0; r < d.rows; ++r) {
        StringHandle handle = nullptr;
        std::memcpy(&handle, d.bytes.data() + int64_t{r} * recorder().row_length + column(t, col)->row_offset, 8);
        cells.push_back(text(handle));
      }
  EXPECT_EQ(cells, (std::vector<std::string>{"ab", "ef", "cd", "gh"}));
}

// A key format is filled with a single integer, so a second conversion would have no argument, and
// "%s" or "%n" would treat the number as a pointer. "%%" is literal text and does not count as a
// conversion. Flags and short widths pass, while the four-digit width is refused.
TEST(MatrixFormat, OneIntegerConversionOnly) {
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {{"Col%d", true}, {"%05i%%", true}, {"%d%d", false}, {"%s", false},
               {"%n", false},   {"%1234d", false}, {"%-3d", true},
               // A pattern without a number names every key alike.
               {"abc", true}};
  for (const Case& c : cases) EXPECT_EQ(one_integer_format(c.text), c.ok) << c.text;
}

}  // namespace
