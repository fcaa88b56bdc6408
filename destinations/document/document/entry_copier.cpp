// Copying entries, their pooled objects and the pool items those use.
#include "destinations/document/document/entry_copier.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "destinations/document/document/entry_header.h"
#include "host/core/log.h"

namespace {
constexpr char kCopiedLinkMember[] = "_link_";
constexpr char kCopiedInfo[] = "_info_";
constexpr char kCopiedStrings[] = "_strings_";

// Keys are item numbers within the source document, so a copied header must not carry them over;
// copy() fills in the ones that are valid in the target.
void clear_keys(doc_entry_ext* h) { std::fill(std::begin(h->keys), std::end(h->keys), 0); }


// A member of an open source item copied into the target item, when it is there.
Status copy_member(IsHandle from, IsHandle to, std::string_view name) {
  const std::string n(name);
  int32_t made = 0;
  Status s = xyscopy(from, n.c_str(), int32_t(n.size()), 0, to, n.c_str(), int32_t(n.size()), &made);
  // A missing member counts as copied, which makes each of these members optional.
  return status_is(s, is_st::not_found) ? 0 : s;
}
}  // namespace

// Both paths are in one document exactly when they share the same DocumentData; that decides
// between raising use counts and copying.
EntryCopier::EntryCopier(PathOpen& source, PathOpen& target, int32_t depth, bool no_notices)
    : src_(source), dst_(target), depth_(depth), no_notices_(no_notices), same_(source.data == target.data) {}

// The count travels in the record's offset field, and the use_count selector tells xysattu to
// apply it.
Status EntryCopier::set_count(std::string_view pool, int32_t number, int32_t count) {
  const std::string path(pool);
  OpenRecord r{};
  r.offset = count;
  return xysattu(dst_.store, path.c_str(), int32_t(path.size()), number, is_attr::use_count, &r);
}

// A new copy of a source pool item in the target pool; a counted pool's copy
// gets the count 1, whatever the source's was.
Status EntryCopier::copy_fresh(std::string_view pool, int32_t number, int32_t* made) {
  *made = 0;
  // A key of 0 or below names no item: nothing is copied and the answer stays 0.
  if (number <= 0) return 0;
  const std::string path(pool);
  int32_t n = -1;
  Status s = xyscopy(src_.store, path.c_str(), int32_t(path.size()), number, dst_.store, path.c_str(),
                     int32_t(path.size()), &n);
  // The pages pool keeps no count here. If setting the count fails, *made stays 0 and the failure
  // is returned.
  if (!failed(s) && pool != docpool::pages) s = set_count(pool, n, 1);
  if (!failed(s)) *made = n;
  return s;
}

// A title set, system-title set or by-group buffer: shared within one
// document (one use more), copied once per operation into another.
Status EntryCopier::copy_shared(std::string_view pool, int32_t key, std::map<int32_t, int32_t>& map, int32_t number,
                                int32_t* made) {
  *made = number;
  if (number <= 0) return 0;
  // Buffers are the exception: even within one document they go through the map below and get a
  // copy of their own.
  if (same_ && pool != docpool::buffers) return pool_incr(dst_, pool, number);
  auto it = map.find(key);
  if (it != map.end()) {
    *made = it->second;
    // A later user of the same source item only raises the count of the copy. Three entries using
    // title set 7 leave one new set, made with count 1 and raised to 3.
    return pool_incr(dst_, pool, *made);
  }
  Status s = copy_fresh(pool, number, made);
  // Recorded only after success, so the map never leads to an item that was not made.
  if (!failed(s)) map[key] = *made;
  return s;
}

// A data chain: every item one use more within one document; from another,
// each item copied once per operation, its successor key renumbered.
Status EntryCopier::copy_data(int32_t first, int32_t k, int32_t* made) {
  *made = 0;
  if (first <= 0) return 0;
  // The by-group chain lies in the meta pool as well; only the template chain has a pool of its
  // own.
  const std::string_view pool = k == objkey::tmpl ? docpool::tmpl : docpool::meta;
  std::vector<int32_t> chain;
  // Lists the item numbers from the first to the last, following key k from item to item.
  Status s = chain_of(src_.store, pool, first, k, &chain);
  if (same_) {
    for (size_t i = 0; i < chain.size() && !failed(s); ++i) s = pool_incr(dst_, pool, chain[i]);
    *made = first;
    return s;
  }
  const std::string path(pool);
  int32_t next = 0;
  // The chain is copied from its end, because an item's successor must have its new number before
  // the key can be written. For 4, 9, 12 the copies might be 31 for 12, then 32 for 9 with key 31,
  // then 33 for 4 with key 32; *made is 33.
  for (size_t i = chain.size(); i-- > 0 && !failed(s);) {
    // The sign keeps the two pools apart in one map: template item 8 is filed under -8, meta item
    // 8 under 8.
    const int32_t key = k == objkey::tmpl ? -chain[i] : chain[i];
    int32_t t = 0;
    auto it = data_map_.find(key);
    if (it != data_map_.end()) {
      t = it->second;
      // This copy already has its successor key from the time it was made, so only its count
      // changes.
      s = pool_incr(dst_, pool, t);
    } else {
      s = copy_fresh(pool, chain[i], &t);
      if (!failed(s)) data_map_[key] = t;
      // The last item has no successor to renumber.
      if (!failed(s) && i + 1 < chain.size())
        s = put_key(dst_.data, dst_.store, path.c_str(), int32_t(path.size()), t, k, next);
    }
    next = t;
  }
  *made = next;
  return s;
}

// Copies the object's own item first, then translates each key of its header in memory. The copied
// item still holds the source's numbers until the header is written at the end.
Status EntryCopier::copy_object(int32_t source, int32_t* made) {
  *made = 0;
  doc_entry_ext h{};
  Status s = read_header(pool_ref(src_, docpool::objs, source), &h);
  if (!failed(s)) s = copy_fresh(docpool::objs, source, made);
  if (failed(s)) return s;
  int32_t* k = h.keys;
  // The number goes in by value and the answer comes back into the same slot, so the helper can
  // clear its result first without losing the source key.
  s = copy_data(k[objkey::meta], objkey::meta, &k[objkey::meta]);
  if (!failed(s)) s = copy_data(k[objkey::tmpl], objkey::tmpl, &k[objkey::tmpl]);
  // The by-group chain is followed only when the object has a by-group buffer.
  if (!failed(s) && k[objkey::bygroup_buffers] > 0) {
    s = copy_data(k[objkey::bygroup_meta], objkey::bygroup_meta, &k[objkey::bygroup_meta]);
    if (!failed(s))
      s = copy_shared(docpool::buffers, k[objkey::bygroup_buffers], buffer_map_, k[objkey::bygroup_buffers],
                      &k[objkey::bygroup_buffers]);
  }
  // Page items are copied for every object, within one document too, and so are not shared between
  // copies.
  for (int32_t key : {objkey::pages_before, objkey::pages_after})
    if (!failed(s)) s = copy_fresh(docpool::pages, k[key], &k[key]);
  for (int32_t key : {objkey::template_titles, objkey::titles, objkey::footnotes})
    if (!failed(s)) s = copy_shared(docpool::titles, k[key], title_map_, k[key], &k[key]);
  // The negative key keeps system-title set 5 apart from title set 5 in the map they share.
  for (int32_t key : {objkey::system_titles, objkey::system_footnotes})
    if (!failed(s)) s = copy_shared(docpool::systitles, -k[key], title_map_, k[key], &k[key]);
  if (failed(s)) return s;
  return write_header(dst_.data, pool_ref(dst_, docpool::objs, *made), h);  // every key at once
}

Status EntryCopier::make_item(const CopySource& from, const CopyPlace& to, doc_entry_ext header) {
  OutputPathNode* node = to.node;
  // The kept ordering member belongs to the replaced entry, so the new header must go on naming it
  // and carry the same serial.
  if (to.keep_member) {
    header.keys[dirkey::entry] = to.replaced.keys[dirkey::entry];
    header.serial = to.replaced.serial;
  }
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(header, bytes);
  OpenRecord record{};
  record.info = bytes;
  record.info_length = kDocEntryHeaderSize;
  record.label = from.label.data();
  record.label_length = int32_t(from.label.size());
  const std::string name(output_path_name(node), size_t(node->name_length));
  // A number above 0 rewrites the item with that copy number; -1 asks for a new one. xysopen hands
  // the number used back through the pointer, and the node takes it over.
  int32_t number = to.number > 0 ? to.number : -1;
  Status s = xysopen(holder_of(dst_, node), &node->results_dir, name.c_str(), int32_t(name.size()), &number,
                     is_kind::directory, is_access::write_new, &record);
  if (failed(s)) return s;
  node->current_dir_number = number;
  uint8_t* cached = header_of(node);
  if (!cached) return docst::no_memory;
  // The node's cached header must match what was just stored, since later steps work from the
  // node.
  std::memcpy(cached, bytes, kDocEntryHeaderSize);
  return 0;
}

Status EntryCopier::place(const CopyPlace& to, const Items& placing) {
  // A kept member already stands in both orders; inserting again would list the entry twice.
  return to.keep_member ? 0 : insert_entry(dst_, to.node, placing);
}

// A link's "_link_" record (a same-document link copied into another
// document is given its source document's name, so that it keeps its
// target), or a directory's "_info_" and "_strings_".
Status EntryCopier::copy_members(const CopySource& from, OutputPathNode* node, bool link) {
  // Needs make_item to have run: it leaves the target item open in node->results_dir, which is
  // where the members go.
  IsHandle item = 0;
  int32_t number = from.number;
  Status s = xysopen(from.dir, &item, from.name.c_str(), int32_t(from.name.size()), &number, is_kind::directory,
                     is_access::read, nullptr);
  if (failed(s)) return s;
  if (link) {
    s = copy_member(item, node->results_dir, kCopiedLinkMember);
    StoreInfo info{};
    if (!failed(s) && !same_)
      s = xysinfo(node->results_dir, &info, kCopiedLinkMember, sizeof kCopiedLinkMember - 1, 0, is_info::label);
    // A label that is already there is left as it was copied.
    if (!failed(s) && !same_ && info.label_length == 0) {
      const std::string_view source = document_name(src_.data);
      OpenRecord r{};
      r.label = source.data();
      r.label_length = int32_t(source.size());
      s = xysattu(node->results_dir, kCopiedLinkMember, sizeof kCopiedLinkMember - 1, 0, is_attr::label, &r);
    }
  } else {
    s = copy_member(item, node->results_dir, kCopiedInfo);
    if (!failed(s)) s = copy_member(item, node->results_dir, kCopiedStrings);
  }
  xysclos(item, 0);
  return s;
}

// Handles one entry by its type: an object, a link or a plain directory. The header is copied
// without its keys, the target item made from it, and a directory then goes on to its entries
// through copy_entries, which calls back here one level deeper.
Status EntryCopier::copy(const CopySource& from, const CopyPlace& to, const Items& placing, int32_t level) {
  doc_entry_ext h = from.header;
  clear_keys(&h);
  Status s = 0;
  if (from.header.type_flags & doctype::object) {
    // In an entry's header this slot holds the number of the object's pool item; in that pool
    // item's own header the same slot starts the data chain. The pool item is copied first so that
    // the entry is written with its new number.
    s = copy_object(from.header.keys[objkey::meta], &h.keys[objkey::meta]);
    if (!failed(s)) s = make_item(from, to, h);
    return failed(s) ? s : place(to, placing);
  }
  if (from.header.type_flags & doctype::link) {
    s = make_item(from, to, h);
    if (!failed(s)) s = copy_members(from, to.node, true);
    return failed(s) ? s : place(to, placing);
  }
  if (!is_plain_directory(from.header)) return 0;  // a system item is not an entry
  s = make_item(from, to, h);
  if (!failed(s)) s = place(to, placing);
  if (!failed(s)) s = copy_members(from, to.node, false);
  // A negative depth sets no limit. With depth 0 the top directory, level 0, has its entries
  // copied, while a directory among them, level 1, is made without entries.
  if (failed(s) || (depth_ >= 0 && level > depth_)) return s;
  IsHandle dir = 0;
  int32_t number = from.number;
  s = xysopen(from.dir, &dir, from.name.c_str(), int32_t(from.name.size()), &number, is_kind::directory,
              is_access::read, nullptr);
  if (!failed(s)) s = copy_entries(dir, ItemRef{from.dir, from.name, from.number, false}, to.node, level + 1);
  if (dir) xysclos(dir, 0);
  return s;
}

// The entries are collected before the first is copied, so copies added to the target cannot
// lengthen this loop.
Status EntryCopier::copy_entries(IsHandle dir, const ItemRef& dir_ref, OutputPathNode* into, int32_t level) {
  std::vector<DirEntry> entries;
  Status s = directory_entries(dir, dir_ref, &entries);
  AttributeItem quiet = item_flag(attr::no_notices, 1);
  // The attribute is always built, but the count of 0 hides it unless notices are turned off.
  const Items placing(no_notices_ ? 1 : 0, &quiet);
  for (size_t i = 0; i < entries.size() && !failed(s); ++i) {
    const DirEntry& e = entries[i];
    // The status stays 0, so one damaged entry is logged and the rest are still copied.
    if (e.damaged) {
      host_log_error("Document " + std::string(document_name(src_.data)) + ": the entry " + e.name +
                     " has a damaged header; it is not copied.");
      continue;
    }
    AppendedLevel level_node;
    s = level_node.append(dst_.data, into, e.name, 0);
    if (failed(s)) break;
    const CopySource from{dir, e.name, e.number, e.header, e.label};
    // The defaults mean a new copy with a place of its own in the orders.
    CopyPlace to;
    to.node = level_node.node();
    s = copy(from, to, placing, level);
  }
  return s;
}
