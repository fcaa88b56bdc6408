// The views of package RTF. Most add nothing to their generic parents; they
// exist so that an output's view name finds a class in the destination's own
// package. The batch view writes each line as a row of its own; the report
// view is report_view.cpp.
#include "destinations/rtf/classes.h"
#include "host/methods.h"

Status rtftbvl(ClassRequest* request) { return rtf_plain_view(request, "TABLE_VIEW"); }
Status rtftrel(ClassRequest* request) { return rtf_plain_view(request, "TREE_VIEW"); }
Status rtfbyv(ClassRequest* request) { return rtf_plain_view(request, "BY_VIEW"); }
Status rtfrepv(ClassRequest* request) { return rtf_plain_view(request, "REP_VIEW"); }
Status rtffrev(ClassRequest* request) { return rtf_plain_view(request, "FREQ_VIEW"); }
namespace {
// Every RTF batch view writes a listing line as a table row of its own: the
// lines of one cell would run together in a word processor.
Status batch_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  items[0] = item_obj(0, nullptr);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s) || !items[0].v.obj) return s;
  const Status set = send(items[0].v.obj, sel::set_attrs, item_i32(attr::one_row_per_line, 1));
  return failed(set) ? set : s;
}
constexpr Method kBatchMethods[] = {{sel::new_, batch_new, Bind::class_method}};
}  // namespace

Status rtfbchvl(ClassRequest* request) {
  static const char* const kModules[] = {"QUVRTF  "};
  ClassRecord* parent = nullptr;
  Status s = host_find_class("gendoc", "BATCH_VIEW", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"RTF", "BATCH_VIEW", "GENDOC.BATCH_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kBatchMethods);
}
Status rtfnulvl(ClassRequest* request) { return rtf_plain_view(request, "NULL_VIEW"); }
