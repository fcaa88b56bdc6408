// YOL.DATA stored and brought back: the column records of "_metadata_", the
// restore that binds each column to a value slot, the stored rows replayed by
// `start_source` to a recording reader, sources and their refusals, the
// formats replay and the dump.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "host/stores/datasets.h"
#include "host/core/log.h"
#include "yol/core/keyed_values.h"
#include "yol/data/data_persist.h"
#include "yol/data/dsuper_methods.h"

namespace testing_support {
namespace {

// A key object that may ask for the stored values (attribute 2640).
constexpr AttributeDeclaration kKeyAttributes[] = {
    {attr::stored_values, 0, attraccess::read_write, ty::i32, 0, 0, 0}};

class DataPersist : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    add_test_class({"TEST", "KEY", "BASE.OBJECT", 16, {}, {kKeyAttributes[0]}});
  }
  void TearDown() override {
    for (Object* o : made_) host_delete(o);
    DataTest::TearDown();
  }
  Object* keep(Object* o) {
    made_.push_back(o);
    return o;
  }
  Status set_scalar(Object* o, std::string_view key, AttributeItem value) {
    value.id = attr::scalar_value;
    return send(o, sel::scalar_set, {name(key, attr::scalar_name), value});
  }
  AttributeItem get_scalar(Object* o, std::string_view key) {
    std::vector<AttributeItem> items = {name(key, attr::scalar_name), item_of(attr::scalar_value, 0)};
    EXPECT_EQ(wobmth(o, nullptr, sel::scalar_get, 2, items.data()), 0);
    return items[1];
  }
  // persist with a key (an object key is passed as an object).
  int32_t persist(Object* o, AttributeItem key) {
    AttributeItem items[4] = {key, item_stream(attr::positional, store_), item_obj(attr::positional, manager_),
                              item_of(attr::positional, 0)};
    EXPECT_EQ(wobmth(o, nullptr, sel::persist, 4, items), 0);
    return items[3].v.i32;
  }
  // A new object restored from copy n through its data source.
  Object* from_copy(int32_t n, Status* status = nullptr) {
    Object* o = keep(make_data());
    Status s = send(o, sel::data_source, {item_stream(attr::stored_store, store_), item_i32(attr::stored_copy, n)});
    if (status) *status = s;
    else EXPECT_EQ(s, 0);
    return o;
  }
  // A stored copy whose members are the bytes given: its number.
  int32_t stored_copy(const std::vector<uint8_t>& strings, const std::vector<uint8_t>& metadata) {
    IsHandle sys = 0, data = 0, copy = 0;
    int32_t number = -1;
    EXPECT_EQ(xysopen(store_, &sys, "_sys_", 5, nullptr, is_kind::directory, is_access::update, nullptr), 0);
    EXPECT_EQ(xysopen(sys, &data, "_data_", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
    EXPECT_EQ(xysopen(data, &copy, "_meta_", 6, &number, is_kind::directory, is_access::write_new, nullptr), 0);
    put_member(copy, "_strings_", strings);
    put_member(copy, "_metadata_", metadata);
    EXPECT_EQ(xysclos(sys, 1), 0);
    return number;
  }
  // The members of stored copy n.
  std::vector<uint8_t> stored_member(int32_t n, const char* name) {
    IsHandle copy = 0;
    EXPECT_EQ(xysopen(store_, &copy, kDataMetaPath, static_cast<int32_t>(sizeof kDataMetaPath - 1), &n,
                      is_kind::directory, is_access::read, nullptr),
              0);
    std::vector<uint8_t> bytes = member_bytes(copy, name);
    xysclos(copy, 1);
    return bytes;
  }
  // A column with the given items, and a scalar name/value pair when given.
  Status column_with(Object* o, std::vector<AttributeItem> items) { return send(o, sel::new_col, items); }

  std::vector<Object*> made_;
};

// Level columns are not written: three columns, one of them a level column,
// come back as two.
TEST_F(DataPersist, LevelColumnsAreNotWritten) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("a")}), 0);
  ASSERT_EQ(column_with(o, {name("level"), name("___LEVEL___", attr::scalar_name), item_i32(attr::scalar_value, 1)}), 0);
  ASSERT_EQ(column_with(o, {name("b")}), 0);
  ASSERT_EQ(init(o), 0);
  Object* back = from_copy(persist(o, item_ptr(attr::positional, this)));
  EXPECT_EQ(attribute(back, attr::column_count), 2);
  EXPECT_EQ(text(column(back, 1)->name), "a");
  EXPECT_EQ(text(column(back, 2)->name), "b");
  EXPECT_EQ(attribute(back, attr::progress), progress::initialised);
}

// The largest "___NOBS___" of the columns becomes the object's; a key that
// asks for the stored values stops it.
TEST_F(DataPersist, NobsIsTheLargestOfTheColumns) {
  for (bool stored_values : {false, true}) {
    SCOPED_TRACE(stored_values);
    Object* o = keep(make_data());
    ASSERT_EQ(column_with(o, {name("a"), name("___NOBS___", attr::scalar_name), item_double(attr::scalar_value, 10)}), 0);
    ASSERT_EQ(column_with(o, {name("b"), name("___NOBS___", attr::scalar_name), item_double(attr::scalar_value, 12)}), 0);
    ASSERT_EQ(init(o), 0);
    Object* key = nullptr;
    ASSERT_EQ(host_new_inst("test", "key", &key, nullptr), 0);
    keep(key);
    AttributeItem flag = item_i32(attr::stored_values, stored_values ? 1 : 0);
    ASSERT_EQ(wobmth(key, nullptr, sel::set_attrs, 1, &flag), 0);
    persist(o, item_obj(attr::positional, key));
    const AttributeItem nobs = get_scalar(o, "___NOBS___");
    if (stored_values) {
      EXPECT_EQ(nobs.type, 0);
    } else {
      ASSERT_EQ(nobs.type, ty::dbl);
      EXPECT_EQ(nobs.v.d, 12);
    }
  }
}

// Column definitions come back: a text (kept as type 20) returns as type 6
// with its width, label and format; a counter with its start; the flags byte.
TEST_F(DataPersist, ColumnsComeBackAsDefined) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("t"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 10),
                            name("A text", attr::label), name("$CHAR", attr::format_name), item_i32(attr::col_width, 10)}),
            0);
  ASSERT_EQ(column_with(o, {name("n"), item_i32(attr::value_type, coltype::i32), item_i32(attr::counter, 5)}), 0);
  AttributeItem flags = item_text(attr::flags, "\x40");
  ASSERT_EQ(column_with(o, {name("x"), flags}), 0);
  ASSERT_EQ(init(o), 0);
  Object* back = from_copy(persist(o, item_ptr(attr::positional, this)));
  ColumnRecord* t = column(back, 1);
  EXPECT_EQ(t->given_type, coltype::text);
  EXPECT_EQ(t->type, coltype::counted);
  EXPECT_EQ(t->width, 10);
  EXPECT_EQ(text(t->label), "A text");
  EXPECT_EQ(text(t->format_name), "$CHAR");
  EXPECT_EQ(t->format_width, 10);
  ColumnRecord* n = column(back, 2);
  EXPECT_EQ(n->source_kind, colsource::counter);
  EXPECT_EQ(n->offset.start, 5);
  EXPECT_EQ(column(back, 3)->flags, 0x40);
}

// A member of layout version 4 has no flags byte: the flags come back 0.
TEST_F(DataPersist, VersionFourHasNoFlags) {
  Object* o = keep(make_data());
  ASSERT_EQ(send(o, sel::set_attrs, {name("T")}), 0);
  ASSERT_EQ(column_with(o, {name("x"), item_text(attr::flags, "\x40")}), 0);
  ASSERT_EQ(init(o), 0);
  const int32_t number = persist(o, item_ptr(attr::positional, this));
  IsHandle copy = 0;
  int32_t n = number;
  ASSERT_EQ(xysopen(store_, &copy, kDataMetaPath, static_cast<int32_t>(sizeof kDataMetaPath - 1), &n,
                    is_kind::directory, is_access::update, nullptr),
            0);
  // The same strings ("T" 0, "x" 1), the column written as version 4 did.
  put_member(copy, "_metadata_",
             Bytes().i64(4).i16(0).i16(-1).i32(0).i64(4).i32(1).i32(0).i32(0).i16(1).i16(-1).i16(-1).i16(-1)
                 .i32(coltype::number).i32(8).i32(-1).i32(-1).i32(0).i32(0).i32(0).b);
  ASSERT_EQ(xysclos(copy, 1), 0);
  Object* back = from_copy(number);
  ASSERT_EQ(attribute(back, attr::column_count), 1);
  EXPECT_EQ(text(column(back, 1)->name), "x");
  EXPECT_EQ(column(back, 1)->flags, 0);
}

// What persist writes is a seed of the data-object fuzz target (fuzz/corpus/
// data_objects, laid out as fuzz/entries/stream_inputs.h reads it: a selector
// byte, the string table's length and bytes, then "_metadata_"). The test holds
// the checked-in seed to what is written today; with YOL_WRITE_SEEDS=1 it
// writes it instead.
TEST_F(DataPersist, WhatPersistWritesIsTheFuzzTargetsSeed) {
  Object* o = keep(make_data());
  ASSERT_EQ(send(o, sel::set_attrs, {name("Seed")}), 0);
  ASSERT_EQ(column_with(o, {name("t"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 10),
                            name("A text", attr::label), name("$CHAR", attr::format_name), item_i32(attr::col_width, 10),
                            name("colour", attr::scalar_name), name("blue", attr::scalar_value)}),
            0);
  ASSERT_EQ(column_with(o, {name("n"), item_i32(attr::value_type, coltype::i32), item_i32(attr::counter, 5)}), 0);
  ASSERT_EQ(column_with(o, {name("x"), item_text(attr::flags, "\x40")}), 0);
  ASSERT_EQ(init(o), 0);
  int32_t n = persist(o, item_ptr(attr::positional, this));
  IsHandle copy = 0;
  ASSERT_EQ(xysopen(store_, &copy, kDataMetaPath, static_cast<int32_t>(sizeof kDataMetaPath - 1), &n,
                    is_kind::directory, is_access::read, nullptr),
            0);
  const std::vector<uint8_t> strings = member_bytes(copy, "_strings_");
  const std::vector<uint8_t> metadata = member_bytes(copy, "_metadata_");
  xysclos(copy, 1);
  ASSERT_FALSE(strings.empty() || metadata.empty());
  // The prefix is packed: the length follows the selector byte at once (the
  // builder's i32 would align it to four bytes, and the entry would read a
  // length of 0 and the string table as part of the stream).
  std::vector<uint8_t> seed = {0};
  for (int k = 3; k >= 0; --k) seed.push_back(static_cast<uint8_t>(strings.size() >> (8 * k)));
  seed.insert(seed.end(), strings.begin(), strings.end());
  seed.insert(seed.end(), metadata.begin(), metadata.end());
  const std::string file = std::string(YOL_SOURCE_DIR) + "/fuzz/corpus/data_objects/persisted-three-columns";
  if (std::getenv("YOL_WRITE_SEEDS")) {
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
  }
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), seed);
}

// Hostile counts and indices are refused before anything is made from them;
// the store stays usable.
TEST_F(DataPersist, HostileMembersAreRefused) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("x")}), 0);
  ASSERT_EQ(init(o), 0);
  const int32_t good = persist(o, item_ptr(attr::positional, this));
  const Bytes head = Bytes().i64(4).i16(-1).i16(-1).i32(0);
  const std::vector<std::vector<uint8_t>> damaged = {
      Bytes(head).i64(5).i32(100000).i32(0).i32(0).b,                            // a column count past the end
      Bytes(head).i64(5).i32(-1).i32(0).i32(0).b,                                // a negative count
      Bytes(head).i64(5).i32(1).i32(0).i32(0).i16(50).i16(-1).i16(-1).i16(-1)    // a name index past the table
          .i32(5).i32(8).i32(0).i32(0).i32(0).i32(0).i32(1).u8(0).i32(0).b,
      Bytes(head).i64(5).i32(1).i32(0).i32(0).i16(-1).i16(-1).i16(-1).i16(-1)    // a scalar count past the end
          .i32(5).i32(8).i32(0).i32(0).i32(0).i32(0).i32(1).u8(0).i32(5000).b,
      Bytes(head).i64(5).i32(1).i32(0).i32(0).i16(-1).i16(-1).i16(-1).i16(-1)    // a width past the longest
          .i32(5).i32(1 << 20).i32(0).i32(0).i32(0).i32(0).i32(1).u8(0).i32(0).b,
      Bytes(head).i64(5).i32(1).i32(0).i32(0).i16(-1).i16(-1).i16(-1).i16(-1)    // a negative width
          .i32(5).i32(-8).i32(0).i32(0).i32(0).i32(0).i32(1).u8(0).i32(0).b,
  };
  for (size_t i = 0; i < damaged.size(); ++i) {
    const int32_t number = stored_copy(Bytes().i16(0).b, damaged[i]);
    Status s = 0;
    Object* back = from_copy(number, &s);
    EXPECT_EQ(s, datastatus::stored_bad) << i;
    EXPECT_EQ(attribute(back, attr::column_count), 0) << i;
  }
  Object* back = from_copy(good);
  EXPECT_EQ(attribute(back, attr::column_count), 1);
}

// A stored text column's width past the longest a column holds, or below 0,
// is refused before any column is made from it: not cut to the longest (with
// its message) nor taken as its size.
TEST_F(DataPersist, AStoredWidthOutsideAColumnsRangeIsRefusedBeforeAColumnIsMade) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("t"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 12)}), 0);
  ASSERT_EQ(init(o), 0);
  const int32_t good = persist(o, item_ptr(attr::positional, this));
  const std::vector<uint8_t> strings = stored_member(good, "_strings_");
  const std::vector<uint8_t> metadata = stored_member(good, "_metadata_");
  // The column's type (a text is recorded as counted) and width, as written.
  const std::vector<uint8_t> written = Bytes().i32(coltype::counted).i32(12).b;
  const auto at = std::search(metadata.begin(), metadata.end(), written.begin(), written.end());
  ASSERT_NE(at, metadata.end());
  std::string log;
  host_log_capture(&log);
  for (int32_t width : {1 << 20, kMaxColumnLength + 1, -12}) {
    std::vector<uint8_t> hostile = metadata;
    const std::vector<uint8_t> patched = Bytes().i32(coltype::counted).i32(width).b;
    std::copy(patched.begin(), patched.end(), hostile.begin() + (at - metadata.begin()));
    Status s = 0;
    Object* back = from_copy(stored_copy(strings, hostile), &s);
    EXPECT_EQ(s, datastatus::stored_bad) << width;
    EXPECT_EQ(attribute(back, attr::column_count), 0) << width;
  }
  host_log_capture(nullptr);
  EXPECT_EQ(log, "");
  Object* back = from_copy(stored_copy(strings, metadata));
  EXPECT_EQ(attribute(back, attr::column_count), 1);
}

// A table with a counter and a level column survives persist, restore and
// start_source: the recording reader gets every stored row and the end.
TEST_F(DataPersist, StoredRowsReachAReaderThroughStartSource) {
  Object* o = keep(make_data());
  int32_t values[3] = {7, 8, 9};
  ASSERT_EQ(column_with(o, {name("count"), item_i32(attr::value_type, coltype::i32), item_i32(attr::counter, 1)}), 0);
  ASSERT_EQ(column_with(o, {name("v"), item_i32(attr::value_type, coltype::i32), item_ptr(attr::source, values)}), 0);
  ASSERT_EQ(column_with(o, {name("lvl"), item_i32(attr::value_type, coltype::i32), item_ptr(attr::source, values),
                            name("___LEVEL___", attr::scalar_name), item_i32(attr::scalar_value, 1)}),
            0);
  ASSERT_EQ(init(o), 0);
  // The document store keeps the rows with its table helper as a reader; a
  // document that is not temporary keeps no level column, as the stored
  // object leaves it out.
  Object* helper = nullptr;
  ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper, nullptr), 0);
  keep(helper);
  Object* document = nullptr;
  ASSERT_EQ(host_new_inst("TEST", "KEY", &document, nullptr), 0);
  keep(document);
  ASSERT_EQ(send(helper, sel::begin_process_data, {item_obj(attr::positional, o), item_obj(attr::positional, manager_),
                                                   item_stream(attr::positional, store_),
                                                   item_obj(attr::positional, document)}),
            0);
  ASSERT_EQ(send(o, sel::init_transfer, {item_of(attr::transfer, ty::pointer), item_obj(763, helper),
                                         item_i32(764, sel::process_data)}),
            0);
  ASSERT_EQ(put(o, {item_i32(attr::row_count, 3)}), 0);
  ASSERT_EQ(send(o, sel::term, {item_i32(attr::delete_on_term, 0)}), 0);
  ASSERT_EQ(send(helper, sel::end_process_data), 0);
  const int32_t number = persist(o, item_ptr(attr::positional, this));

  Object* back = from_copy(number);
  ASSERT_EQ(attribute(back, attr::column_count), 2);
  ASSERT_EQ(init(back), st::make(0x8012200Eu));  // already initialised by the restore
  recorder().row_length = attribute(back, attr::row_length);
  reader(back);
  ASSERT_EQ(send(back, sel::start_source), 0);
  EXPECT_EQ(ints_at(column(back, 1)->row_offset), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(ints_at(column(back, 2)->row_offset), (std::vector<int32_t>{7, 8, 9}));
  ASSERT_FALSE(recorder().calls.empty());
  EXPECT_EQ(recorder().calls.back().code, finalcode::end);
  EXPECT_EQ(attribute(back, attr::progress), progress::terminated);
}

// A stored object without rows still ends: its readers get a final call.
TEST_F(DataPersist, StoredObjectWithoutRowsStillEnds) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("x")}), 0);
  ASSERT_EQ(init(o), 0);
  Object* helper = nullptr;
  ASSERT_EQ(host_new_inst("YOL", "Table_helper", &helper, nullptr), 0);
  keep(helper);
  ASSERT_EQ(send(helper, sel::begin_process_data, {item_obj(attr::positional, o), item_obj(attr::positional, manager_),
                                                   item_stream(attr::positional, store_),
                                                   item_obj(attr::positional, nullptr)}),
            0);
  ASSERT_EQ(send(helper, sel::end_process_data), 0);
  Object* back = from_copy(persist(o, item_ptr(attr::positional, this)));
  recorder().row_length = attribute(back, attr::row_length);
  reader(back);
  ASSERT_EQ(send(back, sel::start_source), 0);
  ASSERT_EQ(recorder().calls.size(), 1u);
  EXPECT_EQ(recorder().calls[0].rows, 0);
  EXPECT_EQ(recorder().calls[0].code, finalcode::end);
  EXPECT_EQ(attribute(back, attr::progress), progress::terminated);
}

// The item combinations of data_source, and start_source without one.
TEST_F(DataPersist, SourceRequestsAndRefusals) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("x")}), 0);
  ASSERT_EQ(init(o), 0);
  const int32_t first = persist(o, item_ptr(attr::positional, this));
  ASSERT_EQ(first, 1);
  struct Case {
    const char* what;
    std::vector<AttributeItem> items;
    Status status;
  } cases[] = {
      {"copy 1 is reachable", {item_stream(attr::stored_store, store_), item_i32(attr::stored_copy, 1)}, 0},
      {"copy 0", {item_stream(attr::stored_store, store_), item_i32(attr::stored_copy, 0)}, st::bad_item},
      {"no copy number", {item_stream(attr::stored_store, store_)}, st::bad_item},
      {"a member without a library", {item_text(attr::member, "CLASS")}, st::bad_item},
      {"an unknown item", {item_i32(attr::csmin, 1)}, st::bad_item},
      {"a library over 8", {item_text(attr::library, "LONGLIBRA"), item_text(attr::member, "CLASS")}, st::bad_item},
  };
  for (Case& c : cases) {
    Object* t = keep(make_data());
    EXPECT_EQ(send(t, sel::data_source, c.items), c.status) << c.what;
  }
  EXPECT_EQ(send(keep(make_data()), sel::start_source), datastatus::no_source);
}

// A data set as a source: named LIB_CLASS, one column per variable, every
// observation a row.
TEST_F(DataPersist, DataSetSource) {
  const auto dir = libraries_.root() / "lib";
  std::filesystem::create_directories(dir);
  ASSERT_EQ(host_library_assign("LIB", dir.string(), false), 0);
  MemberDescriptor member{};
  ASSERT_EQ(host_member_descriptor("LIB", "CLASS", "DATA", &member), 0);
  DsHandle ds = 0, transfer = 0;
  ASSERT_EQ(xoopen(&ds, &member, ds_open::output), 0);
  ASSERT_EQ(xvputi(ds, 2, 0, &transfer), 0);
  double number = 0;
  char who[4] = {};
  VariableDescriptor v{};
  xvnamei(&v);
  v.type = ds_type::numeric, v.length = 8, v.name = "age", v.name_length = 3;
  ASSERT_EQ(xvputd(transfer, &v, 0, &number, 8), 0);
  xvnamei(&v);
  v.type = ds_type::character, v.length = 4, v.name = "who", v.name_length = 3;
  ASSERT_EQ(xvputd(transfer, &v, 0, who, 4), 0);
  ASSERT_EQ(xvpute(transfer), 0);
  for (int i = 0; i < 3; ++i) {
    number = 10 + i;
    std::memcpy(who, i == 1 ? "Bo  " : "Anna", 4);
    ASSERT_EQ(xyvput(transfer, 0), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xvputt(transfer), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);

  Object* o = keep(make_data());
  AttributeItem out = item_of(attr::source_out, 0);
  std::vector<AttributeItem> items = {item_text(attr::library, "LIB"), item_text(attr::member, "CLASS"), out};
  ASSERT_EQ(wobmth(o, nullptr, sel::data_source, 3, items.data()), 0);
  EXPECT_EQ(items[2].type, ty::v64);
  EXPECT_NE(items[2].v.ptr, nullptr);
  AttributeItem got = item_of(attr::name, ty::handle);
  ASSERT_EQ(wobmth(o, nullptr, sel::get_attrs, 1, &got), 0);
  EXPECT_EQ(text(static_cast<StringHandle>(got.v.ptr)), "LIB_CLASS");
  ASSERT_EQ(attribute(o, attr::column_count), 2);
  recorder().row_length = attribute(o, attr::row_length);
  reader(o);
  ASSERT_EQ(send(o, sel::start_source), 0);
  std::vector<double> ages;
  for (const Delivery& d : recorder().calls)
    for (int32_t r = 0; r < d.rows; ++r) {
      double a = 0;
      std::memcpy(&a, d.bytes.data() + int64_t{r} * recorder().row_length + column(o, 1)->row_offset, 8);
      ages.push_back(a);
    }
  EXPECT_EQ(ages, (std::vector<double>{10, 11, 12}));
  EXPECT_EQ(host_datasets_open_handles(), 0);
}

// Formats never saved: replay answers 0; an object not read from a store
// has nothing to replay.
TEST_F(DataPersist, ReplayWithoutFormats) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("x")}), 0);
  ASSERT_EQ(init(o), 0);
  EXPECT_EQ(send(o, sel::replay), datastatus::no_source);
  Object* back = from_copy(persist(o, item_ptr(attr::positional, this)));
  EXPECT_EQ(send(back, sel::replay), 0);
}

TEST_F(DataPersist, DumpWritesTheColumns) {
  Object* o = keep(make_data());
  ASSERT_EQ(send(o, sel::set_attrs, {name("Sales"), name("Sales by region", attr::label)}), 0);
  ASSERT_EQ(column_with(o, {name("region"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 6)}), 0);
  ASSERT_EQ(init(o), 0);
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(send(o, sel::dump), 0);
  host_log_capture(nullptr);
  for (const char* line : {"Dump of YOL Data Object:", "Name: Sales", "Description: Sales by region",
                           "Number of columns: 1", "Column 1:", "   Name: region", "   Format length: -1"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

// Column level of override_scalars: each column copies the collection found
// under its name (the caller keeps and frees its own); a column not found has
// no scalars.
TEST_F(DataPersist, OverrideScalarsCopiesEachColumns) {
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("a"), name("old", attr::scalar_name), item_i32(attr::scalar_value, 1)}), 0);
  ASSERT_EQ(column_with(o, {name("b"), name("old", attr::scalar_name), item_i32(attr::scalar_value, 1)}), 0);
  Object* array = nullptr;
  Object* found = nullptr;
  ASSERT_EQ(data_new_collection(nullptr, 7, 10, &array), 0);
  ASSERT_EQ(data_new_collection(nullptr, 7, 10, &found), 0);
  AttributeItem value = item_i32(attr::positional, 42);
  ASSERT_EQ(yoladvl(found, h("answer"), &value, true), 0);
  AttributeItem add[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, found)};
  add[0].v.ptr = h("a");
  ASSERT_EQ(wobmth(array, nullptr, sel::add, 2, add), 0);
  ASSERT_EQ(send(o, sel::override_scalars, {item_obj(attr::positional, array)}), 0);
  host_delete(found);
  host_delete(array);
  ColumnRecord* a = column(o, 1);
  ASSERT_NE(a->scalars, nullptr);
  EXPECT_EQ(yolscvl(a->scalars, h("answer"), false).v.i32, 42);
  EXPECT_EQ(yolscvl(a->scalars, h("old"), false).type, 0);
  EXPECT_EQ(column(o, 2)->scalars, nullptr);
}

// Column level of print_scalars: every column's values follow the object's,
// each with the column it belongs to.
TEST_F(DataPersist, PrintScalarsNamesTheColumn) {
  struct Fact {
    std::string label;
    uint16_t type;
  };
  static std::vector<Fact> facts;
  facts.clear();
  auto add = [](Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) -> Status {
    facts.push_back({items[0].type == ty::text ? std::string(items[0].text_view()) : "handle", items[1].type});
    return count >= 2 ? 0 : st::bad_item;
  };
  add_test_class({"TEST", "FACTS", "BASE.OBJECT", 8, {{sel::add, add, 1}}, {}});
  Object* receiver = nullptr;
  ASSERT_EQ(host_new_inst("test", "facts", &receiver, nullptr), 0);
  keep(receiver);
  Object* o = keep(make_data());
  ASSERT_EQ(column_with(o, {name("a"), name("n", attr::scalar_name), item_double(attr::scalar_value, 2)}), 0);
  ASSERT_EQ(send(o, sel::print_scalars, {item_obj(attr::positional, receiver)}), 0);
  ASSERT_EQ(facts.size(), 2u);
  EXPECT_EQ(facts[0].label, "handle");
  EXPECT_EQ(facts[0].type, ty::dbl);
  EXPECT_EQ(facts[1].label, "Column");
  EXPECT_EQ(facts[1].type, ty::handle);
}

}  // namespace
}  // namespace testing_support
