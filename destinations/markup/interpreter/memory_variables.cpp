#include "destinations/markup/interpreter/memory_variables.h"

#include <atomic>
#include <cstring>

#include "host/core/letter_case.h"
#include "host/core/narrowing.h"

namespace {
constexpr int32_t kLowerCaseTable = 1;  // the host's numbered table that lower-cases

// Whether the host's lower-casing leaves a name as it stands: tagsets mostly
// write their names in lower case, and those need no copy to be looked up.
bool already_lower(std::string_view name) {
  // Plain ASCII without capitals is the common case, settled without the table.
  bool plain = true;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80 || (c >= 'A' && c <= 'Z')) {
      plain = false;
      break;
    }
  }
  if (plain) return true;
  char lowered[64];
  if (name.size() > sizeof lowered) return false;
  const auto n = size32(name.size());
  return !failed(host_translate(kLowerCaseTable, name.data(), lowered, n)) &&
         std::memcmp(lowered, name.data(), name.size()) == 0;
}


// `slots` is a power of two.
size_t hint_slot(const char* text, size_t slots) {
  const auto bits = reinterpret_cast<uintptr_t>(text);
  return ((bits >> 3) ^ (bits >> 9)) & (slots - 1);
}
}  // namespace

MemoryVariables::Values::iterator* MemoryVariables::hinted(std::string_view name) {
  Hint& h = hints_[hint_slot(name.data(), kHints)];
  if (h.text != name.data() || h.generation != generation_ || h.at->first != name) return nullptr;
  return &h.at;
}

void MemoryVariables::hint(std::string_view name, Values::iterator at) {
  hints_[hint_slot(name.data(), kHints)] = {name.data(), generation_, at};
}

void MemoryVariables::changed() {
  // Shared by every set, so that a version kept from one set never matches another's.
  static std::atomic<uint64_t> versions{0};
  version_ = versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

MemoryValue* MemoryVariables::find(std::string_view name) { return find_key(name, false); }

MemoryValue* MemoryVariables::place(std::string_view name, bool lower) {
  if (Values::iterator* at = hinted(name)) return &(*at)->second;
  auto it = lower || already_lower(name) ? values_.find(name) : values_.find(lower_case(name));
  if (it == values_.end()) return nullptr;
  if (it->first == name) hint(name, it);
  return &it->second;
}

MemoryValue* MemoryVariables::find_key(std::string_view name, bool lower) {
  MemoryValue* v = place(name, lower);
  return v && v->present ? v : nullptr;
}

void MemoryVariables::set(std::string_view name, MemoryEntry value) {
  MemoryValue* v = place(name, false);
  if (!v) {
    const auto made = values_.try_emplace(lower_case(name)).first;
    changed();
    if (made->first == name) hint(name, made);
    v = &made->second;
  }
  // A variable removed and set anew (a separator unset at every row) takes its place again.
  v->present = true;
  v->collection.reset();
  v->entry = std::move(value);
}

MemoryCollection* MemoryVariables::collection(std::string_view name, bool dictionary, bool make) {
  MemoryValue* v = find(name);
  if (v && v->collection) return v->collection.get();
  if (!make) return nullptr;
  MemoryValue& made = values_[lower_case(name)];
  changed();
  made.present = true;
  made.entry = {};
  made.collection = std::make_unique<MemoryCollection>();
  made.collection->dictionary = dictionary;
  return made.collection.get();
}

void MemoryVariables::remove(std::string_view name) { remove_key(name, false); }

// The place stays, empty: every hint and kept find still points at it.
void MemoryVariables::remove_key(std::string_view name, bool lower) {
  MemoryValue* v = place(name, lower);
  if (!v) return;
  v->present = false;
  v->collection.reset();
  v->entry = {};
}

void MemoryVariables::clear() {
  ++generation_;
  values_.clear();
  changed();
}

Iteration* MemoryVariables::iteration(std::string_view name) {
  auto it = iterations_.find(lower_case(name));
  return it == iterations_.end() ? nullptr : &it->second;
}

Iteration& MemoryVariables::start_iteration(std::string_view name) {
  Iteration& i = iterations_[lower_case(name)];
  i = {};
  return i;
}

void MemoryVariables::end_iteration(std::string_view name) { iterations_.erase(lower_case(name)); }
