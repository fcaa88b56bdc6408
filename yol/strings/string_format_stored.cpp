// Stored strings expanded with their stored arguments, and the format-name
// table that argument records refer to.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "host/formats/format_names.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/strings/string_format.h"
#include "yol/strings/string_format_grammar.h"
#include "yol/include/balanced_tree.h"

namespace strfmt {
namespace {
constexpr int32_t kMaxDepth = 8;         // K inside K inside ...
constexpr int32_t kFirstFormats = 10;
constexpr int32_t kMostFormats = 32767;  // argument records hold the index in an int16
constexpr int32_t kLongestName = 64;     // a terminated format name is read at most this far

// Nesting of K expansions on this thread.
// Initial-exec: the leak checker misreads the dynamic TLS blocks of loaded
// modules, and a counter needs no lazily made block.
[[gnu::tls_model("initial-exec")]] thread_local int32_t g_depth = 0;
struct DepthGuard {
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
  bool too_deep() const { return g_depth > kMaxDepth; }
};

// ---- Stored strings ----

// A stored string ready to expand: its text (or the host message's) and a copy
// of its argument records, their text addresses pointing into the block.
struct Stored {
  const char* text = nullptr;
  int32_t length = 0;
  bool plain = false;
  ArgumentRecord records[kMaxArguments];
  int32_t count = 0;
};

bool read_message(const StringSet* target, int32_t table, int32_t number, Stored* s) {
  if (target) {
    number += target->message_block * target->message_block_size;
    if (target->message_table) table = target->message_table;
  }
  Status st = wkread(table, number, &s->text, &s->length);
  if (failed(st)) {
    xprrlog(0, st);
    return false;
  }
  return true;
}

bool read_arguments(const StringManagerData* owner, const EntryFields& f, Stored* s) {
  if (f.arg_count == 0) return true;  // the block did not fit a page: no arguments
  const ArgumentRecord* block = string_entry_arguments(owner, f);
  if (!block) return false;
  s->count = std::min<int32_t>(f.arg_count, kMaxArguments);
  std::memcpy(s->records, block, sizeof(ArgumentRecord) * static_cast<size_t>(s->count));
  for (int32_t k = 0; k < s->count; ++k) {
    ArgumentRecord& a = s->records[k];
    if (a.type == kind::address || a.type == kind::binary)
      a.address = reinterpret_cast<const char*>(block) + a.value.bytes.position;
  }
  return true;
}

bool load(const StringManagerData* owner, const StringSet* target, const StringHandleRecord* h, Stored* s) {
  if (h->page == -1)  // a message kept without entry: table and number are its key
    return read_message(target, static_cast<int32_t>(h->key >> 16), static_cast<int32_t>(h->key & 0xFFFF), s);
  EntryFields f;
  if (!string_entry_fields(h, &f)) return false;
  s->plain = (f.flags & entryflag::plain) != 0;
  if ((f.flags & entryflag::formatted) && !read_arguments(owner, f, s)) return false;
  if (f.flags & entryflag::message) return read_message(target, f.table, f.number, s);
  s->text = f.text;
  s->length = f.text_length;
  return true;
}

// Makes room for one more format name; the tree links move with the records.
bool grow_formats(StringManagerData* m) {
  if (m->format_count < m->format_capacity) return true;
  if (!m->pool || m->format_capacity >= kMostFormats) return false;
  const int32_t capacity = m->format_capacity ? std::min(2 * m->format_capacity, kMostFormats) : kFirstFormats;
  auto* grown = static_cast<FormatNameRecord*>(pool_alloc(m->pool, int64_t{capacity} * sizeof(FormatNameRecord)));
  if (!grown) return false;
  FormatNameRecord* old = m->format_names;
  auto moved = [&](FormatNameRecord* p) { return p ? grown + (p - old) : nullptr; };
  for (int32_t k = 0; k < m->format_count; ++k) {
    grown[k] = old[k];
    grown[k].left = moved(old[k].left);
    grown[k].right = moved(old[k].right);
  }
  m->format_root = moved(m->format_root);
  if (old) pool_free(m->pool, old);
  m->format_names = grown;
  m->format_capacity = capacity;
  return true;
}

static_assert(offsetof(FormatNameRecord, left) == offsetof(TreeNode, left));
static_assert(offsetof(FormatNameRecord, right) == offsetof(TreeNode, right));
static_assert(offsetof(FormatNameRecord, balance) == offsetof(TreeNode, balance));

}  // namespace

int32_t expand(StringManagerData* m, StringSet* target, const StringHandleRecord* handle, char* out,
               int32_t out_size, Object* const* objects, int32_t object_count, int32_t resolve, const char* drop,
               int32_t drop_length) {
  if (!handle || !out || out_size <= 0) return 0;
  const DepthGuard depth;
  StringManagerData* owner = handle->manager ? handle->manager : m;
  Stored s;
  if (depth.too_deep() || !owner || !load(owner, target, handle, &s) || s.length <= 0) return 0;
  if (s.plain || kstrpos(s.text, s.length, '%') < 0) {
    const int32_t n = std::min(s.length, out_size);
    std::memmove(out, s.text, static_cast<size_t>(n));
    return n;
  }
  int32_t written = 0;
  ParseRequest r;
  r.manager = owner;
  r.format = s.text;
  r.length = s.length;
  r.args = s.count > 0 ? s.records : nullptr;
  r.arg_count = s.count;
  r.out = out;
  r.out_size = out_size;
  r.out_length = &written;
  r.objects = object_count < 0 ? nullptr : objects;
  r.object_count = object_count;
  r.target = target;
  r.escape = object_count < 0 ? -1 : 0;
  r.resolve = resolve;
  r.drop = drop;
  r.drop_length = drop_length;
  parse(r);
  return written;
}

int32_t add_format(StringManagerData* m, int32_t code, const char* name, int32_t length) {
  if (!m) return -1;
  if (!name) length = 0;
  if (length < 0) length = static_cast<int32_t>(strnlen(name, kLongestName));
  length = length > 0 ? wzstrip(name, std::min(length, kFormatNameLength)) : 0;
  char field[kFormatNameLength];
  std::memset(field, ' ', sizeof field);
  if (length > 0) {
    std::memcpy(field, name, static_cast<size_t>(length));
  } else {
    const char* shown = code >= 100 ? xfrshow(host_current_context(), code / 100 * 100) : nullptr;
    if (!shown) return -1;
    std::memcpy(field, shown, sizeof field);
  }
  if (!grow_formats(m)) return -1;
  FormatNameRecord* fresh = &m->format_names[m->format_count];
  std::memset(fresh, 0, sizeof *fresh);
  std::memcpy(fresh->name, field, sizeof field);
  auto* root = reinterpret_cast<TreeNode*>(m->format_root);
  TreeNode* found = yolbdf(&root, reinterpret_cast<TreeNode*>(fresh), kFormatNameLength,
                           static_cast<int32_t>(offsetof(FormatNameRecord, name)));
  m->format_root = reinterpret_cast<FormatNameRecord*>(root);
  if (!found) return -1;
  if (found == reinterpret_cast<TreeNode*>(fresh)) ++m->format_count;
  return static_cast<int32_t>(reinterpret_cast<FormatNameRecord*>(found) - m->format_names);
}

}  // namespace strfmt
