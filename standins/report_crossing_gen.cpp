// Report.CrossingGen: see standins/report_crossing_gen.h.
#include "standins/report_crossing_gen.h"

#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"

namespace {
// What one generator keeps between calls. The list is borrowed, not copied, so the caller's
// CrossingList must outlive the generator. position is the index from 0 of the crossing that the
// following gen_next hands out.
struct GenData {
  const CrossingList* list;
  int32_t position;
  int32_t reserved;
};

GenData* gen_of(Object* self, ClassRecord* context) { return self ? data_of<GenData>(self, context) : nullptr; }

Status refuse(std::string_view why) {
  host_log_error(std::string("Report.CrossingGen: ") + std::string(why));
  return st::bad_item;
}

Status gen_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  const CrossingList* list = nullptr;
  // Item 0 is the slot for the new object, so the search starts at 1.
  for (int32_t i = 1; i < count; ++i)
    if (items[i].type == ty::pointer && items[i].id == attr::positional) list = static_cast<const CrossingList*>(items[i].v.ptr);
  if (!list) return refuse("no crossings given");
  // An empty list may come without an array: the first gen_next then answers done and never
  // touches it.
  if (list->count < 0 || (list->count > 0 && !list->crossings)) return refuse("the crossing count does not fit its list");
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  GenData* d = gen_of(items[0].v.obj, context);
  d->list = list;
  d->position = 0;
  return s;
}

Status gen_next(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  GenData* d = gen_of(self, context);
  Items in(count, items);
  if (!d || in.empty()) return st::bad_item;
  // Once position reaches the count it stays there. A list of two answers 0, 0, 1, and 1 again on
  // later calls.
  const bool done = d->position >= d->list->count;
  const Crossing* crossing = done ? nullptr : d->list->crossings[d->position];
  if (!done && !crossing) return refuse("a crossing of the list is absent");
  answer_i32(in[0], done ? 1 : 0);
  if (AttributeItem* out = in.find(attr::crossing)) answer_ptr(*out, const_cast<Crossing*>(crossing));
  // The position moves on even when the caller passed no crossing item, so that crossing is
  // skipped.
  if (!done) ++d->position;
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, gen_new, Bind::class_method},
    {sel::next, gen_next, Bind::instance},
};
const char* const kModules[] = {"STANDINS"};
}  // namespace

Status report_crossing_gen_setup(ClassRequest* request) {
  return setup_class(request, {"REPORT", "CROSSINGGEN", "BASE.OBJECT", kModules, {}, sizeof(GenData)}, kMethods);
}
