// DOCUMENT.REPORT_HELPER: stores the rows of a report data object beside a
// stored output, delivery after delivery, in "_data_\_buffers_". A report row
// is a run of 64-bit integers and a run of doubles; the source tells how many
// of each (2657, 2669) and the value a delivery's header keeps (2667). After a
// delivery with code 2 the next one starts with a header again.
#include <new>
#include <vector>

#include "destinations/document/helper/helper_internal.h"
#include "destinations/document/quvdoc.h"
#include "host/classes/methods.h"
#include "host/core/task_hold.h"

namespace {
constexpr int64_t kRecordVersion = 4;
constexpr int32_t kCodeNewHeader = 2;
constexpr char kData[] = "_data_";
constexpr char kBuffers[] = "_buffers_";

struct ReportHelperData {
  Object* source;
  IsHandle data_dir;
  IsHandle buffers;
  uint8_t header_pending;
  int32_t integer_count;  // 2657 of the source
};

ReportHelperData* data(Object* self, ClassRecord* context) { return data_of<ReportHelperData>(self, context); }

// One of the source's integer attributes.
Status source_int(Object* source, int16_t id, int32_t* value) {
  AttributeItem get = item_of(id, 0);
  Status s = send(source, sel::get_attrs, get);
  *value = failed(s) ? 0 : item_int(get);
  return s;
}

// 2616: {0, object: source}, {0, 17: the directory to write under}.
Status rh_begin(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  ReportHelperData* d = data(self, context);
  if (count < 2 || items[0].type != ty::object || !items[0].v.obj || d->buffers) return st::bad_item;
  d->source = items[0].v.obj;
  Status s = source_int(d->source, attr::report_integer_count, &d->integer_count);
  if (failed(s)) return s;
  if (d->integer_count < 0) return st::bad_item;
  s = make_system_item(stream_of(items[1]), &d->data_dir, kData, nullptr, is_kind::directory);
  if (!failed(s)) s = make_system_item(d->data_dir, &d->buffers, kBuffers, nullptr, is_kind::member);
  if (!failed(s)) s = xyswrit(d->buffers, "l", kRecordVersion);
  d->header_pending = 1;
  return s;
}

// 766: {0, 17: integers}, {0, 17: doubles}, {0, int32: rows}, {0, int32: code}.
Status rh_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  ReportHelperData* d = data(self, context);
  if (!d->buffers || count < 4) return st::bad_item;
  const int32_t rows = item_int(items[2]), code = item_int(items[3]);
  int32_t doubles = 0;
  Status s = source_int(d->source, attr::report_double_count, &doubles);
  if (failed(s)) return s;
  const auto* integers = static_cast<const int64_t*>(items[0].v.ptr);
  const auto* reals = static_cast<const double*>(items[1].v.ptr);
  if (rows < 0 || doubles < 0 || (rows > 0 && ((d->integer_count > 0 && !integers) || (doubles > 0 && !reals))))
    return st::bad_item;
  if (d->header_pending) {
    int32_t header = 0;
    if (failed(s = source_int(d->source, attr::report_header, &header))) return s;
    if (failed(s = xyswrit(d->buffers, "i", header))) return s;
    d->header_pending = 0;
  }
  if (failed(s = xyswrit(d->buffers, "ii", rows, code))) return s;
  for (int32_t r = 0; r < rows; ++r) {
    s = xyswrit(d->buffers, "*l*d", d->integer_count, integers, doubles, reals);
    if (failed(s)) return s;
    integers += d->integer_count;
    reals += doubles;
  }
  if (code == kCodeNewHeader) d->header_pending = 1;
  return 0;
}

// 2617: the member and its directory close (each only when open).
Status rh_end(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ReportHelperData* d = data(self, context);
  const Status b = d->buffers ? xysclos(d->buffers, 0) : 0;
  const Status c = d->data_dir ? xysclos(d->data_dir, 0) : 0;
  d->buffers = d->data_dir = 0;
  return failed(b) ? b : c;
}

// A helper deleted before its end closes what it holds; what it wrote stays.
Status rh_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  const Status s = rh_end(self, context, selector, 0, nullptr, nullptr);
  const Status parent = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  return failed(s) ? s : parent;
}

// Each method holds the caller's task while it runs (see host/core/task_hold.h).
constexpr Method kMethods[] = {
    {sel::begin_process_data, held<rh_begin>, Bind::instance},
    {sel::process_data, held<rh_process>, Bind::instance},
    {sel::end_process_data, held<rh_end>, Bind::instance},
    {sel::delete_, held<rh_delete>, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docrpth(ClassRequest* request) {
  return setup_class(request, {"DOCUMENT", "REPORT_HELPER", "BASE.OBJECT", kModules, {}, sizeof(ReportHelperData)},
                     kMethods);
}
