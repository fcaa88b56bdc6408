// The event variables an event's statements can read: those its start and
// finish lists name, with those of every event a TRIGGER of them reaches.
// A call fills only these (and the few the document itself reads), so a
// cell event whose tagset reads one variable does not fill thirty-three.
// A host expression (a condition's, an EVAL's) reads the variables its tree
// names. Statements whose reads are not known before they run (PUTVARS and
// DOVARS, a reference to all variables) make the set "all", and the call
// fills every variable as before.
#pragma once
#include <array>
#include <cstdint>

#include "yol/include/tagset_vocabulary.h"

struct Object;
struct EventData;

class VariablesRead {
 public:
  // Every variable.
  static VariablesRead everything() {
    VariablesRead r;
    r.all_ = true;
    return r;
  }
  bool all() const { return all_; }
  bool has(int32_t variable) const {
    return all_ || (bits_[static_cast<size_t>(variable) / 64] & bit(variable)) != 0;
  }
  void add(int32_t variable) {
    if (variable >= 0 && variable < kTagsetVariableCount) bits_[static_cast<size_t>(variable) / 64] |= bit(variable);
  }
  void add_all() { all_ = true; }
  bool operator==(const VariablesRead&) const = default;

 private:
  static uint64_t bit(int32_t variable) { return uint64_t{1} << (static_cast<size_t>(variable) % 64); }
  std::array<uint64_t, (kTagsetVariableCount + 63) / 64> bits_{};
  bool all_ = false;
};

// What the statements of `event` (and the events they trigger) can read,
// with the variables the document reads of every call.
VariablesRead variables_read_by(Object* event);

// The sets of the events a document ran lately, kept by event. A set stays
// right while its events' statements do: every event made or resolved
// empties the keeper, and an entry also remembers its event's lists.
class VariablesReadKeeper {
 public:
  const VariablesRead& of(Object* event);

 private:
  static constexpr size_t kEntries = 64;
  struct Entry {
    Object* event = nullptr;
    const void* start = nullptr;
    const void* finish = nullptr;
    int32_t start_count = 0;
    int32_t finish_count = 0;
    VariablesRead reads;
  };
  uint64_t generation_ = 0;
  std::array<Entry, kEntries> entries_{};
};
