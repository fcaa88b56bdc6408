// YOL.STREAM: the base of every output stream. It keeps the stream's name, line
// terminator, size and translation table; its own open, write, copy and close
// do nothing, so a subclass takes over only what it offers.
#include <cstring>

#include "destinations/generic/include/text/text_ids.h"
#include "destinations/generic/text/streams.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/session_trace.h"

namespace {
using textout::find_last;
using textout::item_text_of;

// Size of the block handed to zgettab. wzsttbl indexes it with one unsigned byte, so it reads only
// the first 256 bytes.
constexpr int32_t kTableBlock = 512;
constexpr int32_t kHostTable = 205;
constexpr int32_t kNoMemoryMessage = 116;

StreamData* data(Object* o) { return data_of<StreamData>(o, o->cls); }

// Clearing the pointer makes a second call harmless, as when stream_new drops a table and then
// deletes the stream.
void free_table(Object* obj, StreamData* d) {
  if (d->table) pool_free(obj->pool, d->table);
  d->table = nullptr;
}

// Loads the named translation table into the stream's table block.
Status load_table(Object* obj, StreamData* d, std::string_view name) {
  // A name longer than the field is cut, a shorter one is padded with blanks, and the length
  // records only the bytes kept.
  const size_t kept = name.size() < sizeof d->table_name.name ? name.size() : sizeof d->table_name.name;
  std::memset(d->table_name.name, ' ', sizeof d->table_name.name);
  std::memcpy(d->table_name.name, name.data(), kept);
  d->table_name.length = static_cast<int16_t>(kept);
  // A block the stream already has is used again, so loading another table does not leak the
  // first.
  if (!d->table) d->table = static_cast<uint8_t*>(pool_alloc(obj->pool, kTableBlock));
  if (!d->table) {
    xpmlog(kHostTable, kNoMemoryMessage, {std::string(name.substr(0, kept))});
    // The message has been logged at this point, and the status tells the caller so.
    return st::reported;
  }
  // On failure the block stays attached to the stream; stream_new is the one that frees it.
  return zgettab(&d->table_name, d->table, nullptr);
}

Status stream_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return stream_refuse("%znew: too few items (%d)", count);
  // Item 0 is made an object item first, because the parent's new returns the stream there.
  items[0].id = 0;
  items[0].type = ty::object;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) {
    xprrlog(0, s);
    return s;
  }
  Object* obj = items[0].v.obj;
  StreamData* d = data(obj);
  d->created = 1;
  const AttributeItem* table = find_last(count, items, attr::translation_table, 1);
  const std::string_view name = table ? item_text_of(*table) : std::string_view{};
  // No table name means no table, and wzsttbl leaves the bytes as they are when the table is null.
  if (name.empty()) {
    free_table(obj, d);
    return s;
  }
  Status t = load_table(obj, d, name);
  if (failed(t)) {
    // A failed allocation gives st::reported with no block attached. After other failures the
    // block is freed here, and the free in stream_delete then finds null.
    if (t != st::reported) free_table(obj, d);
    send(obj, sel::delete_);
    // Item 0 must not keep pointing at the stream that was just deleted.
    items[0].v.obj = nullptr;
    return t;
  }
  return s;
}

// Releases the table and the three owned texts before the parent's delete, while the object's pool
// and data are still there. A failing parent is logged and its status still returned.
Status stream_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  StreamData* d = data_of<StreamData>(self, context);
  free_table(self, d);
  textout::owned_free(self->pool, &d->second);
  textout::owned_free(self->pool, &d->name);
  textout::owned_free(self->pool, &d->terminator);
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (failed(s)) xprrlog(0, s);
  return s;
}

// Answers success, so a caller can open, write and close any stream; a subclass that has no write
// of its own accepts bytes and drops them.
Status stream_nothing(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

Status stream_text_attr(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items,
                        Callable*) {
  StreamData* d = data_of<StreamData>(self, context);
  // One accessor serves three texts, and an id other than the first two falls through to the
  // terminator. A further text attribute bound to this method needs its own case here.
  textout::OwnedText* slot = items[0].id == attr::second_text ? &d->second
                             : items[0].id == attr::name      ? &d->name
                                                              : &d->terminator;
  return textout::owned_access(self, slot, selector, items);
}

constexpr int32_t rw = attraccess::read_write;
// An offset of -1 means the value has no plain field behind it. The first three are served by
// stream_text_attr through the accessor entries in kMethods; the last three have no accessor in
// this class.
const AttributeDeclaration kAttributes[] = {
    {attr::second_text, -1, rw, ty::text, 0, 0, 0},
    {attr::name, -1, rw, ty::text, 0, 0, 0},
    {attr::line_terminator, -1, rw, ty::text, 0, 0, 0},
    {attr::translation_table, int32_t(offsetof(StreamData, table)), rw, ty::pointer, 0, 0, 0},
    {attr::stream_size, int32_t(offsetof(StreamData, size)), rw, ty::dbl, 0, 0, 0},
    {attr::parent_element, int32_t(offsetof(StreamData, unused)), rw, ty::object, 0, 0, 0},
    {attr::stream_created, int32_t(offsetof(StreamData, created)), rw, ty::i32, 0, 0, 0},
    {attr::stream_length, -1, rw, ty::i64, 0, 0, 0},
    {attr::declared_stream_length, -1, rw, ty::i64, 0, 0, 0},
    {attr::delivered, -1, rw, ty::i64, 0, 0, 0},
};
constexpr Method kMethods[] = {
    {sel::new_, session_traced<stream_new>, Bind::class_method},
    {sel::delete_, session_traced<stream_delete>, Bind::instance},
    {sel::open, session_traced<stream_nothing>, Bind::instance},
    {sel::write, session_traced<stream_nothing>, Bind::instance},
    {sel::copy_into, session_traced<stream_nothing>, Bind::instance},
    {sel::close, session_traced<stream_nothing>, Bind::instance},
    {attr::second_text, stream_text_attr, Bind::accessor},
    {attr::name, stream_text_attr, Bind::accessor},
    {attr::line_terminator, stream_text_attr, Bind::accessor},
    {sel::flush, nullptr, Bind::declared},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

// Translates in place. The cast to unsigned matters where char is signed: byte 0xE9 would be index
// -23, but becomes 233. A null buffer or table, or a length of 0 or less, changes nothing.
void wzsttbl(char* buffer, int64_t length, const uint8_t* table) {
  for (int64_t i = 0; buffer && table && i < length; ++i)
    buffer[i] = static_cast<char>(table[static_cast<uint8_t>(buffer[i])]);
}

// Shared way out for calls with too few items: logs the format with its single integer and returns
// tst::refused, so callers can return the result directly.
Status stream_refuse(const char* format, int32_t value) {
  xpslog(format, value);
  return tst::refused;
}

namespace {
constexpr int32_t kRefusalTable = 580;
constexpr int32_t kCopyMessage = 79, kSizeMessage = 80;
}  // namespace

// Not bound in this class's own table; a subclass binds it to operations it cannot offer. The
// catalog stream uses it for read and seek as well as copy_into.
Status stream_copy_refused(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  xpmlog(kRefusalTable, kCopyMessage);
  return tst::refused;
}

Status stream_size_refused(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  xpmlog(kRefusalTable, kSizeMessage);
  return tst::refused;
}

Status mrkstrld(ClassRequest* request) {
  return setup_class(request, {"YOL", "STREAM", "BASE.OBJECT", kModules, kAttributes, int32_t(sizeof(StreamData))},
                     kMethods);
}
