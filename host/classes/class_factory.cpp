// BASE.FACTORY: the class factory that `xobinit` yields. `find_class` answers
// a class by name; `new_inst` finds a class and sends it `new` with the
// placement and the other items the caller gave.
#include <string>
#include <vector>

#include "host/classes/methods.h"
#include "host/classes/classes.h"
#include "host/classes/host_classes.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"

namespace {
struct FactoryData {
  char package[32];
  int32_t package_length;
};

const AttributeItem* find_item(int32_t count, const AttributeItem* items, int16_t id) {
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == id) return &items[i];
  return nullptr;
}

Status find_class(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const AttributeItem* name = find_item(count, items, attr::class_name);
  AttributeItem* out = const_cast<AttributeItem*>(find_item(count, items, attr::result_object));
  if (!name || !out) return st::bad_item;
  std::string_view full = name->text_view();
  std::string_view package = "base", cls = full;
  if (auto dot = full.find('.'); dot != std::string_view::npos) {
    package = full.substr(0, dot);
    cls = full.substr(dot + 1);
  } else if (const AttributeItem* pkg = find_item(count, items, attr::class_package)) {
    package = pkg->text_view();
  }
  ClassRecord* rec = nullptr;
  Status s = host_find_class(package, cls, &rec);
  out->v.obj = failed(s) ? nullptr : rec->class_object;
  return s;
}

Status new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const AttributeItem* package = find_item(count, items, attr::class_package);
  const AttributeItem* name = find_item(count, items, attr::class_name);
  AttributeItem* out = const_cast<AttributeItem*>(find_item(count, items, attr::result_object));
  if (!package || !name || !out) return st::bad_item;
  out->v.obj = nullptr;
  ClassRecord* rec = nullptr;
  Status s = host_find_class(package->text_view(), name->text_view(), &rec);
  if (failed(s)) return s;
  // Items behind a separator (148) are set on the new object once it exists.
  std::vector<AttributeItem> args, after;
  std::vector<int32_t> from;  // where each of args[1..] came from, for the answers
  args.push_back(item_obj_out(attr::positional));
  bool behind = false;
  for (int32_t i = 0; i < count; ++i) {
    const AttributeItem& it = items[i];
    int16_t id = it.id;
    if (id == attr::separator) {
      behind = true;
    } else if (behind) {
      after.push_back(it);
    } else if (id != attr::class_package && id != attr::class_name && id != attr::result_object) {
      args.push_back(it);
      from.push_back(i);
    }
  }
  s = call_fixed(rec->class_object, rec, sel::new_, size32(args.size()), args.data());
  // What the class answers in the caller's items (a second object it hands
  // back, a count) reaches the caller, as a direct call of `new` would.
  for (size_t k = 0; k < from.size(); ++k) items[from[k]] = args[k + 1];
  if (failed(s)) return s;
  Object* made = args[0].v.obj;
  if (!after.empty()) {
    s = wobmth(made, nullptr, sel::set_attrs, size32(after.size()), after.data());
    if (failed(s)) {
      send(made, sel::delete_);
      return s;
    }
  }
  out->v.obj = made;
  return s;
}

const char* const kModules[] = {"HOST    "};
}  // namespace

Status class_factory_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::find_class, find_class, Bind::instance},
      {sel::new_inst, new_inst, Bind::instance},
  };
  return setup_class(request, {"BASE", "FACTORY", "BASE.OBJECT", kModules, {}, sizeof(FactoryData)}, kMethods);
}

Object* xobinit(TaskContext*) {
  // One factory serves every context: it holds no per-context state.
  static Object* factory = nullptr;
  static ClassRecord* built_for = nullptr;
  ClassRecord* rec = nullptr;
  if (failed(host_find_class("base", "factory", &rec))) return nullptr;
  if (factory && built_for == rec) return factory;
  static struct {
    Object header;
    FactoryData data;
  } storage;
  storage = {};
  factory = &storage.header;
  *factory = Object{rec, nullptr, nullptr, 0};
  built_for = rec;
  return factory;
}
