// hide_storage (hide) and show_storage (show again): the hidden bit of an
// entry's app_data, kept equal in its ordering member, over a directory's
// whole subtree; one notice per entry changed, sent after the commit.
#include <string>

#include "destinations/document/document/change_frame.h"
#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/storage_methods.h"
#include "destinations/document/document/storage_support.h"

namespace {
// The first call of mark_below passes depth 0, so levels 0 to 256 are walked and a directory at
// depth 257 gives docst::damaged. This also bounds the recursion when a damaged store nests
// without end.
constexpr int32_t kHideMaxDepth = 256;

struct HideWalk {
  PathOpen& p;
  bool hide;
};



// The bit set or cleared on the entry and on its ordering member.
Status mark(HideWalk& w, const ItemRef& entry, IsHandle dir, doc_entry_ext* h) {
  // Just the hidden bit changes and the other app_data bits are kept. The caller's header is
  // updated in place, so the notice and the cached copy built from it carry the new value.
  h->app_data = w.hide ? (h->app_data | dochdr::hidden) : (h->app_data & ~dochdr::hidden);
  Status s = write_header(w.p.data, entry, *h);
  // A key of zero or less means the entry has no ordering member, and writing the entry's own
  // header is enough.
  if (failed(s) || h->keys[dirkey::entry] <= 0) return s;
  const ItemRef member = entry_member(dir, h->keys[dirkey::entry]);
  doc_entry_ext m{};
  s = read_header(member, &m);
  // A member that already agrees is not written again.
  if (failed(s) || m.app_data == h->app_data) return s;
  m.app_data = h->app_data;
  return write_header(w.p.data, member, m);
}

void hold_notice(HideWalk& w, const doc_entry_ext& h, const std::string& path, int32_t number, int32_t serial) {
  HeldNotice n = entry_notice(w.p, nullptr, w.hide ? docnotice::hidden : docnotice::shown, h, path);
  n.number = number;
  n.parent_serial = serial;
  w.p.notices.push_back(std::move(n));
}

// Goes depth first: each entry is marked and its notice held before the entries below it are
// visited. The first failure stops the walk at every level, because each caller's loop tests the
// status.
Status mark_below(HideWalk& w, IsHandle dir, const ItemRef& dir_ref, const std::string& path, int32_t depth) {
  if (depth > kHideMaxDepth) return docst::damaged;
  std::vector<DirEntry> entries;
  Status s = directory_entries(dir, dir_ref, &entries);
  doc_entry_ext dh{};
  if (!failed(s)) s = read_header(dir_ref, &dh);
  const int32_t serial = dir_ref.root ? 1 : static_cast<int32_t>(dh.serial);
  for (size_t i = 0; i < entries.size() && !failed(s); ++i) {
    DirEntry& e = entries[i];
    if (e.damaged) continue;  // reported by the walk, left alone
    const ItemRef entry{dir, e.name, e.number, false};
    s = mark(w, entry, dir, &e.header);
    if (failed(s)) break;
    const std::string child = entry_path_text(path, e.name, e.number);
    hold_notice(w, e.header, child, e.number, serial);
    // Other kinds of entry have nothing below them to mark, so a link's target keeps its own
    // state.
    if (!is_plain_directory(e.header)) continue;
    IsHandle sub = 0;
    int32_t n = e.number;
    s = xysopen(dir, &sub, e.name.c_str(), int32_t(e.name.size()), &n, is_kind::directory, is_access::update, nullptr);
    if (!failed(s)) s = mark_below(w, sub, entry, child, depth + 1);
    // The handle is closed whether or not the walk below succeeded; it is zero if the open gave
    // none.
    if (sub) xysclos(sub, 0);
  }
  return s;
}

Status hide_entry(ChangeFrame& f, bool hide) {
  HideWalk w{f.open(), hide};
  OutputPathNode* last = f.last();
  doc_entry_ext h = cached_header(last);
  const ItemRef self = entry_ref(w.p, last);
  Status s = mark(w, self, holder_of(w.p, last), &h);
  if (failed(s)) return s;
  uint8_t* cached = header_of(last);
  const std::string path = path_text(last);
  if (!cached || path.empty()) return docst::no_memory;
  // The path node caches the header, so the cached copy is brought into line with what mark has
  // just stored.
  encode_doc_entry_ext(h, cached);
  HeldNotice n = entry_notice(w.p, last, hide ? docnotice::hidden : docnotice::shown, h, path);
  w.p.notices.push_back(std::move(n));
  if (!is_plain_directory(h)) return 0;
  return mark_below(w, last->results_dir, self, path, 0);
}
}  // namespace

Status doc_hide_storage(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  ChangeFrame f(self, context, count, items);
  // Both selectors share this method; one other than hide_storage means show.
  const bool hide = selector == sel::hide_storage;
  const AttributeItem* given = f.in().at(0);
  OutputPathNode* path = nullptr;
  // No item, an empty text or a null pointer names the document as a whole, and then no path is
  // made.
  const bool none = !given || (given->type == ty::text && given->text_view().empty()) ||
                    (given->type != ty::text && !given->v.ptr);
  Status s = none ? 0 : f.path(&path);
  if (failed(s)) return f.end(s);
  // For the whole document, hiding is refused with docst::hide_root, while showing succeeds
  // without a change. Write access is checked first in both cases.
  if (none || (path->name_length == 0 && !path->parent)) {
    s = verify_write(f.data());
    if (failed(s)) return f.end(document_failure(f.data(), s));
    return f.end(hide ? path_failure(f.data(), path, docst::hide_root) : 0);
  }
  // With no_follow a link is hidden or shown itself, not the entry it leads to.
  return f.run(pathaccess::update | pathaccess::no_follow, [&] { return hide_entry(f, hide); });
}
