// YOL.OUTPUT stored and brought back: its record ("l2s*c", the scalar set,
// "sib") followed by the data object's header, read back with the data
// object's columns from its numbered copy, and replayed through the data
// object to a recording reader.
#include <string>
#include <vector>

#include "../data/data_fixture.h"
#include "host/core/log.h"
#include "yol/output/objects/output_object.h"
#include "yol/paths/document_helpers.h"

namespace testing_support {
namespace {

class OutputPersist : public DataTest {
 protected:
  void TearDown() override {
    for (Object* o : made_) host_delete(o);
    DataTest::TearDown();
  }
  Object* keep(Object* o) {
    made_.push_back(o);
    return o;
  }
  Object* output() {
    Object* o = nullptr;
    AttributeItem strings = item_obj(attr::string_manager, manager_);
    EXPECT_EQ(host_new_inst("yol", "output", &o, nullptr, 1, &strings), 0);
    return keep(o);
  }
  // A data object with one column, written as copy n of the store, and the
  // stored rows its replay reads (none: the end code only).
  Object* stored_data(int32_t* number) {
    Object* data = keep(make_data());
    EXPECT_EQ(send(data, sel::set_attrs, {name("Sales"), name("Sales by region", attr::label)}), 0);
    EXPECT_EQ(send(data, sel::new_col, {name("x")}), 0);
    EXPECT_EQ(init(data), 0);
    AttributeItem items[4] = {item_ptr(attr::positional, this), item_stream(attr::positional, store_),
                              item_obj(attr::positional, manager_), item_of(attr::positional, 0)};
    EXPECT_EQ(wobmth(data, nullptr, sel::persist, 4, items), 0);
    *number = items[3].v.i32;
    Object* helper = nullptr;
    EXPECT_EQ(host_new_inst("YOL", "Table_helper", &helper, nullptr), 0);
    keep(helper);
    EXPECT_EQ(send(helper, sel::begin_process_data,
                   {item_obj(attr::positional, data), item_obj(attr::positional, manager_),
                    item_stream(attr::positional, store_), item_obj(attr::positional, nullptr)}),
              0);
    EXPECT_EQ(send(helper, sel::end_process_data), 0);
    return data;
  }
  // The output object's record and the data object's header in member "rec".
  Status write(Object* o, Object* data) {
    StringTable* t = table(store_, tblmode::write);
    IsHandle m = begin_member(store_, "rec");
    AttributeItem items[2] = {item_stream(attr::positional, m), item_ptr(attr::positional, t)};
    Status s = wobmth(o, nullptr, sel::persist_yourself, 2, items);
    if (!failed(s)) s = docstob(m, data, nullptr, store_);
    EXPECT_EQ(xysclos(m, 1), 0);
    EXPECT_EQ(del_table(t), 0);
    return s;
  }
  // Reads member "rec" back into o; `given` are the name and label items a
  // document hands after the six positional ones.
  Status read(Object* o, int32_t number, std::vector<AttributeItem> given = {}) {
    StringTable* t = table(store_, tblmode::read);
    const std::vector<uint8_t> bytes = member_bytes(store_, "rec");
    TaggedCursor cursor(bytes.data(), static_cast<int64_t>(bytes.size()));
    std::vector<AttributeItem> items = {item_ptr(attr::positional, &cursor), item_ptr(attr::positional, t),
                                        item_stream(attr::positional, store_), item_obj(attr::positional, nullptr),
                                        item_i32(attr::positional, number), item_i32(attr::positional, 0)};
    items.insert(items.end(), given.begin(), given.end());
    Status s = wobmth(o, nullptr, sel::restore_yourself, int32_t(items.size()), items.data());
    EXPECT_EQ(del_table(t), 0);
    return s;
  }
  std::vector<Object*> made_;
};

TEST_F(OutputPersist, NamedTemplateNoMaskNoScalars) {
  int32_t number = 0;
  Object* data = stored_data(&number);
  Object* o = output();
  OutputData* d = output_data(o);
  obj_ref_link(&d->data, data);
  d->template_name = h("Base.Freq.OneWay");
  d->view_name = h("table_view");
  d->path_label = h("Stored path label");
  d->path_label_given = 1;
  ASSERT_EQ(write(o, data), 0);
  Object* back = output();
  ASSERT_EQ(read(back, number), 0);
  OutputData* r = output_data(back);
  EXPECT_EQ(text(r->template_name), "Base.Freq.OneWay");
  EXPECT_EQ(text(r->view_name), "table_view");
  EXPECT_EQ(r->templ, nullptr) << "a template given by name is not restored as an object";
  EXPECT_EQ(r->scalars, nullptr) << "an empty scalar set makes none";
  EXPECT_EQ(r->column_mask.bytes, nullptr);
  EXPECT_EQ(r->column_mask.length, 0);
  EXPECT_EQ(r->path_label_given, 1);
  ASSERT_NE(r->data.object, nullptr);
  EXPECT_EQ(text(r->name), "Sales");
  EXPECT_EQ(text(r->label), "Sales by region");
  EXPECT_EQ(text(r->path_label), "Sales by region") << "the path label becomes the label";
  EXPECT_EQ(attribute(r->data.object, attr::column_count), 1);
  keep(r->data.object);
}

// The record's bytes: "l2s*c" with the mask, the scalar count, "sib".
TEST_F(OutputPersist, RecordBytes) {
  int32_t number = 0;
  Object* data = stored_data(&number);
  Object* o = output();
  OutputData* d = output_data(o);
  obj_ref_link(&d->data, data);
  d->template_name = h("T");
  char mask[3] = {1, 0, 1};
  d->column_mask = {3, 3, 0, mask};
  ASSERT_EQ(write(o, data), 0);
  const std::vector<uint8_t> bytes = member_bytes(store_, "rec");
  // view -1, template 0, mask 3 bytes; no scalars; path -1, not given, byte 0.
  const std::vector<uint8_t> head = Bytes().i64(4).i16(-1).i16(0).i32(3).u8(1).u8(0).u8(1).i32(0).i16(-1).i32(0).u8(0).b;
  ASSERT_GE(bytes.size(), head.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<int64_t>(head.size())), head);
  Object* back = output();
  ASSERT_EQ(read(back, number), 0);
  OutputData* r = output_data(back);
  ASSERT_EQ(r->column_mask.length, 3);
  EXPECT_EQ(std::string(r->column_mask.bytes, 3), std::string(mask, 3));
  keep(r->data.object);
}

TEST_F(OutputPersist, WithoutDataNothingIsWritten) {
  Object* o = output();
  StringTable* t = table(store_, tblmode::write);
  IsHandle m = begin_member(store_, "rec");
  AttributeItem items[2] = {item_stream(attr::positional, m), item_ptr(attr::positional, t)};
  EXPECT_EQ(wobmth(o, nullptr, sel::persist_yourself, 2, items), st::make(0x801221C3u));
  xysclos(m, 1);
  del_table(t);
}

// A hostile record: a string index past the table, a scalar count past the end.
TEST_F(OutputPersist, HostileRecordsAreRefused) {
  int32_t number = 0;
  stored_data(&number);
  for (const std::vector<uint8_t>& bad : {Bytes().i64(4).i16(90).i16(-1).i32(0).b,
                                          Bytes().i64(4).i16(-1).i16(-1).i32(0).i32(100000).b,
                                          Bytes().i64(4).i16(-1).i16(-1).i32(40000).b}) {
    StringTable* t = table(store_, tblmode::write);
    del_table(t);
    put_member(store_, "rec", bad);
    Object* back = output();
    EXPECT_EQ(read(back, number), st::make(0x801221C2u));
  }
}

// The name and label a document hands with the record are string handles; a
// text (or any other type) in their place is refused and named in the log,
// and the output keeps what it had.
TEST_F(OutputPersist, GivenNamesMustBeStringHandles) {
  int32_t number = 0;
  Object* data = stored_data(&number);
  Object* o = output();
  obj_ref_link(&output_data(o)->data, data);
  ASSERT_EQ(write(o, data), 0);
  std::vector<AttributeItem> names = {item_of(attr::name, ty::handle), item_of(attr::label, ty::handle)};
  names[0].v.ptr = h("Given name");
  names[1].v.ptr = h("Given label");
  Object* given = output();
  ASSERT_EQ(read(given, number, names), 0);
  EXPECT_EQ(text(output_data(given)->name), "Given name");
  EXPECT_EQ(text(output_data(given)->label), "Given label");
  keep(output_data(given)->data.object);
  struct Case {
    const char* what;
    AttributeItem item;
    const char* logged;
  };
  const Case cases[] = {
      {"a text name", item_text(attr::name, "Sales"), "NAME is of type TEXT"},
      {"a number label", item_i32(attr::label, 7), "LABEL is of type INT32"},
      {"an object name", item_obj(attr::name, o), "NAME is of type OBJECT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Object* back = output();
    OutputData* r = output_data(back);
    r->name = h("Before");
    std::string log;
    host_log_capture(&log);
    const Status s = read(back, number, {c.item});
    host_log_capture(nullptr);
    EXPECT_EQ(s, st::make(0x801221C2u));
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_EQ(text(r->name), "Before") << "the output keeps its name";
    EXPECT_EQ(r->data.object, nullptr) << "nothing is read past the refused item";
  }
  // The store is read only: the record still restores.
  Object* back = output();
  ASSERT_EQ(read(back, number), 0);
  EXPECT_EQ(text(output_data(back)->name), "Sales");
  keep(output_data(back)->data.object);
}

// Replay: the data object's formats and stored rows reach its readers.
TEST_F(OutputPersist, ReplaySendsTheStoredRows) {
  int32_t number = 0;
  Object* data = stored_data(&number);
  Object* o = output();
  obj_ref_link(&output_data(o)->data, data);
  ASSERT_EQ(write(o, data), 0);
  Object* back = output();
  ASSERT_EQ(read(back, number), 0);
  Object* restored = output_data(back)->data.object;
  keep(restored);
  recorder().row_length = attribute(restored, attr::row_length);
  reader(restored);
  ASSERT_EQ(send(back, sel::replay), 0);
  ASSERT_EQ(recorder().calls.size(), 1u);
  EXPECT_EQ(recorder().calls[0].code, finalcode::end);
}

}  // namespace
}  // namespace testing_support
