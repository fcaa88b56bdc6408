// Graph templates made through the class system (the module in process, the
// main module's reading side with the template compiler's writing side bound
// in), written into a directory of a real item store and read back, and
// written out through a document that records every event it is sent.
//
// TEST.STGMARK stands for a plot: an element that writes one complete event
// "StatMark" with the attributes its base class gives it.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <regex>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/quvstgr.h"
#include "destinations/statgraph/stgelem.h"
#include "host/collections/associative_array.h"
#include "host/core/pools.h"
#include "support/class_builder.h"
#include "tests/yolm/writer_fixture.h"
#include "yol/include/style_element.h"

namespace testing_support::statgraph {

// The statements of the shipped graph description tagset, between its
// DEFINE and its END.
inline std::string shipped_tagset() {
  std::ifstream in(std::filesystem::path(YOL_SOURCE_DIR) / "shipped/tagsets/statgraph.tpl");
  std::stringstream s;
  s << in.rdbuf();
  const std::string text = s.str();
  const size_t from = text.find(';', text.find("define tagset tagsets.statgraph")) + 1;
  const size_t to = text.rfind("end;");
  return text.substr(from, to - from);
}

// Every event the recording document was sent, one line each:
// "start NAME k=v k=v", "complete NAME k=v", "finish NAME".
inline std::vector<std::string>& recorded() {
  static std::vector<std::string> lines;
  return lines;
}

inline Status record_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string line;
  Object* attributes = nullptr;
  bool complete = false, finish = false;
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::event_dynamic_values) attributes = items[i].v.obj;
    if (items[i].id == attr::empty) complete = items[i].v.i32 == 1;
    if (items[i].id == attr::finish) finish = items[i].v.i32 == 1;
  }
  line = finish ? "finish " : complete ? "complete " : "start ";
  line += count > 0 ? std::string(items[0].text_view()) : "";
  // The items the style scheme names its style elements with.
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::ref_id) line += " [ref " + std::string(items[i].text_view()) + "]";
    if (items[i].id == attr::style) line += " [style " + std::string(items[i].text_view()) + "]";
    if (items[i].id == attr::raw) line += " [raw]";
  }
  for (int32_t i = 0; attributes && i < assoc_array_count(attributes); ++i) {
    AttributeItem key, value;
    assoc_array_entry(attributes, i, &key, &value);
    line += " " + std::string(key.text_view()) + "=" + std::string(value.text_view());
  }
  recorded().push_back(line);
  return 0;
}

// The recording document cleans text the way markup does ("&" becomes
// "&amp;", "<" "&lt;"), keeps the last result as its attribute 915, and
// answers `clean_mode()` as its attribute 103.
inline std::string& cleaned() {
  static std::string text;
  return text;
}
inline int32_t& clean_mode() {
  static int32_t mode = 0;
  return mode;
}
inline Status clean_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string out;
  for (char ch : count > 0 ? items[0].text_view() : std::string_view())
    out += ch == '&' ? std::string("&amp;") : ch == '<' ? std::string("&lt;") : std::string(1, ch);
  cleaned() = out;
  return 0;
}
inline Status document_attributes(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::clean_text) {
      items[i].type = ty::text;
      items[i].p.text = cleaned().data();
      items[i].v.counted.len = static_cast<uint16_t>(cleaned().size());
      items[i].status = cleaned().empty() ? 0x8030 : 0;
    } else if (items[i].id == attr::value_type) {
      items[i].type = ty::i32;
      items[i].v.i32 = clean_mode();
      items[i].status = 0;
    }
  }
  return 0;
}

// A destination style: element name (upper case) -> attribute id -> value record.
using StyleRecords = std::map<std::string, std::map<int32_t, StyleAttribute>>;
inline StyleRecords& style_records() {
  static StyleRecords records;
  return records;
}
inline std::map<Object*, std::string>& style_elements() {
  static std::map<Object*, std::string> elements;
  return elements;
}
inline Status style_export_obj(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return st::too_few_items;
  const std::string name(items[0].text_view());
  if (!style_records().count(name)) return st::assoc_absent;
  for (auto& [o, n] : style_elements())
    if (n == name) {
      items[1].v.obj = o;
      return 0;
    }
  Object* o = nullptr;
  Status s = host_new_inst("TEST", "STGSTYLEEL", &o, nullptr);
  if (failed(s)) return s;
  style_elements()[o] = name;
  items[1].v.obj = o;
  return 0;
}
inline Status style_export_style(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto& records = style_records()[style_elements()[self]];
  for (int32_t i = 1; i < count; ++i) {
    auto it = records.find(items[i].id);
    items[i].status = 0x8030;
    if (it == records.end()) continue;
    items[i].status = 0;
    if (items[i].type == ty::text) {
      const StyleText& t = it->second.value.text;
      items[i].p.text = t.raw;
      items[i].v.counted.len = static_cast<uint16_t>(t.length);
    } else {
      items[i].v.ptr = &it->second;
    }
  }
  return 0;
}

// An event line with its attributes in the order the recording document
// lists them (by name): "start E b=1 a=2" gives "start E a=2 b=1".
inline std::string keyed(const std::string& line) {
  static const std::regex split(" (?=[A-Za-z0-9_]+=)");
  std::vector<std::string> parts(std::sregex_token_iterator(line.begin(), line.end(), split, -1), {});
  std::sort(parts.begin() + 1, parts.end());
  std::string out = parts[0];
  for (size_t i = 1; i < parts.size(); ++i) out += " " + parts[i];
  return out;
}
inline std::vector<std::string> keyed(std::initializer_list<std::string> lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(keyed(l));
  return out;
}

inline Status mark_script(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ScriptCall call;
  if (!stg_script_call(count, items, &call)) return st::too_few_items;
  Object* attributes = nullptr;
  Status s = stg_new_attributes(self->pool, &attributes);
  if (failed(s)) return s;
  s = stg_parent_script(self, context, call, attributes);
  if (!failed(s)) s = stg_event(call, "StatMark", StgEvent::complete, attributes);
  host_delete(attributes);
  return s;
}

inline void add_graph_doubles() {
  add_test_class({"TEST", "STGDOC", "BASE.OBJECT", 8,
                  {{sel::event_out, record_event}, {sel::clean_string, clean_event}, {sel::get_attrs, document_attributes}},
                  {}});
  add_test_class({"TEST", "STGSTYLE", "BASE.OBJECT", 8, {{sel::export_obj, style_export_obj}}, {}});
  add_test_class({"TEST", "STGSTYLEEL", "BASE.OBJECT", 8, {{sel::export_style, style_export_style}}, {}});
  add_test_class({"TEST", "STGMARK", "TEMPLATE.STGCOMPONENT", static_cast<int32_t>(sizeof(TemplateData)),
                  {{sel::script_out, mark_script}}, {}});
}

class StatGraphTest : public WriterTest {
 protected:
  void SetUp() override {
    WriterTest::SetUp();
    host_register_module("quvstgr", quvstgr);
    add_graph_doubles();
    recorded().clear();
    cleaned().clear();
    clean_mode() = 0;
    style_records().clear();
    ASSERT_EQ(host_new_inst("TEST", "STGDOC", &document_, nullptr), 0);
  }
  void TearDown() override {
    host_delete(document_);
    for (auto& [o, name] : style_elements()) host_delete(o);
    style_elements().clear();
    if (style_) host_delete(style_);
    if (dictionary_) host_delete(dictionary_);
    for (Object* o : owned_) host_delete(o);
    WriterTest::TearDown();
    clear_test_classes();
  }

  // A new graph template, deleted when the test ends.
  Object* graph() { return make("StatGraph"); }
  // A new element owned by whoever it is added to (a kind of -1: none given).
  Object* element(std::string_view cls, int32_t kind = -1, std::string_view package = "TEMPLATE") {
    Object* o = nullptr;
    AttributeItem items[2] = {item_obj(attr::string_manager, manager_), item_i32(attr::layout_kind, kind)};
    EXPECT_EQ(host_new_inst(package, cls, &o, nullptr, kind < 0 ? 1 : 2, items), 0) << cls;
    return o;
  }
  Object* mark() { return element("STGMARK", -1, "TEST"); }
  void add(Object* parent, Object* child) {
    ASSERT_EQ(send(parent, sel::add_child, item_obj(attr::positional, child)), 0);
  }
  void flag(Object* o, int16_t id, bool on) { set_item(o, item_flag(id, on ? 1 : 0)); }

  // The events the graph writes through the recording document, with the
  // dynamic-variable tables and the variable dictionary given.
  std::vector<std::string> events(Object* graph, std::vector<Object*> tables = {}, Object* dictionary = nullptr,
                                  Object* style = nullptr) {
    recorded().clear();
    AttributeItem array = item_of(attr::positional, 26);
    array.v.counted.len = static_cast<uint16_t>(tables.size());
    array.p.ptr = tables.data();
    AttributeItem items[5] = {item_obj(attr::positional, document_), array, item_obj(attr::positional, manager_),
                              item_obj(attr::positional, dictionary), item_obj(attr::positional, style)};
    EXPECT_EQ(send(graph, sel::script_out, items), 0);
    return recorded();
  }

  static std::vector<uint8_t> golden(std::string_view file) {
    return fixture(file, "tests/destinations/statgraph/fixtures");
  }

  // `restore` of an existing element from a directory of the store.
  void restore_into(Object* o, std::string_view name, Status* status) {
    IsHandle dir = directory(name, is_access::read);
    AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager_)};
    *status = send(o, sel::restore, items);
    close(dir);
  }

  int32_t count(Object* collection) {
    AttributeItem n = item_of(attr::element_count, ty::i32);
    EXPECT_EQ(send(collection, sel::get_attrs, n), 0);
    return n.v.i32;
  }

  // The variable dictionary of the graph view: name -> DataTerm.
  Object* dictionary() {
    if (!dictionary_) {
      EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &dictionary_, nullptr), 0);
    }
    return dictionary_;
  }
  void term(std::string_view name, int32_t kind, AttributeItem constant = item_of(0, 0), int16_t unmatched = 0) {
    auto* t = static_cast<DataTerm*>(pool_alloc(document_->pool, sizeof(DataTerm)));
    *t = DataTerm{kind, 1, unmatched, 0, 1, constant};
    AttributeItem key = item_of(attr::positional, ty::handle);
    key.v.ptr = handle(name);
    ASSERT_EQ(send(dictionary(), sel::add, key, item_ptr(attr::positional, t)), 0);
  }
  void columns(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) term(n, 5);
  }
  void number_constant(std::string_view name, double value) { term(name, 1, item_double(0, value)); }
  // Names appended to a list of string handles.
  void names(Object* list, std::initializer_list<std::string_view> texts) {
    for (std::string_view t : texts) {
      AttributeItem it = item_of(attr::positional, ty::handle);
      it.v.ptr = handle(t);
      ASSERT_EQ(send(list, sel::add, it), 0);
    }
  }
  // A dynamic-variable table holding one value under a name.
  Object* dynamic_table(std::string_view name, AttributeItem value) {
    Object* t = nullptr;
    EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &t, nullptr), 0);
    AttributeItem key = item_of(attr::positional, ty::handle);
    key.v.ptr = handle(name);
    EXPECT_EQ(send(t, sel::add, key, value), 0);
    owned_.push_back(t);
    return t;
  }
  // A graph whose root is the element.
  Object* graph_of(Object* root) {
    Object* g = graph();
    EXPECT_EQ(stg_set_root(g, root), 0);
    return g;
  }

  // The destination's style, made on first use.
  Object* style() {
    if (!style_) {
      EXPECT_EQ(host_new_inst("TEST", "STGSTYLE", &style_, nullptr), 0);
    }
    return style_;
  }
  // A style attribute of an element of the style: a colour name, a text or a font.
  void style_colour(const std::string& element, int32_t id, std::string_view name) {
    StyleAttribute r{};
    r.type = stytype::colour;
    r.id = id;
    r.value.colour.name = handle(name);
    style_records()[element][id] = r;
  }
  void style_text(const std::string& element, int32_t id, const char* text) {
    StyleAttribute r{};
    r.type = stytype::text;
    r.id = id;
    r.value.text.text = handle(text);
    r.value.text.raw = text;
    r.value.text.length = static_cast<int32_t>(std::strlen(text));
    style_records()[element][id] = r;
  }
  void style_font(const std::string& element, std::string_view face, double size, int32_t weight, int32_t style) {
    StyleAttribute r{};
    r.type = stytype::font;
    r.id = attr::font;
    r.value.font.face = handle(face);
    r.value.font.size = size;
    r.value.font.unit = styunit::pt;
    r.value.font.weight = weight;
    r.value.font.style = style;
    style_records()[element][attr::font] = r;
  }

  Object* document_ = nullptr;
  Object* style_ = nullptr;
  Object* dictionary_ = nullptr;
  std::vector<Object*> owned_;
};

}  // namespace testing_support::statgraph
