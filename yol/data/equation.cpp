// YOL.EQUATION: a fitted equation as an output object, without the procedure
// building a data object. The first `equation` (or `add`) call makes a tree
// data object through the task's manager and binds it to the template as an
// output object; every call puts the equation's parts as nodes at fixed levels:
//   1 the heading (attribute 267)
//   2 the dependent variable           (`equation` only)
//   3 the intercept, then the text "*" (`equation` only)
//   4 under "*": per kept term its coefficient, then its variable name.
// `delete` terminates the tree (its readers get it) and ends the output.
#include <cstring>
#include <vector>

#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/core/setups.h"
#include "yol/data/data_object.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"

namespace {
constexpr Status kNoManager = st::make(0x80122002u);
constexpr int32_t kEntrySize = 34;     // a name entry: int16 length, then up to 32 characters
constexpr int32_t kEntryText = 32;
constexpr uint16_t kHandleArray = 67;  // item 299 as an array of string handles

struct EquationData : YolData {
  int32_t keep_zero_terms;  // 361
  Object* manager;
  Object* strings;          // the task's string manager
  Object* tree;
  Object* output;
  StringHandle template_name;  // 339
  StringHandle name;           // 138
  StringHandle label;          // 296
  StringHandle heading;        // 267
};

EquationData* data(Object* self) {
  return reinterpret_cast<EquationData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}

Status equation_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  if (count < 1) return st::bad_item;
  TaskControlBlock* task = yolilcb(host_current_context(), tcbkind::procedure);
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = items[0].v.obj;
  if (failed(s) || !o) return failed(s) ? s : st::out_of_memory;
  TraceGuard trace(o, context, selector);
  EquationData* d = data(o);
  if (!task || !task->principal) {
    trace.cancel();
    call_fixed(o, context->parent, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return kNoManager;
  }
  d->manager = task->principal;
  d->strings = task->string_manager;
  return s;
}

// What one call brings.
struct Terms {
  int32_t count = 0;
  StringHandle dependent = nullptr;
  double intercept = 0;
  const double* coefficients = nullptr;
  const AttributeItem* names = nullptr;
};

Status read_items(int32_t selector, Items in, Terms* t) {
  t->count = selector == sel::equation ? 0 : 1;
  for (const AttributeItem& it : in) {
    switch (it.id) {
      case attr::mapped_count: t->count = item_int(it); break;
      case attr::dependent_name: t->dependent = static_cast<StringHandle>(it.v.ptr); break;
      case attr::intercept: t->intercept = it.v.d; break;
      case attr::coefficients: t->coefficients = static_cast<const double*>(it.v.ptr); break;
      case attr::term_names: t->names = &it; break;
      default: break;
    }
  }
  if (t->count < 0) return st::bad_item;
  if (t->count > 0 && (!t->coefficients || !t->names || !t->names->v.ptr)) return st::bad_item;
  return 0;
}

bool kept(const EquationData* d, const Terms& t, int32_t i) { return d->keep_zero_terms || t.coefficients[i] != 0.0; }

// The name of term i: a handle of the array, or a handle made of the i-th
// 34-byte entry. Entries are checked before any node is put.
StringHandle term_name(const EquationData* d, const Terms& t, int32_t i) {
  if (t.names->type == kHandleArray) return static_cast<const StringHandle*>(t.names->v.ptr)[i];
  const auto* entry = static_cast<const uint8_t*>(t.names->v.ptr) + int64_t{i} * kEntrySize;
  int16_t length = 0;
  std::memcpy(&length, entry, sizeof length);
  return yolstxt(d->strings, reinterpret_cast<const char*>(entry + 2), length);
}

Status check_entries(const EquationData* d, const Terms& t) {
  if (t.count == 0 || t.names->type == kHandleArray) return 0;
  for (int32_t i = 0; i < t.count; ++i) {
    if (!kept(d, t, i)) continue;
    int16_t length = 0;
    std::memcpy(&length, static_cast<const uint8_t*>(t.names->v.ptr) + int64_t{i} * kEntrySize, sizeof length);
    if (length < 0 || length > kEntryText) return st::bad_item;
  }
  return 0;
}

Status put(Object* tree, AttributeItem value, int32_t level) {
  value.id = attr::node_value;
  return send(tree, sel::put, value, item_i32(attr::node_level, level));
}

AttributeItem handle_item(StringHandle h) {
  AttributeItem it = item_of(attr::node_value, ty::handle);
  it.v.ptr = h;
  return it;
}

// The tree, its output object and the root node, on the first call.
Status start(Object* self, EquationData* d) {
  AttributeItem made = item_obj_out(attr::result_object);
  AttributeItem name = handle_item(d->name), label = handle_item(d->label);
  name.id = attr::name;
  label.id = attr::label;
  Status s = send(d->manager, sel::new_inst, item_text(attr::class_package, "yol"),
                  item_text(attr::class_name, "datatree"), made,
                  item_ptr(attr::task_context, self->pool ? self->pool->owner : nullptr),
                  item_i32(attr::output_properties, -1), name, label);
  if (failed(s)) return s;
  if (!made.v.obj) return st::out_of_memory;
  d->tree = made.v.obj;
  if (failed(s = send(d->tree, sel::init))) return s;
  AttributeItem output = item_obj_out(attr::positional);
  AttributeItem templ = handle_item(d->template_name);
  templ.id = attr::template_name;
  s = send(d->manager, sel::add_output, output, item_obj(attr::positional, d->tree), templ);
  if (failed(s)) return s;
  d->output = output.v.obj;
  return put(d->tree, handle_item(d->heading), 1);
}

Status equation_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  EquationData* d = data(self);
  Terms t;
  if (Status s = read_items(selector, Items(count, items), &t); failed(s)) return s;
  if (Status s = check_entries(d, t); failed(s)) return s;
  if (!d->tree)
    if (Status s = start(self, d); failed(s)) return s;
  if (selector == sel::equation) {
    if (Status s = put(d->tree, handle_item(t.dependent), 2); failed(s)) return s;
    if (Status s = put(d->tree, item_double(0, t.intercept), 3); failed(s)) return s;
    if (Status s = put(d->tree, handle_item(yolstxt(d->strings, "*", 1)), 3); failed(s)) return s;
  }
  for (int32_t i = 0; i < t.count; ++i) {
    if (!kept(d, t, i)) continue;
    if (Status s = put(d->tree, item_double(0, t.coefficients[i]), 4); failed(s)) return s;
    if (Status s = put(d->tree, handle_item(term_name(d, t, i)), 4); failed(s)) return s;
  }
  return 0;
}

// The tree is terminated (its readers get it) and the output ended even when
// a reader fails, and the equation goes in any case: a failure is answered
// after everything was released, so a failing delete leaves nothing behind.
Status equation_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  EquationData* d = data(self);
  Status first = 0;
  {
    TraceGuard trace(self, context, selector);
    if (d->output) {
      first = send(d->tree, sel::term);
      const Status ended = send(d->manager, sel::end_output, item_obj(attr::positional, d->output));
      if (!failed(first)) first = ended;
    } else if (d->tree) {
      // The output could not be added: nobody reads the tree, it goes here.
      host_delete(d->tree);
    }
    d->output = nullptr;
    d->tree = nullptr;
  }
  const Status deleted = call_fixed(self, context->parent, sel::delete_, count, items);
  return failed(first) ? first : deleted;
}

constexpr int32_t kRw = attraccess::read_write;
#define AT(field) field_offset<EquationData>(&EquationData::field)
const AttributeDeclaration kAttributes[] = {
    {attr::keep_zero_terms, AT(keep_zero_terms), kRw, ty::i32, 0, 0, 0},
    {attr::template_name, AT(template_name), kRw, ty::handle, 0, 0, 0},
    {attr::name, AT(name), kRw, ty::handle, 0, 0, 0},
    {attr::label, AT(label), kRw, ty::handle, 0, 0, 0},
    {attr::header_text, AT(heading), kRw, ty::handle, 0, 0, 0},
};
#undef AT
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yoleqn(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, equation_new, Bind::class_method},
      {sel::equation, equation_add, Bind::instance},
      {sel::add, equation_add, Bind::instance},
      {sel::delete_, equation_delete, Bind::instance},
  };
  return setup_class(request, {"YOL", "EQUATION", "YOL.YOL", kModules, kAttributes, sizeof(EquationData)}, kMethods);
}
