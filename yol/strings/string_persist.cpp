// Persisted strings: one string of a store written into an item-store member
// with the host's pack formats, and one read back from a member's bytes into
// the receiving store (see yol/include/string_tables.h for the layout).
#include <cstring>

#include "host/formats/format_names.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "yol/strings/string_format.h"
#include "yol/include/string_tables.h"
#include "hostcm/member_sink.h"
#include "hostcm/tagged_stream.h"

namespace {
// Handle arguments inside handle arguments: the writers never nest deeply, and
// a damaged member must not exhaust the stack.
constexpr int32_t kMaxNesting = 16;
constexpr int32_t kMaxHeaderValues = 4;
// Lengths of byte values go into an int16_t field of ArgumentRecord, where a longer value would
// turn negative; read_string applies the same limit to the text.
constexpr int32_t kMaxStoredText = 0x7FFF;
constexpr uint8_t kKnownFlags = entryflag::message | entryflag::formatted | entryflag::plain | entryflag::marked;

namespace argtype {
constexpr int16_t i32 = 3, i64 = 4, dbl = 5, text = 20, binary = -20, handle = 66;
}

// ---- Writing ----
struct Writer {
  // The options hold for nested strings too. With mark, both the entry in the store and the stored
  // flags get the marked bit; with expand, messages are stored as expanded text instead of table
  // and number.
  Object* self;
  IsHandle member;
  bool mark;
  bool expand;
};

// A header of the single value -1 stands for a null string; read_string tests for it before
// decode_header, which refuses negative flags.
Status write_null(IsHandle member) {
  const int16_t null_value = -1;
  return MemberWriter(member).counted_i16(&null_value, 1);
}

// The name of a format of the owner's format-name table without its trailing
// blanks, or null for -1 or an index the table does not hold.
const char* format_name(const StringManagerData* owner, int16_t index, int32_t* length) {
  if (index < 0 || index >= owner->format_count || !owner->format_names) return nullptr;
  const char* name = owner->format_names[index].name;
  int32_t n = kFormatNameLength;
  while (n > 0 && name[n - 1] == ' ') --n;
  *length = n;
  return name;
}

Status write_string(const Writer& w, const StringHandleRecord* h, int32_t depth);

// An argument is four int16_t values (format, width, decimals, type), then the format name if
// there is one, then the value. The name goes along because an index has meaning just in the
// owner's table; on reading, the stored index only tells whether a name follows, and the receiving
// store assigns its own.
Status write_argument(const Writer& w, const StringManagerData* owner, const ArgumentRecord& a,
                      const uint8_t* block, int32_t depth) {
  int32_t name_length = 0;
  const char* name = format_name(owner, a.format, &name_length);
  const int16_t head[4] = {name ? a.format : int16_t{-1}, a.width, a.decimals, a.type};
  MemberWriter out(w.member);
  for (int16_t value : head) out.i16(value);
  if (name) out.counted(name, name_length);
  if (Status s = out.status(); s != 0) return s;
  const int32_t length = a.value.bytes.length;
  // Positions of text and binary values count from the first argument record, which is where block
  // points.
  const uint8_t* bytes = block + a.value.bytes.position;
  switch (a.type) {
    case argtype::i32: return out.i32(a.value.i32);
    case argtype::i64: return out.i64(a.value.i64);
    case argtype::dbl: return out.f64(a.value.d);
    case argtype::text:
    case argtype::binary: return out.counted(bytes, length);
    case argtype::handle: return write_string(w, a.value.handle, depth + 1);
    // A type without a case has no value after its head, and read_argument expects none either.
    default: return 0;
  }
}

// A message expanded by `get` (named references and host print directives kept
// as written), stored as a text.
Status write_expanded(const Writer& w, const StringHandleRecord* h, int16_t flags) {
  AttributeItem items[4] = {item_of(attr::string_handle, ty::handle), item_of(attr::objects, ty::list),
                            item_i32(attr::resolve, 0), item_of(attr::buffer, ty::text)};
  items[0].v.ptr = const_cast<StringHandleRecord*>(h);
  items[1].v.counted.len = 0xFFFF;  // count -1: named references stay
  if (failed(send(w.self, sel::get_string, items))) return st::stream_not_written;
  // With the message and formatted bits gone, the reader meets a header of one value and takes
  // what follows as a text without arguments.
  const int16_t text_flags = static_cast<int16_t>(flags & ~(entryflag::message | entryflag::formatted));
  MemberWriter out(w.member);
  out.counted_i16(&text_flags, 1);
  return out.counted(items[3].p.text, int32_t{items[3].v.counted.len});
}

// A message kept without entry: its table and number are its key.
Status write_bare_message(const Writer& w, const StringHandleRecord* h) {
  const int16_t flags = static_cast<int16_t>(entryflag::message | (w.mark ? entryflag::marked : 0));
  if (w.expand) return write_expanded(w, h, flags);
  // The key packs the table into its upper 16 bits and the number into its lower 16: 0x00120005
  // gives table 18 and number 5. Three values tell the reader that no arguments follow.
  const int16_t values[3] = {flags, static_cast<int16_t>(h->key >> 16), static_cast<int16_t>(h->key & 0xFFFF)};
  return MemberWriter(w.member).counted_i16(values, 3);
}

Status write_string(const Writer& w, const StringHandleRecord* h, int32_t depth) {
  // The outermost string has depth 0, so a string at depth 16 is still written and one at depth 17
  // fails the whole write.
  if (depth > kMaxNesting) return st::stream_not_written;
  if (!h || !h->manager) return write_null(w.member);
  // A negative page marks a handle without an entry, so this has to be settled before
  // string_entry_fields is asked for one.
  if (h->page < 0) return write_bare_message(w, h);
  EntryFields f;
  if (!string_entry_fields(h, &f)) return write_null(w.member);
  const bool message = f.flags & entryflag::message;
  const bool formatted = f.flags & entryflag::formatted;
  const int32_t argc = formatted ? f.arg_count : 0;
  const ArgumentRecord* args = argc > 0 ? string_entry_arguments(h->manager, f) : nullptr;
  // The fallbacks to a null string come before the header is written, so a string is stored either
  // as the null marker or with a full header, not as a mix.
  if (argc > 0 && !args) return write_null(w.member);
  if (w.mark) string_entry_mark(h);
  // f was filled before the entry was marked, so the bit has to be added to the stored flags here
  // as well.
  const auto flags = static_cast<int16_t>(f.flags | (w.mark ? entryflag::marked : 0));
  if (message && w.expand) return write_expanded(w, h, flags);
  // The number of values shows the shape: 1 for a text, 2 for a text with arguments, 3 for a
  // message, 4 for a message with arguments. Table and number come last in both message forms.
  int16_t values[kMaxHeaderValues];
  int32_t n = 0;
  values[n++] = flags;
  if (formatted) values[n++] = static_cast<int16_t>(argc);
  if (message) {
    values[n++] = f.table;
    values[n++] = f.number;
  }
  MemberWriter out(w.member);
  Status s = out.counted_i16(values, n);
  // Only a text is stored with its characters; for a message, table and number are enough to find
  // it again.
  if (!message) s = out.counted(f.text, int32_t{f.text_length});
  const auto* block = reinterpret_cast<const uint8_t*>(args);
  for (int32_t i = 0; s == 0 && i < argc; ++i) s = write_argument(w, h->manager, args[i], block, depth);
  return s;
}

// ---- Reading ----
struct Header {
  uint8_t flags = 0;
  bool message = false;
  bool with_args = false;
  int32_t argc = 0;
  int32_t table = 0;
  int32_t number = 0;
};

// The header values, checked against one another; false when they make no sense.
bool decode_header(const int16_t* v, int32_t n, Header* h) {
  // The flags and the number of values describe the shape twice, and both must agree: with n = 2
  // the formatted bit must be set and the message bit clear.
  if (n < 1 || v[0] < 0 || (v[0] & ~kKnownFlags) != 0) return false;
  h->flags = static_cast<uint8_t>(v[0]);
  h->message = n >= 3;
  h->with_args = n == 2 || n == 4;
  if (((h->flags & entryflag::message) != 0) != h->message) return false;
  if (((h->flags & entryflag::formatted) != 0) != h->with_args) return false;
  h->argc = h->with_args ? v[1] : 0;
  // This bound keeps the loop in read_string inside its array of kMaxArguments records.
  if (h->argc < 0 || h->argc > kMaxArguments) return false;
  if (!h->message) return true;
  // Counting from the end serves both message forms: elements 1 and 2 when n is 3, elements 2 and
  // 3 when n is 4.
  h->table = v[n - 2];
  h->number = v[n - 1];
  return h->table > 0 && h->number >= 0;
}

struct Reader {
  Object* self;
  StringManagerData* m;
  TaggedCursor& cursor;
};

Status read_string(const Reader& r, StringHandle* out, int32_t depth);

Status read_format(const Reader& r, ArgumentRecord* a, int16_t index) {
  if (index == -1) return 0;
  if (index < -1) return st::stream_unreadable;
  const uint8_t* name = nullptr;
  int32_t length = 0;
  Status s = r.cursor.read_counted_bytes(&name, &length);
  if (s != 0) return s;
  if (length > kFormatNameLength) return st::stream_unreadable;
  a->format = static_cast<int16_t>(strfmt::add_format(r.m, 0, reinterpret_cast<const char*>(name), length));
  return 0;
}

// The record points at the bytes the cursor returned, without a copy and with position 0 counted
// from address, so those bytes must stay in place until store_read has used the record.
Status read_bytes_value(const Reader& r, ArgumentRecord* a) {
  const uint8_t* bytes = nullptr;
  int32_t length = 0;
  Status s = r.cursor.read_counted_bytes(&bytes, &length);
  if (s != 0) return s;
  if (length > kMaxStoredText) return st::stream_unreadable;
  a->address = reinterpret_cast<const char*>(bytes);
  a->value.bytes.position = 0;
  a->value.bytes.length = static_cast<int16_t>(length);
  return 0;
}

Status read_argument(const Reader& r, ArgumentRecord* a, int32_t depth) {
  std::memset(a, 0, sizeof *a);
  int16_t head[4] = {};
  for (int16_t& v : head)
    if (Status s = r.cursor.read_i16(&v); s != 0) return s;
  // The memset left 0, which is a valid index; -1 means no format and stays unless read_format
  // finds a name.
  a->format = -1;
  a->width = head[1];
  a->decimals = head[2];
  a->type = head[3];
  if (Status s = read_format(r, a, head[0]); s != 0) return s;
  switch (a->type) {
    case argtype::i32: return r.cursor.read_i32(&a->value.i32);
    case argtype::i64: return r.cursor.read_i64(&a->value.i64);
    case argtype::dbl: return r.cursor.read_double(&a->value.d);
    case argtype::text:
    case argtype::binary: return read_bytes_value(r, a);
    case argtype::handle: return read_string(r, &a->value.handle, depth + 1);
    default: return 0;
  }
}

// The key of a string with arguments: its text expanded with them (replay
// mode), or the text itself when it holds no directive. The caller holds the
// store's lock while the key lies in the scratch buffer.
void rebuild_key(StringManagerData* m, StringStoreRequest* q, const char* text, int32_t length,
                 ArgumentRecord* args, int32_t argc, int32_t escape) {
  q->key = text;
  q->key_length = length;
  const int32_t percent = argc > 0 ? strfmt::kstrpos(text, length, '%') : -1;
  if (percent < 0) return;
  int32_t expanded = 0;
  strfmt::ParseRequest p;
  p.manager = m;
  p.format = text;
  p.length = length;
  p.args = args;
  p.arg_count = argc;
  p.out = m->scratch;
  p.out_size = kScratchSize;
  p.out_length = &expanded;
  p.first_percent = percent;
  p.escape = escape;
  p.resolve = 1;
  strfmt::parse(p);
  q->key = m->scratch;
  q->key_length = expanded < 0 || expanded > kScratchSize ? 0 : expanded;
}

// Stores what was read; a message whose text the host cannot give is logged
// and becomes a null handle.
StringHandle store_read(const Reader& r, const Header& h, std::string_view text, ArgumentRecord* args) {
  StringStoreRequest q;
  q.message = h.message;
  q.table = h.table;
  q.number = h.number;
  q.formatted = h.with_args;
  q.args = h.with_args ? args : nullptr;
  q.arg_count = h.with_args ? h.argc : 0;
  q.plain = (h.flags & entryflag::plain) != 0;
  q.marked = (h.flags & entryflag::marked) != 0;
  // A message without arguments is identified by table and number alone: its text is not fetched
  // and the scratch buffer is not used here, so the lock is not taken.
  if (h.message && !h.with_args) return string_store(r.m, q);
  StoreLock lock(r.m);
  if (h.message) {
    const char* message = nullptr;
    int32_t length = 0;
    Status s = wkread(h.table, h.number, &message, &length);
    if (failed(s)) {
      xprrlog(0, s);
      return nullptr;
    }
    rebuild_key(r.m, &q, message, length, args, h.argc, 0);
  } else {
    q.text = text.data();
    q.text_length = size32(text.size());
    if (h.with_args) rebuild_key(r.m, &q, q.text, q.text_length, args, h.argc, 1);
    else q.key = q.text, q.key_length = q.text_length;
  }
  return string_store(r.m, q);
}

Status read_string(const Reader& r, StringHandle* out, int32_t depth) {
  *out = nullptr;
  if (depth > kMaxNesting) return st::stream_unreadable;
  int16_t values[kMaxHeaderValues] = {};
  int32_t n = 0;
  Status s = r.cursor.read_counted_i16(values, kMaxHeaderValues, &n);
  if (s != 0) return s;
  if (n >= 1 && values[0] == -1) return 0;
  Header h;
  if (!decode_header(values, n, &h)) return st::stream_unreadable;
  std::string_view text;
  if (!h.message && (s = r.cursor.read_counted_text(&text)) != 0) return s;
  if (text.size() > kMaxStoredText) return st::stream_unreadable;
  ArgumentRecord args[kMaxArguments];
  // Arguments come before store_read, so a nested string is stored, and its lock released, before
  // the outer string takes the lock.
  for (int32_t i = 0; i < h.argc; ++i)
    if ((s = read_argument(r, &args[i], depth)) != 0) return s;
  *out = store_read(r, h, text, args);
  return 0;
}
}  // namespace

void string_entry_mark(const StringHandleRecord* handle) {
  // Byte 3 of an entry holds its flags. A handle for which string_entry gives null is left alone.
  if (const uint8_t* e = string_entry(handle)) const_cast<uint8_t*>(e)[3] |= entryflag::marked;
}

Status persisted_string_write(Object* self, IsHandle member, StringHandle handle, bool mark, bool expand) {
  Status s = write_string(Writer{self, member, mark, expand}, handle, 0);
  if (failed(s)) xyswrit(member, "");  // an unknown format spoils the member: its close stores nothing
  return s;
}

Status persisted_string_read(Object* self, TaggedCursor& cursor, StringHandle* out) {
  StringManagerData* m = string_manager_data(self);
  if (!m) return st::stream_unreadable;
  return tagged_read_result(read_string(Reader{self, m, cursor}, out, 0));
}
