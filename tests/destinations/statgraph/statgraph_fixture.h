// Graph templates made through the class system (the module in process, the
// main module's reading side with the template compiler's writing side bound
// in), written into a directory of a real item store and read back, and
// written out through a document that records every event it is sent.
//
// TEST.STGMARK stands for a plot: an element that writes one complete event
// "StatMark" with the attributes its base class gives it.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/quvstgr.h"
#include "destinations/statgraph/stgelem.h"
#include "host/associative_array.h"
#include "support/class_builder.h"
#include "tests/yolm/writer_fixture.h"

namespace testing_support::statgraph {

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
  for (int32_t i = 0; attributes && i < assoc_array_count(attributes); ++i) {
    AttributeItem key, value;
    assoc_array_entry(attributes, i, &key, &value);
    line += " " + std::string(key.text_view()) + "=" + std::string(value.text_view());
  }
  recorded().push_back(line);
  return 0;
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
  add_test_class({"TEST", "STGDOC", "BASE.OBJECT", 8, {{sel::event_out, record_event}}, {}});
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
    ASSERT_EQ(host_new_inst("TEST", "STGDOC", &document_, nullptr), 0);
  }
  void TearDown() override {
    host_delete(document_);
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
  std::vector<std::string> events(Object* graph, std::vector<Object*> tables = {}, Object* dictionary = nullptr) {
    recorded().clear();
    AttributeItem array = item_of(attr::positional, 26);
    array.v.counted.len = static_cast<uint16_t>(tables.size());
    array.p.ptr = tables.data();
    AttributeItem items[5] = {item_obj(attr::positional, document_), array, item_obj(attr::positional, manager_),
                              item_obj(attr::positional, dictionary), item_obj(attr::positional, nullptr)};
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

  Object* document_ = nullptr;
};

}  // namespace testing_support::statgraph
