// The document destination's adapter under test: a session with the document
// store module, a server double that the adapter connects to and that records
// the results-tree events it is sent, and an adapter made and presented with
// options.
#pragma once
#include <string>
#include <vector>

#include "document_fixture.h"
#include "support/class_builder.h"
#include "yol/include/control_blocks.h"

namespace document_test {

// The directories the adapter reported to the results tree: "kind path".
inline std::vector<std::string>& server_events() {
  static std::vector<std::string> events;
  return events;
}

inline Status server_connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.i64 = 7;
  return 0;
}

inline Status server_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 4) return st::bad_item;
  server_events().push_back(std::to_string(item_int(items[0])) + " " + std::string(items[3].text_view()));
  return 0;
}

class DocumentAdapter : public DocumentTest {
 protected:
  DocumentAdapter() { real_strings_ = true; }
  // A server double the adapter connects to, in place of the session's.
  void SetUp() override {
    DocumentTest::SetUp();
    server_events().clear();
    testing_support::add_test_class({"TDOC", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                                     {{sel::connect_oda, server_connect},
                                      {sel::disconnect_oda, nullptr},
                                      {sel::event, server_event}},
                                     {}});
    SessionControlBlock* block = yoltini(nullptr);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(host_new_inst("tdoc", "server", &server_, nullptr), 0);
    real_server_ = block->server.object;
    block->server.object = server_;
  }
  void TearDown() override {
    if (adapter_) {
      EXPECT_EQ(host_delete(adapter_), 0);
    }
    adapter_ = nullptr;
    if (SessionControlBlock* block = yoltini(nullptr)) block->server.object = real_server_;
    if (server_) host_delete(server_);
    DocumentTest::TearDown();
  }
  // The adapter as the server makes it: its views are of the family "DOCUMENT".
  void make() {
    ASSERT_EQ(host_new_inst("document", "oda", &adapter_, nullptr, 0, nullptr), 0) << log_;
    ASSERT_EQ(send(adapter_, sel::set_attrs, item_text(attr::adapter_family, "DOCUMENT")), 0);
  }
  Status present(std::vector<AttributeItem> options) {
    options.insert(options.begin(), item_ptr(attr::positional, nullptr));  // the selection list
    return send(adapter_, sel::presentation, std::span<AttributeItem>(options));
  }
  Object* document() {
    AttributeItem it = item_of(attr::document_manager, ty::object);
    EXPECT_EQ(send(adapter_, sel::get_attrs, it), 0);
    return it.v.obj;
  }
  Object* adapter_ = nullptr;
  Object* server_ = nullptr;
  Object* real_server_ = nullptr;
};

}  // namespace document_test
