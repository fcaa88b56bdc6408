// The document manager's replay events where no server is there to reach
// (the session's server taken away for the test): the step needs a
// connection, group levels nest (300) or stand side by side (434), an
// end_group with nothing open is refused, a replay in progress keeps the
// manager, and the submit worker is made once and reused until `term`.
#include "destinations/document/manager/manager_internal.h"
#include "document_fixture.h"
#include "host/services/format_submission.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

constexpr uint32_t kReplayBit = 0x8000000;

class DocstoreManagerEvents : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ASSERT_EQ(yolv::docgdm(&manager_), 0);
    block_ = yolv::yoltini(host_current_context());
    ASSERT_NE(block_, nullptr);
    server_ = block_->server.object;
    block_->server.object = nullptr;  // every event takes its way without a server
  }
  void TearDown() override {
    if (block_) block_->server.object = server_;
    DocumentTest::TearDown();
  }
  ManagerData* md() {
    ClassRecord* cls = nullptr;
    EXPECT_EQ(host_find_class("yol", "doc_manager", &cls), 0);
    return manager_data(manager_, cls);
  }
  Status group(int32_t selector, const char* name) {
    return send(manager_, selector, item_text(attr::name, name), item_text(attr::label, name));
  }
  static std::string name(const OutputPathNode* n) {
    return n ? std::string(output_path_name(n), size_t(n->name_length)) : std::string("-");
  }
  Object* manager_ = nullptr;
  SessionControlBlock* block_ = nullptr;
  Object* server_ = nullptr;
};

TEST_F(DocstoreManagerEvents, TheStepNeedsAConnectionAndTermClearsTheReplayBit) {
  AttributeItem init[] = {item_ptr(attr::positional, nullptr), item_list(attr::replay_destinations, nullptr, 0)};
  EXPECT_EQ(send(manager_, sel::init, std::span<AttributeItem>(init)), st::make(0x80000000u));
  EXPECT_TRUE(block_->options & kReplayBit);
  EXPECT_EQ(send(manager_, sel::term, item_obj(attr::positional, manager_)), 0);
  EXPECT_FALSE(block_->options & kReplayBit);
}

TEST_F(DocstoreManagerEvents, GroupsNestOrStandSideBySideAndEndOneByOne) {
  EXPECT_EQ(send(manager_, sel::end_group), st::make(0x8012200Eu));
  ASSERT_EQ(group(sel::group_nested, "A"), 0);
  ASSERT_EQ(group(sel::group_nested, "B"), 0);
  EXPECT_EQ(name(md()->innermost), "B");
  EXPECT_EQ(name(md()->innermost->parent), "A");
  EXPECT_EQ(md()->group_depth, 2);
  // A by-group level (434) and the next one: siblings under B.
  ASSERT_EQ(group(sel::group, "X"), 0);
  ASSERT_EQ(group(sel::group, "Y"), 0);
  EXPECT_EQ(name(md()->innermost), "Y");
  EXPECT_EQ(name(md()->innermost->parent), "B");
  EXPECT_EQ(md()->group_depth, 3);  // Y took X's place
  for (int i = 0; i < 3; ++i) EXPECT_EQ(send(manager_, sel::end_group), 0);
  EXPECT_EQ(md()->group_depth, 0);
  EXPECT_EQ(md()->directory.object, nullptr);
  EXPECT_EQ(send(manager_, sel::end_group), st::make(0x8012200Eu));
}

TEST_F(DocstoreManagerEvents, ARunningReplayKeepsTheManager) {
  // The replay counts as a user: with no cached document and no path held,
  // the manager is still in use while the replay runs.
  AttributeItem init[] = {item_ptr(attr::positional, nullptr), item_list(attr::replay_destinations, nullptr, 0)};
  send(manager_, sel::init, std::span<AttributeItem>(init));
  EXPECT_EQ(md()->replaying, 1);
  EXPECT_FALSE(manager_unused(md()));
  EXPECT_EQ(send(manager_, sel::term, item_obj(attr::positional, manager_)), 0);
  EXPECT_EQ(md()->replaying, 0);
}

TEST_F(DocstoreManagerEvents, TheSubmitWorkerIsMadeOnceAndEndsWithTheStep) {
  const std::string step = "PROC FORMAT; VALUE yn 1='Yes' 0='No'; RUN;";
  AttributeItem first[] = {item_text(attr::positional, step), item_i32(attr::completion, -1)};
  ASSERT_EQ(send(manager_, sel::submit, std::span<AttributeItem>(first)), 0) << log_;
  EXPECT_EQ(first[1].v.i32, 0);
  TaskContext* worker = md()->worker;
  ASSERT_NE(worker, nullptr);
  AttributeItem second[] = {item_text(attr::positional, "PROC FORMAT; VALUE bad 1='x' garbage; RUN;"),
                            item_i32(attr::completion, -1)};
  EXPECT_TRUE(failed(send(manager_, sel::submit, std::span<AttributeItem>(second))));  // refused whole
  EXPECT_EQ(md()->worker, worker);  // the same sub-context
  EXPECT_EQ(send(manager_, sel::term, item_obj(attr::positional, manager_)), 0);
  EXPECT_EQ(md()->worker, nullptr);
  EXPECT_EQ(send(manager_, sel::submit, item_i32(attr::positional, 1)), st::bad_item);
}

TEST_F(DocstoreManagerEvents, QueryListRefusesUnknownItems) {
  EXPECT_EQ(send(manager_, sel::query_list), st::make(0x80008021u));
  EXPECT_EQ(send(manager_, sel::query_list, item_i32(attr::access, 1)), st::make(0x80008021u));
  AttributeItem ask[] = {item_text(attr::name, "Print"), item_text(attr::label, "x"), item_flag(attr::would_deliver, 1)};
  EXPECT_EQ(send(manager_, sel::query_list, std::span<AttributeItem>(ask)), 0);
  EXPECT_EQ(item_int(ask[2]), 0);  // no server, no destination
}

}  // namespace
}  // namespace document_test
