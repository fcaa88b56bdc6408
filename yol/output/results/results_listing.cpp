// The listing requests on the results tree: `clear_listing` (2162) forgets the
// listing pages of the session (or of one subtree), `delete_listing` (2163)
// removes the listing entries recorded under one value of the top-level
// counter. Both walk the results directories: a directory only the listing
// wrote is deleted (through `rd_dir`), one it shares with other destinations
// keeps the others' part and loses only the listing's bits.
#include <string>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/output/results/results_tree.h"

namespace {
// One directory entry of the walk, taken before anything is deleted.
struct Entry {
  std::string name;
  int32_t number;
};

// Through a handle of its own: a listing reads on from where the given
// handle's last one stopped.
Status list_directories(IsHandle dir, std::vector<Entry>* out) {
  IsHandle listing = 0;
  Status s = xysopen(dir, &listing, "", 0, nullptr, is_kind::directory, is_access::read, nullptr);
  if (failed(s)) return s;
  DirectoryRecord record{};
  while (true) {
    s = itemstore_next_entry(listing, &record);
    if (status_is(s, is_st::end) || failed(s)) break;
    // Members (a file a level recorded, a container's first event) lie among
    // the directories: they are passed over, not the end of the walk.
    if (record.kind != is_kind::directory) continue;
    out->push_back({std::string(record.name, record.name_length), record.number});
  }
  xysclos(listing, 1);
  return failed(s) ? s : 0;
}

struct ListingWalk {
  Object* self;
  ServerData* d;
  bool clearing;      // clear_listing; else delete_listing
  int32_t counter;    // delete_listing: the top-level counter value
  bool ended = false;  // delete_listing ends at its first delete
};

Status walk(ListingWalk& w, IsHandle root);

Status delete_through_rd_dir(ListingWalk& w, const std::string& path) {
  AttributeItem items[] = {item_text(0, path), item_flag(attr::keep_pages, 0)};
  return send(w.self, sel::rd_dir_delete, std::span<AttributeItem>(items, w.clearing ? 2 : 1));
}

Status drop_listing_bits(ServerData* d, IsHandle dir, DirectoryInfo info) {
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  info.flags &= ~resflag::paged_level;
  info.kinds &= ~reskind::paged;
  return write_directory_info(dir, info);
}

Status visit(ListingWalk& w, IsHandle dir, const std::string& path) {
  DirectoryInfo info;
  bool has = false;
  Status s = read_directory_info(dir, &info, &has);
  if (failed(s) || !has) return s;
  if (!(info.kinds & reskind::paged) || info.first_page == dirinfo::none || info.first_page == dirinfo::open ||
      info.first_page < 0)
    return 0;
  if (!w.clearing && info.counter != w.counter) return 0;
  PageCursor cursor(w.d);
  const int64_t* pair = cursor.at(info.first_page, &s);
  if (!pair) return s;
  const bool listing_only = info.kinds == reskind::paged && !(info.flags & dirinfo::has_graphs) &&
                            (info.flags & dirinfo::closed);
  if (w.clearing) {
    if (pair[0] == kGraphEntry) return 0;
    if (info.form == dirinfo::form_shared && (info.kinds != reskind::paged || info.last_page == dirinfo::open)) {
      s = walk(w, dir);
      if (failed(s)) return s;
    }
  } else {
    if (info.form == dirinfo::form_shared) {
      s = walk(w, dir);
      if (failed(s) || w.ended) return s;
    }
    if (pair[0] == kEmptyEntry) return 0;
  }
  if (path.empty()) return 0;
  if ((info.form == dirinfo::form_output && (info.kind & reskind::paged)) ||
      (info.form == dirinfo::form_shared && listing_only)) {
    w.ended = !w.clearing;
    return delete_through_rd_dir(w, path);
  }
  if (info.form == dirinfo::form_shared) return drop_listing_bits(w.d, dir, info);
  return 0;
}

Status walk(ListingWalk& w, IsHandle root) {
  std::vector<Entry> entries;
  Status s = list_directories(root, &entries);
  if (failed(s)) return s;
  for (const Entry& e : entries) {
    IsHandle dir = 0;
    int32_t number = e.number;
    s = xysopen(root, &dir, e.name.data(), size32(e.name.size()), &number, is_kind::directory,
                is_access::read, nullptr);
    if (failed(s)) return s;
    StoreInfo info{};
    s = xysinfo(dir, &info, nullptr, -1, 0, 0);
    const std::string path = failed(s) ? std::string() : std::string(info.path, static_cast<size_t>(info.path_length));
    if (!failed(s)) s = visit(w, dir, path);
    xysclos(dir, 1);
    if (failed(s) || w.ended) return s;
  }
  return 0;
}

// The whole page table without its page pairs (graph pairs stay).
Status forget_pages(ServerData* d) {
  PageCursor cursor(d);
  Status s = 0;
  for (int64_t i = 0; i < d->page_entries; i += 2) {
    int64_t* pair = cursor.at(i, &s);
    if (!pair) return s;
    if (pair[0] == kGraphEntry || pair[0] == kEmptyEntry) continue;
    pair[0] = pair[1] = kEmptyEntry;
    cursor.changed();
  }
  return cursor.finish();
}
}  // namespace

YOL_METHOD(server_listing) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  if (!d->results_store) return 0;
  Items in(count, items);
  ListingWalk w{self, d, selector == sel::clear_listing, 0};
  if (!w.clearing) {
    const AttributeItem* c = in.find(attr::listing_counter);
    if (!c && in.at(0) && in.at(0)->id != attr::handle) c = in.at(0);
    if (!c) return 0;
    w.counter = item_int(*c);
  }
  const AttributeItem* subtree = in.find(attr::handle);
  if (subtree) return walk(w, static_cast<IsHandle>(subtree->v.i64));
  if (w.clearing) {
    Status s = forget_pages(d);
    if (failed(s)) return s;
  }
  IsHandle root = 0;
  Status s = xysopen(d->results_store, &root, "\\", 1, nullptr, is_kind::directory, is_access::read, nullptr);
  if (failed(s)) return s;
  s = walk(w, root);
  xysclos(root, 1);
  return w.clearing ? s : 0;
}
