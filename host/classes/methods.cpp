/*
 * Turns a class's table of method rows into a class description and a set of bound routines, reads
 * a call's items by id, and writes the trace lines of methods. Set-up describes the class first
 * and binds second, since binding works on the class under construction. The item readers all go
 * through one search, so they agree on which item counts when an id occurs twice. Tracing rests on
 * one shared record of hooks, whose count of words on and whose shortcut flag are brought up to
 * date together whenever the writer, the switch or a word changes.
 */
#include "host/classes/methods.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "host/core/assert.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"

MethodTraceHooks g_method_trace_hooks;
ItemReadWatch g_item_read_watch = nullptr;

namespace {

MethodDeclaration declaration(const Method& m) { return {m.selector, 0, m.module}; }

Status describe(ClassRequest* request, const ClassSpec& spec, std::span<const Method> methods) {
  // A result already in the request means the class exists, so this succeeds without describing it
  // again and setup_class goes on to bind.
  if (request->result) return 0;
  std::vector<MethodDeclaration> class_methods, instance_methods;
  for (const Method& m : methods) {
    // Accessor rows go in neither list because their id is an attribute id. A `declared` row
    // counts as an instance method: rows of new, delete, add, one accessor and one declared give
    // one class method and three instance methods.
    if (m.bind == Bind::class_method) class_methods.push_back(declaration(m));
    else if (m.bind != Bind::accessor) instance_methods.push_back(declaration(m));
  }
  // The description only points into the two local vectors and the spec, so it is good for the
  // call below and no longer.
  ClassDescription d{};
  d.request = request;
  d.class_methods = class_methods.data();
  d.class_method_count = size32(class_methods.size());
  d.instance_methods = instance_methods.data();
  d.instance_method_count = size32(instance_methods.size());
  d.attributes = spec.attributes.data();
  d.attribute_count = size32(spec.attributes.size());
  d.modules = spec.modules.data();
  d.module_count = size32(spec.modules.size());
  d.parent = spec.parent;
  d.package = spec.package;
  d.package_length = static_cast<int32_t>(std::strlen(spec.package));
  d.class_name = spec.name;
  d.class_length = static_cast<int32_t>(std::strlen(spec.name));
  d.shared_size = spec.shared_size;
  d.instance_size = spec.instance_size;
  d.flags = spec.flags;
  d.version = 701;
  d.hash_size = 64;
  return xobmkcl(request, &d);
}

// The class system's binding kinds.
int32_t bind_kind(Bind b) {
  switch (b) {
    case Bind::class_method: return 0;
    case Bind::instance: return 1;
    case Bind::accessor: return 3;
    case Bind::declared: break;
  }
  return -1;
}

}  // namespace

Status describe_class(ClassRequest* request, const ClassSpec& spec, std::span<const Method> methods) {
  return describe(request, spec, methods);
}

void bind_methods(ClassRequest* request, std::span<const Method> methods) {
  ClassRecord* cls = wobggcb();
  // Both fields are filled only when still unset, so a value the request already carries is kept.
  if (request->bound == 0) request->bound = 1;
  if (!request->image) request->image = host_current_context();
  for (const Method& m : methods) {
    // A declared row has no routine here, so it must be skipped before the assertion on `fn`.
    if (m.bind == Bind::declared) continue;
    assert(m.fn && "a bound row has a routine");
    Callable* c = nullptr;
    virv2g(m.fn, &c, m.selector, request->image);
    xobasse(request, m.selector, c, bind_kind(m.bind), cls);
  }
}

Status setup_class(ClassRequest* request, const ClassSpec& spec, std::span<const Method> methods) {
  Status s = describe(request, spec, methods);
  if (failed(s)) return s;
  bind_methods(request, methods);
  return 0;
}

AttributeItem& Items::operator[](int32_t i) const {
  assert(i >= 0 && i < count_);
  return items_[i];
}

// A linear search, so the first of two items with the same id wins. The watch hears of the id even
// when no item has it.
AttributeItem* Items::find(int16_t id) const {
  watch_item_read(id);
  for (AttributeItem& it : *this)
    if (it.id == id) return &it;
  return nullptr;
}

int32_t Items::i32(int16_t id, int32_t fallback) const {
  const AttributeItem* it = find(id);
  return it ? item_int(*it) : fallback;
}

int64_t Items::i64(int16_t id, int64_t fallback) const {
  const AttributeItem* it = find(id);
  if (!it) return fallback;
  // An int64 is read directly because item_int would saturate it: 5000000000 would come back as
  // 2147483647.
  return it->type == ty::i64 ? it->v.i64 : item_int(*it);
}

double Items::dbl(int16_t id, double fallback) const {
  const AttributeItem* it = find(id);
  if (!it) return fallback;
  if (it->type == ty::dbl) return it->v.d;
  return it->type == ty::i64 ? static_cast<double>(it->v.i64) : item_int(*it);
}

bool Items::flag(int16_t id, bool fallback) const {
  const AttributeItem* it = find(id);
  // Saturation in item_int does no harm here, as a nonzero int64 never saturates to zero.
  return it ? item_int(*it) != 0 : fallback;
}

std::string_view Items::text(int16_t id, std::string_view fallback) const {
  const AttributeItem* it = find(id);
  // An item of another type gives the fallback; nothing is converted to text.
  return it && it->type == ty::text ? it->text_view() : fallback;
}

Object* Items::obj(int16_t id) const {
  const AttributeItem* it = find(id);
  return it && it->type == ty::object ? it->v.obj : nullptr;
}

void* Items::ptr(int16_t id) const {
  const AttributeItem* it = find(id);
  // Unlike obj, this does not look at the item's type, so the caller must know that the item holds
  // a pointer.
  return it ? it->v.ptr : nullptr;
}

void write_method_trace(Object* self, const ClassRecord* context, int32_t selector, const char* text) {
  if (g_method_trace_hooks.write) g_method_trace_hooks.write(self, context, selector, text);
}

void trace_method_line(Object* self, const ClassRecord* context, int32_t selector, const char* text) {
  if (method_trace_unasked(self)) return;
  const uint32_t* on = method_trace_switch(self, context);
  if (on && (*on & 1u)) write_method_trace(self, context, selector, text);
}

const uint32_t* method_trace_enter(Object* self, const ClassRecord* context, int32_t selector) {
  const uint32_t* word = method_trace_switch(self, context);
  // Answers a word that is zero instead of null, because null tells method_trace_exit that the
  // look-up was skipped and has to be done then.
  if (!word) return &kMethodNeverTraced;
  if (*word & 1u) write_method_trace(self, context, selector, "Entered.");
  return word;
}

void method_trace_exit(Object* self, const ClassRecord* context, int32_t selector, const uint32_t* word) {
  // After a skipped entry the word is looked up now, so a method during which tracing came on
  // writes "Exited." without an "Entered." before it.
  if (!word) word = method_trace_switch(self, context);
  if (word && (*word & 1u)) write_method_trace(self, context, selector, "Exited.");
}

namespace {
void keep_unasked() {
  const MethodTraceHooks& h = g_method_trace_hooks;
  // With a writer but no switch this stays false, since every object is then traced and no entry
  // may be skipped.
  g_method_trace_hooks.unasked = h.write && h.on && h.words_on == 0;
}
}  // namespace

void set_method_trace(MethodTraceFn fn, MethodTraceSwitch on) {
  // The words keep their bits whoever answers for them: the count stays.
  g_method_trace_hooks.write = fn;
  g_method_trace_hooks.on = on;
  keep_unasked();
}

void write_trace_word(uint32_t* word, uint32_t value) {
  YOL_ASSERT(word);
  // Only the lowest bit counts: going from 2 to 3 adds one, from 3 to 1 changes nothing, and from
  // 1 to 0 takes one away.
  const bool was = *word & 1u, now = value & 1u;
  *word = value;
  uint32_t& count = g_method_trace_hooks.words_on;
  if (now && !was) ++count;
  if (was && !now) {
    YOL_ASSERT(count > 0);  // the word went on through here
    --count;
  }
  // Must follow the count: the first word to go on clears the shortcut and the last to go off
  // restores it.
  keep_unasked();
}
MethodTraceFn method_trace() { return g_method_trace_hooks.write; }
