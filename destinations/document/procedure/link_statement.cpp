// LINK: a link entry at the link path to the source entry. HARD links the
// stored output itself (the source is opened: it must be of this document);
// a soft link records the source's path and document name and opens nothing.
// LABEL gives the link the source's label.
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

namespace docproc {
namespace {
// The source entry's label, read through properties.
Status source_label(ProcState& s, Object* document, const DocPath& source, std::string* label) {
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(source)), item_of(attr::label, ty::text)};
  Status st = store_call(s, document, source, sel::properties, items);
  if (failed(st)) return st;
  *label = bounded(s, items[1].text_view(), kLabelMax, "The label of the source");
  return 0;
}
}  // namespace

Status run_link(ProcState& s, const Statement& t) {
  const bool hard = t.flags & stflag::second;
  const bool with_label = t.flags & stflag::third;
  DocPath link = t.slot(2).path;
  Object* link_doc = nullptr;
  Status st = resolve_doc(s, openmode::update, "", "", &link_doc, &link);
  if (failed(st)) return st;
  const Position position = position_of(t, 3);
  DocPath source = t.slot(1).path;
  Object* source_doc = nullptr;
  std::string label;
  if (hard || with_label) {
    st = resolve_doc(s, openmode::as_stored, "", "", &source_doc, &source);
    if (!failed(st) && with_label) st = source_label(s, source_doc, source, &label);
    if (failed(st)) return st;
  } else if (!source.absolute && source.document.empty()) {
    // A soft link's relative source: below the current directory, without opening anything.
    if (!s.document) {
      error_at(source.position, "No document is current: name one with DOC NAME= or in the path.");
      return dpst::no_document;
    }
    std::vector<Level> joined = s.directory;
    joined.insert(joined.end(), source.levels.begin(), source.levels.end());
    source.levels = std::move(joined);
  }
  if (!hard && !with_label) source.levels = without_parent_steps(source.levels);
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(link)),
                                      item_text(attr::positional, path_text(source))};
  if (hard) {
    items.push_back(item_obj(attr::holding_document, source_doc));
  } else {
    const std::string& name = source.document.empty() ? s.document_name : source.document;
    items.push_back(item_text(attr::holding_document, name));
  }
  position.add_to(items);
  if (with_label) items.push_back(item_text(attr::label, label));
  if (!hard) items.push_back(item_flag(attr::soft_link, 1));
  return store_call(s, link_doc, link, sel::link_storage, items);
}

}  // namespace docproc
