// The document path of an output, asked of the session's graph document: a
// graph-document adapter and its document manager stand in for the document
// destination, which records what it was asked and answers its own text.
#include "yol/output/objects/document_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/pools.h"
#include "host/tasks.h"
#include "support/yol_session.h"
#include "tests/yol/output/graph_document_double.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"

using namespace testing_support;

namespace {

class DocumentPath : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    graph_asked().clear();
    g_graph_answer = 0;
    add_graph_document_doubles();
    ASSERT_EQ(host_new_inst("test", "graphadapter", &adapter_, nullptr), 0);
    ASSERT_EQ(host_new_inst("test", "docmanager", &g_graph_manager, nullptr), 0);
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
    pool_ = wmrpc(0, 4096, 0, nullptr);
    strings_ = yolilcb(session_->context, tcbkind::procedure)->string_manager;
    ASSERT_NE(strings_, nullptr);
  }
  void TearDown() override {
    if (block_ && block_->static_graph) block_->static_graph->destination = nullptr;
    host_delete(adapter_);
    host_delete(g_graph_manager);
    g_graph_manager = nullptr;
    g_graph_answer = 0;  // the answer is the process's: the next suite expects the default
    xmpoold(pool_);
    YolSession::TearDown();
  }
  OutputPathNode* level(OutputPathNode* parent, std::string_view name) {
    OutputPathNode* slot = parent;
    EXPECT_EQ(yoladdp(&slot, pool_, 0, name.data(), static_cast<int32_t>(name.size()), 0, nullptr, 0, 0, 0), 0);
    return slot;
  }
  void graph_document(bool open) { block_->static_graph->destination = open ? adapter_ : nullptr; }
  // The answered handle's text, "<null>" for none.
  std::string path_of(OutputPathNode* node, std::string_view name, Status* status = nullptr) {
    StringHandle h = reinterpret_cast<StringHandle>(this);  // must be replaced
    const Status s = yol_document_path(block_, node, name, strings_, host_current_context(), pool_, &h);
    if (status) *status = s;
    else EXPECT_EQ(s, 0);
    return h ? yolgstr_copy(strings_, h) : "<null>";
  }

  Object* adapter_ = nullptr;
  SessionControlBlock* block_ = nullptr;
  Pool* pool_ = nullptr;
  Object* strings_ = nullptr;
};

TEST_F(DocumentPath, OnlyALevelAndAGraphDocumentWithAManagerGiveAPath) {
  OutputPathNode* group = level(level(nullptr, "Means"), "Group1");
  struct Case {
    const char* what;
    bool level, open, manager;
    const char* path;  // the handle's text
    size_t asked;
  } cases[] = {
      {"no level", false, true, true, "<null>", 0},
      {"no graph document", true, false, true, "<null>", 0},
      {"an adapter without a manager", true, true, false, "<null>", 0},
      {"all three", true, true, true, "stored:\\Means\\Group1\\Summary", 1},
  };
  for (const Case& c : cases) {
    graph_asked().clear();
    graph_document(c.open);
    Object* manager = g_graph_manager;
    if (!c.manager) g_graph_manager = nullptr;
    EXPECT_EQ(path_of(c.level ? group : nullptr, "Summary"), c.path) << c.what;
    g_graph_manager = manager;
    ASSERT_EQ(graph_asked().size(), c.asked) << c.what;
    if (c.asked) {
      EXPECT_EQ(graph_asked()[0].path, "\\Means\\Group1\\Summary");
      EXPECT_EQ(graph_asked()[0].task, host_current_context());
    }
  }
}

// The graph document keeps paths of at most 256 characters: a longer one is
// cut, never written past.
TEST_F(DocumentPath, ALongPathIsCutAt256Characters) {
  OutputPathNode* node = nullptr;
  for (int i = 0; i < 12; ++i) node = level(node, std::string(30, static_cast<char>('a' + i)));
  graph_document(true);
  path_of(node, "last");
  ASSERT_EQ(graph_asked().size(), 1u);
  EXPECT_EQ(graph_asked()[0].path.size(), 256u);
  EXPECT_EQ(graph_asked()[0].path.substr(0, 32), "\\" + std::string(30, 'a') + "\\");
}

// A manager that fails is answered, with no path, and the text it answered
// all the same goes back to the task's pool.
TEST_F(DocumentPath, AFailingManagerIsAnsweredWithoutAPath) {
  OutputPathNode* node = level(nullptr, "Proc");
  graph_document(true);
  g_graph_answer = st::out_of_memory;
  const int64_t live = pool_blocks_live();
  Status s = 0;
  EXPECT_EQ(path_of(node, "x", &s), "<null>");
  EXPECT_EQ(s, st::out_of_memory);
  EXPECT_EQ(pool_blocks_live(), live);
}

}  // namespace
