// MAKE, RENAME, SETLABEL, HIDE and UNHIDE: one store method per entry (or per
// document, for RENAME and SETLABEL of a document name).
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

namespace docproc {
namespace {
constexpr int32_t kDirectoryType = 1;  // make_dir: a directory entry
constexpr int32_t kDirectoryApp = 4;

// The entry a statement names in slot 1 (a path), resolved for update.
Status entry_of(ProcState& s, const Statement& t, Object** document, DocPath* path) {
  *path = t.slot(1).path;
  // The caller's path is handed over by address, so the items built afterwards use the path as
  // resolve_doc left it.
  return resolve_doc(s, openmode::update, "", "", document, path);
}

// A document named whole in slot 1 gets its method with no path.
Status document_call(ProcState& s, const Statement& t, AttributeItem change) {
  // RENAME and SETLABEL of a whole document share this call. The method is the same for both, and
  // the attribute of `change` (attr::name or attr::new_label) tells which property is to be
  // altered.
  Object* document = nullptr;
  Status st = resolve_doc(s, openmode::update, "", t.slot(1).text, &document, nullptr);
  if (failed(st)) return st;
  // The root carries the document name and no levels, matching the empty positional text below:
  // the change is addressed to the document, not to an entry in it.
  DocPath root;
  root.document = t.slot(1).text;
  std::vector<AttributeItem> items = {item_text(attr::positional, ""), change};
  return store_call(s, document, root, sel::rename_storage, items);
}
}  // namespace

Status run_make(ProcState& s, const Statement& t) {
  // Worked out once, before the loop: every directory of the list gets the same position items.
  const Position position = position_of(t, 2);
  for (DocPath path : elements_of(t, 1)) {
    if (path.whole_document) {
      error_at(path.position, "MAKE makes directories; " + path.document + " is a document name.");
      return dpst::bad_path;
    }
    // Each element is resolved by itself, so one list may name paths in several documents.
    // Directories made for earlier elements stay when a later one fails, as nothing here undoes
    // them.
    Object* document = nullptr;
    Status st = resolve_doc(s, openmode::update, "", "", &document, &path);
    if (failed(st)) return st;
    // The first four items are all positional, so their order is what tells them apart: path,
    // type, application number and a null object. The position's items go after them.
    std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)),
                                        item_i32(attr::positional, kDirectoryType),
                                        item_i32(attr::positional, kDirectoryApp), item_obj(attr::positional, nullptr)};
    position.add_to(items);
    st = store_call(s, document, path, sel::make_dir, items);
    if (failed(st)) return st;
  }
  return 0;
}

Status run_rename(ProcState& s, const Statement& t) {
  const Slot& to = t.slot(2);
  if (to.kind == slotkind::empty) return 0;  // an empty name literal: told already, nothing renamed
  // Both sides must be of the same sort. A document takes only a document name, and an entry takes
  // only a single name; a mixed pair is refused before anything is resolved.
  if (t.slot(1).kind == slotkind::docname) {
    if (to.kind != slotkind::docname) {
      error_at(t.position, "A document is renamed to a document name of the form library.member.");
      return dpst::bad_name;
    }
    return document_call(s, t, item_text(attr::name, to.text));
  }
  if (to.kind == slotkind::docname) {
    error_at(t.position, "An entry is renamed to one name, not to " + to.text + ".");
    return dpst::bad_name;
  }
  Object* document = nullptr;
  DocPath path;
  Status st = entry_of(s, t, &document, &path);
  if (failed(st)) return st;
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)), item_text(attr::name, to.text)};
  return store_call(s, document, path, sel::rename_storage, items);
}

Status run_setlabel(ProcState& s, const Statement& t) {
  const std::string label = bounded(s, t.slot(2).text, kLabelMax, "The label");
  // The label was bounded before this branch, so both forms keep to kLabelMax. A document's label
  // goes through rename_storage as a named item; an entry's goes through make_label as the second
  // positional one.
  if (t.slot(1).kind == slotkind::docname) return document_call(s, t, item_text(attr::new_label, label));
  Object* document = nullptr;
  DocPath path;
  Status st = entry_of(s, t, &document, &path);
  if (failed(st)) return st;
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path)),
                                      item_text(attr::positional, label)};
  return store_call(s, document, path, sel::make_label, items);
}

Status run_hide(ProcState& s, const Statement& t) {
  // Only the first letter is looked at: a name starting with H hides, and any other shows.
  const int32_t selector = t.name[0] == 'H' ? sel::hide_storage : sel::show_storage;
  for (DocPath path : elements_of(t, 1)) {
    if (path.whole_document) {
      // The statement's name is cut at its first blank for the message; without a blank, find
      // gives npos and the whole name stays.
      error_at(path.position, t.name.substr(0, t.name.find(' ')) + " takes paths; " + path.document +
                                  " is a document name.");
      return dpst::bad_path;
    }
    Object* document = nullptr;
    Status st = resolve_doc(s, openmode::update, "", "", &document, &path);
    if (failed(st)) return st;
    std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path))};
    st = store_call(s, document, path, selector, items);
    if (failed(st)) return st;
  }
  return 0;
}

}  // namespace docproc
