// The generic graph view driven directly: a graph template compiled from
// source, a real data object with its columns and rows, the shipped
// "statgraph" tagset compiled and bound to real markup documents, and the
// doubles the view talks to around them (the destination's adapter, which
// keeps the graph document, and the output object). The description files
// it writes are read back, compared with their goldens and validated
// against the schema with xmllint.
#pragma once
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "destinations/oda/quvoda.h"
#include "destinations/statgraph/quvstgr.h"
#include "destinations/statgraph/views/stgview.h"
#include "tests/destinations/statgraph/statgraph_fixture.h"
#include "host/core/narrowing.h"
#include "host/formats/format_values.h"
#include "host/parsing/tokens.h"
#include "support/class_builder.h"
#include "tests/destinations/markup/table_fixture.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/parser_driver.h"

namespace testing_support::graph_view {

// What the adapter double holds: its graph document (3334) and texts.
inline std::map<int32_t, Object*>& adapter_objects() {
  static std::map<int32_t, Object*> objects;
  return objects;
}

// And the texts it answers beside the encoding (a destination's folders).
inline std::map<int32_t, std::string>& adapter_texts() {
  static std::map<int32_t, std::string> texts;
  return texts;
}

inline Status adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    auto found = adapter_objects().find(it.id);
    auto text = adapter_texts().find(it.id);
    if (found != adapter_objects().end() && found->second) {
      it = item_obj(it.id, found->second);
    } else if (text != adapter_texts().end() && it.type == ty::text) {
      it = item_text(it.id, text->second);
    } else if (it.id == attr::encoding_name && it.type == ty::text) {
      it = item_text(it.id, "utf-8");
    } else {
      it.status = st::attr_not_set;
    }
  }
  return 0;
}
inline Status adapter_set(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].type == ty::object) adapter_objects()[items[i].id] = items[i].v.obj;
  return 0;
}
inline Status answer_zero(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// The three-column output: a number, a text and a formatted date.
struct ThreeColumns {
  double height = 0;
  const char* name = nullptr;
  double date = 0;
};

class GraphViewTest : public MarkupFileTest {
 protected:
  void SetUp() override {
    MarkupFileTest::SetUp();
    host_register_module("quvstgr", quvstgr);
    host_register_module("quvoda", quvoda);
    add_test_class({"TEST", "STGADAPTER", "BASE.OBJECT", 8,
                    {{sel::get_attrs, adapter_get},
                     {sel::set_attrs, adapter_set},
                     {sel::add_dependent, answer_zero},
                     {sel::remove_dependent, answer_zero}},
                    {}});
    add_test_class({"TEST", "STGOUTPUT", "BASE.OBJECT", 8,
                    {{sel::add_dependent, answer_zero}, {sel::remove_dependent, answer_zero}},
                    {}});
    adapter_objects().clear();
    adapter_texts().clear();
    ASSERT_NE(compile("tagsets.statgraph", statgraph::shipped_tagset()), nullptr);
    ASSERT_EQ(host_new_inst("TEST", "STGADAPTER", &adapter_, nullptr), 0);
    ASSERT_EQ(host_new_inst("TEST", "STGOUTPUT", &output_, nullptr), 0);
  }
  void TearDown() override {
    if (view_) host_delete(view_);
    if (data_) host_delete(data_);
    if (Object* doc = adapter_objects()[attr::owned_object]) host_delete(doc);
    adapter_objects().clear();
    host_delete(adapter_);
    host_delete(output_);
    MarkupFileTest::TearDown();
  }

  // A graph template compiled from its statements.
  Object* graph(std::string_view source) {
    Object* g = make("StatGraph");
    Tokenizer tokens(source);
    ParseControl control{};
    AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
    EXPECT_EQ(send(g, sel::parse, std::span(items)), 0);
    EXPECT_EQ(control.state, parse_state::ok) << source << "\n" << log_;
    return g;
  }

  // The data object of the three columns, its rows not yet put.
  Object* three_columns(ThreeColumns* row, std::string_view date_format = "DATE") {
    EXPECT_EQ(host_new_inst("yol", "data", &data_, nullptr), 0);
    auto name = [&](std::string_view n) {
      AttributeItem it = item_of(attr::name, ty::handle);
      it.v.ptr = handle(n);
      return it;
    };
    AttributeItem format = item_of(attr::format_name, ty::handle);
    format.v.ptr = handle(date_format);
    const std::vector<std::vector<AttributeItem>> columns = {
        {name("Height"), item_i32(attr::value_type, coltype::number), item_ptr(attr::source, &row->height)},
        {name("Name"), item_i32(attr::value_type, coltype::zero_text), item_i32(attr::length, 0),
         item_ptr(attr::source_pointers, &row->name)},
        {name("Born"), item_i32(attr::value_type, coltype::number), item_ptr(attr::source, &row->date), format,
         item_i32(attr::col_width, 9)},
    };
    for (auto items : columns)
      EXPECT_EQ(wobmth(data_, nullptr, sel::new_col, size32(items.size()), items.data()), 0);
    EXPECT_EQ(wobmth(data_, nullptr, sel::dsup_init, 0, nullptr), 0);
    return data_;
  }

  // A view bound to the output, its files set as a destination's view sets them.
  Object* view(Object* templ, std::map<int16_t, std::string> files, std::string_view package = "GENDOC") {
    EXPECT_EQ(host_new_inst(package, "StatGraphView", &view_, nullptr), 0);
    // The view lives in the test's pool, which it must not drop.
    EXPECT_EQ(send(view_, sel::set_attrs, item_i32(attr::shared_pool, 1)), 0);
    for (const auto& [id, path] : files) EXPECT_EQ(send(view_, sel::set_attrs, item_text(id, path)), 0);
    interface_ = OutputInterface{};
    interface_.output = output_;
    interface_.data = data_;
    interface_.templ = templ;
    interface_.string_manager = manager_;
    interface_.name = output_name_;
    interface_.label = output_label_;
    interface_.path_node = path_node_;
    EXPECT_EQ(send(view_, sel::model, item_obj(attr::adapter_object, adapter_),
                   item_ptr(attr::output_interface, &interface_)),
              0)
        << log_;
    return view_;
  }
  std::string file(std::string_view name) const { return (dir_ / name).string(); }
  std::map<int16_t, std::string> two_files() const {
    return {{attr::graph_view_ref, "VIEW"}, {attr::graph_view_path, file("view.xml")},
            {attr::graph_data_ref, "DATA"}, {attr::graph_data_path, file("data.xml")}};
  }
  std::map<int16_t, std::string> one_file() const {
    return {{attr::graph_view_ref, "VIEW"}, {attr::graph_view_path, file("graph.xml")}};
  }

  Status put(std::vector<AttributeItem> items = {}) {
    return wobmth(data_, nullptr, sel::put, size32(items.size()), items.data());
  }
  Status end() {
    AttributeItem keep = item_i32(attr::delete_on_term, 0);
    return wobmth(data_, nullptr, sel::term, 1, &keep);
  }
  // Ends the view (and the data object) so that every file is complete.
  void finish_view() {
    EXPECT_EQ(host_delete(view_), 0) << log_;
    view_ = nullptr;
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The file against its golden (YOL_UPDATE_GOLDEN=1 writes it anew).
  static void expect_golden(const std::string& made, const std::string& name) {
    const auto path = std::filesystem::path(YOL_SOURCE_DIR) / "tests/destinations/statgraph/golden" / name;
    if (std::getenv("YOL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << made;
    EXPECT_EQ(made, read(path.string())) << name;
  }
  // xmllint's verdict on a file against the description's schema ("" when valid).
  static std::string schema_errors(const std::string& path) {
    const std::string schema = std::string(YOL_SOURCE_DIR) + "/docs/statgraph-description.rng";
    const std::string out = path + ".lint";
    const std::string command = "xmllint --noout --relaxng '" + schema + "' '" + path + "' > '" + out + "' 2>&1";
    const int rc = std::system(command.c_str());
    std::string said = read(out);
    std::filesystem::remove(out);
    return rc == 0 ? std::string() : said;
  }

  Object* adapter_ = nullptr;
  Object* output_ = nullptr;
  Object* data_ = nullptr;
  Object* view_ = nullptr;
  OutputInterface interface_{};
  StringHandle output_name_ = nullptr;   // the output's name and label, when a test gives them
  StringHandle output_label_ = nullptr;
  OutputPathNode* path_node_ = nullptr;  // the output's level, when a test gives one
};

}  // namespace testing_support::graph_view
