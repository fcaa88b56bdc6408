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
#include <string>
#include <unordered_map>
#include <vector>

#include "yol/include/routing_records.h"

class SelectionIndex {
 public:
  // Enters the list's newest entry (its path set).
  void add(const SelectionList* list, SelectionEntry* entry);
  // Takes the entry out, before its path changes or it leaves the list.
  void remove(const SelectionList* list, SelectionEntry* entry);
  // The newest entry of the list equal to the path, or null.
  SelectionEntry* find(const SelectionList* list, const OutputPathNode* path) const;
  // Gives the entry another path equal to its own, keeping its age.
  void replace_path(const SelectionList* list, SelectionEntry* entry, OutputPathNode* path);

 private:
  struct Aged {
    uint64_t serial;
    SelectionEntry* entry;
  };
  using Bucket = std::vector<Aged>;
  std::vector<std::string> keys_of(const SelectionList* list, const OutputPathNode* path) const;
  void enter(const SelectionList* list, SelectionEntry* entry, uint64_t serial);

  std::unordered_map<std::string, Bucket> buckets_;
  std::unordered_map<const SelectionEntry*, uint64_t> serials_;
  uint64_t next_serial_ = 0;
};
