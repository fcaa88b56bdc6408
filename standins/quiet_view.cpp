// The quiet views (standins/quiet_view.h): the root view binds the output
// and its data; the rows it delivers are taken whole and nothing is written.
#include "standins/quiet_view.h"

#include <algorithm>
#include <span>

#include "host/core/assert.h"
#include "host/classes/methods.h"

namespace {
// Every row offered is taken (the answer's consumed count stays "all").
Status take_rows(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

constexpr Method kMethods[] = {
    {sel::process_data, take_rows, Bind::instance},
};
const char* const kModules[] = {"STANDINS"};
}  // namespace

Status quiet_view_setup(ClassRequest* request, const char* name, int32_t size, const char* package) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("yol", "view", &parent);
  if (failed(s)) return s;
  if (!parent) return st::class_not_found;
  // A larger block begins with the root view's data.
  YOL_ASSERT(size == 0 || size >= parent->layout->instance_size);
  const int32_t instance = std::max(parent->layout->instance_size, size);
  return setup_class(request, {package, name, "YOL.VIEW", kModules, {}, instance, 3}, kMethods);
}
