// TEMPLATE.STGCONDBLOCK: a conditional block of a graph (an IF with its ELSE).
// It holds two lists of children and writes, in its parent's element, the
// children of the list its condition chooses: the first when the condition
// holds, else the second. It writes no element of its own.
//
// The condition (attribute 3540) is a text: a dynamic variable's reference is
// resolved by the element's export, and a name of the variable dictionary
// holding a constant takes that constant. The text then counts as true when it
// is a number other than 0 and not missing. A condition that holds over an
// empty first list writes nothing.
//
// Stored after the template part: 3538, the first list, the second list, 614.
#include <string>

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "destinations/statgraph/stglist.h"
#include "destinations/statgraph/stgstore.h"
#include "destinations/statgraph/stgvalue.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"

namespace {
constexpr Status kNotPresent = 0x8030;

Status block_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = count > 0 ? items[0].v.obj : nullptr;
  if (failed(s) || !o) return s;
  TraceGuard trace(o, context, selector);
  CondBlockData* d = condblock_data(o);
  s = stg_new_owned_list(o, &d->then_children, attr::then_children);
  if (!failed(s)) s = stg_new_owned_list(o, &d->else_children, attr::else_children);
  d->target = d->then_children;
  trace.exit();
  return stg_new_done(s, items);
}

Status block_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  Status s = 0;
  {
    TraceGuard trace(self, context, selector);
    CondBlockData* d = condblock_data(self);
    d->target = nullptr;
    s = stg_delete_elements(&d->then_children);
    if (!failed(s)) s = stg_delete_elements(&d->else_children);
  }
  if (failed(s)) return stg_reported(s);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

Status block_add_child(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  return stg_reported(stg_add_element(condblock_data(self)->target, count, items));
}

Status block_use_else(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  CondBlockData* d = condblock_data(self);
  d->target = d->else_children;
  return 0;
}

Status block_persist(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const CondBlockData* d = condblock_data(self);
  return stg_persist_level(self, context, count, items, tag::stg_lists, {d->then_children, d->else_children});
}

Status block_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const CondBlockData* d = condblock_data(self);
  return stg_restore_level(self, context, count, items, tag::stg_lists, {d->then_children, d->else_children});
}

// A constant the variable dictionary holds under the name, as text; false
// when it holds none (or holds a column).
bool dictionary_constant(const ScriptCall& call, StringHandle name, std::string* text) {
  DictionaryEntry e = stg_lookup(call.dictionary(), call.strings(), name);
  if (!e.has_value) return false;
  *text = std::move(e.value);
  return true;
}

// Whether the condition holds: a number other than 0 that is not missing.
bool condition_holds(const ScriptCall& call, const AttributeItem& condition) {
  if (condition.status != 0 || !condition.v.ptr) return false;
  const auto name = static_cast<StringHandle>(condition.v.ptr);
  std::string text;
  if (!dictionary_constant(call, name, &text)) text = stg_text(call.strings(), name);
  double value = 0;
  if (failed(xfxin(text.data(), size32(text.size()), 0, 0, &value)) || wzmis(value)) return false;
  return value != 0;
}

Status block_script(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  ScriptCall call;
  if (!stg_script_call(count, items, &call)) return stg_reported(st::too_few_items);
  uint8_t area[kFlagAreaSize] = {};
  AttributeItem tables = call.tables();
  tables.id = attr::positional;
  AttributeItem request[5] = {tables, item_ptr(attr::positional, area), item_obj_out(attr::then_children),
                              item_obj_out(attr::else_children), item_of(attr::condition, ty::handle)};
  Status s = send(self, sel::export_interface, std::span<AttributeItem>(request));
  if (failed(s)) return stg_reported(s);
  const bool holds = condition_holds(call, request[4]);
  const AttributeItem& chosen = holds ? request[2] : request[3];
  Object* list = chosen.status == kNotPresent ? nullptr : chosen.v.obj;
  if (stg_count(list) == 0) return 0;
  return stg_reported(stg_write_children(call, list));
}
}  // namespace

Status stgcblk(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, block_new, Bind::class_method},
      {sel::delete_, block_delete, Bind::instance},
      {sel::persist_yourself, block_persist, Bind::instance},
      {sel::restore_yourself, block_restore, Bind::instance},
      {sel::use_else_block, block_use_else, Bind::instance},
      {sel::add_child, block_add_child, Bind::instance},
      {sel::script_out, block_script, Bind::instance},
  };
  return setup_class(request,
                     {"TEMPLATE", "STGCONDBLOCK", "TEMPLATE.STGCOMPONENT", kStatGraphModules, {},
                      static_cast<int32_t>(sizeof(CondBlockData)), 1},
                     kMethods);
}
