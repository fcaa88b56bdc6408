// GENDOC.ENV_MGR: the environment brackets. `env_start` finds the environment
// an element's bracket needs in the most-recently-used cache or makes it, and
// pushes the enclosing one; `env_end` releases the innermost and returns to the
// enclosing one. The stack is at most 100 deep: a deeper bracket, or an end
// with no live enclosing environment, is logged and fails with 0x8012213F
// (the process and the other destinations go on).
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "destinations/generic/gendoc/env_mgr_internal.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/environment.h"
#include "host/core/assert.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/ids.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kMessageTable = 580;
constexpr int32_t kUnknownElement = 389;

// What a bracket does with an item, found by its id in one table: a style
// slot (1 to kLastStyleSlot), one of the ids the bracket reads or answers, a
// continuation, or nothing (0). Every item of every bracket is looked up, so
// one byte load replaces the slot lookup, the id tests and the continuation
// test of a general walk.
enum ItemKind : uint8_t {
  kNoKind = 0,
  kEnvironmentOut = 200,  // the out items first
  kResolvedOut,
  kNameOut,
  kStyleKind,
  kNoCacheKind,
  kOverrideNoCacheKind,
  kOverrideStyleKind,
  kRawKind,
  kDepthKind,
  kContinueKind,
};
static_assert(kLastStyleSlot < kEnvironmentOut, "a style slot's kind is the slot itself");
constexpr int32_t kKindRoom = 65536;  // one kind for every id: no range test

struct KindTable {
  std::array<uint8_t, kKindRoom> kind{};
  KindTable() {
    for (int32_t id = kFirstSlotId; id <= kLastSlotId; ++id)
      kind[static_cast<size_t>(id)] = static_cast<uint8_t>(gen_fast_path(id));
    const std::pair<int16_t, ItemKind> own[] = {
        {attr::environment, kEnvironmentOut}, {attr::resolved, kResolvedOut},
        {attr::element_name_out, kNameOut},   {attr::style, kStyleKind},
        {attr::no_cache, kNoCacheKind},       {attr::override_no_cache, kOverrideNoCacheKind},
        {attr::override_style, kOverrideStyleKind}, {attr::raw, kRawKind},
        {attr::depth_value, kDepthKind},      {kContinueList, kContinueKind},
    };
    // No id the bracket reads itself has a style slot.
    for (const auto& [id, k] : own) {
      YOL_ASSERT(id >= 0 && kind[static_cast<size_t>(id)] == kNoKind);
      kind[static_cast<size_t>(id)] = k;
    }
  }
};
const KindTable kKinds;

inline uint8_t kind_of(int16_t id) { return kKinds.kind[static_cast<uint16_t>(id)]; }

// Calls fn(item, kind) for each item that has a kind, in order; a
// continuation goes on in the array it names and the rest of the current
// array is not read, as in every item walk of the document. One loop over
// the whole chain: a bracket's chain is a few short arrays, and a hop costs
// no more than an item.
template <class F>
void each_kind(int32_t count, AttributeItem* items, F fn) {
  AttributeItem* it = items;
  const AttributeItem* end = items && count > 0 ? items + count : items;
  int32_t hops = 0;
  while (it != end) {
    const uint8_t kind = kind_of(it->id);
    if (kind == kNoKind) {
      ++it;
      continue;
    }
    if (kind != kContinueKind) {
      fn(*it++, kind);
      continue;
    }
    if (++hops > kMaxContinuations) return;
    AttributeItem* next = it->p.items;
    end = next ? next + it->v.counted.len : next;
    it = next;
  }
}

// The ids a bracket answers.
constexpr uint64_t kOutSieve = gen_id_sieve({attr::environment, attr::resolved, attr::element_name_out});

// What a bracket reads of its items in one walk, with the items it reads
// again: those that have a style slot (matched against the cache) and the out
// items (answered), each list kept only while it holds them all.
struct StartItems {
  Object* element = nullptr;
  std::string_view name;
  bool named = false;      // the element was given by name
  bool seen_style = false;
  Object* override_style = nullptr;
  bool no_cache = false;
  int32_t raw = 0;
  int32_t depth = 0;
  static constexpr int32_t kMostMapped = 48;
  static constexpr int32_t kMostOut = 8;
  struct Mapped {
    const AttributeItem* item;
    int32_t slot;
  };
  Mapped mapped[kMostMapped];
  int32_t mapped_count = 0;  // more than kMostMapped: not kept
  AttributeItem* out[kMostOut];
  int32_t out_count = 0;     // more than kMostOut: not kept
};

void keep_mapped(StartItems& a, AttributeItem& it, int32_t slot) {
  if (a.mapped_count < StartItems::kMostMapped) a.mapped[a.mapped_count] = {&it, slot};
  ++a.mapped_count;
}

void keep_out(StartItems& a, AttributeItem& it) {
  if (a.out_count < StartItems::kMostOut) a.out[a.out_count] = &it;
  ++a.out_count;
}

void read_style(StartItems& a, const AttributeItem& it) {
  if (a.seen_style) return;
  a.seen_style = true;
  if (it.type == ty::object) a.element = it.v.obj;
  if (it.type == ty::text) a.name = it.text_view(), a.named = true;
}

// One item of the bracket, by its kind.
void read_start_item(StartItems& a, AttributeItem& it, uint8_t kind) {
  if (kind <= kLastStyleSlot) return keep_mapped(a, it, kind);
  switch (kind) {
    case kEnvironmentOut:
    case kResolvedOut:
    case kNameOut: keep_out(a, it); break;
    case kStyleKind: read_style(a, it); break;
    case kNoCacheKind: a.no_cache |= gen_item_int(it) != 0; break;
    case kOverrideNoCacheKind:
      if (it.type == ty::object && it.v.obj) a.override_style = it.v.obj, a.no_cache = true;
      break;
    case kOverrideStyleKind:
      if (it.type == ty::object && it.v.obj && !a.override_style) a.override_style = it.v.obj;
      break;
    case kRawKind:
      a.raw = gen_item_int(it);
      a.no_cache |= a.raw != 0;
      break;
    case kDepthKind: a.depth = gen_item_int(it); break;
    default: break;
  }
}

StartItems read_start_items(int32_t count, AttributeItem* items) {
  StartItems a;
  each_kind(count, items, [&](AttributeItem& it, uint8_t kind) { read_start_item(a, it, kind); });
  return a;
}

// ---- unknown element names, reported once per hash bucket ----
int32_t name_bucket(std::string_view name) {
  if (name.empty()) return 0;
  auto b = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(name[i])); };
  uint32_t h = static_cast<uint32_t>(name.size()) + 2 * b(0) + 128 * b(name.size() - 1);
  if (name.size() > 3) h += 8 * b(1) + 16 * b(2) + 32 * b(3);
  const uint32_t k = h + (h >> 8);
  return static_cast<int32_t>(k % 256);
}

void report_unknown(EnvMgrData* m, std::string_view name) {
  const int32_t bucket = name_bucket(name);
  const uint8_t bit = static_cast<uint8_t>(0x80u >> (bucket % 8));
  if (m->warned[bucket / 8] & bit) return;
  m->warned[bucket / 8] |= bit;
  xpmlog(kMessageTable, kUnknownElement, {std::string(name)});
}

// The style's element of a name, through the style's `export_obj`.
Object* lookup(EnvMgrData* m, std::string_view name) {
  if (!m->style || name.empty()) return nullptr;
  AttributeItem ask[2] = {item_text(0, name), item_obj_out(0)};
  if (failed(send(m->style, sel::export_obj, std::span(ask, 2)))) return nullptr;
  return ask[1].type == ty::object ? ask[1].v.obj : nullptr;
}

// ---- the cache ----
void release(Object* environment) {
  if (environment) send(environment, sel::release);
}

// ---- a release kept back ----
// A cell's end releases its environment and the next cell of that column
// mostly finds the same one in the cache and binds it again. So the end of a
// bracket whose environment is the newest cache entry's keeps its release
// back in the entry; the next bracket that finds the entry takes that
// reference over, and dropping the entry sends it. The entry holds the
// environment all along, so nothing can delete it early.
void release_closing(EnvMgrData* m, Object* closing) {
  EnvCacheEntry* newest = m->cache_count > 0 ? &m->cache[0] : nullptr;
  if (closing && newest && newest->environment == closing && !newest->release_kept) newest->release_kept = 1;
  else release(closing);
}

void bind_found(EnvCacheEntry& e) {
  if (e.release_kept) e.release_kept = 0;
  else send(e.environment, sel::bind);
}

void drop_entry(EnvMgrData* m, int32_t i) {
  YOL_ASSERT(i >= 0 && i < m->cache_count);
  EnvCacheEntry& e = m->cache[i];
  if (e.release_kept) release(e.environment);
  release(e.environment);
  if (e.override_ref && e.override_ref->object) obj_ref_unlink(e.override_ref);
  if (e.override_ref) e.override_ref->object = nullptr;
  std::memmove(&m->cache[i], &m->cache[i + 1], sizeof(EnvCacheEntry) * static_cast<size_t>(m->cache_count - i - 1));
  --m->cache_count;
  m->cache[m->cache_count] = EnvCacheEntry{};
}

bool stale(const EnvCacheEntry& e) {
  if (!e.environment || genenv_data(e.environment)->stale) return true;
  return e.override_ref && !e.override_ref->object;
}

// Two values are one only when their bytes are: numbers, pointers and objects
// by their value word, texts and nested lists by their contents.
bool same_other_value(const AttributeItem& a, const AttributeItem& b) {
  switch (a.type) {
    case ty::byte: return a.v.b == b.v.b;
    case ty::i16: return a.v.i16 == b.v.i16;
    case ty::i32: return a.v.i32 == b.v.i32;
    case ty::flag: return a.p.flag == b.p.flag;
    case ty::text: {
      const std::string_view x = a.text_view(), y = b.text_view();
      return x == y;
    }
    case ty::list:
      return a.v.counted.len == b.v.counted.len &&
             (a.p.items == b.p.items ||
              (a.p.items && b.p.items &&
               std::memcmp(a.p.items, b.p.items, sizeof(AttributeItem) * a.v.counted.len) == 0));
    default:
      if (a.type > ty::text && a.type <= 37) return a.v.counted.len == b.v.counted.len && a.p.ptr == b.p.ptr;
      return std::memcmp(&a.v, &b.v, sizeof a.v) == 0;
  }
}

// Bytes, the commonest style values, are compared in line.
bool same_value(const AttributeItem& a, const AttributeItem& b) {
  if (a.type != b.type) return false;
  return a.type == ty::byte ? a.v.b == b.v.b : same_other_value(a, b);
}

bool items_match(const EnvCacheEntry& e, const StartItems& a, int32_t count, AttributeItem* items) {
  if (a.mapped_count != e.count) return false;
  if (a.mapped_count <= StartItems::kMostMapped) {
    const AttributeItem* specified = e.specified;
    for (const StartItems::Mapped& given : std::span(a.mapped, static_cast<size_t>(a.mapped_count))) {
      const AttributeItem& have = specified[given.slot];
      if (have.status != envstatus::inherited || !same_value(have, *given.item)) return false;
    }
    return true;
  }
  int32_t mapped = 0;
  bool all = true;
  each_kind(count, items, [&](AttributeItem& it, uint8_t slot) {
    if (!all || slot > kLastStyleSlot) return;
    ++mapped;
    const AttributeItem& have = e.specified[slot];
    all = have.status == envstatus::inherited && same_value(have, it);
  });
  return all && mapped == e.count;
}

bool same_override(const EnvCacheEntry& e, Object* override_style) {
  if (!override_style) return !e.override_ref;
  return e.override_ref && e.override_ref->object == override_style;
}

// The cached environment the bracket can share, moved to the front; or null.
Object* from_cache(EnvMgrData* m, const StartItems& a, int32_t count, AttributeItem* items) {
  for (int32_t i = 0; i < m->cache_count; ++i) {
    if (stale(m->cache[i])) {
      drop_entry(m, i--);
      continue;
    }
    const EnvCacheEntry& e = m->cache[i];
    if (e.element != a.element || !same_override(e, a.override_style) || !items_match(e, a, count, items)) continue;
    if (i > 0) {
      const EnvCacheEntry hit = e;
      std::memmove(&m->cache[1], &m->cache[0], sizeof(EnvCacheEntry) * static_cast<size_t>(i));
      m->cache[0] = hit;
    }
    bind_found(m->cache[0]);
    m->current_record = m->cache[0].resolved;
    return m->cache[0].environment;
  }
  return nullptr;
}

ObjectRef* free_cache_ref(EnvMgrData* m) {
  for (ObjectRef& r : m->cache_refs)
    if (!r.object) return &r;
  return nullptr;
}

void remember(EnvMgrData* m, const StartItems& a, Object* environment, int32_t mapped) {
  send(environment, sel::bind);
  if (m->cache_count == kEnvCacheSize) drop_entry(m, kEnvCacheSize - 1);
  YOL_ASSERT(m->cache_count < kEnvCacheSize);
  std::memmove(&m->cache[1], &m->cache[0], sizeof(EnvCacheEntry) * static_cast<size_t>(m->cache_count));
  EnvironmentData* d = genenv_data(environment);
  EnvCacheEntry& e = m->cache[0];
  e = EnvCacheEntry{a.element, nullptr, mapped, environment, d->specified, d->resolved};
  if (a.override_style) {
    e.override_ref = free_cache_ref(m);
    if (e.override_ref) obj_ref_link(e.override_ref, a.override_style);
  }
  ++m->cache_count;
}

// ---- a new environment ----
Status set_style(Object* environment, Object* style, EnvMgrData* m, int32_t raw, Object* holder) {
  AttributeItem items[4] = {item_obj(0, style), item_i32(attr::style_flag, m->style_flag),
                            item_i32(attr::raw, raw), item_obj(attr::style, holder)};
  return wobmth(environment, nullptr, sel::set_style, holder ? 4 : 3, items);
}

Status prepare_scratch(EnvMgrData* m, const StartItems& a, bool cached) {
  if (!m->base_style_valid || a.element != m->base_style || !a.element) {
    Status s = set_style(m->base_environment, a.element, m, a.raw, nullptr);
    if (failed(s)) return s;
    m->base_style = a.element;
    m->base_style_valid = 1;
  }
  if (!a.override_style || (cached && m->override_ref.object == a.override_style)) return 0;
  Status s = set_style(m->override_environment, a.override_style, m, a.raw, m->style);
  if (failed(s)) return s;
  if (m->override_ref.object) obj_ref_unlink(&m->override_ref);
  obj_ref_link(&m->override_ref, a.override_style);
  return 0;
}

Status make_environment(Object* self, EnvMgrData* m, const StartItems& a, bool cached, int32_t count,
                        AttributeItem* items, int32_t* mapped) {
  Status s = prepare_scratch(m, a, cached);
  if (failed(s)) return s;
  AttributeItem out[1] = {item_i32(attr::mapped_count, 0)};
  AttributeItem extra[12] = {
      item_ptr(attr::page_globals, m->globals),
      item_obj(attr::manager, self),
      item_obj(attr::env_string_manager, m->string_manager),
      item_i32(attr::depth_value, a.depth),
      gen_record_item(attr::base_record, m->base_record),
      item_list(attr::overlay_list, items, static_cast<uint16_t>(count)),
      item_i32(attr::raw, a.raw),
      item_i32(attr::style_flag, m->style_flag),
      item_i32(attr::no_resolve, 0),
      gen_record_item(attr::override_style, m->override_record),
      gen_continue(1, out),
  };
  const int32_t n = a.override_style ? 11 : 10;
  if (!a.override_style) extra[9] = gen_continue(1, out);
  AttributeItem pool = item_ptr(attr::pool, self->pool);
  Object* environment = nullptr;
  s = envmgr_new_object(self, "environment", &environment, &pool, n, extra);
  if (failed(s)) return s;
  if (!environment) return st::out_of_memory;
  *mapped = out[0].v.i32;
  m->current = environment;
  m->current_record = genenv_data(environment)->resolved;
  return 0;
}

// ---- answers ----
std::string_view name_of(Object* environment) {
  return environment ? genenv_data(environment)->name.view() : std::string_view{};
}

void answer_item(EnvMgrData* m, std::string_view name, AttributeItem& it) {
  switch (it.id) {
    case attr::environment: it = item_obj(attr::environment, m->current); break;
    case attr::resolved:
      it = m->current_record ? gen_record_item(attr::resolved, m->current_record) : item_of(attr::resolved, 0);
      break;
    case attr::element_name_out: it = item_text(attr::element_name_out, name); break;
    default: break;
  }
}

void answer(EnvMgrData* m, int32_t count, AttributeItem* items) {
  const std::string_view name = name_of(m->current);
  gen_each_item(count, items, [&](AttributeItem& it) { answer_item(m, name, it); }, kOutSieve);
}

// A bracket's answer through the out items its walk kept.
void answer(EnvMgrData* m, const StartItems& a, int32_t count, AttributeItem* items) {
  if (a.out_count > StartItems::kMostOut) return answer(m, count, items);
  const std::string_view name = name_of(m->current);
  for (int32_t k = 0; k < a.out_count; ++k) answer_item(m, name, *a.out[k]);
}

Status stack_failure(std::string_view what) {
  host_log_error(std::string("YOL: Environment stack ") + std::string(what));
  return st::reported;
}

// A popped entry stays linked to its environment: the next bracket at that
// depth mostly pushes the same one again (each cell of a row pushes the row's)
// and then finds the link made. An entry whose environment went away was
// cleared when it did.
void push(EnvMgrData* m, Object* environment) {
  ObjectRef& entry = m->stack[m->depth++];
  if (entry.object == environment) return;
  if (entry.object) obj_ref_unlink(&entry);
  obj_ref_link(&entry, environment);
}

void pop(EnvMgrData* m) {
  YOL_ASSERT(m->depth > 0);
  Object* environment = m->stack[--m->depth].object;
  m->current = environment;
  m->current_record = environment ? genenv_data(environment)->resolved : nullptr;
}

// Unlinks the entries above the stack kept linked for the next push.
void drop_kept_entries(EnvMgrData* m) {
  for (int32_t k = m->depth; k < kEnvStackDepth; ++k) {
    if (m->stack[k].object) obj_ref_unlink(&m->stack[k]);
    m->stack[k] = ObjectRef{};
  }
}

// The name a bracket gives its environment: the name it was given, or its
// element's own (asked of the element once per cache entry).
std::string_view bracket_name(Object* self, EnvMgrData* m, const StartItems& a, EnvCacheEntry* entry) {
  if (a.named || !a.element) return a.name;
  if (entry && entry->element_name_known) return entry->element_name.view();
  const std::string_view name = envmgr_element_name(self, m, a.element);
  if (entry && name.size() <= static_cast<size_t>(kEnvEntryNameRoom)) {
    entry->element_name.set(name);
    entry->element_name_known = 1;
  }
  return name;
}

// Names the current environment after the bracket. A cache entry that named
// its environment after the element, with no write of the name since, has
// nothing to compare.
void name_current(Object* self, EnvMgrData* m, const StartItems& a, EnvCacheEntry* entry) {
  EnvironmentData* e = genenv_data(m->current);
  const bool by_entry = entry && !a.named && a.element;
  if (by_entry && entry->named_at == e->name_writes + 1) return;
  const std::string_view name = bracket_name(self, m, a, entry);
  if (e->name.view() != name) e->name.set(name), ++e->name_writes;
  if (by_entry && entry->element_name_known) entry->named_at = e->name_writes + 1;
}

Status start(Object* self, EnvMgrData* m, int32_t count, AttributeItem* items) {
  StartItems a = read_start_items(count, items);
  const bool cached = !a.no_cache && !m->table_start;
  if (m->current) {
    if (m->depth >= kEnvStackDepth) return stack_failure("overflow");
    push(m, m->current);
  }
  // An empty name asks for no element (a report cell whose style record is
  // absent, for one): nothing is missing, so nothing is reported.
  if (a.named) {
    a.element = lookup(m, a.name);
    if (!a.element && !a.name.empty()) report_unknown(m, a.name);
  }
  Object* hit = cached && m->cache_count > 0 ? from_cache(m, a, count, items) : nullptr;
  if (hit) {
    m->current = hit;
  } else {
    int32_t mapped = 0;
    Status s = make_environment(self, m, a, cached, count, items, &mapped);
    if (failed(s)) {
      if (m->depth > 0) pop(m);
      else m->current = nullptr, m->current_record = nullptr;
      return s;
    }
    if (cached) remember(m, a, m->current, mapped);
  }
  const bool entry = cached && m->cache_count > 0 && m->cache[0].environment == m->current;
  name_current(self, m, a, entry ? &m->cache[0] : nullptr);
  answer(m, a, count, items);
  return 0;
}
}  // namespace

std::string_view envmgr_element_name(Object*, EnvMgrData* m, Object* element) {
  if (!element) return {};
  AttributeItem ask = item_of(attr::name, ty::handle);
  if (failed(send(element, sel::get_attrs, ask)) || ask.status) return {};
  if (ask.type == ty::text) return ask.text_view();
  const char* text = nullptr;
  int32_t length = 0;
  if (ask.type != ty::handle || !ask.v.ptr ||
      failed(yolv::yolsraw(m->string_manager, static_cast<StringHandle>(ask.v.ptr), &text, &length)) || !text)
    return {};
  return {text, static_cast<size_t>(length)};
}

void envmgr_empty_cache(EnvMgrData* m) {
  m->base_style = nullptr;
  m->base_style_valid = 0;
  if (m->override_ref.object) obj_ref_unlink(&m->override_ref);
  m->override_ref = ObjectRef{};
  while (m->cache_count > 0) drop_entry(m, m->cache_count - 1);
  for (ObjectRef& r : m->cache_refs) {
    if (r.object) obj_ref_unlink(&r);
    r = ObjectRef{};
  }
  drop_kept_entries(m);
}

Status envmgr_env_start(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, sel::env_start);
  return start(self, envmgr_data(self), count, items);
}

Status envmgr_env_end(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, sel::env_end);
  EnvMgrData* m = envmgr_data(self);
  Object* closing = m->current;
  m->current = nullptr;
  m->current_record = nullptr;
  release_closing(m, closing);
  Status s = 0;
  if (m->depth > 0) {
    do pop(m);
    while (!m->current && m->depth > 0);
    if (!m->current) s = stack_failure("underflow");
  }
  answer(m, count, items);
  return s;
}
