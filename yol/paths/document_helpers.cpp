// The document manager of the session, saved user formats, stored object
// headers, the growable byte buffer and the names of entry kinds.
#include "yol/paths/document_helpers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "host/core/ids.h"
#include "host/core/tasks.h"
#include "hostcm/entry_keys.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/persist/property_bags.h"
#include "yol/include/string_services.h"
#include "hostcm/tagged_stream.h"

namespace {
constexpr char kManagerContext[] = "__YOL_DOCMAN";
// The length of the name above without its terminator; the two must change together.
constexpr int32_t kManagerContextLength = 12;
constexpr int16_t kDeleteFromExit = 1975;

// `load` of a name that is one of the host's own formats.
constexpr Status kHostFormat = st::make(0x001222B5u);
// Member names of saved formats fit 50 bytes with their terminator.
constexpr size_t kMemberNameMax = 49;

constexpr int32_t kEntryMessageTable = 580;
constexpr int32_t kBufferFirstSize = 40;
// The capacity and length of a DocBuffer are 16-bit signed numbers, so this is the largest size
// they can hold.
constexpr int32_t kBufferMax = 0x7FFF;

// The exit handler of the manager's context: unlinks the session's reference
// and deletes the manager.
void cleanup(TaskContext* context, int32_t) {
  SessionControlBlock* b = yolggcb(context);
  Object* manager = b ? b->doc_manager.object : nullptr;
  if (!manager) return;
  // The session's reference goes first, so that the session block does not point at a manager that
  // is being deleted.
  obj_ref_unlink(&b->doc_manager);
  AttributeItem it = item_flag(kDeleteFromExit, 1);
  host_delete(manager, 1, &it);
}

Status new_format_stream(Object** stream) {
  return host_new_inst("format", "stream", stream, nullptr);
}

// The prefix and backslash take 10 bytes, so the 49-byte limit that docsf checks leaves 39 for the
// format's name.
std::string saved_format_member(std::string_view name) {
  return std::string(kSavedFormatsDirectory) + '\\' + std::string(name);
}

// The answer means something only when the status is good, so the caller has to look at both.
bool permanent_format(Object* stream, Status* s) {
  AttributeItem it = item_flag(attr::permanent, 0);
  *s = send(stream, sel::get_attrs, it);
  return it.p.flag != 0;
}

// Steps after a successful load: write the format unless it is permanent.
Status save_loaded(Object* stream, IsHandle document, std::string_view name) {
  Status s = 0;
  // Both ways out share one return: a permanent format answers the good status and writes nothing,
  // a failed query answers its failure.
  if (permanent_format(stream, &s) || failed(s)) return s;
  const std::string member = saved_format_member(name);
  AttributeItem items[3] = {item_stream(attr::store, document), item_text(attr::name, member),
                            item_i32(attr::number, 0)};
  return send(stream, sel::write, items);
}

// Reads entry after entry through the same stream until the directory reports its end, which
// counts as success. The first failure stops the loop, and formats read before it are not taken
// back.
Status read_saved_formats(Object* stream, IsHandle directory, TaskContext* context) {
  DirectoryRecord record;
  for (;;) {
    Status s = itemstore_next_entry(directory, &record);
    if (status_is(s, is_st::end)) return 0;
    if (failed(s)) return s;
    AttributeItem items[4] = {
        item_stream(attr::store, directory),
        item_text(attr::name, std::string_view(record.name, record.name_length)),
        item_i32(attr::number, record.number), item_ptr(attr::task_context, context)};
    s = send(stream, sel::read, std::span(items, 4));
    if (failed(s)) return s;
  }
}

// One name of a stored object header: its tag, then a counted text of at most
// `limit` bytes, copied into `name`.
Status read_header_name(TaggedCursor& cursor, int16_t tag, int32_t limit, std::string* name) {
  int16_t found = 0;
  if (cursor.read_i16(&found) != 0 || found != tag) return docstatus::not_restored;
  int32_t length = 0;
  if (cursor.read_i32(&length) != 0 || length < 0) return docstatus::not_restored;
  // An overlong name gets a status of its own, which docrsob passes on unchanged. The check comes
  // before the string is sized, so a damaged length cannot cause a huge allocation.
  if (length > limit) return st::stream_unreadable;
  name->assign(static_cast<size_t>(length), '\0');
  return cursor.read_bytes(name->data(), length) != 0 ? docstatus::not_restored : 0;
}

// The owner must not be null: its pool is read at once to find the class factory. docrsob checks
// this before calling.
Status make_object(Pool* pool, Object* owner, const std::string& package, const std::string& cls, Object** out) {
  Object* factory = xobinit(owner->pool ? owner->pool->owner : nullptr);
  if (!factory) return docstatus::not_restored;
  AttributeItem items[5] = {item_text(attr::class_package, package), item_text(attr::class_name, cls),
                            item_obj_out(attr::result_object), item_ptr(attr::pool, pool),
                            item_obj(attr::string_manager, owner)};
  // The factory puts the new object into the third item, which is read back by its position;
  // reordering the items means changing that index as well.
  Status s = send(factory, sel::new_inst, std::span(items, 5));
  *out = failed(s) ? nullptr : items[2].v.obj;
  // A send that succeeds but delivers no object is a failure too.
  return *out ? 0 : docstatus::not_restored;
}

Status restore_object(TaggedCursor* cursor, Object* object, Object* owner, Object* argument) {
  // Limits how deeply stored objects may nest. Each successful enter needs its leave, so
  // leave_object runs before the status is returned, even when the restore failed.
  if (!cursor->enter_object(tagged::kMaxDepth)) return docstatus::not_restored;
  AttributeItem items[3] = {item_ptr(attr::positional, cursor), item_ptr(attr::positional, owner), item_obj(attr::positional, argument)};
  Status s = send(object, sel::restore_yourself, items);
  cursor->leave_object();
  return s;
}

int32_t entry_message(const doc_entry& e) { return doc_entry_kind_message(e.type_flags, e.kind); }
}  // namespace

Status docgdm(Object** manager) {
  if (manager) *manager = nullptr;
  SessionControlBlock* b = yoltini(nullptr);
  if (!b) return st::no_session_block;
  // Later calls find the linked manager and skip the whole creation.
  if (!b->doc_manager.object) {
    TaskContext* context = nullptr;
    Status s = xytrcrt(b->context, kManagerContext, kManagerContextLength, 0, &context);
    if (failed(s)) return s;
    Object* made = nullptr;
    AttributeItem placement = item_ptr(attr::task_context, context);
    s = host_new_inst("yol", "doc_manager", &made, &placement);
    if (failed(s)) return s;
    int32_t handle = 0;
    // The exit handler is what deletes the manager when its context ends. If it cannot be
    // registered, the manager is deleted at once rather than left without anyone to remove it.
    s = wtrscrt(context, &handle, nullptr, cleanup);
    if (failed(s)) {
      host_delete(made);
      return s;
    }
    // Linked last, so the session never refers to a manager whose set-up failed halfway.
    obj_ref_link(&b->doc_manager, made);
  }
  // A caller may pass null just to make sure that the manager exists.
  if (manager) *manager = b->doc_manager.object;
  return 0;
}

Status docsf(Object* object, IsHandle document, const char* name, int32_t length) {
  if (!name || length <= 0) return 0;
  // The length is cut to what wzstrip leaves, so a name of blanks only ends up empty and counts as
  // nothing to save.
  const std::string_view format(name, static_cast<size_t>(wzstrip(name, length)));
  if (format.empty()) return 0;
  // A backslash would add a level to the member name and a zero byte would end it early, so both
  // are refused, as is a name over the limit.
  if (!object || format.find('\\') != std::string_view::npos || format.find('\0') != std::string_view::npos ||
      saved_format_member(format).size() > kMemberNameMax)
    return docstatus::not_saved;
  Object* stream = nullptr;
  if (failed(new_format_stream(&stream))) return docstatus::not_saved;
  AttributeItem load = item_text(attr::name, format);
  Status s = send(stream, sel::load, load);
  // The host-format status is not a failure, but such a format is the host's own and needs no copy
  // in the document.
  const bool loaded = !failed(s) && !status_is(s, kHostFormat);
  s = loaded ? save_loaded(stream, document, format) : 0;
  // The stream is deleted whether or not the write succeeded, and a failed delete alone is enough
  // to report not_saved.
  const Status deleted = host_delete(stream);
  return failed(s) || failed(deleted) ? docstatus::not_saved : 0;
}

Status docrpf(Object* object, IsHandle directory, Pool* pool) {
  if (!object) return docstatus::not_restored;
  Object* stream = nullptr;
  if (failed(new_format_stream(&stream))) return docstatus::not_restored;
  // Without a pool, or with one that has no owner, the formats are read in the current context.
  TaskContext* context = pool && pool->owner ? pool->owner : host_current_context();
  const Status s = read_saved_formats(stream, directory, context);
  const Status deleted = host_delete(stream);
  return failed(s) || failed(deleted) ? docstatus::not_restored : 0;
}

// The header goes in before the object's own data, the order in which docrsob reads them back.
// Without a table only the header is written.
Status docstob(IsHandle member, Object* object, StringTable* table, IsHandle document) {
  if (!member || !object || failed(yolstob(member, object, nullptr))) return docstatus::not_saved;
  if (!table) return 0;
  AttributeItem items[3] = {item_stream(attr::positional, member), item_ptr(attr::positional, table), item_stream(attr::positional, document)};
  return send(object, sel::persist_yourself, items);
}

Status docrsob(TaggedCursor* cursor, Pool* pool, Object* owner, Object* argument, Object** out) {
  if (out) *out = nullptr;
  if (!cursor || !pool || !out) return docstatus::not_restored;
  std::string package, cls;
  // The package name precedes the class name in the stream, and the second is read only if the
  // first was good.
  Status s = read_header_name(*cursor, tag::package, kMaxPackageName, &package);
  if (s == 0) s = read_header_name(*cursor, tag::class_name, kMaxClassName, &cls);
  if (s != 0) return s;
  // Checked only after the header has been read, so the cursor already stands behind it when this
  // fails.
  if (!owner) return docstatus::not_restored;
  Object* object = nullptr;
  if (failed(make_object(pool, owner, package, cls, &object))) return docstatus::not_restored;
  // The caller sees the object only once it is fully restored; until then the result stays null.
  if (failed(restore_object(cursor, object, owner, argument))) {
    host_delete(object);
    return docstatus::not_restored;
  }
  *out = object;
  return 0;
}

Status docsstr(DocBuffer* buffer, const void* source, TaggedCursor* cursor, int32_t length, Pool* pool) {
  // This range check also makes the later casts to 16 bits lossless.
  if (!buffer || length < 0 || length > kBufferMax) return st::stream_unreadable;
  if (buffer->capacity <= 0 || !buffer->bytes) {
    buffer->bytes = static_cast<uint8_t*>(pool_alloc(pool, kBufferFirstSize, 0x2000));
    if (!buffer->bytes) return st::out_of_memory;
    buffer->capacity = kBufferFirstSize;
  }
  // Growth goes to exactly the requested length, and a buffer never shrinks: 30 bytes fit the
  // first 40, while 100 raise the capacity to 100.
  if (buffer->capacity < length) {
    auto* grown = static_cast<uint8_t*>(xmrealc(pool, buffer->bytes, length));
    // The old bytes and capacity stay in place when growing fails, so the buffer remains usable.
    if (!grown) return st::out_of_memory;
    buffer->bytes = grown;
    buffer->capacity = static_cast<int16_t>(length);
  }
  buffer->length = static_cast<int16_t>(length);
  // The source wins over the cursor when both are given, and the cursor then does not advance.
  if (source) {
    std::memcpy(buffer->bytes, source, static_cast<size_t>(length));
    return 0;
  }
  if (cursor) return cursor->read_bytes(buffer->bytes, length) != 0 ? st::short_read : 0;
  std::memset(buffer->bytes, 0, static_cast<size_t>(length));
  return 0;
}

Status doctype(Object* string_manager, const doc_entry* entry, StringHandle* out) {
  // With nowhere to put the handle, the message is not looked up at all.
  if (!out) return 0;
  *out = entry ? yolsmsg(string_manager, kEntryMessageTable, entry_message(*entry)) : nullptr;
  return 0;
}
