// copy_storage: an entry, or a directory with the entries below it, copied
// to a place in this document, from this document or another. One
// transaction; the self-check compares resolved places in the store, so no
// link or other spelling can copy an entry into its own subtree. Two
// documents are locked in the order of their names.
#include <optional>
#include <string>
#include <vector>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/copy_target.h"
#include "destinations/document/document/entry_copier.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_methods.h"
#include "destinations/document/document/storage_support.h"

namespace {
// Refuses a copy of an entry onto itself or into its own subtree, and the
// root onto the root of the same document.
Status check_self(const SourceOpen& src, const PathOpen& p, const CopyTarget& t) {
  if (src.p.data != p.data) return 0;
  if (src.is_root()) return t.into_root() ? docst::onto_itself : docst::self_target;
  return lies_within(t.resolved_place(p), src.store_path()) ? docst::self_target : 0;
}

Status copy_in(ChangeFrame& f, CopyTarget& target, Object* source, DocumentData* sd) {
  PathOpen& p = f.open();
  const Items& in = f.in();
  const int32_t depth = in.i32(attr::depth_limit, 0);
  SourceOpen src(source, sd);
  Status s = open_item_path(src.p, in.at(1), pathaccess::read | (depth == -1 ? pathaccess::no_follow : 0));
  if (failed(s)) return path_failure(sd, src.p.path, s);
  const bool source_root = src.p.path->name_length == 0;
  s = target.resolve(p, source_root ? std::string() : src.entry().name);
  if (!failed(s)) s = check_self(src, p, target);
  if (!failed(s) && source_root && !target.directory()) s = docst::bad_path;
  if (failed(s)) return path_failure(src.p.data, src.p.path, s);
  EntryCopier copier(src.p, p, depth, in.flag(attr::no_notices));
  if (source_root) {
    s = copier.copy_entries(src.p.store, ItemRef{src.p.store, {}, 0, true}, target.directory(), 1);
  } else {
    s = target.release_replaced(p, in);
    if (!failed(s)) s = copier.copy(src.entry(), target.place(), in);
  }
  if (failed(s)) return s;
  if (AttributeItem* out = in.find(attr::number)) answer_i32(*out, target.made_number());
  return 0;
}

Status copy_into_here(ChangeFrame& f, Object* source) {
  DocumentData* d = f.data();
  DocumentData* sd = document_data(source, document_class());
  const bool other = sd != d;
  const bool take = f.in().i32(attr::take_lock, 1) != 0;
  // Two documents are locked in the order of their names, so that two
  // crossing copies cannot wait for each other.
  const bool source_first = other && document_name(sd) < document_name(d);
  std::optional<DocumentLock> source_lock;
  if (source_first) source_lock.emplace(sd, take);
  Status s = 0;
  {
    CopyTarget target;
    s = target.begin(f);
    if (!failed(s) && other && !source_first) source_lock.emplace(sd, take);
    if (!failed(s)) s = copy_in(f, target, source, sd);
  }
  return f.end(s);
}
}  // namespace

Status doc_copy_storage(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  return storage_operation(self, context, count, items, SourceUse::read,
                           [](ChangeFrame& f, Object* source, AttributeItem*) { return copy_into_here(f, source); });
}
