// YOL.STREAM_ITEMSTORE: a readable, rewindable stream that keeps up to 32,000
// bytes in memory and spills the rest as "*c" records into numbered members
// of its own numbered copy of the directory "__stream_Itemstore__" in an item
// store: the store given at creation, or one temporary work store in WORK
// that all streams of the class share (made by the store name ".").
// A member that has reached its most (16 MiB unless the creation gives
// another, attr::spill_member_most) is ended and the next record begins a new
// one, so that a stream of any length stays under a member's limit.
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/stream_setups.h"
#include "destinations/generic/text/streams.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/session_trace.h"

namespace {
using textout::owned_view;

constexpr int32_t kBufferMax = 32000;
constexpr int32_t kBufferStep = 1000;
constexpr char kDirectory[] = "__stream_Itemstore__";
constexpr int64_t kMemberMost = int64_t{16} << 20;
constexpr int64_t kRecordHead = 8;  // a record's count and its padding at most

struct ItemStoreStreamData {
  StreamData base;
  IsHandle store;
  IsHandle directory;  // the stream's copy of kDirectory
  int32_t directory_number;
  IsHandle member;     // the directory named like the stream, under `directory`
  IsHandle item;       // the numbered member being written or read
  int64_t item_bytes;  // bytes written into `item` so far (when it is written)
  int64_t member_most; // the most bytes one numbered member takes
  int32_t items;       // numbered members made so far
  int32_t saved_items;
  int32_t gone_items;  // members 1 .. gone_items were pruned away
  int32_t keep;
  int32_t shared;      // holds a reference to the shared work store
  int32_t read_item;   // 0: no read in progress
  int32_t last_item;
  int32_t record_left;
  char* buffer;
  int32_t capacity;
  int32_t used;
  int32_t read_offset;
};

// The work store the streams share; its count changes only on the task that
// owns the documents, so it needs no lock.
struct SharedWorkStore {
  IsHandle store;
  int32_t references;
};
SharedWorkStore g_work{0, 0};

ItemStoreStreamData* data(Object* o) { return data_of<ItemStoreStreamData>(o, o->cls); }

std::string_view name_of(ItemStoreStreamData* d) {
  std::string_view n = owned_view(d->base.name);
  return n.empty() ? std::string_view("stream") : n;
}

Status store_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || !items[0].v.obj) return s;
  Object* obj = items[0].v.obj;
  ItemStoreStreamData* d = data(obj);
  Items in(count, items);
  d->store = static_cast<IsHandle>(in.i64(attr::item_store_handle, 0));
  const int64_t most = in.i64(attr::spill_member_most, kMemberMost);
  d->member_most = most > 0 && most <= kIsMaxMember ? most : kMemberMost;
  Status t = textout::owned_set(obj->pool, &d->base.name, in.text(attr::name));
  if (failed(t)) {
    send(obj, sel::delete_);
    items[0].v.obj = nullptr;
    return t;
  }
  return 0;
}

Status attach_work_store(ItemStoreStreamData* d) {
  if (!g_work.store) {
    if (Status s = xysopen(0, &g_work.store, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr);
        failed(s)) {
      g_work.store = 0;
      return s;
    }
  }
  // The store is shared for the run: one whose file has gone would lose every
  // spill quietly, so it is checked each time a stream joins it.
  StoreState state;
  if (Status s = xysstat(g_work.store, &state); failed(s)) {
    if (g_work.references == 0) {  // no stream holds it: the next one makes a new store
      xysclos(g_work.store, 4);
      g_work.store = 0;
    }
    return s;
  }
  ++g_work.references;
  d->store = g_work.store;
  d->shared = 1;
  return 0;
}

void detach_work_store(ItemStoreStreamData* d) {
  if (!d->shared) return;
  d->shared = 0;
  if (--g_work.references == 0) {
    xysclos(g_work.store, 4);  // the temporary store goes with its last stream
    g_work.store = 0;
  }
}

// The stream's directory copy and its member directory, made on first spill.
Status make_structure(Object*, ItemStoreStreamData* d) {
  if (!d->store)
    if (Status s = attach_work_store(d); failed(s)) return s;
  d->directory_number = -1;
  if (Status s = xysopen(d->store, &d->directory, kDirectory, int32_t(sizeof kDirectory - 1), &d->directory_number,
                         is_kind::directory, is_access::write_new, nullptr);
      failed(s)) {
    d->directory = 0;
    return s;
  }
  const std::string_view name = name_of(d);
  if (Status s = xysopen(d->directory, &d->member, name.data(), int32_t(name.size()), nullptr, is_kind::directory,
                         is_access::update, nullptr);
      failed(s)) {
    d->member = 0;
    return s;
  }
  return 0;
}

Status open_new_item(ItemStoreStreamData* d) {
  const std::string_view name = name_of(d);
  int32_t number = -1;
  Status s = xysopen(d->member, &d->item, name.data(), int32_t(name.size()), &number, is_kind::member,
                     is_access::write_new, nullptr);
  if (failed(s)) {
    d->item = 0;
    return s;
  }
  d->items = number;
  d->item_bytes = 0;
  return 0;
}

// Ends the item being written or read: its bytes are committed at the close.
Status end_item(ItemStoreStreamData* d) {
  if (!d->item) return 0;
  Status s = xysclos(d->item, 1);
  d->item = 0;
  return s;
}

void release_buffer(Object* self, ItemStoreStreamData* d) {
  if (d->buffer) pool_free(self->pool, d->buffer);
  d->buffer = nullptr;
  d->capacity = d->used = d->read_offset = 0;
}

Status dump_buffer(Object* self, ItemStoreStreamData* d) {
  if (!d->directory)
    if (Status s = make_structure(self, d); failed(s)) return s;
  if (d->read_item) {  // a read in progress ends: writing goes on at the end
    if (Status s = end_item(d); failed(s)) return s;
    d->read_item = d->last_item = d->record_left = 0;
  }
  // A member that already holds records and has no room for this one is
  // ended; a record alone always goes in, whatever the member's most.
  const int64_t record = kRecordHead + d->used;
  if (d->item && d->item_bytes > 0 && d->item_bytes + record > d->member_most)
    if (Status s = end_item(d); failed(s)) return s;
  if (!d->item)
    if (Status s = open_new_item(d); failed(s)) return s;
  Status s = xyswrit(d->item, "*c", d->used, d->buffer);
  if (failed(s)) return s;
  d->item_bytes += record;
  release_buffer(self, d);
  return s;
}

Status store_write(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return stream_refuse("%zstreamWrite: require 2 received %d parms", count);
  ItemStoreStreamData* d = data(self);
  const char* bytes = static_cast<const char*>(items[0].v.ptr);
  int64_t left = textout::item_value(items[1]);
  if (left < 0 || (left > 0 && !bytes)) return stream_refuse("%zstreamWrite: bad length %d", int32_t(left));
  while (left > 0) {
    const int64_t room = d->capacity - d->used;
    const int64_t n = left < room ? left : room;
    if (n > 0) {
      std::memcpy(d->buffer + d->used, bytes, size_t(n));
      d->used += int32_t(n);
      d->base.size += double(n);
      bytes += n;
      left -= n;
    }
    if (left == 0) break;
    if (d->capacity == kBufferMax) {
      if (Status s = dump_buffer(self, d); failed(s)) return s;
      continue;
    }
    int64_t want = d->capacity + left;
    want = (want + kBufferStep - 1) / kBufferStep * kBufferStep;
    if (want > kBufferMax) want = kBufferMax;
    auto* grown = static_cast<char*>(pool_alloc(self->pool, want, 0));
    if (!grown) return st::out_of_memory;
    if (d->used) std::memcpy(grown, d->buffer, size_t(d->used));
    if (d->buffer) pool_free(self->pool, d->buffer);
    d->buffer = grown;
    d->capacity = int32_t(want);
  }
  return 0;
}

// Opens the numbered member for reading.
Status open_read_item(ItemStoreStreamData* d) {
  const std::string_view name = name_of(d);
  int32_t number = d->read_item;
  Status s = xysopen(d->member, &d->item, name.data(), int32_t(name.size()), &number, is_kind::member,
                     is_access::read, nullptr);
  if (failed(s)) d->item = 0;
  return s;
}

// Reads from the spilled items; is_st::end when they hold nothing more.
Status read_items(ItemStoreStreamData* d, char* out, int64_t wanted, int64_t* done, bool saved_only) {
  if (!d->directory) return is_st::end;
  if (!d->read_item) {
    if (Status s = end_item(d); failed(s)) return s;
    d->read_item = d->gone_items + 1;
    d->last_item = saved_only ? d->saved_items : d->items;
  }
  while (d->read_item <= d->last_item && *done < wanted) {
    if (!d->item) {
      Status s = open_read_item(d);
      if (s == is_st::not_found) {  // pruned
        ++d->read_item;
        continue;
      }
      if (failed(s)) return s;
    }
    if (d->record_left == 0) {
      int32_t count = 0;
      Status s = xysread(d->item, "i", &count);
      if (s == is_st::end) {
        end_item(d);
        ++d->read_item;
        continue;
      }
      if (failed(s)) return s;
      if (count < 0) return st::stream_unreadable;
      d->record_left = count;
      continue;
    }
    const int64_t n = d->record_left < wanted - *done ? d->record_left : wanted - *done;
    Status s = xysread(d->item, "*c", int32_t(n), out + *done);
    if (s == is_st::end || s == st::short_read) return st::stream_unreadable;  // a count past its item
    if (failed(s)) return s;
    *done += n;
    d->record_left -= int32_t(n);
  }
  return d->read_item > d->last_item ? is_st::end : 0;
}

Status store_read(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return stream_refuse("%zstreamread: require 3 received %d parms", count);
  ItemStoreStreamData* d = data(self);
  Items in(count, items);
  const bool saved_only = in.flag(attr::saved_only);
  const int64_t wanted = static_cast<uint32_t>(textout::item_value(items[1]));
  auto* out = static_cast<char*>(items[0].v.ptr);
  int64_t done = 0;
  Status s = 0;
  if (wanted > 0) {
    s = read_items(d, out, wanted, &done, saved_only);
    if (s == is_st::end && !saved_only) {
      const int64_t n = d->used - d->read_offset < wanted - done ? d->used - d->read_offset : wanted - done;
      if (n > 0) std::memcpy(out + done, d->buffer + d->read_offset, size_t(n));
      d->read_offset += int32_t(n);
      done += n;
      s = d->read_offset >= d->used ? is_st::end : 0;
    }
    if (failed(s)) {
      end_item(d);
      d->read_item = d->last_item = d->record_left = 0;
      return s;
    }
  }
  if (s == is_st::end) {  // the next read starts again from the beginning
    end_item(d);
    d->read_item = d->last_item = d->record_left = d->read_offset = 0;
  }
  items[2] = item_i64(attr::delivered, done);
  return s;
}

// Counts the bytes of the records of one numbered member.
Status item_bytes(ItemStoreStreamData* d, int32_t number, int64_t* total) {
  const std::string_view name = name_of(d);
  IsHandle h = 0;
  Status s = xysopen(d->member, &h, name.data(), int32_t(name.size()), &number, is_kind::member, is_access::read,
                     nullptr);
  if (failed(s)) return s;
  std::string skip;
  for (;;) {
    int32_t count = 0;
    s = xysread(h, "i", &count);
    if (s == is_st::end) {
      s = 0;
      break;
    }
    if (failed(s) || count < 0) break;
    skip.resize(size_t(count));
    s = xysread(h, "*c", count, skip.data());
    if (failed(s)) break;
    *total += count;
  }
  xysclos(h, 0);
  return s == st::short_read ? st::stream_unreadable : s;
}

Status store_save_point(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ItemStoreStreamData* d = data(self);
  d->keep = Items(count, items).flag(attr::keep_target) ? 1 : 0;
  if (d->base.size == 0) {
    d->saved_items = 0;
    return 0;
  }
  // Unlike a save point that ignores a failed spill, a failure here is
  // returned: the save point would otherwise name bytes that were never kept.
  if (d->used > 0)
    if (Status s = dump_buffer(self, d); failed(s)) return s;
  if (Status s = end_item(d); failed(s)) return s;
  d->saved_items = d->items;
  return 0;
}

Status store_prune(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ItemStoreStreamData* d = data(self);
  if (d->keep) {
    d->keep = d->saved_items = 0;
    return 0;
  }
  if (!d->directory) {
    d->base.size = d->used;
    d->saved_items = 0;
    return 0;
  }
  if (Status s = end_item(d); failed(s)) return s;
  d->read_item = d->last_item = d->record_left = 0;
  const std::string_view name = name_of(d);
  int64_t total = 0;
  // Members pruned before are gone: a stream set again and again prunes
  // only what its last save point kept.
  for (int32_t n = d->gone_items + 1; n <= d->saved_items; ++n) {
    Status s = item_bytes(d, n, &total);
    if (s == is_st::not_found) continue;
    if (failed(s)) return s;
    if (failed(s = xysdel(d->member, name.data(), int32_t(name.size()), n))) return s;
  }
  d->base.size -= double(total);
  if (d->saved_items > d->gone_items) d->gone_items = d->saved_items;
  d->saved_items = 0;
  return 0;
}

Status store_reset(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ItemStoreStreamData* d = data(self);
  d->base.size = 0;
  d->used = d->read_offset = 0;
  end_item(d);
  d->read_item = d->last_item = d->record_left = 0;
  if (!d->member) return 0;
  const std::string_view name = name_of(d);
  for (int32_t n = d->gone_items + 1; n <= d->items; ++n) {
    Status s = xysdel(d->member, name.data(), int32_t(name.size()), n);
    if (failed(s) && s != is_st::not_found) return s;
  }
  d->items = d->saved_items = d->gone_items = 0;
  return 0;
}

Status store_close(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ItemStoreStreamData* d = data(self);
  d->read_offset = 0;
  d->read_item = d->last_item = d->record_left = 0;
  return end_item(d);
}

Status store_nothing(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

// Copies into the target in whole lines; the first failing write is returned.
Status store_copy(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items[0].v.obj) return stream_refuse("%zstreamCopy: target stream parm required", 0);
  Object* target = items[0].v.obj;
  const bool saved_only = Items(count, items).flag(attr::saved_only);
  constexpr int64_t kHeld = 81920, kPiece = 65536;
  // Not zeroed: only what a read delivered is ever written on. A stream is
  // copied at every PUTSTREAM, for each row of a table.
  const auto buffer = std::make_unique_for_overwrite<char[]>(size_t(kHeld));
  const std::span<char> held(buffer.get(), size_t(kHeld));
  int64_t carried = 0;
  for (;;) {
    const int64_t ask = kPiece < kHeld - carried ? kPiece : kHeld - carried;
    AttributeItem r[] = {item_ptr(attr::bytes, held.data() + carried), item_i64(attr::stream_length, ask),
                         item_i64(attr::delivered, 0), item_i32(attr::saved_only, saved_only ? 1 : 0)};
    Status s = send(self, sel::read, std::span(r, 4));
    if (failed(s)) return s;
    const int64_t n = carried + r[2].v.i64;
    int64_t upto = n;
    if (s != is_st::end) {
      while (upto > 0 && held[size_t(upto - 1)] != '\n') --upto;
      if (upto == 0) upto = n;
    }
    AttributeItem w[] = {item_ptr(attr::bytes, held.data()), item_i64(attr::stream_length, upto)};
    if (Status ws = send(target, sel::write, std::span(w, 2)); failed(ws)) return ws;
    if (s == is_st::end) return 0;
    std::memmove(held.data(), held.data() + upto, size_t(n - upto));
    carried = n - upto;
  }
}

Status store_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ItemStoreStreamData* d = data(self);
  Status first = 0;
  if (d->directory) {
    Status s = xysclos(d->directory, 1);
    if (!failed(s)) s = xysdel(d->store, kDirectory, int32_t(sizeof kDirectory - 1), d->directory_number);
    if (failed(s)) first = s;
    d->directory = d->member = d->item = 0;
  }
  detach_work_store(d);
  release_buffer(self, d);
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(first) ? first : s;
}

constexpr Method kMethods[] = {
    {sel::new_, session_traced<store_new>, Bind::class_method},     {sel::write, session_traced<store_write>, Bind::instance},
    {sel::read, session_traced<store_read>, Bind::instance},        {sel::copy_into, session_traced<store_copy>, Bind::instance},
    {sel::save_point, session_traced<store_save_point>, Bind::instance}, {sel::prune, session_traced<store_prune>, Bind::instance},
    {sel::reset, session_traced<store_reset>, Bind::instance},      {sel::close, session_traced<store_close>, Bind::instance},
    {sel::delete_, session_traced<store_delete>, Bind::instance},   {sel::open, session_traced<store_nothing>, Bind::instance},
    {sel::seek, session_traced<store_nothing>, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkstrild(ClassRequest* request) {
  return setup_class(request,
                     {"YOL", "STREAM_ITEMSTORE", "YOL.STREAM", kModules, {}, int32_t(sizeof(ItemStoreStreamData))},
                     kMethods);
}
