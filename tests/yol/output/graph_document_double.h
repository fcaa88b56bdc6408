// A stand-in for the session's graph document: its adapter answers a document
// manager (attribute 2620), whose `properties` records the path and task it
// was asked for and answers "stored:" and the path in the task's pool, as the
// document does (also when told to fail).
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "host/methods.h"
#include "host/pools.h"
#include "host/tasks.h"
#include "support/class_builder.h"

namespace testing_support {

struct GraphAsked {
  std::string path;
  TaskContext* task = nullptr;
};
inline std::vector<GraphAsked>& graph_asked() {
  static std::vector<GraphAsked> a;
  return a;
}
inline Object* g_graph_manager = nullptr;  // what the adapter answers as its manager
inline Status g_graph_answer = 0;  // what the manager's properties answers

inline Status graph_adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::document_manager) answer_obj(it, g_graph_manager);
  return 0;
}

inline Status graph_manager_properties(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  GraphAsked a{std::string(in[0].text_view()), nullptr};
  for (AttributeItem& it : in) {
    if (it.id == attr::task_context) a.task = static_cast<TaskContext*>(it.v.ptr);
    if (it.id != attr::path || !a.task) continue;
    const std::string answer = "stored:" + a.path;
    char* copy = static_cast<char*>(pool_alloc(a.task->pool, static_cast<int64_t>(answer.size())));
    std::memcpy(copy, answer.data(), answer.size());
    it.p.text = copy;
    it.v.counted.len = static_cast<uint16_t>(answer.size());
  }
  graph_asked().push_back(a);
  return g_graph_answer;
}

inline void add_graph_document_doubles() {
  add_test_class({"TEST", "GRAPHADAPTER", "BASE.OBJECT", 8, {{sel::get_attrs, graph_adapter_get, 1}}, {}});
  add_test_class({"TEST", "DOCMANAGER", "BASE.OBJECT", 8, {{sel::properties, graph_manager_properties, 1}}, {}});
}

}  // namespace testing_support
