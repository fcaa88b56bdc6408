// A whole table through the HTML adapter into its body file: the adapter,
// presented on a body file, gets a table output (template columns over a data
// object's columns), makes its HTML table view, the data object delivers the
// rows, and the file holds the table, its cells escaped. The table is closed
// by the end of its output object, or by the adapter's deletion while it is
// still open, and the file passes the HTML reader.

#include <deque>

#include "html_reader.h"
#include "html_fixture.h"
#include "yol/include/output_interface.h"
#include "yol/include/template_table.h"

#include "host/core/narrowing.h"

namespace {
using namespace html_test;

class TableE2e : public HtmlTest {
 protected:
  void SetUp() override {
    HtmlTest::SetUp();
    output_pool_ = wmrpc(0, 1024, 0, nullptr);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool_);
    ASSERT_EQ(host_new_inst("base", "object", &output_, &in_pool), 0);
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    adapter_ = nullptr;
    if (data_) host_delete(data_);
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) host_delete(*it);
    host_delete(output_);
    xmpoold(output_pool_);
    HtmlTest::TearDown();
  }

  StringHandle handle(std::string_view text) { return yolstxt(manager_, text.data(), size32(text.size())); }
  AttributeItem handle_item(int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle(text);
    return it;
  }
  Object* template_element(std::string_view cls, std::string_view name, std::vector<AttributeItem> attributes) {
    Object* o = nullptr;
    const AttributeItem strings = item_obj(attr::string_manager, manager_);
    EXPECT_EQ(host_new_inst("template", cls, &o, nullptr, 1, &strings), 0) << cls;
    if (!o) return nullptr;
    elements_.push_back(o);
    attributes.push_back(handle_item(attr::name, name));
    EXPECT_EQ(wobmth(o, nullptr, sel::set_attrs, size32(attributes.size()), attributes.data()), 0);
    return o;
  }
  // A table template whose columns show the data columns of the same names.
  Object* table_template(const std::vector<std::string>& columns) {
    std::vector<NameListRecord>& records = records_.emplace_back();
    for (const std::string& name : columns) {
      NameListRecord r{};
      r.element = template_element("column", name, {item_i32(attr::col_width, 6)});
      r.name = handle(name);
      r.label = handle(name);
      records.push_back(r);
    }
    TableNameList& list = lists_.emplace_back();
    list.raw_count = list.record_count = static_cast<int16_t>(records.size());
    list.records = records.data();
    return template_element("table", "t", {item_ptr(-attr::column_definitions, &list)});
  }
  // A data object of a text column and an int32 column.
  Object* data_object() {
    EXPECT_EQ(host_new_inst("yol", "data", &data_, nullptr), 0);
    for (const auto& [name, type] : {std::pair{"name", 6}, {"age", 3}}) {
      std::vector<char>& source = sources_.emplace_back(64, 0);
      std::vector<AttributeItem> items{handle_item(attr::name, name), item_i32(attr::value_type, type),
                                       item_ptr(attr::source, source.data())};
      if (type == 6) items.push_back(item_i32(attr::length, 6));
      EXPECT_EQ(send(data_, sel::new_col, items), 0) << name;
    }
    EXPECT_EQ(send(data_, sel::odo_init, {}), 0);
    return data_;
  }
  void put(std::string_view name, int32_t age) {
    std::fill(sources_[0].begin(), sources_[0].end(), 0);
    std::memcpy(sources_[0].data(), name.data(), name.size());
    std::memcpy(sources_[1].data(), &age, 4);
    ASSERT_EQ(send(data_, sel::put, {}), 0);
  }
  // The adapter on b.html with a two-row table output delivered; the view open.
  void deliver() {
    ASSERT_EQ(present({item_text(attr::file_path, path("b.html")), item_obj(attr::style, style())}), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::set_attrs, {item_text(attr::adapter_family, "HTML")}), 0);  // as the server names it
    out_.output = output_;
    out_.data = data_object();
    out_.templ = table_template({"name", "age"});
    out_.string_manager = manager_;
    out_.scope_count = -1;
    out_.view_name = handle("TABLE_VIEW");
    ASSERT_EQ(send(adapter_, sel::add_output, {item_ptr(0, &out_)}), 0) << log_;
    put("Ann", 31);
    put("<&\"", 7);
    ASSERT_EQ(send(data_, sel::term, {}), 0) << log_;
    data_ = nullptr;  // the data object ends with its last reader
  }
  // xmllint's HTML parser has nothing to say of the file.
  bool html_reader_accepts(const std::filesystem::path& file) {
    const std::string said = html_test::html_reader_says(file, dir_ / "xmllint.txt");
    EXPECT_EQ(said, "");
    return said.empty();
  }

  Pool* output_pool_ = nullptr;
  Object* output_ = nullptr;
  Object* data_ = nullptr;
  OutputInterface out_{};
  std::vector<Object*> elements_;
  std::deque<std::vector<NameListRecord>> records_;
  std::deque<TableNameList> lists_;
  std::deque<std::vector<char>> sources_;
};

// Only the table's own lines: from the TABLE start to its end.
std::string table_part(const std::string& file) {
  const size_t from = file.find("<TABLE");
  const size_t to = file.find("</TABLE>");
  if (from == std::string::npos || to == std::string::npos) return file;
  return file.substr(from, to + 9 - from);
}

TEST_F(TableE2e, TheOutputsEndClosesTheTableInTheBodyFile) {
  element("Table", {});
  element("Data", {});
  deliver();
  const int32_t tables = genio_doc(body())->table_counter;
  // As the manager tells the output object's dependents of its end.
  ASSERT_EQ(send(output_, sel::changed, {item_i32(0, sel::end_output), item_i32(attr::notify_value, -1),
                                         item_ptr(attr::output_interface, &out_)}),
            0)
      << log_;
  EXPECT_EQ(tables, 1);
  ASSERT_EQ(send(adapter_, sel::end_output, {item_ptr(0, &out_)}), 0) << log_;
  const std::string file = finish_and_read("b.html");
  EXPECT_EQ(table_part(file),
            "<TABLE >\n<tbody>\n<TR>\n <TD ALIGN=LEFT>Ann</TD>\n <TD ALIGN=RIGHT>31</TD>\n</TR>\n<TR>\n"
            " <TD ALIGN=LEFT>&lt;&amp;&quot;</TD>\n <TD ALIGN=RIGHT>7</TD>\n</TR>\n</tbody>\n</TABLE>\n")
      << file;
  EXPECT_TRUE(html_reader_accepts(dir_ / "b.html")) << file;
}

TEST_F(TableE2e, AnAdapterDeletedWithItsViewOpenClosesTheTableFirst) {
  element("Table", {});
  element("Data", {});
  deliver();
  const std::string file = finish_and_read("b.html");
  const size_t table_end = file.find("</TABLE>");
  ASSERT_NE(table_end, std::string::npos) << file;
  EXPECT_LT(table_end, file.find("</BODY>")) << file;
  EXPECT_TRUE(html_reader_accepts(dir_ / "b.html")) << file;
}

}  // namespace
