// IMPORT: a data set's observations (DATA=) or a catalog's graphics segment
// (GRSEG=) stored as an output entry at the path, placed by the position.
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/classes/methods.h"

namespace docproc {

Status run_import(ProcState& s, const Statement& t) {
  const bool data = t.flags & stflag::second;
  const int32_t path_slot = data ? 2 : 1;
  DocPath path = t.slot(path_slot).path;
  Object* document = nullptr;
  Status st = resolve_doc(s, openmode::update, "", t.slot(path_slot).text, &document, &path);
  if (failed(st)) return st;
  const Position position = position_of(t, path_slot + 1);
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path))};
  if (data) {
    const DataSetName& d = t.slot(1).dataset;
    items.push_back(item_text(attr::ds_library, d.library));
    items.push_back(item_text(attr::ds_member, d.member));
    if (!d.options.empty()) items.push_back(item_text(attr::flags, d.options));
  } else {
    items.push_back(item_text(attr::ds_library, t.catalog[0]));
    items.push_back(item_text(attr::ds_member, t.catalog[1]));
    items.push_back(item_text(attr::segment_name, t.catalog[2]));
  }
  position.add_to(items);
  return store_call(s, document, path, sel::import_entry, items);
}

}  // namespace docproc
