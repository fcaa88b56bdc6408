// TEMPLATE.EVENT, its run time: one event of a tagset, whose commands the
// markup documents run. The set-up binds `new`, `resolve`, the reading of the
// event's section and `begin_end`; the template compiler (the class's second
// module) binds the writing side.
#include "destinations/markup/classes.h"
#include "destinations/markup/events/event_internal.h"
#include "destinations/markup/interpreter/handle_texts.h"
#include "host/classes/methods.h"

namespace {
const char* const kModules[] = {"QUVXML  ", "QUVYOLM "};

// The event's style flag, in the template's flag area.
constexpr int32_t kStyleFlagBit = 74;
const AttributeDeclaration kAttributes[] = {{attr::raw, static_cast<int32_t>(offsetof(TemplateData, flags)),
                                              attraccess::read_write, ty::flag, kStyleFlagBit, 0, 0}};

Status event_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0].id = 0;
  items[0].type = ty::object;
  // The template's `new` makes the element and switches on its flags.
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || !items[0].v.obj) return s;
  TraceGuard trace(items[0].v.obj, context, sel::new_);
  event_data(items[0].v.obj)->target_file = 0;
  handle_texts_forget_all();  // its handles may stand where others' were
  return s;
}

void answer_list(AttributeItem* items, int32_t first, const EventList& list) {
  answer_i32(items[first], list.count);
  answer_ptr(items[first + 1], list.first);
}

// Seven positional answers: start given, finish given, start count, start
// list, finish count, finish list, and the target file in the seventh
// item's value only.
Status event_begin_end(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 7 || !items) return st::bad_item;
  const EventData* d = event_data(self);
  answer_i32(items[0], d->start.given);
  answer_i32(items[1], d->finish.given);
  answer_list(items, 2, d->start);
  answer_list(items, 4, d->finish);
  items[6].v.i32 = d->target_file;
  return 0;
}

constexpr Method kMethods[] = {
    {sel::new_, event_new, Bind::class_method},
    {sel::resolve, event_resolve, Bind::instance},
    {sel::restore_yourself, event_restore_yourself, Bind::instance},
    {sel::begin_end, event_begin_end, Bind::instance},
    {sel::parse, nullptr, Bind::declared, 1},
    {sel::print_cmd, nullptr, Bind::declared, 1},
};
}  // namespace

Status yolevt(ClassRequest* request) {
  return setup_class(request,
                     {"TEMPLATE", "EVENT", "TEMPLATE.TEMPLATE", kModules, kAttributes, sizeof(EventTemplateData), 1},
                     kMethods);
}
