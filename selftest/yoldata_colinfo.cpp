// yoldata_col_info: every column described by ordinal, then found again by
// its name, as `col_info` answers.
#include <array>
#include <string>

#include "host/classes/methods.h"
#include "host/core/type_names.h"
#include "selftest/say.h"
#include "selftest/test_rows.h"
#include "selftest/yoldata_cases.h"
#include "yol/include/data_records.h"
#include "yol/include/yol_services.h"

namespace {
// A handle's text through the string manager, in a 20-character buffer.
std::string handle_text(StringHandle h) {
  // A null handle, no string manager or a failed lookup gives an empty string, so a column without
  // a label or format prints as blank and the case goes on.
  Object* strings = yolv::yolgsm();
  if (!h || !strings) return {};
  char text[20];
  AttributeItem items[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
  items[0].v.ptr = h;
  // The capacity travels in the item with the buffer's address. The text is copied into the
  // returned string because the buffer ends with this function.
  items[1].v.counted.cap = sizeof text;
  items[1].p.ptr = text;
  if (failed(send(strings, sel::get_string, std::span<AttributeItem>(items)))) return {};
  return std::string(items[1].text_view());
}

void say_text(const char* label, const std::string& text) {
  say(" %s: %.*s", label, static_cast<int>(text.size()), text.data());
}

// The first item asks the question and the other twelve receive the answers. They are read back by
// position, so moving or inserting an item means changing the indexes below. `*name` is set only
// on success, for by_name to use later.
Status by_ordinal(CaseFrame& f, int32_t ordinal, StringHandle* name) {
  std::vector<AttributeItem> items = {
      item_i32(attr::column_number, ordinal), item_of(attr::row_offset, ty::i32), item_of(attr::name, ty::handle),
      item_of(attr::label, ty::handle),       item_of(attr::value_type, ty::i32), item_of(attr::length, ty::i32),
      item_of(attr::format_name, ty::handle), item_of(attr::col_width, ty::i32),  item_of(attr::decimals, ty::i32),
      item_of(attr::source_kind, ty::i32),    item_of(attr::offset_kind, ty::i32), item_of(attr::stride, ty::i32),
      item_of(attr::continue_flag, ty::i32)};
  const Status s = f.ask(sel::col_info, items);
  if (failed(s)) return s;
  *name = static_cast<StringHandle>(items[2].v.ptr);
  say("\nColumn %d:", ordinal);
  say(" buffer offset: %d", item_int(items[1]));
  say_text("name", handle_text(*name));
  say_text("label", handle_text(static_cast<StringHandle>(items[3].v.ptr)));
  say(" type: %s", wobprms(item_int(items[4])));
  say(" length: %d", item_int(items[5]));
  say_text("format name", handle_text(static_cast<StringHandle>(items[6].v.ptr)));
  say(" format width: %d", item_int(items[7]));
  say(" format decimals: %d", item_int(items[8]));
  say(" address mode: %d", item_int(items[9]));
  say(" offset mode: %d", item_int(items[10]));
  say(" increment: %d", item_int(items[11]));
  say(" retain increment: %d", item_int(items[12]));
  return s;
}

// Asks the same method with a name handle in place of an ordinal. The answer is the ordinal and a
// pointer to the column's own record, so most values below come from the record's fields and not
// from items.
Status by_name(CaseFrame& f, StringHandle name) {
  AttributeItem by = item_of(attr::column_name, ty::handle);
  by.v.ptr = name;
  std::vector<AttributeItem> items = {by, item_of(attr::column_number_out, ty::i32),
                                      item_of(attr::column_record, ty::v64)};
  const Status s = f.ask(sel::col_info, items);
  if (failed(s)) return s;
  const auto* c = static_cast<const ColumnRecord*>(items[2].v.ptr);
  const std::string text = handle_text(name);
  say("\nSelect Name: %.*s", static_cast<int>(text.size()), text.data());
  say(" ordinal %d:", item_int(items[1]));
  say(" YOL column info structure:");
  // Without a record the remaining lines are left out, but the call's status still stands.
  if (!c) return s;
  say_text("name", handle_text(c->name));
  say_text("label", handle_text(c->label));
  say(" type: %s", wobprms(c->type));
  say(" length: %d", c->width);
  say_text("format name", handle_text(c->format_name));
  say(" format width: %d", c->format_width);
  say(" format decimals: %d", c->decimals);
  return s;
}
}  // namespace

// ii and cc are given by address and dd through an array of pointers, so the printed address modes
// cover two kinds of source. No row is put: the columns are described after dsup_init and the case
// ends.
Status case_colinfo(const CaseCall&) {
  ArrayRows rows;
  rows.point();
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("NOTE:\nNOTE: Testing ODO COL_INFO method.\nNOTE:");
  rows.first_fill(1000.123);
  s = f.make_data(attr::buffer_size, 100, "RequiredName");
  s = step(s, [&] {
    return define_columns(f, false, {source(rows.ii.data())}, {source(rows.cc.data())},
                          {item_ptr(attr::source_pointers, rows.dd_at.data())});
  });
  s = step(s, [&] { return f.call(sel::dsup_init); });
  // The first loop stores each name handle at ordinal - 1, so column 1 lands in names[0]. A
  // failure there also keeps the second loop from running, so it never looks up a handle that was
  // not filled.
  std::array<StringHandle, 3> names{};
  for (int32_t ordinal = 1; ordinal <= 3 && s >= 0; ++ordinal) s = by_ordinal(f, ordinal, &names[ordinal - 1]);
  for (int32_t i = 0; i < 3 && s >= 0; ++i) s = by_name(f, names[i]);
  return step(s, [&] { return f.call(sel::term); });
}
