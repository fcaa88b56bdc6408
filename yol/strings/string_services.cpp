// The string services of the exported vector. Each builds the items of a
// YOL.STRING_MANAGER method and calls it on the store directly.
#include "yol/include/string_services.h"

#include <algorithm>
#include <cstring>

#include "host/parsing/names.h"
#include "host/core/ids.h"
#include "yol/strings/format_specs.h"
#include "yol/strings/string_format.h"

namespace {
constexpr int32_t kMaxItemText = 0xFFFF;  // the longest text a counted item carries

// A null manager stands for the store of the current task. yolgsm can give null too, so callers
// still have to test the result.
Object* manager_or_task(Object* manager) { return manager ? manager : yolgsm(); }

// A length of -1 means a zero-terminated text; other negative lengths and a null text count as
// empty. For "abc", -1 gives 3 and -5 gives 0.
int32_t text_length(const char* text, int32_t length) {
  if (!text) return 0;
  return length == -1 ? static_cast<int32_t>(std::strlen(text)) : std::max(length, 0);
}

AttributeItem handle_item(int16_t id, StringHandle handle) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = handle;
  return it;
}

// Calls `add` with the given items after item 0; the handle it returns.
StringHandle add(Object* manager, AttributeItem* items, int32_t count) {
  // Item 0 is reserved for the resulting handle, which is why the callers fill from index 1 and
  // why count includes it. No manager and a failed call both give a null handle.
  if (!manager) return nullptr;
  items[0] = handle_item(0, nullptr);
  if (failed(wobmth(manager, nullptr, sel::add_string, count, items))) return nullptr;
  return static_cast<StringHandle>(items[0].v.ptr);
}

// A text (with its variable argument list when given) as a string, or a name.
StringHandle add_text(Object* manager, const char* text, int32_t length, va_list* args, bool name) {
  int32_t n = text_length(text, length);
  if (n == 0 || n > kMaxItemText) return nullptr;
  AttributeItem items[4];
  int32_t count = 1;
  items[count++] = item_text(attr::text, std::string_view(text, static_cast<size_t>(n)));
  // The address of the caller's va_list is passed on, so the public function must not call va_end
  // before the add returns.
  if (args) items[count++] = item_ptr(attr::va_list_ptr, args);
  if (name) items[count++] = item_i32(attr::name_mode, namemode::ordinary);
  return add(manager, items, count);
}

StringHandle add_message(Object* manager, int32_t table, int32_t number, va_list* args) {
  AttributeItem items[4];
  int32_t count = 1;
  items[count++] = item_i32(attr::message_table, table);
  items[count++] = item_i32(attr::message_number, number);
  if (args) items[count++] = item_ptr(attr::va_list_ptr, args);
  return add(manager, items, count);
}

// `get` of one handle into a buffer (the store's scratch buffer when null).
Status get_into(Object* manager, StringHandle handle, char* buffer, int32_t capacity, const char** text,
                int32_t* length) {
  AttributeItem items[3] = {handle_item(attr::string_handle, handle), item_of(attr::objects, ty::list),
                            item_of(attr::buffer, ty::text)};
  items[1].v.counted.len = 0xFFFF;  // count -1: no data sources, named references stay as written
  items[2].v.counted.cap = static_cast<uint16_t>(capacity);
  items[2].p.ptr = buffer;
  Status s = send(manager, sel::get_string, std::span(items, 3));
  *text = items[2].p.text;
  *length = *text ? static_cast<int32_t>(items[2].v.counted.len) : 0;
  return s;
}

// Formats into the store's scratch buffer; the caller holds the lock when the
// result must stay put.
int32_t format_into_scratch(StringManagerData* m, const char* format, int32_t length, va_list* args) {
  // The records are empty here and are filled from the va_list, so arg_count is the capacity of
  // the array; rebuild_key instead passes filled records and their number.
  ArgumentRecord records[kMaxArguments];
  int32_t collected = 0, written = 0;
  strfmt::ParseRequest r;
  r.manager = m;
  r.format = format;
  r.length = length;
  r.args = records;
  r.arg_count = kMaxArguments;
  r.collected = &collected;
  r.out = m->scratch;
  r.out_size = kScratchSize;
  r.out_length = &written;
  r.va = args;
  r.escape = 0;
  r.resolve = 1;
  strfmt::parse(r);
  // The reported length is held within the scratch buffer, so that callers can use it as a copy
  // size.
  return std::clamp(written, 0, kScratchSize);
}

Status format_v(Object* manager, const char* format, int32_t length, const char** text, int32_t* out_length,
                va_list* args, std::string* copy) {
  *text = nullptr;
  *out_length = 0;
  Object* store = manager_or_task(manager);
  int32_t n = text_length(format, length);
  // Having no store or an empty format is no error: the status is 0, with a null text and length
  // 0.
  if (!store || n == 0) return 0;
  StringManagerData* m = string_manager_data(store);
  // The lock keeps another task from formatting into the buffer meanwhile.
  StoreLock lock(m);
  *out_length = format_into_scratch(m, format, n, args);
  *text = m->scratch;
  // The copy has to be made while the lock is held; *text still points into the scratch buffer
  // after the lock is gone and lasts only until the next use of that buffer.
  if (copy) copy->assign(m->scratch, static_cast<size_t>(*out_length));
  return 0;
}

}  // namespace

StringHandle yoltxt(const char* text, int32_t length) { return yolstxt(nullptr, text, length); }

StringHandle yolstxt(Object* manager, const char* text, int32_t length) {
  return add_text(manager_or_task(manager), text, length, nullptr, false);
}

StringHandle yoltxts(const char* format, int32_t length, ...) {
  va_list args;
  va_start(args, length);
  StringHandle h = add_text(yolgsm(), format, length, &args, false);
  va_end(args);
  return h;
}

StringHandle yolstxs(Object* manager, const char* format, int32_t length, ...) {
  va_list args;
  va_start(args, length);
  StringHandle h = add_text(manager_or_task(manager), format, length, &args, false);
  va_end(args);
  return h;
}

// A name takes the same path as a text and differs only by the name_mode item that add_text
// appends.
StringHandle yolznam(const char* text, int32_t length) {
  return add_text(yolgsm(), text, length, nullptr, true);
}

StringHandle yolznms(const char* format, int32_t length, ...) {
  va_list args;
  va_start(args, length);
  StringHandle h = add_text(yolgsm(), format, length, &args, true);
  va_end(args);
  return h;
}

StringHandle yolmsg(int32_t table, int32_t number) { return add_message(yolgsm(), table, number, nullptr); }

// Unlike in yolstxt, a null manager is not replaced by the task's store: add answers it with a
// null handle.
StringHandle yolsmsg(Object* manager, int32_t table, int32_t number) {
  return add_message(manager, table, number, nullptr);
}

StringHandle yolmsgs(int32_t table, int32_t number, ...) {
  va_list args;
  va_start(args, number);
  StringHandle h = add_message(yolgsm(), table, number, &args);
  va_end(args);
  return h;
}

StringHandle yolsmgs(Object* manager, int32_t table, int32_t number, ...) {
  va_list args;
  va_start(args, number);
  StringHandle h = add_message(manager, table, number, &args);
  va_end(args);
  return h;
}

Status yolgstr(Object* manager, StringHandle handle, const char** text, int32_t* length) {
  *text = nullptr;
  *length = 0;
  Object* store = manager_or_task(manager);
  if (!store) return st::no_task_block;
  // With no buffer given the text lies in the store's scratch buffer, so the caller must use or
  // copy it before the store expands or formats another string.
  return get_into(store, handle, nullptr, 0, text, length);
}

std::string yolgstr_copy(Object* manager, StringHandle handle, Status* status) {
  Object* store = manager_or_task(manager);
  Status s = st::no_task_block;
  std::string out;
  if (store) {
    // A buffer of our own: the store's scratch buffer is not involved.
    std::string buffer(static_cast<size_t>(kScratchSize), '\0');
    const char* text = nullptr;
    int32_t length = 0;
    s = get_into(store, handle, buffer.data(), kScratchSize, &text, &length);
    // A failed call gives an empty string, so the status is the only way to tell it from an empty
    // text.
    if (!failed(s) && text) out.assign(text, static_cast<size_t>(std::clamp(length, 0, kScratchSize)));
  }
  if (status) *status = s;
  return out;
}

int32_t yolslen(StringHandle handle) {
  Object* store = yolgsm();
  // No store, a null handle and a failed call all give 0, the same answer as for a string of
  // length zero.
  if (!store || !handle) return 0;
  AttributeItem items[2] = {handle_item(attr::string_handle, handle), item_of(attr::max_length, ty::i32)};
  if (failed(send(store, sel::length, std::span(items, 2)))) return 0;
  return items[1].v.i32;
}

Status yolsraw(Object*, StringHandle handle, const char** text, int32_t* length) {
  *text = nullptr;
  *length = 0;
  EntryFields fields;
  // Every path returns 0; a caller learns that there is no raw text from *text being null.
  // Messages and strings with arguments have none, because their text exists only after expansion.
  if (!handle || !string_entry_fields(handle, &fields)) return 0;
  if ((fields.flags & (entryflag::message | entryflag::formatted)) != 0 || !fields.text) return 0;
  *text = fields.text;
  *length = fields.text_length;
  return 0;
}

Status yolsfmt(Object* manager, const char* format, int32_t length, const char** text, int32_t* out_length, ...) {
  va_list args;
  va_start(args, out_length);
  Status s = format_v(manager, format, length, text, out_length, &args, nullptr);
  va_end(args);
  return s;
}

std::string yolsfmt_copy(Object* manager, const char* format, int32_t length, ...) {
  va_list args;
  va_start(args, length);
  const char* text = nullptr;
  int32_t n = 0;
  std::string out;
  format_v(manager, format, length, &text, &n, &args, &out);
  va_end(args);
  return out;
}

Status yolsmem(int32_t check, StringSet* set, void** address, int32_t* size, int32_t mode) {
  *address = nullptr;
  // *size is both request and answer, so the request is saved before the field is cleared for the
  // error paths.
  int32_t wanted = *size;
  *size = 0;
  if (check == 0 && !yolgsm()) return st::no_task_block;
  if (!string_set_valid(set) || wanted < 1) return svcstatus::bad_memory_request;
  // The full request is passed on, but *size answers at most page_size - 4, so callers must read
  // it back: with a page_size of 1000, a request of 2000 is answered with 996.
  uint8_t* memory = string_set_take(set, wanted, mode == 1);
  if (!memory) return st::out_of_memory;
  *address = memory;
  *size = std::min(wanted, set->page_size - 4);
  return 0;
}

Status yoluniq(Object* manager, Pool* pool, NameNode** registry, StringHandle* handle, int32_t max_length,
               int32_t mode, int32_t uniqueness) {
  Object* store = manager_or_task(manager);
  if (!store) {
    if (handle) *handle = nullptr;
    return st::no_task_block;
  }
  AttributeItem items[6] = {item_ptr(attr::positional, registry)};
  // Without a handle only the registry item is sent; pool, max_length, mode and uniqueness are not
  // used.
  if (!handle) return send(store, sel::unique, *items);
  // The current handle goes in through item 1 and the new one comes back through the same item; a
  // failure leaves the caller with null, not with the old handle.
  items[1] = handle_item(0, *handle);
  items[2] = item_i32(attr::max_length, max_length);
  items[3] = item_i32(attr::name_mode, mode);
  items[4] = item_i32(attr::uniqueness, uniqueness);
  items[5] = item_ptr(attr::pool, pool);
  Status s = send(store, sel::unique, std::span(items, 6));
  *handle = failed(s) ? nullptr : static_cast<StringHandle>(items[1].v.ptr);
  return s;
}
