// YOL.DSUPER through a YOL.DATA: scalars, persistence into numbered member
// copies and back, damaged members, and scalars taken over from another owner.
#include <cstdio>
#include <filesystem>

#include "yol/data/data_fixture.h"
#include "yol/data/dsuper_methods.h"
#include "yol/core/keyed_values.h"

namespace testing_support {
namespace {

// Holds what a test can still compare after the call has returned: the label copied into an owned
// string, and the value's type code without the value itself.
struct Fact {
  std::string label;
  uint16_t value_type;
};

// The list outlives a single test, since facts_add is a free function and cannot reach the
// fixture. SetUp must clear it, or counts would include facts of an earlier test.
std::vector<Fact>& facts() {
  static std::vector<Fact> f;
  return f;
}

// Registered under sel::add by the print test. The count is checked before items is indexed, so a
// call with one item or three is refused. A label that does not arrive as ty::text is recorded as
// the word "handle", because nothing here resolves string handles.
Status facts_add(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count != 2) return st::bad_item;
  std::string label = items[0].type == ty::text ? std::string(items[0].text_view()) : "handle";
  facts().push_back({label, items[1].type});
  return 0;
}

class Dsuper : public DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    facts().clear();
  }
  // The value is taken by copy and its id overwritten, so callers can build it with
  // attr::positional.
  Status set_scalar(Object* o, std::string_view key, AttributeItem value) {
    value.id = attr::scalar_value;
    return send(o, sel::scalar_set, {name(key, attr::scalar_name), value});
  }
  // The type argument only fills the request. The method overwrites it with the stored type, so a
  // double comes back as ty::dbl even when ty::i32 was asked for, and type 0 means there is no
  // such scalar.
  AttributeItem get_scalar(Object* o, std::string_view key, uint16_t type = ty::i32) {
    std::vector<AttributeItem> items = {name(key, attr::scalar_name), item_of(attr::scalar_value, type)};
    EXPECT_EQ(wobmth(o, nullptr, sel::scalar_get, 2, items.data()), 0);
    return items[1];
  }
  // The four items are read by position: key, store, string manager, answer. Both out parameters
  // are filled even when the call fails, so check the status first.
  Status persist(Object* o, void* key, Object* manager, int32_t* number, AttributeItem* out = nullptr) {
    AttributeItem items[4] = {item_ptr(attr::positional, key), item_stream(attr::positional, store_), item_obj(attr::positional, manager), item_of(attr::positional, 0)};
    // Fills all eight bytes, so an answer that is never written, or written only in its low half,
    // cannot pass for a clean 0 when a test compares v.i64.
    items[3].v.i64 = 0x5A5A5A5A5A5A5A5A;
    Status s = wobmth(o, nullptr, sel::persist, 4, items);
    if (number) *number = items[3].v.i32;
    if (out) *out = items[3];
    return s;
  }
  Status restore(Object* o, int32_t number) {
    AttributeItem items[3] = {item_stream(attr::positional, store_), item_i32(attr::positional, number), item_obj(attr::positional, manager_)};
    return wobmth(o, nullptr, sel::restore, 3, items);
  }
  std::string store_file() {
    for (const auto& e : std::filesystem::recursive_directory_iterator(libraries_.root()))
      if (e.path().filename() == "persist.yis") return e.path().string();
    return {};
  }
  // The first line that the sqlite3 command prints for a query on the store.
  std::string sqlite(const std::string& query) {
    // The query stands in double quotes for the shell, which leaves single quotes free for SQL
    // literals such as '_meta_'. A query must not contain double quotes itself.
    std::string command = "sqlite3 '" + store_file() + "' \"" + query + "\"";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    char line[256] = {};
    std::string out = fgets(line, sizeof line, p) ? line : "";
    pclose(p);
    // Drops the line end so that a count compares equal to plain "1".
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(Dsuper, ScalarsAreSetReplacedReadAndRemoved) {
  Object* o = make_data();
  // A missing scalar is no error: get_scalar expects status 0 from the call, and the item itself
  // answers type 0.
  AttributeItem unset = get_scalar(o, "never");
  EXPECT_EQ(unset.type, 0);
  EXPECT_EQ(unset.status, 0);
  ASSERT_EQ(set_scalar(o, "n", item_i32(attr::positional, 1)), 0);
  // Setting the same name again replaces value and type together, from i32 1 to double 2.5. One
  // removal is then enough to make the name read as absent.
  ASSERT_EQ(set_scalar(o, "n", item_double(attr::positional, 2.5)), 0);
  AttributeItem got = get_scalar(o, "n");
  EXPECT_EQ(got.id, attr::scalar_value);
  EXPECT_EQ(got.type, ty::dbl);
  EXPECT_EQ(got.v.d, 2.5);
  ASSERT_EQ(send(o, sel::scalar_remove, {name("n", attr::scalar_name)}), 0);
  EXPECT_EQ(get_scalar(o, "n").type, 0);
  host_delete(o);
}

TEST_F(Dsuper, PersistingTwiceForOneKeyWritesOneCopy) {
  Object* o = make_data();
  // Both variables hold 0, so only their addresses tell the keys apart: &key twice gives one
  // member, &other gives the next number.
  int key = 0, other = 0;
  int32_t first = 0, second = 0, third = 0;
  ASSERT_EQ(persist(o, &key, manager_, &first), 0);
  ASSERT_EQ(persist(o, &key, manager_, &second), 0);
  EXPECT_GE(first, 1);
  EXPECT_EQ(second, first);
  // Counts the rows in the store itself, since equal numbers alone would not show that the second
  // call wrote no further copy.
  EXPECT_EQ(sqlite("select count(*) from items where name = '_meta_'"), "1");
  ASSERT_EQ(persist(o, &other, manager_, &third), 0);
  EXPECT_EQ(third, first + 1);
  EXPECT_EQ(sqlite("select count(*) from items where name = '_meta_'"), "2");
  host_delete(o);
}

// Without a key or a string manager nothing is written; the out item says so
// with member number 0 instead of keeping whatever the caller left in it.
TEST_F(Dsuper, PersistWithoutKeyOrManagerWritesNothingAndAnswersNoMember) {
  Object* o = make_data();
  int key = 0;
  struct Case {
    void* key;
    Object* manager;
  } cases[] = {{nullptr, manager_}, {&key, nullptr}};
  for (const auto& c : cases) {
    AttributeItem out{};
    ASSERT_EQ(persist(o, c.key, c.manager, nullptr, &out), 0);
    EXPECT_EQ(out.type, ty::i32);
    EXPECT_EQ(out.v.i64, 0);
  }
  EXPECT_EQ(sqlite("select count(*) from items where name = '_meta_'"), "0");
  host_delete(o);
}

TEST_F(Dsuper, RestoreGivesBackNameLabelAndScalars) {
  Object* o = make_data();
  AttributeItem texts[2] = {name("Sales"), name("Sales by region", attr::label)};
  ASSERT_EQ(wobmth(o, nullptr, sel::set_attrs, 2, texts), 0);
  ASSERT_EQ(set_scalar(o, "___NOBS___", item_i32(attr::positional, 12)), 0);
  ASSERT_EQ(set_scalar(o, "note", item_text(attr::positional, "kept as text")), 0);
  int key = 0;
  int32_t number = 0;
  ASSERT_EQ(persist(o, &key, manager_, &number), 0);
  // The source object is deleted before the second one is made, so what is read below can only
  // have come from the store.
  host_delete(o);

  Object* back = make_data();
  ASSERT_EQ(restore(back, number), 0);
  AttributeItem read[2] = {item_of(attr::name, ty::handle), item_of(attr::label, ty::handle)};
  ASSERT_EQ(wobmth(back, nullptr, sel::get_attrs, 2, read), 0);
  EXPECT_EQ(text(static_cast<StringHandle>(read[0].v.ptr)), "Sales");
  EXPECT_EQ(text(static_cast<StringHandle>(read[1].v.ptr)), "Sales by region");
  EXPECT_EQ(get_scalar(back, "___NOBS___").v.i32, 12);
  AttributeItem note = get_scalar(back, "note");
  ASSERT_EQ(note.type, ty::text);
  EXPECT_EQ(note.text_view(), "kept as text");
  host_delete(back);
}

// "_metadata_" of this level: "l" 4, "ss" the name and label indices, then
// the scalar set (count, then index and property-bag item per scalar).
TEST_F(Dsuper, MetadataRecordsAreLaidOutAsStored) {
  Object* o = make_data();
  AttributeItem texts[1] = {name("T")};
  ASSERT_EQ(wobmth(o, nullptr, sel::set_attrs, 1, texts), 0);
  ASSERT_EQ(set_scalar(o, "k", item_i32(attr::positional, 258)), 0);
  int key = 0;
  int32_t number = 0;
  ASSERT_EQ(persist(o, &key, manager_, &number), 0);
  host_delete(o);
  IsHandle copy = 0;
  // The path length leaves out the terminating null that sizeof counts.
  ASSERT_EQ(xysopen(store_, &copy, kDataMetaPath, static_cast<int32_t>(sizeof kDataMetaPath - 1), &number,
                    is_kind::directory, is_access::read, nullptr),
            0);
  // Worked through: "T" is string 0, -1 stands for the label that was not set, one scalar follows,
  // and its name "k" is string 1. The value 258 is 0x0102, whose two low bytes differ, so a
  // swapped byte order would show.
  const std::vector<uint8_t> expected = Bytes().i64(4).i16(0).i16(-1).i32(1).i16(1).i16(attr::scalar_value).i16(3).i32(258).b;
  // The table's own records follow this level's.
  const std::vector<uint8_t> bytes = member_bytes(copy, "_metadata_");
  // Must stop the test on a short member, because the range built next would otherwise run past
  // the end of bytes.
  ASSERT_GE(bytes.size(), expected.size());
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<int64_t>(expected.size())), expected);
  xysclos(copy, 1);
}

// A short or hostile "_metadata_" answers 0x801221C2; the store stays usable.
TEST_F(Dsuper, DamagedMetadataIsRefusedAndTheStoreStaysUsable) {
  Object* o = make_data();
  ASSERT_EQ(set_scalar(o, "n", item_i32(attr::positional, 7)), 0);
  int key = 0;
  int32_t good = 0;
  ASSERT_EQ(persist(o, &key, manager_, &good), 0);
  host_delete(o);
  const std::vector<std::vector<uint8_t>> damaged = {
      Bytes().i64(4).b,                                  // cut after the version
      Bytes().i64(4).i16(-1).i16(-1).i32(1000).b,        // a scalar count past the end
      Bytes().i64(4).i16(40).i16(-1).i32(0).b,           // a string index past the table
  };
  // Each round writes its own numbered copy by hand below "_sys_" and "_data_". The "_strings_"
  // member is the same every time, so the rounds differ only in "_metadata_".
  for (size_t i = 0; i < damaged.size(); ++i) {
    IsHandle sys = 0, data = 0, copy = 0;
    int32_t number = -1;
    ASSERT_EQ(xysopen(store_, &sys, "_sys_", 5, nullptr, is_kind::directory, is_access::update, nullptr), 0);
    ASSERT_EQ(xysopen(sys, &data, "_data_", 6, nullptr, is_kind::directory, is_access::update, nullptr), 0);
    ASSERT_EQ(xysopen(data, &copy, "_meta_", 6, &number, is_kind::directory, is_access::write_new, nullptr), 0);
    put_member(copy, "_strings_", Bytes().i16(0).b);
    put_member(copy, "_metadata_", damaged[i]);
    ASSERT_EQ(xysclos(sys, 1), 0);
    Object* back = make_data();
    EXPECT_EQ(restore(back, number), datastatus::stored_bad) << i;
    host_delete(back);
  }
  Object* back = make_data();
  // No copy 99 was written here, and that gets the same status as damage. The same object then
  // restores the good copy, so a refused restore must leave it usable.
  EXPECT_EQ(restore(back, 99), datastatus::stored_bad);
  ASSERT_EQ(restore(back, good), 0);
  EXPECT_EQ(get_scalar(back, "n").v.i32, 7);
  host_delete(back);
}

// The scalars of "_DATA_" are copied into a collection the object owns: the
// array's owner and the object each free only their own.
TEST_F(Dsuper, OverrideScalarsCopiesAndNeverAdoptsTheFoundCollection) {
  Object* array = nullptr;
  Object* found = nullptr;
  ASSERT_EQ(data_new_collection(nullptr, 7, 10, &array), 0);
  ASSERT_EQ(data_new_collection(nullptr, 7, 10, &found), 0);
  AttributeItem value = item_i32(attr::positional, 42);
  ASSERT_EQ(yoladvl(found, h("answer"), &value, true), 0);
  // Stores found in array under the key "_DATA_", the entry that override_scalars looks up.
  AttributeItem add[2] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, found)};
  add[0].v.ptr = h("_DATA_");
  ASSERT_EQ(wobmth(array, nullptr, sel::add, 2, add), 0);

  Object* o = make_data();
  ASSERT_EQ(set_scalar(o, "old", item_i32(attr::positional, 1)), 0);
  ASSERT_EQ(send(o, sel::override_scalars, {item_obj(attr::positional, array)}), 0);
  // Both collections go before the scalars are read. An object that had kept a pointer to found
  // would now read freed memory, and one that had adopted it would free it twice.
  host_delete(found);
  host_delete(array);
  EXPECT_EQ(get_scalar(o, "answer").v.i32, 42);
  // The set is replaced, not merged: "old" was there before the override and is gone after it.
  EXPECT_EQ(get_scalar(o, "old").type, 0);

  Object* empty = nullptr;
  ASSERT_EQ(data_new_collection(nullptr, 7, 10, &empty), 0);
  ASSERT_EQ(send(o, sel::override_scalars, {item_obj(attr::positional, empty)}), 0);
  EXPECT_EQ(get_scalar(o, "answer").type, 0) << "no \"_DATA_\": no scalars";
  host_delete(empty);
  host_delete(o);
}

TEST_F(Dsuper, PrintScalarsSendsOneFactPerValue) {
  add_test_class({"TEST", "FACTS", "BASE.OBJECT", 8, {{sel::add, facts_add, 1}}, {}});
  Object* receiver = nullptr;
  ASSERT_EQ(host_new_inst("test", "facts", &receiver, nullptr), 0);
  Object* o = make_data();
  ASSERT_EQ(set_scalar(o, "n", item_i32(attr::positional, 3)), 0);
  // A pointer scalar is the kind that is not sent on. Any address would do, and this one is at
  // hand.
  ASSERT_EQ(set_scalar(o, "p", item_ptr(attr::positional, this)), 0);
  ASSERT_EQ(send(o, sel::print_scalars, {item_obj(attr::positional, receiver)}), 0);
  // Stops the test before facts()[1] is read from a shorter list. Two scalars were set, yet the
  // two facts are "n" and one labelled "Data", which arrives as text.
  ASSERT_EQ(facts().size(), 2u) << "the address is left out";
  EXPECT_EQ(facts()[0].label, "handle");
  EXPECT_EQ(facts()[0].value_type, ty::i32);
  EXPECT_EQ(facts()[1].label, "Data");
  host_delete(o);
  host_delete(receiver);
}

TEST_F(Dsuper, TermKeepsTheObjectOnlyWhenAsked) {
  Object* o = make_data();
  ASSERT_EQ(send(o, sel::new_col, {name("x")}), 0);
  ASSERT_EQ(init(o), 0);
  // With delete_on_term 0 the object survives term, so the test can read its progress and has to
  // delete it. The second object is terminated without that item and must not be deleted again.
  ASSERT_EQ(term(o, {item_i32(attr::delete_on_term, 0)}), 0);
  EXPECT_EQ(attribute(o, attr::progress), progress::terminated);
  EXPECT_EQ(send(o, sel::stop_source), 0) << "declared without a routine";
  host_delete(o);
  Object* gone = make_data();
  ASSERT_EQ(send(gone, sel::new_col, {name("x")}), 0);
  ASSERT_EQ(init(gone), 0);
  EXPECT_EQ(term(gone), 0);  // deletes itself; ASan reports a leak otherwise
}

}  // namespace
}  // namespace testing_support
