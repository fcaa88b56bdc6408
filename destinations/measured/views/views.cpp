// The views of package MEASURED. Most add nothing to their markup or generic
// parents: they exist so that an output's view request finds a class in the
// destination's own package. The table view names its column-description
// methods at its own level, the graph-segment view never lets a failing
// row stop its output, and the report and frequency views take the RTF
// destination's heading rows (those of RTF.REPORT_VIEW and RTF.FREQ_VIEW,
// run from their classes over this view, whose data they share).
#include <span>

#include "destinations/measured/classes.h"
#include "host/classes/methods.h"

namespace {
constexpr int64_t kViewFlags = 3;

Status to_parent(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  return send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(count > 0 && items ? count : 0)));
}

// A graph row that fails ends that row only: the rest of the output goes on.
Status grseg_format_row(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable* callable) {
  TraceGuard trace(self, context, selector);
  to_parent(self, context, selector, count, items, callable);
  return 0;
}

// pre_table of the RTF destination's view of the same kind, over this one:
// both derive from the same generic view, so the data is laid out alike.
Status rtf_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     const char* rtf_class) {
  ClassRecord* rtf = nullptr;
  Status s = host_find_class("rtf", rtf_class, &rtf);
  if (failed(s)) return s;
  (void)context;
  return send_to(self, rtf, selector, std::span(items, static_cast<size_t>(count > 0 && items ? count : 0)));
}
Status report_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  return rtf_pre_table(self, context, selector, count, items, "report_view");
}
Status freq_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  return rtf_pre_table(self, context, selector, count, items, "freq_view");
}

constexpr Method kTableMethods[] = {
    {sel::setup, to_parent, Bind::instance},          {sel::colspecs, to_parent, Bind::instance},
    {sel::write_colspec, to_parent, Bind::instance},  {sel::write_colspecs, to_parent, Bind::instance},
    {sel::write_allspecs, to_parent, Bind::instance}, {sel::write_ltd_colspecs, to_parent, Bind::instance},
    {sel::header_spec, to_parent, Bind::instance},
};
constexpr Method kTreeMethods[] = {{sel::pre_table, to_parent, Bind::instance}};
constexpr Method kGrsegMethods[] = {{sel::setup, to_parent, Bind::instance},
                                    {sel::format_row, grseg_format_row, Bind::instance}};
constexpr Method kReportMethods[] = {{sel::pre_table, report_pre_table, Bind::instance}};
constexpr Method kFreqMethods[] = {{sel::pre_table, freq_pre_table, Bind::instance}};
}  // namespace

Status meastbvl(ClassRequest* request) { return meas_over(request, "markup", "TABLE_VIEW", kTableMethods, kViewFlags); }
Status meastrel(ClassRequest* request) { return meas_over(request, "markup", "TREE_VIEW", kTreeMethods, kViewFlags); }
Status measgsgv(ClassRequest* request) { return meas_over(request, "markup", "GRSEG_VIEW", kGrsegMethods, kViewFlags); }
Status measbchv(ClassRequest* request) { return meas_over(request, "markup", "BATCH_VIEW", {}, kViewFlags); }
Status measbyv(ClassRequest* request) { return meas_over(request, "gendoc", "BY_VIEW", {}, kViewFlags); }
Status measnulv(ClassRequest* request) { return meas_over(request, "gendoc", "NULL_VIEW", {}, kViewFlags); }
Status measrepv(ClassRequest* request) { return meas_over(request, "gendoc", "REP_VIEW", {}, kViewFlags); }
Status measprtv(ClassRequest* request) { return meas_over(request, "gendoc", "PRINT_VIEW", {}, kViewFlags); }
Status measrptv(ClassRequest* request) {
  return meas_over(request, "gendoc", "REPORT_VIEW", kReportMethods, kViewFlags);
}
Status measfrev(ClassRequest* request) { return meas_over(request, "gendoc", "FREQ_VIEW", kFreqMethods, kViewFlags); }
