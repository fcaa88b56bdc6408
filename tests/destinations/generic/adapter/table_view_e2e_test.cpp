// A whole table through a generic destination: the fake server's adapter
// (derived from GENDOC.ODA) is given a three-column table output; the root
// adapter makes its table view (derived from GENDOC.TABLE_VIEW over the real
// root table view), the data object delivers the rows, and the document
// records the events, compared with a golden trace.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "adapter_fixture.h"
#include "destinations/generic/adapter/table_view_internal.h"
#include "destinations/oda/include/table_view.h"
#include "yol/include/template_table.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {

// Reports success and leaves the request pointer as it found it, so nothing is ever compiled
// through the module that SetUp registers with it.
Status no_compiler(int32_t, ClassRequest**) { return 0; }

// A function-local static rather than a fixture member, because `remember_view` is a plain
// callback with no access to the fixture. SetUp resets it, so a view left by an earlier test
// cannot satisfy the `ASSERT_NE` checks.
Object*& made_view() {
  static Object* v = nullptr;
  return v;
}

// Installed for `sel::setup` on the test's ODA class. It notes the object in the second item as
// the view, then lets the inherited set-up run with the same items and returns that status.
Status remember_view(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  // A set-up sent with fewer than two items has no `items[1]` to read; the remembered view then
  // stays as it was.
  if (count > 1) made_view() = items[1].v.obj;
  // Dispatch starts at the parent of the class record holding this hook; starting at the object's
  // own class would lead back here.
  return wobmth(self, context->parent, selector, count, items);
}

// Keeps everything the templates and the data object point to alive until the test ends: name
// records, lists and source buffers live in members, and the elements are deleted in TearDown.
class GenericTable : public AdapterTest {
 protected:
  void SetUp() override {
    AdapterTest::SetUp();
    host_register_module("quvyolm", no_compiler);
    made_view() = nullptr;
    add_destination_package("TE2E");
    add_test_class({"TE2E", "ODA", "GENDOC.ODA", static_cast<int32_t>(sizeof(GenOdaData)),
                    {{sel::setup, remember_view}, {sel::new_page, adapter_hook}, {sel::renew, adapter_hook}},
                    {}});
    // No methods of its own, so its behaviour is all inherited. The package and class names are
    // the ones the tests give as `adapter_family` and `view_name`.
    add_test_class(
        {"TE2E", "TABLE_VIEW", "GENDOC.TABLE_VIEW", static_cast<int32_t>(sizeof(GenTableViewData)), {}, {}});
    // The output object is placed in a pool of its own, which TearDown can release only after
    // deleting the object.
    output_pool_ = wmrpc(0, 1024, 0, nullptr);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool_);
    ASSERT_EQ(host_new_inst("base", "object", &output_, &in_pool), 0);
  }
  void TearDown() override {
    // Reverse order of creation: a table is made after its columns, and a column after its header,
    // so whatever refers to another element goes first.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) host_delete(*it);
    host_delete(output_);
    xmpoold(output_pool_);
    AdapterTest::TearDown();
  }

  StringHandle handle(std::string_view text) { return yolstxt(strings_, text.data(), size32(text.size())); }
  AttributeItem handle_item(int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle(text);
    return it;
  }
  // Creates the element with the shared string manager, then sets its attributes in a second step.
  // It returns null if creation fails; the checks are `EXPECT_` because `ASSERT_` needs a function
  // returning void.
  Object* element(std::string_view cls, std::string_view name, std::vector<AttributeItem> attributes) {
    Object* o = nullptr;
    const AttributeItem manager = item_obj(attr::string_manager, strings_);
    EXPECT_EQ(host_new_inst("template", cls, &o, nullptr, 1, &manager), 0) << cls;
    if (!o) return nullptr;
    elements_.push_back(o);
    // `attributes` is a by-value copy, so adding the name leaves the caller's list unchanged.
    attributes.push_back(handle_item(attr::name, name));
    EXPECT_EQ(wobmth(o, nullptr, sel::set_attrs, size32(attributes.size()), attributes.data()), 0);
    return o;
  }
  // A table template whose columns show the data columns of the same names;
  // `extra` holds further attributes of each column by name.
  Object* table_template(const std::vector<std::string>& columns,
                         const std::map<std::string, std::vector<AttributeItem>>& extra = {}) {
    // The reference stays valid because adding at the end of a deque does not move its existing
    // elements.
    std::vector<NameListRecord>& records = records_.emplace_back();
    for (const std::string& name : columns) {
      NameListRecord r{};
      // The default width of 6 comes first and the extra attributes follow it, so "age" in the
      // second test is sent 6 and then its two further widths, 9 and 12.
      std::vector<AttributeItem> attributes{item_i32(attr::col_width, 6)};
      if (auto it = extra.find(name); it != extra.end())
        attributes.insert(attributes.end(), it->second.begin(), it->second.end());
      r.element = element("column", name, attributes);
      r.name = handle(name);
      r.label = handle(name);
      records.push_back(r);
    }
    TableNameList& list = lists_.emplace_back();
    list.raw_count = list.record_count = static_cast<int16_t>(records.size());
    // Taken only after the last `push_back`, since a growing vector may move its records.
    list.records = records.data();
    return element("table", "t", {item_ptr(-attr::column_definitions, &list)});
  }
  // A data object with text and int32 columns, its values put from `sources_`.
  Object* data_object(const std::vector<std::pair<std::string, int32_t>>& columns) {
    EXPECT_EQ(host_new_inst("yol", "data", &data_, nullptr), 0);
    for (const auto& [name, type] : columns) {
      // The buffer's address is handed to the data object below, and `put` later writes each row
      // there. A text must therefore fit in these 64 bytes.
      std::vector<char>& source = sources_.emplace_back(64, 0);
      std::vector<AttributeItem> items{handle_item(attr::name, name), item_i32(attr::value_type, type),
                                       item_ptr(attr::source, source.data())};
      // Only the text columns, type 6, are given a length; the int32 column goes without one.
      if (type == 6) items.push_back(item_i32(attr::length, 6));
      EXPECT_EQ(send(data_, sel::new_col, std::span<AttributeItem>(items)), 0) << name;
    }
    // Sent once, after the last column has been added and before the first row.
    EXPECT_EQ(send(data_, sel::odo_init), 0);
    return data_;
  }
  // Fills the sources in column order and sends one row. With {"Ann", "", "Oslo"}, 1, 31 the first
  // and third buffers get the texts, and the second is zeroed and then holds the four bytes of 31.
  void put(const std::vector<std::string>& texts, int32_t number_column, int32_t number) {
    for (size_t i = 0; i < texts.size(); ++i) {
      // Without this a shorter text would keep the tail of the previous row's value.
      std::fill(sources_[i].begin(), sources_[i].end(), 0);
      std::memcpy(sources_[i].data(), texts[i].data(), texts[i].size());
    }
    // Must follow the loop, which would otherwise zero the number again.
    std::memcpy(sources_[static_cast<size_t>(number_column)].data(), &number, 4);
    ASSERT_EQ(send(data_, sel::put), 0);
  }

  Pool* output_pool_ = nullptr;
  Object* output_ = nullptr;
  Object* data_ = nullptr;
  std::vector<Object*> elements_;
  // Deques, so that growth leaves earlier elements in place: each list in `lists_` points into
  // `records_`, and the data object holds work with the addresses in `sources_`.
  std::deque<std::vector<NameListRecord>> records_;
  std::deque<TableNameList> lists_;
  std::deque<std::vector<char>> sources_;
};

TEST_F(GenericTable, AThreeColumnTableBecomesDocumentEvents) {
  Object* a = started("te2e");
  ASSERT_EQ(send(a, sel::set_attrs, item_text(attr::adapter_family, "TE2E")), 0);
  Object* t = table_template({"name", "age", "city"});
  Object* d = data_object({{"name", 6}, {"age", 3}, {"city", 6}});
  OutputInterface out{};
  out.output = output_;
  out.data = d;
  out.templ = t;
  out.string_manager = strings_;
  out.scope_count = -1;
  out.view_name = handle("TABLE_VIEW");
  // Drops the events of starting the adapter, so the golden trace begins with `add_output`.
  trace_lines().clear();
  // `out` is passed by address here and again to the closing `end_output`, so it has to outlive
  // both calls.
  ASSERT_EQ(send(a, sel::add_output, item_ptr(0, &out)), 0);
  ASSERT_NE(made_view(), nullptr);
  put({"Ann", "", "Oslo"}, 1, 31);
  put({"Bob", "", "Rome"}, 1, 7);
  // The data object is ended after the last row and before the view and the adapter's output.
  ASSERT_EQ(send(d, sel::term), 0);
  ASSERT_EQ(send(made_view(), sel::end_output), 0);  // the end of the output deletes its view
  ASSERT_EQ(send(a, sel::end_output, item_ptr(0, &out)), 0);
  EXPECT_EQ(joined(), golden("table_three_columns_e2e.txt"));
}

// What a column template gives only for the destinations' views reaches the
// document: widths 278 and 279 and the 277 value in its column spec,
// its texts, and the ID flag as an identifier column.
TEST_F(GenericTable, ColumnTemplateValuesReachTheDocument) {
  Object* a = started("te2e");
  ASSERT_EQ(send(a, sel::set_attrs, item_text(attr::adapter_family, "TE2E")), 0);
  // "name" gets only the default width and the identifier flag, so its column spec shows 6, 824=6
  // and 277=0; "age" shows its own 9, 824=12 and 277=3.
  Object* t = table_template({"name", "age"}, {{"name", {item_flag(attr::id_column, 1)}},
                                               {"age",
                                                {item_i32(attr::column_width, 9), item_i32(attr::column_width_second, 12),
                                                 item_i32(attr::break_level, 3)}}});
  Object* d = data_object({{"name", 6}, {"age", 3}});
  OutputInterface out{};
  out.output = output_;
  out.data = d;
  out.templ = t;
  out.string_manager = strings_;
  out.scope_count = -1;
  out.view_name = handle("TABLE_VIEW");
  trace_lines().clear();
  ASSERT_EQ(send(a, sel::add_output, item_ptr(0, &out)), 0);
  ASSERT_NE(made_view(), nullptr);
  put({"Ann", ""}, 1, 31);
  ASSERT_EQ(send(d, sel::term), 0);
  ASSERT_EQ(send(made_view(), sel::end_output), 0);
  ASSERT_EQ(send(a, sel::end_output, item_ptr(0, &out)), 0);
  const std::string trace = joined();
  // Each fragment is searched for separately, so their order is not checked. The embedded line
  // breaks do tie neighbouring events: the identifier cell ends with 922=1 directly before the
  // cell of "31" starts.
  for (const char* line : {"doc colspec_start 1612=1\n", "doc colspec =6 ='L' =20 824=6 277=0 ",
                           "doc colspec =9 ='R' =3 824=12 277=3 ", "doc cell_end 922=1\ndoc cell_start 153=\"31\"",
                           "doc cell_end 922=0\ndoc row_end"})
    EXPECT_NE(trace.find(line), std::string::npos) << line << "\n" << trace;
}

// A header template that is PREFORMATTED and justified gives its heading cell
// its own justification and keeps its blanks.
TEST_F(GenericTable, AHeaderTemplateJustifiesItsHeading) {
  Object* a = started("te2e");
  ASSERT_EQ(send(a, sel::set_attrs, item_text(attr::adapter_family, "TE2E")), 0);
  AttributeItem right = item_of(attr::horizontal_justify, ty::byte);
  right.v.b = 'R';
  // Made before the column that refers to it, so TearDown deletes it after that column.
  Object* header = element("header", "who", {handle_item(attr::text, "Who"), item_flag(attr::col_fixed, 1), right});
  Object* t = table_template({"name"}, {{"name", {item_obj(attr::header_text, header),
                                                   item_flag(attr::col_header_flag, 1)}}});
  Object* d = data_object({{"name", 6}});
  OutputInterface out{};
  out.output = output_;
  out.data = d;
  out.templ = t;
  out.string_manager = strings_;
  out.scope_count = -1;
  out.view_name = handle("TABLE_VIEW");
  trace_lines().clear();
  ASSERT_EQ(send(a, sel::add_output, item_ptr(0, &out)), 0);
  ASSERT_NE(made_view(), nullptr);
  // The number is copied over the first four bytes of the only column. On a little-endian host
  // 0x6E6E41 is 41 6E 6E 00, the same bytes as "Ann" and its terminator, so the text survives.
  put({"Ann"}, 0, 0x6E6E41);  // "Ann"
  ASSERT_EQ(send(d, sel::term), 0);
  ASSERT_EQ(send(made_view(), sel::end_output), 0);
  ASSERT_EQ(send(a, sel::end_output, item_ptr(0, &out)), 0);
  const std::string trace = joined();
  EXPECT_NE(trace.find("doc format_cell 153=\"Who\" 380=null 1830=null 843=1 396=0 1779=-1 273='R' "),
            std::string::npos)
      << trace;
}

}  // namespace
