// The typed method layer every class is written with: one table per class
// that both declares and binds its methods, a view over a call's items with
// typed readers, `send` for calls, and the one trace guard.
//
// A class:
//
//   namespace {
//   Status set_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*);
//   ...
//   constexpr Method kMethods[] = {
//       {sel::new_, set_new, Bind::class_method},
//       {sel::delete_, set_delete, Bind::instance},
//       {sel::add, set_add, Bind::instance},
//       {attr::element_count, set_count, Bind::accessor},
//       {sel::parse, nullptr, Bind::declared, 1},  // bound by module 1 of kModules
//   };
//   const AttributeDeclaration kAttributes[] = {...};
//   const char* const kModules[] = {"HOST    "};
//   }  // namespace
//
//   Status collection_set_setup(ClassRequest* request) {
//     return setup_class(request, {"COLLECTION", "SET", "BASE.OBJECT", kModules, kAttributes, sizeof(SetData)},
//                        kMethods);
//   }
//
// A method's body:
//
//   Status set_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
//     TraceGuard trace(self, context, selector);    // "Entered." now, "Exited." on return
//     Items in(count, items);
//     const int32_t size = in.i32(attr::page_size, 4096);  // the first item with the id, or the fallback
//     std::string_view name = in.text(attr::name);
//     for (AttributeItem& it : in) ...                      // every item, in order
//     return send(other, sel::add, item_text(attr::positional, name));    // the count is worked out
//   }
#pragma once
#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "host/core/status.h"

// ---- One table per class ----

// A method's signature, for the declarations a class's files share and for
// their definitions:
//   YOL_METHOD(set_add);          a declaration
//   YOL_METHOD(set_add) { ... }   its body
// Every method has the same parameters whether or not its body reads them, so
// they are marked as possibly unused here rather than in each body.
#define YOL_METHOD(name)                                                                                   \
  Status name([[maybe_unused]] Object* self, [[maybe_unused]] ClassRecord* context,                         \
              [[maybe_unused]] int32_t selector, [[maybe_unused]] int32_t count, [[maybe_unused]] AttributeItem* items, \
              Callable*)

// How a row of a class's table is bound.
enum class Bind {
  class_method,  // a method of the class object (`new`)
  instance,      // a method of the instances
  accessor,      // the routine that reads and sets an attribute (the row's id is an attribute id)
  declared,      // declared here, bound by another module of the class (the row's `module`)
};

struct Method {
  int32_t selector;  // or the attribute id, for an accessor
  MethodFn fn;       // null for a `declared` row
  Bind bind;
  int32_t module = 0;  // entry of the class's module list that binds the method
};

// A class's method rows followed by one accessor row per declared attribute,
// every attribute served by the same accessor.
template <size_t M, size_t A>
constexpr std::array<Method, M + A> with_accessors(const Method (&methods)[M], const AttributeDeclaration (&attributes)[A],
                                                   MethodFn accessor) {
  std::array<Method, M + A> out{};
  size_t i = 0;
  for (const Method& m : methods) out[i++] = m;
  for (const AttributeDeclaration& a : attributes) out[i++] = {a.id, accessor, Bind::accessor};
  return out;
}

// What a class is besides its methods.
struct ClassSpec {
  const char* package;  // upper case
  const char* name;     // upper case
  const char* parent;   // "PACKAGE.CLASS", or null for a root
  std::span<const char* const> modules;  // 8-character blank-padded names
  std::span<const AttributeDeclaration> attributes = {};
  int32_t instance_size = 0;
  int64_t flags = 0;
  int32_t shared_size = 0;
};

// Builds the class (unless another module built it first: then only binds)
// with the methods the table declares, and binds every row that has a routine.
Status setup_class(ClassRequest* request, const ClassSpec& spec, std::span<const Method> methods);
// Only builds the class (declaring the table's methods), binding nothing.
Status describe_class(ClassRequest* request, const ClassSpec& spec, std::span<const Method> methods);
// Only binds the table's routines to the class under construction: the set-up
// of a second module of a class that another module describes.
void bind_methods(ClassRequest* request, std::span<const Method> methods);

// ---- The items of a call ----

// An item's value as an int32, whatever integer type it came in (an int64
// saturates; a flag item gives its flag).
// Inline: table measuring reads several per cell, nearly all of them int32.
inline int32_t item_int(const AttributeItem& it) {
  if (it.type == ty::i32) [[likely]]
    return it.v.i32;
  switch (it.type) {
    case ty::byte: return it.v.b;
    case ty::i16: return it.v.i16;
    case ty::i64: return it.v.i64 < INT32_MIN ? INT32_MIN : (it.v.i64 > INT32_MAX ? INT32_MAX : int32_t(it.v.i64));
    case ty::flag: return it.p.flag;
    default: return it.v.i32;
  }
}

// A view over a call's (count, items). Readers take the first item with the
// id; a missing item gives the fallback. The view never owns the items.
class Items {
 public:
  Items(int32_t count, AttributeItem* items) : items_(items), count_(items && count > 0 ? count : 0) {}
  template <size_t N>
  explicit Items(AttributeItem (&items)[N]) : items_(items), count_(static_cast<int32_t>(N)) {}

  int32_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  AttributeItem* begin() const { return items_; }
  AttributeItem* end() const { return items_ + count_; }
  AttributeItem& operator[](int32_t i) const;  // 0 <= i < size()
  // The item at a position, or null past the end.
  AttributeItem* at(int32_t i) const { return i >= 0 && i < count_ ? items_ + i : nullptr; }

  AttributeItem* find(int16_t id) const;
  bool has(int16_t id) const { return find(id) != nullptr; }
  int32_t i32(int16_t id, int32_t fallback = 0) const;
  int64_t i64(int16_t id, int64_t fallback = 0) const;
  double dbl(int16_t id, double fallback = 0) const;
  bool flag(int16_t id, bool fallback = false) const;  // nonzero
  std::string_view text(int16_t id, std::string_view fallback = {}) const;
  Object* obj(int16_t id) const;  // null when absent
  void* ptr(int16_t id) const;    // null when absent

 private:
  AttributeItem* items_;
  int32_t count_;
};

// Answers into an out item: its type and value set, its status 0, its id kept.
// Inline: every measured table cell answers several of these.
inline void answer_typed(AttributeItem& item, uint16_t type) {
  item.type = type;
  item.status = 0;
  item.v.i64 = 0;
}
inline void answer_i32(AttributeItem& item, int32_t value) {
  answer_typed(item, ty::i32);
  item.v.i32 = value;
}
inline void answer_i64(AttributeItem& item, int64_t value) {
  answer_typed(item, ty::i64);
  item.v.i64 = value;
}
inline void answer_obj(AttributeItem& item, Object* value) {
  answer_typed(item, ty::object);
  item.v.obj = value;
}
inline void answer_ptr(AttributeItem& item, void* value) {
  answer_typed(item, ty::pointer);
  item.v.ptr = value;
}

// ---- Calls ----

template <class T>
concept ItemArg = std::same_as<std::remove_cvref_t<T>, AttributeItem>;

// Calls a method starting at class `cls` (the object's own class when null)
// over an array or vector of items, answered in place.
inline Status send_to(Object* object, ClassRecord* cls, int32_t selector, std::span<AttributeItem> items) {
  return wobmth(object, cls, selector, size32(items.size()), items.data());
}
// The same with the items given one by one; the count is theirs. Items passed
// as variables are out items too: whatever the method answers into them is
// copied back.
template <ItemArg... I>
Status send_to(Object* object, ClassRecord* cls, int32_t selector, I&&... items) {
  if constexpr (sizeof...(I) == 0) {
    return send_to(object, cls, selector, std::span<AttributeItem>{});
  } else {
    AttributeItem call[] = {items...};
    Status s = wobmth(object, cls, selector, static_cast<int32_t>(sizeof...(I)), call);
    size_t i = 0;
    auto copy_back = [&](auto&& arg) {
      using Arg = decltype(arg);
      if constexpr (std::is_lvalue_reference_v<Arg> && !std::is_const_v<std::remove_reference_t<Arg>>) arg = call[i];
      ++i;
    };
    (copy_back(std::forward<I>(items)), ...);
    return s;
  }
}
// Calls a method of the object's own class.
template <ItemArg... I>
Status send(Object* object, int32_t selector, I&&... items) {
  return send_to(object, nullptr, selector, std::forward<I>(items)...);
}
inline Status send(Object* object, int32_t selector, std::span<AttributeItem> items) {
  return send_to(object, nullptr, selector, items);
}

// ---- Watching hand reads ----

// A test's watch on the items a method looks up by id by hand (Items::find and
// the document classes' finders call it with the id), so that it can hold the
// reads up against what the event's definition lists. Null outside such a
// test: a look-up then pays one load and one test.
using ItemReadWatch = void (*)(int16_t id);
extern ItemReadWatch g_item_read_watch;
inline void watch_item_read(int16_t id) {
  if (g_item_read_watch) [[unlikely]]
    g_item_read_watch(id);
}

// ---- Tracing ----

// Writes one trace line for a method when the object's session traces
// methods. The main module installs it when its root class is built (its
// objects carry the session's trace switch); the class system forgets it on reset.
using MethodTraceFn = void (*)(Object* self, const ClassRecord* context, int32_t selector, const char* text);
// The word whose lowest bit says whether an object's methods are traced now,
// or null for an object that carries no switch (it is never traced). A method
// looks it up once, on entry, and reads the bit again on exit.
using MethodTraceSwitch = const uint32_t* (*)(Object* self, const ClassRecord* context);
// Without a switch every object's lines go to the writer.
void set_method_trace(MethodTraceFn fn, MethodTraceSwitch on = nullptr);
MethodTraceFn method_trace();

// The installed writer and switch, and how many switch words have their
// lowest bit on. Every traced method reads them inline on entry, so that with
// no writer (nothing can be traced), or with a switch but no word on, a method
// pays a load or two and no call; only set_method_trace and write_trace_word
// write them.
struct MethodTraceHooks {
  MethodTraceFn write = nullptr;
  MethodTraceSwitch on = nullptr;
  uint32_t words_on = 0;
  // write && on && words_on == 0, kept by both setters: a method's entry
  // reads one byte to learn that it need not find its object's switch.
  bool unasked = false;
};
extern MethodTraceHooks g_method_trace_hooks;
// The word of an object traced whenever a writer is installed without a switch.
inline constexpr uint32_t kMethodAlwaysTraced = 1;

// Writes a switch word (a session's trace mask). Every write of a word a
// switch may answer goes through here, so that the count of words on stays
// true: while it is 0 no object is traced and its word need not be found.
void write_trace_word(uint32_t* word, uint32_t value);

// The trace switch of an object (see MethodTraceSwitch); null without a
// writer or for a null object.
inline const uint32_t* method_trace_switch(Object* self, const ClassRecord* context) {
  const MethodTraceHooks& h = g_method_trace_hooks;
  if (!self || !h.write) return nullptr;
  return h.on ? h.on(self, context) : &kMethodAlwaysTraced;
}
// Whether a method's entry may skip finding its object's switch: a switch is
// installed but no word is on, so the object cannot be traced now.
inline bool method_trace_unasked(Object* self) { return self && g_method_trace_hooks.unasked; }
// Writes a line through the installed writer, whose switch is already known to be on.
void write_method_trace(Object* self, const ClassRecord* context, int32_t selector, const char* text);

// Writes one method trace line through the installed writer (nothing for a
// null object, without a writer or with the object's switch off). The guard
// below is the way to trace a method; this is for a method whose trace is a
// single line.
void trace_method_line(Object* self, const ClassRecord* context, int32_t selector, const char* text);

// The word a method holds when it asked for its object's switch on entry and
// found none (no writer, a null object, an object the switch answers null
// for): never on, so the method has no lines.
inline constexpr uint32_t kMethodNeverTraced = 0;
// A traced method's entry when it may not skip its switch: finds the
// object's word and writes "Entered." when it is on. Never null.
const uint32_t* method_trace_enter(Object* self, const ClassRecord* context, int32_t selector);
// A traced method's exit when a line may be due: "Exited." when the word
// found on entry is on, or, after an entry that skipped the switch (null),
// when the object's word is on now.
void method_trace_exit(Object* self, const ClassRecord* context, int32_t selector, const uint32_t* word);

// "Entered." when made and "Exited." when it goes out of scope, for every
// method of every module. A null object (a `new` that failed) has no lines;
// `exit()` writes "Exited." at once (before the object's memory goes);
// `cancel()` drops the "Exited." line (the object was deleted). The object's
// switch is found once (a walk up its class chain), and not at all while no
// switch word is on; on exit only its bit is read. What is not done inline is
// done out of line, so that a method pays two loads and two tests while
// nothing can be traced.
class TraceGuard {
 public:
  TraceGuard(Object* self, const ClassRecord* context, int32_t selector)
      : self_(self),
        context_(context),
        selector_(selector),
        switch_(g_method_trace_hooks.unasked ? nullptr : method_trace_enter(self, context, selector)) {}
  ~TraceGuard() { exit(); }
  TraceGuard(const TraceGuard&) = delete;
  TraceGuard& operator=(const TraceGuard&) = delete;
  void exit() {
    // Tracing may have been switched on inside the method.
    if (self_ && (switch_ ? (*switch_ & 1u) != 0 : g_method_trace_hooks.words_on != 0)) [[unlikely]]
      method_trace_exit(self_, context_, selector_, switch_);
    cancel();
  }
  void cancel() { self_ = nullptr; }

 private:
  Object* self_;
  const ClassRecord* context_;
  int32_t selector_;
  const uint32_t* switch_;  // null: the switch was skipped on entry
};
