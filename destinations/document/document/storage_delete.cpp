// delete_storage: an entry with what it holds, only the contents of a
// directory, or the whole document store. One transaction; the pooled objects
// and data chains an entry uses are released at their last use.
#include <string>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_methods.h"
#include "destinations/document/document/storage_support.h"
#include "yol/include/yol_services.h"

namespace {

// The whole store goes and the document object ends with it.
Status delete_document(Object* self, DocumentData* d, TraceGuard& trace) {
  // Write access is checked before the store is opened or the lock taken, so a refusal leaves
  // everything as it was.
  Status s = verify_write(d);
  if (failed(s)) return document_failure(d, s);
  // The name is copied because it is still needed for the notice, after the store is gone.
  const std::string name(document_name(d));
  doc_entry_ext root{};
  {
    // The lock lives in this inner block, so it has ended before the notice goes out and the
    // document object is told to delete itself.
    DocumentLock lock(d, true);
    IsHandle store = 0;
    s = open_document_store(name, is_access::read, &store);
    if (!failed(s)) {
      // The root header is read while the store still exists, since the notice carries it. The
      // handle is closed before the store is deleted by name.
      get_header(store, nullptr, 0, 0, &root);
      xysclos(store, 0);
      s = yolv::yoldels(name.data(), int32_t(name.size()));
    }
  }
  if (failed(s)) return document_failure(d, s);
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(root, bytes);
  document_notice(docnotice::deleted, name, "\\", bytes);
  // The trace is ended by hand because the send below ends the object that the guard was built
  // with.
  trace.exit();
  return send(self, sel::delete_, item_flag(attr::delete_principal, 1));
}


// One entry of directory `dir`: its ordering member, its pooled objects (of
// every entry below it, for a directory) and its item.
Status delete_one(PathOpen& p, IsHandle dir, const ItemRef& dir_ref, const std::string& name, int32_t number,
                  const doc_entry_ext& h) {
  // The item itself goes last: its pooled objects are found through its header and, for a
  // directory, through the entries below it. A link entry matches neither branch, so its target is
  // left alone and just the member and the item are deleted.
  Status s = unlink_entry_member(p, dir, dir_ref, h.keys[dirkey::entry]);
  if (!failed(s) && (h.type_flags & doctype::object)) {
    s = release_object(p, h.keys[objkey::meta]);
  } else if (!failed(s) && (h.type_flags & doctype::directory) && !(h.type_flags & doctype::link)) {
    IsHandle sub = 0;
    // xysopen takes the number by pointer, so it gets a copy and `number` still names the item for
    // xysdel.
    int32_t n = number;
    s = xysopen(dir, &sub, name.c_str(), int32_t(name.size()), &n, is_kind::directory, is_access::read, nullptr);
    if (!failed(s)) s = release_below(p, sub);
    if (sub) xysclos(sub, 0);
  }
  return failed(s) ? s : xysdel(dir, name.c_str(), int32_t(name.size()), number);
}

Status delete_contents(ChangeFrame& f) {
  PathOpen& p = f.open();
  OutputPathNode* node = f.last();
  const bool root = node->name_length == 0;
  const IsHandle dir = root ? p.store : node->results_dir;
  const ItemRef dir_ref = root ? ItemRef{p.store, {}, 0, true} : entry_ref(p, node);
  const std::string dir_text = path_text(node);
  if (dir_text.empty()) return docst::no_memory;
  // The entries are listed in full before the first delete, so the loop does not walk a directory
  // that is changing under it.
  std::vector<DirEntry> entries;
  Status s = directory_entries(dir, dir_ref, &entries);
  for (size_t i = 0; i < entries.size() && !failed(s); ++i) {
    const DirEntry& e = entries[i];
    // A damaged entry is reported and skipped without setting `s`, so the remaining entries are
    // still deleted.
    if (e.damaged) {
      path_failure(p.data, node, docst::bad_header);
      continue;
    }
    s = delete_one(p, dir, dir_ref, e.name, e.number, e.header);
    if (failed(s)) break;
    const std::string path = entry_path_text(dir_text, e.name, e.number);
    HeldNotice n = entry_notice(p, nullptr, docnotice::deleted, e.header, path);
    n.number = e.number;
    if (!root) {
      doc_entry_ext dh{};
      if (!failed(read_header(dir_ref, &dh))) n.parent_serial = static_cast<int32_t>(dh.serial);
    }
    p.notices.push_back(std::move(n));
  }
  return s;
}

Status delete_entry(ChangeFrame& f) {
  PathOpen& p = f.open();
  OutputPathNode* last = f.last();
  forget_current_sets(f.state());
  const doc_entry_ext h = cached_header(last);
  // The root counts as a directory, a link does not. With contents-only, an entry that is no
  // directory falls through and is deleted itself.
  const bool directory = last->name_length == 0 || ((h.type_flags & doctype::directory) && !(h.type_flags & doctype::link));
  if (f.in().flag(attr::contents_only) && directory) return delete_contents(f);
  const std::string path = path_text(last);
  if (path.empty()) return docst::no_memory;
  HeldNotice n = entry_notice(p, last, docnotice::deleted, h, path);
  // The directory's own handle is closed before its item is deleted, and zeroed so that the closed
  // handle is not used again.
  if (last->results_dir) xysclos(last->results_dir, 0);
  last->results_dir = 0;
  const std::string name(output_path_name(last), size_t(last->name_length));
  Status s = delete_one(p, holder_of(p, last), directory_ref(p, last), name, last->current_dir_number, h);
  if (!failed(s)) p.notices.push_back(std::move(n));
  return s;
}
}  // namespace

Status doc_delete_storage(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  const AttributeItem* given = f.in().at(0);
  if (names_nothing(given)) return delete_document(self, f.data(), trace);
  OutputPathNode* path = nullptr;
  Status s = f.path(&path);
  if (failed(s)) return f.end(s);
  // The root element alone, without contents-only, is the whole document.
  if (path->name_length == 0 && !path->parent && !f.in().flag(attr::contents_only)) {
    // The frame is ended before delete_document, which takes a lock of its own and ends the
    // object.
    f.end(0);
    return delete_document(self, f.data(), trace);
  }
  return f.run(pathaccess::update | pathaccess::no_follow, [&] { return delete_entry(f); });
}
