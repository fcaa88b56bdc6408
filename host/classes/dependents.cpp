// The dependents of objects (see dependents.h). A notification goes to the
// dependents registered when it starts; one that withdrew or was deleted in
// the meantime is skipped, so a dependent may delete itself while it hears.
#include "host/classes/dependents.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/classes/methods.h"

namespace {
struct Dependent {
  Object* object;
  int32_t aspect;
  bool hears_events;  // hears a change as the event's own selector
};

std::unordered_map<const Object*, std::vector<Dependent>>& table() {
  static std::unordered_map<const Object*, std::vector<Dependent>> t;
  return t;
}

// The other way round: the objects each dependent is registered with, so an
// object's deletion visits only its own registrations.
std::unordered_map<const Object*, std::vector<const Object*>>& models_of() {
  static std::unordered_map<const Object*, std::vector<const Object*>> t;
  return t;
}

void forget_model(const Object* dependent, const Object* model) {
  auto it = models_of().find(dependent);
  if (it == models_of().end()) return;
  std::erase(it->second, model);
  if (it->second.empty()) models_of().erase(it);
}

bool registered(const Object* model, const Object* dependent) {
  auto it = table().find(model);
  return it != table().end() && std::any_of(it->second.begin(), it->second.end(),
                                            [&](const Dependent& d) { return d.object == dependent; });
}
}  // namespace

// Items: 0 the dependent (object); 126 the aspect (-1 every aspect when absent);
// 4190 (flag) the dependent hears changes as the events themselves.
Status base_add_dependent(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  Object* dependent = in.empty() ? nullptr : in[0].v.obj;
  if (!self || !dependent) return st::bad_item;
  if (registered(self, dependent)) return 0;
  table()[self].push_back({dependent, in.i32(attr::aspect, -1), in.i32(attr::hears_events, 0) != 0});
  models_of()[dependent].push_back(self);
  return 0;
}

// Items: 0 the dependent (object).
Status base_remove_dependent(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  Object* dependent = in.empty() ? nullptr : in[0].v.obj;
  auto it = table().find(self);
  if (it == table().end() || !dependent) return 0;
  if (std::erase_if(it->second, [&](const Dependent& d) { return d.object == dependent; }) > 0)
    forget_model(dependent, self);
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
// A dependent that registered to hear events gets the event's own selector with
// those items instead, a 129 item list continuing them (a producer sends a
// document the events a view would).
Status base_notify_changed(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto it = table().find(self);
  if (it == table().end() || count < 1) return 0;
  Items in(count, items);
  const int32_t event = item_int(items[0]);
  const int32_t aspect = in.has(attr::aspect) ? in.i32(attr::aspect) : event;
  std::vector<AttributeItem> passed;
  const AttributeItem* value_list = nullptr;
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::notify_value && items[i].type == ty::list) value_list = &items[i];
    if (items[i].id != attr::aspect && items[i].id != attr::notify_value) passed.push_back(items[i]);
  }
  const std::vector<Dependent> now = it->second;
  Status result = 0;
  for (const Dependent& d : now) {
    if (aspect != -1 && d.aspect != -1 && d.aspect != aspect) continue;
    if (!registered(self, d.object)) continue;
    std::vector<AttributeItem> call = passed;
    Status s = 0;
    if (d.hears_events) {
      if (value_list) call.push_back(item_list(kContinueList, value_list->p.items, value_list->v.counted.len));
      s = send(d.object, event, std::span<AttributeItem>(call));
    } else {
      s = send(d.object, sel::update, std::span<AttributeItem>(call));
    }
    if (failed(s)) result = s;
  }
  return result;
}

bool host_has_dependents(const Object* object) { return table().count(object) > 0; }

void host_forget_dependents(const Object* object) {
  if (auto own = table().find(object); own != table().end()) {
    for (const Dependent& d : own->second) forget_model(d.object, object);
    table().erase(own);
  }
  auto models = models_of().find(object);
  if (models == models_of().end()) return;
  const std::vector<const Object*> registered_with = std::move(models->second);
  models_of().erase(models);
  for (const Object* model : registered_with) {
    auto it = table().find(model);
    if (it == table().end()) continue;
    std::erase_if(it->second, [&](const Dependent& d) { return d.object == object; });
    if (it->second.empty()) table().erase(it);
  }
}
