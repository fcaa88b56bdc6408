// Placing a new entry in its directory: the "_entry_" member that links it
// into the display order (keys 0 and 1) and the creation order (keys 2 and 3),
// the directory's ends (keys 2 to 5), the entry's serial and its notice.
#include <algorithm>
#include <string>
#include <utility>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/notices.h"
#include "destinations/document/document/tree_internal.h"
#include "host/core/messages.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessageTable = 580;
constexpr int32_t kAnchorNumbered = 394;
constexpr int32_t kAnchorNamed = 470;
// No directory holds more entries than this: a walk that goes further is
// going round a damaged list.
constexpr int32_t kMaxEntries = 1 << 24;

// Where the new entry goes: between prev and next (0 = an end).
struct Place {
  int32_t prev = 0;
  int32_t next = 0;
};

// A missing node and one with an empty name both count as the root, so insert_entry can test a
// parent without checking for null first.
bool is_root_node(const OutputPathNode* n) { return !n || n->name_length == 0; }

// The anchor's "_entry_" number, or 0 when it is not there (logged).
int32_t anchor_entry(IsHandle dir, const OutputPathNode* anchor) {
  const std::string name(output_path_name(anchor), size_t(anchor->name_length));
  const int32_t number = anchor->sequence > 0 ? anchor->sequence : 0;
  int32_t key = 0;
  if (!failed(get_key(dir, name.c_str(), int32_t(name.size()), number, dirkey::entry, &key)) && key > 0) return key;
  if (number > 0) xpmlog(kMessageTable, kAnchorNumbered, {name, std::to_string(number)});
  else xpmlog(kMessageTable, kAnchorNamed, {name});
  return 0;
}

// Starts from the end of the display order and moves the place only if an anchor is given and
// found. With entries 4 and 7 in order, before 7 gives {4, 7}, after 4 gives the same, and no
// anchor gives {7, 0}.
Status find_place(PathOpen& p, IsHandle dir, const doc_entry_ext& dir_header, const Items& in, Place* place) {
  place->prev = dir_header.keys[dirkey::last];
  for (int16_t id : {attr::insert_before, attr::insert_after}) {
    AttributeItem* item = in.find(id);
    if (!item) continue;
    OutputPathNode* anchor = nullptr;
    bool made = false;
    Status s = path_from_item(p.data, item, &anchor, &made);
    if (failed(s)) return s;
    const bool first = id == attr::insert_before && is_root_node(anchor);
    const int32_t n = first ? 0 : anchor_entry(dir, anchor);
    // The node is released only when path_from_item built it, and only after anchor_entry has read
    // its name.
    if (made) free_path(p.data, anchor);
    if (first) {
      *place = {0, dir_header.keys[dirkey::first]};
    } else if (n > 0) {
      doc_entry_ext a{};
      s = read_header(entry_member(dir, n), &a);
      if (failed(s)) return s;
      *place = id == attr::insert_before ? Place{a.keys[entrykey::previous], n} : Place{n, a.keys[entrykey::next]};
    }
    // The first anchor item present settles the place, so insert_before wins over insert_after; an
    // anchor that was not found leaves the entry at the end and is no error.
    return 0;
  }
  return 0;
}

// 1 first, -1 last, else the place counted from the first.
int32_t position_of(IsHandle dir, const doc_entry_ext& dir_header, int32_t n) {
  if (dir_header.keys[dirkey::first] == n) return 1;
  if (dir_header.keys[dirkey::last] == n) return -1;
  int32_t place = 1;
  // With the order 4, 9, 7 and n = 9 the walk reads entry 4, moves to 9 with place at 2 and stops.
  // It follows the stored next keys, so the links must be written before this runs; an unreadable
  // member gives 0.
  for (int32_t k = dir_header.keys[dirkey::first]; k > 0 && k != n && place < kMaxEntries; ++place) {
    doc_entry_ext e{};
    if (failed(read_header(entry_member(dir, k), &e))) return 0;
    k = e.keys[entrykey::next];
  }
  return place;
}

Status make_entry_member(IsHandle dir, const OutputPathNode* entry, const doc_entry_ext& header, int32_t* n) {
  doc_entry_ext h = header;
  // The copied keys belong to the entry's own item, so the member starts without links;
  // insert_entry stores the real ones once n is known.
  std::fill(std::begin(h.keys), std::end(h.keys), 0);
  uint8_t bytes[kDocEntryHeaderSize];
  encode_doc_entry_ext(h, bytes);
  OpenRecord record{};
  record.info = bytes;
  record.info_length = kDocEntryHeaderSize;
  record.label = output_path_name(entry);
  record.label_length = entry->name_length;
  *n = -1;
  IsHandle m = 0;
  Status s = xysopen(dir, &m, kEntryMember, sizeof kEntryMember - 1, n, is_kind::member, is_access::write_new, &record);
  if (failed(s)) return s;
  return xysclos(m, 0);
}

// Changes the neighbours in the store, but dh and nh only in memory; insert_entry writes those two
// afterwards. Putting 9 between 4 and 7 sets next of 4 and previous of 7 to 9. In an empty
// directory no neighbour is written and all four ends become 9.
Status link_orders(const PathOpen& p, IsHandle dir, doc_entry_ext* dh, const Place& place, int32_t n,
                   doc_entry_ext* nh) {
  const DocumentData* d = p.data;
  nh->keys[entrykey::previous] = place.prev;
  nh->keys[entrykey::next] = place.next;
  Status s = 0;
  if (place.prev) s = write_key(d, entry_member(dir, place.prev), entrykey::next, n);
  else dh->keys[dirkey::first] = n;
  if (!failed(s) && place.next) s = write_key(d, entry_member(dir, place.next), entrykey::previous, n);
  else if (!place.next) dh->keys[dirkey::last] = n;
  if (failed(s)) return s;
  // The creation order grows only at its end, whatever the display place, and the old last_made
  // must be read before it is overwritten below.
  const int32_t last_made = dh->keys[dirkey::last_made];
  nh->keys[entrykey::made_before] = last_made;
  if (last_made) s = write_key(d, entry_member(dir, last_made), entrykey::made_after, n);
  else dh->keys[dirkey::first_made] = n;
  dh->keys[dirkey::last_made] = n;
  return s;
}

// Queues the notice on p.notices instead of sending it. A label that cannot be read leaves the
// notice without one, while an empty path text is taken as lack of memory.
Status announce(PathOpen& p, OutputPathNode* entry, const doc_entry_ext& header, int32_t position,
                int64_t parent_serial) {
  HeldNotice n;
  n.path = path_text(entry);
  if (n.path.empty()) return docst::no_memory;
  n.header.resize(kDocEntryHeaderSize);
  encode_doc_entry_ext(header, n.header.data());
  StoreInfo info{};
  const ItemRef r = entry_ref(p, entry);
  if (!failed(xysinfo(r.dir, &info, r.c_name(), r.length(), r.number, is_info::label)))
    n.label.assign(info.label, size_t(info.label_length));
  n.kind = docnotice::created;
  n.document = document_name(p.data);
  n.number = entry->current_dir_number;
  n.position = position;
  n.parent_serial = static_cast<int32_t>(parent_serial);
  n.entry_type = header.type_flags;
  p.notices.push_back(std::move(n));
  return 0;
}
}  // namespace

Status insert_entry(PathOpen& p, OutputPathNode* entry, const Items& in) {
  const IsHandle dir = holder_of(p, entry);
  const ItemRef dir_ref = is_root_node(entry->parent) ? ItemRef{p.store, {}, 0, true} : entry_ref(p, entry->parent);
  doc_entry_ext dh{};
  Status s = read_header(dir_ref, &dh);
  if (failed(s)) return s;
  Place place;
  s = find_place(p, dir, dh, in, &place);
  if (failed(s)) return s;
  const ItemRef self = entry_ref(p, entry);
  doc_entry_ext eh{};
  s = read_header(self, &eh);
  int32_t n = 0;
  if (!failed(s)) s = make_entry_member(dir, entry, eh, &n);
  doc_entry_ext nh = eh;
  std::fill(std::begin(nh.keys), std::end(nh.keys), 0);
  if (!failed(s)) s = link_orders(p, dir, &dh, place, n, &nh);
  if (!failed(s)) s = write_header(p.data, dir_ref, dh);
  nh.keys[entrykey::item] = entry->current_dir_number;
  if (!failed(s)) s = write_header(p.data, entry_member(dir, n), nh);
  int64_t serial = 0;
  if (!failed(s)) s = next_serial(p.data, p.store, &serial);
  // The member names the item by its number, and this key names the member in return; anchor_entry
  // relies on it to find an anchor's place.
  eh.keys[dirkey::entry] = n;
  eh.serial = serial;
  if (!failed(s)) s = write_header(p.data, self, eh);
  if (failed(s)) return s;
  uint8_t* cached = header_of(entry);
  if (!cached) return docst::no_memory;
  encode_doc_entry_ext(eh, cached);
  // Without notices the walk of position_of is skipped too. The root goes out as parent serial 1,
  // another directory with its own serial.
  if (in.flag(attr::no_notices)) return 0;
  return announce(p, entry, eh, position_of(dir, dh, n), dir_ref.root ? 1 : dh.serial);
}
