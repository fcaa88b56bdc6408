// The host's class system: classes built at run time from class descriptions,
// methods bound to numeric selectors, every call through `wobmth` walking the
// class chain. Modules are loaded by name on demand through the class catalog.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/attribute.h"
#include "host/core/status.h"

struct Pool;
struct TaskContext;
struct ClassRecord;
struct Callable;
struct Object;

// Every method implementation, accessor and class method has this signature.
using MethodFn = Status (*)(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                            AttributeItem* items, Callable* callable);

// A function made callable by the class system: code and the selector it receives.
struct Callable {
  MethodFn code;
  void* image;
  int32_t selector;
};

// What a module's class-lookup entry receives, as a pointer to a pointer.
struct ClassRequest {
  ClassRecord* result;       // null until the class exists
  Object* factory;           // class factory, for alias set-ups (find_class)
  const char* class_name;
  int32_t class_length;
  const char* package_name;
  int32_t package_length;
  int64_t bound;             // set to 1 by the first set-up
  void* image;               // image handle for function conversion
};

struct MethodDeclaration {
  int32_t selector;
  int32_t forward;        // forwarding selector, 0 for none (equals selector when set)
  int32_t module_index;   // entry of the module-name list whose set-up binds it
};

namespace attraccess {
constexpr int32_t read_only = 0x100;
constexpr int32_t read_write = 0x200;
constexpr int32_t owned_text = 0xa00;
}  // namespace access

struct AttributeDeclaration {
  int32_t id;
  int32_t offset;       // in the instance data, or -1 when an accessor serves it
  int32_t access;
  int32_t type;         // AttributeItem type code
  int32_t extra;        // flag bit number (MSB first), inline text capacity, element count
  int32_t module_index;
  int32_t element_size; // type 21
};

struct OwnedTextSlot {
  int32_t kind;  // always 0x800
  int32_t offset;
};

// Filled by a set-up and passed to `xobmkcl`.
struct ClassDescription {
  ClassRequest* request;
  const MethodDeclaration* class_methods;
  int32_t class_method_count;
  const MethodDeclaration* instance_methods;
  int32_t instance_method_count;
  const AttributeDeclaration* attributes;
  int32_t attribute_count;
  const char* const* modules;   // 8-character blank-padded module names
  int32_t module_count;
  const char* parent;           // "PACKAGE.CLASS"
  const char* package;          // upper case
  int32_t package_length;
  const char* class_name;       // upper case
  int32_t class_length;
  int32_t shared_size;          // class-wide data
  int32_t instance_size;        // the whole shared data block of this class
  int64_t flags;
  int32_t version;              // always 701
  int32_t hash_size;            // always 64
  const OwnedTextSlot* owned_texts;
  int32_t owned_text_count;
};

// The class's layout block: its registered name and where its data lies.
struct ClassLayout {
  std::string name;     // "PACKAGE.CLASS"
  std::string package;
  std::string class_name;
  int32_t level_offset = 0;  // offset of this level's data block inside an instance
  int32_t instance_size = 0;
  int64_t flags = 0;
  std::vector<std::string> modules;
};

struct MethodEntry {
  MethodEntry* next;
  ClassRecord* context;  // class whose set-up bound the method
  Callable* callable;    // null: declared without an implementation
  int32_t selector;
};

struct FixedSlot {
  Callable* callable;
  ClassRecord* context;
};

struct ClassRecord {
  ClassLayout* layout;
  ClassRecord* parent;
  MethodEntry** buckets;
  FixedSlot fixed[4];  // set_attrs, get_attrs, new, delete
  int32_t hash_mask;
  std::vector<AttributeDeclaration> attributes;
  std::vector<std::pair<int32_t, Callable*>> accessors;  // attribute id -> accessor
  void* shared_data;
  Object* class_object;  // the receiver of class methods such as `new`
  bool finalized;        // inherited methods copied in: a call looks at one level
  // The class's own entry of each selector below `direct_size`, by number, so
  // that a call finds it without hashing (never null: a selector without an
  // entry of its own has the class system's empty entry). An entry, once made,
  // stays the selector's entry for the class's life; its routine may change in
  // place, so the entry is read, never a copy of its routine.
  MethodEntry* const* direct = nullptr;
  uint32_t direct_size = 0;
  std::vector<MethodEntry*> direct_entries;  // what `direct` points into
  // A class's ancestry never changes once made, so whoever asks "does this class
  // descend from X" on every call may keep the answer here, with a mark of its own
  // choosing (0: not asked yet) that it changes whenever X may have changed.
  mutable uint64_t ancestry_mark = 0;
  mutable bool ancestry_answer = false;
};

// An instance. Word 0 its class, word 1 the head of the chain of references to
// it, word 2 the pool it came from; the shared data block follows.
// A reference knows the word that points at it (the object's head or the
// reference before it), so that taking one out of a long chain is one step.
struct ObjectRef {
  Object* object;
  ObjectRef* link;
  ObjectRef** back;
};

struct Object {
  ClassRecord* cls;
  ObjectRef* references;
  Pool* pool;
  int64_t reserved;
};
static_assert(sizeof(Object) == 32);

// The data block of a class level inside an instance.
inline void* obj_data(Object* o, const ClassRecord* context) {
  return reinterpret_cast<char*>(o) + context->layout->level_offset;
}
template <class T>
T* data_of(Object* o, const ClassRecord* context) {
  return static_cast<T*>(obj_data(o, context));
}

// ---- Services of the class system ----
// Builds the class a set-up describes and stores it in the request.
Status xobmkcl(ClassRequest* request, const ClassDescription* description);
// The class under construction.
ClassRecord* wobggcb();
// Binds a callable to a selector: kind 0 class method, 1 instance method,
// 3 attribute accessor (the selector is then the attribute id).
Status xobasse(ClassRequest* request, int32_t selector, Callable* callable, int32_t kind, ClassRecord* cls);
// Converts a function into a callable that receives the given selector.
Status virv2g(MethodFn fn, Callable** out, int32_t selector, void* image);
// The part of a call that `wobmth` does not do inline: the walk from `c` up
// the chain, for a selector the class does not find by number with a routine.
Status wobmth_walk(Object* object, ClassRecord* c, int32_t selector, int32_t count, AttributeItem* items);
// Calls a method: starts at `cls` (the object's own class when null).
// Inline: nearly every call finds its routine by number, and then goes
// straight to it from the caller.
inline Status wobmth(Object* object, ClassRecord* cls, int32_t selector, int32_t count, AttributeItem* items) {
  ClassRecord* c = cls ? cls : (object ? object->cls : nullptr);
  if (c && static_cast<uint32_t>(selector) < c->direct_size) [[likely]] {
    const MethodEntry* e = c->direct[selector];
    if (Callable* callable = e->callable) [[likely]]
      return callable->code(object, e->context, callable->selector, count, items, callable);
  }
  return wobmth_walk(object, c, selector, count, items);
}
// Calls one of the fixed slots (new, delete ...) of a class directly.
Status call_fixed(Object* object, ClassRecord* cls, int32_t selector, int32_t count, AttributeItem* items);
// The class factory of a context (its find_class and new_inst).
Object* xobinit(TaskContext* context);
// The name of a selector, for trace lines ("" when it has none).
std::string_view wobsels(int32_t selector);
// The attribute id a template keyword names, 0 for none (host/core/keywords.h).
int32_t wobseli(std::string_view keyword);
// Clears every reference chained to the object (done on delete).
void xobdepd(Object* object);
// Links a reference into the object's chain of references, or takes it out.
void obj_ref_link(ObjectRef* ref, Object* object);
void obj_ref_unlink(ObjectRef* ref);

// Convenience: the class factory's new_inst with a placement item.
Status host_new_inst(std::string_view package, std::string_view cls, Object** out, const AttributeItem* placement,
                     int32_t extra_count = 0, const AttributeItem* extra = nullptr);
Status host_delete(Object* object, int32_t count = 0, AttributeItem* items = nullptr);

// ---- The class catalog: which module answers which class ----
using LookupFn = Status (*)(int32_t flag, ClassRequest** request);
using MainFn = void* (*)(void* global_anchor, void* loader_anchor);

// Finds (building it on first use) the class of package and class name.
Status host_find_class(std::string_view package, std::string_view cls, ClassRecord** out);
// Routes a class to a module; an empty class name sets the package's default.
void host_catalog_route(std::string_view package, std::string_view cls, std::string_view module);
// Registers an in-process module (the host's own classes, test doubles).
void host_register_module(std::string_view module, LookupFn lookup);
// Where loadable modules are looked for.
void host_set_module_dir(std::string_view dir);
std::string host_module_dir();
// Loads a module by name (once) and initialises it; its lookup entry or null.
LookupFn host_load_module(std::string_view module);
// Forgets every class and module (between tests and at the end of a run).
void host_classes_reset();
