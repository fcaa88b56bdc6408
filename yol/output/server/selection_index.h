// SelectionIndex: the server's index of its selection and exclusion lists,
// so that a new entry finds the entry it replaces without comparing its path
// with every entry of the list (a list of 100,000 names is built in linear
// time).
//
// Two paths are the same entry when yoleqp (counts compared) says so: level
// by level from the bottom, by name or by label, ignoring case. The index
// keys each entry by the name and by the label of its bottom visible level,
// so the entries a path can equal are the few under its own two keys; yoleqp
// decides among them. An entry without a visible level equals every path and
// is kept apart; a path without one is answered by a walk of the list.
#pragma once
#include <cstdint>
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "yol/include/routing_records.h"

class SelectionIndex {
 public:
  // The most levels an entry is keyed by (a deeper one by its bottom alone).
  static constexpr int kChainLevels = 8;
  SelectionIndex() = default;
  // An index whose serials start after `last_serial` (tests take it near the wrap).
  explicit SelectionIndex(uint32_t last_serial) : next_serial_(last_serial) {}
  // Enters the list's newest entry (its path set).
  void add(const SelectionList* list, SelectionEntry* entry);
  // Takes the entry out, before its path changes or it leaves the list.
  void remove(const SelectionList* list, SelectionEntry* entry);
  // The newest entry of the list equal to the path, or null.
  SelectionEntry* find(const SelectionList* list, const OutputPathNode* path) const;
  // Gives the entry another path equal to its own, keeping its age.
  void replace_path(const SelectionList* list, SelectionEntry* entry, OutputPathNode* path);
  // Takes every entry of the list out, before the list is emptied: at once
  // when the index holds that list alone.
  void remove_list(const SelectionList* list);

 private:
  // An entry's keys: a hash of the list, the kind of key and the folded text
  // (two texts may share one: yoleqp decides among the entries of a key).
  // An entry of two levels or more whose levels all have a name and no label
  // (what a statement gives) is keyed by its levels instead of its bottom
  // alone: 'E' and its whole chain of names, and 'S' with each shorter chain
  // from the bottom, which the shorter paths it equals look up. Entries of
  // many paths ending alike (a1.b.c.d, a2.b.c.d, ...) then share no key.
  struct Keys {
    uint32_t key[kChainLevels + 2];
    int count;
  };
  // One slot per key of an entry, in a table of open addressing (linear
  // probing): a lookup reads one run of neighbouring slots and nothing else,
  // so a list of 100,000 names costs about ten times one of 10,000. A slot
  // is 16 bytes, four to a cache line: it keeps half of the key (the half
  // that also places it; yoleqp decides among entries whose halves agree)
  // and a 32-bit serial, renumbered in order before it would wrap.
  struct Slot {
    uint32_t key;
    uint32_t serial;
    SelectionEntry* entry;  // null: a free slot
  };
  static_assert(sizeof(Slot) == 16);
  static Keys keys_of(const SelectionList* list, const OutputPathNode* path);
  // The keys a path looks its equals up by: its bottom's, and its chains'.
  static Keys lookup_keys_of(const SelectionList* list, const OutputPathNode* path);
  void enter(const SelectionList* list, SelectionEntry* entry, uint32_t serial);
  // Takes the entry out and answers its serial (0 when it was not in).
  uint32_t take_out(const SelectionList* list, SelectionEntry* entry);
  uint32_t new_serial();
  void renumber();
  size_t home(uint32_t key) const;
  void put(const Slot& slot);
  void free_slot(size_t at);
  void grow();

  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t used_ = 0;
  int shift_ = 64;
  std::unordered_map<const SelectionList*, size_t> slots_of_;  // slots per list
  int64_t whole_ = 0;  // entries without a visible level: only then is their key looked up
  uint32_t next_serial_ = 0;
};
