#include "destinations/markup/interpreter/memory_variables.h"

#include "host/letter_case.h"

MemoryValue* MemoryVariables::find(std::string_view name) {
  auto it = values_.find(lower_case(name));
  return it == values_.end() ? nullptr : &it->second;
}

void MemoryVariables::set(std::string_view name, MemoryEntry value) {
  MemoryValue& v = values_[lower_case(name)];
  v.collection.reset();
  v.entry = std::move(value);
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
