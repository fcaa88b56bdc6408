// The views of package RTF. Most add nothing to their generic parents; they
// exist so that an output's view name finds a class in the destination's own
// package. The batch view writes each line as a row of its own; the tree view
// counts its table in the document; the frequency view writes the header
// rows of a crosstabulation; the report view is report_view.cpp.
#include "destinations/generic/include/report/freq_header.h"
#include "destinations/oda/include/freq_view.h"
#include "destinations/oda/include/tree_view.h"
#include "destinations/rtf/classes.h"
#include "host/classes/methods.h"

Status rtftbvl(ClassRequest* request) { return rtf_plain_view(request, "TABLE_VIEW"); }
Status rtfbyv(ClassRequest* request) { return rtf_plain_view(request, "BY_VIEW"); }
Status rtfrepv(ClassRequest* request) { return rtf_plain_view(request, "REP_VIEW"); }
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

constexpr Method kTreeMethods[] = {{sel::pre_table, tree_view_count_table, Bind::instance}};

// The header rows of a crosstabulation, before its table. Item 0: the
// table's label.
Status freq_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  const FreqViewData* d = data_of<FreqViewData>(self, context);
  if (!d->crosstab || !d->document) return st::bad_item;
  const std::string_view label = count > 0 && items[0].type == ty::text ? items[0].text_view() : std::string_view();
  return freq_header_rows({d->document, d->style, d->total, label, d->heading}, *d->crosstab);
}
constexpr Method kFreqMethods[] = {{sel::pre_table, freq_pre_table, Bind::instance}};
const char* const kModules[] = {"QUVRTF  "};
}  // namespace

Status rtftrel(ClassRequest* request) {
  return setup_class(request,
                     {"RTF", "TREE_VIEW", "GENDOC.TREE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(TreeViewData)), 3},
                     kTreeMethods);
}

Status rtffrev(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("gendoc", "FREQ_VIEW", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"RTF", "FREQ_VIEW", "GENDOC.FREQ_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kFreqMethods);
}

Status rtfbchvl(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = host_find_class("gendoc", "BATCH_VIEW", &parent);
  if (failed(s)) return s;
  return setup_class(request, {"RTF", "BATCH_VIEW", "GENDOC.BATCH_VIEW", kModules, {}, parent->layout->instance_size, 3},
                     kBatchMethods);
}
Status rtfnulvl(ClassRequest* request) { return rtf_plain_view(request, "NULL_VIEW"); }
