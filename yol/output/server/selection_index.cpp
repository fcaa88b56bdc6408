// SelectionIndex (see selection_index.h).
#include "yol/output/server/selection_index.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "host/core/anchor.h"
#include "host/core/narrowing.h"
#include "yol/output/server/path_matching.h"

namespace {
const OutputPathNode* visible_bottom(const OutputPathNode* n) {
  while (n && (n->flags & pathflag::hidden)) n = n->parent;
  return n;
}

// FNV-1a over the list, the kind of key and the text folded as the
// comparison folds it, its two halves folded into one.
uint32_t key(const SelectionList* list, char kind, const char* text, int32_t length) {
  constexpr uint64_t kPrime = 1099511628211ull;
  uint64_t h = 14695981039346656037ull;
  const auto mix = [&h](uint8_t byte) { h = (h ^ byte) * kPrime; };
  uintptr_t address = 0;
  std::memcpy(&address, &list, sizeof list);
  for (size_t i = 0; i < sizeof address; ++i) mix(static_cast<uint8_t>(address >> (8 * i)));
  mix(static_cast<uint8_t>(kind));
  const uint8_t* upper = host_anchor()->upper;
  for (int32_t i = 0; i < length; ++i) mix(upper[static_cast<uint8_t>(text[i])]);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

bool equal(const SelectionEntry* e, const OutputPathNode* path) {
  return e->path && yoleqp(e->path, path, 1, nullptr, 0) == 1;
}
}  // namespace

namespace {
// The chains of names of a path's levels from its bottom up: chains[j - 1]
// the key of the bottom j levels, for as many levels as have a name (at most
// `most`); *levels the path's visible levels, *named_only whether every one
// has a name and no label.
struct Chains {
  uint32_t key[SelectionIndex::kChainLevels];
  int named = 0;
  int levels = 0;
  bool named_only = true;
};

Chains chains_of(const SelectionList* list, const OutputPathNode* bottom) {
  Chains c;
  std::string joined;
  bool naming = true;
  for (const OutputPathNode* n = bottom; n; n = yolparp(const_cast<OutputPathNode*>(n))) {
    ++c.levels;
    if (n->name_length <= 0 || n->label_length > 0) c.named_only = false;
    naming = naming && n->name_length > 0 && c.named < SelectionIndex::kChainLevels;
    if (!naming) continue;
    joined.append(output_path_name(n), static_cast<size_t>(n->name_length));
    joined += '\0';  // no name holds it: chains of other cuts differ
    c.key[c.named++] = key(list, 'C', joined.data(), size32(joined.size()));
  }
  return c;
}

// A chain key told apart by its use: 'E' an entry's whole chain, 'S' a
// shorter chain of a longer entry.
uint32_t chain_key(uint32_t chain, char kind) { return chain * 0x01000193u ^ static_cast<uint32_t>(kind); }

bool chained(const Chains& c) {
  return c.named_only && c.levels >= 2 && c.levels <= SelectionIndex::kChainLevels;
}
}  // namespace

SelectionIndex::Keys SelectionIndex::keys_of(const SelectionList* list, const OutputPathNode* path) {
  Keys keys{{}, 0};
  const OutputPathNode* bottom = visible_bottom(path);
  if (!bottom) {
    keys.key[keys.count++] = key(list, 'W', "", 0);
    return keys;
  }
  if (const Chains c = chains_of(list, bottom); chained(c)) {
    keys.key[keys.count++] = chain_key(c.key[c.levels - 1], 'E');
    for (int j = 1; j < c.levels; ++j) keys.key[keys.count++] = chain_key(c.key[j - 1], 'S');
    return keys;
  }
  if (bottom->name_length > 0) keys.key[keys.count++] = key(list, 'N', output_path_name(bottom), bottom->name_length);
  if (bottom->label_length > 0)
    keys.key[keys.count++] = key(list, 'L', output_path_label(bottom), bottom->label_length);
  return keys;
}

// An entry keyed by its chain equals the path when its levels are the
// path's bottom ones (a chain of the path's, 'E') or the path's levels are
// its bottom ones (the path's whole chain, 'S'); an entry keyed by its
// bottom is found by the path's bottom as before.
SelectionIndex::Keys SelectionIndex::lookup_keys_of(const SelectionList* list, const OutputPathNode* path) {
  Keys keys{{}, 0};
  const OutputPathNode* bottom = visible_bottom(path);
  if (bottom->name_length > 0) keys.key[keys.count++] = key(list, 'N', output_path_name(bottom), bottom->name_length);
  if (bottom->label_length > 0)
    keys.key[keys.count++] = key(list, 'L', output_path_label(bottom), bottom->label_length);
  const Chains c = chains_of(list, bottom);
  for (int j = 2; j <= c.named && keys.count < kChainLevels + 2; ++j) keys.key[keys.count++] = chain_key(c.key[j - 1], 'E');
  if (c.named == c.levels && c.levels < kChainLevels && keys.count < kChainLevels + 2)
    keys.key[keys.count++] = chain_key(c.key[c.levels - 1], 'S');
  return keys;
}


size_t SelectionIndex::home(uint32_t key) const {
  return static_cast<size_t>((uint64_t{key} * 0x9E3779B97F4A7C15ull) >> shift_);
}

void SelectionIndex::put(const Slot& slot) {
  if ((used_ + 1) * 2 > slots_.size()) grow();
  const size_t mask = slots_.size() - 1;
  size_t at = home(slot.key);
  while (slots_[at].entry) at = (at + 1) & mask;
  slots_[at] = slot;
  ++used_;
}

void SelectionIndex::grow() {
  std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2, Slot{0, 0, nullptr});
  old.swap(slots_);
  shift_ = 64;
  for (size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
  used_ = 0;
  for (const Slot& s : old)
    if (s.entry) put(s);
}

// Backward shift: the slots after the freed one that would be found from
// before it move up, so no probe stops early at a hole.
void SelectionIndex::free_slot(size_t at) {
  const size_t mask = slots_.size() - 1;
  size_t hole = at;
  for (size_t next = (hole + 1) & mask; slots_[next].entry; next = (next + 1) & mask) {
    const size_t want = home(slots_[next].key);
    // The slot stays when its home lies in (hole, next], cyclically.
    const bool stays = hole <= next ? (want > hole && want <= next) : (want > hole || want <= next);
    if (stays) continue;
    slots_[hole] = slots_[next];
    hole = next;
  }
  slots_[hole] = Slot{0, 0, nullptr};
  --used_;
}

void SelectionIndex::enter(const SelectionList* list, SelectionEntry* entry, uint32_t serial) {
  if (!entry->path) return;
  const Keys keys = keys_of(list, entry->path);
  for (int i = 0; i < keys.count; ++i) put(Slot{keys.key[i], serial, entry});
  slots_of_[list] += static_cast<size_t>(keys.count);
  if (!visible_bottom(entry->path)) ++whole_;
}

void SelectionIndex::add(const SelectionList* list, SelectionEntry* entry) { enter(list, entry, new_serial()); }

uint32_t SelectionIndex::new_serial() {
  if (next_serial_ == std::numeric_limits<uint32_t>::max()) renumber();
  return ++next_serial_;
}

// The serials in use become 1, 2, ... in the same order (entries that share
// one keep sharing it), so that the next serial is again the newest.
void SelectionIndex::renumber() {
  std::vector<uint32_t> in_use;
  in_use.reserve(used_);
  for (const Slot& s : slots_)
    if (s.entry) in_use.push_back(s.serial);
  std::sort(in_use.begin(), in_use.end());
  in_use.erase(std::unique(in_use.begin(), in_use.end()), in_use.end());
  for (Slot& s : slots_)
    if (s.entry)
      s.serial = static_cast<uint32_t>(std::lower_bound(in_use.begin(), in_use.end(), s.serial) - in_use.begin()) + 1;
  next_serial_ = static_cast<uint32_t>(in_use.size());
}

uint32_t SelectionIndex::take_out(const SelectionList* list, SelectionEntry* entry) {
  if (!entry->path || slots_.empty()) return 0;
  uint32_t serial = 0;
  const size_t mask = slots_.size() - 1;
  const Keys keys = keys_of(list, entry->path);
  for (int i = 0; i < keys.count; ++i) {
    for (size_t at = home(keys.key[i]); slots_[at].entry; at = (at + 1) & mask) {
      if (slots_[at].entry != entry || slots_[at].key != keys.key[i]) continue;
      serial = slots_[at].serial;
      free_slot(at);
      if (auto n = slots_of_.find(list); n != slots_of_.end() && --n->second == 0) slots_of_.erase(n);
      break;
    }
  }
  if (serial != 0 && !visible_bottom(entry->path)) --whole_;
  return serial;
}

void SelectionIndex::remove(const SelectionList* list, SelectionEntry* entry) { take_out(list, entry); }

void SelectionIndex::remove_list(const SelectionList* list) {
  auto n = slots_of_.find(list);
  if (n == slots_of_.end()) return;
  if (n->second != used_) {
    for (SelectionEntry* e = list->first; e; e = e->next) take_out(list, e);
    return;
  }
  slots_ = {};
  used_ = 0;
  shift_ = 64;
  whole_ = 0;
  slots_of_.clear();
}

void SelectionIndex::replace_path(const SelectionList* list, SelectionEntry* entry, OutputPathNode* path) {
  uint32_t serial = take_out(list, entry);
  if (serial == 0) serial = new_serial();
  entry->path = path;
  enter(list, entry, serial);
}

SelectionEntry* SelectionIndex::find(const SelectionList* list, const OutputPathNode* path) const {
  if (!visible_bottom(path)) {  // equal to every entry: the newest with a path
    for (SelectionEntry* e = list->first; e; e = e->next)
      if (equal(e, path)) return e;
    return nullptr;
  }
  if (slots_.empty()) return nullptr;
  const Keys keys = lookup_keys_of(list, path);
  const uint32_t whole = key(list, 'W', "", 0);
  const size_t mask = slots_.size() - 1;
  const Slot* best = nullptr;
  const int looked_up = whole_ > 0 ? keys.count + 1 : keys.count;
  for (int i = 0; i < looked_up; ++i) {
    const uint32_t k = i < keys.count ? keys.key[i] : whole;
    for (size_t at = home(k); slots_[at].entry; at = (at + 1) & mask) {
      const Slot& s = slots_[at];
      if (s.key == k && (!best || s.serial > best->serial) && equal(s.entry, path)) best = &s;
    }
  }
  return best ? best->entry : nullptr;
}
