// DS.BATCH_VIEW: a captured print listing written as a data set, one
// observation per line: the line's type and its text, two character
// variables named by the listing's two columns. The host keeps a line's
// carriage control apart from its text, in the type column: the text
// variable holds the line whole. Lines typed with a letter other than "d"
// (data) or "h" (heading) are not written.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "destinations/datasets/classes.h"
#include "destinations/datasets/views/ds_view.h"
#include "destinations/oda/include/batch_view.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

namespace {
constexpr int32_t kBatchVariables = 2;

struct DsBatchViewData : BatchViewData {
  DsViewState ds;
  char* line;  // type byte, then the text: as long as the two variables
  int32_t type_length;
  int32_t text_length;
};

DsBatchViewData* view_data(Object* self, const ClassRecord* context) {
  return data_of<DsBatchViewData>(self, context);
}

// A variable named by a column of the listing.
Status define_column(DsBatchViewData* v, const ColumnRecord* c, int32_t length, char* where) {
  Object* strings = v->view.interface_copy.string_manager;
  const std::string name = ds_handle_text(strings, c->name, 32);
  const std::string label = ds_handle_text(strings, c->label, 256);
  const std::string format = ds_handle_text(strings, c->format_name, 32);
  DsVariable var{name, false, length, label, format};
  var.format_width = static_cast<int16_t>(std::clamp(c->format_width < 0 ? 0 : c->format_width, 0, 32767));
  return ds_view_define(&v->ds, var, dsface::bind_address, reinterpret_cast<uintptr_t>(where));
}

Status bind_data_set(Object* self, DsBatchViewData* v) {
  Object* strings = v->view.interface_copy.string_manager;
  Status s = ds_view_open(self, v->view.adapter, &v->ds, ds_handle_text(strings, v->batch_label, 256), kBatchVariables);
  if (failed(s)) return s;
  // The buffer is as long as the line's variable: a wide listing's lines are
  // written whole.
  v->type_length = std::max(v->control_column->width, 1);
  v->text_length = std::max(v->text_column->width, 1);
  v->line = static_cast<char*>(pool_alloc(self->pool, int64_t{v->type_length} + v->text_length));
  if (!v->line) return st::out_of_memory;
  s = define_column(v, v->control_column, v->type_length, v->line);
  if (!failed(s)) s = define_column(v, v->text_column, v->text_length, v->line + v->type_length);
  if (failed(s)) return s;
  ds_view_used_handle(&v->ds);
  return 0;
}

Status ds_batch_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  DsBatchViewData* v = view_data(self, context);
  ds_view_take_request(&v->ds, count, items);
  if (!v->ds.request) return 0;
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s) || v->ds.defined) return s;
  if (s = bind_data_set(self, v); failed(s)) {
    // Reported once; the output goes on to the other destinations.
    ds_view_refuse(&v->ds, s);
  }
  return 0;
}

// The root's line text: the counted text with its length word before it.
std::string_view line_text(const BatchViewData* b) {
  if (!b->line_text) return {};
  int32_t length = 0;
  std::memcpy(&length, b->line_text - sizeof length, sizeof length);
  return {reinterpret_cast<const char*>(b->line_text), static_cast<size_t>(std::max(length, 0))};
}

bool written_type(uint8_t type) {
  if (!std::isalpha(type)) return true;  // a carriage control: a line of the listing's body
  const int lower = std::tolower(type);
  return lower == 'd' || lower == 'h';
}

Status ds_batch_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  DsBatchViewData* v = view_data(self, context);
  if (!v->line || v->ds.failed_bind || !written_type(v->control)) return 0;
  ds_fill_text(v->line, v->type_length, std::string_view(reinterpret_cast<const char*>(&v->control), 1));
  ds_fill_text(v->line + v->type_length, v->text_length, line_text(v));
  const Status s = ds_view_write(&v->ds, nullptr);
  if (!failed(s)) return s;
  // The root takes no more lines for this view; the other destinations go on.
  ds_view_stop(&v->ds, s);
  return st::reported;
}

Status ds_batch_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  DsBatchViewData* v = view_data(self, context);
  return ds_view_delete(self, context, &v->ds, v->view.adapter);
}

constexpr Method kMethods[] = {
    {sel::delete_, ds_batch_delete, Bind::instance},
    {sel::setup, ds_batch_setup, Bind::instance},
    {sel::format_row, ds_batch_format_row, Bind::instance},
};
const char* const kModules[] = {"QUVDAT  "};
}  // namespace

Status datbchv(ClassRequest* request) {
  return setup_class(
      request, {"DS", "BATCH_VIEW", "YOL.BATCH_VIEW", kModules, {}, static_cast<int32_t>(sizeof(DsBatchViewData)), 3},
      kMethods);
}
