// import: data that was not made as output stored as an output entry. A
// data set's observations become a table (template "Base.Document.Table",
// a first column Obs, then one column a variable); a graphics segment of a
// catalog becomes a GRSEG entry naming it. A caller that owns an output and
// its entry already (item 505, the print view) has the data set's rows
// delivered into that output instead.
//
// Everything is checked before anything is stored: an import that names
// nothing, a data set or segment that is not there, or options this host
// cannot apply are refused with an error naming the statement, and no entry
// is made. The output is stored once; an entry made here whose filling fails
// is deleted again, so that a failed import leaves the document as it was.
#include <algorithm>
#include <string>

#include "destinations/document/document/import_parts.h"
#include "destinations/document/document/storage_support.h"
#include "destinations/document/document/tree_methods.h"
#include "host/stores/datasets.h"
#include "host/graphics/graph_library.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/task_hold.h"

namespace {
constexpr char kSegmentCatalog[] = "GSEG";
constexpr int32_t kPoolBlock = 1024;

std::string trimmed(std::string_view text) {
  size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  return std::string(text.substr(0, n));
}

Status refused(std::string_view why, Status status) {
  host_log_error("IMPORT " + std::string(why));
  return status;
}

Status read_request(const Items& in, ImportRequest* r) {
  r->library = trimmed(in.text(attr::ds_library));
  r->member = trimmed(in.text(attr::ds_member));
  r->segment = trimmed(in.text(attr::segment_name));
  r->options = trimmed(in.text(attr::flags));
  if (const AttributeItem* open = in.find(attr::open_dataset)) r->given = static_cast<DsHandle>(open->v.i64);
  r->headers_from_labels = in.i32(attr::label, 1) != 0;
  r->caller = static_cast<OutputInterface*>(in.ptr(attr::output_interface));
  r->before = in.find(attr::insert_before);
  r->after = in.find(attr::insert_after);
  if (r->segment.empty() && r->member.empty() && !r->given)
    return refused("names no data set, member or graphics segment: nothing is stored.", st::bad_item);
  // The host has no parser for data-set options: options given are refused
  // rather than silently left out.
  if (!r->options.empty()) return refused("cannot apply the data set options \"" + r->options + "\".", st::bad_item);
  if (r->caller && !r->segment.empty())
    return refused("delivers a data set into an output, not a graphics segment.", st::bad_item);
  return 0;
}

// The segment named must be in its catalog: the library defaults to the
// session's default one, the catalog to GSEG.
Status find_segment(ImportRequest& r, ImportSource* src) {
  if (r.library.empty()) {
    char library[8];
    Status s = xhldflb(library);
    if (failed(s)) return s;
    r.library = trimmed(std::string_view(library, sizeof library));
  }
  if (r.member.empty()) r.member = kSegmentCatalog;
  GraphSegment segment;
  Status s = host_grseg_read(r.library, r.member, r.segment, &segment);
  if (failed(s)) {
    const std::string name = upper_case(r.library + "." + r.member + "." + r.segment);
    return refused("cannot find the graphics segment " + name + ": " + host_status_text(s), s);
  }
  src->name = r.segment;
  return 0;
}

// The data set named is opened here (and closed at the end); one handed in
// open is used as it is.
Status open_dataset(const ImportRequest& r, ImportSource* src) {
  if (!r.member.empty()) {
    MemberDescriptor name{};
    Status s = host_member_descriptor(r.library, r.member, "DATA", &name);
    if (!failed(s)) s = xoopen(&src->dataset, &name, ds_open::input);
    if (failed(s)) {
      const std::string shown = upper_case(r.library.empty() ? r.member : r.library + "." + r.member);
      return refused("cannot open the data set " + shown + ": " + host_status_text(s), s);
    }
    src->opened = true;
  } else {
    src->dataset = r.given;
  }
  DataSetInfo info;
  Status s = xoinfo(src->dataset, ds_info::names, &info);
  if (failed(s)) return s;
  src->name.assign(info.member, static_cast<size_t>(std::max<int16_t>(0, std::min<int16_t>(info.member_length, 32))));
  if (info.label && info.label_length > 0) src->label.assign(info.label, static_cast<size_t>(info.label_length));
  return 0;
}

// Where a new entry goes: inside a directory the path names (or the root),
// in place of an entry the path names, or new at the path.
Status find_target(Object* self, DocumentData* d, const AttributeItem* item, const std::string& name,
                   ImportTarget* t) {
  PathOpen p;
  p.document = self;
  p.data = d;
  bool made = false;
  Status s = path_from_item(d, item, &p.path, &made);
  p.own_path = made;
  if (failed(s)) return s;
  t->path = path_text(p.path);
  if (t->path.empty()) s = docst::no_memory;
  if (!failed(s)) s = open_path(p, pathaccess::read | pathaccess::no_follow, nullptr);
  if (!failed(s)) {
    const doc_entry_ext h = cached_header(p.path);
    const bool root = p.path->name_length == 0;
    if (root || (h.app_data & docapp::directory) || (h.type_flags & doctype::directory))
      t->path = (t->path == "\\" ? std::string() : t->path) + "\\" + name;
    else
      t->replace = true;
  } else if (status_is(s, docst::bad_path)) {
    s = 0;  // made new at the path: a level above that is missing fails there
  }
  close_path(p, false);
  return s;
}
}  // namespace

Status doc_import(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  DocumentData* d = document_data(self, context);
  Status s = verify_write(d);
  if (failed(s)) return document_failure(d, s);
  const Items in(count, items);
  if (in.empty()) return st::bad_item;
  ImportRequest r;
  ImportSource src;
  s = read_request(in, &r);
  if (!failed(s)) s = r.segment.empty() ? open_dataset(r, &src) : find_segment(r, &src);
  DocumentLock lock(d, in.i32(attr::take_lock, 1) != 0);
  ImportTarget target;
  if (!failed(s) && !r.caller) s = find_target(self, d, in.at(0), src.name, &target);
  if (!failed(s)) {
    Pool* pool = wmrpc(0, kPoolBlock, 0, nullptr);
    ImportWork w{self, d, pool, r, src};
    s = pool ? import_into(w, in, target) : docst::no_memory;
    if (pool) xmpoold(pool);
  }
  if (src.opened && src.dataset) xoclose(src.dataset, 0);
  return s;
}
