/*
 * Keeps one registry of restored templates that several holders use at once. A caller first tries
 * to take a template by path manager, generation and name; on a miss it offers the one it restored
 * for keeping, and each holder later releases it. One map finds templates by key and the other
 * counts holders by object, both under one lock. A new generation puts older keys out of takers'
 * reach, while the count by object lives until the last release.
 */
#include "yol/core/shared_templates.h"

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <tuple>

#include "host/stores/libraries.h"

namespace {
struct Key {
  const Object* path_manager;
  uint64_t generation;
  std::string name;
  bool operator<(const Key& other) const {
    return std::tie(path_manager, generation, name) < std::tie(other.path_manager, other.generation, other.name);
  }
};

struct Entry {
  Key key;
  Object* strings;
  int32_t holders;
};

struct Registry {
  std::mutex lock;
  std::map<Key, const Object*> by_key;
  std::map<const Object*, Entry> by_object;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::atomic<uint64_t> g_generation{1};
}  // namespace

// A library assigned again may put other stores under the path's names: that
// starts a generation too. Both counts only go up, so their sum does as well.
uint64_t template_store_generation() {
  return g_generation.load(std::memory_order_acquire) + host_library_generation();
}

void template_stores_changed() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

Object* shared_template_take(const Object* path_manager, std::string_view name) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto found = r.by_key.find(Key{path_manager, template_store_generation(), std::string(name)});
  if (found == r.by_key.end()) return nullptr;
  ++r.by_object.at(found->second).holders;
  return const_cast<Object*>(found->second);
}

bool shared_template_keep(const Object* path_manager, std::string_view name, Object* object, Object* strings) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  try {
    Key key{path_manager, template_store_generation(), std::string(name)};
    // A name already shared or an object already counted is refused, so two callers that restored
    // the same name at once end with one shared copy and one private one.
    if (r.by_key.count(key) || r.by_object.count(object)) return false;
    r.by_object.emplace(object, Entry{key, strings, 1});
    try {
      r.by_key.emplace(std::move(key), object);
    } catch (const std::bad_alloc&) {
      // Takes back the count, so that no object stays counted that was never reachable by key.
      r.by_object.erase(object);
      return false;
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool shared_template_release(Object* object, Object** strings) {
  *strings = nullptr;
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  auto found = r.by_object.find(object);
  if (found == r.by_object.end()) return false;
  if (--found->second.holders > 0) return true;
  *strings = found->second.strings;
  auto keyed = r.by_key.find(found->second.key);
  // After a forget, a manager at the same address may have shared another template under an equal
  // key, so the entry goes only if it still names this object.
  if (keyed != r.by_key.end() && keyed->second == object) r.by_key.erase(keyed);
  r.by_object.erase(found);
  return false;
}

void shared_templates_forget(const Object* path_manager) {
  Registry& r = registry();
  std::lock_guard<std::mutex> guard(r.lock);
  for (auto it = r.by_key.begin(); it != r.by_key.end();)
    it = it->first.path_manager == path_manager ? r.by_key.erase(it) : std::next(it);
}
