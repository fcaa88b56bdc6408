// YOL.TABLE_HELPER through the failure loop: a table of a number, a text and
// a string column written into a store and read back row by row, with every
// pool allocation and then every item-store write failing in turn.
#include <cstring>
#include <vector>

#include "destinations/document/quvdoc.h"
#include "host/stores/itemstore.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "support/temp_libraries.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/include/yol_services.h"

namespace {
using testing_support::FailureCase;
using testing_support::object_life;

// Env builds what one run needs: a data object with three columns, a block of filled rows and a
// new store. store_and_read then takes one helper through both directions, begin_process_data to
// end_process_data for writing and attach, next and detach for reading. Setup problems are
// reported through EXPECT, while the run hands back the first failed Status. The rows in Env serve
// both as input and as the expected values.
constexpr int32_t kRows = 3;

struct Env : testing_support::SessionEnv {
  Env() {
    host_register_module("quvdoc", quvdoc);
    TaskControlBlock* block = yolilcb(session->context, tcbkind::procedure);
    EXPECT_NE(block, nullptr);
    strings = block ? block->string_manager : nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &data, nullptr), 0);
    column("n", coltype::i32, 0);
    column("t", coltype::counted, 5);
    column("s", coltype::handle, 0);
    EXPECT_EQ(send(data, sel::dsup_init), 0);
    AttributeItem length = item_of(attr::row_length, ty::i32);
    send(data, sel::get_attrs, length);
    row_length = length.v.i32;
    // The block is zeroed first, so row bytes that no column value fills have a defined content.
    rows.assign(size_t(kRows) * size_t(row_length), 0);
    for (int32_t r = 0; r < kRows; ++r) {
      uint8_t* row = rows.data() + size_t(r) * size_t(row_length);
      const int32_t n = r + 1, len = 2;
      // Row 0 gets "even", row 1 "odd" and row 2 "even" again, so one string occurs twice in the
      // column.
      const StringHandle s = yolstxt(strings, r % 2 ? "odd" : "even", r % 2 ? 3 : 4);
      std::memcpy(row + offset(1), &n, 4);
      // A text column's row_offset points at its characters. The length word lies in the 4 bytes
      // before it.
      std::memcpy(row + offset(2) - 4, &len, 4);
      std::memcpy(row + offset(2), "ab", 2);
      std::memcpy(row + offset(3), &s, 8);
    }
    EXPECT_EQ(xysopen(0, &store, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
  }
  ~Env() {
    // Closing with delete_store also removes the store, so nothing is left for the next run. Both
    // members are tested first because the constructor may not have got as far as setting them.
    if (store) xysclos(store, is_close::delete_store);
    if (data) host_delete(data);
  }
  void column(const char* name, int32_t type, int32_t length) {
    AttributeItem named = item_of(attr::name, ty::handle);
    named.v.ptr = yolstxt(strings, name, int32_t(std::strlen(name)));
    std::vector<AttributeItem> items = {named, item_i32(attr::value_type, type)};
    if (length) items.push_back(item_i32(attr::length, length));
    EXPECT_EQ(send(data, sel::new_col, std::span<AttributeItem>(items)), 0);
  }
  // Column numbers start at 1, and row_offset is read here after dsup_init has laid out the row.
  int32_t offset(int32_t number) {
    AttributeItem items[2] = {item_i32(attr::column_number, number), item_of(attr::column_record, 0)};
    EXPECT_EQ(send(data, sel::col_info, std::span<AttributeItem>(items)), 0);
    return static_cast<ColumnRecord*>(items[1].v.ptr)->row_offset;
  }

  testing_support::TempLibraries libraries{"helperloop"};
  Object* strings = nullptr;
  Object* data = nullptr;
  IsHandle store = 0;
  int32_t row_length = 0;
  std::vector<uint8_t> rows;
};

// Stores the rows, then reads them back and checks them.
Status store_and_read(Env& e, Object* helper) {
  Status s = send(helper, sel::begin_process_data, item_obj(0, e.data), item_obj(0, e.strings),
                  item_stream(0, e.store), item_obj(0, nullptr));
  if (!failed(s)) s = send(helper, sel::process_data, item_ptr(0, e.rows.data()), item_i32(0, kRows), item_i32(0, 1));
  // The end call is sent even if begin or process failed. The earlier failure is the one returned,
  // and a failure of the end call counts when the others succeeded.
  const Status ended = send(helper, sel::end_process_data);
  if (failed(s) || failed(ended)) return failed(s) ? s : ended;
  if (failed(s = send(helper, sel::attach, item_obj(0, e.data), item_obj(0, e.strings), item_stream(0, e.store))))
    return s;
  std::vector<uint8_t> row(static_cast<size_t>(e.row_length));
  for (int32_t r = 0;; ++r) {
    AttributeItem items[2] = {item_of(attr::at_end, ty::i32), item_ptr(attr::buffer, row.data())};
    if (failed(s = send(helper, sel::next, std::span<AttributeItem>(items)))) return s;
    // The end code is looked at before the comparison, because the call after row 2 delivers no
    // row to compare.
    if (items[0].v.i32 != 0) {
      EXPECT_EQ(r, kRows);
      break;
    }
    const uint8_t* want = e.rows.data() + size_t(r) * size_t(e.row_length);
    EXPECT_EQ(std::memcmp(row.data() + e.offset(1), want + e.offset(1), 4), 0) << r;
    // Six bytes are the length word and the two characters "ab"; the rest of the column's width is
    // not compared.
    EXPECT_EQ(std::memcmp(row.data() + e.offset(2) - 4, want + e.offset(2) - 4, 6), 0) << r;
    StringHandle got = nullptr;
    std::memcpy(&got, row.data() + e.offset(3), 8);
    // The handle read back is compared through its text, not by its pointer value.
    EXPECT_EQ(yolgstr_copy(e.strings, got), r % 2 ? "odd" : "even") << r;
  }
  return send(helper, sel::detach);
}

const FailureCase<Env> kCases[] = {
    {"YOL.TABLE_HELPER", [](Env& e) {
       return object_life("yol", "table_helper", {}, [&e](Object* h) { return store_and_read(e, h); });
     }},
};
YOL_FAILURE_LOOP(TableHelperLoop, Env, kCases);
}  // namespace
