// YOL.EXP_OP: the class, its row access (get_records, put_records, reset)
// and delete. The level pass is level_pass.cpp.
#include "yol/xop/exp_op.h"

#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "yol/core/setups.h"
#include "yol/xop/source_spool.h"

namespace {
// get_records, put_records and reset before a source is attached.
constexpr Status kNoSource = st::make(0x8012200Eu);

Status no_source(int32_t selector) {
  wrmksub({std::string(wobsels(selector))});
  return kNoSource;
}

bool attached(const ExpOpData* d) { return d->reader && d->next_fn && d->source_data; }

// 2915: item 0 the address the reader's next writes the row at; with 2806
// and 188 among the later items, a row read (1, 0) or none left (0, 1).
Status xop_get_records(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  ExpOpData* d = exp_op_data(self);
  if (!attached(d)) return no_source(selector);
  if (count < 1) return st::too_few_items;
  Items in(count - 1, items + 1);
  AttributeItem* read = in.find(attr::stored_rows);
  AttributeItem* end = in.find(attr::at_end);
  const bool more = d->delivered < d->source_rows;
  Status s = 0;
  if (more) {
    s = xop_next_row(d, items[0].v.ptr);
    ++d->delivered;
  }
  if (read) *read = item_i32(attr::stored_rows, more ? 1 : 0);
  if (end) *end = item_i32(attr::at_end, more ? 0 : 1);
  return s;
}

// 2916: the next source row read, the first result column's value taken
// from item 0 when it is not the object's own, and the row put.
Status xop_put_records(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  ExpOpData* d = exp_op_data(self);
  if (!attached(d) || !d->result) return no_source(selector);
  Status s = xop_next_row(d);
  ++d->delivered;
  if (failed(s)) return s;
  const void* value = count > 0 ? items[0].v.ptr : nullptr;
  if (value && d->row && value != d->row) std::memcpy(d->row, value, static_cast<size_t>(d->first_width));
  return xop_put(d);
}

// 196: the source rewound.
Status xop_reset(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem*, Callable*) {
  ExpOpData* d = exp_op_data(self);
  if (!attached(d)) return no_source(selector);
  Status s = send(d->reader, sel::reset);
  if (!failed(s)) d->delivered = 0;
  if (!failed(s) && d->spool) d->spool->restart();
  return s;
}

// 152 and 2918 are declared by the class with nothing to do: no method.
Status xop_no_method(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return st::no_method; }

Status xop_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  ExpOpData* d = exp_op_data(self);
  if (d->reader) {
    send(d->reader, sel::detach);
    host_delete(d->reader);
    d->reader = nullptr;
  }
  delete d->spool;
  delete d->ahead;
  d->spool = d->ahead = nullptr;
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

// The reader, rewound, read up to the row the pass stands at: the rows
// before came from the spool.
Status catch_up(ExpOpData* d) {
  if (Status s = send(d->reader, sel::reset); failed(s)) return s;
  AttributeItem at = item_ptr(attr::buffer, nullptr);
  for (int64_t r = 0; r < d->delivered; ++r)
    if (Status s = xobcall(d->reader, d->next_fn, d->next_context, 0, &at); failed(s)) return s;
  return 0;
}

const char* const kModules[] = {"QUVYOL  "};
}  // namespace

ExpOpData* exp_op_data(Object* self) {
  ClassRecord* cls = self->cls;
  while (cls && std::string_view(cls->layout->class_name) != "EXP_OP") cls = cls->parent;
  return data_of<ExpOpData>(self, cls ? cls : self->cls);
}

Status xop_next_row(ExpOpData* d, void* to) {
  SourceSpool* spool = d->spool;
  if (spool && !to && spool->replaying()) return spool->replay();
  if (spool && to) {
    // A row at an address comes from the reader, which is read from here on.
    const bool behind = spool->replaying();
    spool->leave_pass();
    if (behind)
      if (Status s = catch_up(d); failed(s)) return s;
  }
  AttributeItem at = item_ptr(attr::buffer, to);
  Status s = xobcall(d->reader, d->next_fn, d->next_context, to ? 1 : 0, &at);
  if (spool && !to && !failed(s)) spool->record(d->delivered);
  return s;
}

Status xop_put(ExpOpData* d) { return xobcall(d->result, d->put_fn, d->put_context, 0, nullptr); }

Status yolxop(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::get_records, xop_get_records, Bind::instance},
      {sel::put_records, xop_put_records, Bind::instance},
      {sel::reset, xop_reset, Bind::instance},
      {sel::start_source, xop_start_source, Bind::instance},
      {sel::xop_unnamed_152, xop_no_method, Bind::instance},
      {sel::xop_unnamed_2918, xop_no_method, Bind::instance},
      {sel::delete_, xop_delete, Bind::instance},
  };
  return setup_class(request, {"YOL", "EXP_OP", "YOL.YOL", kModules, {}, sizeof(ExpOpData)}, kMethods);
}
