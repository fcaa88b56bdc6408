// What the store-changing statements share: position items, levels, the
// elements of a path list, and the call of one store method.
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"

namespace docproc {

// Turns parsed slots into the values that store calls take, and makes those calls with one way of
// reporting failure. A Position holds at most one reference when it comes from position_of, and
// add_to adds nothing for an empty one.
void Position::add_to(std::vector<AttributeItem>& items) const {
  if (has_before) items.push_back(item_text(attr::insert_before, before));
  if (has_after) items.push_back(item_text(attr::insert_after, after));
}

// The first flag selects before, otherwise a reference means after; with neither, the position
// stays empty. A reference without levels counts as none.
Position position_of(const Statement& t, int32_t reference_slot) {
  Position p;
  const Slot& ref = t.slot(reference_slot);
  const bool has_ref = ref.kind == slotkind::path && !ref.path.levels.empty();
  if (t.flags & stflag::first) {
    // FIRST: an empty path (the root), before the first entry; BEFORE=: the element.
    p.has_before = true;
    p.before = has_ref ? relative_text(ref.path) : std::string("\\");
  } else if (has_ref) {
    p.has_after = true;
    p.after = relative_text(ref.path);
  }
  return p;
}

// LEVELS=3 gives 2; a missing number or one below 1 gives -1. Huge values are capped before the
// conversion could overflow.
int32_t levels_of(const Statement& t, int32_t slot) {
  const Slot& l = t.slot(slot);
  if (l.kind != slotkind::number || l.number < 1) return -1;
  return l.number > 2147483647.0 ? 2147483646 : int32_t(l.number) - 1;
}

std::vector<DocPath> elements_of(const Statement& t, int32_t slot) {
  const Slot& l = t.slot(slot);
  if (l.kind == slotkind::list) return l.list;
  if (l.kind == slotkind::path || l.kind == slotkind::docname) return {l.path};
  return {};
}

// Null when there is no document, the request fails or the answer is no object.
Object* strings_of(Object* document) {
  AttributeItem it = item_of(attr::string_manager, ty::object);
  if (!document || failed(send(document, sel::get_attrs, it)) || it.type != ty::object) return nullptr;
  return it.v.obj;
}

Status store_call(ProcState& s, Object* document, const DocPath& path, int32_t selector,
                  std::vector<AttributeItem>& items) {
  // A rise in the error count means the store has already explained the failure, so no second
  // message is added.
  const int32_t errors_before = host_log_error_count();
  const Status st = send(document, selector, std::span<AttributeItem>(items));
  if (failed(st) && host_log_error_count() == errors_before)
    host_log_error("The " + shown_path(s, path) + " cannot be changed: " + host_status_text(st));
  return st;
}

}  // namespace docproc
