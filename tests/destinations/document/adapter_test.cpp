// The document destination's adapter: presentation makes or opens the document
// named by the options, a presentation that names none fails once nothing is
// open, a re-specified destination is ended and presented again, and deleting
// the adapter releases its document (the store stays).
#include "document_fixture.h"
#include "host/letter_case.h"
#include "support/class_builder.h"
#include "yol/include/control_blocks.h"

namespace document_test {
namespace {

Status server_connect(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 1) items[1].v.i64 = 7;
  return 0;
}

class DocumentAdapter : public DocumentTest {
 protected:
  DocumentAdapter() { real_strings_ = true; }
  // A server double the adapter connects to, in place of the session's.
  void SetUp() override {
    DocumentTest::SetUp();
    testing_support::add_test_class({"TDOC", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                                     {{sel::connect_oda, server_connect}, {sel::disconnect_oda, nullptr}},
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
  void make() { ASSERT_EQ(host_new_inst("document", "oda", &adapter_, nullptr, 0, nullptr), 0) << log_; }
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

TEST_F(DocumentAdapter, PresentationOpensTheNamedDocument) {
  make();
  ASSERT_NE(adapter_, nullptr);
  EXPECT_EQ(document(), nullptr);
  log_.clear();
  // Nothing named and nothing open: refused, said once, and the destination dropped.
  EXPECT_EQ(present({}), st::reported);
  EXPECT_NE(log_.find("ERROR"), std::string::npos) << log_;
  EXPECT_EQ(present({item_text(attr::library, "WORK"), item_text(attr::member, "Live")}), 0) << log_;
  Object* first = document();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(upper_case(name_of(first)), "WORK.LIVE");
  // Options without a name keep the document that is open.
  EXPECT_EQ(present({item_i32(attr::access, 10)}), 0) << log_;
  EXPECT_EQ(document(), first);
  AttributeItem again = item_flag(0, 0);
  EXPECT_EQ(send(adapter_, sel::refresh, again, item_i32(attr::access, 10)), 0);
  EXPECT_EQ(again.p.flag, 1);
  EXPECT_EQ(host_delete(adapter_), 0);
  adapter_ = nullptr;
  EXPECT_TRUE(store_exists("WORK.LIVE"));
}

}  // namespace
}  // namespace document_test
