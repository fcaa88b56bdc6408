// BYGROUPS, OBDYNAM and DUMP: listings the document store makes itself on the
// procedure's request — the by-group values of stored output, the scalars of
// one stored output, and (with the "-docdebug" debug switch only) the entry
// headers written to the log.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "yol/include/yol_services.h"

namespace docproc {
namespace {
// Each listing resolves its elements to a document and a path, then has the store print through
// store_call, which reports failures. Elements are handled in order and the first failure ends the
// run, its status becoming the statement's. BYGROUPS and DUMP take a list, OBDYNAM a single path.
constexpr char kDebugSwitch[] = "-docdebug";
}  // namespace

Status run_bygroups(ProcState& s, const Statement& t) {
  std::vector<DocPath> elements;
  Status st = elements_or_current(s, t, &elements);
  // The walk order is 1 unless the statement gives a number.
  const int32_t order = t.slot(3).kind == slotkind::number ? int32_t(t.slot(3).number) : 1;
  for (DocPath& e : elements) {
    if (failed(st)) break;
    Object* document = nullptr;
    if (failed(st = resolve_doc(s, openmode::as_stored, "", "", &document, &e))) break;
    // Built after resolve_doc, because only then does the path start from the root.
    std::vector<AttributeItem> items = {item_text(attr::positional, path_text(e)),
                                        item_i32(attr::depth_limit, levels_of(t, 4)), item_i32(attr::walk_order, order)};
    st = store_call(s, document, e, sel::print_bygroups, items);
  }
  return st;
}

Status run_obdynam(ProcState& s, const Statement& t) {
  // A copy, since resolve_doc rewrites the path and the statement is const.
  DocPath path = t.slot(1).path;
  Object* document = nullptr;
  Status st = resolve_doc(s, openmode::update, "", "", &document, &path);
  if (failed(st)) return st;
  std::vector<AttributeItem> items = {item_text(attr::positional, path_text(path))};
  return store_call(s, document, path, sel::print_scalars, items);
}

Status run_dump(ProcState& s, const Statement& t) {
  // With the switch off the statement succeeds and does nothing, not even resolving its paths.
  if (yolv::zbugi(kDebugSwitch) == 0) return 0;
  std::vector<DocPath> elements;
  Status st = elements_or_current(s, t, &elements);
  // Without LEVELS= the depth is 0, not the -1 that levels_of would give; LEVELS=3 gives 2.
  const int32_t levels = t.slot(4).kind == slotkind::number ? levels_of(t, 4) : 0;
  bool first = true;
  for (DocPath& e : elements) {
    if (failed(st)) break;
    // Two empty log lines separate one element's dump from the next, with none before the first.
    if (!first) {
      xpslog("");
      xpslog("");
    }
    first = false;
    Object* document = nullptr;
    if (failed(st = resolve_doc(s, openmode::as_stored, "", "", &document, &e))) break;
    std::vector<AttributeItem> items = {item_text(attr::positional, path_text(e)),
                                        item_flag(attr::dump_details, t.flags & stflag::first ? 1 : 0),
                                        item_i32(attr::depth_limit, levels)};
    st = store_call(s, document, e, sel::dump, items);
  }
  return st;
}

}  // namespace docproc
