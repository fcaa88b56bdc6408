// The server's `rd_dir`: the results window renames (453) or deletes (454) a
// directory of the results tree. A delete also takes the level's pages and
// graph entries out of the page table and moves every later page down by the
// level's page count, so the pages that follow keep counting from where the
// deleted ones began. Paths come from users: they are checked level by level
// and reach the store only as bound names inside it.
#include <algorithm>
#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "yol/output/results/results_tree.h"

namespace {
// A counted text item that says "not given": no text, or the length 0xFFFF.
bool absent_text(const AttributeItem* it) {
  // An empty text with a valid pointer still counts as given, so a rename to it fails the path
  // check instead of being taken as no move.
  return !it || it->type != ty::text || !it->p.text || it->v.counted.len == UINT16_MAX;
}

// The item-store word the notices pass on: the directory's entry count.
int32_t info_word(const StoreInfo& info) { return info.count; }

// Item 0 is the path and item 1 the new path or an absent text; a label and a slot for the new
// number may follow in any order. Both paths are checked before the store is touched.
Status rename_directory(Object* self, ServerData* d, Items in) {
  const std::string_view path = in.at(0) ? in.at(0)->text_view() : std::string_view{};
  Status s = check_results_path(path);
  if (failed(s)) return s;
  AttributeItem* second = in.at(1);
  const bool moving = !absent_text(second);
  const std::string_view new_path = moving ? second->text_view() : std::string_view{};
  if (moving && failed(s = check_results_path(new_path))) return s;
  std::string_view label;
  bool has_label = false;
  AttributeItem* number_out = nullptr;
  for (int32_t i = 2; i < in.size(); ++i) {
    if (in[i].id == attr::label && in[i].type == ty::text) {
      label = in[i].text_view();
      has_label = true;
    } else if (in[i].id == attr::new_directory_number) {
      number_out = &in[i];
    }
  }
  const bool messages = d->base.options && (*d->base.options & servopt::results_tracking);
  if (!d->results_store) {
    if (!messages) return 0;
    // Without a store there is nothing to rename, but the notice still goes out, with number 0 and
    // no block.
    return send_rename_notice(self, d, path, nullptr, 0, has_label ? &label : nullptr, 0, nullptr, 0);
  }
  IsHandle dir = 0;
  s = xysopen(d->results_store, &dir, path.data(), size32(path.size()), nullptr, is_kind::directory,
              is_access::read, nullptr);
  if (failed(s)) return s;
  if (has_label) {
    OpenRecord record{};
    record.label = label.data();
    record.label_length = size32(label.size());
    // A failure is kept in s rather than returned here, because the directory must first be closed
    // below.
    s = xysattu(dir, nullptr, -1, 0, is_attr::label, &record);
  }
  StoreInfo info{};
  DirectoryInfo block;
  bool has_block = false;
  if (!failed(s)) s = read_directory_info(dir, &block, &has_block, &info);
  // Taken while info is at hand for the notice; it is 0 when the read was skipped or failed, since
  // info starts zeroed.
  const int32_t word = info_word(info);
  xysclos(dir, 1);
  if (failed(s)) return s;
  int32_t number = 0;
  if (moving) {
    s = xysmove(d->results_store, path.data(), size32(path.size()), 0, d->results_store,
                new_path.data(), size32(new_path.size()), &number);
    if (failed(s)) return s;
    // Answered only after a successful move; a call that just sets a label leaves the caller's
    // item alone.
    if (number_out) answer_i32(*number_out, number);
  }
  if (!messages) return 0;
  uint8_t bytes[dirinfo::size];
  if (has_block) directory_info_encode(block, bytes);
  return send_rename_notice(self, d, path, moving ? &new_path : nullptr, number, has_label ? &label : nullptr, word,
                            has_block ? bytes : nullptr, has_block ? dirinfo::size : 0);
}

// A page number moved down by the deleted level's page count, never below 1.
int64_t moved_down(int64_t page, int64_t by) { return std::max<int64_t>(page - by, 1); }

// Works on the page table in two ranges: pairs from first_page up to but not including last_page
// are emptied, and page pairs from last_page on are renumbered. Entries are never shifted, so the
// table indexes stored in other directories' blocks stay valid.
Status clean_pages(Object* self, ServerData* d, IsHandle dir, const DirectoryInfo& block, bool has_block) {
  if (has_block && (block.first_page == dirinfo::none || block.last_page == dirinfo::none)) return 0;
  AttributeItem query[] = {item_i64(0, static_cast<int64_t>(dir)), item_i64(attr::first_page_number, 0),
                           item_i64(attr::last_page_number, 0)};
  Status s = send(self, sel::query_link, std::span<AttributeItem>(query));
  if (failed(s)) return s;
  const int64_t a = query[1].v.i64, b = query[2].v.i64;
  const int64_t by = b - a;
  const int64_t first = has_block ? block.first_page : 0;
  const int64_t last = has_block ? block.last_page : 0;
  PageCursor cursor(d);
  // A pair takes two entries, so the start is rounded down to an even index: 7 becomes 6, and a
  // negative index becomes 0.
  for (int64_t i = std::max<int64_t>(first, 0) & ~int64_t{1}; i < d->page_entries; i += 2) {
    int64_t* pair = cursor.at(i, &s);
    if (!pair) {
      // Logged, not returned: the walk stops here and the method answers with the status of
      // finish().
      xprrlog(0, s);
      break;
    }
    if (i < last) {
      if (pair[0] == kGraphEntry) {
        // In a graph pair the second value is the copy number of its "_graph_" record. A copy that
        // is already gone is accepted.
        s = xysdel(d->glinks_dir, "_graph_", 7, static_cast<int32_t>(pair[1]));
        if (failed(s) && !status_is(s, is_st::not_found)) return s;
        if (!(block.flags & dirinfo::has_graphs)) continue;
      } else if (pair[0] == kEmptyEntry) {
        continue;
      }
      pair[0] = pair[1] = kEmptyEntry;
      cursor.changed();
    } else if (pair[0] != kGraphEntry && pair[0] != kEmptyEntry && by > 0) {
      // Markers are kept out of this branch because the floor of 1 would turn -1 or -999 into page
      // 1. With first 5 and last 8, by is 3, and a pair 8, 10 becomes 5, 7.
      pair[0] = moved_down(pair[0], by);
      pair[1] = moved_down(pair[1], by);
      cursor.changed();
    }
  }
  return cursor.finish();
}

// Cleans the page table while the directory is still open, then deletes the directory, then sends
// the notice. With pages_only the directory stays and no notice is sent; with keep_pages the table
// is left alone. Setting both changes nothing.
Status delete_directory(Object* self, ServerData* d, Items in) {
  const std::string_view path = in.at(0) ? in.at(0)->text_view() : std::string_view{};
  Status s = check_results_path(path);
  if (failed(s)) return s;
  // Unlike a rename, a delete without a store sends no notice.
  if (!d->results_store) return 0;
  bool keep_pages = false, pages_only = false;
  for (int32_t i = 1; i < in.size(); ++i) {
    if (in[i].id == attr::keep_pages) keep_pages = item_int(in[i]) != 0;
    if (in[i].id == attr::pages_only) pages_only = item_int(in[i]) != 0;
  }
  IsHandle dir = 0;
  s = xysopen(d->results_store, &dir, path.data(), size32(path.size()), nullptr, is_kind::directory,
              is_access::read, nullptr);
  if (failed(s)) return s;
  StoreInfo info{};
  DirectoryInfo block;
  bool has_block = false;
  s = read_directory_info(dir, &block, &has_block, &info);
  const int32_t word = info_word(info);
  // The notice is given no block length, so a directory without a block passes 104 zero bytes. The
  // copy is made now because the directory is gone by the time the notice is sent.
  uint8_t bytes[dirinfo::size] = {};
  if (has_block) directory_info_encode(block, bytes);
  if (!failed(s) && !keep_pages) s = clean_pages(self, d, dir, block, has_block);
  // Closed on failure too, and before xysdel removes the directory by its path.
  xysclos(dir, 1);
  if (failed(s) || pages_only) return s;
  s = xysdel(d->results_store, path.data(), size32(path.size()), 0);
  if (failed(s)) return s;
  if (!d->base.options || !(*d->base.options & servopt::results_tracking)) return 0;
  return send_delete_notice(self, d, path, word, bytes);
}
}  // namespace

YOL_METHOD(server_rd_dir) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  // Held until the method returns, so the store, the page table and the notice are handled under
  // one lock.
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Items in(count, items);
  // Any selector other than rd_dir deletes, so a further selector bound to this method needs its
  // own case.
  return selector == sel::rd_dir ? rename_directory(self, d, in) : delete_directory(self, d, in);
}
