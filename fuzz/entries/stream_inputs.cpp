/*
 * Wraps several readers of stored data so that each can be run on one block of bytes. Most entry
 * points split the input, build a string table through with_table, make an object or pool, hand
 * the reader a TaggedCursor over the stream, and drop everything in reverse order. The tagset
 * entry points instead write the bytes into a store and restore from an open directory, and the
 * two format readers take the whole input unsplit. What is done with a restored object afterwards
 * exercises it but mostly leaves the answered status alone.
 */
#include "fuzz/entries/stream_inputs.h"

#include "fuzz/entries/file_inputs.h"

#include "host/core/big_endian.h"
#include "host/classes/methods.h"

#include <algorithm>
#include <cstring>
#include <span>
#include "host/classes/classes.h"
#include "host/stores/files.h"
#include "host/stores/itemstore.h"
#include "host/core/ids.h"
#include "host/core/pools.h"
#include "host/core/selectors.h"
#include "yol/formats/format_stream_values.h"
#include "yol/include/user_format_ranges.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/style_element.h"
#include "yol/include/template_element.h"
#include "yol/styles/style_internal.h"

namespace {
// The selector picks by remainder, so with these six kinds 7 gives index 1, TABLE. Reordering the
// list changes what existing inputs test.
constexpr const char* kKinds[] = {"TEMPLATE", "TABLE", "TREE", "TITLE", "COLUMN", "STYLE"};
// One selector byte and the four bytes of the length.
constexpr size_t kPrefix = 5;

// The pointers lead into the caller's data; nothing is copied, so an Input is usable only while
// that data is.
struct Input {
  uint8_t selector = 0;
  const uint8_t* strings = nullptr;
  int64_t strings_length = 0;
  const uint8_t* stream = nullptr;
  int64_t stream_length = 0;
};

// Cuts the input in two without copying. With 12 bytes and a length of 4, the strings take offsets
// 5 to 8 and the stream the 3 bytes from offset 9. An empty string table or an empty stream is
// accepted.
bool split(const uint8_t* data, size_t size, Input* in) {
  if (!data || size < kPrefix) return false;
  const uint32_t strings_length = be::load32(data + 1);
  // The size test above keeps this subtraction from wrapping. Comparing with what is left, rather
  // than adding to the length, also avoids an overflow: with 12 bytes, a length of 8 is refused
  // because only 7 remain.
  if (strings_length > size - kPrefix) return false;
  in->selector = data[0];
  in->strings = data + kPrefix;
  in->strings_length = strings_length;
  in->stream = in->strings + strings_length;
  in->stream_length = static_cast<int64_t>(size - kPrefix - strings_length);
  return true;
}

// Runs `read` with the input's string table, and deletes the table after.
template <class Read>
Status with_table(Object* manager, const Input& in, Read read) {
  StringTable* table = nullptr;
  Status s = string_table_from_bytes(manager, in.strings, in.strings_length, &table);
  if (failed(s)) return s;
  s = read(table);
  AttributeItem release = item_ptr(attr::positional, table);
  send(manager, sel::del_string_table, std::span(&release, 1));
  return s;
}

// Longest list of records whose attributes are exported.
constexpr int32_t kMostExports = 256;

// Answers null on failure; otherwise the caller owns the style and deletes it.
Object* new_style(Object* manager) {
  AttributeItem with_manager = item_obj(attr::string_manager, manager);
  Object* style = nullptr;
  return failed(host_new_inst("TEMPLATE", "STYLE", &style, nullptr, 1, &with_manager)) ? nullptr : style;
}

// A null list exports nothing. Each record is asked for by its own id, and a refused export does
// not stop the rest.
void export_list(Object* style, const StyleAttribute* list) {
  for (int32_t n = 0; list && n < kMostExports; list = list->next, ++n) {
    AttributeItem items[2] = {item_ptr(0, nullptr), item_of(static_cast<int16_t>(list->id), 0)};
    send(style, sel::export_style, std::span(items, 2));
  }
}

// What a document does with a style it read: its values, a copy per value,
// and inheritance into another style.
void use_style(Object* manager, Object* style) {
  const StyleData* d = style_data(style);
  export_list(style, d->static_list);
  export_list(style, d->dynamic_list);
  AttributeItem copy = item_obj_out(0);
  if (!failed(send(style, sel::duplicate, std::span(&copy, 1))) && copy.v.obj) {
    AttributeItem cell = item_text(0, "value");
    send(copy.v.obj, sel::format_val, std::span(&cell, 1));
    export_list(copy.v.obj, style_data(copy.v.obj)->dynamic_list);
    host_delete(copy.v.obj);
  }
  // The restored style is the source of the merge and the new one the receiver, which is deleted
  // while its source still exists.
  if (Object* other = new_style(manager)) {
    AttributeItem from = item_obj(0, style);
    send(other, sel::merge, std::span(&from, 1));
    host_delete(other);
  }
}
}  // namespace

constexpr char kTagsetStore[] = "QUVUSER.FUZZTAGS";
constexpr char kTagsetName[] = "FUZZ";

// The member is closed even when the append fails, and the append's failure is the one answered.
Status write_member(IsHandle directory, const char* name, const uint8_t* bytes, int64_t length) {
  IsHandle member = 0;
  Status s = xysopen(directory, &member, name, static_cast<int32_t>(std::strlen(name)), nullptr,
                     is_kind::member, is_access::write_new, nullptr);
  if (failed(s)) return s;
  s = itemstore_append(member, bytes, static_cast<size_t>(length));
  const Status c = xysclos(member, 1);
  return failed(s) ? s : c;
}

// The tagset's directory in a new store: its two members written, then
// opened again for reading (0 when any step fails).
IsHandle tagset_directory(IsHandle store, const Input& in) {
  IsHandle dir = 0;
  // Both opens store their handle in the same dir, first for writing and then for reading.
  const auto open = [&](int32_t access) {
    return xysopen(store, &dir, kTagsetName, static_cast<int32_t>(sizeof kTagsetName - 1), nullptr, is_kind::directory,
                   access, nullptr);
  };
  if (failed(open(is_access::write_new))) return 0;
  Status s = write_member(dir, "_strings_", in.strings, in.strings_length);
  if (!failed(s)) s = write_member(dir, "_def_", in.stream, in.stream_length);
  // The writing handle is closed before the second open, so the restore reads the members through
  // a fresh handle. A failed close counts as a failed write.
  const Status c = xysclos(dir, 1);
  dir = 0;
  if (failed(s) || failed(c) || failed(open(is_access::read))) return 0;
  return dir;
}

// What a document asks of a restored tagset's events.
void use_events(Object* tagset) {
  for (ElementEntry* e = template_data(tagset)->object_list; e; e = e->next) {
    Object* child = e->inline_area.reference.object;
    // Entries without an object are passed over, and so is a reference to the tagset's own parent,
    // which is not one of its events.
    if (!child || child == template_data(tagset)->parent) continue;
    AttributeItem out[7] = {};
    send(child, sel::begin_end, std::span(out, 7));
  }
}

const char* const* template_input_kinds(size_t* count) {
  *count = sizeof kKinds / sizeof kKinds[0];
  return kKinds;
}

Status restore_template_input(Object* manager, const uint8_t* data, size_t size) {
  Input in;
  if (!split(data, size, &in)) return st::stream_unreadable;
  return with_table(manager, in, [&](StringTable* table) {
    AttributeItem with_manager = item_obj(attr::string_manager, manager);
    Object* element = nullptr;
    Status s = host_new_inst("template", kKinds[in.selector % (sizeof kKinds / sizeof kKinds[0])], &element, nullptr,
                             1, &with_manager);
    if (failed(s)) return s;
    TaggedCursor cursor(in.stream, in.stream_length);
    // The reader takes its items by position: the cursor, the string table, then two objects that
    // are left null here.
    AttributeItem items[4] = {item_ptr(attr::positional, &cursor), item_ptr(attr::positional, table), item_obj(attr::positional, nullptr), item_obj(attr::positional, nullptr)};
    s = send(element, sel::restore_yourself, std::span(items, 4));
    // Deleted after a failed restore as well, and before with_table releases the string table.
    host_delete(element);
    return s;
  });
}

Status restore_style_input(Object* manager, const uint8_t* data, size_t size) {
  Input in;
  if (!split(data, size, &in)) return st::stream_unreadable;
  return with_table(manager, in, [&](StringTable* table) {
    Object* style = new_style(manager);
    if (!style) return st::class_not_found;
    TaggedCursor cursor(in.stream, in.stream_length);
    // The id of the fourth item tells the style how it is being asked for: an odd selector such as
    // 3 gives attr::parent, an even one such as 2 gives 0.
    const int16_t asked_as = (in.selector & 1) ? attr::parent : 0;
    AttributeItem items[4] = {item_ptr(0, &cursor), item_ptr(0, table), item_obj(0, nullptr), item_obj(asked_as, nullptr)};
    Status s = send(style, sel::restore_yourself, std::span(items, 4));
    // Only a style that was restored without failure is used; a partly read one goes straight to
    // deletion.
    if (!failed(s)) use_style(manager, style);
    host_delete(style);
    return s;
  });
}

Status read_format_stream_input(const uint8_t* data, size_t size) {
  CursorValues values(data, static_cast<int64_t>(size));
  CntlinRecord record{};
  int32_t rows = 0;
  // The callback answers 0 for every row, so it gives the replay no reason to stop before the
  // stream ends or proves unreadable.
  return replay_stored_format(values, &record, [&rows] {
    ++rows;
    return Status{0};
  });
}

Status load_user_format_input(Object* format, const uint8_t* data, size_t size) {
  // The entry has to be in the catalog before the load, which finds it by the name FUZZ.
  Status s = write_fuzz_entry("FORMATS", "FORMAT", data, size);
  if (failed(s)) return s;
  AttributeItem name = item_text(attr::positional, "FUZZ");
  s = send(format, sel::load, std::span(&name, 1));
  if (failed(s)) return s;
  // One item serves the whole walk: it starts as a null pointer and is handed to next again for
  // each range.
  AttributeItem range = item_of(kRangeItem, ty::v64);
  range.v.ptr = nullptr;
  while ((s = send(format, sel::next, std::span(&range, 1))) == 0) {
  }
  // The loop leaves on any nonzero status. The end of the ranges is the normal way out and becomes
  // 0; anything else is answered as it stands.
  return status_is(s, st::iter_end) ? 0 : s;
}

Status read_conditional_list_input(TaskContext* context, Object* manager, const uint8_t* data, size_t size) {
  Input in;
  if (!split(data, size, &in)) return st::stream_unreadable;
  return with_table(manager, in, [&](StringTable* table) {
    // The list gets a pool of its own, so this input's entries can be dropped together without
    // touching the context's other memory.
    Pool* pool = wmrpc(0, 4096, 0, context);
    if (!pool) return st::out_of_memory;
    ConditionalList head = nullptr;
    TaggedCursor cursor(in.stream, in.stream_length);
    Status s = yolsgrf(&head, pool, &cursor, table);
    // Runs after a failed read too, to take back the entries read so far, and must come before the
    // pool that holds them is deleted.
    yoldelf(&head, pool);
    xmpoold(pool);
    return s;
  });
}

Status restore_data_object_input(Object* manager, const uint8_t* data, size_t size) {
  Input in;
  if (!split(data, size, &in)) return st::stream_unreadable;
  return with_table(manager, in, [&](StringTable* table) {
    AttributeItem with_manager = item_obj(attr::string_manager, manager);
    Object* object = nullptr;
    Status s = host_new_inst("yol", "data", &object, nullptr, 1, &with_manager);
    if (failed(s)) return s;
    TaggedCursor cursor(in.stream, in.stream_length);
    AttributeItem items[4] = {item_ptr(attr::positional, &cursor), item_ptr(attr::positional, table),
                              item_obj(attr::positional, nullptr), item_obj(attr::positional, nullptr)};
    s = send(object, sel::restore_yourself, std::span(items, 4));
    // Only a restored object is dumped, and the dump's status is not answered, so the result tells
    // of the restore alone.
    if (!failed(s)) send(object, sel::dump, std::span<AttributeItem>());
    host_delete(object);
    return s;
  });
}

// Because the callback answers 0, events that refuse begin_end do not count; the status is that of
// the writing and the restore.
Status restore_tagset_input(Object* manager, const uint8_t* data, size_t size) {
  return with_tagset_input(manager, data, size, [](Object* tagset) {
    use_events(tagset);
    return Status{0};
  });
}

// The restore reads from the open directory rather than a cursor, so both handles must stay open
// until use has returned. No string table is built here: the strings lie in the directory as a
// member, and the manager is passed where the other readers take a table.
Status with_tagset_input(Object* manager, const uint8_t* data, size_t size, const std::function<Status(Object*)>& use) {
  Input in;
  if (!split(data, size, &in)) return st::stream_unreadable;
  IsHandle store = 0;
  Status s = xysopen(0, &store, kTagsetStore, static_cast<int32_t>(sizeof kTagsetStore - 1), nullptr, is_kind::store,
                     is_access::write_new, nullptr);
  if (failed(s)) return s;
  const IsHandle dir = tagset_directory(store, in);
  AttributeItem with_manager = item_obj(attr::string_manager, manager);
  Object* tagset = nullptr;
  // A directory that could not be written or reopened is reported as such, and no tagset is made.
  if (!dir) s = st::stream_not_written;
  else s = host_new_inst("template", "tagset", &tagset, nullptr, 1, &with_manager);
  if (!failed(s)) {
    const int16_t asked_as = (in.selector & 1) ? attr::parent : 0;
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, manager),
                              item_obj(attr::positional, nullptr), item_obj(asked_as, nullptr)};
    s = send(tagset, sel::restore, std::span(items, 4));
    if (!failed(s)) {
      // Only a failure of use replaces the restore's status; any other answer from it is dropped.
      const Status used = use(tagset);
      if (failed(used)) s = used;
    }
  }
  // The tagset goes first, then the directory it was restored from, then the store that holds the
  // directory; steps that were never reached are skipped.
  if (tagset) host_delete(tagset);
  if (dir) xysclos(dir, 1);
  xysclos(store, 1);
  return s;
}
