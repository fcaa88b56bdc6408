/*
 * Turns an output's node and name into a backslash-separated path, has the graph document's
 * manager resolve it, and returns the answer as a string handle. The path is rendered before the
 * manager is looked up, so a rendering failure is reported even when there is no graph document.
 */
#include "yol/output/objects/document_path.h"

#include <string>

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"

namespace {
constexpr size_t kMostPath = 256;

// "\path\name", cut at the longest path the graph document keeps.
Status rendered(OutputPathNode* node, std::string_view name, Pool* pool, std::string* out) {
  char* text = nullptr;
  int32_t length = 0;
  if (Status s = yolforp(node, pool, pathform::names, '\\', 0, nullptr, &text, &length); failed(s)) return s;
  out->assign(1, '\\');
  if (text) out->append(text, static_cast<size_t>(length));
  out->push_back('\\');
  out->append(name);
  // The cut is made at the end, so an overlong path loses the tail of the name first.
  if (out->size() > kMostPath) out->resize(kMostPath);
  if (text) pool_free(pool, text);
  return 0;
}

// The graph document's manager, when the session keeps a graph document whose
// adapter has one.
Object* document_manager(SessionControlBlock* session) {
  if (!session || !session->static_graph || !session->static_graph->destination) return nullptr;
  AttributeItem manager = item_obj_out(attr::document_manager);
  // A failed request counts as having no manager and not as an error, so the caller ends with a
  // null handle and status 0.
  if (failed(send(session->static_graph->destination, sel::get_attrs, std::span(&manager, 1)))) return nullptr;
  return manager.v.obj;
}
}  // namespace

Status yol_document_path(SessionControlBlock* session, OutputPathNode* node, std::string_view name, Object* strings,
                         TaskContext* task, Pool* pool, StringHandle* handle) {
  *handle = nullptr;
  if (!node) return 0;
  std::string path;
  if (Status s = rendered(node, name, pool, &path); failed(s)) return s;
  Object* manager = document_manager(session);
  if (!manager) return 0;
  AttributeItem answer = item_of(attr::path, ty::text);
  Status s = send(manager, sel::properties, item_text(attr::positional, path), item_ptr(attr::task_context, task),
                  answer);
  // The answer is a copy in the task's pool, whoever failed.
  if (!failed(s) && answer.p.text)
    *handle = yolstxt(strings, answer.p.text, answer.v.counted.len);
  // This has to follow yolstxt, which reads the same text. The text is released even when the
  // request failed but left an answer.
  if (answer.p.text && task && task->pool) pool_free(task->pool, const_cast<char*>(answer.p.text));
  return s;
}
