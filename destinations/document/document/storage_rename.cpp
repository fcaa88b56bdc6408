// rename_storage: an entry's new name or label, or the document's own. An
// entry keeps its place in both orders and its ordering member; a document
// renamed into another library is copied whole into a new store, which is
// checked and committed before the old store is deleted.
#include <algorithm>
#include <string>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/document_name.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_methods.h"
#include "destinations/document/document/storage_support.h"
#include "destinations/document/document/store_layout.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "yol/include/output_paths.h"
#include "yol/include/yol_services.h"

namespace {

// Works for an entry, an ordering member or the store's root, depending on what `r` refers to. The
// length is narrowed to 32 bits for the record.
Status set_label(const DocumentData* d, const ItemRef& r, std::string_view label) {
  OpenRecord block{};
  block.label = label.data();
  block.label_length = size32(label.size());
  return docattu(d, r.dir, r.c_name(), r.length(), r.number, is_attr::label, &block);
}

Status rename_entry(ChangeFrame& f) {
  PathOpen& p = f.open();
  OutputPathNode* last = f.last();
  const Items& in = f.in();
  const doc_entry_ext h = cached_header(last);
  const ItemRef self = entry_ref(p, last);
  const std::string path = path_text(last);
  if (path.empty()) return docst::no_memory;
  // The notice is built with the old path, before the rename changes it; the new name and number
  // are added further down.
  HeldNotice n = entry_notice(p, last, docnotice::changed, h, path);
  Status s = 0;
  // The label is set before the move, because `self` refers to the item by its old name and
  // number, which no longer exist afterwards.
  if (const AttributeItem* label = in.find(attr::new_label)) {
    n.label = item_text_of(p.data->string_manager, *label);
    s = set_label(p.data, self, n.label);
  }
  const std::string name(in.text(attr::name));
  int32_t number = last->current_dir_number;
  if (!failed(s) && !name.empty()) {
    if (!is_valid_name(name) || name.size() > size_t(kPathNameMax)) return docst::bad_name;
    const IsHandle dir = holder_of(p, last);
    const int32_t member = h.keys[dirkey::entry];
    // The ordering member's label is the entry's name, so it has to change together with the item.
    s = set_label(p.data, entry_member(dir, member), name);
    // The entry's own handle is closed before its item is moved, and zeroed so that it is not used
    // again.
    if (last->results_dir) xysclos(last->results_dir, 0);
    last->results_dir = 0;
    // A number of -1 lets xysmove choose the copy number under the new name. If it returns 2, then
    // 2 is written to the member's item key, to the notice and to the caller's number item.
    number = -1;
    if (!failed(s))
      s = xysmove(dir, self.c_name(), self.length(), self.number, dir, name.c_str(), int32_t(name.size()), &number);
    // The member stays where it is and is pointed at the new number, which is how the entry keeps
    // its place in the order.
    if (!failed(s)) s = write_key(p.data, entry_member(dir, member), entrykey::item, number);
    n.new_name = name;
    n.new_number = number;
  }
  if (failed(s)) return s;
  // After a change of label alone this is still the entry's current number.
  if (AttributeItem* out = in.find(attr::number)) answer_i32(*out, number);
  p.notices.push_back(std::move(n));
  return 0;
}

// The document's new name in its stored form; docst::bad_document_name when
// the name does not split into library and member.
Status new_document_name(std::string_view given, std::string* out) {
  // The name goes through the same parser as a name given in an item list, wrapped as a list of
  // one. A name without a member part is refused, as it would name a library and no document.
  AttributeItem item = item_text(attr::name, given);
  DocumentName name;
  if (failed(document_name_from(Items(1, &item), &name)) || name.member.empty()) {
    wrmksub({"", std::string(given)});
    return docst::bad_document_name;
  }
  *out = name.text();
  return 0;
}

// Case is ignored: "a.x" and "A.X" count as the same name.
bool same_text(std::string_view a, std::string_view b) { return upper_case(std::string(a)) == upper_case(std::string(b)); }
// "A.X" gives "A". Without a dot, find returns npos and substr gives the whole name.
std::string library_of(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

// Any result but not_found counts as being there, so a store that exists but cannot be opened also
// blocks the new name.
bool store_there(const std::string& name) {
  IsHandle h = 0;
  Status s = open_document_store(name, is_access::read, &h);
  if (!failed(s)) xysclos(h, 0);
  return !status_is(s, is_st::not_found);
}

// The whole store copied into a new one of the new name, checked, committed;
// only then is the old store deleted. A failure deletes the new store and
// leaves the old one as it was.
Status copy_into_library(const std::string& from, const std::string& to) {
  IsHandle source = 0, target = 0;
  Status s = open_document_store(from, is_access::read, &source);
  if (!failed(s)) s = open_document_store(to, is_access::write_new | is_access::no_create, &target);
  if (!failed(s)) s = xyscopy(source, nullptr, -1, 0, target, nullptr, -1, nullptr);
  doc_entry_ext root{};
  // The copy is checked twice before it is kept: its layout must be valid and its item count must
  // equal the source's.
  if (!failed(s)) s = check_document_layout(target, &root);
  StoreInfo a{}, b{};
  if (!failed(s)) s = xysinfo(source, &a, nullptr, -1, 0, is_info::count);
  if (!failed(s)) s = xysinfo(target, &b, nullptr, -1, 0, is_info::count);
  if (!failed(s) && a.count != b.count) s = st::stream_unreadable;
  if (source) xysclos(source, 0);
  if (target) {
    // Closing is what keeps or discards the new store, so its status counts: if it fails, the old
    // store is not deleted.
    Status c = xysclos(target, failed(s) ? is_close::delete_store : is_close::keep);
    if (!failed(s)) s = c;
  }
  return failed(s) ? s : yolv::yoldels(from.data(), int32_t(from.size()));
}

Status rename_store(const std::string& old_name, const std::string& new_name) {
  // Old and new name mean the same store here, and this test must come before store_there, which
  // would find the document itself and report name_exists.
  if (same_text(old_name, new_name)) return 0;
  if (store_there(new_name)) {
    wrmksub({"", old_name, new_name});
    return docst::name_exists;
  }
  // A store can be renamed in place within its library; "A.X" to "A.Y" goes this way, "A.X" to
  // "B.X" is copied.
  if (same_text(library_of(old_name), library_of(new_name)))
    return yolv::yolrens(old_name.data(), int32_t(old_name.size()), new_name.data(), int32_t(new_name.size()));
  return copy_into_library(old_name, new_name);
}

Status relabel_document(DocumentData* d, std::string_view label) {
  IsHandle store = 0;
  Status s = open_document_store(document_name(d), is_access::update | is_access::no_create, &store);
  if (!failed(s)) s = set_label(d, ItemRef{store, {}, 0, true}, label);
  if (store) {
    Status c = xysclos(store, 0);
    if (!failed(s)) s = c;
  }
  // Clears the mark that the label has been read, so that the old one is not taken as current.
  d->label_read = 0;
  return s;
}

Status rename_document(Object* self, DocumentData* d, const Items& in) {
  Status s = verify_write(d);
  if (failed(s)) return document_failure(d, s);
  DocumentLock lock(d, in.i32(attr::take_lock, 1) != 0);
  // An own copy is needed, since d->name is overwritten below while the old name is still in use.
  const std::string old_name(document_name(d));
  HeldNotice n;
  n.kind = docnotice::changed;
  n.document = old_name;
  n.path = "\\";
  // The label is changed first, while the store can still be opened under the name held in `d`.
  if (const AttributeItem* label = in.find(attr::new_label)) {
    n.label = item_text_of(d->string_manager, *label);
    s = relabel_document(d, n.label);
    if (failed(s)) return document_failure(d, s);
  }
  const std::string_view given = in.text(attr::name);
  if (!given.empty()) {
    std::string new_name;
    s = new_document_name(given, &new_name);
    if (!failed(s)) s = rename_store(old_name, new_name);
    if (failed(s)) return document_failure(d, s);
    if (new_name != old_name) {  // the cache holds the new name before it lets the old one go
      Object* manager = manager_of(d);
      send(manager, sel::add_cache, item_text(attr::name, new_name), item_obj(attr::result_object, self));
      send(manager, sel::remove_cache, item_text(attr::name, old_name), item_obj(attr::result_object, self));
    }
    // No terminator is copied, so name_length must be set along with the characters.
    std::copy(new_name.begin(), new_name.end(), d->name);
    d->name_length = size32(new_name.size());
  }
  // This path has no change frame to hold notices, so the notice is sent directly once everything
  // has succeeded.
  send_xam_msg(n.view());
  return 0;
}
}  // namespace

Status doc_rename_storage(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  // Naming nothing means the document itself, whereas a path that spells out the root is refused
  // below with docst::root_rename.
  if (names_nothing(f.in().at(0))) return rename_document(self, f.data(), f.in());
  OutputPathNode* path = nullptr;
  Status s = f.path(&path);
  if (!failed(s) && path->name_length == 0 && !path->parent) s = path_failure(f.data(), path, docst::root_rename);
  if (failed(s)) return f.end(s);
  // With no_follow a link is renamed itself and its target keeps its name.
  return f.run(pathaccess::update | pathaccess::no_follow, [&] { return rename_entry(f); });
}
