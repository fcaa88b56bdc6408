// The dependents of objects (see dependents.h). A notification goes to the
// dependents registered when it starts; one that withdrew or was deleted in
// the meantime is skipped, so a dependent may delete itself while it hears.
#include "host/dependents.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "host/methods.h"

namespace {
struct Dependent {
  Object* object;
  int32_t aspect;
};

std::unordered_map<const Object*, std::vector<Dependent>>& table() {
  static std::unordered_map<const Object*, std::vector<Dependent>> t;
  return t;
}

bool registered(const Object* model, const Object* dependent) {
  auto it = table().find(model);
  return it != table().end() && std::any_of(it->second.begin(), it->second.end(),
                                            [&](const Dependent& d) { return d.object == dependent; });
}
}  // namespace

// Items: 0 the dependent (object); 126 the aspect (-1 every aspect when absent).
Status base_add_dependent(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  Object* dependent = in.empty() ? nullptr : in[0].v.obj;
  if (!self || !dependent) return st::bad_item;
  if (!registered(self, dependent)) table()[self].push_back({dependent, in.i32(attr::aspect, -1)});
  return 0;
}

// Items: 0 the dependent (object).
Status base_remove_dependent(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  Object* dependent = in.empty() ? nullptr : in[0].v.obj;
  auto it = table().find(self);
  if (it == table().end() || !dependent) return 0;
  std::erase_if(it->second, [&](const Dependent& d) { return d.object == dependent; });
  if (it->second.empty()) table().erase(it);
  return 0;
}

// Items: 0 the aspect (any id; -1 every dependent), then the items each
// dependent's `update` receives.
Status base_notify_dependents(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto it = table().find(self);
  if (it == table().end() || count < 1) return 0;
  const int32_t aspect = item_int(items[0]);
  const std::vector<Dependent> now = it->second;
  Status result = 0;
  for (const Dependent& d : now) {
    if (aspect != -1 && d.aspect != -1 && d.aspect != aspect) continue;
    if (!registered(self, d.object)) continue;
    std::vector<AttributeItem> call(items + 1, items + count);
    Status s = send(d.object, sel::update, std::span<AttributeItem>(call));
    if (failed(s)) result = s;
  }
  return result;
}

// Items: 0 the event, then an optional 126 (the aspect that decides who hears;
// the event itself without one), an optional 129 value, and the items each
// dependent's `update` receives (the event, the aspect and the value stay here).
Status base_notify_changed(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto it = table().find(self);
  if (it == table().end() || count < 1) return 0;
  Items in(count, items);
  const int32_t aspect = in.has(attr::aspect) ? in.i32(attr::aspect) : item_int(items[0]);
  std::vector<AttributeItem> passed;
  for (int32_t i = 1; i < count; ++i)
    if (items[i].id != attr::aspect && items[i].id != attr::notify_value) passed.push_back(items[i]);
  const std::vector<Dependent> now = it->second;
  Status result = 0;
  for (const Dependent& d : now) {
    if (aspect != -1 && d.aspect != -1 && d.aspect != aspect) continue;
    if (!registered(self, d.object)) continue;
    std::vector<AttributeItem> call = passed;
    Status s = send(d.object, sel::update, std::span<AttributeItem>(call));
    if (failed(s)) result = s;
  }
  return result;
}

bool host_has_dependents(const Object* object) { return table().count(object) > 0; }

void host_forget_dependents(const Object* object) {
  table().erase(object);
  for (auto it = table().begin(); it != table().end();) {
    std::erase_if(it->second, [&](const Dependent& d) { return d.object == object; });
    it = it->second.empty() ? table().erase(it) : std::next(it);
  }
}
