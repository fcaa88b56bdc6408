// The memory variables of a markup document's tagset: numbers, texts, and
// lists and dictionaries of numbers and texts, by lower-case name; and the
// state of each `iterate` over them. They live from the document's creation
// to its deletion, across events.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/markup/interpreter/tagset_value.h"

#include "host/core/narrowing.h"

// An element of a list or dictionary, or a plain variable's value.
struct MemoryEntry {
  int16_t type = tval::text;  // tval::number or tval::text
  double number = 0;
  std::string text;
  TagsetValue value() const { return type == tval::number ? TagsetValue::of_number(number) : TagsetValue::of_text(text); }
};

struct MemoryCollection {
  bool dictionary = false;
  std::vector<MemoryEntry> list;               // positions 1 .. n
  std::map<std::string, MemoryEntry> entries;  // keys lower-cased
  int32_t count() const {
    return size32(dictionary ? entries.size() : list.size());
  }
};

struct MemoryValue {
  MemoryEntry entry;                              // a number or a text
  std::unique_ptr<MemoryCollection> collection;  // or a collection
  // False once the variable was removed: its place stays for the name, so
  // that what a statement kept of it stays a place to look at (a tagset
  // names its variables by the texts it holds, so the places are few).
  bool present = true;
  TagsetValue value() const {
    return collection ? TagsetValue::of_number(collection->count()) : entry.value();
  }
};

// Where an `iterate` stands: a list position (from 1), or a dictionary key.
struct Iteration {
  int32_t position = 0;
  std::string key;
};

class MemoryVariables {
 public:
  MemoryVariables() { changed(); }
  // Kept finds point at this set's nodes: it stays where it was made.
  MemoryVariables(const MemoryVariables&) = delete;
  MemoryVariables& operator=(const MemoryVariables&) = delete;
  // Names are lower-cased by every call.
  MemoryValue* find(std::string_view name);
  // As find, answered from `kept` while `version` is this set's: a statement
  // that names the same variable at every cell looks it up once, and again
  // only after a variable was made or removed (in any set: versions are
  // never reused).
  MemoryValue* find(std::string_view name, MemoryValue*& kept, uint64_t& version) {
    if (version != version_) {
      kept = place(name, false);
      version = version_;
    }
    return kept && kept->present ? kept : nullptr;
  }
  // As the find above, for a name in lower case already (a prepared
  // statement's): it is looked up as it stands.
  MemoryValue* find_lower(std::string_view lower, MemoryValue*& kept, uint64_t& version) {
    if (version != version_) {
      kept = place(lower, true);
      version = version_;
    }
    return kept && kept->present ? kept : nullptr;
  }
  void set(std::string_view name, MemoryEntry value);
  // As set, for a name in lower case already, found through the find above.
  void set_lower(std::string_view lower, MemoryValue*& kept, uint64_t& version, MemoryEntry value) {
    MemoryValue* v = find_lower(lower, kept, version);
    if (!v) return set(lower, std::move(value));
    v->collection.reset();
    v->entry = std::move(value);
  }
  // The collection of a name, made (as a dictionary or a list) when the name
  // holds none; null when it holds a plain value and `make` is false.
  MemoryCollection* collection(std::string_view name, bool dictionary, bool make);
  void remove(std::string_view name);
  void remove_lower(std::string_view lower) { remove_key(lower, true); }
  void clear();
  // Every variable present, by lower-case name.
  template <class Fn>
  void each(Fn fn) const {
    for (const auto& [name, value] : values_)
      if (value.present) fn(name, value);
  }
  size_t size() const {
    size_t n = 0;
    each([&](const std::string&, const MemoryValue&) { ++n; });
    return n;
  }

  Iteration* iteration(std::string_view name);
  Iteration& start_iteration(std::string_view name);
  void end_iteration(std::string_view name);

 private:
  using Values = std::map<std::string, MemoryValue, std::less<>>;
  // Where a name was found lately, by the address of the name's text: a
  // statement run for every cell names its variable by the same text. A
  // hint holds until its node is removed (a removal drops the hints at
  // it, a clear drops them all), and only for a name equal to the key it
  // points at.
  struct Hint {
    const char* text = nullptr;
    uint64_t generation = 0;
    Values::iterator at;
  };
  static constexpr size_t kHints = 16;
  Values::iterator* hinted(std::string_view name);
  MemoryValue* find_key(std::string_view name, bool lower);
  // The place of a name, its variable present or removed; null when it never had one.
  MemoryValue* place(std::string_view name, bool lower);
  void remove_key(std::string_view name, bool lower);
  void hint(std::string_view name, Values::iterator at);

  // A place made, or every place gone: what the finds above kept is stale.
  void changed();

  Values values_;
  std::map<std::string, Iteration> iterations_;
  uint64_t version_ = 0;
  std::array<Hint, kHints> hints_{};
  uint64_t generation_ = 1;
};
