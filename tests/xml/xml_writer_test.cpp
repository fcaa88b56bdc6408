// The XML writer and the model builder: element events reach only the named
// destination while a writer lives, doubles as "%g" texts; a model tree built
// node by node, written by the library and checked by xmllint, and handed to
// the manager's add_model.
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/core/ids_graphs.h"
#include "host/core/narrowing.h"
#include "tests/yol/output/manager_fixture.h"
#include "xml/quvdsi.h"
#include "xml/xml_objects.h"
#include "yol/include/yol_services.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
// One list shared by every test adapter in this program, in the order the events arrive. It
// outlives a test, so SetUp empties it.
std::vector<std::string>& heard() {
  static std::vector<std::string> h;
  return h;
}

// A destination that hears element events: "PACKAGE selector id=value ...".
Status element_heard(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  std::string line = std::string(self->cls->layout->package) + " " + std::to_string(selector);
  for (const AttributeItem& it : std::span(items, static_cast<size_t>(count))) {
    line += " " + std::to_string(it.id) + "=";
    line += it.type == ty::text ? std::string(it.text_view()) : "#" + std::to_string(item_int(it));
  }
  heard().push_back(line);
  return 0;
}

// Registers a destination class under the given package name; the name opens each recorded line,
// which is how a test tells two destinations apart.
void add_element_adapter(const char* package) {
  std::vector<TestMethod> methods = {{sel::new_, adapter_new, 0}, {sel::delete_, adapter_delete, 1},
                                     {sel::set_attrs, adapter_set, 1}};
  for (int32_t s : {sel::init, sel::term, sel::presentation, sel::end_run, sel::release_context})
    methods.push_back({s, adapter_call, 1});
  for (int32_t s : {sel::element_open, sel::element_close, sel::element_data}) methods.push_back({s, element_heard, 1});
  add_test_class({package, "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(AdapterData)), methods, {}});
}

class XmlWriter : public ManagerSession {
 protected:
  void SetUp() override {
    ManagerSession::SetUp();
    host_register_module("quvdsi", quvdsi);
    heard().clear();
  }
  // Deletes in the order of creation, before the session ends. In the Model tests the model
  // therefore goes before the node wrappers made from it.
  void TearDown() override {
    for (Object* o : made_) host_delete(o);
    ManagerSession::TearDown();
  }
  Object* make(std::string_view package, std::string_view cls, std::vector<AttributeItem> items = {}) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst(package, cls, &o, nullptr, size32(items.size()), items.data()), 0) << log_;
    if (o) made_.push_back(o);
    return o;
  }
  // The status of the deletion is checked here, unlike in TearDown, because deleting the writer is
  // part of what the tests examine.
  void drop(Object* o) {
    std::erase(made_, o);
    EXPECT_EQ(host_delete(o), 0);
  }
  std::vector<Object*> made_;
};

using V = std::vector<std::string>;

TEST_F(XmlWriter, ElementsGoToTheNamedDestinationOnly) {
  add_element_adapter("XREC");
  add_element_adapter("YREC");
  open("XREC");
  open("YREC");
  // The limit starts with the writer's creation: YREC is open as well but hears nothing until the
  // writer is gone.
  Object* w = make("datastep", "xmlout", {item_text(attr::xml_destination, "XREC")});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(send(w, sel::element_open, item_text(attr::name, "row"), item_double(attr::value, 1.5),
                 item_i32(attr::length, 7)),
            0);
  EXPECT_EQ(heard(), V({"XREC 3162 138=row 287=1.5 289=#7"}));
  heard().clear();
  drop(w);
  // This goes straight to the server and not through a writer, so both destinations hear it, in
  // the order they were opened.
  ASSERT_EQ(yolv::yolsm(server_, sel::element_close, 1, std::vector{item_text(attr::name, "row")}.data(), nullptr), 0);
  EXPECT_EQ(heard(), V({"XREC 3163 138=row", "YREC 3163 138=row"})) << "the limit is lifted";
}

// The server's limit is the session's: a broadcast from another task of the
// session reaches only the writer's destination.
TEST_F(XmlWriter, TheLimitHoldsForEveryTaskOfTheSession) {
  add_element_adapter("XREC");
  add_element_adapter("YREC");
  open("XREC");
  open("YREC");
  Object* w = make("datastep", "xmlout", {item_text(attr::xml_destination, "YREC")});
  // The second task belongs to the same session but never touches the writer, so a limit kept with
  // the writer's own task would let XREC hear the event too.
  Task* other = host_task_begin(session_, "OTHER");
  std::thread([&] {
    // The thread has to act as the other task before it calls the server, and lets go of it before
    // it ends. The join comes before host_task_end, so the task is not ended while the thread
    // still uses it.
    host_set_current_task(other);
    AttributeItem name = item_text(attr::name, "x");
    yolv::yolsm(server_, sel::element_data, 1, &name, nullptr);
    host_set_current_task(nullptr);
  }).join();
  host_task_end(other);
  EXPECT_EQ(heard(), V({"YREC 504 138=x"}));
  // The writer is dropped only after the check, since the limit lasts as long as it lives.
  drop(w);
}

struct Written {
  std::string text;
};
// Appends instead of assigning, so the text comes out whole whether the library delivers it in one
// piece or several.
void collect(void* context, const char* bytes, size_t length) { static_cast<Written*>(context)->text.append(bytes, length); }

// Starts each test with an empty model object and the library's function table. A failed assertion
// in SetUp keeps the test body from running, so the tests can use both pointers without checking
// them.
class Model : public XmlWriter {
 protected:
  void SetUp() override {
    XmlWriter::SetUp();
    pmml_ = make("datastep", "pmml");
    ASSERT_NE(pmml_, nullptr);
    ASSERT_EQ(bxmlload(nullptr, &library_), 0);
  }
  XmlDocumentHandle* document() { return xml_model_document(pmml_); }
  // Without a node the whole document is written, with its XML declaration and the PMML root.
  std::string written(XmlNode* node = nullptr) {
    Written w;
    EXPECT_EQ(library_->serialize(library_, document(), node, collect, &w), 0);
    return w.text;
  }
  // create_node with the items; answers the wrapper.
  Object* node(std::vector<AttributeItem> items) {
    items.push_back(item_of(attr::xml_node, ty::pointer));
    EXPECT_EQ(send(pmml_, sel::create_node, std::span<AttributeItem>(items)), 0) << log_;
    auto* wrapper = static_cast<Object*>(items.back().v.ptr);
    if (wrapper) made_.push_back(wrapper);
    return wrapper;
  }
  Object* pmml_ = nullptr;
  const XmlLibrary* library_ = nullptr;
};

// Covers the ways a node gets its place: add_child without a parent goes under the root,
// add_sibling puts dict after header, and a parent_element given to create_node places the row at
// once. The number 1.5 is written as "1.5", and the data is given raw and escaped on writing, so
// "a<b & c" becomes "a&lt;b &amp; c".
TEST_F(Model, NodesAttributesAndData) {
  Object* header = node({item_text(attr::name, "Header"), item_text(attr::element_attribute_name, "copyright"),
                         item_text(attr::element_attribute_value, "none")});
  EXPECT_EQ(send(pmml_, sel::add_child, item_ptr(attr::child_node, header)), 0) << "under the root by default";
  Object* dict = node({item_text(attr::name, "DataDictionary")});
  EXPECT_EQ(send(pmml_, sel::add_sibling, item_ptr(attr::sibling_node, header), item_ptr(attr::xml_node, dict)), 0);
  Object* field = node({item_text(attr::name, "row"), item_ptr(attr::parent_element, dict),
                        item_text(attr::element_attribute_name, "value"), item_double(attr::element_attribute_value, 1.5)});
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(send(pmml_, sel::add_data, item_ptr(attr::xml_node, field), item_text(attr::bytes, "a<b & c")), 0);
  EXPECT_EQ(written(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<PMML>\n  <Header copyright=\"none\"/>\n  <DataDictionary>\n"
                       "    <row value=\"1.5\">a&lt;b &amp; c</row>\n  </DataDictionary>\n</PMML>\n");
}

// A pair is a name directly followed by its value, with the node before both. A name without a
// value, a missing node and an empty name are each refused with the same status.
TEST_F(Model, AttributePairsOutOfOrderAreRefused) {
  Object* n = node({item_text(attr::name, "n")});
  const struct {
    const char* name;
    std::vector<AttributeItem> items;
    Status status;
  } kCases[] = {
      {"name last", {item_ptr(attr::xml_node, n), item_text(attr::element_attribute_name, "a")}, st::too_few_items},
      {"no node", {item_text(attr::element_attribute_name, "a"), item_text(attr::element_attribute_value, "1")},
       st::too_few_items},
      {"empty name", {item_ptr(attr::xml_node, n), item_text(attr::element_attribute_name, ""),
                      item_text(attr::element_attribute_value, "1")}, st::too_few_items},
      {"a pair", {item_ptr(attr::xml_node, n), item_text(attr::element_attribute_name, "a"),
                  item_text(attr::element_attribute_value, "1")}, 0},
  };
  for (const auto& c : kCases) {
    // The items are copied because send takes them as changeable, while the table is const.
    std::vector<AttributeItem> items = c.items;
    EXPECT_EQ(send(pmml_, sel::add_attribute, std::span<AttributeItem>(items)), c.status) << c.name;
  }
}

// A node never goes under itself: the tree would have a cycle.
TEST_F(Model, ACycleIsRefusedAndLogged) {
  Object* a = node({item_text(attr::name, "a")});
  // b is made under a, so putting a under b in the next call would close the circle.
  Object* b = node({item_text(attr::name, "b"), item_ptr(attr::parent_element, a)});
  EXPECT_EQ(send(pmml_, sel::add_child, item_ptr(attr::parent_element, b), item_ptr(attr::child_node, a)),
            xmlst::bad_tree);
  EXPECT_EQ(count_in_log("ERROR"), 1) << log_;
}

// A model given as text is parsed in the reader task; a hostile one is
// refused, and the object is not made.
TEST_F(Model, AGivenDocument) {
  Object* given = make("datastep", "pmml", {item_text(attr::document_text, "<PMML><Header/></PMML>")});
  ASSERT_NE(given, nullptr);
  Object* bad = nullptr;
  AttributeItem text = item_text(attr::document_text, "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>");
  EXPECT_EQ(host_new_inst("datastep", "pmml", &bad, nullptr, 1, &text), xmlst::parse_failed);
  EXPECT_EQ(bad, nullptr);
  EXPECT_NE(log_.find("entity declaration"), std::string::npos) << log_;
}

// The model goes to the manager as one positional item holding the node.
TEST_F(Model, AddModelHandsTheNodeToTheManager) {
  Object* n = node({item_text(attr::name, "TreeModel")});
  EXPECT_EQ(send(pmml_, sel::add_child, item_ptr(attr::child_node, n)), 0);
  EXPECT_EQ(send(pmml_, sel::add_model, item_ptr(attr::xml_node, n)), 0) << log_;
}

// The library's writing of a whole document passes xmllint, and XPath finds its parts.
TEST_F(Model, XmllintReadsTheModel) {
  Object* header = node({item_text(attr::name, "Header"), item_text(attr::element_attribute_name, "description"),
                         item_text(attr::element_attribute_value, "x\"y")});
  send(pmml_, sel::add_child, item_ptr(attr::child_node, header));
  Object* dict = node({item_text(attr::name, "DataDictionary")});
  send(pmml_, sel::add_child, item_ptr(attr::child_node, dict));
  for (const char* f : {"a", "b"})
    node({item_text(attr::name, "DataField"), item_ptr(attr::parent_element, dict),
          item_text(attr::element_attribute_name, "name"), item_text(attr::element_attribute_value, f)});
  const std::string path = ::testing::TempDir() + "model.pmml";
  // The temporary stream closes at the end of the statement, so the file is complete on disk when
  // xmllint starts.
  std::ofstream(path) << written();
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
  // One Header and two DataField elements under DataDictionary add up to 3; a field that landed
  // elsewhere in the tree would lower the sum.
  FILE* p = popen(("xmllint --xpath 'count(/PMML/Header) + count(/PMML/DataDictionary/DataField)' " + path).c_str(), "r");
  char out[32] = {0};
  ASSERT_NE(p, nullptr);
  ASSERT_NE(fgets(out, sizeof out, p), nullptr);
  pclose(p);
  // Only the first character is compared, since the line read from the pipe may end in a newline.
  EXPECT_EQ(std::string(out).substr(0, 1), "3");
}
}  // namespace
