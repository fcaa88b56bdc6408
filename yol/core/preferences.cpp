// Reading destination preferences: a walk of the registry below
// YOL\DESTINATIONS that gives one list entry per destination kind or instance.
#include "yol/core/preferences.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/core/preference_values.h"
#include "yol/core/preference_words.h"

const PreferenceTemplate kPreferenceTemplate[29] = {
    {0x80000, 622, 2608},    {0x100000, 623, 2611},  {0x8, 624, 1870},        {0x10, 626, 527},
    {0x2, 627, 380},         {0x4, 628, 1879},       {0x40, 629, 897},        {0x80, 630, 2578},
    {0x100, 631, 1877},      {0x200, 632, 1878},     {0x400, 633, 554},       {0x800, 634, 1792},
    {0x2000, 635, 2507},     {0x4000, 636, 3035},    {0x8000, 637, 2803},     {0x10000, 638, 2280},
    {0x20, 639, 627},        {0x20000, 640, 295},    {0x40000, 641, 2528},    {0x200000, 644, 305},
    {0x400000, 645, 306},    {0x800000, 646, 2621},  {0x1000000, 647, 2622},  {0x2000000, 648, 2263},
    {0x8000000, 679, 2020},  {0x10000000, 680, 898}, {0x20000000, 668, 3425}, {0x4000000, 658, 3351},
    {0x40000000, 684, 3488},
};

namespace {
constexpr int16_t kStartupId = 525;
constexpr int16_t kInstanceId = 103;
constexpr int16_t kInstanceKeywordId = 2700;
constexpr int32_t kServerStateAttribute = 1717;
constexpr int32_t kMaxItems = INT16_MAX;

struct Walk {
  Pool* pool;
  const AttributeItem* filter;
  int32_t filter_count;
  SessionControlBlock* block;
  PreferenceList* list;
};

std::string_view view(const std::vector<char>& buffer, int32_t length) {
  return {buffer.data(), static_cast<size_t>(length)};
}

bool filter_matches(const Walk& w, std::string_view name) {
  for (int32_t i = 0; i < w.filter_count; ++i) {
    std::string_view f = w.filter[i].text_view();
    if (wzsteqn(f.data(), size32(f.size()), name.data(), size32(name.size())) == 1)
      return true;
  }
  return false;
}

bool has_subkeys(RegKey key) {
  RegKeyInfo info{};
  return !failed(xaaqkey(key, &info)) && info.subkeys > 0;
}

const PreferenceRow* find_row(const SessionControlBlock* block, std::string_view name) {
  if (!block->preferences) return nullptr;
  for (int32_t i = 0; i < kPreferenceRows; ++i) {
    const PreferenceRow& row = block->preferences[i];
    if (row.name_length > 0 && wzsteqn(row.name, row.name_length, name.data(), size32(name.size())) == 1)
      return &row;
  }
  return nullptr;
}

int32_t server_state(SessionControlBlock* block) {
  Object* server = block->server.object;
  if (!server) return 0;
  AttributeItem it = item_of(kServerStateAttribute, ty::i32);
  return failed(send(server, sel::get_attrs, it)) ? 0 : it.v.i32;
}

// A new entry with room for `capacity` items, of which the first `reserved`
// are made now: item 0 (the kind's name) and, when reserved is 3, the two
// items naming an instance. Null when the list is full; *s is set when the pool
// gave out.
PreferenceEntry* new_entry(const Walk& w, int32_t capacity, int16_t reserved, Status* s) {
  PreferenceList* list = w.list;
  if (list->count >= list->capacity) return nullptr;
  capacity = std::clamp<int32_t>(capacity, reserved, kMaxItems);
  auto* items = static_cast<AttributeItem*>(pool_alloc(w.pool, capacity * static_cast<int64_t>(sizeof(AttributeItem))));
  if (!items) {
    *s = st::out_of_memory;
    return nullptr;
  }
  PreferenceEntry* e = &list->entries[list->count++];
  *e = PreferenceEntry{static_cast<int16_t>(capacity), reserved, items};
  items[0] = item_of(attr::positional, ty::text);
  if (reserved == 3) {
    items[1] = item_of(kInstanceId, ty::text);
    items[2] = item_of(kInstanceKeywordId, ty::text);
  }
  return e;
}

Status ask_yes_no(RegKey key, int32_t message, int64_t* value) {
  std::string_view name = preference_word(message);
  if (name.empty()) return reg_st::absent;
  return yolqbl(host_current_context(), key, name.data(), size32(name.size()), value);
}

// The entry a key's values go into: the one at the index the list's count had
// when the key's walk began, made now when there is none yet.
PreferenceEntry* entry_for_values(const Walk& w, RegKey key, const RegKeyInfo& info, int32_t start, uint32_t mask,
                                  int32_t inherited, Status* s) {
  if (start < w.list->count) return &w.list->entries[start];
  PreferenceEntry* e = new_entry(w, info.values + inherited + 8, 3, s);
  if (e && (mask & prefmask::mark_startup)) {
    int64_t open = 0;
    ask_yes_no(key, prefmsg::startup, &open);
    if (open) e->items[0].id = kStartupId;
  }
  return e;
}

Status read_values(const Walk& w, RegKey key, const RegKeyInfo& info, int32_t start, uint32_t mask, int32_t inherited) {
  PreferenceReading r{w.pool, key, w.block, nullptr, server_state(w.block), false, 0};
  Status use = ask_yes_no(key, prefmsg::use_path, &r.use_path);
  w.block->preference_changed = w.block->saved_preference != r.use_path;
  r.use_path_present = r.server_state == kApplyingPreferences && !status_is(use, reg_st::absent);
  Status s = 0;
  r.entry = entry_for_values(w, key, info, start, mask, inherited, &s);
  if (!r.entry) return s;

  std::vector<char> name(static_cast<size_t>(info.longest_value_name) + 1);
  std::vector<char> data(static_cast<size_t>(info.longest_data) + 1);
  for (int32_t i = 0; i < info.values; ++i) {
    int32_t name_length = 0, data_length = 0, kind = 0;
    s = xaaeval(key, i, name.data(), size32(name.size()), &name_length, data.data(),
                size32(data.size()), &data_length, &kind);
    if (status_is(s, reg_st::no_more)) break;
    if (failed(s)) continue;  // changed under us: pass it over
    const PreferenceRow* row = find_row(w.block, view(name, name_length));
    if (!row || !(row->flag & mask) || preference_item_present(r.entry, static_cast<int16_t>(row->attribute))) continue;
    s = convert_preference(r, *row, view(name, name_length), data.data(), data_length, kind);
    if (failed(s)) return s;
  }
  if (r.use_path_present && (mask & prefmask::path_default) && !preference_item_present(r.entry, kPathAttribute))
    return add_path_default(r);
  return 0;
}

Status walk(const Walk& w, RegKey key, uint32_t mask, int32_t inherited, bool top);

// Names what a nested walk of sub-key `name` added: at the top, item 0 of every
// entry it added is the kind's name; below it, items 1 and 2 of the entry it
// added name the instance.
Status name_entries(const Walk& w, int32_t before, std::string_view name, bool top) {
  PreferenceList* list = w.list;
  if (list->count <= before) return 0;
  Status s = 0;
  if (top) {
    for (int32_t i = before; i < list->count; ++i) {
      AttributeItem& item0 = list->entries[i].items[0];
      item0 = preference_text(w.pool, item0.id, name, &s);
    }
    return s;
  }
  PreferenceEntry& e = list->entries[list->count - 1];
  if (e.count < 3 || e.items[1].id != kInstanceId || e.items[1].v.counted.len != 0) return 0;
  e.items[1] = preference_text(w.pool, kInstanceId, name, &s);
  e.items[2] = preference_text(w.pool, kInstanceKeywordId, name, &s);
  return s;
}

// Walks the sub-keys. With a filter, a sub-key that it names is walked as the
// selected key and ends the walk of this key's sub-keys (and selects this key);
// before that, another sub-key is walked only while the list is empty and when
// it has sub-keys of its own, where the selected key may lie.
Status walk_subkeys(const Walk& w, RegKey key, const RegKeyInfo& info, uint32_t* mask, int32_t inherited, bool top) {
  std::vector<char> name(static_cast<size_t>(info.longest_subkey) + 1);
  for (int32_t i = 0; i < info.subkeys && !(*mask & prefmask::selected); ++i) {
    int32_t length = 0;
    Status s = xaaekey(key, i, name.data(), size32(name.size()), &length);
    if (status_is(s, reg_st::no_more)) break;
    RegKey sub = 0;
    if (failed(s) || failed(xaaopen(host_current_context(), key, name.data(), length, &sub))) continue;
    bool go = true;
    if (w.filter_count > 0) {
      if (filter_matches(w, view(name, length)))
        *mask |= prefmask::selected;
      else
        go = w.list->count == 0 && has_subkeys(sub);
    }
    if (go) {
      int32_t before = w.list->count;
      s = walk(w, sub, *mask, inherited + info.values, false);
      if (!failed(s)) s = name_entries(w, before, view(name, length), top);
    }
    xaaclos(sub);
    if (failed(s)) return s;
  }
  return 0;
}

Status walk(const Walk& w, RegKey key, uint32_t mask, int32_t inherited, bool top) {
  RegKeyInfo info{};
  if (failed(xaaqkey(key, &info))) return 0;
  int32_t start = w.list->count;
  if (info.subkeys > 0) {
    Status s = 0;
    if (!top && w.filter_count == 0) {
      new_entry(w, inherited + info.values + 6, 1, &s);
      if (failed(s)) return s;
    }
    s = walk_subkeys(w, key, info, &mask, inherited, top);
    if (failed(s)) return s;
  }
  bool selected = (mask & prefmask::selected) != 0;
  if (info.values > 0 && (info.subkeys == 0 || w.filter_count == 0 || selected))
    return read_values(w, key, info, start, mask, inherited);
  return 0;
}

Status start_list(Pool* pool, PreferenceList* list) {
  if (!list->entries || list->capacity < kPreferenceListCapacity) {
    list->entries = static_cast<PreferenceEntry*>(
        pool_alloc(pool, kPreferenceListCapacity * static_cast<int64_t>(sizeof(PreferenceEntry))));
    if (!list->entries) {
      list->capacity = list->count = 0;
      return st::out_of_memory;
    }
  }
  list->capacity = kPreferenceListCapacity;
  list->count = 0;
  return 0;
}
}  // namespace

Status yolpref(Pool* pool, const AttributeItem* filter, int32_t filter_count, RegKey key, uint32_t mask,
               SessionControlBlock* block, PreferenceList* list, int32_t* inherited) {
  if (!block) return st::no_session_block;
  if (!pool || !list || (filter_count > 0 && !filter)) return st::make(0x80122004u);
  Walk w{pool, filter, filter_count < 0 ? 0 : filter_count, block, list};
  if (key) return walk(w, key, mask, inherited ? *inherited : 0, false);

  RegKey root = 0;
  Status opened =
      xaaopen(host_current_context(), 0, kDestinationsKey, static_cast<int32_t>(sizeof kDestinationsKey - 1), &root);
  Status s = start_list(pool, list);
  if (inherited) *inherited = 0;
  if (failed(opened)) return failed(s) ? s : 0;
  if (!failed(s)) s = walk(w, root, mask, 0, true);
  xaaclos(root);
  return s;
}
