// Opening and closing stores, directories, members and links.
#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/stores/itemstore_internal.h"
#include "host/stores/library_names.h"

namespace {
namespace fs = std::filesystem;

// Upper bound of the search in make_temporary, so that it ends even when every candidate name is
// taken. The last one, _T1000000, has nine characters and still fits the 16-byte name buffer
// there.
constexpr int32_t kMaxTemporaryStores = 1000000;

struct AccessMode {
  int32_t base = 0;  // 1, 2 or 8
  bool whole = false;
  bool no_create = false;
};

// Takes the two flag bits off and requires the rest to be exactly one base mode. 0x400002 gives
// base 2 with no_create; 0x40001 gives base 1 with whole; 0x40002 is refused, because whole goes
// with read alone. A sum such as 3 matches no base and is refused too.
Status parse_access(int32_t access, AccessMode* m) {
  m->no_create = (access & is_access::no_create) != 0;
  m->whole = (access & is_access::whole) != 0;
  m->base = access & ~(is_access::no_create | is_access::whole);
  bool known = m->base == is_access::read || m->base == is_access::write_new || m->base == is_access::update;
  return known && (!m->whole || m->base == is_access::read) ? 0 : is_st::bad_request;
}

int32_t entry_type_of(int32_t kind) {
  if (kind == is_kind::directory) return is_entry::directory;
  if (kind == is_kind::link) return is_entry::link;
  return is_entry::member;
}

// The out fields of the open record: the item's information and label, and
// for a whole read its bytes.
void report(const Handle& h, bool whole, OpenRecord* r) {
  // The record is optional. The addresses set below point into the Handle's own strings and
  // reader, so they last no longer than the handle does.
  if (!r) return;
  r->offset = 0;
  r->info = h.record_info.empty() ? nullptr : h.record_info.data();
  r->info_length = size32(h.record_info.size());
  r->label = h.record_label.empty() ? nullptr : h.record_label.data();
  r->label_length = size32(h.record_label.size());
  const std::vector<uint8_t>& bytes = h.reader.head();
  r->buffer = whole && !bytes.empty() ? bytes.data() : nullptr;
  r->length = whole ? size32(bytes.size()) : 0;
}

// The entry in the parent's children list is what lets close_handle close this handle before its
// parent. A store handle passes no parent.
IsHandle register_handle(std::unique_ptr<Handle> h, Handle* parent) {
  IsHandle id = HandleTable::instance().add(std::move(h));
  if (parent) parent->children.push_back(id);
  return id;
}

// ---- stores ----

struct StoreName {
  std::string library;  // upper case
  std::string member;   // upper case
  bool temporary = false;
};

// Trims blanks, then splits at the first dot: " work.abc " gives WORK and ABC, and "abc" gives the
// default library and ABC. In "a.b.c" the member part is "b.c", which is left to the member name
// check.
Status parse_store_name(std::string_view text, StoreName* n) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // Tested before the split, which would otherwise cut "." into two empty names. The member stays
  // empty until make_temporary picks one.
  if (text == ".") {
    n->library = libname::kDefaultLibrary;
    n->temporary = true;
    return 0;
  }
  size_t dot = text.find('.');
  std::string_view library = dot == std::string_view::npos ? std::string_view() : text.substr(0, dot);
  std::string_view member = dot == std::string_view::npos ? text : text.substr(dot + 1);
  if (!libname::library(library, &n->library) || !libname::member(member, &n->member)) return is_st::bad_name;
  if (n->library.empty()) n->library = libname::kDefaultLibrary;
  return 0;
}

// The path built here is also the key of open_stores. Opens of one store share a connection
// because they arrive at the same text, so a second way of building the path would break that
// sharing.
std::string store_file(const std::string& dir, const std::string& member) {
  return libname::member_file(dir, member, libname::type_extension("ITEMSTOR"));
}

bool file_exists(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0;
}

// A new temporary store file in WORK, its name chosen here.
Status make_temporary(const std::string& dir, StoreName* n, std::string* file) {
  for (int32_t i = 1; i <= kMaxTemporaryStores; ++i) {
    char member[16];
    std::snprintf(member, sizeof member, "_T%06d", i);
    std::string candidate = store_file(dir, member);
    // O_EXCL makes the test for a free name and its reservation one step, so two processes cannot
    // take the same file. An existing file moves the search on to the next number; another error
    // ends it at once, as a further name would not help.
    int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return is_st::io_failed;
    }
    ::close(fd);
    // Handed back so that attach_store records the chosen name in the OpenStore.
    n->member = member;
    *file = candidate;
    return 0;
  }
  return is_st::io_failed;
}

// Sets up a store just made, or empties one opened as write-new: the root gets
// the information and label of the open record.
Status fresh_store(OpenStore& st, bool made, bool temporary, const OpenRecord* record) {
  // The caller's texts are checked before the transaction begins, so a record that is refused
  // leaves an existing store as it was.
  std::string info, label;
  Status s = record_texts(record, &info, &label);
  if (failed(s)) return s;
  StoreDb& db = *st.db;
  return in_transaction(db, [&]() -> Status {
    // A store just made has no items to remove. From here on the first failure skips the remaining
    // steps and becomes the answer of the transaction body.
    Status r = made ? 0 : db.remove_children(StoreDb::kRoot);
    if (!failed(r)) r = db.set_info(StoreDb::kRoot, info);
    if (!failed(r)) r = db.set_label(StoreDb::kRoot, label);
    if (!failed(r) && temporary) r = db.set_flags(db.flags() | is_store_flag::temporary);
    return r;
  });
}

// The store of a file, shared with the handles already open on it, or opened now.
Status attach_store(const StoreName& n, const std::string& file, bool make, const AccessMode& m,
                    std::shared_ptr<OpenStore>* out) {
  // A store already open is shared whatever access its first handle asked for; whether this open
  // may write is decided below from the connection itself.
  auto it = open_stores().find(file);
  if (it != open_stores().end()) {
    *out = it->second;
  } else {
    if (make) {
      std::error_code ec;
      fs::create_directories(fs::path(file).parent_path(), ec);
      if (ec) return is_st::io_failed;
    }
    auto st = std::make_shared<OpenStore>();
    st->file = file;
    st->library = n.library;
    st->member = n.member;
    Status s = StoreDb::open(file, make, !host_library_read_only(n.library), &st->db);
    if (failed(s)) return s;
    *out = std::move(st);
  }
  // Asked of the connection and not just of the library: a single file may be unwritable in a
  // library that is not read-only.
  if (m.base != is_access::read && !(*out)->db->writable()) return is_st::access;
  open_stores()[file] = *out;
  return 0;
}

Status open_store(const char* name, int32_t length, const AccessMode& m, OpenRecord* record, IsHandle* out) {
  StoreName n;
  Status s = parse_store_name(std::string_view(name ? name : "", static_cast<size_t>(length)), &n);
  if (failed(s)) return s;
  std::string dir = host_library_path(n.library);
  if (dir.empty()) return is_st::no_library;
  if (m.base != is_access::read && host_library_read_only(n.library)) return is_st::access;
  std::string file;
  if (n.temporary) {
    // The error is not looked at here: if the directory is missing after this, creating the file
    // in make_temporary fails and answers io_failed.
    std::error_code ec;
    fs::create_directories(dir, ec);
    s = make_temporary(dir, &n, &file);
    if (failed(s)) return s;
  } else {
    file = store_file(dir, n.member);
  }
  // make_temporary has already created an empty file, so a temporary store is counted as not
  // existing; otherwise it would be opened as a finished store and never set up.
  bool exists = !n.temporary && (open_stores().count(file) > 0 || file_exists(file));
  if (!exists && !n.temporary) {
    if (m.base == is_access::read) return is_st::not_found;
    // store_absent is a note, not a failure. The caller recognises it by the status and by the
    // handle, which xysopen has set to 0. Write-new with the same flag goes on and makes the
    // store.
    if (m.base == is_access::update && m.no_create) return is_st::store_absent;
  }
  std::shared_ptr<OpenStore> st;
  s = attach_store(n, file, !exists, m, &st);
  // A document store's open for update first asks whether another holder is
  // writing it, so that it is told at once rather than after a wait.
  if (!failed(s) && exists && m.no_create && m.base == is_access::update) s = st->db->probe_holder();
  // An update of an existing store skips this and keeps its contents, information and label.
  if (!failed(s) && (!exists || m.base == is_access::write_new)) s = fresh_store(*st, !exists, n.temporary, record);
  if (failed(s)) {
    // This open has not been counted yet, so zero means that no other store handle uses the entry.
    // With other handles on the store the entry must stay, or the next open would start a second
    // connection to the file.
    if (st && st->store_handles == 0) open_stores().erase(file);
    if (n.temporary) ::unlink(file.c_str());
    return s;
  }
  auto h = std::make_unique<Handle>();
  h->store = st;
  h->kind = is_kind::store;
  h->item = StoreDb::kRoot;
  // A temporary store is writable whatever access was asked for, since it starts empty. Handles
  // opened below take store_writable over from this one.
  h->access = n.temporary ? is_access::write_new : m.base;
  h->store_writable = h->access != is_access::read;
  ItemRow root;
  // A root that cannot be read does not fail the open; the information and label are then reported
  // as empty.
  if (!failed(st->db->get(StoreDb::kRoot, false, &root))) {
    h->record_info = root.info;
    h->record_label = root.label;
  }
  report(*h, false, record);
  // Counted once nothing can fail any more, so the error paths above have no count to take back.
  // close_handle takes it off again.
  ++st->store_handles;
  *out = register_handle(std::move(h), nullptr);
  return 0;
}

// ---- directories, members and links ----

// A member or link is read from its row's bytes and then, when it is longer,
// chunk by chunk from its stream; a whole read takes them all at once.
Status open_for_reading(Handle* p, const ItemPlace& place, bool whole, Handle* h) {
  ItemRow row;
  StoreDb& db = *p->store->db;
  Status s = place_row(p, place, h->kind != is_kind::directory, &row);
  if (failed(s)) return s;
  if (row.kind != h->kind) return is_st::wrong_kind;
  int64_t stream = 0;
  // The row holds just the first part of a long item. A member of 100000 bytes has 65536 in the
  // row and the other 34464 in its stream; if no stream is recorded, those bytes are missing and
  // the open fails rather than giving a shortened member.
  if (row.size > static_cast<int64_t>(row.data.size())) {
    s = db.stream_of(row.id, &stream);
    if (failed(s)) return s;
    if (stream == 0) return st::stream_unreadable;
  }
  h->item = row.id;
  h->reader.start(&db, row.id, stream, std::move(row.data), row.size);
  h->record_info = std::move(row.info);
  h->record_label = std::move(row.label);
  return whole ? h->reader.load_all() : 0;
}

// The handle's own directory (or the root), opened for update.
Status open_self_for_writing(Handle* p, const ItemPlace& place, const AccessMode& m, Handle* h) {
  if (m.base == is_access::write_new) return is_st::bad_request;  // a directory cannot replace itself
  if (h->kind != is_kind::directory) return is_st::wrong_kind;
  ItemRow row;
  Status s = place_row(p, place, false, &row);
  if (failed(s)) return s;
  // Begun after every check, so the failures above have no transaction to end. Setting writing
  // below makes close_handle call finish_write, which ends it.
  s = p->store->db->begin_write();
  if (failed(s)) return s;
  h->item = row.id;
  h->record_info = std::move(row.info);
  h->record_label = std::move(row.label);
  h->writing = true;
  return 0;
}

// Inside the write transaction: finds or makes the item. A directory is made
// at once; a member or link is stored at its close (made now only when a new
// copy number must be reserved).
Status prepare_item(Handle* p, const ItemPlace& place, int32_t wanted, const AccessMode& m,
                    const std::string& info, const std::string& label, Handle* h, int32_t* used) {
  StoreDb& db = *p->store->db;
  ItemRow existing;
  bool found = false;
  int32_t n = place.last.number;
  Status s = 0;
  // A copy number already present in the resolved path takes precedence over -1; a new number is
  // drawn when the path gives none.
  if (wanted == -1 && n == 0) {
    s = db.next_number(place.parent, place.last.name, &n);
    if (failed(s)) return s;
  } else {
    s = db.find(place.parent, place.last.name, n, false, &existing);
    if (failed(s) && !status_is(s, is_st::not_found)) return s;
    found = !failed(s);
    // A missing item keeps the number asked for, and 0 becomes 1: n = 3 stays 3, n = 0 makes copy
    // 1. Not found is no error here, so the status is cleared below.
    n = found ? existing.number : std::max(n, 1);
    s = 0;
  }
  // Update never changes an item's kind. Write-new removes the old tree when it is a directory or
  // of another kind. A member replaced by a member, or a link by a link, keeps its row: found
  // stays true, and finish_write replaces the bytes at the close.
  if (found && (m.base == is_access::write_new || existing.kind != h->kind)) {
    if (m.base == is_access::update) return is_st::wrong_kind;
    if (h->kind == is_kind::directory || existing.kind != h->kind) {
      s = db.remove_tree(existing.id);
      if (failed(s)) return s;
      found = false;
    }
  }
  ItemRow row;
  row.parent = place.parent;
  row.name = place.last.name;
  row.number = n;
  row.kind = h->kind;
  row.entry_type = entry_type_of(h->kind);
  row.info = found && m.base == is_access::update ? existing.info : info;
  row.label = found && m.base == is_access::update ? existing.label : label;
  row.use_count = found && m.base == is_access::update ? existing.use_count : 0;
  row.created = row.modified = itemstore_now();
  h->record_info = row.info;
  h->record_label = row.label;
  *used = n;
  if (h->kind == is_kind::directory) {
    if (found) {
      h->item = existing.id;
      return 0;
    }
    return db.insert(row, &h->item);
  }
  // Tells store_data at the close whether the attributes in pending replace those of the row, as
  // write-new wants, or an update left them alone.
  h->replace_attributes = m.base == is_access::write_new;
  h->writer.start(&db);
  h->item = found ? existing.id : 0;
  // The row goes in now so that the new copy exists before its bytes do. made_placeholder lets
  // finish_write remove it if the write fails.
  if (!found && wanted == -1) {
    s = db.insert(row, &h->item);
    h->made_placeholder = !failed(s);
  }
  h->pending = std::move(row);
  return s;
}

Status open_for_writing(Handle* p, const ItemPlace& place, int32_t wanted, const AccessMode& m,
                        const OpenRecord* record, Handle* h, int32_t* used) {
  Status s = writable_directory(p);
  if (failed(s)) return s;
  if (place.self) return open_self_for_writing(p, place, m, h);
  std::string info, label;
  s = record_texts(record, &info, &label);
  if (failed(s)) return s;
  StoreDb& db = *p->store->db;
  s = db.begin_write();
  if (failed(s)) return s;
  s = prepare_item(p, place, wanted, m, info, label, h, used);
  if (failed(s)) {
    // The handle is not marked as writing yet and is about to be dropped, so no close would end
    // this part of the transaction.
    db.end_write();
    return s;
  }
  h->writing = true;
  return 0;
}

Status open_item(Handle* p, const char* name, int32_t length, int32_t* number, int32_t kind,
                 const AccessMode& m, OpenRecord* record, IsHandle* out) {
  int32_t wanted = number ? *number : 0;
  // A whole read needs the record because its bytes are delivered there, and a read cannot ask for
  // a new copy.
  if (wanted < -1 || (m.whole && !record) || (m.base == is_access::read && wanted == -1))
    return is_st::bad_request;
  ItemPlace place;
  // The path resolver gets 0 in place of -1; the wish for a new copy travels on in wanted, to
  // prepare_item.
  Status s = resolve_place(p, name, length, wanted == -1 ? 0 : wanted, &place);
  if (failed(s)) return s;
  auto h = std::make_unique<Handle>();
  h->store = p->store;
  h->kind = kind;
  h->access = m.base;
  h->store_writable = p->store_writable;
  h->parent = p->id;
  int32_t used = 0;
  if (m.base == is_access::read)
    s = place.self && kind != is_kind::directory ? is_st::wrong_kind : open_for_reading(p, place, m.whole, h.get());
  else
    s = open_for_writing(p, place, wanted, m, record, h.get(), &used);
  if (failed(s)) return s;
  // Written for -1 alone, which also means number is not null. A caller that passed 0 does not
  // learn here which copy was opened.
  if (wanted == -1) *number = used;
  // Can be done before registering: the addresses point into the Handle object, which stays where
  // it is when the pointer to it moves into the table.
  report(*h, m.whole, record);
  *out = register_handle(std::move(h), p);
  return 0;
}

// ---- closing ----

// Stores what a writing member or link handle wrote, and ends its part of the
// write transaction.
Status finish_write(Handle* h) {
  StoreDb& db = *h->store->db;
  // A failure kept from an earlier write skips the storing steps, goes through the cleanup below
  // and becomes the answer of the close.
  Status s = h->write_failure;
  bool data_item = h->kind == is_kind::member || h->kind == is_kind::link;
  if (data_item && !failed(s)) s = h->writer.finish();
  if (data_item && !failed(s)) {
    // The parent is not looked at again: a directory gone meanwhile fails the
    // count of its items, and with it the transaction.
    h->pending.size = h->writer.size();
    // The row gets the head while size counts everything: after 100000 bytes size is 100000 and
    // data holds 65536. open_for_reading relies on this difference to know that a stream must
    // exist.
    h->pending.data = h->writer.take_head();
    int64_t id = 0;
    bool inserted = false;
    s = db.store_data(h->pending, h->replace_attributes, &id, &inserted);
    // An item stored anew has no stream before; one stored over keeps none of its old one.
    if (!failed(s) && (!inserted || h->writer.stream() != 0)) s = db.attach_stream(id, h->writer.stream());
  }
  // Takes back what this handle alone added, its chunks and its reserved row, because outer
  // handles may still commit the shared transaction.
  if (data_item && failed(s)) {
    h->writer.discard();
    if (h->made_placeholder) db.remove_tree(h->item);
  }
  // Reached on success and failure alike, so each begin_write of a writing handle has its end. An
  // earlier failure is answered before one of the commit.
  Status e = db.end_write();
  return failed(s) ? s : e;
}

// Deletes the file of a store whose last handle was just closed.
Status delete_store(std::shared_ptr<OpenStore> st) {
  if (st->store_handles > 0) return is_st::in_use;
  if (host_library_read_only(st->library) || !st->db->writable()) return is_st::access;
  // Copied first, because the OpenStore that holds the path may be gone after the reset.
  std::string file = st->file;
  st.reset();  // closes the database
  // A failure here is answered. Removing the SQLite journal afterwards is not checked, since after
  // an orderly close there need not be one.
  if (::unlink(file.c_str()) != 0) return is_st::io_failed;
  ::unlink((file + "-journal").c_str());
  return 0;
}

// Closes depth first: the handles below, then this handle's write, its read holds, its place in
// the parent's list and the table, and at last the store. A failure on the way does not stop the
// close; the first one is kept and answered at the end.
Status close_handle(IsHandle id, int32_t mode) {
  Status result;
  Handle* h = handle_of(id, &result);
  if (!h) return result;
  const bool abandon = mode == is_close::abandon && h->writing;
  // Rolled back before the children close, because closing a writing child runs finish_write and
  // could otherwise store its data.
  if (abandon) h->store->db->abandon_write();
  while (!h->children.empty()) {
    IsHandle child = h->children.back();
    Status c = close_handle(child, 0);
    if (failed(c) && !failed(result)) result = c;
    // A child normally takes itself off this list while closing. One that the table no longer
    // knows returns early without doing so, and without this step the loop would not end.
    if (!h->children.empty() && h->children.back() == child) h->children.pop_back();
  }
  if (h->writing) {
    Status w = finish_write(h);
    if (failed(w) && !failed(result)) result = w;
  }
  // Releases holds the caller did not let go, so that a closed handle leaves no read transaction
  // open on the shared connection.
  for (; h->read_holds > 0; --h->read_holds) h->store->db->end_read();
  if (Handle* parent = HandleTable::instance().find(h->parent)) {
    auto& c = parent->children;
    c.erase(std::remove(c.begin(), c.end(), id), c.end());
  }
  std::unique_ptr<Handle> owned = HandleTable::instance().take(id);
  // The mode is judged after the work: an unknown mode, abandon on a handle that was not writing,
  // or delete_store on something other than a store answers bad_request, yet the handle is closed.
  Status m = mode == is_close::keep || mode == is_close::template_written || abandon ||
                     (mode == is_close::delete_store && owned->kind == is_kind::store)
                 ? 0
                 : is_st::bad_request;
  if (abandon) return 0;  // closed, and nothing of the transaction kept
  if (owned->kind == is_kind::store) {
    // Moved out of the handle so that the OpenStore outlives it and delete_store can be given the
    // last reference, whose release closes the database before the file goes.
    std::shared_ptr<OpenStore> st = std::move(owned->store);
    if (--st->store_handles == 0) open_stores().erase(st->file);
    owned.reset();
    if (mode == is_close::delete_store) m = delete_store(std::move(st));
  }
  return failed(result) ? result : m;
}
}  // namespace

Status xysopen(IsHandle parent, IsHandle* handle, const char* name, int32_t length, int32_t* number,
               int32_t kind, int32_t access, OpenRecord* record) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  if (!handle) return is_st::bad_request;
  *handle = 0;
  AccessMode m;
  Status s = parse_access(access, &m);
  // Stricter than xysinfo and xysattu, where length -1 stands for the handle itself: here a
  // negative length is refused. This check also lets open_store turn the length into a size_t
  // without harm.
  if (failed(s) || length < 0 || (!name && length > 0)) return is_st::bad_request;
  if (kind == is_kind::store) return parent ? is_st::bad_request : open_store(name, length, m, record, handle);
  if (kind != is_kind::directory && kind != is_kind::member && kind != is_kind::link) return is_st::bad_request;
  Handle* p = handle_of(parent, &s);
  if (!p) return s;
  return open_item(p, name, length, number, kind, m, record, handle);
}

Status xysclos(IsHandle handle, int32_t mode) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  return close_handle(handle, mode);
}

// Compares the path as plain text, so file must be spelled as store_file builds it; another
// spelling of the same file is not found.
bool itemstore_file_in_use(const std::string& file) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  return open_stores().count(file) > 0;
}

// Counts stores and the items opened below them alike, since register_handle puts both into one
// table.
int32_t itemstore_open_handles() {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  return HandleTable::instance().count();
}
