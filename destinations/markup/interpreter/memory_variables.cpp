#include "destinations/markup/interpreter/memory_variables.h"

#include <cstring>

#include "host/letter_case.h"

namespace {
constexpr int32_t kLowerCaseTable = 1;  // the host's numbered table that lower-cases

// Whether the host's lower-casing leaves a name as it stands: tagsets mostly
// write their names in lower case, and those need no copy to be looked up.
bool already_lower(std::string_view name) {
  char lowered[64];
  if (name.empty()) return true;
  if (name.size() > sizeof lowered) return false;
  const auto n = static_cast<int32_t>(name.size());
  return !failed(host_translate(kLowerCaseTable, name.data(), lowered, n)) &&
         std::memcmp(lowered, name.data(), name.size()) == 0;
}
}  // namespace

MemoryValue* MemoryVariables::find(std::string_view name) {
  auto it = already_lower(name) ? values_.find(name) : values_.find(lower_case(name));
  return it == values_.end() ? nullptr : &it->second;
}

void MemoryVariables::set(std::string_view name, MemoryEntry value) {
  MemoryValue* v = find(name);
  if (!v) v = &values_[lower_case(name)];
  v->collection.reset();
  v->entry = std::move(value);
}

MemoryCollection* MemoryVariables::collection(std::string_view name, bool dictionary, bool make) {
  MemoryValue* v = find(name);
  if (v && v->collection) return v->collection.get();
  if (!make) return nullptr;
  MemoryValue& made = values_[lower_case(name)];
  made.entry = {};
  made.collection = std::make_unique<MemoryCollection>();
  made.collection->dictionary = dictionary;
  return made.collection.get();
}

void MemoryVariables::remove(std::string_view name) { values_.erase(lower_case(name)); }

void MemoryVariables::clear() { values_.clear(); }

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
