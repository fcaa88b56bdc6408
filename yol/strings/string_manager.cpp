// YOL.STRING_MANAGER: the per-task string store. Its set-up, `new` and
// `delete`, `add` (which turns texts, messages and their arguments into one key
// text per string), `length`, `stats`, `del_string` and the attributes.
#include "yol/include/string_manager.h"

#include <cstring>
#include <new>
#include <string>

#include "host/core/anchor.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/parsing/names.h"
#include "host/core/ids.h"
#include "yol/include/control_blocks.h"
#include "yol/core/setups.h"
#include "yol/strings/string_format.h"
#include "yol/strings/string_methods.h"
#include "yol/include/string_tables.h"
#include "yol/include/string_unique.h"
#include "yol/core/tracing.h"

namespace {
// The words are messages 95 to 100 of table 205: read_words adds the loop index, 0 to 5, to the
// first number, and the same index picks the place in m->words.
constexpr int32_t kWordTable = 205;
constexpr int32_t kFirstWord = 95;
constexpr int32_t kWordCount = 6;
constexpr int32_t kBytesPerString = 48;  // what `stats` counts for each string's node and handle

// ---- new ----
int64_t requested_page_size(int32_t count, const AttributeItem* items) {
  // The search starts at 1 because item 0 is where the new object is returned. The first page size
  // item wins; a 64-bit one is read whole, so a large value is not cut before string_page_size
  // judges it.
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id == attr::page_size) return items[i].type == ty::i64 ? items[i].v.i64 : string_item_int(items[i]);
  return kDefaultPageSize - kPageHeader;
}

// Copies the words of the format language from the host's messages into the
// default set; a word that cannot be read stays empty (the built-in word is used).
void read_words(StringManagerData* m) {
  // Only the first failure is logged, so an unreadable table gives one log entry instead of six.
  bool logged = false;
  for (int32_t i = 0; i < kWordCount; ++i) {
    const char* text = nullptr;
    int32_t length = 0;
    Status s = wkread(kWordTable, kFirstWord + i, &text, &length);
    if (failed(s)) {
      if (!logged) xprrlog(0, s);
      logged = true;
      continue;
    }
    // One byte more than the text is taken for the closing zero. The limit of 0x7FFF is there
    // because the length is kept as an int16. The memory comes from the default set, which must
    // therefore be set up before the words are read.
    auto* copy = length <= 0x7FFF ? reinterpret_cast<char*>(string_set_take(&m->default_set, length + 1, false))
                                  : nullptr;
    if (!copy) continue;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    m->words[i] = {copy, static_cast<int16_t>(length)};
  }
}

// Builds the store in an order that delete can undo at any point. False means a missing CRC table
// or a failed allocation; sm_new then deletes the half-built object and reports both as out of
// memory.
bool build(Object* obj, StringManagerData* m, int32_t page_size) {
  new (&m->lock) TaskLock();
  wtsini(&m->lock);
  // Set as soon as the lock exists, since free_level uses this flag to decide whether it may take
  // the lock and must destroy it.
  m->lock_live = 1;
  // The pool has to be chosen before the first allocation below, and free_store gives the memory
  // back to this same pool.
  m->pool = obj->pool ? obj->pool : host_anchor()->global_pool;
  m->crc_table = m->session ? m->session->crc_table : nullptr;
  m->scan_directives = 1;
  if (!m->crc_table) return false;
  m->text_buckets = static_cast<HashNode**>(pool_alloc(m->pool, kTextBuckets * sizeof(HashNode*)));
  if (!m->text_buckets) return false;
  // The count is set only once the array exists, so a nonzero count implies that there are
  // buckets.
  m->text_bucket_count = kTextBuckets;
  if (!string_set_init(&m->default_set, obj, m->pool, page_size, false)) return false;
  // Comes last because the copies live in the default set. A word that fails does not fail the
  // build.
  read_words(m);
  return true;
}

// Creates a manager: the page size is checked first, while there is nothing to undo, then the
// parent's `new` makes the object and leaves it in item 0, and build fills in this class's data. A
// page size that string_page_size turns into 0 is an invalid request.
Status sm_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  const int32_t page_size = string_page_size(requested_page_size(count, items));
  if (!page_size) return string_invalid_request(context, sel::new_);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  auto* m = data_of<StringManagerData>(obj, context);
  TraceGuard trace(obj, context, sel::new_);
  if (!build(obj, m, page_size)) {
    // The guard was given the object that the next call deletes, so it is cancelled first.
    trace.cancel();
    // No items are passed, so sm_delete sees no flag and frees the whole store, not just the sets.
    call_fixed(obj, obj->cls, sel::delete_, 0, nullptr);
    // The caller must not be left with a pointer to the deleted object.
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  return s;
}

// ---- delete ----
void free_store(StringManagerData* m) {
  // Pointers and counts are cleared along with the memory they describe, so nothing in the store
  // still refers to memory that was given back.
  pool_free(m->pool, m->format_names);
  m->format_names = nullptr;
  m->format_root = nullptr;
  m->format_count = m->format_capacity = 0;
  string_set_free_pages(&m->default_set);
  for (NodeBlock* b = m->node_blocks; b;) {
    // The link lies inside the block, so it is read before the block is freed.
    NodeBlock* previous = b->previous;
    pool_free(m->pool, b);
    b = previous;
  }
  m->node_blocks = nullptr;
  m->free_nodes = nullptr;
  pool_free(m->pool, m->text_buckets);
  m->text_buckets = nullptr;
  m->text_bucket_count = 0;
}

// Frees the string sets and, unless item 0 carries a nonzero flag (task end,
// where the task's pool goes next), the store itself.
void free_level(StringManagerData* m, bool sets_only) {
  // The flag is zero when build never got as far as the lock or when the store was already torn
  // down; the set chain is then left alone.
  if (m->lock_live) {
    // Each round unlinks the first set before freeing it, so the chain never starts at freed
    // memory. The lock is taken and released once per set.
    while (StringSet* set = m->set_chain) {
      StoreLock lock(m);
      m->set_chain = set->next;
      string_set_free(set);
    }
  }
  if (!sets_only) free_store(m);
  // The lock was made with placement new, so its destructor is called by hand. This happens for
  // both kinds of delete, and last, because the loop above still needs the lock.
  if (m->lock_live) {
    m->lock.~TaskLock();
    m->lock_live = 0;
  }
}

Status sm_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  {
    // The inner block ends the trace before the parent's `delete` is called on the object.
    TraceGuard trace(self, context, sel::delete_);
    free_level(data_of<StringManagerData>(self, context), count > 0 && string_item_int(items[0]) != 0);
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// ---- add ----
struct AddItems {
  const char* text = nullptr;
  int32_t text_length = 0;
  // Kept apart from the number so that a table given as 0 differs from no table: only a missing
  // one is replaced by the default set's message table.
  bool has_table = false;
  int32_t table = 0;
  bool has_number = false;
  int32_t number = 0;
  // Arguments come either from this list or from the variable list below; when the list has at
  // least one item, add_string ignores the variable list.
  const AttributeItem* arg_items = nullptr;
  int32_t arg_item_count = 0;
  va_list* va = nullptr;
  int32_t name_mode = -1;
  int32_t scan = -1;  // -1: attribute 2441
};

// A counted text's length; 0xFFFF (-1) means up to its zero byte.
int32_t counted_length(const AttributeItem& it) {
  // Without a text the stated length is ignored, so the strlen below never sees a null pointer.
  if (!it.p.text) return 0;
  if (it.v.counted.len == 0xFFFF) return static_cast<int32_t>(std::strlen(it.p.text));
  return it.v.counted.len;
}

// Gathers the request from items 1 onward, item 0 being kept for the resulting handle. The order
// of the items does not matter, a repeated item replaces the earlier one, and unknown ids are
// skipped.
AddItems read_add_items(int32_t count, const AttributeItem* items) {
  AddItems a;
  for (int32_t i = 1; i < count; ++i) {
    const AttributeItem& it = items[i];
    switch (it.id) {
      case attr::text:
        a.text = it.p.text;
        a.text_length = counted_length(it);
        break;
      case attr::message_table:
        a.has_table = true;
        a.table = string_item_int(it);
        break;
      case attr::message_number:
        a.has_number = true;
        a.number = string_item_int(it);
        break;
      case kContinueList:
        // This item points to a second item list and carries the number of its items in the length
        // field. The list is converted later by item_to_record.
        a.arg_items = it.p.items;
        a.arg_item_count = it.v.counted.len;
        break;
      case attr::va_list_ptr:
        a.va = static_cast<va_list*>(it.v.ptr);
        break;
      case attr::name_mode:
        a.name_mode = string_item_int(it);
        break;
      case attr::scan_directives:
        a.scan = string_item_int(it);
        break;
      default:
        break;
    }
  }
  return a;
}

// An explicit argument item as an argument record: its type and value, with no
// width, decimals or format of its own.
bool item_to_record(const AttributeItem& it, ArgumentRecord* a) {
  // Clearing the whole record first leaves no stray bytes where a narrow value fills only part of
  // the value field. Width and decimals then need kNotGiven, because 0 would count as a given
  // width, which number_field refuses.
  std::memset(a, 0, sizeof *a);
  a->format = -1;
  a->width = a->decimals = kNotGiven;
  switch (it.type) {
    // The three narrow integer types all become record type 3 with a 32-bit value; only ty::i64
    // becomes type 4.
    case ty::byte: a->type = 3, a->value.i32 = it.v.b; return true;
    case ty::i16: a->type = 3, a->value.i32 = it.v.i16; return true;
    case ty::i32: a->type = 3, a->value.i32 = it.v.i32; return true;
    case ty::i64: a->type = 4, a->value.i64 = it.v.i64; return true;
    case ty::dbl: a->type = 5, a->value.d = it.v.d; return true;
    case ty::handle: a->type = 66, a->value.handle = static_cast<StringHandle>(it.v.ptr); return true;
    case ty::text: {
      int32_t length = counted_length(it);
      // The record holds the length as an int16, so a text of 32768 bytes or more is refused, and
      // with it the whole `add`.
      if (length > 0x7FFF) return false;
      a->type = 20;
      // Only the address is recorded, so the caller's text must stay in place while the record is
      // in use.
      a->address = it.p.text;
      a->value.bytes.length = static_cast<int16_t>(length);
      return true;
    }
    default:
      return false;
  }
}

struct Expansion {
  ArgumentRecord args[kMaxArguments];
  // Counted up by add_string for explicit items, or filled in by the parser for a variable list.
  int32_t count = 0;
  int32_t length = 0;  // of the key text in the scratch buffer
  bool any_handle = false;
};

// Expands the text with its arguments into the scratch buffer (the caller holds
// the lock), collecting the arguments of a variable list on the way. Named
// references and "%%" are kept, for `get`.
void expand_key(StringManagerData* m, const char* text, int32_t length, int32_t first_percent, va_list* va,
                Expansion* x) {
  strfmt::ParseRequest p;
  p.manager = m;
  p.format = text;
  p.length = length;
  p.args = x->args;
  // The result stays in the manager's shared scratch buffer after the return, so the caller must
  // keep the lock until the key has been stored or made into a name.
  p.out = m->scratch;
  p.out_size = kScratchSize;
  p.out_length = &x->length;
  p.first_percent = first_percent;
  p.escape = 1;
  p.resolve = 1;
  // With a variable list arg_count is the room in args and the number really found comes back
  // through `collected`. Otherwise args is already filled and arg_count says how many records are
  // valid.
  if (va) {
    p.arg_count = kMaxArguments;
    p.collected = &x->count;
    p.va = va;
  } else {
    p.arg_count = x->count;
  }
  strfmt::parse(p);
  // The count later bounds reads of args and the length bounds reads of the scratch buffer, so an
  // answer outside either range is treated as none.
  if (x->count < 0 || x->count > kMaxArguments) x->count = 0;
  if (x->length < 0 || x->length > kScratchSize) x->length = 0;
  for (int32_t i = 0; i < x->count; ++i) x->any_handle |= x->args[i].type == ty::handle;
}

// Makes the text a valid name of the mode (0: the mode that the host option
// VALIDVARNAME asks for) in `name`; its length, or -1 for an unknown mode.
int32_t make_name(int32_t mode, const char* text, int32_t length, char (&name)[kScratchSize + 1]) {
  if (mode == namemode::host_default) mode = zname_option_mode();
  // A longer text is cut to kScratchSize. The buffer has one byte more, so the blank added below
  // still fits after a text of full length.
  const int32_t n = length < kScratchSize ? length : kScratchSize;
  if (n > 0) std::memcpy(name, text, static_cast<size_t>(n));
  int32_t room = n;
  if (mode != namemode::any) name[room++] = ' ';
  // The name is made in place. Outside mode `any` the length passed includes the added blank, so
  // "abc" goes in as 4 bytes; blanks left at the end are dropped afterwards.
  int32_t made = zname(mode, name, room);
  while (made > 0 && name[made - 1] == ' ') --made;
  return made;
}

// What `add` adds: a text, or a message whose text is read from the host when
// it is to be expanded or made a name.
struct AddSource {
  // False is not an error: add_string then answers success with a null handle.
  bool present = false;
  bool message = false;
  int32_t table = 0;
  int32_t number = 0;
  const char* text = nullptr;
  int32_t length = 0;
};

Status add_source(const StringManagerData* m, const ClassRecord* context, const AddItems& a, bool read_message,
                  AddSource* s) {
  // A text that is not empty wins over a message number; an empty one falls through to the
  // message.
  if (a.text && a.text_length > 0) {
    *s = {true, false, 0, 0, a.text, a.text_length};
    return 0;
  }
  if (!a.has_number) return 0;
  const int32_t table = a.has_table ? a.table : m->default_set.message_table;
  // Table 0, whether given or taken from the default set, means there is no message to add and is
  // not an error.
  if (table == 0) return 0;
  // Both numbers must fit in 15 bits; handle_length takes them from the two 16-bit halves of a
  // handle's key.
  if (table < 0 || table > 0x7FFF || a.number < 0 || a.number > 0x7FFF)
    return string_invalid_request(context, sel::add_string);
  *s = {true, true, table, a.number, nullptr, 0};
  // When the text is not needed the host is not asked, and the source keeps only table and number,
  // with a null text of length 0.
  return read_message ? wkread(table, a.number, &s->text, &s->length) : 0;
}

StringHandle add_name(StringManagerData* m, int32_t mode, const char* text, int32_t length, bool scan,
                      Status* status) {
  char name[kScratchSize + 1];
  const int32_t n = make_name(mode, text, length, name);
  // A negative length is an unknown mode and becomes an error; a length of 0 gives a null handle
  // with the status left as it was.
  if (n < 0) *status = smstatus::invalid_request;
  if (n <= 0) return nullptr;
  StringStoreRequest r;
  // The finished name is both key and text and no arguments are kept, so any that were expanded
  // into it are fixed for good.
  r.key = r.text = name;
  r.key_length = r.text_length = n;
  r.plain = !scan;
  return string_store(m, r, status);
}

// The string to store: a message keeps its table and number (and, expanded, its
// arguments); a text expanded with a handle among its arguments keeps the text as
// given with its arguments; any other text is stored as its (expanded) text.
StringStoreRequest store_request(const AddSource& s, const Expansion* x, const char* key, bool scan) {
  StringStoreRequest r;
  r.message = s.message;
  r.table = s.table;
  r.number = s.number;
  // With "%d items" and the integer 3, no handle is involved, so the expanded text is stored as
  // both key and text. With a handle among the arguments, the expansion is only the key, and the
  // text as given is stored with its arguments.
  r.formatted = x && (s.message || x->any_handle);
  r.key = x ? key : s.text;
  r.key_length = x ? x->length : s.length;
  if (!s.message) {
    r.text = r.formatted ? s.text : r.key;
    r.text_length = r.formatted ? s.length : r.key_length;
  }
  if (r.formatted) {
    r.args = x->args;
    r.arg_count = x->count;
  }
  // Plain is set only for a text added with scanning off; a message is never plain.
  r.plain = !scan && !s.message;
  return r;
}

// The body of `add`; the handle (or null) goes to *out.
Status add_string(StringManagerData* m, const ClassRecord* context, const AddItems& a, StringHandle* out) {
  *out = nullptr;
  const bool naming = a.name_mode != -1;
  // The count is checked here because the records go into a fixed array of kMaxArguments. The
  // range test on the mode relies on host_default being the lowest mode and `any` the highest; -1,
  // meaning no mode, was ruled out before.
  if (a.arg_item_count > kMaxArguments || (!a.arg_items && a.arg_item_count > 0) ||
      (naming && (a.name_mode < namemode::host_default || a.name_mode > namemode::any)))
    return string_invalid_request(context, sel::add_string);
  const bool scan = (a.scan >= 0 ? a.scan : m->scan_directives) != 0;
  // With scanning off the arguments are ignored and "%" signs get no expansion here.
  const bool with_args = scan && (a.arg_item_count > 0 || a.va);
  AddSource src;
  Status s = add_source(m, context, a, with_args || naming, &src);
  if (failed(s) || !src.present) return s;
  // A text without "%" gives -1 and skips the expansion, so its arguments are neither converted
  // nor stored.
  const int32_t percent = with_args ? strfmt::kstrpos(src.text, src.length, '%') : -1;
  // Held to the end of the method, since the scratch buffer filled by expand_key is still read
  // when the string is stored. Every return below releases it.
  StoreLock lock(m);
  Expansion x;
  if (percent >= 0) {
    for (int32_t i = 0; i < a.arg_item_count; ++i)
      if (!item_to_record(a.arg_items[i], &x.args[x.count++])) return string_invalid_request(context, sel::add_string);
    expand_key(m, src.text, src.length, percent, a.arg_item_count > 0 ? nullptr : a.va, &x);
  }
  if (naming) {
    *out = add_name(m, a.name_mode, percent >= 0 ? m->scratch : src.text, percent >= 0 ? x.length : src.length, scan,
                    &s);
    // Lack of memory is passed on as it is; any other failure of the naming is reported as an
    // invalid request.
    if (status_is(s, st::out_of_memory)) return s;
    return failed(s) ? string_invalid_request(context, sel::add_string) : 0;
  }
  Status stored = 0;
  *out = string_store(m, store_request(src, percent >= 0 ? &x : nullptr, m->scratch, scan), &stored);
  return stored;
}

Status sm_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
              Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  StringHandle h = nullptr;
  Status s = add_string(data_of<StringManagerData>(self, context), context, read_add_items(count, items), &h);
  // Item 0 is written on failure too, so the caller then finds a null handle there and not an old
  // value.
  items[0].type = ty::handle;
  items[0].v.ptr = h;
  return s;
}

// ---- length ----
// The length of a string: its key length, or for a message kept without an
// entry the length of its host text, read once and kept in the handle.
int32_t handle_length(StringHandleRecord* h) {
  if (!h || !h->manager) return 0;
  // A page of 0 or more means the string has an entry, whose key length is the answer.
  if (h->page >= 0) {
    EntryFields f;
    return string_entry_fields(h, &f) ? f.key_length : 0;
  }
  // Without an entry, offset serves as the kept length; a negative value means it has not been
  // read yet.
  if (h->offset >= 0) return h->offset;
  const char* text = nullptr;
  int32_t length = 0;
  // The key packs the table into the upper half and the number into the lower 16 bits: table 205,
  // number 95 is 205 * 65536 + 95 = 13434975.
  Status s = wkread(static_cast<int32_t>(h->key >> 16), static_cast<int32_t>(h->key & 0xFFFF), &text, &length);
  if (failed(s)) {
    xprrlog(0, s);
    return 0;
  }
  // A length above 0x7FFF does not fit the int16 and is not kept, so it is read from the host on
  // each call. A failed read is not kept either and is tried again next time.
  if (length <= 0x7FFF) h->offset = static_cast<int16_t>(length);
  return length;
}

Status sm_length(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  // Works on neighbouring pairs, a handle item directly followed by its length item, so one call
  // can answer several strings. Items outside such a pair are left untouched.
  for (int32_t i = 0; i + 1 < count; ++i) {
    if (items[i].id != attr::string_handle || items[i + 1].id != attr::max_length) continue;
    items[i + 1].type = ty::i32;
    // Clears all eight bytes before the 32-bit value is written, so none of the old value remains
    // beside it.
    items[i + 1].v.i64 = 0;
    items[i + 1].v.i32 = handle_length(static_cast<StringHandle>(items[i].v.ptr));
  }
  return Status{0};
}

// ---- stats ----
const StringSet* stats_set(const StringManagerData* m, const AttributeItem& it) {
  auto* set = static_cast<const StringSet*>(it.v.ptr);
  if (!set) return &m->default_set;
  // A pointer whose eye catcher does not match gives no set, and the figures asked for are then 0.
  return std::memcmp(set->eye_catcher, "OsEt", 4) == 0 ? set : nullptr;
}

Status sm_stats(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  const auto* m = data_of<StringManagerData>(self, context);
  const StringSet* set = nullptr;
  // Items are taken in order: a set item applies to the figures after it until the next set item,
  // and figures asked for before any set item are 0.
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::string_set) {
      set = stats_set(m, it);
    } else if (it.id == attr::bytes_used) {
      // Only the default set has the per-string cost added: 100 strings add 4800 bytes. Other sets
      // report bytes_used alone.
      int64_t extra = set == &m->default_set ? int64_t{kBytesPerString} * set->string_count : 0;
      it.type = ty::i64;
      it.v.i64 = set ? set->bytes_used + extra : 0;
    } else if (it.id == attr::string_count) {
      it.type = ty::i32;
      it.v.i64 = 0;
      it.v.i32 = set ? set->string_count : 0;
    }
  }
  return Status{0};
}

// Answers success without touching the string; free_level releases strings by whole sets.
Status sm_del_string(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return Status{0};
}

// ---- Attributes 383, 2441, 636 (read only) and 637 ----
int32_t* attribute_place(StringManagerData* m, int32_t id) {
  switch (id) {
    case attr::message_table: return &m->default_set.message_table;
    case attr::scan_directives: return &m->scan_directives;
    case attr::longest_key: return &m->longest_key;
    case attr::longest_key_since: return &m->longest_key_since;
    default: return nullptr;
  }
}

Status sm_attribute(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  if (count < 1) return st::bad_item;
  AttributeItem& it = items[0];
  int32_t* place = attribute_place(data_of<StringManagerData>(self, context), it.id);
  // The longest key can be read but not set. A refusal is put both in the item and in the returned
  // status.
  if (!place || (selector == sel::set_attrs && it.id == attr::longest_key)) {
    it.status = st::attr_not_set;
    return st::attr_not_set;
  }
  // The value is stored without a range check; a message table out of range is refused by
  // add_source when it is used.
  if (selector == sel::set_attrs) {
    *place = string_item_int(it);
  } else {
    it.type = ty::i32;
    it.v.i64 = 0;
    it.v.i32 = *place;
  }
  it.status = 0;
  return 0;
}

// ---- The class ----
constexpr Method kMethods[] = {
    {sel::new_, sm_new, Bind::class_method},
    {sel::add_string, sm_add, Bind::instance},
    {sel::get_raw, string_manager_get_raw, Bind::instance},
    {sel::get_string, string_manager_get, Bind::instance},
    {sel::string_set, string_manager_string_set, Bind::instance},
    {sel::del_string_set, string_manager_del_string_set, Bind::instance},
    {sel::reset_string_set, string_manager_reset_string_set, Bind::instance},
    {sel::del_string, sm_del_string, Bind::instance},
    {sel::delete_, sm_delete, Bind::instance},
    {sel::stats, sm_stats, Bind::instance},
    {sel::length, sm_length, Bind::instance},
    {sel::unique, string_unique, Bind::instance},
    {sel::string_table, string_manager_string_table, Bind::instance},
    {sel::del_string_table, string_manager_del_string_table, Bind::instance},
    {sel::persist_string, string_manager_persist_string, Bind::instance},
    {sel::restore_string, string_manager_restore_string, Bind::instance},
    {sel::export_strings, string_manager_export_strings, Bind::instance},
    {attr::message_table, sm_attribute, Bind::accessor},
    {attr::scan_directives, sm_attribute, Bind::accessor},
    {attr::longest_key, sm_attribute, Bind::accessor},
    {attr::longest_key_since, sm_attribute, Bind::accessor},
};
// Each id here also has an accessor row in kMethods and a case in attribute_place; a new attribute
// served this way needs all three.
const AttributeDeclaration kAttributes[] = {
    {attr::message_table, -1, attraccess::read_write, ty::i32, 0, 0, 0},
    {attr::scan_directives, -1, attraccess::read_write, ty::i32, 0, 0, 0},
    {attr::longest_key, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::longest_key_since, -1, attraccess::read_write, ty::i32, 0, 0, 0},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

int32_t string_item_int(const AttributeItem& it) { return item_int(it); }

Status string_invalid_request(const ClassRecord* context, int32_t selector) {
  wrmksub({"", context->layout->name + " " + std::string(wobsels(selector))});
  return smstatus::invalid_request;
}

// Finds the data through the manager's own class, whereas the methods above use the class record
// they are called with. A null manager gives null.
StringManagerData* string_manager_data(Object* manager) {
  return manager ? data_of<StringManagerData>(manager, manager->cls) : nullptr;
}

Status yoltrnd(ClassRequest* request) {
  return setup_class(request, {"YOL", "STRING_MANAGER", "YOL.YOL", kModules, kAttributes, sizeof(StringManagerData)},
                     kMethods);
}
