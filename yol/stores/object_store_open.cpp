// YOL.OBJECTSTORE: opening the item-store handles from the store down to a
// node (open_tok), closing them again (close_tok) and the node's path name.
#include <cstring>
#include <string_view>

#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/stores/object_store.h"

namespace {
// Open modes: the kinds of entry an open accepts.
constexpr int32_t kModeDirectory = 0x04;
constexpr int32_t kModeMember = 0x10;
constexpr int32_t kModeLink = 0x40;
constexpr int32_t kDefaultMode = kModeDirectory | kModeLink;
constexpr int32_t kInfoKind = 2;   // xysinfo request: the entry's kind
constexpr int32_t kInfoPath = 6;   // xysinfo request: the entry's path

// True where the climb to a parent stops: the node holds a caller's store handle, is flagged as
// store root, or has a store location. node_open_tok then calls open_own_store, unless a client
// directory was given.
bool opens_own_store(const NodeData* d) {
  return d->caller_store || node_flag(d, nodeflag::store_root) || d->store_location.length;
}

// The name open_tok opens: item 138, else a link's location text, else the name.
std::string_view name_to_open(const NodeData* d, const AttributeItem* item) {
  // An item that is present wins even when its text is empty; the node's own name does not step in
  // for it.
  if (item) return item->text_view();
  if (node_flag(d, nodeflag::link) && d->location.length) return d->location.view();
  return d->name.view();
}

// A mode that accepts a link asks the store what the entry is and keeps the
// kind that fits.
Status settle_mode(IsHandle parent, std::string_view name, int32_t number, int32_t* mode) {
  // Without the link bit the mode is final and the store is not asked. With it, 0x44 becomes 0x40
  // for a link and 0x04 for a directory, so open_below never sees the link bit together with the
  // directory or member bit.
  if (!(*mode & kModeLink)) return 0;
  StoreInfo info{};
  Status s = xysinfo(parent, &info, name.data(), size32(name.size()), number, kInfoKind);
  if (failed(s)) return s;
  *mode &= info.kind == is_kind::link ? ~(kModeMember | kModeDirectory | 0x01) : ~kModeLink;
  return 0;
}

Status open_entry(IsHandle parent, std::string_view name, int32_t number, int32_t kind, int32_t access,
                  OpenRecord* record, IsHandle* out) {
  // xysopen takes the number by address, so a local copy goes in and the caller's number stays as
  // it was.
  int32_t n = number;
  return xysopen(parent, out, name.data(), size32(name.size()), &n, kind, access, record);
}

// Opens the node's entry (or its directory and a member below it) under a
// directory handle, into the node's fields. A directory opened here is closed
// again when the member cannot be opened.
Status open_below(NodeData* d, IsHandle parent, std::string_view name, int32_t mode, int32_t access,
                  OpenRecord* record) {
  if (!(mode & kModeMember)) {
    // A handle the node already holds is reused: nothing is opened and the record is not filled.
    if (d->directory) return 0;
    // settle_mode has run on both routes that lead here, so a link bit still set means the entry
    // is a link.
    int32_t kind = (mode & kModeLink) ? is_kind::link : is_kind::directory;
    return open_entry(parent, name, d->number, kind, access, record, &d->directory);
  }
  bool opened_directory = false;
  if (!d->directory) {
    // In member mode the node's own name is the directory and `name` is the member in it.
    // node_open_tok has checked `name` alone, so the directory's name is checked here.
    if (!node_valid_level(d->name.view())) return is_st::bad_name;
    Status s = open_entry(parent, d->name.view(), d->number, is_kind::directory, access, nullptr, &d->directory);
    if (failed(s)) return s;
    opened_directory = true;
  }
  if (d->member) return 0;
  // The node's number has already chosen the directory, so the member is opened with 0. The record
  // goes with the member; the directory was opened with a null one.
  Status s = open_entry(d->directory, name, 0, is_kind::member, access, record, &d->member);
  // A directory that was open before this call stays open. The member's failure is returned
  // whatever the close says.
  if (failed(s) && opened_directory) {
    xysclos(d->directory, 0);
    d->directory = 0;
  }
  return s;
}

// A store opened by its location never replaces the whole store: write-new
// access asks for update there.
int32_t store_access(int32_t access) { return (access & is_access::write_new) ? is_access::update : access; }

Status open_own_store(NodeData* d, int32_t access, OpenRecord* record, IsHandle* store) {
  *store = d->caller_store;
  // A caller's store handle is used as it is, and a store location is opened once and kept in
  // d->store. A bare store root has neither: it succeeds with *store at 0 and opens nothing.
  if (!*store && d->store_location.length) {
    if (!d->store) {
      Status s = xysopen(0, &d->store, d->store_location.text, d->store_location.length, nullptr, is_kind::store,
                         store_access(access), nullptr);
      if (failed(s)) return s;
    }
    *store = d->store;
  }
  if (!*store || d->directory) return 0;
  // An own store is entered at its root directory, whatever name or mode was asked for.
  return open_entry(*store, "\\", d->number, is_kind::directory, store_access(access), record, &d->directory);
}

Status open_through_parent(Object* self, NodeData* d, std::string_view name, int32_t mode, int32_t access,
                           OpenRecord* record, IsHandle* store) {
  // Climbs by recursion: node_open sends open_tok to the parent, which climbs in turn until a node
  // opens its own store. Each level then opens its entry under the handle from the level above.
  Object* parent = d->tree.parent;
  if (!node_of(parent)) return node_st::invalid;
  NodeOpen up;
  up.mode = kModeDirectory;
  up.access = (access & is_access::write_new) ? is_access::update : access;
  up.record = record;
  Status s = node_open(parent, &up);
  if (s != 0) return s;
  *store = up.store;
  // An open can succeed without a handle, as for a store root with no store; nothing can be opened
  // below it then.
  if (!up.handle) s = node_st::invalid;
  if (!failed(s)) s = settle_mode(up.handle, name, d->number, &mode);
  if (!failed(s)) s = open_below(d, up.handle, name, mode, access, record);
  // The parent was opened for this call, so a failure below closes it again. On success it stays
  // open under the node.
  if (failed(s)) {
    node_close(parent);
    return s;
  }
  (void)self;
  // node_close_tok reads this mark to know that the parent has to be closed as well.
  d->via_parent = 1;
  return 0;
}

Status close_one(IsHandle* handle) {
  if (!*handle) return 0;
  // The field is zeroed even when the close fails, so the same handle is not closed twice.
  Status s = xysclos(*handle, 0);
  *handle = 0;
  return s;
}

// close_tok with item 1661: that handle alone (a member takes its directory along).
Status close_given(NodeData* d, IsHandle h) {
  if (!h) return 0;
  if (h == d->member) {
    Status s = close_one(&d->member);
    Status c = close_one(&d->directory);
    return failed(c) ? c : s;
  }
  if (h == d->directory) {
    d->member = 0;  // closed with the directory
    return close_one(&d->directory);
  }
  if (h == d->store) {
    d->member = d->directory = 0;
    return close_one(&d->store);
  }
  // A handle that is none of the node's three is closed directly, and the node's fields stay as
  // they are.
  return xysclos(h, 0);
}
}  // namespace

Status node_open_tok(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  OpenRecord own{};
  own.memory_hook = reinterpret_cast<uintptr_t>(self->pool);
  AttributeItem* record_item = node_item(count, items, attr::open_record);
  // An item with a null pointer counts as no record: the local one serves, with the node's pool as
  // its hook.
  OpenRecord* record = record_item && record_item->v.ptr ? static_cast<OpenRecord*>(record_item->v.ptr) : &own;
  // A node of kind 3 defaults to a plain directory open, which spares the link query in
  // settle_mode.
  auto mode = static_cast<int32_t>(node_int(count, items, attr::open_mode, d->kind == 3 ? kModeDirectory : kDefaultMode));
  auto access = static_cast<int32_t>(node_int(count, items, attr::node_access, is_access::read));
  std::string_view name = name_to_open(d, node_item(count, items, attr::name));
  AttributeItem* client = node_item(count, items, attr::client_directory);
  IsHandle store = 0;
  Status s = 0;
  // A client directory takes precedence over the node's own store. The name is checked on the
  // client and parent routes; open_own_store does not use it.
  if (client || !opens_own_store(d)) {
    if (!node_valid_level(name)) return is_st::bad_name;
    if (client) {
      s = settle_mode(handle_of_item(*client), name, d->number, &mode);
      if (!failed(s)) s = open_below(d, handle_of_item(*client), name, mode, access, record);
    } else {
      s = open_through_parent(self, d, name, mode, access, record, &store);
    }
  } else {
    s = open_own_store(d, access, record, &store);
  }
  if (failed(s)) return s;
  if (AttributeItem* out = node_item(count, items, attr::handle))
    *out = item_handle(out->id, (mode & kModeMember) ? d->member : d->directory);
  if (AttributeItem* out = node_item(count, items, attr::caller_store)) *out = item_handle(out->id, store);
  // The local record ends with this call, so its address is not handed out: the caller gets null
  // instead.
  if (record_item) *record_item = item_ptr(record_item->id, record == &own ? nullptr : record);
  return s;
}

Status node_close_tok(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  // The node_access item carries a close mode here, not an access; without the item it is 0.
  auto mode = static_cast<int32_t>(node_int(count, items, attr::node_access, 0));
  if (AttributeItem* given = node_item(count, items, attr::handle)) return close_given(d, handle_of_item(*given));
  if (!d->directory && !d->member && !d->store) return 0;
  // Inner handles go first: member, directory, then parent or store. A failure does not stop the
  // remaining closings, and a later failure replaces an earlier one.
  Status s = close_one(&d->member);
  if (d->via_parent) {
    d->via_parent = 0;
    if (mode == 1) d->directory = 0;  // closed with the parent's handle
    Status c = close_one(&d->directory);
    if (failed(c)) s = c;
    // The mode travels up, so a close with 1 also drops the parent's directory handle if the
    // parent was itself opened through its parent.
    AttributeItem up = item_i32(attr::node_access, mode);
    c = send(d->tree.parent, sel::close_tok, up);
    return failed(c) ? c : s;
  }
  Status c = close_one(&d->directory);
  if (failed(c)) s = c;
  c = close_one(&d->store);
  return failed(c) ? c : s;
}

Status node_pathname(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return node_too_few(context, sel::pathname);
  // Set before anything can fail in the store, so that an error leaves an empty text and not the
  // caller's old value.
  items[0] = item_text(attr::positional, {});
  char separator = '\\';
  // A text gives its first character, so "/x" means '/', and an empty text means the backslash.
  // Other types are read as a character code.
  if (AttributeItem* sep = node_item(count, items, attr::node_separator))
    separator = sep->type == ty::text ? (sep->v.counted.len ? sep->p.text[0] : '\\') : static_cast<char>(node_int(*sep));
  NodeOpen open;
  open.mode = static_cast<int32_t>(node_int(count, items, attr::path_mode, kDefaultMode));
  Status s = node_open(self, &open);
  if (failed(s)) return s;
  StoreInfo info{};
  s = xysinfo(open.handle, &info, nullptr, -1, 0, kInfoPath);
  char* text = nullptr;
  if (!failed(s) && info.path_length > 0xFFFF) s = is_st::too_long;
  if (!failed(s) && info.path_length > 0) {
    text = static_cast<char*>(pool_alloc(self->pool, info.path_length + 1));
    if (!text) s = node_st::allocation;
    else std::memcpy(text, info.path, static_cast<size_t>(info.path_length));
    if (text && separator != '\\') vzttl(text, info.path_length, static_cast<uint8_t>(separator), '\\');
  }
  // Closing before the status is tested matches the open on failures too.
  Status c = node_close(self);
  if (failed(s)) return s;
  items[0] = item_text(attr::positional, std::string_view(text ? text : "", text ? static_cast<size_t>(info.path_length) : 0));
  if (AttributeItem* kind = node_item(count, items, attr::node_kind)) *kind = item_i32(kind->id, info.kind);
  return c;
}

Status node_open(Object* node, NodeOpen* open) {
  AttributeItem items[5];
  int32_t n = 0;
  // A negative mode or access is left out, so open_tok applies its default. The two output items
  // move with that: after a mode alone they sit at 1 and 2, after mode, access and record at 3 and
  // 4.
  if (open->mode >= 0) items[n++] = item_i32(attr::open_mode, open->mode);
  if (open->access >= 0) items[n++] = item_i32(attr::node_access, open->access);
  if (open->record) items[n++] = item_ptr(attr::open_record, open->record);
  int32_t handle_at = n;
  items[n++] = item_handle(attr::handle, 0);
  int32_t store_at = n;
  items[n++] = item_handle(attr::caller_store, 0);
  Status s = wobmth(node, nullptr, sel::open_tok, n, items);
  // These are read on failure too; node_open_tok writes them after success, so until then they
  // hold the 0 they were sent with.
  open->handle = handle_of_item(items[handle_at]);
  open->store = handle_of_item(items[store_at]);
  return s;
}

Status node_close(Object* node, int32_t close_mode) {
  AttributeItem mode = item_i32(attr::node_access, close_mode);
  return wobmth(node, nullptr, sel::close_tok, close_mode >= 0 ? 1 : 0, &mode);
}
