// String tables of YOL.STRING_MANAGER: `string_table`, `del_string_table`,
// `persist_string`, `restore_string` and `export_strings`, and the two vector
// services through which persistent objects turn handles into indexes and
// back. A table in writing mode gives each distinct string one index; closing
// it writes the member "_strings_". A table in reading mode restores every
// string of such a member into the receiving store.
#include "yol/include/string_tables.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "yol/strings/string_methods.h"
#include "yol/include/string_services.h"
#include "hostcm/member_sink.h"
#include "hostcm/tagged_stream.h"
#include "yol/core/tracing.h"

// One string of a table in writing mode, found by its key. Strings whose keys
// are equal but whose texts differ hang off the first one in `same_key`.
struct StringIndexNode {
  // Must stay the first member: find_key casts a TreeNode pointer straight to the whole node.
  TreeNode link;
  uint32_t key;
  StringHandle handle;
  // The position of the string in the table's nodes array, and so its place in the written member.
  int16_t index;
  StringIndexNode* same_key;
};

namespace {
constexpr char kEyeCatcher[4] = {'O', 's', 'T', 'b'};
constexpr int32_t kMaxIndex = 0x7FFF;       // indexes and the member's count are int16
constexpr int32_t kSmallestString = 6;      // an int32 count and one int16 value
// The array of nodes starts at this size and doubles: 16, 32, 64.
constexpr int32_t kFirstNodes = 16;
// The width of the "*** " or the four blanks that list_strings puts before each text.
constexpr int32_t kListingPrefix = 4;

// ---- The table record ----
StringTable* new_table(StringManagerData* m, Object* owner, IsHandle store, std::string_view name, int32_t mode) {
  // Counts, arrays and the index tree are not set here, so the block must come zeroed from the
  // pool. The name is copied without a length check, which the caller has to make.
  auto* t = static_cast<StringTable*>(pool_alloc(m->pool, sizeof(StringTable)));
  if (!t) return nullptr;
  t->owner = owner;
  std::memcpy(t->eye_catcher, kEyeCatcher, sizeof kEyeCatcher);
  t->store = store;
  t->mode = mode;
  t->name_length = static_cast<int16_t>(name.size());
  if (!name.empty()) std::memcpy(t->name, name.data(), name.size());
  return t;
}

void free_table(StringManagerData* m, StringTable* t) {
  // In reading mode count refers to handles and there are no nodes, hence the second condition.
  // The strings behind the handles belong to the store and stay there.
  for (int32_t i = 0; i < t->count && t->nodes; ++i) pool_free(m->pool, t->nodes[i]);
  pool_free(m->pool, t->nodes);
  pool_free(m->pool, t->handles);
  // Clearing the eye catcher takes away the mark that string_table_valid looks for.
  std::memset(t->eye_catcher, 0, sizeof t->eye_catcher);
  pool_free(m->pool, t);
}

bool owned_by(const StringTable* t, const Object* manager) { return string_table_valid(t) && t->owner == manager; }

// ---- Reading mode ----
// The int16 count, then that many persisted strings. A string that cannot be
// restored stays a null handle and the next one is read; once the member is
// used up the rest stay null.
Status load_strings(Object* self, StringManagerData* m, TaggedCursor& cursor, StringTable* t) {
  int16_t count = 0;
  // The count is checked against the bytes at hand before it sizes an allocation: 10 strings need
  // at least 60 bytes to follow.
  if (cursor.read_i16(&count) != 0 || count < 0 || int64_t{count} * kSmallestString > cursor.remaining())
    return st::stream_unreadable;
  if (count > 0) {
    t->handles = static_cast<StringHandle*>(pool_alloc(m->pool, int64_t{count} * int64_t{sizeof(StringHandle)}));
    if (!t->handles) return st::out_of_memory;
  }
  // The member's own count bounds the indexes that handle_at accepts, while count tells how many
  // strings were tried. They differ when the data ends early.
  t->stored_count = count;
  for (int32_t i = 0; i < count && !cursor.at_end(); ++i) {
    StringHandle h = nullptr;
    // A failed string still takes up its slot. Skipping it would shift all later indexes, and
    // objects would get the wrong strings.
    t->handles[i] = failed(persisted_string_read(self, cursor, &h)) ? nullptr : h;
    t->count = i + 1;
  }
  return 0;
}

Status open_for_reading(Object* self, StringManagerData* m, StringTable* t) {
  OpenRecord record{};  // the store does not use the memory hook
  IsHandle member = 0;
  if (failed(xysopen(t->store, &member, t->name, t->name_length, nullptr, is_kind::member,
                     is_access::read | is_access::whole, &record)))
    return st::stream_unreadable;
  // The cursor reads from the open member's buffer, so the member may be closed only after
  // load_strings has finished, whether that succeeded or not.
  TaggedCursor cursor(record.buffer, record.length);
  Status s = load_strings(self, m, cursor, t);
  xysclos(member, 1);
  return s;
}

Status handle_at(const StringTable* t, int32_t index, StringHandle* out) {
  *out = nullptr;
  // table_index gives -1 for a null handle, so here it reads back as a null handle and not as an
  // error.
  if (index == -1) return 0;
  if (index < -1 || index >= t->stored_count || !t->handles) return st::stream_unreadable;
  *out = t->handles[index];
  return 0;
}

// ---- Writing mode ----
// Two handles name one string when they are one handle, or when their kinds,
// messages and key texts (and texts) are the same bytes.
bool same_string(const StringHandleRecord* a, const StringHandleRecord* b) {
  if (a == b) return true;
  // Without entries there is nothing but the key to compare, and for messages it holds table and
  // number in full. A message without an entry never equals a string that has one.
  if (a->page < 0 || b->page < 0) return a->page < 0 && b->page < 0 && a->key == b->key;
  EntryFields fa, fb;
  if (!string_entry_fields(a, &fa) || !string_entry_fields(b, &fb)) return false;
  // Just these two flags count as the kind; strings that differ in being marked or plain are still
  // the same string.
  constexpr uint8_t kKind = entryflag::message | entryflag::formatted;
  auto same = [](const char* x, int32_t nx, const char* y, int32_t ny) {
    return nx == ny && (nx == 0 || std::memcmp(x, y, static_cast<size_t>(nx)) == 0);
  };
  return (fa.flags & kKind) == (fb.flags & kKind) && fa.table == fb.table && fa.number == fb.number &&
         same(fa.key_text, fa.key_length, fb.key_text, fb.key_length) &&
         same(fa.text, fa.text_length, fb.text, fb.text_length);
}

StringIndexNode* find_key(TreeNode* root, uint32_t key) {
  for (TreeNode* n = root; n;) {
    auto* node = reinterpret_cast<StringIndexNode*>(n);
    if (node->key == key) return node;
    // Finds the first node of a key. Further strings with that key are not in the tree and have to
    // be reached through same_key.
    n = key < node->key ? n->left : n->right;
  }
  return nullptr;
}

// Makes room before a node is allocated, so a failure here leaves nothing to undo. The table's
// array and capacity are replaced together, after the allocation has succeeded.
bool room_for_one_more(StringManagerData* m, StringTable* t) {
  if (t->count < t->node_capacity) return true;
  const int32_t capacity = t->node_capacity ? 2 * t->node_capacity : kFirstNodes;
  auto* nodes = static_cast<StringIndexNode**>(
      xmrealc(m->pool, t->nodes, int64_t{capacity} * int64_t{sizeof(StringIndexNode*)}));
  if (!nodes) return false;
  t->nodes = nodes;
  t->node_capacity = capacity;
  return true;
}

// A new string gets the next index.
Status add_index(StringManagerData* m, StringTable* t, StringHandle h, StringIndexNode* same_key, int16_t* index) {
  // The highest index given out is 0x7FFE, which leaves a count of 0x7FFF that still fits the
  // member's int16.
  if (t->count >= kMaxIndex) return st::stream_not_written;
  if (!room_for_one_more(m, t)) return st::out_of_memory;
  auto* node = static_cast<StringIndexNode*>(pool_alloc(m->pool, sizeof(StringIndexNode)));
  if (!node) return st::out_of_memory;
  node->key = h->key;
  node->handle = h;
  node->index = static_cast<int16_t>(t->count);
  if (same_key) {
    // Goes in right behind the first node, which stays the one in the tree: first, old becomes
    // first, new, old.
    node->same_key = same_key->same_key;
    same_key->same_key = node;
  } else if (yolbdf(&t->index_tree, &node->link, 0, static_cast<int32_t>(offsetof(StringIndexNode, key))) !=
             &node->link) {
    // yolbdf returned some other node, so this one was not linked in and can be freed at once.
    pool_free(m->pool, node);
    return st::stream_not_written;
  }
  // The count rises after the node is linked, so a failed attempt uses up no index.
  t->nodes[t->count++] = node;
  *index = node->index;
  return 0;
}

Status table_index(Object* self, StringTable* t, StringHandle h, bool mark, int16_t* index) {
  *index = -1;
  if (!h || !h->manager) return 0;  // a null handle adds nothing
  // Marking comes before the search, so that a string which already has an index is marked as
  // well.
  if (mark) string_entry_mark(h);
  StringIndexNode* first = find_key(t->index_tree, h->key);
  for (StringIndexNode* n = first; n; n = n->same_key) {
    if (!same_string(n->handle, h)) continue;
    *index = n->index;
    return 0;
  }
  // If first is null the node goes into the tree; otherwise the key is there already with a
  // different string, and the node joins its chain.
  return add_index(string_manager_data(self), t, h, first, index);
}

// Messages go into a document store expanded: its kind (the information block
// of the store's root) starts with F0 0D 00 00.
Status store_keeps_texts(IsHandle store, bool* expand) {
  StoreInfo info{};
  Status s = xysinfo(store, &info, "\\", 1, 0, 8);
  if (failed(s)) return s;
  // Compares at most four bytes, or fewer if the information is shorter; with none at all the
  // store does not count as this kind.
  const int32_t n = info.info_length < 4 ? info.info_length : 4;
  *expand = n > 0 && info.info && std::memcmp(info.info, kExpandedStoreKind, static_cast<size_t>(n)) == 0;
  return 0;
}

// The member: the count, then each string in index order. Any failure spoils
// the member, so that the store keeps its previous version.
Status write_member(Object* self, const StringTable* t) {
  bool expand = false;
  if (failed(store_keeps_texts(t->store, &expand))) return st::stream_not_written;
  OpenRecord record{};
  IsHandle member = 0;
  if (failed(xysopen(t->store, &member, t->name, t->name_length, nullptr, is_kind::member, t->mode, &record)))
    return st::stream_not_written;
  Status s = MemberWriter(member).i16(static_cast<int16_t>(t->count));
  // The order of the nodes array is the order of the indexes, which lets load_strings recover each
  // index from the position alone.
  for (int32_t i = 0; s == 0 && i < t->count; ++i)
    s = persisted_string_write(self, member, t->nodes[i]->handle, false, expand);
  // The member is closed after a failed write too, and a failing close counts as a failure of the
  // whole table.
  Status closed = xysclos(member, 1);
  return failed(s) || failed(closed) ? st::stream_not_written : 0;
}

// ---- Listing ----
bool is_marked(const StringHandleRecord* h) {
  EntryFields f;
  // The mark lives in the entry, so a message kept without one is listed as unmarked.
  return h && h->page >= 0 && string_entry_fields(h, &f) && (f.flags & entryflag::marked);
}

// A string expanded as `get` gives it to a listing: named references and host
// print directives as written.
std::string listed_text(Object* self, StringHandle h, Status* status) {
  AttributeItem items[5] = {item_of(attr::string_handle, ty::handle), item_of(attr::objects, ty::list),
                            item_i32(attr::before, kListingPrefix), item_i32(attr::resolve, 0),
                            item_of(attr::buffer, ty::text)};
  // A null handle from a string that could not be restored is passed on like the others, so each
  // index still gets its turn.
  items[0].v.ptr = h;
  items[1].v.counted.len = 0xFFFF;  // count -1: named references stay
  *status = send(self, sel::get_string, items);
  return std::string(items[4].text_view());
}

Status list_strings(Object* self, const StringTable* t, LineStream* out) {
  const char* text = nullptr;
  int32_t length = 0;
  // The first line of the listing is the number of strings, counted as the member states it.
  yolsfmt(self, "%d", 2, &text, &length, t->stored_count);
  Status s = out->write(out, text, length, 0);
  for (int32_t i = 0; !failed(s) && i < t->stored_count; ++i) {
    const StringHandle h = t->handles ? t->handles[i] : nullptr;
    std::string line = is_marked(h) ? "*** " : "    ";
    line += listed_text(self, h, &s);
    if (!failed(s)) s = out->write(out, line.data(), size32(line.size()), 0);
  }
  return failed(s) ? s : 0;
}

// ---- Items of the methods ----
struct PersistItems {
  // Tells a member item that was given from one that was absent; the value of member alone would
  // not show the difference.
  bool has_member = false;
  IsHandle member = 0;
  StringTable* table = nullptr;
  bool mark = false;
  bool expand = false;
};

PersistItems read_persist_items(int32_t count, const AttributeItem* items) {
  PersistItems p;
  // Items 0 and 1 are the result and the handle, so the options start at 2. If an option is
  // repeated, the last one counts.
  for (int32_t i = 2; i < count; ++i) {
    const AttributeItem& it = items[i];
    switch (it.id) {
      case attr::table_member: p.has_member = true, p.member = stream_of(it); break;
      case attr::table: p.table = static_cast<StringTable*>(it.v.ptr); break;
      case attr::mark: p.mark = string_item_int(it) != 0; break;
      case attr::expand: p.expand = string_item_int(it) != 0; break;
      default: break;
    }
  }
  return p;
}

void set_index(AttributeItem& it, int16_t index) {
  it.type = ty::i16;
  // The 16-bit value fills just part of the slot, so the whole slot is cleared first and no
  // earlier bits remain beside it.
  it.v.i64 = 0;
  it.v.i16 = index;
}

void set_handle(AttributeItem& it, StringHandle h) {
  it.type = ty::handle;
  it.v.ptr = h;
}
}  // namespace

bool string_table_valid(const StringTable* table) {
  return table && std::memcmp(table->eye_catcher, kEyeCatcher, sizeof kEyeCatcher) == 0;
}

Status string_manager_string_table(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                   AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  items[0].type = ty::pointer;
  // The result is null until everything has succeeded. Too few items, no store, an empty name or
  // mode 0 therefore end with status 0 and no table, and the caller must test the pointer.
  items[0].v.ptr = nullptr;
  if (count < 4) return 0;
  const IsHandle store = stream_of(items[1]);
  const std::string_view name = items[2].text_view();
  const int32_t mode = string_item_int(items[3]);
  if (!store || name.empty() || mode == 0) return 0;
  // new_table copies the name into a fixed field, so this check has to come first.
  if (name.size() > static_cast<size_t>(kTableNameLength)) return string_invalid_request(context, selector);
  StringManagerData* m = data_of<StringManagerData>(self, context);
  StringTable* t = new_table(m, self, store, name, mode);
  if (!t) return st::out_of_memory;
  // Reading fills the table at once. In the other modes nothing is opened here; the member is
  // written when the table is deleted.
  Status s = mode == tblmode::read ? open_for_reading(self, m, t) : 0;
  if (failed(s)) {
    free_table(m, t);
    return s;
  }
  items[0].v.ptr = t;
  return 0;
}

Status string_manager_del_string_table(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                       AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  auto* t = static_cast<StringTable*>(items[0].v.ptr);
  if (!t) return 0;
  // A table of another manager is refused, because its memory would be returned to the wrong pool.
  if (!owned_by(t, self)) return string_invalid_request(context, selector);
  Status s = t->mode == tblmode::read ? 0 : write_member(self, t);
  // The table goes even when writing its member failed, so the caller must drop the pointer
  // whatever the status says.
  free_table(data_of<StringManagerData>(self, context), t);
  return s;
}

Status string_manager_persist_string(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  set_index(items[0], -1);
  if (count < 2) return 0;
  const auto h = static_cast<StringHandle>(items[1].v.ptr);
  const PersistItems p = read_persist_items(count, items);
  // A table takes precedence over a member: the string then gets an index, and its text is written
  // when the table is closed. With neither, nothing is written and the status is 0.
  if (p.table) {
    if (!owned_by(p.table, self) || p.table->mode == tblmode::read) return string_invalid_request(context, selector);
    int16_t index = -1;
    Status s = table_index(self, p.table, h, p.mark, &index);
    // After a failure index is still -1, so the result never holds a half-assigned number.
    set_index(items[0], index);
    return s;
  }
  return p.has_member ? persisted_string_write(self, p.member, h, p.mark, p.expand) : 0;
}

Status string_manager_restore_string(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  set_handle(items[0], nullptr);
  StringHandle h = nullptr;
  // The first member or table item decides the source; items with other ids are passed over, and
  // with neither the result stays null.
  for (int32_t i = 1; i < count; ++i) {
    Status s = 0;
    if (items[i].id == attr::table_member) {
      auto* cursor = static_cast<TaggedCursor*>(items[i].v.ptr);
      s = cursor ? persisted_string_read(self, *cursor, &h) : st::stream_unreadable;
    } else if (items[i].id == attr::table) {
      auto* t = static_cast<const StringTable*>(items[i].v.ptr);
      // The index has no id of its own to search for: it must be the item directly behind the
      // table.
      if (!string_table_valid(t) || t->mode != tblmode::read || i + 1 >= count)
        return string_invalid_request(context, selector);
      s = handle_at(t, string_item_int(items[i + 1]), &h);
    } else {
      continue;
    }
    if (!failed(s)) set_handle(items[0], h);
    return s;
  }
  return 0;
}

Status string_manager_export_strings(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2) return st::bad_item;
  auto* t = static_cast<const StringTable*>(items[0].v.ptr);
  auto* out = static_cast<LineStream*>(items[1].v.ptr);
  // A table being written has its strings in nodes and no stored count, so only one in reading
  // mode can be listed.
  if (!string_table_valid(t) || t->mode != tblmode::read || !out || !out->write)
    return string_invalid_request(context, selector);
  return list_strings(self, t, out);
}

Status yolsstr(StringTable* table, StringHandle handle, int16_t* index, int32_t mark) {
  if (index) *index = -1;
  if (!string_table_valid(table) || !index) return st::stream_not_written;
  // The order is the one string_manager_persist_string expects: result, handle, then the options.
  // Going through the owner makes its checks of table and mode apply here too.
  AttributeItem items[4] = {item_of(attr::positional, ty::i16), item_of(attr::positional, ty::handle), item_ptr(attr::table, table),
                            item_flag(attr::mark, mark)};
  items[1].v.ptr = handle;
  Status s = send(table->owner, sel::persist_string, std::span(items, 4));
  *index = failed(s) ? int16_t{-1} : items[0].v.i16;
  return s;
}

Status yolrstr(StringTable* table, StringHandle* handle, int16_t index) {
  if (handle) *handle = nullptr;
  if (!string_table_valid(table) || !handle) return st::stream_unreadable;
  // The index follows the table directly, as string_manager_restore_string requires.
  AttributeItem items[3] = {item_of(attr::positional, ty::handle), item_ptr(attr::table, table), item_of(attr::positional, ty::i16)};
  items[2].v.i16 = index;
  Status s = send(table->owner, sel::restore_string, std::span(items, 3));
  *handle = failed(s) ? nullptr : static_cast<StringHandle>(items[0].v.ptr);
  return s;
}

Status string_table_from_bytes(Object* manager, const void* data, int64_t length, StringTable** out) {
  *out = nullptr;
  StringManagerData* m = string_manager_data(manager);
  if (!m) return st::stream_unreadable;
  // With neither store nor name there is no member behind this table. Reading mode keeps
  // del_string_table from trying to write one.
  StringTable* t = new_table(m, manager, 0, {}, tblmode::read);
  if (!t) return st::out_of_memory;
  TaggedCursor cursor(data, length);
  Status s = load_strings(manager, m, cursor, t);
  // On failure the half-filled table is freed and the caller's pointer stays null; on success the
  // caller has to release the table.
  if (failed(s)) {
    free_table(m, t);
    return s;
  }
  *out = t;
  return 0;
}
