// PRINTER.ROW's merging of a spanning cell (modify_row): the cells it covers
// leave the row, the others stay in order and the spanning cell comes last;
// the cells that leave are let go once the row's list has been walked (the
// sanitizers see any cell reached after it went).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "printer_fixture.h"

namespace {
using printer_test::CapturedPrinterTest;

class PrinterRow : public CapturedPrinterTest {
 protected:
  void SetUp() override {
    CapturedPrinterTest::SetUp();
    ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  }
  Status cell(const std::string& text, int32_t span = 1) {
    Status s = ::send(doc_, sel::cell_start, item_text(attr::cell_text, text), item_i32(attr::cell_col_span, span));
    return failed(s) ? s : ::send(doc_, sel::cell_end);
  }
  // Begins a table whose body has the rows "one" "two" "three" "four" and
  // "left" "across" (two columns) "right".
  void two_rows() {
  ASSERT_EQ(::send(doc_, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_start), 0);
  ASSERT_EQ(::send(doc_, sel::row_start), 0);
  for (const char* text : {"one", "two", "three", "four"}) ASSERT_EQ(cell(text), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::row_end), 0);
  ASSERT_EQ(::send(doc_, sel::row_start), 0);
  ASSERT_EQ(cell("left"), 0) << log_;
  ASSERT_EQ(cell("across", 2), 0) << log_;
  ASSERT_EQ(cell("right"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::row_end), 0);
  }
  static std::vector<std::string> texts(Object* row) {
    std::vector<std::string> out;
    const GenRowData* r = genrow_data(row);
    for (int32_t k = 0; k < r->cell_count; ++k) {
      const GenString& t = gencell_data(r->cells[k])->text;
      out.emplace_back(t.text, static_cast<size_t>(t.length));
    }
    return out;
  }
};

TEST_F(PrinterRow, ASpanReplacesTheCellsItCovers) {
  ASSERT_NO_FATAL_FAILURE(two_rows());
  Object* table = gendoc_data(doc_)->table;
  ASSERT_NE(table, nullptr);
  const RowList& body = gentable_data(table)->lists[section::body];
  ASSERT_EQ(body.count, 2);
  Object* first = body.rows[0];
  Object* span = genrow_data(body.rows[1])->cells[1];
  ASSERT_EQ(texts(body.rows[1])[1], "across");
  ASSERT_EQ(::send(first, sel::modify_row, item_obj(attr::modification, span)), 0) << log_;
  EXPECT_EQ(texts(first), (std::vector<std::string>{"one", "four", "across"}));
  // Again with the span already in the row: nothing more leaves, it stays last.
  ASSERT_EQ(::send(first, sel::modify_row, item_obj(attr::modification, span)), 0) << log_;
  EXPECT_EQ(texts(first), (std::vector<std::string>{"one", "four", "across"}));
  ASSERT_EQ(::send(doc_, sel::body_end), 0);
  ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
}

TEST_F(PrinterRow, AModificationWithoutACellIsRefused) {
  ASSERT_EQ(::send(doc_, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_start), 0);
  ASSERT_EQ(::send(doc_, sel::row_start), 0);
  ASSERT_EQ(cell("one"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::row_end), 0);
  Object* row = gentable_data(gendoc_data(doc_)->table)->lists[section::body].rows[0];
  EXPECT_TRUE(failed(::send(row, sel::modify_row, item_obj(attr::modification, row))));
  EXPECT_EQ(texts(row), (std::vector<std::string>{"one"}));
  ASSERT_EQ(::send(doc_, sel::body_end), 0);
  ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
}

// A merge asked for with the row that owns the span lists (as the table asks
// it): that row keeps the cells that left and the spanning cell, names the
// merged row as its modifier, and its do_mods undoes the merge (the first
// list) or makes it again (the second), writing nothing down twice.
TEST_F(PrinterRow, TheSpanListsUndoAndRedoTheMerge) {
  ASSERT_NO_FATAL_FAILURE(two_rows());
  const RowList& body = gentable_data(gendoc_data(doc_)->table)->lists[section::body];
  ASSERT_EQ(body.count, 2);
  Object* row = body.rows[0];
  Object* owner = body.rows[1];
  Object* span = genrow_data(owner)->cells[1];
  ASSERT_EQ(::send(row, sel::modify_row, item_obj(attr::modification, span), item_obj(attr::modified_row, owner)), 0)
      << log_;
  EXPECT_EQ(texts(row), (std::vector<std::string>{"one", "four", "across"}));
  const GenRowData* o = genrow_data(owner);
  EXPECT_EQ(o->modifier, row);
  ASSERT_EQ(o->mods[0].count, 2) << "the cells that left";
  EXPECT_EQ(o->mods[1].count, 1) << "the spanning cell";
  ASSERT_EQ(::send(owner, sel::do_mods, item_i32(attr::first_mods, 1)), 0) << log_;
  EXPECT_EQ(texts(row), (std::vector<std::string>{"one", "four", "two", "three"})) << "undone";
  ASSERT_EQ(::send(owner, sel::do_mods, item_i32(attr::first_mods, 0)), 0) << log_;
  EXPECT_EQ(texts(row), (std::vector<std::string>{"one", "four", "across"})) << "made again";
  EXPECT_EQ(o->mods[0].count, 2) << "nothing written down twice";
  EXPECT_EQ(o->mods[1].count, 1);
  ASSERT_EQ(::send(doc_, sel::body_end), 0);
  ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
}
}  // namespace
