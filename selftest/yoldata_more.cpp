// The yoldata cases beyond the modes: rewind, streams with named scalars,
// ragged texts, retain increments, a data-set source, a data object without
// columns, and the procedure example that sends a table to the destinations.
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "host/stores/itemstore.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "selftest/say.h"
#include "selftest/test_rows.h"
#include "selftest/yoldata_cases.h"
#include "yol/include/yol_services.h"

namespace {
using ItemList = std::vector<AttributeItem>;


// A named scalar: the name, then its value.
void scalar(ItemList* items, std::string_view name, AttributeItem value) {
  // A name item and a value item always go in as a pair, name first. The value's id is overwritten
  // here, which is why callers build their values with id 0; `value` is a copy, so the caller's
  // item is unchanged.
  items->push_back(handle_item(attr::scalar_name, name));
  value.id = attr::scalar_value;
  items->push_back(value);
}

// The type tag and the union member written must agree: ty::byte goes with v.b. The id of 0 is a
// placeholder that scalar() replaces.
AttributeItem byte_item(char c) {
  AttributeItem it = item_of(0, ty::byte);
  it.v.b = static_cast<int8_t>(c);
  return it;
}
// Needed because the value goes into the 16-bit member, where item_i32 would tag and store a
// 32-bit one.
AttributeItem i16_item(int16_t v) {
  AttributeItem it = item_of(0, ty::i16);
  it.v.i16 = v;
  return it;
}

// The three standard columns, each with named scalars of its own.
Status scalar_columns(CaseFrame& f, ArrayRows& rows) {
  // The scalar pairs follow the source in the column's own list, which ties them to that column.
  // The values show their origin: the first digit is the column's number, so 22 belongs to the
  // second column and 3.3 to the third.
  ItemList ii = {source(rows.ii.data())}, cc = {source(rows.cc.data())}, dd = {source(rows.dd.data())};
  scalar(&ii, "odo_col1_int_scalar", item_i32(0, 11));
  scalar(&cc, "odo_col2_int_scalar", item_i32(0, 21));
  scalar(&cc, "odo_col2_sht_scalar", item_i32(0, 22));
  scalar(&dd, "odo_col3_int_scalar", item_i32(0, 31));
  scalar(&dd, "odo_col3_sht_scalar", item_i32(0, 32));
  scalar(&dd, "odo_col3_dbl_scalar", item_double(0, 3.3));
  return define_columns(f, false, ii, cc, dd);
}

// The data object's own named scalars, one of each value type.
Status set_scalars(CaseFrame& f) {
  // Six pairs, twelve items, sent in a single scalar_set call. Both callers do this after the
  // columns are defined and before dsup_init.
  ItemList scalars;
  scalar(&scalars, "odo_tchr_scalar", byte_item('c'));
  scalar(&scalars, "odo_sht_scalar", i16_item(5));
  scalar(&scalars, "odo_int_scalar", item_i32(0, 1));
  scalar(&scalars, "odo_lng_scalar", item_i64(0, 7));
  scalar(&scalars, "odo_dbl_scalar", item_double(0, 1.1));
  scalar(&scalars, "odo_tchra_scalar", item_text(0, "scalar value"));
  return f.call(sel::scalar_set, scalars);
}

// An item-store handle open under `parent` (0: the store named by its path).
struct OpenStore {
  // Zero means nothing is open; close() and the destructor depend on it.
  IsHandle handle = 0;
  // Overwrites the handle, so an object already open must be closed first, as case_data_source_is
  // does between its two passes. The name goes with its length and need not end in a null byte.
  Status open(IsHandle parent, std::string_view name, int32_t kind, int32_t access, int32_t* number = nullptr) {
    return xysopen(parent, &handle, name.data(), size32(name.size()), number, kind, access, nullptr);
  }
  // With nothing open it returns 0. The handle is cleared after closing, so a later close() or the
  // destructor does not close it twice.
  Status close() {
    const Status s = handle ? xysclos(handle, 1) : 0;
    handle = 0;
    return s;
  }
  ~OpenStore() { close(); }
};

// A step whose failure writes the status's message and the step's line.
Status checked(Status s, const char* line) {
  // The status is returned unchanged, so the call can be wrapped around any step without altering
  // the flow.
  if (failed(s)) {
    say_status(s);
    say("%s", line);
  }
  return s;
}

// Both passes must use the same store and buffer names, or the second would not find what the
// first wrote. The writing pass does not open "_meta_" itself; only the reading pass does.
constexpr std::string_view kStore = "WORK.TEST_IS";
constexpr std::string_view kBuffers = "buffers_dir";
constexpr std::string_view kMeta = "_meta_";

// The writing pass: rows delivered to a reader that keeps them in the
// store's directory "buffers_dir".
Status write_pass(CaseFrame& f, OpenStore& store, OpenStore& buffers) {
  // The store is opened first because its handle is the parent of the directory. Both stay open
  // when the function returns, and the caller closes them.
  say("\nTesting ODO DATA_SOURCE method for item store source.\n");
  Status s = checked(store.open(0, kStore, is_kind::store, is_access::update), "Error opening item store");
  s = step(s, [&] {
    return checked(buffers.open(store.handle, kBuffers, is_kind::directory, is_access::update),
                   "Error opening directory for buffers of data");
  });
  if (failed(s)) return s;
  say("NOTE:\nNOTE: Generating data in item store.\nNOTE:");
  // The columns point into these arrays, so the arrays must last through both puts.
  ArrayRows rows;
  rows.first_fill(1000.123, "Row %d-----------");
  std::array<StringHandle, kRows> sk{};
  // Makes string handles from the fixed-width texts in rows.cc, starting at index `from` and
  // stepping by `by`. It must run after the texts are filled, since a handle is made from what the
  // field holds at that moment.
  auto handles = [&](int32_t from, int32_t by) {
    for (int32_t r = from; r < kRows; r += by) sk[r] = yolv::yoltxt(&rows.cc[r * kTextWidth], kTextWidth);
  };
  handles(0, 1);
  // The store handle is an integer while the item carries a pointer, hence the two casts. This
  // ties the data object to the store; the buffers directory goes to the reader further down.
  s = f.make_data(attr::buffer_size, 100, "RequiredName", nullptr,
                  {item_ptr(attr::data_store, reinterpret_cast<void*>(static_cast<uintptr_t>(store.handle)))});
  s = step(s, [&] { return scalar_columns(f, rows); });
  s = step(s, [&] {
    // A fourth column whose cells are string handles and not characters, so its source is the
    // array of handles. It repeats the texts of cc by another route.
    return f.call(sel::new_col, {handle_item(attr::name, "sk"), item_i32(attr::value_type, 66),
                                 item_i32(attr::length, kTextWidth), handle_item(attr::label, "label for sk"),
                                 source(sk.data())});
  });
  s = step(s, [&] { return set_scalars(f); });
  s = step(s, [&] { return f.call(sel::dsup_init); });
  if (failed(s)) return s;
  // The reader gets the directory's handle as its extra argument, which the other cases leave out.
  // It is attached after dsup_init and before the first put.
  s = checked(f.provide_client(0, reinterpret_cast<void*>(static_cast<uintptr_t>(buffers.handle))),
              "Error in provide_client()");
  s = step(s, [&] { return f.call(sel::put, {item_i32(attr::row_count, 7)}); });
  // Indexes 0, 2, 4 and so on get new handles, while 1, 3, 5 keep those made before the first put.
  // The second put thus delivers a mix of new and earlier handles.
  if (s >= 0) {
    rows.second_fill(2000.45678, "ROW %d!!!!!!!!!!!");
    handles(0, 2);  // the odd rows (the first, third ...) get handles of their new texts
  }
  s = step(s, [&] { return f.call(sel::put, {item_i32(attr::row_count, 10)}); });
  // delete_on_term is 0 because the object is still needed: the dump that follows is sent to it
  // after term.
  s = step(s, [&] { return f.call(sel::term, {item_i32(attr::delete_on_term, 0)}); });
  return step(s, [&] { return checked(f.call(sel::dump), "Error in DUMP"); });
}

// The reading pass: a second, empty data object asked to read the rows back
// from the store's metadata and buffers.
Status read_pass(CaseFrame& f, OpenStore& store, OpenStore& meta, OpenStore& buffers) {
  // Opens the store again by path, then both directories under it, before creating the data
  // object. Failures up to that point fall through to one check; from there on each step is
  // checked on its own, so that the progress lines appear only after success.
  say("\nClosed item store, now getting ready to re-read");
  Status s = checked(store.open(0, kStore, is_kind::store, is_access::read), "Error opening item store");
  // The metadata directory is the one open that passes a number, set to 1; the others leave it
  // null.
  int32_t first = 1;
  s = step(s, [&] {
    return checked(meta.open(store.handle, kMeta, is_kind::directory, is_access::read, &first),
                   "Error opening metadata directory in item store");
  });
  s = step(s, [&] {
    return checked(buffers.open(store.handle, kBuffers, is_kind::directory, is_access::read),
                   "Error opening buffers directory in item store");
  });
  // Created with no size and no name. This pass defines no columns and puts no rows, since both
  // are to come from the store.
  s = step(s, [&] { return checked(f.make_data(0, 0, {}), "Error creating instance of yol.data"); });
  if (failed(s)) return s;
  say("\nSecond (empty) ODO instance created");
  // The reader is attached before the source is named and started, so it is in place when rows
  // begin to arrive.
  s = checked(f.provide_client(0), "Error providing client to data object");
  if (failed(s)) return s;
  say("\nClient set up");
  auto handle = [](const OpenStore& o) { return reinterpret_cast<void*>(static_cast<uintptr_t>(o.handle)); };
  // Two directories are handed over: stored_meta takes the metadata and stored_store takes the
  // buffers directory, not the handle of the store itself. Both must stay open while start_source
  // runs.
  s = checked(f.call(sel::data_source, {item_ptr(attr::stored_meta, handle(meta)), item_ptr(attr::stored_store, handle(buffers))}),
              "Error in DATA_SOURCE");
  if (failed(s)) return s;
  say("\nCompleted DATA_SOURCE method");
  say("\nStarting to read persisted data via START_SOURCE\n");
  // Naming the source and reading it are separate steps, and this one does the reading. It takes
  // no items because data_source has already set what to read.
  s = checked(f.call(sel::start_source), "Error in START_SOURCE");
  if (failed(s)) return s;
  say("\nFinished reading persisted data\n");
  return checked(f.call(sel::dump), "Error in DUMP");
}
}  // namespace

Status case_data_source_is(const CaseCall&) {
  // Held in an optional so that the writing frame can be destroyed midway, before the store is
  // closed and reopened.
  std::optional<CaseFrame> writing(std::in_place);
  Status s = writing->begin();
  if (s < 0) return s;
  // Locals are destroyed in reverse order, so on an early return the directories are closed before
  // the store they belong to. The same three objects serve both passes.
  OpenStore store, buffers, meta;
  s = write_pass(*writing, store, buffers);
  CaseFrame reading;
  // The second frame does not call begin(); it borrows the factory and manager. They are copied
  // now because the writing frame is gone after the reset below.
  reading.factory = writing->factory;
  reading.manager = writing->manager;
  if (failed(s)) return s;
  // The order matters: the writing frame goes first, as its data object and reader hold the
  // handles, then the directory, then the store. The store must be closed before read_pass opens
  // it again for reading.
  writing.reset();  // its reader and data object
  buffers.close();
  s = checked(store.close(), "Error closing item store");
  if (failed(s)) return s;
  return read_pass(reading, store, meta, buffers);
}

// The shortest life of a data object: created, initialised and terminated with no column, reader
// or row. It shows that dsup_init and term can be called with an empty column list.
Status case_nocol(const CaseCall&) {
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("NOTE:\nNOTE: Testing ODO no columns.\nNOTE:");
  s = f.make_data(0, 0, "RequiredName");
  s = step(s, [&] { return f.call(sel::dsup_init); });
  return step(s, [&] { return f.call(sel::term); });
}

// With 14 rows to a buffer, 33 rows fill two buffers (28 rows) and leave 5 over, so the run
// crosses buffer boundaries and ends on a partly filled one.
Status case_rewind(const CaseCall&) {
  constexpr int32_t kMany = 33;
  std::array<int32_t, kMany> ii{};
  std::array<char, kMany * kTextWidth> cc{};
  std::array<double, kMany> dd{};
  // r counts from 1 so that the texts do too, and the indexes subtract 1. Row 1 holds 101,
  // 1001.123 and a text starting "Row 1"; row 33 holds 133 and 1033.123.
  for (int32_t r = 1; r <= kMany; ++r) {
    ii[r - 1] = r + 100;
    dd[r - 1] = r + 1000.123;
    format_text(&cc[(r - 1) * kTextWidth], kTextWidth, "Row %d+++++++++++", r);
  }
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("NOTE:\nNOTE: Testing ODO rewind capability.");
  say("NOTE: Buffer size=14 rows, rewind block size=6 rows\nNOTE:");
  s = f.make_data(attr::rows_per_buffer, 14, "RequiredName");
  // The sources are set once and the puts below carry no address, so the columns themselves have
  // to move on from one put to the next. The flag is therefore given to all three.
  const AttributeItem advance = item_i32(attr::continue_flag, 1);
  s = step(s, [&] { return define_columns(f, false, {source(ii.data()), advance}, {source(cc.data()), advance},
                                          {source(dd.data()), advance}); });
  s = step(s, [&] { return f.call(sel::dsup_init); });
  s = step(s, [&] { return f.provide_client(6); });
  // One put for each row, without a row count; the loop ends at the first failure.
  for (int32_t r = 0; r < kMany && s >= 0; ++r) s = f.call(sel::put);
  return step(s, [&] { return f.call(sel::term); });
}

// The same columns, scalars and two puts as write_pass, but with no store behind the data object
// and no column of handles, so the rows go straight to the reader.
Status case_stream(const CaseCall&) {
  ArrayRows rows;
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("NOTE:\nNOTE: Testing ODO stream capability.\nNOTE:");
  rows.first_fill(1000.123, "Row %d-----------");
  s = f.make_data(attr::buffer_size, 100, "RequiredName");
  s = step(s, [&] { return scalar_columns(f, rows); });
  s = step(s, [&] { return set_scalars(f); });
  s = step(s, [&] { return f.call(sel::dsup_init); });
  s = step(s, [&] { return f.provide_client(0); });
  s = step(s, [&] { return f.call(sel::put, {item_i32(attr::row_count, 7)}); });
  // The arrays are reused for the second put, so they are changed only once the first put has
  // succeeded.
  if (s >= 0) rows.second_fill(2000.45678, "ROW %d!!!!!!!!!!!");
  s = step(s, [&] { return f.call(sel::put, {item_i32(attr::row_count, 10)}); });
  return step(s, [&] { return f.call(sel::term); });
}

Status case_ragged(const CaseCall&) {
  // Texts of 9 characters and an end byte, in fields 10 bytes apart.
  std::array<int32_t, kRows> ii{};
  std::array<char, kRows * kTextWidth> cc{};
  std::array<double, kRows> dd{};
  // Row numbers start at 1. The first call sets every row and the second only rows 1, 3, 5 and so
  // on: row 3 goes from 103 and 1003.123 to 203 and 2003.45678, while row 2 keeps 102.
  auto fill = [&](int32_t from, int32_t by, int32_t int_base, double base, const char* text) {
    for (int32_t r = from; r <= kRows; r += by) {
      ii[r - 1] = r + int_base;
      dd[r - 1] = r + base;
      format_text(&cc[(r - 1) * kTextWidth], kTextWidth - 1, text, r);
      // The last byte of the field ends the text: index 9 for row 1, 19 for row 2. Without it a
      // reader looking for the end would run on into the next row's text.
      cc[(r - 1) * kTextWidth + kTextWidth - 1] = '\0';
    }
  };
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("NOTE:\nNOTE: Testing ODO \"ragged text\" mode.\nNOTE:");
  fill(1, 1, 100, 1000.123, "Row %d+++++++++++");
  s = f.make_data(attr::buffer_size, 200, "RequiredName");
  s = step(s, [&] { return f.call(sel::new_col, column_items('i', false, {source(ii.data())})); });
  // Built by hand because column_items gives cc a fixed length. Length 0 leaves the size of a text
  // to its end byte, so the distance between rows cannot follow from the length and has to be
  // stated as a stride.
  s = step(s, [&] {
    return f.call(sel::new_col, {handle_item(attr::name, "cc"), item_i32(attr::value_type, 6), item_i32(attr::length, 0),
                                 handle_item(attr::label, "label for cc"), source(cc.data()),
                                 item_i32(attr::stride, kTextWidth)});
  });
  s = step(s, [&] { return f.call(sel::new_col, column_items('d', false, {source(dd.data())})); });
  s = step(s, [&] { return f.call(sel::dsup_init); });
  s = step(s, [&] { return f.provide_client(0); });
  s = step(s, [&] { return f.call(sel::put, {item_i32(attr::row_count, 7)}); });
  if (s >= 0) fill(1, 2, 200, 2000.45678, "ROW %d!!!!!!!!!!!");
  s = step(s, [&] { return f.call(sel::put, {item_i32(attr::row_count, 10)}); });
  return step(s, [&] { return f.call(sel::term); });
}

// Builds its columns in stages: new_col gives the type, set_col adds name and format by ordinal,
// and the sources come after dsup_init. The continue flag is set through new_col for columns 1 and
// 3 and through set_col for column 2, so both routes are used.
Status case_retain_increment(const CaseCall&) {
  std::array<int32_t, kRows> ii{};
  std::array<char, kRows * kTextWidth> cc{};
  std::array<double, kRows> dd{};
  // Row 0 holds 10, "string0" and 10.0; row 3 holds 13, "string3" and 10.3, so a row that is
  // skipped or repeated is easy to spot.
  for (int32_t r = 0; r < kRows; ++r) {
    ii[r] = 10 + r;
    format_text(&cc[r * kTextWidth], kTextWidth, "string%d", r);
    dd[r] = 10.0 + r / 10.0;
  }
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("Testing ODO retain-increment capability.");
  s = f.make_data(attr::buffer_size, 100, "RequiredName");
  // This item comes first and says which column the items after it belong to.
  auto col = [&](int32_t n) { return item_i32(attr::column_number, n); };
  s = step(s, [&] { return f.call(sel::new_col, {item_i32(attr::value_type, 3), item_i32(attr::continue_flag, 1)}); });
  s = step(s, [&] {
    return f.call(sel::set_col, {col(1), handle_item(attr::name, "a"), handle_item(attr::label, "label for a"),
                                 item_i32(attr::decimals, 0), item_i32(attr::col_width, 20)});
  });
  s = step(s, [&] { return f.call(sel::new_col, {item_i32(attr::value_type, 6), item_i32(attr::length, 10)}); });
  s = step(s, [&] {
    return f.call(sel::set_col, {col(2), handle_item(attr::name, "b"), handle_item(attr::label, "label for b"),
                                 item_i32(attr::decimals, 0), item_i32(attr::col_width, 20),
                                 item_i32(attr::continue_flag, 1)});
  });
  s = step(s, [&] { return f.call(sel::new_col, {item_i32(attr::value_type, 5), item_i32(attr::continue_flag, 1)}); });
  s = step(s, [&] {
    return f.call(sel::set_col, {col(3), handle_item(attr::name, "c"), handle_item(attr::label, "label for c"),
                                 handle_item(attr::format_name, "BEST"), item_i32(attr::decimals, 2),
                                 item_i32(attr::col_width, 10)});
  });
  s = step(s, [&] { return f.call(sel::dsup_init); });
  s = step(s, [&] {
    // One call sets all three sources: each column number starts a new group that runs to the next
    // one. The strides are the sizes of the elements, 4 for the integers, 10 for the text fields
    // and 8 for the doubles; reordering the items would give a source to the wrong column.
    return f.call(sel::set_col, {col(1), source(ii.data()), item_i32(attr::stride, 4), col(2), source(cc.data()),
                                 item_i32(attr::stride, 10), col(3), source(dd.data()), item_i32(attr::stride, 8)});
  });
  // Only a reader that cannot be made or registered fails the case.
  const Status client = f.provide_client(1);
  if (failed(client)) return client;
  // One row per put with no address given, so each put relies on the position the columns kept
  // from the one before.
  for (int32_t r = 0; r < kRows && s >= 0; ++r) s = f.call(sel::put);
  if (s >= 0) f.call(sel::term);
  return 0;
}

// Defines no columns and puts no rows: both come from the data set `odotst` in library `work`,
// which this case does not create and so needs to exist beforehand.
Status case_data_source(const CaseCall&) {
  CaseFrame f;
  Status s = f.begin();
  if (s < 0) return s;
  say("Testing ODO DATA_SOURCE method for data set source.\n");
  s = f.make_data(attr::buffer_size, 100, "RequiredName");
  if (failed(s)) {
    say_status(s);
    say("Error creating instance of yol.data");
    return s;
  }
  auto check = [&](Status r, const char* line) {
    if (failed(r)) {
      say_status(r);
      say("%s", line);
    }
    return r;
  };
  // The reader is attached before the source is named, as in read_pass.
  s = check(f.provide_client(0), "Error providing client to data object");
  s = step(s, [&] {
    return check(f.call(sel::data_source, {item_text(attr::library, "work"), item_text(attr::member, "odotst")}),
                 "Error in DATA_SOURCE");
  });
  s = step(s, [&] {
    // Written inside the step, so the line appears only when the reading is about to start.
    say("Starting to read data set\n");
    return check(f.call(sel::start_source), "Error in START_SOURCE");
  });
  return step(s, [&] {
    say("\nFinished reading data set\n");
    return check(f.call(sel::dump), "Error in DUMP");
  });
}

namespace {
// The procedure example's table: ten rows of five numbers, each row's sum, a
// rating of the sum and a row label.
struct SmileeRows {
  static constexpr int32_t kColumns = 5;
  static constexpr int32_t kLabelWidth = 20;
  std::array<std::array<double, kColumns>, kRows> table{};
  std::array<double, kRows> sums{};
  // A rating column of length -5 copies five bytes from each text as they
  // stand: the texts are blank-padded to five, so nothing is read past them.
  static constexpr int32_t kRatingWidth = 5;
  // One byte more than the rating's width, for the end byte that snprintf writes after the five
  // padded characters.
  std::array<std::array<char, kRatingWidth + 1>, kRows> rating_texts{};
  // These point into rating_texts of the same object, so a copied or moved SmileeRows would still
  // point at the old one. The case keeps a single local instance.
  std::array<const char*, kRows> ratings{};
  std::array<char, kRows * kLabelWidth> labels{};
  std::array<int32_t, kRows> obs{};

  // Cell c of row k is 13 + c * k, so a row's sum is 65 + 10 * k. Rows 0 to 2 (65 to 85) rate
  // ":-0", rows 3 to 5 (95 to 115) "{:-)", and from row 6 (125) on ":-)". The label's format is
  // longer than its field, so the dots fill it to the end.
  SmileeRows() {
    for (int32_t k = 0; k < kRows; ++k) {
      double sum = 0;
      for (int32_t c = 0; c < kColumns; ++c) sum += table[k][c] = 13 + c * k;
      sums[k] = sum;
      std::snprintf(rating_texts[k].data(), rating_texts[k].size(), "%-5s", sum < 90 ? ":-0" : sum < 120 ? "{:-)" : ":-)");
      ratings[k] = rating_texts[k].data();
      format_text(&labels[k * kLabelWidth], kLabelWidth, "....Smilee %d.................", k);
    }
  }
};

// A flag has its own type tag but is stored through the 32-bit member.
AttributeItem flag_item(int16_t id, int32_t value) {
  AttributeItem it = item_of(id, ty::flag);
  it.v.i32 = value;
  return it;
}
}  // namespace

// Unlike the other cases it passes true to begin() and gives the manager to make_data, because the
// table is sent to an output and not to a test reader. The rows must outlive the put, which reads
// them through the addresses the columns hold.
Status case_proc_example(const CaseCall&) {
  SmileeRows rows;
  CaseFrame f;
  Status s = f.begin(true);
  if (s < 0) return s;
  s = f.make_data(0, 0, "Smilee_Data_Survey", f.manager);
  const AttributeItem character = handle_item(attr::template_name, "character");
  const AttributeItem numeric = handle_item(attr::template_name, "numeric");
  // Takes the list by value so that it can put the name in front. It reads `s` by reference, so
  // each call continues from the status of the column before.
  auto column = [&](std::string_view name, ItemList items) {
    items.insert(items.begin(), handle_item(attr::name, name));
    return step(s, [&] { return f.call(sel::new_col, items); });
  };
  s = column("obs", {item_i32(attr::value_type, 3), source(rows.obs.data()), handle_item(attr::scalar_name, "id"),
                     flag_item(attr::scalar_value, 1)});
  s = column("Smilee", {item_i32(attr::value_type, 6), item_i32(attr::length, SmileeRows::kLabelWidth),
                        source(rows.labels.data()), character});
  s = column("Rating", {item_i32(attr::value_type, 6), item_i32(attr::length, -SmileeRows::kRatingWidth),
                        item_ptr(attr::source_pointers, rows.ratings.data()), character});
  s = column("Factor", {item_i32(attr::value_type, 5), source(rows.sums.data()), numeric});
  // The columns Smile1 to Smile5 share one table. Each starts at its cell in row 0 and steps by a
  // whole row, 5 doubles or 40 bytes, so row k of Smile2 is table[k][1].
  for (int32_t c = 0; c < SmileeRows::kColumns; ++c)
    s = column("Smile" + std::to_string(c + 1),
               {item_i32(attr::value_type, 5), item_i32(attr::decimals, 2), source(&rows.table[0][c]),
                item_i32(attr::stride, static_cast<int32_t>(sizeof rows.table[0])), numeric});
  s = step(s, [&] { return f.call(sel::dsup_init); });
  // The output is added after dsup_init and before the rows are put, so it is there to receive
  // them. The first item is a slot for the new output object, which is needed again at the end.
  AttributeItem add[] = {item_obj_out(0), item_obj(attr::data_object, f.data),
                         item_text(attr::template_name, "common.basic_table")};
  s = step(s, [&] { return send(f.manager, sel::add_output, std::span<AttributeItem>(add)); });
  s = step(s, [&] { return f.call(sel::put, {item_i32(attr::row_count, kRows)}); });
  s = step(s, [&] { return f.call(sel::term); });
  // The output is ended after the data object's term, and only if add_output returned an object;
  // otherwise the step counts as done.
  return step(s, [&] { return add[0].v.obj ? send(f.manager, sel::end_output, item_obj(0, add[0].v.obj)) : 0; });
}
