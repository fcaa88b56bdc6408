// The mode cases of the yoldata group: the same three columns and rows, the
// values found in the producer's memory in each of the ways a column can
// point at them.
#include <functional>

#include "host/classes/methods.h"
#include "selftest/case_frame.h"
#include "selftest/groups.h"
#include "selftest/say.h"
#include "selftest/test_rows.h"
#include "selftest/yoldata_cases.h"

using Items3 = std::vector<AttributeItem>;

// Any letter other than 'i' or 'c' yields the dd column, and `best` matters to dd alone.
std::vector<AttributeItem> column_items(char which, bool best, std::vector<AttributeItem> source) {
  std::vector<AttributeItem> items;
  switch (which) {
    case 'i':
      items = {handle_item(attr::name, "ii"), item_i32(attr::value_type, 3), handle_item(attr::label, "label for ii")};
      break;
    // The text column states its length, while the two numeric columns leave it to their value
    // type.
    case 'c':
      items = {handle_item(attr::name, "cc"), item_i32(attr::value_type, 6), item_i32(attr::length, kTextWidth),
               handle_item(attr::label, "label for cc")};
      break;
    default:
      items = {handle_item(attr::name, "dd"), item_i32(attr::value_type, 5), handle_item(attr::label, "label for dd")};
      if (best) items.push_back(handle_item(attr::format_name, "BEST"));
      items.push_back(item_i32(attr::col_width, 10));
      items.push_back(item_i32(attr::decimals, 2));
      break;
  }
  // The source items follow the description, so one standard column can be combined with any of
  // the modes.
  items.insert(items.end(), source.begin(), source.end());
  return items;
}

// The columns are created in the order ii, cc, dd, which gives them the ordinals 1, 2 and 3 that
// case_colinfo asks for.
Status define_columns(CaseFrame& f, bool best, Items3 ii, Items3 cc, Items3 dd) {
  Status s = f.call(sel::new_col, column_items('i', best, std::move(ii)));
  s = step(s, [&] { return f.call(sel::new_col, column_items('c', best, std::move(cc))); });
  return step(s, [&] { return f.call(sel::new_col, column_items('d', best, std::move(dd))); });
}

namespace {
// The cases fill this by position, so the order of the fields must match their braces. The two
// functions capture the case's local rows by reference, which works because run_mode finishes
// before those locals end.
struct ModeCase {
  const char* title;
  int32_t size;  // 334, or 0 for none
  bool best;
  Items3 ii, cc, dd;     // value sources of the columns
  // Used by the offset modes, where the columns know only offsets and the record address and
  // stride come with the put.
  Items3 put;            // `put` items besides 354
  std::function<void()> first, second;
};

// Runs one mode from start to end: fill, create, define, initialise, attach the reader, put 7
// rows, refill, put 10 rows, terminate. That asks for 17 rows in all, taken from the same memory
// with two sets of values.
Status run_mode(const ModeCase& m) {
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("%s", m.title);
  m.first();
  // A size of 0 also turns the attribute id into 0, so no buffer size is asked for.
  s = f.make_data(m.size ? attr::buffer_size : 0, m.size, "RequiredName");
  s = step(s, [&] { return define_columns(f, m.best, m.ii, m.cc, m.dd); });
  s = step(s, [&] { return f.call(sel::dsup_init); });
  s = step(s, [&] { return f.provide_client(0); });
  // The list is built anew for each put, with the row count first and the mode's extra items after
  // it.
  auto put = [&](int32_t rows) {
    Items3 items = {item_i32(attr::row_count, rows)};
    items.insert(items.end(), m.put.begin(), m.put.end());
    return f.call(sel::put, items);
  };
  s = step(s, [&] { return put(7); });
  // The refill overwrites the memory the first put read from, so it has to come after that put and
  // before the next. It is skipped if anything failed.
  if (s >= 0) m.second();
  s = step(s, [&] { return put(10); });
  return step(s, [&] { return f.call(sel::term); });
}

constexpr const char* kShortBang = "ROW %d!!!!!!!!!!!";
constexpr const char* kLongBang = "ROW %d!!!!!!!!!!!!!";

// The three record arrays of the address-and-offset cases: ii from the first,
// cc from the second, dd from the third.
struct ThreeRecords {
  // The bases differ so that a column read from the wrong array shows in the output: dd belongs to
  // c and starts from 1300.123, where a would give values based on 1100.123.
  RecordRows a, b, c;
  void first() {
    a.first_fill(110, 1100.123);
    b.first_fill(120, 1200.123);
    c.first_fill(130, 1300.123);
  }
  void second() {
    a.second_fill(210, 2100.456768, kLongBang);
    b.second_fill(220, 2200.456768, kLongBang);
    c.second_fill(230, 2300.456768, kLongBang);
  }
  void point() {
    a.point();
    b.point();
    c.point();
  }
};

// Here the offset itself is stored in the item; offset_at below stores the address of a variable
// that holds it.
AttributeItem offset_item(int32_t offset) { return item_i32(attr::offset, offset); }
AttributeItem pointers(void* at) { return item_ptr(attr::source_pointers, at); }
// The variable must stay alive while the columns use it, so the cases keep it as a local until
// run_mode returns.
AttributeItem offset_at(int32_t* at) { return item_ptr(attr::offset_pointer, at); }
// The values lie inside records, so the step from one row to the next is a whole record and not
// the width of the value.
AttributeItem stride32() { return item_i32(attr::stride, sizeof(TestRecord)); }
}  // namespace

// The one mode case that sets a buffer size. Each column points straight at its own array, so the
// puts need nothing but a row count.
Status case_address(const CaseCall&) {
  ArrayRows rows;
  return run_mode({"NOTE:\nNOTE: Testing ODO address mode.\nNOTE:", 100, false, {source(rows.ii.data())},
                   {source(rows.cc.data())}, {source(rows.dd.data())}, {},
                   [&] { rows.first_fill(1000.123); }, [&] { rows.second_fill(2000.45678, kShortBang); }});
}

// The columns hold only their place within a record. The record array and its stride are passed
// with both puts.
Status case_offset(const CaseCall&) {
  RecordRows rows;
  return run_mode({"NOTE:\nNOTE: Testing ODO offset mode.\nNOTE:", 0, true, {offset_item(kOffsetII)},
                   {offset_item(kOffsetCC)}, {offset_item(kOffsetDD)}, {source(rows.rec.data()), stride32()},
                   [&] { rows.first_fill(100, 1000.123); },
                   [&] { rows.second_fill(200, 2000.456768, kLongBang); }});
}

// point() runs before the columns take the pointer arrays, and is called once for both puts.
Status case_ind_address(const CaseCall&) {
  ArrayRows rows;
  rows.point();
  return run_mode({"NOTE:\nNOTE: Testing ODO indirect address mode.\nNOTE:", 0, false, {pointers(rows.ii_at.data())},
                   {pointers(rows.cc_at.data())}, {pointers(rows.dd_at.data())}, {},
                   [&] { rows.first_fill(1000.123); }, [&] { rows.second_fill(2000.45678, kShortBang); }});
}

// As in case_offset the record address comes with the put, but each column finds its offset
// through a variable of this function.
Status case_ind_offset(const CaseCall&) {
  RecordRows rows;
  int32_t at_ii = kOffsetII, at_cc = kOffsetCC, at_dd = kOffsetDD;
  return run_mode({"NOTE:\nNOTE: Testing ODO indirect offset mode.\nNOTE:", 0, true, {offset_at(&at_ii)},
                   {offset_at(&at_cc)}, {offset_at(&at_dd)}, {source(rows.rec.data()), stride32()},
                   [&] { rows.first_fill(100, 1000.123); },
                   [&] { rows.second_fill(200, 2000.456768, kLongBang); }});
}

// Each column carries a base, a stride and an offset of its own, so the three can come from
// different record arrays and the put adds nothing.
Status case_address_offset(const CaseCall&) {
  ThreeRecords r;
  return run_mode({"NOTE:\nNOTE: Testing ODO address-and-offset mode.\nNOTE:", 0, true,
                   {source(r.a.rec.data()), stride32(), offset_item(kOffsetII)},
                   {source(r.b.rec.data()), stride32(), offset_item(kOffsetCC)},
                   {source(r.c.rec.data()), stride32(), offset_item(kOffsetDD)}, {}, [&] { r.first(); },
                   [&] { r.second(); }});
}

// A pointer for each row replaces the base and stride, so no stride item is given; the fixed
// offset then picks the field within the record.
Status case_ind_address_offset(const CaseCall&) {
  ThreeRecords r;
  r.point();
  return run_mode({"NOTE:\nNOTE: Testing ODO indirect-address-and-offset mode.\nNOTE:", 0, true,
                   {pointers(r.a.at.data()), offset_item(kOffsetII)}, {pointers(r.b.at.data()), offset_item(kOffsetCC)},
                   {pointers(r.c.at.data()), offset_item(kOffsetDD)}, {}, [&] { r.first(); }, [&] { r.second(); }});
}

// Base and stride are direct, as in case_address_offset, and only the offset is reached through a
// variable.
Status case_address_ind_offset(const CaseCall&) {
  ThreeRecords r;
  int32_t at_ii = kOffsetII, at_cc = kOffsetCC, at_dd = kOffsetDD;
  return run_mode({"NOTE:\nNOTE: Testing ODO address-and-indirect-offset mode.\nNOTE:", 0, true,
                   {source(r.a.rec.data()), stride32(), offset_at(&at_ii)},
                   {source(r.b.rec.data()), stride32(), offset_at(&at_cc)},
                   {source(r.c.rec.data()), stride32(), offset_at(&at_dd)}, {}, [&] { r.first(); },
                   [&] { r.second(); }});
}

// Both parts are indirect: the record through the row's pointer, the offset through a variable.
// The pointer arrays and the three variables must last until run_mode returns.
Status case_ind_address_ind_offset(const CaseCall&) {
  ThreeRecords r;
  r.point();
  int32_t at_ii = kOffsetII, at_cc = kOffsetCC, at_dd = kOffsetDD;
  return run_mode({"NOTE:\nNOTE: Testing ODO indirect-address-and-indirect-offset mode.\nNOTE:", 0, true,
                   {pointers(r.a.at.data()), offset_at(&at_ii)}, {pointers(r.b.at.data()), offset_at(&at_cc)},
                   {pointers(r.c.at.data()), offset_at(&at_dd)}, {}, [&] { r.first(); }, [&] { r.second(); }});
}
