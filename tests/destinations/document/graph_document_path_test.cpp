// The document path of an output, asked of the session's real graph
// document: the answer is the item-store path name the document keeps for
// the entry at the output's levels and name; a path that is not stored is
// answered with the document's failure and no path. A factoid's term asks
// it for item 784 through the task's manager (a small manager here, which
// keeps the current level the test gives it).
#include "yol/output/objects/document_path.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "tests/destinations/document/graph_session.h"

using namespace testing_support;
using namespace testing_support::graphs;

namespace {

OutputPathNode* g_level = nullptr;  // the small manager's current level
std::vector<std::string>& manager_calls() {
  static std::vector<std::string> c;
  return c;
}

Status manager_new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return wobmth(xobinit(nullptr), nullptr, sel::new_inst, count, items);
}
Status manager_add_output(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  manager_calls().push_back("add_output");
  if (count < 2 || !items[1].v.obj) return st::bad_item;
  items[0].v.obj = self;
  return 0;
}
Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  manager_calls().push_back("end_output");
  return 0;
}
Status manager_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::current_path_node) answer_ptr(it, g_level);
  return 0;
}

class DocstoreDocumentPath : public GraphSession {
 protected:
  void SetUp() override {
    GraphSession::SetUp();
    graph_document_on();
    path_pool_ = wmrpc(0, 4096, 0, nullptr);
  }
  void TearDown() override {
    g_level = nullptr;
    xmpoold(path_pool_);
    GraphSession::TearDown();
  }
  OutputPathNode* level(OutputPathNode* parent, std::string_view name) {
    OutputPathNode* slot = parent;
    EXPECT_EQ(yoladdp(&slot, path_pool_, 0, name.data(), size32(name.size()), 0, nullptr, 0, 0, 0), 0);
    return slot;
  }
  // The answered handle's text, "<null>" for none.
  std::string path_of(OutputPathNode* node, std::string_view name, Status* status = nullptr) {
    StringHandle handle = reinterpret_cast<StringHandle>(this);  // must be replaced
    const Status s = yol_document_path(block_, node, name, strings(), host_current_context(), path_pool_, &handle);
    if (status) *status = s;
    else EXPECT_EQ(s, 0) << log_;
    return handle ? yolgstr_copy(strings(), handle) : "<null>";
  }
  // An entry stored at the levels (a table of one number).
  std::string entry_at(std::string_view levels) { return stored(levels, {"x"}, {{1.0}}); }

  Pool* path_pool_ = nullptr;
};

// Only a level and an open graph document that has a document give a path;
// the path is the stored entry's own, as the document names it.
TEST_F(DocstoreDocumentPath, OnlyALevelAndAGraphDocumentWithADocumentGiveAPath) {
  directories({"\\Means", "\\Means\\Group1"});
  entry_at("Means\\Group1\\Summary");
  const std::string kept = property_path("\\Means\\Group1\\Summary");
  ASSERT_FALSE(kept.empty()) << log_;
  OutputPathNode* group = level(level(nullptr, "Means"), "Group1");
  Object* open = block_->static_graph->destination;
  Object* plain = nullptr;  // an object that answers no document
  ASSERT_EQ(host_new_inst("Collection", "AssociativeArray", &plain, nullptr), 0);
  const struct {
    const char* what;
    bool level;
    Object* destination;
    bool answered;
  } cases[] = {
      {"no level", false, open, false},
      {"no graph document", true, nullptr, false},
      {"a destination without a document", true, plain, false},
      {"all three", true, open, true},
  };
  for (const auto& c : cases) {
    block_->static_graph->destination = c.destination;
    EXPECT_EQ(path_of(c.level ? group : nullptr, "Summary"), c.answered ? kept : "<null>") << c.what;
  }
  block_->static_graph->destination = open;
  host_delete(plain);
}

// The graph document is asked for paths of at most 256 characters: a longer
// one is cut, never written past — the entry at the cut path answers.
TEST_F(DocstoreDocumentPath, ALongPathIsCutAt256Characters) {
  OutputPathNode* node = nullptr;
  std::string cut;
  for (int i = 0; i < 12; ++i) {
    const std::string name(30, static_cast<char>('a' + i));
    node = level(node, name);
    if (i < 8) cut += (cut.empty() ? "" : "\\") + name;
  }
  cut += "\\" + std::string(256 - 1 - cut.size() - 1, 'i');  // "\" + the levels fill 256
  ASSERT_EQ(cut.size() + 1, 256u);
  std::string above;
  for (int i = 0; i < 8; ++i) {
    above += "\\" + std::string(30, static_cast<char>('a' + i));
    directories({above});
  }
  entry_at(cut);
  const std::string kept = property_path("\\" + cut);
  ASSERT_FALSE(kept.empty()) << log_;
  EXPECT_EQ(path_of(node, "last"), kept);
}

// A path the graph document does not keep is answered with its failure and
// no path; the text it answered goes back to the task's pool.
TEST_F(DocstoreDocumentPath, APathTheDocumentDoesNotKeepIsAnsweredWithoutAPath) {
  OutputPathNode* node = level(nullptr, "Proc");
  Status s = 0;
  path_of(node, "warm", &s);  // the document's caches filled by a first failure
  const int64_t live = pool_blocks_live();
  EXPECT_EQ(path_of(node, "x", &s), "<null>");
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(pool_blocks_live(), live);
}

// A factoid's term answers each item 784 with the document path of its
// output: the manager's current level and the factoid's name; null without a
// current level or a graph document. The output is added and ended either way.
TEST_F(DocstoreDocumentPath, AFactoidsTermAnswersItem784WithTheDocumentPath) {
  add_test_class({"TEST", "FACTMANAGER", "BASE.OBJECT", 16,
                  {{sel::new_inst, manager_new_inst, 1},
                   {sel::add_output, manager_add_output, 1},
                   {sel::end_output, manager_end_output, 1},
                   {sel::get_attrs, manager_get, 1}},
                  {}});
  Object* manager = nullptr;
  ASSERT_EQ(host_new_inst("test", "factmanager", &manager, nullptr), 0);
  TaskControlBlock* task = yolilcb(host_current_context(), tcbkind::procedure);
  Object* principal = task->principal;
  task->principal = manager;
  directories({"\\Means"});
  entry_at("Means\\Facts");
  const std::string kept = property_path("\\Means\\Facts");
  ASSERT_FALSE(kept.empty()) << log_;
  OutputPathNode* top = level(nullptr, "Means");
  Object* open = block_->static_graph->destination;
  const struct {
    const char* what;
    bool level, open;
    const char* name;
    bool answered;
    bool fails;
  } cases[] = {
      {"no current level", false, true, "Facts", false, false},
      {"no graph document", true, false, "Facts", false, false},
      {"both", true, true, "Facts", true, false},
      {"a path the document does not keep", true, true, "Other", false, true},
  };
  for (const auto& c : cases) {
    manager_calls().clear();
    g_level = c.level ? top : nullptr;
    block_->static_graph->destination = c.open ? open : nullptr;
    Object* f = nullptr;
    AttributeItem named = handle_item(attr::name, c.name);
    ASSERT_EQ(host_new_inst("yol", "factoid", &f, nullptr, 1, &named), 0);
    ASSERT_EQ(send(f, sel::add, handle_item(attr::label, "Count"), item_i32(attr::scalar_value, 42),
                   item_i32(attr::print_group, 1)),
              0);
    AttributeItem asked[2] = {item_of(attr::document_path, ty::i32), item_flag(attr::route, 0)};
    const Status s = wobmth(f, nullptr, sel::term, 2, asked);
    EXPECT_EQ(failed(s), c.fails) << c.what;
    if (!c.fails) {
      EXPECT_EQ(asked[0].type, ty::handle) << c.what;
      const auto path = static_cast<StringHandle>(asked[0].v.ptr);
      EXPECT_EQ(path ? yolgstr_copy(task->string_manager, path) : "<null>", c.answered ? kept : "<null>") << c.what;
    }
    EXPECT_EQ(manager_calls(), (std::vector<std::string>{"add_output", "end_output"})) << c.what;
    host_delete(f);
  }
  block_->static_graph->destination = open;
  task->principal = principal;
  host_delete(manager);
}

}  // namespace
