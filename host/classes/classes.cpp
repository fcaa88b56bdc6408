/*
 * Builds classes at run time from descriptions and dispatches numbered selectors to their
 * routines. A class lookup tries the registry first, then picks a module by route, loads it and
 * calls its lookup entry, whose set-up builds the record and binds routines while that class is
 * the one under construction. The class's other modules then bind theirs, and last the inherited
 * entries are copied in, an order the inheritance rules depend on. One registry owns the records,
 * entries and callables, so the raw pointers passed around here stay good until
 * host_classes_reset.
 */
#include "host/classes/classes.h"
#include "host/classes/delete_keeping_pool.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "host/core/anchor.h"
#include "host/core/assert.h"
#include "host/classes/class_installers.h"
#include "host/core/letter_case.h"
#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
// Must be a power of two: the mask is this less one, and `selector & mask` picks the bucket.
// Selector 130 lands in bucket 130 & 63 = 2.
constexpr int32_t kHashSize = 64;
// Selectors below this are found by number (ClassRecord::direct); every
// selector a table event sends is. A class's table reaches only as far as
// its largest own selector below the bound.
constexpr int32_t kDirectSelectors = 1024;
// The entry of a selector a class has none of: no routine, so a call takes the walk.
MethodEntry g_no_entry{nullptr, nullptr, nullptr, 0};

// Held through a unique_ptr, so its address stays put while the module keeps a pointer into it
// (`loader.module` points at `name`).
struct ModuleEntry {
  LookupFn lookup = nullptr;
  void* handle = nullptr;
  bool in_process = false;
  bool initialised = false;
  bool failed = false;
  LoaderAnchor loader{};
  std::string name;
};

// The vectors hold owners rather than the objects themselves, so growth moves no record, entry or
// callable that others point at. `classes` does not own: one record may stand there under two
// names.
struct Registry {
  std::map<std::string, ClassRecord*> classes;  // "package.class", lower case
  std::vector<std::unique_ptr<ClassRecord>> records;
  std::vector<std::unique_ptr<ClassLayout>> layouts;
  std::vector<std::unique_ptr<MethodEntry>> entries;
  std::vector<std::unique_ptr<MethodEntry*[]>> bucket_arrays;
  std::vector<std::unique_ptr<Callable>> callables;
  std::vector<std::unique_ptr<char[]>> blocks;
  std::map<std::string, std::string> routes;  // "package.class" or "package." -> module
  std::map<std::string, std::unique_ptr<ModuleEntry>> modules;
  ClassRecord* building = nullptr;
  std::string module_dir;
  bool defaults = false;
};

// The registry as it is, without running the installers, for callers that must not cause the
// catalog to be filled.
Registry& reg_raw() {
  static Registry r;
  return r;
}

// A function-local static, because installers are added while other translation units run their
// static initialisers, possibly before a namespace-scope list here would have been constructed.
std::vector<ClassInstaller>& installers() {
  static std::vector<ClassInstaller> list;
  return list;
}

// The registry, with what every library of classes installs in it.
Registry& reg() {
  Registry& r = reg_raw();
  if (!r.defaults) {
    // Set before the loop: installers register modules and routes through reg(), which would
    // otherwise start the installation again without end.
    r.defaults = true;
    for (ClassInstaller install : installers()) install();
  }
  return r;
}

// Blank-padded and mixed-case spellings give one key: "ABC     " becomes "abc". The key also
// serves as the file name and the lookup symbol of a loadable module.
std::string module_key(std::string_view name) {
  std::string n = lower_case(name);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// Makes the entry findable by number, growing the class's table to reach it.
void note_direct(ClassRecord* cls, MethodEntry* e) {
  // Selectors outside the range stay reachable through the buckets, which wobmth_walk searches.
  if (e->selector < 0 || e->selector >= kDirectSelectors) return;
  auto at = static_cast<size_t>(e->selector);
  std::vector<MethodEntry*>& table = cls->direct_entries;
  // Gaps get the shared empty entry, so the inline call path can read an entry without a null
  // test. A first selector of 5 makes a table of 6, with 0 to 4 empty.
  if (at >= table.size()) table.resize(at + 1, &g_no_entry);
  table[at] = e;
  // The resize may have moved the storage, so the pointer is taken afresh each time.
  cls->direct = table.data();
  cls->direct_size = static_cast<uint32_t>(table.size());
}

void add_entry(ClassRecord* cls, int32_t selector, Callable* callable, ClassRecord* context) {
  MethodEntry*& head = cls->buckets[selector & cls->hash_mask];
  for (MethodEntry* e = head; e; e = e->next) {
    if (e->selector == selector) {
      // Rebinding changes the entry in place, since the direct table points at this same entry.
      e->callable = callable;
      e->context = context;
      return;
    }
  }
  auto e = std::make_unique<MethodEntry>(MethodEntry{head, context, callable, selector});
  head = e.get();
  note_direct(cls, head);
  reg().entries.push_back(std::move(e));
}

// A size of 0 still yields a block of one byte, so the result is never null. The registry owns it;
// callers must not free it.
void* zeroed_block(size_t size) {
  auto block = std::make_unique<char[]>(size ? size : 1);
  std::memset(block.get(), 0, size ? size : 1);
  void* p = block.get();
  reg().blocks.push_back(std::move(block));
  return p;
}

// Looks at this class's buckets alone, not at the parents'. The entry found may have no routine.
MethodEntry* own_entry(ClassRecord* cls, int32_t selector) {
  for (MethodEntry* e = cls->buckets[selector & cls->hash_mask]; e; e = e->next)
    if (e->selector == selector) return e;
  return nullptr;
}

// Once every module has bound its methods, the class takes copies of what it
// inherits, so that a call finds its routine at the first level it looks at.
// The parent is final already, so its buckets hold everything above it. A
// selector this class declares without a routine takes the inherited routine,
// as the walk up the chain would find it.
void finalize_class(ClassRecord* cls) {
  ClassRecord* parent = cls->parent;
  YOL_ASSERT(!parent || parent->finalized);
  if (parent) {
    // Copies keep the context of the class that bound the routine, so an inherited routine still
    // runs against its own class. Entries without a routine are copied too, which keeps the
    // selector known as declared.
    for (int32_t b = 0; b <= parent->hash_mask; ++b) {
      for (MethodEntry* e = parent->buckets[b]; e; e = e->next) {
        MethodEntry* mine = own_entry(cls, e->selector);
        if (!mine) add_entry(cls, e->selector, e->callable, e->context);
        else if (!mine->callable && e->callable) {
          mine->callable = e->callable;
          mine->context = e->context;
        }
      }
    }
  }
  cls->finalized = true;
}

// Whether the class declares a method that no module has bound yet.
bool has_unbound_methods(const ClassRecord* cls) {
  // Must be asked before finalize_class, which fills unbound methods with inherited routines and
  // would hide that another module still has to bind them.
  for (int32_t b = 0; b <= cls->hash_mask; ++b)
    for (const MethodEntry* e = cls->buckets[b]; e; e = e->next)
      if (e->context == cls && !e->callable) return true;
  return false;
}

// Runs the set-ups of the modules after the first that the class names, so
// that each binds its own methods. A class whose first module bound every
// method loads no other: the names a class record carries do not locate code.
void run_other_modules(ClassRequest* request, const std::string& first) {
  ClassRecord* cls = request->result;
  if (!has_unbound_methods(cls)) return;
  for (const auto& m : cls->layout->modules) {
    // Both sides have been through module_key, so a plain comparison is enough.
    if (m == first) continue;
    LookupFn lookup = host_load_module(m);
    if (!lookup) continue;  // an absent second module leaves its methods declared only
    // The set-up asks wobggcb for its class, and loading or building other classes can change that
    // answer. The request already has its result, so xobmkcl returns at once and the set-up goes
    // on to binding.
    ClassRecord* saved = reg().building;
    reg().building = cls;
    ClassRequest* rp = request;
    lookup(1, &rp);
    reg().building = saved;
  }
}

// Expects lower-case names. For "zpk" and "item" it tries "zpk.item", then "*.item", then "zpk.";
// an empty string means no route.
std::string route_of(const std::string& package, const std::string& cls) {
  auto& routes = reg().routes;
  auto it = routes.find(package + "." + cls);
  if (it != routes.end()) return it->second;
  it = routes.find("*." + cls);  // a class every package has unless its module claims it
  if (it != routes.end()) return it->second;
  it = routes.find(package + ".");
  return it == routes.end() ? std::string() : it->second;
}
}  // namespace

// Survives host_classes_reset, and matters only to modules not yet opened.
void host_set_module_dir(std::string_view dir) { reg().module_dir = std::string(dir); }

// A directory set by the host wins over the environment, which wins over the built-in default.
std::string host_module_dir() {
  if (!reg().module_dir.empty()) return reg().module_dir;
  if (const char* env = std::getenv("YOL_MODULES")) return env;
#ifdef YOL_DEFAULT_MODULE_DIR
  return YOL_DEFAULT_MODULE_DIR;
#else
  return ".";
#endif
}

void host_add_class_installer(ClassInstaller install) {
  // Listed even when it also runs now, so that the next filling after a reset runs it again. The
  // test below uses reg_raw, because reg() would fill the catalog while libraries are still being
  // loaded.
  installers().push_back(install);
  // A catalog already filled gets it at once.
  if (reg_raw().defaults) install();
}

namespace {
bool equal_nocase(std::string_view a, const char* text, int32_t length) {
  // The request's text comes with a signed length and need not end in a NUL; null text or a
  // negative length matches nothing.
  if (!text || length < 0 || a.size() != static_cast<size_t>(length)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_char(a[i]) != lower_char(text[i])) return false;
  return true;
}
}  // namespace

bool class_request_is(const ClassRequest* request, std::string_view package, std::string_view cls) {
  return equal_nocase(package, request->package_name, request->package_length) &&
         equal_nocase(cls, request->class_name, request->class_length);
}

void host_register_module(std::string_view module, LookupFn lookup) {
  auto e = std::make_unique<ModuleEntry>();
  e->lookup = lookup;
  e->in_process = true;
  e->name = module_key(module);
  // std::move is only a cast here, so `e->name` can still be read as the key; ownership passes
  // inside the assignment. An earlier module of that name is replaced, and the new one is
  // initialised at its next load.
  reg().modules[e->name] = std::move(e);
}

// An empty class name gives the key "package.", the default of the package, and package "*" gives
// the key tried for any package. A later route replaces an earlier one with the same key.
void host_catalog_route(std::string_view package, std::string_view cls, std::string_view module) {
  reg().routes[lower_case(package) + "." + lower_case(cls)] = module_key(module);
}

LookupFn host_load_module(std::string_view module) {
  std::string key = module_key(module);
  // A reference into a std::map stays valid when the module's own code, called below, adds further
  // modules.
  auto& slot = reg().modules[key];
  if (!slot) {
    slot = std::make_unique<ModuleEntry>();
    slot->name = key;
  }
  ModuleEntry& m = *slot;
  // A failure is remembered until the reset, so later lookups neither open the file nor log the
  // error again.
  if (m.failed) return nullptr;
  if (!m.lookup && !m.in_process) {
    std::string path = host_module_dir() + "/" + key + ".so";
    // RTLD_NOW makes an unresolved symbol fail here instead of in a later call. RTLD_LOCAL keeps
    // modules apart, as each exports the same `mcn_main`.
    m.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    MainFn main_fn = m.handle ? reinterpret_cast<MainFn>(dlsym(m.handle, "mcn_main")) : nullptr;
    m.lookup = m.handle ? reinterpret_cast<LookupFn>(dlsym(m.handle, key.c_str())) : nullptr;
    if (!m.handle || !main_fn || !m.lookup) {
      const char* why = m.handle ? "it has no module entries" : dlerror();
      host_log_error("Module " + key + " could not be loaded: " + (why ? why : "unknown reason") + ".");
      m.failed = true;
      m.lookup = nullptr;
      return nullptr;
    }
    m.loader.module = m.name.c_str();
    main_fn(host_anchor(), &m.loader);
  }
  if (!m.initialised) {
    // Set before the call, so a module that asks for itself while initialising gets its lookup
    // entry instead of being initialised again.
    m.initialised = true;
    m.lookup(0, nullptr);
  }
  return m.lookup;
}

void host_classes_reset() {
  // Every ClassRecord, Callable and shared data pointer handed out before is invalid afterwards.
  Registry& r = reg();
  r.classes.clear();
  r.records.clear();
  r.layouts.clear();
  r.entries.clear();
  r.bucket_arrays.clear();
  r.callables.clear();
  r.blocks.clear();
  r.routes.clear();
  r.building = nullptr;
  for (auto it = r.modules.begin(); it != r.modules.end();) {
    // In-process modules go because the installers register them anew. Loaded ones keep their
    // handle and lookup entry: they are not opened again, but their lookup gets its initialising
    // call once more, and failed ones may be retried.
    if (it->second->in_process) {
      it = r.modules.erase(it);
    } else {
      it->second->initialised = false;
      it->second->failed = false;
      ++it;
    }
  }
  // Makes the next reg() run the installers again.
  r.defaults = false;
  set_method_trace(nullptr);
}

namespace {
std::vector<int32_t> sorted_unique(std::vector<int32_t> ids) {
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}
}  // namespace

std::vector<int32_t> host_bound_selectors() {
  std::vector<int32_t> out;
  // Covers the classes built so far, without filling the catalog. The context test leaves out
  // entries copied from a parent.
  for (const auto& rec : reg_raw().records)
    for (int32_t b = 0; b <= rec->hash_mask; ++b)
      for (const MethodEntry* e = rec->buckets[b]; e; e = e->next)
        if (e->callable && e->context == rec.get()) out.push_back(e->selector);
  return sorted_unique(std::move(out));
}

std::vector<int32_t> host_bound_accessors() {
  std::vector<int32_t> out;
  for (const auto& rec : reg_raw().records)
    for (const auto& [id, callable] : rec->accessors)
      if (callable) out.push_back(id);
  return sorted_unique(std::move(out));
}

Status host_find_class(std::string_view package, std::string_view cls, ClassRecord** out) {
  if (out) *out = nullptr;
  std::string pkg = lower_case(package), name = lower_case(cls);
  std::string key = pkg + "." + name;
  // Only successes are kept here; a class that was not found is looked for again next time.
  if (auto it = reg().classes.find(key); it != reg().classes.end()) {
    if (out) *out = it->second;
    return 0;
  }
  std::string module = route_of(pkg, name);
  LookupFn lookup = module.empty() ? nullptr : host_load_module(module);
  if (!lookup) {
    wrmksub({std::string(cls), module.empty() ? std::string(package) : module});
    return st::class_not_found;
  }
  ClassRequest request{};
  // The host's own classes are built without a factory: the factory is one of them.
  request.factory = pkg == "base" ? nullptr : xobinit(nullptr);
  // The request borrows the caller's text, which is why the lengths travel with it.
  request.class_name = cls.data();
  request.class_length = size32(cls.size());
  request.package_name = package.data();
  request.package_length = size32(package.size());
  ClassRequest* rp = &request;
  Status s = lookup(1, &rp);
  if (failed(s)) return s;
  if (!request.result) return st::class_not_found;
  // Must precede finalize_class: an unbound method would otherwise take the parent's routine
  // before its own module had the chance to bind it.
  run_other_modules(&request, module);
  if (!request.result->finalized) finalize_class(request.result);
  reg().classes[key] = request.result;
  // The class may have been asked for under another name. If a request for "a.x" yields class
  // "B.Y", both "a.x" and "b.y" now find the one record.
  reg().classes[lower_case(request.result->layout->name)] = request.result;
  if (out) *out = request.result;
  return 0;
}

Status xobmkcl(ClassRequest* request, const ClassDescription* d) {
  if (!request || !d) return st::make(0x80000001u);
  // The set-ups of a class's further modules rely on this: they call in with the class already
  // built and go on to bind their methods.
  if (request->result) return 0;
  std::string_view parent_name = d->parent ? d->parent : "";
  ClassRecord* parent = nullptr;
  if (!parent_name.empty()) {
    auto dot = parent_name.find('.');
    if (dot == std::string_view::npos) return st::class_not_found;
    // The parent comes back finalized, as finalize_class asserts. Finding it may build other
    // classes and so change `building`, which is therefore set only at the end.
    Status s = host_find_class(parent_name.substr(0, dot), parent_name.substr(dot + 1), &parent);
    if (failed(s)) return s;
  }
  auto layout = std::make_unique<ClassLayout>();
  layout->package = std::string(d->package, static_cast<size_t>(d->package_length));
  layout->class_name = std::string(d->class_name, static_cast<size_t>(d->class_length));
  layout->name = layout->package + "." + layout->class_name;
  // The same offset for every class, whatever its parent: the levels of an instance share one data
  // block right behind the Object header, and `instance_size` covers the whole of it.
  layout->level_offset = static_cast<int32_t>(sizeof(Object));
  layout->instance_size = d->instance_size;
  layout->flags = d->flags;
  for (int32_t i = 0; i < d->module_count; ++i) layout->modules.push_back(module_key(d->modules[i]));

  auto rec = std::make_unique<ClassRecord>();
  ClassRecord* cls = rec.get();
  cls->layout = layout.get();
  cls->parent = parent;
  cls->hash_mask = kHashSize - 1;
  auto buckets = std::make_unique<MethodEntry*[]>(kHashSize);
  std::fill(buckets.get(), buckets.get() + kHashSize, nullptr);
  cls->buckets = buckets.get();
  // Inherited slots go in first; xobasse then overwrites those the class binds itself.
  if (parent) std::copy(std::begin(parent->fixed), std::end(parent->fixed), std::begin(cls->fixed));
  cls->attributes.assign(d->attributes, d->attributes + d->attribute_count);
  cls->shared_data = d->shared_size > 0 ? zeroed_block(static_cast<size_t>(d->shared_size)) : nullptr;
  auto* meta = static_cast<Object*>(zeroed_block(sizeof(Object)));
  meta->cls = cls;
  cls->class_object = meta;
  // Declared methods start without a routine, which is how has_unbound_methods knows that a module
  // is still to bind them. Rows with a forwarding selector get no entry. Class and instance
  // methods share one table.
  for (int32_t i = 0; i < d->class_method_count; ++i)
    if (!d->class_methods[i].forward) add_entry(cls, d->class_methods[i].selector, nullptr, cls);
  for (int32_t i = 0; i < d->instance_method_count; ++i)
    if (!d->instance_methods[i].forward) add_entry(cls, d->instance_methods[i].selector, nullptr, cls);

  // Only ownership moves; the addresses already stored in the record stay the same.
  reg().layouts.push_back(std::move(layout));
  reg().bucket_arrays.push_back(std::move(buckets));
  reg().records.push_back(std::move(rec));
  request->result = cls;
  reg().building = cls;
  return 0;
}

ClassRecord* wobggcb() { return reg().building; }

// A null function succeeds with a null callable, which xobasse then records as a method declared
// without a routine.
Status virv2g(MethodFn fn, Callable** out, int32_t selector, void* image) {
  if (!out) return st::make(0x80000001u);
  if (!fn) {
    *out = nullptr;
    return 0;
  }
  auto c = std::make_unique<Callable>(Callable{fn, image, selector});
  *out = c.get();
  reg().callables.push_back(std::move(c));
  return 0;
}

Status xobasse(ClassRequest*, int32_t selector, Callable* callable, int32_t kind, ClassRecord* cls) {
  if (!cls) return st::make(0x80000001u);
  // Accessors are kept apart because their number is an attribute id, which could equal a method's
  // selector.
  if (kind == 3) {
    cls->accessors.emplace_back(selector, callable);
    return 0;
  }
  add_entry(cls, selector, callable, cls);
  // Selectors 1 to 4 map to slots 0 to 3. A null callable leaves the inherited slot in place.
  if (selector >= 1 && selector <= 4 && callable) cls->fixed[selector - 1] = FixedSlot{callable, cls};
  return 0;
}

// The class's own entries, then each ancestor's; a selector declared
// without a routine all the way up answers 0 (decision 3).
Status wobmth_walk(Object* object, ClassRecord* c, int32_t selector, int32_t count, AttributeItem* items) {
  // Tells a method that is declared but has no routine from one that no class in the chain knows,
  // which answers no_method.
  bool declared = false;
  for (; c; c = c->parent) {
    for (MethodEntry* e = c->buckets[selector & c->hash_mask]; e; e = e->next) {
      if (e->selector != selector) continue;
      if (e->callable)
        return e->callable->code(object, e->context, e->callable->selector, count, items, e->callable);
      declared = true;
      break;
    }
  }
  return declared ? 0 : st::no_method;
}

Status call_fixed(Object* object, ClassRecord* cls, int32_t selector, int32_t count, AttributeItem* items) {
  if (!cls || selector < 1 || selector > 4) return st::no_method;
  // No walk is needed, since the parent's slots were copied in when the class was built.
  const FixedSlot& slot = cls->fixed[selector - 1];
  if (!slot.callable) return st::no_method;
  return slot.callable->code(object, slot.context, slot.callable->selector, count, items, slot.callable);
}

std::string_view wobsels(int32_t selector) {
  const char* n = selector_name(selector);
  return n ? std::string_view(n) : std::string_view();
}

// Puts the reference at the head of the chain. It must not be linked already, and must stay at its
// address while linked, because the object and its neighbour point into it.
void obj_ref_link(ObjectRef* ref, Object* object) {
  ref->object = object;
  ref->link = object ? object->references : nullptr;
  ref->back = object ? &object->references : nullptr;
  if (ref->link) ref->link->back = &ref->link;
  if (object) object->references = ref;
}

void obj_ref_unlink(ObjectRef* ref) {
  if (!ref || !ref->object) return;
  // A cell that points at an object is in that object's chain until one of
  // them goes (the object's delete clears every cell of its chain).
  YOL_ASSERT(ref->back && *ref->back == ref);
  *ref->back = ref->link;
  if (ref->link) ref->link->back = ref->back;
  ref->object = nullptr;
  ref->link = nullptr;
  ref->back = nullptr;
}

void xobdepd(Object* object) {
  ObjectRef* r = object ? object->references : nullptr;
  while (r) {
    // Read before the cell is cleared, or the rest of the chain would be lost.
    ObjectRef* next = r->link;
    r->object = nullptr;
    r->link = nullptr;
    r->back = nullptr;
    r = next;
  }
  if (object) object->references = nullptr;
}

Status host_new_inst(std::string_view package, std::string_view cls, Object** out, const AttributeItem* placement,
                     int32_t extra_count, const AttributeItem* extra) {
  std::vector<AttributeItem> items;
  items.push_back(item_text(attr::class_package, package));
  items.push_back(item_text(attr::class_name, cls));
  // Has to stay the third item, as the new object is read from items[2] below; placement and extra
  // items therefore follow it.
  items.push_back(item_obj_out(attr::result_object));
  if (placement) items.push_back(*placement);
  for (int32_t i = 0; i < extra_count; ++i) items.push_back(extra[i]);
  Status s = wobmth(xobinit(nullptr), nullptr, sel::new_inst, size32(items.size()), items.data());
  if (out) *out = failed(s) ? nullptr : items[2].v.obj;
  return s;
}

Status host_delete(Object* object, int32_t count, AttributeItem* items) {
  if (!object) return 0;
  return wobmth(object, nullptr, sel::delete_, count, items);
}

Status host_delete_keeping_pool(Object* object, Pool* pool) {
  // Lives on this stack frame, which is enough for the length of the delete call.
  AttributeItem keep = item_ptr(attr::keep_pool, pool);
  return host_delete(object, 1, &keep);
}
