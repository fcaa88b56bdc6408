// COPY and MOVE: each source element (a path or a whole document, in this or
// another document) copied or moved to the target path, placed by FIRST,
// LAST, BEFORE= or AFTER=, with LEVELS=. Several sources need a directory as
// the target. Elements before a failing one stay done.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

namespace docproc {

Status run_copymove(ProcState& s, const Statement& t) {
  const int32_t selector = t.name[0] == 'C' ? sel::copy_storage : sel::move_storage;
  DocPath target = t.slot(2).path;
  Object* target_doc = nullptr;
  Status st = resolve_doc(s, openmode::update, "", t.slot(2).text, &target_doc, &target);
  if (failed(st)) return st;
  const Position position = position_of(t, 3);
  const int32_t levels = levels_of(t, 4);
  const std::vector<DocPath> sources = elements_of(t, 1);
  if (sources.size() > 1) {
    st = check_directory(target_doc, target);
    if (st == dpst::bad_path)
      host_log_error("The target " + shown_path(s, target) + " is not a directory: several entries go only into one.");
    if (failed(st)) return st;
  }
  const std::string target_text = path_text(target);
  for (DocPath source : sources) {
    Object* source_doc = nullptr;
    st = resolve_doc(s, openmode::as_stored, "", "", &source_doc, &source);
    if (failed(st)) return st;
    const std::string source_text = path_text(source);
    std::vector<AttributeItem> items = {item_text(attr::positional, target_text),
                                        item_text(attr::positional, source_text),
                                        item_obj(attr::holding_document, source_doc)};
    position.add_to(items);
    items.push_back(item_i32(attr::depth_limit, levels));
    st = store_call(s, target_doc, source, selector, items);
    if (failed(st)) return st;
  }
  return 0;
}

}  // namespace docproc
