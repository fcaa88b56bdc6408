// xobfnd, xobmksb and xalpnam (see object_services.h).
#include "host/classes/object_services.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"

namespace {
constexpr char kProcedureName[] = "__PROCEDURE_NAME";
constexpr Status kNoValue = st::make(0x8001B009u);
}  // namespace

// Two walks up the chain: the first looks for a bound routine, the second only tells a selector
// declared without one from an unknown selector.
Status xobfnd(Object* object, int32_t selector, Callable** callable, ClassRecord** context) {
  *callable = nullptr;
  *context = nullptr;
  for (ClassRecord* c = object ? object->cls : nullptr; c; c = c->parent) {
    for (MethodEntry* e = c->buckets[selector & c->hash_mask]; e; e = e->next) {
      if (e->selector != selector) continue;
      // Leaves only this class's bucket; the outer loop goes on with the parent.
      if (!e->callable) break;  // declared here: an ancestor may bind it
      *callable = e->callable;
      *context = e->context;
      return 0;
    }
  }
  // Declared somewhere without a routine answers 0, as a call would.
  for (ClassRecord* c = object ? object->cls : nullptr; c; c = c->parent)
    for (MethodEntry* e = c->buckets[selector & c->hash_mask]; e; e = e->next)
      if (e->selector == selector) return 0;
  return st::no_method;
}

Status xobcall(Object* object, Callable* callable, ClassRecord* context, int32_t count, AttributeItem* items) {
  if (!callable) return 0;
  // The routine gets the selector stored in the callable, so the caller need not pass one.
  return callable->code(object, context, callable->selector, count, items, callable);
}

void xobmksb(const ClassRecord* context, int32_t selector) {
  const char* name = selector_name(selector);
  const std::string cls = context && context->layout ? context->layout->name : std::string();
  // A selector without a name is written as its decimal number; without a context the text starts
  // with the dot.
  wrmksub({"", cls + "." + (name ? std::string(name) : std::to_string(selector))});
}

Status xalpnam(const TaskContext* context, char* buffer, int32_t capacity, int32_t* length) {
  *length = 0;
  for (const TaskContext* c = context; c; c = c->parent) {
    auto it = c->values.find(std::string_view(kProcedureName));
    // An empty name counts as none, and the search moves to the enclosing context.
    if (it == c->values.end() || it->second.text.empty()) continue;
    const std::string& name = it->second.text;
    // A negative capacity is taken as 0. A name of 12 bytes with a capacity of 8 gives 8 bytes and
    // length 8, with no terminator added.
    const auto n = static_cast<int32_t>(std::min<size_t>(name.size(), static_cast<size_t>(std::max(capacity, 0))));
    if (n > 0) std::memcpy(buffer, name.data(), static_cast<size_t>(n));
    *length = n;
    return 0;
  }
  return kNoValue;
}

void host_set_procedure_name(TaskContext* context, std::string_view name) {
  if (!context) return;
  // Erasing the entry lets xalpnam find an enclosing context's name again.
  if (name.empty()) context->values.erase(std::string(kProcedureName));
  else context->values[kProcedureName].text = std::string(name);
}
