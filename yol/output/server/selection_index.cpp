// SelectionIndex (see selection_index.h).
#include "yol/output/server/selection_index.h"

#include <algorithm>

#include "host/anchor.h"
#include "yol/output/server/path_matching.h"

namespace {
const OutputPathNode* visible_bottom(const OutputPathNode* n) {
  while (n && (n->flags & pathflag::hidden)) n = n->parent;
  return n;
}

// The list, the kind of key and the text folded as the comparison folds it.
std::string key(const SelectionList* list, char kind, const char* text, int32_t length) {
  std::string k(reinterpret_cast<const char*>(&list), sizeof list);
  k.push_back(kind);
  const uint8_t* upper = host_anchor()->upper;
  for (int32_t i = 0; i < length; ++i) k.push_back(static_cast<char>(upper[static_cast<uint8_t>(text[i])]));
  return k;
}

bool equal(const SelectionEntry* e, const OutputPathNode* path) {
  return e->path && yoleqp(e->path, path, 1, nullptr, 0) == 1;
}
}  // namespace

std::vector<std::string> SelectionIndex::keys_of(const SelectionList* list, const OutputPathNode* path) const {
  std::vector<std::string> keys;
  const OutputPathNode* bottom = visible_bottom(path);
  if (!bottom) {
    keys.push_back(key(list, 'W', "", 0));
    return keys;
  }
  if (bottom->name_length > 0) keys.push_back(key(list, 'N', output_path_name(bottom), bottom->name_length));
  if (bottom->label_length > 0) keys.push_back(key(list, 'L', output_path_label(bottom), bottom->label_length));
  return keys;
}

void SelectionIndex::enter(const SelectionList* list, SelectionEntry* entry, uint64_t serial) {
  if (!entry->path) return;
  serials_[entry] = serial;
  for (const std::string& k : keys_of(list, entry->path)) buckets_[k].push_back({serial, entry});
}

void SelectionIndex::add(const SelectionList* list, SelectionEntry* entry) { enter(list, entry, ++next_serial_); }

void SelectionIndex::remove(const SelectionList* list, SelectionEntry* entry) {
  auto at = serials_.find(entry);
  if (at == serials_.end()) return;
  serials_.erase(at);
  for (const std::string& k : keys_of(list, entry->path)) {
    auto b = buckets_.find(k);
    if (b == buckets_.end()) continue;
    std::erase_if(b->second, [entry](const Aged& a) { return a.entry == entry; });
    if (b->second.empty()) buckets_.erase(b);
  }
}

void SelectionIndex::replace_path(const SelectionList* list, SelectionEntry* entry, OutputPathNode* path) {
  auto at = serials_.find(entry);
  const uint64_t serial = at == serials_.end() ? ++next_serial_ : at->second;
  remove(list, entry);
  entry->path = path;
  enter(list, entry, serial);
}

SelectionEntry* SelectionIndex::find(const SelectionList* list, const OutputPathNode* path) const {
  if (!visible_bottom(path)) {  // equal to every entry: the newest with a path
    for (SelectionEntry* e = list->first; e; e = e->next)
      if (equal(e, path)) return e;
    return nullptr;
  }
  std::vector<std::string> keys = keys_of(list, path);
  keys.push_back(key(list, 'W', "", 0));
  const Aged* best = nullptr;
  for (const std::string& k : keys) {
    auto b = buckets_.find(k);
    if (b == buckets_.end()) continue;
    for (const Aged& a : b->second)
      if ((!best || a.serial > best->serial) && equal(a.entry, path)) best = &a;
  }
  return best ? best->entry : nullptr;
}
