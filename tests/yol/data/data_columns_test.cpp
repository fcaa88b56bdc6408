// Columns of YOL.DATA: the row layout, buffer sizes, bad input and removal.
#include "host/stores/datasets.h"
#include "yol/data/data_fixture.h"

namespace testing_support {
namespace {

class DataColumns : public DataTest {};

struct LayoutCase {
  const char* title;
  std::vector<std::vector<int32_t>> columns;  // {type, length}; type 0: name only
  int32_t last_offset;
  int32_t last_width;
  int32_t row_length;  // after odo_init
};

// A fixed text has a 4-byte length word before its characters, and last_offset points past that
// word. For int32 then text of 10, the integer takes 0 to 3, the word 4 to 7 and the text 8 to 17;
// the 18 bytes are rounded up to a row of 24. A varying text has width 0 and takes an 8-byte place
// aligned to 8.
TEST_F(DataColumns, LayoutPlacesEachTypeAligned) {
  const LayoutCase cases[] = {
      {"name only: numeric of 8 bytes", {{0, 0}}, 0, 8, 8},
      {"int32 then text of 10", {{3, 0}, {20, 10}}, 8, 10, 24},
      {"byte then varying text", {{1, 0}, {20, 0}}, 8, 0, 16},
      {"byte, int16, double of 4", {{1, 0}, {2, 0}, {5, 4}}, 8, 4, 16},
      {"text of type 6 and 17", {{6, 3}, {17, 5}}, 12, 5, 24},
      {"type 6 of length 0: varying", {{1, 0}, {6, 0}}, 8, 0, 16},
  };
  for (const auto& c : cases) {
    Object* o = make_data();
    int n = 0;
    for (const auto& col : c.columns) {
      std::vector<AttributeItem> items = {name("c" + std::to_string(++n))};
      // Type 0 sends the name alone, so the column gets its default type; a length is sent just
      // for types from 5 up.
      if (col[0]) items.push_back(item_i32(attr::value_type, col[0]));
      if (col[0] >= 5) items.push_back(item_i32(attr::length, col[1]));
      ASSERT_EQ(send(o, sel::new_col, items), 0) << c.title;
    }
    ColumnRecord* last = column(o, n);
    ASSERT_NE(last, nullptr) << c.title;
    EXPECT_EQ(last->row_offset, c.last_offset) << c.title;
    EXPECT_EQ(last->width, c.last_width) << c.title;
    ASSERT_EQ(init(o), 0) << c.title;
    EXPECT_EQ(attribute(o, attr::row_length), c.row_length) << c.title;
    host_delete(o);
  }
}

TEST_F(DataColumns, NameOnlyColumnIsNumericAndType6IsRecordedAs20) {
  Object* o = make_data();
  ASSERT_EQ(send(o, sel::new_col, {name("x")}), 0);
  ASSERT_EQ(send(o, sel::new_col, {name("t"), item_i32(attr::value_type, 6), item_i32(attr::length, 4)}),
            0);
  // The first item selects column 2, and the items after it are filled in place with the answers.
  // The text lands at 12 because the default numeric takes 0 to 7 and the length word 8 to 11.
  AttributeItem info[3] = {item_i32(attr::column_number, 2), item_of(attr::value_type, ty::i32),
                           item_of(attr::row_offset, ty::i32)};
  ASSERT_EQ(wobmth(o, nullptr, sel::col_info, 3, info), 0);
  EXPECT_EQ(info[1].v.i32, 20);
  EXPECT_EQ(info[2].v.i32, 12);
  EXPECT_EQ(column(o, 1)->type, 5);
  host_delete(o);
}

struct SizeCase {
  int32_t row_bytes;  // one text column of row_bytes - 4
  int32_t rows_per_buffer;
  int32_t line_size;
  int32_t buffer_size;
  int32_t rows;
};

TEST_F(DataColumns, BufferSizeFollowsRowsLineSizeAndLimit) {
  // Ten rows asked for give a buffer of eleven, 24 x 11 = 264. With no row count set, the line
  // size gives the rows, 104 x 60 = 6240, but 400 x 60 = 24000 is cut to 16000, which is 40 rows.
  // A line size of 0 gives 64 rows, 104 x 64 = 6656.
  const SizeCase cases[] = {
      {24, 10, 0, 264, 11},
      {104, -1, 60, 6240, 60},
      {400, -1, 60, 16000, 40},
      {104, -1, 0, 6656, 64},
  };
  for (const auto& c : cases) {
    host_print_line_size_override(c.line_size);
    Object* o = make_data();
    ASSERT_EQ(send(o, sel::new_col,
                   {name("t"), item_i32(attr::value_type, 20), item_i32(attr::length, c.row_bytes - 4)}),
              0);
    // A negative count in the table means the attribute is not set at all, so the object works out
    // the rows itself.
    if (c.rows_per_buffer >= 0) {
      AttributeItem set = item_i32(attr::rows_per_buffer, c.rows_per_buffer);
      ASSERT_EQ(wobmth(o, nullptr, sel::set_attrs, 1, &set), 0);
    }
    ASSERT_EQ(init(o), 0);
    EXPECT_EQ(attribute(o, attr::row_length), c.row_bytes);
    EXPECT_EQ(attribute(o, attr::buffer_size), c.buffer_size) << c.row_bytes;
    EXPECT_EQ(attribute(o, attr::rows_per_buffer), c.rows) << c.row_bytes;
    host_delete(o);
  }
}

TEST_F(DataColumns, BadInputAnswersItsStatus) {
  Object* o = make_data();
  EXPECT_EQ(send(o, sel::new_col, {name("a"), item_i32(999, 1)}), st::bad_item);
  EXPECT_EQ(send(o, sel::new_col, {name("a"), item_i32(attr::value_type, 20)}), datastatus::needs_length);
  EXPECT_EQ(send(o, sel::new_col, {name("a"), item_i32(attr::value_type, 9)}), datastatus::bad_type);
  int32_t x = 0;
  EXPECT_EQ(send(o, sel::new_col, {name("a"), item_ptr(attr::source, &x), item_i32(attr::counter, 1)}),
            datastatus::two_sources);
  EXPECT_EQ(attribute(o, attr::column_count), 0) << "a failed new_col adds nothing";
  // This status is a notice and not a refusal: the column is added with its length cut from 40000
  // to 32767. It is column 1 because the four failed calls before it added none.
  EXPECT_EQ(send(o, sel::new_col,
                 {name("long"), item_i32(attr::value_type, 20), item_i32(attr::length, 40000)}),
            datastatus::length_cut);
  EXPECT_EQ(column(o, 1)->width, 32767);
  EXPECT_EQ(send(o, sel::set_col, {name("nosuch", attr::column_name), item_i32(attr::stride, 4)}),
            datastatus::no_column);
  EXPECT_EQ(send(o, sel::put), datastatus::wrong_state);
  EXPECT_EQ(send(o, sel::term), datastatus::wrong_state);
  // Setting both sizes is accepted here; the conflict is answered at dsup_init, where the buffer
  // is worked out.
  AttributeItem sizes[2] = {item_i32(attr::rows_per_buffer, 10), item_i32(attr::buffer_size, 100)};
  ASSERT_EQ(wobmth(o, nullptr, sel::set_attrs, 2, sizes), 0);
  EXPECT_EQ(send(o, sel::dsup_init), datastatus::both_sizes);
  host_delete(o);
}

// Removing the last column gives its place back; removing one in the middle
// keeps every place, so a new column never overlaps a live one.
TEST_F(DataColumns, DeletedColumnsNeverLetALaterOneOverlap) {
  Object* o = make_data();
  int32_t a[3] = {11, 12, 13}, b[3] = {21, 22, 23}, c[3] = {31, 32, 33};
  ASSERT_EQ(send(o, sel::new_col, {name("a"), item_i32(attr::value_type, 3), item_ptr(attr::source, a)}), 0);
  ASSERT_EQ(send(o, sel::new_col,
                 {name("gone"), item_i32(attr::value_type, 20), item_i32(attr::length, 10)}),
            0);
  ASSERT_EQ(send(o, sel::del_col, {name("gone", 0)}), 0);
  // Column a ends at 4; the deleted text had its length word at 4 and its characters from 8. The
  // row length is still unrounded because init has not run.
  EXPECT_EQ(attribute(o, attr::row_length), 4) << "the last column's place, length word included, is back";
  ASSERT_EQ(send(o, sel::new_col, {name("b"), item_i32(attr::value_type, 3), item_ptr(attr::source, b)}), 0);
  ASSERT_EQ(send(o, sel::new_col, {name("c"), item_i32(attr::value_type, 3), item_ptr(attr::source, c)}), 0);
  // Here b sits at 4 and c at 8. Removing b leaves a hole at 4 that d does not fill: d goes to 12,
  // after c. The column numbers do close up, so c becomes column 2 and d column 3.
  ASSERT_EQ(send(o, sel::del_col, {name("b", 0)}), 0);
  ASSERT_EQ(send(o, sel::new_col, {name("d"), item_i32(attr::value_type, 3), item_ptr(attr::source, b)}), 0);
  ASSERT_EQ(column(o, 3)->number, 3);
  const int32_t offset_c = column(o, 2)->row_offset, offset_d = column(o, 3)->row_offset;
  EXPECT_EQ(offset_c, 8);
  EXPECT_EQ(offset_d, 12);
  ASSERT_EQ(init(o), 0);
  // The reader is attached between init and put, so it receives all three rows. Reading them back
  // at both offsets shows that c and d do not overwrite each other.
  reader(o);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 3)}), 0);
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(ints_at(0), (std::vector<int32_t>{11, 12, 13}));
  EXPECT_EQ(ints_at(offset_c), (std::vector<int32_t>{31, 32, 33}));
  EXPECT_EQ(ints_at(offset_d), (std::vector<int32_t>{21, 22, 23}));
  host_delete(o);
}

}  // namespace
}  // namespace testing_support

namespace testing_support {
namespace {

// xvnamei prepares the descriptor first and the fields are set over its result. The descriptor
// keeps the pointers it is given, so the texts must outlive it; the callers pass literals. Every
// descriptor gets width 9 and 2 decimals.
VariableDescriptor variable(const char* name, int8_t type, int32_t length, const char* label, const char* format) {
  VariableDescriptor v{};
  xvnamei(&v);
  v.name = name;
  v.name_length = static_cast<int16_t>(std::strlen(name));
  v.type = type;
  v.length = v.character_length = length;
  v.label = label;
  v.label_length = static_cast<int16_t>(std::strlen(label));
  v.format = format;
  v.format_length = static_cast<int16_t>(std::strlen(format));
  v.format_width = 9;
  v.format_decimals = 2;
  return v;
}

// Host variable descriptors give name, label, type, length and format; a
// name given twice is refused unless the descriptor may rename it.
TEST_F(DataColumns, DescribedColumnsAndUniqueNames) {
  Object* o = make_data();
  VariableDescriptor price = variable("Price", ds_type::numeric, 8, "Unit price", "COMMA");
  VariableDescriptor region = variable("Region", ds_type::character, 12, "Sales region", "$CHAR");
  ASSERT_EQ(send(o, sel::new_col, {item_ptr(attr::descriptor, &price)}), 0);
  ASSERT_EQ(send(o, sel::new_col, {item_ptr(attr::descriptor, &region)}), 0);
  ColumnRecord* p = column(o, 1);
  ColumnRecord* r = column(o, 2);
  EXPECT_EQ(text(p->name), "Price");
  EXPECT_EQ(text(p->label), "Unit price");
  EXPECT_EQ(text(p->format_name), "COMMA");
  EXPECT_EQ(p->type, 5);
  EXPECT_EQ(p->declared_width, 9);
  EXPECT_EQ(p->declared_decimals, 2);
  EXPECT_EQ(p->flags, colflag::described);
  EXPECT_EQ(r->type, 20);
  // The type the descriptor led to, 6, is kept beside the type the column is stored as, 20.
  EXPECT_EQ(r->given_type, 6);
  EXPECT_EQ(r->width, 12);
  // The refused duplicate adds no column, so the renamed one that follows is column 3 and the
  // final count is 4.
  EXPECT_EQ(send(o, sel::new_col, {item_ptr(attr::descriptor, &price)}), smstatus::name_registered);
  ASSERT_EQ(send(o, sel::new_col, {item_ptr(attr::descriptor_renamed, &price)}), 0);
  EXPECT_NE(text(column(o, 3)->name), "Price");
  EXPECT_EQ(column(o, 3)->flags, colflag::renamed);
  ASSERT_EQ(send(o, sel::new_col, {name("Price"), name("t", attr::template_name)}), 0)
      << "a column named through its template stays out of the name set";
  EXPECT_EQ(attribute(o, attr::column_count), 4);
  host_delete(o);
}

// Column scalars: stored with the column, read back by col_info; a double not
// stored comes back missing.
TEST_F(DataColumns, ColumnScalarsAreReadBack) {
  Object* o = make_data();
  ASSERT_EQ(send(o, sel::new_col, {name("x"), name("w", attr::scalar_name), item_i32(attr::scalar_value, 7)}), 0);
  EXPECT_EQ(send(o, sel::new_col, {name("y"), item_i32(attr::scalar_value, 7)}), st::bad_item)
      << "a value without a name";
  // After the item that picks the column, names and values go in pairs: each value item is filled
  // for the scalar named just before it. The type set in the value item says how the answer is
  // wanted.
  AttributeItem info[5] = {name("x", attr::column_name), name("w", attr::scalar_name),
                           item_of(attr::scalar_value, ty::i32), name("none", attr::scalar_name),
                           item_of(attr::scalar_value, ty::dbl)};
  ASSERT_EQ(wobmth(o, nullptr, sel::col_info, 5, info), 0);
  EXPECT_EQ(info[2].v.i32, 7);
  EXPECT_EQ(info[4].type, ty::dbl);
  // The missing value is a NaN, which compares unequal even to itself, so its bits are compared
  // instead: anything above this limit has all of its top 16 bits set.
  EXPECT_GT(static_cast<uint64_t>(info[4].v.i64), 0xFFFEFFFFFFFFFFFFull) << "the missing value";
  host_delete(o);
}

}  // namespace
}  // namespace testing_support
