// DELETE: each element of its list, a path or a whole document. The current
// directory and its ancestors in the current document cannot be deleted; a
// whole document may be the current one, which leaves the procedure without
// a current document.
#include <algorithm>
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

namespace docproc {
namespace {
constexpr int32_t kNoFollow = 65;  // open_dir: read, a link at the end opened itself

bool is_prefix(const std::vector<Level>& a, const std::vector<Level>& b) {
  if (a.size() > b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const int32_t sa = a[i].sequence > 0 ? a[i].sequence : 0, sb = b[i].sequence > 0 ? b[i].sequence : 0;
    if (sa != sb || !same_document(a[i].name, b[i].name)) return false;
  }
  return true;
}

// The entry must be there: opened without following a link, and closed.
Status check_exists(Object* document, const DocPath& path) {
  AttributeItem items[] = {item_ptr(attr::positional, nullptr), item_text(attr::path_text, path_text(path)),
                           item_i32(attr::access, kNoFollow), item_obj_out(attr::holding_document)};
  Status st = send(document, sel::open_dir, std::span<AttributeItem>(items));
  if (failed(st)) return st;
  Object* holder = items[3].v.obj;
  if (items[0].v.ptr) send(document, sel::close_dir, item_ptr(attr::positional, items[0].v.ptr));
  if (holder && holder != document) host_delete(holder);
  return 0;
}

Status delete_document(ProcState& s, const DocPath& element) {
  Object* document = nullptr;
  DocPath path = element;
  Status st = resolve_doc(s, openmode::update, "", element.document, &document, nullptr);
  if (failed(st)) return st;
  std::vector<AttributeItem> items = {item_text(attr::positional, "")};
  path.levels.clear();
  st = store_call(s, document, path, sel::delete_storage, items);
  if (failed(st)) return st;
  // The document object went with its store: nothing here may name it again.
  std::erase(s.opened, document);
  if (document == s.document) {
    s.document = nullptr;
    s.document_name.clear();
    s.directory.clear();
  }
  return 0;
}
}  // namespace

Status run_delete(ProcState& s, const Statement& t) {
  for (const DocPath& element : elements_of(t, 1)) {
    if (element.whole_document) {
      Status st = delete_document(s, element);
      if (failed(st)) return st;
      continue;
    }
    DocPath path = element;
    Object* document = nullptr;
    Status st = resolve_doc(s, openmode::update, "", "", &document, &path);
    if (!failed(st)) st = check_exists(document, path);
    if (failed(st)) return st;
    if (document == s.document && is_prefix(path.levels, s.directory)) {
      host_log_error("The " + shown_path(s, path) +
                     " is the current directory or holds it; it cannot be deleted.");
      return dpst::in_current;
    }
    std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path))};
    st = store_call(s, document, path, sel::delete_storage, items);
    if (failed(st)) return st;
  }
  return 0;
}

}  // namespace docproc
