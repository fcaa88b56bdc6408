// Expansion of stored strings for callers (`get`, `get_raw`) and the string
// sets that receive copies of expanded strings (`string_set`,
// `del_string_set`, `reset_string_set`) of YOL.STRING_MANAGER.
#include <cstring>
#include <string>

#include "host/core/anchor.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/selectors.h"
#include "host/core/ids.h"
#include "yol/strings/string_format.h"
#include "yol/include/string_manager.h"
#include "yol/strings/string_methods.h"
#include "yol/core/tracing.h"

namespace {
constexpr int32_t kMaxObjects = 32;

void set_counted(AttributeItem& it, const char* text, int32_t length) {
  it.type = ty::text;
  it.v.counted.len = static_cast<uint16_t>(length);
  it.p.text = length > 0 ? text : nullptr;
}

// ---- Options of `get`, which apply to every string of the call ----
struct GetOptions {
  int32_t before = 0;
  int32_t after = 0;
  int32_t width = 0;
  char justify = 'L';
  Object* objects[kMaxObjects] = {};
  Object* const* object_list = nullptr;
  int32_t object_count = 0;
  const char* drop = nullptr;
  int32_t drop_length = 0;
  int32_t resolve = 1;
};

int32_t bounded(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

void read_objects(const AttributeItem& it, GetOptions* o) {
  const auto count = static_cast<int16_t>(it.v.counted.len);
  if (count <= 0 || !it.p.ptr) {
    o->object_count = count < 0 ? -1 : 0;
    return;
  }
  if (it.type != ty::list) {
    o->object_list = static_cast<Object* const*>(it.p.ptr);
    o->object_count = count;
    return;
  }
  o->object_count = count < kMaxObjects ? count : kMaxObjects;
  for (int32_t i = 0; i < o->object_count; ++i) o->objects[i] = it.p.items[i].v.obj;
  o->object_list = o->objects;
}

char justify_letter(const AttributeItem& it) {
  char c = it.type == ty::text ? (it.p.text && it.v.counted.len ? it.p.text[0] : 'L') : static_cast<char>(it.v.b);
  return upper_char(c);
}

GetOptions read_options(int32_t count, const AttributeItem* items) {
  GetOptions o;
  for (int32_t i = 0; i < count && items[i].id != attr::all_into_set; ++i) {
    const AttributeItem& it = items[i];
    switch (it.id) {
      case attr::before: o.before = bounded(string_item_int(it), 0, kScratchSize); break;
      case attr::after: o.after = bounded(string_item_int(it), 0, kScratchSize); break;
      case attr::justify_width: o.width = bounded(string_item_int(it), 0, 0x7FFF); break;
      case attr::justify: o.justify = justify_letter(it); break;
      case attr::objects: read_objects(it, &o); break;
      case attr::drop_letters:
        o.drop = it.p.text;
        o.drop_length = it.p.text ? it.v.counted.len : 0;
        break;
      case attr::resolve: o.resolve = string_item_int(it); break;
      default: break;
    }
  }
  return o;
}

// Pads a result of `length` bytes to the justification width (at most `room`)
// with blanks: "C" centres it, "R" right-aligns it, anything else pads on the
// right. Answers the new length.
int32_t justify(char* out, int32_t length, int32_t room, const GetOptions& o) {
  const int32_t width = o.width < room ? o.width : room;
  if (width <= length) return length;
  const int32_t gap = width - length;
  const int32_t left = o.justify == 'C' ? gap / 2 : (o.justify == 'R' ? gap : 0);
  std::memmove(out + left, out, static_cast<size_t>(length));
  std::memset(out, ' ', static_cast<size_t>(left));
  std::memset(out + left + length, ' ', static_cast<size_t>(gap - left));
  return width;
}

// ---- Expanding one string, on the store that owns it ----
int32_t expand_here(StringManagerData* owner, const StringHandleRecord* h, char* out, int32_t room, StringSet* set,
                    const GetOptions& o) {
  if (room <= 0) return 0;
  if (h->page >= 0) {
    EntryFields f;
    if (!string_entry_fields(h, &f)) return 0;
    if ((f.flags & entryflag::plain) && !(f.flags & entryflag::message)) {
      const int32_t n = f.text_length < room ? f.text_length : room;
      std::memcpy(out, f.text, static_cast<size_t>(n));
      return n;
    }
  }
  int32_t n = strfmt::expand(owner, set, h, out, room, o.object_list, o.object_count, o.resolve, o.drop,
                             o.drop_length);
  return bounded(n, 0, room);
}

// Expands a handle under the lock of the store that owns it. The caller holds
// the receiver's lock; for a handle of another store that lock is released
// first, so that no two store locks are held at once, and the text is made in
// a buffer of this call before it goes to `out`.
int32_t expand_one(StringManagerData* m, const StringHandleRecord* h, char* out, int32_t room, StringSet* set,
                   const GetOptions& o) {
  if (!h || !h->manager) return 0;
  StringManagerData* owner = h->manager;
  if (owner == m) return expand_here(m, h, out, room, set, o);
  char local[kScratchSize];
  int32_t n = 0;
  vtsfr(&m->lock);
  {
    StoreLock lock(owner);
    n = expand_here(owner, h, local, room < kScratchSize ? room : kScratchSize, set, o);
  }
  vtsgt(&m->lock);
  std::memcpy(out, local, static_cast<size_t>(n));
  return n;
}

// Item 507 with its item 646: into the caller's buffer, or into the scratch
// buffer after the bytes to be left free.
void expand_into_buffer(StringManagerData* m, const StringHandleRecord* h, AttributeItem& buffer, StringSet* set,
                        const GetOptions& o) {
  char* out = nullptr;
  int32_t room = 0;
  if (buffer.p.text) {
    out = const_cast<char*>(buffer.p.text);
    room = buffer.v.counted.cap ? buffer.v.counted.cap : buffer.v.counted.len;
  } else {
    out = m->scratch + o.before;
    room = kScratchSize - o.before - o.after;
  }
  int32_t n = room > 0 ? justify(out, expand_one(m, h, out, room, set, o), room, o) : 0;
  buffer.type = ty::text;
  buffer.v.counted.len = static_cast<uint16_t>(n);
  buffer.p.text = out;
}

// Item 153 (or a handle after item 2175): a copy in the set, with the reserved
// bytes before and after it; the item becomes a counted text that points at it.
void expand_into_set(StringManagerData* m, AttributeItem& it, StringSet* set, const GetOptions& o) {
  auto* h = static_cast<const StringHandleRecord*>(it.v.ptr);
  if (!string_set_valid(set)) {
    set_counted(it, nullptr, 0);
    return;
  }
  const int32_t n = expand_one(m, h, m->scratch, kScratchSize, set, o);
  const int32_t body = o.width > n ? o.width : n;
  const int32_t size = o.before + body + o.after;
  uint8_t* copy = size > 0 ? string_set_take(set, size, false) : nullptr;
  if (!copy) {
    set_counted(it, nullptr, 0);
    return;
  }
  char* text = reinterpret_cast<char*>(copy) + o.before;
  std::memcpy(text, m->scratch, static_cast<size_t>(n));
  const int32_t length = justify(text, n, body, o);
  ++set->string_count;
  it.type = ty::text;
  it.v.counted.len = static_cast<uint16_t>(length);
  it.p.text = text;
}

// The item 646 that receives the expansion of the item 507 at `at`, or null.
AttributeItem* buffer_item(int32_t at, int32_t count, AttributeItem* items) {
  for (int32_t j = at + 1; j < count && items[j].id != attr::string_handle; ++j)
    if (items[j].id == attr::buffer) return &items[j];
  return nullptr;
}

Status get_strings(StringManagerData* m, int32_t count, AttributeItem* items) {
  const GetOptions o = read_options(count, items);
  StoreLock lock(m);
  StringSet* set = nullptr;
  bool every_handle = false;
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (every_handle) {
      if (it.type == ty::handle && it.status == 0) expand_into_set(m, it, set, o);
      continue;
    }
    if (it.id == attr::string_handle) {
      if (AttributeItem* buffer = buffer_item(i, count, items))
        expand_into_buffer(m, static_cast<const StringHandleRecord*>(it.v.ptr), *buffer, set, o);
    } else if (it.id == attr::string_set || it.id == attr::all_into_set) {
      set = static_cast<StringSet*>(it.v.ptr);
      if (!string_set_valid(set)) set = nullptr;
      every_handle = it.id == attr::all_into_set;
    } else if (it.id == attr::into_set) {
      expand_into_set(m, it, set, o);
    }
  }
  return 0;
}

// ---- get_raw ----
// The stored text of a text string without arguments, or null.
const char* raw_text(const StringHandleRecord* h, int32_t* length) {
  *length = 0;
  EntryFields f;
  if (!h || h->page < 0 || !string_entry_fields(h, &f)) return nullptr;
  if (f.flags & (entryflag::message | entryflag::formatted)) return nullptr;
  *length = f.text_length;
  return f.text;
}

// ---- String sets ----
// The set named by item 0 when it belongs to this store's chain, else null.
StringSet* chained_set(StringManagerData* m, const AttributeItem& it, StringSet*** link) {
  auto* set = static_cast<StringSet*>(it.v.ptr);
  for (StringSet** p = &m->set_chain; *p; p = &(*p)->next) {
    if (*p != set) continue;
    if (link) *link = p;
    return set;
  }
  return nullptr;
}

struct SetItems {
  Pool* pool = nullptr;
  int64_t usable = kDefaultPageSize - kPageHeader;
  int32_t table = 0;
  int32_t block = 0;
  int32_t block_size = 100;
};

SetItems read_set_items(int32_t count, const AttributeItem* items) {
  SetItems s;
  for (int32_t i = 1; i < count; ++i) {
    const AttributeItem& it = items[i];
    switch (it.id) {
      case attr::pool: s.pool = static_cast<Pool*>(it.v.ptr); break;
      case attr::page_size: s.usable = it.type == ty::i64 ? it.v.i64 : string_item_int(it); break;
      case attr::message_table: s.table = string_item_int(it); break;
      case attr::message_block: s.block = string_item_int(it); break;
      case attr::message_block_size: s.block_size = string_item_int(it); break;
      default: break;
    }
  }
  return s;
}
}  // namespace

Status string_manager_get(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2) {
    wrmksub({"", context->layout->name + " " + std::string(wobsels(selector))});
    return smstatus::too_few_items;
  }
  return get_strings(data_of<StringManagerData>(self, context), count, items);
}

Status string_manager_get_raw(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2) return string_invalid_request(context, selector);
  int32_t length = 0;
  const char* text = raw_text(static_cast<const StringHandleRecord*>(items[1].v.ptr), &length);
  for (int32_t i = 2; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::buffer && it.p.text && text) {
      const int32_t room = it.v.counted.cap ? it.v.counted.cap : it.v.counted.len;
      std::memcpy(const_cast<char*>(it.p.text), text, static_cast<size_t>(length < room ? length : room));
    } else if (it.id == attr::into_set) {
      set_counted(it, text, length < kScratchSize ? length : kScratchSize);
    }
  }
  return Status{0};
}

Status string_manager_string_set(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                 AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  auto* m = data_of<StringManagerData>(self, context);
  const SetItems s = read_set_items(count, items);
  const int32_t page_size = string_page_size(s.usable);
  if (!page_size) return string_invalid_request(context, selector);
  Pool* pool = s.pool ? s.pool : host_anchor()->global_pool;
  items[0].type = ty::pointer;
  items[0].v.ptr = nullptr;
  auto* set = static_cast<StringSet*>(pool_alloc(pool, sizeof(StringSet)));
  if (!set) return Status{0};
  if (!string_set_init(set, self, pool, page_size, true)) {
    string_set_free(set);
    return Status{0};
  }
  set->message_table = s.table;
  set->message_block = s.block;
  set->message_block_size = s.block_size;
  StoreLock lock(m);
  set->next = m->set_chain;
  m->set_chain = set;
  items[0].v.ptr = set;
  return Status{0};
}

Status string_manager_del_string_set(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1 || !items[0].v.ptr) return Status{0};  // the default set is never deleted this way
  auto* m = data_of<StringManagerData>(self, context);
  StoreLock lock(m);
  StringSet** link = nullptr;
  StringSet* set = chained_set(m, items[0], &link);
  if (!set) return string_invalid_request(context, selector);
  *link = set->next;
  string_set_free(set);
  return Status{0};
}

// The default set (a null set) holds the store's own strings, which handles
// refer to, so it is never emptied: such a call is refused.
Status string_manager_reset_string_set(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                       AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  auto* m = data_of<StringManagerData>(self, context);
  StoreLock lock(m);
  StringSet* set = chained_set(m, items[0], nullptr);
  if (!set) return string_invalid_request(context, selector);
  string_set_free_pages(set);
  set->string_count = 0;
  return string_set_new_page(set, set->page_size) ? Status{0} : st::out_of_memory;
}
