// YOL.STREAM_MEMORY: a stream that keeps what is written in memory, one chunk a
// write, so it can be read back, sought (from 0) and copied line by line into
// another stream. Sections park their text in such streams.
#include <cstring>
#include <span>

#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/streams.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/session_trace.h"

namespace {
using textout::find_item;
using textout::item_value;

// Keeps written bytes as a linked list of chunks in the object's pool, with a read cursor made of
// a chunk pointer and an offset into that chunk. Writes append at the tail, reads carry the cursor
// across chunk borders, seek places it by walking the list, and close puts it back at the start
// with the data kept. A copy drives the stream through its own messages: open, seek to 0, then
// reads whose bytes go out as writes to the target.
constexpr int32_t kReadPiece = 500;
// Must hold a carried line start plus one full piece. The carried bytes follow a newline found in
// the latest piece, so there are at most 499 of them, and 499 + 500 = 999 fits. A larger
// kReadPiece needs a larger buffer here.
constexpr int32_t kCarry = 1000;

MemoryStreamData* data(Object* o) { return data_of<MemoryStreamData>(o, o->cls); }

Status memory_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  // Bound as a class method, so the new stream is the object in items[0], not self. Its name
  // starts as empty text.
  AttributeItem name = item_text(attr::name, "");
  Status n = send(items[0].v.obj, sel::set_attrs, std::span(&name, 1));
  return failed(n) ? n : s;
}

Status memory_open(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem*, Callable*) {
  if (count != 1) return stream_refuse("%zstreamOpen: parmcount: 1 required %d received", count);
  return 0;
}

// Appends one chunk holding a copy of the bytes; the stream is unchanged when
// memory runs out.
Status memory_write(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // A document's write may add its flush flag (2534) as a third item.
  const bool flag_only = count == 3 && items[2].id == attr::everything;
  if (count != 2 && !flag_only) return stream_refuse("%zstreamWrite: require 2 received %d parms", count);
  const int64_t length = item_value(items[1]);
  if (length < 0 || length > INT32_MAX) return stream_refuse("%zstreamWrite: bad length %d", int32_t(length));
  MemoryStreamData* d = data(self);
  auto* chunk = static_cast<MemoryChunk*>(pool_alloc(self->pool, sizeof(MemoryChunk)));
  char* bytes = chunk && length > 0 ? static_cast<char*>(pool_alloc(self->pool, length)) : nullptr;
  if (!chunk || (length > 0 && !bytes)) {
    if (chunk) pool_free(self->pool, chunk);
    xpslog("%zstreamWrite: out of memory");
    return st::out_of_memory;
  }
  if (length > 0) std::memcpy(bytes, items[0].v.ptr, static_cast<size_t>(length));
  chunk->bytes = bytes;
  chunk->length = static_cast<int32_t>(length);
  // Only the first chunk places the read cursor. A cursor that has already run off the end stays
  // null when more is written, until a seek or close sets it again.
  if (d->last)
    d->last->next = chunk;
  else
    d->first = d->read_chunk = chunk;
  d->last = chunk;
  d->size += static_cast<double>(length);
  return 0;
}

// Copies up to wanted bytes and returns how many were there. With chunks of 5 and 3 bytes, offset
// 3 and wanted 4, it takes the last 2 of the first chunk and 2 of the second, and leaves the
// offset at 2. A chunk read to its exact end is left at once, so the next read starts in the chunk
// after it.
int64_t read_into(MemoryStreamData* d, char* out, int64_t wanted) {
  int64_t done = 0;
  while (wanted > 0 && d->read_chunk) {
    MemoryChunk* c = d->read_chunk;
    const int64_t left = c->length - d->read_offset;
    if (wanted < left) {
      std::memcpy(out + done, c->bytes + d->read_offset, static_cast<size_t>(wanted));
      d->read_offset += static_cast<int32_t>(wanted);
      return done + wanted;
    }
    // An empty write leaves a chunk with null bytes, which must not reach memcpy.
    if (left > 0) std::memcpy(out + done, c->bytes + d->read_offset, static_cast<size_t>(left));
    done += left;
    wanted -= left;
    d->read_chunk = c->next;
    d->read_offset = 0;
  }
  if (wanted > 0) xpslog("%2zat EOF: more bytes requested than available");
  return done;
}

Status memory_read(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count != 3) return stream_refuse("%zstreamread: require 3 received %d parms", count);
  MemoryStreamData* d = data(self);
  const int64_t wanted = item_value(items[1]);
  int64_t done = 0;
  if (wanted >= 1) {
    if (!d->read_chunk)
      xpslog("%2zat EOF: more bytes requested than available");
    else
      done = read_into(d, static_cast<char*>(items[0].v.ptr), wanted);
  }
  // A short read still answers 0, so the caller learns of the end of the data only from this
  // count.
  items[2] = item_i64(attr::delivered, done);
  return 0;
}

Status memory_seek(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count != 1) return stream_refuse("%zstreamSeek: position required", count);
  const int64_t p = item_value(items[0]);
  if (p < 0) return stream_refuse("%zstreamSeek: negative seek not supported", 0);
  MemoryStreamData* d = data(self);
  if (static_cast<double>(p) >= d->size) {
    // Position 0 of an empty stream is allowed and leaves the cursor alone; any other position at
    // or past the size is refused.
    if (p == 0) return 0;
    return stream_refuse("%zstreamSeek: seekPos past EOF", 0);
  }
  int64_t start = 0;
  // With chunks of 5 and 3 bytes, position 6 passes the first (start becomes 5) and lands in the
  // second at offset 1. Empty chunks are passed over, since no position lies inside them.
  for (MemoryChunk* c = d->first; c; c = c->next) {
    if (p < start + c->length) {
      d->read_chunk = c;
      d->read_offset = static_cast<int32_t>(p - start);
      return 0;
    }
    start += c->length;
  }
  return stream_refuse("streamSeek: between bound offset not found", 0);
}

Status memory_close(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  MemoryStreamData* d = data(self);
  d->read_chunk = d->first;
  d->read_offset = 0;
  return 0;
}

Status memory_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  MemoryStreamData* d = data(self);
  for (MemoryChunk* c = d->first; c;) {
    MemoryChunk* next = c->next;
    if (c->bytes) pool_free(self->pool, c->bytes);
    pool_free(self->pool, c);
    c = next;
  }
  d->first = d->last = d->read_chunk = nullptr;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

Status open_with(Object* stream, char letter) {
  AttributeItem it = item_of(attr::access_letter, ty::byte);
  it.v.b = static_cast<int8_t>(letter);
  return send(stream, sel::open, std::span(&it, 1));
}

Status write_to(Object* target, const char* bytes, int64_t length) {
  AttributeItem w[] = {item_ptr(attr::bytes, const_cast<char*>(bytes)), item_i64(attr::stream_length, length)};
  return send(target, sel::write, std::span(w, 2));
}

// Moves the source into the target in whole lines. Every write's status
// counts: the first failure ends the copy and is returned.
Status copy_lines(Object* self, Object* target, int64_t size) {
  char carry[kCarry];
  int64_t total = 0;
  int32_t carried = 0;
  while (total < size || carried > 0) {
    const int64_t ask = size - total < kReadPiece ? size - total : kReadPiece;
    AttributeItem r[] = {item_ptr(attr::bytes, carry + carried), item_i64(attr::stream_length, ask),
                         item_i64(attr::delivered, 0)};
    // The read's status is not looked at; the delivered count decides, and it is set to 0 again
    // each round.
    if (ask > 0) send(self, sel::read, std::span(r, 3));
    const int64_t got = ask > 0 ? r[2].v.i64 : 0;
    if (got == 0 && carried == 0) {
      if (total < size) return stream_refuse("%zstreamCopy could not read source stream", 0);
      break;
    }
    const int32_t n = carried + static_cast<int32_t>(got);
    int32_t upto = n;
    while (upto > 0 && carry[upto - 1] != '\n') --upto;
    // Without a newline everything gathered is written, so a long line goes out in parts. The same
    // happens to an unterminated last line, which arrives here with nothing left to read. For
    // lines of 300 and 400 bytes, the first round writes 300 and carries 200, and the second reads
    // 200 and writes 400.
    if (upto == 0 || got == 0) upto = n;
    Status s = write_to(target, carry, upto);
    if (failed(s)) return s;
    std::memmove(carry, carry + upto, static_cast<size_t>(n - upto));
    carried = n - upto;
    total += got;
  }
  return 0;
}

Status memory_copy(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return stream_refuse("%zstreamCopy: target stream parm required", 0);
  Object* target = items[0].v.obj;
  const AttributeItem* keep_item = find_item(count, items, attr::keep_target);
  const bool keep = keep_item && item_value(*keep_item) != 0;
  open_with(self, 'I');
  const int64_t size = static_cast<int64_t>(data(self)->size);
  AttributeItem zero = item_i64(0, 0);
  send(self, sel::seek, std::span(&zero, 1));
  if (!keep) open_with(target, 'O');
  Status s = size > 0 ? copy_lines(self, target, size) : 0;
  // With keep_target set, the target is neither opened nor closed, so several sources can be
  // written into it one after another. The source is not rewound by a close then either, but the
  // next copy seeks to 0 itself.
  if (!keep) {
    send(self, sel::close);
    send(target, sel::close);
  }
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, session_traced<memory_new>, Bind::class_method}, {sel::open, session_traced<memory_open>, Bind::instance},
    {sel::write, session_traced<memory_write>, Bind::instance},  {sel::read, session_traced<memory_read>, Bind::instance},
    {sel::seek, session_traced<memory_seek>, Bind::instance},    {sel::copy_into, session_traced<memory_copy>, Bind::instance},
    {sel::close, session_traced<memory_close>, Bind::instance},  {sel::delete_, session_traced<memory_delete>, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkstrmld(ClassRequest* request) {
  return setup_class(request, {"YOL", "STREAM_MEMORY", "YOL.STREAM", kModules, {}, int32_t(sizeof(MemoryStreamData))},
                     kMethods);
}
