// YOL.BATCH_VIEW: hands each line of a captured print listing to the
// destination's `format_row`. A listing arrives one line per row in large
// numbers, so the routine is looked up once and called directly per line.
#include "destinations/oda/include/batch_view.h"

#include "destinations/oda/quvoda.h"
#include "host/core/assert.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"

namespace {
constexpr Status kNotABatchTable = st::make(0x80122043u);
constexpr int32_t kBatchColumns = 2;
constexpr int32_t kControlWidth = 1;

ClassRecord* g_batch_class = nullptr;

BatchViewData* data(Object* self, const ClassRecord* context) { return data_of<BatchViewData>(self, context); }

// Two columns: a one-byte carriage control, then the line's text.
bool batch_shape(const ColumnRecord* first, int32_t columns) {
  if (columns != kBatchColumns || !first || !first->next) return false;
  return first->type == coltype::byte && first->width == kControlWidth && first->next->type == coltype::counted;
}

Status batch_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  BatchViewData* d = data(self, context);
  d->view.string_set_size = -1;
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  if (s = xobfnd(self, sel::format_row, &d->row_routine, &d->row_context); failed(s)) return s;
  Object* table = d->view.interface_copy.data;
  if (!table) return kNotABatchTable;
  AttributeItem got[] = {item_of(attr::first_column, ty::v64), item_i32(attr::row_length, 0),
                         item_of(attr::label, ty::handle), item_i32(attr::column_count, 0)};
  if (failed(send(table, sel::get_attrs, std::span<AttributeItem>(got)))) return kNotABatchTable;
  const auto* first = static_cast<const ColumnRecord*>(got[0].v.ptr);
  if (!batch_shape(first, item_int(got[3]))) return kNotABatchTable;
  d->control_column = first;
  d->text_column = first->next;
  d->row_length = item_int(got[1]);
  d->batch_label = static_cast<StringHandle>(got[2].v.ptr);
  return 0;
}

Status batch_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  BatchViewData* d = data(self, context);
  if (count < 2 || !items[0].v.ptr || !d->text_column || d->refused) return 0;
  const auto* row = static_cast<const uint8_t*>(items[0].v.ptr);
  const int32_t rows = item_int(items[1]);
  for (int32_t r = 0; r < rows; ++r, row += d->row_length) {
    d->control = row[d->control_column->row_offset];
    d->line_text = row + d->text_column->row_offset;
    Status s = xobcall(self, d->row_routine, d->row_context, 0, nullptr);
    if (!failed(s)) continue;
    // A destination that failed (and said so) takes no more lines; the
    // listing goes on to the other destinations, and the server drops this
    // one at its next call. Any other failure stops the listing.
    if (!status_is(s, st::reported)) return s;
    d->refused = 1;
    return 0;
  }
  return 0;
}

constexpr Method kMethods[] = {
    {sel::setup, batch_setup, Bind::instance},
    {sel::process_data, batch_process, Bind::instance},
    {sel::format_row, nullptr, Bind::declared},
};
const char* const kModules[] = {"QUVODA  "};
}  // namespace

BatchViewData* batch_view_data(Object* view) {
  YOL_ASSERT(view && g_batch_class);
  return data_of<BatchViewData>(view, g_batch_class);
}

Status yolbchv(ClassRequest* request) {
  Status s = setup_class(request, {"YOL", "BATCH_VIEW", "YOL.VIEW", kModules, {}, sizeof(BatchViewData), 3}, kMethods);
  if (!failed(s)) g_batch_class = request->result;
  return s;
}
