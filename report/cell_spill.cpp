// The spill store of a cell collection: writing cells, reading them back and
// the roll-out that merges the in-memory cells with the stored ones.
//
// A stored cell is two records: its value as a property-bag item, then
// "iii*c" (the key, then the text as counted characters). A string-handle
// value is stored as its text ("ss" id and type, then "*c") and comes back as
// a handle of the collection's string manager. What is read back is checked:
// an unknown value type, a count or length out of bounds, a short member or
// keys out of order answer 0x80122018.
#include <algorithm>
#include <cstring>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "report/cell_collection.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kOutCells[] = "_outcells_";
constexpr char kInCells[] = "_incells_";
constexpr int32_t kPoolFlags = 162;
constexpr int64_t kPoolExtent = 1024;
// Nesting of stored item lists; deeper ones are refused as damaged.
constexpr int32_t kMaxListDepth = 8;

int compare(const int32_t* a, const int32_t* b) {
  for (int i = 0; i < kCellKeyLength; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

CellNode* as_cell(ZavlNode* n) { return reinterpret_cast<CellNode*>(n); }

void set_name(SpillMember& m, const char* name, size_t length) {
  std::memcpy(m.name, name, length);
  m.name_length = static_cast<int16_t>(length);
}

Status close_member(SpillMember& m) {
  if (!m.handle) return 0;
  const Status s = xysclos(m.handle, 0);
  m.handle = 0;
  return s;
}

// A read of the stored form: anything but a full read is damage, except an
// exhausted pool.
Status settle_read(Status s) {
  if (s == 0) return 0;
  if (status_is(s, st::stream_unreadable) || status_is(s, st::out_of_memory)) return s;
  xprrlog(0, s);
  return st::stream_unreadable;
}

size_t element_size(uint16_t type) {
  switch (type) {
    case 20: return 1;
    case 22: return 2;
    case 23: return 4;
    default: return 8;  // 24, 25
  }
}

Status read_value(CellCollectionData* d, IsHandle h, AttributeItem* item, int32_t depth);

Status read_counted(CellCollectionData* d, IsHandle h, AttributeItem* item, int32_t depth) {
  int32_t count = 0;
  Status s = settle_read(xysread(h, "i", &count));
  if (failed(s)) return s;
  if (count < 0 || count > 0xFFFF) return st::stream_unreadable;
  item->v.counted.cap = item->v.counted.len = static_cast<uint16_t>(count);
  if (count == 0) return 0;
  if (item->type == ty::list) {
    if (depth >= kMaxListDepth) return st::stream_unreadable;
    auto* list = static_cast<AttributeItem*>(pool_alloc(d->pool, int64_t{count} * sizeof(AttributeItem)));
    if (!list) return st::out_of_memory;
    item->p.items = list;
    for (int32_t i = 0; i < count; ++i)
      if (failed(s = read_value(d, h, &list[i], depth + 1))) return s;
    return 0;
  }
  const int64_t bytes = int64_t{count} * static_cast<int64_t>(element_size(item->type));
  void* area = pool_alloc(d->pool, bytes);
  if (!area) return st::out_of_memory;
  item->p.ptr = area;
  return settle_read(xysread(h, "*b", static_cast<int32_t>(bytes), area));
}

Status read_text_handle(CellCollectionData* d, IsHandle h, StringHandle* out);

// One stored value (a property-bag item) into an AttributeItem.
Status read_value(CellCollectionData* d, IsHandle h, AttributeItem* item, int32_t depth) {
  int16_t id = 0, type = 0;
  Status s = settle_read(xysread(h, "ss", &id, &type));
  if (failed(s)) return s;
  *item = item_of(id, static_cast<uint16_t>(type));
  switch (type) {
    case ty::byte: return settle_read(xysread(h, "c", &item->v.b));
    case ty::i16: return settle_read(xysread(h, "s", &item->v.i16));
    case ty::i32: return settle_read(xysread(h, "i", &item->v.i32));
    case ty::i64: return settle_read(xysread(h, "l", &item->v.i64));
    case ty::dbl: return settle_read(xysread(h, "d", &item->v.d));
    case ty::flag: return settle_read(xysread(h, "i", &item->p.flag));
    case 20: case 22: case 23: case 24: case 25: case ty::list: return read_counted(d, h, item, depth);
    case ty::handle: {
      StringHandle text = nullptr;
      if (failed(s = read_text_handle(d, h, &text))) return s;
      item->v.ptr = text;
      return 0;
    }
    default: return st::stream_unreadable;
  }
}

// Counted characters into the read buffer, then a handle of the collection's
// string manager (none for length 0).
Status read_text(CellCollectionData* d, IsHandle h, int32_t length, Pool* buffer_pool, StringHandle* out) {
  *out = nullptr;
  if (length < 0 || length > kIsMaxMember) return st::stream_unreadable;
  if (length == 0) return 0;
  if (length > d->buffer_size) {
    void* grown = d->buffer ? xmrealc(buffer_pool, d->buffer, length) : pool_alloc(buffer_pool, length);
    if (!grown) return st::out_of_memory;
    d->buffer = static_cast<char*>(grown);
    d->buffer_size = length;
  }
  Status s = settle_read(xysread(h, "*c", length, d->buffer));
  if (failed(s)) return s;
  *out = yolv::yolstxt(d->string_manager, d->buffer, length);
  return *out ? 0 : st::out_of_memory;
}

// The read buffer and the stored keys live in the collection object's own
// pool, which a roll-out does not drop.
Pool* buffer_pool_of(CellCollectionData* d) { return d->object_pool; }

Status read_text_handle(CellCollectionData* d, IsHandle h, StringHandle* out) {
  int32_t length = 0;
  Status s = settle_read(xysread(h, "i", &length));
  if (failed(s)) return s;
  return read_text(d, h, length, buffer_pool_of(d), out);
}

Status write_text(IsHandle h, Object* manager, StringHandle text, const char* format_prefix, const int32_t* key) {
  const char* bytes = nullptr;
  int32_t length = 0;
  if (text) {
    Status s = yolv::yolgstr(manager, text, &bytes, &length);
    if (failed(s)) return s;
  }
  if (!bytes) length = 0;
  if (key) return xyswrit(h, format_prefix, key[0], key[1], key[2], length, bytes);
  return xyswrit(h, format_prefix, length, bytes);
}

Status write_cell(CellCollectionData* d, IsHandle h, const CellRecord& cell) {
  Status s = 0;
  if (cell.value.type == ty::handle) {
    s = xyswrit(h, "ss", static_cast<int>(cell.value.id), static_cast<int>(ty::handle));
    if (s == 0) s = write_text(h, d->string_manager, static_cast<StringHandle>(cell.value.v.ptr), "*c", nullptr);
  } else {
    s = yolv::yolstpb(h, &cell.value, nullptr);
  }
  if (s == 0) s = write_text(h, d->string_manager, cell.text, "iii*c", cell.key);
  if (s != 0) return failed(s) ? s : st::stream_not_written;
  ++d->output.count;
  return 0;
}

// The merge of one roll-out: stored and in-memory cells, in key order, into
// the output member; the keys written go to `keys`.
struct Merge {
  Object* self;
  CellCollectionData* d;
  CellKey* keys;
  int64_t written = 0;

  Status put(const CellRecord& cell) {
    if (written > 0 && compare(keys[written - 1].k, cell.key) >= 0) return st::stream_unreadable;
    Status s = write_cell(d, d->output.handle, cell);
    if (failed(s)) return s;
    std::memcpy(keys[written++].k, cell.key, sizeof(CellKey));
    return 0;
  }

  Status next_stored(CellRecord* cell, bool* have) {
    *have = d->input.unread > 0;
    return *have ? cells_read_stored(d, cell) : 0;
  }

  // Which of two cells of one key stays: the class's break_tie answers.
  Status keep_memory(const CellRecord& stored, CellNode* node, bool* memory) {
    AttributeItem answer = item_i32(attr::positional, 0);
    Status s = send(self, sel::break_tie, answer, item_ptr(attr::positional, const_cast<CellRecord*>(&stored)),
                    item_ptr(attr::positional, node));
    *memory = item_int(answer) > 0;
    return s;
  }

  Status run(CellNode* node) {
    CellRecord stored{};
    bool have = false;
    Status s = next_stored(&stored, &have);
    while (!failed(s) && have && node) {
      const int c = compare(stored.key, node->cell.key);
      if (c < 0) {
        if (!failed(s = put(stored))) s = next_stored(&stored, &have);
        continue;
      }
      if (c > 0) {
        s = put(node->cell);
        node = as_cell(zavl_next_node(&node->links));
        continue;
      }
      bool memory = false;
      if (failed(s = keep_memory(stored, node, &memory))) break;
      if (failed(s = put(memory ? node->cell : stored))) break;
      node = as_cell(zavl_next_node(&node->links));
      s = next_stored(&stored, &have);
    }
    while (!failed(s) && have) {
      if (!failed(s = put(stored))) s = next_stored(&stored, &have);
    }
    for (; !failed(s) && node; node = as_cell(zavl_next_node(&node->links))) s = put(node->cell);
    return s;
  }
};

Status open_output(CellCollectionData* d) {
  SpillMember& out = d->output;
  if (out.name_length == 0) {
    const bool reading_out = d->input.name_length == sizeof kOutCells - 1;
    if (reading_out) set_name(out, kInCells, sizeof kInCells - 1);
    else set_name(out, kOutCells, sizeof kOutCells - 1);
  }
  out.count = 0;
  return xysopen(d->store, &out.handle, out.name, out.name_length, nullptr, is_kind::member, is_access::write_new,
                 nullptr);
}
}  // namespace

Status cells_rewind(CellCollectionData* d) {
  Status s = close_member(d->input);
  d->input.unread = 0;
  if (failed(s) || d->input.count == 0) return s;
  s = xysopen(d->store, &d->input.handle, d->input.name, d->input.name_length, nullptr, is_kind::member,
              is_access::read, nullptr);
  if (failed(s)) {
    d->input.handle = 0;
    return s;
  }
  d->input.unread = d->input.count;
  return 0;
}

Status cells_read_stored(CellCollectionData* d, CellRecord* cell) {
  if (d->input.unread <= 0 || !d->input.handle) return st::stream_unreadable;
  const IsHandle h = d->input.handle;
  --d->input.unread;
  *cell = CellRecord{};
  Status s = read_value(d, h, &cell->value, 0);
  if (failed(s)) return s;
  int32_t length = 0;
  if (failed(s = settle_read(xysread(h, "iiii", &cell->key[0], &cell->key[1], &cell->key[2], &length)))) return s;
  return read_text(d, h, length, buffer_pool_of(d), &cell->text);
}

Status cells_rollout(Object* self, CellCollectionData* d, const int32_t* after) {
  if (!d->store || !d->root) return 0;
  CellNode* node = as_cell(zavl_first_node(d->root));
  if (after) {
    ZavlNode* found = zavl_find_inta(d->root, after, kCellKeyOffset, kCellKeyLength);
    node = found ? as_cell(zavl_next_node(found)) : nullptr;
    if (!node) return 0;
  }
  // What the roll-out ends with is made first, so that a failure leaves the
  // tree and the stored cells as they were.
  Pool* fresh = wmrpc(0, kPoolExtent, kPoolFlags, d->pool ? d->pool->owner : nullptr);
  if (!fresh) return kNoObjectMemory;
  const int64_t capacity = d->input.count + d->live_cells;
  auto* keys = static_cast<CellKey*>(pool_alloc(buffer_pool_of(d), capacity * static_cast<int64_t>(sizeof(CellKey))));
  if (!keys) {
    xmpoold(fresh);
    return kNoObjectMemory;
  }
  Status s = cells_rewind(d);
  if (!failed(s)) s = open_output(d);
  Merge merge{self, d, keys};
  if (!failed(s)) s = merge.run(node);
  if (!failed(s)) s = close_member(d->input);
  const Status closed = close_member(d->output);
  if (!failed(s)) s = closed;
  if (failed(s)) {
    pool_free(buffer_pool_of(d), keys);
    xmpoold(fresh);
    return s;
  }
  std::swap(d->input, d->output);
  d->input.count = merge.written;
  d->output.count = 0;
  if (d->stored_keys) pool_free(buffer_pool_of(d), d->stored_keys);
  d->stored_keys = keys;
  xmpoold(d->pool);
  d->pool = fresh;
  d->root = nullptr;
  d->spare = nullptr;
  d->free_nodes = nullptr;
  d->live_cells = 0;
  d->spilled = 1;
  if (failed(s = cells_rewind(d))) return s;
  return send(self, sel::deleting, item_i32(attr::positional, -1));
}
