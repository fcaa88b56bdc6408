// open_dir and close_dir: a path opened for a caller that works below it
// (the store stays open, kept in the path's first node, until close_dir), and
// the path selectors, which the document hands to its manager.
#include <string>

#include "destinations/document/document/doc_paths.h"
#include "destinations/document/document/tree_methods.h"
#include "host/classes/methods.h"
#include "yol/include/session_trace.h"

namespace {
// The first node of an opened path keeps the store's handle here.
IsHandle& store_slot(OutputPathNode* path) { return path->root->container_dir; }

void answer_document(const Items& in, Object* document) {
  for (int16_t id : {attr::document, attr::holding_document})
    if (AttributeItem* out = in.find(id)) answer_obj(*out, document);
}
}  // namespace

Status doc_open_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = document_data(self, context);
  Items in(count, items);
  const int32_t access = in.i32(attr::access, pathaccess::read);
  if ((access & 0xF) != pathaccess::read) {
    Status s = verify_write(d);
    if (failed(s)) return document_failure(d, s);
  }
  const AttributeItem* first = in.at(0);
  const bool path_given = first && (first->type == ty::pointer || first->type == ty::v64) && first->v.ptr;
  const AttributeItem* given = path_given ? first : in.find(attr::path_text);
  PathOpen p;
  p.document = self;
  p.data = d;
  Status s = open_item_path(p, given, access);
  if (failed(s)) {
    path_failure(p.data, p.path, s);
    close_path(p, false);
    return s;
  }
  if (AttributeItem* block = in.find(attr::open_record); block && block->type == ty::pointer && block->v.ptr)
    static_cast<OpenRecord*>(block->v.ptr)->info = p.path->entry_header;
  // The caller takes the path, its open handles and a document a link led to.
  Object* document = p.document;
  OutputPathNode* path = hand_over(p);
  if (in.at(0)) answer_ptr(items[0], path);
  answer_document(in, document);
  return 0;
}

Status doc_close_dir(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = document_data(self, context);
  Items in(count, items);
  if (!in.at(0) || (in[0].type != ty::pointer && in[0].type != ty::v64) || !in[0].v.ptr) return st::bad_item;
  auto* path = static_cast<OutputPathNode*>(in[0].v.ptr);
  if (in.flag(attr::close_last_only)) {
    Status s = path->results_dir ? xysclos(path->results_dir, is_close::keep) : 0;
    path->results_dir = 0;
    return s;
  }
  Status s = store_slot(path) ? xysclos(store_slot(path), is_close::keep) : 0;
  store_slot(path) = 0;
  for (OutputPathNode* n = path->root; n; n = n->child) n->results_dir = 0;
  if (path->flags & kManagerPath) free_path(d, path);
  return s;
}

// path 2516 to 2520: the same selector and items sent to the manager.
Status doc_path(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  DocumentData* d = document_data(self, context);
  Object* manager = manager_of(d);
  if (!manager) return st::no_method;
  return send(manager, selector, std::span<AttributeItem>(items, items ? size_t(count) : 0u));
}
