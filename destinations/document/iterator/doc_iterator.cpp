// YOL.DOC_ITERATOR: walks the entries below one directory (or one entry) of a
// document, depth first and pre-order, one entry per `next`, filling only the
// items the caller put in its array. A directory comes before its contents and
// is entered on the next call when the depth limit allows. Links are followed
// into the directories and documents they name, at most 16 deep. Orders: 1 the
// display order and 2 the creation order the "_entry_" members chain, 3 the
// item store's own listing.
//
// Every level keeps the "_entry_" numbers it has read: a chain that comes back
// to one of them, or names one that is not there, ends that level with a status
// naming the directory, and the next call goes on with the level above.
#include "destinations/document/iterator/doc_iterator.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "destinations/document/document/entry_header.h"
#include "destinations/document/document/restore_internal.h"
#include "destinations/document/quvdoc.h"
#include "host/core/assert.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/task_hold.h"
#include "host/stores/itemstore.h"
#include "host/stores/itemstore_items.h"
#include "yol/include/session_trace.h"

namespace {
constexpr Status kNoManager = st::make(0x8012200Eu);
constexpr Status kLinkNowhere = st::make(0x0012218Cu);
constexpr int32_t kMessageTable = 580, kLinkMessage = 396;
constexpr char kStoreType[] = "_storetype_";
constexpr int32_t kMaxChain = 1 << 20;  // "_entry_" members one directory may chain
// Items of a directory read per query at most, and at first: a chain whose
// entries were made one after another takes ever longer windows of them, one
// that jumps about shorter.
constexpr int32_t kMaxWindow = 64, kFirstWindow = 8;

namespace order {
// 2, the creation order, is any order other than these two.
constexpr int32_t display = 1, listing = 3;
}

// The "_entry_" copies a level has read: a bit each for the low numbers a
// directory gives out from 1 up, a set for any other a damaged chain names.
class SeenKeys {
 public:
  // false when the key was read before.
  bool insert(int32_t key) {
    if (key < 0 || key >= kDenseKeys) {
      if (!high_.insert(key).second) return false;
    } else {
      const size_t word = size_t(key) / 64;
      const uint64_t bit = uint64_t{1} << (key % 64);
      if (word >= bits_.size()) bits_.resize(std::max(word + 1, bits_.size() * 2));
      if (bits_[word] & bit) return false;
      bits_[word] |= bit;
    }
    ++count_;
    return true;
  }
  size_t size() const { return count_; }
  void clear() {
    bits_.clear();
    high_.clear();
    count_ = 0;
  }

 private:
  static constexpr int32_t kDenseKeys = kMaxChain * 4;
  std::vector<uint64_t> bits_;
  std::set<int32_t> high_;
  size_t count_ = 0;
};

// One directory being read.
struct Level {
  IsHandle dir = 0;                // the directory's handle (the store for a root)
  bool own = false;                // opened by the iterator: closed when the level ends
  IsHandle store = 0;              // the store of its document
  int32_t key = 0;                 // next "_entry_" copy; 0: the level is over
  SeenKeys seen;                   // the copies read so far
  // Items of the directory read ahead in the order they were stored, while
  // the document's change count stays at window_changes: entries made one
  // after another lie there side by side with the "_entry_" members that
  // chain them.
  std::vector<StoredItem> window;
  int64_t window_changes = -1;
  int32_t window_run = kFirstWindow;  // the next window's length
  size_t window_at = 0;               // where the last item taken lay
  size_t window_used = 0;             // its items taken
  std::string path;                // its path text in its document ("" for the root)
  Object* document = nullptr;
  DocumentData* data = nullptr;
  std::unique_ptr<PathOpen> link;  // a link's target opened: held while the level is read
};

// The entry one call reports.
struct Found {
  std::string name;
  int32_t number = 0;
  uint8_t header[kDocEntryHeaderSize] = {};
  doc_entry_ext h{};
  int32_t kind = 0;
  uint32_t listed_size = 0;
  Level* holder = nullptr;        // the level that holds it
  IsHandle dir = 0;               // the directory holding its item
  std::string holder_path;
  Object* document = nullptr;
  DocumentData* data = nullptr;
  IsHandle store = 0;
  bool linked_root = false;
  std::unique_ptr<PathOpen> link;  // the target a link led to
};

struct IterState {
  std::unique_ptr<PathOpen> attached;
  IsHandle held = 0;  // the attached store, held in one read transaction for the walk
  std::vector<Level> levels;  // the attached level first
  int32_t start_key = 0;
  int32_t depth_limit = 0;
  int32_t mode = pathaccess::read;
  int32_t order = order::display;
  bool every_item = false;
  bool generic = false;
  bool level_failed = false;  // the last failure ended one level only
  // The texts and header of the last delivery, valid until the next call.
  std::string name, label, path_name;
  uint8_t header[kDocEntryHeaderSize] = {};
};

struct IterData {
  int32_t depth;  // 231: the depth of the last entry delivered
  IterState* state;
};

IterData* iter_data(Object* self, ClassRecord* context) { return data_of<IterData>(self, context); }

int32_t levels_below(const IterState& s) { return size32(s.levels.size()) - 1; }

void end_level(Level& l) {
  if (l.own && l.dir) xysclos(l.dir, 0);
  l.dir = 0;
  if (l.link) close_path(*l.link, false);
  l.link.reset();
}

// Back to the attached level, which starts again.
void unwind(IterState& s) {
  while (s.levels.size() > 1) {
    end_level(s.levels.back());
    s.levels.pop_back();
  }
  if (!s.levels.empty()) {
    s.levels.front().key = s.start_key;
    s.levels.front().seen.clear();
  }
}

void detach(IterState& s) {
  unwind(s);
  if (!s.levels.empty()) end_level(s.levels.front());
  s.levels.clear();
  if (s.held) itemstore_hold_reads(s.held, false);
  s.held = 0;
  if (s.attached) close_path(*s.attached, false);
  s.attached.reset();
}

std::string child_path(const std::string& parent, std::string_view name, int32_t number) {
  return parent + "\\" + std::string(name) + (number > 0 ? "#" + std::to_string(number) : "");
}

int32_t first_key(int32_t walk_order, const doc_entry_ext& h) {
  if (walk_order == order::listing) return -1;
  return h.keys[walk_order == order::display ? dirkey::first : dirkey::first_made];
}

Status attach_path(IterState& s, Object* document, const AttributeItem* path) {
  s.attached = std::make_unique<PathOpen>();
  PathOpen& p = *s.attached;
  p.document = document;
  p.data = document_data(document, document_class());
  Status st = open_item_path(p, path, s.mode);
  if (failed(st)) return path_failure(p.data, p.path, st);
  // A walk reads a few rows per entry: one read transaction for all of them
  // takes the file's lock once.
  if (!failed(itemstore_hold_reads(p.store, true))) s.held = p.store;
  OutputPathNode* last = p.path;
  doc_entry_ext h{};
  decode_doc_entry_ext(last->entry_header, &h);
  Level l;
  const bool root = last->name_length == 0;
  l.dir = root ? p.store : last->results_dir;
  l.store = p.store;
  l.path = root ? std::string() : path_text(last);
  l.document = p.document;
  l.data = p.data;
  s.start_key = first_key(s.order, h);
  l.key = s.start_key;
  s.levels.push_back(std::move(l));
  return 0;
}

Status it_detach(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  IterData* d = iter_data(self, context);
  if (d->state) detach(*d->state);
  d->depth = 0;
  return 0;
}

Status it_attach(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  IterData* d = iter_data(self, context);
  if (count < 2 || items[0].type != ty::object || !items[0].v.obj) return st::bad_item;
  Object* document = items[0].v.obj;
  DocumentData* doc = document_data(document, document_class());
  if (!manager_of(doc)) return kNoManager;
  if (!d->state) d->state = new (std::nothrow) IterState;
  if (!d->state) return docst::no_memory;
  IterState& s = *d->state;
  detach(s);
  d->depth = 0;
  Items options(count - 2, items + 2);
  s.order = options.i32(attr::walk_order, order::display);
  if (s.order < order::display || s.order > order::listing) return st::bad_item;
  s.mode = options.i32(attr::access, pathaccess::read);
  s.depth_limit = options.i32(attr::depth_limit, 0);
  s.every_item = s.order == order::listing && options.flag(attr::list_every_item);
  int64_t generic = 0;
  Status st = xyrngef(option::generic, &generic);
  if (failed(st)) return st;
  s.generic = generic != 0;
  // The path: item 1, or an item 784 (the document path) when one is given.
  Items all(count, items);
  const AttributeItem* named = all.find(attr::document_path);
  st = attach_path(s, document, named ? named : &items[1]);
  if (failed(st)) detach(s);
  return st;
}

bool is_system_name(std::string_view name) {
  return upper_case(std::string(name)) == "_STORETYPE_" || upper_case(std::string(name)) == "_ENTRY_";
}

struct Filters {
  int32_t types = 0, app = 0;
  bool complement = false;
  bool pass(const doc_entry_ext& h) const {
    if (types && !(h.type_flags & types)) return false;
    const int32_t a = complement ? ~h.app_data : h.app_data;
    return !app || (a & app);
  }
};

// The chain of a level that comes back to an entry, or names one not there.
Status broken_chain(const Level& l) {
  wrmksub({"", l.path.empty() ? "\\" : l.path});
  host_log_error("Document " + std::string(document_name(l.data)) + ", directory " +
                 (l.path.empty() ? "\\" : l.path) + ": " + host_status_text(docst::damaged));
  return docst::damaged;
}

// An entry the chain or the listing names that cannot be read (its row
// damaged, or missing from the store): reported naming document and path, so
// that a walk never passes over it silently.
Status unreadable_entry(const Found& f, Status status) {
  const std::string text = child_path(f.holder_path, f.name, f.number);
  wrmksub({"", text});
  host_log_error("Document " + std::string(document_name(f.data)) + ", entry " + text +
                 " cannot be read: " + host_status_text(status));
  return status;
}

void fill_holder(Found& f, Level& l) {
  f.holder = &l;
  f.dir = l.dir;
  f.holder_path = l.path;
  f.document = l.document;
  f.data = l.data;
  f.store = l.store;
}

// The item of the window named `name` copy `number`, looked for from just
// before where the last one lay (an entry lies just before the "_entry_"
// member taken last); null when the window does not hold it.
const StoredItem* in_window(Level& l, std::string_view name, int32_t number) {
  const size_t start = l.window_at > 2 ? l.window_at - 2 : 0;
  auto look = [&](size_t from, size_t to) -> const StoredItem* {
    for (size_t at = from; at < to; ++at) {
      const StoredItem& item = l.window[at];
      if (item.number != number || item.name != name) continue;
      l.window_at = at + 1;
      return &item;
    }
    return nullptr;
  };
  const StoredItem* item = look(start, l.window.size());
  return item ? item : look(0, start);
}

// The item `name` copy `number` of the level's directory, from its window,
// which is read again from that item on when it does not hold it or the
// document changed since; null when there is no such item or it cannot be
// read. A window that cannot be read (an item in it damaged) is read again
// as that one item alone, so that only the item asked for can fail.
//
// An entry is stored just before the "_entry_" member that chains it, so a
// window read for a member starts just after the entry it names: `aside`
// asks for an item that may lie outside a window still to be read on, which
// is kept, and the item is not read here (null).
const StoredItem* windowed_item(Level& l, std::string_view name, int32_t number, bool aside) {
  const int64_t changes = l.data ? l.data->changes.load() : 0;
  if (changes == l.window_changes) {
    if (const StoredItem* item = in_window(l, name, number)) {
      ++l.window_used;
      return item;
    }
    if (aside && l.window_at < l.window.size()) return nullptr;
  }
  // A window taken whole was well guessed: the next is longer. (Its last
  // item may be an entry whose "_entry_" member comes after it.)
  if (!l.window.empty()) {
    const bool taken = l.window_used + 1 >= l.window.size();
    l.window_run = taken ? std::min(l.window_run * 2, kMaxWindow) : std::max(l.window_run / 2, 1);
  }
  l.window_changes = changes;
  Status st = itemstore_items_from(l.dir, name, number, l.window_run, &l.window);
  if (failed(st) && l.window_run > 1 && !status_is(st, is_st::not_found)) {
    l.window_run = 1;
    st = itemstore_items_from(l.dir, name, number, 1, &l.window);
  }
  if (failed(st)) l.window.clear();
  // The first item is the one asked for, whose name the store matched in any case.
  l.window_at = 1;
  l.window_used = 1;
  return l.window.empty() ? nullptr : &l.window.front();
}

// The next "_entry_" of the level in orders 1 and 2; 1 when the level is over.
Status next_chained(IterState& s, Level& l, const Filters& filters, Found* f, bool* over) {
  for (;;) {
    *over = l.key == 0;
    if (*over) return 0;
    if (!l.seen.insert(l.key) || l.seen.size() > size_t(kMaxChain)) return broken_chain(l);
    const StoredItem* entry = windowed_item(l, kEntryMember, l.key, false);
    if (!entry || entry->info.size() != size_t(kDocEntryHeaderSize)) return broken_chain(l);
    doc_entry_ext h{};
    decode_doc_entry_ext(reinterpret_cast<const uint8_t*>(entry->info.data()), &h);
    l.key = h.keys[s.order == order::display ? entrykey::next : entrykey::made_after];
    if (!filters.pass(h)) continue;
    f->name = entry->label;
    f->number = h.keys[entrykey::item];
    f->listed_size = uint32_t(entry->size);
    f->h = h;
    encode_doc_entry_ext(h, f->header);
    fill_holder(*f, l);
    return 0;
  }
}

// The next listed item of the level in order 3.
Status next_listed(IterState& s, Level& l, const Filters& filters, Found* f, bool* over) {
  for (;;) {
    DirectoryRecord r{};
    Status st = itemstore_next_entry(l.dir, &r);
    *over = st != 0;
    if (*over) return 0;
    const std::string_view name(r.name, r.name_length);
    doc_entry_ext h{};
    if (r.info_length >= kDocEntryShortHeaderSize) {
      uint8_t full[kDocEntryHeaderSize] = {};
      std::memcpy(full, r.info, std::min<size_t>(r.info_length, sizeof full));
      decode_doc_entry_ext(full, &h);
    }
    if (!filters.pass(h)) continue;
    if (!s.every_item && is_system_name(name)) continue;
    f->name.assign(name);
    f->number = r.number;
    f->kind = r.kind;
    f->listed_size = uint32_t(r.size_or_count);
    f->h = h;
    encode_doc_entry_ext(h, f->header);
    fill_holder(*f, l);
    return 0;
  }
}

// Follows the link the entry is: its path opened with links followed. A link
// that leads nowhere answers kLinkNowhere after message 396.
Status follow(IterState& s, Found& f) {
  auto target = std::make_unique<PathOpen>();
  target->document = f.document;
  target->data = f.data;
  int32_t links = 0;
  for (const Level& l : s.levels) links += l.link ? 1 : 0;
  target->links = links;
  const std::string text = child_path(f.holder_path, f.name, f.number);
  const AttributeItem path = item_text(attr::positional, text);
  Status st = open_item_path(*target, &path, pathaccess::read);
  if (failed(st)) {
    close_path(*target, false);
    if (status_is(st, docst::link_chain)) return path_failure(f.data, nullptr, st);
    xpmlog(kMessageTable, kLinkMessage, {std::string(document_name(f.data)) + " " + (text.empty() ? "\\" : text)});
    wrmksub({"", text});
    return kLinkNowhere;
  }
  OutputPathNode* last = target->path;
  f.document = target->document;
  f.data = target->data;
  f.store = target->store;
  f.linked_root = last->name_length == 0;
  if (f.linked_root) {
    f.name = "\\";
    f.number = 0;
    f.dir = target->store;
    f.holder_path.clear();
  } else {
    f.name.assign(output_path_name(last), size_t(last->name_length));
    f.number = last->current_dir_number;
    f.dir = holder_of(*target, last);
    f.holder_path = last->parent ? path_text(last->parent) : std::string();
    if (f.holder_path == "\\") f.holder_path.clear();
  }
  std::memcpy(f.header, last->entry_header, kDocEntryHeaderSize);
  decode_doc_entry_ext(f.header, &f.h);
  f.link = std::move(target);
  return 0;
}

// Size (381): 0 under GENERIC; an output's stored object or a link's own
// directory summed; in order 3 a member or system item its stored size; else
// the listed size.
Status size_of(const IterState& s, const Found& f, const StoredItem& item, double* size) {
  *size = 0;
  if (s.generic) return 0;
  const bool obj_name = upper_case(f.name) == "_OBJ_";
  if ((f.h.type_flags & doctype::object) && !(s.order == order::listing && obj_name)) {
    const std::string pool(docpool::objs);
    IsHandle dir = 0;
    int32_t n = f.h.keys[objkey::meta];
    Status st = xysopen(f.store, &dir, pool.c_str(), int32_t(pool.size()), &n, is_kind::directory, is_access::read,
                        nullptr);
    if (st > 0) return docst::damaged;
    if (failed(st)) return st;
    st = get_size(dir, size);
    xysclos(dir, 0);
    return st;
  }
  if ((f.h.type_flags & doctype::link) && !f.link) {
    IsHandle dir = 0;
    int32_t n = f.number;
    Status st = xysopen(f.dir, &dir, f.name.c_str(), int32_t(f.name.size()), &n, is_kind::directory,
                        is_access::read, nullptr);
    if (st > 0) return docst::damaged;
    if (failed(st)) return st;
    st = get_size(dir, size);
    xysclos(dir, 0);
    return st;
  }
  if (s.order == order::listing && (f.kind == is_kind::member || f.h.type_flags == dochdr::system_item) && item.size)
    *size = double(uint32_t(item.size));
  else
    *size = double(f.listed_size);
  return 0;
}

// A link's own target text (2501), allocated in the pool.
Status link_text(const Found& f, Pool* pool, AttributeItem* out) {
  std::string target;
  if ((f.h.type_flags & doctype::link) && !f.link) {
    IsHandle dir = 0;
    int32_t n = f.number;
    Status st = xysopen(f.dir, &dir, f.name.c_str(), int32_t(f.name.size()), &n, is_kind::directory,
                        is_access::read, nullptr);
    std::string document, path;
    if (!failed(st)) st = read_link_record(dir, &document, &path);
    if (dir) xysclos(dir, 0);
    if (failed(st)) return st;
    target = (document.empty() ? std::string() : "\\" + document) + path;
  }
  return answer_pool_text(out, pool, target);
}

// Item 2804: the lowest copy number of the entry's name in its directory, so
// that a reader listing each name once takes the entry whose number it is.
Status lowest_copy(const Found& f, bool root, int32_t* lowest) {
  if (root) return 0;
  StoreInfo info{};
  Status st = xysinfo(f.dir, &info, f.name.c_str(), int32_t(f.name.size()), 0, 0);
  if (failed(st)) return st;
  *lowest = info.number;
  return 0;
}

// An item name the store reads as it is: no path, no copy number in it.
bool plain_name(std::string_view name) { return name.find_first_of(std::string_view("\\#\0", 3)) == std::string_view::npos; }

// The entry's own item as an information call describes it: from its level's
// window when the walk reads its directory in a chain order, else (and when
// the window has no such item, so that the store answers why) one call.
Status entry_item(const IterState& s, const Found& f, const Items& in, StoredItem* asked, const StoredItem** item) {
  const bool root = f.linked_root;
  if (!root && !f.link && s.order != order::listing && f.number > 0 && plain_name(f.name))
    if ((*item = windowed_item(*f.holder, f.name, f.number, true))) return 0;
  const char* name = root ? kStoreType : f.name.c_str();
  const int32_t length = root ? int32_t(sizeof kStoreType - 1) : int32_t(f.name.size());
  int32_t request = is_info::data | is_info::label | is_info::kind;
  if (in.has(attr::entry_created)) request |= is_info::created;
  if (in.has(attr::entry_modified)) request |= is_info::modified;
  if (in.has(attr::entry_use_count)) request |= is_info::use_count;
  if (in.has(attr::path)) request |= is_info::path;
  if (s.order == order::listing) request |= is_info::size;
  StoreInfo info{};
  Status st = xysinfo(f.dir, &info, name, length, root ? 0 : f.number, request);
  if (failed(st)) return st;
  *asked = StoredItem{};
  asked->kind = info.kind;
  asked->size = info.size;
  asked->use_count = info.use_count;
  asked->created = info.created;
  asked->modified = info.date_stamp;
  if (info.info) asked->info.assign(reinterpret_cast<const char*>(info.info), size_t(std::max(info.info_length, 0)));
  asked->label.assign(info.label ? info.label : "", size_t(std::max(info.label_length, 0)));
  asked->path.assign(info.path ? info.path : "", size_t(std::max(info.path_length, 0)));
  *item = asked;
  return 0;
}

// The entry's own item read and the items asked filled.
Status report(IterState& s, const Found& f, const Items& in, int32_t depth) {
  const bool root = f.linked_root;
  StoredItem asked;
  const StoredItem* item = nullptr;
  Status st = entry_item(s, f, in, &asked, &item);
  if (failed(st)) return st;
  uint8_t header[kDocEntryHeaderSize];
  std::memcpy(header, f.header, sizeof header);
  if (s.order != order::listing && item->info.size() == size_t(kDocEntryHeaderSize))
    std::memcpy(header, item->info.data(), sizeof header);
  s.name = f.name;
  s.label = item->label;
  s.path_name = root ? "\\" : item->path;
  std::memcpy(s.header, header, sizeof s.header);
  Pool* pool = answer_pool(in, f.document);
  int32_t lowest = 0;
  if (in.has(attr::store_integer) && failed(st = lowest_copy(f, root, &lowest))) return st;
  for (AttributeItem& it : in) {
    switch (it.id) {
      case attr::name: it = item_text(it.id, s.name); break;
      case attr::number: it = item_i32(it.id, root ? 0 : f.number); break;
      case attr::label: it = item_text(it.id, s.label); break;
      case attr::entry_info: it = item_ptr(it.id, s.header); break;
      case attr::item_kind: it = item_i32(it.id, s.order == order::listing ? f.kind : item->kind); break;
      case attr::entry_created: it = item_double(it.id, item->created); break;
      case attr::entry_modified: it = item_double(it.id, item->modified); break;
      case attr::store_integer: it = item_i32(it.id, lowest); break;
      case attr::entry_use_count: it = item_i32(it.id, item->use_count); break;
      case attr::holding_directory: it = item_stream(it.id, f.dir); break;
      case attr::entry_depth: it = item_i32(it.id, depth); break;
      case attr::path: it = item_text(it.id, s.path_name); break;
      default: break;
    }
  }
  if (AttributeItem* size = in.find(attr::node_size)) {
    double value = 0;
    if (failed(st = size_of(s, f, *item, &value))) return st;
    *size = item_double(size->id, value);
  }
  if (AttributeItem* target = in.find(attr::link_target_text))
    if (failed(st = link_text(f, pool, target))) return st;
  if (AttributeItem* templ = in.find(attr::template_name)) {
    // The entry's own header: the chain's copy of it may not carry the stored object.
    doc_entry_ext own{};
    decode_doc_entry_ext(header, &own);
    std::string text;
    if (own.app_data & 1) {
      PathOpen p;
      p.document = f.document;
      p.data = f.data;
      p.store = f.store;
      if (failed(st = stored_template_name(p, own.keys[objkey::meta], &text))) return st;
    }
    if (failed(st = answer_pool_text(templ, pool, text))) return st;
  }
  return 0;
}

// Enters the directory just reported: a new level below. Its own header is
// the one report read (s.header); a directory whose chain is empty is not
// opened, as it has nothing to give.
Status descend(IterState& s, Found& f) {
  Level l;
  l.document = f.document;
  l.data = f.data;
  l.store = f.store;
  doc_entry_ext h{};
  if (f.link) {
    OutputPathNode* last = f.link->path;
    l.dir = last->results_dir;
    l.path = path_text(last);
    decode_doc_entry_ext(last->entry_header, &h);
    l.link = std::move(f.link);
  } else {
    decode_doc_entry_ext(s.header, &h);
    if (first_key(s.order, h) == 0) return 0;
    int32_t n = f.number;
    Status st = xysopen(f.dir, &l.dir, f.name.c_str(), int32_t(f.name.size()), &n, is_kind::directory,
                        is_access::read, nullptr);
    if (failed(st)) return st;
    l.own = true;
    l.path = child_path(f.holder_path, f.name, f.number);
  }
  l.key = first_key(s.order, h);
  s.levels.push_back(std::move(l));
  return 0;
}

bool may_follow(const IterState& s, const Found& f) {
  if (s.mode & pathaccess::no_follow) return false;
  if (!(f.h.type_flags & doctype::link)) return false;
  if (s.depth_limit != -1 && levels_below(s) > s.depth_limit) return false;
  return s.order != order::listing || f.kind == is_kind::directory;
}

bool may_descend(const IterState& s, const Found& f) {
  if (f.linked_root) return false;
  if (s.depth_limit != -1 && levels_below(s) >= s.depth_limit) return false;
  if (s.order != order::listing) return f.h.type_flags & doctype::directory;
  return f.kind == is_kind::directory && (s.every_item || (f.h.type_flags & doctype::directory));
}

void answer_document(const Items& in, Object* document) {
  if (AttributeItem* it = in.find(attr::document)) answer_obj(*it, document);
}

Status step(IterState& s, IterData* d, Items& in, const Filters& filters) {
  for (;;) {
    // The caller found the attached level, and only the levels above it go.
    YOL_ASSERT(!s.levels.empty());
    Level& l = s.levels.back();
    Found f;
    bool over = false;
    Status st = s.order == order::listing ? next_listed(s, l, filters, &f, &over)
                                          : next_chained(s, l, filters, &f, &over);
    if (failed(st) || over) {
      s.level_failed = failed(st);
      if (s.levels.size() > 1) {
        end_level(s.levels.back());
        s.levels.pop_back();
        if (failed(st)) return st;
        continue;
      }
      if (failed(st)) {
        s.levels.front().key = 0;
        return st;
      }
      answer_i32(in[0], 1);
      d->depth = 0;
      if (AttributeItem* depth = in.find(attr::entry_depth)) *depth = item_i32(depth->id, 0);
      unwind(s);
      return 0;
    }
    answer_i32(in[0], 0);
    const int32_t depth = levels_below(s);
    if (may_follow(s, f)) {
      st = follow(s, f);
      if (st != 0) {
        answer_document(in, f.document);
        return st;
      }
    }
    d->depth = depth;
    st = report(s, f, in, depth);
    if (!failed(st) && may_descend(s, f)) st = descend(s, f);
    if (failed(st)) unreadable_entry(f, st);
    if (f.link) close_path(*f.link, false);
    answer_document(in, f.document);
    return st;
  }
}

Status it_next(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  IterData* d = iter_data(self, context);
  if (!d->state || d->state->levels.empty() || count < 1) return kNoManager;
  IterState& s = *d->state;
  Items in(count, items);
  Filters filters;
  filters.types = in.i32(attr::entry_type_mask, 0);
  filters.app = in.i32(attr::app_data_mask, 0);
  filters.complement = in.flag(attr::app_data_complement);
  s.level_failed = false;
  Status st = step(s, d, in, filters);
  if (failed(st) && !s.level_failed) {
    const int32_t kept = s.levels.empty() ? 0 : s.levels.front().key;
    unwind(s);
    if (!s.levels.empty()) s.levels.front().key = kept;  // the attached level goes on where it was
  }
  return st;
}

Status it_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  IterData* d = iter_data(self, context);
  if (d->state) detach(*d->state);
  delete d->state;
  d->state = nullptr;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status it_update(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

const AttributeDeclaration kAttributes[] = {
    {attr::entry_depth, offsetof(IterData, depth), attraccess::read_only, ty::i32, 0, 0, 0},
};

// Each method holds the caller's task while it runs (see host/core/task_hold.h).
constexpr Method kMethods[] = {
    {sel::attach, held<it_attach>, Bind::instance},
    {sel::next, held<it_next>, Bind::instance},
    {sel::detach, held<it_detach>, Bind::instance},
    {sel::delete_, held<it_delete>, Bind::instance},
    {sel::update, held<it_update>, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status doc_new_iter(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  Object* iterator = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  Status s = host_new_inst("yol", "doc_iterator", &iterator, &placement);
  if (failed(s)) return s;
  if (count > 1) {
    items[0] = item_obj(items[0].id, self);
    s = send(iterator, sel::attach, std::span<AttributeItem>(items, size_t(count)));
    if (failed(s)) {
      host_delete(iterator);
      // The slot held the document for the attach: a failure must not hand
      // it back as the iterator, or the caller deletes the document.
      answer_obj(items[0], nullptr);
      return s;
    }
  }
  answer_obj(items[0], iterator);
  return s;
}

Status dociter(ClassRequest* request) {
  return setup_class(request, {"YOL", "DOC_ITERATOR", "BASE.OBJECT", kModules, kAttributes, sizeof(IterData)},
                     kMethods);
}
