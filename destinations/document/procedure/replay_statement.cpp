// REPLAY: the listed paths and documents (none: the current directory) sent
// again to the open destinations, in one step, by the document store's
// replay. A path is resolved here: its document (named in it, else the
// current one) and its text from the root, the parent steps "^" and "^^"
// taken out.
#include <string>
#include <vector>

#include "destinations/document/procedure/proc_state.h"
#include "host/datasets.h"
#include "host/libraries.h"
#include "host/methods.h"

namespace docproc {
namespace {
// The levels of a path from the root: a relative path follows the current
// directory; "^" stays where it is and "^^" goes up one level (never above
// the root).
std::vector<std::string> resolved_levels(const ProcState& s, const PathElement& e) {
  std::vector<std::string> levels;
  if (!e.absolute && e.document.empty()) {
    std::string level;
    for (char ch : s.directory.substr(1) + "\\") {
      if (ch != '\\') {
        level += ch;
      } else if (!level.empty()) {
        levels.push_back(level);
        level.clear();
      }
    }
  }
  for (const std::string& level : e.levels) {
    if (level == "^") continue;
    if (level == "^^") {
      if (!levels.empty()) levels.pop_back();
      continue;
    }
    levels.push_back(level);
  }
  return levels;
}

std::string path_text(const std::vector<std::string>& levels) {
  std::string text;
  for (const std::string& level : levels) text += "\\" + level;
  return text.empty() ? std::string("\\") : text;
}

// DYNAMDATA=: the data set of scalar overrides, opened for reading.
Status open_overrides(ProcState& s, const ReplayRequest& r, DsHandle* out) {
  const size_t point = r.overrides.find('.');
  const std::string library = point == std::string::npos ? std::string() : r.overrides.substr(0, point);
  const std::string member = point == std::string::npos ? r.overrides : r.overrides.substr(point + 1);
  MemberDescriptor m;
  Status st = host_member_descriptor(library, member, "DATA", &m);
  if (!failed(st)) st = xoopen(out, &m, ds_open::input);
  if (failed(st)) error_at(s, r.position, "The scalar overrides " + r.overrides + " cannot be read.");
  return st;
}

// The documents a statement opened: released when it ends.
struct Opened {
  std::vector<Object*> documents;
  ~Opened() {
    for (Object* d : documents) host_delete(d);
  }
};
}  // namespace

Status run_replay(ProcState& s, const ReplayRequest& r) {
  std::vector<PathElement> elements = r.elements;
  if (elements.empty()) {
    PathElement current;
    current.position = r.position;
    elements.push_back(current);
  }
  Opened opened;
  std::vector<std::string> texts;  // kept alive for the items
  texts.reserve(elements.size());
  std::vector<AttributeItem> list;
  for (const PathElement& e : elements) {
    Object* document = nullptr;
    bool is_new = false;
    Status st = resolve_document(s, e.document, e.position, &document, &is_new);
    if (failed(st)) return st;
    if (!document) continue;  // not there: said already
    if (is_new) opened.documents.push_back(document);
    const bool whole = !e.document.empty() && e.levels.empty() && !e.absolute;
    texts.push_back(whole ? std::string() : path_text(resolved_levels(s, e)));
    list.push_back(item_obj(0, document));
    list.push_back(item_text(0, texts.back()));
  }
  if (list.empty()) return 0;  // no document named is there
  // DEST= names its destinations and asks the server to say when none of
  // them is open.
  std::vector<AttributeItem> destinations;
  if (r.dest_given) destinations.push_back(item_flag(attr::warn_unmatched_destination, 1));
  for (const std::string& name : r.destinations) destinations.push_back(item_text(attr::replay_destinations, name));
  std::vector<AttributeItem> items = {
      item_list(0, list.data(), uint16_t(list.size())),
      item_i32(attr::depth_limit, r.levels),
      item_flag(attr::titles_kept, r.active_titles ? 1 : 0),
      item_flag(attr::system_footnotes, r.active_footnotes ? 1 : 0),
      item_list(attr::replay_destinations, destinations.data(), uint16_t(destinations.size()))};
  if (!r.template_name.empty()) items.push_back(item_text(attr::template_name, r.template_name));
  DsHandle overrides = 0;
  if (!r.overrides.empty()) {
    Status st = open_overrides(s, r, &overrides);
    if (failed(st)) return st;
    items.push_back(item_i64(attr::open_dataset, int64_t(overrides)));
  }
  const Status replayed = send(list[0].v.obj, sel::replay, std::span<AttributeItem>(items));
  if (overrides) xoclose(overrides, 0);
  return replayed;
}

}  // namespace docproc
