// DOCUMENT and DOC: the current document by name (reopened when it is the
// current one already), DOC CLOSE; and DIR, which moves the current
// directory or names it.
#include <string>

#include "destinations/document/procedure/include/listing_output.h"
#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

namespace docproc {
namespace {
int32_t mode_of(const Statement& t) {
  const Slot& access = t.slot(2);
  if (access.kind != slotkind::number) return openmode::update_or_write;
  if (access.number == 1) return openmode::read;
  if (access.number == 2) return openmode::write;
  return openmode::update_or_write;
}

// The current document opened again with another mode and label.
Status reopen(Object* document, int32_t mode, const std::string& label) {
  Status st = send(document, sel::close);
  if (failed(st)) return st;
  std::vector<AttributeItem> items = {item_i32(attr::access, mode)};
  if (!label.empty()) items.push_back(item_text(attr::label, label));
  return send(document, sel::open, std::span<AttributeItem>(items));
}
}  // namespace

Status run_doc(ProcState& s, const Statement& t) {
  if (t.flags & stflag::first) {  // CLOSE
    drop_current(s);
    s.named_absent = false;
    return 0;
  }
  if (t.slot(1).kind != slotkind::docname) {
    // DOC alone (or with LIBRARY=) lists documents; DOCUMENT alone does nothing.
    return t.name == "DOC" ? doclist(s, t) : 0;
  }
  const std::string label = t.slot(4).kind == slotkind::text ? bounded(s, t.slot(4).text, kLabelMax, "The label") : "";
  const std::string& name = t.slot(1).text;
  const int32_t mode = mode_of(t);
  // READ, or no mode: the statement names a document to work on, which must
  // be there; WRITE and UPDATE make one that is not.
  const bool reads = t.slot(2).kind != slotkind::number || mode == openmode::read;
  if (reads && !readable(s, name, t.slot(1).path.position)) {
    drop_current(s);
    s.named_absent = true;  // the statements on it pass over it: said once
    return 0;
  }
  s.named_absent = false;
  if (s.document && same_document(name, s.document_name)) {
    Status st = reopen(s.document, mode, label);
    if (failed(st)) drop_current(s);  // a document that could not be opened again is not current
    return failed(st) ? st : setcdoc(s, s.document, s.document_name, nullptr);
  }
  Object* document = nullptr;
  Status st = resolve_doc(s, mode, label, name, &document, nullptr);
  if (failed(st)) return st;
  return setcdoc(s, document, name, nullptr);
}

Status run_dir(ProcState& s, const Statement& t) {
  const Slot& slot = t.slot(1);
  if (slot.kind != slotkind::path && slot.kind != slotkind::docname) {
    if (!s.document && s.named_absent) return dpst::passed_over;
    if (!s.document) {
      error_at(t.position, "No document is current: name one with DOC NAME= or give DIR a path.");
      return dpst::no_document;
    }
    DocPath here;
    here.levels = s.directory;
    return ListingOutput::note(document_name_of(s.document) + path_text(here));
  }
  DocPath path = slot.path;
  Object* document = nullptr;
  Status st = resolve_doc(s, openmode::as_stored, "", "", &document, &path);
  if (failed(st)) return st;
  const std::string name = path.document.empty() ? s.document_name : path.document;
  return setcdoc(s, document, name, &path);
}

}  // namespace docproc
