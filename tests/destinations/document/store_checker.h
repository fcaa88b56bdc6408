// The invariant checker of a document store: reads the whole store and lists
// every inconsistency it finds.
//   - every directory's two orders (display: keys 2/3 and members' 0/1,
//     creation: keys 4/5 and members' 2/3) run over all its ordering members
//     once each, both ways, and each member names an entry (key 4 and label)
//     whose key 1 names the member back;
//   - every pooled item's use count equals the references to it: stored
//     objects from output and note entries (key 0), title sets (keys 4-6),
//     system-title sets (3, 7), by-group buffers (9), data chains (each item
//     of the chains of keys 0, 1 and 8); no counted item without a reference
//     (orphan), no reference without its item (dangling);
//   - every page list (keys 2 and 10) is referred to exactly once.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/stores/itemstore.h"
#include "hostcm/entry_keys.h"

namespace document_test {

// Works in two passes: the walk through the directories and the stored objects collects how often
// each pooled item is referred to, then the pools are compared with those tallies. The store
// handle is borrowed and never closed here. The tallies and findings only grow, so one checker
// serves one run.
class StoreChecker {
 public:
  explicit StoreChecker(IsHandle store) : store_(store) {}

  // The order matters: the walk fills objects_, check_objects turns those into references to the
  // other pools, and only then can check_pool judge them; earlier, every item would look like an
  // orphan. A missing root header is reported and the walk goes on with all keys 0.
  std::vector<std::string> run() {
    doc_entry_ext root{};
    if (!header_of(store_, "_storetype_", 0, &root)) problems_.push_back("no root header");
    walk_with_header(store_, root, "\\", 0);
    check_objects();
    check_pool("_sys_\\_titles_\\_title_", titles_, true);
    check_pool("_sys_\\_systitles_\\_systitle_", systitles_, true);
    check_pool("_sys_\\_bygroups_\\_buffers_", buffers_, true);
    check_pool("_sys_\\_data_\\_meta_", meta_, true);
    check_pool("_sys_\\_data_\\_tmpl_", tmpl_, true);
    check_pool("_sys_\\_pages_\\_page_", pages_, false);
    return problems_;
  }

 private:
  struct Item {
    std::string name;
    int32_t number = 0;
    int32_t kind = 0;
    bool full = false;
    doc_entry_ext header{};
  };

  // Adds a backslash except after the root: "\" and D give \D#1, and that with A gives \D#1\A#1.
  static std::string where(const std::string& dir, const std::string& name, int32_t n) {
    return (dir == "\\" ? dir : dir + "\\") + name + "#" + std::to_string(n);
  }

  std::vector<Item> items_of(IsHandle dir) {
    std::vector<Item> out;
    DirectoryRecord r;
    while (itemstore_next_entry(dir, &r) == 0) {
      Item it;
      it.name.assign(r.name, r.name_length);
      it.number = r.number;
      it.kind = r.kind;
      it.full = r.info_length == 120;
      if (it.full) decode_doc_entry_ext(r.info, &it.header);
      out.push_back(it);
    }
    return out;
  }

  // Fails for an absent item and for a header that is not 120 bytes long, and then leaves *h
  // untouched. Callers that ignore the result therefore pass in a zeroed header.
  bool header_of(IsHandle dir, const std::string& name, int32_t number, doc_entry_ext* h) {
    StoreInfo info{};
    if (xysinfo(dir, &info, name.data(), int32_t(name.size()), number, is_info::data) != 0) return false;
    if (info.info_length != 120) return false;
    decode_doc_entry_ext(info.info, h);
    return true;
  }

  // One order of a directory: from `first` through key `next_key`, each
  // member's `prev_key` naming the one before; ends at `last`.
  void check_order(const std::string& path, IsHandle dir, int32_t first, int32_t last, int32_t prev_key,
                   int32_t next_key, const std::set<int32_t>& members, const char* what) {
    // Catches loops as well as strays: with 1 leading to 2 and 2 back to 1, the second visit to 1
    // is reported and the walk stops. A wrong back key is reported without stopping, since the
    // forward keys can still be followed. An empty directory has first and last 0 and passes.
    std::set<int32_t> seen;
    int32_t prev = 0;
    for (int32_t k = first; k > 0;) {
      if (!members.count(k) || !seen.insert(k).second) {
        problems_.push_back(path + ": " + what + " order reaches _entry_#" + std::to_string(k) + " wrongly");
        return;
      }
      doc_entry_ext m{};
      header_of(dir, "_entry_", k, &m);
      if (m.keys[prev_key] != prev)
        problems_.push_back(path + ": " + what + " order: _entry_#" + std::to_string(k) + " points back wrongly");
      prev = k;
      k = m.keys[next_key];
    }
    if (prev != last) problems_.push_back(path + ": " + what + " order ends at " + std::to_string(prev) +
                                          ", the directory says " + std::to_string(last));
    if (seen.size() != members.size()) problems_.push_back(path + ": " + what + " order misses members");
  }

  void walk_nested(IsHandle dir, const std::string& path, int depth) {
    StoreInfo info{};
    doc_entry_ext dh{};
    if (xysinfo(dir, &info, nullptr, -1, 0, is_info::data) == 0 && info.info_length == 120)
      decode_doc_entry_ext(info.info, &dh);
    walk_with_header(dir, dh, path, depth);
  }
  void walk_with_header(IsHandle dir, const doc_entry_ext& dh, const std::string& path, int depth) {
    std::vector<Item> items = items_of(dir);
    std::set<int32_t> members;
    for (const Item& it : items)
      if (it.name == "_entry_") members.insert(it.number);
    check_order(path, dir, dh.keys[2], dh.keys[3], 0, 1, members, "display");
    check_order(path, dir, dh.keys[4], dh.keys[5], 2, 3, members, "creation");
    size_t entries = 0;
    for (const Item& it : items) {
      // Ordering members and whatever else lacks a full header are not entries and are passed
      // over.
      if (it.kind != is_kind::directory || !it.full) continue;
      ++entries;
      const std::string at = where(path, it.name, it.number);
      doc_entry_ext m{};
      const int32_t member = it.header.keys[1];
      if (!members.count(member) || !header_of(dir, "_entry_", member, &m) || m.keys[4] != it.number)
        problems_.push_back(at + ": its ordering member does not name it");
      // Two entries on one object, as a hard link makes them, add up to 2. Entries with bit 4
      // neither count as a reference nor are entered below, even when bit 1 or 2 is set.
      if ((it.header.type_flags & 2) && !(it.header.type_flags & 4)) ++objects_[it.header.keys[0]];
      if ((it.header.type_flags & 1) && !(it.header.type_flags & 4)) {
        IsHandle sub = 0;
        int32_t n = it.number;
        if (xysopen(dir, &sub, it.name.data(), int32_t(it.name.size()), &n, is_kind::directory, is_access::read,
                    nullptr) == 0) {
          walk_nested(sub, at, depth + 1);
          xysclos(sub, 0);
        }
      }
    }
    if (entries != members.size()) problems_.push_back(path + ": entries and ordering members differ in number");
  }

  // Counts each item once even if the chain loops: 1, 2, 3, 1 gives one each. An item is counted
  // before its header is read, so a missing one still reaches check_pool and is reported there.
  void chain(const std::string& pool, int32_t first, int32_t k, std::map<int32_t, int32_t>& refs) {
    std::set<int32_t> seen;
    for (int32_t n = first; n > 0 && seen.insert(n).second;) {
      ++refs[n];
      doc_entry_ext h{};
      if (!header_of(store_, pool, n, &h)) break;
      n = h.keys[k];
    }
  }

  void check_objects() {
    const std::string pool = "_sys_\\_objs_\\_obj_";
    std::map<int32_t, int32_t> counts = counts_of("_sys_\\_objs_", "_obj_");
    for (const auto& [n, refs] : objects_)
      if (!counts.count(n)) problems_.push_back("stored object " + std::to_string(n) + " is referred to but missing");
    for (const auto& [n, count] : counts) {
      const int32_t refs = objects_.count(n) ? objects_[n] : 0;
      if (count != refs)
        problems_.push_back("stored object " + std::to_string(n) + ": use count " + std::to_string(count) + ", " +
                            std::to_string(refs) + " entries");
      // Without its header the object's references stay unknown, so items only it uses will be
      // reported as well.
      doc_entry_ext h{};
      if (!header_of(store_, pool, n, &h)) {
        problems_.push_back("stored object " + std::to_string(n) + " has no full header");
        continue;
      }
      for (int k : {4, 5, 6})
        if (h.keys[k] > 0) ++titles_[h.keys[k]];
      for (int k : {3, 7})
        if (h.keys[k] > 0) ++systitles_[h.keys[k]];
      for (int k : {2, 10})
        if (h.keys[k] > 0) ++pages_[h.keys[k]];
      chain("_sys_\\_data_\\_meta_", h.keys[0], 0, meta_);
      chain("_sys_\\_data_\\_tmpl_", h.keys[1], 1, tmpl_);
      // The chain of key 8 counts only when the object has a by-group buffer, and it adds to the
      // same tally as the chain of key 0.
      if (h.keys[9] > 0) {
        ++buffers_[h.keys[9]];
        chain("_sys_\\_data_\\_meta_", h.keys[8], 8, meta_);
      }
    }
  }

  // The use counts of the numbered items of one name in a pool directory, by number.
  std::map<int32_t, int32_t> counts_of(const std::string& pool_dir, const std::string& name) {
    // A pool directory that cannot be opened gives an empty map: fine if nothing refers to it,
    // otherwise each reference is reported as missing. Filtering by name matters because _data_
    // holds both _meta_ and _tmpl_ items.
    std::map<int32_t, int32_t> counts;
    IsHandle dir = 0;
    if (xysopen(store_, &dir, pool_dir.data(), int32_t(pool_dir.size()), nullptr, is_kind::directory,
                is_access::read, nullptr) != 0)
      return counts;
    for (const Item& it : items_of(dir)) {
      if (it.name != name) continue;
      StoreInfo info{};
      if (xysinfo(dir, &info, it.name.data(), int32_t(it.name.size()), it.number, is_info::use_count) == 0)
        counts[it.number] = info.use_count;
    }
    xysclos(dir, 0);
    return counts;
  }

  // Splits the path at its last backslash: _sys_\_data_\_meta_ becomes the directory _sys_\_data_
  // and the item name _meta_.
  void check_pool(const std::string& pool, std::map<int32_t, int32_t>& refs, bool counted) {
    const std::string dir = pool.substr(0, pool.rfind('\\'));
    std::map<int32_t, int32_t> counts = counts_of(dir, pool.substr(pool.rfind('\\') + 1));
    for (const auto& [n, r] : refs)
      if (!counts.count(n)) problems_.push_back(pool + "#" + std::to_string(n) + " is referred to but missing");
    for (const auto& [n, count] : counts) {
      const int32_t r = refs.count(n) ? refs[n] : 0;
      // For page lists the stored use count is printed but not judged; only a single reference
      // passes.
      if (counted ? count != r : r != 1)
        problems_.push_back(pool + "#" + std::to_string(n) + ": use count " + std::to_string(count) + ", " +
                            std::to_string(r) + " references");
    }
  }

  IsHandle store_;
  std::vector<std::string> problems_;
  // References found so far, by item number. The walk fills objects_, and check_objects fills the
  // others.
  std::map<int32_t, int32_t> objects_, titles_, systitles_, buffers_, meta_, tmpl_, pages_;
};

}  // namespace document_test
