// YOL.OBJECTSTORE: the diagnostic listing of a store or of a node's entry,
// written into a host list object while the diagnostic option holds "IST"
// (at level 2 with the bytes of every member). Every line is cut to the 80
// characters of the listing's line buffer.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "host/collections/collection_list.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/numerics/debug_keywords.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/object_store.h"

namespace {
// Writes an outline of a store into a list object. node_dump checks the diagnostic level, makes
// the list and opens the store root or, for another node, its parent. list_directory then reads
// the entries in turn, and list_entry opens each one it does not pass over, hands it to the
// routine for its kind and closes it again. Directories lead back into list_directory, so nesting
// in the store becomes nesting of list levels. A Dump carries the list, the node and the level
// through all these calls.
constexpr int32_t kLineSize = 80;
constexpr int32_t kRowBytes = 16;
constexpr int32_t kInfoAll = 1;
constexpr int32_t kHexLevel = 2;
// Bounds the recursion: a directory at depth 257 makes the listing fail with node_st::invalid.
constexpr int32_t kMaxDepth = 256;
constexpr int16_t kNoOutputItem = 385;

struct Dump {
  Object* self;
  NodeData* d;
  Object* list;
  int32_t level;
};

std::string_view text_of(const char* p, int32_t n) { return {p ? p : "", p && n > 0 ? static_cast<size_t>(n) : 0u}; }

// One line as the listing's 80-byte line buffer holds it.
std::string line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string line(const char* format, ...) {
  char buffer[kLineSize + 1];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (n < 0) return {};
  // vsnprintf returns the length the whole text would have had, not what it stored, so it is
  // capped: a text of 95 characters gives 95, and its first 80 are returned.
  return std::string(buffer, static_cast<size_t>(n < kLineSize ? n : kLineSize));
}

int len(std::string_view t) { return static_cast<int>(t.size()); }

Status add(Dump& dump, std::string_view text, int32_t control) {
  AttributeItem items[2] = {item_text(attr::positional, text), item_i32(attr::positional, control)};
  return send(dump.list, sel::add, items);
}

Status control(Dump& dump, int32_t value) {
  AttributeItem item = item_i32(attr::positional, value);
  return send(dump.list, sel::add, item);
}

// The member's bytes: rows of 16 hexadecimal fragments and a printable row.
Status add_bytes(Dump& dump, IsHandle member, int32_t size) {
  if (size <= 0) return 0;
  Pool* pool = host_current_context() ? host_current_context()->pool : dump.self->pool;
  auto* bytes = static_cast<uint8_t*>(pool_alloc(pool, size));
  // Without memory for the buffer the listing goes on, and just the bytes of this member are left
  // out.
  if (!bytes) return 0;
  // Counts the bytes really read. Reading stops at the first one not delivered, so n and not size
  // bounds the rows.
  int32_t n = 0;
  while (n < size && xysread(member, "b", &bytes[n]) == 0) ++n;
  Status s = 0;
  for (int32_t row = 0; row < n && !failed(s); row += kRowBytes) {
    int32_t in_row = n - row < kRowBytes ? n - row : kRowBytes;
    char printable[kRowBytes];
    // A row always gets 16 cells, which keeps the printable column in place: 20 bytes give a
    // second row of 4 values and 12 blank cells.
    for (int32_t i = 0; i < kRowBytes && !failed(s); ++i) {
      if (i < in_row) {
        uint8_t b = bytes[row + i];
        printable[i] = b >= 33 && b <= 126 ? static_cast<char>(b) : ' ';
        // The padding is a blank, not a zero, so the byte 0x0A is shown as " a".
        s = add(dump, line("%2x", b), listctl::fragment);
      } else {
        s = add(dump, " ", listctl::fragment);
      }
    }
    // in_row limits the text because the rest of the array is unset in a short row and there is no
    // terminator.
    if (!failed(s)) s = add(dump, line(" %c %.*s %c", '|', in_row, printable, '|'), listctl::line);
  }
  pool_free(pool, bytes);
  return s;
}

Status add_member(Dump& dump, const DirectoryRecord& r, IsHandle member) {
  std::string_view name(r.name, r.name_length);
  // The type member is shown with its package and class instead of size and date. If these cannot
  // be read, it gets the ordinary member line.
  if (wzsteqn(r.name, r.name_length, kTypeMember, sizeof kTypeMember - 1) == 1) {
    std::string package, cls;
    if (!failed(node_read_type(member, &package, &cls)))
      return add(dump,
                 line("ITEM: %.*s=%.*s.%.*s (%d) U=%d", len(name), name.data(), len(package), package.data(),
                      len(cls), cls.data(), r.number, r.entry_type),
                 listctl::line);
  }
  // The size is taken as unsigned, so 0x80000000 is passed on as 2147483648 and not as a negative
  // number.
  std::string size = node_size_text(static_cast<double>(static_cast<uint32_t>(r.size_or_count)));
  std::string date = node_date_text(r.created);
  Status s = add(dump,
                 line("ITEM: %.*s (%d) S=%.*s U=%d CD(%.*s)", len(name), name.data(), r.number, len(size), size.data(),
                      r.entry_type, len(date), date.data()),
                 listctl::line);
  if (!failed(s) && dump.level >= kHexLevel) s = add_bytes(dump, member, r.size_or_count);
  return s;
}

Status add_link(Dump& dump, const DirectoryRecord& r, const StoreInfo& info) {
  std::string_view target = text_of(info.target, info.target_length);
  std::string date = node_date_text(r.created);
  return add(dump,
             line("LINK: %.*s (%d) TO: %.*s CD(%.*s)", static_cast<int>(r.name_length), r.name, r.number, len(target),
                  target.data(), len(date), date.data()),
             listctl::line);
}

Status list_directory(Dump& dump, IsHandle directory, bool top, int32_t depth);

Status add_directory(Dump& dump, const DirectoryRecord& r, const StoreInfo& info, IsHandle entry, int32_t depth) {
  std::string date = node_date_text(r.created);
  Status s = add(dump,
                 line("DIR: %.*s (%d) C=%d U=%d CD(%.*s)", static_cast<int>(r.name_length), r.name, r.number,
                      r.size_or_count, r.entry_type, len(date), date.data()),
                 listctl::line);
  std::string_view label = text_of(info.label, info.label_length);
  if (!failed(s) && !label.empty()) s = add(dump, line("LABEL: %.*s", len(label), label.data()), listctl::line);
  if (!failed(s)) s = control(dump, listctl::open_level);
  // top is false from here down, so lists_directory accepts every subdirectory.
  if (!failed(s)) s = list_directory(dump, entry, false, depth + 1);
  if (!failed(s)) s = control(dump, listctl::close_level);
  return s;
}

// Whether a directory entry is listed: below the store root and one level down
// every directory is; at the top of another node only the node's own.
bool lists_directory(const Dump& dump, const DirectoryRecord& r, bool top) {
  // Another node is dumped through its parent's directory, where its siblings are too, so both
  // number and name must match to pick it out.
  if (!top || node_flag(dump.d, nodeflag::store_root)) return true;
  return r.number == dump.d->number && wzsteqn(r.name, r.name_length, dump.d->name.text, dump.d->name.length) == 1;
}

Status list_entry(Dump& dump, const DirectoryRecord& r, IsHandle directory, bool top, int32_t depth) {
  if (r.kind == is_kind::directory && !lists_directory(dump, r, top)) return 0;
  IsHandle entry = 0;
  // xysopen takes the number through a pointer and the record is const, so it gets a copy.
  int32_t number = r.number;
  Status s = xysopen(directory, &entry, r.name, r.name_length, &number, r.kind, is_access::read, nullptr);
  if (failed(s)) return s;
  StoreInfo info{};
  s = xysinfo(entry, &info, nullptr, -1, 0, kInfoAll);
  if (!failed(s)) {
    if (r.kind == is_kind::directory) s = add_directory(dump, r, info, entry, depth);
    else if (r.kind == is_kind::member) s = add_member(dump, r, entry);
    else if (r.kind == is_kind::link) s = add_link(dump, r, info);
  }
  // Closes the entry whether or not it could be listed; an earlier failure outranks a failed
  // close.
  Status c = xysclos(entry, 0);
  return failed(s) ? s : c;
}

Status list_directory(Dump& dump, IsHandle directory, bool top, int32_t depth) {
  if (depth > kMaxDepth) return node_st::invalid;
  // Each level needs its own record, as the outer one is still in use while a subdirectory is
  // listed. The heap keeps up to 257 of them off the stack.
  auto r = std::make_unique<DirectoryRecord>();
  for (;;) {
    Status s = itemstore_next_entry(directory, r.get());
    if (s != 0) return failed(s) && !status_is(s, is_st::end) ? s : 0;
    s = list_entry(dump, *r, directory, top, depth);
    if (failed(s)) return s;
  }
}

// The list object, made through the object of item 2160 or through a new
// output manager.
Status make_list(Object* maker, Pool* pool, Object** list) {
  Object* manager = nullptr;
  if (!maker) {
    AttributeItem args[5] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                             item_obj_out(attr::result_object), item_flag(kNoOutputItem, 0),
                             item_ptr(attr::pool, pool)};
    Status s = send(xobinit(host_current_context()), sel::new_inst, args);
    if (failed(s)) return s;
    // manager is set just for an object made here, so a maker passed in by the caller is not
    // deleted at the end.
    maker = manager = args[2].v.obj;
  }
  AttributeItem args[4] = {item_text(attr::class_package, "collection"), item_text(attr::class_name, "list"),
                           item_obj_out(attr::result_object), item_ptr(attr::pool, pool)};
  Status s = send(maker, sel::new_inst, std::span(args, 4));
  *list = failed(s) ? nullptr : args[2].v.obj;
  if (manager) host_delete(manager);  // it served only to make the list
  return s;
}

// The store line of a store root and the level its entries open.
Status add_store(Dump& dump, IsHandle root) {
  StoreInfo info{};
  Status s = xysinfo(root, &info, nullptr, -1, 0, kInfoAll);
  if (failed(s)) return s;
  std::string_view where = dump.d->store_location.length ? dump.d->store_location.view() : dump.d->location.view();
  // With no text for the store's place there is neither a store line nor a new level, and the
  // entries follow at the outermost level.
  if (where.empty()) return 0;
  std::string date = node_date_text(info.created);
  s = add(dump,
          line("STORE: %.*s C=%d CD(%.*s)", len(where), where.data(), info.count, len(date), date.data()),
          listctl::line);
  return failed(s) ? s : control(dump, listctl::open_level);
}
}  // namespace

Status node_dump(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  int32_t level = zbugi("IST");
  NodeData* d = data_of<NodeData>(self, context);
  // Both cases succeed without touching the items, so a caller cannot count on items[1] being set.
  if (level == 0 || node_flag(d, nodeflag::no_store)) return 0;
  if (count < 2 || !items) return node_too_few(context, sel::dump);
  // Cleared before the list is made, so a failure there or in the open leaves null and not a stale
  // object.
  items[1] = item_obj(items[1].id, nullptr);
  auto* pool = static_cast<Pool*>(items[0].v.ptr);
  AttributeItem* maker = node_item(count, items, attr::list_target);
  Dump dump{self, d, nullptr, level};
  Status s = make_list(maker ? maker->v.obj : nullptr, pool ? pool : self->pool, &dump.list);
  if (failed(s)) return s;
  bool root = node_flag(d, nodeflag::store_root);
  Object* opened = root ? self : d->tree.parent;
  NodeOpen open;
  open.mode = 4;
  s = node_of(opened) ? node_open(opened, &open) : node_st::invalid;
  // Any status but zero ends the dump here. The list has not been handed out yet, so it is
  // deleted.
  if (s != 0) {
    host_delete(dump.list);
    return s;
  }
  if (root) s = add_store(dump, open.handle);
  // When the store line fails the entries are skipped, but the node is still closed and the list
  // handed over.
  bool store_failed = failed(s);
  if (!store_failed) s = list_directory(dump, open.handle, true, 0);
  Status c = node_close(opened);
  // The caller gets the list after a failed listing too, with the lines added so far.
  items[1] = item_obj(items[1].id, dump.list);
  if (store_failed) return s;
  return failed(s) ? c : s;
}
