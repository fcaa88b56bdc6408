// REPLAY: the listed paths and documents (none: the current directory) sent
// again to the open destinations, in one step, by the document store's
// replay. Each element is resolved first: its document (named in it, else the
// current one) and its path from the root, the parent steps taken out.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/stores/datasets.h"
#include "host/stores/libraries.h"
#include "host/classes/methods.h"

namespace docproc {
namespace {
// DYNAMDATA=: the data set of scalar overrides, opened for reading.
Status open_overrides(const Statement& t, DsHandle* out) {
  const DataSetName& d = t.slot(10).dataset;
  MemberDescriptor m;
  Status st = host_member_descriptor(d.library, d.member, "DATA", &m);
  if (!failed(st)) st = xoopen(out, &m, ds_open::input);
  const std::string shown = d.library.empty() ? d.member : d.library + "." + d.member;
  if (failed(st)) error_at(t.position, "The scalar overrides " + shown + " cannot be read.");
  return st;
}
}  // namespace

Status run_replay(ProcState& s, const Statement& t) {
  std::vector<DocPath> elements = elements_of(t, 1);
  if (elements.empty()) {
    DocPath current;
    current.position = t.position;
    elements.push_back(current);
  }
  std::vector<std::string> texts;  // kept alive for the items
  texts.reserve(elements.size());
  std::vector<AttributeItem> list;
  for (DocPath& e : elements) {
    Object* document = nullptr;
    Status st = resolve_doc(s, openmode::as_stored, "", "", &document, &e);
    if (st == dpst::passed_over) continue;  // its document is not there: named already
    if (failed(st)) return st;
    texts.push_back(e.whole_document ? std::string() : path_text(e));
    list.push_back(item_obj(0, document));
    list.push_back(item_text(0, texts.back()));
  }
  if (list.empty()) return dpst::passed_over;
  // DEST= names its destinations and asks the server to say when none of
  // them is open.
  std::vector<AttributeItem> destinations;
  if (t.dest_given) destinations.push_back(item_flag(attr::warn_unmatched_destination, 1));
  for (const std::string& name : t.destinations) destinations.push_back(item_text(attr::replay_destinations, name));
  // Seven items, always in this order: the elements, the levels, the two
  // title flags, the template (a null handle: none), the scalar overrides
  // (null: none) and the destinations (none: an empty list).
  AttributeItem templ = item_of(attr::template_name, ty::handle);
  if (t.slot(9).kind == slotkind::text) templ = item_text(attr::template_name, t.slot(9).text);
  DsHandle overrides = 0;
  if (t.slot(10).kind == slotkind::dataset) {
    Status st = open_overrides(t, &overrides);
    if (failed(st)) return st;
  }
  std::vector<AttributeItem> items = {
      item_list(0, list.data(), uint16_t(list.size())),
      item_i32(attr::depth_limit, levels_of(t, 4)),
      item_flag(attr::titles_kept, t.flags & stflag::first ? 1 : 0),
      item_flag(attr::system_footnotes, t.flags & stflag::second ? 1 : 0),
      templ,
      item_i64(attr::open_dataset, int64_t(overrides)),
      item_list(attr::replay_destinations, destinations.data(), uint16_t(destinations.size()))};
  const Status replayed = send(list[0].v.obj, sel::replay, std::span<AttributeItem>(items));
  if (overrides) xoclose(overrides, 0);
  return replayed;
}

}  // namespace docproc
