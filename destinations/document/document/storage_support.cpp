// The routines the storage operations share.
#include "destinations/document/document/storage_support.h"

#include <set>
#include <utility>

#include "destinations/document/document/entry_header.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "yol/include/yol_services.h"

namespace {
// No store holds more items than this in one chain or one directory: a walk
// that goes further is going round a damaged list.
constexpr size_t kMaxWalkItems = size_t{1} << 20;
// Depth 256 is still walked; a directory at depth 257 makes release_below answer docst::damaged,
// which bounds the recursion.
constexpr int32_t kMaxWalkDepth = 256;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Logs the pool or member name with the item number and answers docst::damaged, so a walk can
// return the result directly.
Status report_damage(std::string_view what, int32_t number) {
  host_log_error("Document store: " + std::string(what) + "#" + std::to_string(number) +
                 " is damaged (its list loops or names an item that is not there); it is left alone.");
  return docst::damaged;
}

// For pool items that are deleted outright, without a use count. A number of 0 or less means there
// is none, and an item already gone counts as deleted, so both answer 0.
Status delete_pool_item(const PathOpen& p, std::string_view pool, int32_t number) {
  if (number <= 0) return 0;
  const std::string path(pool);
  Status s = xysdel(p.store, path.c_str(), int32_t(path.size()), number);
  return status_is(s, is_st::not_found) ? 0 : s;
}

// A working copy of the directory header's keys. `changed` is set only when the removed member
// stood at an end of an order, so the header is not rewritten for a member in the middle of both.
struct OrderEnds {
  int32_t keys[kDocEntryKeys];
  bool changed = false;
};

// One side of an unlinking: the neighbour's key, or the directory's end.
Status relink(const PathOpen& p, IsHandle dir, int32_t neighbour, int32_t neighbour_key, int32_t value, OrderEnds* ends,
              int32_t end_key) {
  // A neighbour of 0 means the member was at that end of the order, so `value` becomes the new end
  // instead. When the last entry goes, `value` is 0 too and the order becomes empty.
  if (neighbour > 0) return write_key(p.data, entry_member(dir, neighbour), neighbour_key, value);
  ends->keys[end_key] = value;
  ends->changed = true;
  return 0;
}
}  // namespace

bool is_valid_name(std::string_view name) {
  // Only one underscore is dropped, so "_a1" passes while "_", "_1" and "__a" fail the letter test
  // that follows.
  if (!name.empty() && name.front() == '_') name.remove_prefix(1);
  if (name.empty() || !is_letter(name.front())) return false;
  for (char c : name)
    if (!is_letter(c) && !is_digit(c) && c != '_') return false;
  return true;
}

ItemRef directory_ref(const PathOpen& p, const OutputPathNode* node) {
  const OutputPathNode* parent = node ? node->parent : nullptr;
  // A node without a parent and a node directly below the nameless root level both lie in the
  // root, whose header is not held by an entry item.
  if (!parent || parent->name_length == 0) return {p.store, {}, 0, true};
  return entry_ref(p, parent);
}

doc_entry_ext cached_header(const OutputPathNode* node) {
  doc_entry_ext h{};
  if (node && node->entry_header) decode_doc_entry_ext(node->entry_header, &h);
  return h;
}

// Each order is a doubly linked list, so up to four neighbours are patched. With members 1, 2, 3
// in display order, removing 2 sets next of 1 to 3 and previous of 3 to 1; removing 1 sets
// previous of 2 to 0 and the directory's first to 2. The member is deleted last, because its keys
// are the only record of what has to be joined.
Status unlink_entry_member(const PathOpen& p, IsHandle dir, const ItemRef& dir_ref, int32_t member) {
  if (member <= 0) return 0;
  doc_entry_ext m{};
  Status s = read_header(entry_member(dir, member), &m);
  if (failed(s)) return s;
  doc_entry_ext dh{};
  s = read_header(dir_ref, &dh);
  if (failed(s)) return s;
  OrderEnds ends;
  std::copy(std::begin(dh.keys), std::end(dh.keys), ends.keys);
  const int32_t* k = m.keys;
  s = relink(p, dir, k[entrykey::previous], entrykey::next, k[entrykey::next], &ends, dirkey::first);
  if (!failed(s)) s = relink(p, dir, k[entrykey::next], entrykey::previous, k[entrykey::previous], &ends, dirkey::last);
  if (!failed(s))
    s = relink(p, dir, k[entrykey::made_before], entrykey::made_after, k[entrykey::made_after], &ends,
               dirkey::first_made);
  if (!failed(s))
    s = relink(p, dir, k[entrykey::made_after], entrykey::made_before, k[entrykey::made_before], &ends,
               dirkey::last_made);
  // Both orders may have moved an end; the changes are collected in `ends` and written to the
  // directory header once.
  if (!failed(s) && ends.changed) {
    std::copy(std::begin(ends.keys), std::end(ends.keys), dh.keys);
    s = write_header(p.data, dir_ref, dh);
  }
  if (failed(s)) return s;
  return xysdel(dir, kEntryMember, sizeof kEntryMember - 1, member);
}

// Walks until a key of 0 or less. On failure `out` still holds the items passed so far, so callers
// must check the status before using it.
Status chain_of(IsHandle store, std::string_view pool, int32_t first, int32_t k, std::vector<int32_t>* out) {
  out->clear();
  std::set<int32_t> seen;
  const std::string path(pool);
  for (int32_t n = first; n > 0;) {
    // A number seen before means the chain loops. The test comes before the push, so no item is
    // listed twice and release_chain cannot release one twice.
    if (!seen.insert(n).second || out->size() >= kMaxWalkItems) return report_damage(pool, n);
    out->push_back(n);
    int32_t next = 0;
    Status s = get_key(store, path.c_str(), int32_t(path.size()), n, k, &next);
    if (status_is(s, docst::bad_header)) break;  // an item with the short header ends the chain
    // The number reported is that of the missing item, not of the item whose key names it.
    if (status_is(s, is_st::not_found)) return report_damage(pool, n);
    if (failed(s)) return s;
    n = next;
  }
  return 0;
}

Status release_chain(const PathOpen& p, int32_t first, int32_t k) {
  // Only the template key selects the template pool; both data description keys, 0 and 8, fall to
  // the other one.
  const std::string_view pool = k == objkey::tmpl ? docpool::tmpl : docpool::meta;
  std::vector<int32_t> chain;
  Status s = chain_of(p.store, pool, first, k, &chain);
  // The whole chain has been read by now, so no link has to be followed through an item that was
  // already released. The first failure stops the loop, leaving the items nearer the head as they
  // were.
  for (auto it = chain.rbegin(); it != chain.rend() && !failed(s); ++it) s = pool_decr(p, pool, *it);
  return s;
}

Status release_object(const PathOpen& p, int32_t object) {
  if (object <= 0) return 0;
  const ItemRef r = pool_ref(p, docpool::objs, object);
  StoreInfo info{};
  Status s = docinfo(r.dir, r.c_name(), r.length(), r.number, is_info::data | is_info::use_count, true, &info);
  if (failed(s)) return s;
  // Other users remain, so only the count drops and everything the object refers to stays.
  if (info.use_count > 1) return pool_decr(p, docpool::objs, object);
  doc_entry_ext h{};
  decode_doc_entry_ext(info.info, &h);
  const int32_t* k = h.keys;
  s = release_chain(p, k[objkey::meta], objkey::meta);
  if (!failed(s)) s = release_chain(p, k[objkey::tmpl], objkey::tmpl);
  // The two page lists are deleted directly, while the title sets, system titles and buffers below
  // are counted down, since other objects may still use them.
  if (!failed(s)) s = delete_pool_item(p, docpool::pages, k[objkey::pages_before]);
  if (!failed(s)) s = delete_pool_item(p, docpool::pages, k[objkey::pages_after]);
  for (int32_t key : {objkey::template_titles, objkey::titles, objkey::footnotes})
    if (!failed(s)) s = pool_decr(p, docpool::titles, k[key]);
  for (int32_t key : {objkey::system_titles, objkey::system_footnotes})
    if (!failed(s)) s = pool_decr(p, docpool::systitles, k[key]);
  // The by-group data chain is released only together with a buffers item; without one, its key is
  // not looked at.
  if (!failed(s) && k[objkey::bygroup_buffers] > 0) {
    s = pool_decr(p, docpool::buffers, k[objkey::bygroup_buffers]);
    if (!failed(s)) s = release_chain(p, k[objkey::bygroup_meta], objkey::bygroup_meta);
  }
  if (failed(s)) return s;
  // The object goes last: its keys name all the items above, and a failure on the way returns with
  // the object still in place.
  return xysdel(r.dir, r.c_name(), r.length(), r.number);
}

Status release_below(const PathOpen& p, IsHandle dir, int32_t depth) {
  if (depth > kMaxWalkDepth) return docst::damaged;
  DirectoryRecord r;
  Status s = 0;
  while (!failed(s) && (s = itemstore_next_entry(dir, &r)) == 0) {
    // Only directories with the full header are entries. This passes over the ordering members,
    // and in the root the "_sys_" directory, which carries the short header, so the pools are not
    // walked as if they were content.
    if (r.kind != is_kind::directory || r.info_length != kDocEntryHeaderSize) continue;
    doc_entry_ext h{};
    decode_doc_entry_ext(r.info, &h);
    // This test must come first: a link carries the directory bit too and would otherwise be
    // opened and walked below.
    if (h.type_flags & doctype::link) continue;
    if (h.type_flags & doctype::object) {
      // This is an entry's header, not a pooled object's: its key 0 is passed on as the object
      // number, and the constant serves only as the index 0.
      s = release_object(p, h.keys[objkey::meta]);
    } else if (h.type_flags & doctype::directory) {
      IsHandle sub = 0;
      int32_t number = r.number;
      s = xysopen(dir, &sub, r.name, r.name_length, &number, is_kind::directory, is_access::read, nullptr);
      if (!failed(s)) s = release_below(p, sub, depth + 1);
      // Closed before the status is looked at again, so a failure deeper down does not leave the
      // handles of the levels above open.
      if (sub) xysclos(sub, 0);
    }
  }
  // Reaching the end of the listing is the normal way out and becomes 0; any other status goes to
  // the caller.
  return s == is_st::end ? 0 : s;
}

// Each step joins two items. The ordering member gives the entry's name (its label), copy number
// (key `item`) and successor; the entry item, looked up by that name and number, gives the label
// and header shown for it.
Status directory_entries(IsHandle dir, const ItemRef& dir_ref, std::vector<DirEntry>* out) {
  out->clear();
  doc_entry_ext dh{};
  Status s = read_header(dir_ref, &dh);
  if (failed(s)) return s;
  std::set<int32_t> seen;
  for (int32_t k = dh.keys[dirkey::first]; k > 0;) {
    if (!seen.insert(k).second || out->size() >= kMaxWalkItems) return report_damage(kEntryMember, k);
    doc_entry_ext m{};
    StoreInfo info{};
    s = xysinfo(dir, &info, kEntryMember, sizeof kEntryMember - 1, k, is_info::label);
    if (failed(s)) return status_is(s, is_st::not_found) ? report_damage(kEntryMember, k) : s;
    DirEntry e;
    // Copied at once, because the same `info` is filled again for the entry item below.
    e.name.assign(info.label, size_t(info.label_length));
    e.member = k;
    s = read_header(entry_member(dir, k), &m);
    if (failed(s)) return s;
    e.number = m.keys[entrykey::item];
    s = xysinfo(dir, &info, e.name.c_str(), int32_t(e.name.size()), e.number, is_info::data | is_info::label);
    // The member exists but the entry it names does not; the log shows the ordering member's
    // number, which is what has to be found in the directory.
    if (failed(s)) return status_is(s, is_st::not_found) ? report_damage(kEntryMember, k) : s;
    e.label.assign(info.label, size_t(info.label_length));
    // An entry with a header of another length stays in the list with a zeroed header and the flag
    // set, so the entries after it can still be reached.
    if (info.info_length == kDocEntryHeaderSize) decode_doc_entry_ext(info.info, &e.header);
    else e.damaged = true;
    out->push_back(std::move(e));
    k = m.keys[entrykey::next];
  }
  return 0;
}

// The level's directory handle is closed while the node still exists, then the manager removes the
// level. The status is dropped, as a destructor has nobody to give it to.
AppendedLevel::~AppendedLevel() {
  if (!node_) return;
  if (node_->results_dir) xysclos(node_->results_dir, 0);
  node_->results_dir = 0;
  AttributeItem it = item_ptr(attr::positional, node_);
  send(manager_of(d_), sel::remove_path, it);
}

// Call it at most once per object: a second call overwrites node_, and the level made first would
// no longer be removed by the destructor.
Status AppendedLevel::append(DocumentData* d, OutputPathNode* path, std::string_view name, int32_t number) {
  d_ = d;
  AttributeItem items[] = {item_ptr(attr::positional, path), item_text(attr::name, name),
                           item_i32(attr::number, number), item_i32(attr::flags, int32_t(kManagerPath))};
  Status s = send(manager_of(d), sel::add_path, std::span<AttributeItem>(items));
  OutputPathNode* made = static_cast<OutputPathNode*>(items[0].v.ptr);
  // The first item carries the path in and the new level out. If it still holds `path`, nothing
  // was appended, and node_ stays null so that the destructor does not remove a level of the
  // caller's.
  node_ = made != path ? made : nullptr;
  // A success that made no level is turned into an error, so a caller that sees success can rely
  // on node().
  if (!failed(s) && !node_) s = st::bad_item;
  // Starts at 0 so that the destructor closes only a handle put there after this call.
  if (node_) node_->results_dir = 0;
  return s;
}

HeldNotice entry_notice(const PathOpen& p, const OutputPathNode* node, int32_t kind, const doc_entry_ext& header,
                        std::string_view path) {
  HeldNotice n;
  n.kind = kind;
  n.document = document_name(p.data);
  n.path = path;
  n.header.resize(kDocEntryHeaderSize);
  encode_doc_entry_ext(header, n.header.data());
  n.number = node ? node->current_dir_number : 0;
  n.entry_type = header.type_flags;
  const ItemRef dir = directory_ref(p, node);
  doc_entry_ext dh{};
  // The parent's serial is filled in only for an entry below the root level, and a header that
  // cannot be read leaves it at its default instead of failing the notice.
  if (!dir.root && !failed(read_header(dir, &dh))) n.parent_serial = static_cast<int32_t>(dh.serial);
  return n;
}

void forget_current_sets(DocumentState& state) {
  state.title_set = 0;
  for (int i = 0; i < 2; ++i) {
    // Number and lines must be cleared together: keep() in system_titles.cpp writes no record when
    // session lines equal the kept ones, so lines left behind would go with number 0.
    state.system_numbers[i] = 0;
    state.kept[i].clear();
  }
}

Status source_document(DocumentData* d, const Items& in, Object* self, Object** out, bool* opened, int32_t access) {
  *out = self;
  *opened = false;
  // A 1776 item wins over a 111 item when both are given; with neither, or with a null object, the
  // answer is `self` and nothing is opened.
  const AttributeItem* given = in.find(attr::document);
  if (!given) given = in.find(attr::holding_document);
  if (!given) return 0;
  if (given->type == ty::object) {
    *out = given->v.obj ? given->v.obj : self;
    return 0;
  }
  if (given->type != ty::text) return st::bad_item;
  // The opened document is given this document's string manager.
  AttributeItem items[] = {item_text(attr::name, given->text_view()), item_i32(attr::access, access),
                           item_obj(attr::string_manager, d->string_manager)};
  Object* made = nullptr;
  Status s = host_new_inst("yol", "document", &made, nullptr, 3, items);
  if (failed(s)) return s;
  *out = made;
  *opened = true;
  return 0;
}

Status parent_path(DocumentData* d, OutputPathNode* path, OutputPathNode** parent) {
  *parent = nullptr;
  if (!path || path->name_length == 0) return st::bad_item;
  Object* manager = manager_of(d);
  // The first item receives the copy and the second names the source. Working on a copy leaves the
  // caller's path with its last level: for root\A\B the copy loses B and ends at A.
  AttributeItem dup[] = {item_ptr(attr::positional, nullptr), item_ptr(attr::positional, path),
                         item_i32(attr::flags, int32_t(kManagerPath))};
  Status s = send(manager, sel::dup_path, std::span<AttributeItem>(dup));
  OutputPathNode* copy = static_cast<OutputPathNode*>(dup[0].v.ptr);
  if (failed(s) || !copy) return failed(s) ? s : st::bad_item;
  while (copy->child) copy = copy->child;
  // The item goes in with the deepest level and comes back holding the level above it, which is
  // the answer.
  AttributeItem remove = item_ptr(attr::positional, copy);
  s = send(manager, sel::remove_path, remove);
  *parent = static_cast<OutputPathNode*>(remove.v.ptr);
  if (!failed(s) && !*parent) s = st::bad_item;
  return s;
}

std::string store_path_of(IsHandle handle, const char* name, int32_t length, int32_t number) {
  StoreInfo info{};
  // Any failure gives an empty text, which lies_within treats as lying nowhere, so two unresolved
  // places do not count as the same one.
  if (failed(xysinfo(handle, &info, name, name ? length : -1, number, is_info::path)) || !info.path) return {};
  return std::string(info.path, size_t(info.path_length));
}

bool lies_within(const std::string& inner, const std::string& outer) {
  if (inner.empty() || outer.empty()) return false;
  const std::string a = upper_case(inner), b = upper_case(outer);
  // The root's path is the separator alone, so the separator test below would not work for it;
  // every non-empty path lies within it.
  if (a == b || b == "\\") return true;
  // The character after the prefix must be a separator: "\A#1\B#1" lies within "\A#1", but "\A#10"
  // does not, although it begins with the same text.
  return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '\\';
}

bool names_nothing(const AttributeItem* item) {
  if (!item) return true;
  if (item->type == ty::text) return item->text_view().empty();
  // A null pointer or v64 value counts like a null object. An item of a type not listed here
  // counts as naming something.
  return (item->type == ty::pointer || item->type == ty::v64 || item->type == ty::object) && !item->v.ptr;
}

std::string entry_path_text(const std::string& dir, const std::string& name, int32_t number) {
  // The root's text already ends in the separator. "\" with A and 1 gives "\A"; "\X" with A and 3
  // gives "\X\A#3". Copy numbers 0 and 1 get no suffix.
  std::string path = dir == "\\" ? dir : dir + "\\";
  path += name;
  if (number > 1) path += "#" + std::to_string(number);
  return path;
}

bool is_plain_directory(const doc_entry_ext& h) {
  return (h.type_flags & doctype::directory) && !(h.type_flags & doctype::link);
}

bool anchored(const Items& in) { return in.has(attr::insert_before) || in.has(attr::insert_after); }
