// The allocation-failure loop over the XML classes (see support/failure_loop.h):
// each class's whole life, its main methods in between. A failure answers a
// status and leaves nothing behind; the reader's task ends with its object.
#include "host/core/ids_graphs.h"
#include "support/failure_loop.h"
#include "tests/yol/output/manager_fixture.h"
#include "xml/quvdsi.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {
// Accepts the event and keeps nothing. Recording it would allocate, and that would add failure
// points that belong to the test and not to the writer.
Status element_heard(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// A destination that serves the element events.
void add_element_adapter() {
  // The adapter functions come from the shared fixture and work on an AdapterData, so the class
  // registered below must give its instances that size.
  std::vector<TestMethod> methods = {{sel::new_, adapter_new, 0}, {sel::delete_, adapter_delete, 1},
                                     {sel::set_attrs, adapter_set, 1}};
  for (int32_t s : {sel::init, sel::term, sel::presentation, sel::end_run, sel::release_context})
    methods.push_back({s, adapter_call, 1});
  for (int32_t s : {sel::element_open, sel::element_close, sel::element_data}) methods.push_back({s, element_heard, 1});
  add_test_class({"XREC", "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(AdapterData)), methods, {}});
}

// One session with the XREC destination opened in it, ready for writer_life to name. Copying is
// deleted because the destructor ends the session and clears the host's registrations, which must
// happen once.
struct XmlEnv {
  XmlEnv() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvdsi", quvdsi);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_element_adapter();
    // The services must be up before the presentation message below, which goes to the server
    // object held in this block.
    SessionControlBlock* block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    host_set_procedure_name(session->context, "LOOP");
    AttributeItem id = item_i64(attr::dest_id, 0);
    EXPECT_EQ(send(block->server.object, sel::presentation, item_text(attr::keyword, "XREC"), id), 0);
    EXPECT_NE(yolilcb(session->context, tcbkind::procedure), nullptr);
  }
  // The session ends first, while the classes of its objects are still registered. The class
  // tables and the counts of the doubles are global, so they are emptied afterwards for the next
  // environment.
  ~XmlEnv() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  XmlEnv(const XmlEnv&) = delete;
  XmlEnv& operator=(const XmlEnv&) = delete;
  Session* session = nullptr;
};

// A small document that still takes the reader through a declaration, a prefix mapping, an
// attribute, a comment and text, so one pass meets many places where an allocation can fail.
constexpr std::string_view kDocument = "<?xml version=\"1.0\"?><p:r xmlns:p=\"urn:p\" a=\"1\"><!--c--><e>text</e></p:r>";

// Every event, with the element's qualified name and its attributes asked.
Status read_all(Object* o) {
  // The loop ends in two ways: status 1, the answer after the last event, counts as success, and a
  // failed status goes back to the failure loop unchanged.
  for (;;) {
    AttributeItem name = item_of(0, ty::text);
    const Status s = send(o, sel::nextevent, name);
    if (s == 1) return 0;
    if (failed(s)) return s;
    if (name.text_view() != "STARTELEMENT") continue;
    AttributeItem q = item_of(attr::qualified_name, ty::text);
    const Status e = send(o, sel::element_start, q);
    if (failed(e)) return e;
    AttributeItem v = item_of(attr::value, ty::text);
    // The result is not checked because 1 is a normal answer here: it means there is no attribute,
    // as for the inner e element.
    send(o, sel::nextattr, v);
  }
}

Status sax_life(XmlEnv&) {
  return object_life("datastep", "saxparser", {item_text(attr::document_text, kDocument)}, read_all);
}
Status map_life(XmlEnv&) {
  return object_life("xmlprsr", "map", {item_text(attr::document_text, kDocument)}, read_all);
}
// The double value makes the writer turn a number into text on its way to XREC, so that step is
// part of the loop too.
Status writer_life(XmlEnv&) {
  return object_life("datastep", "xmlout", {item_text(attr::xml_destination, "XREC")}, [](Object* o) {
    return send(o, sel::element_open, item_text(attr::name, "row"), item_double(attr::value, 2.5));
  });
}
// Builds one node, puts it in the tree and hands it to the manager. Each step runs only if the one
// before succeeded, so the status returned is that of the first failure.
Status model_life(XmlEnv&) {
  return object_life("datastep", "pmml", {}, [](Object* o) {
    AttributeItem wrapper = item_of(attr::xml_node, ty::pointer);
    Status s = send(o, sel::create_node, item_text(attr::name, "Header"),
                    item_text(attr::element_attribute_name, "v"), item_double(attr::element_attribute_value, 1.5),
                    wrapper);
    auto* w = static_cast<Object*>(wrapper.v.ptr);
    if (!failed(s)) s = send(o, sel::add_child, item_ptr(attr::child_node, w));
    if (!failed(s)) s = send(o, sel::add_model, item_ptr(attr::xml_node, w));
    // create_node gave the wrapper to the caller, so it is deleted here also when a later step
    // failed; otherwise it would count as left behind. It is null when no node was made.
    if (w) host_delete(w);
    return s;
  });
}
// No calls are needed between creation and deletion, since the given text is already parsed while
// the object is made.
Status given_model_life(XmlEnv&) {
  return object_life("datastep", "pmml", {item_text(attr::document_text, "<PMML><Header/></PMML>")});
}

const FailureCase<XmlEnv> kLoopCases[] = {
    // The reader and the model builder make the task's manager, which keeps
    // its caches.
    {"DATASTEP.SAXPARSER", sax_life, nullptr, nullptr, true},
    {"XMLPRSR.MAP", map_life, nullptr, nullptr, true},
    {"XMLOBJECT.XMLOUTPUT", writer_life},
    {"XMLOBJECT.PMML", model_life, nullptr, nullptr, true},
    {"XMLOBJECT.PMML given", given_model_life, nullptr, nullptr, true},
};
YOL_FAILURE_LOOP(XmlLoop, XmlEnv, kLoopCases);
}  // namespace
